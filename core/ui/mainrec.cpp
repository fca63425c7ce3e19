// The main-window record and its accessors; see mainwin.h. Kept apart from
// the window procedures so that what only asks for the windows does not
// link the whole shell.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/mainrec_internal.h"

#include <cstdio>

#include "core/base/arrayutil.h"
#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/statevars.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/windbar.h"

namespace {
MainWindowRecord* gRecord = nullptr;
HINSTANCE gResourceModule = nullptr;
int32_t gScreenBits = 0;
}  // namespace

MainWindowRecord** appMainRecordHolder() {
    return &gRecord;
}
void appSetResourceModule(HINSTANCE module) {
    gResourceModule = module;
}
void appSetScreenBits(int32_t bits) {
    gScreenBits = bits;
}

HINSTANCE uiResGetModule() {
    return gResourceModule;
}

MainWindowRecord* appGetMainRecord() {
    return gRecord;
}
HWND uiAppGetMainWindow() {
    return gRecord ? gRecord->appWindow : nullptr;
}
HWND uiAppGetTopWindow() {
    return gRecord ? gRecord->topWindow : nullptr;
}
HWND appGetMenuBarWindow() {
    return gRecord ? windBarMenuWindow(gRecord->windowBar) : nullptr;
}
int32_t uiAppIsMaximized() {
    return gRecord && gRecord->maximized ? 1 : 0;
}
uint32_t uiAppGetMaximizedFlag() {
    return gRecord ? gRecord->maximized : 0;
}
int32_t uiAppIsFrameIconic() {
    return gRecord && gRecord->topWindow ? IsIconic(gRecord->topWindow) : 0;
}
int32_t appGetScreenBits() {
    return gRecord ? gScreenBits : 0;
}
void appGetTitleText(char* buffer, int32_t size) {
    if (!buffer || size < 1) return;
    buffer[0] = 0;
    if (gRecord) windBarGetTitle(gRecord->windowBar, buffer, size);
}
void appSetTitleText(const char* text) {
    if (gRecord) windBarSetTitle(gRecord->windowBar, text);
}
void appSetFrameTitle(const char* text) {
    if (gRecord && gRecord->topWindow) SetWindowText(gRecord->topWindow, text);
}
void appResetFrameTitle() {
    appSetFrameTitle("Voxlane3");
}
void appBeepIfIconic() {
    if (appIsFrameIconic()) MessageBeep(static_cast<UINT>(-1));
}

// The help files "vx3.hlp" and "vx3_tut.hlp" are not shipped and there is
// no help viewer: the help commands say which file they could not open.
namespace {
void showHelpFile(const char* name) {
    char path[kFsPathMax + 16];
    const char* dir = atomGetString(svGet(kStateProgramDir));
    if (fsJoinPath(dir ? dir : "", name, path) < 0) std::snprintf(path, sizeof path, "%s", name);
    char title[80], format[128];
    (void)resLoadString(kStrError, title, sizeof title);
    (void)resLoadString(kStrCannotOpen, format, sizeof format);
    (void)msgBoxInfoFmt(title, format, path);
}
}  // namespace

void appShowHelp() {
    showHelpFile("vx3.hlp");
}
void appShowTutorialHelp() {
    showHelpFile("vx3_tut.hlp");
}
