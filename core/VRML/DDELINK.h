// The link to web browsers over DDE, and the server through which a second
// start of the program hands its document to the running one.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

[[nodiscard]] int32_t ddeInit(const char* service, HINSTANCE instance);
int32_t ddeUninit();
int32_t ddeStartup();
void ddeShutdown();
// 1 when a running instance took the document named on the command line.
[[nodiscard]] int32_t ddeSendToRunningInstance(const char* commandLine, HINSTANCE instance);
[[nodiscard]] int32_t ddeOpenUrlInBrowser(const char* url, const char* target);
void ddeQueryUrlFile(const char* path);
