// Rings, vertex splits, collapses and single-edge shells; see meshops.h.
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshops_internal.h"

using namespace meshop;

namespace {
// Cuts edge e, whose halves h0 and h1 lie in one loop L, into two cycles:
// M (new) from h0's next and L from h1's next. M is left a separate outline.
void cutRing(Polyhedron* p, uint32_t e, uint32_t* M, uint32_t* L, uint32_t* v1, uint32_t* v2,
             uint32_t* h1out, uint32_t* h2out) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
    *L = he[h0].loop;
    killEdge(p, e);
    *M = meshLoopAlloc(p);
    *v1 = he[h1].origin;
    *v2 = he[h0].origin;
    splice(p, h0, h1);
    uint32_t n0 = he[h0].next, n1 = he[h1].next;
    *h1out = n0;
    *h2out = n1;
    // n0 leaves v1 just as the dying h1 did, and takes over its UV.
    he[n0].uv = he[h1].uv;
    meshHalfEdgeUnlink(p, h0);
    meshHalfEdgeUnlink(p, h1);
    // The cycle at n1 keeps its old loop number, so only the half-edges of M need renumbering.
    setCycleLoop(p, n0, *M);
    MeshLoop* lp = meshLoops(p);
    // L may be a hole, so the material and flags for M are taken from the outline of its face.
    uint32_t F = faceLoop(p, *L);
    lp[*M] = {n0, 0, 0, lp[F].material, lp[F].flags};
    // Either link, and the first of L, may have named one of the removed halves, so all are set to
    // half-edges that survive.
    meshVertexLinks(p)[*v1] = n0;
    lp[*L].first = n1;
    meshVertexLinks(p)[*v2] = n1;
}

// The vertex goes at the end of the table with a copy of the position. Its vertex link is left
// unset, so the caller must write it before anything turns round the vertex.
uint32_t newVertexAt(Polyhedron* p, uint32_t from) {
    uint32_t v = p->mesh.vertexLinkCount++;
    p->vertexCount = p->mesh.vertexLinkCount;
    for (int k = 0; k < 3; ++k)
        p->vertices[3 * static_cast<size_t>(v) + k] =
            p->vertices[3 * static_cast<size_t>(from) + k];
    return v;
}

// Every half-edge met turning round the vertex from hs (hs itself not) up
// to and including he gets origin v.
void reoriginRun(Polyhedron* p, uint32_t hs, uint32_t he, uint32_t v) {
    HalfEdge* x = meshHalfEdges(p);
    uint32_t cur = hs, guard = 0;
    // The test comes after the step, so hs equal to he means a full turn in which hs moves too.
    // With outgoing half-edges 0, 1, 2, 3 in turning order, hs = 0 and he = 2 move 1 and 2.
    do {
        cur = twin(p, x[cur].prev);
        x[cur].origin = v;
    } while (cur != he && ++guard <= p->mesh.halfEdgeCount);
}
}  // namespace

int32_t meshMakeEdgeKillRing(Polyhedron* p, uint32_t* edge, uint32_t A, uint32_t B, uint32_t a,
                             uint32_t b, int32_t noGeometry) {
    MeshLoop* lp = meshLoops(p);
    float N[3];
    meshFaceNormalOfLoop(p, B, N, nullptr);
    uint32_t f = 0;
    // B survives and A is freed, so whatever A owned must pass to B first. If B was a hole of A it
    // becomes the outline and takes the remaining holes; if A is a hole, it only leaves its chain.
    // Loops of unrelated faces are refused unless both are outlines.
    if (lp[A].outer == 0 && lp[B].outer == A) {
        meshDetachHole(p, &f, B);
        moveAllHoles(p, A, B);
    } else if (lp[A].outer == 0 && lp[B].outer == 0) {
        moveAllHoles(p, A, B);
    } else if (lp[A].outer != 0 && lp[A].outer == B) {
        meshDetachHole(p, &f, A);
    } else if (lp[A].outer != 0 && lp[A].outer == lp[B].outer) {
        meshDetachHole(p, &f, A);
    } else {
        return 0;
    }
    // A null normal makes meshFindOutgoing take the first corner found at the vertex, without
    // looking at positions.
    const float* n = noGeometry ? nullptr : N;
    uint32_t hb = meshFindOutgoing(p, b, a, B, n);
    uint32_t ha = meshFindOutgoing(p, a, b, A, n);
    if (hb == kMeshNone || ha == kMeshNone) return 0;
    uint32_t e = takeEdge(p, edge);
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    // X leaves a but is linked in front of hb, and Y leaves b in front of ha. Each is in the wrong
    // cycle until the splice joins the two into one.
    uint32_t X = meshHalfEdgeNew(p, ed[e].half[1], a, he[ha].uv, colourOf(p, ha), hb, e);
    uint32_t Y = meshHalfEdgeNew(p, ed[e].half[0], b, he[hb].uv, colourOf(p, hb), ha, e);
    ed[e] = {{Y, X}};
    splice(p, X, Y);
    setCycleLoop(p, X, B);  // B keeps its first half-edge
    // The record is cleared before it is freed, because meshLoopFree may thread the free list
    // through its next field.
    clearLoop(p, A);
    meshLoopFree(p, A);
    markChanged(p);
    return 1;
}

int32_t meshJoinLoops(Polyhedron* p, uint32_t* edge, uint32_t ha, uint32_t hb, uint32_t* outerB,
                      uint32_t* outerA) {
    HalfEdge* he = meshHalfEdges(p);
    MeshLoop* lp = meshLoops(p);
    uint32_t A = he[ha].loop, B = he[hb].loop;
    *outerB = *outerA = 0;
    if (A == B) return 0;
    bool sameVertex = he[ha].origin == he[hb].origin;
    if (!sameVertex && *edge != kMeshNone) return 0;  // refused before anything changes
    uint32_t f = 0;
    // A survives and B is freed here. *outerA and *outerB report the face a loop was a hole of,
    // where the branch sets them.
    if (lp[B].outer == 0 && lp[A].outer == B) {
        meshDetachHole(p, &f, A);
        *outerA = f;
        moveAllHoles(p, B, A);
    } else if (lp[B].outer == 0 && lp[A].outer == 0) {
        moveAllHoles(p, B, A);
    } else if (lp[B].outer == 0) {
        *outerA = lp[A].outer;  // A stays a hole of its own face
    } else if (lp[A].outer != 0 && lp[A].outer == lp[B].outer) {
        meshDetachHole(p, &f, B);
        *outerB = *outerA = f;
    } else if (lp[A].outer == 0) {
        meshDetachHole(p, &f, B);
        *outerB = f;
        // B was a hole of a face other than A, so the joined loop becomes a hole of that face. A
        // gives up its own holes first, because meshAttachHole overwrites its next.
        if (f != A) {
            moveAllHoles(p, A, f);
            meshAttachHole(p, f, A);
        }
    }
    // Half-edges that already leave the same vertex need no new edge; splicing alone merges the
    // cycles.
    if (sameVertex) {
        splice(p, ha, hb);
    } else {
        uint32_t e = takeEdge(p, edge);
        MeshEdge* ed = meshEdges(p);
        uint32_t X =
            meshHalfEdgeNew(p, kMeshNone, he[hb].origin, he[hb].uv, colourOf(p, hb), ha, e);
        uint32_t Y =
            meshHalfEdgeNew(p, kMeshNone, he[ha].origin, he[ha].uv, colourOf(p, ha), hb, e);
        ed[e] = {{Y, X}};
        splice(p, X, Y);
    }
    setCycleLoop(p, ha, A);
    // B is still chained only when A and B were holes of two different faces, which none of the
    // branches above handles.
    if (lp[B].outer != 0) unchainHole(p, B);
    clearLoop(p, B);
    meshLoopFree(p, B);
    markChanged(p);
    return 1;
}

int32_t meshKillEdgeMakeRing(Polyhedron* p, uint32_t e, uint32_t* newLoop, uint32_t* oldLoop,
                             uint32_t* v1, uint32_t* v2, uint32_t* h1, uint32_t* h2) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t L0 = he[meshEdges(p)[e].half[0]].loop;
    if (L0 != he[meshEdges(p)[e].half[1]].loop) return 0;
    float G[3];
    // The face normal is taken before the cut and serves as the reference that both new rings are
    // compared with.
    float g = meshFaceNormalOfLoop(p, L0, G, nullptr);
    uint32_t M = 0, L = 0;
    cutRing(p, e, &M, &L, v1, v2, h1, h2);
    *newLoop = M;
    *oldLoop = L;
    MeshLoop* lp = meshLoops(p);
    float nm[3], nl[3];
    float lm = meshLoopNormal(p, M, nm, nullptr);
    float ll = meshLoopNormal(p, L, nl, nullptr);
    uint32_t f = 0;
    if (lp[L].outer != 0) {
        uint32_t F = lp[L].outer;
        // In a hole, a ring turning against the face is another hole and one turning with it is an
        // outline of its own. Rings whose normal length is at most 1e-4 have no dependable
        // direction and stay as they are.
        if (lm > 1e-4f && dot(nm, G) < 0) meshAttachHole(p, F, M);
        if (ll > 1e-4f && dot(nl, G) > 0) meshDetachHole(p, &f, L);
    } else if (g >= 1e-4f) {
        if (dot(nm, G) >= 0) {
            if (dot(nl, G) >= 0) {
                // Both rings face the same way, so they are two outlines and the holes of L have
                // to be shared out between them.
                moveHolesInside(p, L, M, G);
            } else {
                // L turned inside out: M is the face, L and its holes its holes.
                for (uint32_t k = lp[L].next; k != 0; k = lp[k].next) lp[k].outer = M;
                // L still heads its old chain, so linking it behind M carries the holes along: L,
                // 4, 7 becomes M, L, 4, 7, all with outer M.
                lp[M].next = L;
                lp[L].outer = M;
            }
        } else {
            meshAttachHole(p, L, M);
        }
    }
    markChanged(p);
    return 1;
}

int32_t meshKillEdgeMakeRingEx(Polyhedron* p, uint32_t e, int32_t testNormals, int32_t moveHoles,
                               uint32_t* v1, uint32_t* v2, uint32_t* h1, uint32_t* h2) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t L0 = he[meshEdges(p)[e].half[0]].loop;
    if (L0 != he[meshEdges(p)[e].half[1]].loop) return 0;
    uint32_t M = 0, L = 0;
    cutRing(p, e, &M, &L, v1, v2, h1, h2);
    MeshLoop* lp = meshLoops(p);
    auto takeAllHoles = [&] {
        // The holes move before L is attached, since attaching overwrites the next that leads to
        // them.
        moveAllHoles(p, L, M);
        meshAttachHole(p, M, L);
    };
    if (!testNormals) {
        if (moveHoles && lp[L].outer == 0) takeAllHoles();
    } else if (moveHoles && lp[L].outer == 0) {
        float nm[3], nl[3];
        float lm = meshLoopNormal(p, M, nm, nullptr);
        meshLoopNormal(p, L, nl, nullptr);
        // The two rings are compared with each other here, not with the normal before the cut. M
        // takes over as the outline only if it has a clear area and faces the same way as L.
        if (lm > 0.01f && dot(nm, nl) > 0)
            takeAllHoles();
        else
            meshAttachHole(p, faceLoop(p, L), M);
    } else {
        meshAttachHole(p, faceLoop(p, L), M);
    }
    markChanged(p);
    return 1;
}

uint32_t meshSplitVertex(Polyhedron* p, uint32_t* edge, uint32_t* newVertex, uint32_t v,
                         uint32_t hs, uint32_t he, int32_t uvMode) {
    HalfEdge* x = meshHalfEdges(p);
    *edge = kMeshNone;
    uint32_t e = takeEdge(p, edge);
    uint32_t m = newVertexAt(p, v);
    *newVertex = m;
    // Both indices are saved first, because he may get a new UV below while X still needs the old
    // one.
    uint32_t heUv = x[he].uv, hsUv = x[hs].uv;
    uint32_t yUv = hsUv;
    // A positive uvMode gives the new vertex UV entries of its own, so they can change without
    // altering the old ones. With uvCount 20 and both indices 5, he and Y get 20 and X keeps 5;
    // had hs used 6, Y would get 21 instead.
    if (uvMode > 0 && p->uvs) {
        uint32_t u1 = p->uvCount++;
        p->uvs[2 * static_cast<size_t>(u1)] = p->uvs[2 * static_cast<size_t>(heUv)];
        p->uvs[2 * static_cast<size_t>(u1) + 1] = p->uvs[2 * static_cast<size_t>(heUv) + 1];
        x[he].uv = u1;
        yUv = u1;
        if (hsUv != heUv) {
            uint32_t u2 = p->uvCount++;
            p->uvs[2 * static_cast<size_t>(u2)] = p->uvs[2 * static_cast<size_t>(hsUv)];
            p->uvs[2 * static_cast<size_t>(u2) + 1] = p->uvs[2 * static_cast<size_t>(hsUv) + 1];
            yUv = u2;
        }
    }
    // The run must be walked before X and Y exist, since they are linked in front of he and hs and
    // would change the prev steps it follows.
    reoriginRun(p, hs, he, m);
    uint32_t X = meshHalfEdgeNew(p, kMeshNone, v, heUv, colourOf(p, he), he, e);
    uint32_t Y = meshHalfEdgeNew(p, kMeshNone, m, yUv, colourOf(p, hs), hs, e);
    meshEdges(p)[e] = uvMode >= 0 ? MeshEdge{{X, Y}} : MeshEdge{{Y, X}};
    meshVertexLinks(p)[m] = Y;
    // The old link of v may be a half-edge that has just moved to m, so v is pointed at X, which
    // certainly leaves it.
    meshVertexLinks(p)[v] = X;
    markChanged(p);
    return X;
}

int32_t meshCollapseEdge(Polyhedron* p, uint32_t e, uint32_t* removed, uint32_t* kept, uint32_t* h1,
                         uint32_t* h2) {
    HalfEdge* he = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    uint32_t hk = ed[e].half[0], hr = ed[e].half[1];
    // The vertex with the lower number is kept: hk leaves the kept vertex and hr the removed one.
    if (he[hr].origin < he[hk].origin) hk = ed[e].half[1], hr = ed[e].half[0];
    uint32_t R = he[hr].origin, K = he[hk].origin;
    killEdge(p, e);
    *removed = R;
    *kept = K;
    uint32_t nr = he[hr].next;
    // nr leaves the kept vertex and nk the removed one. If hk runs straight into hr, the removed
    // vertex is a tip with no other edges, and nk equal to nr leaves the second loop below nothing
    // to do.
    uint32_t nk = he[hk].next == hr ? nr : he[hk].next;
    // The kept vertex a tip of this edge alone: all of R's ring goes to K.
    const bool keptTip = nr == hk;
    if (keptTip) nr = nk;
    *h1 = nr;
    *h2 = nk;
    // nk moves to the kept vertex, so it takes the UV that hk had there.
    if (he[hk].next != hr) he[nk].uv = he[hk].uv;
    uint32_t lr = he[hr].loop, lk = he[hk].loop;
    meshHalfEdgeUnlink(p, hr);
    meshHalfEdgeUnlink(p, hk);
    uint32_t cur = nk, guard = 0;
    if (keptTip) {
        // Here nk equals nr, so a test before the first step would stop at once; the full turn
        // needs the test at the end.
        do {
            he[cur].origin = K;
            cur = he[twin(p, cur)].next;
        } while (cur != nk && ++guard <= p->mesh.halfEdgeCount);
    }
    while (!keptTip && cur != nr && ++guard <= p->mesh.halfEdgeCount) {
        he[cur].origin = K;
        cur = he[twin(p, cur)].next;
    }
    MeshLoop* lp = meshLoops(p);
    // The first of a loop and the link of K may have named a removed half. R keeps its place in
    // the table, with no outgoing half-edge.
    lp[lr].first = nr;
    meshVertexLinks(p)[K] = nr;
    if (nk != nr) lp[lk].first = nk;
    meshVertexLinks(p)[R] = kMeshNone;
    markChanged(p);
    return 1;
}

int32_t meshUncollapseEdge(Polyhedron* p, uint32_t e, uint32_t R, uint32_t hs, uint32_t he) {
    HalfEdge* x = meshHalfEdges(p);
    MeshEdge* ed = meshEdges(p);
    // K is read before the run, because when hs equals he the run gives hs the origin R as well.
    uint32_t K = x[hs].origin;
    reoriginRun(p, hs, he, R);
    uint32_t fi = ed[e].half[0], si = ed[e].half[1];
    uint32_t first = meshHalfEdgeNew(p, fi, K, x[fi].uv, colourOf(p, fi), he, e);
    uint32_t second = meshHalfEdgeNew(p, si, R, x[si].uv, colourOf(p, si), hs, e);
    meshVertexLinks(p)[R] = second;
    meshVertexLinks(p)[K] = first;
    markChanged(p);
    return 1;
}

int32_t meshMakeEdgeVertexPair(Polyhedron* p, uint32_t* edge, uint32_t* vA, uint32_t* vB,
                               uint32_t* loop, const float* position, const float* uv,
                               const uint8_t* colour) {
    *edge = kMeshNone;
    uint32_t e = takeEdge(p, edge);
    uint32_t A = p->mesh.vertexLinkCount, B = A + 1;
    p->mesh.vertexLinkCount += 2;
    p->vertexCount = p->mesh.vertexLinkCount;
    for (int k = 0; k < 3; ++k) {
        p->vertices[3 * static_cast<size_t>(A) + k] = position[k];
        p->vertices[3 * static_cast<size_t>(B) + k] = position[k];
    }
    uint32_t uvA = p->uvCount, uvB = uvA + 1;
    if (p->uvs) {
        // uv holds two pairs: for k = 2 and 3 the target 2 * uvA + k is the entry of uvB.
        for (int k = 0; k < 4; ++k) p->uvs[2 * static_cast<size_t>(uvA) + k] = uv[k];
    }
    p->uvCount += 2;
    uint32_t L = meshLoopAlloc(p);
    uint32_t X = meshHalfEdgeNew(p, kMeshNone, A, uvA, colour, kMeshNone, e);
    // X has no neighbour to be linked to, so its loop is set by hand, before Y is linked in front
    // of it.
    meshHalfEdges(p)[X].loop = L;
    uint32_t Y = meshHalfEdgeNew(p, kMeshNone, B, uvB, colour, X, e);
    meshEdges(p)[e] = {{Y, X}};
    meshVertexLinks(p)[A] = X;
    meshVertexLinks(p)[B] = Y;
    MeshLoop* lp = meshLoops(p);
    lp[L].first = X;
    // The record may come from the free list with a stale next, which would read as a hole chain.
    lp[L].next = 0;
    lp[L].outer = 0;
    lp[L].material = 0;
    *vA = A;
    *vB = B;
    *loop = L;
    markChanged(p);
    return 1;
}

int32_t meshKillEdgeVertexPair(Polyhedron* p, uint32_t e, uint32_t* vA, uint32_t* vB,
                               uint32_t* loop) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
    // Each half must be the other's next, so the edge is a whole loop by itself and both vertices
    // can lose their links.
    if (he[h0].next != h1 || he[h1].next != h0) return 0;  // not a lone edge
    killEdge(p, e);
    *vA = he[h1].origin;
    *vB = he[h0].origin;
    uint32_t L = he[h0].loop;
    *loop = L;
    meshHalfEdgeUnlink(p, h0);
    meshHalfEdgeUnlink(p, h1);
    uint32_t f = 0;
    meshDetachHole(p, &f, L);
    clearLoop(p, L);
    meshLoopFree(p, L);
    meshVertexLinks(p)[*vA] = kMeshNone;
    meshVertexLinks(p)[*vB] = kMeshNone;
    markChanged(p);
    return 1;
}

int32_t meshRemakeEdgeLoop(Polyhedron* p, uint32_t e, uint32_t a, uint32_t b) {
    uint32_t L = meshLoopAlloc(p);
    HalfEdge* he = meshHalfEdges(p);
    uint32_t fi = meshEdges(p)[e].half[0], si = meshEdges(p)[e].half[1];
    // The half from slot 1 leaves a and the one from slot 0 leaves b, the same pairing in which
    // meshKillEdgeVertexPair reports vA and vB. The loop number is newly allocated and may differ
    // from the earlier one.
    uint32_t s = meshHalfEdgeNew(p, si, a, he[si].uv, colourOf(p, si), kMeshNone, e);
    he[s].loop = L;
    uint32_t f = meshHalfEdgeNew(p, fi, b, he[fi].uv, colourOf(p, fi), s, e);
    meshVertexLinks(p)[a] = s;
    meshVertexLinks(p)[b] = f;
    MeshLoop* lp = meshLoops(p);
    lp[L].first = s;
    lp[L].next = 0;
    lp[L].outer = 0;
    lp[L].material = 0;
    markChanged(p);
    return 1;
}
