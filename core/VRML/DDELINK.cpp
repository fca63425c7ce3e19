// The DDE link to web browsers and to a running instance. Holds: the
// program serves "Brenmoor" (while handing a document over, a second start
// is "Zovaviz"); argument lists travel in the item string, texts in double
// quotes, so a name that holds a double quote is never sent; a browser
// that answers no DDE is started with the URL as one argument of its
// command line, never through a shell.
#include "core/VRML/DDELINK.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/app/appmain.h"
#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/privtemp.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/net/cache.h"
#include "core/net/url.h"
#include "platform/win32/dde/dde.h"

namespace {

constexpr const char* kIni = "BRENMOOR.INI";
constexpr const char* kNoBrowser = "nonexistent browser";
constexpr const char* kServiceMain = "Brenmoor";
constexpr const char* kServiceHandOver = "Zovaviz";
constexpr int32_t kAnswerSize = 1024;
// One hour: a peer that has connected but does not answer can hold ddeTransact that long before it
// returns 3.
constexpr DWORD kTimeoutMs = 3600000;

DWORD gInstance = 0;
HSZ gService = nullptr;
char gServiceName[16] = "";
// Non-zero once a browser has accepted the viewer registration; ddeEnsureBrowser then asks no more
// until something sets it back to 0.
int32_t gRegistered = 0;

// Without an entry the answer is kNoBrowser, the same text forgetBrowser writes, so callers
// compare with one value for both cases.
void browserPath(char* out, DWORD size) {
    (void)GetPrivateProfileString("Browsers", "html_browser", kNoBrowser, out, size, kIni);
}

void forgetBrowser() {
    (void)WritePrivateProfileString("Browsers", "html_browser", kNoBrowser, kIni);
}

// A command-line file name: leading and trailing blanks and one pair of
// quotes go.
void unquote(const char* in, char* out, size_t size) {
    while (*in == ' ') ++in;
    size_t n = strlen(in);
    while (n > 0 && in[n - 1] == ' ') --n;
    // The outer blanks are gone by now, so the quotes sit at the very ends, and blanks inside them
    // stay: "a b.wrl" gives a b.wrl. A lone quote has n of 1 and is kept.
    if (n >= 2 && in[0] == '"' && in[n - 1] == '"') {
        ++in;
        n -= 2;
    }
    if (n >= size) n = size - 1;
    memcpy(out, in, n);
    out[n] = 0;
}

bool quotable(const char* text) {
    return text && !strchr(text, '"');
}

// Copies the next argument of a list: quotes and commas are skipped, then
// the text up to the next quote (or the end). The characters consumed.
int32_t ddeNextArg(const char* list, char* out, size_t size) {
    // The list "a.wrl","b.wrl" gives a.wrl and returns 6, the opening quote plus five characters.
    // A call from there skips quote, comma and quote and gives b.wrl. An empty argument is skipped
    // along with its quotes, so it cannot hold a place in the list.
    const char* p = list;
    while (*p == '"' || *p == ',') ++p;
    size_t n = 0;
    while (p[n] && p[n] != '"') ++n;
    // A long argument is cut to fit out, but the return value still covers all of it, so the next
    // call starts in the right place.
    size_t k = n < size ? n : size - 1;
    memcpy(out, p, k);
    out[k] = 0;
    return static_cast<int32_t>((p - list) + n);
}

// A native scene (".scn", any case) goes to the scene loader, not the world
// reader.
bool isSceneFileName(const char* name) {
    const size_t n = strlen(name);
    return n > 4 && strcasecmp(name + n - 4, ".scn") == 0;
}

// Opens a scene handed over by a second start as File > Load does: the
// unsaved changes are asked about first.
void openScene(const char* path) {
    if (fileConfirmSceneChange() < 0) return;
    (void)fileLoadSceneFile(path);
}

HDDEDATA textData(const char* text, size_t size) {
    return DdeCreateDataHandle(gInstance, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(size), 0, nullptr, CF_TEXT, 0);
}

// Connections are accepted by topic. WWW_QueryViewer tells a browser which file to write a
// document to, and a WWW_ViewDocFile poke hands over a finished file. The arguments come in the
// item string; the data handle is not read.
HDDEDATA ddeCallback(UINT type, UINT, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    char topicText[64] = "", itemText[2048] = "";
    (void)DdeQueryString(gInstance, topic, topicText, sizeof topicText, CP_WINANSI);
    (void)DdeQueryString(gInstance, item, itemText, sizeof itemText, CP_WINANSI);
    switch (type) {
        case XTYP_CONNECT:
            return reinterpret_cast<HDDEDATA>(strcasecmp(topicText, "WWW_ViewDocCache") == 0 ||
                                              strcasecmp(topicText, "WWW_QueryViewer") == 0 ||
                                              strcasecmp(topicText, "WWW_ViewDocFile") == 0);
        case XTYP_REQUEST:
            if (strcasecmp(topicText, "WWW_ViewDocCache") == 0) {
                const char zero[4] = {0, 0, 0, 0};
                return textData(zero, sizeof zero);
            }
            if (strcasecmp(topicText, "WWW_QueryViewer") == 0) {
                char url[kAnswerSize];
                ddeNextArg(itemText, url, sizeof url);
                // The name is always one of ours, in a folder of ours: a
                // file the browser is to write there first goes. What the
                // peer sends only keys the cache entry.
                char* local = nullptr;
                char name[kAnswerSize] = "";
                if (VRMLTempFileName(url, 0, &local, nullptr) >= 0 && local) {
                    snprintf(name, sizeof name, "%s", local);
                    memFree(local);
                } else if (privtempPath("vrmltmp.wrl", name, sizeof name) < 0) {
                    name[0] = 0;
                }
                if (name[0]) (void)fsDelete(name);
                // The whole buffer is sent, 1024 bytes whatever the length of the name, so it
                // starts zero-filled to keep leftover stack bytes out of the answer.
                char answer[kAnswerSize] = "";
                snprintf(answer, sizeof answer, "%s", name);
                return textData(answer, sizeof answer);
            }
            return nullptr;
        case XTYP_POKE: {
            if (strcasecmp(topicText, "WWW_ViewDocFile") != 0) return nullptr;
            char file[kAnswerSize], url[kAnswerSize];
            int32_t used = ddeNextArg(itemText, file, sizeof file);
            ddeNextArg(itemText + used, url, sizeof url);
            snprintf(VRMLBrowse()->currentUrl, kVRMLUrlBufferSize, "%s", url);
            (void)VRMLCacheMarkComplete(file);
            if (!gRegistered) gRegistered = ddeRegisterViewer();
            if (HWND top = appGetTopWindow()) {
                BringWindowToTop(top);
                SetForegroundWindow(top);
            }
            // While another load is under way the file is not opened. The poke is acknowledged
            // either way, so the sender learns that it arrived, not that the file was loaded.
            if (!VRMLBrowse()->loading) {
                if (appIsTutorialFileName(file))
                    (void)tutorialPlay(file);
                else if (isSceneFileName(file))
                    openScene(file);
                else
                    (void)VRMLOpenURL(file);
            }
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
        }
        case XTYP_UNREGISTER: {
            char name[64] = "";
            (void)DdeQueryString(gInstance, item, name, sizeof name, CP_WINANSI);
            if (strcasecmp(name, "Netscape") == 0 || strcasecmp(name, "MOSAIC") == 0)
                gRegistered = 0;
            return nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace

// Holds one whole conversation: connect, one transaction, disconnect. 0 is success, 1 means DDE is
// not set up or a string handle failed, 2 that no server took the service and topic, 3 that the
// transaction gave no result. answer is written only by a successful request.
int32_t ddeTransact(const char* service, UINT type, const char* topic, const char* item,
                    char* answer, int32_t size) {
    if (!gInstance) return 1;
    HSZ s = DdeCreateStringHandle(gInstance, service, CP_WINANSI);
    HSZ t = DdeCreateStringHandle(gInstance, topic, CP_WINANSI);
    if (!s || !t) {
        DdeFreeStringHandle(gInstance, s);
        DdeFreeStringHandle(gInstance, t);
        return 1;
    }
    HCONV conv = DdeConnect(gInstance, s, t, nullptr);
    int32_t rc = 0;
    if (!conv) {
        rc = 2;
    } else {
        HSZ i = DdeCreateStringHandle(gInstance, item, CP_WINANSI);
        DWORD result = 0;
        HDDEDATA d =
            i ? DdeClientTransaction(nullptr, 0, conv, i, CF_TEXT, type, kTimeoutMs, &result)
              : nullptr;
        if (!i) {
            rc = 1;
        } else if (!d) {
            rc = 3;
        } else if (type == XTYP_REQUEST) {
            if (answer && size > 0) {
                DWORD n =
                    DdeGetData(d, reinterpret_cast<BYTE*>(answer), static_cast<DWORD>(size - 1), 0);
                answer[n] = 0;
            }
            // Only a request returns a data handle that has to be freed; for a poke d is just a
            // success flag.
            DdeFreeDataHandle(d);
        }
        DdeFreeStringHandle(gInstance, i);
        DdeDisconnect(conv);
    }
    DdeFreeStringHandle(gInstance, s);
    DdeFreeStringHandle(gInstance, t);
    return rc;
}

namespace {
// The browsers' services in turn: "Netscape", then "MOSAIC" when no
// "Netscape" answers. ddeTransact's code.
int32_t askBrowsers(UINT type, const char* topic, const char* item, char* answer, int32_t size) {
    int32_t rc = ddeTransact("Netscape", type, topic, item, answer, size);
    // Only code 2, no conversation, moves on to the second name. A first browser that connected
    // and then failed keeps its code, so the request is not repeated elsewhere.
    if (rc == 2) rc = ddeTransact("MOSAIC", type, topic, item, answer, size);
    return rc;
}
}  // namespace

int32_t ddeBrowserRequest(UINT type, const char* topic, const char* item) {
    bool open = strcmp(topic, "WWW_OpenURL") == 0 || strcmp(topic, "WWW_Activate") == 0;
    if (open && !gRegistered && !ddeEnsureBrowser()) return 0;
    char answer[kAnswerSize] = "";
    bool query = strcmp(topic, "WWW_QueryURLFile") == 0;
    int32_t rc = askBrowsers(type, topic, item, query ? answer : nullptr, sizeof answer);
    if (rc == 0 && query) ddeNextArg(answer, VRMLBrowse()->currentUrl, kVRMLUrlBufferSize);
    // A browser took the conversation but gave no result. The user is told and the configured path
    // is dropped, so the next ddeStartBrowser asks for a program. A failed query stays silent.
    if (rc == 3 && !query) {
        char path[1024];
        browserPath(path, sizeof path);
        VRMLMessageBox(kStrHtmlInterfaceError, kStrBrowserNotAnswering, path);
        forgetBrowser();
    }
    return rc == 0 ? 1 : 0;
}

int32_t ddeInit(const char* service, HINSTANCE) {
    if (DdeInitialize(&gInstance, ddeCallback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
        gInstance = 0;
        return 0;
    }
    snprintf(gServiceName, sizeof gServiceName, "%s", service);
    gService = DdeCreateStringHandle(gInstance, service, CP_WINANSI);
    // A 0 from here leaves gInstance set, so ddeUninit is still needed to release it.
    if (!gService || !DdeNameService(gInstance, gService, nullptr, DNS_REGISTER)) return 0;
    return 1;
}

int32_t ddeUninit() {
    if (!gInstance) return 0;
    // The service name and its string handle belong to the DDE instance, so both go before
    // DdeUninitialize.
    if (gService) {
        (void)DdeNameService(gInstance, gService, nullptr, DNS_UNREGISTER);
        DdeFreeStringHandle(gInstance, gService);
    }
    gService = nullptr;
    BOOL ok = DdeUninitialize(gInstance);
    gInstance = 0;
    return ok ? 1 : 0;
}

int32_t ddeRegisterViewer() {
    char item[128];
    snprintf(item, sizeof item, "\"%s\",\"x-world/x-vrml\",6", gServiceName);
    // The first type decides the result; the second is offered only once the first was accepted,
    // and its outcome is ignored. ddeInit has to run before, as the item carries gServiceName:
    // "Brenmoor","x-world/x-vrml",6 for the main service.
    if (askBrowsers(XTYP_REQUEST, "WWW_RegisterViewer", item, nullptr, 0) != 0) return 0;
    snprintf(item, sizeof item, "\"%s\",\"application/x-gzip\",6", gServiceName);
    (void)askBrowsers(XTYP_REQUEST, "WWW_RegisterViewer", item, nullptr, 0);
    return 1;
}

int32_t ddeStartup() {
    if (!ddeInit(kServiceMain, nullptr)) return 0;
    // A 0 here only means that no browser took the registration; the service itself stays up and
    // can still receive documents from a second start.
    gRegistered = ddeRegisterViewer();
    return gRegistered;
}

void ddeShutdown() {
    // Has to come before ddeUninit, which clears gInstance and so makes every further transaction
    // fail.
    if (gRegistered) {
        char item[128];
        snprintf(item, sizeof item, "\"%s\",\"x-world/x-vrml\"", gServiceName);
        (void)askBrowsers(XTYP_REQUEST, "WWW_UnRegisterViewer", item, nullptr, 0);
        snprintf(item, sizeof item, "\"%s\",\"application/x-gzip\"", gServiceName);
        (void)askBrowsers(XTYP_REQUEST, "WWW_UnRegisterViewer", item, nullptr, 0);
    }
    gRegistered = 0;
    (void)ddeUninit();
}

int32_t ddeEnsureBrowser() {
    if (gRegistered) return 1;
    gRegistered = ddeRegisterViewer();
    return gRegistered;
}

int32_t ddeLocateBrowser() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 13, 1);
    snprintf(rec.title, sizeof rec.title, "Locate HTML Browser");
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    char path[1024];
    snprintf(path, sizeof path, "%s", atomGetString(rec.chosen));
    atomRelease(rec.chosen);
    // As with WinExec, a value above 31 means the program started. The path is saved only after
    // that, so one that cannot run does not become the configured browser.
    if (WinExecArgument(path, "", SW_SHOWMAXIMIZED) <= 31) {
        VRMLMessageBox(kStrHtmlInterfaceError, kStrCannotRunBrowser,
                       path);  // "Could not execute specified HTML browser %s"
        return 0;
    }
    (void)WritePrivateProfileString("Browsers", "html_browser", path, kIni);
    return 1;
}

int32_t ddeStartBrowser() {
    char path[1024];
    browserPath(path, sizeof path);
    if (strcmp(path, kNoBrowser) == 0) return ddeLocateBrowser();
    // A configured program that no longer starts leads to the same file dialog as having none.
    if (WinExecArgument(path, "", SW_SHOWMAXIMIZED) <= 31) return ddeLocateBrowser();
    return 1;
}

int32_t ddeOpenUrlInBrowser(const char* url, const char* target) {
    if (!url || !*url) return 0;
    if (quotable(url) && quotable(target)) {
        char item[kAnswerSize + 64];
        snprintf(item, sizeof item, "\"%s\",%s%s%s,0xFFFFFFFF,0,,,,", url, target ? "\"" : "",
                 target ? target : "", target ? "\"" : "");
        int32_t rc = askBrowsers(XTYP_REQUEST, "WWW_OpenURL", item, nullptr, 0);
        if (rc == 0)
            return askBrowsers(XTYP_REQUEST, "WWW_Activate", "0xFFFFFFFF,0x0", nullptr, 0) == 0;
        // Only 2, no browser reached, goes on to start a program. With 1 or 3 the call gives up
        // and drops the registration, so that the next attempt registers again.
        if (rc != 2) {
            gRegistered = 0;
            return 0;
        }
    }
    // No browser answers DDE: the configured one, else the desktop's, is
    // started with the URL as its one argument.
    char path[1024];
    browserPath(path, sizeof path);
    const char* program = strcmp(path, kNoBrowser) == 0 || !path[0] ? "xdg-open" : path;
    if (WinExecArgument(program, url, SW_SHOWMAXIMIZED) > 31) return 1;
    VRMLMessageBox(kStrHtmlInterfaceError, kStrCannotRunBrowser, program);
    return 0;
}

void ddeQueryUrlFile(const char* path) {
    if (!gRegistered || !path || !VRMLIsLocalPath(path) || !quotable(path)) return;
    (void)ddeBrowserRequest(XTYP_REQUEST, "WWW_QueryURLFile", path);
}

// Hands a document to a running instance and returns 1 when that instance acknowledged it. This
// process takes the second service name, so "Brenmoor" means the other one. currentUrl serves as
// scratch space and is empty again at the end.
int32_t ddeSendToRunningInstance(const char* commandLine, HINSTANCE instance) {
    char file[1024];
    unquote(commandLine ? commandLine : "", file, sizeof file);
    if (!file[0]) return 0;
    // The running instance may have another working folder.
    char full[4096];
    // realpath also fails for a file that does not exist, so such a name is not handed over and
    // the result is 0.
    if (!realpath(file, full)) return 0;
    if (!quotable(full) || !ddeInit(kServiceHandOver, instance)) {
        (void)ddeUninit();
        return 0;
    }
    gRegistered = ddeRegisterViewer();
    VRMLBrowseState* b = VRMLBrowse();
    b->currentUrl[0] = 0;
    ddeQueryUrlFile(full);
    // No browser supplied a URL, so one is made from the path. The check keeps 16 bytes beyond the
    // path free in currentUrl.
    if (!b->currentUrl[0] && strlen(full) + 16 < sizeof b->currentUrl)
        netMakeFileUrl(full, b->currentUrl);
    int32_t ok = 0;
    if (quotable(b->currentUrl)) {
        char item[sizeof full + kVRMLUrlBufferSize + 64];
        // The receiver's ddeCallback reads the first argument as the file and the second as its
        // URL, so their order must stay.
        snprintf(item, sizeof item, "\"%s\",\"%s\",\"x-world/x-vrml\",-1", full, b->currentUrl);
        ok = ddeTransact(kServiceMain, XTYP_POKE, "WWW_ViewDocFile", item, nullptr, 0) == 0;
    }
    b->currentUrl[0] = 0;
    gRegistered = 0;
    (void)ddeUninit();
    return ok;
}
