/*
 * Runs a TCP server on the loopback address for the demo client. Start checks the accounts, loads
 * the screens and opens the listening socket. An accept thread then starts one thread per
 * connection, and each thread runs a Session. A Session handles the login, announces screens
 * (answering any download requests) and then loops over events and data uploads. It passes these
 * to a DemoApp and writes back the packets for the actions it returns. All sessions share one
 * Database, ScreenStore and bounded log, and tests wait on that log through WaitForLog and
 * WaitIdle.
 */
#include "demo_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZVDemo {

namespace {

// The client must send exactly this version string at login; any other value gets
// kVersionMismatch.
const char *const kVersion = "symbolic:blob:expand";
const size_t kMaxLoginString = 1024;
const size_t kMaxName = 4096;         // window, widget, event and key names
const size_t kMaxText = 1 << 20;      // one uploaded text
const size_t kMaxUploadItems = 100000;
// This limit is shared by all texts of one upload and is enforced through m_budget in ReadText.
const size_t kMaxUploadBytes = 16 << 20; // all texts of one upload together

// Formats one byte for log lines; for example, 1 becomes "0x01".
std::string Hex(unsigned char b)
{
    char buf[8];
    snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

std::string Utf8(const wxString &s)
{
    return std::string(s.utf8_str().data());
}

// A name from the client as it may stand in a log line: no control
// characters, so one packet stays one line.
std::string Printable(const std::string &s)
{
    // For example, a tab (0x09) becomes \x09. Bytes 0x80 and above pass through unchanged, so
    // UTF-8 names stay readable.
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

struct Event {
    std::string window, widget, name;
};

// One logged-in (or logging-in) client, on its own thread.
class Session {
public:
    // The session does not close fd; RunClient closes it after the Session has been destroyed.
    Session(DemoServer &server, const ServerOptions &options, const ScreenStore &screens, Database &db,
            int id, int fd)
        : m_server(server), m_options(options), m_screens(screens), m_db(db), m_id(id), m_conn(fd)
    {
    }

    // Only a successful login reaches Connected and Disconnected, so a refused login never changes
    // the database's client count.
    void Run()
    {
        std::string user;
        if (!Login(user))
            return;
        m_db.Connected();
        DemoApp app(m_db, m_options.dataDir, wxString::FromUTF8(user.c_str()));
        if (Perform(app.Start()))
            Serve(app);
        m_db.Disconnected();
    }

private:
    // Each line starts with the session id and a direction: "<-" for received, "->" for sent and
    // "--" for connection events.
    void Log(const char *dir, const std::string &text)
    {
        m_server.WriteLog("#" + std::to_string(m_id) + " " + dir + " " + text);
    }

    void Drop(const std::string &why)
    {
        Log("--", "dropped: " + why);
    }

    // Why a read or write failed, as a reason to drop the client.
    void DropFor(const std::string &what)
    {
        // A peer that closed cleanly is logged as such; any other failure becomes a drop with the
        // connection's reason.
        if (m_conn.Closed())
            Log("--", "closed by the client" + (what.empty() ? std::string() : " (" + what + ")"));
        else
            Drop(m_conn.Reason() + (what.empty() ? std::string() : " (" + what + ")"));
    }

    bool Send(const Writer &w)
    {
        // Each write gets a fresh deadline, so a client that stops reading is dropped instead of
        // blocking this thread forever.
        m_conn.SetDeadline(m_options.readTimeoutMs);
        if (m_conn.WriteAll(w.Bytes()))
            return true;
        DropFor("while sending");
        return false;
    }

    bool ReadText(wxString &out, size_t max, const char *what)
    {
        std::string bytes;
        // The cap is the smaller of the per-field limit and the rest of the upload budget. For
        // example, a 1 MiB text field with 200 KiB of budget left is capped at 200 KiB. Outside an
        // upload, m_budget is SIZE_MAX, so only max applies.
        if (!m_conn.ReadString(bytes, std::min(max, m_budget))) {
            DropFor(what);
            return false;
        }
        m_budget -= bytes.size();
        out = m_codec.Decode(bytes);
        return true;
    }

    bool Login(std::string &user)
    {
        // The whole login request must arrive before readTimeoutMs runs out.
        m_conn.SetDeadline(m_options.readTimeoutMs);
        unsigned char cls;
        if (!m_conn.ReadByte(cls)) {
            DropFor("waiting for the login request");
            return false;
        }
        if (cls != kLoginRequest) {
            Drop("expected a login request (0x01), got " + Hex(cls));
            return false;
        }
        wxString version, name, password, application;
        // The four strings come in a fixed order: version, user name, password, application.
        if (!ReadText(version, kMaxLoginString, "login request") ||
            !ReadText(name, kMaxLoginString, "login request") ||
            !ReadText(password, kMaxLoginString, "login request") ||
            !ReadText(application, kMaxLoginString, "login request"))
            return false;
        Log("<-", "login version=" + Quote(version) + " user=" + Quote(name) + " password=(not shown) application=" + Quote(application));
        unsigned char reply = kLoginAccepted;
        std::string why = "accepted";
        // The version is checked first, so a client with the wrong version is refused before its
        // account is checked.
        if (version != kVersion) {
            reply = kVersionMismatch;
            why = "refused: version mismatch";
        } else {
            switch (m_options.accounts.Check(Utf8(name), Utf8(password), Utf8(application))) {
            case AccountList::kAccepted:
                break;
            case AccountList::kBadApplication:
                reply = kBadApplication;
                why = "refused: unknown application";
                break;
            case AccountList::kBadPassword:
                reply = kBadPassword;
                why = "refused: wrong user name or password";
                break;
            }
        }
        // The one-byte reply is sent even when the login is refused; the session then ends because
        // Login returns false.
        Writer w(m_codec);
        w.Byte(reply);
        if (!Send(w))
            return false;
        Log("->", "login " + why + " (" + Hex(reply) + ")");
        if (reply != kLoginAccepted)
            return false;
        user = Utf8(name);
        return true;
    }

    // Sends an entry for each name that the store knows, skipping unknown names. After each entry
    // it waits for 0x83 (the client's copy is current) or a download request, which it answers
    // with the screen's bytes. After the last entry, 0x00 ends the list, and the client must
    // confirm with 0x04 followed by an int.
    bool Announce(const std::vector<std::string> &names)
    {
        std::vector<const Screen *> list;
        for (const auto &n : names)
            if (const Screen *s = m_screens.Find(n))
                list.push_back(s);
        // With nothing to offer there is no exchange at all, not even the end marker.
        if (list.empty())
            return true;
        for (size_t i = 0; i < list.size(); ++i) {
            const Screen &s = *list[i];
            Writer w(m_codec);
            // The first 0x02 is the packet class; each later one tells the
            // client that another entry follows.
            w.Byte(kScreenEntry).Name(s.name).Int(int32_t(s.bytes.size())).Int(int32_t(s.mtime)).Int(0);
            if (!Send(w))
                return false;
            Log("->", "screen " + Quote(wxString::FromUTF8(s.name.c_str())) + " size=" +
                          std::to_string(s.bytes.size()) + " mtime=" + std::to_string(s.mtime));
            m_conn.SetDeadline(m_options.readTimeoutMs);
            unsigned char reply;
            if (!m_conn.ReadByte(reply)) {
                DropFor("waiting for the answer to a screen entry");
                return false;
            }
            if (reply == kScreenCurrent) {
                Log("<-", "screen " + Quote(wxString::FromUTF8(s.name.c_str())) + " is current (0x83)");
            } else if (reply == kDownloadRequest) {
                wxString asked;
                if (!ReadText(asked, kMaxName, "download request"))
                    return false;
                Log("<-", "download request " + Quote(asked));
                // A download request is looked up by its own name, which may differ from the entry
                // just offered; a name the store lacks drops the session.
                const Screen *d = m_screens.Find(Utf8(asked));
                if (!d) {
                    Drop("download request for a screen that does not exist");
                    return false;
                }
                Writer reply7(m_codec);
                // The reply carries the class byte, the length and then the stored bytes as they
                // are.
                reply7.Byte(kDownloadReply).Int(int32_t(d->bytes.size())).Raw(d->bytes);
                if (!Send(reply7))
                    return false;
                Log("->", "download " + Quote(asked) + " " + std::to_string(d->bytes.size()) + " bytes");
            } else {
                Drop("expected 0x83 or 0x03 after a screen entry, got " + Hex(reply));
                return false;
            }
        }
        Writer end(m_codec);
        end.Byte(0x00);
        if (!Send(end))
            return false;
        Log("->", "end of screen list (0x00)");
        m_conn.SetDeadline(m_options.readTimeoutMs);
        unsigned char b;
        int32_t zero;
        // The int is read only after a 0x04, so a wrong class byte is reported as that byte
        // instead of being read as part of a length.
        if (!m_conn.ReadByte(b) || (b == kEndOfList && !m_conn.ReadInt(zero))) {
            DropFor("waiting for the end of the screen list");
            return false;
        }
        if (b != kEndOfList) {
            Drop("expected 0x04 after the screen list, got " + Hex(b));
            return false;
        }
        Log("<-", "screen list done (0x04 " + std::to_string(zero) + ")");
        return true;
    }

    // The packets of one answer go out in one write, so that the client
    // finds them together; a screen list is an exchange and goes on its own.
    // Each packet is logged once it has been written.
    bool Perform(const std::vector<Action> &actions)
    {
        // Control, data and focus packets collect in w, and lines holds their log text until the
        // write succeeds.
        Writer w(m_codec);
        std::vector<std::string> lines;
        auto flush = [&]() {
            if (w.Bytes().empty())
                return true;
            if (!Send(w))
                return false;
            for (const auto &l : lines)
                Log("->", l);
            w.Clear();
            lines.clear();
            return true;
        };
        for (const auto &a : actions) {
            wxString window = wxString::FromUTF8(a.window.c_str());
            switch (a.type) {
            case Action::kAnnounce:
                // Packets already collected are written before the screen exchange, so the actions
                // reach the wire in their given order.
                if (!flush() || !Announce(a.screens))
                    return false;
                continue;
            case Action::kControl:
                w.Byte(kWindowControl).Str(window).Int(a.command);
                lines.push_back("window " + Quote(window) +
                                (a.command == kShow ? " show" : a.command == kHide ? " hide" : "") + " (" +
                                std::to_string(a.command) + ")");
                continue;
            case Action::kData: {
                w.Byte(kWindowData).Put(a.data);
                std::string line = "data " + Quote(window);
                // Every flattened key and value of the record is added to the log line.
                for (const auto &kv : Flatten(a.data))
                    line += " " + kv.first + "=" + Describe(*kv.second);
                lines.push_back(line);
                continue;
            }
            case Action::kFocus:
                w.Byte(kFocus).Str(window).Name(a.widget);
                lines.push_back("focus " + Quote(window) + " " + Quote(wxString::FromUTF8(a.widget.c_str())));
                continue;
            }
        }
        // An empty action list writes nothing and returns true.
        return flush();
    }

    // Reads one typed value that follows its key: a type-code byte, then the payload for that
    // type.
    bool ReadUploadValue(Value &v)
    {
        unsigned char code;
        if (!m_conn.ReadByte(code)) {
            DropFor("data upload");
            return false;
        }
        switch (code) {
        case kInt:
            v = Value::Int(0);
            if (!m_conn.ReadInt(v.number)) {
                DropFor("data upload");
                return false;
            }
            return true;
        case kBool: {
            unsigned char b;
            if (!m_conn.ReadByte(b)) {
                DropFor("data upload");
                return false;
            }
            // Only 'T' means true; any other byte reads as false.
            v = Value::Bool(b == 'T');
            return true;
        }
        case kDecimal: {
            int32_t flen, slen;
            wxString digits;
            if (!m_conn.ReadInt(flen) || !m_conn.ReadInt(slen)) {
                DropFor("data upload");
                return false;
            }
            if (!ReadText(digits, kMaxName, "data upload"))
                return false;
            v = Value::Decimal(flen, slen, digits);
            return true;
        }
        case kText21:
        case kText22:
        case kText23:
        case kText24: {
            wxString text;
            if (!ReadText(text, kMaxText, "data upload"))
                return false;
            // The text's type code is kept with the value, so it still shows which of the four
            // text kinds arrived.
            v = Value::Text(text, code);
            return true;
        }
        default:
            Drop("unknown type code " + Hex(code) + " in a data upload");
            return false;
        }
    }

    // An upload carries the window name, then items (each 0x06, a key and a value), and ends with
    // 0x81 0x81.
    bool ReadUpload(std::string &window, std::vector<UploadItem> &items)
    {
        // Bounded as a whole, not only item by item.
        struct Budget {
            size_t &left;
            // Budget sets m_budget for this upload and puts back SIZE_MAX on every return path,
            // including drops, so later packets are limited only field by field.
            explicit Budget(size_t &b) : left(b) { left = kMaxUploadBytes; }
            ~Budget() { left = SIZE_MAX; }
        } budget(m_budget);
        wxString w;
        if (!ReadText(w, kMaxName, "data upload"))
            return false;
        window = Utf8(w);
        for (;;) {
            unsigned char marker;
            if (!m_conn.ReadByte(marker)) {
                DropFor("data upload");
                return false;
            }
            // A single 0x81 must be followed by a second one; anything else ends the session.
            if (marker == 0x81) {
                if (!m_conn.ReadByte(marker)) {
                    DropFor("data upload");
                    return false;
                }
                if (marker != 0x81) {
                    Drop("a data upload ends with 0x81 0x81, got 0x81 " + Hex(marker));
                    return false;
                }
                return true;
            }
            if (marker != kWindowData) {
                Drop("expected an item (0x06) or the end (0x81 0x81) in a data upload, got " + Hex(marker));
                return false;
            }
            // The count is checked before each item is read, so item number kMaxUploadItems+1
            // drops the session.
            if (items.size() >= kMaxUploadItems) {
                Drop("too many items in a data upload");
                return false;
            }
            UploadItem item;
            wxString key;
            if (!ReadText(key, kMaxName, "data upload") || !ReadUploadValue(item.value))
                return false;
            item.key = Utf8(key);
            items.push_back(std::move(item));
        }
    }

    // The stored event is cleared before it is handled, so it runs at most once even when Perform
    // fails.
    bool HandlePending(DemoApp &app, std::optional<Event> &pending)
    {
        if (!pending)
            return true;
        Event e = *pending;
        pending.reset();
        return Perform(app.HandleEvent(e.window, e.widget, e.name));
    }

    // An event is held as pending instead of being handled at once. It is handled after the next
    // upload has been applied, or, if another event arrives first, before that event is read.
    void Serve(DemoApp &app)
    {
        std::optional<Event> pending;
        for (;;) {
            // An event is followed at once by its data upload; otherwise
            // the user may think as long as the idle limit allows.
            m_conn.SetDeadline(pending ? m_options.readTimeoutMs : m_options.idleTimeoutMs);
            unsigned char cls;
            if (!m_conn.ReadByte(cls)) {
                if (m_conn.Closed())
                    Log("--", "closed by the client");
                else
                    Drop(pending ? m_conn.Reason() + " (no data upload after an event)"
                                 : m_conn.Reason() + " (idle)");
                return;
            }
            // Once a packet has begun, the rest of its bytes must arrive within readTimeoutMs.
            m_conn.SetDeadline(m_options.readTimeoutMs);
            switch (cls) {
            case kEvent: {
                // Two events in a row with no upload between them: the earlier event is handled
                // now, without any new data.
                if (!HandlePending(app, pending))
                    return;
                wxString window, widget, name;
                if (!ReadText(window, kMaxName, "event") || !ReadText(widget, kMaxName, "event") ||
                    !ReadText(name, kMaxName, "event"))
                    return;
                Log("<-", "event " + Quote(window) + " " + Quote(widget) + " " + Quote(name));
                pending = Event{Utf8(window), Utf8(widget), Utf8(name)};
                break;
            }
            case kWindowControl: {
                std::string window;
                std::vector<UploadItem> items;
                if (!ReadUpload(window, items))
                    return;
                std::string line = "upload " + Quote(wxString::FromUTF8(window.c_str()));
                for (const auto &i : items)
                    line += " " + Printable(i.key) + "=" + Describe(i.value);
                Log("<-", line);
                // The upload is applied before the pending event is handled, so HandleEvent sees
                // the values the user entered.
                app.ApplyUpload(window, items);
                if (!HandlePending(app, pending))
                    return;
                break;
            }
            // The int after a stray 0x04 is read and thrown away, so the byte stream stays aligned
            // with the packets.
            case kEndOfList: {
                int32_t v;
                if (!m_conn.ReadInt(v)) {
                    DropFor("end of screen list");
                    return;
                }
                Log("<-", "end of screen list outside a list (0x04 " + std::to_string(v) + "), ignored");
                break;
            }
            case kScreenCurrent:
                Log("<-", "0x83 outside a screen list, ignored");
                break;
            default:
                Drop("unknown packet class " + Hex(cls));
                return;
            }
        }
    }

    DemoServer &m_server;
    const ServerOptions &m_options;
    const ScreenStore &m_screens;
    Database &m_db;
    int m_id;
    Conn m_conn;
    Codec m_codec{"EUC-JP"};
    size_t m_budget = SIZE_MAX; // bytes of text the current packet may still carry
};

} // namespace

// Stop joins every thread before the members they use are destroyed.
DemoServer::~DemoServer()
{
    Stop();
}

bool DemoServer::Start(const ServerOptions &options, std::string &error)
{
    // Sessions hold a reference to m_options, so it must stay unchanged while the server runs.
    m_options = options;
    // Library state that is set up lazily on first use, done here once
    // before any session thread runs: the time zone, and the character set
    // converter's shared state.
    tzset();
    Codec warmUp;
    warmUp.Decode(warmUp.Encode(wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC")));
    if (m_options.accounts.Empty()) {
        error = "no accounts: give an account file or --account user:password:application";
        return false;
    }
    std::string help = m_options.dataDir + "/help/index.html";
    char resolved[PATH_MAX];
    // The help path is made absolute by realpath when the file exists; otherwise the unresolved
    // path is used.
    std::string helpUri = FileUri(realpath(help.c_str(), resolved) ? std::string(resolved) : help);
    if (!m_screens.Load(m_options.dataDir + "/screens", helpUri, error))
        return false;

    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listenFd < 0) {
        error = std::string("socket: ") + strerror(errno);
        return false;
    }
    int one = 1;
    // SO_REUSEADDR lets a restarted server bind the port again while old connections are still in
    // TIME_WAIT.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(m_options.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(m_listenFd, 16) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(m_options.port) + ": " + strerror(errno);
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    // When port 0 is asked for, the system picks a free port, and getsockname reads the port
    // actually bound into m_port.
    getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_stop = false;
    WriteLog("listening on 127.0.0.1:" + std::to_string(m_port) + " with " +
             std::to_string(m_screens.Names().size()) + " screens");
    // The accept thread starts last, after m_port and m_stop are set.
    m_acceptThread = std::thread(&DemoServer::AcceptLoop, this);
    return true;
}

void DemoServer::Stop()
{
    // Stop can be called more than once: after the first call m_listenFd is -1, so the
    // destructor's call does nothing.
    if (m_listenFd < 0)
        return;
    m_stop = true;
    // Joining the accept thread first means no new client can join the list while the sockets
    // below are shut down.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    close(m_listenFd);
    m_listenFd = -1;
    {
        std::lock_guard<std::mutex> l(m_clientsMutex);
        for (auto &c : m_clients)
            if (c->fd >= 0)
                shutdown(c->fd, SHUT_RDWR);
    }
    Reap(true);
}

// Finished clients (or all of them, when all is true) are taken out of the list under the lock.
// Their threads are joined after the lock is released, because RunClient takes the same lock
// before it sets done.
void DemoServer::Reap(bool all)
{
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard<std::mutex> l(m_clientsMutex);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished)
        if (c->thread.joinable())
            c->thread.join();
}

void DemoServer::AcceptLoop()
{
    while (!m_stop) {
        Reap(false);
        pollfd p{m_listenFd, POLLIN, 0};
        // The 100 ms timeout lets the loop check m_stop and reap finished clients even when no one
        // connects.
        if (poll(&p, 1, 100) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept(m_listenFd, reinterpret_cast<sockaddr *>(&peer), &len);
        if (fd < 0)
            continue;
        // Answers are small and the client waits for each: no Nagle delay.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        std::string from = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
        // The lock covers the id, the limit check and the insertion, and it is released at the end
        // of each loop pass.
        std::lock_guard<std::mutex> l(m_clientsMutex);
        int id = m_nextId++;
        // Reap at the top of the loop has just removed finished sessions, so mostly live ones
        // count here; a refused connection still uses up an id.
        if (int(m_clients.size()) >= m_options.maxClients) {
            WriteLog("#" + std::to_string(id) + " -- refused " + from + ": too many clients");
            close(fd);
            continue;
        }
        WriteLog("#" + std::to_string(id) + " -- connected from " + from);
        auto c = std::make_unique<Client>();
        c->id = id;
        c->fd = fd;
        Client *raw = c.get();
        m_clients.push_back(std::move(c));
        // The list owns the Client until Reap; the thread is given only a raw pointer to it.
        raw->thread = std::thread(&DemoServer::RunClient, this, raw);
    }
}

void DemoServer::RunClient(Client *c)
{
    {
        // The inner scope destroys the Session before its fd is closed.
        Session s(*this, m_options, m_screens, m_db, c->id, c->fd);
        s.Run();
    }
    std::lock_guard<std::mutex> l(m_clientsMutex);
    // Closing the fd, clearing it and setting done all happen under the lock, so Stop never shuts
    // down a closed descriptor number, and Reap takes the client only after this point.
    close(c->fd);
    c->fd = -1;
    WriteLog("#" + std::to_string(c->id) + " -- disconnected");
    c->done = true;
}

void DemoServer::WriteLog(const std::string &line)
{
    std::lock_guard<std::mutex> l(m_logMutex);
    // Once the log reaches 200000 lines, the oldest 100000 are dropped, which shifts every index
    // that WaitForLog has returned.
    if (m_log.size() >= 200000)
        m_log.erase(m_log.begin(), m_log.begin() + 100000);
    m_log.push_back(line);
    // logSink runs while m_logMutex is held, so it must not call Log or WaitForLog, which take the
    // same mutex.
    if (m_options.logSink)
        m_options.logSink(line);
    m_logCond.notify_all();
}

std::vector<std::string> DemoServer::Log() const
{
    std::lock_guard<std::mutex> l(m_logMutex);
    return m_log;
}

// Returns the index of the first line at or after from that contains text, or -1 once timeoutMs
// has passed; each wakeup scans again from from.
int DemoServer::WaitForLog(const std::string &text, int timeoutMs, size_t from) const
{
    std::unique_lock<std::mutex> l(m_logMutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (size_t i = from; i < m_log.size(); ++i)
            if (m_log[i].find(text) != std::string::npos)
                return int(i);
        // One last scan after the timeout catches a line added between the last wakeup and the
        // deadline.
        if (m_logCond.wait_until(l, until) == std::cv_status::timeout) {
            for (size_t i = from; i < m_log.size(); ++i)
                if (m_log[i].find(text) != std::string::npos)
                    return int(i);
            return -1;
        }
    }
}

// Checks every 10 ms until every client in the list is done; an empty list counts as idle.
bool DemoServer::WaitIdle(int timeoutMs) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> l(m_clientsMutex);
            bool busy = false;
            for (const auto &c : m_clients)
                busy = busy || !c->done;
            if (!busy)
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace ZVDemo
