// POSIX sockets for the Winsock layer; see posixsock.h.
#include "platform/net/posixsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Wraps the system's socket calls for the Winsock layer and turns their errno values into Winsock
// codes through the table below. A caller opens a non-blocking descriptor, starts a connection,
// asks for its pending error once it is writable, then sends, receives or peeks, and closes it at
// the end. No state is kept between calls, and *error is written just on failure, so a caller must
// not read it after success. Codes with no case of their own become WSAEINVAL.
int32_t psockErrorOf(int err) {
    switch (err) {
        case EWOULDBLOCK:
        case EINPROGRESS:
        case EALREADY:
            return 10035;  // WSAEWOULDBLOCK
        case EINTR:
            return 10004;
        case ECONNREFUSED:
            return 10061;
        case ETIMEDOUT:
            return 10060;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return 10051;
        case ENETDOWN:
            return 10050;
        case ECONNRESET:
        case EPIPE:
            return 10054;
        case ECONNABORTED:
            return 10053;
        case ENOTCONN:
            return 10057;
        case EBADF:
        case ENOTSOCK:
            return 10038;
        default:
            return 10022;  // WSAEINVAL
    }
}

int psockOpen(int family, int32_t* error) {
    // Family 2 is Winsock's number for IPv4 and is turned into the system's own constant.
    int fd =
        ::socket(family == 2 ? AF_INET : family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) *error = psockErrorOf(errno);
    return fd;
}

void psockClose(int fd) {
    if (fd >= 0) ::close(fd);
}

int psockConnect(int fd, uint32_t address, uint16_t port, int32_t* error) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = port;
    a.sin_addr.s_addr = address;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
    *error = psockErrorOf(errno);
    return -1;
}

int32_t psockPendingError(int fd) {
    int err = 0;
    socklen_t n = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) < 0) return psockErrorOf(errno);
    return err ? psockErrorOf(err) : 0;
}

int psockSend(int fd, const char* bytes, int length, int32_t* error) {
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE, reported as 10054, where SIGPIPE
    // would end the process by default.
    ssize_t n = ::send(fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0) *error = psockErrorOf(errno);
    return static_cast<int>(n);
}

int psockRecv(int fd, char* bytes, int length, int32_t* error) {
    ssize_t n = ::recv(fd, bytes, static_cast<size_t>(length), 0);
    if (n < 0) *error = psockErrorOf(errno);
    return static_cast<int>(n);
}

int psockPeek(int fd, int32_t* error) {
    char c;
    // MSG_PEEK leaves the byte queued, so the next psockRecv still returns it.
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0) {
        *error = psockErrorOf(errno);
        return -1;
    }
    return n > 0 ? 1 : 0;
}

int psockResolve(const char* name, uint32_t* out, int max, int32_t* error) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        *error = rc == EAI_AGAIN ? 11002 : 11001;
        return -1;
    }
    int n = 0;
    for (addrinfo* a = list; a && n < max; a = a->ai_next)
        out[n++] = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    if (n == 0) *error = 11004;  // WSANO_DATA
    return n > 0 ? n : -1;
}
