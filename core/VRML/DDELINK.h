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
// 0 success, 1 a string handle could not be made, 2 no server of that name
// answers the topic, 3 the transaction failed.
[[nodiscard]] int32_t ddeTransact(const char* service, UINT type, const char* topic,
                                  const char* item, char* answer, int32_t size);
[[nodiscard]] int32_t ddeBrowserRequest(UINT type, const char* topic, const char* item);
int32_t ddeEnsureBrowser();
int32_t ddeRegisterViewer();
int32_t ddeStartBrowser();
int32_t ddeLocateBrowser();
