// The downloads' folder "net" in the run's private temporary folder
// (privtemp.h: unique name, mode 0700). Holds: every file the cache writes
// lies directly in it, every file the inflater writes in its subfolder
// "inflated", and all are created with O_EXCL, so a name taken from a URL
// or a gzip header can neither leave its folder nor overwrite a file that
// is already there, and the two modules' names never meet.
#include "core/net/privdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app/tempdir.h"
#include "core/base/io/privtemp.h"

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
    const char* run = privtempDir();
    if (!run) return nullptr;
    // Still the folder of this run's private folder, and still there.
    struct stat st {};
    if (gMade && strncmp(gDir, run, strlen(run)) == 0 && lstat(gDir, &st) == 0 &&
        S_ISDIR(st.st_mode))
        return gDir;
    gMade = gInflateMade = false;
    if (snprintf(gDir, sizeof gDir, "%snet", run) >= static_cast<int>(sizeof gDir) - 1)
        return nullptr;
    // Inside a folder only we can enter, a fixed name cannot be taken first.
    if (mkdir(gDir, 0700) != 0) return nullptr;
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
