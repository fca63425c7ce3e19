// The last-error word. One thread in the program, so one word.
#include "platform/win32/kernel/error.h"

#include <cerrno>

namespace {
// Holds one error word for the whole program: kernel calls store a code through SetLastError or
// kernelSetErrorFromErrno, and callers fetch it with GetLastError, which leaves it in place. Each
// store replaces the one before, so a code must be read before the next call that may store
// another.
DWORD gLastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return gLastError;
}

void SetLastError(DWORD code) {
    gLastError = code;
}

void kernelSetErrorFromErrno(int err) {
    switch (err) {
        case 0:
            gLastError = ERROR_SUCCESS;
            break;
        case ENOENT:
            gLastError = ERROR_FILE_NOT_FOUND;
            break;
        case ENOTDIR:
            gLastError = ERROR_PATH_NOT_FOUND;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            gLastError = ERROR_ACCESS_DENIED;
            break;
        case EBADF:
            gLastError = ERROR_INVALID_HANDLE;
            break;
        case ENOMEM:
            gLastError = ERROR_NOT_ENOUGH_MEMORY;
            break;
        case EEXIST:
            gLastError = ERROR_ALREADY_EXISTS;
            break;
        case ENOTEMPTY:
            gLastError = ERROR_DIR_NOT_EMPTY;
            break;
        case ENOSPC:
            gLastError = ERROR_DISK_FULL;
            break;
        // An errno value without a case above, EINVAL for one, ends up as an invalid parameter.
        default:
            gLastError = ERROR_INVALID_PARAMETER;
            break;
    }
}
