// Per-user file paths; see userfile.h.
#include "core/base/err.h"
#include "core/base/io/userfile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "platform/win32/win32.h"

namespace {

// Picks the path of a per-user file: the user's configuration folder when there is one, else the
// program folder. For reading, the user's copy wins over the shipped one, and the user's path is
// returned when neither exists.
bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Makes every missing folder of dir (which ends in '/').
void makeFolders(const char* dir) {
    char part[kFsPathMax];
    // Starts at 1 to pass over the root slash. Text after the last '/' is never made a folder, so
    // a full file path works: "/a/b/c.txt" makes "/a" and "/a/b".
    for (size_t i = 1; dir[i] && i < sizeof part; ++i) {
        if (dir[i] != '/') continue;
        std::memcpy(part, dir, i);
        part[i] = 0;
        (void)mkdir(part, 0700);
    }
}

int32_t join(const char* dir, const char* name, char* out) {
    const char* sep =
        (*dir && dir[std::strlen(dir) - 1] != '/' && dir[std::strlen(dir) - 1] != '\\') ? "/" : "";
    int n = std::snprintf(out, kFsPathMax, "%s%s%s", dir, sep, name);
    return n < 0 || n >= kFsPathMax ? errPathTooLong : 0;
}
}  // namespace

int32_t fsUserFilePath(const char* name, int32_t mode, char* out) {
    char user[kFsPathMax];
    const char* program = atomGetString(svGet(kStateProgramDir));
    if (!program) program = "";
    if (!kernelConfigDirectory(user, sizeof user)) return join(program, name, out);
    int32_t rc = join(user, name, out);
    if (rc < 0) return rc;
    if (mode == kUserFileWrite) {
        makeFolders(out);
        return 0;
    }
    if (exists(out)) return 0;
    char shipped[kFsPathMax];
    // out already holds the user's path, so a shipped path that is too long or missing simply
    // leaves it.
    if (*program && join(program, name, shipped) == 0 && exists(shipped))
        std::memcpy(out, shipped, std::strlen(shipped) + 1);
    return 0;
}
