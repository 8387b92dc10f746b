#include "term/session.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <vector>

#include <wx/intl.h>

#include "app/trace.h"
#include "term/screencache.h"
#include "term/socketthread.h"

namespace ZVTerm {

namespace {

// A class byte the dispatch loop does not know is skipped; this many in one
// run end the run, so a server flooding garbage cannot keep the GUI thread
// inside the loop. What is left is read on the next notification.
const int kMaxUnknownPerRun = 4096;

// The receive buffers for texts are given back above this size.
const size_t kKeptTextBuffer = 1024 * 1024;

// Printable ASCII, tab and line ends: the bytes texts mostly consist of, and
// none of them a shift code of the ISO 2022 family (those are controls).
bool IsPlainByte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

bool IsPlainText(const char *bytes, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        if (!IsPlainByte(static_cast<unsigned char>(bytes[i])))
            return false;
    }
    return true;
}

// Whether the converter reads plain bytes as the ASCII characters they are,
// one byte each, so that texts of only such bytes need no conversion. Tried
// on all of them in a run, forwards and backwards: where printable bytes
// start a shift ('+' in UTF-7, '~' in HZ), what follows is read differently
// and the run does not come back unchanged.
bool ReadsPlainBytesAsAscii(const wxMBConv &conv)
{
    std::string run;
    for (int c = 1; c < 0x80; ++c) {
        if (IsPlainByte(static_cast<unsigned char>(c)))
            run += static_cast<char>(c);
    }
    for (int pass = 0; pass < 2; ++pass) {
        size_t len = 0;
        wxWCharBuffer wide = conv.cMB2WC(run.data(), run.size(), &len);
        if (!wide.data() || len != run.size())
            return false;
        for (size_t i = 0; i < len; ++i) {
            if (wide[i] != static_cast<wchar_t>(static_cast<unsigned char>(run[i])))
                return false;
        }
        std::reverse(run.begin(), run.end());
    }
    return true;
}

} // namespace

Session::Session()
    : m_conv(new wxCSConv(wxString("UTF-8"))),
      m_encodingName("UTF-8"),
      m_lock(new wxCriticalSection)
{
    m_plainIsAscii = m_conv->IsOk() && ReadsPlainBytesAsAscii(*m_conv);
}

Session::~Session()
{
    // The owner disconnects first; this only makes sure no thread outlives
    // the socket it waits on.
    Disconnect();
}

// ---------------------------------------------------------------------------
// Primitives

bool Session::SendByte(unsigned char b)
{
    return Send(&b, 1) == 1;
}

bool Session::RecvByte(unsigned char &b)
{
    unsigned char c;
    if (Recv(&c, 1) != 1)
        return false;
    b = c;
    return true;
}

bool Session::SendInt(int v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    const unsigned char bytes[4] = {static_cast<unsigned char>(u >> 24),
                                    static_cast<unsigned char>(u >> 16),
                                    static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u)};
    return Send(bytes, 4) == 4;
}

bool Session::RecvLength(unsigned &v)
{
    unsigned char bytes[4];
    if (Recv(bytes, 4) != 4)
        return false;
    v = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
        (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
    return true;
}

bool Session::RecvInt(int &v)
{
    unsigned u;
    if (!RecvLength(u))
        return false;
    v = static_cast<int>(u);
    return true;
}

bool Session::EncodeText(const wxString &text, std::string &bytes) const
{
    bytes.clear();
    if (text.empty())
        return true;
    // An unknown encoding would otherwise fall back to the C library's.
    if (!m_conv->IsOk())
        return false;
    size_t len = 0;
    wxCharBuffer buf = m_conv->cWC2MB(text.wc_str(), text.length(), &len);
    if (!buf.data() || len == wxCONV_FAILED)
        return false;
    // The wire length counts the bytes before the first zero byte.
    bytes.assign(buf.data(), strnlen(buf.data(), len));
    return true;
}

bool Session::CanEncode(const wxString &text) const
{
    std::string bytes;
    return EncodeText(text, bytes);
}

bool Session::SendString(const wxString &text)
{
    std::string bytes;
    if (!EncodeText(text, bytes)) {
        // Nothing is sent: a substitute would reach the server as if the
        // user had typed it. The caller sees the failure.
        ZV_TRACE("SendString: text not representable in %s: %s",
                 m_encodingName, text);
        return false;
    }
    if (bytes.size() > static_cast<size_t>(kMaxStringBytes))
        return false;
    const int n = static_cast<int>(bytes.size());
    if (!SendInt(n))
        return false;
    return n == 0 || Send(bytes.data(), n) == n;
}

bool Session::RecvString(wxString &text)
{
    int n;
    if (!RecvInt(n))
        return false;
    if (n < 0 || n > kMaxStringBytes) {
        ZV_TRACE("RecvString: bad length %d", n);
        return false;
    }
    if (n == 0) {
        text.clear();
        return true;
    }
    // One buffer for all texts: a big list brings hundreds of thousands.
    if (m_textBytes.size() < static_cast<size_t>(n))
        m_textBytes.resize(static_cast<size_t>(n));
    const char *bytes = m_textBytes.data();
    const bool received = Recv(m_textBytes.data(), n) == n;
    // The text ends at the first zero byte.
    const void *zero = received ? memchr(bytes, 0, static_cast<size_t>(n)) : nullptr;
    const size_t len = zero ? static_cast<size_t>(static_cast<const char *>(zero) - bytes)
                            : static_cast<size_t>(n);
    bool ok = received;
    if (ok && len == 0) {
        text.clear();
    } else if (ok && m_plainIsAscii && IsPlainText(bytes, len)) {
        // The common case needs no converter: these bytes are ASCII here.
        m_textWide.resize(len);
        for (size_t i = 0; i < len; ++i)
            m_textWide[i] = static_cast<wchar_t>(bytes[i]);
        text.assign(m_textWide.data(), len);
    } else if (ok) {
        size_t outLen = 0;
        wxWCharBuffer wide;
        if (m_conv->IsOk())
            wide = m_conv->cMB2WC(bytes, len, &outLen);
        ok = wide.data() && outLen != wxCONV_FAILED;
        if (ok) {
            text.assign(wide.data(), outLen);
        } else {
            // Not text in the server encoding: a failed read rather than a
            // silently emptied value.
            ZV_TRACE("RecvString: %d bytes not valid in %s", n, m_encodingName);
        }
    }
    // A rare huge text does not keep its memory for the session's lifetime.
    if (m_textBytes.size() > kKeptTextBuffer) {
        std::vector<char>().swap(m_textBytes);
        std::vector<wchar_t>().swap(m_textWide);
    }
    return ok;
}

void Session::SetServerEncoding(const wxString &name)
{
    m_conv.reset(new wxCSConv(name));
    m_encodingName = name;
    m_plainIsAscii = m_conv->IsOk() && ReadsPlainBytesAsAscii(*m_conv);
    if (!m_conv->IsOk())
        ZV_TRACE("unknown server encoding: %s", name);
}

// ---------------------------------------------------------------------------
// Login and connection

bool Session::Login(const wxString &host, int port, const wxString &application,
                    const wxString &user, const wxString &password)
{
    wxCharBuffer host8 = host.mb_str(wxConvLocal);
    if (!Connect(host8.data() ? std::string(host8.data()) : std::string(), port))
        return false;

    // A broken connection shows up as a missing reply; a text the server
    // encoding cannot carry must not leave a half-sent request behind, so
    // that stops the exchange here.
    bool sent = SendByte(0x01) && SendString("symbolic:blob:expand") && SendString(user) &&
                SendString(password) && SendString(application);
    unsigned char reply = 0;
    if (!sent || !RecvByte(reply)) {
        Disconnect();
        SetErrorMessage(_("A communication error is occured."));
        return false;
    }
    if (reply != 0x80) {
        Disconnect();
        switch (reply) {
        case 0xF1:
            SetErrorMessage(_("Version mismatch."));
            break;
        case 0xF2:
            SetErrorMessage(_("Authentication error."));
            break;
        case 0xF3:
            SetErrorMessage(_("Bad application name."));
            break;
        default:
            SetErrorMessage(_("Unknown error."));
            break;
        }
        return false;
    }

    m_screenDir = CacheDir(host, port, "screen", true);
    m_fixedDir = CacheDir(host, port, "screen_fixed", true);
    m_showFirstWindow = true;
    return true;
}

void Session::StartReceiver()
{
    if (m_thread || !IsConnected())
        return;
    auto control = std::make_shared<ReceiverControl>();
    // The login reply may have brought the first packets along with it.
    control->buffered = GetBufferedBytes() > 0;
    SocketThread *thread = new SocketThread(GetDescriptor());
    thread->SetWindow(m_owner ? m_owner->GetNotifyTarget() : nullptr);
    thread->SetLock(m_lock.get());
    thread->SetControl(control);
    if (thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
        ZV_TRACE("cannot start the receiver thread");
        // A detached thread that never ran is deleted by its creator.
        delete thread;
        return;
    }
    m_thread = thread;
    m_receiver = control;
}

void Session::StopReceiver()
{
    if (!m_receiver)
        return;
    m_receiver->stop = true;
    m_receiver->wake.Post();
    // Once this returns the thread has left its loop: it will queue no more
    // notifications and no longer waits on the descriptor. The object itself
    // deletes itself, so the pointer is forgotten, never used again.
    m_receiver->exited.Wait();
    m_receiver.reset();
    m_thread = nullptr;
}

void Session::Disconnect()
{
    StopReceiver();
    if (!IsConnected())
        return;
    Close();
}

// ---------------------------------------------------------------------------
// Dispatch

bool Session::ProcessPackets()
{
    wxCriticalSectionLocker locker(*m_lock);
    ZV_TRACE("<-- critical section");
    bool result = true;
    int unknown = 0;
    for (;;) {
        // Closed (perhaps by a handler of this run): nothing more to read.
        if (!IsConnected())
            break;
        if (GetBufferedBytes() == 0) {
            pollfd p{GetDescriptor(), POLLIN, 0};
            const timespec wait{0, 10 * 1000}; // 10 microseconds, afresh each time
            if (ppoll(&p, 1, &wait, nullptr) <= 0)
                break;
        }
        unsigned char packetClass;
        if (!RecvByte(packetClass)) {
            result = false;
            break;
        }
        ZV_TRACE("PacketClass: %d", packetClass);
        bool ok = true;
        switch (packetClass) {
        case 0x02:
            ok = RecvScreenList();
            break;
        case 0x06:
            ok = RecvWindowData();
            break;
        case 0x08:
            ok = RecvWindowControl();
            break;
        case 0x09:
            ok = RecvFocus();
            m_focusReceived = true;
            break;
        default:
            if (++unknown >= kMaxUnknownPerRun) {
                ZV_TRACE("too many unknown packet classes; run ended");
                ok = false;
            }
            break;
        }
        if (!ok) {
            result = false;
            break;
        }
    }
    // A run that ended early may leave packets in the receive buffer, where
    // the receiver thread's poll cannot see them: it is told, and notifies
    // on its next pass, as it does while the socket has unread bytes.
    if (m_receiver)
        m_receiver->buffered = IsConnected() && GetBufferedBytes() > 0;
    ZV_TRACE("critical section -->");
    return result;
}

bool Session::RecvWindowControl()
{
    wxString window;
    int command;
    if (!RecvString(window) || !RecvInt(command))
        return false;
    m_dataWindow = window;
    switch (command) {
    case 1:
    case 2:
    case 4:
        return m_owner ? m_owner->ShowWindow(window, true) : true;
    case 3:
    case 5:
        return m_owner ? m_owner->ShowWindow(window, false) : true;
    case 7:
        return false;
    default:
        // No action defined: the run goes on, as for an unknown class.
        ZV_TRACE("window control: no action for %d", command);
        return true;
    }
}

bool Session::RecvFocus()
{
    wxString window, widget;
    if (!RecvString(window) || !RecvString(widget))
        return false;
    if (m_owner)
        m_owner->SetFocusTo(window, widget);
    return true;
}

} // namespace ZVTerm
