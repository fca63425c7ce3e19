// Chunks of node kinds that this program does not read yet (their
// subsystems are built later) are kept as they stand: a kept node of the
// chunk's class holds the chunk's data bytes, and a kept attribute holds a
// chunk that belongs to an object (its add-on chunks, animation channels).
// Saving in the same form writes them back unchanged; a file of the other
// form cannot carry them (text and binary data differ), so they are left
// out of it.
#pragma once
#include <cstdint>

struct ChunkFile;

inline constexpr uint16_t kClassKeptChunk = 4110;

struct KeptChunk {
    uint32_t tag;
    int16_t major, minor;
    uint16_t form;
    int32_t size;
    uint8_t* data;
};

// A node of a foreign class id (below 4096) whose serializer keeps the chunk.
[[nodiscard]] int32_t keptNodeCreate(void** out, uint16_t classId);
[[nodiscard]] bool keptIsNode(const void* obj);
// Reads the current chunk's data into a new attribute of the owner.
[[nodiscard]] int32_t keptAttachChunk(void* owner, ChunkFile* f);
// Writes the owner's kept attributes, in the order they were read.
[[nodiscard]] int32_t keptWriteAttrs(void* owner, ChunkFile* f);
