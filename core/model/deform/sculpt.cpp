// The surface side of the Sculpt Surface tool: the normal and frame a patch
// takes on the surface, the flood that fits the patch to the connected
// surface under it, and the baking of its Deform keys into vertex keys.
#include "core/model/deform/sculpt.h"

#include <cmath>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/deform/deformtool.h"
#include "core/model/deform/lattice.h"
#include "core/scene/poly/polyh.h"

namespace {
// The slack of 0.01 on the unit square keeps a vertex on the patch's edge when rounding puts it
// slightly outside: 1.005 is in, 1.02 is out.
constexpr float kLow = -0.01f, kHigh = 1.01f;
constexpr float kMinThickness = 0.1f;
constexpr float kFoldLimit = 0.1f;    // n . n' above this: a fold below about 84 degrees
// Compared with the dot product of two unit normals: acos(-0.9) is about 154 degrees, so a back
// face may lean about 26 degrees from exactly opposite.
constexpr float kBackFacing = -0.9f;  // the back face of a thin wall
constexpr uint16_t kAnimIgnoreMarks = 0x4000;
constexpr uint8_t kPatchVertexKeys = 0x02;
constexpr float kLastKeyBefore = 100000.0f;

bool inST(const float* c) {
    return c[0] >= kLow && c[0] <= kHigh && c[1] >= kLow && c[1] <= kHigh;
}

void faceUnitNormal(const Polyhedron* p, const PolyFace* f, float* n) {
    faceNormal(p->vertices, f, n);
    (void)mxNormalize3f(n);
}

// Neighbour indices pass through here before use: an index out of range such as UINT32_MAX, a null
// face slot and a face without corners all fail.
bool validFace(const Polyhedron* p, uint32_t f) {
    return f < uint32_t(p->faceCount) && p->faces[f] && p->faces[f]->count > 0;
}

// The flood over the faces connected to the picked one through vertices
// inside the patch's s, t square.
struct Flood {
    Polyhedron* p;
    DeformLink* link;
    float d[3];  // the patch's z in object space
    std::vector<uint8_t> visited;
    // The range starts on the patch's middle plane, so it includes 0.5 even when the vertices
    // reached lie on one side: heights 0.6 to 0.9 give 0.5 to 0.9.
    float umin = 0.5f, umax = 0.5f;
    bool adjacency = false;

    const float* local(uint32_t v) const { return link->local + 3 * size_t(v); }
    bool covered(uint32_t v) const { return v < link->vertexCount && v < p->vertexCount; }

    // Depth-first with its own stack, so a large mesh does not deepen the call stack. The start
    // face is taken without a facing test. A second run keeps visited and the u range of the
    // first, so it can widen the range but not narrow it.
    void run(uint32_t start) {
        std::vector<uint32_t> stack{start};
        visited[start] = 1;
        while (!stack.empty()) {
            const uint32_t f = stack.back();
            stack.pop_back();
            const PolyFace* face = p->faces[f];
            float n[3];
            faceUnitNormal(p, face, n);
            for (int16_t c = 0; c < face->count; ++c) {
                const FaceCorner& k = face->corners[c];
                // A corner outside the square is neither marked nor crossed, which is what stops
                // the flood at the patch's border.
                if (!covered(k.vertex) || !inST(local(k.vertex))) continue;
                const float u = local(k.vertex)[2];
                if (u < umin) umin = u;
                if (u > umax) umax = u;
                link->marks[k.vertex] = 0;
                // Without adjacency nextFace is not followed, and the fit covers the start face's
                // own corners.
                if (!adjacency) continue;
                const uint32_t g = k.nextFace;
                if (!validFace(p, g) || visited[g]) continue;
                float m[3];
                faceUnitNormal(p, p->faces[g], m);
                // The first test keeps faces turned to the side d points to; the second compares
                // with the face being left, so a gently curved surface is followed while a sharp
                // edge ends the flood.
                if (mxDProdVec3f(d, m) <= 0 || mxDProdVec3f(n, m) <= kFoldLimit) continue;
                // Set on pushing, not on popping, so a face reached through several corners is
                // stacked once.
                visited[g] = 1;
                stack.push_back(g);
            }
        }
    }

    // The first unvisited face lying wholly in the patch, within the u
    // range found so far, and facing against the picked face.
    int64_t backFace(uint32_t picked) const {
        float n[3];
        faceUnitNormal(p, p->faces[picked], n);
        for (int32_t f = 0; f < p->faceCount; ++f) {
            if (visited[size_t(f)] || !validFace(p, uint32_t(f))) continue;
            const PolyFace* face = p->faces[f];
            bool inside = true;
            for (int16_t c = 0; c < face->count && inside; ++c) {
                const uint32_t v = face->corners[c].vertex;
                // The u bounds carry no slack, unlike s and t: a wall face deeper than what the
                // first flood reached does not qualify.
                inside = covered(v) && inST(local(v)) && local(v)[2] >= umin && local(v)[2] <= umax;
            }
            if (!inside) continue;
            float m[3];
            faceUnitNormal(p, face, m);
            if (mxDProdVec3f(m, n) < kBackFacing) return f;
        }
        return -1;
    }
};

// Runs after each change of the patch's points during a bake, so that the object's vertices follow
// the patch before a vertex key records them.
void redeform(void* object, Lattice* patch) {
    deformMarkLinksPendingTree(object, patch);
    deformApplyTree(object, patch);
}

int32_t bakeOne(void* node, void*) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* link = static_cast<DeformLink*>(nodeFindChild(node, kClassDeformLinkOwn));
    // An own link without a lattice counts as none, and the parent link is tried instead.
    if (!link || !link->lattice)
        link = static_cast<DeformLink*>(nodeFindChild(node, kClassDeformLinkParent));
    if (!link || !link->lattice) return 0;
    Lattice* patch = link->lattice;
    // The patch stands as the edited lattice while it is baked, so that the
    // keys go to the vertices it affects.
    DeformToolData own{};
    DeformToolData* data = deformToolData();
    if (!data) {
        data = &own;
        deformSetToolData(data);
    }
    // Another patch may be the active one, so the pointer and the whole flag byte are saved and
    // put back rather than cleared.
    Lattice* before = data->activeLattice;
    const uint8_t flags = patch->editFlags;
    data->activeLattice = patch;
    patch->editFlags |= kLatticeEditing;
    sculptBakeKeys(node, patch);
    patch->editFlags = flags;
    data->activeLattice = before;
    if (data == &own) deformSetToolData(nullptr);
    return 0;
}
}  // namespace

// Adds the unit normals of the faces round the vertex, each with equal weight whatever its area.
// Faces with normals (0, 0, 1) and (1, 0, 0) sum to (1, 0, 1) and give about (0.71, 0, 0.71).
// Without a valid face the result is +Z; without adjacency it is the face's own normal.
void sculptVertexNormal(Polyhedron* p, uint32_t face, uint32_t vertex, float* normal) {
    normal[0] = normal[1] = 0;
    normal[2] = 1;
    if (!validFace(p, face)) return;
    faceUnitNormal(p, p->faces[face], normal);
    if (polyhComputeAdjacency(p) < 0) return;
    float sum[3] = {normal[0], normal[1], normal[2]};
    uint32_t f = face;
    // Round the vertex through the corners' next faces until the ring
    // closes; a broken ring ends the walk.
    for (int32_t steps = 0; steps < p->faceCount; ++steps) {
        const PolyFace* pf = p->faces[f];
        uint32_t next = UINT32_MAX;
        for (int16_t c = 0; c < pf->count; ++c)
            if (pf->corners[c].vertex == vertex) {
                next = pf->corners[c].nextFace;
                break;
            }
        // A vertex that is not a corner of the face leaves next at UINT32_MAX and ends the walk
        // here, with the normals summed so far.
        if (next == face || !validFace(p, next)) break;
        float n[3];
        faceUnitNormal(p, p->faces[next], n);
        mxAddVec3f(n, sum);
        f = next;
    }
    // Opposed normals can leave a sum too short to give a direction; the face normal stored
    // earlier then stands.
    if (mxMagnitude3f(sum) > 0.1f) {
        (void)mxNormalize3f(sum);
        for (int k = 0; k < 3; ++k) normal[k] = sum[k];
    }
}

// The normal is taken at the corner nearest to the hit, so two clicks on one face can get
// different normals. The point is written before the corners are searched, so callers may use the
// results only when 0 comes back.
int32_t sculptSurfacePoint(Polyhedron* p, uint32_t face, const Mx34* rayToWorld, float distance,
                           float* point, float* normal) {
    if (!validFace(p, face)) return -1;
    const float hit[3] = {0, 0, distance};
    mxTransformPoint3f(hit, point, rayToWorld);
    const PolyFace* f = p->faces[face];
    float nearest = kLastKeyBefore;
    int64_t best = -1;
    for (int16_t c = 0; c < f->count; ++c) {
        const uint32_t v = f->corners[c].vertex;
        if (v >= p->vertexCount) continue;
        float w[3];
        // Distances are measured in world space, so a scaled object still gets the corner that is
        // nearest there.
        mxTransformPoint3f(p->vertices + 3 * size_t(v), w, &p->head.xform);
        const float dist = mxDistanceToPoint3f(w, point);
        if (dist < nearest) {
            nearest = dist;
            best = v;
        }
    }
    if (best < 0) return -1;
    float n[3];
    sculptVertexNormal(p, face, uint32_t(best), n);
    mxRotateVec3f(n, normal, &p->head.xform);
    (void)mxNormalize3f(normal);
    return 0;
}

// For the normal (1, 0, 0) this gives x = (0, -1, 0) and y = (0, 0, -1), with x cross y equal to
// the normal. That right-handedness holds in the fallback too.
void sculptPatchAxes(const float* normal, float* x, float* y) {
    static const float kUp[3] = {0, 0, 1};
    mxXProdVec3f(normal, kUp, x);
    // The length before normalising is the sine of the angle to the vertical. Below 0.01, about
    // 0.6 degrees, the cross product is too short to trust and fixed axes are used.
    if (mxNormalize3f(x) >= 0.01f) {
        mxXProdVec3f(normal, x, y);
        (void)mxNormalize3f(y);
        return;
    }
    x[0] = 1, x[1] = 0, x[2] = 0;
    y[0] = 0, y[1] = 1, y[2] = 0;
    // With the normal pointing down, y is flipped so that x cross y points down as well.
    if (mxDProdVec3f(normal, kUp) < 0) y[1] = -1;
}

// Needs the link's local coordinates computed for the patch's present place, because it reads them
// for the flood and then rescales their u in place.
int32_t sculptFitPatch(void* object, uint32_t face, Lattice* patch) {
    if (!object || !patch || !polyhIsMesh(object)) return -1;
    auto* p = static_cast<Polyhedron*>(object);
    DeformLink* link = deformFindLink(p, patch);
    if (!link || !link->local || !link->marks || !validFace(p, face)) return -1;
    Flood fl{p, link, {}, std::vector<uint8_t>(size_t(p->faceCount), 0)};
    Mx34 inv;
    if (mxInvertMx3f(&p->head.xform, &inv) < 0) inv = kMxIdentity;
    mxRotateVec3f(patch->head.axes + 9, fl.d, &inv);
    (void)mxNormalize3f(fl.d);
    deformClearLinkMarksTree(p, patch);
    if (!link->marks) return -1;
    fl.adjacency = polyhComputeAdjacency(p) >= 0;
    fl.run(face);
    // On a thin wall the far side joins too: d is reversed so that the second flood accepts faces
    // turned the other way.
    if (p->faces[face]->flags & kFacePaired) {
        mxMulScalar3f(-1, fl.d);
        if (int64_t back = fl.backFace(face); back >= 0) {
            fl.visited[size_t(back)] = 1;
            fl.run(uint32_t(back));
        }
    }
    // The patch's thickness spans the u range of the affected vertices.
    const float mid = (fl.umin + fl.umax) / 2;
    float span = fl.umax - fl.umin;
    float& uz = patch->u[2];
    // X0 is the centre of the box, so it moves by the offset of the middle. With uz 2 and a u
    // range of 0.5 to 0.9, mid is 0.7, X0 rises by 0.4 and uz becomes 0.8.
    patch->x0[2] += (mid - 0.5f) * uz;
    // A flat surface has a span near zero, which would divide by zero below; the span is raised so
    // that uz comes out as 0.1.
    if (uz * span < kMinThickness) span = kMinThickness / uz;
    uz *= span;
    for (uint32_t v = 0; v < link->vertexCount; ++v) {
        float* c = link->local + 3 * size_t(v);
        // Maps the old u into the new box without a recomputation: with mid 0.7 and span 0.4, 0.9
        // becomes 1 and 0.5 becomes 0.
        c[2] = (c[2] - mid) / span + 0.5f;
        if (link->marks[v] != 0) {
            // Vertices the flood did not reach get coordinates outside the unit box.
            c[0] = c[1] = c[2] = -1;
        } else if (c[2] < kLow || c[0] > kHigh) {
            link->marks[v] = 255;
        }
    }
    (void)deformLatticeBuildGrid(patch);
    // The grid has just been rebuilt from the frame, so the keyed shape for the active time is
    // applied again.
    if (AnimTrack* t = animFindTrack(patch, kFtDeform))
        (void)animTrackApply(t, patch, animGetActiveTime());
    patch->latticeFlags &= uint16_t(~kLatticeResizing);
    return 0;
}

// A patch flagged with kPatchVertexKeys gives one vertex key at its local time; another gives one
// for each of its Deform keys. Without a Deform track or a key in it nothing is written.
void sculptBakeKeys(void* object, Lattice* patch) {
    if (!object || !patch || nodeGetClassId(object) != kClassPolyhedron) return;
    AnimTrack* deform = animFindTrack(patch, kFtDeform);
    if (!deform) return;
    const float last = animTrackPrevKeyTime(deform, patch, kLastKeyBefore);
    if (last < 0) return;
    const bool keyed = patch->patchFlags & kPatchVertexKeys;
    // A sole key at time 0 holds no animation to carry over.
    if (!keyed && last == 0) return;
    AnimTrack* vertex = nullptr;
    if (!animGetScript(object) && animCreateScript(object) < 0) return;
    if (animAddTrack(object, kFtVertex, &vertex) < 0 || !vertex) return;
    (void)svSet(kStateAnimOptions, uint16_t(svGet(kStateAnimOptions) | kAnimIgnoreMarks));
    if (keyed) {
        (void)animTrackSetKey(vertex, object, animGetLocalTime(patch));
    } else {
        // Starting from -1 takes in a key at time 0, and a negative time ends the loop: keys at 0,
        // 10 and 20 give three vertex keys.
        for (float t = animTrackNextKeyAfter(deform, patch, -1.0f); t >= 0;
             t = animTrackNextKeyAfter(deform, patch, t)) {
            (void)animTrackRestoreBase(deform, patch);
            (void)animTrackApply(deform, patch, t);
            redeform(object, patch);
            (void)animTrackSetKey(vertex, object, t);
        }
        const float now = animGetActiveTime();
        // The loop leaves the object in the shape of the last key. At time 15 with a last key at
        // 20 it must be deformed again; at time 20 it already fits.
        if (now != last) {
            (void)animTrackApply(deform, patch, now);
            redeform(object, patch);
        }
    }
    (void)svSet(kStateAnimOptions, uint16_t(svGet(kStateAnimOptions) & ~kAnimIgnoreMarks));
}

void sculptBakeTree(void* tree) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = bakeOne;
    req.mode = kWalkAll;
    (void)treeWalk(tree, &req);
}

uint32_t sculptHasVertexKeys(void* object) {
    auto* patch = static_cast<Lattice*>(deformGetActive(object));
    AnimTrack* t = patch ? animFindTrack(object, kFtVertex) : nullptr;
    const DeformLink* link = t ? deformFindLink(object, patch) : nullptr;
    if (!link || !link->marks) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, object) || s->id >= link->vertexCount) continue;
        // The segment id is the vertex index. Read as signed, mark 0 passes and 255 becomes -1, an
        // unaffected vertex. A segment without a frame does not count.
        if (int8_t(link->marks[s->id]) >= 0 && animSegFirstFrame(s)) return 1;
    }
    return 0;
}
