// Quad divide and smooth quad divide over the half-edge tables.
#include "core/model/deform/deformtool.h"
#include "core/model/selection.h"
#include "core/model/pedit/quaddiv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/geomtypes.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/lattice.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditundo.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"
#include "core/view/sceneview.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {

// Radians per degree, for the cosine of the SmoothAngle state, which smoothCosine multiplies as
// degrees.
constexpr double kDegree = 0.017453292519943295;
// Bits of a MeshEditRecord's opBits. This one is set only after quadDivideFaces has succeeded, so
// divideVisit can tell a finished divide from a snapshot that merely exists.
constexpr uint32_t kOpDivide = 4;
constexpr uint32_t kOpSubdivide = 16;
// Set by quadDivideFaces when it has run with a point-edit record and the groups' lists and draw
// lists have been installed.
constexpr uint32_t kOpGroupLists = 32;
// Groups a plain divide walks: face, region and face-set groups.
constexpr uint32_t kWalkedKinds = kVgroupFace | kVgroupCutRegion | kVgroupRegionGrown | kVgroupFaceSet;

// What a divide adds to one group's lists.
struct GroupLists {
    VertexGroup* group;
    std::vector<uint32_t> vertices, edges;  // the walked group's lists with the splits
    std::vector<uint32_t> added;            // vertices that join the group
    bool replaced;                          // walked: vertices and edges replace the group's
};

struct V3 {
    float x, y, z;
};
// The index is widened before it is multiplied by 3, so a large vertex number does not wrap in 32
// bits.
[[gnu::always_inline]] inline V3 at(const Polyhedron* p, uint32_t v) {
    const float* q = p->vertices + 3 * size_t{v};
    return {q[0], q[1], q[2]};
}
[[gnu::always_inline]] inline V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
[[gnu::always_inline]] inline V3 add(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
[[gnu::always_inline]] inline V3 mul(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
[[gnu::always_inline]] inline float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
[[gnu::always_inline]] inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
[[gnu::always_inline]] inline float len(V3 a) {
    return std::sqrt(dot(a, a));
}
// A zero vector comes back unchanged instead of being divided by zero. Sums of no normals
// therefore stay zero, and the later dot products with them give 0.
[[gnu::always_inline]] inline V3 unit(V3 a) {
    const float l = len(a);
    return l > 0 ? mul(a, 1.0f / l) : a;
}

// cos(SmoothAngle x share), kept while the angle stays (smoothing asks
// for it at every edge end and face).
double smoothCosine(double share) {
    static uint16_t angle = 0xFFFF;
    static double whole = 0, half = 0;
    // Exactly 1.0 asks for the cosine of the whole angle and any other share gets that of half the
    // angle. At a SmoothAngle of 90 the two are 0 (up to rounding) and 0.7071. Both are refreshed
    // together, so they belong to the same state value.
    const uint16_t a = svGet(kStateSmoothAngle);
    if (a != angle) {
        angle = a;
        whole = std::cos(static_cast<double>(a) * kDegree);
        half = std::cos(static_cast<double>(a) * 0.5 * kDegree);
    }
    return share == 1.0 ? whole : half;
}

// Bit 0 of the state switches smoothing on. The divide functions read it separately from the face
// and edge helpers, so it must not change in the course of one divide.
bool smoothing() {
    return (svGet(kStateQDiv) & 1) != 0;
}

// The face loop of a loop (the outline for a hole).
[[gnu::always_inline]] inline uint32_t faceOf(const Polyhedron* p, uint32_t loop) {
    // Loop numbers start at 1, which leaves 0 in outer free to mean that the loop is itself an
    // outline.
    const uint32_t o = meshLoops(p)[loop].outer;
    return o ? o : loop;
}

// The loop normals of the tables before a divide changes them, taken once
// for the many questions smoothing asks of each face.
struct CachedNormal {
    V3 normal;
    float length;
};
// Entries are indexed by loop number, entry 0 being unused. The polyhedron pointer is the key:
// questions about another polyhedron must not be answered from here.
struct NormalCache {
    const Polyhedron* p = nullptr;
    std::vector<CachedNormal> entries;
};
// The cache in force, or null. It points into a ScopedNormals on the stack, so it is valid only
// while that object lives.
NormalCache* gNormals = nullptr;

struct ScopedNormals {
    NormalCache cache;
    NormalCache* saved;
    explicit ScopedNormals(const Polyhedron* p) : saved(gNormals) {
        // A scope nested inside one for the same polyhedron takes over the existing cache and
        // fills nothing. quadDivideObject opens such an outer scope and quadDivideFaces a second
        // one when smoothing. The destructor then restores the pointer that was already in force.
        if (saved && saved->p == p) return;
        cache.p = p;
        cache.entries.assign(p->mesh.loopCount + 1, CachedNormal{V3{0, 0, 0}, 0});
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            // Loops without a half-edge keep a zero normal of length 0, which the length tests of
            // the callers treat as a face without area.
            if (meshLoops(p)[l].first == kMeshNone) continue;
            float n[3];
            cache.entries[l].length = meshLoopNormal(p, l, n, nullptr);
            cache.entries[l].normal = {n[0], n[1], n[2]};
        }
        gNormals = &cache;
    }
    ~ScopedNormals() { gNormals = saved; }
    ScopedNormals(const ScopedNormals&) = delete;
    ScopedNormals& operator=(const ScopedNormals&) = delete;
};

// The loop normals as loopNormal below gives them, with the cache looked
// up once for a run of questions.
struct NormalSource {
    const Polyhedron* p;
    const CachedNormal* entries = nullptr;
    size_t count = 0;
    // Takes a raw pointer into the cache's vector, so the source must not outlive the
    // ScopedNormals it was made under. Without a cache for this polyhedron count stays 0 and each
    // question is computed.
    explicit NormalSource(const Polyhedron* poly) : p(poly) {
        if (const NormalCache* c = gNormals; c && c->p == p) entries = c->entries.data(), count = c->entries.size();
    }
    [[gnu::always_inline]] V3 operator()(uint32_t loop, float* length = nullptr) const {
        // Loops numbered past the cache, such as those a divide has just made, are computed from
        // the current tables. A cached loop keeps answering with its normal from before the
        // divide, even after it has been cut.
        if (loop < count) {
            if (length) *length = entries[loop].length;
            return entries[loop].normal;
        }
        float n[3];
        const float l = meshLoopNormal(p, loop, n, nullptr);
        if (length) *length = l;
        return {n[0], n[1], n[2]};
    }
};

[[gnu::always_inline]] inline V3 loopNormal(const Polyhedron* p, uint32_t loop, float* length = nullptr) {
    return NormalSource(p)(loop, length);
}

// The angle test of smoothing; a hair of slack so that right angles pass
// at 90 degrees whatever the rounding of the normals.
bool withinAngle(float d, double c) {
    // d is the dot product of two unit vectors and c a cosine, so a larger d means a smaller
    // angle. With c = 0 for 90 degrees, a dot of -0.0000005 from rounding still passes and
    // -0.000002 does not.
    return static_cast<double>(d) >= c - 1e-6;
}

[[gnu::always_inline]] inline uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

// Calls fn for each half-edge of one closed loop, starting at its first. The loop must have a
// half-edge. The table pointer is taken once, so fn must not grow the tables or relink the loop.
template <class F>
void forLoop(const Polyhedron* p, uint32_t loop, F fn) {
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t first = meshLoops(p)[loop].first;
    uint32_t h = first;
    do {
        fn(h);
        h = he[h].next;
    } while (h != first);
}

}  // namespace

// Each side of the box is widened by 1e-6, so a point exactly on a face counts as inside. The test
// is written as a negation, so a coordinate that is not a number fails it.
bool pointInBox6(const float* q, const BBox6* b) {
    for (int k = 0; k < 3; ++k)
        if (!(q[k] > b->min[k] - 1e-6f && q[k] < b->max[k] + 1e-6f)) return false;
    return true;
}

// A mask value of 0 means the vertex is reached; other values mean it is not. One such corner is
// enough. The mask is indexed without a bounds check, so it must cover every vertex of the loop.
bool loopTouchesMask(const Polyhedron* p, const uint8_t* mask, uint32_t loop) {
    bool touches = false;
    forLoop(p, loop, [&](uint32_t h) {
        if (mask[meshHalfEdges(p)[h].origin] == 0) touches = true;
    });
    return touches;
}

// Sums the normals of the faces round a vertex that lie within SmoothAngle of direction. With top
// set, out receives the unit sum; otherwise the raw sum is added to what out holds. The return
// value is the length of the sum before scaling, so 0 tells the caller that no face counted. A
// null state admits all faces; otherwise those with a negative state are left out.
float quadVertexNormal(Polyhedron* p, uint32_t vertex, float* out, const float* direction,
                       const int32_t* state, int32_t top) {
    const double c = smoothCosine(1.0);
    const HalfEdge* he = meshHalfEdges(p);
    const V3 dir{direction[0], direction[1], direction[2]};
    V3 sum{0, 0, 0};
    // Cleared before the early return below, so a vertex with no half-edges yields a zero normal
    // and not stale values.
    if (top) out[0] = out[1] = out[2] = 0;
    const uint32_t start = meshVertexLinks(p)[vertex];
    if (start == kMeshNone) return 0;
    uint32_t h = start;
    uint32_t guard = 0;
    do {
        const uint32_t other = he[he[h].next].origin;
        const V3 d = sub(at(p, other), at(p, vertex));
        // A neighbour at most 1e-6 away: every component within it first.
        const bool near = std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f;
        // A neighbour on the same spot is a duplicate of this vertex, so the faces round it count
        // too. The inner call passes top = 0, which adds raw sums and does not look for further
        // neighbours, so two coincident vertices cannot call each other without end.
        if (top && near && len(d) < 1e-6f) {
            float extra[3] = {0, 0, 0};
            (void)quadVertexNormal(p, other, extra, direction, state, 0);
            sum = add(sum, {extra[0], extra[1], extra[2]});
        }
        const uint32_t f = faceOf(p, he[h].loop);
        float l = 0;
        const V3 n = loopNormal(p, f, &l);
        if ((!state || state[f] >= 0) && l >= 1e-6f && withinAngle(dot(n, dir), c)) sum = add(sum, n);
        // The previous half-edge ends at this vertex, so its twin leaves it: that is the step to
        // the next face round the vertex. The guard bounds the walk if the ring never returns to
        // its start.
        h = twinOf(p, he[h].prev);
    } while (h != kMeshNone && h != start && ++guard < 100000);
    if (!top) {
        out[0] += sum.x, out[1] += sum.y, out[2] += sum.z;
        return len(sum);
    }
    const float l = len(sum);
    const V3 u = unit(sum);
    out[0] = u.x, out[1] = u.y, out[2] = u.z;
    return l;
}

// Works out the centre vertex for one face: position, texture coordinates and colour. It returns
// 0, or kQuadRefused when the face cannot be divided, in which case the outputs are not written.
// The position is the average of the corners, moved along the face normal when smoothing is on.
// The group, box and mark tests each apply only when the caller passes the arguments for them.
uint32_t quadFaceCentre(Polyhedron* p, VertexGroup* group, uint32_t loop, float* centreOut,
                        float* uvOut, uint8_t* colourOut, const Mx34* matrix, const BBox6* box,
                        const uint8_t* marks) {
    const HalfEdge* he = meshHalfEdges(p);
    // The corners; most faces fit the fixed room.
    uint32_t room[16];
    std::vector<uint32_t> more;
    uint32_t* corners = room;
    size_t n = 0;
    forLoop(p, loop, [&](uint32_t h) {
        if (n == 16) {
            // On the 17th corner the first sixteen move to the vector. A null corners marks the
            // switch, and the pointer is set again only after the walk because the vector may move
            // while it grows.
            more.assign(room, room + 16);
            corners = nullptr;
        }
        if (corners)
            corners[n] = h;
        else
            more.push_back(h);
        ++n;
    });
    if (!corners) corners = more.data();
    if (n < 3) return kQuadRefused;
    // With a group, the face must lie within one group: the owner of its
    // first corner.
    PeditRecord* rec = group ? peditFindRecord(p) : nullptr;
    // group only switches the ownership tests on; its contents are not read here. What the corners
    // must agree on is the owner of the first corner, looked up in the polyhedron's own record.
    if (group && !rec) return kQuadRefused;
    auto ownerOf = [&](uint32_t v) -> VertexGroup* {
        return v < rec->vertexArrayLength ? rec->owners[v] : nullptr;
    };
    VertexGroup* owner = rec ? ownerOf(he[corners[0]].origin) : nullptr;
    // With marks given, a face whose first corner has no owner is refused, and so is one in a
    // group that touches itself. quadDivideFaces leaves that kind of group out of its walk in a
    // plain divide as well.
    if (marks && group && (!owner || (owner->kind & kVgroupTouchesItself))) return kQuadRefused;
    V3 sum{0, 0, 0};
    float su = 0, sv = 0;
    uint32_t rgba[4] = {0, 0, 0, 0}, coloured = 0;
    auto addCorner = [&](uint32_t h) {
        sum = add(sum, at(p, he[h].origin));
        if (p->uvs) {
            su += p->uvs[2 * size_t{he[h].uv}];
            sv += p->uvs[2 * size_t{he[h].uv} + 1];
        }
        // Alpha 0 means the corner carries no colour and is left out of the average. Two corners
        // of red 255 beside two uncoloured ones give 510 / 2 = 255, not 127.
        if (he[h].alpha) {
            rgba[0] += he[h].red, rgba[1] += he[h].green, rgba[2] += he[h].blue,
                rgba[3] += he[h].alpha;
            ++coloured;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const uint32_t h = corners[i];
        const uint32_t v = he[h].origin;
        if (matrix && box) {
            float w[3];
            mxTransformPoint3f(p->vertices + 3 * size_t{v}, w, matrix);
            if (!pointInBox6(w, box)) return kQuadRefused;
        }
        if (marks && marks[v] == kMarkFree) return kQuadRefused;
        if (group && ownerOf(v) != owner) return kQuadRefused;
        addCorner(h);
    }
    if (owner && (owner->kind & kVgroupFaceSet)) {
        // Owning all the corners is not enough for a face set: a face can be ringed by the set's
        // vertices without belonging to it, so the face list decides.
        bool listed = false;
        for (uint32_t i = 0; i < owner->faceCount && !listed; ++i) listed = owner->faces[i] == loop;
        if (!listed) return kQuadRefused;
    }
    float k = static_cast<float>(n);
    uint32_t sharp = kMeshNone;
    if (n == 3) {
        // A triangle is treated as a quadrangle whose sharpest corner counts twice. The smallest
        // dot of incoming and outgoing edge marks the sharpest turn. For corners (0,0), (3,0) and
        // (0,1) that is (3,0), so the centre is ((0+3+0+3)/4, (0+0+1+0)/4) = (1.5, 0.25).
        // Position, texture coordinates and colour are all weighted this way.
        float best = 2.0f;
        for (size_t i = 0; i < 3; ++i) {
            const V3 q = at(p, he[corners[i]].origin);
            const V3 din = sub(q, at(p, he[corners[(i + 2) % 3]].origin));
            const V3 dout = sub(at(p, he[corners[(i + 1) % 3]].origin), q);
            // Edges this short have no usable direction for the corner test, so the triangle is
            // refused.
            if (len(din) < 1e-6f || len(dout) < 1e-6f) return kQuadRefused;
            const float d = dot(unit(din), unit(dout));
            if (d < best) best = d, sharp = corners[i];
        }
        addCorner(sharp);
        k = 4;
    }
    V3 centre = mul(sum, 1.0f / k);
    if (smoothing()) {
        // The vector w halves the angle between the two face normals, so it is compared with the
        // cosine of half the SmoothAngle. Two faces at 90 degrees give a dot of 0.7071, which just
        // passes when the angle is 90.
        const double c = smoothCosine(0.5);
        const double least = c - 1e-6;  // withinAngle's bound
        const NormalSource normalOf(p);
        const V3 nrm = normalOf(loop);
        float acc = 0;
        int32_t contributions = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t h = corners[i];
            const uint32_t other = faceOf(p, he[twinOf(p, h)].loop);
            // A face that meets itself across an edge has no neighbour there to smooth towards, so
            // it is refused.
            if (other == loop) return kQuadRefused;
            float l = 0;
            const V3 nb = normalOf(other, &l);
            if (l < 1e-6f) continue;
            const V3 w = add(nrm, nb);
            const float lw = len(w);
            if (lw < 1e-6f || !(static_cast<double>(dot(mul(w, 1.0f / lw), nb)) >= least)) continue;
            const V3 a = at(p, he[h].origin), b = at(p, he[he[h].next].origin);
            const V3 ed = unit(sub(b, a));
            const float r = len(sub(mul(add(a, b), 0.5f), centre));
            if (r < 1e-6f) continue;
            // cross(nrm, ed) lies in the face plane at right angles to the edge, so the term
            // depends on how far the neighbour is tilted, weighted by the distance from the centre
            // to the edge. A coplanar neighbour adds 0 but still counts as a contribution, which
            // is why flat surroundings do not cause a refusal.
            acc += r * dot(cross(nrm, ed), w);
            ++contributions;
        }
        if (sharp != kMeshNone) {
            // The doubled corner: the faces around it.
            const uint32_t v = he[sharp].origin;
            // The doubled corner acts as a fourth edge of no length. The averaged normal round
            // that vertex takes the place of a neighbour face's normal.
            float around[3];
            const float nv[3] = {nrm.x, nrm.y, nrm.z};
            const float l = quadVertexNormal(p, v, around, nv, nullptr, 1);
            const V3 w = add(nrm, V3{around[0], around[1], around[2]});
            if (l >= 1e-6f && len(w) >= 1e-6f && withinAngle(dot(unit(w), V3{around[0], around[1], around[2]}), c)) {
                acc += dot(sub(at(p, v), centre), w);
                ++contributions;
            }
        }
        // Every neighbour is missing an area or bends away by more than the SmoothAngle. Under
        // smoothing such a face stays whole; for example, a cube's faces are refused at an angle
        // of 60.
        if (!contributions) return kQuadRefused;
        // For four corners the factor is 4/16, the plain average of four terms. With six corners
        // it is 4/36, so the move per term gets smaller as the face gets more edges.
        centre = add(centre, mul(nrm, acc * 4.0f / (k * k)));
    }
    centreOut[0] = centre.x, centreOut[1] = centre.y, centreOut[2] = centre.z;
    uvOut[0] = su / k, uvOut[1] = sv / k;
    if (coloured)
        for (int i = 0; i < 4; ++i) colourOut[i] = static_cast<uint8_t>(rgba[i] / coloured);
    else
        std::memset(colourOut, 0, 4);
    return 0;
}

// Divides the faces whose state is kQuadToDivide: each edge beside one is split once and its
// midpoint joined to the face centres. Returns 1 on success, also with nothing to do, and 0 after
// rolling everything back. The caller must have taken the mesh and group snapshots first, since
// the rollback relies on them. On success state holds the centre's vertex number for each divided
// face.
int32_t quadDivideFaces(Polyhedron* p, PeditRecord* rec, int32_t dynamic, int32_t* state,
                        float* centres, float* uvs, uint8_t* colours, uint32_t count) {
    HalfEdge* he = meshHalfEdges(p);
    const uint32_t edgeCount = p->mesh.edgeCount;
    auto stateOf = [&](uint32_t loop) { return loop < count ? state[loop] : kQuadKept; };
    auto divided = [&](uint32_t h) { return stateOf(he[h].loop) >= 0; };
    // inner counts edges with divided faces on both sides, border those with one. They size all
    // the tables ahead of the cutting. A whole cube has 12 inner edges, no border and 6 faces,
    // giving 8 + 12 + 6 = 26 vertices, 12 + 36 = 48 edges and 6 + 24 - 6 = 24 faces.
    uint32_t inner = 0, border = 0, faces = 0;
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const MeshEdge& ed = meshEdges(p)[e];
        if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) continue;
        const int d = (divided(ed.half[0]) ? 1 : 0) + (divided(ed.half[1]) ? 1 : 0);
        if (d == 2) ++inner;
        if (d == 1) ++border;
    }
    for (uint32_t l = 1; l < count && l <= p->mesh.loopCount; ++l)
        if (state[l] == kQuadToDivide) ++faces;
    if (!faces) return 1;
    const uint32_t splits = inner + border;
    const uint32_t oldStrips = p->edgeStripLength;
    // A split writes at most four entries of its own: centre, midpoint, centre and an end mark.
    // The remaining room is for the old strips with the midpoints put into them.
    const uint32_t stripCap = 6 * splits + oldStrips + 1;
    const uint32_t firstNew = p->vertexCount;
    CutSplitRecord* table = nullptr;
    int32_t* strips = nullptr;
    const bool smooth = smoothing();
    std::vector<V3> shift;
    // The groups walked first, their edges, and what the divide adds to
    // each group's lists (installed once every edge is divided).
    std::vector<VertexGroup*> walked;
    std::vector<uint8_t> groupEdge;
    if (rec) {
        groupEdge.assign(edgeCount, 0);
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
            // A dynamic divide walks every group. A plain one leaves out other kinds and
            // self-touching groups, whose edges are then split in the general pass unless a walked
            // group lists them too.
            if (!dynamic && (!(g->kind & kWalkedKinds) || (g->kind & kVgroupTouchesItself))) continue;
            walked.push_back(g);
            for (uint32_t i = 0; i < g->edgeCount; ++i)
                if (g->edges[i] < edgeCount) groupEdge[g->edges[i]] = 1;
        }
    }
    // There is an entry for every group, walked or not, because a new vertex can join whichever
    // group owns the vertices beside it.
    std::vector<GroupLists> lists;
    if (rec)
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            lists.push_back(GroupLists{g, {}, {}, {}, false});
    auto listsOf = [&](VertexGroup* g) -> GroupLists* {
        for (GroupLists& l : lists)
            if (l.group == g) return &l;
        return nullptr;
    };
    // The single way out on failure. The marks and owners of the new vertices are cleared while
    // p->vertexCount still includes them, so this must come before meshRollback. It may only be
    // used while strips is still owned here, that is, before it is handed to the polyhedron.
    auto fail = [&]() {
        memFree(table);
        memFree(strips);
        if (rec) {
            for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) vgroupRollback(rec, g);
            for (uint32_t v = firstNew; v < p->vertexCount && v < rec->vertexArrayLength; ++v) {
                rec->marks[v] = kMarkFree;
                rec->owners[v] = nullptr;
            }
        }
        meshRollback(p);
        return 0;
    };
    if (!meshGrowVertices(rec, p, p->mesh.vertexLinkCount + splits + faces,
                          p->uvCount + faces + 2 * splits) ||
        !meshGrowEdges(p, edgeCount + 3 * inner + 2 * border) ||
        !meshGrowFaces(p, p->mesh.loopCount + 2 * inner + border - faces))
        return fail();
    // Every record is written before it is read (the table is read up to
    // the splits made), so it is not cleared first.
    table = static_cast<CutSplitRecord*>(memAlloc((splits + 1) * sizeof(CutSplitRecord)));
    strips = static_cast<int32_t*>(memAlloc(stripCap * sizeof(int32_t)));
    if (!table || !strips) return fail();
    // Growing may have moved the table. The lambdas capture he by reference, so refreshing it here
    // and after each later table change keeps them on the current one.
    he = meshHalfEdges(p);
    // Smoothing moves centres off the face plane, and a dynamic divide works on bent faces. Tests
    // in the plane of the face would not fit there, so both cases pass a null normal, which turns
    // the tests off.
    const int32_t noGeometry = (dynamic || smooth) ? 1 : 0;
    // The corner tests of the new edges look along each divided face's
    // normal, taken once before the face is cut.
    std::vector<float> faceNormals;
    if (!noGeometry) {
        faceNormals.assign(3 * size_t{count}, 0.0f);
        for (uint32_t l = 1; l < count && l <= p->mesh.loopCount; ++l)
            if (state[l] == kQuadToDivide) {
                const V3 n = loopNormal(p, l);
                faceNormals[3 * size_t{l}] = n.x;
                faceNormals[3 * size_t{l} + 1] = n.y;
                faceNormals[3 * size_t{l} + 2] = n.z;
            }
    }
    // Counted once for each divide that gets this far; a call with no face to divide has already
    // returned.
    if (MeshEditRecord* r = meshEditRecFirst(p)) ++r->passCount;
    // Faces split off a divided face keep its state through their origin;
    // each piece of a divided face holds the centre once, and its centre
    // half-edge is kept beside the origin (kMeshNone until known).
    struct Piece {
        uint32_t origin;
        uint32_t centre;
    };
    std::vector<Piece> pieces(p->mesh.loopCount + 2 * inner + border + 2);
    for (uint32_t l = 0; l < pieces.size(); ++l) pieces[l] = {l, kMeshNone};
    // Loops made by the divide have numbers beyond state, where stateOf would answer kQuadKept.
    // Going through the origin gives them the state of the face they were cut from.
    auto faceState = [&](uint32_t loop) { return stateOf(pieces[loop].origin); };
    if (smooth) {
        const ScopedNormals normals(p);
        const NormalSource normalOf(p);
        // The offsets are worked out for all edges before the first one is split, so no edge sees
        // a midpoint or centre made for another.
        shift.assign(edgeCount, V3{0, 0, 0});
        // Each end's smoothing normal sums, in the order quadVertexNormal
        // walks them, the normals of the faces round the vertex that count;
        // the walk is made once per vertex and kept. A vertex with a
        // neighbour on top of it goes through quadVertexNormal itself.
        const double cosine = smoothCosine(1.0);
        const double least = cosine - 1e-6;  // withinAngle's bound
        constexpr uint32_t kIrregular = 0xFFFFFFFF;
        // ringAt holds the start in ringNormals plus one, so 0 can mean not walked yet. Offsets
        // are kept, not pointers, because the vector may move as it grows. Only tests that do not
        // depend on direction are settled in the ring; the angle test is repeated for each edge.
        std::vector<uint32_t> ringAt(p->mesh.vertexLinkCount, 0),
            ringLength(p->mesh.vertexLinkCount, 0);
        std::vector<V3> ringNormals;
        ringNormals.reserve(4 * size_t{p->mesh.vertexLinkCount});
        auto ring = [&](uint32_t v) -> uint32_t {
            if (ringAt[v]) return ringAt[v];
            const uint32_t at0 = static_cast<uint32_t>(ringNormals.size()) + 1;
            const uint32_t start = meshVertexLinks(p)[v];
            uint32_t h = start, guard = 0;
            bool irregular = false;
            while (h != kMeshNone) {
                const V3 d = sub(at(p, he[he[h].next].origin), at(p, v));
                if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f &&
                    len(d) < 1e-6f)
                    irregular = true;
                const uint32_t f = faceOf(p, he[h].loop);
                float l = 0;
                const V3 n = normalOf(f, &l);
                if (state[f] >= 0 && l >= 1e-6f) ringNormals.push_back(n);
                h = twinOf(p, he[h].prev);
                if (h == start || ++guard >= 100000) break;
            }
            ringAt[v] = irregular ? kIrregular : at0;
            ringLength[v] = static_cast<uint32_t>(ringNormals.size() + 1 - at0);
            return ringAt[v];
        };
        auto vertexNormal = [&](uint32_t v, V3 dir) -> V3 {
            const uint32_t r = ring(v);
            if (r == kIrregular) {
                float out[3];
                const float dd[3] = {dir.x, dir.y, dir.z};
                (void)quadVertexNormal(p, v, out, dd, state, 1);
                return {out[0], out[1], out[2]};
            }
            V3 sum{0, 0, 0};
            const V3* q = ringNormals.data() + (r - 1);
            for (uint32_t i = 0, k = ringLength[v]; i < k; ++i)
                if (static_cast<double>(dot(q[i], dir)) >= least) sum = add(sum, q[i]);
            return unit(sum);
        };
        for (uint32_t e = 0; e < edgeCount; ++e) {
            // Edges of the walked groups get no offset: they are split at the plain midpoint, so a
            // group's border keeps its shape.
            if (rec && groupEdge[e]) continue;
            const MeshEdge ed = meshEdges(p)[e];
            if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) continue;
            const uint32_t la = faceOf(p, he[ed.half[0]].loop), lb = faceOf(p, he[ed.half[1]].loop);
            const int32_t sa = stateOf(la), sb = stateOf(lb);
            if (sa < 0 && sb < 0) continue;
            const V3 a = at(p, he[ed.half[0]].origin), b = at(p, he[ed.half[1]].origin);
            V3 d = sub(b, a);
            const float s = len(d) / 4;
            d = unit(d);
            const V3 nA = normalOf(la), nB = normalOf(lb);
            // Beside a kept face the direction lies in that face's plane at right angles to the
            // edge, so the moved midpoint leaves the kept face flat. Otherwise it is the middle of
            // the two face normals.
            V3 D = sa == kQuadKept ? cross(nA, d) : sb == kQuadKept ? cross(d, nB) : add(nA, nB);
            D = unit(D);
            V3 Nb = vertexNormal(he[ed.half[1]].origin, D);
            V3 Na = vertexNormal(he[ed.half[0]].origin, D);
            const V3 M = unit(add(Na, Nb));
            Nb = unit(add(Nb, M));
            Na = unit(add(Na, M));
            // Changed only after the end normals have been chosen, since those were selected by
            // their angle to the first D.
            if (sa == kQuadExcluded || sb == kQuadExcluded) D = M;
            // The offset grows with how far the end normals lean apart along the edge. For an edge
            // of length 4, s is 1; if the blended normals have -0.5 and 0.5 along d, the midpoint
            // moves 1 * (0.5 + 0.5) = 1 along D. Parallel end normals give 0.
            shift[e] = mul(D, s * (dot(d, Nb) - dot(d, Na)));
        }
    }
    int32_t* out = strips;
    uint32_t made = 0;
    // The split table's links to earlier records with the same ends, kept
    // per vertex so that a large divide does not search the table.
    std::vector<uint32_t> newestA(p->mesh.vertexLinkCount, 0), newestB(p->mesh.vertexLinkCount, 0);
    // In a dynamic divide new centres and midpoints outside the walked edges stay free of any
    // group. A plain divide makes them interior vertices of the owning group.
    const uint8_t addedMark = dynamic ? kMarkFree : kMarkInterior;
    // Splits edge e at its midpoint (moved by by) and joins the midpoint to
    // the centres of its faces that are divided. The midpoint gets midMark
    // and midGroup, and joins midGroup's list when its mark is interior; a
    // new centre the same with centreGroup.
    auto divideEdge = [&](uint32_t e, V3 by, VertexGroup* midGroup, uint8_t midMark,
                          VertexGroup* centreGroup, uint32_t* mOut, uint32_t* neOut) {
        // A copy, not a reference, because the split changes this entry and may leave a reference
        // stale. The half-edge numbers in it are still used for the legs afterwards.
        const MeshEdge ed = meshEdges(p)[e];
        const uint32_t a = he[ed.half[0]].origin, b = he[ed.half[1]].origin;
        const V3 ends[2] = {at(p, a), at(p, b)};
        const V3 mid = add(mul(add(ends[0], ends[1]), 0.5f), by);
        const float pos[3] = {mid.x, mid.y, mid.z};
        uint32_t m = kMeshNone, ne = kMeshNone;
        if (!meshSplitEdge(p, &m, &ne, e, pos, 0.5f)) return false;
        he = meshHalfEdges(p);
        *mOut = m, *neOut = ne;
        table[made] = {a, b, m, newestA[a], newestB[b]};
        newestA[a] = newestB[b] = ++made;
        auto mark = [&](uint32_t v, VertexGroup* g, uint8_t k) {
            if (!rec) return;
            rec->marks[v] = g ? k : kMarkFree;
            rec->owners[v] = k == kMarkFree ? nullptr : g;
            // Only interior vertices are queued. A held midpoint on a group's own edge is placed
            // in the list by the group walk, and queuing it as well would list it twice.
            if (GroupLists* l = g && k == kMarkInterior ? listsOf(g) : nullptr) l->added.push_back(v);
        };
        mark(m, midGroup, midMark);
        // The half-edges leaving the midpoint: the old first half, which now
        // starts there, and the new edge's half in the other face. With the
        // two faces apart each leg is the midpoint's only half-edge in its
        // loop, the one the search round the midpoint would find; it gets
        // the search's tests.
        const uint32_t legs[2] = {ed.half[0], meshEdges(p)[ne].half[1]};
        const bool apart = he[legs[0]].loop != he[legs[1]].loop;
        // A spur's tip (the half-edge before h is its twin: both on one
        // edge) holds every direction.
        auto legHolds = [&](uint32_t h, const float* far, const float* normal) {
            const uint32_t before = he[h].prev;
            return !normal || (before != h && he[before].edge == he[h].edge) ||
                   meshCornerContainsPoint(p, far, h, normal);
        };
        // A leg's corner runs from the midpoint on to one end of the split
        // edge and back to the other (the first leg on to b, the second on
        // to a), so with the faces apart the corner test takes the three
        // positions at hand. An end on the midpoint's place (the test then
        // passes over it) goes through the walking test.
        auto legCornerHolds = [&](int side, const float* far, const float* normal) {
            if (!normal) return true;
            const V3 on = ends[1 - side], back = ends[side];
            const bool onMid = on.x == mid.x && on.y == mid.y && on.z == mid.z;
            const bool backMid = back.x == mid.x && back.y == mid.y && back.z == mid.z;
            if (onMid || backMid) return meshCornerContainsPoint(p, far, legs[side], normal) != 0;
            const float pa[3] = {on.x, on.y, on.z}, pb[3] = {back.x, back.y, back.z};
            return meshCornerHolds(pos, pa, pb, far, normal) != 0;
        };
        int32_t line[3];
        int32_t lineCount = 0;
        // The first edge of a face creates the centre and hangs it on a spur, which makes no new
        // face. Each later edge joins its midpoint to that centre and cuts off one piece. A
        // quadrangle thus gives one spur and three cuts, four faces in all.
        for (int side = 0; side < 2; ++side) {
            const uint32_t h = legs[side];
            const uint32_t L = he[h].loop;
            // L may already be a piece of the divided face, so centre, normal and state are looked
            // up under the face it came from.
            const uint32_t o = pieces[L].origin;
            const int32_t s = stateOf(o);
            if (s < 0) continue;
            uint32_t edge = kMeshNone;
            const float* normal = noGeometry ? nullptr : &faceNormals[3 * size_t{o}];
            if (s == kQuadToDivide) {
                uint32_t c = kMeshNone;
                const float* centre = centres + 3 * size_t{o};
                const float* uv = p->uvs ? uvs + 2 * size_t{o} : nullptr;
                const uint8_t* colour = colours + 4 * size_t{o};
                if (apart) {
                    if (!legCornerHolds(side, centre, normal) ||
                        !meshMakeEdgeVertexFrom(p, &edge, &c, h, centre, uv, colour))
                        return false;
                } else if (!meshMakeEdgeVertexAlong(p, &edge, &c, m, L, centre, uv, colour, normal)) {
                    return false;
                }
                // From here on the face's state is its centre's vertex number, which sends the
                // next edges of this face into the other branch.
                state[o] = static_cast<int32_t>(c);
                pieces[L].centre = meshEdges(p)[edge].half[1];
                mark(c, centreGroup, addedMark);
            } else {
                uint32_t fresh = kMeshNone;
                const uint32_t c = static_cast<uint32_t>(s);
                if (apart) {
                    if (!legCornerHolds(side, p->vertices + 3 * size_t{c}, normal)) return false;
                    // The piece's centre half-edge is the one the search
                    // round the centre would find; without it the search is
                    // made.
                    uint32_t hc = pieces[L].centre;
                    // Checked before use: a kept half-edge is good only if it is still in this
                    // loop and still leaves the centre.
                    if (hc != kMeshNone && he[hc].loop == L && he[hc].origin == c) {
                        if (!legHolds(hc, p->vertices + 3 * size_t{m}, normal)) return false;
                    } else {
                        hc = meshFindOutgoing(p, c, m, L, normal);
                    }
                    if (hc == kMeshNone || !meshMakeEdgeFaceFrom(p, &edge, &fresh, hc, h)) return false;
                    pieces[L].centre = hc;
                } else if (!meshMakeEdgeFaceAlong(p, &edge, &fresh, L, c, m, 0, 0, normal)) {
                    return false;
                }
                // The new piece: the run from the midpoint to the centre,
                // closed by the new edge's half leaving the centre.
                if (fresh >= pieces.size()) {
                    const uint32_t was = static_cast<uint32_t>(pieces.size());
                    pieces.resize(fresh + 1);
                    for (uint32_t l = was; l < fresh; ++l) pieces[l] = {l, kMeshNone};
                }
                pieces[fresh] = {o, meshEdges(p)[edge].half[1]};
            }
            he = meshHalfEdges(p);
            line[lineCount++] = state[o];
        }
        // One strip for each split edge, closed by -2. With centres 20 and 21 and midpoint 14 it
        // is 20 14 21 -2; with one divided side it is 20 14 -2. Edges without a divided side do
        // not get here, because both callers ask nextToDivided first.
        if (lineCount == 2) {
            *out++ = line[0], *out++ = static_cast<int32_t>(m), *out++ = line[1];
        } else {
            *out++ = line[0], *out++ = static_cast<int32_t>(m);
        }
        *out++ = -2;
        return true;
    };
    auto nextToDivided = [&](uint32_t e) {
        const MeshEdge& ed = meshEdges(p)[e];
        if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) return false;
        return faceState(he[ed.half[0]].loop) >= 0 || faceState(he[ed.half[1]].loop) >= 0;
    };
    // The groups' edges first, in each group's order: both halves of a split
    // edge and its midpoint take the edge's place in the group's lists.
    std::vector<uint8_t> done(rec ? edgeCount : 0, 0);
    for (VertexGroup* g : walked) {
        GroupLists& L = *listsOf(g);
        L.replaced = true;
        // Vertex i goes with edge i, and either list may be longer. Take vertices 5 6 7 and edges
        // 10 11, with only edge 10 split, at midpoint 20 with new edge 30 on the side of vertex 5.
        // The lists become vertices 5 20 6 7 and edges 30 10 11. If edge 10 runs the other way,
        // its two parts are entered as 10 30.
        for (uint32_t i = 0; i < g->edgeCount; ++i) {
            const uint32_t e = g->edges[i];
            const bool hasVertex = i < g->vertexCount;
            if (hasVertex) L.vertices.push_back(g->vertices[i]);
            if (e >= edgeCount || done[e] || !nextToDivided(e)) {
                L.edges.push_back(e);
                continue;
            }
            done[e] = 1;
            // Read before the split, because afterwards the first half-edge starts at the
            // midpoint.
            const uint32_t a = he[meshEdges(p)[e].half[0]].origin;
            uint32_t m = kMeshNone, ne = kMeshNone;
            if (!divideEdge(e, V3{0, 0, 0}, rec->owners[a], kMarkHeld, g, &m, &ne)) return fail();
            // The new edge runs from a to the midpoint, the old one on to b.
            if (!hasVertex || g->vertices[i] == a)
                L.edges.insert(L.edges.end(), {ne, e});
            else
                L.edges.insert(L.edges.end(), {e, ne});
            L.vertices.push_back(m);
        }
        for (uint32_t i = g->edgeCount; i < g->vertexCount; ++i) L.vertices.push_back(g->vertices[i]);
    }
    // The bound is the edge count from before the divide. Split halves and spokes have higher
    // numbers and also lie beside divided faces, so going further would divide them again.
    for (uint32_t e = 0; e < edgeCount; ++e) {
        if (rec && groupEdge[e]) continue;
        if (!nextToDivided(e)) continue;
        VertexGroup* G = nullptr;
        if (rec) {
            const uint32_t b = he[meshEdges(p)[e].half[1]].origin;
            G = b < rec->vertexArrayLength ? rec->owners[b] : nullptr;
        }
        uint32_t m = kMeshNone, ne = kMeshNone;
        if (!divideEdge(e, smooth ? shift[e] : V3{0, 0, 0}, G, addedMark, G, &m, &ne)) return fail();
    }
    if (rec) {
        // The groups' new lists, then the splits in their draw lists.
        for (GroupLists& L : lists) {
            // A group that was neither walked nor given a vertex keeps its lists untouched.
            if (!L.replaced && L.added.empty()) continue;
            VertexGroup* g = L.group;
            if (!L.replaced) L.vertices.assign(g->vertices, g->vertices + g->vertexCount);
            L.vertices.insert(L.vertices.end(), L.added.begin(), L.added.end());
            auto* vb = static_cast<uint32_t*>(memAlloc((L.vertices.size() + 1) * sizeof(uint32_t)));
            auto* eb = L.replaced ? static_cast<uint32_t*>(memAlloc((L.edges.size() + 1) * sizeof(uint32_t)))
                                  : nullptr;
            // Both buffers are in hand before an old list is freed, so a failure leaves this group
            // with a complete pair of lists for the rollback.
            if (!vb || (L.replaced && !eb)) {
                memFree(vb);
                memFree(eb);
                return fail();
            }
            if (!L.vertices.empty())
                std::memcpy(vb, L.vertices.data(), L.vertices.size() * sizeof(uint32_t));
            memFree(g->vertices);
            g->vertices = vb;
            g->vertexCount = static_cast<uint32_t>(L.vertices.size());
            if (L.replaced) {
                if (!L.edges.empty())
                    std::memcpy(eb, L.edges.data(), L.edges.size() * sizeof(uint32_t));
                memFree(g->edges);
                g->edges = eb;
                g->edgeCount = static_cast<uint32_t>(L.edges.size());
            }
        }
        VertexGroup* last = peditLastGroup(rec);
        const uint32_t lines = static_cast<uint32_t>(out - strips);
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
            const bool taken = std::find(walked.begin(), walked.end(), g) != walked.end();
            // A plain divide puts the new spokes in front of the last group's draw list, so that
            // group's list is rewritten even when it was not walked.
            const bool front = !dynamic && g == last && lines;
            if (!(taken && g->drawList && g->drawLength && !(g->kind & kVgroupOwnPoints)) && !front)
                continue;
            const uint32_t cap = lines + 2 * g->drawLength + 2;
            auto* d = static_cast<int32_t*>(memAlloc(cap * sizeof(int32_t)));
            if (!d) return fail();
            int32_t* o = d;
            if (front) {
                std::memcpy(d, strips, lines * sizeof(int32_t));
                o += lines;
            }
            // The copied lines end in -2, so an empty list still needs an entry to close it. An
            // existing list brings its own end.
            if (!g->drawList || !g->drawLength) {
                *o++ = -1;
            } else if (taken && !(g->kind & kVgroupOwnPoints)) {
                o = cutStripsInsertSplits(table, made, o, cap - static_cast<uint32_t>(o - d),
                                          g->drawList, g->drawLength, false);
                if (!o) {
                    memFree(d);
                    return fail();
                }
            } else {
                // A list that was not walked, or that uses the group's own points, holds no mesh
                // vertices to split here and is copied as it stands.
                std::memcpy(o, g->drawList, g->drawLength * sizeof(int32_t));
                o += g->drawLength;
            }
            memFree(g->drawList);
            g->drawList = d;
            g->drawLength = static_cast<uint32_t>(o - d);
        }
        if (MeshEditRecord* r = meshEditRecFirst(p)) r->opBits |= kOpGroupLists;
    }
    int32_t* end = out;
    if (oldStrips && p->edgeStrips) {
        // Each edge of the table is an edge from before the divide, split
        // once: no record splits the piece of another.
        end = cutStripsInsertSplits(table, made, out, stripCap - static_cast<uint32_t>(out - strips),
                                    p->edgeStrips, oldStrips, false);
        if (!end) return fail();
    } else if (end > strips) {
        // With no old strips to follow, the last end mark -2 is turned into the final -1.
        end[-1] = -1;
    }
    // From here the polyhedron owns the strips. No failure exit may come after this point, since
    // fail would free them.
    memFree(p->edgeStrips);
    p->edgeStrips = strips;
    p->edgeStripLength = static_cast<uint32_t>(end - strips);
    memFree(table);
    return 1;
}

// Divides every suitable face of one polyhedron, without groups. Returns 0 also when no face was
// divided, and -1 on failure. The work sits in a block that is left by break, so the deformation
// suspended at the top is resumed on each path that suspended it.
int32_t quadDivideObject(Polyhedron* p, void* lattice) {
    if (nodeGetClassId(p) != kClassPolyhedron) return 0;
    deformSuspendTree(p);
    int32_t result = 0;
    const bool smooth = smoothing();
    do {
        if (meshBuild(p, 0) < 0) {
            result = -1;
            break;
        }
        MeshEditRecord* r = nullptr;
        if (meshEditRecAdd(p, &r) < 0) {
            result = -1;
            break;
        }
        r->vertexCount = p->vertexCount;
        r->edgeCount = p->mesh.edgeCount;
        r->passEdgeCount[0] = p->mesh.edgeCount;
        r->loopCount = p->mesh.loopCount;
        r->stripCount = p->edgeStripLength;
        r->uvCount = p->uvCount;
        const uint32_t count = p->mesh.loopCount + 1;
        std::vector<int32_t> state(count, kQuadKept);
        std::vector<float> centres(3 * size_t{count}), uvs(2 * size_t{count});
        std::vector<uint8_t> colours(4 * size_t{count});
        uint32_t todo = 0;
        // The normals asked for here, by smoothing and by the corner tests
        // of the new edges, taken once.
        const ScopedNormals normals(p);
        // The sculpting lattice's map: only faces it reaches are divided.
        const uint8_t* map = nullptr;
        if (lattice) {
            const DeformLink* link = deformFindLink(p, static_cast<Lattice*>(lattice));
            // The map is indexed by vertex number without further checks, so one that is shorter
            // than the vertex table is not used and all faces are then considered.
            if (link && link->marks && link->vertexCount >= p->vertexCount) map = link->marks;
        }
        for (uint32_t l = 1; l < count; ++l) {
            const MeshLoop& lp = meshLoops(p)[l];
            // Unused loops, holes and faces with holes stay kQuadKept: a single centre joined to
            // the outline cannot divide a face with a hole in it.
            if (lp.first == kMeshNone || lp.outer != 0 || lp.next != 0) continue;
            if (map && !loopTouchesMask(p, map, l)) continue;
            float length = 0;
            float n[3];
            const V3 nv = loopNormal(p, l, &length);
            n[0] = nv.x, n[1] = nv.y, n[2] = nv.z;
            if (length < 1e-5f) {
                // Excluded, not kept: a face without area has no plane for a midpoint to slide in,
                // so smoothing falls back on the end normals for the edges beside it.
                state[l] = kQuadExcluded;
                continue;
            }
            if (quadFaceCentre(p, nullptr, l, &centres[3 * size_t{l}], &uvs[2 * size_t{l}],
                               &colours[4 * size_t{l}], nullptr, nullptr, nullptr) == kQuadRefused)
                continue;
            // The average of the corners of a concave face can fall outside it, and such a face is
            // left whole. A smoothed centre is lifted off the plane, so the test does not apply to
            // it.
            if (!smooth && meshPointInLoop(p, &centres[3 * size_t{l}], l, n) != 1) continue;
            state[l] = kQuadToDivide;
            ++todo;
        }
        if (todo) {
            const uint32_t before = p->mesh.edgeCount;
            if (!quadDivideFaces(p, nullptr, 0, state.data(), centres.data(), uvs.data(),
                                 colours.data(), count)) {
                result = -1;
                break;
            }
            r->opBits |= kOpDivide;
            if (p->mesh.edgeCount != before) nodeNotifyChanged(p, 2);
        }
    } while (false);
    if (smooth) {
        // The positions may have moved, so the cached normals and box are marked stale first; only
        // then does the update work them out anew.
        p->head.flags &= ~(kNodeNormalsValid | kNodeBoxValid);
        (void)nodeUpdateDerived(p, 3);
    }
    deformResumeTree(p);
    return result;
}

namespace {

// The table snapshot every divide starts from.
MeshEditRecord* takeSnapshot(Polyhedron* p, uint32_t opBits) {
    MeshEditRecord* r = nullptr;
    if (meshEditRecAdd(p, &r) < 0) return nullptr;
    r->opBits = opBits;
    // These counts mark where the old tables end. Vertices numbered from vertexCount on, and loops
    // above loopCount, are the ones a divide adds, which is how extendFaceSets tells them apart.
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    return r;
}

// Each group's own snapshot of its lists; false (none kept) without memory.
bool snapshotGroups(PeditRecord* rec) {
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        MeshEditRecord* r = nullptr;
        if (vgroupEditRecAdd(g, &r) < 0) {
            // Frees only the snapshots of the groups before g, since g itself got none. The groups
            // therefore end up with a new snapshot each or with none.
            for (VertexGroup* h = peditFirstGroup(rec); h != g; h = peditNextGroup(h))
                listNodeFree(vgroupEditRecFirst(h));
            return false;
        }
        r->vertexCount = g->vertexCount;
        r->loopCount = g->loopCount;
        r->drawListLength = g->drawLength;
        r->mergedFaceCount = g->faceCount;
    }
    return true;
}

// Drops the snapshots a divide took when it leaves nothing to take back.
void dropSnapshots(Polyhedron* p, PeditRecord* rec) {
    // Frees the first record of each list, which is this divide's own only as long as nothing has
    // added another since. Each group must have got one from snapshotGroups.
    if (rec)
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            listNodeFree(vgroupEditRecFirst(g));
    listNodeFree(meshEditRecFirst(p));
}

// The face, its holes, and the loops a divide made of them, as a face list.
bool makeFaceSet(const Polyhedron* p, VertexGroup* g) {
    std::vector<uint32_t> loops;
    if (g->face && g->face <= p->mesh.loopCount) {
        loops.push_back(g->face);
        // Follows the chain of holes from the outline. The size test stops the walk if the chain
        // runs in a circle. A face number of 0 or beyond the table gives an empty list, which
        // still counts as success.
        for (uint32_t k = meshLoops(p)[g->face].next; k && k <= p->mesh.loopCount && loops.size() <= p->mesh.loopCount;
             k = meshLoops(p)[k].next)
            loops.push_back(k);
    }
    auto* list = static_cast<uint32_t*>(memAlloc((loops.size() + 1) * sizeof(uint32_t)));
    if (!list) return false;
    std::copy(loops.begin(), loops.end(), list);
    memFree(g->faces);
    g->faces = list;
    g->faceCount = static_cast<uint32_t>(loops.size());
    return true;
}

// After a divide of the selection: the loops that now belong to each face
// set join its face list. false without memory.
bool extendFaceSets(Polyhedron* p, PeditRecord* rec, const MeshEditRecord* snap) {
    const HalfEdge* he = meshHalfEdges(p);
    auto owner = [&](uint32_t v) { return v < rec->vertexArrayLength ? rec->owners[v] : nullptr; };
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!(g->kind & kVgroupFaceSet)) continue;
        std::vector<uint8_t> listed(p->mesh.loopCount + 1, 0);
        for (uint32_t i = 0; i < g->faceCount; ++i)
            if (g->faces[i] <= p->mesh.loopCount) listed[g->faces[i]] = 1;
        std::vector<uint32_t> add;
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            const uint32_t first = meshLoops(p)[l].first;
            if (first == kMeshNone || listed[l]) continue;
            // Loop numbers start at 1, so a number above the old count is a new loop. It was cut
            // from a divided face, and the owner of its first corner decides the set it joins.
            if (l > snap->loopCount) {
                if (owner(he[first].origin) == g) add.push_back(l);
                continue;
            }
            // One piece of a divided face keeps the old loop number. It is known by an edge
            // between two new vertices, midpoint to centre. With 8 old vertices, the piece 0 8 9
            // 11 has the edge 8-9. An undivided neighbour such as 0 8 1 2 3 has a midpoint only
            // between old corners and does not join.
            bool all = true, twoNew = false;
            uint32_t h = first;
            do {
                const uint32_t v = he[h].origin, w = he[he[h].next].origin;
                if (owner(v) != g) all = false;
                if (v >= snap->vertexCount && w >= snap->vertexCount) twoNew = true;
                h = he[h].next;
            } while (h != first && all);
            if (all && twoNew) add.push_back(l);
        }
        if (add.empty()) continue;
        auto* list = static_cast<uint32_t*>(
            memRealloc(g->faces, (size_t{g->faceCount} + add.size()) * sizeof(uint32_t)));
        // The group keeps its old list when this fails, and the caller then rolls the whole divide
        // back.
        if (!list) return false;
        std::copy(add.begin(), add.end(), list + g->faceCount);
        g->faces = list;
        g->faceCount += static_cast<uint32_t>(add.size());
    }
    return true;
}

}  // namespace

// Divides the faces that lie within one point-edit group. Returns 0 on success and also when there
// is nothing to divide; -1 means no usable record, an animated record, no tables, or a failed
// step. When it ends without a divide, the snapshots it took are dropped.
int32_t quadDivideSelection(Polyhedron* p) {
    if (nodeGetClassId(p) != kClassPolyhedron) return 0;
    PeditRecord* rec = peditFindRecord(p);
    if (!rec || animGetScript(rec)) return -1;
    if (!peditFirstGroup(rec)) return 0;
    if (!meshHasTables(p)) return -1;
    const bool smooth = smoothing();
    // A single-face group cannot describe the several faces a divide leaves, so it becomes a face
    // set first, or a cut region if the list cannot be made. The other kind bits are kept. This
    // has to precede snapshotGroups, which records the face count.
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if ((g->kind & kVgroupKindMask) != kVgroupFace) continue;
        const uint32_t flags = g->kind & ~kVgroupKindMask;
        if (makeFaceSet(p, g)) {
            g->kind = flags | kVgroupFaceSet;
            g->side = 1.0f;
        } else {
            g->kind = flags | kVgroupCutRegion;
        }
    }
    MeshEditRecord* r = takeSnapshot(p, 0);
    if (!r) return -1;
    if (!snapshotGroups(rec)) {
        listNodeFree(r);
        return -1;
    }
    const uint32_t count = p->mesh.loopCount + 1;
    std::vector<int32_t> state(count, kQuadKept);
    std::vector<float> centres(3 * size_t{count}), uvs(2 * size_t{count});
    std::vector<uint8_t> colours(4 * size_t{count});
    uint32_t todo = 0;
    {
        // The scope closes before the divide changes the tables. quadDivideFaces opens its own
        // cache when it needs one.
        std::optional<ScopedNormals> normals;
        if (smooth) normals.emplace(p);
        VertexGroup* check = peditLastGroup(rec);
        for (uint32_t l = 1; l < count; ++l) {
            const MeshLoop& lp = meshLoops(p)[l];
            if (lp.first == kMeshNone || lp.outer != 0 || lp.next != 0) continue;
            float length = 0;
            const V3 nv = loopNormal(p, l, &length);
            const float n[3] = {nv.x, nv.y, nv.z};
            if (length < 1e-5f) {
                state[l] = kQuadExcluded;
                continue;
            }
            if (quadFaceCentre(p, check, l, &centres[3 * size_t{l}], &uvs[2 * size_t{l}],
                               &colours[4 * size_t{l}], nullptr, nullptr, rec->marks) == kQuadRefused)
                continue;
            if (!smooth && meshPointInLoop(p, &centres[3 * size_t{l}], l, n) != 1) continue;
            state[l] = kQuadToDivide;
            ++todo;
        }
    }
    if (!todo) {
        dropSnapshots(p, rec);
        return 0;
    }
    if (!quadDivideFaces(p, rec, 0, state.data(), centres.data(), uvs.data(), colours.data(), count)) {
        // quadDivideFaces has already rolled back the tables and groups, so only the snapshots are
        // left to remove.
        dropSnapshots(p, rec);
        return -1;
    }
    if (!extendFaceSets(p, rec, r)) {
        // Here the divide itself succeeded, so groups and mesh must be rolled back before the
        // snapshots they are restored from are dropped.
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) vgroupRollback(rec, g);
        meshRollback(p);
        dropSnapshots(p, rec);
        return -1;
    }
    r->opBits |= kOpDivide;
    if (p->mesh.edgeCount != r->edgeCount) nodeNotifyChanged(p, 2);
    return 0;
}

// Divides faces that a move has bent, again and again until they are flat enough or the passes run
// out. Returns 0 when done or when nothing was bent, -1 when a divide failed and -2 when a
// snapshot could not be taken. A null rec means the polyhedron is not the one being point-edited.
int32_t subdivDynamicQuad(Polyhedron* p, PeditRecord* rec) {
    if (nodeGetClassId(p) != kClassPolyhedron || !meshHasTables(p)) return 0;
    const uint16_t epsilon = svGet(kStateDynamicDivideEpsilon);
    if (!epsilon) return 0;
    // The state is the reciprocal of the permitted distance from the plane: 100 allows 0.01. A
    // value of 0 has already returned and switches the function off.
    const float tolerance = 1.0f / static_cast<float>(epsilon);
    MeshEditRecord* r = takeSnapshot(p, kOpSubdivide);
    if (!r) return -2;
    if (rec && !snapshotGroups(rec)) {
        listNodeFree(r);
        return -2;
    }
    // The moved vertices: the point-edit marks, or the map of the surface
    // lattice that deforms the polyhedron.
    const uint8_t* marks = nullptr;
    uint32_t markCount = 0;
    if (rec) {
        marks = rec->marks, markCount = rec->vertexArrayLength;
    } else if (auto* link = static_cast<DeformLink*>(nodeFindChild(p, kClassDeformLinkOwn));
               link && link->lattice && (link->lattice->latticeFlags & kLatticeSurfacePatch)) {
        marks = link->marks, markCount = link->marks ? link->vertexCount : 0;
    }
    uint32_t count = p->mesh.loopCount + 1;
    std::vector<int32_t> state(count, kQuadExcluded);
    std::vector<uint8_t> candidate(count, 0);
    for (uint32_t l = 1; l < count; ++l) {
        const MeshLoop& lp = meshLoops(p)[l];
        // A triangle is flat however its corners move, so only faces with more than three edges
        // can become candidates.
        if (lp.first == kMeshNone || lp.outer != 0 || lp.next != 0 || meshLoopLength(p, l) <= 3) continue;
        float n[3];
        if (meshLoopNormal(p, l, n, nullptr) < 1e-5f) {
            state[l] = kQuadKept;
            continue;
        }
        candidate[l] = 1;
    }
    std::vector<float> centres, uvs;
    std::vector<uint8_t> colours;
    const HalfEdge* he = meshHalfEdges(p);
    for (uint32_t pass = 0; pass < 7; ++pass) {
        // The edge count before each pass, under the pass number. Entry 0 is compared at the end
        // to see whether anything was added.
        r->passEdgeCount[pass] = p->mesh.edgeCount;
        he = meshHalfEdges(p);
        uint32_t todo = 0;
        for (uint32_t l = 1; l < count; ++l) {
            if (!candidate[l]) continue;
            const uint32_t first = meshLoops(p)[l].first;
            // Later passes test the second corner of the loop. The first pass tests a moved corner
            // instead, if there are marks to find one, and passes over faces in which nothing
            // moved.
            uint32_t test = he[he[first].next].origin;
            if (pass == 0 && marks) {
                test = kMeshNone;
                uint32_t h = first;
                do {
                    const uint32_t v = he[h].origin;
                    if (v < markCount && marks[v] == 0) {
                        test = v;
                        break;
                    }
                    h = he[h].next;
                } while (h != first);
                if (test == kMeshNone) {
                    state[l] = kQuadExcluded;
                    continue;
                }
            }
            float n[3], c[3];
            bool bent = false;
            // The plane is taken from the loop without the tested corner, so that corner cannot
            // tilt it. With three corners at height 0 and the fourth at 0.02, the distance 0.02
            // exceeds a tolerance of 0.01 and the face is divided. If the rest has no usable
            // plane, the face counts as flat.
            if (meshLoopNormalSkipping(p, n, c, first, test, kMeshNone) >= 1e-5f) {
                const float* q = p->vertices + 3 * size_t{test};
                const float d = (q[0] - c[0]) * n[0] + (q[1] - c[1]) * n[1] + (q[2] - c[2]) * n[2];
                bent = std::fabs(d) >= tolerance;
            }
            state[l] = bent ? kQuadToDivide : kQuadKept;
            if (bent) ++todo;
        }
        if (!todo) {
            // Nothing was changed yet, so the snapshots go and no step is left to take back. In a
            // later pass the earlier divisions stand and only the loop ends.
            if (pass == 0) {
                dropSnapshots(p, rec);
                return 0;
            }
            break;
        }
        if (!rec) {
            // The divide works on the undeformed mesh; the store and links
            // take the new vertices after it.
            const DeformVertexStore* store = deformFindVertexStore(p);
            // This must follow the bend test, which reads the positions as they are, and precede
            // the centres, which are averaged from p->vertices. The store is used only when it
            // matches the vertex table in size.
            if (store && store->vertices && store->vertexCount == p->vertexCount)
                std::memcpy(p->vertices, store->vertices, size_t{p->vertexCount} * 3 * sizeof(float));
        }
        centres.assign(3 * size_t{count}, 0);
        uvs.assign(2 * size_t{count}, 0);
        colours.assign(4 * size_t{count}, 0);
        for (uint32_t l = 1; l < count; ++l)
            if (state[l] == kQuadToDivide &&
                quadFaceCentre(p, nullptr, l, &centres[3 * size_t{l}], &uvs[2 * size_t{l}],
                               &colours[4 * size_t{l}], nullptr, nullptr, nullptr) == kQuadRefused)
                state[l] = kQuadKept;
        const uint32_t before = p->mesh.loopCount;
        if (!quadDivideFaces(p, rec, 1, state.data(), centres.data(), uvs.data(), colours.data(), count)) {
            dropSnapshots(p, rec);
            return -1;
        }
        if (!rec) deformResizeVertexStore(p);
        // The divided faces and the quadrangles made of them are tested again.
        count = p->mesh.loopCount + 1;
        state.resize(count, kQuadKept);
        candidate.assign(count, 0);
        for (uint32_t l = 1; l < count; ++l) {
            if (meshLoops(p)[l].first == kMeshNone) continue;
            // Loops above the old count are new pieces. A state above 0 is a centre's vertex
            // number, left by quadDivideFaces in a face that was divided. Both go round again; the
            // marks are not asked a second time.
            if (l > before || state[l] > 0) {
                candidate[l] = 1;
                state[l] = kQuadToDivide;
            } else if (state[l] != kQuadExcluded) {
                state[l] = kQuadKept;
            }
        }
    }
    if (p->mesh.edgeCount != r->passEdgeCount[0]) nodeNotifyChanged(p, 2);
    return 0;
}

namespace {

struct DynamicWalk {
    PeditRecord* record;
};

int32_t dynamicVisit(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* w = static_cast<DynamicWalk*>(arg);
    auto* p = static_cast<Polyhedron*>(node);
    // The record is handed on only for its own polyhedron. Others in the tree are divided without
    // groups, using a surface lattice's map if they have one.
    return subdivDynamicQuad(p, w->record && w->record->polyh == p ? w->record : nullptr);
}

}  // namespace

int32_t subdivDynamicQuadTree(void* root, PeditRecord* record, int32_t showStatus) {
    if (showStatus) {
        cursorBeginWait();
        statusShowMessage(kStrSubdividingObject);
    }
    DynamicWalk w{record};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = dynamicVisit;
    req.argument = &w;
    req.mode = kWalkAll;
    const int32_t rc = treeWalk(root, &req);
    if (showStatus) {
        statusShowMessage(0);
        cursorEndWait();
    }
    return rc;
}

namespace {

// "Sculpt Surface": the object divide keeps to what the lattice reaches.
constexpr uint16_t kDeformSculptSurface = 0x4000;

// Shared by all visits of one walk. divided is set once any polyhedron was divided, and failed
// keeps the latest negative result.
struct DivideWalk {
    bool pointEditing;
    void* lattice;
    bool divided;
    int32_t failed;
};

int32_t divideVisit(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* w = static_cast<DivideWalk*>(arg);
    auto* p = static_cast<Polyhedron*>(node);
    // The first record is compared before and after. Being new is not enough: the object divide
    // leaves its snapshot even when no face was suitable, so the divide bit is tested as well.
    MeshEditRecord* before = meshHasTables(p) ? meshEditRecFirst(p) : nullptr;
    const int32_t rc = w->pointEditing ? quadDivideSelection(p) : quadDivideObject(p, w->lattice);
    if (rc < 0) w->failed = rc;
    MeshEditRecord* after = meshHasTables(p) ? meshEditRecFirst(p) : nullptr;
    if (after && after != before && (after->opBits & kOpDivide)) w->divided = true;
    // A failure is noted in the walk's argument and 0 is returned, so it is not reported to the
    // walker as a result.
    return 0;
}

}  // namespace

// Divides all polyhedra below an object as one undo step. The result is 0 or the last failure. A
// failure in one polyhedron does not undo the others, whose divisions still get their undo record.
int32_t subdivDivideObject(void* object) {
    if (!object) return 0;
    cursorBeginWait();
    statusShowMessage(kStrDividingObject);
    (void)polyhDropFaceSelTree(object);  // -1 only says there were none
    // Without this tool bit the lattice is null, and quadDivideObject then considers every face.
    void* lattice = (svGet(kStateDeformTool) & kDeformSculptSurface) ? deformGetActive(selGetCurrobj()) : nullptr;
    DivideWalk w{svGet(kStatePEditMode) != 0, lattice, false, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = divideVisit;
    req.argument = &w;
    req.mode = kWalkAll;
    (void)treeWalk(object, &req);
    if (w.divided) {
        MeshEditRecord step{};
        step.opBits = kOpDivide;
        if (const int32_t pushed = peditPushSelectionUndo(object, &step); pushed < 0) {
            // No room for the undo record: the divisions go back.
            (void)subdivUndoTree(object);
            w.failed = pushed;
        } else {
            if (!w.pointEditing) (void)meshRebuildFacesTree(object);
            viewsRedrawCurrent();
        }
    }
    statusShowMessage(0);
    cursorEndWait();
    return w.failed;
}
