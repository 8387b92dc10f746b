#pragma once
// A scripted application server for tests: it plays the server's side of a
// TCP connection on 127.0.0.1 (or ::1), byte by byte, on its own thread.
//
// Usage:
//
//     TempHome home;                       // Login creates the cache directories
//     ZVTest::ScriptedPeer peer;           // declare BEFORE the session, so the
//                                          // session is closed first
//     peer.Expect(ZVTest::LoginRequest("u", "p", "app"), "login request")
//         .Send(ZVTest::Wire().Byte(0x80));
//     ZVTerm::Session session;
//     ASSERT_TRUE(session.Login("127.0.0.1", peer.Port(), "app", "u", "p"));
//     EXPECT_TRUE(peer.Done());            // every step ran and matched
//
// Steps are queued with the fluent calls below and run in order on the peer's
// thread; they may be queued before or after the client connects, and more
// may be queued at any time (for example after the client did something).
// The first step that needs a connection accepts one (Accept() takes the
// next connection explicitly, on the same port).
//
// A step that fails (bytes differ, timeout, early close) records a readable
// report with a hex dump, closes the connection so the client cannot hang,
// and makes every later step a no-op. Done() waits for the script and turns
// the reports into a gtest failure; the destructor reports whatever Done()
// has not, so a forgotten Done() still fails the test.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

namespace ZVTerm {
class Session;
class SessionOwner;
}

namespace ZVTest {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------
// Wire bytes, built the way the server writes them.
//
//     std::string packet = Wire("EUC-JP").Byte(0x09).Str("win1").Str(L"\u540d");
//
// Str() converts to the builder's encoding (default "UTF-8"); a text the
// encoding cannot represent is a test failure. RawStr() prefixes arbitrary
// bytes with their length, Int() writes any length you like (for hostile
// lengths such as 0x7FFFFFFF or -1).
class Wire {
public:
    explicit Wire(const wxString &encoding = "UTF-8") : m_encoding(encoding) {}

    Wire &Byte(unsigned char b);
    Wire &Int(int32_t v);             // 4 bytes, big-endian two's complement
    Wire &Length(uint32_t v);         // 4 bytes, big-endian unsigned
    Wire &Str(const wxString &text);  // int length + text in the encoding
    Wire &RawStr(const std::string &bytes); // int length + the bytes as they are
    Wire &Raw(const std::string &bytes);    // the bytes, no length

    const std::string &Bytes() const { return m_bytes; }
    operator std::string() const { return m_bytes; }

private:
    wxString m_encoding;
    std::string m_bytes;
};

// The text in the encoding, without a length (empty + failure if impossible).
std::string Encode(const wxString &text, const wxString &encoding = "UTF-8");

// The login request the client sends for these credentials.
std::string LoginRequest(const wxString &user, const wxString &password,
                         const wxString &application,
                         const wxString &encoding = "UTF-8");

// "01 00 00 00 14 73 79 ..." (at most limit bytes, then "... (N bytes)").
std::string Hex(const std::string &bytes, size_t limit = 256);

// A 127.0.0.1 port on which nothing listens (bound, then released).
int UnusedPort();

// ---------------------------------------------------------------------------
class ScriptedPeer {
public:
    enum class Family { IPv4, IPv6 };
    // stepTimeout bounds every waiting step (accept, expect, capture, closed).
    // Listens on 127.0.0.1, or on ::1 for IPv6 (Port() is 0 if the machine
    // has no IPv6 loopback: skip the test then).
    explicit ScriptedPeer(milliseconds stepTimeout = milliseconds(5000),
                          Family family = Family::IPv4);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    // The listening port on 127.0.0.1 (valid from construction on).
    int Port() const { return m_port; }

    // Read exactly these bytes from the client; what names them in reports.
    ScriptedPeer &Expect(const std::string &bytes, const std::string &what = "");
    // Write these bytes to the client.
    ScriptedPeer &Send(const std::string &bytes);
    // Read n bytes of anything; they are appended to Captured().
    ScriptedPeer &Capture(size_t n);
    // Wait until the client closes its end; any byte before that is a failure.
    ScriptedPeer &ExpectClosed();
    // Close the connection (both directions) now; accepts one first if the
    // client has not been accepted yet.
    ScriptedPeer &Close();
    // Close the current connection, if any, and accept the next one.
    ScriptedPeer &Accept();
    // Do nothing for a while (to split a send into pieces the client sees apart).
    ScriptedPeer &Pause(milliseconds duration);

    // Waits until every queued step has run; false on timeout.
    bool WaitIdle(milliseconds timeout = milliseconds(10000));
    // WaitIdle, then success if no step failed. Reports are consumed.
    ::testing::AssertionResult Done(milliseconds timeout = milliseconds(10000));

    // Failure reports so far (empty: all went as scripted).
    std::string Failures() const;
    // Bytes collected by Capture steps.
    std::string Captured() const;
    // Every byte read from the client so far, in order.
    std::string Received() const;

private:
    struct Step {
        enum Kind { Expect, Send, Capture, ExpectClosed, Close, Accept, Pause };
        explicit Step(Kind k = Pause) : kind(k) {}
        Kind kind;
        std::string bytes;
        std::string what;
        size_t count = 0;
        milliseconds duration{0};
    };
    enum class Io { Ok, Eof, Timeout, Stopped, Error };

    ScriptedPeer &Queue(Step step);
    void Run();
    bool Execute(const Step &step);
    bool EnsureConnection(std::chrono::steady_clock::time_point deadline);
    Io ReadSome(std::string &out, size_t max, std::chrono::steady_clock::time_point deadline);
    Io ReadExact(std::string &out, size_t n, std::chrono::steady_clock::time_point deadline);
    void CloseConnection();
    void Fail(const std::string &report);

    const milliseconds m_stepTimeout;
    int m_listen = -1;
    int m_port = 0;
    int m_conn = -1; // peer thread only

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Step> m_steps;
    size_t m_busy = 0; // steps queued or running
    bool m_stop = false;
    bool m_broken = false;
    std::vector<std::string> m_failures;
    std::string m_captured;
    std::string m_received;
    std::thread m_thread;
};

// ---------------------------------------------------------------------------
// A session logged in against peer as user "u", password "p", application
// "app": queues the exact login request and the reply 0x80 on the peer,
// sets the encoding and the owner, and logs in to 127.0.0.1:peer.Port().
// The peer must have no earlier steps for this connection. Needs a TempHome
// (the login creates the cache directories). Returns null, with a test
// failure, when the login fails. The receiver thread is not started.
std::unique_ptr<ZVTerm::Session> LoggedInSession(ScriptedPeer &peer,
                                                 ZVTerm::SessionOwner *owner = nullptr,
                                                 const wxString &encoding = "UTF-8");

} // namespace ZVTest
