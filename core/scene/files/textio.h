// Text-field readers of the scene's chunks that keep within their buffers.
#pragma once
#include <cstdint>

struct ChunkFile;

// Scans the label, then takes the rest of the line (the line feed is
// consumed) and keeps its first word, cut to size - 1 characters. An empty
// rest gives an empty word. errRead when the label does not match.
[[nodiscard]] int32_t readWordLine(ChunkFile* f, const char* label, char* out, int32_t size);
