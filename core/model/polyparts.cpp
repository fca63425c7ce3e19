// Decomposition into parts: vertices joined through faces by union-find,
// each set of faces copied into a polyhedron of its own.
#include "core/model/polyparts.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/model/sceneadd.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

// Origin 0 and the unit x, y and z: the box in world terms.
constexpr float kFixedAxes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// Hole corners are visited as well as the outline's, so marking, joining and renumbering treat
// both alike.
template <class Fn>
void forEachCorner(PolyFace* f, Fn fn) {
    for (int16_t i = 0; i < f->count; ++i) fn(f->corners[i]);
    for (int32_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i) fn(f->holes[h]->corners[i]);
}

// Marks become new indices in order; the count of marked entries.
uint32_t numberMarks(int32_t* marks, uint32_t n) {
    // Marks 1, 0, 1, 1 become 0, -1, 1, 2 and the result is 3. Order is kept, so the copied
    // entries stay in source order.
    uint32_t next = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (marks[i]) marks[i] = static_cast<int32_t>(next++);
        else marks[i] = -1;
    return next;
}

bool copyMaterials(Polyhedron* src, Polyhedron* part, int32_t* slots, const uint32_t* uses) {
    const int32_t n = src->materials.count;
    int32_t used = 0;
    for (int32_t s = 0; s < n; ++s) used += slots[s] >= 0;
    // A part without materials keeps an empty table, and that is a success.
    if (used == 0) return true;
    part->materials.entries =
        static_cast<FaceMaterialEntry*>(memCalloc(static_cast<size_t>(used) * sizeof(FaceMaterialEntry)));
    if (!part->materials.entries) return false;
    part->materials.capacity = static_cast<int16_t>(used);
    for (int32_t s = 0; s < n; ++s) {
        if (slots[s] < 0) continue;
        MaterialNode* m = matClone(static_cast<MaterialNode*>(src->materials.entries[s].material));
        // A failure can leave the part half filled; polyopExtractPart then deletes the whole part.
        if (!m || polyhAttachMaterial(part, m, static_cast<uint16_t>(slots[s])) < 0) return false;
        part->materials.entries[slots[s]] = FaceMaterialEntry{m, uses[s]};
        // Slots were numbered in ascending order, so the count grows by one each time and ends at
        // the number used.
        part->materials.count = static_cast<int16_t>(slots[s] + 1);
    }
    return true;
}

}  // namespace

UnionFind* ufCreate(int32_t count) {
    auto* uf = static_cast<UnionFind*>(memCalloc(sizeof(UnionFind)));
    if (!uf) return nullptr;
    // At least one entry is requested, so an empty mesh does not ask for a zero-sized block.
    uf->parent = static_cast<int32_t*>(memAlloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(int32_t)));
    if (!uf->parent) return memFree(uf), nullptr;
    uf->count = count;
    // Each entry starts as its own parent, which is what marks a root.
    for (int32_t i = 0; i < count; ++i) uf->parent[i] = i;
    return uf;
}

void ufFree(UnionFind* uf) {
    if (!uf) return;
    memFree(uf->parent);
    memFree(uf);
}

int32_t ufFind(UnionFind* uf, int32_t i) {
    int32_t root = i;
    while (uf->parent[root] != root) root = uf->parent[root];
    // Second pass: every entry on the way is pointed straight at the root. A chain 3, 2, 1, 0 ends
    // with 3, 2 and 1 all under 0, so later lookups are short.
    while (uf->parent[i] != root) {
        const int32_t next = uf->parent[i];
        uf->parent[i] = root;
        i = next;
    }
    return root;
}

void ufUnion(UnionFind* uf, int32_t a, int32_t b) {
    const int32_t ra = ufFind(uf, a), rb = ufFind(uf, b);
    // The lower index becomes the root, so a set's root is its smallest vertex and roots come up
    // in vertex order. Equal roots need no change.
    if (ra < rb) uf->parent[rb] = ra;
    else if (rb < ra) uf->parent[ra] = rb;
}

// Pass -1 to start and the last result to go on. ufFind may run in between, since shortening paths
// neither makes nor removes a root.
int32_t ufNextRoot(UnionFind* uf, int32_t after) {
    for (int32_t i = after + 1; i < uf->count; ++i)
        if (uf->parent[i] == i) return i;
    return -1;
}

int32_t ufCountRoots(UnionFind* uf) {
    int32_t n = 0;
    for (int32_t r = ufNextRoot(uf, -1); r >= 0; r = ufNextRoot(uf, r)) ++n;
    return n;
}

void polyopUniteFaceVertices(const Polyhedron* poly, UnionFind* uf) {
    for (int32_t i = 0; i < poly->faceCount; ++i) {
        PolyFace* f = poly->faces[i];
        // A face without outline corners has no vertex to join the others to, and belongs to no
        // part.
        if (f->count < 1) continue;
        const int32_t first = static_cast<int32_t>(f->corners[0].vertex);
        forEachCorner(f, [&](const FaceCorner& c) { ufUnion(uf, first, static_cast<int32_t>(c.vertex)); });
    }
}

Polyhedron* polyopExtractPart(Polyhedron* poly, UnionFind* uf, int32_t root) {
    const uint32_t nv = poly->vertexCount, nt = poly->uvCount;
    const int32_t ns = poly->materials.count > 0 ? poly->materials.count : 0;
    // The extra entry keeps the request above zero, and the cleared memory means that nothing is
    // marked yet.
    auto* vmark = static_cast<int32_t*>(memCalloc((nv + 1) * sizeof(int32_t)));
    auto* tmark = static_cast<int32_t*>(memCalloc((nt + 1) * sizeof(int32_t)));
    auto* smark = static_cast<int32_t*>(memCalloc((ns + 1) * sizeof(int32_t)));
    auto* suses = static_cast<uint32_t*>(memCalloc((ns + 1) * sizeof(uint32_t)));
    Polyhedron* part = nullptr;
    bool ok = vmark && tmark && smark && suses;
    int32_t faces = 0;
    auto belongs = [&](const PolyFace* f) {
        // One corner is enough, because polyopUniteFaceVertices has put all corners of a face in
        // one set. It must have run on this union-find first.
        return f->count > 0 && ufFind(uf, static_cast<int32_t>(f->corners[0].vertex)) == root;
    };
    if (ok)
        for (int32_t i = 0; i < poly->faceCount; ++i) {
            PolyFace* f = poly->faces[i];
            if (!belongs(f)) continue;
            ++faces;
            // Counts the faces using each material for the part's own table. An index outside the
            // source table is not counted and is later copied unchanged.
            if (f->material < ns) smark[f->material] = 1, ++suses[f->material];
            forEachCorner(f, [&](const FaceCorner& c) {
                vmark[c.vertex] = 1;
                if (c.uv < nt) tmark[c.uv] = 1;
            });
        }
    // A vertex used by no face is a root of its own; it ends here with no faces and gives no part.
    ok = ok && faces > 0 && polyhCreate(&part) >= 0;
    if (ok) {
        // From here on the marks are maps from old index to new, with -1 for entries the part does
        // not take.
        const uint32_t pv = numberMarks(vmark, nv), pt = numberMarks(tmark, nt);
        for (int32_t s = 0, next = 0; s < ns; ++s) smark[s] = smark[s] ? next++ : -1;
        part->vertices = static_cast<float*>(memAlloc((pv ? pv : 1) * 3 * sizeof(float)));
        part->uvs = static_cast<float*>(memAlloc((pt ? pt : 1) * 2 * sizeof(float)));
        part->faces = static_cast<PolyFace**>(memCalloc(static_cast<size_t>(faces) * sizeof(PolyFace*)));
        ok = part->vertices && part->uvs && part->faces;
        if (ok) {
            for (uint32_t i = 0; i < nv; ++i)
                if (vmark[i] >= 0) memcpy(part->vertices + 3 * vmark[i], poly->vertices + 3 * i, 3 * sizeof(float));
            for (uint32_t i = 0; i < nt; ++i)
                if (tmark[i] >= 0) memcpy(part->uvs + 2 * tmark[i], poly->uvs + 2 * i, 2 * sizeof(float));
            part->vertexCount = pv;
            part->uvCount = pt;
            ok = copyMaterials(poly, part, smark, suses);
        }
        for (int32_t i = 0; ok && i < poly->faceCount; ++i) {
            if (!belongs(poly->faces[i])) continue;
            PolyFace* f = nullptr;
            if (faceCopy(poly->faces[i], &f) < 0) {
                ok = false;
                break;
            }
            if (f->material < ns) f->material = static_cast<uint16_t>(smark[f->material]);
            forEachCorner(f, [&](FaceCorner& c) {
                c.vertex = static_cast<uint32_t>(vmark[c.vertex]);
                // Corners whose texture index was out of range were never marked, so they fall
                // back to 0.
                c.uv = c.uv < nt ? static_cast<uint32_t>(tmark[c.uv]) : 0;
            });
            // The count grows only once a copy is complete and renumbered, so a failed copy leaves
            // no empty slot within it.
            part->faces[part->faceCount++] = f;
        }
    }
    memFree(vmark), memFree(tmark), memFree(smark), memFree(suses);
    if (!ok && part) {
        (void)nodeDeleteTree(part);
        part = nullptr;
    }
    return part;
}

void* polyopSplitParts(void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return nullptr;
    auto* poly = static_cast<Polyhedron*>(object);
    (void)polyhDropFaceSelTree(poly);
    UnionFind* uf = ufCreate(static_cast<int32_t>(poly->vertexCount));
    if (!uf) return nullptr;
    polyopUniteFaceVertices(poly, uf);
    // Unused vertices count as roots too. A connected mesh with one stray vertex passes this test
    // and comes back as a single part.
    if (ufCountRoots(uf) <= 1) return ufFree(uf), nullptr;
    void* result = nullptr;
    for (int32_t r = ufNextRoot(uf, -1); r >= 0; r = ufNextRoot(uf, r)) {
        Polyhedron* part = polyopExtractPart(poly, uf, r);
        // A root that yields no part, for want of faces or memory, is skipped and the others
        // continue.
        if (!part) continue;
        polyhBuildEdges(part);
        part->head.xform = poly->head.xform;
        memcpy(part->head.axes, poly->head.axes, sizeof part->head.axes);
        BBox6 box;
        (void)nodeGetExtent(part, kFixedAxes, nullptr, &box);
        // The axes are copied whole, then their origin is moved to the middle of the part's box: 2
        // to 6 gives 4.
        for (int k = 0; k < 3; ++k) part->head.axes[k] = (box.min[k] + box.max[k]) * 0.5f;
        // The first part is the result itself; further parts are wrapped with it in a group, and
        // result then follows the group. A part that cannot be added is deleted.
        if (!result) result = part;
        else if (nodeWrapInGroup(&result, part) < 0) (void)nodeDeleteTree(part);
    }
    ufFree(uf);
    if (!result) return nullptr;
    // The result takes the source's axis origin. If it is a single part, this replaces the box
    // centre set above.
    auto* axes = static_cast<float*>(nodeGetAspect(result, kAspectAxes));
    if (axes) memcpy(axes, poly->head.axes, 3 * sizeof(float));
    return result;
}
