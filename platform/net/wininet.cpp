// The internet library over libcurl. Holds: a handle is a record of one
// kind (session, connection, file, request) and is closed once; a read
// handle holds the whole document fetched at open; a write handle sends
// what it collected when it is closed. Failures map libcurl's codes onto
// the library's documented ones.
#include "platform/net/wininet.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/error.h"

namespace {

// Carries out FTP and HTTP transfers with one libcurl easy handle per transfer, behind opaque
// handles that are heap records of four kinds. A session leads to a connection, and a connection
// to a file or request, each child holding a plain pointer to its parent, from which later
// transfers take the agent, host and login. Parents must therefore stay open as long as a child
// may still transfer. Downloaded bytes land in the record's own buffer and are read from there,
// while written bytes gather in the same buffer until close uploads them. Transfer failures pass
// through errorOf into the last error.
enum class Kind { session, connection, file, request };

// One record serves the four kinds: a session uses agent, a connection uses host, login, port and
// service, and files and requests use path, data and pos.
struct Handle {
    Kind kind;
    std::string agent;
    std::string host, user, password;
    INTERNET_PORT port = 0;
    DWORD service = 0;
    // Borrowed, not owned: closing a child leaves its parent alone, and closing a parent does not
    // close its children.
    Handle* parent = nullptr;
    std::string path;
    bool writing = false;
    std::vector<char> data;
    // Read position in data; it never passes data.size(), so the unsigned subtraction of the two
    // cannot wrap.
    size_t pos = 0;
    bool open = true;
};

Handle* newHandle(Kind kind) {
    auto* h = new Handle();
    h->kind = kind;
    return h;
}

// Shared by all connections: each non-empty FTP reply line replaces it, and closing a handle does
// not clear it.
std::string gLastResponse;
bool gCurlReady = false;

bool ensureCurl() {
    if (!gCurlReady) gCurlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return gCurlReady;
}

Handle* asHandle(HINTERNET h, Kind kind) {
    auto* p = static_cast<Handle*>(h);
    if (!p || p->kind != kind || !p->open) return nullptr;
    return p;
}

// libcurl calls this once per block received, so the document grows by appending; returning
// another count than size * n would make libcurl abort the transfer.
size_t collect(char* bytes, size_t size, size_t n, void* ctx) {
    auto* v = static_cast<std::vector<char>*>(ctx);
    v->insert(v->end(), bytes, bytes + size * n);
    return size * n;
}

struct Reader {
    const std::vector<char>* data;
    size_t pos;
};
// Hands out the next block of the upload. With 10 bytes collected and room for 4, the calls return
// 4, 4, 2 and then 0, which tells libcurl that the upload is complete.
size_t supply(char* out, size_t size, size_t n, void* ctx) {
    auto* r = static_cast<Reader*>(ctx);
    size_t left = r->data->size() - r->pos;
    size_t k = size * n < left ? size * n : left;
    std::memcpy(out, r->data->data() + r->pos, k);
    r->pos += k;
    return k;
}

// FTP reply lines, the last one kept for InternetGetLastResponseInfo.
size_t headerLine(char* bytes, size_t size, size_t n, void*) {
    std::string line(bytes, size * n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) gLastResponse = line;
    return size * n;
}

// Refusals by the server become ERROR_INTERNET_EXTENDED_ERROR, which sends the caller to
// InternetGetLastResponseInfo for the reply text; codes without a case become the internal error.
DWORD errorOf(CURLcode c) {
    switch (c) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_LOGIN_DENIED:
            return ERROR_INTERNET_INCORRECT_PASSWORD;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_UPLOAD_FAILED:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_QUOTE_ERROR:
            return ERROR_INTERNET_EXTENDED_ERROR;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// The URL of a path on the connection's server. The path is escaped so
// that no character of it can change what the URL names.
std::string urlOf(const Handle* c, const std::string& path, CURL* curl) {
    std::string scheme = c->service == INTERNET_SERVICE_FTP ? "ftp://" : "http://";
    // A port of 0 means the service's default, 21 for FTP and 80 otherwise.
    INTERNET_PORT port = c->port
                             ? c->port
                             : (c->service == INTERNET_SERVICE_FTP ? INTERNET_DEFAULT_FTP_PORT
                                                                   : INTERNET_DEFAULT_HTTP_PORT);
    std::string url = scheme + c->host + ":" + std::to_string(port);
    std::string p = path;
    if (p.empty() || p[0] != '/') p = "/" + p;
    // Each segment escaped; the separators stay.
    size_t start = 0;
    // A name such as pub/a b.txt gets a leading slash and comes out as /pub/a%20b.txt. After a
    // trailing slash start equals the size, the last segment is empty and the break ends the loop.
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        std::string seg =
            p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!seg.empty()) {
            char* e = curl_easy_escape(curl, seg.c_str(), static_cast<int>(seg.size()));
            url += e ? e : "";
            // The escaped text is libcurl's allocation and must go back through curl_free.
            curl_free(e);
        }
        if (slash == std::string::npos) break;
        url += "/";
        start = slash + 1;
    }
    return url;
}

// Makes the easy handle with the settings all transfers share; the caller adds the URL and
// callbacks, performs it and must clean it up.
CURL* easyFor(const Handle* c) {
    if (!ensureCurl()) return nullptr;
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,http");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // direct access
    const Handle* s = c->parent;
    if (s && !s->agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, s->agent.c_str());
    if (c->service == INTERNET_SERVICE_FTP) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, c->user.empty() ? "anonymous" : c->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, c->password.c_str());
        // FTP replies reach libcurl's header callback, so gLastResponse is fed by FTP connections
        // and not by HTTP ones.
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerLine);
    }
    return curl;
}

bool fail(DWORD code) {
    SetLastError(code);
    return false;
}

}  // namespace

HINTERNET InternetOpen(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
    if (!ensureCurl()) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    auto* h = newHandle(Kind::session);
    h->agent = agent ? agent : "";
    return h;
}

// The record is built first and deleted on each later failure, so the caller gets either a
// complete connection or null. An HTTP server is not contacted here; its errors appear in
// HttpSendRequest.
HINTERNET InternetConnect(HINTERNET session, LPCSTR host, INTERNET_PORT port, LPCSTR user,
                          LPCSTR password, DWORD service, DWORD, DWORD_PTR) {
    Handle* s = asHandle(session, Kind::session);
    if (!s || !host || !*host) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    auto* c = newHandle(Kind::connection);
    c->parent = s;
    c->service = service;
    c->user = user ? user : "";
    c->password = password ? password : "";
    std::string h = host;
    // Only a plain host name reaches a URL: nothing in it can name another
    // server, user or path.
    for (char ch : h) {
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                     (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_' || ch == ':';
        if (!plain) {
            delete c;
            SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
            return nullptr;
        }
    }
    // "name:port" names a server on another port.
    if (size_t colon = h.rfind(':'); colon != std::string::npos && h.find(':') == colon) {
        int p = std::atoi(h.c_str() + colon + 1);
        // With host "example:8080" the port becomes 8080 and the host "example", overriding the
        // port argument.
        if (p > 0 && p < 65536) {
            port = static_cast<INTERNET_PORT>(p);
            h.resize(colon);
        }
    }
    c->host = h;
    c->port = port;
    if (service == INTERNET_SERVICE_FTP) {
        // An FTP connection logs in at once, as the library does, so a
        // wrong password is told here.
        CURL* curl = easyFor(c);
        if (!curl) {
            delete c;
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            return nullptr;
        }
        std::vector<char> sink;
        std::string url = urlOf(c, "/", curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // NOBODY asks for no directory listing: connecting and logging in are what is tested.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK) {
            delete c;
            SetLastError(errorOf(rc));
            return nullptr;
        }
    }
    return c;
}

HINTERNET FtpOpenFile(HINTERNET connection, LPCSTR name, DWORD access, DWORD, DWORD_PTR) {
    Handle* c = asHandle(connection, Kind::connection);
    if (!c || c->service != INTERNET_SERVICE_FTP || !name) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    auto* f = newHandle(Kind::file);
    f->parent = c;
    f->path = name;
    f->writing = (access & GENERIC_WRITE_INET) != 0;
    // Nothing has reached the server at this point, so a bad name or missing permission shows up
    // when the handle is closed.
    if (f->writing) return f;
    CURL* curl = easyFor(c);
    if (!curl) {
        delete f;
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    std::string url = urlOf(c, f->path, curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f->data);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        delete f;
        SetLastError(errorOf(rc));
        return nullptr;
    }
    return f;
}

HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR path, LPCSTR, LPCSTR, LPCSTR*,
                          DWORD, DWORD_PTR) {
    Handle* c = asHandle(connection, Kind::connection);
    // A null or empty verb counts as GET, and the comparison is case-sensitive.
    if (!c || c->service != INTERNET_SERVICE_HTTP ||
        (verb && *verb && std::strcmp(verb, "GET") != 0)) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    auto* r = newHandle(Kind::request);
    r->parent = c;
    r->path = path ? path : "/";
    return r;
}

BOOL HttpSendRequest(HINTERNET request, LPCSTR, DWORD, void*, DWORD) {
    Handle* r = asHandle(request, Kind::request);
    if (!r) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    CURL* curl = easyFor(r->parent);
    if (!curl) return fail(ERROR_INTERNET_INTERNAL_ERROR);
    // The path is sent as the caller gave it (it may carry a query).
    std::string url = urlOf(r->parent, "", curl);
    // urlOf turns the empty path into a single slash, which is dropped here because r->path brings
    // its own or gets one below.
    url.pop_back();
    url += r->path[0] == '/' ? r->path : "/" + r->path;
    // Emptied so that sending the same request again does not append to the earlier document.
    r->data.clear();
    r->pos = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r->data);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return fail(errorOf(rc));
    return TRUE;
}

// The end of the document is success with 0 bytes read: 10 bytes read 4 at a time give 4, 4, 2, 0.
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read) {
    auto* h = static_cast<Handle*>(file);
    if (!h || !h->open || (h->kind != Kind::file && h->kind != Kind::request) || h->writing)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    size_t left = h->data.size() - h->pos;
    size_t n = toRead < left ? toRead : left;
    std::memcpy(buffer, h->data.data() + h->pos, n);
    h->pos += n;
    if (read) *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetWriteFile(HINTERNET file, const void* buffer, DWORD toWrite, DWORD* written) {
    Handle* h = asHandle(file, Kind::file);
    if (!h || !h->writing) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    const char* b = static_cast<const char*>(buffer);
    // The bytes are copied, so the caller may reuse its buffer at once; no network error can
    // appear until close.
    h->data.insert(h->data.end(), b, b + toWrite);
    if (written) *written = toWrite;
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD, DWORD_PTR) {
    auto* h = static_cast<Handle*>(file);
    if (!h || !h->open || (h->kind != Kind::file && h->kind != Kind::request))
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    if (available) *available = static_cast<DWORD>(h->data.size() - h->pos);
    return TRUE;
}

// A write handle is uploaded here, and the record is deleted whether or not that works, so a
// failed upload cannot be retried from the same handle.
BOOL InternetCloseHandle(HINTERNET handle) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || !h->open) return fail(ERROR_INVALID_HANDLE);
    BOOL ok = TRUE;
    if (h->kind == Kind::file && h->writing) {
        CURL* curl = easyFor(h->parent);
        if (!curl) {
            ok = fail(ERROR_INTERNET_INTERNAL_ERROR);
        } else {
            std::string url = urlOf(h->parent, h->path, curl);
            Reader reader{&h->data, 0};
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, supply);
            curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(h->data.size()));
            CURLcode rc = curl_easy_perform(curl);
            curl_easy_cleanup(curl);
            if (rc != CURLE_OK) ok = fail(errorOf(rc));
        }
    }
    h->open = false;
    delete h;
    return ok;
}

BOOL InternetGetLastResponseInfo(DWORD* error, LPSTR buffer, DWORD* length) {
    if (error) *error = 0;
    if (!buffer || !length || *length == 0) return fail(ERROR_INSUFFICIENT_BUFFER);
    // The extra 1 is the closing null. A reply of 8 characters in a buffer of 8 fails and sets
    // *length to 9; with room it succeeds and sets *length to 8.
    if (gLastResponse.size() + 1 > *length) {
        *length = static_cast<DWORD>(gLastResponse.size() + 1);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::snprintf(buffer, *length, "%s", gLastResponse.c_str());
    *length = static_cast<DWORD>(gLastResponse.size());
    return TRUE;
}
