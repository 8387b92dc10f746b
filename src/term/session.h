#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/strconv.h>
#include <wx/thread.h>

#include "term/controldata.h"
#include "term/owner.h"
#include "term/socket.h"

namespace ZVTerm {

class FixedData;
class SocketThread;
struct ReceiverControl;

// One connection to the application server. All reads and writes happen on
// the GUI thread; the receiver thread only waits for readability, under the
// critical region that ProcessPackets also holds. Once the receiver runs,
// everything is read inside ProcessPackets: it tells the thread about bytes
// left in the receive buffer.
class Session : public Socket {
public:
    Session();
    virtual ~Session();

    void SetOwner(SessionOwner *owner) { m_owner = owner; }

    // Primitives (true on success).
    bool SendByte(unsigned char b);
    bool RecvByte(unsigned char &b);
    bool SendInt(int v);
    bool RecvInt(int &v);
    bool RecvLength(unsigned &v);
    // A text the server encoding cannot represent is not sent at all (false).
    bool SendString(const wxString &text);
    // Fails, without reading the bytes, on a length below 0 or above
    // kMaxStringBytes, and on bytes that are not text in the server encoding.
    bool RecvString(wxString &text);
    static const int kMaxStringBytes = 16 * 1024 * 1024;
    // Whether SendString can send text (to check a whole packet up front).
    bool CanEncode(const wxString &text) const;
    void SetServerEncoding(const wxString &name);
    const wxString &GetServerEncoding() const { return m_encodingName; }

    // Login exchange; on false GetErrorMessage() says why.
    bool Login(const wxString &host, int port, const wxString &application,
               const wxString &user, const wxString &password);
    void StartReceiver();
    void Disconnect();
    bool ProcessPackets();
    bool IsFocusReceived() const { return m_focusReceived; }

    // Screen definition cache.
    bool RecvScreenList();
    bool DownloadScreen(const wxString &name, const wxString &path);
    const wxString &GetScreenDir() const { return m_screenDir; }
    const wxString &GetFixedScreenDir() const { return m_fixedDir; }

    // Value exchange.
    bool RecvWindowData();
    bool RecvValue(ValueTable &table, wxString name, wxVariant *list, int index);
    bool RecvBlob(wxString &path);
    bool RecvFixed(FixedData &value);
    bool SendFixed(const FixedData &value);
    void StageValue(const wxString &name, const ControlData &data);
    bool SendWindowData(const wxString &window);
    bool SendEvent(const wxString &window, const wxString &widget, const wxString &event);

    const wxString &GetCurrentDataWindow() const { return m_dataWindow; }
    wxCriticalSection &GetCriticalSection() { return *m_lock; }

private:
    bool RecvWindowControl();
    bool RecvFocus();
    bool EncodeText(const wxString &text, std::string &bytes) const;
    void StopReceiver();
    // Encoded into a packet being built; false (out untouched) if the text
    // cannot be sent.
    bool AppendString(std::string &out, const wxString &text) const;
    bool AppendFixed(std::string &out, const FixedData &value) const;

    std::unique_ptr<wxCSConv> m_conv;
    wxString m_encodingName;
    bool m_plainIsAscii = false;   // printable ASCII bytes mean themselves in m_conv's encoding
    std::vector<char> m_textBytes;  // RecvString's buffers, kept between calls
    std::vector<wchar_t> m_textWide;
    bool m_showFirstWindow = false;
    wxString m_screenDir;
    wxString m_fixedDir;
    wxString m_dataWindow;
    SessionOwner *m_owner = nullptr;
    SocketThread *m_thread = nullptr; // deletes itself; never dereferenced after the stop
    std::shared_ptr<ReceiverControl> m_receiver;
    std::unique_ptr<wxCriticalSection> m_lock;
    bool m_focusReceived = false;
    ValueTable m_outgoing;
    int m_recvDepth = 0; // nesting of RecvValue, bounded against hostile servers
    std::vector<wxString> m_packetBlobs; // blob files of the window data being decoded
};

// Frees the row tables that "void*" elements of the table's lists point to,
// and the ones nested in those tables and in lists of lists, leaving null
// pointers behind (a second call frees nothing).
void FreeRowTables(ValueTable &table);

} // namespace ZVTerm
