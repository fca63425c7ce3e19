// Metaball groups (class 44), their primitive meshes, the influence glyph
// (class 45), the "Mbal" chunk and the rebuild after a load. A group is
// the object the user moves and saves; its first class-8 child holds the
// primitives, its first class-4 child is the polygonised surface. Holds:
// the three cache arrays have primitiveCount entries or are null; the
// cache is cleared after a load (the volumes read stay) and rebuilt by the
// polygoniser.
#include "core/special/metaball.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
// Zeroed at start-up, so a classId of 0 tells ensureGroupClass and ensureGlyphClass that a record
// still has to be filled.
NodeClassRecord gGroupClass = {};
NodeClassRecord gGlyphClass = {};

MetaballGroup* asGroup(void* n) {
    return static_cast<MetaballGroup*>(n);
}

// Leaves primitiveCount as it was, which suits a group about to go. A caller that keeps the group
// has to remember that a count above 0 does not mean the arrays exist.
void freeCache(MetaballGroup* g) {
    memFreeAndClear(&g->primitiveMatrices);
    memFreeAndClear(&g->primitiveVolumes);
    memFreeAndClear(&g->primitiveKinds);
}

// The arrays are plain allocations held in fields, so they are freed here, while the object is
// still whole; nodeDestroyDefault has to come last.
int32_t groupDestroy(void* obj) {
    freeCache(asGroup(obj));
    return nodeDestroyDefault(obj);
}

// Answers travel as void*: some codes yield a real pointer, others a small integer cast to one.
// Null therefore serves both as "no" and as "not supported".
void* groupAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{kNodeKindGeometric | kNodeKindHasChildren});
        case kAspectName:
        case kAspectAxes:
        case kAspectXform:
        case kAspectUnits:
            return nodeAspectStandard(obj, code);
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
        case kAspectPhysical:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        default:
            return nullptr;
    }
}

// A null source or a count of 0 or less is a success that leaves *out null, so a group with a
// cleared cache duplicates into one with a cleared cache. Only a failed allocation gives an error.
template <class T>
int32_t copyArray(const T* src, int32_t n, T** out) {
    *out = nullptr;
    if (!src || n <= 0) return 0;
    *out = static_cast<T*>(memAlloc(size_t(n) * sizeof(T)));
    if (!*out) return errNoMemory;
    std::memcpy(*out, src, size_t(n) * sizeof(T));
    return 0;
}

// Copies the group's own fields but no children: neither the primitives nor the surface are
// duplicated here. On failure the half-built copy is deleted and *out is null again, so the caller
// has nothing to release.
int32_t groupDuplicate(void* obj, void** out) {
    MetaballGroup* g = asGroup(obj);
    int32_t rc = mbGroupCreate(out);
    if (rc < 0) return rc;
    MetaballGroup* c = asGroup(*out);
    (void)nodeCopyName(obj, c);
    std::memcpy(c->head.axes, g->head.axes, sizeof g->head.axes);
    c->head.xform = g->head.xform;
    c->flags = g->flags;
    c->cachedResolution = g->cachedResolution;
    // Copied even when the source arrays are null. Such a copy has a count without volumes, a
    // state that ioFields and rebuildGroup both test for.
    c->primitiveCount = g->primitiveCount;
    rc = copyArray(g->primitiveMatrices, g->primitiveCount, &c->primitiveMatrices);
    if (rc >= 0) rc = copyArray(g->primitiveVolumes, g->primitiveCount, &c->primitiveVolumes);
    if (rc >= 0) rc = copyArray(g->primitiveKinds, g->primitiveCount, &c->primitiveKinds);
    if (rc < 0) {
        (void)nodeDeleteTree(c);
        *out = nullptr;
        return rc;
    }
    std::memcpy(c->gridOrigin, g->gridOrigin, sizeof g->gridOrigin);
    std::memcpy(c->cellSize, g->cellSize, sizeof g->cellSize);
    c->uvFrameValid = g->uvFrameValid;
    c->uvProjectionKind = g->uvProjectionKind;
    std::memcpy(c->uvAxes, g->uvAxes, sizeof g->uvAxes);
    c->uvFrameBox = g->uvFrameBox;
    return 0;
}

int32_t groupDraw(void*, DrawContext*) {
    return 0;  // the primitives or the output draw themselves
}

int32_t groupBBox(void* obj, const Mx34* m, BBox6* box) {
    if (void* prims = mbPrimitiveGroup(obj)) {
        // Any nonzero answer from the primitives, be it a result or an error, ends the search.
        // Only 0 lets the surface be asked, and with neither child the box is left untouched.
        int32_t rc = nodeGetBBox(prims, m, box);
        if (rc) return rc;
    }
    if (Polyhedron* out = mbOutput(obj)) return nodeGetBBox(out, m, box);
    return 0;
}

// The group's own fields of the chunk, by form and direction.
int32_t ioFields(MetaballGroup* g, ChunkFile* f) {
    const bool write = f->mode == kChunkModeWrite;
    const bool text = f->form == kChunkFormText;
    int16_t count = g->primitiveCount;
    // primitiveCount can be above 0 while the volumes are null. Writing 0 then keeps the chunk
    // from announcing values that do not follow.
    if (write && !g->primitiveVolumes) count = 0;
    int32_t rc = 0;
    if (write && text) {
        // Printed as a signed 16-bit number because the reader scans it with %hd. Flags of 0xFFFF
        // go out as -1 and come back as 0xFFFF; printed unsigned, 65535 would not fit the scan.
        rc = chunkPrintf(f, "\nMetaball flags: %d", int(int16_t(g->flags)));
        if (rc >= 0) rc = chunkPrintf(f, "\nPrimitives: %d", int(count));
        if (rc >= 0) rc = chunkPrintf(f, "\nMB volumes:");
        for (int16_t i = 0; rc >= 0 && i < count; ++i)
            rc = chunkPrintf(f, "\n%f", double(g->primitiveVolumes[i]));
        if (rc >= 0) rc = chunkPrintf(f, "\nUV projection: %d", int(g->uvProjectionKind));
        return rc;
    }
    if (write) {
        // The binary order is flags, count, volumes, projection kind. The reading half below takes
        // them in the same order, so the two must change together.
        uint16_t w[2] = {g->flags, uint16_t(count)};
        rc = strmWrite16(f->stream, w, 2);
        if (rc >= 0 && count > 0) rc = strmWrite32(f->stream, g->primitiveVolumes, count);
        if (rc >= 0) rc = strmWrite16(f->stream, &g->uvProjectionKind, 1);
        return rc;
    }
    // Reading: the count is checked against what the chunk can still hold
    // before the volumes are allocated (a volume takes 4 bytes, or at least
    // two characters of text).
    int16_t flags = 0;
    if (text) {
        rc = chunkScan(f, 1, "\nMetaball flags: %hd", &flags);
        if (rc >= 0) rc = chunkScan(f, 1, "\nPrimitives: %hd", &count);
        if (rc >= 0) rc = chunkScan(f, 0, "\nMB volumes:");
    } else {
        // Count still holds the group's old primitiveCount and must be cleared, since older chunks
        // do not store one. Flags exist from minor 2, count and volumes from minor 3, the
        // projection kind from minor 4; a minor 2 chunk thus yields flags and no primitives.
        count = 0;
        if (f->minor > 1) rc = strmRead16(f->stream, reinterpret_cast<uint16_t*>(&flags), 1);
        if (rc >= 0 && f->minor > 2) rc = strmRead16(f->stream, reinterpret_cast<uint16_t*>(&count), 1);
    }
    if (rc < 0) return rc;
    g->flags = uint16_t(flags);
    const int64_t left = chunkBytesLeft(f);
    // In binary a count of 100 needs 400 bytes, so with 399 left it is refused; in text the same
    // count needs at least 200 characters.
    if (count < 0 || (left > 0 && int64_t(count) * (text ? 2 : 4) > left)) return errCorrupt;
    // The old volumes go before the new count is stored, so that count and array never describe
    // different lengths.
    memFreeAndClear(&g->primitiveVolumes);
    g->primitiveCount = count;
    if (count > 0) {
        g->primitiveVolumes = static_cast<float*>(memCalloc(size_t(count) * sizeof(float)));
        if (!g->primitiveVolumes) {
            // Back to 0, so the group does not claim entries it has no array for.
            g->primitiveCount = 0;
            return errNoMemory;
        }
    }
    for (int16_t i = 0; rc >= 0 && i < count; ++i) {
        rc = text ? chunkScan(f, 1, "\n%f", &g->primitiveVolumes[i])
                  : strmRead32(f->stream, &g->primitiveVolumes[i], 1);
    }
    if (rc < 0) return rc;
    if (text) {
        int16_t kind = 1;
        rc = chunkScan(f, 1, "\nUV projection: %hd", &kind);
        if (rc >= 0) g->uvProjectionKind = uint16_t(kind);
    } else if (f->minor >= 4) {
        rc = strmRead16(f->stream, &g->uvProjectionKind, 1);
    }
    return rc;
}

// Serves both directions with one sequence: name, placement, own fields, uv axes. That sequence is
// the chunk's layout, so reordering the calls changes the format.
int32_t groupSerialize(void* obj, ChunkFile* f) {
    MetaballGroup* g = asGroup(obj);
    const bool write = f->mode == kChunkModeWrite;
    const bool text = f->form == kChunkFormText;
    int32_t rc = objfileBeginChunk(f, chunkTag("Mbal"), 0, 4, obj, nodeGetParentRaw(obj));
    if (!write) {
        // The tag is tested before rc is looked at, because errWrongVersion is forgiven below and
        // must not let a foreign chunk through.
        if (f->tag != chunkTag("Mbal")) return errWrongVersion;
        // The text reader in ioFields expects every field to be present, which holds from minor 4
        // on; only binary has branches for older chunks.
        if (text && f->minor < 4) return errWrongVersion;
        if (rc == errWrongVersion) rc = 0;  // a binary chunk is read at any minor
        if (rc < 0) return rc;
    }
    const int16_t minor = write ? 4 : f->minor;
    if (rc >= 0) rc = objfileIoName(obj, f);
    if (rc >= 0) rc = axesIoPlacement(obj, f, write ? 1 : 0, rc);
    if (rc >= 0) rc = ioFields(g, f);
    if (rc >= 0) {
        // Binary chunks before minor 4 end without uv axes. The group's own axes stand in for
        // them, which works only because axesIoPlacement has already run.
        if (!write && !text && minor < 4) {
            g->uvProjectionKind = 1;
            std::memcpy(g->uvAxes, g->head.axes, sizeof g->uvAxes);
        } else {
            rc = objfileIoAxes(g->uvAxes, f);
        }
    }
    // Running out of data inside a chunk is a read error; passed on unchanged, it could be taken
    // for the ordinary end of the file.
    if (rc == errEndOfFile) rc = errRead;
    // The chunk is ended even after a failure above, and the earlier error then wins over one from
    // the ending itself.
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    if (write) return objfileWriteUnits(obj, f);
    // The count may just have changed, so matrices and kinds of the former length cannot stay. The
    // volumes do, because rebuildGroup hands them to the primitives.
    g->cachedResolution = 0;
    memFreeAndClear(&g->primitiveMatrices);
    memFreeAndClear(&g->primitiveKinds);
    // Loading a group touches shared state: both resolutions are raised to the minimum if below
    // it, and higher settings are kept.
    for (int16_t s : {kStateMetaballsRenderRes, kStateMetaballsResolution})
        if (svGet(s) < kMbResolutionMin) (void)svSet(s, kMbResolutionMin);
    return 0;
}

// Runs before each group is created but does its work once. The handlers are set after
// nodeClassInit, so that the initialisation cannot overwrite them.
void ensureGroupClass() {
    if (gGroupClass.base.classId) return;
    nodeClassInit(&gGroupClass, kClassMetaballGroup);
    gGroupClass.base.destroy = groupDestroy;
    gGroupClass.base.aspect = groupAspect;
    gGroupClass.base.duplicate = groupDuplicate;
    gGroupClass.base.serialize = groupSerialize;
    gGroupClass.draw = groupDraw;
    gGroupClass.applyXform = nodeApplyXformDefault;
    gGroupClass.getBBox = groupBBox;
}

// ---- the glyph ----------------------------------------------------------

MetaballPrimitive* asGlyph(void* n) {
    return static_cast<MetaballPrimitive*>(n);
}

// The mesh hangs on a field and is not a child node, so the glyph has to delete it itself. The
// vertices and edgeStrips pointers belong to that mesh and are not freed separately.
int32_t glyphDestroy(void* obj) {
    MetaballPrimitive* g = asGlyph(obj);
    if (g->mesh) (void)nodeDeleteTree(g->mesh);
    g->mesh = nullptr;
    return nodeDestroyDefault(obj);
}

void* glyphAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectAxes:
        case kAspectXform:
        case kAspectUnits:
            return nodeAspectStandard(obj, code);
        default:
            return nullptr;
    }
}

// The glyph's mesh is drawn as a wire figure under the glyph's placement.
int32_t glyphDraw(void* obj, DrawContext* req) {
    MetaballPrimitive* g = asGlyph(obj);
    if (!g->mesh) return 0;
    // The mesh's own transform is overwritten at each draw, so a change made directly to it does
    // not last.
    g->mesh->head.xform = g->head.xform;
    return nodeDraw(g->mesh, req);
}

void ensureGlyphClass() {
    if (gGlyphClass.base.classId) return;
    nodeClassInit(&gGlyphClass, kClassMetaballGlyph);
    gGlyphClass.base.destroy = glyphDestroy;
    gGlyphClass.base.aspect = glyphAspect;
    gGlyphClass.draw = glyphDraw;
    gGlyphClass.applyXform = nodeApplyXformDefault;
}

// ---- primitive meshes -----------------------------------------------------

PolyFace* triangle(uint32_t a, uint32_t b, uint32_t c) {
    PolyFace* f = faceNewEmpty(3);
    if (!f) return nullptr;
    const uint32_t v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) f->corners[i].vertex = v[i];
    f->normalCorners[0] = 0;
    f->normalCorners[1] = 1;
    f->normalCorners[2] = 2;
    return f;
}

// Corners 0, 1 and 2 define the normal, as in triangle. All four corners share uv index 0. A null
// result is passed on for addFace to notice.
PolyFace* quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    PolyFace* f = faceNewQuad(a, b, c, d, 0, 0, 0, 0);
    if (f) {
        for (int i = 0; i < 4; ++i) f->corners[i].uv = 0;
        f->normalCorners[0] = 0;
        f->normalCorners[1] = 1;
        f->normalCorners[2] = 2;
    }
    return f;
}

// A new polyhedron with room for nv vertices and nf faces, or null.
Polyhedron* newMesh(uint32_t nv, int32_t nf) {
    // vertexCount is set to nv at once, while faceCount grows with addFace. The caller must
    // therefore fill every vertex, and its nf must cover every face it adds, since the capacity is
    // not stored.
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    p->vertices = static_cast<float*>(memCalloc(size_t(nv) * 3 * sizeof(float)));
    p->faces = static_cast<PolyFace**>(memCalloc(size_t(nf) * sizeof(PolyFace*)));
    if (!p->vertices || !p->faces || polyhEnsureUv(p) < 0) {
        (void)nodeDeleteTree(p);
        return nullptr;
    }
    p->vertexCount = nv;
    return p;
}

// Appends the face, or deletes the mesh on a null face; the mesh or null.
bool addFace(Polyhedron* p, PolyFace* f) {
    // A null face only yields false here and the mesh stays alive. The builders' loops stop on it,
    // and finishMesh does the deleting.
    if (!f) return false;
    p->faces[p->faceCount++] = f;
    return true;
}

// Takes over the mesh: it comes back complete or is deleted, so builders can return the result
// directly. Edges need the full face list, hence the call after the last addFace.
Polyhedron* finishMesh(Polyhedron* p, bool ok) {
    if (ok) {
        polyhBuildEdges(p);
        if (polyhInitMaterialsTree(p) >= 0) {
            (void)nodeUpdateDerived(p, 3);
            return p;
        }
    }
    (void)nodeDeleteTree(p);
    return nullptr;
}

void setVertex(Polyhedron* p, uint32_t i, double x, double y, double z) {
    p->vertices[3 * i] = float(x);
    p->vertices[3 * i + 1] = float(y);
    p->vertices[3 * i + 2] = float(z);
}
}  // namespace

// A sphere of n columns and m steps cut at the equator, its halves moved r up and r down, giving a
// length of 4r. For n = 8 and m = 6 there are 8 * 6 + 2 = 50 vertices and 7 * 8 = 56 faces.
Polyhedron* primCreateCapsule(int32_t n, int32_t m, float r) {
    if (n < 3 || m < 2) return nullptr;
    Polyhedron* p = newMesh(uint32_t(n * m + 2), (m + 1) * n);
    if (!p) return nullptr;
    setVertex(p, 0, 0, 0, 2 * r);
    setVertex(p, 1, 0, 0, -2 * r);
    uint32_t v = 2;
    // Ring k lies at polar angle k * 180 / m on a sphere centred at shift * r. With m = 6 and r =
    // 1, ring 1 of the upper half has radius 0.5 and z of about 1.87.
    auto ring = [&](int32_t k, double shift) {
        const double a = double(k) / m * M_PI;
        const double z = (std::cos(a) + shift) * r, s = std::sin(a) * r;
        for (int32_t j = 0; j < n; ++j) {
            const double b = 2.0 * j / n * M_PI;
            setVertex(p, v++, std::cos(b) * s, std::sin(b) * s, z);
        }
    };
    for (int32_t k = 1; k <= m / 2; ++k) ring(k, 1);
    // Starts again at m / 2, so for even m the equator exists twice, at z = r and z = -r. The
    // quads between those two rings form the straight wall.
    for (int32_t k = m / 2; k <= m - 1; ++k) ring(k, -1);
    // Rows count from 1 after the two poles, and j wraps so that the last column joins the first:
    // with n = 8, at(2, 8) is 2 + 8 + 0 = 10.
    auto at = [&](int32_t row, int32_t j) { return uint32_t(2 + (row - 1) * n + (j % n)); };
    bool ok = true;
    // For positive r the corners run clockwise seen from outside, here and in the quads and the
    // lower fan. A new face has to keep that direction.
    for (int32_t j = 0; ok && j < n; ++j) ok = addFace(p, triangle(0, at(1, j + 1), at(1, j)));
    for (int32_t row = 2; ok && row <= m; ++row)
        for (int32_t j = 0; ok && j < n; ++j)
            ok = addFace(p, quad(at(row - 1, j), at(row - 1, j + 1), at(row, j + 1), at(row, j)));
    for (int32_t j = 0; ok && j < n; ++j) ok = addFace(p, triangle(at(m, j), at(m, j + 1), 1));
    return finishMesh(p, ok);
}

// Flat square top and bottom with rounded sides: z stays within r, while x and y reach 2r. For n =
// 8 and m = 6 that makes 12 * 5 + 8 = 68 vertices and 6 * 12 + 2 = 74 faces. n must divide by 4 so
// that each corner gets a whole quarter turn.
Polyhedron* primCreateRoundedCube(int32_t n, int32_t m, float r) {
    if (n < 4 || n % 4 != 0 || m < 2) return nullptr;
    const int32_t w = n + 4;  // columns of a ring
    Polyhedron* p = newMesh(uint32_t(w * (m - 1) + 8), m * w + 2);
    if (!p) return nullptr;
    const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        setVertex(p, uint32_t(i), sx[i] * r, sy[i] * r, r);
        setVertex(p, uint32_t(i + 4), sx[i] * r, sy[i] * r, -r);
    }
    uint32_t v = 8;
    for (int32_t k = 1; k <= m - 1; ++k) {
        const double a = double(k) / m * M_PI, z = std::cos(a) * r, s = std::sin(a);
        for (int q = 0; q < 4; ++q) {
            for (int32_t t = 0; t <= n / 4; ++t) {
                // Both ends of the quarter turn are included, hence n / 4 + 1 columns a corner.
                // With n = 8, corner 0 gets 0, 45 and 90 degrees and corner 1 starts at 90 again:
                // same direction, other centre, with the flat side between them.
                const double b = (q * 90.0 + t * 360.0 / n) * M_PI / 180.0;
                setVertex(p, v++, (std::cos(b) * s + sx[q]) * r, (std::sin(b) * s + sy[q]) * r, z);
            }
        }
    }
    auto at = [&](int32_t k, int32_t c) { return uint32_t(8 + (k - 1) * w + c); };
    bool ok = addFace(p, quad(3, 2, 1, 0)) && addFace(p, quad(4, 5, 6, 7));
    for (int32_t c = 0; ok && c < w; ++c) {
        const int32_t c1 = (c + 1) % w, q = 4 * c / w;
        // True for a corner's last column. With w = 12 these are c = 2, 5, 8 and 11, where a quad
        // spans to the next corner; the other columns fan out from corner q = c / 3 as triangles.
        const bool side = (4 * c + 4) % w == 0;
        ok = addFace(p, side ? quad(uint32_t(q), uint32_t((q + 1) % 4), at(1, c1), at(1, c))
                             : triangle(uint32_t(q), at(1, c1), at(1, c)));
    }
    // With m = 2 there is a single ring and this loop adds nothing.
    for (int32_t row = 1; ok && row <= m - 2; ++row)
        for (int32_t c = 0; ok && c < w; ++c) {
            const int32_t c1 = (c + 1) % w;
            ok = addFace(p, quad(at(row, c), at(row, c1), at(row + 1, c1), at(row + 1, c)));
        }
    for (int32_t c = 0; ok && c < w; ++c) {
        const int32_t c1 = (c + 1) % w, q = 4 * c / w;
        const bool side = (4 * c + 4) % w == 0;
        ok = addFace(p, side ? quad(at(m - 1, c), at(m - 1, c1), uint32_t(4 + (q + 1) % 4),
                                    uint32_t(4 + q))
                             : triangle(at(m - 1, c), at(m - 1, c1), uint32_t(4 + q)));
    }
    return finishMesh(p, ok);
}

// The kind is read off the vertex count alone, so changing a primitive's subdivision changes its
// kind. A capsule of 16 by 8 has 16 * 8 + 2 = 130 vertices and a rounded cube of 16 by 8 has 20 *
// 7 + 8 = 148. Null and any unlisted count become a sphere.
uint16_t mbKindOf(const Polyhedron* p) {
    switch (p ? p->vertexCount : 0) {
        case 8:
            return kMbCube;
        case 32:
            return kMbCylinder;
        case 130:
            return kMbRoundedCylinder;
        case 148:
            return kMbRoundedCube;
        default:
            return kMbSphere;
    }
}

bool mbVolumeIsPositive(float volume) {
    uint32_t bits = 0;
    std::memcpy(&bits, &volume, sizeof bits);
    // Compares the bit pattern, so zero counts as positive, and so does -0.0, which is exactly
    // 0x80000000. -1.0 is 0xBF800000 and fails. A NaN with a clear sign bit passes, unlike in a
    // float comparison.
    return bits <= 0x80000000u;
}

// Makes a group without children; the primitives' holder comes from mbCreatePrimitiveGroup. The
// cache pointers are not set here, so nodeCreate has to deliver them null.
int32_t mbGroupCreate(void** out) {
    ensureGroupClass();
    int32_t rc = nodeCreate(out, &gGroupClass, sizeof(MetaballGroup));
    if (rc < 0) return rc;
    MetaballGroup* g = asGroup(*out);
    for (int i = 0; i < 3; ++i) g->gridOrigin[i] = g->cellSize[i] = 1.0f;
    g->uvProjectionKind = 1;
    std::memcpy(g->uvAxes, kDefaultAxes, sizeof g->uvAxes);
    bboxInit(&g->uvFrameBox);
    return 0;
}

int32_t mbCreatePrimitiveGroup(void* group) {
    void* prims = nullptr;
    int32_t rc = groupCreate(&prims);
    if (rc < 0) return rc;
    rc = nodeSetName(prims, "MBgroup", 0);
    nodeHeader(prims)->flags |= kNodeMember;
    if (rc >= 0) rc = nodeAttachChild(group, prims);
    // Covers a failed name as well as a failed attach; in both cases the new node has no parent to
    // release it.
    if (rc < 0) (void)nodeDeleteTree(prims);
    return rc < 0 ? rc : 0;
}

// Climbs from a primitive or the surface to the group that owns it. Only plain groups and
// polyhedra may lie between; an ancestor of any other class ends the search with null.
void* mbFindGroup(void* obj) {
    if (!obj) return nullptr;
    if (nodeGetClassId(obj) == kClassMetaballGroup) return obj;
    for (void* n = nodeGetParentRaw(obj); n; n = nodeGetParentRaw(n)) {
        const uint16_t id = nodeGetClassId(n);
        if (id == kClassMetaballGroup) return n;
        if (id != kClassGroup && id != kClassPolyhedron) return nullptr;
    }
    return nullptr;
}

void* mbPrimitiveGroup(void* group) {
    return group ? nodeFindChild(group, kClassGroup) : nullptr;
}

Polyhedron* mbOutput(void* group) {
    return group ? static_cast<Polyhedron*>(nodeFindChild(group, kClassPolyhedron)) : nullptr;
}

// The mesh is built first, so a failed nodeCreate leaves just that to undo. An unknown kind gets
// the sphere.
int32_t mbGlyphCreate(void** out, uint16_t kind) {
    ensureGlyphClass();
    Polyhedron* mesh = nullptr;
    switch (kind) {
        case kMbRoundedCylinder:
            mesh = primCreateCapsule(8, 6, 1.0f);
            break;
        case kMbCube:
            mesh = primCreateCube(1, 2, 2, 2);
            break;
        case kMbCylinder:
            mesh = primCreateCylinder(12, 2, 1, 1, 2, 7, 0);
            break;
        case kMbRoundedCube:
            mesh = primCreateRoundedCube(8, 6, 1.0f);
            break;
        default:
            mesh = primCreateSphere(8, 6, 1.0f);
            break;
    }
    if (!mesh) return errNoMemory;
    int32_t rc = nodeCreate(out, &gGlyphClass, sizeof(MetaballPrimitive));
    if (rc < 0) {
        (void)nodeDeleteTree(mesh);
        return rc;
    }
    MetaballPrimitive* g = asGlyph(*out);
    g->mesh = mesh;
    g->vertexCount = int32_t(mesh->vertexCount);
    // Borrowed from the mesh, not copied: they are valid only as long as the mesh lives and keeps
    // these arrays.
    g->vertices = mesh->vertices;
    g->edgeStrips = mesh->edgeStrips;
    return 0;
}

namespace {
struct VolumeWalk {
    const float* volumes;
    int32_t count;
    int32_t seen;
};

// Matches volumes to polyhedra purely by walk order. With 2 volumes and 3 polyhedra, the third
// arrives with seen = 2 and is skipped. Other nodes do not use up a volume.
int32_t giveVolume(void* node, void* arg) {
    auto* w = static_cast<VolumeWalk*>(arg);
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    if (w->seen < w->count) static_cast<Polyhedron*>(node)->second = w->volumes[w->seen];
    ++w->seen;
    return 0;
}

// Returns 0 whatever happens, so one group that cannot be rebuilt does not stop the walk from
// reaching the others. The volumes are handed out before mbPolygonize, which works from the
// primitives.
int32_t rebuildGroup(void* node, void*) {
    if (nodeGetClassId(node) != kClassMetaballGroup) return 0;
    MetaballGroup* g = asGroup(node);
    void* prims = mbPrimitiveGroup(node);
    if (g->primitiveCount >= 1 && g->primitiveVolumes && prims) {
        // Polyhedra beyond the listed count keep the volume they have.
        VolumeWalk w{g->primitiveVolumes, g->primitiveCount, 0};
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = giveVolume;
        req.argument = &w;
        req.mode = kWalkAll;
        (void)treeWalk(prims, &req);
    }
    // With neither bit set the loaded surface is kept and its tree gets flag 0x40. Otherwise the
    // primitives get the flag and the surface is computed anew.
    if (!(svGet(kStateMetaballsRefresh) & (2 | 4))) {
        if (Polyhedron* out = mbOutput(node)) (void)nodeSetFlagsTree(out, kWalkAll, 0x40, 0x40);
        return 0;
    }
    if (prims) (void)nodeSetFlagsTree(prims, kWalkAll, 0x40, 0x40);
    void* output = nullptr;
    (void)mbPolygonize(node, &output, kMbModeFull);
    return 0;
}
}  // namespace

// A null root means the current scene; without one there is nothing to do. Call it once the whole
// tree is loaded, since rebuildGroup looks for the group's children.
void mbRebuildAfterLoad(void* root) {
    if (!root) root = sceneGetCurrent();
    if (!root) return;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = rebuildGroup;
    req.mode = kWalkAll;
    (void)treeWalk(root, &req);
}
