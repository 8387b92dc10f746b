// The window manager against a scripted server: notifications from the
// receiver thread, the dispatch run on the GUI thread, and closing.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "support/gui/screenharness.h"
#include "support/scripted_peer.h"
#include "term/session.h"

using namespace ZVCtrl;
using ZVG::Pump;
using ZVG::PumpUntil;
using ZVG::ScreenHarness;
using ZVG::WidgetXml;
using ZVTest::Wire;

namespace {

std::string Show(const char *window, int type = 1)
{
    return Wire().Byte(0x08).Str(window).Int(type);
}

std::string Focus(const char *window, const char *widget)
{
    return Wire().Byte(0x09).Str(window).Str(widget);
}

// Window data for the current data window: fixed1.msg.value = text.
std::string MsgText(const char *text)
{
    return Wire()
        .Byte(0x06).Byte(0x82).Int(1).Str("fixed1")
        .Byte(0x82).Int(1).Str("msg")
        .Byte(0x82).Int(1).Str("value").Byte(0x23).Str(text);
}

class Receiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer.Expect(ZVTest::LoginRequest("u", "p", "app"), "login").Send(Wire().Byte(0x80));
        ASSERT_TRUE(h.ConnectTo(peer.Port(), "u", "p", "app"));
        root = h.Load(WidgetXml(
            "GtkWindow", "win1", {{"title", "R"}, {"width", "300"}, {"height", "200"}},
            WidgetXml("GtkFixed", "fixed1", {},
                      WidgetXml("GtkLabel", "msg",
                                {{"x", "10"}, {"y", "10"}, {"width", "200"}, {"height", "20"}, {"label", "-"}}) +
                          WidgetXml("GtkButton", "ok", {{"x", "10"}, {"y", "40"}, {"label", "OK"}}))));
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(peer.WaitIdle());
    }

    wxString MsgLabel()
    {
        wxStaticText *t = wxDynamicCast(h.Find("win1.fixed1.msg")->GetWidget(), wxStaticText);
        return t ? t->GetLabel() : wxString("?");
    }

    ZVTest::ScriptedPeer peer; // outlives the window manager
    ScreenHarness h;
    CtrlBase *root = nullptr;
};

} // namespace

TEST_F(Receiver, PacketArrivingWhileIdleIsHandledWithoutInput)
{
    EXPECT_FALSE(h.bw->IsShown());
    Pump(); // settle; nothing to read yet
    wxStopWatch sw;
    peer.Send(Show("win1") + Focus("win1", "ok"));
    // No input is made: only the receiver thread can get the packet handled.
    ASSERT_TRUE(PumpUntil([&] { return h.bw->GetSession()->IsFocusReceived(); }, 5000));
    printf("[ latency ] packet to handled: %ld ms\n", sw.Time());
    EXPECT_TRUE(h.bw->IsShown());
    EXPECT_TRUE(root->GetContainer()->IsShown());
    EXPECT_EQ(h.bw->GetCurrentWindowName(), "win1");
    EXPECT_TRUE(peer.Done());
}

TEST_F(Receiver, OneDispatchRunHandlesABurst)
{
    peer.Send(Show("win1") + MsgText("first") + MsgText("second") + Focus("win1", "ok"));
    ASSERT_TRUE(peer.WaitIdle());
    wxMilliSleep(50); // the bytes are in the socket; nothing pumped yet
    wxCommandEvent note(wxEVT_USER_FIRST, 1);
    h.bw->GetEventHandler()->ProcessEvent(note);
    EXPECT_TRUE(root->GetContainer()->IsShown());
    EXPECT_EQ(MsgLabel(), "second");
    EXPECT_TRUE(h.bw->GetSession()->IsFocusReceived());
    // The notifications the thread queued meanwhile find nothing to read.
    Pump(10);
    wxMilliSleep(250);
    Pump(10);
    EXPECT_EQ(MsgLabel(), "second");
    EXPECT_TRUE(peer.Done());
}

TEST_F(Receiver, NothingIsDispatchedOnceClosingHasBegun)
{
    wxStaticText *msg = wxDynamicCast(h.Find("win1.fixed1.msg")->GetWidget(), wxStaticText);
    ASSERT_NE(msg, nullptr);
    BaseWindow *bw = h.bw;
    h.bw = nullptr;
    wxWeakRef<BaseWindow> ref(bw);
    peer.Send(Show("win1") + MsgText("late")).ExpectClosed();
    wxMilliSleep(100); // the bytes reach the socket; nothing pumped
    bw->CloseConnection();
    EXPECT_TRUE(bw->IsClosing());
    wxCommandEvent note(wxEVT_USER_FIRST, 1);
    bw->GetEventHandler()->ProcessEvent(note);
    EXPECT_EQ(msg->GetLabel(), "-");
    EXPECT_FALSE(root->GetContainer()->IsShown());
    EXPECT_TRUE(peer.Done());
    EXPECT_TRUE(PumpUntil([&] { return !ref; }, 3000));
}

TEST_F(Receiver, ClosingTheFrameWhileTheServerIsSilentEndsTheConnection)
{
    BaseWindow *bw = h.bw;
    h.bw = nullptr;
    wxWeakRef<BaseWindow> ref(bw);
    bw->ShowWindow("win1", true);
    Pump();
    peer.ExpectClosed();
    wxStopWatch sw;
    EXPECT_TRUE(bw->Close());
    // Disconnected at once (the thread stopped first), freed on idle.
    EXPECT_FALSE(bw->GetSession()->IsConnected());
    printf("[ close ] disconnect took %ld ms\n", sw.Time());
    EXPECT_TRUE(peer.Done());
    EXPECT_TRUE(PumpUntil([&] { return !ref; }, 3000));
}
