// Synchronous transfers through the system's internet library: FTP
// downloads and uploads and HTTP downloads, each with its own internet
// handle, progress on the status line and failures in message boxes; and
// the Publish tool, which uploads a chosen file to the FTP folder an
// anchor points to.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t kNetTransferBlock = 512;

[[nodiscard]] int32_t netFtpDownload(const char* host, const char* user, const char* password,
                                     const char* remotePath, const char* localFile,
                                     const char* url);
[[nodiscard]] int32_t netHttpDownload(const char* host, const char* path, const char* localFile,
                                      const char* url);
[[nodiscard]] int32_t netFtpUpload(const char* host, const char* user, const char* password,
                                   const char* remoteName, const char* localFile, const char* url);
[[nodiscard]] int32_t netOpenLocalFile(const char* path, const char* mode, FILE** out);
int32_t netCloseLocalFile(FILE* file);
[[nodiscard]] const char* netPathBaseName(const char* path);
void netReportInetError(uint32_t error, const char* url, const char* host, const char* path);
void netPublishToolActivate();
// A server on a port other than its service's is named "host:port" in
// the host the transfers are given (the buffer holds kUrlPartSize bytes).
void netHostWithPort(char* host, uint16_t port);
// The domain suffix whose "http:" URLs are fetched synchronously ("" for
// none): the ini key sync_http_domain of section "Browsers".
void netSyncHttpDomain(char* out, int32_t size);
