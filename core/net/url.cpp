// URL texts. Holds: no routine writes past the buffers it is given (the
// split parts are cut at kUrlPartSize - 1 characters); a name on disk is a
// Linux path, so a leading "/" counts as the leading separator that marks
// a local absolute path, beside the backslash and drive forms that worlds
// written on other systems carry.
#include "core/net/url.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/base/err.h"
#include "core/base/mem.h"

namespace {

// Takes URL and file-name texts apart, classifies them by prefix or ending, and joins a reference
// onto a base. netUrlScheme gives the code from which netSplitUrl picks its starting state and
// default port. VRMLResolveUrl asks VRMLUrlIsRelative whether the base matters before it allocates
// anything. The two file URL converters undo each other's character swaps and write into the
// caller's buffer. No state is kept between calls.
bool startsWithNoCase(const char* s, const char* prefix) {
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// False for a null name, so the ending tests below accept null. The lengths are compared first
// because s + n - m would point before the text when the name is shorter than the ending.
bool endsWithNoCase(const char* s, const char* ending) {
    if (!s) return false;
    size_t n = strlen(s), m = strlen(ending);
    return n >= m && strcasecmp(s + n - m, ending) == 0;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The tests run left to right and stop at the terminator, so a one-character text is not read past
// its end. The cast is needed because isalpha is undefined for a negative char. "C:/x" does not
// count: a backslash must follow the colon.
bool isDrivePath(const char* s) {
    return isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' && s[2] == '\\';
}

// Appends c to a part buffer, cutting what does not fit.
void put(char* part, size_t* n, char c) {
    if (*n < kUrlPartSize - 1) part[(*n)++] = c;
}

}  // namespace

// The colon belongs to each prefix, so "ftp.host/x" is netSchemeNone and not ftp.
int16_t netUrlScheme(const char* url) {
    if (startsWithNoCase(url, "http:")) return netSchemeHttp;
    if (startsWithNoCase(url, "ftp:")) return netSchemeFtp;
    static const char* const kOther[] = {"file:",   "telnet:", "news:", "gopher:",  "mailto:",
                                         "tn3270:", "wais:",   "nntp:", "prospero:"};
    for (const char* s : kOther)
        if (startsWithNoCase(url, s)) return netSchemeOther;
    return netSchemeNone;
}

void netSplitUrl(const char* url, char* scheme, char* user, char* password, char* host,
                 uint16_t* port, char* path) {
    enum { kScheme, kAfterColon, kUser, kPassword, kHost, kPort, kPath } st = kScheme;
    size_t ns = 0, nu = 0, np = 0, nh = 0, nt = 0;
    *port = 0;
    int16_t code = netUrlScheme(url);
    bool portGiven = false;
    // Without a known scheme the first character already belongs to the host, so the scheme is
    // filled in here and ns is set to 4 to put the terminator after it.
    if (code == netSchemeNone) {
        memcpy(scheme, "http", 5);
        ns = 4;
        st = kHost;
    }
    bool hasAt = strchr(url, '@') != nullptr;
    for (const char* p = url; *p; ++p) {
        char c = *p;
        switch (st) {
            case kScheme:
                if (c == ':')
                    st = kAfterColon;
                else
                    put(scheme, &ns, c);
                break;
            case kAfterColon:
                // Slashes after the colon are skipped, however many there are; the first other
                // character starts the next part and must be stored here, since the loop moves
                // past it.
                if (c == '/') break;
                if (hasAt) {
                    st = kUser;
                    put(user, &nu, c);
                } else {
                    st = kHost;
                    put(host, &nh, c);
                }
                break;
            case kUser:
                if (c == '@')
                    st = kHost;
                else if (c == ':')
                    st = kPassword;
                else
                    put(user, &nu, c);
                break;
            case kPassword:
                if (c == '@')
                    st = kHost;
                else
                    put(password, &np, c);
                break;
            case kHost:
                if (c == ':') {
                    st = kPort;
                    portGiven = true;
                    *port = 0;
                } else if (c == '/') {
                    st = kPath;
                    // The slash that ends the host is kept, so a path that is present starts with
                    // "/"; a URL with no slash after the host leaves the path empty.
                    put(path, &nt, c);
                } else {
                    put(host, &nh, c);
                }
                break;
            case kPort:
                if (c == '/') {
                    st = kPath;
                    put(path, &nt, c);
                } else {
                    *port = static_cast<uint16_t>(*port * 10 + (c - '0'));
                }
                break;
            case kPath:
                put(path, &nt, c);
                break;
        }
    }
    // put stops each count at kUrlPartSize - 1, which leaves room for these terminators even in a
    // part that was cut.
    scheme[ns] = user[nu] = password[np] = host[nh] = path[nt] = 0;
    if (!portGiven) *port = (code == netSchemeNone || code == netSchemeHttp) ? 80 : 0;
}

// An empty reference counts as relative, so VRMLResolveUrl turns it into the base's folder.
int32_t VRMLUrlIsRelative(const char* reference) {
    if (reference[0] == '\\' || reference[0] == '/') return 0;
    return strchr(reference, ':') ? 0 : 1;
}

// Not the opposite of VRMLIsLocalPath: "./a.wrl" gives 0 in both.
int32_t VRMLIsRemotePath(const char* name) {
    if (name[0] == '.' || isSeparator(name[0]) || isDrivePath(name)) return 0;
    return 1;
}

int32_t VRMLIsLocalPath(const char* name) {
    return (isSeparator(name[0]) || isDrivePath(name)) ? 1 : 0;
}

int32_t VRMLIsFileUrl(const char* name) {
    return strncmp(name, "file:///", 8) == 0 ? 1 : 0;
}

int32_t VRMLIsWrlName(const char* name) {
    return endsWithNoCase(name, ".wrl") ? 1 : 0;
}
int32_t VRMLIsScnName(const char* name) {
    return endsWithNoCase(name, ".scn") ? 1 : 0;
}
int32_t VRMLIsPngName(const char* name) {
    return endsWithNoCase(name, ".png") ? 4 : 0;
}
int32_t VRMLIsCompressedName(const char* name) {
    return (endsWithNoCase(name, ".gz") || endsWithNoCase(name, ".wrz")) ? 1 : 0;
}
// Narrower than VRMLIsCompressedName: "a.gz" passes that test but fails here, while "a.wrl.gz"
// passes both.
int32_t VRMLIsGzipName(const char* name) {
    return (endsWithNoCase(name, ".wrl.gz") || endsWithNoCase(name, ".wrz")) ? 1 : 0;
}
int32_t VRMLIsKnownFileName(const char* name) {
    static const char* const kKnown[] = {".wrl", ".jpeg", ".jpg", ".tga", ".bmp",
                                         ".gif", ".avi",  ".gz",  ".wrz"};
    for (const char* e : kKnown)
        if (endsWithNoCase(name, e)) return 1;
    return 0;
}

int32_t VRMLResolveUrl(const char* base, const char* reference, char** out) {
    *out = nullptr;
    // Set when one text alone is the answer: the base if there is no reference, or the reference
    // if it is absolute or there is no base. That text is copied as it stands, with no ".."
    // collapsing.
    const char* only = nullptr;
    if (!reference)
        only = base;
    else if (!base || !VRMLUrlIsRelative(reference))
        only = reference;
    if (!reference && !base) return -1;
    if (only) {
        void* copy = nullptr;
        if (memDup(only, &copy, strlen(only) + 1) < 0) return errNoMemory;
        *out = static_cast<char*>(copy);
        return 0;
    }
    // The base up to and including its last separator, then the reference.
    size_t keep = 0;
    // For the base "C:\a\b\w.wrl" keep becomes 7, the length of "C:\a\b\". A base without a
    // separator gives 0, and the reference then stands alone.
    for (size_t i = 0; base[i]; ++i)
        if (isSeparator(base[i])) keep = i + 1;
    size_t nref = strlen(reference);
    char* joined = static_cast<char*>(memAlloc(keep + nref + 1));
    if (!joined) return errNoMemory;
    memcpy(joined, base, keep);
    memcpy(joined + keep, reference, nref + 1);

    // Collapse "\dir\.." pairs in place; forward slashes are a server's to
    // resolve and take no part.
    char* res = static_cast<char*>(memAlloc(keep + nref + 1));
    if (!res) {
        memFree(joined);
        return errNoMemory;
    }
    // count follows a run: 1 after a backslash, 2 after "\.", 3 after "\..". Other characters
    // reset it, so dots inside a name do not count. The output never outgrows joined, so an equal
    // size is enough.
    size_t o = 0;
    int count = 0;
    for (const char* p = joined; *p; ++p) {
        char c = *p;
        if (c == '\\') {
            count = 1;
        } else if (c == '.' && count > 0) {
            if (++count == 3) {
                // Drop the point already copied; then go back to the
                // backslash before this one's directory, which what follows
                // overwrites.
                o -= 1;
                size_t prev = o - 1;  // the backslash of "\.."
                bool found = false;
                // Index 1 is the lowest one tested, so a backslash at index 0 is not accepted as a
                // place to go back to, and "\a\..\x" fails with -1.
                while (prev > 1) {
                    --prev;
                    if (res[prev] == '\\') {
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    memFree(joined);
                    memFree(res);
                    return -1;
                }
                // With "C:\a\b\..\x.wrl", o falls back to 4, the backslash before "b". The
                // backslash that follows ".." is written there, giving "C:\a\x.wrl".
                o = prev;
                count = 0;
                continue;
            }
        } else {
            count = 0;
        }
        res[o++] = c;
    }
    res[o] = 0;
    memFree(joined);
    *out = res;
    return 0;
}

char* netFileUrlToPath(const char* url, char* out) {
    const char* p = url + (strncmp(url, "file://", 7) == 0 ? 7 : 0);
    size_t o = 0;
    if (*p != '/') out[o++] = '/';
    for (; *p; ++p) out[o++] = *p == '|' ? ':' : (*p == '\\' ? '/' : *p);
    out[o] = 0;
    return out;
}

char* netMakeFileUrl(const char* path, char* out) {
    size_t o = 0;
    memcpy(out, "file://", 7);
    o = 7;
    if (!isSeparator(path[0])) out[o++] = '/';
    for (const char* p = path; *p; ++p) out[o++] = *p == ':' ? '|' : (*p == '\\' ? '/' : *p);
    out[o] = 0;
    return out;
}
