// Directory creation and removal; see fsdir.h.
#include "core/base/fsdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/err.h"

namespace {
// Turns the result of mkdir or rmdir into an error code; ENOENT is tested first so that it gives
// errDirNotFound whatever errFromErrno would return.
int32_t result(int rc) {
    if (rc == 0) return 0;
    if (errno == ENOENT) return errDirNotFound;
    return errFromErrno();
}
}  // namespace

int32_t fsMakeDir(const char* path) {
    return result(mkdir(path, 0777));
}

int32_t fsRemoveDir(const char* path) {
    return result(rmdir(path));
}
