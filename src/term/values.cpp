// Value exchange: window data from the server, the data upload and events.
#include "term/values.h"

#include <climits>
#include <memory>
#include <string>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/trace.h"
#include "term/fixeddata.h"
#include "term/session.h"

namespace ZVTerm {

namespace {

enum : unsigned char {
    kInteger = 0x11,
    kBoolean = 0x12,
    kDecimal = 0x14,
    kText1 = 0x21,
    kText2 = 0x22,
    kText3 = 0x23,
    kText4 = 0x24,
    kBinary1 = 0x31,
    kBinary2 = 0x32,
    kBinary3 = 0x40,
    kArray = 0x81,
    kRecord = 0x82,
};

const unsigned char kEventClass = 0x05;
const unsigned char kUploadClass = 0x08;
const unsigned char kItemMarker = 0x06;

class DepthGuard {
public:
    explicit DepthGuard(int &depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int &m_depth;
};

void FreeTablesIn(const wxVariant &value);

// Every row table reachable from the list's elements, nested lists included.
void FreeListTables(const wxVariant &list)
{
    for (wxVariant *item : list.GetList()) {
        if (item->GetType() == "void*") {
            ValueTable *rows = static_cast<ValueTable *>(item->GetVoidPtr());
            if (rows) {
                FreeRowTables(*rows);
                delete rows;
            }
            // The list may be shared with copies a control kept: leave them a
            // null pointer rather than a dangling one.
            *item = static_cast<void *>(nullptr);
        } else if (item->GetType() == "list") {
            FreeListTables(*item);
        }
    }
}

void FreeTablesIn(const wxVariant &value)
{
    if (!value.IsNull() && value.GetType() == "list")
        FreeListTables(value);
}

// Stores a decoded value: appended to the array being filled, or under name.
void Store(ValueTable &table, const wxString &name, wxVariant *list, const wxVariant &value)
{
    if (list) {
        list->Append(value);
        return;
    }
    ControlData &entry = table[name];
    // A name sent twice replaces the first value; whatever rows that held go.
    FreeTablesIn(entry.GetValue());
    entry.SetValue(value);
    entry.SetIsSet(true);
}

// "%05d" of a position; written by hand because rows of a big list format
// one per value.
wxString PositionName(int index)
{
    if (index < 0 || index > 99999)
        return wxString::Format("%05d", index);
    wchar_t digits[5];
    for (int i = 4; i >= 0; --i) {
        digits[i] = wchar_t(L'0' + index % 10);
        index /= 10;
    }
    return wxString(digits, 5);
}

void AppendInt(std::string &out, int v)
{
    const unsigned u = static_cast<unsigned>(v);
    out += static_cast<char>(u >> 24);
    out += static_cast<char>(u >> 16);
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u);
}

} // namespace

void FreeRowTables(ValueTable &table)
{
    for (auto &entry : table)
        FreeTablesIn(entry.second.GetValue());
}

bool CopyInChunks(unsigned length, const std::function<bool(char *, int)> &read,
                  const std::function<bool(const char *, int)> &write)
{
    char buffer[kBlobChunk];
    while (length > 0) {
        const int chunk = length < unsigned(kBlobChunk) ? int(length) : kBlobChunk;
        if (!read(buffer, chunk) || !write(buffer, chunk))
            return false;
        length -= unsigned(chunk);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Window data

bool Session::RecvWindowData()
{
    const wxString window = m_dataWindow;
    ValueTable table;
    m_packetBlobs.clear();
    const bool ok = RecvValue(table, window, nullptr, -1);
    if (ok && m_owner) {
        // For a window it never built, the owner drops the data.
        m_owner->DeliverData(window, table);
    } else {
        if (!ok)
            ZV_TRACE("window data for %s failed; nothing delivered", window);
        // Files of binary values that no control will ever consume.
        for (const wxString &path : m_packetBlobs)
            wxRemoveFile(path);
    }
    m_packetBlobs.clear();
    FreeRowTables(table);
    return ok;
}

bool Session::RecvValue(ValueTable &table, wxString name, wxVariant *list, int index)
{
    DepthGuard depth(m_recvDepth);
    if (m_recvDepth > kMaxValueDepth) {
        ZV_TRACE("%s -> nested more than %d deep", name, kMaxValueDepth);
        return false;
    }

    unsigned char code;
    if (!RecvByte(code))
        return false;
    if (index >= 0)
        name = PositionName(index);

    wxVariant value;
    switch (code) {
    case kInteger: {
        int v;
        if (!RecvInt(v))
            return false;
        ZV_TRACE("%s -> int:%d", name, v);
        value = static_cast<long>(v);
        break;
    }
    case kBoolean: {
        unsigned char b;
        if (!RecvByte(b))
            return false;
        ZV_TRACE("%s -> bool:%d", name, b == 'T');
        value = b == 'T';
        break;
    }
    case kDecimal: {
        // The variant owns the value from here on, also on failure.
        FixedData *fixed = FixedData::Create();
        value = fixed;
        if (!RecvFixed(*fixed))
            return false;
        ZV_TRACE("%s -> fixed", name);
        break;
    }
    case kText1:
    case kText2:
    case kText3:
    case kText4: {
        wxString text;
        if (!RecvString(text))
            return false;
        ZV_TRACE("%s -> string:%s", name, text);
        value = text;
        break;
    }
    case kBinary1:
    case kBinary2:
    case kBinary3: {
        wxString path;
        if (!RecvBlob(path))
            return false;
        ZV_TRACE("%s -> string:%s", name, path);
        value = path;
        break;
    }
    case kArray: {
        int n;
        if (!RecvInt(n))
            return false;
        if (n < 0) {
            ZV_TRACE("%s -> array of %d", name, n);
            return false;
        }
        ZV_TRACE("%s -> array", name);
        // Elements are appended as they arrive: a count is only a claim.
        wxVariant items;
        items.NullList();
        for (int i = 0; i < n; ++i) {
            if (!RecvValue(table, wxEmptyString, &items, -1)) {
                FreeListTables(items);
                return false;
            }
        }
        ZV_TRACE("%s -> %s", name, items.GetType());
        // An array inside an array becomes an element of the outer list (a
        // list of lists), so the outer positions stay as sent.
        Store(table, name, list, items);
        return true;
    }
    case kRecord: {
        int n;
        if (!RecvInt(n))
            return false;
        if (n < 0) {
            ZV_TRACE("%s -> record of %d", name, n);
            return false;
        }
        ZV_TRACE("%s -> record", name);
        if (list) {
            // A row of an array: its own table, fields keyed by position
            // (the field names are read and dropped).
            std::unique_ptr<ValueTable> rows(new ValueTable);
            for (int i = 0; i < n; ++i) {
                wxString field;
                if (!RecvString(field) || !RecvValue(*rows, wxEmptyString, nullptr, i)) {
                    FreeRowTables(*rows);
                    return false;
                }
            }
            list->Append(wxVariant(static_cast<void *>(rows.release())));
            return true;
        }
        // Fields go under name.field. Inside a row (name is a position) this
        // gives 00001.field for a record in a record, rather than giving
        // every field the same position key.
        for (int i = 0; i < n; ++i) {
            wxString field;
            if (!RecvString(field) || !RecvValue(table, name + "." + field, nullptr, -1))
                return false;
        }
        return true;
    }
    default:
        ZV_TRACE("%s -> unknown type code %d", name, code);
        return false;
    }
    Store(table, name, list, value);
    return true;
}

bool Session::RecvBlob(wxString &path)
{
    path.clear();
    unsigned length;
    if (!RecvLength(length))
        return false;
    if (length == 0)
        return true;

    // Created with mkstemp: a fresh name, mode 0600.
    wxFile file;
    wxString name;
    {
        wxLogNull quiet;
        name = wxFileName::CreateTempFileName(
            wxFileName(wxFileName::GetTempDir(), kBlobPrefix).GetFullPath(), &file);
    }
    if (name.empty() || !file.IsOpened()) {
        ZV_TRACE("binary value: no temporary file");
        return false;
    }
    bool ok;
    {
        wxLogNull quiet; // a full disk is a failed value, not a message box
        ok = CopyInChunks(
            length, [this](char *buffer, int n) { return Recv(buffer, n) == n; },
            [&file](const char *buffer, int n) { return file.Write(buffer, n) == size_t(n); });
        ok = file.Close() && ok;
    }
    if (!ok) {
        // A partial file is of no use to anyone.
        ZV_TRACE("binary value: %u bytes not received", length);
        wxRemoveFile(name);
        return false;
    }
    path = name;
    if (m_recvDepth > 0)
        m_packetBlobs.push_back(name);
    return true;
}

bool Session::RecvFixed(FixedData &value)
{
    int flen, slen;
    wxString text;
    if (!RecvInt(flen) || !RecvInt(slen) || !RecvString(text))
        return false;
    value.Init(flen, slen, text);
    return true;
}

// ---------------------------------------------------------------------------
// Data upload and events. Each packet is built whole and sent with one
// send(): a value that cannot be encoded is left out before anything of it
// is written, so the server never sees half an item.

bool Session::AppendString(std::string &out, const wxString &text) const
{
    std::string bytes;
    if (!EncodeText(text, bytes) || bytes.size() > size_t(kMaxStringBytes))
        return false;
    AppendInt(out, static_cast<int>(bytes.size()));
    out += bytes;
    return true;
}

bool Session::AppendFixed(std::string &out, const FixedData &value) const
{
    int flen, slen;
    wxString text;
    value.GetData(flen, slen, text);
    std::string bytes;
    AppendInt(bytes, flen);
    AppendInt(bytes, slen);
    if (!AppendString(bytes, text))
        return false;
    out += bytes;
    return true;
}

bool Session::SendFixed(const FixedData &value)
{
    std::string bytes;
    if (!AppendFixed(bytes, value))
        return false;
    return Send(bytes.data(), int(bytes.size())) == int(bytes.size());
}

void Session::StageValue(const wxString &name, const ControlData &data)
{
    m_outgoing[name] = data;
}

bool Session::SendWindowData(const wxString &window)
{
    std::string packet(1, static_cast<char>(kUploadClass));
    const bool head = AppendString(packet, window);
    for (const auto &entry : m_outgoing) {
        if (!head)
            break;
        const wxString &name = entry.first;
        const wxVariant &value = entry.second.GetValue();
        const wxString type = value.IsNull() ? wxString("null") : value.GetType();
        std::string item(1, static_cast<char>(kItemMarker));
        bool ok = AppendString(item, name);
        if (!ok) {
            // the name itself cannot be sent
        } else if (type == "string") {
            item += static_cast<char>(kText3);
            ok = AppendString(item, value.GetString());
        } else if (type == "long") {
            const long v = value.GetLong();
            ok = v >= INT_MIN && v <= INT_MAX;
            item += static_cast<char>(kInteger);
            AppendInt(item, static_cast<int>(v));
        } else if (type == "bool") {
            item += static_cast<char>(kBoolean);
            item += value.GetBool() ? 'T' : 'F';
        } else if (type == "Fixed") {
            ZV_TRACE("send: number - %s", name);
            item += static_cast<char>(kDecimal);
            ok = AppendFixed(item, *GetFixed(value));
        } else {
            ok = false;
        }
        if (ok)
            packet += item;
        else
            ZV_TRACE("send: %s (%s) cannot be sent; left out", name, type);
    }
    m_outgoing.clear();
    if (!head || packet.size() > size_t(INT_MAX - 2)) {
        ZV_TRACE("send: window data for %s not sent", window);
        return false;
    }
    packet += static_cast<char>(kArray);
    packet += static_cast<char>(kArray);
    return Send(packet.data(), int(packet.size())) == int(packet.size());
}

bool Session::SendEvent(const wxString &window, const wxString &widget, const wxString &event)
{
    std::string packet(1, static_cast<char>(kEventClass));
    if (AppendString(packet, window) && AppendString(packet, widget) &&
        AppendString(packet, event))
        Send(packet.data(), int(packet.size()));
    else
        ZV_TRACE("send: event %s of %s.%s cannot be encoded; not sent", event, window, widget);
    return true;
}

} // namespace ZVTerm
