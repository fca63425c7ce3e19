// Winsock over POSIX sockets. Holds: a SOCKET is its descriptor; a socket
// under WSAAsyncSelect is non-blocking and watched by the message loop for
// exactly the events it can post next (readable while no FD_READ waits
// unread, writable while connecting or after a send that would block), so
// each event is posted once, as Winsock does; FD_CLOSE is posted once,
// when the peer has closed and no data is left.
#include "platform/net/winsock.h"

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/net/posixsock.h"
#include "platform/win32/user/user.h"

namespace {

// Turns descriptor readiness from the message loop into the window messages of asynchronous
// sockets. WSAAsyncSelect makes a record per socket in gSelected, connect and send mark what it
// waits for, and rewatch derives the poll mask from those marks. When the loop calls onReady, it
// posts the event and updates the marks; recv then re-arms reading. After a mark changes, rewatch
// must run, or the watch no longer matches the record. A failed socket call leaves its code in
// gLastError, while event errors travel in the message.
struct Selected {
    int fd;
    HWND window;
    UINT message;
    long events;
    bool connecting;
    bool readPosted;  // an FD_READ waits for its recv
    bool wantWrite;   // a send would have blocked
    bool closed;      // FD_CLOSE posted
    bool watched;
    int watchedMask;
    bool connected;  // nothing is watched before the connection starts
};

int gLastError = 0;
int gStarted = 0;
uintptr_t gNextLookup = 1;
std::vector<Selected> gSelected;

Selected* findSel(int fd) {
    for (Selected& s : gSelected)
        if (s.fd == fd) return &s;
    return nullptr;
}

// Drops events the window did not ask for. The low word of the message carries the event and the
// high word the error, so a refused connection gives FD_CONNECT with 10061.
void post(Selected& s, long event, int error) {
    if (!(s.events & event)) return;
    PostMessage(s.window, s.message, static_cast<WPARAM>(s.fd),
                MAKELONG(static_cast<WORD>(event), static_cast<WORD>(error)));
}

void onReady(int fd, int revents, void*);

// Watches the socket for what it can post next.
void rewatch(Selected& s) {
    // Connecting gives POLLOUT; connected and idle gives POLLIN; a posted but unread FD_READ with
    // no send waiting gives 0, which removes the watch. A closed or never connected socket also
    // gives 0.
    int mask = 0;
    if (!s.closed && (s.connecting || s.connected)) {
        if (s.connecting || s.wantWrite) mask |= POLLOUT;
        if (!s.connecting && !s.readPosted) mask |= POLLIN;
    }
    if (s.watched && mask == s.watchedMask) return;
    if (s.watched) userUnwatchDescriptor(s.fd);
    s.watched = false;
    if (mask && userWatchDescriptor(s.fd, mask, onReady, nullptr) == 0) {
        s.watched = true;
        s.watchedMask = mask;
    }
}

void onReady(int fd, int revents, void*) {
    Selected* s = findSel(fd);
    if (!s) {
        userUnwatchDescriptor(fd);
        return;
    }
    if (s->connecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int32_t err = psockPendingError(fd);
        s->connecting = false;
        post(*s, FD_CONNECT, err);
        if (err) {
            // A failed connection is marked closed so that it is not watched again; no FD_CLOSE
            // follows.
            s->closed = true;
        } else {
            s->connected = true;
            post(*s, FD_WRITE, 0);
        }
        rewatch(*s);
        return;
    }
    if ((revents & POLLOUT) && s->wantWrite) {
        s->wantWrite = false;
        post(*s, FD_WRITE, 0);
    }
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        int32_t err = 0;
        // A hang-up may come with data still queued, so the peek decides: after 100 bytes and a
        // close, FD_READ comes first and FD_CLOSE after recv has emptied the socket.
        int peek = psockPeek(fd, &err);
        if (peek > 0) {
            // Poll reports data as long as it is unread, so without this mark each pass of the
            // loop would post another FD_READ.
            s->readPosted = true;
            post(*s, FD_READ, 0);
        } else if (peek == 0 || err != WSAEWOULDBLOCK) {
            s->closed = true;
            post(*s, FD_CLOSE, peek == 0 ? 0 : err);
        }
    }
    rewatch(*s);
}

int fail(int error) {
    gLastError = error;
    return SOCKET_ERROR;
}

}  // namespace

int WSAStartup(WORD version, WSADATA* data) {
    // Filled in before the version test, so a refused caller still sees the version offered.
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
        std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
        data->iMaxSockets = 1024;
    }
    if (LOBYTE(version) < 1) return WSAVERNOTSUPPORTED;
    gStarted++;
    return 0;
}

int WSACleanup() {
    if (gStarted == 0) return fail(WSANOTINITIALISED);
    gStarted--;
    return 0;
}

int WSAGetLastError() {
    return gLastError;
}

void WSASetLastError(int error) {
    gLastError = error;
}

BOOL WSAIsBlocking() {
    return FALSE;  // no call here ever blocks
}

int WSACancelBlockingCall() {
    return 0;
}

SOCKET socket(int family, int type, int) {
    if (type != SOCK_STREAM_WS) {
        gLastError = WSAEINVAL;
        return INVALID_SOCKET;
    }
    int32_t err = 0;
    int fd = psockOpen(family, &err);
    if (fd < 0) {
        gLastError = err;
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
    int fd = static_cast<int>(s);
    if (Selected* sel = findSel(fd)) {
        // The watch must go before the descriptor is closed, since the system may give the same
        // number to the next socket.
        if (sel->watched) userUnwatchDescriptor(fd);
        gSelected.erase(gSelected.begin() + (sel - gSelected.data()));
    }
    psockClose(fd);
    return 0;
}

int connect(SOCKET s, const SOCKADDR* address, int length) {
    if (!address || length < static_cast<int>(sizeof(SOCKADDR_IN))) return fail(WSAEINVAL);
    const auto* in = reinterpret_cast<const SOCKADDR_IN*>(address);
    int32_t err = 0;
    int fd = static_cast<int>(s);
    if (psockConnect(fd, in->sin_addr.s_addr, in->sin_port, &err) == 0) {
        if (Selected* sel = findSel(fd)) {
            // Connected at once (loopback): the events still come as messages.
            sel->connecting = true;
            // The socket is already writable, so the next pass of the loop reaches onReady, which
            // posts FD_CONNECT and FD_WRITE.
            rewatch(*sel);
        }
        return 0;
    }
    if (Selected* sel = findSel(fd); sel && err == WSAEWOULDBLOCK) {
        sel->connecting = true;
        rewatch(*sel);
    }
    return fail(err);
}

int send(SOCKET s, const char* bytes, int length, int) {
    int32_t err = 0;
    int fd = static_cast<int>(s);
    int n = psockSend(fd, bytes, length, &err);
    if (n >= 0) return n;
    if (Selected* sel = findSel(fd); sel && err == WSAEWOULDBLOCK) {
        sel->wantWrite = true;
        rewatch(*sel);
    }
    return fail(err);
}

int recv(SOCKET s, char* bytes, int length, int) {
    int32_t err = 0;
    int fd = static_cast<int>(s);
    int n = psockRecv(fd, bytes, length, &err);
    if (Selected* sel = findSel(fd)) {
        // Re-armed whatever recv returned: reading 40 of 100 waiting bytes brings another FD_READ
        // for the other 60.
        sel->readPosted = false;
        rewatch(*sel);
    }
    return n >= 0 ? n : fail(err);
}

// Swaps the two bytes: 80 is 0x0050 and becomes 0x5000.
uint16_t htons(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer,
                             int length) {
    if (!name || !buffer || length < static_cast<int>(sizeof(HOSTENT)) + 64) {
        gLastError = WSAEINVAL;
        return nullptr;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(gNextLookup++);
    // The look-up itself is quick on the program's thread (a name of the
    // hosts file or a loopback address); its answer comes as the message.
    uint32_t addrs[8];
    int32_t err = 0;
    int n = psockResolve(name, addrs, 8, &err);
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (n > 0) {
        auto* h = reinterpret_cast<HOSTENT*>(buffer);
        // The buffer holds the HOSTENT, the address pointers, the alias pointer, the addresses and
        // the name, in that order; the pointers lead into the buffer itself, so it cannot be
        // copied elsewhere and used.
        char* p = buffer + sizeof(HOSTENT);
        char* end = buffer + length;
        auto** list = reinterpret_cast<char**>(p);
        size_t slots = static_cast<size_t>(n) + 1;
        p += slots * sizeof(char*);
        auto** aliases = reinterpret_cast<char**>(p);
        p += sizeof(char*);
        if (p + n * 4 + 1 > end) n = static_cast<int>((end - p - 1) / 4);
        for (int i = 0; i < n; ++i) {
            std::memcpy(p, &addrs[i], 4);
            list[i] = p;
            p += 4;
        }
        list[n] = nullptr;
        aliases[0] = nullptr;
        size_t room = static_cast<size_t>(end - p);
        std::snprintf(p, room, "%s", name);
        h->h_name = p;
        h->h_aliases = aliases;
        h->h_addrtype = AF_INET_WS;
        h->h_length = 4;
        h->h_addr_list = list;
        err = 0;
    }
    // The low word is the buffer length on success and 0 on failure; the WPARAM is the handle
    // returned below, which lets the window match answers to requests.
    PostMessage(window, message, reinterpret_cast<WPARAM>(handle),
                MAKELONG(static_cast<WORD>(n > 0 ? length : 0), static_cast<WORD>(err)));
    return handle;
}

int WSACancelAsyncRequest(HANDLE) {
    return 0;  // answered at once: nothing left to cancel
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    int fd = static_cast<int>(s);
    Selected* sel = findSel(fd);
    if (!sel) {
        gSelected.push_back(
            {fd, window, message, events, false, false, false, false, false, 0, false});
        sel = &gSelected.back();
    }
    sel->window = window;
    sel->message = message;
    sel->events = events;
    // The record stays, with its connection state, until closesocket; a later call with events
    // picks it up again.
    if (events == 0) {
        if (sel->watched) userUnwatchDescriptor(fd);
        sel->watched = false;
        return 0;
    }
    rewatch(*sel);
    return 0;
}
