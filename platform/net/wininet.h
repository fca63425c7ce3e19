// The internet library calls the synchronous transfers use (FTP download
// and upload, HTTP GET), over libcurl. Handles are opaque; each call sets
// the thread's last error (GetLastError) to a documented code on failure.
// A file opened for reading is fetched whole when it is opened and read
// from memory; a file opened for writing collects what is written and is
// sent when its handle is closed, so that close reports the upload.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;

inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr DWORD INTERNET_SERVICE_FTP = 1;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 2;
inline constexpr DWORD GENERIC_READ_INET = 0x80000000;
inline constexpr DWORD GENERIC_WRITE_INET = 0x40000000;

inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_PASSWORD = 12014;
inline constexpr DWORD ERROR_INTERNET_LOGIN_FAILURE = 12015;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;

// The local port of a server given by a host "name:port" is also taken:
// InternetConnect with port 0 uses the service's default.
HINTERNET InternetOpen(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags);
HINTERNET InternetConnect(HINTERNET session, LPCSTR host, INTERNET_PORT port, LPCSTR user,
                          LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET FtpOpenFile(HINTERNET connection, LPCSTR name, DWORD access, DWORD flags,
                      DWORD_PTR context);
HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR version,
                          LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
BOOL HttpSendRequest(HINTERNET request, LPCSTR headers, DWORD headersLength, void* optional,
                     DWORD optionalLength);
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read);
BOOL InternetWriteFile(HINTERNET file, const void* buffer, DWORD toWrite, DWORD* written);
BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD flags, DWORD_PTR context);
BOOL InternetCloseHandle(HINTERNET handle);
// The server's last response text (an FTP reply line).
BOOL InternetGetLastResponseInfo(DWORD* error, LPSTR buffer, DWORD* length);
