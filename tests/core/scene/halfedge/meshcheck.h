// The invariants of the half-edge tables, checked from scratch. Killed
// records stay in the arrays, so the checker counts the live ones, and the
// Euler-Poincare relation with hole loops (V - E + F - R = 2(S - G)) is
// checked on those counts.
#pragma once
#include <numeric>
#include <string>
#include <vector>

#include "core/scene/halfedge/halfedge.h"

// The check runs in passes and returns at the first broken rule with a text that names the record;
// an empty string means that all rules hold. Half-edges come first, so that later passes can
// follow next, prev and edge without testing each index again. Loops with their hole chains, the
// free list and the turn round each vertex follow, and a union-find over the vertices then counts
// the shells. The live counts gathered on the way go to the caller, who knows the genus and
// compares euler() with 2(S - G).
struct MeshLive {
    int64_t v = 0, e = 0, f = 0, r = 0, s = 0, h = 0;
    int64_t euler() const { return v - e + f - r; }
};

inline std::string meshCheck(const Polyhedron* p, MeshLive* live = nullptr) {
    MeshLive c;
    const MeshTables& m = p->mesh;
    if (!meshHasTables(p)) return "no tables";
    // Killed vertices keep their slot in both counts; only their link becomes kMeshNone.
    if (m.vertexLinkCount != p->vertexCount)
        return "vertex-link count differs from the vertex count";
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge* ed = meshEdges(p);
    const MeshLoop* lp = meshLoops(p);
    const uint32_t* link = meshVertexLinks(p);
    const uint32_t H = m.halfEdgeCount;
    // The range test comes first, so an index past the table is never used to read it.
    auto isLive = [&](uint32_t h) { return h < H && he[h].origin != kMeshNone; };
    auto at = [](const char* what, uint32_t i) {
        return std::string(what) + " " + std::to_string(i) + ": ";
    };
    // Counts the live half-edges leaving each vertex; the turn round the vertex is later measured
    // against it.
    std::vector<uint32_t> outgoing(m.vertexLinkCount, 0);
    for (uint32_t h = 0; h < H; ++h) {
        if (he[h].origin == kMeshNone) continue;
        ++c.h;
        const HalfEdge& x = he[h];
        if (x.origin >= m.vertexLinkCount) return at("half-edge", h) + "origin out of range";
        ++outgoing[x.origin];
        if (!isLive(x.next) || !isLive(x.prev)) return at("half-edge", h) + "next or prev not live";
        if (he[x.next].prev != h || he[x.prev].next != h)
            return at("half-edge", h) + "next/prev disagree";
        // Loop numbers start at 1. 0 means "none" in a loop's outer and next, so no half-edge may
        // name it.
        if (x.loop == 0 || x.loop > m.loopCount || lp[x.loop].first == kMeshNone)
            return at("half-edge", h) + "in no live loop";
        if (x.edge >= m.edgeCount) return at("half-edge", h) + "edge out of range";
        const MeshEdge& e = ed[x.edge];
        if (e.half[0] != h && e.half[1] != h) return at("half-edge", h) + "not a half of its edge";
        uint32_t t = e.half[0] == h ? e.half[1] : e.half[0];
        if (!isLive(t) || t == h) return at("half-edge", h) + "no live twin";
        // If h runs from vertex 0 to 1, its twin must start at 1 and the half-edge after the twin
        // must start at 0.
        if (he[t].origin != he[x.next].origin || he[he[t].next].origin != x.origin)
            return at("half-edge", h) + "twin does not run the other way";
    }
    for (uint32_t i = 0; i < m.edgeCount; ++i) {
        const MeshEdge& e = ed[i];
        // A killed edge has lost both halves. One with a single half missing goes on and is
        // reported by the next test.
        if (e.half[0] == kMeshNone && e.half[1] == kMeshNone) continue;
        if (!isLive(e.half[0]) || !isLive(e.half[1])) return at("edge", i) + "half not live";
        if (he[e.half[0]].edge != i || he[e.half[1]].edge != i)
            return at("edge", i) + "halves name another edge";
        ++c.e;
    }
    // The chain marks have one entry more than there are loops, because loops are numbered from 1.
    std::vector<uint8_t> seen(H, 0), inChain(m.loopCount + 1, 0);
    int64_t cycled = 0;
    for (uint32_t l = 1; l <= m.loopCount; ++l) {
        const MeshLoop& L = lp[l];
        // In a dead record next is a link of the free list, so only its range is tested here.
        if (L.first == kMeshNone) {
            if (L.next != kMeshNone && L.next > m.loopCount) return at("free loop", l) + "bad next";
            continue;
        }
        if (!isLive(L.first)) return at("loop", l) + "first not live";
        uint32_t h = L.first, n = 0;
        do {
            if (he[h].loop != l)
                return at("loop", l) + "cycle holds half-edge " + std::to_string(h) + " of loop " +
                       std::to_string(he[h].loop);
            if (seen[h]++) return at("loop", l) + "half-edge in two cycles";
            h = he[h].next;
            // A cycle cannot hold more than all H half-edges, so this ends a walk that never gets
            // back to first.
            if (++n > H) return at("loop", l) + "cycle does not close";
        } while (h != L.first);
        cycled += n;
        // An outer of 0 marks a face's outline, whose next starts the chain of its holes; any
        // other value makes the loop a hole of the outline it names.
        if (L.outer == 0) {
            ++c.f;
            uint32_t k = L.next, guard = 0;
            while (k != 0) {
                if (k > m.loopCount || lp[k].first == kMeshNone)
                    return at("loop", l) + "chain holds a dead loop";
                if (lp[k].outer != l)
                    return at("loop", l) + "chained hole " + std::to_string(k) + " names outer " +
                           std::to_string(lp[k].outer);
                // Holes naming another face were refused just above, so a repeat means that this
                // chain runs back into itself.
                if (inChain[k]++) return at("loop", l) + "hole chained twice";
                if (++guard > m.loopCount) return at("loop", l) + "chain does not end";
                k = lp[k].next;
            }
        } else {
            ++c.r;
            // Holes do not nest: the loop named as outer must itself have outer 0.
            if (L.outer > m.loopCount || lp[L.outer].first == kMeshNone || lp[L.outer].outer != 0)
                return at("hole", l) + "outer is no live outline";
        }
    }
    // This is the converse of the chain walk, and it waits for all the loops because a hole may
    // have a lower number than its face.
    for (uint32_t l = 1; l <= m.loopCount; ++l)
        if (lp[l].first != kMeshNone && lp[l].outer != 0 && !inChain[l])
            return at("hole", l) + "missing from its face's chain";
    // Finds cycles that no first leads to. A loop with a cycle of 4 and a stray cycle of 3 under
    // the same number gives 4 cycled against 7 live.
    if (cycled != c.h) return "live half-edges outside every loop cycle";
    // Each listed record must be dead, but a dead record that is not on the list goes unreported.
    uint32_t fl = m.freeLoop, guard = 0;
    while (fl != 0) {
        if (fl > m.loopCount || lp[fl].first != kMeshNone)
            return at("free list", fl) + "holds a live or absent record";
        if (++guard > m.loopCount) return "free list does not end";
        fl = lp[fl].next;
    }
    std::vector<uint32_t> parent(m.vertexLinkCount);
    std::iota(parent.begin(), parent.end(), 0u);
    // Returns the root of v's set and shortens the path on the way by pointing visited vertices at
    // their grandparents.
    auto find = [&](uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (uint32_t v = 0; v < m.vertexLinkCount; ++v) {
        uint32_t l = link[v];
        if (l == kMeshNone) {
            if (outgoing[v]) return at("vertex", v) + "no link but half-edges leave it";
            continue;
        }
        if (!isLive(l) || he[l].origin != v)
            return at("vertex", v) + "link is not a half-edge leaving it";
        ++c.v;
        uint32_t h = l, n = 0;
        do {
            // The half-edge before h arrives at v, so its twin leaves v again: one step of the
            // turn. At a cube's corner three steps lead back to the start.
            const MeshEdge& e = ed[he[he[h].prev].edge];
            h = e.half[0] == he[h].prev ? e.half[1] : e.half[0];
            if (++n > outgoing[v] || he[h].origin != v)
                return at("vertex", v) + "turn round it does not close";
        } while (h != l);
        // Two cubes sharing just one corner vertex would give it 6 leaving half-edges, of which
        // the turn meets only 3.
        if (n != outgoing[v])
            return at("vertex", v) + "turn round it misses half-edges (non-manifold)";
    }
    // Joins the two ends of every live half-edge, so vertices linked by edges end up in one set.
    for (uint32_t h = 0; h < H; ++h)
        if (he[h].origin != kMeshNone) parent[find(he[h].origin)] = find(he[he[h].next].origin);
    // A hole joins its face's shell through the face, not through edges.
    for (uint32_t l = 1; l <= m.loopCount; ++l)
        if (lp[l].first != kMeshNone && lp[l].outer != 0)
            parent[find(he[lp[l].first].origin)] = find(he[lp[lp[l].outer].first].origin);
    // Each shell has one root. A killed vertex is also its own root, since nothing joined it, and
    // the link test keeps it out. The frame of meshFrame gives 16 - 24 + 10 - 2 = 0, which is 2(1
    // - 1) for one shell of genus 1.
    for (uint32_t v = 0; v < m.vertexLinkCount; ++v)
        if (link[v] != kMeshNone && find(v) == v) ++c.s;
    // Written only when every check has passed; after an error the caller's counts are left as
    // they were.
    if (live) *live = c;
    return "";
}
