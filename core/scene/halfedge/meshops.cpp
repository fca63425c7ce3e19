// Making and killing edges with faces and vertices, splitting and joining
// edges; see meshops.h.
#include <cmath>

#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshops_internal.h"

using namespace meshop;

namespace {
// The half-edges from `from` up to, not including, `to` move to loop l.
void moveRun(Polyhedron* p, uint32_t from, uint32_t to, uint32_t l) {
    HalfEdge* he = meshHalfEdges(p);
    for (uint32_t h = from; h != to; h = he[h].next) he[h].loop = l;
}

// dst and src are uv indices, not half-edge indices; each entry is two consecutive floats, so
// index 3 sits at floats 6 and 7. Widening to size_t comes before the doubling, so the product
// cannot wrap in 32 bits.
void copyUv(Polyhedron* p, uint32_t dst, uint32_t src) {
    if (!p->uvs) return;
    p->uvs[2 * static_cast<size_t>(dst)] = p->uvs[2 * static_cast<size_t>(src)];
    p->uvs[2 * static_cast<size_t>(dst) + 1] = p->uvs[2 * static_cast<size_t>(src) + 1];
}

// Reads p->uvs without a test, so callers check that the array exists, and its capacity must
// already cover one more entry.
uint32_t appendUv(Polyhedron* p, float u, float v) {
    uint32_t i = p->uvCount++;
    p->uvs[2 * static_cast<size_t>(i)] = u;
    p->uvs[2 * static_cast<size_t>(i) + 1] = v;
    return i;
}

// The position goes into the slot at the current link count and both vertex counts move together.
// The link starts as kMeshNone, which marks a vertex without edges, so the caller must set it once
// a half-edge leaves the vertex.
uint32_t appendVertex(Polyhedron* p, const float* pos) {
    uint32_t v = p->mesh.vertexLinkCount++;
    p->vertexCount = p->mesh.vertexLinkCount;
    for (int k = 0; k < 3; ++k) p->vertices[3 * static_cast<size_t>(v) + k] = pos[k];
    meshVertexLinks(p)[v] = kMeshNone;
    return v;
}

// The colour of one side of a split: both corners coloured gives their
// byte-wise mix at t, truncated; an uncoloured first corner gives the
// second's colour, else the first's.
void mixColour(const uint8_t* c0, const uint8_t* c1, float t, uint8_t* out) {
    // A zero fourth byte means uncoloured. With 200 and 100 at t = 0.25 a channel becomes 175; 10
    // and 11 at 0.5 give 10. If both corners are uncoloured, the second is copied and the result
    // stays uncoloured.
    if (c0[3] && c1[3]) {
        for (int k = 0; k < 4; ++k)
            out[k] =
                static_cast<uint8_t>(static_cast<float>(c0[k]) +
                                     (static_cast<float>(c1[k]) - static_cast<float>(c0[k])) * t);
    } else {
        const uint8_t* c = c0[3] ? c0 : c1;
        for (int k = 0; k < 4; ++k) out[k] = c[k];
    }
}

void setColour(HalfEdge* h, const uint8_t* c) {
    h->red = c[0], h->green = c[1], h->blue = c[2], h->alpha = c[3];
}
}  // namespace

namespace {
// meshMakeEdgeFace from the half-edges leaving b and a in loop L, with
// the holes' normal N (read only when the loop has holes or is one).
[[gnu::always_inline]] inline int32_t makeEdgeFaceFrom(Polyhedron* p, uint32_t* edge,
                                                       uint32_t* newLoop, uint32_t L, uint32_t a,
                                                       uint32_t b, uint32_t hb, uint32_t ha,
                                                       uint32_t uvA, uint32_t uvB, const float* N) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t M = meshLoopAlloc(p);
    *newLoop = M;
    uint32_t e = takeEdge(p, edge);
    MeshEdge* ed = meshEdges(p);
    // The run is relabelled before X and Y exist, because halfEdgeNew copies the loop of the
    // half-edge it inserts before: X then gets M from hb, and Y gets L from ha.
    moveRun(p, hb, ha, M);
    // X runs a to b and Y runs b to a. On a square h0..h3 with ha = h0 and hb = h2, M ends up as
    // X, h2, h3 and L as Y, h0, h1. The indices in ed[e] are read here, before the record is
    // overwritten, so that a re-used edge gets its old half-edges back.
    uint32_t X = halfEdgeNew(p, ed[e].half[1], a, he[ha].uv, colourOf(p, ha), hb, e);
    uint32_t Y = halfEdgeNew(p, ed[e].half[0], b, he[hb].uv, colourOf(p, hb), ha, e);
    // L's half goes in slot 0 and M's in slot 1, so meshKillEdgeFace on this edge keeps L and
    // removes M.
    ed[e] = {{Y, X}};
    // Until here X and Y sit in one cycle; exchanging their prevs closes it into two.
    splice(p, X, Y);
    // A nonzero uvB or uvA is a uv index that receives a copy of the corner's coordinates, and L's
    // corner at that vertex switches to it. M's corner keeps the old index, so the two sides can
    // then be changed separately. Zero leaves both sides sharing one index.
    if (uvB) {
        copyUv(p, uvB, he[hb].uv);
        he[Y].uv = uvB;
    }
    if (uvA) {
        copyUv(p, uvA, he[ha].uv);
        he[ha].uv = uvA;
    }
    MeshLoop* lp = meshLoops(p);
    uint32_t F = faceLoop(p, L);
    // L's old first half-edge may now belong to M, so it is reset to Y, which is certain to be in
    // L. M starts as a face loop with no holes and takes its material and flags from the face,
    // even when L is a hole.
    lp[L].first = Y;
    lp[M] = {X, 0, 0, lp[F].material, lp[F].flags};
    float nl[3], nm[3];
    // L was a hole, so one of the two parts must stay a hole of F. That is L by default; the roles
    // swap when L has almost no area, or when it winds along the face normal while M has a usable
    // normal.
    if (lp[L].outer != 0) {
        float ll = meshLoopNormal(p, L, nl, nullptr);
        float lm = meshLoopNormal(p, M, nm, nullptr);
        if (ll < 1e-5f || (dot(nl, N) >= 0 && lm > 1e-5f)) {
            // M takes L's place among F's holes; L becomes a face of its own.
            uint32_t f = 0;
            meshDetachHole(p, &f, L);
            meshAttachHole(p, F, M);
        }
    } else if (lp[L].next != 0 && meshLoopNormal(p, M, nm, nullptr) > 1e-5f) {
        // Both parts are faces now, so L's holes that lie inside M must follow it. With a
        // degenerate M the inside test has no meaning and the holes stay with L.
        moveHolesInside(p, L, M, N);
    }
    markChanged(p);
    return 1;
}

// meshMakeEdgeFace with the corner tests' normal n (null: none) and the
// holes' normal N.
int32_t makeEdgeFace(Polyhedron* p, uint32_t* edge, uint32_t* newLoop, uint32_t L, uint32_t a,
                     uint32_t b, uint32_t uvA, uint32_t uvB, const float* n, const float* N) {
    // Both corners are looked up before anything is allocated or relabelled, so a refusal leaves
    // the mesh untouched.
    uint32_t hb = meshFindOutgoing(p, b, a, L, n);
    uint32_t ha = meshFindOutgoing(p, a, b, L, n);
    if (hb == kMeshNone || ha == kMeshNone) return 0;
    return makeEdgeFaceFrom(p, edge, newLoop, L, a, b, hb, ha, uvA, uvB, N);
}
}  // namespace

int32_t meshMakeEdgeFace(Polyhedron* p, uint32_t* edge, uint32_t* newLoop, uint32_t L, uint32_t a,
                         uint32_t b, uint32_t uvA, uint32_t uvB, int32_t noGeometry) {
    if (a == b) return 0;  // an edge needs two ends
    // The face normal serves the corner test and the holes' placement.
    float N[3] = {0, 0, 0};
    const MeshLoop& lL = meshLoops(p)[L];
    // The normal has to be taken before the split, while L still has its full outline. It is
    // skipped when neither the corner test nor a hole would read it, and N then stays zero.
    if (!noGeometry || lL.outer != 0 || lL.next != 0) meshFaceNormalOfLoop(p, L, N, nullptr);
    return makeEdgeFace(p, edge, newLoop, L, a, b, uvA, uvB, noGeometry ? nullptr : N, N);
}

// The caller's normal serves just the corner tests. Placing holes still uses the normal computed
// here from L, and that only when L is a hole or has holes.
int32_t meshMakeEdgeFaceAlong(Polyhedron* p, uint32_t* edge, uint32_t* newLoop, uint32_t L,
                              uint32_t a, uint32_t b, uint32_t uvA, uint32_t uvB,
                              const float* normal) {
    if (a == b) return 0;
    float N[3] = {0, 0, 0};
    const MeshLoop& lL = meshLoops(p)[L];
    if (lL.outer != 0 || lL.next != 0) meshFaceNormalOfLoop(p, L, N, nullptr);
    return makeEdgeFace(p, edge, newLoop, L, a, b, uvA, uvB, normal, N);
}

int32_t meshMakeEdgeFaceFrom(Polyhedron* p, uint32_t* edge, uint32_t* newLoop, uint32_t ha,
                             uint32_t hb) {
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t L = he[ha].loop, a = he[ha].origin, b = he[hb].origin;
    if (he[hb].loop != L || a == b) return 0;
    float N[3] = {0, 0, 0};
    const MeshLoop& lL = meshLoops(p)[L];
    if (lL.outer != 0 || lL.next != 0) meshFaceNormalOfLoop(p, L, N, nullptr);
    return makeEdgeFaceFrom(p, edge, newLoop, L, a, b, hb, ha, 0, 0, N);
}

// Mirror of meshMakeEdgeFaceFrom: here the new loop takes the run from ha up to hb, and L keeps
// the run from hb. On a square with ha = h0 and hb = h2, M gets h0 and h1 while L keeps h2 and h3.
// New corners share the uv indices of the old ones.
int32_t meshMakeEdgeFaceAt(Polyhedron* p, uint32_t* edge, uint32_t* newLoop, uint32_t ha,
                           uint32_t hb) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t L = he[ha].loop;
    if (he[hb].loop != L || he[ha].origin == he[hb].origin) return 0;
    uint32_t a = he[ha].origin, b = he[hb].origin;
    float G[3];
    meshFaceNormalOfLoop(p, L, G, nullptr);
    uint32_t M = meshLoopAlloc(p);
    *newLoop = M;
    uint32_t e = takeEdge(p, edge);
    MeshEdge* ed = meshEdges(p);
    moveRun(p, ha, hb, M);
    uint32_t X = halfEdgeNew(p, ed[e].half[1], b, he[hb].uv, colourOf(p, hb), ha, e);
    uint32_t Y = halfEdgeNew(p, ed[e].half[0], a, he[ha].uv, colourOf(p, ha), hb, e);
    ed[e] = {{Y, X}};
    splice(p, X, Y);
    MeshLoop* lp = meshLoops(p);
    uint32_t F = faceLoop(p, L);
    lp[L].first = Y;
    lp[M] = {X, 0, 0, lp[F].material, lp[F].flags};
    float nl[3], nm[3];
    if (lp[L].outer != 0) {
        float ll = meshLoopNormal(p, L, nl, nullptr);
        float lm = meshLoopNormal(p, M, nm, nullptr);
        // L stays the hole unless it clearly winds along the face normal or M clearly winds
        // against it; either sign shows that M is the hole and L the separate face. Parts with
        // almost no area cast no vote.
        if ((ll > 1e-4f && dot(nl, G) > 0) || (lm > 1e-4f && dot(nm, G) < 0)) {
            uint32_t f = 0;
            meshDetachHole(p, &f, L);
            meshAttachHole(p, F, M);
        }
    } else if (lp[L].next != 0 && meshLoopNormal(p, M, nm, nullptr) > 1e-5f) {
        moveHolesInside(p, L, M, G);
    }
    markChanged(p);
    return 1;
}

namespace {
// The merged loop's record moves from loop `from` to loop `to` (whose
// record is dropped): its holes name it anew, or its face's hole chain
// does.
void renameLoop(Polyhedron* p, uint32_t from, uint32_t to) {
    MeshLoop* lp = meshLoops(p);
    lp[to] = lp[from];
    if (lp[to].outer == 0) {
        for (uint32_t k = lp[to].next; k != 0; k = lp[k].next) lp[k].outer = to;
    } else {
        // A hole is reached through its face's chain, so the link that held `from` is rewritten in
        // place. The copied record already carries the rest of the chain in next.
        uint32_t* link = &lp[lp[to].outer].next;
        while (*link != 0 && *link != from) link = &lp[*link].next;
        if (*link == from) *link = to;
    }
}

// meshKillEdgeFace; with eitherSide the shorter of the two runs takes the
// other's loop number.
[[gnu::always_inline]] inline int32_t killEdgeFace(Polyhedron* p, uint32_t e,
                                                   uint32_t* removedLoop, uint32_t* keptLoop,
                                                   uint32_t* v1, uint32_t* v2, uint32_t* h1out,
                                                   uint32_t* h2out, int32_t takeOtherSide,
                                                   bool eitherSide) {
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    uint32_t h0 = ed[e].half[0], h1 = ed[e].half[1];
    uint32_t A = he[h0].loop, B = he[h1].loop;
    // With one loop on both sides there is no second face to merge. The call passes its new loop
    // out through *removedLoop and its old loop through *keptLoop, and takeOtherSide has no
    // effect.
    if (A == B) return meshKillEdgeMakeRing(p, e, removedLoop, keptLoop, v1, v2, h1out, h2out);
    // n0 leaves v1 and n1 leaves v2. They are saved now because h0 and h1 are about to be
    // unlinked, and they mark where each side's part begins in the joined cycle.
    uint32_t n0 = he[h0].next, n1 = he[h1].next;
    *v1 = he[h1].origin;
    *v2 = he[h0].origin;
    *h1out = n0;
    *h2out = n1;
    MeshLoop* lp = meshLoops(p);
    killEdge(p, e);
    // At v1 the corner n0 from A survives, and at v2 the corner n1 from B. Changing one of them is
    // enough to give both corners the uvs of a single side: B's with takeOtherSide, else A's.
    if (takeOtherSide) {
        he[n0].uv = he[h1].uv;
        lp[A].material = lp[B].material;
    } else {
        he[n1].uv = he[h0].uv;
    }
    uint32_t* link = meshVertexLinks(p);
    splice(p, h0, h1);
    meshHalfEdgeUnlink(p, h0);
    meshHalfEdgeUnlink(p, h1);
    // The joined cycle runs A's part from n0, then B's part from n1. Only
    // one part changes its loop: B's, or with eitherSide the shorter one,
    // found by walking both parts in step.
    bool keepB = false;
    if (eitherSide) {
        // Labels are still the old ones, so leaving a part shows as a change of loop. B steps
        // first, so a tie keeps A. With 5 half-edges left in A and 2 in B, the second step of b
        // lands in A and A is kept; with 2 and 5, a runs out first and keepB is set.
        for (uint32_t a = n0, b = n1;;) {
            b = he[b].next;
            if (he[b].loop != B || b == n1) break;
            a = he[a].next;
            if (he[a].loop != A || a == n0) {
                keepB = true;
                break;
            }
        }
    }
    if (keepB) {
        // Stops at the first half-edge already labelled B, which is where the other part begins;
        // coming back to n0 ends the walk if there is no other part.
        for (uint32_t h = n0; he[h].loop != B;) {
            he[h].loop = B;
            h = he[h].next;
            if (h == n0) break;
        }
    } else {
        for (uint32_t h = n1; he[h].loop != A;) {
            he[h].loop = A;
            h = he[h].next;
            if (h == n1) break;
        }
    }
    // The vertex links and the loop's first may have named h0 or h1, so they are pointed at
    // surviving half-edges.
    link[*v2] = n1;
    link[*v1] = n0;
    lp[A].first = n1;
    // Hole chains: the merged loop keeps a face for every hole.
    if (lp[B].outer != 0) {
        // B was a hole of F. If A is F, the hole simply merges into its face. If A is a different
        // face, the result becomes a hole of F, and A's holes are handed over first, because next
        // holds a face's chain in one role and a hole's place in the chain in the other.
        uint32_t F = lp[B].outer;
        unchainHole(p, B);
        if (lp[A].outer == 0 && A != F) {
            moveAllHoles(p, A, F);
            meshAttachHole(p, F, A);
        }
    } else if (lp[A].outer == B) {
        // A was a hole of B, so the merged loop becomes the face. A leaves the chain before B's
        // remaining holes move over; otherwise it would be moved into its own chain.
        uint32_t f = 0;
        meshDetachHole(p, &f, A);
        moveAllHoles(p, B, A);
        lp[A].material = lp[B].material;
        lp[A].flags = lp[B].flags;
    } else if (lp[A].outer == 0) {
        moveAllHoles(p, B, A);
    } else {
        // A is a hole of a third loop's face, so B's holes go to that face and not to A, as a hole
        // carries no holes.
        moveAllHoles(p, B, lp[A].outer);
    }
    // The merged loop's record is A's; with B's number kept it moves there.
    if (keepB) renameLoop(p, A, B);
    uint32_t gone = keepB ? A : B;
    *removedLoop = gone;
    *keptLoop = keepB ? B : A;
    // Clearing comes after renameLoop, which still reads A's record when B's number is kept.
    clearLoop(p, gone);
    meshLoopFree(p, gone);
    markChanged(p);
    return 1;
}
}  // namespace

int32_t meshKillEdgeFace(Polyhedron* p, uint32_t e, uint32_t* removedLoop, uint32_t* keptLoop,
                         uint32_t* v1, uint32_t* v2, uint32_t* h1out, uint32_t* h2out,
                         int32_t takeOtherSide) {
    return killEdgeFace(p, e, removedLoop, keptLoop, v1, v2, h1out, h2out, takeOtherSide, false);
}

int32_t meshKillEdgeFaceEither(Polyhedron* p, uint32_t e, uint32_t* removedLoop,
                               uint32_t* keptLoop, uint32_t* v1, uint32_t* v2, uint32_t* h1out,
                               uint32_t* h2out, int32_t takeOtherSide) {
    return killEdgeFace(p, e, removedLoop, keptLoop, v1, v2, h1out, h2out, takeOtherSide, true);
}

int32_t meshMakeEdgeVertex(Polyhedron* p, uint32_t* edge, uint32_t* newVertex, uint32_t v,
                           uint32_t L, const float* position, const float* uv,
                           const uint8_t* colour, int32_t noGeometry) {
    float N[3];
    // Under noGeometry N is left unset, and null is passed on in its place.
    if (!noGeometry) meshFaceNormalOfLoop(p, L, N, nullptr);
    return meshMakeEdgeVertexAlong(p, edge, newVertex, v, L, position, uv, colour,
                                   noGeometry ? nullptr : N);
}

int32_t meshMakeEdgeVertexAlong(Polyhedron* p, uint32_t* edge, uint32_t* newVertex, uint32_t v,
                                uint32_t L, const float* position, const float* uv,
                                const uint8_t* colour, const float* normal) {
    // The position is written into the slot the new vertex will get, so the corner search can
    // treat w as a vertex before it exists. The counts are not raised yet, so a refusal adds no
    // vertex; the array must have room for one more beforehand.
    uint32_t w = p->mesh.vertexLinkCount;
    for (int k = 0; k < 3; ++k) p->vertices[3 * static_cast<size_t>(w) + k] = position[k];
    uint32_t h = meshFindOutgoing(p, v, w, L, normal);
    if (h == kMeshNone) return 0;
    return meshMakeEdgeVertexFrom(p, edge, newVertex, h, position, uv, colour);
}

int32_t meshMakeEdgeVertexFrom(Polyhedron* p, uint32_t* edge, uint32_t* newVertex, uint32_t h,
                               const float* position, const float* uv, const uint8_t* colour) {
    HalfEdge* he = meshHalfEdges(p);
    const uint32_t v = he[h].origin;
    uint32_t w = appendVertex(p, position);
    *newVertex = w;
    *edge = kMeshNone;
    uint32_t e = takeEdge(p, edge);
    uint32_t tuv = he[h].uv;
    if (uv && p->uvs) tuv = appendUv(p, uv[0], uv[1]);
    // X returns from w to v and goes in front of h; Y goes out from v to w in front of X. The
    // cycle prev, h becomes prev, Y, X, h, a spur that stays inside the same loop. Without a given
    // uv or colour, the tip takes those of h's corner.
    uint32_t X = halfEdgeNew(p, kMeshNone, w, tuv, colour ? colour : colourOf(p, h), h, e);
    uint32_t Y = halfEdgeNew(p, kMeshNone, v, he[h].uv, colourOf(p, h), X, e);
    meshEdges(p)[e] = {{Y, X}};
    meshVertexLinks(p)[w] = X;
    markChanged(p);
    return 1;
}

int32_t meshKillEdgeVertex(Polyhedron* p, uint32_t e, uint32_t* tip, uint32_t* base,
                           uint32_t* loop) {
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    uint32_t Y = ed[e].half[0], X = ed[e].half[1];
    // At a loose end the outgoing half is followed directly by its twin. Both orders of the stored
    // pair are tried; if neither fits, both ends have other edges and the call is refused before
    // any change.
    if (he[Y].next != X) Y = ed[e].half[1], X = ed[e].half[0];
    if (he[Y].next != X) return 0;
    killEdge(p, e);
    *tip = he[X].origin;
    *base = he[Y].origin;
    *loop = he[Y].loop;
    // The half-edge after the spur leaves base, so it can replace Y or X as the loop's first and
    // as the base's link.
    uint32_t after = he[X].next;
    meshLoops(p)[*loop].first = after;
    meshVertexLinks(p)[*base] = after;
    meshHalfEdgeUnlink(p, Y);
    meshHalfEdgeUnlink(p, X);
    meshVertexLinks(p)[*tip] = kMeshNone;
    markChanged(p);
    return 1;
}

// Undoes meshKillEdgeVertex at the old indices. The edge record and the uvs and colours in its two
// half-edge slots must already be restored, since they are read from there; the insertion in front
// of h then rebuilds the links.
int32_t meshRemakeEdgeVertex(Polyhedron* p, uint32_t e, uint32_t tip, uint32_t h) {
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    uint32_t xi = ed[e].half[1], yi = ed[e].half[0];
    uint32_t X = halfEdgeNew(p, xi, tip, he[xi].uv, colourOf(p, xi), h, e);
    halfEdgeNew(p, yi, he[h].origin, he[yi].uv, colourOf(p, yi), X, e);
    meshVertexLinks(p)[tip] = X;
    markChanged(p);
    return 1;
}

// Edge e keeps the part from m to h0's far end, and the new edge takes the part from a to m. t
// affects uvs and colours but not the position, and counts from the far end towards a: 0 gives the
// far corner's values, 1 those at a.
int32_t meshSplitEdge(Polyhedron* p, uint32_t* newV, uint32_t* newE, uint32_t e,
                      const float* position, float t) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
    uint32_t a = he[h0].origin;
    uint32_t n0 = he[h0].next, n1 = he[h1].next;
    *newE = kMeshNone;
    uint32_t e2 = takeEdge(p, newE);
    uint32_t m = appendVertex(p, position);
    *newV = m;
    uint32_t u1 = 0, u2 = 0;
    if (p->uvs) {
        auto lerp = [&](uint32_t i0, uint32_t i1, int k) {
            float x0 = p->uvs[2 * static_cast<size_t>(i0) + k],
                  x1 = p->uvs[2 * static_cast<size_t>(i1) + k];
            return x0 + (x1 - x0) * t;
        };
        u1 = appendUv(p, lerp(he[h1].uv, he[n1].uv, 0), lerp(he[h1].uv, he[n1].uv, 1));
        // When both sides use the same uv index at each end, one new entry serves both; otherwise
        // each side gets its own, which keeps a seam apart.
        if (he[n1].uv == he[h0].uv && he[n0].uv == he[h1].uv)
            u2 = u1;
        else
            u2 = appendUv(p, lerp(he[n0].uv, he[h0].uv, 0), lerp(he[n0].uv, he[h0].uv, 1));
    }
    uint8_t c1[4], c0[4];
    mixColour(colourOf(p, h1), colourOf(p, n1), t, c1);
    mixColour(colourOf(p, n0), colourOf(p, h0), t, c0);
    // X must go in before Y. If a is a loose end, n1 is h0 itself, and this order gives h1, X, Y,
    // h0; the reverse would put Y before X and break the path through a.
    uint32_t X = halfEdgeNew(p, kMeshNone, m, u1, c1, n1, e2);
    uint32_t Y = halfEdgeNew(p, kMeshNone, a, he[h0].uv, colourOf(p, h0), h0, e2);
    meshEdges(p)[e2] = {{Y, X}};
    // h0 now starts at m, after Y has copied its old origin corner. The link of a may have been
    // h0, so it moves to Y.
    he[h0].origin = m;
    he[h0].uv = u2;
    setColour(&he[h0], c0);
    meshVertexLinks(p)[a] = Y;
    meshVertexLinks(p)[m] = X;
    markChanged(p);
    return 1;
}

// Expects m to join just two edges: X leaving m is removed and n is the one half-edge given a new
// origin. position is filled in even when m has no edge and the call returns 0.
int32_t meshJoinEdgesKillVertex(Polyhedron* p, uint32_t m, uint32_t* removedEdge,
                                uint32_t* keptEdge, float* position) {
    if (position)
        for (int k = 0; k < 3; ++k) position[k] = p->vertices[3 * static_cast<size_t>(m) + k];
    HalfEdge* he = meshHalfEdges(p);
    uint32_t* link = meshVertexLinks(p);
    uint32_t h = link[m];
    if (h == kMeshNone) return 0;
    uint32_t X, Y;
    // Picks Y arriving at m and its twin X leaving it. meshSplitEdge links m to its new edge's
    // half[1], so joining straight after a split removes that new edge. The twins are found before
    // killEdge, which erases the pair they are read from.
    if (meshEdges(p)[he[h].edge].half[1] == h) {
        X = h;
        Y = twin(p, h);
    } else {
        Y = he[h].prev;
        X = twin(p, Y);
    }
    *removedEdge = he[X].edge;
    killEdge(p, *removedEdge);
    link[m] = kMeshNone;
    uint32_t n = he[Y].next, a = he[Y].origin;
    // n takes over Y's start, with its uv and colour, and so spans both former edges.
    he[n].origin = a;
    he[n].uv = he[Y].uv;
    setColour(&he[n], colourOf(p, Y));
    *keptEdge = he[n].edge;
    meshLoops(p)[he[Y].loop].first = n;
    link[a] = n;
    meshLoops(p)[he[X].loop].first = he[X].prev;
    meshHalfEdgeUnlink(p, Y);
    meshHalfEdgeUnlink(p, X);
    markChanged(p);
    return 1;
}

// Inverse of meshJoinEdgesKillVertex for a kept half-edge h that runs from a across the whole
// joined edge. The records of e2 and its halves must be restored first, as their indices, uvs and
// colours are re-used.
int32_t meshRemakeSplitEdge(Polyhedron* p, uint32_t e2, uint32_t m, uint32_t h) {
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    uint32_t xi = ed[e2].half[1], yi = ed[e2].half[0];
    uint32_t a = he[h].origin;
    // Read before any insertion, while the twin of h still ends at a. As in meshSplitEdge, X goes
    // in before Y so the order holds when this is h itself.
    uint32_t after = he[twin(p, h)].next;
    uint32_t X = halfEdgeNew(p, xi, m, he[xi].uv, colourOf(p, xi), after, e2);
    uint32_t Y = halfEdgeNew(p, yi, a, he[yi].uv, colourOf(p, yi), h, e2);
    he[h].origin = m;
    meshVertexLinks(p)[a] = Y;
    meshVertexLinks(p)[m] = X;
    markChanged(p);
    return 1;
}
