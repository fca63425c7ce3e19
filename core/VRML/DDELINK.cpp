// The link to web browsers. A document the world browser does not read is
// handed to the browser of the ini key html_browser (section "Browsers" of
// "BRENMOOR.INI"), else to xdg-open, as one argument of its command line,
// never through a shell.
#include "core/VRML/DDELINK.h"

#include <cstring>

#include "core/VRML/VRMLFILE.h"

namespace {

constexpr const char* kIni = "BRENMOOR.INI";
constexpr const char* kNoBrowser = "nonexistent browser";

void browserPath(char* out, DWORD size) {
    (void)GetPrivateProfileString("Browsers", "html_browser", kNoBrowser, out, size, kIni);
}

}  // namespace

int32_t ddeInit(const char*, HINSTANCE) {
    return 0;
}

int32_t ddeUninit() {
    return 0;
}

int32_t ddeStartup() {
    return 0;
}

void ddeShutdown() {}

int32_t ddeSendToRunningInstance(const char*, HINSTANCE) {
    return 0;
}

void ddeQueryUrlFile(const char*) {}

int32_t ddeOpenUrlInBrowser(const char* url, const char*) {
    if (!url || !*url) return 0;
    char path[1024];
    browserPath(path, sizeof path);
    const char* program = strcmp(path, kNoBrowser) == 0 || !path[0] ? "xdg-open" : path;
    if (WinExecArgument(program, url, SW_SHOWMAXIMIZED) > 31) return 1;
    VRMLMessageBox(5025, 5139, program);  // "Could not execute specified HTML browser %s"
    return 0;
}
