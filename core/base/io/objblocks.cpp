// Shared serializer blocks. Text fields begin with a line feed and are read
// back with the same pattern; floats are written %g and read as f32.
#include "core/base/io/objblocks.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/vector.h"

namespace {
// Copies at most size - 1 characters and terminates.
void copyText(char* dst, size_t size, const char* src) {
    size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memmove(dst, src, n);
    dst[n] = 0;
}
bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}

// Offsets added to the object's chunk id. Ids step by 16, so these stay clear of the next object:
// id 32 gives 34, 35 and 36, and the next object has 48.
constexpr uint32_t kDerivedUnits = 2, kDerivedArea = 3, kDerivedHidden = 4;

// The add-on names the object's own chunk as its parent, which ties it to the object when read.
// The caller must call chunkEnd even when this fails.
int32_t beginAddOn(ChunkFile* f, const char (&tag)[5], void* object, uint32_t offset) {
    f->tag = chunkTag(tag);
    f->major = 0;
    f->minor = 1;
    uint32_t id = chunkObjectId(f, object);
    f->id = id + offset;
    f->parentId = id;
    f->size = 0;
    return chunkWriteHeader(f);
}
}  // namespace

// a holds the center followed by the x, y and z axes, three floats each, so row i starts at a + 3
// * i. Binary moves all 12 in one call.
int32_t objfileIoAxes(float* a, ChunkFile* f) {
    static const char* const kText[4] = {"\ncenter %g %g %g", "\nx axis %g %g %g",
                                         "\ny axis %g %g %g", "\nz axis %g %g %g"};
    int32_t rc = 0;
    if (!text(f)) {
        rc = writing(f) ? strmWrite32(f->stream, a, 12) : strmRead32(f->stream, a, 12);
    } else {
        for (int32_t i = 0; i < 4 && rc >= 0; ++i) {
            float* v = a + 3 * i;
            rc = writing(f) ? chunkPrintf(f, kText[i], double(v[0]), double(v[1]), double(v[2]))
                            : chunkScan(f, 3, kText[i], &v[0], &v[1], &v[2]);
        }
    }
    if (rc >= 0 && !writing(f)) {
        // Starts at 1 because row 0 is the center, a position whose length must stay. The axes are
        // brought back to unit length since %g keeps only six significant digits.
        for (int32_t i = 1; i < 4; ++i) mxNormalize3f(a + 3 * i);
    }
    return rc;
}

// m is three rows of four floats, row r starting at m[4 * r]. Binary stores just these 12; text
// adds a fixed fourth row, which the reader has to consume as well.
int32_t objfileIoTransform(float* m, ChunkFile* f) {
    if (!text(f)) return writing(f) ? strmWrite32(f->stream, m, 12) : strmRead32(f->stream, m, 12);
    if (writing(f)) {
        int32_t rc = chunkPrintf(f, "\nTransform");
        for (int32_t r = 0; r < 3 && rc >= 0; ++r) {
            rc = chunkPrintf(f, "\n%g %g %g %g", double(m[4 * r]), double(m[4 * r + 1]),
                             double(m[4 * r + 2]), double(m[4 * r + 3]));
        }
        if (rc >= 0) rc = chunkPrintf(f, "\n0 0 0 1");
        return rc;
    }
    // The pattern converts no field, so a result of 0 is normal and only a negative one counts as
    // failure.
    if (strmScanf(f->stream, "\nTransform") < 0) return errRead;
    for (int32_t r = 0; r < 3; ++r) {
        int32_t rc = chunkScan(f, 4, "\n%g %g %g %g", &m[4 * r], &m[4 * r + 1], &m[4 * r + 2],
                               &m[4 * r + 3]);
        if (rc < 0) return rc;
    }
    // The fourth row is read to move the stream past it; its values are dropped.
    float row[4];
    return chunkScan(f, 4, "\n%g %g %g %g", &row[0], &row[1], &row[2], &row[3]);
}

// Text stores the name as one line, which nameParse takes apart on reading. Binary stores a 16-bit
// number and then a counted string, and both directions must keep that order.
int32_t objfileIoName(void* object, ChunkFile* f) {
    if (writing(f)) {
        if (text(f)) {
            char name[300];
            (void)nodeGetName(object, name, sizeof name);
            return chunkPrintf(f, "\nName %s", name);
        }
        NodeNameRef ref = {};
        // A node without a name still writes number 0 and an empty string, so the reader always
        // finds both fields.
        if (nodeNameOp(object, kNameOpGet, &ref) < 0) ref = {};
        int16_t number = static_cast<int16_t>(ref.number);
        int32_t rc = strmWrite16(f->stream, &number, 1);
        if (rc >= 0) rc = strmWriteCountedString(f->stream, ref.text ? ref.text : "");
        return rc;
    }
    char line[256];
    NodeNameRef ref = {};
    char parsed[kNameTextBuffer];
    ref.text = parsed;
    if (text(f)) {
        int32_t n = strmScanLine(f->stream, line, 255, "\nName ");
        if (n < 0) return n;
        if (nameParse(line, &ref) < 0) return 0;  // an unusable name leaves the node unnamed
    } else {
        int16_t number = 0;
        int32_t rc = strmRead16(f->stream, &number, 1);
        if (rc >= 0) rc = strmReadCountedString(f->stream, line, sizeof line);
        if (rc < 0) return rc;
        copyText(parsed, sizeof parsed, line);
        // The cast undoes the signed storage: 40000 is written as -25536 and becomes 40000 again.
        ref.number = static_cast<uint16_t>(number);
        // The binary form does not carry this field, so it is set to 0.
        ref.second = 0;
    }
    (void)nodeNameOp(object, kNameOpSet, &ref);
    return 0;
}

// An object without this aspect gets no chunk, and that counts as success.
int32_t objfileWriteUnits(void* object, ChunkFile* f) {
    uint16_t* units = static_cast<uint16_t*>(nodeGetAspect(object, kAspectUnits));
    if (!units) return 0;
    int32_t rc = beginAddOn(f, "Unit", object, kDerivedUnits);
    if (rc >= 0)
        rc = text(f) ? chunkPrintf(f, "\nUnits %hd", static_cast<int16_t>(*units))
                     : strmWrite16(f->stream, units, 1);
    // The chunk is ended even after a failed header or value, because each one begun must be ended
    // once. The earlier error is returned in preference to chunkEnd's.
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

int32_t objfileWriteScreenArea(void* object, ChunkFile* f) {
    float* area = static_cast<float*>(nodeGetAspect(object, kAspectLodSwitch));
    // An area of exactly 0 is treated as nothing to store, like a missing aspect.
    if (!area || *area == 0.0f) return 0;
    int32_t rc = beginAddOn(f, "Area", object, kDerivedArea);
    if (rc >= 0)
        rc = text(f) ? chunkPrintf(f, "\nScreenArea %g", double(*area))
                     : strmWrite32(f->stream, area, 1);
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

int32_t objfileWriteHidden(void* object, ChunkFile* f) {
    if (!(nodeHeader(object)->flags & kNodeHidden)) return 0;
    int32_t rc = beginAddOn(f, "Hidn", object, kDerivedHidden);
    // The stored value is this constant, whatever other flags the node has.
    int16_t v = 8;
    if (rc >= 0) rc = text(f) ? chunkPrintf(f, "\nHidden %hd", v) : strmWrite16(f->stream, &v, 1);
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

int32_t objfileReadUnits(void* object, ChunkFile* f) {
    uint16_t scratch = 0;
    uint16_t* units = static_cast<uint16_t*>(nodeGetAspect(object, kAspectUnits));
    // An object without the aspect reads into a scratch value, so the field is still consumed and
    // the stream stays in step.
    if (!units) units = &scratch;
    return text(f) ? chunkScan(f, 1, "\nUnits %hd", units) : strmRead16(f->stream, units, 1);
}

int32_t objfileReadScreenArea(void* object, ChunkFile* f) {
    float scratch = 0;
    float* area = static_cast<float*>(nodeGetAspect(object, kAspectLodSwitch));
    // As with the units, the value is read and dropped when the object has no place for it.
    if (!area) area = &scratch;
    return text(f) ? chunkScan(f, 1, "\nScreenArea %g", area) : strmRead32(f->stream, area, 1);
}

int32_t objfileReadHidden(void* object, ChunkFile* f) {
    uint16_t v = 0;
    int32_t rc = text(f) ? chunkScan(f, 1, "\nHidden %hd", &v) : strmRead16(f->stream, &v, 1);
    // The flags change only after a successful read.
    if (rc < 0) return rc;
    NodeHeader* h = nodeHeader(object);
    // The value replaces the whole lower half of the flags and keeps the upper half: with v = 8,
    // 0x00010003 becomes 0x00010008.
    h->flags = (h->flags & 0xFFFF0000u) | v;
    return 0;
}
