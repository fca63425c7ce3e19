// The temporary directory: $TMPDIR when usable, else /tmp, always ending
// in a separator so that callers append file names directly.
#include "core/app/tempdir.h"

#include <cstdlib>
#include <cstring>

void appGetTempDir(char* buffer) {
    const char* dir = getenv("TMPDIR");
    size_t n = dir ? strlen(dir) : 0;
    if (n == 0 || dir[0] != '/' || n + 2 > kAppTempDirSize) {
        dir = "/tmp";
        n = 4;
    }
    memcpy(buffer, dir, n);
    if (buffer[n - 1] != '/') buffer[n++] = '/';
    buffer[n] = 0;
}
