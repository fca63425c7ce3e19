// Rebuilding half-edge tables compactly; see meshcompact.h.
#include "core/model/pedit/peditanim.h"
#include "core/scene/boolean/meshcompact.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/material/material.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"

namespace {
// Copies the kept records of one or two half-edge meshes into new dense arrays and installs them
// in the first mesh. Vertices are numbered first, because a half-edge is kept when its origin is;
// edges and loops then follow from the kept half-edges. Copied records carry old link numbers
// until a last pass translates them through the renumbering maps, so the old tables must outlive
// that pass. The arrays are built aside and swapped in at the end. A lighter path drops unused
// vertices and leaves half-edge, edge and loop numbers alone.
template <class T>
T* table(size_t n) {
    // A zero count still asks for one element, so a null result can be read as a failed allocation
    // and not as an empty table.
    return static_cast<T*>(memAlloc((n ? n : 1) * sizeof(T)));
}

// Texture vertices of one part: new number on first use.
struct UvMap {
    // Points into the part's renumbering block, so it must not be used after meshFreeRenumber.
    uint32_t* map;
    uint32_t shared;  // the one entry of a part without texture vertices
};

// The renumbering tables of one part in one block, which meshFreeRenumber
// frees through map.vertex: vertices, half-edges, edges, loops, texture
// vertices, the material use counts, then the material map. 0, or -2.
int32_t allocMap(MeshRebuildPart& part, UvMap* uv, uint32_t** uses) {
    const Polyhedron* p = part.p;
    MeshRenumber& m = part.map;
    const size_t nm = static_cast<size_t>(p->materials.count) + 1;
    // Loops are numbered from 1, with 0 meaning none, so their map needs loopCount + 1 entries.
    // With 8 vertices, 24 half-edges, 12 edges, 6 loops, 4 texture vertices and 1 material the
    // sizes are 8, 24, 12, 7, 4 and 2: 57 words, followed by 2 int16 entries.
    const size_t words[6] = {p->mesh.vertexLinkCount,
                             p->mesh.halfEdgeCount,
                             p->mesh.edgeCount,
                             size_t{p->mesh.loopCount} + 1,
                             p->uvCount,
                             nm};
    size_t total = 0;
    for (size_t w : words) total += w;
    // The 16-bit material map goes last, so the 32-bit arrays before it stay aligned.
    auto* block = static_cast<uint32_t*>(memAlloc(total * sizeof(uint32_t) + nm * sizeof(int16_t)));
    // part.map is still unwritten here, so a caller that frees it regardless must have cleared it
    // beforehand.
    if (!block) return -2;
    uint32_t* at[6];
    for (int i = 0; i < 6; ++i) {
        at[i] = block;
        block += words[i];
    }
    m.vertex = at[0], m.halfEdge = at[1], m.edge = at[2], m.loop = at[3];
    m.material = reinterpret_cast<int16_t*>(block);
    uv->map = at[4];
    uv->shared = kMeshNone;
    *uses = at[5];
    std::memset(uv->map, 0xFF, words[4] * sizeof(uint32_t));  // kMeshNone
    std::memset(*uses, 0, nm * sizeof(uint32_t));
    std::memset(m.material, 0, nm * sizeof(int16_t));
    return 0;
}

// The output tables, first sized for every record of the parts and cut
// to the kept counts once those are known.
struct Tables {
    float* pos;
    uint32_t* links;
    float* uv;
    HalfEdge* he;
    MeshEdge* ed;
    MeshLoop* lp;
};

// Vertices in use and kept, their positions written; the new vertex count.
uint32_t takeVertices(MeshRebuildPart& part, uint32_t next, float* pos) {
    const Polyhedron* p = part.p;
    const uint32_t* link = meshVertexLinks(p);
    const uint8_t* keep = part.keep;
    const float* from = p->vertices;
    uint32_t* map = part.map.vertex;
    const uint32_t n = p->mesh.vertexLinkCount;
    for (uint32_t v = 0; v < n; ++v) {
        if (link[v] == kMeshNone || (keep && !keep[v])) {
            map[v] = kMeshNone;
            continue;
        }
        std::memcpy(&pos[3 * static_cast<size_t>(next)], &from[3 * static_cast<size_t>(v)],
                    3 * sizeof(float));
        map[v] = next++;
    }
    return next;
}

// Half-edges leaving kept vertices, copied with their new vertices and
// texture vertices (numbered on first use, and then copied into uv unless
// it is null); their links keep the old numbers until fixLinks. A reversed part
// runs its cycles the other way, each half-edge taking the edge of the one
// before it. The new half-edge count.
template <bool reversed>
uint32_t takeHalfEdges(MeshRebuildPart& part, uint32_t next, UvMap* uvs, uint32_t* uvNext,
                       HalfEdge* out, float* uv) {
    const Polyhedron* p = part.p;
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t n = p->mesh.halfEdgeCount, nv = p->mesh.vertexLinkCount;
    const uint32_t* vmap = part.map.vertex;
    uint32_t* hmap = part.map.halfEdge;
    const float* from = p->uvs;
    const uint32_t nuv = from ? p->uvCount : 0;
    uint32_t* umap = uvs->map;
    uint32_t un = *uvNext;
    // A part without texture coordinates gives its half-edges one common entry. The number is
    // fixed here, but un moves on at the end, once it is known that a half-edge was kept.
    if (!from && uvs->shared == kMeshNone) uvs->shared = un;  // taken below if used
    const uint32_t shared = uvs->shared;
    const uint32_t first = next;
    for (uint32_t h = 0; h < n; ++h) {
        const HalfEdge& o = he[h];
        // kMeshNone is the largest value, so the range test also rejects free records before vmap
        // is indexed.
        if (o.origin >= nv || vmap[o.origin] == kMeshNone) {  // kMeshNone: a free record
            hmap[h] = kMeshNone;
            continue;
        }
        hmap[h] = next;
        HalfEdge& x = out[next++];
        uint32_t t = shared;
        if (from) {
            // An index outside the texture table becomes kMeshNone and uses up no entry.
            t = o.uv < nuv ? umap[o.uv] : kMeshNone;
            if (o.uv < nuv && t == kMeshNone) {
                // Old indices 7, 3, 7 become 0, 1, 0, and the coordinates of 7 and 3 are copied in
                // that order.
                t = umap[o.uv] = un++;
                if (uv)
                    std::memcpy(&uv[2 * static_cast<size_t>(t)],
                                &from[2 * static_cast<size_t>(o.uv)], 2 * sizeof(float));
            }
        }
        // Turned round, a half-edge leads from its origin back to the origin of its old prev,
        // along the edge that prev ran on. In a triangle with corners 0, 1, 2 and edges 01, 12,
        // 20, the half-edge at corner 1 changes from edge 12 to edge 01.
        x.edge = reversed ? he[o.prev].edge : o.edge;
        x.origin = vmap[o.origin];
        x.uv = t;
        x.next = reversed ? o.prev : o.next;
        x.prev = reversed ? o.next : o.prev;
        x.loop = o.loop;
        std::memcpy(&x.red, &o.red, 4);  // the corner colour
    }
    if (!from) {
        // The shared entry counts as taken, with coordinates 0, 0, once the part kept a half-edge;
        // otherwise un is unchanged and the number goes to the next part.
        if (next > first) {
            un = shared + 1;
            if (uv)
                uv[2 * static_cast<size_t>(shared)] = uv[2 * static_cast<size_t>(shared) + 1] = 0;
        } else {
            uvs->shared = kMeshNone;
        }
    }
    *uvNext = un;
    return next;
}

// Edges whose two half-edges are kept, written; the new edge count.
template <bool reversed>
uint32_t takeEdges(MeshRebuildPart& part, uint32_t next, MeshEdge* out) {
    const Polyhedron* p = part.p;
    const MeshEdge* ed = meshEdges(p);
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t n = p->mesh.edgeCount;
    const uint32_t* hmap = part.map.halfEdge;
    uint32_t* emap = part.map.edge;
    for (uint32_t e = 0; e < n; ++e) {
        uint32_t h1 = ed[e].half[1], h0 = ed[e].half[0];
        // The kMeshNone tests on the halves come first, since a free edge's halves must not index
        // hmap.
        if (h1 == kMeshNone || h0 == kMeshNone || hmap[h1] == kMeshNone || hmap[h0] == kMeshNone) {
            emap[e] = kMeshNone;
            continue;
        }
        MeshEdge& x = out[next];
        // takeHalfEdges hands the edge of h0 to the half-edge after it, so the edge must point
        // there too. That half-edge starts at the origin of h1, so it is kept whenever h1 is.
        x.half[0] = reversed ? hmap[he[h0].next] : hmap[h0];
        x.half[1] = reversed ? hmap[he[h1].next] : hmap[h1];
        emap[e] = next++;
    }
    return next;
}

// Loops whose first half-edge is kept, written with their old outline and
// material numbers until fixLinks; the kept face outlines counted per
// material index and the kept holes. The new loop count.
uint32_t takeLoops(MeshRebuildPart& part, uint32_t next, uint32_t* uses, uint32_t* holes,
                   MeshLoop* out) {
    const Polyhedron* p = part.p;
    const MeshLoop* lp = meshLoops(p);
    const uint32_t n = p->mesh.loopCount, nh = p->mesh.halfEdgeCount;
    const int32_t nm = p->materials.count;
    const uint32_t* hmap = part.map.halfEdge;
    uint32_t* lmap = part.map.loop;
    uint32_t h = *holes;
    // Outer loop 0 marks a face outline and must translate to itself.
    lmap[0] = 0;
    for (uint32_t l = 1; l <= n; ++l) {
        const MeshLoop& x = lp[l];
        if (x.first >= nh || hmap[x.first] == kMeshNone) {  // kMeshNone: a free record
            lmap[l] = 0;
            continue;
        }
        lmap[l] = ++next;
        // The hole chain starts empty here; meshRebuildTables links it anew after fixLinks.
        out[next] = {hmap[x.first], 0, x.outer, x.material, x.flags};
        // Holes add nothing to the material counts, so a material is kept for its face outlines
        // alone.
        if (x.outer != 0)
            ++h;
        else if (x.material < nm)
            ++uses[x.material];
    }
    *holes = h;
    return next;
}

// Rebuilds dst's material table from the kept use counts: its own
// materials (clones, as the table is cleared first), then the other
// parts' materials. The index maps are filled; -2 on a failure.
int32_t rebuildMaterials(MeshRebuildPart* parts, int32_t count, uint32_t** uses) {
    Polyhedron* dst = parts[0].p;
    // Read before the table is cleared, since the loops below walk the old indices.
    int16_t n0 = dst->materials.count;
    auto** saved = table<MaterialNode*>(static_cast<size_t>(n0) + 1);
    if (!saved) return -2;
    int32_t rc = 0;
    for (int16_t i = 0; i < n0; ++i) {
        auto* m = static_cast<MaterialNode*>(dst->materials.entries[i].material);
        saved[i] = m && uses[0][i] > 0 ? matClone(m) : nullptr;
        // A null clone is a failure only where a clone was wanted; unused or empty entries stay
        // null on purpose.
        if (m && uses[0][i] > 0 && !saved[i]) rc = -2;
    }
    if (rc == 0 && n0 > 0) {
        polyhClearMaterials(dst);
        for (int16_t i = 0; i < n0 && rc == 0; ++i) {
            // Entries without a clone drop out of the table, and their map entry keeps the 0 set
            // by allocMap.
            if (!saved[i]) continue;
            int16_t k = polyhMaterialIndex(dst, saved[i], static_cast<int32_t>(uses[0][i]));
            if (k < 0) rc = -2;
            parts[0].map.material[i] = k < 0 ? 0 : k;
        }
    }
    // The clones are temporary and are deleted here after a failure as well.
    for (int16_t i = 0; i < n0; ++i)
        if (saved[i]) matDelete(saved[i]);
    memFree(saved);
    // The other parts' tables are read but not cleared, so their materials need no clones.
    for (int32_t k = 1; k < count && rc == 0; ++k) {
        Polyhedron* p = parts[k].p;
        for (int16_t i = 0; i < p->materials.count && rc == 0; ++i) {
            auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material);
            if (!m || uses[k][i] == 0) continue;
            int16_t j = polyhMaterialIndex(dst, m, static_cast<int32_t>(uses[k][i]));
            if (j < 0) rc = -2;
            parts[k].map.material[i] = j < 0 ? 0 : j;
        }
    }
    return rc;
}

// The links of one part's half-edges [from, to) and loops [fromL, toL)
// renumbered, and the vertices' half-edges filled in.
void fixLinks(const MeshRebuildPart& part, const Tables& t, uint32_t from, uint32_t to,
              uint32_t fromL, uint32_t toL) {
    const Polyhedron* p = part.p;
    const MeshRenumber& m = part.map;
    const uint32_t *vmap = m.vertex, *hmap = m.halfEdge, *emap = m.edge, *lmap = m.loop;
    // Old numbers of two parts overlap, so a range must be translated with the maps of the part
    // that wrote it, and just once.
    for (uint32_t i = from; i < to; ++i) {
        HalfEdge& x = t.he[i];
        x.edge = emap[x.edge];
        x.next = hmap[x.next];
        x.prev = hmap[x.prev];
        x.loop = lmap[x.loop];
    }
    const int32_t nm = p->materials.count;
    for (uint32_t l = fromL; l < toL; ++l) {
        MeshLoop& x = t.lp[l];
        x.outer = x.outer ? lmap[x.outer] : 0;
        x.material = x.material < nm ? static_cast<uint16_t>(m.material[x.material]) : 0;
    }
    const uint32_t* link = meshVertexLinks(p);
    const uint32_t n = p->mesh.vertexLinkCount;
    // The links come from the old table, so this must run before that table is freed. Dropped
    // vertices have no slot in the new one.
    for (uint32_t v = 0; v < n; ++v)
        if (vmap[v] != kMeshNone) t.links[vmap[v]] = hmap[link[v]];
}

// Cuts a table to its kept entries; false when the heap could not.
template <class T>
bool cut(T** block, size_t n) {
    // A null table is the texture table when no part has coordinates; there is nothing to shrink.
    if (!*block) return true;
    auto* b = static_cast<T*>(memRealloc(*block, (n ? n : 1) * sizeof(T)));
    // On a failure *block is left as it was, for the frees at the end of meshRebuildTables.
    if (!b) return false;
    *block = b;
    return true;
}
}  // namespace

// halfEdge, edge, loop and material point inside the vertex block and would dangle, so they are
// cleared and not freed one by one.
void meshFreeRenumber(MeshRenumber* m) {
    memFreeAndClear(&m->vertex);  // the block of all five
    m->halfEdge = m->edge = m->loop = nullptr;
    m->material = nullptr;
}

// Takes at most two parts, as uvs and uses have two entries and halfAt and loopAt three. The maps
// stay allocated after success and failure alike, so that the caller can translate old numbers
// before freeing them with meshFreeRenumber.
int32_t meshRebuildTables(MeshRebuildPart* parts, int32_t count, uint32_t extraHalf,
                          uint32_t extraEdges) {
    Polyhedron* dst = parts[0].p;
    UvMap uvs[2] = {};
    uint32_t* uses[2] = {};
    int32_t rc = 0;
    // maxL counts the unused entry 0, and gives each extra edge room for one new loop as well.
    size_t maxV = 0, maxH = extraHalf, maxE = extraEdges, maxL = size_t{1} + extraEdges, maxUv = 0;
    bool anyUv = false;
    for (int32_t k = 0; k < count && rc == 0; ++k) {
        rc = allocMap(parts[k], &uvs[k], &uses[k]);
        const Polyhedron* p = parts[k].p;
        anyUv = anyUv || p->uvs;
        maxV += p->mesh.vertexLinkCount;
        maxH += p->mesh.halfEdgeCount;
        maxE += p->mesh.edgeCount;
        maxL += p->mesh.loopCount;
        // A part without a texture table can still need one entry, the shared one.
        maxUv += p->uvs ? p->uvCount : 1;
    }
    Tables t = {};
    if (rc == 0) {
        t.pos = table<float>(3 * maxV);
        t.links = table<uint32_t>(maxV);
        // One part with texture coordinates is enough to give the result a texture table. If no
        // part has them t.uv stays null and takeHalfEdges just hands out numbers.
        t.uv = anyUv ? table<float>(2 * maxUv) : nullptr;
        t.he = table<HalfEdge>(maxH);
        t.ed = table<MeshEdge>(maxE);
        t.lp = table<MeshLoop>(maxL);
        if (!t.pos || !t.links || (anyUv && !t.uv) || !t.he || !t.ed || !t.lp) rc = -2;
    }
    uint32_t nv = 0, nh = 0, ne = 0, nl = 0, nuv = 0, holes = 0;
    uint32_t halfAt[3] = {}, loopAt[3] = {1, 1, 1};
    for (int32_t k = 0; k < count && rc == 0; ++k) nv = takeVertices(parts[k], nv, t.pos);
    // Tested after the vertices of both parts are numbered, so one part may be dropped whole. With
    // rc 1 the steps that change dst are skipped and the new tables are freed.
    if (rc == 0 && nv == 0) rc = 1;
    for (int32_t k = 0; k < count && rc == 0; ++k) {
        MeshRebuildPart& part = parts[k];
        halfAt[k] = nh;
        // Ranges are half-open and loops count from 1: if the first part keeps 5 loops it owns [1,
        // 6), and the second starts at 6.
        loopAt[k] = nl + 1;
        if (part.reversed) {
            nh = takeHalfEdges<true>(part, nh, &uvs[k], &nuv, t.he, t.uv);
            ne = takeEdges<true>(part, ne, t.ed);
        } else {
            nh = takeHalfEdges<false>(part, nh, &uvs[k], &nuv, t.he, t.uv);
            ne = takeEdges<false>(part, ne, t.ed);
        }
        nl = takeLoops(part, nl, uses[k], &holes, t.lp);
        halfAt[k + 1] = nh;
        loopAt[k + 1] = nl + 1;
    }
    // The tables were sized for the worst case. Shrinking keeps the extra room behind the counted
    // records, which the counts set below do not include.
    if (rc == 0 &&
        !(cut(&t.pos, 3 * size_t{nv}) && cut(&t.links, nv) && cut(&t.uv, 2 * size_t{nuv}) &&
          cut(&t.he, size_t{nh} + extraHalf) && cut(&t.ed, size_t{ne} + extraEdges) &&
          cut(&t.lp, size_t{nl} + 1 + extraEdges)))
        rc = -2;
    // This is the last step that can fail and the first that alters dst, so an earlier failure
    // leaves dst unchanged.
    if (rc == 0) rc = rebuildMaterials(parts, count, uses);
    if (rc == 0) {
        for (int32_t k = 0; k < count; ++k)
            fixLinks(parts[k], t, halfAt[k], halfAt[k + 1], loopAt[k], loopAt[k + 1]);
        MeshLoop* lp = t.lp;
        // Hole chains anew: each kept hole of a kept face, in the old order
        // (a face's holes keep their order in the renumbering).
        for (uint32_t l = holes ? nl : 0; l >= 1; --l) {
            MeshLoop& x = lp[l];
            if (!x.outer) continue;
            x.next = lp[x.outer].next;
            lp[x.outer].next = l;
        }
        // takeLoops leaves entry 0 unwritten, so it is given defined contents here.
        lp[0] = {0, 0, 0, 0, 0};
        MeshTables* m = &dst->mesh;
        memFree(m->halfEdges);
        memFree(m->vertexLinks);
        memFree(m->edges);
        memFree(m->loops);
        memFree(dst->vertices);
        memFree(dst->uvs);
        m->halfEdges = t.he;
        m->vertexLinks = t.links;
        m->edges = t.ed;
        m->loops = t.lp;
        dst->vertices = t.pos;
        dst->uvs = t.uv;
        // The arrays now belong to dst; clearing t keeps the frees below from releasing them.
        t = {};
        m->halfEdgeCount = nh;
        m->vertexLinkCount = dst->vertexCount = nv;
        m->edgeCount = ne;
        m->loopCount = nl;
        m->freeLoop = 0;
        // nuv also counts shared entries, which have no storage when no part has texture
        // coordinates.
        dst->uvCount = anyUv ? nuv : 0;
        memFreeAndClear(&dst->edgeStrips);
        dst->edgeStripLength = 0;
        dst->head.flags |= kNodeTopologyChanged;
    }
    memFree(t.he);
    memFree(t.links);
    memFree(t.ed);
    memFree(t.lp);
    memFree(t.pos);
    memFree(t.uv);
    return rc;
}

int32_t meshCompact(Polyhedron* p) {
    // A null keep leaves unused records as the ones to drop. The empty braces clear the map, which
    // meshFreeRenumber relies on when allocMap failed.
    MeshRebuildPart part = {p, nullptr, 0, {}};
    int32_t rc = meshRebuildTables(&part, 1, 0, 0);
    meshFreeRenumber(&part.map);
    return rc;
}

int32_t meshCompactVertices(Polyhedron* p) {
    const uint32_t* link = meshVertexLinks(p);
    uint32_t used = 0;
    for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) used += link[v] != kMeshNone;
    if (used == 0 || used == p->mesh.vertexLinkCount) return 1;
    uint32_t* vmap = table<uint32_t>(p->mesh.vertexLinkCount);
    uint32_t* umap = table<uint32_t>(p->uvCount);
    float* pos = table<float>(3 * static_cast<size_t>(used));
    uint32_t* links = table<uint32_t>(used);
    float* uv = p->uvs ? table<float>(2 * static_cast<size_t>(p->uvCount)) : nullptr;
    // Nothing in p is written before the needed tables are there, so -2 leaves it unchanged.
    int32_t rc = vmap && umap && pos && links && (!p->uvs || uv) ? 0 : -2;
    if (rc == 0) {
        uint32_t nv = 0, nuv = 0;
        for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) vmap[v] = link[v] != kMeshNone ? nv++ : kMeshNone;
        for (uint32_t i = 0; i < p->uvCount; ++i) umap[i] = kMeshNone;
        HalfEdge* he = meshHalfEdges(p);
        for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
            // A free half-edge has kMeshNone as its origin, which must not index vmap.
            if (he[h].origin == kMeshNone) continue;
            if (p->uvs && he[h].uv < p->uvCount) {
                if (umap[he[h].uv] == kMeshNone) {
                    umap[he[h].uv] = nuv;
                    uv[2 * nuv] = p->uvs[2 * he[h].uv];
                    uv[2 * nuv + 1] = p->uvs[2 * he[h].uv + 1];
                    ++nuv;
                }
                he[h].uv = umap[he[h].uv];
            }
            // Half-edges are renumbered in place, so each must be visited just once; a second
            // visit would translate a new number as if it were an old one.
            he[h].origin = vmap[he[h].origin];
        }
        for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) {
            if (vmap[v] == kMeshNone) continue;
            std::memcpy(&pos[3 * static_cast<size_t>(vmap[v])], &p->vertices[3 * static_cast<size_t>(v)], 3 * sizeof(float));
            // Half-edges keep their numbers here, so the link is moved and not translated.
            links[vmap[v]] = link[v];
        }
        // vmap is indexed by old vertex numbers, and the track is remapped while the old tables
        // and counts are still in place.
        peditRemapVertexTrack(p, vmap);
        memFree(p->vertices);
        memFree(p->mesh.vertexLinks);
        p->vertices = pos;
        p->mesh.vertexLinks = links;
        // p owns these two now, so they are cleared before the common frees at the end.
        pos = nullptr, links = nullptr;
        p->vertexCount = p->mesh.vertexLinkCount = nv;
        if (p->uvs) {
            memFree(p->uvs);
            p->uvs = uv;
            uv = nullptr;
            // Texture vertices that no live half-edge uses are gone from the count, while the
            // block keeps its old size.
            p->uvCount = nuv;
        }
        memFreeAndClear(&p->edgeStrips);
        p->edgeStripLength = 0;
        p->head.flags |= kNodeTopologyChanged;
    }
    memFree(vmap);
    memFree(umap);
    memFree(pos);
    memFree(links);
    memFree(uv);
    return rc;
}
