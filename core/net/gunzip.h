// Inflating a compressed world into the inflater's private folder.
#pragma once

#include <cstdint>

#include "core/base/err.h"

// The output limit of one inflation: 1 GiB unless set otherwise.
inline constexpr uint64_t kGzDefaultOutputLimit = 1ull << 30;
inline constexpr int32_t gzErrTooLarge = errOverflow;

// Inflates the gzip file at path into the inflater's private folder, under
// the stored name reduced to a plain file name, or "uc.out" when there is
// none (or it is taken by a file that is not this module's). The output of
// the previous call is deleted first. Returns the output path (a module
// buffer, valid until the next call), or null on any failure; a partly
// written output is deleted at once. Output beyond the limit stops the
// inflation (gzErrTooLarge).
[[nodiscard]] const char* gunzipToTempFile(const char* path);
// Why the last gunzipToTempFile returned null: 0 after a success, else
// gzErrTooLarge, or the inflater's or the file's code.
[[nodiscard]] int32_t gunzipLastResult();
// The output limit in bytes (0: the default); gzOutputLimit reads it.
void gzSetOutputLimit(uint64_t bytes);
[[nodiscard]] uint64_t gzOutputLimit();

// The reduction of a stored name to a file name of the folder: the text
// after the last "/" or "\", cut to 255 bytes; "" for an empty, "." or
// ".." name. Writes into out (256 bytes).
void gzPlainFileName(const char* stored, char* out);
