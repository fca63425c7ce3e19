// The main windows (least form): see mainwin.h.
#include "core/ui/mainwin.h"

#include "core/ui/resource.h"

namespace {
HINSTANCE gResourceModule = nullptr;
}  // namespace

int32_t appRegisterWindowClasses(HINSTANCE instance) {
    gResourceModule = instance;
    return 1;
}

HINSTANCE resGetModule() {
    return gResourceModule;
}

HWND appGetMainWindow() {
    return nullptr;
}
HWND appGetTopWindow() {
    return nullptr;
}

void appGetTitleText(char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
}
