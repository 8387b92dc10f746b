/*
 * Bytes builds outgoing packets, where integers are 4-byte big-endian and strings are a 4-byte
 * length followed by EUC-JP bytes; RawClient reads the same format back and turns strings into
 * UTF-8. Value decodes one tagged value recursively into Flat's key map, and ReadPackets collects
 * a run of packets into a Reply. A test starts a ServerFixture, connects a RawClient to its Port,
 * calls LoginAndSettle, then sends Event packets and reads the answers with ReadPackets.
 */
#pragma once
// A raw client for the demo server tests: builds and reads packets byte by
// byte, independently of the server's own encoder, with a timeout on every
// read so a silent server fails the test instead of hanging it.
#include <arpa/inet.h>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/strconv.h>
#include <wx/string.h>

#include "demo_server.h"
#include "demo_store.h"

namespace DemoTest {

inline std::string Euc(const wxString &text)
{
    // Empty text skips the converter, so an empty field is encoded as length 0.
    if (text.empty())
        return std::string();
    wxCSConv conv("EUC-JP");
    wxCharBuffer b = conv.cWC2MB(text.wc_str());
    return std::string(b.data(), b.length());
}

inline wxString FromEuc(const std::string &bytes)
{
    if (bytes.empty())
        return wxString();
    wxCSConv conv("EUC-JP");
    wxWCharBuffer w = conv.cMB2WC(bytes.data(), bytes.size(), nullptr);
    // A failed conversion yields the marker text instead of an empty string, so a test can tell
    // the two apart.
    return w.data() ? wxString(w.data()) : wxString("<undecodable>");
}

inline std::string Utf8(const wxString &s)
{
    return std::string(s.utf8_str().data());
}

inline wxString U(const char *utf8)
{
    return wxString::FromUTF8(utf8);
}

// Packet bytes as the client sends them.
struct Bytes {
    std::string b;
    Bytes &Byte(unsigned char v)
    {
        b += char(v);
        return *this;
    }
    Bytes &Int(int32_t v)
    {
        // Written high byte first: 258 becomes 00 00 01 02; negative values go out as their
        // two's-complement bits.
        uint32_t u = uint32_t(v);
        for (int s = 24; s >= 0; s -= 8)
            b += char((u >> s) & 0xff);
        return *this;
    }
    Bytes &Str(const wxString &text)
    {
        // The length is the EUC-JP byte count, not the character count: "abc" becomes 00 00 00 03
        // 61 62 63.
        std::string e = Euc(text);
        Int(int32_t(e.size()));
        b += e;
        return *this;
    }
    Bytes &Raw(const std::string &r)
    {
        b += r;
        return *this;
    }
};

inline std::string Login(const char *user, const char *password, const char *application,
                         const char *version = "symbolic:blob:expand")
{
    // A 0x01 byte, then version, user, password and application as length-prefixed strings.
    return Bytes().Byte(0x01).Str(version).Str(user).Str(password).Str(application).b;
}

inline std::string Event(const char *window, const char *widget, const char *event)
{
    return Bytes().Byte(0x05).Str(window).Str(widget).Str(event).b;
}

// A decoded window data value, flattened: "key" -> "int:5", "bool:T",
// "dec:9:0:000000100", "text23:abc", "bin31:1234", "array:3"; array
// elements under key[i], record fields of elements under key[i].field.
struct Flat {
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> binaries; // key -> bytes
    std::set<int> codes;
    bool recordInArray = false;
    // A missing key reads as "<absent>", so tests compare strings directly.
    std::string Get(const std::string &key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::string("<absent>") : it->second;
    }
};

class RawClient {
public:
    explicit RawClient(int port, int timeoutMs = 5000) : m_timeout(timeoutMs)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On a failed connect the descriptor is closed and set to -1, which Connected reports and
        // Send refuses.
        if (connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool Connected() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    bool Send(const std::string &bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a partial
        // send also counts as failure.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    bool Read(void *buf, size_t n)
    {
        char *p = static_cast<char *>(buf);
        // Every wait gets the full timeout, so a slowly arriving reply can take longer than
        // m_timeout in total; a timeout, error or end of stream returns false with buf partly
        // filled.
        while (n > 0) {
            pollfd pf{m_fd, POLLIN, 0};
            if (poll(&pf, 1, m_timeout) <= 0)
                return false;
            ssize_t r = recv(m_fd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int Byte()
    {
        unsigned char b;
        return Read(&b, 1) ? b : -1;
    }
    bool Int(int32_t &v)
    {
        unsigned char b[4];
        if (!Read(b, 4))
            return false;
        v = int32_t((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
        return true;
    }
    bool RawStr(std::string &out)
    {
        int32_t n;
        // Negative lengths and lengths above 1<<24 (16 MiB) are refused before allocating.
        if (!Int(n) || n < 0 || n > (1 << 24))
            return false;
        out.assign(size_t(n), '\0');
        return n == 0 || Read(&out[0], size_t(n));
    }
    std::string Str()
    {
        std::string raw;
        // A failed read becomes the text "<read failed>", which then appears in keys and packet
        // descriptions instead of stopping the caller.
        return RawStr(raw) ? Utf8(FromEuc(raw)) : std::string("<read failed>");
    }
    // True when the server closed the connection (EOF) within the timeout.
    bool ClosedByPeer()
    {
        char c;
        pollfd pf{m_fd, POLLIN, 0};
        if (poll(&pf, 1, m_timeout) <= 0)
            return false;
        // True only on end of stream or error; if data is waiting, one byte is consumed and false
        // is returned.
        return recv(m_fd, &c, 1, 0) <= 0;
    }

    // One value of window data into out, under key.
    bool Value(Flat &out, const std::string &key, bool inArray = false)
    {
        // Every code read is recorded in codes, including one that makes decoding fail.
        int code = Byte();
        if (code < 0)
            return false;
        out.codes.insert(code);
        int32_t n;
        switch (code) {
        case 0x11:
            if (!Int(n))
                return false;
            out.values[key] = "int:" + std::to_string(n);
            return true;
        case 0x12: {
            int b = Byte();
            out.values[key] = b == 'T' ? "bool:T" : "bool:F";
            return b >= 0;
        }
        case 0x14: {
            int32_t f, s;
            if (!Int(f) || !Int(s))
                return false;
            out.values[key] = "dec:" + std::to_string(f) + ":" + std::to_string(s) + ":" + Str();
            return true;
        }
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24: {
            char tag[8];
            // The code goes into the tag in hex, so 0x23 gives "text23:" before the decoded text;
            // 7 characters plus the terminator fit tag[8].
            snprintf(tag, sizeof tag, "text%02X:", code);
            out.values[key] = tag + Str();
            return true;
        }
        case 0x31:
        case 0x32:
        case 0x40: {
            int32_t len;
            // Up to 1<<26 bytes (64 MiB); values keeps only the length, and the bytes go to
            // binaries under the same key.
            if (!Int(len) || len < 0 || len > (1 << 26))
                return false;
            std::string data(size_t(len), '\0');
            if (len && !Read(&data[0], size_t(len)))
                return false;
            char tag[8];
            snprintf(tag, sizeof tag, "bin%02X:", code);
            out.values[key] = tag + std::to_string(len);
            out.binaries[key] = data;
            return true;
        }
        case 0x81:
            if (!Int(n) || n < 0)
                return false;
            out.values[key] = "array:" + std::to_string(n);
            // Elements are keyed key[0], key[1], ... and decoded with inArray set, so a record
            // element sets recordInArray.
            for (int i = 0; i < n; ++i)
                if (!Value(out, key + "[" + std::to_string(i) + "]", true))
                    return false;
            return true;
        case 0x82:
            if (!Int(n) || n < 0)
                return false;
            if (inArray)
                out.recordInArray = true;
            for (int i = 0; i < n; ++i) {
                // At the top level the key is empty and a field is keyed by its bare name; deeper
                // it becomes key.field, such as rows[0].name. Fields decode with inArray false, so
                // only records directly inside an array set the flag.
                std::string field = Str();
                if (!Value(out, key.empty() ? field : key + "." + field))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

private:
    int m_fd = -1;
    int m_timeout;
};

// What the server answered after the screen list or an event: window
// control commands, the data of each window, focus requests, in order.
struct Reply {
    std::vector<std::string> packets; // "08 custlist 1", "06 custlist", "09 custlist search"
    std::map<std::string, Flat> data; // window -> its last data
    bool ok = true;
};

// Reads packets until n of them arrived.
inline Reply ReadPackets(RawClient &c, size_t n)
{
    Reply r;
    std::string current;
    while (r.packets.size() < n) {
        int cls = c.Byte();
        if (cls == 0x08) {
            std::string w = c.Str();
            int32_t cmd = 0;
            c.Int(cmd);
            current = w;
            r.packets.push_back("08 " + w + " " + std::to_string(cmd));
        } else if (cls == 0x06) {
            Flat f;
            if (!c.Value(f, "")) {
                r.ok = false;
                return r;
            }
            // Filed under the window named by the latest 0x08 packet, or under "" if none came
            // yet; later data for the same window replaces earlier data.
            r.data[current] = f;
            r.packets.push_back("06 " + current);
        } else if (cls == 0x09) {
            std::string w = c.Str();
            std::string widget = c.Str();
            r.packets.push_back("09 " + w + " " + widget);
        } else {
            r.ok = false;
            r.packets.push_back("?? " + std::to_string(cls));
            return r;
        }
    }
    return r;
}

// An in-process demo server on an ephemeral port with the demo account.
struct ServerFixture {
    ZVDemo::DemoServer server;
    bool started = false;
    explicit ServerFixture(int readTimeoutMs = 5000, int maxClients = 32)
    {
        ZVDemo::ServerOptions o;
        // Port 0 lets the system pick a free port; Port() reports the one actually bound.
        o.port = 0;
        o.dataDir = ZV_DEMO_DATA;
        std::string error;
        o.accounts.LoadFile(o.dataDir + "/accounts.conf", error);
        o.readTimeoutMs = readTimeoutMs;
        o.maxClients = maxClients;
        started = server.Start(o, error);
    }
    int Port() const { return server.Port(); }
};

// Logs in with the demo account and takes every screen (downloading those
// named in download, answering 0x83 for the rest) up to the menu's first
// show, data and focus.
inline bool LoginAndSettle(RawClient &c, Reply *first = nullptr)
{
    // The login must be answered by a 0x80 byte; anything else, or silence past the timeout,
    // fails.
    if (!c.Send(Login("demo", "demo", "demo")) || c.Byte() != 0x80)
        return false;
    int b = c.Byte();
    // Each 0x02 announces a screen with a name and three integers and is answered with 0x83; the
    // first byte that is not 0x02 ends the list and is not examined further.
    while (b == 0x02) {
        std::string name = c.Str();
        int32_t size, mtime, reserved;
        if (!c.Int(size) || !c.Int(mtime) || !c.Int(reserved))
            return false;
        c.Send(Bytes().Byte(0x83).b);
        b = c.Byte();
    }
    if (b < 0)
        return false;
    // A 0x04 packet with integer 0 follows the list; the next three packets are read and
    // optionally handed to the caller.
    c.Send(Bytes().Byte(0x04).Int(0).b);
    Reply r = ReadPackets(c, 3);
    if (first)
        *first = r;
    return r.ok;
}

} // namespace DemoTest
