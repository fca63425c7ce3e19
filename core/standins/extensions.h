// Stand-ins (weak least forms) of a subsystem not built yet.
// The PostScript host calls: no extension listens.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The host's function caller behind callextfunc; arguments are pointer-sized
// words (value bits, or a direct pointer for strings and arrays).
uint32_t psHostCallFunction(uint32_t handle, const uintptr_t* args, int32_t count);
// The host's band flush for a changed range of page rows.
void psHostFlush(int32_t low, int32_t high);
