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
template <class T>
T* table(size_t n) {
    return static_cast<T*>(memAlloc((n ? n : 1) * sizeof(T)));
}

// Texture vertices of one part: new number on first use.
struct UvMap {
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
    const size_t words[6] = {p->mesh.vertexLinkCount,
                             p->mesh.halfEdgeCount,
                             p->mesh.edgeCount,
                             size_t{p->mesh.loopCount} + 1,
                             p->uvCount,
                             nm};
    size_t total = 0;
    for (size_t w : words) total += w;
    auto* block = static_cast<uint32_t*>(memAlloc(total * sizeof(uint32_t) + nm * sizeof(int16_t)));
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

// Vertices in use and kept; the new vertex count.
uint32_t renumberVertices(MeshRebuildPart& part, uint32_t next) {
    const Polyhedron* p = part.p;
    const uint32_t* link = meshVertexLinks(p);
    const uint8_t* keep = part.keep;
    uint32_t* map = part.map.vertex;
    const uint32_t n = p->mesh.vertexLinkCount;
    for (uint32_t v = 0; v < n; ++v) {
        bool kept = link[v] != kMeshNone && (!keep || keep[v]);
        map[v] = kept ? next++ : kMeshNone;
    }
    return next;
}

// Half-edges leaving kept vertices; their texture vertices numbered on
// first use. The new half-edge count.
uint32_t renumberHalfEdges(MeshRebuildPart& part, uint32_t next, UvMap* uv, uint32_t* uvNext) {
    const Polyhedron* p = part.p;
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t n = p->mesh.halfEdgeCount, nv = p->mesh.vertexLinkCount;
    const uint32_t* vmap = part.map.vertex;
    uint32_t* hmap = part.map.halfEdge;
    const uint32_t first = next;
    if (!p->uvs) {
        for (uint32_t h = 0; h < n; ++h) {
            uint32_t o = he[h].origin;  // kMeshNone (free) lies past every vertex
            hmap[h] = o < nv && vmap[o] != kMeshNone ? next++ : kMeshNone;
        }
        if (next > first && uv->shared == kMeshNone) uv->shared = (*uvNext)++;
        return next;
    }
    const uint32_t nuv = p->uvCount;
    uint32_t* umap = uv->map;
    uint32_t un = *uvNext;
    for (uint32_t h = 0; h < n; ++h) {
        uint32_t o = he[h].origin;
        if (o >= nv || vmap[o] == kMeshNone) {
            hmap[h] = kMeshNone;
            continue;
        }
        hmap[h] = next++;
        uint32_t u = he[h].uv;
        if (u < nuv && umap[u] == kMeshNone) umap[u] = un++;
    }
    *uvNext = un;
    return next;
}

// Edges whose two half-edges are kept; the new edge count.
uint32_t renumberEdges(MeshRebuildPart& part, uint32_t next) {
    const Polyhedron* p = part.p;
    const MeshEdge* ed = meshEdges(p);
    const uint32_t n = p->mesh.edgeCount;
    const uint32_t* hmap = part.map.halfEdge;
    uint32_t* emap = part.map.edge;
    for (uint32_t e = 0; e < n; ++e) {
        uint32_t h1 = ed[e].half[1], h0 = ed[e].half[0];
        bool kept =
            h1 != kMeshNone && h0 != kMeshNone && hmap[h1] != kMeshNone && hmap[h0] != kMeshNone;
        emap[e] = kept ? next++ : kMeshNone;
    }
    return next;
}

// Loops whose first half-edge is kept, counting the kept face outlines
// per material index (below nm) and the kept holes; the new loop count.
uint32_t renumberLoops(MeshRebuildPart& part, uint32_t next, uint32_t* uses, uint32_t* holes) {
    const Polyhedron* p = part.p;
    const MeshLoop* lp = meshLoops(p);
    const uint32_t n = p->mesh.loopCount, nh = p->mesh.halfEdgeCount;
    const int32_t nm = p->materials.count;
    const uint32_t* hmap = part.map.halfEdge;
    uint32_t* lmap = part.map.loop;
    uint32_t h = *holes;
    lmap[0] = 0;
    for (uint32_t l = 1; l <= n; ++l) {
        const MeshLoop& x = lp[l];
        if (x.first >= nh || hmap[x.first] == kMeshNone) {  // kMeshNone: a free record
            lmap[l] = 0;
            continue;
        }
        lmap[l] = ++next;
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
    int16_t n0 = dst->materials.count;
    auto** saved = table<MaterialNode*>(static_cast<size_t>(n0) + 1);
    if (!saved) return -2;
    int32_t rc = 0;
    for (int16_t i = 0; i < n0; ++i) {
        auto* m = static_cast<MaterialNode*>(dst->materials.entries[i].material);
        saved[i] = m && uses[0][i] > 0 ? matClone(m) : nullptr;
        if (m && uses[0][i] > 0 && !saved[i]) rc = -2;
    }
    if (rc == 0 && n0 > 0) {
        polyhClearMaterials(dst);
        for (int16_t i = 0; i < n0 && rc == 0; ++i) {
            if (!saved[i]) continue;
            int16_t k = polyhMaterialIndex(dst, saved[i], static_cast<int32_t>(uses[0][i]));
            if (k < 0) rc = -2;
            parts[0].map.material[i] = k < 0 ? 0 : k;
        }
    }
    for (int16_t i = 0; i < n0; ++i)
        if (saved[i]) matDelete(saved[i]);
    memFree(saved);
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

// The kept records of one part written at their new numbers.
void writeVertices(const MeshRebuildPart& part, float* pos, uint32_t* links) {
    const Polyhedron* p = part.p;
    const uint32_t* link = meshVertexLinks(p);
    const uint32_t* vmap = part.map.vertex;
    const uint32_t* hmap = part.map.halfEdge;
    const float* from = p->vertices;
    const uint32_t n = p->mesh.vertexLinkCount;
    for (uint32_t v = 0; v < n; ++v) {
        uint32_t w = vmap[v];
        if (w == kMeshNone) continue;
        std::memcpy(&pos[3 * static_cast<size_t>(w)], &from[3 * static_cast<size_t>(v)],
                    3 * sizeof(float));
        links[w] = hmap[link[v]];
    }
}

void writeUvs(const MeshRebuildPart& part, const UvMap& map, float* uv) {
    const Polyhedron* p = part.p;
    if (p->uvs) {
        const uint32_t n = p->uvCount;
        for (uint32_t i = 0; i < n; ++i)
            if (map.map[i] != kMeshNone)
                std::memcpy(&uv[2 * static_cast<size_t>(map.map[i])],
                            &p->uvs[2 * static_cast<size_t>(i)], 2 * sizeof(float));
    }
    if (map.shared != kMeshNone)
        uv[2 * static_cast<size_t>(map.shared)] = uv[2 * static_cast<size_t>(map.shared) + 1] = 0;
}

// Half-edges and edges; a reversed part's cycles run the other way, each
// half-edge taking the edge of the one before it.
template <bool reversed>
void writeHalfEdgesAndEdges(const MeshRebuildPart& part, const UvMap& uvs, HalfEdge* he,
                            MeshEdge* ed) {
    const Polyhedron* p = part.p;
    const MeshRenumber& m = part.map;
    const uint32_t *vmap = m.vertex, *hmap = m.halfEdge, *emap = m.edge, *lmap = m.loop,
                   *umap = uvs.map;
    const uint32_t shared = uvs.shared;
    const bool ownUv = p->uvs != nullptr;
    const HalfEdge* oh = meshHalfEdges(p);
    const uint32_t nh = p->mesh.halfEdgeCount;
    for (uint32_t h = 0; h < nh; ++h) {
        uint32_t to = hmap[h];
        if (to == kMeshNone) continue;
        const HalfEdge& o = oh[h];
        HalfEdge& x = he[to];
        x.edge = emap[reversed ? oh[o.prev].edge : o.edge];
        x.origin = vmap[o.origin];
        x.uv = ownUv ? umap[o.uv] : shared;
        x.next = hmap[reversed ? o.prev : o.next];
        x.prev = hmap[reversed ? o.next : o.prev];
        x.loop = lmap[o.loop];
        std::memcpy(&x.red, &o.red, 4);  // the corner colour
    }
    const MeshEdge* oe = meshEdges(p);
    const uint32_t ne = p->mesh.edgeCount;
    for (uint32_t e = 0; e < ne; ++e) {
        uint32_t to = emap[e];
        if (to == kMeshNone) continue;
        MeshEdge x;
        for (int s = 0; s < 2; ++s)
            x.half[s] = hmap[reversed ? oh[oe[e].half[s]].next : oe[e].half[s]];
        ed[to] = x;
    }
}

void writeLoops(const MeshRebuildPart& part, MeshLoop* lp) {
    const Polyhedron* p = part.p;
    const MeshRenumber& m = part.map;
    const MeshLoop* ol = meshLoops(p);
    const uint32_t n = p->mesh.loopCount;
    const int32_t nm = p->materials.count;
    for (uint32_t l = 1; l <= n; ++l) {
        uint32_t to = m.loop[l];
        if (!to) continue;
        MeshLoop x = ol[l];
        x.first = m.halfEdge[ol[l].first];
        x.next = 0;
        x.outer = ol[l].outer ? m.loop[ol[l].outer] : 0;
        x.material = ol[l].material < nm ? static_cast<uint16_t>(m.material[ol[l].material]) : 0;
        lp[to] = x;
    }
}
}  // namespace

void meshFreeRenumber(MeshRenumber* m) {
    memFreeAndClear(&m->vertex);  // the block of all five
    m->halfEdge = m->edge = m->loop = nullptr;
    m->material = nullptr;
}

int32_t meshRebuildTables(MeshRebuildPart* parts, int32_t count, uint32_t extraHalf,
                          uint32_t extraEdges) {
    Polyhedron* dst = parts[0].p;
    UvMap uvs[2] = {};
    uint32_t* uses[2] = {};
    int32_t rc = 0;
    uint32_t nv = 0, nh = 0, ne = 0, nl = 0, nuv = 0, holes = 0;
    bool anyUv = false;
    for (int32_t k = 0; k < count && rc == 0; ++k) {
        rc = allocMap(parts[k], &uvs[k], &uses[k]);
        anyUv = anyUv || parts[k].p->uvs;
        if (rc == 0) nv = renumberVertices(parts[k], nv);
    }
    if (rc == 0 && nv == 0) rc = 1;
    for (int32_t k = 0; k < count && rc == 0; ++k)
        nh = renumberHalfEdges(parts[k], nh, &uvs[k], &nuv);
    for (int32_t k = 0; k < count && rc == 0; ++k) {
        ne = renumberEdges(parts[k], ne);
        nl = renumberLoops(parts[k], nl, uses[k], &holes);
    }
    float* pos = nullptr;
    uint32_t* links = nullptr;
    float* uv = nullptr;
    HalfEdge* he = nullptr;
    MeshEdge* ed = nullptr;
    MeshLoop* lp = nullptr;
    if (rc == 0) {
        pos = table<float>(3 * static_cast<size_t>(nv));
        links = table<uint32_t>(nv);
        uv = anyUv ? table<float>(2 * static_cast<size_t>(nuv)) : nullptr;
        he = table<HalfEdge>(static_cast<size_t>(nh) + extraHalf);
        ed = table<MeshEdge>(static_cast<size_t>(ne) + extraEdges);
        lp = table<MeshLoop>(static_cast<size_t>(nl) + 1 + extraEdges);
        if (!pos || !links || (anyUv && !uv) || !he || !ed || !lp) rc = -2;
    }
    if (rc == 0) rc = rebuildMaterials(parts, count, uses);
    if (rc == 0) {
        for (int32_t k = 0; k < count; ++k) {
            const MeshRebuildPart& part = parts[k];
            writeVertices(part, pos, links);
            if (uv) writeUvs(part, uvs[k], uv);
            if (part.reversed)
                writeHalfEdgesAndEdges<true>(part, uvs[k], he, ed);
            else
                writeHalfEdgesAndEdges<false>(part, uvs[k], he, ed);
            writeLoops(part, lp);
        }
        // Hole chains anew: each kept hole of a kept face, in the old order
        // (a face's holes keep their order in the renumbering).
        for (uint32_t l = holes ? nl : 0; l >= 1; --l) {
            MeshLoop& x = lp[l];
            if (!x.outer) continue;
            x.next = lp[x.outer].next;
            lp[x.outer].next = l;
        }
        lp[0] = {0, 0, 0, 0, 0};
        MeshTables* t = &dst->mesh;
        memFree(t->halfEdges);
        memFree(t->vertexLinks);
        memFree(t->edges);
        memFree(t->loops);
        memFree(dst->vertices);
        memFree(dst->uvs);
        t->halfEdges = he;
        t->vertexLinks = links;
        t->edges = ed;
        t->loops = lp;
        dst->vertices = pos;
        dst->uvs = uv;
        he = nullptr, links = nullptr, ed = nullptr, lp = nullptr, pos = nullptr, uv = nullptr;
        t->halfEdgeCount = nh;
        t->vertexLinkCount = dst->vertexCount = nv;
        t->edgeCount = ne;
        t->loopCount = nl;
        t->freeLoop = 0;
        dst->uvCount = anyUv ? nuv : 0;
        memFreeAndClear(&dst->edgeStrips);
        dst->edgeStripLength = 0;
        dst->head.flags |= kNodeTopologyChanged;
    }
    memFree(he);
    memFree(links);
    memFree(ed);
    memFree(lp);
    memFree(pos);
    memFree(uv);
    return rc;
}

int32_t meshCompact(Polyhedron* p) {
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
    int32_t rc = vmap && umap && pos && links && (!p->uvs || uv) ? 0 : -2;
    if (rc == 0) {
        uint32_t nv = 0, nuv = 0;
        for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) vmap[v] = link[v] != kMeshNone ? nv++ : kMeshNone;
        for (uint32_t i = 0; i < p->uvCount; ++i) umap[i] = kMeshNone;
        HalfEdge* he = meshHalfEdges(p);
        for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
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
            he[h].origin = vmap[he[h].origin];
        }
        for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) {
            if (vmap[v] == kMeshNone) continue;
            std::memcpy(&pos[3 * static_cast<size_t>(vmap[v])], &p->vertices[3 * static_cast<size_t>(v)], 3 * sizeof(float));
            links[vmap[v]] = link[v];
        }
        peditRemapVertexTrack(p, vmap);
        memFree(p->vertices);
        memFree(p->mesh.vertexLinks);
        p->vertices = pos;
        p->mesh.vertexLinks = links;
        pos = nullptr, links = nullptr;
        p->vertexCount = p->mesh.vertexLinkCount = nv;
        if (p->uvs) {
            memFree(p->uvs);
            p->uvs = uv;
            uv = nullptr;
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
