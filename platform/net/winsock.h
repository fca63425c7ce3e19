// Winsock 1.1 as the world browser's HTTP client uses it, over POSIX
// sockets: the asynchronous host look-up and the socket events arrive as
// window messages through the message loop, which watches the sockets.
// Single-byte Win32 names and the documented constant values.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

struct IN_ADDR {
    uint32_t s_addr;  // network byte order
};
struct SOCKADDR {
    uint16_t sa_family;
    char sa_data[14];
};
struct SOCKADDR_IN {
    int16_t sin_family;
    uint16_t sin_port;  // network byte order
    IN_ADDR sin_addr;
    char sin_zero[8];
};
// What a look-up writes at the start of its buffer; the texts and lists
// it points to follow in the same buffer.
struct HOSTENT {
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;
};
inline constexpr int MAXGETHOSTSTRUCT = 1024;

inline constexpr int AF_INET_WS = 2;
inline constexpr int SOCK_STREAM_WS = 1;

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

#define WSAGETSELECTEVENT(l) LOWORD(l)
#define WSAGETSELECTERROR(l) HIWORD(l)
#define WSAGETASYNCERROR(l) HIWORD(l)
#define WSAGETASYNCBUFLEN(l) LOWORD(l)

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
BOOL WSAIsBlocking();
int WSACancelBlockingCall();

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const SOCKADDR* address, int length);
int send(SOCKET s, const char* bytes, int length, int flags);
int recv(SOCKET s, char* bytes, int length, int flags);
uint16_t htons(uint16_t v);

// Looks the host up and posts (window, message, handle, MAKELONG(length,
// error)); the entry is written into the buffer. Returns the handle, or
// null with the error set.
HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer, int length);
int WSACancelAsyncRequest(HANDLE handle);
// Makes the socket non-blocking and posts (window, message, socket,
// MAKELONG(event, error)) for each of the asked events as it happens:
// FD_READ once per arrival until the next recv, FD_WRITE after the
// connection and after a send that would have blocked, FD_CONNECT, and
// FD_CLOSE when the peer has closed and everything sent was read.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);
