// The dispatch loop: which packets one run handles, window control and focus
// acting on the owner, and a hostile or broken server.
#include <gtest/gtest.h>
#include <wx/log.h>

#include "support/recording_owner.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/session.h"

using namespace ZVTest;
using Calls = std::vector<std::string>;

namespace {

std::string Control(const wxString &window, int command)
{
    return Wire().Byte(0x08).Str(window).Int(command);
}

std::string Focus(const wxString &window, const wxString &widget)
{
    return Wire().Byte(0x09).Str(window).Str(widget);
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = LoggedInSession(peer, &owner);
        ASSERT_TRUE(session);
        ASSERT_TRUE(peer.Done());
    }

    // Sends bytes and waits until the server has written them all, so the
    // run that follows finds them (loopback delivers on send).
    void Arrive(const std::string &bytes)
    {
        peer.Send(bytes);
        ASSERT_TRUE(peer.WaitIdle());
    }

    TempHome home;
    RecordingOwner owner;
    ScriptedPeer peer;
    std::unique_ptr<ZVTerm::Session> session;
};

TEST_F(DispatchTest, PacketsArrivingTogetherAreHandledInOneRun)
{
    EXPECT_FALSE(session->IsFocusReceived());
    Arrive(Control("w1", 1) + Control("w2", 3) + Focus("w2", "entry1"));
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1", "hide w2", "focus w2.entry1"}));
    EXPECT_EQ(session->GetCurrentDataWindow(), "w2");
    EXPECT_TRUE(session->IsFocusReceived());

    // Nothing waiting: the run ends at once, successfully.
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls.size(), 3u);
}

TEST_F(DispatchTest, WindowDataGoesToTheWindowOfTheLastControlPacket)
{
    // An integer as the top value is stored under the bare window name.
    Arrive(Control("w1", 1) + Control("w2", 1) + Wire().Byte(0x06).Byte(0x11).Int(5).Bytes());
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1", "show w2", "data w2 w2"}));
}

TEST_F(DispatchTest, UnknownClassBytesAreSkippedOneByOne)
{
    Arrive(Wire().Byte(0x0A).Byte(0x00).Byte(0xFF).Byte(0x07).Raw(Control("w1", 2)));
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
}

TEST_F(DispatchTest, CommandSevenEndsTheRunAndTheRestWaitsForTheNext)
{
    Arrive(Control("w1", 7) + Control("w2", 1));
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(session->GetCurrentDataWindow(), "w1");
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w2"}));
    EXPECT_EQ(session->GetCurrentDataWindow(), "w2");
}

// The server wrote its last packets and closed; a run ended early with
// them already received. They are still handled, and only then do runs fail.
TEST_F(DispatchTest, PacketsReceivedBeforeThePeerClosedAreStillHandled)
{
    peer.Send(Control("w1", 1) + Control("w2", 7) + Control("w3", 1) + Focus("w3", "e1"))
        .Close();
    ASSERT_TRUE(peer.Done());
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1", "show w3", "focus w3.e1"}));
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner.calls.size(), 3u);
}

TEST_F(DispatchTest, WindowControlCommands)
{
    const struct {
        int command;
        const char *call; // nullptr: no call on the owner
    } cases[] = {
        {1, "show w"}, {2, "show w"}, {4, "show w"}, {3, "hide w"}, {5, "hide w"},
        {0, nullptr},  {6, nullptr},  {8, nullptr},  {-1, nullptr}, {0x7FFFFFFF, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        owner.calls.clear();
        // A marker packet behind each one shows whether the run went on.
        Arrive(Control("w", c.command) + Control("next", 1));
        EXPECT_TRUE(session->ProcessPackets());
        Calls expected;
        if (c.call)
            expected.push_back(c.call);
        expected.push_back("show next");
        EXPECT_EQ(owner.calls, expected);
    }
}

TEST_F(DispatchTest, OwnerRefusingToShowEndsTheRun)
{
    owner.showResult = false;
    Arrive(Control("w1", 1) + Control("w2", 5));
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show w1", "hide w2"}));
}

TEST_F(DispatchTest, FocusFlagIsSetByTheFirstFocusPacketAndStaysSet)
{
    Arrive(Control("w1", 1));
    session->ProcessPackets();
    EXPECT_FALSE(session->IsFocusReceived());
    Arrive(Focus("w1", "e1"));
    session->ProcessPackets();
    EXPECT_TRUE(session->IsFocusReceived());
    Arrive(Control("w1", 3) + Wire().Byte(0x0A).Raw(Control("w1", 7)).Bytes());
    session->ProcessPackets();
    EXPECT_TRUE(session->IsFocusReceived());
    EXPECT_EQ(owner.calls, (Calls{"show w1", "focus w1.e1", "hide w1"}));
}

TEST_F(DispatchTest, TextsUseTheServerEncoding)
{
    session->SetServerEncoding("EUC-JP");
    const wxString name = wxString::FromUTF8("\xE7\x94\xBB\xE9\x9D\xA2"); // two kanji
    Arrive(Wire("EUC-JP").Byte(0x08).Str(name).Int(1));
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_EQ(owner.calls, (Calls{"show " + std::string(name.utf8_str())}));
}

// A server that stops part-way through a burst: for every cut, the run ends
// cleanly with only the complete packets acted on, and later runs keep
// failing at once rather than blocking or misreading.
TEST(DispatchBadInputTest, TruncatedAtEveryByte)
{
    const std::string burst = Control("w1", 1) + Focus("w1", "e1") + Control("w2", 4);
    const size_t ends[] = {0, Control("w1", 1).size(),
                           Control("w1", 1).size() + Focus("w1", "e1").size(), burst.size()};
    for (size_t cut = 0; cut <= burst.size(); ++cut) {
        SCOPED_TRACE("server closes after " + std::to_string(cut) + " bytes");
        TempHome home;
        RecordingOwner owner;
        ScriptedPeer peer;
        auto session = LoggedInSession(peer, &owner);
        ASSERT_TRUE(session);
        peer.Send(burst.substr(0, cut)).Close();
        ASSERT_TRUE(peer.Done());

        EXPECT_FALSE(session->ProcessPackets());
        size_t complete = 0;
        for (size_t e : ends)
            complete += (e > 0 && e <= cut) ? 1 : 0;
        const Calls all = {"show w1", "focus w1.e1", "show w2"};
        EXPECT_EQ(owner.calls, Calls(all.begin(), all.begin() + complete));
        EXPECT_FALSE(session->ProcessPackets());
        EXPECT_EQ(owner.calls.size(), complete);
    }
}

TEST_F(DispatchTest, HostileStringLengthsEndTheRunWithoutActing)
{
    const std::string packets[] = {
        Wire().Byte(0x08).Int(0x7FFFFFFF).Bytes(),
        Wire().Byte(0x08).Int(-1).Bytes(),
        Wire().Byte(0x08).Int(-2147483647 - 1).Bytes(),
        Wire().Byte(0x09).Str("w").Int(0x7FFFFFFF).Bytes(),
        Wire().Byte(0x09).Int(-5).Bytes(),
    };
    for (const std::string &packet : packets) {
        SCOPED_TRACE(Hex(packet));
        Arrive(packet);
        EXPECT_FALSE(session->ProcessPackets());
        EXPECT_TRUE(owner.calls.empty());
    }
}

// Megabytes of bytes that are no packet class: every run returns after a
// bounded amount of work, and the stream is eventually drained.
TEST_F(DispatchTest, FloodOfUnknownBytesIsDrainedInBoundedRuns)
{
    // One trace line per skipped byte would dominate the test's time.
    struct QuietTraces {
        wxLogLevel old = wxLog::GetLogLevel();
        QuietTraces() { wxLog::SetLogLevel(wxLOG_Info); }
        ~QuietTraces() { wxLog::SetLogLevel(old); }
    } quiet;
    const std::string flood(256 * 1024, '\x0A');
    peer.Send(flood).Send(Control("w1", 1));
    int runs = 0;
    while (owner.calls.empty() && runs < 1000000) {
        session->ProcessPackets();
        ++runs;
    }
    EXPECT_EQ(owner.calls, (Calls{"show w1"}));
    EXPECT_GT(runs, 1) << "a single run swallowed the whole flood";
    std::printf("flood of %zu bytes drained in %d runs\n", flood.size(), runs);
}

TEST(DispatchStateTest, DisconnectedOrNeverConnectedSessionHasNothingToRead)
{
    // Nothing to read is not a failure.
    ZVTerm::Session fresh;
    EXPECT_FALSE(fresh.IsFocusReceived());
    EXPECT_TRUE(fresh.ProcessPackets());
    fresh.Disconnect(); // nothing to do, must be harmless
    EXPECT_EQ(fresh.GetDescriptor(), -1);

    TempHome home;
    ScriptedPeer peer;
    auto session = LoggedInSession(peer);
    ASSERT_TRUE(session);
    peer.ExpectClosed();
    session->Disconnect();
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(session->ProcessPackets());
    session->Disconnect();
    EXPECT_TRUE(peer.Done());
}

} // namespace
