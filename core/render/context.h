// The render context: the root object of the rendering library. The
// application makes one before anything else; renderers and tables are made
// on it, and it holds what they share: the error callback, the table data
// types and format registry, the primitive classes, two pools of small
// records, the table search path and the optional packet-dump stream.
// It is a plain record, destroyed explicitly, after everything made on it.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct RenderContext;

// Stores the new context in *out and returns 0; on failure stores null and
// returns a status with RENDER_ERROR (0x10004 without memory).
[[nodiscard]] RenderStatus createRenderContext(RenderContext** out);
// Closes the dump, frees the search path, the classes and the format
// registry, destroys both pools and frees the context; null is ignored.
void destroyRenderContext(RenderContext* ctx);

// One hit record from the context's pool: 0, or NO_MEMORY with *out null.
[[nodiscard]] RenderStatus contextAllocBlock(RenderContext* ctx, void** out);
// Gives a hit record back; returns 0.
RenderStatus contextFreeBlock(RenderContext* ctx, void* block);

// A numbered record: twelve 32-bit words, the tenth holds its serial.
inline constexpr int kNumberedWords = 12;
inline constexpr int kNumberedSerialWord = 9;
// A numbered record carrying the next serial (1, 2, ...), or null.
[[nodiscard]] uint32_t* contextAllocNumbered(RenderContext* ctx);
RenderStatus contextFreeNumbered(RenderContext* ctx, uint32_t* rec);

// Opens the packet dump at path ("-" is standard output): 0, CREATE_ERROR or
// STREAM_OPEN_FAILED (the dump then stays closed). Close an open dump first.
[[nodiscard]] RenderStatus contextOpenDump(RenderContext* ctx, const char* path);
// Writes out and closes the dump if open; returns 0.
RenderStatus contextCloseDump(RenderContext* ctx);

}  // namespace vlr
