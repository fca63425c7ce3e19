// Inflating a compressed world into the private temporary folder.
#pragma once

// Inflates the gzip file at path into the private temporary folder, under
// the stored name reduced to a plain file name, or "uc.out" when there is
// none (or it is taken by a file that is not this module's). The output of
// the previous call is deleted first. Returns the output path (a module
// buffer, valid until the next call), or null on any failure; a partly
// written output is deleted at once.
[[nodiscard]] const char* gunzipToTempFile(const char* path);

// The reduction of a stored name to a file name of the folder: the text
// after the last "/" or "\", cut to 255 bytes; "" for an empty, "." or
// ".." name. Writes into out (256 bytes).
void gzPlainFileName(const char* stored, char* out);
