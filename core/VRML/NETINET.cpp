// Transfers through the internet library and the Publish tool. Holds:
// every transfer opens and closes its own handles on every path; a
// transfer that fails says why once and gives 0, and its caller goes on
// with what the local file holds or drops the cache entry.
#include "core/VRML/NETINET.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLINLN.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/view/sceneview.h"
#include "core/base/atom.h"
#include "core/base/io/stream.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/net/gunzip.h"
#include "core/net/url.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "platform/net/wininet.h"
#include "platform/win32/win32.h"

namespace {

// Moves whole files over FTP or HTTP with blocking WinINet calls, and runs the tool that uploads a
// picked file. A transfer opens a session and a connection through openConnection, then a file or
// request handle, copies block by block between it and a local file, and closes the handles again.
// The two downloads share receive for the copying. The publish tool turns a click on an anchored
// object into a directory link, asks for a local file and passes both to netFtpUpload.
constexpr const char* kAgent = "brenmoor";

// Opens the internet handle and the connection; both null on failure (it
// is reported).
bool openConnection(const char* host, const char* user, const char* password, DWORD service,
                    const char* url, const char* path, HINTERNET* session, HINTERNET* conn) {
    *session = *conn = nullptr;
    statusShowMessage(0);
    statusShowMessage(kStrStartingInternet);  // "Starting Internet Connection"
    *session = InternetOpen(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!*session) {
        netReportInetError(GetLastError(), url, host, path);
        return false;
    }
    statusShowMessageString(kStrContactingHost, host);
    // The user name and password are used for FTP only. An empty user name is passed as null,
    // which WinINet takes as an anonymous login.
    bool ftp = service == INTERNET_SERVICE_FTP;
    *conn = InternetConnect(*session, host, INTERNET_INVALID_PORT_NUMBER,
                            ftp && user && *user ? user : nullptr, ftp ? password : nullptr,
                            service, 0, 0);
    if (!*conn) {
        // The error is read before the session is closed, because closing could replace the last
        // error code.
        netReportInetError(GetLastError(), url, host, path);
        InternetCloseHandle(*session);
        *session = nullptr;
        return false;
    }
    return true;
}

// Closes from the inside out: file, then connection, then session. Null handles are skipped, so a
// transfer that failed halfway can pass what it has.
void closeAll(HINTERNET file, HINTERNET conn, HINTERNET session) {
    if (file) InternetCloseHandle(file);
    if (conn) InternetCloseHandle(conn);
    if (session) InternetCloseHandle(session);
    statusShowMessage(0);
}

// base is the message for bytes and base + 1 the one for Kbytes, so the two strings must stay
// neighbours. 2048 is shown in bytes, 4096 as 4 Kbytes.
void showProgress(uint32_t base, uint32_t total) {
    if (total <= 2048)
        statusShowMessageFloats(base, static_cast<float>(total), 0);
    else
        statusShowMessageFloats(base + 1, static_cast<float>(total / 1024), 0);
}

// Reads the open file into the local file; 1, or 0 after its box.
int32_t receive(HINTERNET file, const char* localFile, bool askAvailable) {
    FILE* out = nullptr;
    if (!netOpenLocalFile(localFile, "wb", &out)) {
        VRMLMessageText("Opening File", "Could open local file %s for writing.", localFile);
        return 0;
    }
    char buf[kNetTransferBlock];
    uint64_t total = 0;
    int32_t ok = 1;
    bool tooLarge = false;
    for (;;) {
        DWORD avail = 0;
        if (askAvailable && !InternetQueryDataAvailable(file, &avail, 0, 0)) break;
        DWORD got = 0;
        if (!InternetReadFile(file, buf, sizeof buf, &got)) {
            if (askAvailable) netReportInetError(GetLastError(), "", "", "");
            ok = 0;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        if (fwrite(buf, 1, got, out) != got) {
            VRMLMessageText("Writing to File", "Unable to write to local file %s", localFile);
            ok = 0;
            break;
        }
        total += got;
        // Tested after the write, so the file can pass the limit by up to one block before it is
        // deleted below.
        if (total > gzOutputLimit()) {
            // The limit of every download: what came so far goes.
            VRMLMessageText("Internet Error",
                            "%s is larger than the download limit of %.0f Kbytes.", localFile,
                            static_cast<double>(gzOutputLimit() / 1024));
            ok = 0;
            tooLarge = true;
            break;
        }
        showProgress(4049, static_cast<uint32_t>(total));
    }
    // fclose writes out what is still buffered, so a full disk may show only here; a failed close
    // therefore makes the transfer fail.
    if (!netCloseLocalFile(out)) ok = 0;
    // Done after the close. Only the over-limit case deletes the file; after the other failures it
    // is left to the caller.
    if (tooLarge) (void)unlink(localFile);
    return ok;
}

bool startsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Message 1 sets the tool up, 2 undoes its help text, cursor and disabled state, and 9 shows the
// link under the given point. Other messages are ignored, and the result is 0 for all.
int32_t publishEvent(ModelingTool*, int32_t message, int32_t x, int32_t y, intptr_t) {
    switch (message) {
        case 1:
            statusSetHelp(kStrPickPublishLink);  // "Pick a link to publish to."
            (void)svSet(kStatePublish, 1);
            (void)svDisable(kStatePublish, 1);
            cursorSetNamed(17);
            (void)svSet(kStateNavTools, 0);
            break;
        case 2:
            svEnable(kStatePublish, 1);
            statusSetHelp(0);
            cursorSetNamed(0);
            break;
        case 9: {
            if (svGet(kStateWorldMode) == kWorldBuild) break;
            char url[313] = "", desc[256] = "";
            int32_t point[2] = {x, y};
            // A negative result means no link at this point: the picking cursor and its prompt
            // come back, and the link field keeps its last value.
            if (viewPickHyperlink(viewMain(), point, url, sizeof url, desc, 9) < 0) {
                cursorSetNamed(17);
                statusSetHelp(kStrPickPublishLink);
                break;
            }
            uint16_t old = svGet(kStateLinkField);
            (void)svSet(kStateLinkField, atomIntern(url));
            // Released only after the field holds the new atom, so the field does not name a
            // released atom in between.
            if (old) atomRelease(old);
            // A description that merely repeats the URL, ignoring case, is not shown as help,
            // since the link field already has it.
            if (strcasecmp(desc, url) != 0) statusSetHelpText(desc);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Runs a whole publish from one click: find the link, check it, ask for a file, upload. The result
// is 0 whether it ends early, fails or succeeds.
int32_t publishMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    int32_t point[2] = {x, y};
    void* hit = viewPickByWalk(viewMain(), point);
    const UrlAnchor* anchor = nullptr;
    // The anchor may sit on a group above the object that was hit, so the search climbs the
    // parents and stops at the nearest one that has an anchor.
    for (void* o = hit; o && !anchor; o = nodeGetParent(o))
        anchor = static_cast<const UrlAnchor*>(VRMLObjectFirstAnchor(o));
    if (!anchor) return 0;
    // The link: the anchor's name, at most 256 characters.
    char link[257];
    size_t cut = strnlen(anchor->url, 256);
    memcpy(link, anchor->url, cut);
    link[cut] = 0;
    if (!startsWithNoCase(link, "ftp:")) {
        VRMLMessageBox(kStrPublishError, kStrLinkNotFtp, link);  // "Link must be an FTP URL."
        return 0;
    }
    size_t n = strlen(link);
    // The file's own name is appended to this path further down, so without the final slash the
    // two would run together.
    if (n == 0 || link[n - 1] != '/') {
        VRMLMessageBox(kStrPublishError, kStrLinkNotDirectory,
                       link);  // "Link must point to a directory."
        return 0;
    }
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 15, 1);
    snprintf(rec.title, sizeof rec.title, "Select File to Publish");
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    char chosen[1024];
    // The path is copied into a local buffer before the atom is handed to the state variable, so
    // the upload does not depend on how long the atom lives.
    snprintf(chosen, sizeof chosen, "%s", atomGetString(rec.chosen));
    stateSet(kStateChosenFile, rec.chosen);  // the dialog's reference
    char scheme[kUrlPartSize], user[kUrlPartSize], pass[kUrlPartSize], host[kUrlPartSize],
        path[kUrlPartSize];
    uint16_t port = 0;
    netSplitUrl(link, scheme, user, pass, host, &port, path);
    netHostWithPort(host, port);
    char remote[kUrlPartSize * 2];
    // The leading slash is dropped because netFtpUpload puts its own between host and name in the
    // URL it reports. A path of "/pub/" and a chosen "C:\w\a.wrl" give "pub/a.wrl".
    snprintf(remote, sizeof remote, "%s%s", path[0] == '/' ? path + 1 : path,
             netPathBaseName(chosen));
    (void)netFtpUpload(host, user, pass, remote, chosen, link);
    return 0;
}

const ModelingToolDesc kPublishTool = {141, publishMouse, publishEvent, 0};

}  // namespace

// Changes host in place; the buffer must hold kUrlPartSize characters. Ports 0, 21 and 80 add
// nothing, while 8021 turns "host" into "host:8021". A result that is too long is cut.
void netHostWithPort(char* host, uint16_t port) {
    if (port == 0 || port == 21 || port == 80) return;
    size_t n = strlen(host);
    snprintf(host + n, kUrlPartSize - n, ":%u", static_cast<unsigned>(port));
}

// Gives an empty string when the INI file has no such entry.
void netSyncHttpDomain(char* out, int32_t size) {
    (void)GetPrivateProfileString("Browsers", "sync_http_domain", "", out, static_cast<DWORD>(size),
                                  "BRENMOOR.INI");
}

// On failure *out is null and the result 0, so the caller has nothing to close.
int32_t netOpenLocalFile(const char* path, const char* mode, FILE** out) {
    *out = strmFopen(path, mode);
    return *out ? 1 : 0;
}

// Gives 0 for a null file as well as for a failed close. The file must not be used afterwards in
// either case.
int32_t netCloseLocalFile(FILE* file) {
    return file && fclose(file) == 0 ? 1 : 0;
}

// Points into path rather than copying, so the result lives only as long as path. Both kinds of
// slash count: "C:\w/a.wrl" gives "a.wrl", and a path that ends in a slash gives an empty string.
const char* netPathBaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// Takes the code as an argument so that callers can read GetLastError before they close handles.
// Depending on the error, the message names the host, the URL or just the number.
void netReportInetError(uint32_t error, const char* url, const char* host, const char*) {
    statusShowMessage(0);
    switch (error) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            VRMLMessageBox(kStrInternetError, kStrFtpServerNotFound, host);
            break;
        case ERROR_INTERNET_INCORRECT_PASSWORD:
        case ERROR_INTERNET_LOGIN_FAILURE:
            VRMLMessageBox(kStrInternetError, kStrBadPassword, url);
            break;
        case ERROR_INTERNET_EXTENDED_ERROR: {
            DWORD code = 0;
            char text[512];
            DWORD n = sizeof text;
            if (InternetGetLastResponseInfo(&code, text, &n))
                VRMLMessageBox(kStrInternetError, kStrCannotOpenUrl, url);
            break;
        }
        default:
            VRMLMessageText("Internet Error", "Unknown Internet Error (%d)",
                            static_cast<int>(error));
            break;
    }
}

int32_t netFtpDownload(const char* host, const char* user, const char* password,
                       const char* remotePath, const char* localFile, const char* url) {
    HINTERNET session = nullptr, conn = nullptr;
    if (!openConnection(host, user, password, INTERNET_SERVICE_FTP, url, remotePath, &session,
                        &conn))
        return 0;
    statusShowMessageString(kStrFetchingDocument, remotePath);
    HINTERNET file = FtpOpenFile(conn, remotePath, GENERIC_READ_INET, FTP_TRANSFER_TYPE_BINARY, 0);
    if (!file) {
        netReportInetError(GetLastError(), url, host, remotePath);
        closeAll(nullptr, conn, session);
        return 0;
    }
    int32_t ok = receive(file, localFile, false);
    closeAll(file, conn, session);
    return ok;
}

int32_t netHttpDownload(const char* host, const char* path, const char* localFile,
                        const char* url) {
    HINTERNET session = nullptr, conn = nullptr;
    if (!openConnection(host, nullptr, nullptr, INTERNET_SERVICE_HTTP, url, path, &session, &conn))
        return 0;
    statusShowMessageString(kStrFetchingDocument, path);
    // WinINet takes the accepted types as a list ended by a null pointer, so the last entry must
    // stay.
    LPCSTR types[] = {"text/*",        "image/*",   "audio/*", "video/*",
                      "application/*", "x-world/*", nullptr};
    // A null verb means GET. The flags make the library fetch from the server instead of its own
    // cache and keep the result out of that cache.
    HINTERNET req = HttpOpenRequest(conn, nullptr, path, nullptr, nullptr, types,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!req || !HttpSendRequest(req, nullptr, 0, nullptr, 0)) {
        netReportInetError(GetLastError(), url, host, path);
        // req may be null here, when the request could not even be opened; closeAll skips it then.
        closeAll(req, conn, session);
        return 0;
    }
    int32_t ok = receive(req, localFile, true);
    closeAll(req, conn, session);
    return ok;
}

int32_t netFtpUpload(const char* host, const char* user, const char* password,
                     const char* remoteName, const char* localFile, const char* url) {
    HINTERNET session = nullptr, conn = nullptr;
    if (!openConnection(host, user, password, INTERNET_SERVICE_FTP, url, remoteName, &session,
                        &conn))
        return 0;
    statusShowMessageString(kStrTransferringDocument, localFile);
    char where[kUrlPartSize * 3];
    // Used for the error messages only. It is built from host and remote name, so a user name or
    // password given separately does not appear in it.
    snprintf(where, sizeof where, "ftp://%s/%s", host, remoteName);
    HINTERNET file = FtpOpenFile(conn, remoteName, GENERIC_WRITE_INET, FTP_TRANSFER_TYPE_BINARY, 0);
    if (!file) {
        netReportInetError(GetLastError(), where, host, remoteName);
        closeAll(nullptr, conn, session);
        return 0;
    }
    FILE* in = nullptr;
    if (!netOpenLocalFile(localFile, "rb", &in)) {
        closeAll(file, conn, session);
        return 0;
    }
    char buf[kNetTransferBlock];
    uint32_t total = 0;
    int32_t ok = 1;
    for (;;) {
        size_t n = fread(buf, 1, sizeof buf, in);
        if (n == 0) break;
        DWORD written = 0;
        if (!InternetWriteFile(file, buf, static_cast<DWORD>(n), &written)) {
            netReportInetError(GetLastError(), where, host, remoteName);
            ok = 0;
            break;
        }
        total += static_cast<uint32_t>(n);
        showProgress(4051, total);
    }
    (void)netCloseLocalFile(in);
    // The upload itself happens as the file handle closes.
    if (!InternetCloseHandle(file)) {
        // Reported only if the loop succeeded; after a failed write a message has already been
        // shown.
        if (ok) netReportInetError(GetLastError(), where, host, remoteName);
        ok = 0;
    }
    // The file handle was closed above, so null is passed in its place to avoid closing it twice.
    closeAll(nullptr, conn, session);
    return ok;
}

void netPublishToolActivate() {
    (void)mtoolActivate(&kPublishTool);
}
