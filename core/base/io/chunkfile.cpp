// Chunk layer. The id map is an open-addressing hash table (ids read, or
// objects written, to their partner) instead of a list: a repeated id
// overwrites its entry, which keeps the list's rule that the newest entry
// wins. Text sizes are written "%8ld" and patched "%8.8ld" when the chunk
// ends: the width stays fixed so the patch fits in place.
#include "core/base/io/chunkfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"

// Reads and writes a file of tagged chunks in text or binary form, each with an id, a parent id
// and a data size. A writer opens a temporary file, brackets the data of each chunk between
// objfileBeginChunk and objfileEndChunk, which patches the size, and finishes with
// chunkWriteEndAndClose, which renames the file into place. A reader calls chunkReadHeader, which
// leaves the stream at the chunk's data. The ChunkFile record carries the state between calls:
// endPos is where the next header goes when writing, and where the reader resumes when it meets no
// known tag.
struct ChunkIdMap {
    uintptr_t* keys;
    uintptr_t* values;
    uint32_t capacity;  // a power of two
    uint32_t count;
};

namespace {
constexpr char kMagic[9] = {'B', 'r', 'e', 'n', 'm', 'o', 'o', 'r', ' '};
// The largest number that fits the eight digits of the text size field.
constexpr int32_t kTextSizeLimit = 99999999;

// The reader takes only these tags for the start of a chunk and skips others, so a new chunk type
// must be added here and in the count below.
constexpr uint32_t kKnownTags[] = {
    chunkTag("END "), chunkTag("Scen"), chunkTag("ROpt"), chunkTag("Vews"), chunkTag("PhAS"),
    chunkTag("Grou"), chunkTag("LOD "), chunkTag("PolH"), chunkTag("VCol"), chunkTag("SADf"),
    chunkTag("Axes"), chunkTag("Lght"), chunkTag("Came"), chunkTag("Mat1"), chunkTag("PrTx"),
    chunkTag("URL "), chunkTag("Audi"), chunkTag("Unit"), chunkTag("Area"), chunkTag("Hidn"),
    chunkTag("DefP"), chunkTag("Latt"), chunkTag("DDiv"), chunkTag("Dims"), chunkTag("MRec"),
    chunkTag("Path"), chunkTag("EyeC"), chunkTag("Chan"), chunkTag("TimA"), chunkTag("ScaA"),
    chunkTag("RotA"), chunkTag("LooA"), chunkTag("MovA"), chunkTag("NavM"), chunkTag("Join"),
    chunkTag("Nail"), chunkTag("PhAn"), chunkTag("PhWd"), chunkTag("Mbal"), chunkTag("OPar"),
    chunkTag("OPPl"), chunkTag("OPDf"), chunkTag("PANT"), chunkTag("Filt"), chunkTag("Inln"),
    chunkTag("cfig"), chunkTag("cpos"), chunkTag("KeyS"), chunkTag("MLbE"), chunkTag("CImg"),
};
static_assert(sizeof(kKnownTags) / sizeof(kKnownTags[0]) == 50);

// Written ids are multiples of 16, so their low bits are all alike. The multiplication spreads the
// key into the upper half, which is kept because the slot comes from the low bits of the result.
uint32_t hashKey(uintptr_t key) {
    uint64_t k = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(k >> 32);
}

// Inserts or overwrites; errGeneric without memory.
int32_t mapPut(ChunkIdMap** holder, uintptr_t key, uintptr_t value) {
    ChunkIdMap* m = *holder;
    if (!m) {
        m = static_cast<ChunkIdMap*>(memCalloc(sizeof(ChunkIdMap)));
        if (!m) return errGeneric;
        *holder = m;
    }
    // The table stays at most half full, so a probe always meets a free slot. It starts at 64
    // slots and doubles to 128 when 32 entries are in and another put arrives.
    if ((m->count + 1) * 2 > m->capacity) {
        uint32_t cap = m->capacity ? m->capacity * 2 : 64;
        // Key 0 marks a free slot, so the keys must start zeroed; the values need not.
        uintptr_t* keys = static_cast<uintptr_t*>(memCalloc(cap * sizeof(uintptr_t)));
        uintptr_t* values = static_cast<uintptr_t*>(memAlloc(cap * sizeof(uintptr_t)));
        if (!keys || !values) {
            // The old table is still untouched here, so a failed growth loses no entry.
            memFree(keys);
            memFree(values);
            return errGeneric;
        }
        for (uint32_t i = 0; i < m->capacity; ++i) {
            if (!m->keys[i]) continue;
            // The slot depends on the capacity, so each entry is placed anew.
            uint32_t j = hashKey(m->keys[i]) & (cap - 1);
            while (keys[j]) j = (j + 1) & (cap - 1);
            keys[j] = m->keys[i];
            values[j] = m->values[i];
        }
        memFree(m->keys);
        memFree(m->values);
        m->keys = keys;
        m->values = values;
        m->capacity = cap;
    }
    uint32_t j = hashKey(key) & (m->capacity - 1);
    while (m->keys[j] && m->keys[j] != key) j = (j + 1) & (m->capacity - 1);
    if (!m->keys[j]) ++m->count;
    m->keys[j] = key;
    m->values[j] = value;
    return 0;
}

// Key 0 would match a free slot and is refused. Stopping at the first free slot is sound because
// entries are never removed singly.
bool mapGet(const ChunkIdMap* m, uintptr_t key, uintptr_t* value) {
    if (!m || !m->capacity || !key) return false;
    uint32_t j = hashKey(key) & (m->capacity - 1);
    while (m->keys[j]) {
        if (m->keys[j] == key) {
            *value = m->values[j];
            return true;
        }
        j = (j + 1) & (m->capacity - 1);
    }
    return false;
}

int32_t readTag(ChunkFile* f, uint32_t* tag) {
    // Assembled byte by byte, lowest first as chunkWriteHeader writes it, so a tag does not depend
    // on the byte order of the numbers.
    uint8_t b[4];
    int32_t rc = strmRead(f->stream, b, 4);
    if (rc < 0) return rc;
    *tag = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return 0;
}

// The rest of a header after its tag.
int32_t readHeaderRest(ChunkFile* f) {
    if (f->form == kChunkFormText) {
        int16_t major = 0, minor = 0;
        int32_t id = 0, parent = 0, size = 0;
        if (strmScanf(f->stream, " V%hd.%hd", &major, &minor) != 2) return errRead;
        if (strmScanf(f->stream, " Id %ld Parent %ld Size %ld", &id, &parent, &size) != 3)
            return errRead;
        f->major = major;
        f->minor = minor;
        f->id = static_cast<uint32_t>(id);
        f->parentId = static_cast<uint32_t>(parent);
        f->size = size;
        return 0;
    }
    uint16_t v[2];
    uint32_t w[3];
    int32_t rc = strmRead16(f->stream, v, 2);
    if (rc >= 0) rc = strmRead32(f->stream, w, 3);
    if (rc < 0) return rc;
    f->major = static_cast<int16_t>(v[0]);
    f->minor = static_cast<int16_t>(v[1]);
    f->id = w[0];
    f->parentId = w[1];
    f->size = static_cast<int32_t>(w[2]);
    return 0;
}

// Skips unknown chunks by their sizes; true when a known tag was reached.
bool recoverBySize(ChunkFile* f, uint32_t* tag) {
    for (;;) {
        // endPos still belongs to the chunk read before. This is also how the unread data of that
        // chunk is passed over. Without a usable endPos, the tag just read is taken as the start
        // of an unknown chunk's header.
        if (f->endPos > 0) {
            if (strmSeek(f->stream, f->endPos, 0) < 0 || readTag(f, tag) < 0) return false;
            f->headerPos = f->endPos;
            if (chunkIsKnownTag(*tag) == 0) return true;
        }
        if (readHeaderRest(f) < 0 || f->size < 1) return false;
        int32_t pos = strmTell(f->stream);
        // Keeps the sum below from overflowing. As the size is at least 1, each round moves endPos
        // forward and the loop ends.
        if (pos < 0 || f->size > INT32_MAX - pos) return false;
        f->endPos = pos + f->size;
    }
}

int32_t writeTextSize(ChunkFile* f, const char* format) {
    // A ninth digit would run over the field and into the chunk's data.
    if (f->size > kTextSizeLimit) return errWrite;
    return strmPrintf(f->stream, format, static_cast<long>(f->size)) < 0 ? errWrite : 0;
}
}  // namespace

// The header is 32 bytes: name and version in 0 to 14, the form in 15, the byte order in 16 and
// 17, then 13 blanks and a newline. The order letters follow the stream's swap flag, so that must
// be settled before the call.
int32_t objfileWriteHeader(FileStream* s, int32_t form) {
    char h[32];
    std::memcpy(h, "Brenmoor V00.01", 15);
    h[15] = form == 1 ? 'A' : 'B';
    const char* order = (s->flags & kStrmSwap) ? "HL" : "LH";
    h[16] = order[0];
    h[17] = order[1];
    std::memset(h + 18, ' ', 13);
    h[31] = '\n';
    return strmWrite(s, h, 32);
}

int32_t objfileReadHeader(FileStream* s, int32_t* version, uint16_t* form) {
    uint8_t h[32];
    int32_t rc = strmSeek(s, 0, 0);
    if (rc >= 0) rc = strmRead(s, h, 32);
    if (rc < 0) return rc;
    if (std::memcmp(h, kMagic, 9) != 0 || h[9] != 'V' || h[12] != '.') return errWrongFileType;
    // The digits of "00.01" give major 0 and minor 1, the one version accepted, reported as 1.
    int32_t major = (h[10] - '0') * 10 + (h[11] - '0');
    int32_t minor = (h[13] - '0') * 10 + (h[14] - '0');
    if (major != 0 || minor != 1) return errWrongVersion;
    if (version) *version = major * 100 + minor;
    if (h[15] == 'A') {
        *form = kChunkFormText;
    } else if (h[15] == 'B') {
        *form = kChunkFormBinary;
    } else {
        return errWrongFileType;
    }
    // Must happen before the first binary chunk header, whose 16 and 32 bit numbers depend on it.
    strmSetByteSwap(s, kStrmSwap, h[16] == 'H' && h[17] == 'L');
    return 0;
}

// On failure after the open, the stream stays in the record, so the caller still has to call
// chunkClose.
int32_t chunkOpenRead(ChunkFile* f, const char* path) {
    std::memset(f, 0, sizeof *f);
    f->mode = kChunkModeRead;
    int32_t rc = strmOpen(&f->stream, path, "rb");
    if (rc < 0) return rc;
    // The length is taken first; objfileReadHeader seeks back to the start itself.
    rc = strmSeek(f->stream, 0, 2);
    if (rc < 0) return rc;
    f->fileSize = strmTell(f->stream);
    if (f->fileSize < 0) return f->fileSize;
    rc = objfileReadHeader(f->stream, nullptr, &f->form);
    if (rc < 0) return rc;
    // The first chunk starts right after the file header; recoverBySize relies on this when the
    // first tag is unknown.
    f->endPos = strmTell(f->stream);
    return f->endPos < 0 ? f->endPos : 0;
}

int32_t chunkOpenWrite(ChunkFile* f, const char* path, uint16_t form) {
    std::memset(f, 0, sizeof *f);
    // Checked before the copy, which would otherwise cut the path and make the final rename go to
    // another name.
    if (std::strlen(path) >= kFsPathMax) return errPathTooLong;
    std::snprintf(f->path, sizeof f->path, "%s", path);
    f->form = form;
    f->mode = kChunkModeWrite;
    f->nextId = 0;
    // The new file has a name of this save's own, so a second save of the
    // same path at the same time neither removes it nor renames it into
    // place half-written; only a complete file replaces the target.
    int32_t rc = strmCreateBeside(&f->stream, path, f->tempPath, sizeof f->tempPath);
    if (rc < 0) return rc;
    rc = objfileWriteHeader(f->stream, form);
    if (rc < 0) return rc;
    // chunkWriteHeader takes this as the position of the first chunk.
    f->endPos = strmTell(f->stream);
    return f->endPos < 0 ? f->endPos : 0;
}

void chunkFreeMap(ChunkFile* f) {
    if (!f->idMap) return;
    memFree(f->idMap->keys);
    memFree(f->idMap->values);
    memFreeAndClear(&f->idMap);
}

// For a writer this abandons the save. After chunkWriteEndAndClose the stream is gone, so a
// further call removes nothing.
int32_t chunkClose(ChunkFile* f) {
    chunkFreeMap(f);
    if (f->stream) {
        strmCloseAndClear(&f->stream);
        if (f->mode == kChunkModeWrite) std::remove(f->tempPath);  // unfinished: keep the old file
    }
    return 0;
}

int32_t chunkWriteEndAndClose(ChunkFile* f) {
    f->tag = chunkTag("END ");
    f->major = 1;
    f->minor = 0;
    f->id = 0;
    f->parentId = 0;
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    // Buffered data may fail only when it is flushed, so the flush is checked before the file can
    // replace the target.
    if (rc >= 0 && (std::fflush(f->stream->file) != 0 || std::ferror(f->stream->file))) {
        rc = errFromErrno() < 0 ? errFromErrno() : errWrite;
    }
    if (rc < 0) {
        chunkClose(f);
        return rc;
    }
    FILE* file = f->stream->file;
    // Taken out of the stream so that fclose's result can be seen and strmCloseAndClear does not
    // close the file again.
    f->stream->file = nullptr;
    int closed = std::fclose(file);
    strmCloseAndClear(&f->stream);
    chunkFreeMap(f);
    if (closed != 0) {
        std::remove(f->tempPath);
        return errWrite;
    }
    // rename replaces an existing target in one step, so the path names either the old file or the
    // complete new one.
    if (std::rename(f->tempPath, f->path) != 0) {
        std::remove(f->tempPath);
        return errWrite;
    }
    return 0;
}

// Returns 0 for a known tag and -1 otherwise, so callers compare with 0 and must not use it as a
// truth value.
int32_t chunkIsKnownTag(uint32_t tag) {
    for (uint32_t t : kKnownTags) {
        if (t == tag) return 0;
    }
    return -1;
}

int32_t chunkReadHeader(ChunkFile* f) {
    // The header's position is where the reader stood, before the text
    // form's white space.
    const int32_t noted = strmTell(f->stream);
    if (noted < 0) return noted;
    // The newline in the format matches any run of white space, even none.
    if (f->form == kChunkFormText) (void)strmScanf(f->stream, "\n");
    uint32_t tag = 0;
    int32_t rc = readTag(f, &tag);
    if (rc < 0) return rc;
    if (chunkIsKnownTag(tag) == 0) {
        f->headerPos = noted;
    } else {
        f->headerPos = noted;
        if (!recoverBySize(f, &tag)) {
            // Last resort when the sizes lead nowhere: tries every byte position after the last
            // header reached until four bytes form a known tag, or a seek or read fails at the end
            // of the file.
            for (int32_t pos = f->headerPos + 4;; ++pos) {
                rc = strmSeek(f->stream, pos, 0);
                if (rc >= 0) rc = readTag(f, &tag);
                if (rc < 0) return rc;
                if (chunkIsKnownTag(tag) == 0) {
                    f->headerPos = pos;
                    break;
                }
            }
        }
    }
    f->tag = tag;
    // The end chunk's remaining header fields are not read but set to fixed values, and endPos is
    // -1 because nothing follows.
    if (tag == chunkTag("END ")) {
        f->major = 1;
        f->minor = 0;
        f->id = f->parentId = 0;
        f->size = 0;
        f->endPos = -1;
        return 0;
    }
    rc = readHeaderRest(f);
    if (rc < 0) return rc;
    f->dataPos = strmTell(f->stream);
    if (f->dataPos < 0) return f->dataPos;
    // -1 stands for an unknown end: an empty or negative size, or one that would overflow the
    // position.
    f->endPos = (f->size < 1 || f->size > INT32_MAX - f->dataPos) ? -1 : f->dataPos + f->size;
    return 0;
}

// Searches forward only, from the stream's position. It does not seek past a chunk that differs;
// the next chunkReadHeader finds no known tag in the data and resumes at endPos. A chunk of
// unknown end stops the search with -1, as the end chunk does.
int32_t chunkFind(ChunkFile* f, uint32_t tag) {
    for (;;) {
        int32_t rc = chunkReadHeader(f);
        if (rc < 0) return rc;
        if (f->tag == tag) return 0;
        if (f->tag == chunkTag("END ") || f->endPos < 0) return -1;
    }
}

int32_t chunkWriteHeader(ChunkFile* f) {
    // The previous chunk must have been closed with chunkEnd, which sets endPos.
    f->headerPos = f->endPos;
    uint8_t t[4] = {static_cast<uint8_t>(f->tag), static_cast<uint8_t>(f->tag >> 8),
                    static_cast<uint8_t>(f->tag >> 16), static_cast<uint8_t>(f->tag >> 24)};
    int32_t rc = strmWrite(f->stream, t, 4);
    if (rc < 0) return rc;
    if (f->form == kChunkFormText) {
        if (strmPrintf(f->stream, " V%hd.%02hd", f->major, f->minor) < 0) return errWrite;
        if (strmPrintf(f->stream, " Id %ld Parent %ld Size ",
                       static_cast<long>(static_cast<int32_t>(f->id)),
                       static_cast<long>(static_cast<int32_t>(f->parentId))) < 0) {
            return errWrite;
        }
        // Noted before the digits are written, so that chunkEnd can return and overwrite them.
        f->sizeFieldPos = strmTell(f->stream);
        rc = writeTextSize(f, "%8ld");
        if (rc < 0) return rc;
        f->dataPos = strmTell(f->stream);
        return f->dataPos < 0 ? f->dataPos : 0;
    }
    uint16_t v[2] = {static_cast<uint16_t>(f->major), static_cast<uint16_t>(f->minor)};
    uint32_t w[3] = {f->id, f->parentId, static_cast<uint32_t>(f->size)};
    rc = strmWrite16(f->stream, v, 2);
    if (rc >= 0) rc = strmWrite32(f->stream, w, 3);
    if (rc < 0) return rc;
    f->dataPos = strmTell(f->stream);
    // The size is the last four bytes of the 20-byte binary header, just before the data.
    f->sizeFieldPos = f->dataPos - 4;
    return f->dataPos < 0 ? f->dataPos : 0;
}

int32_t chunkEnd(ChunkFile* f) {
    // The newline counts as data: 11 characters of text make a size of 12, and the next tag starts
    // exactly at endPos.
    if (f->form == kChunkFormText && strmWrite(f->stream, "\n", 1) < 0) return errWrite;
    f->endPos = strmTell(f->stream);
    if (f->endPos < 0) return f->endPos;
    int32_t size = f->endPos - f->dataPos;
    // An empty binary chunk already has the right size, 0, in its header.
    if (size == f->size) return 0;
    f->size = size;
    int32_t rc = strmSeek(f->stream, f->sizeFieldPos, 0);
    if (rc < 0) return rc;
    if (f->form == kChunkFormText) {
        rc = writeTextSize(f, "%8.8ld");
    } else {
        uint32_t w = static_cast<uint32_t>(size);
        rc = strmWrite32(f->stream, &w, 1);
    }
    if (rc < 0) return rc;
    // Back to the end, or the next header would overwrite this chunk's data.
    return strmSeek(f->stream, f->endPos, 0);
}

int32_t chunkAtDataEnd(ChunkFile* f) {
    int32_t pos = strmTell(f->stream);
    // A failed position counts as the end, so that a loop reading until the end stops.
    if (pos < 0) return 1;
    if (pos == f->endPos) return 1;
    // In text form, scanning the last value leaves chunkEnd's newline unread, one byte before the
    // end.
    return f->form == kChunkFormText && pos + 1 == f->endPos ? 1 : 0;
}

int64_t chunkBytesLeft(ChunkFile* f) {
    if (f->endPos < 0) return 0;
    int32_t pos = strmTell(f->stream);
    // Limited by the file's length, so a damaged size cannot promise more than is there: end 100
    // in a file of 80 bytes, read from 50, leaves 30.
    int32_t end = f->endPos < f->fileSize ? f->endPos : f->fileSize;
    if (pos < 0 || pos > end) return 0;
    return end - pos;
}

// When reading, the map goes from id to object; chunkObjectId fills it the other way when writing.
// Id 0 means no id and is not entered.
int32_t chunkMapObject(ChunkFile* f, void* object) {
    if (f->id == 0) return 0;
    return mapPut(&f->idMap, f->id, reinterpret_cast<uintptr_t>(object));
}

void* chunkLookupId(ChunkFile* f, uint32_t id) {
    uintptr_t v = 0;
    return mapGet(f->idMap, id, &v) ? reinterpret_cast<void*>(v) : nullptr;
}

void* chunkLookupParent(ChunkFile* f) {
    if (f->parentId == 0) return nullptr;
    return chunkLookupId(f, f->parentId);
}

// Gives an object its id at first mention, be it as a chunk's own object or as a parent, and the
// same id later. Ids run 16, 32, 48; null gives 0.
uint32_t chunkObjectId(ChunkFile* f, void* object) {
    if (!object) return 0;
    uintptr_t v = 0;
    if (mapGet(f->idMap, reinterpret_cast<uintptr_t>(object), &v)) return static_cast<uint32_t>(v);
    f->nextId += 16;
    if (mapPut(&f->idMap, reinterpret_cast<uintptr_t>(object), f->nextId) < 0) return f->nextId;
    return f->nextId;
}

int32_t objfileBeginChunk(ChunkFile* f, uint32_t tag, int16_t major, int16_t minor, void* object,
                          void* parent) {
    // When reading, the header was already read by chunkReadHeader, so this only checks that tag
    // and version match exactly.
    if (f->mode == kChunkModeRead) {
        return f->tag == tag && f->major == major && f->minor == minor ? 0 : errWrongVersion;
    }
    f->tag = tag;
    f->major = major;
    f->minor = minor;
    f->id = chunkObjectId(f, object);
    // The root is written without a parent. f->root must be set after chunkOpenWrite, which zeroes
    // the record.
    f->parentId = (object == f->root || !parent) ? 0 : chunkObjectId(f, parent);
    // A placeholder; the real size is known only in chunkEnd.
    f->size = 0;
    return chunkWriteHeader(f);
}

int32_t objfileEndChunk(ChunkFile* f) {
    return f->mode == kChunkModeWrite ? chunkEnd(f) : 0;
}

int32_t chunkPrintf(ChunkFile* f, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = strmVPrintf(f->stream, format, args);
    va_end(args);
    return rc < 0 ? errWrite : 0;
}

int32_t chunkScan(ChunkFile* f, int32_t expected, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = strmVScanf(f->stream, format, args);
    va_end(args);
    // expected is the number of values the format stores; a partial match is a read error.
    return rc == expected ? 0 : errRead;
}
