// The HTTP/1.0 client. Holds: a download is found by its look-up handle or
// its socket and lives in one slot of the table from its start until it
// completes or fails; the header text never exceeds its buffer (a longer
// response fails); a body is written up to its announced length and never
// beyond the download limit; a download ends on completion, on a failure,
// on a stop, or when the server sends nothing for the idle limit. Each
// failure says once what failed and removes what was written; an inline's
// or a texture's ends that document alone, any other abandons all
// downloads and unwinds the reader stack, so no half-read document is ever
// parsed.
#include "core/VRML/NETHTTP.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/net/cache.h"
#include "core/net/gunzip.h"
#include "core/net/url.h"
#include "platform/net/winsock.h"

namespace {

// Drives a download as a state machine run by window messages. netStartDownload fills a record,
// puts it in gTable and starts a host look-up; HandleWinsockMsg then finds the record by handle or
// socket and connects, sends, reads or finishes. The first round sends HEAD and gathers the header
// until the server closes; netFinishDownload checks it and starts a second round, from the look-up
// on, that sends GET and writes the body to the reader's stream. When the body ends, the record is
// freed and the reader on top of the stack is resumed. The records share one idle timer.
struct NetFile {
    // Borrowed, not owned: freeing a record leaves the reader alone. The body goes to its
    // downloadStream and localFile, so the reader must outlive the record.
    VRMLReader* reader;
    // INVALID_SOCKET while there is no connection, as before the first connect and between the
    // HEAD and the GET.
    SOCKET socket;
    // Holds the reply to the HEAD only, kept zero-terminated so that it can be parsed as a string.
    char header[kNetHeaderSize];
    // Body bytes accepted during the GET; header bytes are counted in headerLength instead.
    int64_t received;
    // The announced body length, or 0 when the server gave none; with 0 the body ends when the
    // server closes.
    int64_t expected;
    HANDLE lookup;
    // Winsock writes the HOSTENT and the data it points to in here while the look-up runs, so the
    // record must stay at its address until the look-up has ended or is cancelled.
    char hostEntry[MAXGETHOSTSTRUCT];
    int32_t phase;  // 0 HEAD, 1 GET
    char scheme[kUrlPartSize], user[kUrlPartSize], password[kUrlPartSize], host[kUrlPartSize],
        path[kUrlPartSize];
    // In host byte order; do_async_connect converts it with htons.
    uint16_t port;
    // Ours besides: the header's length, whether the request went out, and
    // the timer ticks since the server last sent anything.
    int32_t headerLength;
    int32_t sent;
    int32_t idleTicks;
    // 1 when host and port name the proxy and path holds the whole URL. After the start it only
    // chooses the status text.
    int32_t proxy;
};

// An empty slot is null. The table owns its records, which leave it through removeRecord or
// netDownloadsFreeAll.
NetFile* gTable[kNetDownloadSlots];
int32_t gIdleSeconds = kNetDefaultIdleSeconds;
UINT_PTR gIdleTimer = 0;

void idleTick(HWND, UINT, UINT_PTR, DWORD);

// Starts the timer unless it already runs. It ticks every 1000 ms, so a tick count can be compared
// directly with a limit in seconds.
void ensureIdleTimer() {
    if (!gIdleTimer) gIdleTimer = SetTimer(nullptr, 0, 1000, idleTick);
}

// Call it after clearing a slot. The timer goes only with the last record, since the remaining
// ones still need their ticks.
void stopIdleTimerIfEmpty() {
    for (NetFile* f : gTable)
        if (f) return;
    if (gIdleTimer) KillTimer(nullptr, gIdleTimer);
    gIdleTimer = 0;
}

// Null means the download is gone. A message already queued can still arrive after its record was
// freed, so callers must expect this.
NetFile* byLookup(HANDLE h) {
    for (NetFile* f : gTable)
        if (f && f->lookup == h) return f;
    return nullptr;
}

NetFile* bySocket(SOCKET s) {
    for (NetFile* f : gTable)
        if (f && f->socket == s) return f;
    return nullptr;
}

// May be called more than once: the INVALID_SOCKET stored here makes a second call do nothing.
void closeSocket(NetFile* f) {
    if (f->socket != INVALID_SOCKET) closesocket(f->socket);
    f->socket = INVALID_SOCKET;
}

// Clears the slot before freeing, so no search can return a dangling pointer. The timer check
// comes last because it needs the cleared slot. f must not be used afterwards.
void removeRecord(NetFile* f) {
    for (NetFile*& slot : gTable)
        if (slot == f) slot = nullptr;
    closeSocket(f);
    memFree(f);
    stopIdleTimerIfEmpty();
}

// Loads the title on the first call and keeps it in a static buffer, which the caller must not
// free. If the buffer is still empty, the next call tries again.
const char* communicationTitle() {
    static char title[80] = "";
    if (!title[0]) (void)resLoadString(kStrCommunicationError, title, sizeof title);
    return title;
}

void restartWinsock() {
    (void)stop_winsock_use();
    (void)start_winsock_use();
}

// The reporters of one call each: codes without a message only go to the
// trace hook.
void reportLookup(int32_t err, const char* host) {
    switch (err) {
        case WSAENETDOWN:
            VRMLMessageBox(kStrCommunicationError, kStrNetworkNotReady);
            break;
        case WSAHOST_NOT_FOUND:
            VRMLMessageBox(kStrHostLookupError, kStrUnknownHost, host);  // "Unknown host: %s"
            break;
        case WSATRY_AGAIN:
            VRMLMessageBox(kStrCommunicationError, kStrServerNotFound, host);
            break;
        // An interrupted call restarts Winsock and then falls through, so the user still sees the
        // message with the error number.
        case WSAEINTR:
            restartWinsock();
            [[fallthrough]];
        default:
            VRMLMessageText(communicationTitle(), "Looking up host %s failed (error %d).", host,
                            err);
            break;
    }
}

// Serves both a connect call that fails at once and a failure that arrives later with FD_CONNECT.
void reportConnect(int32_t err, const char* host) {
    switch (err) {
        case WSAENETDOWN:
            VRMLMessageBox(kStrCommunicationError, kStrNetworkNotReady);
            break;
        case WSAENETUNREACH:
            VRMLMessageBox(kStrCommunicationError, kStrNetworkUnreachable);
            break;
        case WSAETIMEDOUT:
            VRMLMessageBox(kStrCommunicationError, kStrConnectTimedOut, host);
            break;
        case WSAECONNREFUSED:
            VRMLMessageBox(kStrCommunicationError, kStrConnectionRefused, host);
            break;
        case WSAEINTR:
            restartWinsock();
            [[fallthrough]];
        default:
            VRMLMessageText(communicationTitle(), "Connecting to host %s failed (error %d).", host,
                            err);
            break;
    }
}

void reportSendRecv(int32_t err, const char* host) {
    if (err == WSAENETDOWN) return VRMLMessageBox(kStrCommunicationError, kStrNetworkNotReady);
    if (err == WSAEINTR) restartWinsock();
    VRMLMessageText(communicationTitle(), "The connection to host %s failed (error %d).", host,
                    err);
}

// Used for both rounds. Success only means that the look-up was started: the answer comes as
// kNetMsgHostLookedUp with the handle stored here. Without a handle no message will follow, so the
// caller must end the download on -1.
int32_t do_async_gethostbyname(NetFile* f) {
    statusShowMessageString(f->proxy ? kStrLookingUpProxy : kStrLookingUpHost, f->host);
    f->lookup = WSAAsyncGetHostByName(appGetMainWindow(), kNetMsgHostLookedUp, f->host,
                                      f->hostEntry, sizeof f->hostEntry);
    return f->lookup ? 0 : -1;
}

int32_t do_async_connect(HANDLE lookup) {
    NetFile* f = byLookup(lookup);
    if (!f) return 0;
    statusShowMessageString(f->proxy ? kStrContactingProxy : kStrContactingHost, f->host);
    const auto* h = reinterpret_cast<const HOSTENT*>(f->hostEntry);
    // A look-up can succeed and still give no address. Only the first address of the list is
    // tried.
    if (!h->h_addr_list || !h->h_addr_list[0]) {
        VRMLMessageBox(kStrCommunicationError, kStrServerNotFound,
                       f->host);  // "Unable to locate server (%s)."
        return -1;
    }
    SOCKET s = socket(h->h_addrtype, SOCK_STREAM_WS, 0);
    if (s == INVALID_SOCKET) {
        reportSendRecv(WSAGetLastError(), f->host);
        return -1;
    }
    // Stored before connecting, so that socket events find the record and a failure below still
    // gets the socket closed with the record.
    f->socket = s;
    // The GET goes out on a new socket in the same record; without this reset the flag left by the
    // HEAD would hold it back.
    f->sent = 0;
    SOCKADDR_IN a = {};
    a.sin_family = h->h_addrtype;
    a.sin_port = htons(f->port);
    // The address is already in network byte order, so its four bytes are copied as they stand,
    // unlike the port.
    std::memcpy(&a.sin_addr.s_addr, h->h_addr_list[0], 4);
    (void)WSAAsyncSelect(s, appGetMainWindow(), kNetMsgSocketEvent,
                         FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    // WSAAsyncSelect has made the socket non-blocking, so connect normally returns WSAEWOULDBLOCK.
    // That means the attempt is under way and FD_CONNECT will bring its result; other codes are
    // real failures.
    if (connect(s, reinterpret_cast<const SOCKADDR*>(&a), sizeof a) == SOCKET_ERROR) {
        int32_t err = WSAGetLastError();
        if (err != WSAEWOULDBLOCK) {
            reportConnect(err, f->host);
            return -1;
        }
    }
    return 0;
}

int32_t do_async_send(SOCKET s) {
    NetFile* f = bySocket(s);
    // FD_WRITE can arrive again after the request went out; the flag keeps it from being sent
    // twice.
    if (!f || f->sent) return 0;
    // The GET is a request line without a version, so the body comes back
    // without headers; the empty line after it lets a server that reads
    // headers after every request line answer at once.
    char request[256];
    int n = f->phase == 0
                ? snprintf(request, sizeof request, "HEAD %s %s\r\n\r\n", f->path, "HTTP/1.0")
                : snprintf(request, sizeof request, "GET %s\r\n\r\n", f->path);
    // A cut-off request would ask for another document, so it is refused. The HEAD adds 18
    // characters to the path: 237 give 255 and fit with the terminating zero, 238 do not.
    if (n < 0 || n >= static_cast<int>(sizeof request)) {
        VRMLMessageText("URL Failure", "The path %s is too long to ask host %s for.", f->path,
                        f->host);
        return -1;
    }
    if (f->phase == 1) statusShowMessageString(kStrFetchingDocument, f->path);
    if (send(s, request, n, 0) == SOCKET_ERROR) {
        int32_t err = WSAGetLastError();
        // sent stays 0 here, so the next FD_WRITE tries the same request again.
        if (err == WSAEWOULDBLOCK) return 0;
        reportSendRecv(err, f->host);
        return -1;
    }
    f->sent = 1;
    return 0;
}

// The announced length, when there is one, chooses the unit, not the amount received. Kbytes are
// whole and rounded down: 5000 of 10000 bytes shows as 4 of 9.
void showBodyProgress(const NetFile* f) {
    float got = static_cast<float>(f->received);
    float kgot = static_cast<float>(f->received / 1024);
    if (f->expected <= 0) {
        if (f->received > 2048)
            statusShowMessageFloats(kStrGotKbytes, kgot, 0);
        else
            statusShowMessageFloats(kStrGotBytes, got, 0);
    } else if (f->expected <= 2048) {
        statusShowMessageFloats(kStrGotBytesOf, got, static_cast<float>(f->expected));
    } else {
        statusShowMessageFloats(kStrGotKbytesOf, kgot, static_cast<float>(f->expected / 1024));
    }
}

// 0, 1 when the body is complete and its record gone, or a failure.
int32_t netFinishDownload(SOCKET s);

// A document above the download limit (the limit of compressed worlds).
void tooLarge(const NetFile* f) {
    VRMLMessageText(communicationTitle(),
                    "%s on host (%s) is larger than the download limit of %.0f Kbytes.", f->path,
                    f->host, static_cast<double>(gzOutputLimit() / 1024));
}

// Reads at most 512 bytes per call. Winsock posts FD_READ again while data is left, so one read
// per event is enough; the FD_CLOSE branch loops instead.
int32_t do_async_recv(SOCKET s) {
    NetFile* f = bySocket(s);
    if (!f) return 0;
    char buf[512];
    int n = recv(s, buf, sizeof buf, 0);
    if (n == SOCKET_ERROR) {
        int32_t err = WSAGetLastError();
        if (err == WSAEWOULDBLOCK) return 0;
        reportSendRecv(err, f->host);
        return -1;
    }
    // Zero bytes means that the server has closed its side; finishing is left to the FD_CLOSE
    // branch.
    if (n <= 0) return 0;
    f->idleTicks = 0;
    if (f->phase == 0) {
        // One byte is kept for the terminating zero: with 400 bytes held, 111 more fit and put the
        // zero at index 511, while 112 more fail.
        if (f->headerLength + n >= kNetHeaderSize) {
            VRMLMessageText(communicationTitle(),
                            "Host (%s) answered %s with a header too long to read.", f->host,
                            f->path);
            return -1;
        }
        std::memcpy(f->header + f->headerLength, buf, static_cast<size_t>(n));
        f->headerLength += n;
        f->header[f->headerLength] = 0;
        return 0;
    }
    int64_t keep = n;
    // Bytes past the announced length are dropped: with 900 of 1000 received, a read of 512 keeps
    // 100.
    if (f->expected > 0 && f->received + keep > f->expected) keep = f->expected - f->received;
    // Tested before the write, and needed besides the test in netParseHeader, which can only judge
    // a length that the server announced.
    if (f->received + keep > static_cast<int64_t>(gzOutputLimit())) {
        tooLarge(f);
        return -1;
    }
    f->received += keep;
    int32_t rc =
        keep > 0 ? strmWrite(f->reader->downloadStream, buf, static_cast<int32_t>(keep)) : 0;
    if (rc == errNoSpace) {
        VRMLMessageBox(kStrError, kStrOutOfSpace);  // "Out of space writing to device."
        return errNoSpace;
    }
    showBodyProgress(f);
    // With a known length the download ends here without waiting for the server to close. After a
    // result of 1 the record is freed, so f must not be touched.
    if (f->expected > 0 && f->received >= f->expected) return netFinishDownload(s);
    return 0;
}

// The digits after a label (and after any non-digits), or -1; a number
// beyond 2^62 reads as 2^62.
int64_t numberAfter(const char* text, const char* label) {
    size_t n = strlen(label);
    for (const char* p = text; *p; ++p) {
        // The label may begin anywhere in the text and its case is ignored. The first match
        // decides: a line end before any digit gives -1 and no later match is tried.
        if (strncasecmp(p, label, n) != 0) continue;
        p += n;
        while (*p && (*p < '0' || *p > '9') && *p != '\r' && *p != '\n') ++p;
        if (*p < '0' || *p > '9') return -1;
        int64_t v = 0;
        // Up to 2^58, ten times the value plus nine stays below 2^62, so the sum cannot overflow.
        // Beyond that the value is set to 2^62 and stays there for the remaining digits.
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v > (int64_t{1} << 58) ? int64_t{1} << 62 : v * 10 + (*p - '0');
        return v;
    }
    return -1;
}

// Gives 0 to go on with the GET, or -1 once a message has been shown. A status of 300 or more ends
// the download; a redirect is reported with its new address but not followed.
int32_t netParseHeader(NetFile* f) {
    f->expected = 0;
    const char* version = nullptr;
    // The status line carries "HTTP/1.0"; a server that answers "HTTP/1.1"
    // is read the same way.
    for (const char* p = f->header; *p && !version; ++p)
        if (strncasecmp(p, "HTTP/1.0", 8) == 0 || strncasecmp(p, "HTTP/1.1", 8) == 0) version = p;
    if (!version) {
        VRMLMessageText(communicationTitle(), "Host (%s) gave no HTTP reply for %s.", f->host,
                        f->path);
        return -1;
    }
    const char* p = version + 9;
    while (*p && (*p < '0' || *p > '9') && *p != '\r' && *p != '\n') ++p;
    int32_t code = 0;
    // At most four digits are taken, which keeps code far from overflow: "404 Not Found" goes
    // through 4 and 40 to 404.
    for (int k = 0; k < 4 && *p >= '0' && *p <= '9'; ++k, ++p) code = code * 10 + (*p - '0');
    if (code <= 0) {
        VRMLMessageText(communicationTitle(), "Host (%s) gave no HTTP status for %s.", f->host,
                        f->path);
        return -1;
    }
    if (code < 300) {
        int64_t length = numberAfter(f->header, "Content-length: ");
        // A missing length (-1) and a length of zero both become 0, which the later steps read as
        // unknown.
        f->expected = length > 0 ? length : 0;
        // Refusing here saves a second connection for a body that would be stopped at the limit.
        if (f->expected > static_cast<int64_t>(gzOutputLimit())) {
            tooLarge(f);
            return -1;
        }
        return 0;
    }
    netHttpStatusText(code, f->host, f->path, f->header);
    VRMLCacheReset();
    statusShowMessage(0);
    return -1;
}

void continueReader(VRMLReader* reader) {
    VRMLReaderStackEntry* top = VRMLReaderStackTop();
    // Only the reader on top of the stack is resumed; for another one nothing is called here.
    if (!top || top->reader != reader) return;
    // kind tells what the reader is for: 0 the world itself, 1 an inline, 2 a texture. The
    // argument 0 reports success, where downloadFailed passes -1.
    switch (top->kind) {
        case 0:
            VRMLAsyncFinishToplevel(0);
            break;
        case 1:
            VRMLAsyncFinishInline(0);
            break;
        case 2:
            VRMLAsyncFinishTexture2(0);
            break;
        default:
            break;
    }
}

// Runs twice in a download that succeeds: after the HEAD it starts the second round, after the GET
// it closes the file and hands over to the reader.
int32_t netFinishDownload(SOCKET s) {
    NetFile* f = bySocket(s);
    if (!f) return 0;
    if (f->phase == 0) {
        if (netParseHeader(f) < 0) return -1;
        // The record is reused for the GET. do_async_send picks the request by phase, so this must
        // change before the new connection is up, and the old socket must be closed before a new
        // one overwrites it.
        f->phase = 1;
        f->received = 0;
        f->lookup = nullptr;
        std::memset(f->hostEntry, 0, sizeof f->hostEntry);
        closeSocket(f);
        return do_async_gethostbyname(f);
    }
    // Taken out of the record now, because the record is freed before the reader is resumed.
    VRMLReader* reader = f->reader;
    (void)strmCloseAndClear(&reader->downloadStream);
    statusShowMessage(0);
    if (f->expected > 0 && f->received < f->expected) {
        // The server closed before the announced length: the document is
        // incomplete and is not read.
        char title[80] = "";
        (void)resLoadString(kStrCommunicationError, title, sizeof title);
        VRMLMessageText(title, "Host (%s) closed the connection before %s was complete.", f->host,
                        f->path);
        // The file is removed here because the stream is already cleared, and dropPartial, which
        // downloadFailed may call next, skips a reader without a stream.
        VRMLCacheDrop(nullptr, reader->localFile);
        if (reader->localFile) (void)unlink(reader->localFile);
        return -1;
    }
    if (f->received == 0) {
        // A body of nothing is no document.
        VRMLMessageText(communicationTitle(), "Host (%s) sent nothing for %s.", f->host, f->path);
        VRMLCacheDrop(nullptr, reader->localFile);
        if (reader->localFile) (void)unlink(reader->localFile);
        return -1;
    }
    // Only a body checked against an announced length is marked complete. With expected at 0 the
    // reader still gets the file, but the cache entry is not marked.
    if (f->received == f->expected) (void)VRMLCacheMarkComplete(reader->localFile);
    // Freeing the slot first leaves it open to any download begun while the reader continues.
    removeRecord(f);
    continueReader(reader);
    return 1;  // the record is gone
}

// The partial file of a download that did not complete.
void dropPartial(VRMLReader* reader) {
    if (!reader || !reader->downloadStream) return;
    (void)strmCloseAndClear(&reader->downloadStream);
    if (reader->localFile) {
        VRMLCacheDrop(nullptr, reader->localFile);
        (void)unlink(reader->localFile);
    }
}

// A download failed (its box has been shown): an inline's ends that
// inline, a texture's leaves the placeholder, and the world goes on; the
// world's own abandons them all.
void downloadFailed(NetFile* f) {
    VRMLReaderStackEntry* top = VRMLReaderStackTop();
    // A reader that is not on top of the stack cannot be ended by itself, so its failure abandons
    // everything, as does a stop.
    if (!f || !top || top->reader != f->reader || top->kind == 0 || VRMLBrowse()->stop)
        return netAbortDownloads();
    // kind is saved and the partial file dropped while the record still exists; removeRecord frees
    // f, so nothing below may use it.
    int32_t kind = top->kind;
    dropPartial(f->reader);
    removeRecord(f);
    statusShowMessage(0);
    if (kind == 1)
        VRMLAsyncFinishInline(-1);
    else
        VRMLAsyncFinishTexture2(-1);
}

void idleTick(HWND, UINT, UINT_PTR, DWORD) {
    for (NetFile* f : gTable) {
        // Ticks count from the start or from the last data, so time spent on look-up and
        // connecting counts too. With a limit of 30, the thirtieth silent tick ends the download.
        if (!f || ++f->idleTicks < gIdleSeconds) continue;
        // Nothing came for the idle limit: the download times out.
        char host[kUrlPartSize];
        // Copied because netAbortDownloads frees the record. The message comes after the abort, so
        // a tick that arrives while the box is open no longer finds this download.
        snprintf(host, sizeof host, "%s", f->host);
        netAbortDownloads();
        VRMLMessageBox(kStrCommunicationError, kStrConnectTimedOut, host);
        return;
    }
}

}  // namespace

// ---- start and stop of Winsock

int32_t start_winsock_use() {
    WSADATA data;
    int err = WSAStartup(0x0101, &data);
    if (err == 0 && data.wVersion == 0x0101) return 0;
    // A start that succeeded with another version must still be balanced by WSACleanup. The code
    // is then replaced so that the message below is shown.
    if (err == 0) {
        (void)WSACleanup();
        err = WSAVERNOTSUPPORTED;
    }
    if (err == WSAVERNOTSUPPORTED) VRMLMessageBox(kStrWinsockError, kStrNoWinsock);
    if (err == WSASYSNOTREADY) VRMLMessageBox(kStrCommunicationError, kStrNetworkNotReady);
    return -1;
}

int32_t stop_winsock_use() {
    if (WSACleanup() == 0) return 0;
    if (WSAGetLastError() == WSAENETDOWN)
        VRMLMessageBox(kStrCommunicationError, kStrNetworkNotReady);
    return -1;
}

// ---- downloads

int32_t netStartDownload(const char* url, VRMLReader* reader) {
    // Zeroed memory gives the starting state: phase 0, nothing sent, counters at 0. Until the
    // record is in the table, a failure frees it directly; after that removeRecord must do it.
    auto* f = static_cast<NetFile*>(memCalloc(sizeof(NetFile)));
    if (!f) return -1;
    f->socket = INVALID_SOCKET;
    if (netUrlScheme(url) == netSchemeOther) {
        VRMLMessageText("URL Failure", "Unsupported URL: %s", url);
        memFree(f);
        return -1;
    }
    netSplitUrl(url, f->scheme, f->user, f->password, f->host, &f->port, f->path);
    const char* proxy = atomGetString(svGet(kStateProxyServer));
    if (proxy && *proxy) {
        snprintf(f->host, sizeof f->host, "%s", proxy);
        // A proxy is asked with the whole URL in place of the path. A URL cut to fit would name
        // another document, so one that is too long is refused.
        if (strlen(url) >= sizeof f->path) {
            VRMLMessageText("URL Failure", "The URL %s is too long to ask the proxy for.", url);
            memFree(f);
            return -1;
        }
        snprintf(f->path, sizeof f->path, "%s", url);
        uint16_t port = svGet(kStateProxyPort);
        f->port = port ? port : 8080;
        f->proxy = 1;
    }
    // The request line needs a path, so a URL that names only a host asks for the root.
    if (!f->path[0]) snprintf(f->path, sizeof f->path, "/");
    f->reader = reader;
    NetFile** slot = nullptr;
    for (NetFile*& s : gTable)
        if (!s) {
            slot = &s;
            break;
        }
    if (!slot) {
        // The table is full: fail at once rather than wait.
        VRMLMessageText(communicationTitle(), "Too many downloads at once: %s is not fetched.",
                        url);
        memFree(f);
        return -1;
    }
    *slot = f;
    ensureIdleTimer();
    if (do_async_gethostbyname(f) < 0) {
        VRMLMessageText(communicationTitle(), "Looking up host %s could not begin.", f->host);
        removeRecord(f);
        return -1;
    }
    return 0;
}

void HandleWinsockMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // A top below 0 means that no reader is waiting. In both cases the message itself is not
    // looked at, and whatever is still running ends.
    if (VRMLBrowse()->stop || gVRMLReaderStack.top < 0) {
        netAbortDownloads();
        return;
    }
    int32_t rc = 0;
    NetFile* failed = nullptr;
    if (message == kNetMsgHostLookedUp) {
        HANDLE h = reinterpret_cast<HANDLE>(wParam);
        int32_t err = WSAGETASYNCERROR(lParam);
        NetFile* f = byLookup(h);
        if (!f) return;  // a look-up of a download that is gone
        failed = f;
        if (err) {
            reportLookup(err, f->host);
            rc = -1;
        } else {
            rc = do_async_connect(h);
        }
    } else if (message == kNetMsgSocketEvent) {
        auto s = static_cast<SOCKET>(wParam);
        int32_t err = WSAGETSELECTERROR(lParam);
        NetFile* f = bySocket(s);
        if (!f) return;
        failed = f;
        switch (WSAGETSELECTEVENT(lParam)) {
            case FD_READ:
                rc = do_async_recv(s);
                break;
            case FD_WRITE:
                rc = do_async_send(s);
                break;
            case FD_CONNECT:
                if (err) {
                    reportConnect(err, f->host);
                    rc = -1;
                }
                break;
            case FD_CLOSE:
                // Whatever is still unread comes first.
                for (;;) {
                    int32_t before = f->received + f->headerLength;
                    rc = do_async_recv(s);
                    // Either counter may grow, headerLength in the HEAD round and received in the
                    // GET round; no growth means the socket is drained. rc is tested first because
                    // after a 1 the record is freed and f may not be read.
                    if (rc != 0 || f->received + f->headerLength == before) break;
                }
                if (rc == 0) rc = netFinishDownload(s);
                break;
            default:
                break;
        }
    }
    // netFinishDownload frees the record only on the path that returns 1, which this test passes
    // over.
    if (rc < 0) downloadFailed(failed);
}

// Forgets the records without closing or freeing them and leaves the timer alone, so it suits a
// table without live downloads; netDownloadsFreeAll is the call that releases them.
void netDownloadTableClear() {
    for (NetFile*& f : gTable) f = nullptr;
}

void netDownloadsFreeAll() {
    for (NetFile*& f : gTable) {
        if (!f) continue;
        // A pending look-up would still write its answer into hostEntry, so it must be cancelled
        // before the record is freed.
        if (f->lookup) (void)WSACancelAsyncRequest(f->lookup);
        closeSocket(f);
        memFree(f);
        f = nullptr;
    }
    stopIdleTimerIfEmpty();
}

void netAbortDownloads() {
    statusShowMessage(0);
    // The downloads go before the readers they write for, and what they
    // wrote goes with them.
    for (NetFile* f : gTable)
        if (f) dropPartial(f->reader);
    netDownloadsFreeAll();
    VRMLCleanupReaderStack();
}

int32_t netDownloadCount() {
    int32_t n = 0;
    for (NetFile* f : gTable)
        if (f) ++n;
    return n;
}

// Takes effect at the next tick, also for downloads already running. Zero and negative values
// restore the default.
void netSetIdleSeconds(int32_t seconds) {
    gIdleSeconds = seconds > 0 ? seconds : kNetDefaultIdleSeconds;
}

void netHttpStatusText(int32_t code, const char* host, const char* path, const char* header) {
    char location[kNetHeaderSize] = "";
    if (const char* l = strcasestr(header, "Location: ")) {
        l += 10;
        size_t n = strcspn(l, "\r\n");
        // Takes the rest of the line after the label and cuts it to 511 characters, leaving room
        // for the terminating zero. Without a Location line the string stays empty, and the move
        // messages below go without an address.
        if (n >= sizeof location) n = sizeof location - 1;
        std::memcpy(location, l, n);
        location[n] = 0;
    }
    switch (code) {
        case 301:
            if (location[0])
                VRMLMessageBox(kStrResourceMoved, kStrMovedPermanently, path, location);
            else
                VRMLMessageBox(kStrResourceMoved, kStrNewUrl, path);
            break;
        case 302:
            if (location[0])
                VRMLMessageBox(kStrResourceMoved, kStrMovedTemporarily, path, location);
            else
                VRMLMessageBox(kStrResourceMoved, kStrNewUrlTemporarily, path);
            break;
        case 400:
            VRMLMessageBox(kStrBadRequest, kStrMalformedRequest, host);
            break;
        case 401:
            VRMLMessageBox(kStrBadRequest, kStrAuthenticationRequired);
            break;
        case 403:
            VRMLMessageBox(kStrBadRequest, kStrRequestRefused, host);
            break;
        case 404:
            VRMLMessageBox(kStrBadRequest, kStrHostNotFound, host, path);
            break;
        case 500:
            VRMLMessageBox(kStrServerError, kStrServerInternalError, host);
            break;
        case 501:
            VRMLMessageBox(kStrServerError, kStrNotSupportedByHost, host);
            break;
        case 502:
            VRMLMessageBox(kStrServerError, kStrBadGateway, host);
            break;
        case 503:
            VRMLMessageBox(kStrServerError, kStrHostUnavailable, host);
            break;
        default:
            // Codes without a case of their own are told apart only by range: 504 is titled a
            // server error, 410 a bad request.
            VRMLMessageText(code >= 500 ? "Server Error" : "Bad Request",
                            "Host (%s) answered %s with status %d.", host, path, code);
            break;
    }
}
