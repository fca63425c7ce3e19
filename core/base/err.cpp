// Error codes and their messages; see err.h. The messages are texts of the
// executable's string table; the table here pairs a code with its id.
#include "core/base/err.h"

#include <cerrno>

#include "core/base/shell.h"

namespace {
struct ErrorCodeEntry {
    int32_t code;
    uint16_t stringId;
};

// Searched from the top; the end pair has a code of 0.
constexpr ErrorCodeEntry ErrorCodeTable[] = {
    {-1, 7001},   {-2, 7002},   {-3, 7003},   {-4, 7004},   {-5, 7005},   {-11, 7007},
    {-12, 7008},  {-13, 7009},  {-14, 7010},  {-15, 7011},  {-16, 7012},  {-17, 7013},
    {-50, 7014},  {-51, 7015},  {-150, 7016}, {-151, 7017}, {-152, 7018}, {-153, 7019},
    {-154, 7020}, {-155, 7021}, {-156, 7024}, {-157, 7025}, {-161, 7026}, {-162, 7027},
    {-167, 7028}, {-168, 7029}, {-170, 7030}, {-172, 7031}, {-174, 7038}, {-175, 7039},
    {-176, 7040}, {-700, 7033}, {-701, 7034}, {-702, 7035}, {-703, 7036}, {0, 0},
};

constexpr uint16_t kUnknownErrorId = 7000;
constexpr uint16_t kErrorTitleId = 5001;

struct ErrnoEntry {
    int number;
    int32_t code;
};

// First match wins; EDEADLOCK and EDEADLK are the same number here.
constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, errFileNotFound}, {E2BIG, errArgListTooLong}, {ENOEXEC, errBadFormat},
    {EBADF, errBadInput},      {ENOMEM, errNoMemory},      {EACCES, errAccessDenied},
    {EEXIST, errFileExists},   {EXDEV, errDeviceNotFound}, {EINVAL, errBadInput},
    {ENFILE, errTooManyFiles}, {EMFILE, errTooManyFiles},  {ENOSPC, errNoSpace},
    {EDOM, errRange},          {ERANGE, errOverflow},      {EDEADLOCK, errDeadlock},
    {EINTR, errCancelled},     {ECHILD, errGeneric},
};
}  // namespace

uint16_t errMessageId(int32_t code) {
    if (code >= 0 || code == errCancelled || code == errReported) return 0;
    for (const ErrorCodeEntry* e = ErrorCodeTable; e->code < 0; ++e) {
        if (e->code == code) return e->stringId;
    }
    return kUnknownErrorId;
}

int32_t errReport(int32_t code) {
    if (code == 0 || code == errCancelled || code == errReported) return code;
    uint16_t id = errMessageId(code);
    if (id == 0) return errReported;
    (void)msgBoxInfo(kErrorTitleId, id);
    return errReported;
}

int32_t errFromErrno() {
    int number = errno;
    for (const ErrnoEntry& e : kErrnoTable) {
        if (e.number == number) return e.code;
    }
    return errGeneric;
}
