#pragma once
#include <string>

#include <wx/string.h>

namespace ZVTerm {

// Blocking TCP socket. Used on the GUI thread only.
class Socket {
public:
    Socket() = default;
    virtual ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // host: 8-bit host name or dotted IPv4 address.
    bool Connect(const std::string &host, int port);
    void Close();
    // One send(); returns what send() returned, -1 when not connected.
    int Send(const void *data, int n);
    // Exactly n bytes, or -1 when the peer closed or an error occurred.
    int Recv(void *buffer, int n);

    const wxString &GetErrorMessage() const { return m_error; }
    int GetDescriptor() const { return m_fd; }
    bool IsConnected() const { return m_fd != -1; }

    // A send or receive that makes no progress for this long fails, so a
    // server that stalls mid-packet cannot freeze the GUI thread for good.
    // 0: wait forever. Applies to the current and later connections.
    static const int kDefaultIoTimeout = 30000; // milliseconds
    void SetIoTimeout(int milliseconds);

protected:
    void SetErrorMessage(const wxString &msg) { m_error = msg; }

private:
    wxString m_error;
    int m_fd = -1;
    int m_ioTimeout = kDefaultIoTimeout;
};

} // namespace ZVTerm
