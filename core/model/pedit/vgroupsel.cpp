// Face selections, floods, boundary sides and the frame of a vertex group;
// see vgroupsel.h. The path and region steps are in vgrouppath.cpp.
#include "core/model/pedit/vgroupsel.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// An edge stores its two half-edges, so the twin is the one that is not h.
uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Returns the length from before the division. A zero vector is left as it is, so callers can test
// for 0 and choose another direction.
float normalise(float* v) {
    const float l = std::sqrt(dot3(v, v));
    if (l > 0)
        for (int k = 0; k < 3; ++k) v[k] /= l;
    return l;
}

// Calls fn for the half-edges of a loop in next order; a loop without edges gives no call. The
// guard ends the walk after about halfEdgeCount steps if the next links never lead back to the
// first.
template <class F>
void forLoop(const Polyhedron* p, uint32_t loop, F fn) {
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t first = meshLoops(p)[loop].first;
    if (first == kMeshNone) return;
    uint32_t h = first, guard = 0;
    do {
        fn(h);
        h = he[h].next;
    } while (h != first && ++guard <= p->mesh.halfEdgeCount);
}

// The face's loops: the outline, then its holes.
std::vector<uint32_t> faceLoops(const Polyhedron* p, uint32_t face) {
    std::vector<uint32_t> out{face};
    const MeshLoop* lp = meshLoops(p);
    // Loop number 0 ends the chain. The size test stops a chain that runs in a circle.
    for (uint32_t k = lp[face].next; k != 0 && k <= p->mesh.loopCount && out.size() <= p->mesh.loopCount;
         k = lp[k].next)
        out.push_back(k);
    return out;
}

// An empty vector still gets a block of one element, so null means that memory ran out.
template <class T>
T* toBlock(const std::vector<T>& v) {
    T* b = static_cast<T*>(memAlloc((v.size() ? v.size() : 1) * sizeof(T)));
    if (b && !v.empty()) std::memcpy(b, v.data(), v.size() * sizeof(T));
    return b;
}

// Installs new lists into the group (old ones freed); false without memory.
bool install(VertexGroup* g, const std::vector<uint32_t>& verts, const std::vector<uint32_t>& edges,
             const std::vector<int32_t>& draw) {
    // All three copies are made before the old lists are cleared, so on false the group is
    // unchanged and the caller has just the marks to put back.
    uint32_t* vb = toBlock(verts);
    uint32_t* eb = toBlock(edges);
    int32_t* db = toBlock(draw);
    if (!vb || !eb || !db) {
        memFree(vb);
        memFree(eb);
        memFree(db);
        return false;
    }
    vgroupClearLists(g);
    g->vertices = vb;
    g->vertexCount = static_cast<uint32_t>(verts.size());
    g->edges = eb;
    g->edgeCount = static_cast<uint32_t>(edges.size());
    g->drawList = db;
    g->drawLength = static_cast<uint32_t>(draw.size());
    return true;
}

// Turns the former end of the list into a separator and leaves a trailing -2, which endList then
// makes the -1 that ends the list.
void appendPoints(std::vector<int32_t>& draw, const std::vector<uint32_t>& verts) {
    if (!draw.empty()) draw.back() = -2;
    for (uint32_t v : verts) draw.insert(draw.end(), {static_cast<int32_t>(v), -2});
}

void endList(std::vector<int32_t>& draw) {
    if (draw.empty())
        draw.push_back(-1);
    else
        draw.back() = -1;
}
}  // namespace

// Appends the group's vertices as one-point runs to a strip list that is being written. out must
// have an entry before it, since that one is turned into a separator. Three vertices need room for
// six entries; with less, nothing is written and out comes back unchanged. No -1 is written at the
// end.
int32_t* vgroupAppendPointStrips(const VertexGroup* g, int32_t* out, uint32_t room) {
    if (room < 2 * g->vertexCount) return out;
    out[-1] = -2;
    for (uint32_t i = 0; i < g->vertexCount; ++i) {
        *out++ = static_cast<int32_t>(g->vertices[i]);
        *out++ = -2;
    }
    return out;
}

// Fills the group from the outline and holes of its face, or from the single loop of a hole group.
// Edges with the same loop on both sides are spurs: they are kept out of the edge list and drawn
// as separate two-point lines after the loops. If another group has one of the vertices, the
// claims are taken back and the result is -1.
int32_t vgroupTraceFace(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return -1;
    Polyhedron* p = rec->polyh;
    const bool hole = (g->kind & kVgroupKindMask) == kVgroupHole;
    const uint32_t loop = hole ? g->secondLoop : g->face;
    if (loop == 0 || loop > p->mesh.loopCount) return -1;
    const HalfEdge* he = meshHalfEdges(p);
    std::vector<uint32_t> verts, edges, spurVerts;
    std::vector<int32_t> draw;
    std::vector<uint32_t> spurs;  // spur half-edges, walked after the loops
    // A spur is passed twice, once in each direction, and must be recorded once.
    std::vector<uint8_t> seenEdge(p->mesh.edgeCount, 0);
    std::vector<uint8_t> listed(p->mesh.vertexLinkCount, 0);
    uint32_t lines = 0;
    bool ok = true;
    // Claims a vertex for the group and lists it the first time it is met. A vertex taken by
    // another group clears ok, which ends the walk; what was claimed so far is released at the end
    // of the function.
    auto take = [&](uint32_t v, std::vector<uint32_t>& into) {
        if (listed[v]) return;
        if (rec->marks[v] != kMarkFree && rec->owners[v] != g) {
            ok = false;
            return;
        }
        listed[v] = 1;
        into.push_back(v);
        rec->marks[v] = kMarkHeld;
        rec->owners[v] = g;
    };
    const std::vector<uint32_t> loops = hole ? std::vector<uint32_t>{loop} : faceLoops(p, loop);
    for (uint32_t k : loops) {
        uint32_t start = kMeshNone;
        forLoop(p, k, [&](uint32_t h) {
            // The walk starts on a half-edge with another loop across it, so it does not begin
            // inside a spur. A loop that has none is passed over.
            if (start == kMeshNone && he[twinOf(p, h)].loop != k) start = h;
        });
        if (start == kMeshNone) continue;
        uint32_t h = start, guard = 0;
        int32_t first = -1;
        do {
            const uint32_t t = twinOf(p, h);
            if (he[t].loop == k) {
                if (!seenEdge[he[h].edge]) {
                    seenEdge[he[h].edge] = 1;
                    spurs.push_back(h);
                }
            } else {
                const uint32_t v = he[h].origin;
                take(v, verts);
                if (draw.empty() || draw.back() != static_cast<int32_t>(v)) draw.push_back(static_cast<int32_t>(v));
                if (first < 0) first = static_cast<int32_t>(v);
                edges.push_back(he[h].edge);
            }
            h = he[h].next;
        } while (ok && h != start && ++guard <= p->mesh.halfEdgeCount);
        if (first >= 0) {
            // Repeating the first vertex closes the line: a triangle 4, 7, 9 is drawn as 4, 7, 9,
            // 4, -2.
            draw.push_back(first);
            draw.push_back(-2);
            ++lines;
        }
    }
    for (uint32_t h : spurs) {
        const uint32_t a = he[h].origin, b = he[he[h].next].origin;
        take(a, spurVerts);
        take(b, spurVerts);
        draw.insert(draw.end(), {static_cast<int32_t>(a), static_cast<int32_t>(b), -2});
        ++lines;
    }
    // Spur vertices go behind those of the loops. One that a loop has already listed is not
    // repeated, as take checks listed.
    verts.insert(verts.end(), spurVerts.begin(), spurVerts.end());
    if (ok) {
        appendPoints(draw, verts);
        endList(draw);
        const std::vector<uint32_t> old(g->vertices, g->vertices + g->vertexCount);
        if (install(g, verts, edges, draw)) {
            g->loopCount += lines;
            return 0;
        }
        ok = false;
        for (uint32_t v : old) listed[v] = 0;
    }
    // The order matters: verts may contain vertices the group held before the call, so everything
    // claimed is freed first and the old list is then marked held again.
    for (uint32_t v : verts) rec->marks[v] = kMarkFree;
    for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
    g->face = 0;
    return -1;
}

// Joins a face with the face groups that hold vertices of it, making the last group a face set.
// Returns 1 when no other group touches the face, 0 when joined and -1 on failure. With loop 0
// nothing is joined, and the group is rebuilt from the faces it already lists.
int32_t vgroupAddFace(PeditOpContext* ctx, uint32_t loop) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return -1;
    Polyhedron* p = rec->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    std::vector<uint32_t> faces;
    if (loop == 0) {
        for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
        if (!g->faces || g->faceCount == 0) return -1;
        faces.assign(g->faces, g->faces + g->faceCount);
    } else {
        bool merged = false;
        for (uint32_t k : faceLoops(p, loop)) {
            std::vector<uint32_t> hs;
            forLoop(p, k, [&](uint32_t h) { hs.push_back(h); });
            for (uint32_t h : hs) {
                const uint32_t v = he[h].origin;
                VertexGroup* o = rec->owners[v];
                // Interior vertices of other groups and vertices of this group are passed over; a
                // held vertex of another group is what makes that group a neighbour.
                if (rec->marks[v] != kMarkHeld || !o || o == g) continue;
                // Face groups and face sets can be joined, since they know their faces. Any other
                // kind refuses the step.
                const uint32_t ok = o->kind & kVgroupKindMask;
                if (ok == kVgroupFace) {
                    for (uint32_t x : faceLoops(p, o->face)) faces.push_back(x);
                } else if (ok == kVgroupFaceSet || (o->kind & kVgroupFaceSet)) {
                    faces.insert(faces.end(), o->faces, o->faces + o->faceCount);
                } else {
                    return -1;
                }
                // The marks and owners must go before the node is deleted. Otherwise the owners
                // table would point to a deleted group, and the next shared vertex of this face
                // would find it and join it again.
                for (uint32_t i = 0; i < o->vertexCount; ++i) {
                    rec->marks[o->vertices[i]] = kMarkFree;
                    rec->owners[o->vertices[i]] = nullptr;
                }
                (void)nodeDeleteTree(o);
                merged = true;
            }
        }
        if (!merged) return 1;
        if (MeshEditRecord* r = meshEditRecFirst(p)) {
            // Counted before the new face's own loops are appended, so the number covers just the
            // loops of the joined groups.
            r->mergedFaceCount = static_cast<uint32_t>(faces.size());
            r->groupKind = kVgroupFaceSet;
        }
        for (uint32_t x : faceLoops(p, loop)) faces.push_back(x);
        uint32_t* fb = toBlock(faces);
        if (!fb) return -1;
        memFree(g->faces);
        g->faces = fb;
        g->faceCount = static_cast<uint32_t>(faces.size());
        g->kind = kVgroupFaceSet;
        g->side = 1.0f;
    }
    // The boundaries of the listed faces, then their interior vertices.
    std::vector<uint8_t> listedLoop(p->mesh.loopCount + 1, 0);
    for (uint32_t f : faces)
        if (f <= p->mesh.loopCount) listedLoop[f] = 1;
    std::vector<uint8_t> seenEdge(p->mesh.edgeCount, 0), seenVertex(p->mesh.vertexLinkCount, 0);
    std::vector<uint32_t> verts, edges, recorded;
    uint32_t boundaries = 0;
    // A half-edge is on the boundary of the set when the loop across its edge is not in the list.
    auto onBoundary = [&](uint32_t h) { return !listedLoop[he[twinOf(p, h)].loop]; };
    for (uint32_t f : faces) {
        std::vector<uint32_t> hs;
        forLoop(p, f, [&](uint32_t h) { hs.push_back(h); });
        for (uint32_t start : hs) {
            if (!onBoundary(start) || seenEdge[he[start].edge]) continue;
            // One closed boundary is followed per turn. For triangles 1, 2, 3 and 3, 2, 4 the walk
            // goes from 1 to 2, steps over the shared edge to reach 4, then 3, and returns to 1.
            // That gives vertices 1, 2, 4, 3 and one boundary; edge 2-3 is not listed.
            ++boundaries;
            uint32_t h = start, guard = 0;
            do {
                const uint32_t v = he[h].origin;
                // The boundary meets a vertex it has already passed. The vertex is not listed
                // again, so there are then fewer boundary vertices than edges.
                if (seenVertex[v])
                    g->kind |= kVgroupTouchesItself;
                else {
                    seenVertex[v] = 1;
                    verts.push_back(v);
                }
                seenEdge[he[h].edge] = 1;
                edges.push_back(he[h].edge);
                // Round the end vertex across listed faces to the next boundary.
                uint32_t c = he[h].next, turns = 0;
                while (!onBoundary(c) && ++turns <= p->mesh.halfEdgeCount) c = he[twinOf(p, c)].next;
                h = c;
            } while (h != start && ++guard <= p->mesh.halfEdgeCount);
        }
    }
    // Everything listed up to here lies on a boundary. The vertices added next are inside the set,
    // and the position in verts alone tells them apart when the marks are written.
    const size_t boundaryCount = verts.size();
    for (uint32_t f : faces)
        forLoop(p, f, [&](uint32_t h) {
            const uint32_t v = he[h].origin;
            if (!seenVertex[v]) {
                seenVertex[v] = 1;
                verts.push_back(v);
            }
        });
    for (size_t i = 0; i < verts.size(); ++i) {
        rec->marks[verts[i]] = i < boundaryCount ? kMarkHeld : kMarkInterior;
        rec->owners[verts[i]] = g;
    }
    // The group gets its vertices and edges with an empty draw list first, because
    // vgroupRegionBoundary reads the installed edges and the new marks to build the real one.
    if (!install(g, verts, edges, {-1})) {
        for (uint32_t v : verts) rec->marks[v] = kMarkFree;
        return -1;
    }
    g->loopCount = boundaries;
    // The draw list follows the installed boundary.
    const uint32_t cap = 2 * p->edgeStripLength + 2;
    // A strip entry yields at most its vertex and one separator, so twice the strip length is room
    // enough.
    std::vector<int32_t> draw(cap);
    int32_t* end = vgroupRegionBoundary(ctx, draw.data(), cap);
    if (end) {
        draw.resize(static_cast<size_t>(end - draw.data()));
        endList(draw);
        if (int32_t* d = toBlock(draw)) {
            memFree(g->drawList);
            g->drawList = d;
            g->drawLength = static_cast<uint32_t>(draw.size());
            return 0;
        }
    }
    for (uint32_t v : verts) rec->marks[v] = kMarkFree;
    vgroupClearLists(g);
    return -1;
}

// Tells on which side of the group's boundary the edge from vertex to from lies. It turns round
// vertex from the first boundary edge there towards the second: 1 when from is met on the way, 0
// when it is not. The result is -1 when the edge is itself on the boundary, or when fewer than two
// boundary edges meet at vertex.
int32_t vgroupBoundarySide(const Polyhedron* p, const VertexGroup* g, uint32_t vertex,
                           uint32_t from) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge* ed = meshEdges(p);
    int32_t at[2] = {-1, -1};
    for (uint32_t i = 0; i < g->edgeCount && at[1] < 0; ++i) {
        const MeshEdge& e = ed[g->edges[i]];
        if (he[e.half[0]].origin == vertex || he[e.half[1]].origin == vertex)
            at[at[0] < 0 ? 0 : 1] = static_cast<int32_t>(i);
    }
    if (at[1] < 0) return -1;
    uint32_t first = g->edges[at[0]], second = g->edges[at[1]];
    // The edge list follows the boundary, so the two edges at a vertex are neighbours in it,
    // except where the list wraps. With five edges the start vertex finds entries 0 and 4; the
    // swap makes 4 the first and 0 the second, which keeps the turning direction the same for all
    // vertices.
    if (at[1] != at[0] + 1) std::swap(first, second);  // they meet across the list's end
    // The half-edge leaving vertex along the first boundary edge.
    uint32_t h = ed[first].half[0];
    if (he[h].origin != vertex) h = ed[first].half[1];
    const uint32_t start = h;
    for (uint32_t guard = 0; guard <= p->mesh.halfEdgeCount; ++guard) {
        const uint32_t far = he[he[h].next].origin;
        if (far == from) return he[h].edge == first || he[h].edge == second ? -1 : 1;
        // The second boundary edge is reached, so from was not between the two.
        if (he[h].edge == second) break;
        h = twinOf(p, he[h].prev);  // the next half-edge round vertex
        if (h == start) break;
    }
    // from lies beyond the second edge: check it is on the boundary itself.
    const MeshEdge& s = ed[second];
    if (he[s.half[0]].origin == from || he[s.half[1]].origin == from) return -1;
    return 0;
}

// Marks all vertices reachable from the start without crossing the group's boundary and writes
// them at the cursor. side must come in as -1; it is set where the flood first meets a held
// vertex. Returns 0 when it meets another group or cannot tell the side. Marks and entries written
// by then stay for the caller to undo, as vgroupGrowRegion does.
int32_t vgroupFloodFrom(PeditRecord* rec, uint32_t vertex, uint32_t from, uint32_t** cursor,
                        int32_t* side) {
    // A work list instead of recursion, so the depth does not grow with the
    // region. Each entry: the vertex and the half-edge that led into it.
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return 0;
    Polyhedron* p = rec->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    struct Entry {
        uint32_t v, in;
    };
    std::vector<Entry> work{{vertex, from}};
    while (!work.empty()) {
        const Entry x = work.back();
        work.pop_back();
        const uint32_t v = x.v;
        const uint8_t m = rec->marks[v];
        if (m != kMarkFree) {
            if (rec->owners[v] != g) return 0;
            // An interior vertex has been handled already, and one look at the boundary is enough
            // to know the side.
            if (m == kMarkInterior || *side >= 0) continue;
            // Without a half-edge leading in, as for a start vertex on the boundary, there is no
            // direction to judge the side by.
            if (x.in == kMeshNone) return 0;
            const int32_t s = vgroupBoundarySide(p, g, v, he[x.in].origin);
            if (s < 0) return 0;
            *side = s;
            continue;
        }
        // Marking happens when the entry is taken from the list, not when it is pushed. A vertex
        // may wait there several times, but is written once, so the output needs at most one place
        // per vertex.
        rec->marks[v] = kMarkInterior;
        rec->owners[v] = g;
        *(*cursor)++ = v;
        // Every neighbour round v, starting after the one it came from.
        const uint32_t link = meshVertexLinks(p)[v];
        if (link == kMeshNone) continue;
        uint32_t h = link, guard = 0;
        if (x.in != kMeshNone) {
            // The turn begins with the half-edge after back, so the vertex the flood came from is
            // pushed last.
            const uint32_t back = twinOf(p, x.in);  // leaves v towards where it came from
            if (he[back].origin == v) h = twinOf(p, he[back].prev);
        }
        const uint32_t start = h;
        do {
            // h leaves v and arrives at the neighbour, so it serves as the neighbour's in.
            work.push_back({he[he[h].next].origin, h});
            h = twinOf(p, he[h].prev);
        } while (h != start && ++guard <= p->mesh.halfEdgeCount);
    }
    return 1;
}

// Sets the group's origin and axes in world space and copies them to the record. The axes array
// holds the centre, then X, Y and Z with three floats each. A group whose region has been grown
// keeps its directions, possibly reversed, and gets a new centre. An empty group changes nothing
// and returns 1.
int32_t vgroupUpdateFrame(PeditRecord* rec) {
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return 0;
    if (g->vertexCount == 0) return 1;
    Polyhedron* p = rec->polyh;
    const uint32_t n = g->vertexCount;
    // Normals are taken in object space and turned into world space; the
    // centre is the world-space mean.
    const Mx34& om = rec->objectMatrix;
    float centre[3] = {0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * size_t{g->vertices[i]}, w, &om);
        for (int k = 0; k < 3; ++k) centre[k] += w[k];
    }
    for (int k = 0; k < 3; ++k) centre[k] /= static_cast<float>(n);
    // Turns a direction by the object's matrix. Its length may change on the way, which is why Z
    // is normalised again before X is built.
    auto toWorld = [&](float* v) {
        float r[3];
        mxRotateVec3f(v, r, &om);
        std::memcpy(v, r, sizeof r);
    };
    float* axes = g->head.axes;
    std::memcpy(axes, centre, sizeof centre);
    const float* pz = p->head.axes + 9;
    float Z[3] = {0, 0, 0}, X[3], Y[3];
    const uint32_t kind = g->kind & kVgroupKindMask;
    if (!(g->kind & kVgroupRegionGrown)) {
        if (kind & 0x5e8) {
            float c[3];
            (void)vertexGroupNormal(rec, Z, c);
            toWorld(Z);
            mxTransformPoint3f(c, c, &om);
            // For a hole inside an outline the loop's normal is reversed.
            if (kind == kVgroupHole && g->secondLoop && meshLoops(p)[g->secondLoop].outer != 0)
                for (float& z : Z) z = -z;
            if (kind & (kVgroupFace | kVgroupFaceSet)) {
                // The vertex loop runs with the faces' outlines, against
                // their normals: the frame faces out of the faces.
                float out[3] = {0, 0, 0};
                if (g->face && g->face <= p->mesh.loopCount) (void)meshLoopNormal(p, g->face, out, nullptr);
                for (uint32_t i = 0; (g->kind & kVgroupFaceSet) && i < g->faceCount; ++i) {
                    float fn[3];
                    if (g->faces[i] <= p->mesh.loopCount && meshLoopNormal(p, g->faces[i], fn, nullptr) > 0)
                        for (int k = 0; k < 3; ++k) out[k] += fn[k];
                }
                toWorld(out);
                // The summed face normals decide the sign alone; the direction of Z still comes
                // from vertexGroupNormal.
                if (dot3(out, Z) < 0)
                    for (float& z : Z) z = -z;
            }
            if (kind & 0x128) {
                // Lets Z point away from the object's origin. With the origin at 0, a centre at
                // (0, 0, -2) and Z = (0, 0, 1), -2 is less than 0 and Z becomes (0, 0, -1). The
                // flag records the reversal for later steps.
                if (dot3(c, Z) < dot3(p->head.axes, Z)) {
                    for (float& z : Z) z = -z;
                    g->kind |= kVgroupSideFlipped;
                } else {
                    g->kind &= ~kVgroupSideFlipped;
                }
            }
        } else if (meshHasTables(p)) {
            // Without a normal of its own, the group takes the sum of the normals of the faces
            // round its vertices.
            const HalfEdge* he = meshHalfEdges(p);
            std::vector<uint8_t> seen(p->mesh.loopCount + 1, 0);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t link = meshVertexLinks(p)[g->vertices[i]];
                if (link == kMeshNone) continue;
                uint32_t h = link, guard = 0;
                do {
                    const uint32_t l = he[h].loop;
                    // A hole loop stands for the face it lies in, so a face counts once however
                    // many of its loops and vertices are met.
                    const uint32_t f = meshLoops(p)[l].outer ? meshLoops(p)[l].outer : l;
                    if (!seen[f]) {
                        seen[f] = 1;
                        float fn[3];
                        // Faces with almost no area have no usable direction and are left out.
                        if (meshLoopNormal(p, f, fn, nullptr) >= 1e-6f)
                            for (int k = 0; k < 3; ++k) Z[k] += fn[k];
                    }
                    h = twinOf(p, he[h].prev);
                } while (h != link && ++guard <= p->mesh.halfEdgeCount);
            }
            // The face normals cancel out or there are none. The edges leading away from the
            // group's vertices are summed instead; an edge between two of them is added once in
            // each direction and drops out. Z is still zero here, so the sum starts clean.
            if (normalise(Z) == 0) {
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t v = g->vertices[i];
                    const uint32_t link = meshVertexLinks(p)[v];
                    if (link == kMeshNone) continue;
                    uint32_t h = link, guard = 0;
                    do {
                        const float* a = p->vertices + 3 * size_t{v};
                        const float* b = p->vertices + 3 * size_t{he[he[h].next].origin};
                        for (int k = 0; k < 3; ++k) Z[k] += b[k] - a[k];
                        h = twinOf(p, he[h].prev);
                    } while (h != link && ++guard <= p->mesh.halfEdgeCount);
                }
            }
            if (normalise(Z) == 0)
                std::memcpy(Z, pz, sizeof Z);  // the object's axes are world already
            else
                toWorld(Z);
        } else {
            std::memcpy(Z, pz, sizeof Z);
        }
        normalise(Z);
        cross3(pz, Z, X);
        // The length of the cross product is the sine of the angle between Z and the object's Z
        // axis. Below 0.01, about half a degree, its direction is unreliable, so the object's own
        // X and Y are taken over. If Z points the other way, Y is reversed too, which keeps the
        // handedness of the frame.
        if (normalise(X) < 0.01f) {
            std::memcpy(X, p->head.axes + 3, sizeof X);
            std::memcpy(Y, p->head.axes + 6, sizeof Y);
            if (dot3(Z, pz) < 0)
                for (float& y : Y) y = -y;
        } else {
            cross3(Z, X, Y);
            normalise(Y);
        }
        std::memcpy(axes + 3, X, sizeof X);
        std::memcpy(axes + 6, Y, sizeof Y);
        std::memcpy(axes + 9, Z, sizeof Z);
    } else {
        if ((kind & kVgroupPlane) && (g->kind & kVgroupSideFlipped)) g->side = -g->side;
        // Z is turned to the negative side. X is reversed along with it, since changing the sign
        // of two axes keeps the handedness, and the flag is toggled to match.
        if (g->side < 0) {
            for (int k = 3; k < 6; ++k) axes[k] = -axes[k];
            for (int k = 9; k < 12; ++k) axes[k] = -axes[k];
            g->kind ^= kVgroupSideFlipped;
        }
    }
    // The record takes over the group's frame, and its own transform is reset, so earlier movement
    // is not applied to the new axes.
    std::memcpy(rec->head.axes, axes, 12 * sizeof(float));
    rec->head.xform = kMxIdentity;
    return 1;
}
