/*
 * A loopback TCP server that plays a script against the client under test. Test code queues steps
 * from its own thread, and one worker thread runs them in order against a single accepted
 * connection. m_mutex guards the step queue, the busy count, failure reports and recorded bytes;
 * m_cv wakes the worker on new steps or stop, and wakes waiters when the busy count drops. The
 * first failing step closes the connection and marks the peer broken, after which later steps are
 * only counted off. Failures are gathered as text and reported by Done or else by the destructor.
 */
#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/strconv.h>

#include "term/session.h"

namespace ZVTest {

namespace {

using Clock = std::chrono::steady_clock;

// Slice of every wait, so a stopping peer never lingers.
constexpr int kSliceMs = 20;

// Bytes outside printable ASCII (0x20 to 0x7E) become '.', and at most limit bytes are shown.
std::string Printable(const std::string &bytes, size_t limit)
{
    std::string s;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return s;
}

std::string Describe(const std::string &label, const std::string &bytes)
{
    // The second line is padded by the label's length so that the text rendering lines up under
    // the hex dump.
    return "  " + label + " (" + std::to_string(bytes.size()) + " bytes): " + Hex(bytes) +
           "\n  " + std::string(label.size(), ' ') + "   as text: \"" +
           Printable(bytes, 256) + "\"\n";
}

} // namespace

// ---------------------------------------------------------------------------
Wire &Wire::Byte(unsigned char b)
{
    m_bytes += static_cast<char>(b);
    return *this;
}

Wire &Wire::Int(int32_t v)
{
    // The cast keeps the bit pattern, so -1 goes out as FF FF FF FF.
    return Length(static_cast<uint32_t>(v));
}

Wire &Wire::Length(uint32_t v)
{
    // Big-endian: shifts of 24, 16, 8 and 0 write the most significant byte first, so 258 becomes
    // 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes += static_cast<char>((v >> shift) & 0xFF);
    return *this;
}

Wire &Wire::Str(const wxString &text)
{
    // The text is converted before its size is taken, so the length prefix counts encoded bytes,
    // not characters.
    return RawStr(Encode(text, m_encoding));
}

Wire &Wire::RawStr(const std::string &bytes)
{
    Int(static_cast<int32_t>(bytes.size()));
    m_bytes += bytes;
    return *this;
}

Wire &Wire::Raw(const std::string &bytes)
{
    m_bytes += bytes;
    return *this;
}

std::string Encode(const wxString &text, const wxString &encoding)
{
    if (text.empty())
        return std::string();
    wxCSConv conv(encoding);
    size_t len = 0;
    wxCharBuffer buf = conv.cWC2MB(text.wc_str(), text.length(), &len);
    // A converter that cannot be built, or a character the encoding lacks, records a non-fatal
    // test failure and yields empty bytes, so the script goes on while the test fails.
    if (!conv.IsOk() || !buf.data() || len == wxCONV_FAILED) {
        ADD_FAILURE() << "test data not representable in " << encoding.utf8_str().data()
                      << ": " << text.utf8_str().data();
        return std::string();
    }
    return std::string(buf.data(), len);
}

std::string LoginRequest(const wxString &user, const wxString &password,
                         const wxString &application, const wxString &encoding)
{
    // One leading byte followed by four length-prefixed strings in this order, all in the given
    // encoding.
    return Wire(encoding).Byte(0x01).Str("symbolic:blob:expand").Str(user).Str(password).Str(application);
}

std::string Hex(const std::string &bytes, size_t limit)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Uppercase pairs separated by spaces; with limit 4, a 6-byte string prints four pairs and
    // then " ... (6 bytes)".
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (i)
            s += ' ';
        s += digits[c >> 4];
        s += digits[c & 0xF];
    }
    if (bytes.size() > limit)
        s += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return s;
}

int UnusedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free loopback port, which getsockname reads back; the socket
    // is closed before returning, so nothing holds the port afterwards, and 0 is returned if any
    // step fails.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// ---------------------------------------------------------------------------
ScriptedPeer::ScriptedPeer(milliseconds stepTimeout, Family family) : m_stepTimeout(stepTimeout)
{
    const bool v6 = family == Family::IPv6;
    m_listen = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    socklen_t len;
    if (v6) {
        auto *addr = reinterpret_cast<sockaddr_in6 *>(&storage);
        addr->sin6_family = AF_INET6;
        addr->sin6_addr = in6addr_loopback;
        len = sizeof *addr;
    } else {
        auto *addr = reinterpret_cast<sockaddr_in *>(&storage);
        addr->sin_family = AF_INET;
        addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *addr;
    }
    sockaddr *addr = reinterpret_cast<sockaddr *>(&storage);
    // On any failure no worker is started and m_port is left as it was.
    if (m_listen < 0 || bind(m_listen, addr, len) != 0 || listen(m_listen, 8) != 0 ||
        getsockname(m_listen, addr, &len) != 0) {
        // A machine without IPv6 is the test's to skip (Port() is 0).
        if (!v6)
            ADD_FAILURE() << "scripted peer cannot listen: " << strerror(errno);
        return;
    }
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    // The worker starts only once the listening socket is ready, so Run never sees an unusable
    // m_listen.
    m_thread = std::thread(&ScriptedPeer::Run, this);
}

ScriptedPeer::~ScriptedPeer()
{
    // Let a queued script finish (each step is bounded by the step timeout).
    bool idle = WaitIdle(m_stepTimeout + milliseconds(1000));
    {
        // m_stop is set under the lock the worker waits on, so the notify below cannot be missed;
        // steps still queued are dropped, not run.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        if (!idle)
            m_failures.push_back("scripted peer destroyed with " + std::to_string(m_busy) +
                                 " step(s) not run");
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The sockets are closed only after join, when the worker can no longer touch them.
    CloseConnection();
    if (m_listen >= 0)
        close(m_listen);
    std::string failures = Failures();
    if (!failures.empty())
        ADD_FAILURE() << "scripted peer on port " << m_port << ":\n" << failures;
}

ScriptedPeer &ScriptedPeer::Queue(Step step)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(std::move(step));
        // m_busy counts queued plus running steps; Run lowers it only after a step finishes, so
        // WaitIdle succeeds only once the worker has really finished.
        ++m_busy;
    }
    m_cv.notify_all();
    return *this;
}

ScriptedPeer &ScriptedPeer::Expect(const std::string &bytes, const std::string &what)
{
    Step s(Step::Expect);
    s.bytes = bytes;
    s.what = what;
    return Queue(std::move(s));
}

ScriptedPeer &ScriptedPeer::Send(const std::string &bytes)
{
    Step s(Step::Send);
    s.bytes = bytes;
    return Queue(std::move(s));
}

ScriptedPeer &ScriptedPeer::Capture(size_t n)
{
    Step s(Step::Capture);
    s.count = n;
    return Queue(std::move(s));
}

ScriptedPeer &ScriptedPeer::ExpectClosed()
{
    return Queue(Step(Step::ExpectClosed));
}

ScriptedPeer &ScriptedPeer::Close()
{
    return Queue(Step(Step::Close));
}

ScriptedPeer &ScriptedPeer::Accept()
{
    return Queue(Step(Step::Accept));
}

ScriptedPeer &ScriptedPeer::Pause(milliseconds duration)
{
    Step s(Step::Pause);
    s.duration = duration;
    return Queue(std::move(s));
}

bool ScriptedPeer::WaitIdle(milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // False when the timeout ran out while steps were still counted busy.
    return m_cv.wait_for(lock, timeout, [this] { return m_busy == 0; });
}

::testing::AssertionResult ScriptedPeer::Done(milliseconds timeout)
{
    bool idle = WaitIdle(timeout);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string report;
    for (const std::string &f : m_failures)
        report += f;
    // Clearing the reports means each failure is reported once, by this call, and not again by the
    // destructor.
    m_failures.clear();
    if (!idle)
        report += "script not finished: " + std::to_string(m_busy) + " step(s) left\n";
    if (report.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "scripted peer:\n" << report;
}

std::string ScriptedPeer::Failures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string report;
    for (const std::string &f : m_failures)
        report += f;
    return report;
}

std::string ScriptedPeer::Captured() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captured;
}

std::string ScriptedPeer::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// ---------------------------------------------------------------------------
void ScriptedPeer::Run()
{
    for (;;) {
        Step step;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_steps.empty(); });
            // Stop wins over any steps still queued.
            if (m_stop)
                return;
            step = std::move(m_steps.front());
            m_steps.pop_front();
        }
        bool broken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Execute runs without the lock, so test threads can keep queuing while a step blocks
            // on the socket.
            broken = m_broken;
        }
        // After the first failing step the rest are skipped but still counted down, so WaitIdle
        // and Done still finish.
        if (!broken && !Execute(step)) {
            CloseConnection();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_broken = true;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_busy;
        }
        m_cv.notify_all();
    }
}

void ScriptedPeer::Fail(const std::string &report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back(report);
}

void ScriptedPeer::CloseConnection()
{
    if (m_conn >= 0) {
        shutdown(m_conn, SHUT_RDWR);
        close(m_conn);
        m_conn = -1;
    }
}

bool ScriptedPeer::EnsureConnection(Clock::time_point deadline)
{
    // Accepts one client, polling in 20 ms slices so that a stop or the step deadline is noticed
    // promptly; an existing connection returns true at once.
    while (m_conn < 0) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return false;
        }
        if (Clock::now() >= deadline) {
            Fail("no client connected to port " + std::to_string(m_port) + " in time\n");
            return false;
        }
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) > 0) {
            // A failed accept leaves m_conn negative, and the loop polls again until the deadline.
            m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (m_conn >= 0) {
                // Each Send step goes out at once, as the script says.
                int one = 1;
                setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
        }
    }
    return true;
}

ScriptedPeer::Io ScriptedPeer::ReadSome(std::string &out, size_t max, Clock::time_point deadline)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return Io::Stopped;
        }
        pollfd p{m_conn, POLLIN, 0};
        int r = poll(&p, 1, kSliceMs);
        if (r > 0) {
            char buf[4096];
            // Returns after the first recv that gets data, with at most min(max, 4096) bytes; each
            // chunk is also appended to m_received, the full log of what the client sent.
            ssize_t n = recv(m_conn, buf, std::min(max, sizeof buf), 0);
            if (n == 0)
                return Io::Eof;
            if (n < 0)
                return errno == EINTR ? Io::Ok : Io::Error;
            out.append(buf, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(buf, static_cast<size_t>(n));
            return Io::Ok;
        }
        if (r < 0 && errno != EINTR)
            return Io::Error;
        // The deadline is checked only after a quiet poll slice, so a read can overrun it by up to
        // one slice.
        if (Clock::now() >= deadline)
            return Io::Timeout;
    }
}

ScriptedPeer::Io ScriptedPeer::ReadExact(std::string &out, size_t n, Clock::time_point deadline)
{
    while (out.size() < n) {
        // Each read asks only for the bytes still missing, so bytes meant for the next step are
        // left unread.
        Io io = ReadSome(out, n - out.size(), deadline);
        if (io != Io::Ok)
            return io;
    }
    return Io::Ok;
}

bool ScriptedPeer::Execute(const Step &step)
{
    // Each step gets its own deadline, counted from its start and covering any wait for a
    // connection.
    const Clock::time_point deadline = Clock::now() + m_stepTimeout;
    // Indexed by Io's value, so these names must stay in the order of the Io enumerators.
    const char *ioNames[] = {"ok", "the client closed the connection", "timeout",
                             "peer stopped", "socket error"};
    switch (step.kind) {
    // These three steps manage the connection themselves and return before the common connect
    // below; Accept first drops any current connection and then waits for a new client.
    case Step::Pause:
        std::this_thread::sleep_for(step.duration);
        return true;
    case Step::Accept:
        CloseConnection();
        return EnsureConnection(deadline);
    case Step::Close:
        // Closing before any byte still means: accept, then close.
        if (!EnsureConnection(deadline))
            return false;
        CloseConnection();
        return true;
    default:
        break;
    }
    // Every other step first accepts a client if none is connected yet.
    if (!EnsureConnection(deadline))
        return false;

    switch (step.kind) {
    case Step::Send: {
        size_t done = 0;
        while (done < step.bytes.size()) {
            // MSG_NOSIGNAL makes a write to a closed socket return an error here instead of
            // raising SIGPIPE, which would end the test process.
            ssize_t n = send(m_conn, step.bytes.data() + done, step.bytes.size() - done,
                             MSG_NOSIGNAL);
            if (n <= 0) {
                // A partial send advances done, EINTR retries, and anything else fails the step
                // with how far it got.
                if (n < 0 && errno == EINTR)
                    continue;
                Fail("send failed after " + std::to_string(done) + " of " +
                     std::to_string(step.bytes.size()) + " bytes: " + strerror(errno) + "\n" +
                     Describe("sending", step.bytes));
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    case Step::Expect: {
        // Compare as bytes arrive, so a wrong byte is reported at once, not
        // after the timeout.
        std::string got;
        Io io = Io::Ok;
        size_t i = 0;
        while (i < step.bytes.size()) {
            // Each read asks only for the bytes still missing from the expectation.
            io = ReadSome(got, step.bytes.size() - got.size(), deadline);
            if (io != Io::Ok)
                break;
            // i advances over matching bytes and stops at the first mismatch; expecting 01 02 03
            // and receiving 01 09 leaves i = 1, the offset reported.
            while (i < got.size() && got[i] == step.bytes[i])
                ++i;
            if (i < got.size())
                break;
        }
        if (i == step.bytes.size())
            return true;
        // On a mismatch, up to 16 more bytes are read within 100 ms so the report shows what
        // followed.
        if (io == Io::Ok) {
            // Show a little more of what the client sent, for context.
            ReadSome(got, step.bytes.size() - got.size() + 16,
                     Clock::now() + milliseconds(100));
        }
        std::string name = step.what.empty() ? std::string("bytes") : step.what;
        Fail("expected " + name + ": " +
             (io == Io::Ok ? "first difference at offset " + std::to_string(i)
                           : std::string(ioNames[static_cast<int>(io)]) + " after " +
                                 std::to_string(got.size()) + " byte(s)") +
             "\n" + Describe("expected", step.bytes) + Describe("received", got));
        return false;
    }
    case Step::Capture: {
        std::string got;
        Io io = ReadExact(got, step.count, deadline);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Whatever arrived is kept in m_captured even when the step fails.
            m_captured += got;
        }
        if (io == Io::Ok)
            return true;
        Fail("capturing " + std::to_string(step.count) + " bytes: " +
             ioNames[static_cast<int>(io)] + "\n" + Describe("received", got));
        return false;
    }
    case Step::ExpectClosed: {
        std::string got;
        Io io;
        do {
            // Reads until something arrives or the read ends; any data before the close makes the
            // step fail.
            io = ReadSome(got, 4096, deadline);
        } while (io == Io::Ok && got.empty());
        // A reset connection counts as closed, just like an orderly end of stream.
        if (io == Io::Eof || (io == Io::Error && errno == ECONNRESET)) {
            CloseConnection();
            return true;
        }
        Fail(std::string("expected the client to close: ") +
             (got.empty() ? ioNames[static_cast<int>(io)] : "it sent more bytes") + "\n" +
             Describe("received", got));
        return false;
    }
    default:
        // Pause, Accept and Close returned earlier, so they never reach here.
        return true;
    }
}

// ---------------------------------------------------------------------------
std::unique_ptr<ZVTerm::Session> LoggedInSession(ScriptedPeer &peer, ZVTerm::SessionOwner *owner,
                                                 const wxString &encoding)
{
    // The script is queued before logging in, so the peer is ready to check the request and to
    // answer it with one byte.
    peer.Expect(LoginRequest("u", "p", "app", encoding), "login request")
        .Send(Wire().Byte(0x80));
    std::unique_ptr<ZVTerm::Session> session(new ZVTerm::Session);
    session->SetOwner(owner);
    session->SetServerEncoding(encoding);
    // If the login fails, any step left unmet is also reported later by the peer.
    if (!session->Login("127.0.0.1", peer.Port(), "app", "u", "p")) {
        ADD_FAILURE() << "login against the scripted peer failed: "
                      << session->GetErrorMessage().utf8_str().data();
        return nullptr;
    }
    return session;
}

} // namespace ZVTest
