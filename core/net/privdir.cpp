// The private temporary folder. Holds: it is made once per run by mkdtemp
// (unique name, mode 0700); every file the cache or the inflater writes
// lies directly in it and is created with O_EXCL, so a name taken from a
// URL or a gzip header can neither leave the folder nor overwrite a file
// that is already there.
#include "core/net/privdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app/tempdir.h"

namespace {
char gDir[kAppTempDirSize + 32];
bool gMade = false;
}  // namespace

const char* netPrivateDir() {
    if (gMade) return gDir;
    char base[kAppTempDirSize];
    appGetTempDir(base);
    snprintf(gDir, sizeof gDir, "%svoxlane-XXXXXX", base);
    if (!mkdtemp(gDir)) return nullptr;
    strcat(gDir, "/");
    gMade = true;
    return gDir;
}

void netPrivateDirRemove() {
    if (!gMade) return;
    if (DIR* d = opendir(gDir)) {
        int fd = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            (void)unlinkat(fd, e->d_name, 0);
        }
        closedir(d);
    }
    (void)rmdir(gDir);
    gMade = false;
}

int netCreateExclusive(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
