// File-system helpers. The recent-directory list is process-wide: eight
// atom handles, entry 0 first, each non-empty entry owning one reference.
// fsLocate, fsSearchTree and fsDeleteByExtension move the current
// directory as they work; a failed locate restores it.
#include "core/base/io/fsutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"

namespace {
// Copies at most size - 1 characters and terminates.
void copyText(char* dst, size_t size, const char* src) {
    // The copy tolerates overlapping buffers. size must be at least 1, because size - 1 is
    // unsigned and would wrap at 0.
    size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memmove(dst, src, n);
    dst[n] = 0;
}
// A handle of 0 marks an empty slot; slots may be empty in the middle of the list.
AtomHandle gRecent[8];

bool isSep(char c) {
    // The colon counts too, so the name part of "C:a.txt" is "a.txt".
    return c == '\\' || c == '/' || c == ':';
}

bool isDir(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void stripTrailingSep(char* dir) {
    size_t n = std::strlen(dir);
    // A lone "/" is kept, since stripping it would turn the root into an empty path.
    if (n > 1 && (dir[n - 1] == '\\' || dir[n - 1] == '/')) dir[n - 1] = 0;
}

// The directory part joined with a separator and the name.
void buildFull(const char* dir, const char* name, char* out) {
    size_t n = std::strlen(dir);
    bool sep = n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/');
    copyText(out, kFsPathMax, dir);
    // The first copy leaves at most 259 characters, so the room passed to the later copies never
    // drops below 1.
    if (!sep) copyText(out + std::strlen(out), kFsPathMax - std::strlen(out), "/");
    copyText(out + std::strlen(out), kFsPathMax - std::strlen(out), name);
}
}  // namespace

int32_t fsExists(const char* path) {
    if (!path) return errFileNotFound;
    // This tests that the file can be opened for reading, so an unreadable file counts as not
    // found. Opening a directory this way can succeed, hence the isDir check at the end.
    FILE* f = std::fopen(path, "rb");
    if (!f) return errFileNotFound;
    std::fclose(f);
    return isDir(path) ? errFileNotFound : 0;
}

int32_t fsGetCurrentDir(char* buffer) {
    if (!buffer) return errNullPointer;
    // buffer must hold 260 bytes, as byte 259 is written below. A path longer than 257 characters
    // does not fit with its terminator and fails, leaving an empty string.
    if (!getcwd(buffer, 258)) {
        buffer[0] = 0;
        return errGeneric;
    }
    buffer[259] = 0;
    return 0;
}

int32_t fsJoinPath(const char* dir, const char* name, char* out) {
    char copy[kFsPathMax];
    if (out == dir) {
        copyText(copy, sizeof copy, dir);
        dir = copy;
    }
    // One leading separator of the name is dropped, so "a" and "/b" join to "a/b" and not "a//b".
    if (name[0] == '\\' || name[0] == '/') ++name;
    size_t dn = std::strlen(dir), nn = std::strlen(name);
    // An empty directory joins to the bare name.
    bool sep = dn > 0 && dir[dn - 1] != '\\' && dir[dn - 1] != '/';
    // The length is checked before out is touched, so a failure leaves it unchanged. A directory
    // of 200 characters without a trailing separator takes a name of 58 (200 + 1 + 58 = 259); 59
    // is refused.
    if (dn + (sep ? 1 : 0) + nn > 259) return errPathTooLong;
    std::memmove(out, dir, dn);
    if (sep) out[dn++] = '/';
    std::memcpy(out + dn, name, nn + 1);
    return 0;
}

int32_t fsDelete(const char* path) {
    errno = 0;
    // remove also deletes an empty directory, so path need not be a file.
    if (std::remove(path) != 0) {
        int32_t rc = errFromErrno();
        return errno == ENOENT ? errFileNotFound : rc;
    }
    return 0;
}

int32_t fsRename(const char* from, const char* to) {
    // On POSIX an existing target is replaced in one step; a rename across file systems fails.
    return std::rename(from, to) == 0 ? 0 : -1;
}

const char* fsFindExtension(const char* path) {
    if (!path || !*path) return nullptr;
    // Only the name part is searched, so a dot in a directory, as in "a.b/c", yields null and not
    // "b/c". The result points into path and excludes the dot.
    const char* name = fsFileNamePart(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

const char* fsFileNamePart(const char* path) {
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        if (isSep(*p)) part = p + 1;
    }
    return part;
}

// "C:/maps/a.txt" splits into "C:", "/maps/", "a" and ".txt": the directory keeps its trailing
// separator and the extension its dot, so the four parts joined give the path again. Null outputs
// are skipped. dir and name are copied without a size, so their buffers must be able to hold the
// whole path.
void fsSplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
    const char* p = path;
    if (drive) drive[0] = 0;
    if (p[0] && p[1] == ':') {
        if (drive) {
            drive[0] = p[0];
            drive[1] = ':';
            drive[2] = 0;
        }
        p += 2;
    }
    const char* base = fsFileNamePart(p);
    if (dir) {
        size_t n = static_cast<size_t>(base - p);
        std::memcpy(dir, p, n);
        dir[n] = 0;
    }
    const char* dot = std::strrchr(base, '.');
    size_t nameLen = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    if (name) {
        std::memcpy(name, base, nameLen);
        name[nameLen] = 0;
    }
    if (ext) copyText(ext, kFsPathMax, dot ? dot : "");
}

int32_t fsChangeDir(const char* path) {
    errno = 0;
    if (chdir(path) == 0) return 0;
    if (errno == ENOENT || errno == ENOTDIR) return errDirNotFound;
    return errFromErrno();
}

// ext is given without its dot and compared case-sensitively: "cfg" matches "a.cfg" but not
// "a.CFG". Subdirectories are not entered.
int32_t fsDeleteByExtension(const char* dir, const char* ext) {
    char noted[kFsPathMax];
    if (fsGetCurrentDir(noted) < 0) noted[0] = 0;
    if (fsChangeDir(dir) < 0) return errDirNotFound;
    DIR* d = opendir(".");
    if (!d) return errDirNotFound;
    size_t el = std::strlen(ext);
    int32_t deleted = 0;
    while (dirent* e = readdir(d)) {
        size_t nl = std::strlen(e->d_name);
        // The length test must come first: for a name shorter than ext plus a dot, nl - el - 1
        // would wrap around.
        if (nl < el + 1 || e->d_name[nl - el - 1] != '.' ||
            std::strcmp(e->d_name + nl - el, ext) != 0)
            continue;
        // Directories are passed over because remove would delete an empty one.
        if (isDir(e->d_name)) continue;
        if (std::remove(e->d_name) == 0) ++deleted;
    }
    closedir(d);
    if (deleted == 0) return errDirNotFound;  // the current directory stays at dir
    if (noted[0] && fsChangeDir(noted) < 0) return errDirNotFound;
    return 0;
}

// Searches depth first below dir, but not in dir itself, so fsLocate tests that beforehand. dir
// should be absolute, since the current directory moves during the walk. It is rewritten only on a
// hit.
int32_t fsSearchTree(char* dir, int32_t size, const char* name) {
    DIR* d = opendir(dir);
    if (!d) return errDirNotFound;
    int32_t rc = errFileNotFound;
    while (dirent* e = readdir(d)) {
        // This skips "." and "..", which would make the recursion endless, and hidden entries with
        // them.
        if (e->d_name[0] == '.') continue;
        char sub[kFsPathMax];
        if (fsJoinPath(dir, e->d_name, sub) < 0 || !isDir(sub)) continue;
        if (fsChangeDir(sub) < 0) continue;
        if (fsExists(name) == 0) {
            copyText(dir, static_cast<size_t>(size), sub);
            rc = 0;
            break;
        }
        // The inner call rewrites sub to the deeper directory. With the file in "/p/x/y" and dir
        // "/p", sub goes from "/p/x" to "/p/x/y", which is then copied to dir.
        if (fsSearchTree(sub, kFsPathMax, name) == 0) {
            copyText(dir, static_cast<size_t>(size), sub);
            rc = 0;
            break;
        }
    }
    closedir(d);
    return rc;
}

// Tries the text as it stands, then the bare name in the current directory, the recent
// directories, the program directory and the tree below it. On failure the caller's atom is
// unchanged.
int32_t fsLocate(AtomHandle* nameAtom) {
    if (!nameAtom || *nameAtom == 0) return errFileNotFound;
    const char* text = atomGetString(*nameAtom);
    if (!text) return errFileNotFound;
    if (fsExists(text) == 0) return 0;
    char name[kFsPathMax];
    copyText(name, sizeof name, fsFileNamePart(text));
    char found[kFsPathMax] = "";
    if (fsExists(name) == 0) {
        if (fsGetCurrentDir(found) < 0) return errFileNotFound;
        stripTrailingSep(found);
    }
    for (int32_t i = 0; !found[0] && i < 8; ++i) {
        if (gRecent[i] == 0) continue;
        const char* dir = atomGetString(gRecent[i]);
        if (!dir || fsChangeDir(dir) < 0) {
            // A directory that can no longer be entered gives up its reference and its slot.
            atomRelease(gRecent[i]);
            gRecent[i] = 0;
            continue;
        }
        if (fsExists(name) == 0) {
            copyText(found, sizeof found, dir);
            // The hit swaps places with entry 0. Both references only move, so no count changes.
            if (i != 0) {
                AtomHandle t = gRecent[0];
                gRecent[0] = gRecent[i];
                gRecent[i] = t;
            }
        }
    }
    if (!found[0]) {
        char noted[kFsPathMax];
        if (fsGetCurrentDir(noted) < 0) return errFileNotFound;
        const char* program = atomGetString(svGet(kStateProgramDir));
        char dir[kFsPathMax];
        copyText(dir, sizeof dir, program ? program : "");
        bool ok = dir[0] && fsChangeDir(dir) == 0;
        if (ok && fsExists(name) == 0) {
            copyText(found, sizeof found, dir);
        } else if (ok && fsSearchTree(dir, kFsPathMax, name) == 0) {
            copyText(found, sizeof found, dir);
            // Only a hit in the tree search enters the list. Entry 7 gives up its reference before
            // entries 0 to 6 shift over it, and entry 0 then owns the newly interned one.
            if (gRecent[7]) atomRelease(gRecent[7]);
            std::memmove(&gRecent[1], &gRecent[0], 7 * sizeof(AtomHandle));
            gRecent[0] = atomIntern(found);
        }
        if (fsChangeDir(noted) < 0 && !found[0]) return errFileNotFound;
        if (!found[0]) return errFileNotFound;
    }
    char full[kFsPathMax];
    buildFull(found, name, full);
    AtomHandle h = atomIntern(full);
    // The old reference is given up and the caller's variable takes over the new one.
    atomRelease(*nameAtom);
    *nameAtom = h;
    return 0;
}

AtomHandle fsRecentDir(int32_t i) {
    return gRecent[i];
}
// The handle is stored as given, without releasing the one it replaces; i must be 0 to 7.
void fsSetRecentDir(int32_t i, AtomHandle h) {
    gRecent[i] = h;
}

FILE* fsOpenRegular(const char* path, bool* irregular, int64_t* size) {
    if (irregular) *irregular = false;
    if (size) *size = 0;
    // O_NONBLOCK makes the open of a FIFO return at once, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // The check runs on the open descriptor, not the path, so the file tested is the file that
    // will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (irregular) *irregular = true;
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; reads should behave normally.
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* fp = fdopen(fd, "rb");
    if (fp == nullptr) {
        // A failed fdopen does not take over the descriptor, so it is closed here; after success,
        // fclose closes it.
        close(fd);
        return nullptr;
    }
    if (size) *size = int64_t(st.st_size);
    return fp;
}
