// Polyhedron chunks. Binary counts are u32 (i16 in versions 0.00 and
// 0.01); a face record is flags, corner count, material and corners, and
// each face is followed by its hole records (flag byte 0x08). Text fields
// each begin with a line feed. Readers count the bytes left in the chunk
// themselves (no position query per record) and refuse a count that could
// not fit in them.
#include "core/scene/poly/polyfile.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/mem.h"
#include "core/model/deform/deformlink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr uint32_t kPolH = chunkTag("PolH");
constexpr uint32_t kVCol = chunkTag("VCol");
constexpr uint32_t kSADf = chunkTag("SADf");
constexpr int64_t kMaxCount = 1 << 28;  // a sane ceiling beside the chunk's own size

// Carries the byte budget of one chunk through the readers. read, read16 and read32 charge it
// before they touch the stream; text is scanned with strmScanf, which does not, so in text form
// fits compares each count with what was left when the Reader was set up. The version is major *
// 100 + minor: 0.03 gives 3, 1.0 gives 100.
struct Reader {
    ChunkFile* f;
    int64_t left;  // bytes left in the chunk's data
    int32_t version;
    bool text() const { return f->form == kChunkFormText; }
    bool fits(int64_t count, int64_t bytesEach) const {
        // The ceiling is tested before the product, so count * bytesEach cannot overflow 64 bits.
        // Zero fits as long as the budget is not overdrawn.
        return count >= 0 && count <= kMaxCount && count * bytesEach <= left;
    }
    int32_t take(int64_t bytes) {
        // The budget is reduced before it is tested and not restored, so once one read has
        // overdrawn the chunk, each later read through this Reader is refused as well.
        left -= bytes;
        return left < 0 ? errBadFormat : 0;
    }
    int32_t read(void* p, int32_t n) {
        if (take(n) < 0) return errBadFormat;
        return strmRead(f->stream, p, n);
    }
    int32_t read16(void* p, int32_t n) {
        if (take(2 * int64_t(n)) < 0) return errBadFormat;
        return strmRead16(f->stream, p, n);
    }
    int32_t read32(void* p, int32_t n) {
        if (take(4 * int64_t(n)) < 0) return errBadFormat;
        return strmRead32(f->stream, p, n);
    }
    // Counts: u32, or i16 sign-extended in the oldest versions.
    int32_t readCount(int64_t* out) {
        // A negative i16 stays negative in the 64-bit result, and a huge u32 stays huge, so the
        // caller's fits test can refuse both. The value is not checked here.
        if (version <= 1) {
            int16_t v = 0;
            int32_t rc = read16(&v, 1);
            *out = v;
            return rc;
        }
        uint32_t v = 0;
        int32_t rc = read32(&v, 1);
        *out = v;
        return rc;
    }
};

// Binary face records are parsed from a read-ahead buffer: a million faces
// would otherwise cost four C-library reads each. The buffer never reads
// past the chunk's end, and the stream is put back where the records end.
struct FaceBuffer {
    ChunkFile* f;
    // Set when the stream's byte order is the reverse of the little-endian order in which u16 and
    // u32 put the bytes together.
    bool swap;
    uint8_t data[65536];
    int32_t have = 0;   // bytes in data
    int32_t at = 0;     // next byte
    int64_t chunkLeft;  // bytes of the chunk not yet read into data
    // Makes n bytes available; errRead when the chunk or the file ends first.
    int32_t need(int32_t n) {
        if (have - at >= n) return 0;
        // The unread tail moves to the front, so that a record split by the end of the buffer lies
        // in one piece before it is parsed. Requests here are 2, 3 or 8 bytes; n must never exceed
        // the size of data.
        std::memmove(data, data + at, size_t(have - at));
        have -= at;
        at = 0;
        int64_t room = int64_t(sizeof data) - have;
        // The read is cut to the smaller of the free room and the chunk's remainder. With 4 bytes
        // kept and 100 left in the chunk, 100 are asked for and have becomes 104.
        int64_t want = chunkLeft < room ? chunkLeft : room;
        size_t got = want > 0 ? fread_unlocked(data + have, 1, size_t(want), f->stream->file) : 0;
        have += int32_t(got);
        chunkLeft -= int64_t(got);
        // A short read is no error in itself: only when the bytes asked for are still lacking does
        // it fail.
        return have - at >= n ? 0 : errRead;
    }
    // The u8, u16 and u32 getters advance without a bounds check, so a call of need that covers
    // their bytes has to come first.
    uint8_t u8() { return data[at++]; }
    uint16_t u16() {
        // Bytes 01 02 give 0x0201, and with swap set 0x0102.
        uint16_t v = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        return swap ? uint16_t(v >> 8 | v << 8) : v;
    }
    uint32_t u32() {
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                     uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
        at += 4;
        return swap ? __builtin_bswap32(v) : v;
    }
    // Puts the stream back at the first byte not parsed.
    int32_t rewind() { return have > at ? strmSeek(f->stream, -(have - at), 1) : 0; }
};

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}

// Positions come first, then texture vertices, each list behind its own count, which is written
// even when it is 0. readVertices relies on this order.
int32_t writeVertices(Polyhedron* p, ChunkFile* f) {
    if (f->form == kChunkFormText) {
        int32_t rc = chunkPrintf(f, "\nWorld Vertices %ld", long(p->vertexCount));
        for (uint32_t i = 0; rc >= 0 && i < p->vertexCount; ++i) {
            const float* v = p->vertices + 3 * i;
            rc = chunkPrintf(f, "\n%f %f %f", double(v[0]), double(v[1]), double(v[2]));
        }
        if (rc >= 0) rc = chunkPrintf(f, "\nTexture Vertices %ld", long(p->uvCount));
        for (uint32_t i = 0; rc >= 0 && i < p->uvCount; ++i) {
            rc = chunkPrintf(f, "\n%f %f", double(p->uvs[2 * i]), double(p->uvs[2 * i + 1]));
        }
        return rc;
    }
    int32_t rc = strmWrite32(f->stream, &p->vertexCount, 1);
    if (rc >= 0) rc = strmWrite32(f->stream, p->vertices, int32_t(3 * p->vertexCount));
    if (rc >= 0) rc = strmWrite32(f->stream, &p->uvCount, 1);
    if (rc >= 0) rc = strmWrite32(f->stream, p->uvs, int32_t(2 * p->uvCount));
    return rc;
}

// Reads one counted list of rows with per numbers each, 3 for positions and 2 for texture
// vertices. label scans the count and row one text row. An empty list leaves out and count as the
// caller had them.
int32_t readFloats(Reader& r, float** out, uint32_t* count, int32_t per, const char* label,
                   const char* row) {
    int64_t n = 0;
    if (r.text()) {
        int32_t c = 0;
        if (strmScanf(r.f->stream, label, &c) != 1) return errRead;
        n = c;
        if (!r.fits(n, 2 * per)) return errBadFormat;  // "\n0 0" at the least
    } else {
        int32_t rc = r.readCount(&n);
        if (rc < 0) return rc;
        // Each number is a 32-bit float: a position needs 12 bytes, a texture vertex 8. Testing
        // this before the allocation keeps a damaged count from asking for more memory than the
        // chunk could fill.
        if (!r.fits(n, 4 * per)) return errBadFormat;
    }
    if (n == 0) return 0;
    // The polyhedron gets the array before it is filled, so after a failed read it still owns the
    // block, perhaps partly filled, and nothing is freed here.
    float* v = static_cast<float*>(memAlloc(size_t(n) * per * sizeof(float)));
    if (!v) return errNoMemory;
    *out = v;
    *count = uint32_t(n);
    // fits has held n to 2^28, so n * per is at most 805306368 and the cast to 32 bits loses
    // nothing.
    if (!r.text()) return r.read32(v, int32_t(n * per));
    for (int64_t i = 0; i < n; ++i) {
        float* e = v + per * i;
        // The number of pointers passed has to match the conversions in row, hence the two calls.
        int32_t got = per == 3 ? strmScanf(r.f->stream, row, &e[0], &e[1], &e[2])
                               : strmScanf(r.f->stream, row, &e[0], &e[1]);
        if (got != per) return errRead;
    }
    return 0;
}

int32_t readVertices(Polyhedron* p, Reader& r) {
    int32_t rc =
        readFloats(r, &p->vertices, &p->vertexCount, 3, "\nWorld Vertices %ld", "\n%f %f %f");
    if (rc >= 0) rc = readFloats(r, &p->uvs, &p->uvCount, 2, "\nTexture Vertices %ld", "\n%f %f");
    return rc;
}

// Indices are printed signed: 0xFFFFFFFF is written as -1, and the cast in readCorners turns it
// back into 0xFFFFFFFF.
int32_t writeCornersText(ChunkFile* f, const FaceCorner* c, int16_t n) {
    int32_t rc = chunkPrintf(f, "\n");
    for (int16_t i = 0; rc >= 0 && i < n; ++i) {
        rc = chunkPrintf(f, "<%ld,%ld> ", long(int32_t(c[i].vertex)), long(int32_t(c[i].uv)));
    }
    return rc;
}

int32_t writeCornersBinary(ChunkFile* f, const FaceCorner* c, int16_t n) {
    // Corners go out as vertex and uv pairs in runs of up to 64, to save a stream call for each. A
    // face of 100 corners takes two writes, of 128 and 72 numbers. Corner colours are not part of
    // the record; vertexColorsWrite stores them.
    uint32_t buf[128];
    for (int16_t i = 0; i < n;) {
        int32_t run = 0;
        for (; run < 64 && i < n; ++run, ++i) {
            buf[2 * run] = c[i].vertex;
            buf[2 * run + 1] = c[i].uv;
        }
        int32_t rc = strmWrite32(f->stream, buf, 2 * run);
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t writeFaces(Polyhedron* p, ChunkFile* f) {
    // The count written is of records, not faces: three faces, one of them with two holes, give 5.
    // The reader sizes its face array by this number and loops over it.
    int64_t records = p->faceCount;
    for (int32_t i = 0; i < p->faceCount; ++i) records += p->faces[i]->holeCount;
    bool text = f->form == kChunkFormText;
    int32_t rc;
    if (text) {
        rc = chunkPrintf(f, "\nFaces %ld", long(records));
    } else {
        uint32_t n = uint32_t(records);
        rc = strmWrite32(f->stream, &n, 1);
    }
    for (int32_t i = 0; rc >= 0 && i < p->faceCount; ++i) {
        const PolyFace* face = p->faces[i];
        if (text) {
            // Text keeps the whole flag byte, while the binary form below masks it with
            // kFaceBinaryFlags. That matters because a binary reader takes the hole bit in this
            // byte to mean a hole record.
            rc = chunkPrintf(f, "\nFace verts %hd flags %hd mat %hd", face->count,
                             int16_t(face->flags), int16_t(face->material));
            if (rc >= 0) rc = writeCornersText(f, face->corners, face->count);
        } else {
            uint8_t head[5];
            head[0] = face->flags & kFaceBinaryFlags;
            uint16_t count = uint16_t(face->count), mat = face->material;
            // The flag byte, count and material make 5 bytes, and each corner adds 8, so a
            // triangle takes 29. Count and material are written as 16-bit units, not as loose
            // bytes, to match how they are read.
            rc = strmWrite(f->stream, head, 1);
            if (rc >= 0) rc = strmWrite16(f->stream, &count, 1);
            if (rc >= 0) rc = strmWrite16(f->stream, &mat, 1);
            if (rc >= 0) rc = writeCornersBinary(f, face->corners, face->count);
        }
        // Holes must follow their own face directly, since a hole record names no face and the
        // reader hangs it on the last face read.
        for (uint8_t h = 0; rc >= 0 && h < face->holeCount; ++h) {
            const PolyHole* hole = face->holes[h];
            if (text) {
                rc = chunkPrintf(f, "\nHole verts %hd", hole->count);
                if (rc >= 0) rc = writeCornersText(f, hole->corners, hole->count);
            } else {
                // A hole record has no material: 3 bytes and then the corners. The hole's own
                // spare byte is not written; the flag byte holds just the hole bit.
                uint8_t flag = kFaceHoleRecord;
                uint16_t count = uint16_t(hole->count);
                rc = strmWrite(f->stream, &flag, 1);
                if (rc >= 0) rc = strmWrite16(f->stream, &count, 1);
                if (rc >= 0) rc = writeCornersBinary(f, hole->corners, hole->count);
            }
        }
    }
    return rc;
}

int32_t readCorners(Reader& r, FaceCorner* c, int32_t n) {
    if (r.text()) {
        for (int32_t i = 0; i < n; ++i) {
            int32_t v = 0, t = 0;
            // writeCornersText puts a line feed before the first corner and a space between
            // corners, and this one format reads them all: its leading white space has to match
            // either.
            if (strmScanf(r.f->stream, "\n<%ld,%ld>", &v, &t) != 2) return errRead;
            c[i].vertex = uint32_t(v);
            c[i].uv = uint32_t(t);
        }
        return 0;
    }
    if (r.version <= 1) {
        int16_t buf[2];
        for (int32_t i = 0; i < n; ++i) {
            int32_t rc = r.read16(buf, 2);
            if (rc < 0) return rc;
            // Sign extension turns a stored -1 into 0xFFFFFFFF, which validateFaces then finds out
            // of range: as a vertex it costs the face or hole, as a uv it becomes 0.
            c[i].vertex = uint32_t(int32_t(buf[0]));
            c[i].uv = uint32_t(int32_t(buf[1]));
        }
        return 0;
    }
    uint32_t buf[128];
    for (int32_t i = 0; i < n;) {
        int32_t run = n - i < 64 ? n - i : 64;
        int32_t rc = r.read32(buf, 2 * run);
        if (rc < 0) return rc;
        for (int32_t k = 0; k < run; ++k, ++i) {
            c[i].vertex = buf[2 * k];
            c[i].uv = buf[2 * k + 1];
        }
    }
    return 0;
}

// One record: a face (stored at faces[*count]) or a hole of the last face.
int32_t readRecord(Polyhedron* p, Reader& r, bool* isHole, int64_t* cornerCount, uint8_t* flags,
                   uint16_t* mat) {
    if (r.text()) {
        char word[1025];
        int32_t n = 0;
        // Faces and holes start alike, with a keyword, "verts" and the corner count, so one scan
        // serves both and the keyword then decides. A hole line ends there.
        if (strmScanf(r.f->stream, "\n%s verts %ld", word, &n) != 2) return errRead;
        *cornerCount = n;
        if (std::strcmp(word, "Hole") == 0) {
            *isHole = true;
            return 0;
        }
        if (std::strcmp(word, "Face") != 0) return errBadFormat;
        *isHole = false;
        // The word after the count tells two layouts apart. "flags 1 mat 2" gives both numbers;
        // with any other word the number after it is taken as the material and the flags stay 0.
        if (strmScanf(r.f->stream, "%s", word) != 1) return errRead;
        int16_t fl = 0;
        // Read wide and then cut to 16 bits, because the writer prints the material signed: 40000
        // is written as -25536 and comes back as 40000.
        int32_t m = 0;
        if (std::strcmp(word, "flags") == 0) {
            if (strmScanf(r.f->stream, "%hd mat %ld", &fl, &m) != 2) return errRead;
        } else if (strmScanf(r.f->stream, "%ld", &m) != 1) {
            return errRead;
        }
        *flags = uint8_t(fl);
        *mat = uint16_t(m);
        return 0;
    }
    (void)p;
    uint8_t fl = 0;
    int32_t rc = r.read(&fl, 1);
    int16_t count = 0;
    if (rc >= 0) rc = r.read16(&count, 1);
    if (rc < 0) return rc;
    *cornerCount = count;
    *flags = fl;
    *isHole = (fl & kFaceHoleRecord) != 0;
    *mat = 0;
    // A hole record has no material field, so reading one here would swallow the first bytes of
    // its corners.
    if (!*isHole) rc = r.read16(mat, 1);
    return rc;
}

// Allocates what a record needs: a face appended to the array, or a hole
// of the last face.
int32_t newRecord(Polyhedron* p, bool isHole, int64_t n, uint8_t flags, uint16_t mat,
                  FaceCorner** corners) {
    // The caller gets the corner array to fill, not the object. By then the face or hole already
    // belongs to the polyhedron, so a read that fails later must not free it.
    if (isHole) {
        if (p->faceCount == 0) return errBadFormat;
        PolyFace* face = p->faces[p->faceCount - 1];
        // holeCount is a single byte, so one more hole would wrap it to 0.
        if (face->holeCount == 255) return errBadFormat;
        PolyHole* hole = holeNewEmpty(int16_t(n));
        if (!hole) return errNoMemory;
        hole->spare = flags;
        // The face takes over the hole only when this succeeds; until then it has to be freed
        // here.
        int32_t rc = faceAddHole(face, hole);
        if (rc < 0) {
            holeFree(&hole);
            return rc;
        }
        *corners = hole->corners;
        return 0;
    }
    PolyFace* face = faceNewEmpty(int16_t(n));
    if (!face) return errNoMemory;
    face->flags = flags & static_cast<uint8_t>(~kFaceHoleRecord);
    face->material = mat;
    // The array has a slot for each record and a record adds at most one face, so the append needs
    // no bounds check.
    p->faces[p->faceCount++] = face;
    *corners = face->corners;
    return 0;
}

int32_t readFacesBinary(Polyhedron* p, Reader& r, int64_t records) {
    // The buffer is over 64 KB, so it lives on the heap rather than the stack. Every way out after
    // this passes the single memFree below; leave the loop with break, not return.
    FaceBuffer* b = static_cast<FaceBuffer*>(memAlloc(sizeof(FaceBuffer)));
    if (!b) return errNoMemory;
    b->f = r.f;
    b->swap = (r.f->stream->flags & kStrmSwap) != 0;
    // memAlloc runs no constructor, so the default values in FaceBuffer do not apply and have to
    // be set by hand.
    b->have = b->at = 0;
    b->chunkLeft = r.left;
    int32_t rc = 0;
    for (int64_t i = 0; i < records && rc >= 0; ++i) {
        // The 3 bytes are the flags and the corner count. Whether the 2 bytes of material follow
        // is known only once the flags have been read.
        rc = b->need(3);
        if (rc < 0) break;
        uint8_t flags = b->u8();
        int64_t n = int16_t(b->u16());
        bool isHole = (flags & kFaceHoleRecord) != 0;
        uint16_t mat = 0;
        if (!isHole) {
            rc = b->need(2);
            if (rc < 0) break;
            mat = b->u16();
        }
        // What the chunk still holds is the part not yet read plus the part waiting in the buffer.
        // Corners take 8 bytes each, so a count beyond that is refused before newRecord allocates
        // for it.
        int64_t left = b->chunkLeft + (b->have - b->at);
        if (n < 0 || n * 8 > left) {
            rc = errBadFormat;
            break;
        }
        FaceCorner* c = nullptr;
        rc = newRecord(p, isHole, n, flags, mat, &c);
        // Corners already in the buffer are taken without a check each.
        int64_t k = 0;
        if (rc >= 0 && !b->swap) {
            // With 20 bytes waiting and n = 5, two corners are copied here. The loop below takes
            // the other three, and its first call of need moves the 4 spare bytes to the front and
            // refills.
            int64_t ready = (b->have - b->at) / 8;
            int64_t m = n < ready ? n : ready;
            for (; k < m; ++k) {
                std::memcpy(&c[k].vertex, b->data + b->at, 4);
                std::memcpy(&c[k].uv, b->data + b->at + 4, 4);
                b->at += 8;
            }
        }
        // Takes the corners beyond the buffered ones, or all of them when the bytes need swapping.
        for (; rc >= 0 && k < n; ++k) {
            rc = b->need(8);
            if (rc < 0) break;
            c[k].vertex = b->u32();
            c[k].uv = b->u32();
        }
    }
    // Bytes read ahead but not parsed do not count as used. From a budget of 1000 with 100 bytes
    // still in the buffer and none left unread, 900 are used. The rewind and this figure must
    // agree, or a version 0.03 file would have its trailing flags word read from the wrong place
    // or refused.
    int64_t used = r.left - (b->chunkLeft + (b->have - b->at));
    if (rc >= 0) rc = b->rewind();
    r.left -= used;
    memFree(b);
    return rc;
}

int32_t readFaces(Polyhedron* p, Reader& r) {
    int64_t records = 0;
    if (r.text()) {
        int32_t n = 0;
        if (strmScanf(r.f->stream, "\nFaces %ld", &n) != 1) return errRead;
        records = n;
    } else {
        int32_t rc = r.readCount(&records);
        if (rc < 0) return rc;
    }
    // A record takes at least 3 bytes in either form.
    if (!r.fits(records, 3)) return errBadFormat;
    if (records == 0) return 0;
    // Sized by records, holes included, so it is an upper bound for the faces. faceCount grows as
    // faces are added and bounds the part in use.
    p->faces = static_cast<PolyFace**>(memCalloc(size_t(records) * sizeof(PolyFace*)));
    if (!p->faces) return errNoMemory;
    if (!r.text() && r.version >= 2) return readFacesBinary(p, r, records);
    // The shortest text corner is "<0,0>", 5 characters; versions 0.00 and 0.01 store two 16-bit
    // numbers, 4 bytes.
    int64_t cornerBytes = r.text() ? 5 : (r.version <= 1 ? 4 : 8);
    for (int64_t i = 0; i < records; ++i) {
        bool isHole = false;
        int64_t n = 0;
        uint8_t flags = 0;
        uint16_t mat = 0;
        int32_t rc = readRecord(p, r, &isHole, &n, &flags, &mat);
        if (rc < 0) return rc;
        // The limit of INT16_MAX comes first because the corner count is narrowed to int16_t for
        // the allocation: a text count of 65539 would otherwise turn into 3.
        if (n < 0 || n > INT16_MAX || !r.fits(n, cornerBytes)) return errBadFormat;
        if (isHole) {
            if (p->faceCount == 0) return errBadFormat;
            PolyFace* face = p->faces[p->faceCount - 1];
            if (face->holeCount == 255) return errBadFormat;
            PolyHole* hole = holeNewEmpty(int16_t(n));
            if (!hole) return errNoMemory;
            hole->spare = flags;
            rc = faceAddHole(face, hole);
            if (rc < 0) {
                holeFree(&hole);
                return rc;
            }
            rc = readCorners(r, hole->corners, int32_t(n));
        } else {
            PolyFace* face = faceNewEmpty(int16_t(n));
            if (!face) return errNoMemory;
            // The whole byte: a text hole is told by its keyword, and in the
            // binary form a face record never carries the hole bit.
            face->flags = flags;
            face->material = mat;
            // Counted before its corners are read, so that the polyhedron owns the face even when
            // the read fails.
            p->faces[p->faceCount++] = face;
            rc = readCorners(r, face->corners, int32_t(n));
        }
        if (rc < 0) return rc;
    }
    // Slots set aside for holes are given back: five records with two holes leave three pointers.
    // If the shrink fails, the larger array stays in use.
    if (p->faceCount < records) {
        PolyFace** shrunk = static_cast<PolyFace**>(
            memRealloc(p->faces, size_t(p->faceCount ? p->faceCount : 1) * sizeof(PolyFace*)));
        if (shrunk) p->faces = shrunk;
    }
    return 0;
}

int32_t readOldHidden(Polyhedron* p, Reader& r) {
    if (r.text()) {
        int32_t v = 0;
        if (strmScanf(r.f->stream, "\nHidden %d", &v) != 1) return errRead;
        // Text replaces the whole flag word, while the binary form carries 16 bits and keeps the
        // upper half: flags 0x00120005 with a stored 1 become 0x00120001.
        p->head.flags = uint32_t(v);
        return 0;
    }
    uint16_t v = 0;
    int32_t rc = r.read16(&v, 1);
    if (rc >= 0) p->head.flags = (p->head.flags & 0xFFFF0000u) | v;
    return rc;
}

// The axes and transform an object is saved with: its animation's base
// pose, so that loading starts from the rest state whatever the frame.
int32_t writePose(Polyhedron* p, ChunkFile* f) {
    return axesIoPlacement(p, f, 1, 0);
}

int32_t readBody(Polyhedron* p, ChunkFile* f) {
    Reader r{f, 0, f->major * 100 + f->minor};
    int32_t rc = objfileIoName(p, f);
    if (rc >= 0) rc = objfileIoAxes(p->head.axes, f);
    if (rc >= 0) rc = objfileIoTransform(p->head.xform.m, f);
    if (rc < 0) return rc == errEndOfFile ? errRead : rc;
    // The budget is taken only now because the name, axes and transform are read by helpers that
    // do not charge the Reader. Set earlier, it would count bytes that are already gone.
    r.left = chunkBytesLeft(f);
    rc = readVertices(p, r);
    if (rc >= 0) rc = readFaces(p, r);
    // Only version 0.03 has this field, and it comes after the faces.
    if (rc >= 0 && r.version == 3) rc = readOldHidden(p, r);
    // Data that ends inside the chunk is a damaged file, not a clean end.
    return rc == errEndOfFile ? errRead : rc;
}

// A bad vertex refuses the whole hole; a bad uv is merely set to 0. The vertices are checked in a
// loop of their own, so a refused hole is left unchanged. A hole without corners passes.
bool holeInRange(const PolyHole* h, uint32_t nv, uint32_t nt) {
    if (!h || (h->count > 0 && !h->corners)) return false;
    for (int16_t c = 0; c < h->count; ++c) {
        if (h->corners[c].vertex >= nv) return false;
    }
    for (int16_t c = 0; c < h->count; ++c) {
        if (h->corners[c].uv >= nt) h->corners[c].uv = 0;
    }
    return true;
}
}  // namespace

namespace {
// The post-load check; with chooseCorners, each face kept also gets its
// normal corners in the same pass (a million faces are walked once).
void validateFaces(Polyhedron* p, bool chooseCorners) {
    // Faces are compacted in place: kept never passes i, so a slot is overwritten only after it
    // has been looked at. Of A, B, C with B bad, C moves to slot 1 and the count becomes 2. Slots
    // past the new count may hold stale pointers and must not be read.
    int32_t kept = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!f) continue;
        bool ok = f->corners && f->count >= 3;
        for (int16_t c = 0; f->corners && c < f->count; ++c) {
            if (f->corners[c].vertex >= p->vertexCount) ok = false;
            // With no texture vertices at all the uv still becomes 0, so a uv of 0 does not prove
            // that an entry exists; readers have to look at uvCount.
            if (f->corners[c].uv >= p->uvCount) f->corners[c].uv = 0;
        }
        if (!ok) {
            faceFree(&p->faces[i]);
            continue;
        }
        // Holes are checked too: a hole naming a missing vertex would be
        // followed out of the vertex array by every later reader.
        uint8_t keptHoles = 0;
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            if (holeInRange(f->holes[h], p->vertexCount, p->uvCount)) {
                f->holes[keptHoles++] = f->holes[h];
            } else {
                holeFree(&f->holes[h]);
            }
        }
        f->holeCount = keptHoles;
        // Must come after the vertex check, because choosing the corners reads positions through
        // the vertex indices.
        if (chooseCorners) faceChooseNormalCorners(p->vertices, f);
        p->faces[kept++] = f;
    }
    p->faceCount = kept;
}
}  // namespace

// The same check for callers that want the faces' present normal corners left alone.
void polyhValidateFaces(Polyhedron* p) {
    validateFaces(p, false);
}

int32_t vertexColorsWrite(Polyhedron* p, ChunkFile* f) {
    // Counted first because the number precedes the list, and because without any coloured face no
    // chunk is written and the result is 0.
    uint32_t listed = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) listed += faceHasCornerColors(p->faces[i]) ? 1 : 0;
    if (listed == 0) return 0;
    uint32_t id = chunkObjectId(f, p);
    f->tag = kVCol;
    f->major = 1;
    f->minor = 0;
    // The chunk takes the number after its object's id and names the object as parent.
    f->id = id + 1;
    f->parentId = id;
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    bool text = f->form == kChunkFormText;
    if (rc >= 0)
        rc = text ? chunkPrintf(f, "\nNumber %ld", long(listed))
                  : strmWrite32(f->stream, &listed, 1);
    for (int32_t i = 0; rc >= 0 && i < p->faceCount; ++i) {
        const PolyFace* face = p->faces[i];
        if (!faceHasCornerColors(face)) continue;
        // The face is named by its index in p->faces, so the list must keep the order in which the
        // geometry was written. A binary entry is 8 bytes plus 4 per outline corner, 24 for a
        // quad; colours of hole corners are not written.
        uint32_t head[2] = {uint32_t(i), uint32_t(face->count)};
        rc = text ? chunkPrintf(f, "\nFace %ld Vertices %ld", long(i), long(face->count))
                  : strmWrite32(f->stream, head, 2);
        for (int16_t c = 0; rc >= 0 && c < face->count; ++c) {
            const FaceCorner& k = face->corners[c];
            if (text) {
                rc = chunkPrintf(f, " r%hd g%hd b%hd a%hd", int16_t(k.red), int16_t(k.green),
                                 int16_t(k.blue), int16_t(k.alpha));
            } else {
                uint8_t rgba[4] = {k.red, k.green, k.blue, k.alpha};
                rc = strmWrite(f->stream, rgba, 4);
            }
        }
    }
    // The chunk is closed even after a failed write, and the earlier error is the one returned.
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

namespace {
int32_t readColors(Polyhedron* p, ChunkFile* f);
}

int32_t vertexColorsRead(Polyhedron* p, ChunkFile* f) {
    int32_t rc = readColors(p, f);
    return rc == errEndOfFile ? errRead : rc;  // the data ends inside the chunk
}

namespace {
int32_t readColors(Polyhedron* p, ChunkFile* f) {
    if (f->tag != kVCol || f->major != 1 || f->minor != 0) return errWrongVersion;
    Reader r{f, chunkBytesLeft(f), 100};
    bool text = r.text();
    int32_t listed = 0;
    int32_t rc = text ? (strmScanf(f->stream, "\nNumber %ld", &listed) == 1 ? 0 : errRead)
                      : r.read32(&listed, 1);
    if (rc < 0) return rc;
    // The two numbers heading an entry take 8 bytes in binary, and a text entry is longer. A
    // negative number listed is refused here too.
    if (!r.fits(listed, 8)) return errCorrupt;
    for (int32_t i = 0; i < listed; ++i) {
        int32_t head[2] = {0, 0};
        rc = text ? (strmScanf(f->stream, "\nFace %ld Vertices %ld", &head[0], &head[1]) == 2
                         ? 0
                         : errRead)
                  : r.read32(head, 2);
        if (rc < 0) return rc;
        // The index is tested before it is used to fetch the face. The corner count has to match
        // exactly, as it fixes how many colours follow, so the polyhedron's faces must be loaded
        // before this chunk.
        if (head[0] < 0 || head[0] >= p->faceCount || head[1] != p->faces[head[0]]->count)
            return errCorrupt;
        PolyFace* face = p->faces[head[0]];
        for (int16_t c = 0; c < face->count; ++c) {
            FaceCorner& k = face->corners[c];
            if (text) {
                int16_t v[4];
                if (strmScanf(f->stream, " r%hd g%hd b%hd a%hd", &v[0], &v[1], &v[2], &v[3]) != 4)
                    return errRead;
                k.red = uint8_t(v[0]);
                k.green = uint8_t(v[1]);
                k.blue = uint8_t(v[2]);
                k.alpha = uint8_t(v[3]);
            } else {
                uint8_t rgba[4];
                rc = r.read(rgba, 4);
                if (rc < 0) return rc;
                k.red = rgba[0];
                k.green = rgba[1];
                k.blue = rgba[2];
                k.alpha = rgba[3];
            }
        }
    }
    return 0;
}
}  // namespace

int32_t polyhSerialize(void* obj, ChunkFile* f) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    int32_t rc = objfileBeginChunk(f, kPolH, 0, 4, p, p->head.parent);
    if (!writing(f)) {
        // A wrong version is let through when the tag is right, because readBody picks the layout
        // from the version in the header; other errors end the load.
        if (rc < 0 && rc != errWrongVersion) return rc;
        if (f->tag != kPolH) return errWrongVersion;
        rc = readBody(p, f);
        if (rc < 0) return rc;
        // The order matters: the edge strips are built from the face list, so faces with bad
        // vertex indices have to be gone first.
        validateFaces(p, true);
        polyhBuildEdges(p);
        // polyhBuildEdges returns nothing and leaves the strips empty on failure, so a missing
        // strip is the only sign of it. Without faces a null is normal.
        if (p->faceCount > 0 && !p->edgeStrips) return errNoMemory;
        return 0;
    }
    if (rc >= 0) rc = objfileIoName(p, f);
    if (rc >= 0) rc = writePose(p, f);
    if (rc >= 0) {
        // Suspend and resume form a pair around the writing of the geometry. Errors are carried in
        // rc so that the resume is reached; put no return between them.
        deformSuspendTree(p);
        rc = meshRebuildFacesTree(p);
        if (rc >= 0) rc = writeVertices(p, f);
        if (rc >= 0) rc = writeFaces(p, f);
        deformResumeTree(p);
    }
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    // Runs after the polyhedron's own chunk is closed, because it overwrites the tag, version, id
    // and size held in f. The chunks that follow are each written only if the one before
    // succeeded.
    rc = vertexColorsWrite(p, f);
    if (rc >= 0) rc = objfileWriteUnits(p, f);
    if (rc >= 0) rc = objfileWriteScreenArea(p, f);
    if (rc >= 0) rc = objfileWriteHidden(p, f);
    return rc;
}

int32_t standaloneDeformerSerialize(void* obj, ChunkFile* f) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    int32_t rc = objfileBeginChunk(f, kSADf, 1, 0, p, p->head.parent);
    // When reading, another version of this chunk is accepted as long as the tag matches, and the
    // same fields are read.
    if (!writing(f) && rc == errWrongVersion && f->tag == kSADf) rc = 0;
    if (rc >= 0) rc = objfileIoName(p, f);
    // The name is handled alike both ways, but the pose is not: writing goes through writePose,
    // reading through the plain axes and transform calls. No vertices or faces are stored for this
    // object.
    if (rc >= 0 && writing(f)) {
        rc = writePose(p, f);
    } else {
        if (rc >= 0) rc = objfileIoAxes(p->head.axes, f);
        if (rc >= 0) rc = objfileIoTransform(p->head.xform.m, f);
    }
    // Closed in both directions and after errors as well; an error from the body takes precedence
    // over one from closing.
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return writing(f) ? objfileWriteUnits(p, f) : 0;
}
