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

protected:
    void SetErrorMessage(const wxString &msg) { m_error = msg; }

private:
    wxString m_error;
    int m_fd = -1;
};

} // namespace ZVTerm
