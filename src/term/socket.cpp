#include "term/socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <wx/intl.h>

#include "app/trace.h"

namespace ZVTerm {

namespace {

// Connects a new stream socket to addr; the descriptor, or -1.
int ConnectTo(const sockaddr *addr, socklen_t len)
{
    int fd = socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    int r;
    do {
        r = connect(fd, addr, len);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void ApplyTimeout(int fd, int milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

Socket::~Socket()
{
    Close();
}

bool Socket::Connect(const std::string &host, int port)
{
    Close();
    if (port < 0 || port > 65535) {
        SetErrorMessage(_("Cannot establish a connection."));
        return false;
    }

    // A dotted IPv4 address is used as it is, without asking a resolver.
    in_addr v4{};
    if (inet_aton(host.c_str(), &v4)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr = v4;
        m_fd = ConnectTo(reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo *list = nullptr;
        const std::string service = std::to_string(port);
        int rc = host.empty() ? EAI_NONAME : getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        if (rc != 0 || !list) {
            ZV_TRACE("resolve %s: %s", host.c_str(), rc ? gai_strerror(rc) : "no address");
            if (list)
                freeaddrinfo(list);
            SetErrorMessage(_("cannot resolve an address of the server."));
            return false;
        }
        // Every address in turn: a host may have an IPv6 address that is not
        // reachable from here and an IPv4 one that is.
        for (addrinfo *ai = list; ai && m_fd == -1; ai = ai->ai_next)
            m_fd = ConnectTo(ai->ai_addr, ai->ai_addrlen);
        freeaddrinfo(list);
    }

    if (m_fd == -1) {
        SetErrorMessage(_("Cannot establish a connection."));
        return false;
    }
    if (m_ioTimeout > 0)
        ApplyTimeout(m_fd, m_ioTimeout);
    // Packets are written a few bytes at a time; waiting to coalesce them
    // would add the peer's delayed-acknowledgement time to every exchange.
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void Socket::Close()
{
    if (m_fd != -1) {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_fd = -1;
    }
    // Bytes of a finished connection must not be read as the next one's.
    m_buffer.reset();
    m_pos = m_end = 0;
}

int Socket::Send(const void *data, int n)
{
    if (m_fd == -1 || n < 0)
        return -1;
    // No SIGPIPE: a server that went away must fail the send, not end the
    // program.
    ssize_t r;
    do {
        r = send(m_fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return static_cast<int>(r);
}

int Socket::Recv(void *buffer, int n)
{
    if (m_fd == -1 || n < 0)
        return -1;
    char *p = static_cast<char *>(buffer);
    size_t want = static_cast<size_t>(n);
    size_t take = std::min(want, m_end - m_pos);
    if (take > 0) {
        memcpy(p, m_buffer.get() + m_pos, take);
        m_pos += take;
        p += take;
        want -= take;
    }
    // From here on the buffer is empty until a refill.
    while (want > 0) {
        // What would not fit the buffer anyway goes straight to the caller.
        const bool direct = want >= static_cast<size_t>(kRecvBufferSize);
        if (!direct && !m_buffer)
            m_buffer.reset(new char[kRecvBufferSize]);
        char *target = direct ? p : m_buffer.get();
        // Returns as soon as anything has arrived: a refill never waits for
        // the buffer to fill, only for the first byte.
        ssize_t r = recv(m_fd, target, direct ? want : size_t(kRecvBufferSize), 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        const size_t got = static_cast<size_t>(r);
        if (direct) {
            p += got;
            want -= got;
            continue;
        }
        take = std::min(want, got);
        memcpy(p, m_buffer.get(), take);
        m_pos = take;
        m_end = got;
        p += take;
        want -= take;
    }
    return n;
}

void Socket::SetIoTimeout(int milliseconds)
{
    m_ioTimeout = milliseconds;
    if (m_fd != -1)
        ApplyTimeout(m_fd, milliseconds > 0 ? milliseconds : 0);
}

} // namespace ZVTerm
