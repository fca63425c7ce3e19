// Error codes: message ids, the report and the C library mapping.
#include "core/base/err.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/core/base/shown.h"

namespace {
// Zero, the positive code 5, -8 and -10 have no message, so their id is 0. A negative code without
// an entry of its own falls back to 7000, as -6 and -999 do. The ids cannot be worked out from the
// codes (-155 gives 7021 but -156 gives 7024), so the pairs are spelled out.
TEST(ErrTest, MessageIds) {
    const struct {
        int32_t code;
        uint16_t id;
    } kCases[] = {
        {0, 0},       {5, 0},       {-8, 0},      {-10, 0},     {-1, 7001},   {-2, 7002},
        {-3, 7003},   {-4, 7004},   {-5, 7005},   {-11, 7007},  {-12, 7008},  {-13, 7009},
        {-14, 7010},  {-15, 7011},  {-16, 7012},  {-17, 7013},  {-50, 7014},  {-51, 7015},
        {-150, 7016}, {-151, 7017}, {-152, 7018}, {-153, 7019}, {-154, 7020}, {-155, 7021},
        {-156, 7024}, {-157, 7025}, {-161, 7026}, {-162, 7027}, {-167, 7028}, {-168, 7029},
        {-170, 7030}, {-172, 7031}, {-174, 7038}, {-175, 7039}, {-176, 7040}, {-700, 7033},
        {-701, 7034}, {-702, 7035}, {-703, 7036}, {-158, 7000}, {-169, 7000}, {-601, 7000},
        {-999, 7000}, {-6, 7000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(errMessageId(c.code), c.id);
    }
}

// 0, -8 and -10 come back unchanged and without a box. -2 shows one box and becomes -10, so a
// caller further up that reports the -10 again adds no second box. A positive 7 also becomes -10,
// but silently.
TEST(ErrTest, ReportShowsOnceAndReturnsReported) {
    const struct {
        int32_t code;
        int32_t result;
        int32_t boxes;
    } kCases[] = {
        {0, 0, 0}, {-8, -8, 0}, {-10, -10, 0}, {7, -10, 0}, {-2, -10, 1}, {-999, -10, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        // The box counter is not reset between cases, so each case measures the difference.
        int32_t before = boxesShown();
        EXPECT_EQ(errReport(c.code), c.result);
        EXPECT_EQ(boxesShown() - before, c.boxes);
    }
}

// The texts are compared character for character, so the missing full stop for -167 is part of the
// expectation. -158 has a code but no text of its own and shares the fallback with -999.
TEST(ErrTest, EveryCodeShowsItsOwnText) {
    const struct {
        int32_t code;
        const char* text;
    } kCases[] = {
        {-1, "ERROR!"},
        {-2, "Out of memory."},
        {-3, "NULL pointer reference."},
        {-4, "Bad input data."},
        {-5, "Bad data format."},
        {-11, "Feature not implemented."},
        {-12, "Invalid ID on data or record."},
        {-13, "Correct file type but wrong version."},
        {-14, "Object not found."},
        {-15, "Data overflow for size of result."},
        {-16, "Value out of range."},
        {-17, "Function timed out."},
        {-50, "Error in stdio routine."},
        {-51, "Error in Microsoft Windows."},
        {-150, "File not found."},
        {-151, "Directory not found."},
        {-152, "Device not found."},
        {-153, "Write error."},
        {-154, "Read error."},
        {-155, "Seek error."},
        {-156, "End of file."},
        {-157, "File in use."},
        {-161, "File data corrupted or invalid."},
        {-162, "Out of space writing to device."},
        {-167, "Too many files open"},
        {-168, "Access denied."},
        {-170, "Incorrect file type."},
        {-172, "Record not found."},
        {-174, "Error opening file."},
        {-175, "Error creating file."},
        {-176, "Error closing file."},
        {-700, "Unrecognized object data type."},
        {-701, "Invalid object name."},
        {-702, "Object name too long."},
        {-703, "Object is not a subobject."},
        {-158, "Unknown Error."},
        {-999, "Unknown Error."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        int32_t before = boxesShown();
        EXPECT_EQ(errReport(c.code), errReported);
        // Fetched after the report, because the box wanted is the newest one.
        const HeadlessMessageBox* shown = lastBox();
        EXPECT_EQ(boxesShown(), before + 1);
        EXPECT_EQ(shown->caption, "Error");
        EXPECT_EQ(shown->text, c.text);
    }
}

// An errno value without a mapping, 0 included, gives the general code -1. Some values share a
// code: EBADF and EINVAL both give -4. EINTR becomes -8, which errReport passes on without a box.
TEST(ErrTest, FromErrno) {
    const struct {
        int number;
        int32_t code;
    } kCases[] = {
        {ENOENT, -150}, {E2BIG, -601},  {ENOEXEC, -5}, {EBADF, -4},   {ENOMEM, -2},
        {EACCES, -168}, {EEXIST, -158}, {EXDEV, -152}, {EINVAL, -4},  {ENFILE, -167},
        {EMFILE, -167}, {ENOSPC, -162}, {EDOM, -16},   {ERANGE, -15}, {EDEADLOCK, -169},
        {EINTR, -8},    {ECHILD, -1},   {0, -1},       {EPIPE, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.number);
        // Set right before the call: errFromErrno takes no argument and reads the global, which
        // library calls made in between could overwrite.
        errno = c.number;
        EXPECT_EQ(errFromErrno(), c.code);
    }
}
}  // namespace
