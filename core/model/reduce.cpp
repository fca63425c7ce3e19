// Mesh reduction into level-of-detail copies; see reduce.h. Holds: a cell
// takes the points with min <= coordinate < max on every axis; clusters
// are the leaves with points, numbered in tree order (children in order);
// every point of the tree maps to its cluster's output vertex.
#include "core/model/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/glue.h"
#include "core/model/sceneadd.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

// Settings are read afresh through setting() wherever they are needed, so they have to stay
// unchanged from the range check in acceptable() until the last level is placed.
constexpr int16_t kStateReduceFlags = 512, kStatePercent = 519, kStateLevels = 520,
                  kStateCavities = 521;
// Bits of the kStateReduceFlags value. kJointMode clusters all polyhedra as one cloud, kNormalMode
// weighs normals when picking a cluster's vertex, kLongEdges weights vertices by edge length, and
// kGlueAsLevels sends results to lodGlueLevel.
constexpr uint16_t kJointMode = 1, kNormalMode = 2, kLongEdges = 4, kGlueAsLevels = 8;
// Limits, per inserted point, the splits that leave one half empty. Coincident points heavier than
// the threshold can't be separated, so without this limit their cell would be halved forever.
constexpr int32_t kMaxDegenerateSplits = 100;
// Results with fewer clusters than this get a clusters x clusters table of collapsed faces. Its
// memory and the loops over it grow with the square, so 99 clusters already mean 9801 entries.
constexpr int32_t kTableLimit = 100;
// The percentage is held in tenths, so 1000 stands for 100.0 percent. The cavity limit of 10 keeps
// the divisor 11 - c in reduceVertexWeights at 1 or more.
constexpr uint16_t kMaxLevels = 16, kMaxPercent = 1000, kMaxCavities = 10;
constexpr float kBoxSlack = 1e-5f;

// One vertex of the cloud, already transformed by its polyhedron's matrix. Links are pool indices,
// not pointers, because the pools move when they grow.
struct ReducePoint {
    // Next point in the same leaf, -1 at the end.
    int32_t next;
    float x, y, z;
    // Vertex number within the whole cloud; the weights, normals and map arrays are indexed by it.
    int32_t index;
};

// A box of the tree, cell 0 being the root. Only leaves carry points, count and weight; a split
// hands them to the two halves and clears them in the parent.
struct ReduceCell {
    int32_t next;      // next sibling
    int32_t children;  // first child of an inner cell, else -1
    int32_t points;    // point list of a leaf
    float min[3], max[3];
    int32_t count;
    float weight;
};

// A polyhedron of the joined cloud and the cloud number of its vertex 0. Cloud number minus first
// gives the polyhedron's own vertex number.
struct ReducePolyhEntry {
    Polyhedron* poly;
    int32_t first;
};

// Growing array that owns its block. Growth may move the block, so a pointer or reference into
// items is stale after add(). Pass it by pointer or reference: a copy would free the same block a
// second time.
template <class T>
struct Pool {
    T* items = nullptr;
    int32_t count = 0, capacity = 0;
    ~Pool() { memFree(items); }
    // Returns the index of an uninitialised element, or -1 without memory. Count and capacity
    // change only after a successful reallocation, so a failed add leaves the pool usable.
    int32_t add() {
        if (count == capacity) {
            const int32_t cap = capacity ? capacity * 2 : 64;
            void* p = memRealloc(items, static_cast<size_t>(cap) * sizeof(T));
            if (!p) return -1;
            items = static_cast<T*>(p);
            capacity = cap;
        }
        return count++;
    }
};

// One level's cell tree over one point cloud.
struct CellTree {
    // Index 0 is the root, which insertion and numbering both start from.
    Pool<ReduceCell> cells;
    Pool<ReducePoint> points;
    // Borrowed from the caller and indexed by the points' cloud numbers; it must outlive the
    // insertions.
    const float* weights = nullptr;
    // A leaf heavier than this is split when the next point reaches it.
    float threshold = 0;
    // Splits with an empty half since the current point began its descent; insertAll resets it for
    // each point.
    int32_t degenerate = 0;
    Pool<int32_t> clusters;  // the cell of each cluster
};

// The values shared by the level being made.
struct LevelValues {
    // The level factor raised to the level's number. It scales the split threshold, so a larger
    // value gives fewer clusters.
    double s;
    // Vertices per unit of volume over the whole group in separate mode; 0 makes reduceOnePolyh
    // use the polyhedron's own vertex count.
    double density;
    // Set by reduceAddTriangle, which returns nothing. It sticks until the next level resets
    // gLevel, and the rebuild functions turn it into their result.
    int32_t failure;
};
LevelValues gLevel = {};

uint16_t setting(int16_t i) {
    return svGet(i);
}

// Half-open on each axis, so a point on the plane between two halves belongs to the upper one
// alone.
bool inside(const ReduceCell& c, const float* p) {
    for (int k = 0; k < 3; ++k)
        if (!(p[k] >= c.min[k] && p[k] < c.max[k])) return false;
    return true;
}

// Appends an empty leaf. The cell pool may move here, so callers must fetch their cell pointers
// again afterwards.
int32_t newCell(CellTree* t, const float* mn, const float* mx) {
    const int32_t i = t->cells.add();
    if (i < 0) return -1;
    ReduceCell& c = t->cells.items[i];
    c = ReduceCell{-1, -1, -1, {mn[0], mn[1], mn[2]}, {mx[0], mx[1], mx[2]}, 0, 0};
    return i;
}

// Halves the cell across its longest side; the points keep their order.
int32_t reduceCellSplit(CellTree* t, int32_t ci) {
    // A copy, not a reference: both newCell calls below may move the pool while still reading
    // these bounds.
    ReduceCell c = t->cells.items[ci];
    const float ex = c.max[0] - c.min[0], ey = c.max[1] - c.min[1], ez = c.max[2] - c.min[2];
    // Ties go to x, then y: extents 4, 4, 2 split across x.
    const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
    // For a side from 0 to 4 the plane is at 2, and a point at exactly 2 goes to the upper half,
    // in step with inside().
    const float mid = (c.min[axis] + c.max[axis]) * 0.5f;
    float upperMin[3] = {c.min[0], c.min[1], c.min[2]}, lowerMax[3] = {c.max[0], c.max[1], c.max[2]};
    lowerMax[axis] = mid;
    upperMin[axis] = mid;
    const int32_t a = newCell(t, c.min, lowerMax);
    const int32_t b = a < 0 ? -1 : newCell(t, upperMin, c.max);
    if (b < 0) return errNoMemory;
    // Taken only now, after the last add to the cell pool, so it stays valid for the rest of the
    // split.
    ReduceCell* cells = t->cells.items;
    cells[a].next = b;
    // Each tail points at the link to be filled next. Appending there, rather than pushing in
    // front, is what keeps the list order.
    int32_t* tailA = &cells[a].points;
    int32_t* tailB = &cells[b].points;
    for (int32_t p = c.points; p >= 0;) {
        ReducePoint& pt = t->points.items[p];
        // Saved first, because the point's own link is cut before it is appended to its new list.
        const int32_t next = pt.next;
        const float v = axis == 0 ? pt.x : axis == 1 ? pt.y : pt.z;
        ReduceCell& to = v >= mid ? cells[b] : cells[a];
        // A reference to the chosen tail pointer, so advancing it below moves tailA or tailB
        // itself.
        int32_t*& tail = v >= mid ? tailB : tailA;
        pt.next = -1;
        *tail = p;
        tail = &pt.next;
        to.count++;
        to.weight += t->weights[pt.index];
        p = next;
    }
    // At most one half is empty, since only leaves of two or more points are split. Such a split
    // separated nothing and uses up part of the budget.
    if (cells[a].count == 0 || cells[b].count == 0) t->degenerate++;
    ReduceCell& parent = cells[ci];
    // From here on the cell is an inner one; its points now belong to the halves.
    parent.children = a;
    parent.points = -1;
    parent.count = 0;
    parent.weight = 0;
    return 0;
}

// 1 when the point was taken, 0 outside the tree, -2 without memory.
int32_t reduceCellInsert(CellTree* t, int32_t ci, int32_t pi) {
    // This reference survives the splits below, which add cells but no points.
    const ReducePoint& pt = t->points.items[pi];
    const float p[3] = {pt.x, pt.y, pt.z};
    if (!inside(t->cells.items[ci], p)) return 0;
    for (;;) {
        ReduceCell* c = &t->cells.items[ci];
        // The weight is tested before the new point is added, so a leaf may end up above the
        // threshold. With unit weights and threshold 2, a leaf of two accepts a third point, and
        // the fourth arrival splits it. The loop then repeats the test in the half it descends to.
        if (c->children < 0 && c->weight > t->threshold && c->count >= 2 &&
            t->degenerate < kMaxDegenerateSplits) {
            if (reduceCellSplit(t, ci) < 0) return errNoMemory;
            // The split may have moved the cell pool.
            c = &t->cells.items[ci];
        }
        if (c->children >= 0) {
            int32_t k = c->children;
            while (k >= 0 && !inside(t->cells.items[k], p)) k = t->cells.items[k].next;
            if (k < 0) return 0;
            ci = k;
            continue;
        }
        // Pushed in front, so a leaf lists its most recently inserted point first. This decides
        // ties when reduceClusterVertices picks a vertex.
        t->points.items[pi].next = c->points;
        c->points = pi;
        c->count++;
        c->weight += t->weights[pt.index];
        return 1;
    }
}

// Numbers the clusters in tree order.
int32_t numberClusters(CellTree* t) {
    // An explicit stack replaces recursion, as repeated uneven splits can make the tree deep.
    Pool<int32_t> stack;
    int32_t top = stack.add();
    if (top < 0) return errNoMemory;
    stack.items[top] = 0;
    while (stack.count > 0) {
        const int32_t ci = stack.items[--stack.count];
        const ReduceCell& c = t->cells.items[ci];
        if (c.children < 0) {
            // An empty leaf gets no number, so every cluster has at least one point to supply its
            // vertex.
            if (c.count == 0) continue;
            const int32_t r = t->clusters.add();
            if (r < 0) return errNoMemory;
            t->clusters.items[r] = ci;
            continue;
        }
        // Children pushed last first, so the first is taken first.
        int32_t n = 0;
        for (int32_t k = c.children; k >= 0; k = t->cells.items[k].next) ++n;
        // Slots are reserved first and then filled from the top down. With two children and base
        // 3, the first child lands in slot 4 and the second in slot 3, so the first is popped
        // next.
        const int32_t base = stack.count;
        for (int32_t i = 0; i < n; ++i)
            if (stack.add() < 0) return errNoMemory;
        int32_t i = 0;
        for (int32_t k = t->cells.items[ci].children; k >= 0; k = t->cells.items[k].next, ++i)
            stack.items[base + n - 1 - i] = k;
    }
    return 0;
}

float length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Calls fn for the outer loop first, then for each hole in order, the same corner order that
// vertexOfCorner assumes in reduceRebuildFaces.
template <class Fn>
void forEachLoop(const PolyFace* f, Fn fn) {
    fn(f->corners, f->count);
    for (int32_t h = 0; h < f->holeCount; ++h) fn(f->holes[h]->corners, f->holes[h]->count);
}

// Totals of a subtree and what follows from them: p is the adjusted percentage, q is p corrected
// by the ratio of faces to vertices, and f is the threshold factor from one level to the next.
struct Level {
    double p, q, f;
    uint32_t vertices, faces;
};

int32_t countVisit(void* n, void* arg) {
    if (nodeGetClassId(n) != kClassPolyhedron) return 0;
    auto* l = static_cast<Level*>(arg);
    const auto* p = static_cast<const Polyhedron*>(n);
    l->vertices += p->vertexCount;
    l->faces += static_cast<uint32_t>(p->faceCount);
    return 0;
}

// Computes the factor so that the last level reaches 100 / q. For 50 percent, 1000 vertices and
// 2000 faces, q is 50; with two levels f is about 1.414, giving thresholds of about 1.414 and then
// 2 times the mean weight.
Level levelOf(void* node) {
    Level l = {};
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = countVisit;
    req.argument = &l;
    (void)treeWalk(node, &req);
    double p = setting(kStatePercent) * 0.1;
    // Lowers small percentages further. The divisor is exactly 1 at 49, so the curve has no jump
    // there; 36 percent becomes 36 / 1.1, about 32.7.
    if (p <= 49) p = p / (1 + 0.1 * (7 - std::sqrt(p)));
    l.p = p;
    // Returns before the division by the vertex count; polyopReduce stops on the zero total.
    if (l.vertices == 0) return l;
    // A closed triangle mesh has about two faces per vertex, which leaves q close to p. A mesh
    // with as many faces as vertices gets half of p and so a larger factor.
    l.q = p * l.faces / (2.0 * l.vertices);
    const uint16_t levels = setting(kStateLevels);
    // Without faces f is 0, which makes the threshold 0, so any leaf of two or more points with
    // positive weight is split on the next arrival.
    l.f = l.q > 0 && levels > 0 ? std::pow(100.0 / l.q, 1.0 / levels) : 0;
    return l;
}

// Reports 1 for an infinite or NaN coordinate. A NaN fails every comparison in inside(), and an
// infinite one leaves the root box without a usable middle.
int32_t finiteVisit(void* n, void*) {
    if (nodeGetClassId(n) != kClassPolyhedron) return 0;
    const auto* p = static_cast<const Polyhedron*>(n);
    for (uint32_t i = 0; i < 3 * p->vertexCount; ++i)
        if (!std::isfinite(p->vertices[i])) return 1;
    return 0;
}

// Settings in range and every coordinate a number.
bool acceptable(void* node) {
    // Zero levels must be refused here, because levelOf takes the root 1 / levels and the level
    // loops count from 1.
    const uint16_t percent = setting(kStatePercent), levels = setting(kStateLevels);
    if (percent < 1 || percent > kMaxPercent || levels < 1 || levels > kMaxLevels ||
        setting(kStateCavities) > kMaxCavities)
        return false;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = finiteVisit;
    return treeWalk(node, &req) == 0;
}

// Normals serve two purposes: the cavity setting derives its weight loss from them, and normal
// mode picks vertices by them. Allocation and the check after it must use this same condition.
bool keepNormals() {
    return setting(kStateCavities) != 0 || (setting(kStateReduceFlags) & kNormalMode);
}

// The output: name and axes of the node, an empty mesh with one texture
// vertex.
int32_t newOutput(void* node, Polyhedron** out) {
    Polyhedron* o = nullptr;
    int32_t rc = polyhCreate(&o);
    if (rc < 0) return rc;
    (void)nodeCopyName(node, o);
    // Not every node need have an axes aspect; without one the new polyhedron's own axes stay.
    auto* from = static_cast<float*>(nodeGetAspect(node, kAspectAxes));
    if (from) std::memcpy(o->head.axes, from, sizeof o->head.axes);
    *out = o;
    return 0;
}

// Grows the output's vertex (and texture-vertex) arrays.
int32_t growOutput(Polyhedron* o, uint32_t vertices, uint32_t uvs) {
    // Only room is made for vertices: vertexCount rises as addVertex and reduceClusterVertices
    // write them. The texture count, in contrast, rises at once and its new entries are zeroed.
    if (vertices > o->vertexCount) {
        void* v = memRealloc(o->vertices, static_cast<size_t>(vertices) * 3 * sizeof(float));
        if (!v) return errNoMemory;
        o->vertices = static_cast<float*>(v);
    }
    // Keeps texture vertex 0 available, which triangles refer to when the output has no texture
    // vertex per vertex.
    if (uvs < 1) uvs = 1;
    if (uvs > o->uvCount) {
        void* t = memRealloc(o->uvs, static_cast<size_t>(uvs) * 2 * sizeof(float));
        if (!t) return errNoMemory;
        o->uvs = static_cast<float*>(t);
        std::memset(o->uvs + 2 * o->uvCount, 0, (uvs - o->uvCount) * 2 * sizeof(float));
        o->uvCount = uvs;
    }
    return 0;
}

// Reserves room for more faces without raising faceCount. reduceAddTriangle does not check the
// room, so each batch of triangles must be covered by a call here first.
int32_t growFaces(Polyhedron* o, int32_t more) {
    void* f = memRealloc(o->faces, static_cast<size_t>(o->faceCount + more) * sizeof(PolyFace*));
    if (!f) return errNoMemory;
    o->faces = static_cast<PolyFace**>(f);
    return 0;
}

// With at least as many texture vertices as vertices, entry i is taken as the texture position of
// vertex i.
bool uvPerVertex(const Polyhedron* p) {
    return p->uvs && p->uvCount >= p->vertexCount;
}

// Where cluster vertices come from: one polyhedron, or the list of the
// joint mode with the first vertex index of each.
struct Sources {
    // Sorted by ascending first, as the binary search in sourceOf requires.
    const ReducePolyhEntry* entries;
    int32_t count;
};

// Finds the last entry whose first is not above index. With firsts 0, 8 and 20, index 9 gives
// entry 1 and so local vertex 1. The middle is rounded up because lo = mid would otherwise never
// advance once two entries remain.
const ReducePolyhEntry& sourceOf(const Sources& s, int32_t index) {
    int32_t lo = 0, hi = s.count - 1;
    while (lo < hi) {
        const int32_t mid = (lo + hi + 1) / 2;
        if (s.entries[mid].first <= index) lo = mid;
        else hi = mid - 1;
    }
    return s.entries[lo];
}

// Writes one output vertex per cluster and points map at it for every member. The position is that
// of a real source vertex, the one with the best score, not an average. Room for all clusters must
// already be reserved.
void reduceClusterVertices(CellTree* t, const Sources& src, const float* normals, bool normalMode,
                           int32_t* map, Polyhedron* o) {
    // Decided before the loop, while vertexCount still excludes these clusters; there must be a
    // texture entry for every one of them.
    const bool outUv = o->uvCount >= o->vertexCount + static_cast<uint32_t>(t->clusters.count);
    for (int32_t r = 0; r < t->clusters.count; ++r) {
        const ReduceCell& c = t->cells.items[t->clusters.items[r]];
        float n[3] = {0, 0, 0};
        bool byNormal = normalMode && normals;
        if (byNormal) {
            for (int32_t p = c.points; p >= 0; p = t->points.items[p].next)
                for (int k = 0; k < 3; ++k) n[k] += normals[3 * t->points.items[p].index + k];
            // Opposed normals can cancel out, leaving no useful direction; the weight alone then
            // decides.
            byNormal = length3(n) >= 1e-5f;
        }
        // The first point stands when no score is above zero. The comparison below is strict, so
        // equal scores also keep the earlier point in the list.
        int32_t chosen = c.points;
        float best = 0;
        for (int32_t p = c.points; p >= 0; p = t->points.items[p].next) {
            const int32_t v = t->points.items[p].index;
            float score = t->weights[v];
            if (byNormal) {
                const float* u = normals + 3 * v;
                score *= n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
            }
            if (score > best) best = score, chosen = p;
        }
        // Includes vertices left by earlier polyhedra, so map holds output numbers and the face
        // rebuild has to subtract its base.
        const uint32_t out = o->vertexCount;
        for (int32_t p = c.points; p >= 0; p = t->points.items[p].next)
            map[t->points.items[p].index] = static_cast<int32_t>(out);
        const int32_t v = t->points.items[chosen].index;
        const ReducePolyhEntry& e = sourceOf(src, v);
        const int32_t local = v - e.first;
        mxTransformPoint3f(e.poly->vertices + 3 * local, o->vertices + 3 * out, &e.poly->head.xform);
        if (outUv && uvPerVertex(e.poly)) {
            o->uvs[2 * out] = e.poly->uvs[2 * local];
            o->uvs[2 * out + 1] = e.poly->uvs[2 * local + 1];
        }
        o->vertexCount++;
    }
}

// A new output vertex copying the texture vertex of another.
uint32_t addVertex(Polyhedron* o, const float* at, uint32_t like) {
    // The position array must already have room for this vertex; nothing is grown here.
    const uint32_t i = o->vertexCount++;
    std::memcpy(o->vertices + 3 * i, at, 3 * sizeof(float));
    if (o->uvCount > i && o->uvCount > like) {
        o->uvs[2 * i] = o->uvs[2 * like];
        o->uvs[2 * i + 1] = o->uvs[2 * like + 1];
    }
    return i;
}

// Appends one triangle to room reserved by growFaces. Running out of memory is recorded in
// gLevel.failure, and the triangle is left out.
void reduceAddTriangle(Polyhedron* o, uint32_t a, uint32_t b, uint32_t c, const PolyFace* src,
                       const int16_t* materialMap) {
    PolyFace* f = faceNewEmpty(3);
    if (!f) {
        gLevel.failure = errNoMemory;
        return;
    }
    const uint32_t v[3] = {a, b, c};
    // Per-vertex texture entries share the vertex's number; otherwise every corner uses texture
    // vertex 0.
    const bool uv = o->uvCount >= o->vertexCount;
    for (int k = 0; k < 3; ++k) {
        f->corners[k].vertex = v[k];
        f->corners[k].uv = uv ? v[k] : 0;
        f->normalCorners[k] = static_cast<uint8_t>(k);
    }
    f->flags = src->flags;
    if (materialMap) {
        // A source material without a slot falls back to material 0, and such a triangle adds
        // nothing to any use count.
        const int16_t m = materialMap[src->material];
        f->material = static_cast<uint16_t>(m < 0 ? 0 : m);
        if (m >= 0 && m < o->materials.count) o->materials.entries[m].useCount++;
    }
    o->faces[o->faceCount++] = f;
}

// Working state for one source polyhedron. Cluster numbers here count from 0; adding base gives
// the output vertex.
struct Rebuild {
    Polyhedron* o;
    const int32_t* map;  // of the source's own vertex numbers
    int32_t base, clusters;
    int32_t* table;  // clusters x clusters marks, or null
    const int16_t* materialMap;
    // Triangles still allowed, starting at the 4 per cluster that growFaces reserved.
    int32_t slots;
    const CellTree* tree;
};

// Entry (a, a) records faces collapsed to a point, (a, b) faces collapsed to an edge. 0 means none
// yet, a positive value is the first such face counted from 1, and -1 means a larger shape covers
// it. Edge entries are kept symmetric.
int32_t& mark(Rebuild& r, int32_t a, int32_t b) {
    return r.table[a * r.clusters + b];
}

// The first face to collapse here supplies material and flags; a cluster already marked -1 stays
// covered.
void collapsedPoint(Rebuild& r, int32_t a, int32_t face) {
    if (r.table && mark(r, a, a) == 0) mark(r, a, a) = face;
}

// Sorts a triangle by how many different clusters its corners fall in: one is a point, two an
// edge, three a real triangle of the output.
void triangle(Rebuild& r, const int32_t* cl, const PolyFace* src, int32_t face) {
    const int32_t a = cl[0], b = cl[1], c = cl[2];
    if (a == b && b == c) return collapsedPoint(r, a, face);
    if (a == b || b == c || a == c) {
        if (!r.table) return;
        // Picks the two different clusters: both (3, 3, 7) and (3, 7, 3) give x = 3 and y = 7.
        const int32_t x = a, y = a == b ? c : b;
        if (mark(r, x, y) == 0 && mark(r, y, x) == 0) mark(r, x, y) = mark(r, y, x) = face;
        // Both ends now belong to an edge, so neither gets a pyramid, even if an earlier face had
        // marked it as a point.
        mark(r, x, x) = mark(r, y, y) = -1;
        return;
    }
    // Stops output at the reserved room; triangles beyond it are left out.
    if (r.slots > 0) {
        r.slots--;
        reduceAddTriangle(r.o, static_cast<uint32_t>(r.base + a), static_cast<uint32_t>(r.base + b),
                          static_cast<uint32_t>(r.base + c), src, r.materialMap);
    }
    // Covers all three corners and their pairs, wiping out collapsed faces recorded earlier and
    // blocking later ones, since marks are set only over 0.
    if (r.table)
        for (int32_t i : {a, b, c})
            for (int32_t j : {a, b, c}) mark(r, i, j) = -1;
}

// The box is the cluster's tree cell, not the tight bounds of its points.
void clusterBox(const Rebuild& r, int32_t cluster, float* mn, float* mx) {
    const ReduceCell& c = r.tree->cells.items[r.tree->clusters.items[cluster]];
    std::memcpy(mn, c.min, sizeof c.min);
    std::memcpy(mx, c.max, sizeof c.max);
}

// The twin of an edge cluster: the cluster vertex and a new one a quarter
// of the box apart along u.
uint32_t reducePlaceTwin(Rebuild& r, int32_t cluster, const float* u) {
    float mn[3], mx[3], c[3], d[3];
    clusterBox(r, cluster, mn, mx);
    for (int k = 0; k < 3; ++k) {
        c[k] = (mn[k] + mx[k]) * 0.5f;
        // Each vertex sits a quarter of the box from its centre. For a cell from 0 to 8 along x
        // and u = (1, 0, 0), the cluster vertex moves to 2 and the twin goes to 6.
        d[k] = u[k] * (mx[k] - mn[k]) * 0.25f;
    }
    const uint32_t self = static_cast<uint32_t>(r.base + cluster);
    const float plus[3] = {c[0] + d[0], c[1] + d[1], c[2] + d[2]};
    const uint32_t twin = addVertex(r.o, plus, self);
    float* v = r.o->vertices + 3 * self;
    for (int k = 0; k < 3; ++k) v[k] = c[k] - d[k];
    return twin;
}

// Face numbers start at 1 so that 0 can mean an empty mark.
const PolyFace* sourceFace(const Polyhedron* p, int32_t number) {
    return p->faces[number - 1];
}

// Step 3 on: the collapsed points and edges of a small result.
int32_t keepCollapsed(Rebuild& r, const Polyhedron* p) {
    // Runs after all faces have been marked, since a later triangle can still cover a point or
    // edge. It counts first to reserve all room, then builds the pyramids, then the twins, then
    // the triangles along the edges.
    const int32_t n = r.clusters;
    int32_t points = 0, edges = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t first = -1;
        for (int32_t j = 0; j < n && first < 0; ++j)
            if (mark(r, i, j) > 0) first = j;
        // A positive diagonal mark excludes edge marks in the same row, so a cluster is counted as
        // a point or as an edge end, not both.
        if (first == i)
            ++points;
        else if (first >= 0)
            ++edges;
    }
    if (points == 0 && edges == 0) return 0;
    int32_t pairs = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) pairs += mark(r, i, j) > 0;
    // A pyramid reuses the cluster vertex and adds five; an edge cluster adds one twin. Two points
    // and three edge clusters need 3 + 10 = 13 vertices.
    const uint32_t added = static_cast<uint32_t>(edges + 5 * points);
    const bool uv = r.o->uvCount >= r.o->vertexCount;
    if (int32_t rc = growOutput(r.o, r.o->vertexCount + added, uv ? r.o->uvCount + added : r.o->uvCount);
        rc < 0)
        return rc;
    // Eight triangles per pyramid and up to four per collapsed edge, matching the calls below.
    if (int32_t rc = growFaces(r.o, 8 * points + 4 * pairs); rc < 0) return rc;
    // Point clusters: a closed double pyramid in the cluster's box.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t face = mark(r, i, i);
        if (face <= 0) continue;
        float mn[3], mx[3];
        clusterBox(r, i, mn, mx);
        const float c[3] = {(mn[0] + mx[0]) * 0.5f, (mn[1] + mx[1]) * 0.5f, (mn[2] + mx[2]) * 0.5f};
        const uint32_t bottom = static_cast<uint32_t>(r.base + i);
        // Four vertices around the middle of the box, at +x, +y, -x and -y, then the top.
        const float ring[5][3] = {{mx[0], c[1], c[2]}, {c[0], mx[1], c[2]}, {mn[0], c[1], c[2]},
                                  {c[0], mn[1], c[2]}, {c[0], c[1], mx[2]}};
        uint32_t v[5];
        for (int k = 0; k < 5; ++k) v[k] = addVertex(r.o, ring[k], bottom);
        float* b = r.o->vertices + 3 * bottom;
        // The cluster's existing vertex becomes the lower tip, so its output number stays valid.
        b[0] = c[0], b[1] = c[1], b[2] = mn[2];
        const PolyFace* src = sourceFace(p, face);
        // The lower triangle runs along its ring edge one way and the upper one the other way,
        // which keeps the winding consistent over the closed surface.
        for (int k = 0; k < 4; ++k) {
            reduceAddTriangle(r.o, bottom, v[k], v[(k + 1) % 4], src, r.materialMap);
            reduceAddTriangle(r.o, v[4], v[(k + 1) % 4], v[k], src, r.materialMap);
        }
    }
    // Edge clusters: each gets a twin across the collapsed edge.
    Pool<uint32_t> twins;
    for (int32_t i = 0; i < n; ++i) {
        if (twins.add() < 0) return errNoMemory;
        // Marks a cluster without a twin.
        twins.items[i] = UINT32_MAX;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (mark(r, i, i) > 0) continue;
        const float* pi = r.o->vertices + 3 * (r.base + i);
        // Sum of the offsets to all partner clusters; it becomes the direction in which vertex and
        // twin are parted.
        float d[3] = {0, 0, 0};
        int32_t partners = 0, last = -1;
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || mark(r, i, j) <= 0) continue;
            const float* pj = r.o->vertices + 3 * (r.base + j);
            for (int k = 0; k < 3; ++k) d[k] += pj[k] - pi[k];
            ++partners;
            last = j;
        }
        if (partners == 0) continue;
        float u[3];
        // A single partner would put the twin along the edge itself and give flat triangles, and
        // partners on opposite sides cancel out. Both cases use a direction across the edge to the
        // last partner.
        if (partners == 1 || length3(d) < 1e-6f) {
            const float* ps = r.o->vertices + 3 * (r.base + last);
            const float e[3] = {pi[0] - ps[0], pi[1] - ps[1], pi[2] - ps[2]};
            // Dropping the smallest component gives a perpendicular that vanishes only when the
            // edge does: e = (3, 1, 2) yields (-2, 0, 3), and their dot product is 0.
            const float ax = std::fabs(e[0]), ay = std::fabs(e[1]), az = std::fabs(e[2]);
            if (ay <= ax && ay <= az)
                u[0] = -e[2], u[1] = 0, u[2] = e[0];
            else if (ax <= ay && ax <= az)
                u[0] = 0, u[1] = e[2], u[2] = -e[1];
            else
                u[0] = e[1], u[1] = -e[0], u[2] = 0;
        } else {
            std::memcpy(u, d, sizeof u);
        }
        const float len = length3(u);
        // Coinciding vertices leave u at zero, and then vertex and twin both land in the centre of
        // the box.
        if (len > 0)
            for (float& x : u) x /= len;
        twins.items[i] = reducePlaceTwin(r, i, u);
    }
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t face = mark(r, i, j);
            if (face <= 0 || twins.items[i] == UINT32_MAX) continue;
            const PolyFace* src = sourceFace(p, face);
            const uint32_t a = static_cast<uint32_t>(r.base + i), b = static_cast<uint32_t>(r.base + j);
            // The same triangle in both windings, so it faces both ways. The second pair does this
            // with the twin at the other end.
            reduceAddTriangle(r.o, a, b, twins.items[i], src, r.materialMap);
            reduceAddTriangle(r.o, a, twins.items[i], b, src, r.materialMap);
            if (twins.items[j] != UINT32_MAX) {
                reduceAddTriangle(r.o, b, a, twins.items[j], src, r.materialMap);
                reduceAddTriangle(r.o, b, twins.items[j], a, src, r.materialMap);
            }
        }
    return gLevel.failure;
}

// Turns the faces of one polyhedron into triangles between cluster vertices. map is indexed by
// that polyhedron's own vertex numbers and holds output numbers; base is the output number of
// cluster 0.
int32_t reduceRebuildFaces(const Polyhedron* p, const int32_t* map, const CellTree* tree, int32_t base,
                           const int16_t* materialMap, Polyhedron* o) {
    const int32_t clusters = tree->clusters.count;
    Rebuild r = {o, map, base, clusters, nullptr, materialMap, 4 * clusters, tree};
    if (int32_t rc = growFaces(o, 4 * clusters); rc < 0) return rc;
    if (clusters < kTableLimit) {
        r.table = static_cast<int32_t*>(
            memCalloc(static_cast<size_t>(clusters) * clusters * sizeof(int32_t)));
        if (!r.table) return errNoMemory;
    }
    int32_t* tri = nullptr;
    int32_t triCapacity = 0;
    int32_t rc = 0;
    for (int32_t fi = 0; fi < p->faceCount && rc >= 0; ++fi) {
        const PolyFace* f = p->faces[fi];
        const int32_t number = fi + 1;
        auto clusterOf = [&](uint32_t v) { return map[v] - base; };
        // Plain triangles skip the triangulation and its buffer.
        if (f->count == 3 && f->holeCount == 0) {
            const int32_t cl[3] = {clusterOf(f->corners[0].vertex), clusterOf(f->corners[1].vertex),
                                   clusterOf(f->corners[2].vertex)};
            triangle(r, cl, f, number);
            continue;
        }
        // Only the outer loop is tested: if it lies in one cluster the face counts as a point,
        // whatever its holes do.
        bool one = true;
        const int32_t c0 = clusterOf(f->corners[0].vertex);
        for (int16_t k = 1; k < f->count && one; ++k) one = clusterOf(f->corners[k].vertex) == c0;
        if (one) {
            collapsedPoint(r, c0, number);
            continue;
        }
        const int32_t need = 3 * faceTriangleCount(f);
        // The buffer is kept between faces and grows only for a larger one.
        if (need > triCapacity) {
            void* t = memRealloc(tri, static_cast<size_t>(need) * sizeof(int32_t));
            if (!t) {
                rc = errNoMemory;
                break;
            }
            tri = static_cast<int32_t*>(t);
            triCapacity = need;
        }
        const int16_t n = faceTriangulate(f, p->vertices, tri, triCapacity);
        // Triangulation indices count the outer corners first and then those of each hole. With 4
        // outer corners, index 5 is corner 1 of the first hole.
        auto vertexOfCorner = [&](int32_t k) -> uint32_t {
            if (k < f->count) return f->corners[k].vertex;
            k -= f->count;
            for (int32_t h = 0; h < f->holeCount; ++h) {
                if (k < f->holes[h]->count) return f->holes[h]->corners[k].vertex;
                k -= f->holes[h]->count;
            }
            return f->corners[0].vertex;
        };
        for (int16_t t = 0; t + 2 < n; t += 3) {
            const int32_t cl[3] = {clusterOf(vertexOfCorner(tri[t])),
                                   clusterOf(vertexOfCorner(tri[t + 1])),
                                   clusterOf(vertexOfCorner(tri[t + 2]))};
            triangle(r, cl, f, number);
        }
        if (gLevel.failure < 0) rc = gLevel.failure;
    }
    memFree(tri);
    if (rc >= 0 && gLevel.failure < 0) rc = gLevel.failure;
    // Skipped for larger results, which have no table and simply lose their collapsed faces.
    if (rc >= 0 && r.table) rc = keepCollapsed(r, p);
    memFree(r.table);
    return rc;
}

// Fills map with the output slot of each source material, or -1 where an entry has no material.
void materialMapOf(const Polyhedron* p, Polyhedron* o, int16_t* map) {
    for (int16_t i = 0; i < p->materials.count; ++i) {
        auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material);
        const int16_t slot = m ? polyhMaterialIndex(o, m, 0) : -1;
        map[i] = slot;
    }
}

// Applies the polyhedron's own matrix, as reduceClusterVertices does on output, so box, tree and
// result share one space.
void mapped(const Polyhedron* p, uint32_t i, float* out) {
    mxTransformPoint3f(p->vertices + 3 * i, out, &p->head.xform);
}

// A root cell over the points, upper bounds raised so that every vertex
// lies inside.
int32_t rootCell(CellTree* t, const float* mn, const float* mx) {
    // Lower bounds need no slack because inside() includes them.
    const float top[3] = {mx[0] + kBoxSlack, mx[1] + kBoxSlack, mx[2] + kBoxSlack};
    return newCell(t, mn, top) < 0 ? errNoMemory : 0;
}

int32_t insertAll(CellTree* t, const Polyhedron* p, int32_t first) {
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        const int32_t pi = t->points.add();
        if (pi < 0) return errNoMemory;
        float v[3];
        mapped(p, i, v);
        t->points.items[pi] = ReducePoint{-1, v[0], v[1], v[2], first + static_cast<int32_t>(i)};
        // Gives each point a fresh budget; otherwise one group of coincident points could stop
        // splitting for the rest of the cloud.
        t->degenerate = 0;
        if (reduceCellInsert(t, 0, pi) < 0) return errNoMemory;
    }
    return 0;
}

// Widens the box it is given, so callers start with an inverted one and may call it for several
// polyhedra in turn.
void boxOf(const Polyhedron* p, float* mn, float* mx) {
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float v[3];
        mapped(p, i, v);
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::fmin(mn[k], v[k]);
            mx[k] = std::fmax(mx[k], v[k]);
        }
    }
}

int32_t collectVisit(void* n, void* arg) {
    if (nodeGetClassId(n) != kClassPolyhedron) return 0;
    auto* list = static_cast<Pool<ReducePolyhEntry>*>(arg);
    auto* p = static_cast<Polyhedron*>(n);
    // Skipping empty polyhedra keeps the first numbers strictly increasing, so each cloud number
    // has one owner.
    if (p->vertexCount == 0) return 0;
    // Vertex counts of 8 and 12 give firsts 0 and 8, and the next polyhedron starts at 20.
    const int32_t first = list->count ? list->items[list->count - 1].first +
                                            static_cast<int32_t>(list->items[list->count - 1].poly->vertexCount)
                                      : 0;
    const int32_t i = list->add();
    if (i < 0) return errNoMemory;
    list->items[i] = ReducePolyhEntry{p, first};
    return 0;
}

int32_t reduceCollectPolyhs(void* node, Pool<ReducePolyhEntry>* list) {
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = collectVisit;
    req.argument = list;
    return treeWalk(node, &req);
}

// The finished copy goes into the scene or becomes a level of detail.
void placeOutput(Polyhedron* o) {
    // Edges are built from the finished faces, so nothing may be added to the output after this.
    // Callers give the output up here and do not delete it.
    polyhBuildEdges(o);
    o->head.flags |= kNodeGeometryChanged | kNodeTopologyChanged;
    o->head.flags &= ~kNodeBoxValid;
    if (setting(kStateReduceFlags) & kGlueAsLevels)
        lodGlueLevel(o);
    else
        (void)sceneAddObject(o, kAddSelect | kAddKeepMarks);
}

}  // namespace

// The threshold of level n uses the n-th power of this factor.
double reduceLevelFactor(void* node) {
    return levelOf(node).f;
}

// Fills one weight per vertex and returns their sum. The weight is 1, or the longest adjoining
// edge with kLongEdges, and the cavity setting then lowers it. normals may be null; otherwise it
// receives unit vertex normals. With transform, edges and normals are taken through the
// polyhedron's matrix.
double reduceVertexWeights(const Polyhedron* p, float* weights, float* normals, bool transform) {
    const uint32_t nv = p->vertexCount;
    const bool longEdges = setting(kStateReduceFlags) & kLongEdges;
    for (uint32_t i = 0; i < nv; ++i) weights[i] = longEdges ? 0.0f : 1.0f;
    if (normals) std::memset(normals, 0, static_cast<size_t>(nv) * 3 * sizeof(float));
    const int32_t c = setting(kStateCavities);
    // Settings 1 to 10 give divisors 10 to 1, so a higher setting takes more weight from flat
    // vertices.
    const int32_t k = 11 - c;
    int32_t* faceCount = nullptr;
    if (c != 0 && k > 0) faceCount = static_cast<int32_t*>(memCalloc(nv * sizeof(int32_t)));
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        const PolyFace* f = p->faces[fi];
        float n[3] = {0, 0, 0};
        if (normals) {
            faceNormal(p->vertices, f, n);
            if (transform) mxRotateVec3f(n, n, &p->head.xform);
            // Unit length makes every face count the same, whatever its area, which the comparison
            // with faceCount below depends on.
            const float len = length3(n);
            if (len > 0)
                for (float& x : n) x /= len;
        }
        forEachLoop(f, [&](const FaceCorner* corners, int16_t count) {
            for (int16_t i = 0; i < count; ++i) {
                const uint32_t v = corners[i].vertex;
                if (faceCount) faceCount[v]++;
                if (normals)
                    for (int a = 0; a < 3; ++a) normals[3 * v + a] += n[a];
                if (!longEdges) continue;
                // Pairs each corner with the one before it, the first with the last, so every edge
                // of the loop is measured once and credited to both ends.
                const uint32_t w = corners[i == 0 ? count - 1 : i - 1].vertex;
                float e[3];
                for (int a = 0; a < 3; ++a) e[a] = p->vertices[3 * v + a] - p->vertices[3 * w + a];
                if (transform) mxRotateVec3f(e, e, &p->head.xform);
                const float len = length3(e);
                weights[v] = std::fmax(weights[v], len);
                weights[w] = std::fmax(weights[w], len);
            }
        });
    }
    double total = 0;
    for (uint32_t i = 0; i < nv; ++i) {
        float ls = 0;
        if (normals) {
            float* s = normals + 3 * i;
            // The length is kept before the sum is normalised: it equals the face count where all
            // faces are parallel and is smaller at a bend.
            ls = length3(s);
            if (ls > 0)
                for (int a = 0; a < 3; ++a) s[a] /= ls;
        }
        if (faceCount && faceCount[i] != 0) {
            // At k = 1 a flat vertex loses all its weight, while a cube corner with three faces
            // has length 1.732, so r is 0.577 and 0.423 remains. At k = 10 a flat vertex loses
            // only a tenth.
            const float r = std::fmin(1.0f, ls / (faceCount[i] * k));
            weights[i] *= 1 - r;
        }
        total += weights[i];
    }
    memFree(faceCount);
    return total;
}

// Tree-walk callback of separate mode: clusters one polyhedron by itself and appends the result to
// the output shared by the whole level. Other nodes and empty polyhedra add nothing.
int32_t reduceOnePolyh(void* node, void* output) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    auto* o = static_cast<Polyhedron*>(output);
    if (p->vertexCount == 0) return 0;
    const uint32_t nv = p->vertexCount;
    CellTree tree;
    float* weights = static_cast<float*>(memAlloc(nv * sizeof(float)));
    float* normals = keepNormals() ? static_cast<float*>(memAlloc(nv * 3 * sizeof(float))) : nullptr;
    int32_t* map = static_cast<int32_t*>(memAlloc(nv * sizeof(int32_t)));
    int16_t* materialMap = nullptr;
    int32_t rc = weights && map && (normals || !keepNormals()) ? 0 : errNoMemory;
    if (rc >= 0) {
        float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
        boxOf(p, mn, mx);
        const double volume = double(mx[0] - mn[0]) * (mx[1] - mn[1]) * (mx[2] - mn[2]);
        // With a group density, the divisor is the vertex count this box would have at average
        // density. 1000 unit weights where 250 would be average, with s = 2, give threshold 8
        // instead of 2, so dense parts are reduced more. A flat box has no volume and uses its own
        // count.
        const double denominator =
            gLevel.density != 0 ? (volume != 0 ? gLevel.density * volume : nv) : nv;
        const double total = reduceVertexWeights(p, weights, normals, true);
        tree.weights = weights;
        tree.threshold = static_cast<float>(total * gLevel.s / denominator);
        rc = rootCell(&tree, mn, mx);
        if (rc >= 0) rc = insertAll(&tree, p, 0);
    }
    if (rc >= 0) rc = numberClusters(&tree);
    const int32_t clusters = tree.clusters.count;
    // Clusters of this polyhedron are numbered after the vertices that earlier ones left in the
    // output.
    const uint32_t base = o->vertexCount;
    if (rc >= 0 && clusters > 0) {
        // Texture entries grow only for a polyhedron that has one per vertex; the zero fill covers
        // output vertices before it that had none.
        const uint32_t uvs = uvPerVertex(p) ? base + clusters : o->uvCount;
        rc = growOutput(o, base + clusters, uvs);
    }
    if (rc >= 0 && clusters > 0) {
        const ReducePolyhEntry self = {p, 0};
        reduceClusterVertices(&tree, Sources{&self, 1}, normals,
                              (setting(kStateReduceFlags) & kNormalMode) != 0, map, o);
        if (p->materials.count > 0) {
            materialMapOf(p, o, materialMap = static_cast<int16_t*>(
                                    memAlloc(p->materials.count * sizeof(int16_t))));
        }
        if (p->materials.count > 0 && !materialMap) rc = errNoMemory;
        if (rc >= 0)
            rc = reduceRebuildFaces(p, map, &tree, static_cast<int32_t>(base), materialMap, o);
    }
    memFree(materialMap);
    memFree(map);
    memFree(normals);
    memFree(weights);
    return rc;
}

// Clusters all polyhedra below node as one cloud, so vertices of different polyhedra can merge.
// Returns 0 at once outside joint mode, which lets polyopReduce call it unconditionally, and -1
// when there are no vertices.
int32_t polyopReduceJoint(void* node) {
    if (!(setting(kStateReduceFlags) & kJointMode)) return 0;
    Pool<ReducePolyhEntry> list;
    if (reduceCollectPolyhs(node, &list) < 0) return errNoMemory;
    if (list.count == 0) return -1;
    const ReducePolyhEntry& last = list.items[list.count - 1];
    // Entries are numbered without gaps, so the last one gives the size of the cloud.
    const uint32_t nv = static_cast<uint32_t>(last.first) + last.poly->vertexCount;
    const Level level = levelOf(node);
    const bool normalsKept = keepNormals();
    float* weights = static_cast<float*>(memAlloc(nv * sizeof(float)));
    float* normals = normalsKept ? static_cast<float*>(memAlloc(nv * 3 * sizeof(float))) : nullptr;
    int32_t* map = static_cast<int32_t*>(memAlloc(nv * sizeof(int32_t)));
    int32_t largestTable = 0;
    bool anyUv = false;
    for (int32_t i = 0; i < list.count; ++i) {
        // One material map sized for the largest table serves each polyhedron in turn.
        largestTable = std::max<int32_t>(largestTable, list.items[i].poly->materials.count);
        anyUv = anyUv || uvPerVertex(list.items[i].poly);
    }
    int16_t* materialMap =
        largestTable > 0 ? static_cast<int16_t*>(memAlloc(largestTable * sizeof(int16_t))) : nullptr;
    int32_t rc = weights && map && (normals || !normalsKept) && (materialMap || !largestTable)
                     ? 0
                     : errNoMemory;
    double mean = 0;
    float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
    if (rc >= 0) {
        double total = 0;
        for (int32_t i = 0; i < list.count; ++i) {
            const ReducePolyhEntry& e = list.items[i];
            // Weights and normals do not depend on the level, so they are computed once; each
            // polyhedron writes to its own section of the shared arrays.
            total += reduceVertexWeights(e.poly, weights + e.first,
                                         normals ? normals + 3 * e.first : nullptr, true);
            boxOf(e.poly, mn, mx);
        }
        mean = total / nv;
    }
    const uint16_t levels = setting(kStateLevels);
    for (uint16_t li = 1; li <= levels && rc >= 0; ++li) {
        // Also clears a failure left by the previous level.
        gLevel = LevelValues{std::pow(level.f, li), 0, 0};
        // Built anew for each level, since the threshold shapes the tree; its pools are freed at
        // the end of each pass.
        CellTree tree;
        tree.weights = weights;
        tree.threshold = static_cast<float>(mean * gLevel.s);
        rc = rootCell(&tree, mn, mx);
        for (int32_t i = 0; i < list.count && rc >= 0; ++i)
            rc = insertAll(&tree, list.items[i].poly, list.items[i].first);
        if (rc >= 0) rc = numberClusters(&tree);
        if (rc < 0 || tree.clusters.count == 0) break;
        Polyhedron* o = nullptr;
        rc = newOutput(node, &o);
        if (rc < 0) break;
        const uint32_t clusters = static_cast<uint32_t>(tree.clusters.count);
        rc = growOutput(o, clusters, anyUv ? clusters : 1);
        if (rc >= 0)
            reduceClusterVertices(&tree, Sources{list.items, list.count}, normals,
                                  (setting(kStateReduceFlags) & kNormalMode) != 0, map, o);
        // All cluster vertices exist by now, so each polyhedron only adds faces, with base 0
        // because they share one set of clusters.
        for (int32_t i = 0; i < list.count && rc >= 0; ++i) {
            const ReducePolyhEntry& e = list.items[i];
            if (materialMap) materialMapOf(e.poly, o, materialMap);
            // Offsetting map lets the rebuild use the polyhedron's own vertex numbers.
            rc = reduceRebuildFaces(e.poly, map + e.first, &tree, 0,
                                    e.poly->materials.count ? materialMap : nullptr, o);
        }
        // Deletes only the unfinished level; levels already placed stay.
        if (rc < 0) {
            (void)nodeDeleteTree(o);
            break;
        }
        placeOutput(o);
    }
    memFree(materialMap);
    memFree(map);
    memFree(normals);
    memFree(weights);
    return rc;
}

// Makes one reduced copy per level. Separate mode walks the polyhedra once per level through
// reduceOnePolyh into one output; joint mode leaves all the work to polyopReduceJoint. Returns 0
// for a null node or one without vertices, and a negative code on bad settings or failure.
int32_t polyopReduce(void* node) {
    if (!node) return 0;
    if (!acceptable(node)) return errBadInput;
    const Level level = levelOf(node);
    if (level.vertices == 0) return 0;
    const bool separate = !(setting(kStateReduceFlags) & kJointMode);
    double density = 0;
    // A single polyhedron keeps density 0 and so is measured against its own vertex count. A group
    // is measured against its common average, so that its polyhedra are thinned in proportion to
    // one another.
    if (separate && nodeGetClassId(node) != kClassPolyhedron) {
        BBox6 box;
        (void)nodeGetExtent(node, nullptr, nullptr, &box);
        const double volume =
            double(box.max[0] - box.min[0]) * (box.max[1] - box.min[1]) * (box.max[2] - box.min[2]);
        if (volume != 0) density = level.vertices / volume;
    }
    const uint16_t levels = setting(kStateLevels);
    for (uint16_t li = 1; separate && li <= levels; ++li) {
        // Must precede the walk, as the callback takes its factor, density and failure state from
        // here.
        gLevel = LevelValues{std::pow(level.f, li), density, 0};
        Polyhedron* o = nullptr;
        int32_t rc = newOutput(node, &o);
        if (rc < 0) return rc;
        TreeWalkRequest req = {};
        treeWalkInit(&req);
        req.mode = kWalkAll;
        req.callback = reduceOnePolyh;
        req.argument = o;
        rc = treeWalk(node, &req);
        if (rc < 0) {
            (void)nodeDeleteTree(o);
            return rc;
        }
        placeOutput(o);
    }
    return polyopReduceJoint(node);
}
