// Small point-edited meshes for the point-edit tests: a cube, a subdivided
// cube face and a face with a hole, each with its half-edge tables and a
// point-edit record; a canonical form of the tables and groups for
// before/after comparisons; and the floor keys the sweep stages will make.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshcheck.h"
#include "tests/core/scene/halfedge/meshfixture.h"

// A polyhedron with tables and a record; deleting the polyhedron deletes
// the record (which writes the faces back) and the groups.
struct EditedMesh {
    Polyhedron* p = nullptr;
    PeditRecord* rec = nullptr;

    explicit EditedMesh(Polyhedron* poly) : p(poly) {
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(meshBuild(p, 0), 0);
        if (!p->edgeStrips) polyhBuildEdges(p);
        EXPECT_EQ(peditRecordEnsure(p, &rec), 0);
    }
    ~EditedMesh() { (void)nodeDeleteTree(p); }
    EditedMesh(const EditedMesh&) = delete;
    EditedMesh& operator=(const EditedMesh&) = delete;

    VertexGroup* group(uint32_t kind = 0) {
        VertexGroup* g = nullptr;
        EXPECT_EQ(vgroupCreate(rec, &g), 0);
        g->kind = kind;
        return g;
    }
    const float* at(uint32_t v) const { return p->vertices + 3 * size_t{v}; }
    // The mean of the vertices.
    std::vector<float> centre() const {
        std::vector<float> c(3, 0);
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            for (int k = 0; k < 3; ++k) c[k] += at(v)[k] / static_cast<float>(p->vertexCount);
        return c;
    }
    // The vertex nearest a point.
    uint32_t vertexAt(float x, float y, float z) const {
        uint32_t best = 0;
        float bd = 1e30f;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            const float* q = at(v);
            const float d = (q[0] - x) * (q[0] - x) + (q[1] - y) * (q[1] - y) + (q[2] - z) * (q[2] - z);
            if (d < bd) bd = d, best = v;
        }
        return best;
    }
    // The outline loop whose corners are exactly these vertices.
    uint32_t loopWith(std::vector<uint32_t> vs) const {
        std::sort(vs.begin(), vs.end());
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            if (meshLoops(p)[l].first == kMeshNone) continue;
            std::vector<uint32_t> c;
            uint32_t h = meshLoops(p)[l].first;
            do {
                c.push_back(meshHalfEdges(p)[h].origin);
                h = meshHalfEdges(p)[h].next;
            } while (h != meshLoops(p)[l].first);
            std::sort(c.begin(), c.end());
            if (c == vs) return l;
        }
        return 0;
    }
    uint32_t liveEdges() const {
        uint32_t n = 0;
        for (uint32_t e = 0; e < p->mesh.edgeCount; ++e)
            if (meshEdges(p)[e].half[0] != kMeshNone) ++n;
        return n;
    }
    uint32_t liveLoops() const {
        uint32_t n = 0;
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
            if (meshLoops(p)[l].first != kMeshNone) ++n;
        return n;
    }
};

// A cube of side 2 whose faces are split n x n.
inline Polyhedron* testCube(int32_t n = 1) {
    return primCreateCube(n, 2, 2, 2);
}

// A box whose top face has a square hole through to the bottom (genus 1).
inline Polyhedron* testFrame() {
    return meshFrame(0, 1);
}

// The state that undo and rollback must give back: the live topology
// without record numbers, positions, strips and each group's lists.
inline std::string meshState(const Polyhedron* p) {
    const HalfEdge* he = meshHalfEdges(p);
    auto text = [&](uint32_t l) {
        std::vector<std::string> items;
        uint32_t h = meshLoops(p)[l].first;
        do {
            items.push_back(std::to_string(he[h].origin) + "/" + std::to_string(he[h].uv));
            h = he[h].next;
        } while (h != meshLoops(p)[l].first);
        std::string best;
        for (size_t r = 0; r < items.size(); ++r) {
            std::string s;
            for (size_t i = 0; i < items.size(); ++i) s += items[(r + i) % items.size()] + " ";
            if (best.empty() || s < best) best = s;
        }
        return best;
    };
    std::vector<std::string> loops;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (meshLoops(p)[l].first == kMeshNone) continue;
        std::string s = text(l);
        if (meshLoops(p)[l].outer) s += "hole of " + text(meshLoops(p)[l].outer);
        loops.push_back(s);
    }
    std::sort(loops.begin(), loops.end());
    std::string out = "V" + std::to_string(p->vertexCount) + " E" +
                      std::to_string(p->mesh.edgeCount) + " uv" + std::to_string(p->uvCount) + "\n";
    for (const auto& s : loops) out += s + "\n";
    out += "pos";
    for (uint32_t i = 0; i < 3 * p->vertexCount; ++i) out += " " + std::to_string(p->vertices[i]);
    out += "\nstrips";
    for (uint32_t i = 0; i < p->edgeStripLength; ++i) out += " " + std::to_string(p->edgeStrips[i]);
    return out + "\n";
}

inline std::string groupState(PeditRecord* rec) {
    std::string out;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        out += "kind " + std::to_string(g->kind) + " v";
        for (uint32_t i = 0; i < g->vertexCount; ++i) out += " " + std::to_string(g->vertices[i]);
        out += " e";
        for (uint32_t i = 0; i < g->edgeCount; ++i) out += " " + std::to_string(g->edges[i]);
        out += " d";
        for (uint32_t i = 0; i < g->drawLength; ++i) out += " " + std::to_string(g->drawList[i]);
        out += "\n";
    }
    // The marks of the vertices in use (the arrays may have grown beyond).
    out += "marks";
    for (uint32_t i = 0; i < rec->vertexArrayLength && i < rec->polyh->vertexCount; ++i)
        out += " " + std::to_string(rec->marks[i]);
    return out + "\n";
}

// A snapshot of the tables as an edit step takes it.
inline MeshEditRecord* takeSnapshot(Polyhedron* p) {
    MeshEditRecord* r = nullptr;
    EXPECT_EQ(meshEditRecAdd(p, &r), 0);
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    return r;
}

inline void freeKeyAt(VertexGroup* g, float t) {
    if (AnimFrame* k = animSegFrameAtTime(g->keys, t)) {
        listRemoveIfLinked(&k->link);
        animFrameDelete(k);
    }
}

inline void setStripsForTest(Polyhedron* p, const std::vector<int32_t>& s) {
    memFreeAndClear(&p->edgeStrips);
    p->edgeStrips = static_cast<int32_t*>(memAlloc(s.size() * sizeof(int32_t)));
    std::memcpy(p->edgeStrips, s.data(), s.size() * sizeof(int32_t));
    p->edgeStripLength = static_cast<uint32_t>(s.size());
}
