// The core's entry: keeps the launcher's instance as the resource module and
// runs the program. Until the shell's start-up and message loop exist, it
// checks that there is somewhere to show windows and returns.
#include "core/app/winmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
HINSTANCE gResourceModule = nullptr;

bool displayAvailable() {
    const char* headless = std::getenv("VOXLANE_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return true;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}
}  // namespace

extern "C" int WINAPI vlx_WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine,
                                  int showCmd) {
    (void)prevInstance;
    (void)cmdLine;
    (void)showCmd;
    gResourceModule = instance;
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "modeler: no display. Set DISPLAY to an X server, or VOXLANE_HEADLESS=1 to "
                     "run without a screen.\n");
        return 1;
    }
    return 0;
}
