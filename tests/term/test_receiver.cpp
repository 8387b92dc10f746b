// The receiver thread: notices data while the GUI is idle, hands off to the
// GUI thread (here: the test's main thread draining the owner's queue), and
// stops for good before the socket is closed.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "support/recording_owner.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/session.h"

using namespace ZVTest;
using Calls = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// ThreadSanitizer: the receiver thread is detached, so nothing can join it.
// After it has signalled its exit, wx's own thread code still takes a lock
// of wx's internal trace settings on the way out, and the process's exit
// destroys that static lock with no happens-before to the finished thread.
// Only races against exit-time static destructors are suppressed; every race
// during the tests' run is still reported.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:cxa_at_exit_wrapper\n";
}

namespace {

std::string Control(const wxString &window, int command)
{
    return Wire().Byte(0x08).Str(window).Int(command);
}

// Collects the debug traces (including those the receiver thread wrote,
// which wx hands to the main thread when it flushes).
class TraceCapture : public wxLog {
public:
    TraceCapture() : m_old(wxLog::SetActiveTarget(this))
    {
        // Drop what earlier threads left in wx's buffer.
        wxLog::FlushActive();
        m_lines.clear();
    }
    ~TraceCapture() override { wxLog::SetActiveTarget(m_old); }

    int Count(const wxString &text)
    {
        wxLog::FlushActive();
        int n = 0;
        for (const wxString &line : m_lines)
            n += line == text ? 1 : 0;
        return n;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString &msg, const wxLogRecordInfo &) override
    {
        m_lines.push_back(msg);
    }

private:
    wxLog *m_old;
    std::vector<wxString> m_lines;
};

class ReceiverThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = LoggedInSession(peer, &owner);
        ASSERT_TRUE(session);
        ASSERT_TRUE(peer.Done());
    }

    // Runs the queued notifications, as the GUI thread's event loop would,
    // until done() or the (generous) limit; the time it took.
    template <typename Done>
    Clock::duration PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(2))
    {
        const Clock::time_point start = Clock::now();
        while (!done() && Clock::now() - start < limit) {
            owner.ProcessNotifications();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Clock::now() - start;
    }

    static double Ms(Clock::duration d)
    {
        return std::chrono::duration<double, std::milli>(d).count();
    }

    TempHome home;
    RecordingOwner owner; // outlives the session and its thread
    ScriptedPeer peer;
    std::unique_ptr<ZVTerm::Session> session;
};

TEST_F(ReceiverThreadTest, PacketArrivingWhileIdleIsHandledWithoutUserInput)
{
    owner.onNotify = [this] { session->ProcessPackets(); };
    session->StartReceiver();
    // Idle stretches of different lengths, so packets arrive both while the
    // thread waits for readability and while it pauses between waits.
    const int idleMs[] = {250, 150, 60, 110, 30};
    for (int idle : idleMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(idle));
        EXPECT_EQ(owner.ProcessNotifications(), 0) << "notified with nothing to read";
        const size_t before = owner.calls.size();
        const Clock::time_point sent = Clock::now();
        peer.Send(Control("w1", 1));
        PumpUntil([&] { return owner.calls.size() > before; });
        const Clock::duration latency = Clock::now() - sent;
        EXPECT_EQ(owner.calls.size(), before + 1);
        std::printf("arrival to handling after %d ms idle: %.1f ms\n", idle, Ms(latency));
    }
    session->Disconnect();
}

TEST_F(ReceiverThreadTest, BurstIsHandledByOneDispatchRun)
{
    std::vector<size_t> handledPerRun;
    owner.onNotify = [&] {
        const size_t before = owner.calls.size();
        session->ProcessPackets();
        handledPerRun.push_back(owner.calls.size() - before);
    };
    session->StartReceiver();
    peer.Send(Control("w1", 1) + Control("w2", 1) + Control("w1", 3));
    PumpUntil([this] { return owner.calls.size() >= 3; });
    // Let further notifications come: they must find nothing to read.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    session->Disconnect();
    owner.ProcessNotifications();

    EXPECT_EQ(owner.calls, (Calls{"show w1", "show w2", "hide w1"}));
    ASSERT_FALSE(handledPerRun.empty());
    size_t busyRuns = 0;
    for (size_t n : handledPerRun)
        busyRuns += n > 0 ? 1 : 0;
    EXPECT_EQ(busyRuns, 1u) << "the burst was split over several runs";
}

TEST_F(ReceiverThreadTest, DisconnectWhileTheServerIsSilentStopsTheThreadFirst)
{
    TraceCapture traces;
    peer.ExpectClosed();
    session->StartReceiver();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const Clock::time_point start = Clock::now();
    session->Disconnect();
    std::printf("Disconnect with a silent server took %.1f ms\n", Ms(Clock::now() - start));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(peer.Done()); // the server saw the connection close
    EXPECT_EQ(traces.Count("entering thread ..."), 1);
    EXPECT_EQ(traces.Count("thread is terminated."), 1);
    EXPECT_EQ(owner.ProcessNotifications(), 0);
}

// Data nobody reads keeps the socket readable, so the thread notifies on
// every pass. Once Disconnect returns, not one more notification may be
// queued: the window manager is destroyed right after.
TEST_F(ReceiverThreadTest, NoNotificationIsQueuedAfterDisconnectReturns)
{
    peer.Send(Control("w1", 1));
    session->StartReceiver();
    PumpUntil([this] { return owner.NotifyCount() >= 2; });
    ASSERT_GE(owner.NotifyCount(), 2);
    session->Disconnect();
    owner.ProcessNotifications(); // those queued before the stop
    const int before = owner.NotifyCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(owner.ProcessNotifications(), 0);
    EXPECT_EQ(owner.NotifyCount(), before);
    EXPECT_TRUE(owner.calls.empty()); // nothing was dispatched here
}

// The server going away leaves the socket readable at end of stream: the
// thread keeps notifying and every run ends at once with a failed read.
TEST_F(ReceiverThreadTest, ServerClosingMakesEveryRunEndAtOnce)
{
    std::vector<bool> results;
    owner.onNotify = [&] { results.push_back(session->ProcessPackets()); };
    session->StartReceiver();
    peer.Send(Control("w1", 1)).Close();
    PumpUntil([&] { return results.size() >= 3; });
    session->Disconnect();
    ASSERT_GE(results.size(), 3u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_FALSE(results[i]) << "run " << i;
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
}

// Packets that are already received when a run ends, or that came along
// with the login reply, show nothing on the socket: the server sends nothing
// more, yet they are handled.
TEST(ReceiverThreadBufferTest, ReceivedPacketsAreHandledWithoutFurtherData)
{
    struct QuietTraces { // one trace line per skipped byte
        wxLogLevel old = wxLog::GetLogLevel();
        QuietTraces() { wxLog::SetLogLevel(wxLOG_Info); }
        ~QuietTraces() { wxLog::SetLogLevel(old); }
    } quiet;
    const struct {
        const char *what;
        std::string afterReply; // sent with the login reply, in one write
        std::string later;      // sent once the receiver runs
        Calls calls;
    } cases[] = {
        {"a packet along with the login reply", Control("w1", 1), "", {"show w1"}},
        {"a packet behind a command 7", "", Control("w1", 1) + Control("w2", 7) + Control("w3", 1),
         {"show w1", "show w3"}},
        {"a packet behind a command 7 along with the login reply",
         Control("w1", 7) + Control("w2", 1), "", {"show w2"}},
        {"a packet behind more unknown bytes than one run skips", "",
         Control("w1", 1) + std::string(5000, '\x0A') + Control("w2", 1), {"show w1", "show w2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        RecordingOwner owner;
        ScriptedPeer peer;
        peer.Expect(LoginRequest("u", "p", "app"), "login request")
            .Send(Wire().Byte(0x80).Raw(c.afterReply));
        ZVTerm::Session session;
        session.SetOwner(&owner);
        ASSERT_TRUE(session.Login("127.0.0.1", peer.Port(), "app", "u", "p"));
        owner.onNotify = [&] { session.ProcessPackets(); };
        session.StartReceiver();
        if (!c.later.empty())
            peer.Send(c.later);
        const Clock::time_point start = Clock::now();
        while (owner.calls.size() < c.calls.size() &&
               Clock::now() - start < std::chrono::seconds(3)) {
            owner.ProcessNotifications();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(owner.calls, c.calls);
        EXPECT_EQ(session.GetBufferedBytes(), 0);
        peer.ExpectClosed();
        session.Disconnect();
        EXPECT_TRUE(peer.Done());
    }
}

// A window manager may close its connection from inside a handler (a quit
// button answered by the server, for instance), while the dispatch run holds
// the critical region the thread needs.
class DisconnectingOwner : public RecordingOwner {
public:
    ZVTerm::Session *session = nullptr;
    bool ShowWindow(const wxString &name, bool show) override
    {
        RecordingOwner::ShowWindow(name, show);
        session->Disconnect();
        return true;
    }
};

TEST(ReceiverThreadStopTest, DisconnectFromInsideADispatchRunDoesNotDeadlock)
{
    TempHome home;
    DisconnectingOwner owner;
    ScriptedPeer peer;
    auto session = LoggedInSession(peer, &owner);
    ASSERT_TRUE(session);
    owner.session = session.get();
    owner.onNotify = [&] { session->ProcessPackets(); };
    session->StartReceiver();
    peer.Send(Control("w1", 1) + Control("w2", 1)).ExpectClosed();
    const Clock::time_point start = Clock::now();
    while (owner.calls.empty() && Clock::now() - start < std::chrono::seconds(2)) {
        owner.ProcessNotifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The run stopped at the closed socket: the second packet is not read.
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(peer.Done());
}

TEST(ReceiverThreadStopTest, DestroyingTheSessionStopsItsThread)
{
    TempHome home;
    TraceCapture traces;
    RecordingOwner owner;
    ScriptedPeer peer;
    {
        auto session = LoggedInSession(peer, &owner);
        ASSERT_TRUE(session);
        peer.Send(Control("w1", 1));
        session->StartReceiver();
        session->StartReceiver(); // no second thread
        const Clock::time_point start = Clock::now();
        while (owner.NotifyCount() == 0 && Clock::now() - start < std::chrono::seconds(2)) {
            owner.ProcessNotifications();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(owner.NotifyCount(), 0);
        peer.ExpectClosed();
    }
    EXPECT_TRUE(peer.Done());
    owner.ProcessNotifications();
    const int before = owner.NotifyCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(owner.ProcessNotifications(), 0);
    EXPECT_EQ(owner.NotifyCount(), before);
    EXPECT_EQ(traces.Count("entering thread ..."), 1);
    EXPECT_EQ(traces.Count("thread is terminated."), 1);
}

} // namespace
