// The core's entry: says so when there is nowhere to show windows, else
// runs the program (start-up, message loop, stop) and returns its exit
// code.
#include "core/app/winmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/appmain.h"

namespace {
bool displayAvailable() {
    const char* headless = std::getenv("VOXLANE_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return true;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}
}  // namespace

extern "C" int WINAPI vlx_WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine,
                                  int showCmd) {
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "modeler: no display. Set DISPLAY to an X server, or VOXLANE_HEADLESS=1 to "
                     "run without a screen.\n");
        return 1;
    }
    return appMain(instance, prevInstance, cmdLine, showCmd);
}
