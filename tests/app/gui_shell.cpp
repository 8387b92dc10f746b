/*
 * Starts the client shell in-process and checks its main frame, its single Connection menu and the
 * login dialogs that New Connection opens. Pump drains queued events and yields repeatedly, so
 * deferred commands run between checks. CountLoginDialogs counts top-level windows named login
 * that are not already being deleted. CloseAll destroys every top-level window at the end, so the
 * next test starts with none.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/clientapp.h"
#include "support/temphome.h"

namespace {

void Pump(int rounds = 20)
{
    // Each round processes queued events, yields to the toolkit and sleeps 5 ms, so the default 20
    // rounds give deferred work at least about 100 ms.
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

int CountLoginDialogs()
{
    int n = 0;
    for (wxWindow *w : wxTopLevelWindows)
        if (w->GetName() == "login" && !w->IsBeingDeleted())
            ++n;
    return n;
}

void CloseAll()
{
    for (wxWindow *w : wxTopLevelWindows)
        w->Destroy();
    Pump();
}

TEST(Shell, MainMenuFrameAndQueuedNewConnection)
{
    TempHome home;
    std::unique_ptr<wxLocale> locale;
    MacDummyWnd *wnd = StartClientShell(locale);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wxTheApp->GetAppName(), "zorvane/wx");
    EXPECT_EQ(wnd->GetName(), "frame");
    EXPECT_EQ(wnd->GetPosition(), wxPoint(5000, 5000));

    // Queued, not dispatched: nothing happened yet.
    EXPECT_EQ(wnd->GetNewConnectionCount(), 0);
    EXPECT_EQ(CountLoginDialogs(), 0);

    wxMenuBar *bar = wnd->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Connection");
    wxMenu *menu = bar->GetMenu(0);
    struct Item { int id; const char *label; };
    const Item expected[] = {{5013, "About zorvane/wx"},
                             {5110, "Preferences..."},
                             {5006, "Quit zorvane/wx"},
                             {5002, "New Connection..."}};
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        wxMenuItem *item = menu->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), expected[i].id) << i;
        EXPECT_EQ(item->GetItemLabelText(), expected[i].label) << i;
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    }

    // The first pump runs the New Connection that start-up queued, which opens exactly one login
    // dialog; the second pump shows it was not queued twice.
    Pump();
    EXPECT_EQ(wnd->GetNewConnectionCount(), 1);
    EXPECT_EQ(CountLoginDialogs(), 1);
    Pump();
    EXPECT_EQ(wnd->GetNewConnectionCount(), 1) << "handled once only";

    // Each New Connection opens another, independent dialog.
    wxCommandEvent ev(wxEVT_MENU, 5002);
    wnd->GetEventHandler()->ProcessEvent(ev);
    Pump();
    EXPECT_EQ(CountLoginDialogs(), 2);
    CloseAll();
}

} // namespace
