/*
 * Drives the real login dialog inside a temporary home. The tests write hosts.xml and globals.xml
 * into its data directory and let a scripted peer on a local port play the server. Clicks are
 * delivered as button events processed straight through the button's handler, and Pump runs the
 * event loop so the dialog's reactions and deferred window deletions happen before checks. Live
 * connections are found by scanning the top-level windows for BaseWindow instances. The fixture
 * gives each test process its own password-store service and clears it before and after, so
 * remembered passwords never leak between tests.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/clientapp.h"
#include "ctrl/imagectrl.h"
#include "dialogs/loginwnd.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "settings/datadir.h"
#include "settings/passwordstore.h"
#include "support/gui/livescreen.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"

using ZVLive::Pump;
using ZVLive::PumpUntil;
using ZVTest::ScriptedPeer;
using ZVTest::Wire;

namespace {

// Answers every message box at once and remembers what it said.
class MessageCatcher : public wxModalDialogHook {
public:
    // The hook is registered for the object's lifetime only; a catcher must be created before the
    // action that shows the box.
    MessageCatcher() { Register(); }
    ~MessageCatcher() override { Unregister(); }
    // Each entry is the caption and message of one message box, in the order shown.
    std::vector<std::pair<wxString, wxString>> boxes; // caption, message

protected:
    // Returning an id other than wxID_NONE makes wxWidgets skip showing the dialog and use that id
    // as its result. Message boxes are answered OK, and every other dialog gets wxID_NONE and is
    // shown normally.
    int Enter(wxDialog *dialog) override
    {
        if (wxMessageDialogBase *box = dynamic_cast<wxMessageDialogBase *>(dialog)) {
            boxes.push_back({box->GetCaption(), box->GetMessage()});
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog *) override {}
};

struct Host {
    const char *name;
    int port;
};

// Appends the file name directly to the data directory that GetDataDir(true) returns, which lies
// under the fixture's temporary home.
std::string DataPath(const char *file)
{
    return std::string(GetDataDir(true).utf8_str()) + file;
}

// Names are XML-escaped so "branch & co" stays well-formed, and entries are written in the order
// given, duplicates included. Every host names the application "app", which is why each
// LoginRequest expects "app".
void WriteHosts(const std::vector<Host> &hosts)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<hosts>\n";
    for (const Host &h : hosts)
        xml += "  <host configname=\"" + ZVTest::Widget::Escape(h.name) + "\">\n    <hostname>127.0.0.1</hostname>\n" +
               "    <port>" + std::to_string(h.port) + "</port>\n" +
               "    <application>app</application>\n    <serverencoding>UTF-8</serverencoding>\n  </host>\n";
    xml += "</hosts>\n";
    WriteFileBytes(DataPath("hosts.xml"), xml);
}

// Wraps raw config entries in a global element; the caller supplies whole config lines.
void WriteGlobals(const std::string &entries)
{
    WriteFileBytes(DataPath("globals.xml"),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<global>\n" + entries + "</global>\n");
}

// A closed window lingers in wxTopLevelWindows until idle-time deletion, so windows being deleted
// or closing are skipped and only live connections count.
std::vector<ZVCtrl::BaseWindow *> Connections()
{
    std::vector<ZVCtrl::BaseWindow *> found;
    for (wxWindow *w : wxTopLevelWindows)
        if (auto *bw = dynamic_cast<ZVCtrl::BaseWindow *>(w))
            if (!bw->IsBeingDeleted() && !bw->IsClosing())
                found.push_back(bw);
    return found;
}

// Compares by pointer only, and treats a window pending deletion as closed.
bool IsOpen(wxWindow *w)
{
    for (wxWindow *t : wxTopLevelWindows)
        if (t == w && !t->IsBeingDeleted())
            return true;
    return false;
}

class LoginWndTest : public ::testing::Test {
protected:
    // The service name carries the process id, so test processes running at once do not share
    // keyring items. RemoveAll then clears anything left under that name.
    void SetUp() override
    {
        // Tests run side by side on one keyring: each keeps to its own items.
        const wxString service = wxString::Format("zorvane-wx-test-%ld", (long)getpid());
        wxSetEnv("ZORVANE_WX_KEYRING_SERVICE", service);
        PasswordStore::RemoveAll();
    }
    // Connections are closed forcibly and login dialogs destroyed. Pump(10) lets their deletion
    // finish before the store is cleared, so nothing saved during closing survives.
    void TearDown() override
    {
        for (ZVCtrl::BaseWindow *bw : Connections())
            bw->Close(true);
        for (wxWindow *w : wxTopLevelWindows)
            if (w->GetName() == "login")
                w->Destroy();
        Pump(10);
        PasswordStore::RemoveAll();
    }

    // The dialog is shown modeless and the loop pumped once so its layout and startup loading are
    // done.
    LoginWnd *Open()
    {
        LoginWnd *dlg = new LoginWnd(nullptr);
        dlg->Show();
        Pump();
        return dlg;
    }

    // Processing the event synchronously through the button's handler reaches the dialog as a real
    // click would, including when the button is disabled. The following Pump lets the connect
    // attempt and its answers run.
    void Connect(LoginWnd *dlg)
    {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(dlg->GetConnectButton());
        dlg->GetConnectButton()->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // As a member, it is constructed before SetUp runs and destroyed after TearDown, so every file
    // the tests write lands in the temporary home.
    TempHome home;
};

TEST_F(LoginWndTest, LayoutTextsAndHostList)
{
    // Includes a duplicate name and an ampersand to check order, escaping and that duplicates are
    // kept.
    WriteHosts({{"office", 1}, {"branch & co", 2}, {"office", 3}});
    LoginWnd *dlg = Open();

    EXPECT_EQ(dlg->GetName(), "login");
    EXPECT_EQ(dlg->GetTitle(), "zorvane/wx: login");
    EXPECT_FALSE(dlg->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dlg->HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(dlg->IsModal());

    std::vector<wxString> labels;
    for (wxWindow *c : dlg->GetChildren())
        if (wxStaticText *t = wxDynamicCast(c, wxStaticText))
            labels.push_back(t->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"host:", "username:", "password:"}));
    EXPECT_EQ(dlg->GetRememberCheck()->GetLabel(), "Remember login information.");
    wxButton *close = wxDynamicCast(dlg->FindWindow(wxID_CANCEL), wxButton);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "Close");
    EXPECT_EQ(dlg->GetConnectButton()->GetId(), wxID_OK);
    EXPECT_EQ(dlg->GetConnectButton()->GetLabel(), "Connect");
    // The Connect button is the default item, so Enter in the dialog connects.
    EXPECT_EQ(dlg->GetDefaultItem(), dlg->GetConnectButton());
    EXPECT_TRUE(dlg->GetPasswordText()->HasFlag(wxTE_PASSWORD));

    // The layout: logo on the left; to its right the three rows, the check
    // box centred 10 below them, the buttons 10 below that, Close then
    // Connect, at the right edge of the column.
    const wxRect logoRect = dlg->GetLogo()->GetRect();
    const wxRect hostRect = dlg->GetHostChoice()->GetRect();
    const wxRect userRect = dlg->GetUserNameText()->GetRect();
    const wxRect passRect = dlg->GetPasswordText()->GetRect();
    const wxRect checkRect = dlg->GetRememberCheck()->GetRect();
    const wxRect closeRect = dlg->FindWindow(wxID_CANCEL)->GetRect();
    const wxRect connectRect = dlg->GetConnectButton()->GetRect();
    EXPECT_LT(logoRect.GetRight(), hostRect.x);
    EXPECT_LT(hostRect.GetBottom(), userRect.y);
    // GetBottom is the last row inside the rectangle, so +1 gives the next free row. If the user
    // field starts at y 30 with height 25, its bottom is 54 and the password field must start at
    // 59.
    EXPECT_EQ(userRect.GetBottom() + 1 + 4, passRect.y) << "4 between the rows";
    EXPECT_EQ(passRect.GetBottom() + 1 + 10, checkRect.y);
    // The column's left edge is the leftmost label, since the labels sit left of the fields.
    int columnLeft = hostRect.x;
    for (wxWindow *c : dlg->GetChildren())
        if (wxDynamicCast(c, wxStaticText))
            columnLeft = std::min(columnLeft, c->GetPosition().x);
    EXPECT_LT(logoRect.GetRight(), columnLeft);
    // The check box's centre must lie within 1 pixel of the middle of the column, which runs from
    // the leftmost label to one past the host field's right edge.
    EXPECT_NEAR(checkRect.x + checkRect.width / 2, (columnLeft + hostRect.GetRight() + 1) / 2, 1);
    EXPECT_EQ(checkRect.GetBottom() + 1 + 10, connectRect.y);
    EXPECT_EQ(closeRect.y, connectRect.y);
    EXPECT_LT(closeRect.GetRight(), connectRect.x);
    EXPECT_EQ(connectRect.GetRight(), hostRect.GetRight());
    // The client area ends 10 pixels right of the Connect button.
    EXPECT_EQ(dlg->GetClientSize().x, connectRect.GetRight() + 1 + 10);
    const wxRect screen = wxGetClientDisplayRect();
    const wxRect whole = dlg->GetRect();
    // The dialog is centred on the usable display area within 2 pixels.
    EXPECT_NEAR(whole.x + whole.width / 2, screen.x + screen.width / 2, 2);
    EXPECT_NEAR(whole.y + whole.height / 2, screen.y + screen.height / 2, 2);

    // The logo: 200 x 200, the installed picture at its own size, no scrolling.
    ImageCtrl *logo = dlg->GetLogo();
    EXPECT_EQ(logo->GetSize(), wxSize(200, 200));
    ASSERT_NE(logo->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(logo->GetDisplayBitmap()->GetSize(), wxSize(200, 200));
    EXPECT_FALSE(logo->IsScrollable());

    // Hosts in file order, duplicates kept, the first selected.
    wxComboBox *hosts = dlg->GetHostChoice();
    EXPECT_TRUE(hosts->HasFlag(wxCB_READONLY));
    ASSERT_EQ(hosts->GetCount(), 3u);
    EXPECT_EQ(hosts->GetString(0), "office");
    EXPECT_EQ(hosts->GetString(1), "branch & co");
    EXPECT_EQ(hosts->GetString(2), "office");
    EXPECT_EQ(hosts->GetSelection(), 0);
    EXPECT_TRUE(dlg->GetConnectButton()->IsEnabled());
    EXPECT_FALSE(dlg->GetRememberCheck()->GetValue());
    EXPECT_TRUE(dlg->GetUserNameText()->IsEmpty());

    // Close (and the close box, which sends the same command) ends it.
    wxCommandEvent ev(wxEVT_BUTTON, wxID_CANCEL);
    close->GetEventHandler()->ProcessEvent(ev);
    Pump();
    EXPECT_FALSE(IsOpen(dlg));
    // Closing must not create globals.xml.
    EXPECT_FALSE(PathExists(DataPath("globals.xml"))) << "Close saves nothing";

    // The close box acts like Close.
    LoginWnd *other = Open();
    other->Close();
    Pump();
    EXPECT_FALSE(IsOpen(other));
}

TEST_F(LoginWndTest, WithoutHostsConnectIsDisabled)
{
    // Covers a missing file (an empty content skips the write), an empty host list, an element
    // with the wrong case, and text that is not XML; each must leave the list empty.
    for (const char *content : {"", "<hosts/>", "<hosts><Host configname=\"x\"/></hosts>", "not xml"}) {
        SCOPED_TRACE(content);
        if (*content)
            WriteFileBytes(DataPath("hosts.xml"), content);
        // Silences the log messages a broken file produces, so no log window appears during the
        // test.
        wxLogNull quiet;
        LoginWnd *dlg = Open();
        EXPECT_EQ(dlg->GetHostChoice()->GetCount(), 0u);
        EXPECT_FALSE(dlg->GetConnectButton()->IsEnabled());
        // Because the click is processed directly, the disabled state alone does not block it; the
        // dialog itself must refuse to connect without hosts.
        Connect(dlg); // must be harmless
        EXPECT_TRUE(Connections().empty());
        dlg->Destroy();
        Pump();
    }
}

TEST_F(LoginWndTest, RememberedLoginInformationFillsTheFields)
{
    WriteHosts({{"office", 1}});
    // The password is kept in the store and the user name in globals.xml, and the dialog must
    // combine the two when rememberlogininfo is true.
    ASSERT_TRUE(PasswordStore::Store("alice", "s3cret"));
    WriteGlobals("  <config name=\"rememberlogininfo\" value=\"true\"/>\n"
                 "  <config name=\"username\" value=\"alice\"/>\n");
    LoginWnd *dlg = Open();
    EXPECT_TRUE(dlg->GetRememberCheck()->GetValue());
    EXPECT_EQ(dlg->GetUserNameText()->GetValue(), "alice");
    EXPECT_EQ(dlg->GetPasswordText()->GetValue(), "s3cret");
}

TEST_F(LoginWndTest, RefusedLoginKeepsTheDialogAndTheSettings)
{
    ScriptedPeer peer;
    WriteHosts({{"office", peer.Port()}});
    WriteGlobals("  <config name=\"zoom\" value=\"120\"/>\n");
    // A byte snapshot, so any rewrite of the file, even an identical-looking one, would be
    // noticed.
    const std::string before = ReadFileBytes(DataPath("globals.xml"));

    LoginWnd *dlg = Open();
    dlg->GetUserNameText()->ChangeValue("u");
    dlg->GetPasswordText()->ChangeValue("wrong");
    dlg->GetRememberCheck()->SetValue(true);
    // The peer checks the login request and answers 0xF2, which the dialog must report as an
    // authentication error.
    peer.Expect(ZVTest::LoginRequest("u", "wrong", "app"), "login").Send(Wire().Byte(0xF2));

    MessageCatcher catcher;
    Connect(dlg);
    ASSERT_TRUE(peer.Done());
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].first, "zorvane/wx");
    EXPECT_EQ(catcher.boxes[0].second, "Authentication error.");

    Pump(10);
    EXPECT_TRUE(IsOpen(dlg));
    // The refused connection's window must already be gone or closing after Pump(10).
    EXPECT_TRUE(Connections().empty()) << "the failed connection is gone";
    EXPECT_EQ(dlg->GetUserNameText()->GetValue(), "u");
    EXPECT_EQ(dlg->GetPasswordText()->GetValue(), "wrong");
    EXPECT_TRUE(dlg->GetRememberCheck()->GetValue());
    // Although Remember is ticked, a refused login saves neither the settings file nor the
    // password.
    EXPECT_EQ(ReadFileBytes(DataPath("globals.xml")), before);
    wxString stored;
    EXPECT_FALSE(PasswordStore::Lookup("u", stored));

    // The same dialog tries again, from scratch, and gets in.
    peer.Accept().Expect(ZVTest::LoginRequest("u", "wrong", "app"), "second login")
        .Send(Wire().Byte(0x80));
    Connect(dlg);
    ASSERT_TRUE(peer.Done());
    // The catcher is still registered, so an unchanged count proves the retry showed no box.
    EXPECT_TRUE(catcher.boxes.size() == 1u);
    Pump();
    EXPECT_FALSE(IsOpen(dlg));
    EXPECT_EQ(Connections().size(), 1u);
}

TEST_F(LoginWndTest, SuccessfulLoginSavesRememberedInformationOnlyWhenTicked)
{
    struct Case {
        bool remember;
        bool showHost;
    };
    for (const Case k : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string("remember ") + (k.remember ? "on" : "off") + ", showhost " +
                     (k.showHost ? "on" : "off"));
        // Something remembered from before, which an unticked box removes.
        ASSERT_TRUE(PasswordStore::Store("old", "oldpass"));
        WriteGlobals(std::string("  <config name=\"zoom\" value=\"130\"/>\n") +
                     "  <config name=\"showhost\" value=\"" + (k.showHost ? "true" : "false") +
                     "\"/>\n  <config name=\"rememberlogininfo\" value=\"true\"/>\n" +
                     "  <config name=\"username\" value=\"old\"/>\n");
        ScriptedPeer peer;
        // The first host points at an unused port, so connecting there would fail and leave the
        // peer unsatisfied; selecting index 1 must reach the peer.
        WriteHosts({{"elsewhere", ZVTest::UnusedPort()}, {"office", peer.Port()}});
        peer.Expect(ZVTest::LoginRequest("u", "p w", "app"), "login").Send(Wire().Byte(0x80));

        LoginWnd *dlg = Open();
        dlg->GetHostChoice()->SetSelection(1);
        dlg->GetUserNameText()->ChangeValue("u");
        dlg->GetPasswordText()->ChangeValue("p w");
        dlg->GetRememberCheck()->SetValue(k.remember);
        Connect(dlg);
        ASSERT_TRUE(peer.Done());
        EXPECT_FALSE(IsOpen(dlg));

        std::vector<ZVCtrl::BaseWindow *> conns = Connections();
        ASSERT_EQ(conns.size(), 1u);
        Configuration *cfg = conns[0]->GetConfiguration();
        EXPECT_EQ(cfg->GetPort(), peer.Port());
        // The zoom comes from globals.xml, read before the styles, so the styles take 130 too.
        EXPECT_EQ(cfg->GetZoom(), 130);
        // The installed styles were loaded and follow the zoom read before them.
        ZVCtrl::ControlStyle *clist = cfg->GetStyle("clist");
        // An unknown name returns a different style, which shows that "clist" was really loaded.
        EXPECT_NE(clist, cfg->GetStyle("no such style"));
        EXPECT_EQ(clist->GetZoom(), 130);
        // The configuration name is only passed on when showhost is true.
        EXPECT_EQ(conns[0]->GetConfigName(), k.showHost ? "office" : "");

        const std::string globals = ReadFileBytes(DataPath("globals.xml"));
        EXPECT_NE(globals.find("name=\"zoom\" value=\"130\""), std::string::npos) << globals;
        // The password must never appear in globals.xml; only the store may hold it.
        EXPECT_EQ(globals.find("p w"), std::string::npos) << "no password in the file";
        wxString stored;
        if (k.remember) {
            EXPECT_NE(globals.find("name=\"username\" value=\"u\""), std::string::npos) << globals;
            EXPECT_TRUE(PasswordStore::Lookup("u", stored));
            EXPECT_EQ(stored, "p w");
        } else {
            EXPECT_EQ(globals.find("username"), std::string::npos) << globals;
            EXPECT_FALSE(PasswordStore::Lookup("u", stored));
        }
        EXPECT_FALSE(PasswordStore::Lookup("old", stored));

        conns[0]->Close(true);
        // Closing completes asynchronously, so the loop pumps until no connection is left before
        // checking the peer.
        ASSERT_TRUE(PumpUntil([&] { return Connections().empty(); }));
        EXPECT_TRUE(peer.Done());
    }
}

TEST_F(LoginWndTest, TwoDialogsGiveTwoIndependentConnections)
{
    ScriptedPeer first, second;
    WriteHosts({{"one", first.Port()}, {"two", second.Port()}});
    first.Expect(ZVTest::LoginRequest("a", "1", "app"), "login one").Send(Wire().Byte(0x80));
    second.Expect(ZVTest::LoginRequest("b", "2", "app"), "login two").Send(Wire().Byte(0x80));

    LoginWnd *d1 = Open();
    LoginWnd *d2 = Open();
    d1->GetUserNameText()->ChangeValue("a");
    d1->GetPasswordText()->ChangeValue("1");
    d2->GetHostChoice()->SetSelection(1);
    d2->GetUserNameText()->ChangeValue("b");
    d2->GetPasswordText()->ChangeValue("2");
    // Connecting the second dialog first shows that the dialogs do not depend on order.
    Connect(d2);
    Connect(d1);
    ASSERT_TRUE(first.Done());
    ASSERT_TRUE(second.Done());

    std::vector<ZVCtrl::BaseWindow *> conns = Connections();
    ASSERT_EQ(conns.size(), 2u);
    // The order of Connections follows wxTopLevelWindows, so the two are told apart by
    // configuration name.
    ZVCtrl::BaseWindow *one = conns[0]->GetConfigName() == "one" ? conns[0] : conns[1];
    ZVCtrl::BaseWindow *two = one == conns[0] ? conns[1] : conns[0];
    EXPECT_EQ(two->GetConfigName(), "two");
    EXPECT_NE(one->GetSession(), two->GetSession());
    EXPECT_NE(one->GetConfiguration(), two->GetConfiguration());

    // Ending one leaves the other talking to its server.
    first.ExpectClosed();
    one->Close(true);
    ASSERT_TRUE(first.Done());
    // The event travels as byte 0x05 followed by the window, widget and event strings, and must
    // reach the second server only.
    second.Expect(Wire().Byte(0x05).Str("w").Str("b").Str("CLICKED"), "event on the other");
    two->SendEvent("w", "b", "CLICKED");
    EXPECT_TRUE(second.Done());
}

TEST_F(LoginWndTest, QuitFromTheMainMenuLeavesOpenConnectionsAndDialogsWorking)
{
    ScriptedPeer peer;
    WriteHosts({{"office", peer.Port()}});
    peer.Expect(ZVTest::LoginRequest("u", "p", "app"), "login").Send(Wire().Byte(0x80));

    std::unique_ptr<wxLocale> locale;
    // Builds the client's main menu window and queues a New Connection, which the next Pump turns
    // into a login dialog.
    MacDummyWnd *menu = StartClientShell(locale);
    Pump(); // the queued New Connection opens the first dialog
    LoginWnd *dlg = nullptr;
    for (wxWindow *w : wxTopLevelWindows)
        if (LoginWnd *l = dynamic_cast<LoginWnd *>(w))
            dlg = l;
    ASSERT_NE(dlg, nullptr);
    dlg->GetUserNameText()->ChangeValue("u");
    dlg->GetPasswordText()->ChangeValue("p");
    Connect(dlg);
    ASSERT_TRUE(peer.Done());
    LoginWnd *second = Open();

    // Quit is sent as a menu command to the menu window; only that window must go, while the
    // connection and the second dialog stay.
    wxCommandEvent quit(wxEVT_MENU, ID_QUIT);
    menu->GetEventHandler()->ProcessEvent(quit);
    Pump(10);
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_TRUE(IsOpen(second)) << "an open login dialog stays";
    std::vector<ZVCtrl::BaseWindow *> conns = Connections();
    ASSERT_EQ(conns.size(), 1u) << "the connection stays";
    // The remaining connection must still send events to its server after Quit.
    peer.Expect(Wire().Byte(0x05).Str("w").Str("b").Str("CLICKED"), "still talking");
    conns[0]->SendEvent("w", "b", "CLICKED");
    EXPECT_TRUE(peer.Done());
}

} // namespace
