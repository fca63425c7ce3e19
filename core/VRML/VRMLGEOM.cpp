// Indexed face sets, the materials of every shape, texture coordinates and
// vertex merging. Holds: a polyhedron is built completely or deleted; the
// lists of the traversal state are read through cursors or copied flat
// once (an index into a chunked array walks its blocks); every index read
// from the file is checked against what it names before it is used.
#include <algorithm>
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLGEOM.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/model/pick.h"
#include "core/model/objcmd.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

constexpr int32_t kBadGeometry = errBadInput;  // -4
constexpr int32_t kBadTexIndex = -1;
constexpr int32_t kMaxCorners = 0x7FFF;  // a face's corner count is 16 bits

// A flat copy of a chunked array's elements, freed with it.
template <class T>
struct Flat {
    // Owned by this struct and freed by its destructor. Pass a Flat by reference: a copy would
    // hold the same pointer and free it a second time. It stays null while count is 0.
    T* at = nullptr;
    int32_t count = 0;
    ~Flat() { memFree(at); }
    int32_t load(ChunkedArray* a) {
        // Dropping the old copy first lets the same Flat be loaded again. A null or empty array
        // then counts as success with count 0, so callers must test count before they read at.
        memFreeAndClear(&at);
        count = 0;
        if (!a || a->count == 0) return 0;
        at = static_cast<T*>(memAlloc(static_cast<size_t>(a->count) * sizeof(T)));
        if (!at) return errNoMemory;
        int32_t left = a->count;
        // The blocks hold perBlock elements each, and the last one may be partly filled, so left
        // bounds the final copy. With 10 elements and 4 per block the copies are 4, 4 and 2. T
        // must have the size of the array's stored element, since the bytes are copied raw.
        for (ChunkedBlock* b = a->first; b && left > 0; b = b->next) {
            int32_t n = std::min(left, a->perBlock);
            memcpy(at + count, b->data, static_cast<size_t>(n) * sizeof(T));
            count += n;
            left -= n;
        }
        return 0;
    }
};

struct Vec3 {
    float v[3];
};
struct Vec2 {
    float v[2];
};
// The flat copies are moved with memcpy into plain float arrays at 12 bytes a vertex and 8 bytes a
// texture coordinate, so padding in either struct would shift every element after the first.
static_assert(sizeof(Vec3) == 12 && sizeof(Vec2) == 8);

// Maps 0..1 to 0..255, dropping the fraction: 0.5 gives 127.5 and so 127. Values outside the range
// are clamped before the cast, because converting an out-of-range float to an integer is
// undefined.
uint8_t byteOf(float f) {
    float c = f * 255.0f;
    return static_cast<uint8_t>(c <= 0 ? 0 : c >= 255 ? 255 : c);
}

// The surface properties take one number each for ambient and specular, so a colour is reduced to
// the average of its three channels.
float mean(const Vec3& c) {
    return (c.v[0] + c.v[1] + c.v[2]) / 3;
}

// Covers the two bindings that pick a face's material through materialIndex. The per-vertex
// indexed binding is left out because its indices belong to corners and bindMaterials walks them
// differently.
bool isIndexed(int32_t binding) {
    return binding == VRMLTOK_PERPARTINDEXED || binding == VRMLTOK_PERFACEINDEXED;
}

}  // namespace

// ---- materials

int32_t VRMLBuildMaterials(VRMLParseState* s, Polyhedron* p, int32_t partCount, int32_t code,
                           uint32_t** tableOut, int32_t* countOut) {
    *tableOut = nullptr;
    *countOut = 0;
    // Gives the polyhedron one material per list position and returns a table from that position
    // to the slot polyhMaterialIndex handed back. Callers must go through the table and not take
    // the position for the slot. On success the caller owns the table and frees it with memFree;
    // on failure, or when no material is wanted, it is null and the count is 0.
    const VRMLTraversal& t = s->traversal;
    Flat<Vec3> amb, dif, specular;
    Flat<float> shin, transp;
    if (int32_t rc = amb.load(t.ambient); rc < 0) return rc;
    if (int32_t rc = dif.load(t.diffuse); rc < 0) return rc;
    if (int32_t rc = specular.load(t.specular); rc < 0) return rc;
    if (int32_t rc = shin.load(t.shininess); rc < 0) return rc;
    if (int32_t rc = transp.load(t.transparency); rc < 0) return rc;
    // Emissive values are not copied into the materials; the length of their list still counts
    // when the number of materials is chosen.
    int32_t emissive = t.emissive ? t.emissive->count : 0;
    int32_t n =
        std::max({amb.count, dif.count, specular.count, emissive, shin.count, transp.count});
    // The longest list sets the count and the binding caps it, so no material is made that the
    // shape cannot use. With 12 diffuse colours, an overall binding makes 1 and a per-part binding
    // on 5 parts makes 5. The per-face bindings take the default branch and keep the full length.
    switch (t.materialBinding) {
        case VRMLTOK_DEFAULT:
        case VRMLTOK_OVERALL:
            n = std::min(n, 1);
            break;
        case VRMLTOK_PERPART:
        case VRMLTOK_PERPARTINDEXED:
            n = std::min(n, partCount);
            break;
        // For a face set each vertex may have its own entry, so the vertex count is the cap;
        // another shape gets a single material. The comparison is made in 64 bits because
        // vertexCount is unsigned.
        case VRMLTOK_PERVERTEX:
        case VRMLTOK_PERVERTEXINDEXED:
            n = code == VRMLTOK_INDEXEDFACESET
                    ? static_cast<int32_t>(std::min<int64_t>(n, p->vertexCount))
                    : std::min(n, 1);
            break;
        default:
            break;
    }
    // Cleared before the early return, so a shape whose lists are all empty ends up with its old
    // materials gone and a table count of 0.
    polyhClearMaterials(p);
    if (n <= 0) return 0;
    uint32_t* table = static_cast<uint32_t*>(memAlloc(static_cast<size_t>(n) * sizeof(uint32_t)));
    if (!table) return errNoMemory;
    // A shorter list keeps its last value.
    auto vec = [](const Flat<Vec3>& f, int32_t i, Vec3 dflt) {
        // With 2 colours and 5 materials, positions 0 to 4 read colours 0, 1, 1, 1, 1. The default
        // is used when the list is empty.
        return f.count ? f.at[std::min(i, f.count - 1)] : dflt;
    };
    auto flt = [](const Flat<float>& f, int32_t i, float dflt) {
        return f.count ? f.at[std::min(i, f.count - 1)] : dflt;
    };
    // The crease angle arrives in radians and is passed on in whole degrees, rounded toward zero:
    // 0.5 becomes 28. It is the same for every material of the shape.
    int32_t angle = static_cast<int32_t>(t.creaseAngle * 180.0f / kVRMLPi);
    for (int32_t i = 0; i < n; ++i) {
        MaterialNode* m = matNewPlain();
        if (!m) {
            memFree(table);
            return errNoMemory;
        }
        Vec3 d = vec(dif, i, {{0.8f, 0.8f, 0.8f}}), a = vec(amb, i, {{0.2f, 0.2f, 0.2f}}),
             sp = vec(specular, i, {{0, 0, 0}});
        float tr = flt(transp, i, 0);
        // The fourth byte is opacity, the reverse of the file's transparency: 0 gives 255 and 1
        // gives 0.
        uint8_t color[4] = {byteOf(d.v[0]), byteOf(d.v[1]), byteOf(d.v[2]), byteOf(1 - tr)};
        float surface[3] = {mean(a), mean(sp), flt(shin, i, 0.2f)};
        int32_t rc = matSetProp(m, kMatPropColor, color, kMatPropSurface, surface, kMatPropShader,
                                2, kMatPropFacet, 2, kMatPropAutofacet, angle, kMatPropEnd);
        if (rc >= 0 && t.textureFile) {
            MatPlacement pl = {t.placement.offsetU,
                               t.placement.offsetV,
                               t.placement.scaleU,
                               t.placement.scaleV,
                               0,
                               static_cast<uint16_t>(t.placement.flags)};
            const char* file = t.textureFile;
            rc = matSetProp(m, kMatPropTexPlace, &pl, kMatPropTexKind, 0, kMatPropTexFile, &file,
                            kMatPropEnd);
            m->texFlags |= 2;
        }
        // A property that failed to set skips the lookup and shares the error path with a lookup
        // that found no slot. The working material is deleted in both cases, so none is left
        // behind when the loop returns early.
        int16_t slot = rc >= 0 ? polyhMaterialIndex(p, m, 0) : -1;
        matDelete(m);
        if (slot < 0) {
            memFree(table);
            return rc < 0 ? rc : errNoMemory;
        }
        table[i] = static_cast<uint32_t>(slot);
    }
    *tableOut = table;
    *countOut = n;
    return 0;
}

// ---- small face and texture helpers

void VRMLReverseCorners(PolyFace* f) {
    // Whole corners are swapped, so texture and colour data already stored in them move with their
    // vertex. The middle corner of an odd count stays where it is.
    for (int32_t i = 0, j = f->count - 1; i < j; ++i, --j) std::swap(f->corners[i], f->corners[j]);
}

// Works in place on the whole coordinate list, so it must run once, after the list is complete. A
// second call would apply the texture transform again.
void VRMLTransformUvs(VRMLParseState* s, Polyhedron* p) {
    Mx34 m;
    VRMLTexXformCurrent(s, &m);
    for (uint32_t i = 0; i < p->uvCount; ++i) {
        // Three floats because the transform writes a full point; the third is dropped.
        float out[3];
        mxTransformPointXY3f(p->uvs + 2 * i, out, &m);
        p->uvs[2 * i] = out[0];
        p->uvs[2 * i + 1] = out[1];
    }
}

// Projects a flat face onto its own plane: v runs along direction, u along the cross product of
// direction and normal. The centre lands at 0.5, 0.5, and a corner half of extentV further along
// direction gets v = 1. The texture transform is not applied here.
int32_t VRMLCapUv(PolyFace* f, Polyhedron* p, const float* direction, const float* centre,
                  float extentU, float extentV) {
    float n[3], d[3] = {direction[0], direction[1], direction[2]}, across[3];
    faceNormal(p->vertices, f, n);
    mxNormalize3f(n);
    mxNormalize3f(d);
    mxXProdVec3f(d, n, across);
    // A zero extent would divide by zero below; 1 leaves the distances unscaled.
    if (extentU == 0) extentU = 1;
    if (extentV == 0) extentV = 1;
    for (int32_t c = 0; c < f->count; ++c) {
        float rel[3];
        mxSubVecInto3f(p->vertices + 3 * f->corners[c].vertex, centre, rel);
        float u = 0.5f - mxDProdVec3f(rel, across) / extentU;
        float v = 0.5f + mxDProdVec3f(rel, d) / extentV;
        // Looks for an existing pair with exactly these values, so that corners can share it. The
        // search is linear over the whole list for each corner, which suits caps but would be slow
        // on large meshes.
        uint32_t k = 0;
        while (k < p->uvCount && !(p->uvs[2 * k] == u && p->uvs[2 * k + 1] == v)) ++k;
        if (k == p->uvCount) {
            // The result goes to a separate pointer so that a failed growth does not overwrite the
            // polyhedron's list. The count rises after the new pair is written.
            void* grown = memRealloc(p->uvs, (static_cast<size_t>(p->uvCount) + 1) * 2 * 4);
            if (!grown) return errNoMemory;
            p->uvs = static_cast<float*>(grown);
            p->uvs[2 * k] = u;
            p->uvs[2 * k + 1] = v;
            p->uvCount++;
        }
        f->corners[c].uv = k;
    }
    return 0;
}

// ---- texture coordinates

int32_t VRMLBuildTexCoords(VRMLParseState* s, VRMLNode* n, Polyhedron* p) {
    // Uses the file's coordinates when both the points and their index list are there; otherwise
    // it projects the shape from its bounding box. It relies on the corner order and vertex
    // numbers left by buildFaces, so it must run before vertices are merged. A failure can leave
    // the polyhedron half filled, and the caller then deletes it.
    const VRMLTraversal& t = s->traversal;
    ChunkedArray* index = n->data.faceSet.textureCoordIndex;
    bool ccw = t.vertexOrdering == VRMLTOK_COUNTERCLOCKWISE;
    if (t.texCoords && t.texCoords->count > 0 && index && index->count > 0) {
        Flat<Vec2> pts;
        Flat<int32_t> idx;
        if (int32_t rc = pts.load(t.texCoords); rc < 0) return rc;
        if (int32_t rc = idx.load(index); rc < 0) return rc;
        p->uvs = static_cast<float*>(memAlloc(static_cast<size_t>(pts.count) * 8));
        if (!p->uvs) return errNoMemory;
        memcpy(p->uvs, pts.at, static_cast<size_t>(pts.count) * 8);
        p->uvCount = static_cast<uint32_t>(pts.count);
        // A -1 anywhere means the list is split face by face like coordIndex. With no -1 it is
        // read as one entry per vertex: a corner on vertex 7 takes entry 7.
        bool separated = std::find(idx.at, idx.at + idx.count, -1) != idx.at + idx.count;
        int32_t at = 0;
        for (int32_t fi = 0; fi < p->faceCount; ++fi) {
            PolyFace* f = p->faces[fi];
            // A face takes as many entries as it has corners.
            if (separated && at + f->count > idx.count) return kBadTexIndex;
            for (int32_t c = 0; c < f->count; ++c) {
                int32_t k;
                if (separated) {
                    if (at >= idx.count) return kBadTexIndex;
                    // Read in file order; a reversed face takes them back to front.
                    k = idx.at[at + (ccw ? f->count - 1 - c : c)];
                } else {
                    uint32_t v = f->corners[c].vertex;
                    if (v >= static_cast<uint32_t>(idx.count)) return kBadTexIndex;
                    k = idx.at[v];
                }
                // Also catches a -1 that turns up inside a face, which happens when the list gives
                // that face fewer entries than it has corners.
                if (k < 0 || k >= pts.count) return kBadTexIndex;
                f->corners[c].uv = static_cast<uint32_t>(k);
            }
            if (separated) {
                at += f->count;
                // Steps over the closing -1 when it is there. At the end of the list it may be
                // missing.
                if (at < idx.count && idx.at[at] == -1) ++at;
            }
        }
    } else if (const BBox6* box = polyhGetBBox(p)) {
        // S runs along the longest side of the box and T along the second longest. A box of 4 by 2
        // by 1 takes S from x and T from y.
        float e[3];
        for (int k = 0; k < 3; ++k) e[k] = box->max[k] - box->min[k];
        int sa, ta;
        if (!(e[0] > e[1])) {
            if (!(e[2] > e[1])) {
                sa = 1;
                ta = !(e[2] < e[0]) ? 2 : 0;
            } else {
                sa = 2, ta = 1;
            }
        } else if (e[2] < e[0]) {
            sa = 0;
            ta = !(e[1] > e[2]) ? 2 : 1;
        } else {
            sa = 2, ta = 0;
        }
        // Both axes use the scale of the longest side, which keeps the picture's proportions: in
        // the 4 by 2 by 1 box S covers 0 to 1 and T covers 0 to 0.5.
        float scale = e[sa] != 0 ? 1 / e[sa] : 0;  // a flat shape gets 0, not infinity
        p->uvs = static_cast<float*>(memAlloc(static_cast<size_t>(p->vertexCount) * 8));
        if (!p->uvs) return errNoMemory;
        // One pair per vertex, so a corner's texture index equals its vertex number at this point.
        // Merging later changes the vertex numbers but not these indices, and the list keeps its
        // length, so they stay valid.
        p->uvCount = p->vertexCount;
        for (uint32_t i = 0; i < p->vertexCount; ++i) {
            const float* v = p->vertices + 3 * i;
            p->uvs[2 * i] = (v[sa] - box->min[sa]) * scale;
            p->uvs[2 * i + 1] = (v[ta] - box->min[ta]) * scale;
        }
        for (int32_t fi = 0; fi < p->faceCount; ++fi)
            for (int32_t c = 0; c < p->faces[fi]->count; ++c)
                p->faces[fi]->corners[c].uv = p->faces[fi]->corners[c].vertex;
    }
    VRMLTransformUvs(s, p);
    return 0;
}

// ---- vertex merging

int32_t VRMLMergeVertices(VRMLParseState*, Polyhedron* p) {
    // Sorts the vertex numbers by position and points each corner at the lowest number of its run.
    // If vertices 2 and 7 have the same coordinates, corners on 7 move to 2. There is no
    // tolerance: the coordinates must match bit for bit. The vertex array keeps its size, and
    // merged points simply lose their corners.
    uint32_t n = p->vertexCount;
    if (n < 2) return 0;
    uint32_t* order = static_cast<uint32_t*>(memAlloc(static_cast<size_t>(n) * 4));
    uint32_t* map = static_cast<uint32_t*>(memAlloc(static_cast<size_t>(n) * 4));
    // Both arrays are obtained before any corner changes, so running out of memory leaves the
    // polyhedron as it was.
    if (!order || !map) {
        memFree(order);
        memFree(map);
        return errNoMemory;
    }
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    const float* v = p->vertices;
    auto less = [v](uint32_t a, uint32_t b) {
        const float *x = v + 3 * a, *y = v + 3 * b;
        if (x[0] != y[0]) return x[0] < y[0];
        if (x[1] != y[1]) return x[1] < y[1];
        if (x[2] != y[2]) return x[2] < y[2];
        return a < b;  // the first of a run is the lowest index
    };
    std::sort(order, order + n, less);
    for (uint32_t i = 0; i < n;) {
        uint32_t first = order[i], j = i;
        const float* a = v + 3 * first;
        while (j < n && memcmp(v + 3 * order[j], a, 12) == 0) map[order[j++]] = first;
        if (j == i) map[order[j++]] = first;  // -0 and 0, NaN: a run of one
        i = j;
    }
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        PolyFace* f = p->faces[fi];
        // The map has one element per vertex, so each corner must already hold a number below
        // vertexCount; buildFaces refuses a face that breaks this.
        for (int32_t c = 0; c < f->count; ++c) f->corners[c].vertex = map[f->corners[c].vertex];
        for (int32_t h = 0; h < f->holeCount; ++h)
            for (int32_t c = 0; c < f->holes[h]->count; ++c)
                f->holes[h]->corners[c].vertex = map[f->holes[h]->corners[c].vertex];
    }
    memFree(order);
    memFree(map);
    return 0;
}

// ---- IndexedFaceSet

namespace {

// The faces of coordIndex: the values up to each -1 are a face's corners,
// and three or more values after the last -1 are one more face (files
// often leave the closing -1 out); fewer are ignored.
int32_t buildFaces(VRMLParseState* s, VRMLNode* n, Polyhedron* p) {
    Flat<int32_t> idx;
    if (int32_t rc = idx.load(n->data.faceSet.coordIndex); rc < 0) return rc;
    // Ends up just past the last -1, or at 0 when there is none. For 0 1 2 -1 3 4 5 it stops at 4,
    // and the three values after it make an open last face.
    int32_t lastEnd = idx.count;
    while (lastEnd > 0 && idx.at[lastEnd - 1] != -1) --lastEnd;
    bool openLast = idx.count - lastEnd >= 3;
    int32_t faces = std::max(n->data.faceSet.faceCount, 0) + (openLast ? 1 : 0);
    if (faces <= 0) return 0;
    // Zeroed, since the node's face count may exceed the faces found; faceCount tracks the slots
    // really filled.
    p->faces = static_cast<PolyFace**>(memCalloc(static_cast<size_t>(faces) * sizeof(PolyFace*)));
    if (!p->faces) return errNoMemory;
    bool ccw = s->traversal.vertexOrdering == VRMLTOK_COUNTERCLOCKWISE;
    int32_t start = 0;
    // One step past the end lets the loop treat the missing last -1 as if it were there. The test
    // on i below keeps that step from reading beyond the copy.
    int32_t end = openLast ? idx.count + 1 : idx.count;
    for (int32_t i = 0; i < end && p->faceCount < faces; ++i) {
        if (i < idx.count && idx.at[i] != -1) continue;
        int32_t count = i - start;
        // One face with too few corners refuses the whole set, so two -1 values in a row fail as
        // well. The upper limit keeps the cast to 16 bits below exact.
        if (count < 3 || count > kMaxCorners) return kBadGeometry;
        PolyFace* f = faceNewEmpty(static_cast<int16_t>(count));
        if (!f) return errNoMemory;
        // The face joins the polyhedron before its indices are checked, so an early return leaves
        // it to be deleted with the rest.
        p->faces[p->faceCount++] = f;
        for (int32_t c = 0; c < count; ++c) {
            // As an unsigned number a negative index such as -2 becomes huge, so the single
            // comparison below rejects both ends of the range.
            uint32_t v = static_cast<uint32_t>(idx.at[start + c]);
            if (v >= p->vertexCount) return kBadGeometry;
            f->corners[c].vertex = v;
        }
        // Counterclockwise faces are stored back to front. Later readers of per-corner lists must
        // undo this, as VRMLBuildTexCoords and bindMaterials do with count - 1 - c.
        if (ccw) VRMLReverseCorners(f);
        // Done after the reversal so that the choice is made on the reversed order.
        faceChooseNormalCorners(p->vertices, f);
        start = i + 1;
    }
    return 0;
}

// Face materials and corner colours by the binding (step 7).
int32_t bindMaterials(VRMLParseState* s, VRMLNode* n, Polyhedron* p, const uint32_t* table,
                      int32_t count) {
    // Turns the material table into a slot for each face and, for the per-vertex bindings, a
    // colour for each corner. It looks things up by the file's vertex numbers and corner order, so
    // it must run before VRMLMergeVertices.
    const VRMLTraversal& t = s->traversal;
    auto entry = [&](int64_t i) -> uint16_t {
        // Wraps round where a list of colours would hold its last value: with 3 entries, face 4
        // gets entry 1. An empty table gives slot 0.
        return count > 0 ? static_cast<uint16_t>(table[i % count]) : 0;
    };
    Flat<int32_t> mi;
    Flat<Vec3> dif;
    if (int32_t rc = mi.load(n->data.faceSet.materialIndex); rc < 0) return rc;
    if (int32_t rc = dif.load(t.diffuse); rc < 0) return rc;
    auto diffuse = [&](int64_t i, FaceCorner* c) {
        Vec3 d = dif.count ? dif.at[std::min<int64_t>(i, dif.count - 1)] : Vec3{{0.8f, 0.8f, 0.8f}};
        c->red = byteOf(d.v[0]), c->green = byteOf(d.v[1]), c->blue = byteOf(d.v[2]);
        c->alpha = 1;
    };
    int32_t b = t.materialBinding;
    if (b == VRMLTOK_DEFAULT || b == VRMLTOK_OVERALL) {
        for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->material = entry(0);
        return 0;
    }
    if (b == VRMLTOK_PERPART || b == VRMLTOK_PERFACE) {
        for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->material = entry(i);
        return 0;
    }
    if (isIndexed(b)) {
        Flat<int32_t> vc;
        if (int32_t rc = vc.load(t.vertexColors); rc < 0) return rc;
        // Faces beyond the end of materialIndex repeat its last value: for 2 0 and four faces the
        // indices are 2, 0, 0, 0.
        int32_t last = -1;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            if (i < mi.count) last = mi.at[i];
            // A negative index names no material: the first entry stands in.
            p->faces[i]->material = last < 0 ? entry(0) : entry(last);
            if (!t.vertexColors) continue;
            for (int32_t c = 0; c < p->faces[i]->count; ++c) {
                FaceCorner* k = &p->faces[i]->corners[c];
                // The colour list holds four values per vertex, so vertex 3 reads elements 12 to
                // 15. The position is 64 bits wide so that a large vertex number cannot overflow,
                // and a list too short for a vertex refuses the set.
                int64_t at = 4 * int64_t(k->vertex);
                if (at + 3 >= vc.count) return kBadGeometry;
                k->red = static_cast<uint8_t>(vc.at[at]);
                k->green = static_cast<uint8_t>(vc.at[at + 1]);
                k->blue = static_cast<uint8_t>(vc.at[at + 2]);
                k->alpha = static_cast<uint8_t>(vc.at[at + 3]);
            }
        }
        return 0;
    }
    int32_t tableCount = p->materials.count;
    if (b == VRMLTOK_PERVERTEX) {
        for (int32_t i = 0; i < p->faceCount; ++i) {
            // A face can hold one material, so it takes the entry of its own number; the
            // per-vertex colour is kept in the corners.
            p->faces[i]->material = entry(i);
            for (int32_t c = 0; c < p->faces[i]->count; ++c) {
                FaceCorner* k = &p->faces[i]->corners[c];
                diffuse(tableCount > 0 ? k->vertex % uint32_t(tableCount) : 0, k);
            }
        }
        return 0;
    }
    // PER_VERTEX_INDEXED
    bool separated = std::find(mi.at, mi.at + mi.count, -1) != mi.at + mi.count;
    int32_t at = 0;
    // Without separators, a corner whose vertex has no usable index repeats the last colour set,
    // even one from an earlier face. Until a colour has been set this is black.
    FaceCorner previous = {};
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        f->material = entry(i);
        bool ccw = t.vertexOrdering == VRMLTOK_COUNTERCLOCKWISE;
        for (int32_t c = 0; c < f->count; ++c) {
            FaceCorner* k = &f->corners[c];
            if (!separated) {
                if (k->vertex < static_cast<uint32_t>(mi.count) && mi.at[k->vertex] >= 0) {
                    diffuse(mi.at[k->vertex], k);
                    previous = *k;
                } else {
                    k->red = previous.red, k->green = previous.green, k->blue = previous.blue;
                    k->alpha = 1;
                }
                continue;
            }
            // A reversed face reads its entries from the back: in a face of 4 starting at 10,
            // corner 0 takes entry 13.
            int32_t pos = at + (ccw ? f->count - 1 - c : c);
            // A negative value here means the list closed the face before its corners were used
            // up.
            if (pos >= mi.count || mi.at[pos] < 0) return kBadGeometry;
            diffuse(count > 0 ? mi.at[pos] % count : 0, k);
        }
        if (separated) {
            // The last face's closing -1 may be left out, as in coordIndex.
            at += f->count;
            if (at >= mi.count && i + 1 == p->faceCount) break;
            // Unlike the texture indices, a separator is required between faces, so a list with
            // too many entries for a face is refused instead of sliding into the next one. For 0 1
            // 2 -1 3 4 5 and two triangles, the second face starts at 4 and ends the list at 7.
            if (at >= mi.count || mi.at[at] != -1) return kBadGeometry;
            ++at;
        }
    }
    return 0;
}

// The order of steps matters. Texture coordinates and materials are looked up by the file's vertex
// numbers, so both come before merging. Edges and adjacency come after it, so that faces meeting
// at duplicated points are joined. An early return leaves a partial polyhedron for the caller to
// delete.
int32_t buildFaceSet(VRMLParseState* s, VRMLNode* n, Polyhedron* p) {
    Flat<Vec3> pts;
    if (int32_t rc = pts.load(s->traversal.coords); rc < 0) return rc;
    // Without points vertexCount stays 0, and buildFaces then refuses the first index it checks.
    if (pts.count > 0) {
        p->vertices = static_cast<float*>(memAlloc(static_cast<size_t>(pts.count) * 12));
        if (!p->vertices) return errNoMemory;
        memcpy(p->vertices, pts.at, static_cast<size_t>(pts.count) * 12);
        p->vertexCount = static_cast<uint32_t>(pts.count);
    }
    if (int32_t rc = buildFaces(s, n, p); rc < 0) return rc;
    if (int32_t rc = VRMLBuildTexCoords(s, n, p); rc < 0) return rc;
    VRMLPlaceObject(s, p);
    uint32_t* table = nullptr;
    int32_t count = 0;
    int32_t rc = VRMLBuildMaterials(s, p, p->faceCount, VRMLTOK_INDEXEDFACESET, &table, &count);
    if (rc >= 0) rc = bindMaterials(s, n, p, table, count);
    // The slots are in the faces by now, so the table goes before the result is tested and is
    // freed on both outcomes.
    memFree(table);
    if (rc < 0) return rc;
    // A shape not declared solid may be open, so its faces are made visible from both sides.
    if (s->traversal.shapeType == VRMLTOK_UNKNOWNSHAPETYPE)
        for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->flags |= kFaceTwoSided;
    if (int32_t e = VRMLMergeVertices(s, p); e < 0) return e;
    if (int32_t e = polyhEnsureUv(p); e < 0) return e;
    // When the file does not state the corner order, the faces are oriented here, before the edges
    // are built from them. The result is ignored: a set that cannot be oriented is still kept.
    if (s->traversal.vertexOrdering == VRMLTOK_UNKNOWNORDERING) (void)polyhOrientFacesTree(p, 1);
    polyhBuildEdges(p);
    if (int32_t e = polyhComputeAdjacency(p); e < 0) return e;
    if (int32_t e = polyhInitMaterialsTree(p); e < 0) return e;
    VRMLSetObjectName(p, n->name, 0);
    return 0;
}

}  // namespace

// The node's object is cleared first and set again after the last step has succeeded, so a caller
// finds either a finished polyhedron or null, never a partial one.
int32_t VRMLBuildIndexedFaceSet(VRMLParseState* s, VRMLNode* n) {
    n->object = nullptr;
    Polyhedron* p = nullptr;
    if (int32_t rc = polyhCreate(&p); rc < 0) return rc;
    int32_t rc = buildFaceSet(s, n, p);
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    n->object = p;
    return 0;
}

// Text produces no geometry. Returning 0 with a null object makes this a success, so callers must
// accept a node without an object.
int32_t VRMLBuildText(VRMLParseState*, VRMLNode* n) {
    n->object = nullptr;
    return 0;
}
