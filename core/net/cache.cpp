// The download cache. Holds: every local file lies directly in the private
// folder and was created there exclusively by this module; a name is made
// from a fixed pattern or from the URL's last path segment (up to its
// first point, at most 8 characters) and that segment's extension, so no
// URL can name a path outside the folder; two slots never name the same
// file; a slot with references is never reclaimed; an emptied URL (first
// character 0) matches no look-up.
#include "core/net/cache.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "core/VRML/VRMLHASH.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/net/privdir.h"

namespace {

struct Cache {
    int32_t count;
    int32_t hint;
    uint16_t initialised;
    char dir[1024];
    char** url;
    char** local;
    int32_t* refs;
    int32_t* complete;
    int32_t* kind;
    int32_t* fileHash;
    int32_t* urlHash;
};
Cache gCache;

void freeArrays() {
    memFreeAndClear(&gCache.url);
    memFreeAndClear(&gCache.local);
    memFreeAndClear(&gCache.refs);
    memFreeAndClear(&gCache.complete);
    memFreeAndClear(&gCache.kind);
    memFreeAndClear(&gCache.fileHash);
    memFreeAndClear(&gCache.urlHash);
}

int32_t findLocal(const char* local) {
    if (!local) return -1;
    int32_t h = VRMLHashString(local);
    for (int32_t i = 0; i < gCache.count; ++i)
        if (gCache.local[i] && gCache.fileHash[i] == h && strcmp(gCache.local[i], local) == 0)
            return i;
    return -1;
}

int32_t findUrl(const char* url) {
    if (!url || !url[0]) return -1;
    int32_t h = VRMLHashString(url);
    for (int32_t i = 0; i < gCache.count; ++i)
        if (gCache.url[i] && gCache.urlHash[i] == h && strcmp(gCache.url[i], url) == 0) return i;
    return -1;
}

void emptyUrl(int32_t i) {
    if (gCache.url[i]) gCache.url[i][0] = 0;
    gCache.urlHash[i] = 0;
}

int32_t deleteFile(const char* path) {
    if (unlink(path) == 0 || errno == ENOENT) return 0;
    return errFromErrno();
}

// The extension of an image URL: from the last point of its last segment,
// at most 39 characters, ".jpeg" in any case as ".jpg".
void imageExtension(const char* segment, char* ext) {
    ext[0] = 0;
    const char* dot = strrchr(segment, '.');
    if (!dot) return;
    if (strcasecmp(dot, ".jpeg") == 0) {
        strcpy(ext, ".jpg");
        return;
    }
    snprintf(ext, 40, "%s", dot);
}

// The file name of a slot's download; the slot-numbered image form when
// numbered is set.
void buildName(const char* url, int32_t kind, int32_t slot, bool numbered, char* out, size_t size) {
    if (kind == 0) {
        snprintf(out, size, "%svxvrml%02ld.tmp", gCache.dir, static_cast<long>(slot));
        return;
    }
    if (!url) {
        snprintf(out, size, "%svxtxtr%02ld.cti", gCache.dir, static_cast<long>(slot));
        return;
    }
    const char* segment = url;
    const char* lastSep = nullptr;
    for (const char* p = url; *p; ++p)
        if (*p == '/' || *p == '\\') lastSep = p, segment = p + 1;
    char ext[40];
    imageExtension(segment, ext);
    char base[9];
    size_t n = 0;
    while (segment[n] && segment[n] != '.' && n < 8) {
        base[n] = segment[n];
        ++n;
    }
    base[n] = 0;
    if (numbered || lastSep == url || n == 0)
        snprintf(out, size, "%svxtxtr%02ld%s", gCache.dir, static_cast<long>(slot), ext);
    else
        snprintf(out, size, "%s%s%s", gCache.dir, base, ext);
}

// Creates the named file exclusively; errFileExists when something is
// already there.
int32_t createFile(const char* path) {
    int fd = netCreateExclusive(path);
    if (fd < 0) return errno == EEXIST ? errFileExists : errCreateFile;
    close(fd);
    return 0;
}

int32_t copyText(const char* text, char** out) {
    void* p = nullptr;
    int32_t rc = memDup(text, &p, strlen(text) + 1);
    *out = static_cast<char*>(p);
    return rc;
}

}  // namespace

int32_t VRMLCacheCreate(int32_t n) {
    gCache = Cache{};
    if (n < 1) n = kVRMLCacheSlots;
    const char* dir = netPrivateDir();
    if (!dir || strlen(dir) >= sizeof gCache.dir) return errCreateFile;
    strcpy(gCache.dir, dir);
    size_t words = static_cast<size_t>(n);
    gCache.url = static_cast<char**>(memCalloc(words * sizeof(char*)));
    gCache.local = static_cast<char**>(memCalloc(words * sizeof(char*)));
    gCache.refs = static_cast<int32_t*>(memCalloc(words * sizeof(int32_t)));
    gCache.complete = static_cast<int32_t*>(memCalloc(words * sizeof(int32_t)));
    gCache.kind = static_cast<int32_t*>(memCalloc(words * sizeof(int32_t)));
    gCache.fileHash = static_cast<int32_t*>(memCalloc(words * sizeof(int32_t)));
    gCache.urlHash = static_cast<int32_t*>(memCalloc(words * sizeof(int32_t)));
    if (!gCache.url || !gCache.local || !gCache.refs || !gCache.complete || !gCache.kind ||
        !gCache.fileHash || !gCache.urlHash) {
        freeArrays();
        return errNoMemory;
    }
    gCache.count = n;
    gCache.initialised = 1;
    return 0;
}

void VRMLCacheDestroy() {
    if (!gCache.initialised) return;
    for (int32_t i = 0; i < gCache.count; ++i) {
        memFree(gCache.url[i]);
        if (gCache.local[i]) {
            (void)deleteFile(gCache.local[i]);
            memFree(gCache.local[i]);
        }
    }
    freeArrays();
    gCache.initialised = 0;
    netPrivateDirRemove();
}

int32_t VRMLTempFileName(const char* url, int32_t kind, char** localFile, int32_t* slotOut) {
    *localFile = nullptr;
    int32_t slot = -1;
    for (int32_t k = 0; k < gCache.count && slot < 0; ++k) {
        int32_t i = (gCache.hint + k) % gCache.count;
        if (gCache.refs[i] == 0) slot = i;
    }
    if (slot < 0) return -1;  // "err VRML: out of tmp files"

    memFreeAndClear(&gCache.url[slot]);
    gCache.urlHash[slot] = 0;
    if (gCache.local[slot]) {
        if (int32_t rc = deleteFile(gCache.local[slot]); rc < 0) return rc;
        memFreeAndClear(&gCache.local[slot]);
        gCache.fileHash[slot] = 0;
    }

    char name[1200];
    buildName(url, kind, slot, false, name, sizeof name);
    int32_t other = findLocal(name);
    if (other >= 0 && gCache.refs[other] == 0) {
        // An older image of the same name no one uses: forget it.
        (void)deleteFile(name);
        memFreeAndClear(&gCache.url[other]);
        memFreeAndClear(&gCache.local[other]);
        gCache.urlHash[other] = gCache.fileHash[other] = 0;
        other = -1;
    }
    int32_t rc = other >= 0 ? errFileExists : createFile(name);
    if (rc == errFileExists && kind == 1) {
        buildName(url, kind, slot, true, name, sizeof name);
        rc = findLocal(name) >= 0 ? errFileExists : createFile(name);
    }
    if (rc < 0) return rc;

    char* copy = nullptr;
    if (copyText(name, &gCache.local[slot]) < 0 || copyText(name, &copy) < 0 ||
        (url && copyText(url, &gCache.url[slot]) < 0)) {
        (void)deleteFile(name);
        memFreeAndClear(&gCache.local[slot]);
        memFree(copy);
        return errNoMemory;
    }
    gCache.fileHash[slot] = VRMLHashString(name);
    gCache.urlHash[slot] = url ? VRMLHashString(url) : 0;
    gCache.kind[slot] = kind;
    // A reclaimed slot must not inherit the old download's complete mark,
    // or an interrupted new download would be served as finished.
    gCache.complete[slot] = 0;
    gCache.refs[slot] = 1;
    gCache.hint = (slot + 1) % gCache.count;
    *localFile = copy;
    if (slotOut) *slotOut = slot;
    return 0;
}

const char* VRMLCacheFind(const char* url, int32_t* slot) {
    int32_t i = findUrl(url);
    if (i < 0) return nullptr;
    if (slot) *slot = i;
    return gCache.local[i];
}

int32_t VRMLCacheUse(const char* localFile) {
    int32_t i = findLocal(localFile);
    if (i < 0) return -1;
    gCache.refs[i]++;
    return 0;
}

int32_t VRMLCacheMarkComplete(const char* localFile) {
    int32_t i = findLocal(localFile);
    if (i < 0) return -1;
    gCache.complete[i] = 1;
    return 0;
}

void VRMLCacheDrop(const char* url, const char* localFile) {
    int32_t i = url ? findUrl(url) : findLocal(localFile);
    if (i < 0 || gCache.refs[i] == 0) return;
    gCache.refs[i] = 0;
    emptyUrl(i);
}

void VRMLCacheRelease(int32_t slot) {
    if (slot >= 0 && slot < gCache.count && gCache.refs[slot] > 0) gCache.refs[slot]--;
}

void VRMLCacheClearRefs() {
    for (int32_t i = 0; i < gCache.count; ++i) gCache.refs[i] = 0;
}

void VRMLCacheReset() {
    for (int32_t i = 0; i < gCache.count; ++i)
        if (gCache.url[i] && gCache.url[i][0] && !gCache.complete[i]) {
            gCache.refs[i] = 0;
            emptyUrl(i);
        }
}

int32_t VRMLCacheRefs(int32_t slot) {
    return slot >= 0 && slot < gCache.count ? gCache.refs[slot] : -1;
}
