// Login exchange against a scripted server: the exact request bytes, every
// refusal, and the connection failures before any byte is exchanged.
#include <gtest/gtest.h>

#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/session.h"

using namespace ZVTest;

namespace {

// Fixture for the login tests: each test gets its own TempHome, a scripted peer listening on a
// loopback port, and a session that has not yet connected.
class LoginTest : public ::testing::Test {
protected:
    TempHome home;
    ScriptedPeer peer; // before the session: the session closes first
    ZVTerm::Session session;

    bool Login(const wxString &user, const wxString &password, const wxString &app)
    {
        return session.Login("127.0.0.1", peer.Port(), app, user, password);
    }
};

TEST_F(LoginTest, RequestIsByteExactAndAcceptedLoginStaysConnected)
{
    // Each text field is a four-byte big-endian length followed by its bytes.
    // "symbolic:blob:expand" has 20 characters, hence 0x14, and "u", "p" and "app" give lengths 1,
    // 1 and 3. The std::string(pointer, count) forms are needed because a plain literal would stop
    // at the first zero byte of a length.
    const std::string request = std::string("\x01", 1) + std::string("\0\0\0\x14", 4) +
                                "symbolic:blob:expand" + std::string("\0\0\0\x01", 4) + "u" +
                                std::string("\0\0\0\x01", 4) + "p" +
                                std::string("\0\0\0\x03", 4) + "app";
    // Once the request matches, the peer answers with the single byte 0x80, and the assertions
    // below require the session to treat that as an accepted login.
    peer.Expect(request, "login request").Send(Wire().Byte(0x80));

    // The error message is printed only on failure, to show why the login was refused.
    ASSERT_TRUE(Login("u", "p", "app")) << session.GetErrorMessage();
    EXPECT_TRUE(peer.Done());
    EXPECT_TRUE(session.IsConnected());
    EXPECT_TRUE(session.GetErrorMessage().empty());
    // The cache directories are made below the data directory at login.
    EXPECT_FALSE(session.GetScreenDir().empty());
    EXPECT_TRUE(PathExists(std::string(session.GetScreenDir().utf8_str())));
    EXPECT_TRUE(PathExists(std::string(session.GetFixedScreenDir().utf8_str())));
}

TEST_F(LoginTest, EmptyPasswordIsALengthOfZeroFollowedDirectlyByTheApplication)
{
    // With an empty password the length field is four zero bytes and no text follows, so the
    // application's length comes right after it.
    const std::string request = std::string("\x01", 1) + std::string("\0\0\0\x14", 4) +
                                "symbolic:blob:expand" + std::string("\0\0\0\x01", 4) + "u" +
                                std::string("\0\0\0\0", 4) + std::string("\0\0\0\x03", 4) + "app";
    peer.Expect(request, "login request").Send(Wire().Byte(0x80));
    EXPECT_TRUE(Login("u", "", "app"));
    EXPECT_TRUE(peer.Done());
}

// One refusal case: the byte the peer replies with, and the exact message the session must then
// report.
struct Refusal {
    int reply;       // -1: the server closes instead of answering
    const char *message;
};

// Runs each Refusal value with the same home, peer and session members as LoginTest.
class LoginRefusalTest : public LoginTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoginRefusalTest, GivesItsMessageAndClosesTheSocket)
{
    const Refusal r = GetParam();
    peer.Expect(LoginRequest("u", "p", "app"), "login request");
    // A reply of zero or more is sent as one byte, and the peer then waits for the client to close
    // its end. A reply of -1 makes the peer close without answering.
    if (r.reply >= 0)
        peer.Send(Wire().Byte(static_cast<unsigned char>(r.reply))).ExpectClosed();
    else
        peer.Close();

    EXPECT_FALSE(Login("u", "p", "app"));
    EXPECT_EQ(session.GetErrorMessage(), wxString(r.message));
    EXPECT_FALSE(session.IsConnected());
    // A descriptor of -1 shows that no socket is left open after the refusal.
    EXPECT_EQ(session.GetDescriptor(), -1);
    EXPECT_TRUE(peer.Done()); // the server saw the client close its end
}

// 0x81 and 0x00 show that codes other than 0x80 and the three named ones fall back to "Unknown
// error." and are not taken as acceptance.
INSTANTIATE_TEST_SUITE_P(Replies, LoginRefusalTest,
                         ::testing::Values(Refusal{0xF1, "Version mismatch."},
                                           Refusal{0xF2, "Authentication error."},
                                           Refusal{0xF3, "Bad application name."},
                                           Refusal{0x81, "Unknown error."},
                                           Refusal{0x00, "Unknown error."},
                                           Refusal{-1, "A communication error is occured."}));

// The peer closing at every byte of the request: the client must fail with
// the communication error whichever send or read it is in.
TEST_F(LoginTest, PeerClosingPartWayThroughTheRequestIsACommunicationError)
{
    const std::string request = LoginRequest("u", "p", "app");
    // With a cut of 0 the peer closes before reading anything. With request.size() - 1 it stops
    // one byte short, so the client's last send or its read of the reply must fail.
    for (size_t cut : {size_t(0), size_t(1), size_t(5), request.size() - 1}) {
        SCOPED_TRACE("peer closes after " + std::to_string(cut) + " bytes");
        // A new peer and session for each cut, so one round cannot leave bytes or state for the
        // next.
        ScriptedPeer local;
        if (cut > 0)
            local.Expect(request.substr(0, cut));
        local.Close();
        ZVTerm::Session s;
        EXPECT_FALSE(s.Login("127.0.0.1", local.Port(), "app", "u", "p"));
        EXPECT_EQ(s.GetErrorMessage(), wxString("A communication error is occured."));
        EXPECT_FALSE(s.IsConnected());
        EXPECT_TRUE(local.Done());
    }
}

// A user name the server encoding cannot carry: the request is abandoned and
// the connection closed, rather than sending a name the server would read
// as someone else's.
TEST_F(LoginTest, UnrepresentableCredentialsEndTheExchange)
{
    session.SetServerEncoding("EUC-JP");
    // The peer expects only the bytes before the user name, then the close. Any bytes of the user
    // name reaching it would make Done() false.
    const std::string head = Wire("EUC-JP").Byte(0x01).Str("symbolic:blob:expand");
    peer.Expect(head, "request up to the user name").ExpectClosed();
    // This user name cannot be encoded in EUC-JP, so the session must stop before sending it.
    EXPECT_FALSE(Login(wxString::FromUTF8("\xF0\x9F\x98\x80"), "p", "app"));
    EXPECT_EQ(session.GetErrorMessage(), wxString("A communication error is occured."));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(peer.Done());
}

// There is no fixture here: each case builds its own session, and none of them may leave a socket
// behind.
TEST(LoginConnectTest, UnknownHostAndRefusedPortGiveTheirMessagesAndNoSocket)
{
    TempHome home;
    struct Case {
        wxString host;
        int port;
        const char *message;
    } cases[] = {
        {"no-such-host.invalid", 8000, "cannot resolve an address of the server."},
        {"", 8000, "cannot resolve an address of the server."},
        {"127.0.0.1", UnusedPort(), "Cannot establish a connection."},
        {"localhost", UnusedPort(), "Cannot establish a connection."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host.utf8_str()) + ":" + std::to_string(c.port));
        ZVTerm::Session s;
        EXPECT_FALSE(s.Login(c.host, c.port, "app", "u", "p"));
        EXPECT_EQ(s.GetErrorMessage(), wxString(c.message));
        EXPECT_EQ(s.GetDescriptor(), -1);
    }
}

TEST(LoginConnectTest, HostNamesAndIPv6AddressesGoThroughTheResolver)
{
    TempHome home;
    const struct {
        const char *host;
        ScriptedPeer::Family family;
    } cases[] = {
        {"localhost", ScriptedPeer::Family::IPv4},
        {"::1", ScriptedPeer::Family::IPv6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        ScriptedPeer peer(milliseconds(5000), c.family);
        // A port of 0 means the peer could not listen on that family's loopback. The case is
        // printed and skipped rather than failed.
        if (peer.Port() == 0) {
            std::printf("no loopback for %s here; case skipped\n", c.host);
            continue;
        }
        peer.Expect(LoginRequest("u", "p", "app")).Send(Wire().Byte(0x80));
        ZVTerm::Session s;
        // "localhost" and the IPv6 literal "::1" must both reach the peer, so neither is treated
        // as a dotted IPv4 address only.
        EXPECT_TRUE(s.Login(c.host, peer.Port(), "app", "u", "p")) << s.GetErrorMessage();
        EXPECT_TRUE(peer.Done());
    }
}

} // namespace
