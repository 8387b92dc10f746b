/*
 * Drives button controls through a live screen connected to a scripted server peer. ButtonTest
 * logs in and builds a window holding an OK button bound to F1, a quit button, a toggle and a
 * label. Each test then scripts the bytes the peer expects and the reply it sends back. Presses
 * are delivered as toolkit events straight to the widgets' handlers, and PumpUntil waits until the
 * reply changes the label. The free-standing tests build the same screen without a connection and
 * feed values directly, checking state, label and style handling and that a notebook tab button
 * has no widget.
 */
#include <functional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/tglbtn.h>

#include "ctrl/button.h"
#include "support/gui/livescreen.h"
#include "support/scripted_peer.h"

using ZVTest::ScriptedPeer;
using ZVLive::Values;
using ZVTest::Widget;
using ZVTest::Wire;

namespace {

// Every button shares the same 90 by 32 size; only position and label vary, given as text like all
// properties.
const Widget::Props Geometry(int x, int y, const char *label)
{
    return {{"x", std::to_string(x)}, {"y", std::to_string(y)}, {"width", "90"},
            {"height", "32"}, {"label", label}};
}

// win1: an OK button on F1, a quit button, a toggle button and a label.
Widget ButtonScreen()
{
    Widget ok("GtkButton", "ok", Geometry(20, 20, "OK"));
    ok.Accel("GDK_F1");
    Widget quit("GtkButton", "quit", Geometry(20, 70, "Quit"));
    quit.Quit();
    return Widget("GtkWindow", "win1", {{"title", "Buttons"}, {"width", "400"}, {"height", "300"}},
                  {Widget("GtkFixed", "fixed1", {},
                          {ok, quit, Widget("GtkToggleButton", "tg", Geometry(20, 120, "Toggle")),
                           Widget("GtkLabel", "msg", Geometry(20, 170, "-"))})});
}

// The click message: one leading byte, then the window name, the widget name and the CLICKED
// signal as strings.
std::string Event(const char *widget)
{
    return Wire().Byte(0x05).Str("win1").Str(widget).Str("CLICKED");
}

// Same framing as the toggle test's upload, but with nothing between the window name and the two
// trailing bytes.
std::string EmptyUpload()
{
    return Wire().Byte(0x08).Str("win1").Byte(0x81).Byte(0x81);
}

// The server's answer: show win1 again, set the label, focus the OK button.
std::string Answer(const wxString &text)
{
    // Only the text varies, so each round of the first test can wait for its own answer.
    return Wire()
        .Byte(0x08).Str("win1").Int(1)
        .Byte(0x06).Byte(0x82).Int(1).Str("fixed1")
        .Byte(0x82).Int(1).Str("msg")
        .Byte(0x82).Int(1).Str("value").Byte(0x23).Str(text)
        .Byte(0x09).Str("win1").Str("ok");
}

using ZVLive::PumpUntil;

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is set before connecting: the peer expects the login for user u, password p,
        // application app and answers with one byte. Connect fails the fixture if that exchange
        // does not complete.
        peer.Expect(ZVTest::LoginRequest("u", "p", "app"), "login").Send(Wire().Byte(0x80));
        ASSERT_TRUE(s.Connect(peer.Port()));
        s.Build(ButtonScreen());
        // wxDynamicCast gives null if the factory built another widget class, which the asserts
        // below catch.
        ok = wxDynamicCast(s.Find("ok"), wxButton);
        msg = wxDynamicCast(s.Find("msg"), wxStaticText);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(msg, nullptr);
    }

    // What the toolkit delivers to the button (the pushed wrapper sees it
    // first). Real X input is exercised by the end-to-end tests, on a
    // display of their own.
    static void Deliver(wxWindow *w, wxEvent &ev)
    {
        ev.SetEventObject(w);
        ev.SetId(w->GetId());
        w->GetEventHandler()->ProcessEvent(ev);
        ZVLive::Pump();
    }
    static void Click(wxWindow *w)
    {
        wxCommandEvent ev(wxEVT_BUTTON);
        Deliver(w, ev);
    }
    static void Key(wxWindow *w, int code)
    {
        wxKeyEvent ev(wxEVT_KEY_DOWN);
        ev.m_keyCode = code;
        Deliver(w, ev);
    }
    // The frame's accelerator table turns a function key into this command.
    static void FunctionKey(wxWindow *w, int fkey)
    {
        // Function key n maps to ZV_ACCEL_BASE + n - 1, so F1 is the base id itself; since the id
        // carries the key, it is not replaced by the widget's id as Deliver does.
        wxCommandEvent ev(wxEVT_MENU, ZVCtrl::ZV_ACCEL_BASE + fkey - 1);
        ev.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(ev);
        ZVLive::Pump();
    }

    ScriptedPeer peer; // before the fixture: the connection closes first
    ZVLive::Screen s;
    wxButton *ok = nullptr;
    wxStaticText *msg = nullptr;
};

TEST_F(ButtonTest, EveryWayOfPressingSendsOneClickThenTheUpload)
{
    struct Way {
        const char *what;
        std::function<void()> press;
    };
    const Way ways[] = {
        {"click", [&] { Click(ok); }},
        {"Return", [&] { Key(ok, WXK_RETURN); }},
        {"keypad Enter", [&] { Key(ok, WXK_NUMPAD_ENTER); }},
        {"function key", [&] { FunctionKey(ok, 1); }},
    };
    int n = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        // A distinct answer per round keeps the wait from being satisfied by the previous round's
        // label.
        const wxString answer = wxString::Format("answer %d", ++n);
        peer.Expect(Event("ok"), std::string(way.what) + ": event")
            .Expect(EmptyUpload(), std::string(way.what) + ": upload")
            .Send(Answer(answer));
        // Presses are made only once the button is enabled, so a round does not start while the
        // previous exchange is still in progress.
        ASSERT_TRUE(PumpUntil([&] { return ok->IsEnabled(); }));
        way.press();
        // Other keys are not clicks.
        Key(ok, 'a');
        Key(ok, WXK_SPACE);
        ASSERT_TRUE(PumpUntil([&] { return msg->GetLabel() == answer; })) << peer.Failures();
        ASSERT_TRUE(peer.Done());
        EXPECT_FALSE(s.manager->IsBusy());
    }
    // The label updates went nowhere: the server read exactly the four
    // clicks and their uploads after the login.
    ZVLive::Pump(20);
    std::string expected = ZVTest::LoginRequest("u", "p", "app");
    for (int i = 0; i < 4; ++i)
        expected += Event("ok") + EmptyUpload();
    // Comparing hex dumps of every received byte proves no extra message was sent, including
    // anything from the a and space keys or the label updates.
    EXPECT_EQ(ZVTest::Hex(peer.Received()), ZVTest::Hex(expected));
}

TEST_F(ButtonTest, ToggleSendsItsStateWithTheClickAndReceivedStateSendsNothing)
{
    wxToggleButton *tg = wxDynamicCast(s.Find("tg"), wxToggleButton);
    ASSERT_NE(tg, nullptr);
    peer.Expect(Event("tg"), "toggle event")
        .Expect(Wire().Byte(0x08).Str("win1").Byte(0x06).Str("win1.fixed1.tg.value")
                    .Byte(0x12).Byte('T').Byte(0x81).Byte(0x81),
                "upload with the new state")
        .Send(Answer("toggled"));
    // The value is flipped before the event, as the toolkit would have done, so the upload carries
    // T.
    tg->SetValue(true);
    wxCommandEvent ev(wxEVT_TOGGLEBUTTON);
    ev.SetInt(1);
    Deliver(tg, ev);
    ASSERT_TRUE(PumpUntil([&] { return msg->GetLabel() == "toggled"; })) << peer.Failures();
    EXPECT_TRUE(tg->GetValue());
    ASSERT_TRUE(peer.Done());

    // Received state and label change the widget and send nothing back.
    const size_t before = peer.Received().size();
    s.Deliver("win1", Values()
                          .Bool("win1.fixed1.tg.value", false)
                          .Str("win1.fixed1.tg.label", "Off")
                          .Str("win1.fixed1.tg.style", "red"));
    ZVLive::Pump(20);
    EXPECT_FALSE(tg->GetValue());
    EXPECT_EQ(tg->GetLabel(), "Off");
    EXPECT_NE(tg->GetForegroundColour(), wxColour(204, 0, 0)) << "style is not for toggles";
    EXPECT_EQ(peer.Received().size(), before);
}

TEST_F(ButtonTest, QuitButtonClosesTheConnectionAndSendsNothing)
{
    const size_t before = peer.Received().size();
    peer.ExpectClosed();
    Click(s.Find("quit"));
    // Cleared so the fixture does not touch the manager once it is deleted.
    s.manager = nullptr; // it deletes itself
    ASSERT_TRUE(peer.Done());
    EXPECT_EQ(peer.Received().size(), before);
    ZVLive::Pump(20);
    EXPECT_EQ(wxWindow::FindWindowByName("ok"), nullptr) << "the screen went with it";
}

TEST(Button, StateBitTwoDisablesLabelAndStyleApply)
{
    ZVLive::Screen s;
    s.Build(ButtonScreen());
    wxButton *ok = wxDynamicCast(s.Find("ok"), wxButton);
    ASSERT_NE(ok, nullptr);
    // States 0 to 8 cover the 4 bit both set (4 to 7) and clear (0 to 3 and 8); for example, 5
    // disables and 8 enables.
    for (long state = 0; state <= 8; ++state) {
        s.Deliver("win1", Values().Long("win1.fixed1.ok.state", state));
        EXPECT_EQ(ok->IsThisEnabled(), (state & 4) == 0) << state;
    }
    // A state given as text is read as a number too: "5" has the 4 bit set and disables.
    s.Deliver("win1", Values().Str("win1.fixed1.ok.state", "5"));
    EXPECT_FALSE(ok->IsThisEnabled()) << "state as text";
    s.Deliver("win1", Values().Str("win1.fixed1.ok.state", "0"));
    EXPECT_TRUE(ok->IsThisEnabled());

    s.Deliver("win1", Values()
                          .Str("win1.fixed1.ok.label", "Save & close")
                          .Str("win1.fixed1.ok.style", "red"));
    // GetLabelText drops mnemonic markers, so this passes only if the control keeps the & as a
    // literal character.
    EXPECT_EQ(ok->GetLabelText(), "Save & close");
    EXPECT_EQ(ok->GetForegroundColour(), wxColour(204, 0, 0));
    // Keys that are not sent leave label and style alone.
    s.Deliver("win1", Values().Long("win1.fixed1.ok.state", 1));
    EXPECT_EQ(ok->GetLabelText(), "Save & close");
    EXPECT_EQ(ok->GetForegroundColour(), wxColour(204, 0, 0));
}

TEST(Button, NotebookTabHasNoWidgetOfItsOwn)
{
    ZVLive::Screen s;
    s.Build(Widget("GtkWindow", "win1", {{"width", "300"}, {"height", "200"}},
                   {Widget("GtkFixed", "fixed1", {},
                           {Widget("GtkButton", "tab1", {{"child_name", "Notebook:tab"},
                                                         {"label", "Page"}})})}));
    // A child_name marking it as a notebook tab makes the factory build the button without a
    // widget; the final delivery checks that a state value for it is accepted with nothing to
    // disable.
    auto *tab = dynamic_cast<ZVCtrl::Button *>(s.Ctrl("win1.fixed1.tab1"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->IsTab());
    EXPECT_EQ(tab->GetWidget(), nullptr);
    s.Deliver("win1", Values().Long("win1.fixed1.tab1.state", 4));
}

} // namespace
