// LightWave object reader: an IFF "LWOB" form of points, surface names,
// surfaces and polygons. The whole file becomes one polyhedron; each
// surface a material whose colour, shading and faceting come from the
// surface's colour, flags, gloss, reflection and transparency. Holds: the
// polygons are read twice (count, then make) within their chunk; every
// size and count is checked against its chunk and the file.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/formats/formats.h"
#include "core/formats/iffread.h"
#include "core/formats/readcommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

namespace {
// Gathers the chunks into one LwReader and builds the materials only at the end. fmtReadLightWave
// creates the polyhedron and runs readChunks, which takes in points, surface names, surface
// settings and faces as their chunks turn up. Faces carry a surface number, the name list ties a
// settings block to such a number, and makeMaterials turns the table into materials under the same
// numbers. Points and polygons may come in either order, but a surface's settings count only when
// the name list came before them.
struct LwSurfaceEntry {
    uint8_t red, green, blue;
    uint8_t flags;  // 0x01 colour, 0x02 reflective, 0x40 transparent, 0x80 smooth, 0x38 class
};
constexpr uint8_t kLwColour = 0x01, kLwReflective = 0x02, kLwTransparent = 0x40, kLwSmooth = 0x80;
// The class is one value in a three-bit field, not a set of flags: outline (0x30) has the bits of
// both glossy and luminous. Mask first, then compare for equality.
constexpr uint8_t kLwClassMask = 0x38, kLwMetal = 0x08, kLwGlossy = 0x10, kLwLuminous = 0x20,
                  kLwOutline = 0x30;

struct LwReader {
    IffReader io;
    Polyhedron* p = nullptr;
    bool points = false, polygons = false;
    std::vector<std::string> names;
    // Indexed by surface number, which starts at 1 for the first name, so names[0] belongs to
    // surfaces[1].
    std::vector<LwSurfaceEntry> surfaces;
    bool haveTable = false;
    // Largest surface number used by a face; makeMaterials makes one material for each number from
    // 0 up to it.
    int32_t highest = 0;
    std::vector<uint8_t> faceSurface;
};

// Replaces the earlier class and keeps the other bits, so the last call decides.
void setClass(LwSurfaceEntry* e, uint8_t cls) {
    e->flags = uint8_t((e->flags & ~kLwClassMask) | cls);
}

// A point is three 32-bit words, read straight into the float array; size 26 gives 2 points and 2
// spare bytes to skip. An empty chunk is an error here, unlike in the surface chunks.
int32_t readPoints(LwReader& r, uint32_t size) {
    if (size == 0) return errBadInput;
    const uint32_t n = size / 12;
    if (int64_t(size) > iffLeft(r.io)) return errRead;
    memFreeAndClear(&r.p->vertices);
    r.p->vertexCount = 0;
    if (n > 0) {
        r.p->vertices = fmtAllocFloats(uint64_t(n) * 3);
        if (!r.p->vertices) return errNoMemory;
        if (int32_t rc = iffRead32(r.io, r.p->vertices, int64_t(n) * 3); rc < 0) return rc;
        r.p->vertexCount = n;
        for (uint32_t v = 0; v < n; ++v) {
            float* c = r.p->vertices + 3 * v;
            // The file's (1, 2, 3) becomes (1, 3, 2). Swapping two axes mirrors the shape, while
            // readPolygons keeps the corners in file order.
            std::swap(c[1], c[2]);
        }
    }
    r.points = true;
    return iffSkip(r.io, size - int64_t(n) * 12);
}

// Names end with a zero and are padded to an even length.
int32_t readNames(const IffReader& io, int64_t end, std::vector<std::string>* out) {
    while (iffTell(io) < end) {
        std::string name;
        char c = 0;
        do {
            // A name must find its closing zero inside the chunk; without this test it would run
            // on into the next one.
            if (iffTell(io) >= end) return errRead;
            if (int32_t rc = iffRead(io, &c, 1); rc < 0) return rc;
            if (c) name += c;
        } while (c);
        // The zero counts towards the length: "Red" takes 4 bytes and no pad, "Blue" takes 5 and
        // one pad byte.
        if (((name.size() + 1) & 1) && iffTell(io) < end) {
            if (int32_t rc = iffSkip(io, 1); rc < 0) return rc;
        }
        out->push_back(std::move(name));
    }
    return 0;
}

// Only ever grows the table, so settings already read survive. New entries are all zero, which
// makeMaterials recognises by the missing colour flag.
void growTable(LwReader& r, size_t entries) {
    if (r.surfaces.size() < entries) r.surfaces.resize(entries, LwSurfaceEntry{});
}

int32_t readSurfaceNames(LwReader& r, uint32_t size) {
    if (size == 0) return 0;
    const int64_t end = iffTell(r.io) + size;
    if (end > r.io.fileSize) return errRead;
    r.names.clear();
    if (int32_t rc = readNames(r.io, end, &r.names); rc < 0) return rc;
    r.haveTable = true;
    // One more than the largest number, because entry 0 belongs to no name. With 3 names and a
    // face already using surface 5, the table gets 6 entries.
    growTable(r, std::max<size_t>(r.names.size(), size_t(r.highest)) + 1);
    return 0;
}

// Finds the surface's number by its name, then collects the sub-chunks into its table entry. A
// name that is not in the list, or a surface met before the list, is passed over without an error.
int32_t readSurface(LwReader& r, uint32_t size) {
    if (size == 0) return 0;
    const int64_t end = iffTell(r.io) + size;
    if (end > r.io.fileSize) return errRead;
    std::vector<std::string> name;
    std::string first;
    char c = 0;
    do {
        if (iffTell(r.io) >= end) return errRead;
        if (int32_t rc = iffRead(r.io, &c, 1); rc < 0) return rc;
        if (c) first += c;
    } while (c);
    if (((first.size() + 1) & 1) && iffTell(r.io) < end) {
        if (int32_t rc = iffSkip(r.io, 1); rc < 0) return rc;
    }
    size_t number = 0;
    // Stops at the first match, so of two equal names the earlier one gets the settings; 0 means
    // not found.
    for (size_t i = 0; i < r.names.size() && !number; ++i) {
        if (r.names[i] == first) number = i + 1;
    }
    if (!number || !r.haveTable) return iffSeek(r.io, end);
    growTable(r, number + 1);
    // The pointer stays good only because the table does not grow again in this function.
    LwSurfaceEntry* e = &r.surfaces[number];
    // A sub-chunk header is 6 bytes, a 4-byte id and a 2-byte size. A shorter remainder is passed
    // over by the final seek.
    while (iffTell(r.io) + 6 <= end) {
        uint32_t id = 0;
        uint16_t sub = 0;
        if (int32_t rc = iffRead32(r.io, &id, 1); rc < 0) return rc;
        if (int32_t rc = iffRead16(r.io, &sub, 1); rc < 0) return rc;
        if (iffTell(r.io) + sub > end) return errRead;
        uint8_t data[4] = {};
        uint16_t word = 0;
        if (id == iffTag("COLR") && sub == 4) {
            if (int32_t rc = iffRead(r.io, data, 4); rc < 0) return rc;
            // The fourth byte is read to keep the stream in step but not used.
            e->red = data[0], e->green = data[1], e->blue = data[2];
            e->flags |= kLwColour;
            continue;
        }
        // A known id with an unexpected size is skipped like an unknown one, so the word below
        // always comes from a 2-byte field.
        const bool twoBytes = sub == 2 && (id == iffTag("FLAG") || id == iffTag("GLOS") ||
                                           id == iffTag("REFL") || id == iffTag("TRAN"));
        if (!twoBytes) {
            if (int32_t rc = iffSkip(r.io, sub); rc < 0) return rc;
            continue;
        }
        if (int32_t rc = iffRead16(r.io, &word, 1); rc < 0) return rc;
        if (id == iffTag("FLAG")) {
            if (word & 0x04) e->flags |= kLwSmooth;
            // The order sets the precedence: with both bits on, as in 0x03, luminous replaces
            // outline.
            if (word & 0x02) setClass(e, kLwOutline);
            if (word & 0x01) setClass(e, kLwLuminous);
        } else if (id == iffTag("GLOS")) {
            if (word >= 64) setClass(e, kLwGlossy);
        } else if (id == iffTag("REFL")) {
            if (word) e->flags |= kLwReflective;
        } else if (word) {
            e->flags |= kLwTransparent;
        }
    }
    // Settled after the loop because the sub-chunks can come in any order. Reflection turns every
    // class but glossy into metal.
    const uint8_t cls = e->flags & kLwClassMask;
    if ((cls == 0 || cls == kLwLuminous || cls == kLwOutline) && (e->flags & kLwReflective))
        setClass(e, kLwMetal);
    return iffSeek(r.io, end);
}

// One polygon record; `make` receives polygons of 3 or more corners.
template <class Fn>
int32_t walkPolygons(LwReader& r, int64_t end, Fn make) {
    std::vector<uint16_t> idx;
    while (iffTell(r.io) < end) {
        int16_t n = 0, s = 0;
        if (int32_t rc = iffRead16(r.io, &n, 1); rc < 0) return rc;
        // The corner numbers and the surface number behind them must both fit: 4 corners need 10
        // more bytes in the chunk.
        if (n < 0 || iffTell(r.io) + 2 * int64_t(n) + 2 > end) return errRead;
        idx.resize(size_t(n));
        if (int32_t rc = iffRead16(r.io, idx.data(), n); rc < 0) return rc;
        if (int32_t rc = iffRead16(r.io, &s, 1); rc < 0) return rc;
        // A negative surface number announces a count of further polygon records. They are stepped
        // over, each as its corner count, corners and surface number, and do not become faces.
        if (s < 0) {
            int16_t d = 0;
            if (int32_t rc = iffRead16(r.io, &d, 1); rc < 0) return rc;
            for (int16_t k = 0; k < d; ++k) {
                int16_t m = 0;
                if (int32_t rc = iffRead16(r.io, &m, 1); rc < 0) return rc;
                if (m < 0 || iffTell(r.io) + 2 * int64_t(m) + 2 > end) return errRead;
                if (int32_t rc = iffSkip(r.io, 2 * int64_t(m) + 2); rc < 0) return rc;
            }
        }
        // Points and lines have been read by now, which keeps the stream in step, but they make no
        // face. The sign is taken off the number: -3 means surface 3.
        if (n >= 3) {
            if (int32_t rc = make(idx, uint8_t(s < 0 ? -s : s)); rc < 0) return rc;
        }
    }
    return 0;
}

int32_t readPolygons(LwReader& r, uint32_t size) {
    const int64_t start = iffTell(r.io), end = start + size;
    if (end > r.io.fileSize) return errRead;
    int64_t count = 0;
    // The first walk only counts, so that the face array can be allocated in one piece; it also
    // finds a damaged record before any old face is freed.
    int32_t rc = walkPolygons(r, end, [&](const std::vector<uint16_t>&, uint8_t) {
        ++count;
        return 0;
    });
    if (rc < 0) return rc;
    if (count == 0) return errBadInput;
    if ((rc = iffSeek(r.io, start)) < 0) return rc;
    Polyhedron* p = r.p;
    for (int32_t i = 0; i < p->faceCount; ++i) faceFree(&p->faces[i]);
    memFreeAndClear(&p->faces);
    p->faceCount = 0;
    r.faceSurface.clear();
    if (!(p->faces = fmtAllocFaces(uint64_t(count)))) return errNoMemory;
    rc = walkPolygons(r, end, [&](const std::vector<uint16_t>& idx, uint8_t surface) {
        // Keeps the second walk within the slots that the first one counted.
        if (p->faceCount == count) return 0;
        const int16_t n = int16_t(idx.size());
        PolyFace* f = faceNewEmpty(n);
        if (!f) return errNoMemory;
        // The vertex numbers are stored unchecked, since the points may not have been read yet.
        for (int16_t k = 0; k < n; ++k) f->corners[k].vertex = idx[size_t(k)];
        f->normalCorners[0] = uint8_t(n - 1);
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        f->material = surface;
        // The count goes up only with a face in its slot, so if a later allocation fails the
        // polyhedron holds just finished faces when it is deleted.
        p->faces[p->faceCount++] = f;
        r.faceSurface.push_back(surface);
        if (surface > r.highest) r.highest = surface;
        return 0;
    });
    if (rc < 0) return rc;
    r.polygons = true;
    return iffSeek(r.io, end);
}

// Without a name list no materials are made, and all faces go back to material 0 because their
// surface numbers would lead nowhere.
int32_t makeMaterials(LwReader& r) {
    if (!r.haveTable) {
        for (int32_t i = 0; i < r.p->faceCount; ++i) r.p->faces[i]->material = 0;
        return 0;
    }
    // Surface numbers beyond the named ones still get an entry.
    growTable(r, size_t(r.highest) + 1);
    for (int32_t i = 0; i <= r.highest; ++i) {
        LwSurfaceEntry* e = &r.surfaces[size_t(i)];
        if (!(e->flags & kLwColour)) {
            // Surfaces without a colour get a grey by their number, so that neighbours differ:
            // surface 1 gets 255, surface 2 gets 254, and entry 0 is black.
            e->red = e->green = e->blue = uint8_t(-i);
            e->flags |= kLwColour | kLwSmooth;
        }
    }
    // Materials are made even for numbers no face uses, because a face's material is its surface
    // number and gaps would shift the ones behind. Named surfaces above the highest used number
    // get none.
    for (int32_t i = 0; i <= r.highest; ++i) {
        const LwSurfaceEntry& e = r.surfaces[size_t(i)];
        MaterialNode* m = matNewPlain();
        if (!m) return errNoMemory;
        // Transparency is only on or off here: 77 is about 30 percent of full alpha.
        const uint8_t rgba[4] = {e.red, e.green, e.blue,
                                 uint8_t((e.flags & kLwTransparent) ? 77 : 255)};
        const uint8_t cls = e.flags & kLwClassMask;
        const float metal[3] = {0.35f, 0.65f, 0.12f}, glossy[3] = {0.3f, 0.3f, 0.32f},
                    plain[3] = {0.25f, 0.3f, 0.02f};
        (void)matSetProp(m, kMatPropColor, rgba, kMatPropEnd);
        if (cls == kLwMetal) {
            (void)matSetProp(m, kMatPropShader, int32_t(kShaderMetal), kMatPropSurface, metal,
                             kMatPropEnd);
        } else if (cls == kLwLuminous || cls == kLwOutline) {
            (void)matSetProp(m, kMatPropShader, int32_t(kShaderFlat), kMatPropEnd);
        } else {
            (void)matSetProp(m, kMatPropShader, int32_t(kShaderPhong), kMatPropSurface,
                             cls == kLwGlossy ? glossy : plain, kMatPropEnd);
        }
        (void)matSetProp(m, kMatPropFacet,
                         int32_t((e.flags & kLwSmooth) ? kFacetAuto : kFacetFaceted),
                         kMatPropAutofacet, int32_t(40), kMatPropEnd);
        polyhAttachMaterial(r.p, m, uint16_t(i));
    }
    return 0;
}

int32_t readChunks(LwReader& r, uint32_t end) {
    // A form that claims more than the file holds was cut short.
    if (int64_t(end) > r.io.fileSize) return errRead;
    const int64_t formEnd = end;
    while (iffTell(r.io) < formEnd) {
        uint32_t id = 0, size = 0;
        if (int32_t rc = iffRead32(r.io, &id, 1); rc < 0) return rc;
        if (int32_t rc = iffRead32(r.io, &size, 1); rc < 0) return rc;
        // Tested before the chunk readers run, so none of them starts on a chunk that reaches past
        // the end of the file.
        if (int64_t(size) > iffLeft(r.io)) return errRead;
        int32_t rc = 0;
        if (id == iffTag("PNTS")) {
            rc = readPoints(r, size);
        } else if (id == iffTag("SRFS")) {
            rc = readSurfaceNames(r, size);
        } else if (id == iffTag("SURF")) {
            rc = readSurface(r, size);
        } else if (id == iffTag("POLS")) {
            rc = readPolygons(r, size);
        } else {
            // The pad byte of an odd chunk is skipped too, except where the file ends without it.
            rc = iffSkip(r.io, std::min<int64_t>(int64_t(size) + (size & 1), iffLeft(r.io)));
        }
        if (rc < 0) return rc;
    }
    // Points and polygons are required, names and surfaces are not. The materials have to wait
    // until here, when the highest surface number and all settings are known.
    if (!r.points || !r.polygons) return errBadInput;
    return makeMaterials(r);
}
}  // namespace

int32_t fmtReadLightWave(FileStream* s, void** out, uint32_t end) {
    *out = nullptr;
    int32_t rc = fmtReaderBegin();
    if (rc < 0) return rc;
    LwReader r;
    rc = iffOpen(&r.io, s);
    if (rc >= 0 && polyhCreate(&r.p) < 0) rc = errNoMemory;
    if (rc >= 0) rc = readChunks(r, end);
    // Must follow readChunks, since only then are all points and faces in place to be matched with
    // each other.
    if (rc >= 0) rc = fmtFinishPolyh(r.p);
    if (rc >= 0 && r.p->faceCount == 0) rc = errBadInput;  // every face named missing points
    if (rc >= 0) {
        fmtFinishObject(r.p, 0, 5098);
        *out = r.p;
    } else if (r.p) {
        (void)nodeDeleteTree(r.p);
    }
    // Runs on success and failure alike, to pair with the fmtReaderBegin above.
    fmtReaderEnd();
    return rc;
}
