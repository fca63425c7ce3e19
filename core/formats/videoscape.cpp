// Videoscape reader ("3DG1" files): a vertex list, then polygons with a
// colour number each, which picks one of 16 palette colours and, in its
// high bits, the surface. A negative colour announces detail polygons,
// which are passed over. The polygons are read twice: once to count the
// faces, once to make them.
#include <cstdlib>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/node.h"
#include "core/formats/formats.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

namespace {
// Turns a text list of vertices and coloured polygons into one Polyhedron, starting at the
// stream's current position. fmtReadVideoscape measures the file, creates the node and runs
// readVertices and then readFaces, which must follow in that order because both read from the same
// moving position. walkPolygons holds the polygon syntax, and readFaces runs it twice with
// different callbacks, seeking back in between. The low byte of a polygon's colour is its material
// key, and materialFor turns each distinct key into a material once the faces are made.
constexpr uint8_t kPalette[16][3] = {
    {0, 0, 0},     {0, 96, 144},    {0, 128, 0},    {0, 112, 64},   {144, 0, 0},   {64, 48, 64},
    {144, 112, 0}, {112, 112, 112}, {0, 0, 0},      {16, 160, 208}, {16, 192, 16}, {16, 176, 112},
    {208, 32, 32}, {112, 96, 112},  {208, 192, 16}, {192, 192, 192}};
// A key has 256 possible values, so at most one distinct key goes without a material of its own;
// its faces use number 0.
constexpr int32_t kMaxKeys = 255;

struct Polygon {
    std::vector<uint32_t> corners;
    int32_t colour = 0;
};

struct Reader {
    FileStream* s;
    int64_t fileSize;
};

int64_t bytesLeft(const Reader& r) {
    int32_t pos = strmTell(r.s);
    // An unknown position counts as nothing left, so the size checks turn down every count above
    // zero.
    return pos < 0 ? 0 : r.fileSize - pos;
}

// 1 with a number, 0 at the end of the file or a word that is no number.
int32_t readCountWord(const Reader& r, int32_t* n) {
    int32_t got = strmScanf(r.s, "%ld", n);
    return got == 1 ? 1 : 0;
}

// One polygon after its corner count; errRead when it cannot be read.
int32_t readPolygon(const Reader& r, int32_t n, Polygon* out) {
    // A corner takes at least two bytes, a digit and a separator, so a count the file can't hold
    // fails before the resize. The upper limit lets readFaces keep the count in an int16_t.
    if (n < 0 || n > 0x7FFF || int64_t(n) * 2 > bytesLeft(r)) return errRead;
    out->corners.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        int32_t v = 0;
        if (strmScanf(r.s, "%ld", &v) != 1) return errRead;
        out->corners[size_t(k)] = uint32_t(v);
    }
    return strmScanf(r.s, "%ld", &out->colour) == 1 ? 0 : errRead;
}

// Walks the polygons; `each` receives those of 3 or more corners. 0 or
// errRead.
template <class Fn>
int32_t walkPolygons(const Reader& r, Fn each) {
    Polygon poly;
    int32_t n = 0;
    // A word that is no number ends the list just as the end of the file does, without an error.
    while (readCountWord(r, &n)) {
        if (int32_t rc = readPolygon(r, n, &poly); rc < 0) return rc;
        if (poly.colour < 0) {
            int32_t details = 0;
            if (strmScanf(r.s, "%ld", &details) != 1) return errRead;
            // Details are read into their own Polygon and count, because poly and n are still
            // needed for the callback below.
            Polygon detail;
            for (int32_t d = 0; d < details; ++d) {
                int32_t m = 0;
                if (strmScanf(r.s, "%ld", &m) != 1) return errRead;
                if (int32_t rc = readPolygon(r, m, &detail); rc < 0) return rc;
            }
        }
        // Polygons with fewer corners have been read in full by now, which keeps the stream in
        // step; they are just not passed on.
        if (n >= 3) {
            if (int32_t rc = each(poly); rc < 0) return rc;
        }
    }
    return 0;
}

// Key 92 is 0x5C: the low four bits pick palette entry 12, 0x40 sets alpha 77, 0x10 gives Phong
// with the glossy surface, and the clear 0x80 bit makes it faceted.
void materialFor(MaterialNode* m, uint8_t key) {
    const uint8_t* c = kPalette[key & 15];
    uint8_t rgba[4] = {c[0], c[1], c[2], uint8_t((key & 0x40) ? 77 : 255)};
    const uint8_t cls = key & 0x30;
    const float glossy[3] = {0.3f, 0.3f, 0.32f}, plain[3] = {0.25f, 0.3f, 0.02f};
    (void)matSetProp(m, kMatPropColor, rgba, kMatPropEnd);
    if (cls == 0x20 || cls == 0x30) {
        (void)matSetProp(m, kMatPropShader, int32_t(kShaderFlat), kMatPropEnd);
    } else {
        (void)matSetProp(m, kMatPropShader, int32_t(kShaderPhong), kMatPropSurface,
                         cls == 0x10 ? glossy : plain, kMatPropEnd);
    }
    (void)matSetProp(m, kMatPropFacet, int32_t((key & 0x80) ? kFacetAuto : kFacetFaceted),
                     kMatPropAutofacet, int32_t(40), kMatPropEnd);
}

int32_t readVertices(const Reader& r, Polyhedron* p) {
    int32_t n = 0;
    if (strmScanf(r.s, "%ld", &n) != 1) return errRead;
    // The sign of the count is dropped. Widening to 64 bits first keeps the most negative 32-bit
    // value in range.
    int64_t count = std::llabs(int64_t(n));
    // Three coordinates take at least six bytes with their separators.
    if (count * 6 > bytesLeft(r)) return errRead;
    if (count == 0) return 0;
    p->vertices = fmtAllocFloats(uint64_t(count) * 3);
    if (!p->vertices) return errNoMemory;
    p->vertexCount = uint32_t(count);
    for (int64_t v = 0; v < count; ++v) {
        float a, b, c;
        if (strmScanf(r.s, "%f %f %f", &a, &b, &c) != 3) return errRead;
        float* out = p->vertices + 3 * v;
        // File point 1 2 3 is stored as -1, -3, 2. Two signs change and two axes swap, which
        // mirrors the space.
        out[0] = -a;
        out[1] = -c;
        out[2] = b;
    }
    return 0;
}

int32_t readFaces(const Reader& r, Polyhedron* p) {
    const int32_t start = strmTell(r.s);
    if (start < 0) return errRead;
    int64_t count = 0;
    int32_t rc = walkPolygons(r, [&](const Polygon&) {
        ++count;
        return 0;
    });
    if (rc < 0) return rc;
    if (count == 0) return errBadInput;
    if (strmSeek(r.s, start, 0) < 0) return errRead;
    p->faces = fmtAllocFaces(uint64_t(count));
    if (!p->faces) return errNoMemory;
    int32_t keyNumber[256];
    for (int32_t& k : keyNumber) k = -1;
    std::vector<uint8_t> keys;
    rc = walkPolygons(r, [&](const Polygon& poly) {
        // The array has room for the polygons counted in the first pass, so both passes must use
        // the same filter.
        if (p->faceCount == count) return 0;
        const int16_t n = int16_t(poly.corners.size());
        PolyFace* f = faceNewEmpty(n);
        if (!f) return errNoMemory;
        f->flags = kFaceTwoSided;
        for (int16_t k = 0; k < n; ++k) f->corners[k].vertex = poly.corners[size_t(k)];
        // The normal is taken from the last, first and second corners: 3, 0 and 1 for a quad.
        f->normalCorners[0] = uint8_t(n - 1);
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        // The sign only announces details, so -5 and 5 share key 5. Larger numbers keep their low
        // byte: 300 becomes 44.
        const uint8_t key = uint8_t(poly.colour < 0 ? -poly.colour : poly.colour);
        if (keyNumber[key] < 0 && int32_t(keys.size()) < kMaxKeys) {
            // Keys are numbered in order of first use, and that number is the material slot filled
            // after the walk.
            keyNumber[key] = int32_t(keys.size());
            keys.push_back(key);
        }
        f->material = uint16_t(keyNumber[key] < 0 ? 0 : keyNumber[key]);
        p->faces[p->faceCount++] = f;
        return 0;
    });
    if (rc < 0) return rc;
    for (size_t i = 0; i < keys.size(); ++i) {
        MaterialNode* m = matNewPlain();
        if (!m) return errNoMemory;
        materialFor(m, keys[i]);
        polyhAttachMaterial(p, m, uint16_t(i));
    }
    return 0;
}
}  // namespace

int32_t fmtReadVideoscape(FileStream* s, void** outTree, int32_t mode) {
    *outTree = nullptr;
    if (mode != 1) return errBadFormat;
    int32_t rc = fmtReaderBegin();
    if (rc < 0) return rc;
    Reader r = {s, 0};
    // Seeking to the end and back gives the size that the count checks rely on, and leaves the
    // stream where the vertex count starts.
    int32_t here = strmTell(s);
    if (here < 0 || strmSeek(s, 0, 2) < 0 || (r.fileSize = strmTell(s)) < 0 ||
        strmSeek(s, here, 0) < 0)
        rc = errRead;
    Polyhedron* p = nullptr;
    if (rc >= 0 && polyhCreate(&p) < 0) rc = errNoMemory;
    if (rc >= 0) rc = readVertices(r, p);
    if (rc >= 0) rc = readFaces(r, p);
    if (rc >= 0) rc = fmtFinishPolyh(p);
    if (rc >= 0 && p->faceCount == 0) rc = errBadInput;  // every face named missing vertices
    if (rc >= 0) {
        fmtFinishObject(p, 0, 5096);
        *outTree = p;
    } else if (p) {
        (void)nodeDeleteTree(p);
    }
    // Reached on success and on failure alike once fmtReaderBegin has succeeded, so the two stay
    // paired.
    fmtReaderEnd();
    return rc;
}
