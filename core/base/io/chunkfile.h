// Chunk files: a 32-byte file header, then chunks of tag, version, id,
// parent id and size, ended by an "END " chunk. Each file is written in a
// text or a binary form; a binary file may hold either byte order ("LH"
// as written here, "HL" swapped). Holds: a chunk's size counts its data
// only; every chunk begun is ended once, failure or not; unknown or
// damaged chunks are skipped by their size, then by scanning for a known
// tag. A save writes a new file beside the old one and replaces the old
// only when every byte was written.
#pragma once
#include <cstdint>

#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"

struct ChunkIdMap;

// A tag's four characters as one word, in file order.
constexpr uint32_t chunkTag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

inline constexpr uint16_t kChunkFormText = 1;
inline constexpr uint16_t kChunkFormBinary = 0;
inline constexpr uint16_t kChunkModeWrite = 1;
inline constexpr uint16_t kChunkModeRead = 0;

struct ChunkFile {
    uint32_t tag;
    int16_t major;
    int16_t minor;
    uint32_t id;
    uint32_t parentId;
    int32_t size;
    FileStream* stream;
    uint16_t form;  // kChunkFormText or kChunkFormBinary
    uint16_t mode;  // kChunkModeWrite or kChunkModeRead
    int32_t headerPos;
    int32_t sizeFieldPos;
    int32_t dataPos;
    int32_t endPos;  // -1 when the header's size is below 1
    ChunkIdMap* idMap;
    void* root;
    int32_t loadMode;
    // Writing: the file replaced at the end, and the new file written beside
    // it under a name of this save's own.
    char path[kFsPathMax];
    char tempPath[kFsPathMax + 16];
    uint32_t nextId;
    int32_t fileSize;  // reading: the file's length, so sizes can be checked against it
};

[[nodiscard]] int32_t objfileWriteHeader(FileStream* s, int32_t form);
// errWrongFileType, errWrongVersion, or the stream's error; sets the swap
// flag for "HL". version (may be null) receives major * 100 + minor.
[[nodiscard]] int32_t objfileReadHeader(FileStream* s, int32_t* version, uint16_t* form);

// The caller calls chunkClose in every case, failure or not.
[[nodiscard]] int32_t chunkOpenRead(ChunkFile* f, const char* path);
[[nodiscard]] int32_t chunkOpenWrite(ChunkFile* f, const char* path, uint16_t form);
// Frees the id map and closes the stream; an unfinished write is thrown
// away and the old file stays as it was.
int32_t chunkClose(ChunkFile* f);
// Writes "END ", closes and puts the new file in place of the old.
[[nodiscard]] int32_t chunkWriteEndAndClose(ChunkFile* f);

[[nodiscard]] int32_t chunkReadHeader(ChunkFile* f);
// 0 when a chunk of the tag is current; -1 at "END " or a chunk without
// size; or a read error.
[[nodiscard]] int32_t chunkFind(ChunkFile* f, uint32_t tag);
[[nodiscard]] int32_t chunkWriteHeader(ChunkFile* f);
[[nodiscard]] int32_t chunkEnd(ChunkFile* f);
[[nodiscard]] int32_t chunkAtDataEnd(ChunkFile* f);
// The data bytes left in the current chunk, never more than the file
// holds (0 when its size is unknown).
[[nodiscard]] int64_t chunkBytesLeft(ChunkFile* f);
[[nodiscard]] int32_t chunkIsKnownTag(uint32_t tag);

// Records {current id, object}; a repeated id maps to its newest object.
[[nodiscard]] int32_t chunkMapObject(ChunkFile* f, void* object);
[[nodiscard]] void* chunkLookupParent(ChunkFile* f);
[[nodiscard]] void* chunkLookupId(ChunkFile* f, uint32_t id);
void chunkFreeMap(ChunkFile* f);
// Writing: the chunk id of an object in this file (ids are numbered per
// file, in steps of 16, leaving room for the derived ids of add-on chunks).
[[nodiscard]] uint32_t chunkObjectId(ChunkFile* f, void* object);

// The serializer protocol. Reading: errWrongVersion unless the current
// header carries exactly this tag and version. Writing: writes the header
// with the object's id and its parent's (0 for the root).
[[nodiscard]] int32_t objfileBeginChunk(ChunkFile* f, uint32_t tag, int16_t major, int16_t minor,
                                        void* object, void* parent);
[[nodiscard]] int32_t objfileEndChunk(ChunkFile* f);

// Text-field helpers of serializers: a write that fails gives errWrite; a
// scan that converts fewer fields than expected gives errRead.
[[nodiscard]] int32_t chunkPrintf(ChunkFile* f, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[nodiscard]] int32_t chunkScan(ChunkFile* f, int32_t expected, const char* format, ...);
