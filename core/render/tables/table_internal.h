// Helpers shared by the table modules.
#pragma once

#include "core/render/base/context_internal.h"
#include "core/render/table.h"
#include "core/render/table_format.h"

namespace vlr {

inline RenderStatus tableErr(RenderStatus code) {
    return statusAddCategory(code, rsTableError);
}

// Width and height of the current level (the resolution without levels).
void tableCurrentLevelSize(const Table* t, int32_t* w, int32_t* h);
// Byte offset of the current level in `data` (0 without levels).
uint32_t tableCurrentLevelOffset(const Table* t);
// Elements of the whole table (all resolution entries multiplied), or -1
// when the product overflows.
int64_t tableElementCount(const Table* t);
// The sampler that reports NOT_SUPPORTED / NEEDS_MEM_RESIDENT.
RenderStatus sampleNotSupported(Table*, const float*, const void*, void*);
RenderStatus sampleNeedsMemResident(Table*, const float*, const void*, void*);
// Installs getRun/putRun for the table's dimensions (no-ops for a zero entry).
void tableInstallRunRoutines(Table* t);

// Native format state for the memory layouts 103 and 104.
RenderStatus nativeOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                        const char* options);
RenderStatus nativeRelease(Table* t);
// The native header's opaque word (set by conversions).
void nativeSetOpaque(Table* t, int opaque);

// Joins dir "/" name into a getBytes block; null without memory.
char* tableJoinPath(const char* dir, const char* name);

}  // namespace vlr
