// Pieces the image-map procedures share: the range flags of a mapping mode
// and the flags of a named table, learnt from the cache or the file header.
#pragma once

#include <cstdint>

#include "core/render/procs/procs.h"

namespace vlr {

struct Table;

// 0 border, 1 repeat, 2 clamp, 3 mirror-s, 4 mirror-t, 5 both mirrors.
uint32_t mappingRangeFlags(int32_t mode);
// Sets the mode's range flags and clears the other three of the four.
void setRangeFlags(Table* t, int32_t mode);
// The flags (and data type, -1 when only the header was read) of the table
// a procedure names; an empty name gives 0. The file's status on failure.
[[nodiscard]] RenderStatus mapTableFlags(ProcInstance* p, const char* name, const char* key,
                                         uint32_t* flags, int32_t* dataType);
// Samples n points of the table, st two floats each, into out, `width`
// floats a sample; fp (null: none) holds each point's footprint. A sample
// type other than -1 is set for the run and the table's own set back after.
// The first failing status, or 0.
[[nodiscard]] RenderStatus mapSampleRun(Table* t, int32_t sampleType, const float* st,
                                        const float* fp, float* out, int32_t width, int32_t n);
// Gives back the table a map procedure holds (when it holds one), then the
// instance itself: the destroy slot of every map procedure. The release's
// status.
[[nodiscard]] RenderStatus mapProcDestroy(ProcInstance* p, Table* table, const char* cacheName,
                                          const char* key);

}  // namespace vlr
