// The real window manager, session and screen cache against the demo server
// running in this process: every demo screen is built by the client's own
// loader, the server's data reaches the widgets, and a click produces the
// exact packets the server logs.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "settings/hostconfig.h"
#include "support/gui/screenharness.h"
#include "term/session.h"

#include "raw_client.h"
#include "screen_defs.h"

using namespace DemoTest;

namespace {

struct Connected {
    ServerFixture server;
    ZVG::ScreenHarness h;
    bool ok = false;

    Connected()
    {
        if (!server.started)
            return;
        ok = h.ConnectTo(server.Port(), "demo", "demo", "demo", "EUC-JP") &&
             ZVG::PumpUntil([&] { return server.server.WaitForLog("-> focus \"menu\"", 0) >= 0; }, 10000) &&
             ZVG::PumpUntil([&] { return h.bw->GetScreen("help") != nullptr; }, 10000);
        ZVG::Pump();
    }
};

} // namespace

TEST(DemoWithClient, EveryScreenIsBuiltWithTheNamesTheServerUses)
{
    Connected c;
    ASSERT_TRUE(c.ok) << "login and screen list";
    auto all = LoadAll();
    ASSERT_EQ(all.size(), 6u);
    for (const auto &s : all) {
        SCOPED_TRACE(s.first);
        ASSERT_NE(c.h.bw->GetScreen(wxString::FromUTF8(s.first.c_str())), nullptr) << "screen not built";
        for (const auto &ctl : s.second.controls) {
            std::string full = s.first + (ctl.first.empty() ? "" : "." + ctl.first);
            // Controls with a role inside another one (tabs, titles, the
            // combo box's entry) are built too, as wrappers without widgets.
            EXPECT_NE(c.h.Find(wxString::FromUTF8(full.c_str())), nullptr) << full;
        }
    }
    // The menu's data arrived: the label shows the user, in Japanese.
    wxWindow *user = wxWindow::FindWindowByName("user", c.h.bw);
    ASSERT_NE(user, nullptr);
    // The data follows the screen list and may need another dispatch run.
    ZVG::PumpUntil([&] { return user->GetLabel() == U("利用者: demo"); }, 5000);
    EXPECT_EQ(user->GetLabel(), U("利用者: demo"));
}

TEST(DemoWithClient, AClickSendsTheEventAndTheNextScreenFollows)
{
    Connected c;
    ASSERT_TRUE(c.ok);
    size_t from = c.server.server.Log().size();
    wxWindow *button = wxWindow::FindWindowByName("b_cust", c.h.bw);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);

    ASSERT_TRUE(ZVG::PumpUntil([&] { return c.server.server.WaitForLog("-> focus \"custlist\"", 0, from) >= 0; },
                               10000));
    auto log = c.server.server.Log();
    std::vector<std::string> got(log.begin() + long(from), log.end());
    ASSERT_GE(got.size(), 5u);
    EXPECT_NE(got[0].find("<- event \"menu\" \"b_cust\" \"CLICKED\""), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("<- upload \"menu\""), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("-> window \"menu\" hide (3)"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find("-> window \"custlist\" show (1)"), std::string::npos) << got[3];
    // The customer list is now the frame's screen.
    EXPECT_TRUE(ZVG::PumpUntil([&] { return c.h.bw->GetTitle() == U("顧客一覧"); }, 5000))
        << c.h.bw->GetTitle();
}
