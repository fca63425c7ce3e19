// The core's program entry, exported by libvlxapi.so.
#pragma once

#include "platform/win32/win32.h"

extern "C" int WINAPI vlx_WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine,
                                  int showCmd);
