// The POSIX side of the Winsock layer, kept apart so that the Win32 names
// (socket, connect, hostent, ...) never meet the system's own. Errors are
// given as Winsock codes.
#pragma once

#include <cstdint>

// A non-blocking stream socket of the family, or -1 with *error set.
int psockOpen(int family, int32_t* error);
void psockClose(int fd);
// Starts a connection to an IPv4 address and port (network byte order);
// 0, or -1 with *error (WSAEWOULDBLOCK while it is under way).
int psockConnect(int fd, uint32_t address, uint16_t port, int32_t* error);
// The pending error of a connection, as a Winsock code (0: connected).
int32_t psockPendingError(int fd);
// Bytes sent or received, or -1 with *error; recv gives 0 at the end.
int psockSend(int fd, const char* bytes, int length, int32_t* error);
int psockRecv(int fd, char* bytes, int length, int32_t* error);
// 1 when data waits, 0 when the peer has closed, -1 with *error.
int psockPeek(int fd, int32_t* error);
// IPv4 addresses of a host name (network byte order) into out (at most
// max); the count, or -1 with *error (WSAHOST_NOT_FOUND, WSATRY_AGAIN).
int psockResolve(const char* name, uint32_t* out, int max, int32_t* error);
// The Winsock code of an errno value.
int32_t psockErrorOf(int err);
