// Picks on a polyhedron's half-edge tables: the vertex, edge and face
// picks of the point-edit tool and the walkers of its cut paths. A vertex
// is used while its link (an outgoing half-edge) is not kMeshNone, an edge
// lives while both its halves do; turning about a vertex goes from a
// half-edge leaving it to its twin, then to the twin's next. Every walk is
// bounded by the table sizes, so a damaged cycle ends the walk.
#include <cstdlib>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/model/pedit/pedit.h"
#include "core/view/nodedraw.h"
#include "core/base/scratch.h"
#include "core/base/vector.h"
#include "core/model/pick.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/view/view.h"

namespace {
// Positions are packed three floats to a vertex, so vertex 4 starts at float 12. The index is not
// checked here; callers first prove it with validHalf or a loop bound.
const float* pos(const Polyhedron* p, uint32_t v) {
    return p->vertices + 3 * v;
}

// The walkers stop on this test, also when turn hands them kMeshNone, so kMeshNone must stay
// outside the half-edge table. It vouches for the index and its origin only, not for the next,
// prev, edge or loop stored there.
bool validHalf(const Polyhedron* p, uint32_t h) {
    return h < p->mesh.halfEdgeCount && meshHalfEdges(p)[h].origin < p->vertexCount;
}

// An edge with halves 6 and 9 gives 9 for 6 and 6 for 9. h must already be in range, and the
// result may still be invalid, so turn tests it before use.
uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const uint32_t e = meshHalfEdges(p)[h].edge;
    if (e >= p->mesh.edgeCount) return kMeshNone;
    const MeshEdge& m = meshEdges(p)[e];
    return m.half[0] == h ? m.half[1] : m.half[0];
}

// The next half-edge leaving the same vertex: twin, then next.
uint32_t turn(const Polyhedron* p, uint32_t h) {
    // The twin runs the same edge the other way and so ends at the shared vertex, which makes its
    // next a half-edge leaving that vertex. The result is not validated; each caller does that
    // before following it.
    const uint32_t t = twinOf(p, h);
    if (!validHalf(p, t)) return kMeshNone;
    return meshHalfEdges(p)[t].next;
}

void setCursor(PickRecord* r, int32_t x, int32_t y) {
    r->cursor[0] = static_cast<int16_t>(x);
    r->cursor[1] = static_cast<int16_t>(y);
}

// Point test of vertex v.
bool hitVertex(PickRecord* r, uint32_t v) {
    // The record points into the live vertex table, so the table must not be moved while the
    // record is in use.
    r->firstPoint = pos(r->object, v);
    return pickPoint(r) != 0;
}

// Segment test of the edge from a to b (vertex indices).
bool hitSegment(PickRecord* r, uint32_t a, uint32_t b) {
    r->firstPoint = pos(r->object, a);
    r->secondPoint = pos(r->object, b);
    // Set again for each edge, because edges tested one after another need not share an end.
    r->newPolyline = 1;
    return pickSegment(r) != 0;
}

// The loop of h: the origins after h up to (not including) h.
const float* loopVertexFrom(PickRecord* r, uint32_t h) {
    const Polyhedron* p = r->object;
    if (!validHalf(p, h)) return nullptr;
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t steps = 0;
    for (uint32_t k = he[h].next; k != h && validHalf(p, k); k = he[k].next) {
        // A next chain can fall into a ring that does not contain h and would then never meet the
        // loop's end test. More steps than there are half-edges proves a repeat.
        if (++steps > p->mesh.halfEdgeCount) return nullptr;
        if (hitVertex(r, he[k].origin)) {
            // The edge and loop stored are those of the half-edge that leaves the hit vertex, not
            // of the one arriving at it.
            r->hitVertex = he[k].origin;
            r->hitEdge = he[k].edge;
            r->hitLoop = he[k].loop;
            return pos(p, he[k].origin);
        }
    }
    return nullptr;
}

// Every vertex of one loop, from its first half-edge.
const float* wholeLoopVertex(PickRecord* r, uint32_t loop) {
    const Polyhedron* p = r->object;
    // Loops are numbered from 1 and 0 stands for none, so loopCount itself is a valid index.
    if (loop == 0 || loop > p->mesh.loopCount) return nullptr;
    const uint32_t first = meshLoops(p)[loop].first;
    if (!validHalf(p, first)) return nullptr;
    // loopVertexFrom leaves out the origin of the half-edge it starts from, so that vertex is
    // tested here first.
    if (hitVertex(r, meshHalfEdges(p)[first].origin)) {
        r->hitVertex = meshHalfEdges(p)[first].origin;
        r->hitEdge = meshHalfEdges(p)[first].edge;
        r->hitLoop = loop;
        return pos(p, r->hitVertex);
    }
    return loopVertexFrom(r, first);
}

// The loops of the face of `loop` other than it: the outline (for a hole)
// and every hole, along the hole chain. fn(loop) stops the walk when true.
template <class Fn>
bool forOtherLoops(const Polyhedron* p, uint32_t loop, Fn fn) {
    const MeshLoop* lp = meshLoops(p);
    if (loop == 0 || loop > p->mesh.loopCount) return false;
    // An outer of 0 marks an outline. With outline 2 and holes 5 and 7, starting from 5 visits 2
    // then 7, and starting from 2 visits 5 then 7.
    const uint32_t outline = lp[loop].outer ? lp[loop].outer : loop;
    if (outline > p->mesh.loopCount) return false;
    if (outline != loop && fn(outline)) return true;
    uint32_t steps = 0;
    for (uint32_t l = lp[outline].next; l != 0 && l <= p->mesh.loopCount; l = lp[l].next) {
        if (++steps > p->mesh.loopCount) break;
        if (l != loop && fn(l)) return true;
    }
    return false;
}

// Edges of the loop from h walked backwards (prev links) while skip(edge
// ends) says nothing; the first hit.
template <class Skip>
MeshEdge* loopEdgesBackward(PickRecord* r, uint32_t h, Skip skip) {
    Polyhedron* p = r->object;
    const HalfEdge* he = meshHalfEdges(p);
    if (!validHalf(p, h)) return nullptr;
    // The walk starts with k equal to h, which is also its end condition, so the test has to come
    // after the first step.
    uint32_t k = h, steps = 0;
    do {
        const uint32_t pv = he[k].prev;
        if (!validHalf(p, pv) || ++steps > p->mesh.halfEdgeCount) return nullptr;
        const uint32_t a = he[pv].origin, b = he[k].origin;
        if (!skip(a, b) && hitSegment(r, a, b)) {
            // A half-edge's edge runs from its own origin to the origin of its next. The segment a
            // to b therefore belongs to pv, not to k.
            r->hitEdge = he[pv].edge;
            r->hitLoop = he[pv].loop;
            return meshEdges(p) + he[pv].edge;
        }
        k = pv;
    } while (k != h);
    return nullptr;
}

// The eye-side ray frame of the view's mouse ray, or false.
bool rayFrame(View* view, int32_t x, int32_t y, const Polyhedron* p, Mx34* m) {
    const int32_t point[2] = {x, y};
    float ray[6];
    Mx34 toZ;
    if (viewPickRay(view, view->window, point, ray, &toZ) < 0) return false;
    // Composing with the object's placement lets vertices go straight from object space into a
    // frame where the ray lies on the Z axis. The crossing count and the depth formula in
    // pickMeshFace both depend on that.
    mxCompose3f(&p->head.xform, &toZ, m);
    return true;
}

// Crossings of the loop (walked by prev links) with the +X half of y = 0,
// the loop's normal summed as meshLoopNormal sums it, and its last vertex.
int32_t loopCrossings(const Polyhedron* p, const float* v, uint32_t loop, float* normal,
                      const float** last) {
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t first = meshLoops(p)[loop].first;
    if (!validHalf(p, first)) return 0;
    int32_t hits = 0;
    uint32_t h = first, steps = 0;
    do {
        const uint32_t pv = he[h].prev;
        if (!validHalf(p, pv) || ++steps > p->mesh.halfEdgeCount) break;
        const float* a = v + 3 * he[h].origin;
        const float* b = v + 3 * he[pv].origin;
        // Terms are added to what the caller passes in, so the array must start at zero. Holes
        // pass null, since the outline's normal alone decides facing and depth.
        if (normal) {
            normal[0] += (b[2] + a[2]) * (a[1] - b[1]);
            normal[1] += (b[0] + a[0]) * (a[2] - b[2]);
            normal[2] += (a[0] - b[0]) * (b[1] + a[1]);
        }
        // A vertex at exactly y = 0 counts as below, so a boundary passing through it is counted
        // once: heights 1, 0, -1 give one change of side, between 1 and 0.
        if ((a[1] > 0) != (b[1] > 0)) {
            // The ends lie on different sides, so the divisor cannot be zero. From (1, 2) to (3,
            // -2) the crossing is at x = 1 + 2 * (2 / 4) = 2, which counts as a hit.
            const float x = a[0] + (b[0] - a[0]) * (a[1] / (a[1] - b[1]));
            if (x > 0) ++hits;
        }
        *last = b;
        h = pv;
    } while (h != first);
    return hits;
}
}  // namespace

int32_t pickMeshVertexIndex(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t,
                            uint32_t* vertex, uint32_t* loop) {
    if (!meshHasTables(p)) return -1;
    PickRecord rec = {};
    rec.object = p;
    pickSetObjectMatrix(&rec, view, p);
    setCursor(&rec, x, y);
    const uint32_t* links = meshVertexLinks(p);
    // The link and vertex tables may differ in length, so the scan stops at the shorter one.
    const uint32_t n =
        p->mesh.vertexLinkCount < p->vertexCount ? p->mesh.vertexLinkCount : p->vertexCount;
    for (uint32_t v = 0; v < n; ++v) {
        // Vertices without a valid link are passed over. The first hit in index order wins,
        // whatever its depth, and the outputs are written only then.
        if (!validHalf(p, links[v]) || !hitVertex(&rec, v)) continue;
        *vertex = v;
        *loop = meshHalfEdges(p)[links[v]].loop;
        return 0;
    }
    return -1;
}

int32_t pickMeshEdgeIndex(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t, uint32_t* edge,
                          uint32_t* first, uint32_t* second) {
    if (!meshHasTables(p)) return -1;
    PickRecord rec = {};
    rec.object = p;
    pickSetObjectMatrix(&rec, view, p);
    setCursor(&rec, x, y);
    // pickMeshEdge leaves the edge's index in the record. The two ends are returned in the order
    // in which it tested them, origin of half 1 first.
    if (MeshEdge* e = pickMeshEdge(&rec)) {
        *edge = rec.hitEdge;
        *first = meshHalfEdges(p)[e->half[1]].origin;
        *second = meshHalfEdges(p)[e->half[0]].origin;
        return 0;
    }
    return -1;
}

int32_t pickMeshFace(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t, uint32_t* loop) {
    if (!meshHasTables(p) || p->vertexCount == 0) return -1;
    Mx34 m;
    if (!rayFrame(view, x, y, p, &m)) return -1;
    float* v = static_cast<float*>(scratchAlloc(size_t(p->vertexCount) * 3 * sizeof(float)));
    if (!v) return -1;
    // Faces share vertices, so each is transformed once up front and the loop walks read the
    // results by the same index.
    for (uint32_t i = 0; i < p->vertexCount; ++i) mxTransformPoint3f(pos(p, i), v + 3 * i, &m);
    const MeshLoop* lp = meshLoops(p);
    float best = kPickFarDistance;
    int32_t found = -1;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        // Holes are not faces of their own; their crossings are added while their outline is
        // handled.
        if (lp[l].outer != 0 || !validHalf(p, lp[l].first)) continue;
        float nrm[3] = {0, 0, 0};
        const float* last = nullptr;
        int32_t hits = loopCrossings(p, v, l, nrm, &last);
        // Only faces whose normal has a negative Z in the ray frame can be picked. Written this
        // way the test also drops degenerate faces with a zero or NaN normal, and it keeps the
        // division below from being by zero.
        if (!(nrm[2] < 0)) continue;
        (void)forOtherLoops(p, l, [&](uint32_t hole) {
            // Inside a hole the outline gives an odd count and the hole another odd one, so the
            // sum is even and the face is missed. Returning false keeps the walk going over the
            // remaining holes.
            hits += loopCrossings(p, v, hole, nullptr, &last);
            return false;
        });
        if (!(hits & 1) || !last) continue;
        // Depth at which the face's plane meets the Z axis, from any point of the plane. Normal
        // (0, 0, -2) and point (5, 1, 7) give -14 / -2 = 7.
        const float d = mxDProdVec3f(last, nrm) / nrm[2];
        // The smallest depth wins, and of equal depths the lower loop number. Faces at
        // kPickFarDistance or beyond are never taken.
        if (d < best) {
            best = d;
            *loop = l;
            found = 0;
        }
    }
    scratchFree(v);
    return found;
}

// The caller must have set the matrix and cursor in the record. A hit fills hitVertex alone;
// hitEdge and hitLoop keep their former values.
const float* pickMeshVertex(PickRecord* rec) {
    Polyhedron* p = rec->object;
    const uint32_t* links = meshVertexLinks(p);
    const uint32_t n =
        p->mesh.vertexLinkCount < p->vertexCount ? p->mesh.vertexLinkCount : p->vertexCount;
    for (uint32_t v = 0; v < n; ++v) {
        if (links[v] == kMeshNone || !hitVertex(rec, v)) continue;
        rec->hitVertex = v;
        return pos(p, v);
    }
    return nullptr;
}

MeshEdge* pickMeshEdge(PickRecord* rec) {
    Polyhedron* p = rec->object;
    MeshEdge* edges = meshEdges(p);
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        const uint32_t h0 = edges[e].half[0], h1 = edges[e].half[1];
        // An edge with either half missing is dead and has no second end to test.
        if (!validHalf(p, h0) || !validHalf(p, h1)) continue;
        if (!hitSegment(rec, meshHalfEdges(p)[h1].origin, meshHalfEdges(p)[h0].origin)) continue;
        rec->hitEdge = e;
        return edges + e;
    }
    return nullptr;
}

const float* pickLoopVertex(PickRecord* rec, uint32_t half) {
    return loopVertexFrom(rec, half);
}

const float* pickOtherLoopVertex(PickRecord* rec, uint32_t half) {
    const Polyhedron* p = rec->object;
    if (!validHalf(p, half)) return nullptr;
    const uint32_t own = meshHalfEdges(p)[half].loop;
    const float* hit = nullptr;
    (void)forOtherLoops(p, own,
                        [&](uint32_t l) { return (hit = wholeLoopVertex(rec, l)) != nullptr; });
    // Remembers the loop the search started from, while hitLoop names the loop that was hit. It is
    // left alone on a miss.
    if (hit) rec->startLoop = own;
    return hit;
}

const float* pickVertexAroundVertex(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->startVertex >= p->mesh.vertexLinkCount) return nullptr;
    const uint32_t start = meshVertexLinks(p)[rec->startVertex];
    uint32_t h = start, steps = 0;
    // An unused vertex has no valid link and falls out at once. The step limit covers a turn that
    // enters a ring without start.
    while (validHalf(p, h) && steps++ <= p->mesh.halfEdgeCount) {
        // The loop walk leaves out the half-edge's own origin, which here is the start vertex.
        if (const float* hit = pickLoopVertex(rec, h)) return hit;
        h = turn(p, h);
        if (h == start) break;
    }
    return nullptr;
}

const float* pickOtherLoopVertexAround(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->startVertex >= p->mesh.vertexLinkCount) return nullptr;
    const uint32_t start = meshVertexLinks(p)[rec->startVertex];
    uint32_t h = start, steps = 0;
    while (validHalf(p, h) && steps++ <= p->mesh.halfEdgeCount) {
        // A face with a single loop has nothing to offer here, and the turn simply moves on to the
        // next face.
        if (const float* hit = pickOtherLoopVertex(rec, h)) return hit;
        h = turn(p, h);
        if (h == start) break;
    }
    return nullptr;
}

const float* pickVertexAroundEdge(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->hitEdge >= p->mesh.edgeCount) return nullptr;
    // hitEdge is input here and output on a hit, when the edge leaving the found vertex replaces
    // it. Both adjoining loops are tried before the other loops of either face. A loop walk omits
    // only its own half-edge's origin, so the far end of this edge can still be hit.
    const MeshEdge e = meshEdges(p)[rec->hitEdge];
    if (const float* hit = pickLoopVertex(rec, e.half[1])) return hit;
    if (const float* hit = pickLoopVertex(rec, e.half[0])) return hit;
    if (const float* hit = pickOtherLoopVertex(rec, e.half[1])) return hit;
    return pickOtherLoopVertex(rec, e.half[0]);
}

namespace {
// Segment test of the edge of h (leaving V): hit vertex = its far end.
MeshEdge* edgeOfHalf(PickRecord* rec, uint32_t h) {
    Polyhedron* p = rec->object;
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t far = he[he[h].next].origin;
    // h must be valid on entry; the far end is checked here because it comes from the next
    // half-edge.
    if (far >= p->vertexCount || !hitSegment(rec, he[h].origin, far)) return nullptr;
    rec->hitEdge = he[h].edge;
    rec->hitVertex = far;
    return meshEdges(p) + he[h].edge;
}

// The half-edge of the edge that leaves vertex v, or kMeshNone.
uint32_t leavingHalf(const Polyhedron* p, uint32_t edge, uint32_t v) {
    // The edge index must be in range. An edge that does not touch v gives kMeshNone, which
    // pickEdgeAtVertexNext uses to refuse a stale hitEdge.
    const MeshEdge& e = meshEdges(p)[edge];
    for (uint32_t h : e.half)
        if (validHalf(p, h) && meshHalfEdges(p)[h].origin == v) return h;
    return kMeshNone;
}
}  // namespace

MeshEdge* pickEdgeAtVertex(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->startVertex >= p->mesh.vertexLinkCount) return nullptr;
    const uint32_t h = meshVertexLinks(p)[rec->startVertex];
    if (!validHalf(p, h)) return nullptr;
    if (MeshEdge* e = edgeOfHalf(rec, h)) return e;
    // The linked edge has just missed, so it is handed over as the one to continue after. As a
    // result hitEdge changes even when nothing is found.
    rec->hitEdge = meshHalfEdges(p)[h].edge;
    return pickEdgeAtVertexNext(rec);
}

MeshEdge* pickEdgeAtVertexNext(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->hitEdge >= p->mesh.edgeCount) return nullptr;
    const uint32_t from = leavingHalf(p, rec->hitEdge, rec->startVertex);
    if (from == kMeshNone) return nullptr;
    uint32_t steps = 0;
    // Starts after the current edge and stops on returning to it, so that edge is not tested
    // again. With edges A, B, C in turning order and hitEdge at B, C is tried, then A. Repeated
    // calls thus step through overlapping edges.
    for (uint32_t h = turn(p, from); validHalf(p, h) && h != from; h = turn(p, h)) {
        if (++steps > p->mesh.halfEdgeCount) break;
        if (MeshEdge* e = edgeOfHalf(rec, h)) return e;
    }
    return nullptr;
}

MeshEdge* pickOppositeEdgeAround(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->startVertex >= p->mesh.vertexLinkCount) return nullptr;
    const uint32_t v = rec->startVertex;
    const uint32_t start = meshVertexLinks(p)[v];
    uint32_t h = start, steps = 0;
    while (validHalf(p, h) && steps++ <= p->mesh.halfEdgeCount) {
        const uint32_t from = meshHalfEdges(p)[h].next;  // V's neighbour in this face
        // Edges touching V are skipped, leaving those across the face. In a loop V, A, B, C the
        // walk starts at A, skips V-A and C-V, then tests B-C and A-B.
        if (MeshEdge* e = loopEdgesBackward(
                rec, from, [v](uint32_t a, uint32_t b) { return a == v || b == v; }))
            return e;
        h = turn(p, h);
        if (h == start) break;
    }
    return nullptr;
}

MeshEdge* pickOtherLoopEdgeAround(PickRecord* rec) {
    const Polyhedron* p = rec->object;
    if (rec->startVertex >= p->mesh.vertexLinkCount) return nullptr;
    const uint32_t start = meshVertexLinks(p)[rec->startVertex];
    uint32_t h = start, steps = 0;
    while (validHalf(p, h) && steps++ <= p->mesh.halfEdgeCount) {
        const uint32_t own = meshHalfEdges(p)[h].loop;
        MeshEdge* hit = nullptr;
        (void)forOtherLoops(p, own, [&](uint32_t l) {
            // No edge is skipped, since the whole of another loop is of interest. An invalid first
            // half-edge just yields no hit.
            hit = loopEdgesBackward(rec, meshLoops(p)[l].first,
                                    [](uint32_t, uint32_t) { return false; });
            return hit != nullptr;
        });
        if (hit) {
            rec->startLoop = own;
            return hit;
        }
        h = turn(p, h);
        if (h == start) break;
    }
    return nullptr;
}

int32_t pickVertexTrack(PeditRecord* rec, View* view, int32_t x, int32_t y, uint32_t,
                        float* time) {
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !view) return -1;
    PickRecord r = {};
    r.object = p;
    pickSetObjectMatrix(&r, view, p);
    setCursor(&r, x, y);
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!g->keys) continue;
        // The list ends in a node without a successor that is not a key, hence the test of succ.
        for (ListNode* n = reinterpret_cast<ListNode*>(animSegFirstFrame(g->keys)); n && n->succ;
             n = n->succ) {
            const FrameFloor* k = reinterpret_cast<const FrameFloor*>(n);
            // Only recorded steps with a draw list count, and the step at the current time is left
            // out. The time is written before the hit tests, so it means something only when the
            // result is 0.
            if (!(k->flags & kFloorRecordedStep) || !k->drawList || k->time == rec->stepTime) continue;
            *time = k->time;
            // Polylines split by negative entries; -1 ends the list.
            int32_t prev = -1;
            bool alone = false;
            for (uint32_t i = 0; i < k->drawLength; ++i) {
                const int32_t v = k->drawList[i];
                // With the list 4, 7, -2, 9, -1, the segment 4-7 is tested, -2 breaks the line,
                // and 9 is left alone. It has no segment, so the closing -1 gives it a point test.
                if (v == -1 && alone && prev >= 0 && hitVertex(&r, static_cast<uint32_t>(prev)))
                    return 0;
                if (v < 0) {
                    if (v == -1) break;
                    prev = -1;
                    continue;
                }
                // An index beyond the vertex table ends this key's list; later keys are still
                // tried.
                if (static_cast<uint32_t>(v) >= p->vertexCount) break;
                alone = prev < 0;
                if (prev >= 0 && hitSegment(&r, static_cast<uint32_t>(prev), static_cast<uint32_t>(v)))
                    return 0;
                prev = v;
            }
        }
    }
    return -1;
}
