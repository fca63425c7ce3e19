// The private temporary folder. Holds: it is made once per run by mkdtemp
// (unique name, mode 0700); every file the cache writes lies directly in
// it, every file the inflater writes in its subfolder "inflated", and all
// are created with O_EXCL, so a name taken from a URL or a gzip header can
// neither leave its folder nor overwrite a file that is already there, and
// the two modules' names never meet.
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
char gInflateDir[kAppTempDirSize + 48];
bool gMade = false;
bool gInflateMade = false;

void emptyFolder(const char* dir) {
    if (DIR* d = opendir(dir)) {
        int fd = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            (void)unlinkat(fd, e->d_name, 0);
        }
        closedir(d);
    }
}
}  // namespace

const char* netPrivateDir() {
    if (gMade) return gDir;
    char base[kAppTempDirSize];
    appGetTempDir(base);
    snprintf(gDir, sizeof gDir, "%svoxlane-XXXXXX", base);
    if (!mkdtemp(gDir)) return nullptr;
    strcat(gDir, "/");
    gMade = true;
    // Made with the folder, before any download can take its name.
    snprintf(gInflateDir, sizeof gInflateDir, "%sinflated", gDir);
    gInflateMade = mkdir(gInflateDir, 0700) == 0;
    strcat(gInflateDir, "/");
    return gDir;
}

const char* netInflateDir() {
    return netPrivateDir() && gInflateMade ? gInflateDir : nullptr;
}

void netPrivateDirRemove() {
    if (!gMade) return;
    if (gInflateMade) {
        emptyFolder(gInflateDir);
        (void)rmdir(gInflateDir);
        gInflateMade = false;
    }
    emptyFolder(gDir);
    (void)rmdir(gDir);
    gMade = false;
}

int netCreateExclusive(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
