// Claims by extension and file opening for the front end's image drivers.
#include "core/renderfront/imgfile.h"
#include "core/base/statevars.h"
#include "core/base/atom.h"
#include "core/base/io/privtemp.h"
#include <cstdlib>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/render/table.h"
#include "core/render/table_format.h"

using namespace vlr;

// Drivers claim a file by its last four characters, then open it through imgOpenFile, which turns
// a stdio mode into the table layer's access bits and wraps the resulting descriptor in a stream
// that the caller must close. The size query reads that open stream without moving its position.
bool imgNameHasExtension(const char* fileName, const char* ext) {
    if (fileName == nullptr) return false;
    const size_t n = std::strlen(fileName);
    if (n < 4) return false;
    return strcasecmp(fileName + n - 4, ext) == 0;
}

RenderStatus imgOpenFile(const char* searchPath, const char* fileName, uint32_t flags,
                         const char* mode, FILE** out) {
    *out = nullptr;
    const bool create = (flags & kAccessCreate) != 0;
    uint32_t access = kAccessRead;
    // Only a 'w' mode truncates and passes the create bit on; "rb+" becomes read-write without it.
    if (mode[0] == 'w')
        access = kAccessWrite | kAccessTruncate | (flags & kAccessCreate);
    else if (std::strchr(mode, '+') != nullptr)
        access = kAccessReadWrite;
    int fd = -1;
    if (openTableFile(fileName, access, create ? nullptr : searchPath, &fd) != 0 || fd < 0)
        return rsTableError | (create ? rsCreateError : rsOpenError);
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it must be
        // closed here.
        close(fd);
        return rsTableError | (create ? rsCreateError : rsOpenError);
    }
    *out = f;
    return 0;
}

int64_t imgFileSize(FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string imgTempPath(const char* name) {
    const char* dir = privtempDir();
    return dir ? std::string(dir) + name : std::string();
}
