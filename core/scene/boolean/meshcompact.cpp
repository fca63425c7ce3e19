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

// Half-edges leaving kept vertices; their texture vertices numbered on
// first use. The new half-edge count.
uint32_t boolRenumberHalfEdge(MeshRebuildPart& part, uint32_t next, UvMap* uv, uint32_t* uvNext) {
    const Polyhedron* p = part.p;
    const HalfEdge* he = meshHalfEdges(p);
    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
        uint32_t o = he[h].origin;
        bool kept = o != kMeshNone && o < p->mesh.vertexLinkCount && part.map.vertex[o] != kMeshNone;
        part.map.halfEdge[h] = kept ? next++ : kMeshNone;
        if (!kept) continue;
        if (!p->uvs) {
            if (uv->shared == kMeshNone) uv->shared = (*uvNext)++;
        } else if (he[h].uv < p->uvCount && uv->map[he[h].uv] == kMeshNone) {
            uv->map[he[h].uv] = (*uvNext)++;
        }
    }
    return next;
}

uint32_t boolRenumberEdge(MeshRebuildPart& part, uint32_t next) {
    const Polyhedron* p = part.p;
    const MeshEdge* ed = meshEdges(p);
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        uint32_t h1 = ed[e].half[1], h0 = ed[e].half[0];
        bool kept = h1 != kMeshNone && h0 != kMeshNone && part.map.halfEdge[h1] != kMeshNone &&
                    part.map.halfEdge[h0] != kMeshNone;
        part.map.edge[e] = kept ? next++ : kMeshNone;
    }
    return next;
}

uint32_t boolRenumberLoop(MeshRebuildPart& part, uint32_t next) {
    const Polyhedron* p = part.p;
    const MeshLoop* lp = meshLoops(p);
    part.map.loop[0] = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        uint32_t f = lp[l].first;
        bool kept = f != kMeshNone && f < p->mesh.halfEdgeCount && part.map.halfEdge[f] != kMeshNone;
        part.map.loop[l] = kept ? ++next : 0;
    }
    return next;
}

// Use counts of the kept face outlines per material index.
void boolCountLoopMaterial(const MeshRebuildPart& part, uint32_t* uses, int32_t n) {
    const Polyhedron* p = part.p;
    const MeshLoop* lp = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (part.map.loop[l] && lp[l].outer == 0 && lp[l].material < n) ++uses[lp[l].material];
}

int32_t allocMap(MeshRebuildPart& part) {
    const Polyhedron* p = part.p;
    MeshRenumber& m = part.map;
    m.vertex = table<uint32_t>(p->mesh.vertexLinkCount);
    m.halfEdge = table<uint32_t>(p->mesh.halfEdgeCount);
    m.edge = table<uint32_t>(p->mesh.edgeCount);
    m.loop = table<uint32_t>(p->mesh.loopCount + 1);
    m.material = table<int16_t>(static_cast<size_t>(p->materials.count) + 1);
    if (!m.vertex || !m.halfEdge || !m.edge || !m.loop || !m.material) return -2;
    for (int32_t i = 0; i <= p->materials.count; ++i) m.material[i] = 0;
    return 0;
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
}  // namespace

void meshFreeRenumber(MeshRenumber* m) {
    memFreeAndClear(&m->vertex);
    memFreeAndClear(&m->halfEdge);
    memFreeAndClear(&m->edge);
    memFreeAndClear(&m->loop);
    memFreeAndClear(&m->material);
}

int32_t meshRebuildTables(MeshRebuildPart* parts, int32_t count, uint32_t extraHalf,
                          uint32_t extraEdges) {
    Polyhedron* dst = parts[0].p;
    UvMap uvs[2] = {};
    uint32_t* uses[2] = {};
    int32_t rc = 0;
    uint32_t nv = 0, nh = 0, ne = 0, nl = 0, nuv = 0;
    bool anyUv = false;
    HalfEdge* he = nullptr;
    MeshEdge* ed = nullptr;
    MeshLoop* lp = nullptr;
    uint32_t* links = nullptr;
    float* pos = nullptr;
    float* uv = nullptr;
    for (int32_t k = 0; k < count && rc == 0; ++k) {
        rc = allocMap(parts[k]);
        const Polyhedron* p = parts[k].p;
        anyUv = anyUv || p->uvs;
        if (rc == 0) {
            uvs[k].shared = kMeshNone;
            uvs[k].map = table<uint32_t>(p->uvCount);
            uses[k] = table<uint32_t>(static_cast<size_t>(p->materials.count) + 1);
            if (!uvs[k].map || !uses[k]) rc = -2;
        }
        if (rc == 0) {
            for (uint32_t i = 0; i < p->uvCount; ++i) uvs[k].map[i] = kMeshNone;
            for (int32_t i = 0; i <= p->materials.count; ++i) uses[k][i] = 0;
            const uint32_t* link = meshVertexLinks(p);
            for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) {
                bool kept = link[v] != kMeshNone && (!parts[k].keep || parts[k].keep[v]);
                parts[k].map.vertex[v] = kept ? nv++ : kMeshNone;
            }
        }
    }
    if (rc == 0 && nv == 0) rc = 1;
    for (int32_t k = 0; k < count && rc == 0; ++k) nh = boolRenumberHalfEdge(parts[k], nh, &uvs[k], &nuv);
    for (int32_t k = 0; k < count && rc == 0; ++k) ne = boolRenumberEdge(parts[k], ne);
    for (int32_t k = 0; k < count && rc == 0; ++k) nl = boolRenumberLoop(parts[k], nl);
    for (int32_t k = 0; k < count && rc == 0; ++k)
        boolCountLoopMaterial(parts[k], uses[k], parts[k].p->materials.count);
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
            const Polyhedron* p = part.p;
            const MeshRenumber& m = part.map;
            const HalfEdge* oh = meshHalfEdges(p);
            const uint32_t* link = meshVertexLinks(p);
            for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) {
                if (m.vertex[v] == kMeshNone) continue;
                std::memcpy(&pos[3 * static_cast<size_t>(m.vertex[v])], &p->vertices[3 * static_cast<size_t>(v)],
                            3 * sizeof(float));
                links[m.vertex[v]] = m.halfEdge[link[v]];
            }
            if (uv)
                for (uint32_t i = 0; i < p->uvCount; ++i)
                    if (p->uvs && uvs[k].map[i] != kMeshNone)
                        std::memcpy(&uv[2 * static_cast<size_t>(uvs[k].map[i])], &p->uvs[2 * static_cast<size_t>(i)],
                                    2 * sizeof(float));
            if (uv && uvs[k].shared != kMeshNone) uv[2 * uvs[k].shared] = uv[2 * uvs[k].shared + 1] = 0;
            for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
                uint32_t nh2 = m.halfEdge[h];
                if (nh2 == kMeshNone) continue;
                const HalfEdge& o = oh[h];
                HalfEdge& x = he[nh2];
                x = o;
                x.origin = m.vertex[o.origin];
                x.uv = p->uvs ? uvs[k].map[o.uv] : uvs[k].shared;
                x.loop = m.loop[o.loop];
                if (part.reversed) {
                    x.next = m.halfEdge[o.prev];
                    x.prev = m.halfEdge[o.next];
                    x.edge = m.edge[oh[o.prev].edge];
                } else {
                    x.next = m.halfEdge[o.next];
                    x.prev = m.halfEdge[o.prev];
                    x.edge = m.edge[o.edge];
                }
            }
            const MeshEdge* oe = meshEdges(p);
            for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
                if (m.edge[e] == kMeshNone) continue;
                MeshEdge& x = ed[m.edge[e]];
                for (int s = 0; s < 2; ++s)
                    x.half[s] = part.reversed ? m.halfEdge[oh[oe[e].half[s]].next] : m.halfEdge[oe[e].half[s]];
            }
            const MeshLoop* ol = meshLoops(p);
            for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
                if (!m.loop[l]) continue;
                MeshLoop& x = lp[m.loop[l]];
                x = ol[l];
                x.first = m.halfEdge[ol[l].first];
                x.next = 0;
                x.outer = ol[l].outer ? m.loop[ol[l].outer] : 0;
                x.material = ol[l].material < p->materials.count ? static_cast<uint16_t>(m.material[ol[l].material]) : 0;
            }
        }
        // Hole chains anew: each kept hole of a kept face, in the old order.
        for (int32_t k = count; k-- > 0;) {
            const Polyhedron* p = parts[k].p;
            const MeshLoop* ol = meshLoops(p);
            for (uint32_t l = p->mesh.loopCount; l >= 1; --l) {
                uint32_t nlp = parts[k].map.loop[l];
                if (!nlp || !ol[l].outer) continue;
                MeshLoop& x = lp[nlp];
                if (!x.outer) continue;
                x.next = lp[x.outer].next;
                lp[x.outer].next = nlp;
            }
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
    for (int k = 0; k < 2; ++k) {
        memFree(uvs[k].map);
        memFree(uses[k]);
    }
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
