// The world browser's own HTTP/1.0 client on Winsock in asynchronous mode:
// the host look-up and every socket event arrive as window messages to the
// application window. Each download sends a HEAD request for the status
// and length, then a GET on a second connection whose body fills the
// waiting reader's temporary file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct VRMLReader;

inline constexpr UINT kNetMsgHostLookedUp = 5024;
inline constexpr UINT kNetMsgSocketEvent = 5025;
inline constexpr int32_t kNetDownloadSlots = 64;
inline constexpr int32_t kNetHeaderSize = 512;
// A server that sends nothing for this long ends its download (seconds).
inline constexpr int32_t kNetDefaultIdleSeconds = 30;

[[nodiscard]] int32_t start_winsock_use();
int32_t stop_winsock_use();
// 0, or -1 when the download cannot begin (a box says why where the
// system has one).
[[nodiscard]] int32_t netStartDownload(const char* url, VRMLReader* reader);
void HandleWinsockMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void netDownloadTableClear();
void netDownloadsFreeAll();
void netAbortDownloads();
void netHttpStatusText(int32_t code, const char* host, const char* path, const char* header);
// The number of downloads in the table (tests and diagnosis).
[[nodiscard]] int32_t netDownloadCount();
// The idle limit in seconds (0: the default).
void netSetIdleSeconds(int32_t seconds);
