// Files over POSIX descriptors and directory searches over opendir.
// A handle is a heap record tagged with its kind, so a stale or foreign
// handle is refused instead of used.
#include "platform/win32/kernel/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/path.h"

namespace {

// Maps Win32 file calls onto POSIX ones. The opening calls hand out a heap record as the handle;
// later calls pass it through asFile or asFind, which check the tag before the descriptor or
// directory stream is used, and CloseHandle or FindClose releases both. Failures reach the caller
// as a return value plus the last-error word, often by way of failErrno. CopyFile and the
// cross-device branch of MoveFile share copyContents, while both find calls take their entries
// from fillFind.
constexpr uint32_t kFileMagic = 0x454C4946;  // "FILE"
constexpr uint32_t kFindMagic = 0x444E4946;  // "FIND"

struct FileRecord {
    uint32_t magic;
    int fd;
};

// Owns the directory stream from FindFirstFile to FindClose. The folder is kept because readdir
// gives bare names and stat needs a path.
struct FindRecord {
    uint32_t magic;
    DIR* dir;
    std::string folder;   // with a trailing '/'
    std::string pattern;  // last component
};

std::string unixPath(LPCSTR path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

FileRecord* asFile(HANDLE h) {
    auto* f = static_cast<FileRecord*>(h);
    // Null and INVALID_HANDLE_VALUE are tested before the tag, since neither points to a record
    // whose magic could be read.
    if (!f || h == INVALID_HANDLE_VALUE || f->magic != kFileMagic) return nullptr;
    return f;
}

FindRecord* asFind(HANDLE h) {
    auto* f = static_cast<FindRecord*>(h);
    if (!f || h == INVALID_HANDLE_VALUE || f->magic != kFindMagic) return nullptr;
    return f;
}

// Has to run straight after the failing call, since a later library call may change errno.
BOOL failErrno() {
    kernelSetErrorFromErrno(errno);
    return FALSE;
}

// Seconds since 1970 as 100 ns intervals since 1601.
FILETIME toFileTime(time_t t) {
    // 11644473600 is the number of seconds from 1601 to 1970. For t = 0 the value is
    // 0x019DB1DED53E8000, split into high 0x019DB1DE and low 0xD53E8000.
    uint64_t v = (static_cast<uint64_t>(t) + 11644473600ull) * 10000000ull;
    return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD attributesOf(const struct stat& st, const std::string& name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    // The owner's write bit alone decides, whoever runs the process.
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands alone, for when no other flag applies: a writable folder ".git" gives 0x10 |
    // 0x2 = 0x12, a plain writable file "a.txt" 0x80.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

BOOL copyContents(const std::string& from, const std::string& to, bool failIfExists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failErrno();
    struct stat st {};
    fstat(in, &st);
    // O_EXCL makes the open fail when the name exists, even as a link. The mask passes on the
    // source's permission bits without set-user-ID, set-group-ID or sticky, and the umask narrows
    // them further.
    int out =
        open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
             st.st_mode & 0777);
    if (out < 0) {
        // Saved first, because close may overwrite the reason open failed.
        int e = errno;
        close(in);
        kernelSetErrorFromErrno(e == EEXIST ? EEXIST : e);
        // The errno table turns EEXIST into ERROR_ALREADY_EXISTS, but the retry loop of CopyFile
        // looks for ERROR_FILE_EXISTS.
        if (e == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    char buf[65536];
    ssize_t n = 0;
    bool ok = true;
    while (ok && (n = read(in, buf, sizeof buf)) > 0) {
        // write may take fewer bytes than offered. With n = 65536 and a first write of 40000, the
        // second round offers the 25536 bytes from buf + 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    int e = errno;
    if (n < 0) ok = false;
    close(in);
    // Some file systems report a delayed write error only at close, so a failure here fails the
    // copy too.
    if (close(out) != 0) ok = false;
    if (!ok) {
        unlink(to.c_str());
        kernelSetErrorFromErrno(e);
        return FALSE;
    }
    return TRUE;
}

bool fillFind(FindRecord* f, LPWIN32_FIND_DATA data) {
    // The stream keeps the position between calls, so a search goes on after the entry it returned
    // last. False means readdir had no further entry.
    while (dirent* e = readdir(f->dir)) {
        // "*.*" matches every name, with or without a dot, as on Win32.
        if (f->pattern != "*.*" && fnmatch(f->pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        std::string full = f->folder + e->d_name;
        struct stat st {};
        if (stat(full.c_str(), &st) != 0) continue;  // a dangling link
        // The name and its terminator have to fit cFileName, or the strcpy below would run past
        // it.
        if (std::strlen(e->d_name) >= MAX_PATH) continue;
        std::memset(data, 0, sizeof *data);
        data->dwFileAttributes = attributesOf(st, e->d_name);
        data->ftCreationTime = toFileTime(st.st_ctime);
        data->ftLastAccessTime = toFileTime(st.st_atime);
        data->ftLastWriteTime = toFileTime(st.st_mtime);
        // Directories report size 0. A file of 5 GiB, 0x140000000 bytes, gives high 1 and low
        // 0x40000000.
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
        std::strcpy(data->cFileName, e->d_name);
        return true;
    }
    return false;
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                  HANDLE templateFile) {
    (void)shareMode;
    (void)security;
    (void)flags;
    (void)templateFile;
    // Without GENERIC_WRITE the file opens read-only, even when neither right was asked for.
    int mode = (desiredAccess & GENERIC_READ) && (desiredAccess & GENERIC_WRITE) ? O_RDWR
               : (desiredAccess & GENERIC_WRITE)                                 ? O_WRONLY
                                                                                 : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW:
            mode |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            mode |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            mode |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            mode |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    std::string path = unixPath(fileName);
    // Asked before the open, because O_CREAT may make the file and the answer would then be yes in
    // either case.
    bool existed = access(path.c_str(), F_OK) == 0;
    int fd = open(path.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) {
        kernelSetErrorFromErrno(errno);
        if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // open accepts a directory for reading, so the type is checked on the descriptor. It is closed
    // by hand because no record owns it yet.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Win32 tells the caller that an "always" open found the file there.
    SetLastError((disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) && existed
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    // The record takes over the descriptor; CloseHandle releases both.
    return new FileRecord{kFileMagic, fd};
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    (void)overlapped;
    // Zeroed up front, so a failed read reports 0 even when earlier rounds filled part of the
    // buffer.
    if (read) *read = 0;
    FileRecord* f = asFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < toRead) {
        // The leading :: reaches the POSIX function, which the parameter named read hides. A short
        // read, common on pipes, just leads to another round.
        ssize_t n = ::read(f->fd, p + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failErrno();
        if (n == 0) break;  // end of file: success with fewer bytes
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped) {
    (void)overlapped;
    if (written) *written = 0;
    FileRecord* f = asFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < toWrite) {
        ssize_t n = write(f->fd, p + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // In contrast to ReadFile, a failed write still tells how many bytes went out before
            // the error.
            if (written) *written = done;
            return failErrno();
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

// Takes file records only; a find handle is refused by its tag. The record is freed even when
// close reports an error, so the handle is spent either way.
BOOL CloseHandle(HANDLE handle) {
    FileRecord* f = asFile(handle);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int rc = close(f->fd);
    f->magic = 0;
    delete f;
    return rc == 0 ? TRUE : failErrno();
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    FileRecord* f = asFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Casting the low half through uint32_t keeps its sign bit from spilling into the high half:
    // high 1 and low 0 give 4294967296, high -1 and low -10 give -10. Without a high word,
    // distance is a signed 32-bit move.
    int64_t d = distanceHigh
                    ? static_cast<int64_t>(
                          (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                          static_cast<uint32_t>(distance))
                    : distance;
    // A method other than FILE_BEGIN and FILE_CURRENT counts from the end.
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(f->fd, d, whence);
    if (pos < 0) {
        kernelSetErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // A valid position whose low half is 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so the
    // cleared error word is what marks success.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    FileRecord* f = asFile(file);
    struct stat st {};
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL DeleteFile(LPCSTR fileName) {
    std::string p = unixPath(fileName);
    struct stat st {};
    // lstat looks at the name itself: a link to a directory passes this test, and unlink then
    // removes the link, not the directory.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return unlink(p.c_str()) == 0 ? TRUE : failErrno();
}

BOOL MoveFile(LPCSTR existing, LPCSTR newName) {
    std::string from = unixPath(existing), to = unixPath(newName);
    struct stat st {};
    // rename would silently replace an existing file, so a taken name is refused first. With lstat
    // even a dangling link counts as taken.
    if (lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
    // EXDEV means the names lie on different file systems, where rename cannot work; just this
    // error leads on to the copy.
    if (errno != EXDEV) return failErrno();
    if (stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return failErrno();
    if (!copyContents(from, to, true)) return FALSE;
    // The source goes only after a complete copy. If unlink fails, both files remain and the call
    // reports failure.
    return unlink(from.c_str()) == 0 ? TRUE : failErrno();
}

BOOL CopyFile(LPCSTR existing, LPCSTR newName, BOOL failIfExists) {
    std::string from = unixPath(existing), to = unixPath(newName);
    // Copy to a new file and rename it over the old one, so a failed copy
    // leaves the target as it was.
    struct stat st {};
    if (failIfExists && lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    // The new file has a name of this copy's own, made exclusively: a link
    // planted beside the target is not written through, and two copies to
    // one target never share a file.
    static uint32_t counter = 0;
    std::string tmp;
    bool made = false;
    for (int attempt = 0; attempt < 16 && !made; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.vlxcopy",
                      static_cast<uint32_t>(getpid()) * 2654435761u ^ ++counter * 40503u ^
                          static_cast<uint32_t>(std::rand()));
        tmp = to + suffix;
        made = copyContents(from, tmp, true);
        // A clash of names is worth another suffix, up to 16 in all; other errors would come back,
        // so they end the call.
        if (!made && GetLastError() != ERROR_FILE_EXISTS) return FALSE;
    }
    if (!made) return FALSE;
    if (rename(tmp.c_str(), to.c_str()) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        kernelSetErrorFromErrno(e);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR fileName) {
    std::string p = unixPath(fileName);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        kernelSetErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    // The last component alone decides the hidden flag: "/data/.cache/a.txt" is judged as "a.txt".
    size_t slash = p.find_last_of('/');
    return attributesOf(st, slash == std::string::npos ? p : p.substr(slash + 1));
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
    std::string p = unixPath(pattern);
    size_t slash = p.find_last_of('/');
    auto* f = new FindRecord{kFindMagic, nullptr,
                             slash == std::string::npos ? "./" : p.substr(0, slash + 1),
                             slash == std::string::npos ? p : p.substr(slash + 1)};
    f->dir = opendir(f->folder.c_str());
    if (!f->dir) {
        kernelSetErrorFromErrno(errno);
        // ENOENT from opendir concerns the folder, so it becomes a path error.
        // ERROR_FILE_NOT_FOUND is left for a folder without a match.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
        delete f;
        return INVALID_HANDLE_VALUE;
    }
    if (!fillFind(f, data)) {
        closedir(f->dir);
        delete f;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return f;
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
    FindRecord* f = asFind(find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool found = fillFind(f, data);
    // Running out of entries does not end the search handle; FindClose is still due.
    if (!found) SetLastError(ERROR_NO_MORE_FILES);
    return found ? TRUE : FALSE;
}

BOOL FindClose(HANDLE find) {
    FindRecord* f = asFind(find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    closedir(f->dir);
    f->magic = 0;
    delete f;
    return TRUE;
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    (void)security;
    return mkdir(unixPath(path).c_str(), 0777) == 0 ? TRUE : failErrno();
}

BOOL RemoveDirectory(LPCSTR path) {
    return rmdir(unixPath(path).c_str()) == 0 ? TRUE : failErrno();
}

UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    std::string folder = unixPath(path);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string pre = std::string(prefix ? prefix : "").substr(0, 3);
    UINT n = unique ? (unique & 0xFFFF) : (static_cast<UINT>(getpid()) & 0xFFFF);
    for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
        // Zero is skipped because returning 0 means failure. The 0x10000 rounds wrap from 0xFFFF
        // to 0, so each other 16-bit number gets one try.
        if (n == 0) continue;
        char name[32];
        std::snprintf(name, sizeof name, "%X.TMP", n);
        std::string full = folder + pre + name;
        // tempFileName is taken to hold MAX_PATH characters; the strcpy calls below rely on this
        // limit.
        if (full.size() >= MAX_PATH) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // With a number given, the name is only built: no file is made and an existing one is not
        // noticed.
        if (unique) {
            std::strcpy(tempFileName, full.c_str());
            return n;
        }
        // O_EXCL tests and creates in one step, so a name taken meanwhile gives EEXIST and the
        // next number is tried.
        int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::strcpy(tempFileName, full.c_str());
            return n;
        }
        if (errno != EEXIST) {
            kernelSetErrorFromErrno(errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
