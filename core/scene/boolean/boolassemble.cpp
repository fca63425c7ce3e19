// Classification, result assembly and seam stitching; see boolassemble.h.
#include "core/scene/boolean/boolassemble.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolsections.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// Decides for each connected set of vertices of two cut meshes whether it lies inside or outside
// the other, keeps the sets the operation wants and sews the kept sides together.
// boolAssembleResult labels both meshes through boolClassifyVertices, rebuilds them into the first
// and renumbers the section records; boolStitchSections then pairs rings by those new numbers, so
// it has to run second. Both share the records in boolEngineState. After classification slot 0 of
// a live record belongs to the inside part and slot 1 to the outside part, and both functions pick
// the slot from op by the same rule.
constexpr uint32_t kRecFarHole1 = 1, kRecFarHole2 = 2, kRecSwapped = 4, kRecRenested = 8,
                   kRecDegenerate = 16, kRecOwnFace = 32;

const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

uint32_t twin(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

// Records hold half-edge numbers that mesh edits can outdate. A number is live when it is in
// range, has an origin and a valid edge, and that edge names it back; the last test catches an
// edge that has since been given to other halves.
bool halfLive(const Polyhedron* p, uint32_t h) {
    if (h >= p->mesh.halfEdgeCount) return false;
    const HalfEdge& x = meshHalfEdges(p)[h];
    if (x.origin == kMeshNone || x.edge >= p->mesh.edgeCount) return false;
    const MeshEdge& e = meshEdges(p)[x.edge];
    return e.half[0] == h || e.half[1] == h;
}

// The normals of the faces of the loops of h's and g's twins; the count
// found.
uint32_t twinNormals(const Polyhedron* p, uint32_t h, uint32_t g, float (*out)[3]) {
    uint32_t n = 0;
    for (uint32_t k : {h, g}) {
        uint32_t t = twin(p, k);
        if (t == kMeshNone) continue;
        // The count advances on success alone, so a loop without a usable normal leaves its place
        // to the next one and the first n rows of out are filled.
        if (meshFaceNormalOfLoop(p, meshHalfEdges(p)[t].loop, out[n], nullptr) > 0) ++n;
    }
    return n;
}

// Where the two copies of a seam point meet: the point nearest, in the
// sum of squares, to the planes of A's faces through A's copy and of B's
// faces through B's copy, drawn a little towards the midpoint (faces of one
// plane leave a line free). False: A's copy stays.
bool seamPoint(const float* pa, const float* pb, const float (*na)[3], uint32_t ca, const float (*nb)[3],
               uint32_t cb, float* out) {
    constexpr double kPull = 0.01;
    // Builds the normal equations of the least-squares problem: a plane with normal n adds n times
    // its transpose to m and n times its offset to r. With A's plane z = 0 as the sole normal and
    // B's copy at z = 0.1, z becomes 0.01 * 0.05 / 1.01, about 0.0005, while x and y, held by no
    // plane, take the midpoint.
    double m[3][3] = {{kPull, 0, 0}, {0, kPull, 0}, {0, 0, kPull}}, r[3];
    for (int i = 0; i < 3; ++i) r[i] = kPull * 0.5 * (double(pa[i]) + pb[i]);
    for (int side = 0; side < 2; ++side) {
        const float(*nrm)[3] = side ? nb : na;
        const float* at = side ? pb : pa;
        for (uint32_t k = 0, c = side ? cb : ca; k < c; ++k) {
            double d = double(nrm[k][0]) * at[0] + double(nrm[k][1]) * at[1] + double(nrm[k][2]) * at[2];
            for (int i = 0; i < 3; ++i) {
                r[i] += nrm[k][i] * d;
                for (int j = 0; j < 3; ++j) m[i][j] += double(nrm[k][i]) * nrm[k][j];
            }
        }
    }
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The comparison is negated so that a NaN determinant also returns false. For finite input the
    // pull alone gives 0.01 cubed, or 1e-6, and planes can only add to it.
    if (!(std::fabs(det) > 1e-12)) return false;
    // Cramer's rule: coordinate c is the determinant with column c replaced by r, divided by det.
    for (int c = 0; c < 3; ++c) {
        double t[3][3];
        std::memcpy(t, m, sizeof t);
        for (int i = 0; i < 3; ++i) t[i][c] = r[i];
        double dc = t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                    t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
        out[c] = static_cast<float>(dc / det);
    }
    return true;
}

// One array holds both the sets and their labels: a value of zero or more is the parent vertex, a
// negative one is the label and marks the root. Label constants therefore have to be negative, or
// this walk would follow them as vertices.
uint32_t findRoot(uint32_t v, const int32_t* labels) {
    while (labels[v] >= 0) v = static_cast<uint32_t>(labels[v]);
    return v;
}

void setSet(uint32_t v, int32_t label, int32_t* labels) {
    labels[findRoot(v, labels)] = label;
}

int32_t setLabel(uint32_t v, const int32_t* labels) {
    return labels[findRoot(v, labels)];
}

// Exchanges the two slots of a record, moving the far-hole bits along with the loops they
// describe. Flags of 1 (far hole in slot 0) become 6: far hole in slot 1, plus the swapped mark. A
// second call restores the record.
void swapRecord(BoolSectionRecord& r) {
    std::swap(r.half[0], r.half[1]);
    std::swap(r.loop[0], r.loop[1]);
    std::swap(r.farLoop[0], r.farLoop[1]);
    uint32_t f = r.flags;
    r.flags = (f & ~(kRecFarHole1 | kRecFarHole2)) | ((f & kRecFarHole1) << 1) | ((f & kRecFarHole2) >> 1);
    r.flags ^= kRecSwapped;
}

bool isFarLoop(int32_t side, uint32_t loop) {
    const BoolEngineState& s = boolEngineState();
    for (uint32_t i = 0; i < s.recordCount; ++i)
        if (s.records[side][i].farLoop[0] == loop || s.records[side][i].farLoop[1] == loop) return true;
    return false;
}

// A seam vertex left between two collinear edges goes; so does one left
// on an isolated pair.
void dropStraightVertex(Polyhedron* a, uint32_t v) {
    uint32_t h = meshVertexLinks(a)[v];
    if (h == kMeshNone) return;
    const HalfEdge* he = meshHalfEdges(a);
    uint32_t r1 = 0, r2 = 0, r3 = 0;
    int32_t degree = meshVertexDegree(a, v);
    if (degree == 2) {
        const float* o = pos(a, v);
        const float* q = pos(a, he[he[h].prev].origin);
        const float* r = pos(a, he[he[h].next].origin);
        float u[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]}, w[3] = {r[0] - o[0], r[1] - o[1], r[2] - o[2]};
        float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // The two directions away from the vertex are opposite on a straight edge, giving a cosine
        // of -1; the limit allows a bend of about 0.03 degrees. The length tests come first to
        // keep a zero-length edge out of the division.
        if (lu > 0 && lw > 0 && (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw) <= -0.9999999f)
            (void)meshJoinEdgesKillVertex(a, v, &r1, &r2, nullptr);
    } else if (degree == 1 && he[he[h].next].next == h) {
        (void)meshKillEdgeVertexPair(a, he[h].edge, &r1, &r2, &r3);
    }
}

// Box bounds taking a coordinate: as fmin and fmax (a NaN leaves the bound
// alone), without their calls.
void lower(float* bound, float x) {
    if (x < *bound) *bound = x;
}

void raise(float* bound, float x) {
    if (x > *bound) *bound = x;
}

// Union (0) drops what lies inside the other mesh, intersection (1) what lies outside. Otherwise A
// loses its inside part and B its outside part, which leaves A minus B. A conflict or on-section
// label matches neither test, so those vertices are kept.
bool dropped(int32_t side, int32_t op, int32_t label) {
    if (op == 0) return label == kBoolInside;
    if (op == 1) return label == kBoolOutside;
    return side == 0 ? label == kBoolInside : label == kBoolOutside;
}
}  // namespace

void boolJoinLabels(uint32_t a, uint32_t b, int32_t* labels) {
    uint32_t ra = findRoot(a, labels), rb = findRoot(b, labels);
    if (ra == rb) return;
    // Both roots get the conflict label, so the choice of parent below cannot lose it.
    if ((labels[ra] == kBoolOutside && labels[rb] == kBoolInside) ||
        (labels[ra] == kBoolInside && labels[rb] == kBoolOutside))
        labels[ra] = labels[rb] = kBoolConflict;
    // The numerically smaller label survives as the root's, and a tie goes to the lower vertex
    // number. Roots 7 and 3 labelled inside and outside both turn to conflict, then 3 becomes the
    // parent and labels[7] holds 3.
    uint32_t parent = ra, child = rb;
    if (labels[rb] < labels[ra] || (labels[rb] == labels[ra] && rb < ra)) parent = rb, child = ra;
    labels[child] = static_cast<int32_t>(parent);
}

int32_t boolRenestHoles(Polyhedron* m, int32_t side, int32_t* labels) {
    (void)labels;
    BoolEngineState& s = boolEngineState();
    for (uint32_t i = 0; i < s.recordCount; ++i) {
        BoolSectionRecord& r = s.records[side][i];
        // Records that border the same face share its holes. The renested flag, set for all of
        // them at the end of a pass, keeps a face from being worked through again for the next
        // record.
        if (!(r.flags & (kRecFarHole1 | kRecFarHole2)) || (r.flags & kRecRenested)) continue;
        int k = (r.flags & kRecFarHole1) ? 0 : 1;
        uint32_t far = r.farLoop[k];
        const MeshLoop* lp = meshLoops(m);
        uint32_t face = lp[far].outer;
        if (!face) continue;
        float n[3];
        meshLoopNormal(m, face, n, nullptr);
        // Nesting depth of every hole of the face among its sibling holes.
        for (uint32_t h = lp[face].next; h != 0;) {
            // The successor is read before h can be detached, since detaching takes h out of this
            // chain.
            uint32_t next = lp[h].next;
            uint32_t depth = 0;
            const float* p0 = pos(m, meshHalfEdges(m)[lp[h].first].origin);
            for (uint32_t o = lp[face].next; o != 0; o = lp[o].next)
                if (o != h && meshPointInLoop(m, p0, o, n) > 0) ++depth;
            // An odd depth, such as 1 for a loop lying inside one sibling, means the loop bounds
            // material again, so a far loop found there becomes a face of its own. One vertex is
            // enough for the test as long as the holes do not cross each other.
            if (depth % 2 == 1 && isFarLoop(side, h)) {
                uint32_t f = 0;
                meshDetachHole(m, &f, h);
                for (uint32_t j = 0; j < s.recordCount; ++j) {
                    BoolSectionRecord& q = s.records[side][j];
                    if (q.farLoop[0] == h || q.farLoop[1] == h) q.flags |= kRecOwnFace;
                }
            }
            h = next;
            lp = meshLoops(m);
        }
        for (uint32_t j = 0; j < s.recordCount; ++j) {
            BoolSectionRecord& q = s.records[side][j];
            for (int t = 0; t < 2; ++t)
                if (q.farLoop[t] && meshLoops(m)[q.farLoop[t]].outer == face) q.flags |= kRecRenested;
        }
        r.flags |= kRecRenested;
    }
    return 0;
}

int32_t boolClassifyVertices(Polyhedron* m, int32_t side, int32_t* labels, const Polyhedron* n) {
    BoolEngineState& s = boolEngineState();
    uint32_t nv = m->mesh.vertexLinkCount;
    for (uint32_t v = 0; v < nv; ++v) labels[v] = kBoolUndecided;
    BoolLabelList& vl = s.vertexLabels[side];
    // Labels found earlier are the first seeds; the record labels written below replace them at
    // shared vertices. Keys beyond the vertex table are ignored, and the list is emptied
    // afterwards because its entries are used up.
    for (uint32_t i = 0; i < vl.count; ++i)
        if (vl.items[i].key < nv) labels[vl.items[i].key] = vl.items[i].label == 1 ? kBoolOutside : kBoolInside;
    vl.count = 0;
    const HalfEdge* he = meshHalfEdges(m);
    const MeshLoop* lp = meshLoops(m);
    BoolSectionRecord* recs = s.records[side];
    // A piece of a face cut out along a curve inside it runs the way its
    // outline runs; where the cut left it a hole, it becomes a face of its own.
    for (uint32_t i = 0; recs && i < s.recordCount; ++i) {
        BoolSectionRecord& r = recs[i];
        if (!halfLive(m, r.half[0]) || !halfLive(m, r.half[1])) continue;
        for (int k = 0; k < 2; ++k) {
            uint32_t far = he[twin(m, r.half[k])].loop;
            uint32_t outer = lp[far].outer;
            if (!outer) continue;
            float nf[3], no[3];
            meshLoopNormal(m, far, nf, nullptr);
            meshLoopNormal(m, outer, no, nullptr);
            // A real hole runs against its outline, so the two normals point opposite ways and the
            // product is negative. A positive product means both run the same way.
            if (nf[0] * no[0] + nf[1] * no[1] + nf[2] * no[2] > 0) {
                uint32_t f = 0;
                meshDetachHole(m, &f, far);
                r.flags |= kRecOwnFace;
            }
        }
    }
    // The detaching above has to be finished for all records first: it changes which far loops
    // still have an outer loop, and the far-hole flags are taken from that here.
    for (uint32_t i = 0; recs && i < s.recordCount; ++i) {
        BoolSectionRecord& r = recs[i];
        if (!halfLive(m, r.half[0]) || !halfLive(m, r.half[1])) continue;
        for (int k = 0; k < 2; ++k) {
            r.loop[k] = he[r.half[k]].loop;
            r.farLoop[k] = he[twin(m, r.half[k])].loop;
            if (r.loop[k] == r.farLoop[k]) r.flags |= kRecDegenerate;
            if (lp[r.farLoop[k]].outer > 0) r.flags |= k == 0 ? kRecFarHole1 : kRecFarHole2;
        }
        // With no far hole the slots are already known to be inside and outside. With one, the
        // sides are still open, so both ends are marked on-section until the joined sets tell them
        // apart. Labels may be written straight into the array here because no vertices have been
        // joined yet; later changes go through setSet.
        if (r.flags & (kRecFarHole1 | kRecFarHole2)) {
            labels[he[r.half[0]].origin] = labels[he[r.half[1]].origin] = kBoolOnSection;
        } else {
            labels[he[r.half[0]].origin] = kBoolInside;
            labels[he[r.half[1]].origin] = kBoolOutside;
        }
    }
    const MeshEdge* ed = meshEdges(m);
    // Joining the ends of each live edge makes every edge-connected piece one set, so a label
    // known at a single vertex holds for the whole piece.
    for (uint32_t e = 0; e < m->mesh.edgeCount; ++e) {
        if (ed[e].half[0] == kMeshNone || ed[e].half[1] == kMeshNone) continue;
        boolJoinLabels(he[ed[e].half[0]].origin, he[ed[e].half[1]].origin, labels);
    }
    // A hole shares no edge with its outline, so edges alone would leave the two in separate sets.
    // Loop numbers start at 1, and 0 means no loop.
    for (uint32_t l = 1; l <= m->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone || lp[l].outer != 0 || lp[l].next == 0) continue;
        bool anyFar = false;
        for (uint32_t h = lp[l].next; h != 0; h = lp[h].next) anyFar = anyFar || isFarLoop(side, h);
        for (uint32_t h = lp[l].next; h != 0; h = lp[h].next) {
            if (anyFar && !isFarLoop(side, h)) break;
            boolJoinLabels(he[lp[l].first].origin, he[lp[h].first].origin, labels);
        }
    }
    for (uint32_t i = 0; recs && i < s.recordCount; ++i) {
        BoolSectionRecord& r = recs[i];
        if (!(r.flags & (kRecFarHole1 | kRecFarHole2)) || !halfLive(m, r.half[0]) || !halfLive(m, r.half[1]))
            continue;
        int32_t l0 = setLabel(he[r.half[0]].origin, labels), l1 = setLabel(he[r.half[1]].origin, labels);
        // Turns the record so that slot 0 is the inside part. If the set of half[0] came out as
        // outside, for instance, the slots are exchanged, and the labelling after the renesting
        // then gives that set the outside label from slot 1.
        if (l0 == kBoolOutside || l1 == kBoolInside || (l0 == kBoolOnSection && (r.flags & kRecFarHole1)))
            swapRecord(r);
    }
    if (boolRenestHoles(m, side, labels) < 0) return -2;
    he = meshHalfEdges(m);
    for (uint32_t i = 0; recs && i < s.recordCount; ++i) {
        BoolSectionRecord& r = recs[i];
        if (!(r.flags & (kRecFarHole1 | kRecFarHole2)) || !halfLive(m, r.half[0]) || !halfLive(m, r.half[1]))
            continue;
        // setSet writes to the root, which labels the whole piece; a direct write to a joined
        // vertex would cut its parent link.
        setSet(he[r.half[0]].origin, kBoolInside, labels);
        setSet(he[r.half[1]].origin, kBoolOutside, labels);
    }
    // Flatten, then one ray per unlabelled set.
    const uint32_t* link = meshVertexLinks(m);
    // From here on a joined vertex points straight at its root, so the loops below need a single
    // step instead of findRoot.
    for (uint32_t v = 0; v < nv; ++v) {
        uint32_t r = findRoot(v, labels);
        if (r != v) labels[v] = static_cast<int32_t>(r);
    }
    // The bounds start inverted. If n has no linked vertex they stay that way, and the sets still
    // undecided then miss the box and count as outside.
    float nmin[3] = {8e18f, 8e18f, 8e18f}, nmax[3] = {-8e18f, -8e18f, -8e18f};
    const uint32_t* nLink = meshVertexLinks(n);
    for (uint32_t v = 0; v < n->mesh.vertexLinkCount; ++v)
        if (nLink[v] != kMeshNone)
            for (int k = 0; k < 3; ++k) lower(&nmin[k], pos(n, v)[k]), raise(&nmax[k], pos(n, v)[k]);
    auto* box = static_cast<float*>(memAlloc((static_cast<size_t>(nv) + 1) * 6 * sizeof(float)));
    if (!box) return -2;
    // After flattening, only roots can still be undecided, so a box is prepared for those entries
    // and the rest of the array stays unset. The loop below reads the label of the root before
    // touching its box for the same reason.
    for (uint32_t v = 0; v < nv; ++v)
        if (labels[v] == kBoolUndecided)
            for (int k = 0; k < 3; ++k) box[6 * v + k] = 8e18f, box[6 * v + 3 + k] = -8e18f;
    for (uint32_t v = 0; v < nv; ++v) {
        if (link[v] == kMeshNone) continue;
        uint32_t r = labels[v] >= 0 ? static_cast<uint32_t>(labels[v]) : v;
        if (labels[r] != kBoolUndecided) continue;
        for (int k = 0; k < 3; ++k) lower(&box[6 * r + k], pos(m, v)[k]), raise(&box[6 * r + 3 + k], pos(m, v)[k]);
    }
    BoolBoxNode tree{};
    bool built = false;
    int32_t rc = 0;
    for (uint32_t v = 0; v < nv && rc == 0; ++v) {
        if (labels[v] != kBoolUndecided || link[v] == kMeshNone) continue;
        bool misses = false;
        // Boxes that are apart on a single axis cannot overlap, which settles the set without a
        // ray. Boxes that just touch do not count as missing and go on to the ray.
        for (int k = 0; k < 3; ++k)
            if (box[6 * v + k] > nmax[k] || box[6 * v + 3 + k] < nmin[k]) misses = true;
        if (misses) {
            labels[v] = kBoolOutside;
            continue;
        }
        // The tree is built when the first set needs a ray, so meshes whose open sets all miss the
        // box never pay for it.
        if (!built) {
            for (int k = 0; k < 3; ++k) tree.min[k] = nmin[k], tree.max[k] = nmax[k];
            built = true;
            if (boolBuildFaceBoxTree(n, &tree, 0) < 0) {
                rc = -2;  // a piece that cannot be classified fails the Boolean
                break;
            }
        }
        const float* p = pos(m, v);
        // The segment ends one unit below the lowest point of n, which puts its far end outside:
        // with a lowest z of -2 it runs down to -3.
        float down[3] = {p[0], p[1], nmin[2] - 1.0f};
        labels[v] = boolClassifyFace(p, down, n, &tree, nullptr);
    }
    // Replaces parent links by labels. Roots hold negative values and are left alone, so the order
    // of the vertices does not matter.
    for (uint32_t v = 0; v < nv; ++v)
        if (labels[v] >= 0) labels[v] = labels[labels[v]];
    boolFreeBoxTree(&tree);
    memFree(box);
    return rc;
}

int32_t boolAssembleResult(Polyhedron* a, Polyhedron* b, int32_t op) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    int32_t* labels[2] = {};
    uint8_t* keep[2] = {};
    int32_t rc = 0;
    for (int k = 0; k < 2 && rc == 0; ++k) {
        uint32_t nv = ops[k]->mesh.vertexLinkCount;
        labels[k] = static_cast<int32_t*>(memAlloc((static_cast<size_t>(nv) + 1) * sizeof(int32_t)));
        keep[k] = static_cast<uint8_t*>(memAlloc(static_cast<size_t>(nv) + 1));
        if (!labels[k] || !keep[k]) rc = -2;
    }
    // Both classifications have to precede the rebuild, because each mesh is tested against the
    // other and the rebuild puts the result into a.
    if (rc == 0) rc = boolClassifyVertices(a, 0, labels[0], b);
    if (rc == 0) rc = boolClassifyVertices(b, 1, labels[1], a);
    MeshRebuildPart parts[2] = {{a, nullptr, 0, {}}, {b, nullptr, op == 2, {}}};
    // Taken after classification, which can detach holes, and before the rebuild changes a's
    // tables: the renumbering maps are indexed by the old numbers.
    uint32_t oldHalf = a->mesh.halfEdgeCount, oldLoops = a->mesh.loopCount;
    if (rc == 0) {
        for (int k = 0; k < 2; ++k) {
            for (uint32_t v = 0; v < ops[k]->mesh.vertexLinkCount; ++v) keep[k][v] = !dropped(k, op, labels[k][v]);
            parts[k].keep = keep[k];
        }
        rc = meshRebuildTables(parts, 2, 2 * s.sectionCount, s.sectionCount);
    }
    if (rc == 0 && s.records[0]) {
        // Picks the slot of the part that is kept: 0 for inside, 1 for outside. For a difference
        // (op 2) A keeps its outside, slot 1, and B its inside, slot 0. Just these slots are
        // renumbered; the other slot of a record still holds old numbers and must not be used on
        // the result.
        int ka = op == 1 ? 0 : 1, kb = op == 0 ? 1 : 0;
        for (uint32_t i = 0; i < s.recordCount; ++i) {
            BoolSectionRecord& ra = s.records[0][i];
            BoolSectionRecord& rb = s.records[1][i];
            // Half-edges count from 0 and loops from 1, hence the different range tests. A number
            // out of range maps to kMeshNone for a half-edge and to 0 for a loop.
            auto mapHalf = [](const MeshRenumber& m, uint32_t h, uint32_t count) {
                return h < count ? m.halfEdge[h] : kMeshNone;
            };
            auto mapLoop = [](const MeshRenumber& m, uint32_t l, uint32_t count) {
                return l <= count ? m.loop[l] : 0;
            };
            ra.half[ka] = mapHalf(parts[0].map, ra.half[ka], oldHalf);
            ra.loop[ka] = mapLoop(parts[0].map, ra.loop[ka], oldLoops);
            rb.half[kb] = mapHalf(parts[1].map, rb.half[kb], b->mesh.halfEdgeCount);
            rb.loop[kb] = mapLoop(parts[1].map, rb.loop[kb], b->mesh.loopCount);
        }
    }
    meshFreeRenumber(&parts[0].map);
    meshFreeRenumber(&parts[1].map);
    for (int k = 0; k < 2; ++k) {
        memFree(labels[k]);
        memFree(keep[k]);
    }
    return rc;
}

int32_t boolStitchSections(Polyhedron* a, int32_t op) {
    BoolEngineState& s = boolEngineState();
    if (!s.records[0]) return 0;
    int ka = op == 1 ? 0 : 1, kb = op == 0 ? 1 : 0;
    uint32_t nv = a->mesh.vertexLinkCount;
    // B's copy of a seam vertex melts into A's copy.
    auto* melt = static_cast<uint32_t*>(memAlloc((static_cast<size_t>(nv) + 1) * sizeof(uint32_t)));
    if (!melt) return -2;
    for (uint32_t v = 0; v < nv; ++v) melt[v] = kMeshNone;
    // Seam edges, for the clean-up of a union.
    auto* seam = static_cast<uint32_t*>(memAlloc((static_cast<size_t>(a->mesh.edgeCount) + 1) * sizeof(uint32_t)));
    if (!seam) {
        memFree(melt);
        return -2;
    }
    uint32_t seamCount = 0;
    int32_t tick = 0;
    struct Move {
        uint32_t vertex;
        float to[3];
    };
    // One entry per half-edge is enough, as a ring corner adds at most one move.
    auto* moves = static_cast<Move*>(memAlloc((static_cast<size_t>(a->mesh.halfEdgeCount) + 1) * sizeof(Move)));
    if (!moves) {
        memFree(seam);
        memFree(melt);
        return -2;
    }
    uint32_t moveCount = 0;
    for (uint32_t i = 0; i < s.recordCount; ++i) {
        const BoolSectionRecord& ra = s.records[0][i];
        const BoolSectionRecord& rb = s.records[1][i];
        if ((ra.flags | rb.flags) & kRecDegenerate) continue;
        uint32_t la = ra.loop[ka], lb = rb.loop[kb];
        if (!la || !lb || la > a->mesh.loopCount || lb > a->mesh.loopCount || la == lb) continue;
        uint32_t na = meshLoopLength(a, la), nb = meshLoopLength(a, lb);
        // Sewing is one to one, so rings of different length cannot be paired and the record is
        // passed over.
        if (na == 0 || na != nb) continue;
        HalfEdge* he = meshHalfEdges(a);
        MeshEdge* ed = meshEdges(a);
        uint32_t* link = meshVertexLinks(a);
        // Pair each half-edge u -> w of A's copy with B's w -> u: the two
        // rings run opposite ways, so once the first pair is found the
        // partners follow B's ring backwards. Edges shorter than ε make a
        // point match several corners; only a start that pairs the whole
        // ring is taken.
        auto pairs = [&](uint32_t x, uint32_t y) {
            return boolPointsCoincide(pos(a, he[y].origin), pos(a, he[he[x].next].origin)) &&
                   boolPointsCoincide(pos(a, he[he[y].next].origin), pos(a, he[x].origin));
        };
        uint32_t x0 = meshLoops(a)[la].first, y0 = kMeshNone;
        uint32_t y = meshLoops(a)[lb].first;
        // x0 stays fixed while y tries each start on B's ring. With A running a-b, b-c, c-a and B
        // running c-b, b-a, a-c, the edge a-b pairs with b-a, and b-c then pairs with c-b, the one
        // before it in B's ring. Both twins must exist because they become the two halves of the
        // sewn edge.
        for (uint32_t d = 0; d < nb && y0 == kMeshNone; ++d, y = he[y].next) {
            if (!pairs(x0, y)) continue;
            uint32_t xi = x0, yi = y;
            bool whole = true;
            for (uint32_t c = 0; c < na && whole; ++c, xi = he[xi].next, yi = he[yi].prev)
                whole = pairs(xi, yi) && twin(a, xi) != kMeshNone && twin(a, yi) != kMeshNone;
            if (whole) y0 = y;
        }
        if (y0 == kMeshNone) continue;
        // Holds a start on each of the two rings, since the loops' own first entries are cleared
        // later.
        uint32_t ringA[2] = {meshLoops(a)[la].first, meshLoops(a)[lb].first};
        // Where the two copies of a seam point stand apart (an edge crossing
        // an edge within the tolerance leaves each copy on its own edge),
        // the melted point goes where it bends A's two faces and B's two
        // faces there least: at A's copy, B's faces bent across A's. Not
        // in an intersection: some of its lenses then read a fold or a
        // volume off by 1e-6.
        uint32_t x = x0;
        y = y0;
        // Runs before the sewing, which rewires the edges that twinNormals reads to find the faces
        // across the ring. Copies at exactly the same position need no move.
        for (uint32_t c = 0; c < na && op != 1; ++c, x = he[x].next, y = he[y].prev) {
            uint32_t u = he[x].origin, bu = he[he[y].next].origin;
            const float* pa = pos(a, u);
            const float* pb = pos(a, bu);
            if (bu == u || (pa[0] == pb[0] && pa[1] == pb[1] && pa[2] == pb[2])) continue;
            float nrmA[2][3], nrmB[2][3], to[3];
            uint32_t ca = twinNormals(a, x, he[x].prev, nrmA), cb = twinNormals(a, y, he[y].next, nrmB);
            if (!seamPoint(pa, pb, nrmA, ca, nrmB, cb, to)) continue;
            // The move is stored and applied after the last record. Later rings are still matched
            // by position, and a corner shifted now could stop coinciding with its partner.
            Move& mv = moves[moveCount++];
            mv.vertex = u;
            std::memcpy(mv.to, to, sizeof mv.to);
        }
        x = x0;
        y = y0;
        for (uint32_t c = 0; c < na; ++c) {
            uint32_t nx = he[x].next, ny = he[y].prev;
            uint32_t tx = twin(a, x), ty = twin(a, y);
            uint32_t ex = he[x].edge, ey = he[y].edge;
            uint32_t u = he[x].origin, bu = he[he[y].next].origin;
            // The outer neighbours tx and ty become the two halves of A's edge and B's edge is
            // emptied, which leaves the ring half-edges x and y without an edge.
            ed[ex] = {{tx, ty}};
            he[tx].edge = he[ty].edge = ex;
            if (ey != ex) ed[ey] = {{kMeshNone, kMeshNone}};
            if (bu != u) {
                melt[bu] = u;
                link[bu] = kMeshNone;
            }
            // tx runs into u, so its successor starts at u. The vertex link has to leave x, which
            // is about to be cleared.
            link[u] = he[tx].next;
            seam[seamCount++] = ex;
            x = nx;
            y = ny;
            boolProgressTick(++tick);
        }
        // Origins are cleared only when the whole ring is sewn, because the sewing reads the
        // origin of the following half-edge. The next links stay intact and carry this walk.
        for (uint32_t r = 0; r < 2; ++r) {
            uint32_t h = ringA[r];
            for (uint32_t c = 0; c < na; ++c) {
                uint32_t n = he[h].next;
                he[h].origin = kMeshNone;
                h = n;
            }
        }
        MeshLoop* lp = meshLoops(a);
        for (uint32_t l : {la, lb}) {
            // A ring that is a hole leaves its face's chain before it is freed, or the chain would
            // lead into a free loop.
            if (lp[l].outer) {
                uint32_t* chain = &lp[lp[l].outer].next;
                while (*chain && *chain != l) chain = &lp[*chain].next;
                if (*chain == l) *chain = lp[l].next;
            }
            lp[l].first = lp[l].next = lp[l].outer = kMeshNone;
            meshLoopFree(a, l);
            lp = meshLoops(a);
        }
    }
    for (uint32_t i = 0; i < moveCount; ++i)
        std::memcpy(&a->vertices[3 * static_cast<size_t>(moves[i].vertex)], moves[i].to, sizeof moves[i].to);
    memFree(moves);
    HalfEdge* he = meshHalfEdges(a);
    for (uint32_t h = 0; h < a->mesh.halfEdgeCount; ++h) {
        uint32_t o = he[h].origin;
        if (o == kMeshNone) continue;
        // Melting can chain when a vertex lies on several seams: with melt[9] = 5 and melt[5] = 2,
        // origin 9 becomes 2. The guard ends the walk after nv steps if the links form a cycle.
        for (uint32_t guard = 0; melt[o] != kMeshNone && guard < nv; ++guard) o = melt[o];
        he[h].origin = o;
    }
    // Dead ring half-edges at the end of the array go.
    while (a->mesh.halfEdgeCount > 0 && he[a->mesh.halfEdgeCount - 1].origin == kMeshNone) --a->mesh.halfEdgeCount;
    a->head.flags |= kNodeTopologyChanged;
    if (op == 0) {
        // A union merges the faces on both sides of a flat seam and drops
        // the seam vertices left on straight edges.
        for (uint32_t i = 0; i < seamCount; ++i) {
            uint32_t e = seam[i];
            const MeshEdge& x = meshEdges(a)[e];
            // Removing an earlier seam edge can take this one with it, so its halves are checked
            // again.
            if (x.half[0] == kMeshNone || x.half[1] == kMeshNone) continue;
            he = meshHalfEdges(a);
            uint32_t h0 = x.half[0], h1 = x.half[1];
            uint32_t l0 = he[h0].loop, l1 = he[h1].loop;
            uint32_t ends[2] = {he[h0].origin, he[h1].origin};
            uint32_t r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0;
            // Two loops meet here, and they merge only if their normals agree; a seam at a real
            // crease is left with its vertices. Once one edge has merged two faces, their other
            // shared edges have the same loop on both sides and take the branches below.
            if (l0 != l1) {
                float n0[3], n1[3];
                meshFaceNormalOfLoop(a, l0, n0, nullptr);
                meshFaceNormalOfLoop(a, l1, n1, nullptr);
                if (n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] <= 0.9999999f) continue;
                (void)meshKillEdgeFace(a, e, &r1, &r2, &r3, &r4, &r5, &r6, 0);
            } else if (he[h0].next == h1 && he[h1].next == h0) {
                (void)meshKillEdgeVertexPair(a, e, &r1, &r2, &r3);
            } else if (he[h0].prev != h1 && he[h1].prev != h0) {
                (void)meshKillEdgeMakeRing(a, e, &r1, &r2, &r3, &r4, &r5, &r6);
            } else {
                (void)meshKillEdgeVertex(a, e, &r1, &r2, &r3);
            }
            // The end vertices were noted before the edge was removed, as its half-edges can no
            // longer be asked for them.
            for (uint32_t v : ends) dropStraightVertex(a, v);
        }
    }
    memFree(seam);
    memFree(melt);
    return 0;
}
