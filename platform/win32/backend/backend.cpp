// Chooses the back end once: headless when VOXLANE_HEADLESS=1, else X11
// when DISPLAY is set and can be opened; null otherwise (the program then
// says that it needs a display).
#include "platform/win32/backend/backend.h"

#include <cstdlib>
#include <cstring>

namespace {
const DisplayBackend* gCurrent = nullptr;
bool gTried = false;
int32_t gWidth = 1280, gHeight = 1024;
}  // namespace

void backendScreenSize(int32_t* width, int32_t* height) {
    backendCurrent();
    *width = gWidth;
    *height = gHeight;
}

const DisplayBackend* backendCurrent() {
    if (gTried) return gCurrent;
    gTried = true;
    int32_t w = 0, h = 0;
    const char* headless = getenv("VOXLANE_HEADLESS");
    if (headless && strcmp(headless, "1") == 0) {
        gCurrent = backendHeadless();
    } else if (getenv("DISPLAY") && *getenv("DISPLAY")) {
        gCurrent = backendX11();
    }
    if (gCurrent && gCurrent->open(&w, &h) < 0) gCurrent = nullptr;
    if (gCurrent && w > 0 && h > 0) {
        gWidth = w;
        gHeight = h;
    }
    return gCurrent;
}

bool userDisplayAvailable() {
    return backendCurrent() != nullptr;
}
