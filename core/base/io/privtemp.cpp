// The private temporary folder; see privtemp.h. The folder is checked with
// lstat on every use (a directory owned by us, mode 0700) because a long
// run may outlive a cleaner of the temporary directory. Removal walks the
// folder through descriptors and never follows a link.
#include "core/base/io/privtemp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"

namespace {

std::string gDir;   // with its trailing '/'
std::string gBase;  // the temporary directory it was made under
pid_t gOwner = 0;   // the process that made it
bool gAtExit = false;

std::string baseDir() {
    const char* dir = atomGetString(svGet(kStateTempDir));
    if (dir == nullptr || *dir == '\0') dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir != '/') dir = "/tmp";
    std::string b = dir;
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return b;
}

bool stillOurs() {
    struct stat st {};
    if (lstat(gDir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Removes what the directory descriptor holds; closes fd.
void emptyAt(int fd, int depth) {
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (unlinkat(fd, e->d_name, 0) == 0) continue;
        if (depth > 8) continue;
        int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        emptyAt(sub, depth + 1);
        (void)unlinkat(fd, e->d_name, AT_REMOVEDIR);
    }
    closedir(d);
}

void removeAtExit() {
    if (getpid() == gOwner) privtempRemove();
}
}  // namespace

const char* privtempDir() {
    const std::string base = baseDir();
    if (!gDir.empty() && gOwner == getpid() && base == gBase && stillOurs()) return gDir.c_str();
    if (!gDir.empty() && gOwner == getpid()) privtempRemove();
    std::string pattern = base + (base == "/" ? "" : "/") + "voxlane-XXXXXX";
    if (pattern.size() + 2 > 4096) return nullptr;
    char buf[4096];
    std::memcpy(buf, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(buf)) return nullptr;  // exclusive, mode 0700
    gDir = std::string(buf) + "/";
    gBase = base;
    gOwner = getpid();
    if (!gAtExit) gAtExit = std::atexit(removeAtExit) == 0;
    return gDir.c_str();
}

int32_t privtempPath(const char* name, char* out, size_t size) {
    const char* dir = privtempDir();
    if (!dir) return errGeneric;
    const int n = std::snprintf(out, size, "%s%s", dir, name);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) out[0] = 0;
        return errPathTooLong;
    }
    return 0;
}

void privtempRemove() {
    if (gDir.empty()) return;
    if (gOwner == getpid()) {
        int fd = open(gDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) emptyAt(fd, 0);
        (void)rmdir(gDir.c_str());
    }
    gDir.clear();
    gBase.clear();
}
