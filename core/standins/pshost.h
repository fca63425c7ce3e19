// Stand-ins for the host services the interpreter calls that have not
// landed yet (the PostScript import's function caller and band flush). Each
// is defined weak in pshost.cpp so the real definition replaces it at
// link time, with the same name and signature.
#pragma once

#include <cstdint>

// The host's function caller behind callextfunc; arguments are pointer-sized
// words (value bits, or a direct pointer for strings and arrays).
uint32_t psHostCallFunction(uint32_t handle, const uintptr_t* args, int32_t count);
// The host's band flush for a changed range of page rows.
void psHostFlush(int32_t low, int32_t high);
