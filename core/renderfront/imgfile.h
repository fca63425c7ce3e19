// What the image drivers share: the claim by extension and the opening of a
// driver's file along the search path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/render/status.h"

// True when the name's last four characters equal ext (".tim"), compared
// without regard to case; names shorter than four characters are not claimed.
bool imgNameHasExtension(const char* fileName, const char* ext);

// Opens fileName as given, then (unless flags hold 16, create) as each
// directory of the blank-separated search path + "/" + name. mode is the
// stdio mode ("rb", "wb", "rb+"). 0 and the stream in *out, else the table
// statuses CREATE_ERROR (a creation) or OPEN_ERROR; *out is then null.
[[nodiscard]] vlr::RenderStatus imgOpenFile(const char* searchPath, const char* fileName,
                                            uint32_t flags, const char* mode, FILE** out);

// Size of an open file in bytes, -1 when unknown.
int64_t imgFileSize(FILE* f);

// The path of a scratch file of the render front end: name in the run's
// private temporary folder; empty when the folder cannot be made.
[[nodiscard]] std::string imgTempPath(const char* name);
