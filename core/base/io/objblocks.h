// Blocks that many class serializers share inside their own chunks (axes,
// transform, name) and the add-on chunks "Unit", "Area" and "Hidn" that
// follow an object's chunk. Each works in both directions and both forms.
#pragma once
#include <cstdint>

struct ChunkFile;

[[nodiscard]] int32_t objfileIoAxes(float* axes, ChunkFile* f);    // 12 f32
[[nodiscard]] int32_t objfileIoTransform(float* m, ChunkFile* f);  // Mx34
[[nodiscard]] int32_t objfileIoName(void* object, ChunkFile* f);
// The writers write nothing when there is nothing to say.
[[nodiscard]] int32_t objfileWriteUnits(void* object, ChunkFile* f);
[[nodiscard]] int32_t objfileWriteScreenArea(void* object, ChunkFile* f);
[[nodiscard]] int32_t objfileWriteHidden(void* object, ChunkFile* f);
[[nodiscard]] int32_t objfileReadUnits(void* object, ChunkFile* f);
[[nodiscard]] int32_t objfileReadScreenArea(void* object, ChunkFile* f);
[[nodiscard]] int32_t objfileReadHidden(void* object, ChunkFile* f);
