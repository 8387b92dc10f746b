#pragma once
#include <memory>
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
    // Served from a receive buffer that one recv() refills with whatever has
    // arrived (up to kRecvBufferSize), so reading a packet a few bytes at a
    // time costs a system call per buffer, not per field. A refill never
    // waits for more bytes than the caller still needs.
    int Recv(void *buffer, int n);
    // Bytes received from the peer but not yet read. The descriptor does not
    // show them: whoever polls it for readability must look here first.
    int GetBufferedBytes() const { return static_cast<int>(m_end - m_pos); }
    static const int kRecvBufferSize = 64 * 1024;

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
    std::unique_ptr<char[]> m_buffer; // kRecvBufferSize bytes once used
    size_t m_pos = 0;                 // next unread byte in m_buffer
    size_t m_end = 0;                 // end of the received bytes
};

} // namespace ZVTerm
