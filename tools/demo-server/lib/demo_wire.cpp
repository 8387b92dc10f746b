/*
 * Implements the demo wire format. Value is a tagged tree of ints, bools, decimals, texts,
 * binaries, arrays and records whose named fields keep insertion order. Writer appends a Value as
 * its code byte and a big-endian payload, converting texts through a Codec bound to one character
 * encoding. Conn reads and writes exact byte counts on a socket; every Wait measures against one
 * deadline set by SetDeadline, so one call bounds all reads and writes made after it, and a
 * failure leaves its reason in m_reason. Quote and Describe render Values in the one-line log
 * forms.
 */
#include "demo_wire.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

#include <wx/strconv.h>

namespace ZVDemo {

// ---------------------------------------------------------------------------
// Value

Value Value::Int(int32_t v)
{
    Value r;
    r.code = kInt;
    r.number = v;
    return r;
}

Value Value::Bool(bool v)
{
    Value r;
    r.code = kBool;
    r.flag = v;
    return r;
}

Value Value::Decimal(int32_t flen, int32_t slen, const wxString &digits)
{
    Value r;
    r.code = kDecimal;
    r.flen = flen;
    r.slen = slen;
    r.text = digits;
    return r;
}

Value Value::Text(const wxString &v, unsigned char code)
{
    Value r;
    // Any code outside kText21..kText24 falls back to kText23.
    r.code = (code >= kText21 && code <= kText24) ? code : static_cast<unsigned char>(kText23);
    r.text = v;
    return r;
}

Value Value::Binary(std::string data, unsigned char code)
{
    Value r;
    // Any code other than kBinary31 or kBinary32 becomes kBinary40.
    r.code = (code == kBinary31 || code == kBinary32) ? code : static_cast<unsigned char>(kBinary40);
    r.bytes = std::move(data);
    return r;
}

Value Value::Array(std::vector<Value> items)
{
    Value r;
    r.code = kArray;
    r.items = std::move(items);
    return r;
}

Value Value::Record()
{
    return Value();
}

// A linear search keeps fields in insertion order, which Put and Describe follow; a missing name
// is appended as an empty record and returned.
Value &Value::Field(const std::string &name)
{
    for (auto &f : fields)
        if (f.first == name)
            return f.second;
    fields.emplace_back(name, Record());
    return fields.back().second;
}

const Value *Value::Find(const std::string &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return &f.second;
    return nullptr;
}

void Value::Set(const std::string &path, Value v)
{
    Value *at = this;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Each node on the path is turned into a record before descending, so
        // Set("fixed1.search.value", v) on an empty record creates fixed1 and search and stores v
        // as value, and an int already at "fixed1" is retyped to a record.
        at->code = kRecord;
        at = &at->Field(part);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    *at = std::move(v);
}

const Value *Value::Get(const std::string &path) const
{
    const Value *at = this;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // A non-record met before the path ends gives null, e.g. Get("a.b") when "a" holds an int.
        if (at->code != kRecord)
            return nullptr;
        at = at->Find(part);
        if (!at || dot == std::string::npos)
            return at;
        start = dot + 1;
    }
}

static void FlattenInto(const Value &v, const std::string &prefix,
                        std::vector<std::pair<std::string, const Value *>> &out)
{
    // Arrays and other non-records are leaves, so each keeps its full dotted name; the pointers
    // refer into the record and stay valid only while it is unchanged.
    if (v.code != kRecord) {
        out.emplace_back(prefix, &v);
        return;
    }
    for (const auto &f : v.fields)
        FlattenInto(f.second, prefix.empty() ? f.first : prefix + "." + f.first, out);
}

std::vector<std::pair<std::string, const Value *>> Flatten(const Value &record)
{
    std::vector<std::pair<std::string, const Value *>> out;
    FlattenInto(record, "", out);
    return out;
}

std::string Quote(const wxString &text, size_t maxText)
{
    std::string s = "\"";
    size_t n = 0;
    for (wxUniChar c : text) {
        // maxText counts characters, not bytes; with maxText 3, "abcd" is logged as "abc"... with
        // the dots after the closing quote.
        if (n++ >= maxText) {
            s += "\"...";
            return s;
        }
        wxUint32 u = c.GetValue();
        if (u == '"' || u == '\\') {
            s += '\\';
            s += char(u);
        } else if (u == '\n') {
            s += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", unsigned(u));
            s += buf;
        } else {
            s += wxString(c).utf8_str().data();
        }
    }
    return s + "\"";
}

std::string Describe(const Value &v, size_t maxText)
{
    char buf[64];
    switch (v.code) {
    case kInt:
        return "int:" + std::to_string(v.number);
    case kBool:
        return v.flag ? "bool:true" : "bool:false";
    case kDecimal:
        snprintf(buf, sizeof buf, "decimal(%d,%d):", v.flen, v.slen);
        return buf + Quote(v.text, maxText);
    case kText21:
    case kText22:
    case kText23:
    case kText24:
        // The code byte prints as two hex digits, so the log name shows the code itself.
        snprintf(buf, sizeof buf, "text%02X:", v.code);
        return buf + Quote(v.text, maxText);
    case kBinary31:
    case kBinary32:
    case kBinary40:
        snprintf(buf, sizeof buf, "binary%02X:%zu bytes", v.code, v.bytes.size());
        return buf;
    case kArray: {
        std::string s = "[";
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i)
                s += ",";
            s += Describe(v.items[i], maxText);
        }
        return s + "]";
    }
    case kRecord: {
        std::string s = "{";
        bool first = true;
        for (const auto &f : v.fields) {
            if (!first)
                s += ",";
            first = false;
            s += f.first + "=" + Describe(f.second, maxText);
        }
        return s + "}";
    }
    default:
        // Unknown codes are logged as codeNN instead of failing.
        snprintf(buf, sizeof buf, "code%02X", v.code);
        return buf;
    }
}

// ---------------------------------------------------------------------------
// Codec

// wx sets up shared converter state lazily while a converter is made, and
// not under a lock of its own: sessions make theirs one at a time.
static std::mutex &ConverterMutex()
{
    static std::mutex m;
    return m;
}

Codec::Codec(const wxString &encoding) : m_name(encoding)
{
    // Destruction takes the same lock, so no converter is built or torn down while another session
    // does either.
    std::lock_guard<std::mutex> l(ConverterMutex());
    m_conv.reset(new wxCSConv(encoding));
}

Codec::~Codec()
{
    std::lock_guard<std::mutex> l(ConverterMutex());
    m_conv.reset();
}

std::string Codec::Encode(const wxString &text) const
{
    if (text.empty())
        return std::string();
    const wxCSConv &conv = *m_conv;
    wxCharBuffer whole = conv.cWC2MB(text.wc_str());
    // A null or empty result for non-empty text is taken as a failed conversion.
    if (whole.data() && (whole.length() > 0 || text.empty()))
        return std::string(whole.data(), whole.length());
    // Something in the text has no form in the encoding: go character by
    // character and send '?' for those.
    std::string out;
    // Each character is converted alone; one with no form in the encoding becomes '?', so "aé" in
    // an ASCII encoding becomes "a?".
    for (wxUniChar c : text) {
        wxString one(c);
        wxCharBuffer b = conv.cWC2MB(one.wc_str());
        if (b.data() && b.length() > 0)
            out.append(b.data(), b.length());
        else
            out += '?';
    }
    return out;
}

wxString Codec::Decode(const std::string &bytes) const
{
    if (bytes.empty())
        return wxString();
    const wxCSConv &conv = *m_conv;
    wxWCharBuffer w = conv.cMB2WC(bytes.data(), bytes.size(), nullptr);
    // The whole conversion is used only when it succeeds and the bytes hold no zero byte, since
    // the wide string would end at the first zero; otherwise bytes 41 00 show as "A\x00".
    if (w.data() && bytes.find('\0') == std::string::npos)
        return wxString(w.data());
    wxString out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f)
            out += wxUniChar(c);
        else
            out += wxString::Format("\\x%02X", c);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Writer

Writer &Writer::Byte(unsigned char b)
{
    m_out += char(b);
    return *this;
}

Writer &Writer::Int(int32_t v)
{
    // The cast keeps the bit pattern, so -1 goes out as FF FF FF FF.
    return Length(uint32_t(v));
}

Writer &Writer::Length(uint32_t v)
{
    // Most significant byte first: 4900 goes out as 00 00 13 24.
    m_out += char((v >> 24) & 0xff);
    m_out += char((v >> 16) & 0xff);
    m_out += char((v >> 8) & 0xff);
    m_out += char(v & 0xff);
    return *this;
}

Writer &Writer::Str(const wxString &text)
{
    std::string b = m_codec.Encode(text);
    // The client reads a text only up to its first zero byte.
    size_t nul = b.find('\0');
    if (nul != std::string::npos)
        b.resize(nul);
    // The length is taken after the cut, so "ab\0c" is sent as length 2 and "ab".
    Int(int32_t(b.size()));
    m_out += b;
    return *this;
}

Writer &Writer::Name(const std::string &utf8)
{
    // Names arrive as UTF-8 and are re-encoded with the session's codec like any other text.
    return Str(wxString::FromUTF8(utf8.data(), utf8.size()));
}

Writer &Writer::Raw(const std::string &bytes)
{
    m_out += bytes;
    return *this;
}

Writer &Writer::Put(const Value &v)
{
    // Every value starts with its code byte; records and unknown codes both write a field count
    // followed by name and value pairs.
    Byte(v.code);
    switch (v.code) {
    case kInt:
        Int(v.number);
        break;
    case kBool:
        Byte(v.flag ? 'T' : 'F');
        break;
    case kDecimal:
        Int(v.flen).Int(v.slen).Str(v.text);
        break;
    case kText21:
    case kText22:
    case kText23:
    case kText24:
        Str(v.text);
        break;
    case kBinary31:
    case kBinary32:
    case kBinary40:
        // Binary data is a length and raw bytes, never passed through the codec.
        Length(uint32_t(v.bytes.size()));
        m_out += v.bytes;
        break;
    case kArray:
        Int(int32_t(v.items.size()));
        for (const auto &item : v.items)
            Put(item);
        break;
    case kRecord:
    default:
        Int(int32_t(v.fields.size()));
        for (const auto &f : v.fields) {
            Name(f.first);
            Put(f.second);
        }
        break;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Conn

void Conn::SetDeadline(int ms)
{
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool Conn::Wait(short events)
{
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        m_deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            m_reason = "timeout";
            return false;
        }
        pollfd p{m_fd, events, 0};
        // poll waits at most 1000 ms at a time and the loop recomputes what is left; EINTR
        // retries, and a zero result loops until the deadline gives "timeout".
        int r = poll(&p, 1, int(left > 1000 ? 1000 : left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            m_reason = std::string("error: ") + strerror(errno);
            return false;
        }
        if (r > 0)
            return true;
    }
}

bool Conn::ReadExact(void *buf, size_t n)
{
    char *p = static_cast<char *>(buf);
    while (n > 0) {
        if (!Wait(POLLIN))
            return false;
        ssize_t r = recv(m_fd, p, n, 0);
        // A zero-byte recv means the peer closed the connection.
        if (r == 0) {
            m_reason = "closed";
            return false;
        }
        if (r < 0) {
            // EAGAIN goes back to Wait, which still honours the deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_reason = errno == ECONNRESET ? "closed" : std::string("error: ") + strerror(errno);
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool Conn::ReadByte(unsigned char &b)
{
    return ReadExact(&b, 1);
}

bool Conn::ReadInt(int32_t &v)
{
    unsigned char b[4];
    if (!ReadExact(b, 4))
        return false;
    v = int32_t((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
    return true;
}

bool Conn::ReadString(std::string &bytes, size_t maxBytes)
{
    int32_t n;
    if (!ReadInt(n))
        return false;
    // A negative length or one above maxBytes is rejected before any memory is allocated.
    if (n < 0 || size_t(n) > maxBytes) {
        m_reason = "bad string length " + std::to_string(n);
        return false;
    }
    bytes.assign(size_t(n), '\0');
    // A zero length returns without indexing the empty string.
    return n == 0 || ReadExact(&bytes[0], size_t(n));
}

bool Conn::WriteAll(const std::string &bytes)
{
    const char *p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        if (!Wait(POLLOUT))
            return false;
        // MSG_NOSIGNAL makes a vanished peer give EPIPE, reported as "closed", instead of a
        // SIGPIPE signal.
        ssize_t r = send(m_fd, p, n, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_reason = (errno == EPIPE || errno == ECONNRESET) ? "closed"
                                                               : std::string("error: ") + strerror(errno);
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

} // namespace ZVDemo
