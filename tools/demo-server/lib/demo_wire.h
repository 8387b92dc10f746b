#pragma once
// The server's side of the wire: typed values, packet encoding, and a
// connection reader whose every read is bounded in size and in time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/strconv.h>
#include <wx/string.h>

namespace ZVDemo {

// Type codes of window data values.
enum : unsigned char {
    kInt = 0x11,
    kBool = 0x12,
    kDecimal = 0x14,
    kText21 = 0x21,
    kText22 = 0x22,
    kText23 = 0x23,
    kText24 = 0x24,
    kBinary31 = 0x31,
    kBinary32 = 0x32,
    kBinary40 = 0x40,
    kArray = 0x81,
    kRecord = 0x82,
};

// Packet classes.
enum : unsigned char {
    kLoginRequest = 0x01,     // client -> server
    kScreenEntry = 0x02,      // server -> client
    kDownloadRequest = 0x03,  // client -> server
    kEndOfList = 0x04,        // client -> server
    kEvent = 0x05,            // client -> server
    kWindowData = 0x06,       // server -> client
    kDownloadReply = 0x07,    // server -> client
    kWindowControl = 0x08,    // server -> client (show/hide); client -> server (upload)
    kFocus = 0x09,            // server -> client
    kScreenCurrent = 0x83,    // client -> server
    kLoginAccepted = 0x80,
    kVersionMismatch = 0xF1,
    kBadPassword = 0xF2,
    kBadApplication = 0xF3,
};

// Window control commands.
enum { kShow = 1, kHide = 3 };

// One typed value of window data; records keep their fields in order.
struct Value {
    unsigned char code = kRecord;
    int32_t number = 0;          // kInt
    bool flag = false;           // kBool
    int32_t flen = 0, slen = 0;  // kDecimal
    wxString text;               // texts, and the decimal's digits
    std::string bytes;           // binaries
    std::vector<Value> items;    // kArray
    std::vector<std::pair<std::string, Value>> fields; // kRecord

    static Value Int(int32_t v);
    static Value Bool(bool v);
    static Value Decimal(int32_t flen, int32_t slen, const wxString &digits);
    static Value Text(const wxString &v, unsigned char code = kText23);
    static Value Binary(std::string data, unsigned char code = kBinary40);
    static Value Array(std::vector<Value> items = {});
    static Value Record();

    // The field of a record, appended when missing.
    Value &Field(const std::string &name);
    const Value *Find(const std::string &name) const;
    // Stores v under a dotted path of records below this one ("fixed1.b1.label").
    void Set(const std::string &path, Value v);
    // The value under a dotted path, or null.
    const Value *Get(const std::string &path) const;

    bool IsText() const { return code >= kText21 && code <= kText24; }
    bool IsBinary() const { return code == kBinary31 || code == kBinary32 || code == kBinary40; }
};

// Every leaf of a record as (dotted key, value), arrays kept whole; the
// client's naming of received data without the window name in front.
std::vector<std::pair<std::string, const Value *>> Flatten(const Value &record);

// Readable one-line forms, for the packet log.
std::string Describe(const Value &v, size_t maxText = 60);
std::string Quote(const wxString &text, size_t maxText = 200);

// Text conversion to and from the server encoding (EUC-JP for the demo).
// Characters the encoding cannot hold are sent as '?'; bytes that do not
// decode come back as \xNN escapes so that the log stays readable.
// Opening a converter is costly: a codec keeps one. Use a codec from one
// thread at a time.
class Codec {
public:
    explicit Codec(const wxString &encoding = "EUC-JP");
    ~Codec();
    std::string Encode(const wxString &text) const;
    wxString Decode(const std::string &bytes) const;
    const wxString &Name() const { return m_name; }

private:
    wxString m_name;
    std::unique_ptr<wxCSConv> m_conv;
};

// Builds outgoing bytes.
class Writer {
public:
    explicit Writer(const Codec &codec) : m_codec(codec) {}
    Writer &Byte(unsigned char b);
    Writer &Int(int32_t v);
    Writer &Length(uint32_t v);
    Writer &Str(const wxString &text);
    Writer &Name(const std::string &utf8);  // an ASCII or UTF-8 name as a string
    Writer &Raw(const std::string &bytes);
    Writer &Put(const Value &v);
    const std::string &Bytes() const { return m_out; }
    void Clear() { m_out.clear(); }

private:
    const Codec &m_codec;
    std::string m_out;
};

// Blocking reads and writes on one connected socket, each bounded by a
// deadline, and strings bounded by a maximum length. Failures leave a reason.
class Conn {
public:
    explicit Conn(int fd) : m_fd(fd) {}
    int Fd() const { return m_fd; }

    // Every read and write from now on must finish within ms milliseconds.
    void SetDeadline(int ms);

    bool ReadExact(void *buf, size_t n);
    bool ReadByte(unsigned char &b);
    bool ReadInt(int32_t &v);
    // A length-prefixed string of at most maxBytes bytes.
    bool ReadString(std::string &bytes, size_t maxBytes);
    bool WriteAll(const std::string &bytes);

    // Why the last operation failed: "closed", "timeout", "error: ...", ...
    const std::string &Reason() const { return m_reason; }
    bool Closed() const { return m_reason == "closed"; }

private:
    bool Wait(short events);

    int m_fd;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_reason;
};

// One entry of a data upload.
struct UploadItem {
    std::string key;   // full data key, as sent (UTF-8)
    Value value;
};

} // namespace ZVDemo
