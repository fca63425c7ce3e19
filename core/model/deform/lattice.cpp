// The lattice node: class record, grid, creation and the parent rules;
// see lattice.h. The chunk is in latticefile.cpp, the links to objects in
// deformlink.cpp and the deformation itself in deformpass.cpp.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/deform/lattice.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/view/nodedraw.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/object.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"

namespace {
// Stays all zero until latticeClass() first runs; a class id of 0 marks the record as not yet
// filled.
NodeClassRecord gLatticeClass = {};

// The grid is a separate allocation owned by the lattice, so it is released before the default
// teardown of the node itself.
int32_t latticeDestroy(void* obj) {
    Lattice* lat = static_cast<Lattice*>(obj);
    memFree(lat->points);
    lat->points = nullptr;
    return nodeDestroyDefault(obj);
}

void* latticeAspect(void* obj, int16_t code) {
    // The number 56 itself travels in the pointer, so the result must not be dereferenced.
    if (code == kAspectClassConst) return reinterpret_cast<void*>(uintptr_t{56});
    if (code == kAspectKind || code == kAspectName || code == kAspectAxes || code == kAspectXform ||
        code == kAspectUnits)
        return nodeAspectStandard(obj, code);
    return nullptr;
}

// The slot returns the node whatever happens; a failed attach shows only in the result of
// deformLatticeSetParent, which is dropped here.
void* latticeSetParentSlot(void* obj, void* parent) {
    (void)deformLatticeSetParent(static_cast<Lattice*>(obj), parent);
    return obj;
}

NodeClassRecord* latticeClass() {
    if (gLatticeClass.base.classId == 0) {
        nodeClassInit(&gLatticeClass, kClassLattice);
        gLatticeClass.base.destroy = latticeDestroy;
        gLatticeClass.base.aspect = latticeAspect;
        gLatticeClass.base.setParent = latticeSetParentSlot;
        gLatticeClass.base.serialize = deformLatticeSerialize;
        gLatticeClass.draw = deformLatticeDraw;
        gLatticeClass.applyXform = nodeApplyXformDefault;
    }
    return &gLatticeClass;
}

// Grid sizes along the three axes; false when a floor or subdivision count
// is not positive or the grid would pass kLatticeMaxPoints.
bool gridSize(const Lattice* lat, int64_t n[3]) {
    int64_t total = 1;
    for (int a = 0; a < 3; ++a) {
        if (lat->floors[a] < 1 || lat->subdiv[a] < 1) return false;
        n[a] = int64_t(lat->floors[a]) * lat->subdiv[a];
        // The limit is tested after each axis, so total is at most 2^24 before a product whose
        // other factor is below 2^30, and 64 bits cannot overflow. One floor of 3 subdivisions on
        // each axis gives n = 3 and 4 x 4 x 4 = 64 points.
        total *= n[a] + 1;
        if (total > kLatticeMaxPoints) return false;
    }
    return true;
}

void nameLattice(Lattice* lat, uint32_t stringId) {
    char name[32];
    (void)resLoadString(stringId, name, 31);
    if (!name[0]) return;
    (void)nodeSetName(lat, name, 0);
}

// Equality is tested first, so floors 1, 1, 1 make a cube although the third count is below 2; 2,
// 2, 1 is a plane and 2, 2, 3 a pipe. A bit is added and none cleared, so the kind bits must be
// clear on entry.
void setKindFromFloors(Lattice* lat) {
    const int16_t* f = lat->floors;
    if (f[0] == f[1] && f[1] == f[2])
        lat->latticeFlags |= kLatticeCube;
    else if (f[2] < 2)
        lat->latticeFlags |= kLatticePlane;
    else
        lat->latticeFlags |= kLatticePipe;
}

// The standalone deformation object's mesh, as its lattice's kind says.
int32_t buildDeformerMesh(Polyhedron* d, Lattice* lat) {
    // An existing kind is kept, so a later change of floors resizes the mesh without changing its
    // shape: a cube going from 1, 1, 1 to 1, 1, 3 is still built as a cube, with counts 6, 6, 18.
    if (!(lat->latticeFlags & kLatticeKindBits)) setKindFromFloors(lat);
    const int16_t* f = lat->floors;
    int32_t rc;
    if (lat->latticeFlags & kLatticePlane)
        rc = primBuildPlane(d, 6 * f[0], 6 * f[1]);
    else if (lat->latticeFlags & kLatticePipe)
        rc = primBuildCylinder(d, 16, 6 * f[2] + 1, 1.0f, 1.0f, 2.0f, 7, 0);
    else
        rc = primBuildCube(d, 6 * f[0], 6 * f[1], 6 * f[2], 2.0f, 2.0f, 2.0f);
    if (rc < 0) return rc;
    // Set only once the builder has succeeded.
    lat->latticeFlags |= kLatticeMeshBuilt;
    return 0;
}

// Frame from the object's box in its own axes, in its untransformed space.
void fitToObject(Lattice* lat, void* object) {
    const float* axes = static_cast<const float*>(nodeGetAspect(object, kAspectAxes));
    const Mx34* xf = static_cast<const Mx34*>(nodeGetAspect(object, kAspectXform));
    if (axes) std::memcpy(lat->head.axes, axes, sizeof lat->head.axes);
    if (xf) lat->head.xform = *xf;
    float c[24];
    (void)nodeGetExtent(object, nullptr, c, nullptr);
    float* edge[3] = {lat->s, lat->t, lat->u};
    // The extent call yields eight corners of three floats. S runs from corner 0 to corner 3, T to
    // corner 1 and U to corner 4.
    const int corner[3] = {3, 1, 4};
    for (int a = 0; a < 3; ++a) {
        mxSubVecInto3f(c + 3 * corner[a], c, edge[a]);
        // A flat object would give a box without volume, so an edge of exactly zero length becomes
        // a tenth of the matching axis. The centre is computed afterwards from corner 0, so the
        // added thickness lies on one side of the object.
        if (edge[a][0] == 0 && edge[a][1] == 0 && edge[a][2] == 0)
            for (int i = 0; i < 3; ++i) edge[a][i] = 0.1f * lat->head.axes[3 + 3 * a + i];
    }
    for (int i = 0; i < 3; ++i) lat->x0[i] = c[i] + lat->s[i] / 2 + lat->t[i] / 2 + lat->u[i] / 2;
    // The corners include the object's transform, while the lattice frame is kept in the space
    // before it. The centre is a point and takes the whole inverse; the edges are directions and
    // are only rotated, since a translation would change their length.
    Mx34 inv;
    (void)mxInvertMx3f(&lat->head.xform, &inv);
    mxTransformPoint3f(lat->x0, lat->x0, &inv);
    for (float* e : edge) mxRotateVec3f(e, e, &inv);
}
}  // namespace

// Gives one floor of three subdivisions per axis and no picked handle. No grid is built here: the
// caller sets floors and frame first, then calls deformLatticeBuildGrid.
int32_t deformLatticeCreate(Lattice** out) {
    *out = nullptr;
    Lattice* lat = nullptr;
    int32_t rc = nodeCreate(&lat, latticeClass(), sizeof(Lattice));
    if (rc < 0) return rc;
    lat->inverse = kMxIdentity;
    lat->subdiv[0] = lat->subdiv[1] = lat->subdiv[2] = 3;
    lat->floors[0] = lat->floors[1] = lat->floors[2] = 1;
    lat->pickedHandle = kLatticeNoHandle;
    *out = lat;
    return 0;
}

uint32_t deformLatticePointCount(const Lattice* lat) {
    return lat->pointCount;
}

// Computes the rest position from the frame without reading the stored points, so moved control
// points do not affect it. A negative index or an invalid grid size gives the box centre.
void deformLatticePoint(const Lattice* lat, int32_t index, float* out) {
    int64_t n[3];
    if (index < 0 || !gridSize(lat, n)) {
        for (int i = 0; i < 3; ++i) out[i] = lat->x0[i];
        return;
    }
    // Undoes the grid order, S fastest and U slowest. With n = 3 on each axis, index 27 gives i =
    // 27 % 4 = 3, j = 6 % 4 = 2, k = 27 / 16 = 1, and so fi = 0.5.
    const int64_t i = index % (n[0] + 1);
    const int64_t j = (index / (n[0] + 1)) % (n[1] + 1);
    const int64_t k = index / ((n[0] + 1) * (n[1] + 1));
    const float fi = float(i) / float(n[0]) - 0.5f, fj = float(j) / float(n[1]) - 0.5f,
                fk = float(k) / float(n[2]) - 0.5f;
    for (int a = 0; a < 3; ++a)
        out[a] = lat->x0[a] + lat->s[a] * fi + lat->t[a] * fj + lat->u[a] * fk;
}

// Puts every control point back at rest, so earlier displacements are lost. The loop nesting must
// match the index arithmetic in deformLatticePoint.
int32_t deformLatticeBuildGrid(Lattice* lat) {
    int64_t n[3];
    if (!gridSize(lat, n)) return -1;
    const uint32_t count = uint32_t((n[0] + 1) * (n[1] + 1) * (n[2] + 1));
    float* pts = static_cast<float*>(memAlloc(size_t(count) * 3 * sizeof(float)));
    if (!pts) return -1;
    float ds[3], dt[3], du[3], corner[3];
    for (int a = 0; a < 3; ++a) {
        ds[a] = lat->s[a] / float(n[0]);
        dt[a] = lat->t[a] / float(n[1]);
        du[a] = lat->u[a] / float(n[2]);
        corner[a] = lat->x0[a] - lat->s[a] / 2 - lat->t[a] / 2 - lat->u[a] / 2;
    }
    float* p = pts;
    for (int64_t k = 0; k <= n[2]; ++k)
        for (int64_t j = 0; j <= n[1]; ++j)
            for (int64_t i = 0; i <= n[0]; ++i, p += 3)
                for (int a = 0; a < 3; ++a)
                    p[a] = corner[a] + ds[a] * float(i) + dt[a] * float(j) + du[a] * float(k);
    // The old array is freed only now, when nothing can fail any more.
    memFree(lat->points);
    lat->points = pts;
    lat->pointCount = count;
    return 0;
}

int32_t deformAddLattice(void* object, Lattice** out, int16_t fS, int16_t fT, int16_t fU) {
    *out = nullptr;
    Lattice* lat = nullptr;
    int32_t rc = deformLatticeCreate(&lat);
    if (rc < 0) return rc;
    nameLattice(lat, kStrObjPatch);
    lat->floors[0] = fS;
    lat->floors[1] = fT;
    lat->floors[2] = fU;
    if (object) {
        fitToObject(lat, object);
    } else {
        lat->s[0] = 2;
        lat->t[1] = 2;
        // With fewer than two floors in U the box is a thin slab with a single subdivision: floors
        // 2, 2, 1 give 7 x 7 x 2 = 98 points.
        lat->u[2] = fU < 2 ? 0.1f : 2.0f;
        if (fU < 2) lat->subdiv[2] = 1;
        setKindFromFloors(lat);
    }
    if ((rc = deformLatticeBuildGrid(lat)) < 0) {
        (void)nodeDeleteTree(lat);
        return rc;
    }
    if (object) {
        if ((rc = nodeAttachChild(object, lat)) < 0) {
            (void)nodeDeleteTree(lat);
            return rc;
        }
        lat->head.flags |= kNodeSelected;
        (void)deformRefreshLattice(lat);
    } else {
        Polyhedron* d = nullptr;
        // A lattice without an object gets a deformer of its own to act on. Attaching to it
        // reaches deformLatticeSetParent, which builds the mesh from the kind and floors set
        // above.
        if ((rc = standaloneDeformerCreate(&d)) < 0) {
            (void)nodeDeleteTree(lat);
            return rc;
        }
        // Until this succeeds the two nodes are separate trees, so a failure has to delete both.
        if ((rc = nodeAttachChild(d, lat)) < 0) {
            (void)nodeDeleteTree(lat);
            (void)nodeDeleteTree(d);
            return rc;
        }
        (void)sceneAddObject(d, 1 | 2);
        // Copied after the deformer has joined the scene, so the lattice takes the frame it has by
        // then.
        std::memcpy(lat->head.axes, d->head.axes, sizeof lat->head.axes);
        lat->head.xform = d->head.xform;
    }
    (void)animCreateScript(lat);
    *out = lat;
    return 0;
}

int32_t deformAddSurfacePatch(void* object, Lattice** out, const float* axes) {
    *out = nullptr;
    Lattice* lat = nullptr;
    int32_t rc = deformLatticeCreate(&lat);
    if (rc < 0) return rc;
    nameLattice(lat, kStrSurfPatch);
    lat->floors[0] = lat->floors[1] = 2;
    lat->floors[2] = 1;
    lat->subdiv[2] = 1;
    lat->latticeFlags = kLatticeSurfacePatch;
    lat->editFlags = kLatticeEditing;
    BBox6 box;
    (void)nodeGetExtent(object, axes, nullptr, &box);
    // The patch is sized by the smaller of the X and Y extents, capped at 4; extents under 0.1 are
    // ignored. Extents 3 and 2 give a = 2, edges of 1 and a handle size of 0.25; 10 and 0.05 leave
    // a = 4.
    float a = 4.0f;
    const float ex = box.max[0] - box.min[0], ey = box.max[1] - box.min[1];
    if (ex >= 0.1f && ex < 4.0f) a = ex;
    if (ey >= 0.1f && ey < a) a = ey;
    lat->handleSize = a / 8;
    lat->s[0] = a / 2;
    lat->t[1] = a / 2;
    lat->u[2] = 0.5f;
    // The grid comes first and the attach is skipped if it fails; either way the lattice is still
    // ours to delete.
    if ((rc = deformLatticeBuildGrid(lat)) < 0 || (rc = nodeAttachChild(object, lat)) < 0) {
        (void)nodeDeleteTree(lat);
        return rc;
    }
    lat->head.flags |= kNodeSelected;
    (void)animCreateScript(lat);
    (void)deformRefreshLattice(lat);
    *out = lat;
    return 0;
}

int32_t deformLatticeSetParent(Lattice* lat, void* parent) {
    // The parent is recorded before its class is examined, so it stays set even when a branch
    // below fails. A null parent only clears the pointer; no links are removed here.
    lat->head.parent = parent;
    if (!parent) return 0;
    switch (nodeGetClassId(parent)) {
        case kClassPolyhedron:
        case kClassGroup:
            lat->head.flags |= kNodeMember;
            return deformAttach(parent, lat) < 0 ? -1 : 0;
        // A lattice does not hang directly under a scene: a deformer is put in between and the
        // lattice attached to that.
        case kClassScene: {
            Polyhedron* d = nullptr;
            int32_t rc = standaloneDeformerCreate(&d);
            if (rc >= 0 && (rc = nodeAttachChild(parent, d)) < 0) (void)nodeDeleteTree(d);
            if (rc < 0) {
                lat->head.flags &= ~kNodeMember;
                return rc;
            }
            return nodeAttachChild(d, lat);  // comes back here with the deformer
        }
        case kClassStandaloneDeformer: {
            // Links hold data per vertex, so the mesh has to exist before the lattice is attached.
            int32_t rc = buildDeformerMesh(static_cast<Polyhedron*>(parent), lat);
            if (rc < 0) return rc;
            lat->head.flags |= kNodeMember;
            return deformAttach(parent, lat) < 0 ? -1 : 0;
        }
        default:
            lat->head.flags &= ~kNodeMember;
            return nodeGetClassId(parent) - 4;
    }
}

// Does nothing for a null lattice or another kind of parent. The links' per-vertex arrays are not
// updated in this function.
int32_t deformRebuildDeformerMesh(Lattice* lat) {
    auto* d = static_cast<Polyhedron*>(lat ? lat->head.parent : nullptr);
    if (nodeGetClassId(d) != kClassStandaloneDeformer) return 0;
    const int32_t rc = buildDeformerMesh(d, lat);
    if (rc < 0) return rc;
    if (DeformVertexStore* store = deformFindVertexStore(d)) {
        const size_t bytes = size_t(d->vertexCount) * 3 * sizeof(float);
        // Kept in a local so that the store still has its old block if this fails. At least one
        // byte is requested because a zero-size request may return null, which would read as
        // running out of memory.
        auto* v = static_cast<float*>(memRealloc(store->vertices, bytes ? bytes : 1));
        if (!v) return errNoMemory;
        std::memcpy(v, d->vertices, bytes);
        store->vertices = v;
        store->vertexCount = d->vertexCount;
    }
    return 0;
}

int32_t deformLatticeDraw(void* obj, DrawContext* req) {
    Lattice* lat = static_cast<Lattice*>(obj);
    void* parent = lat->head.parent;
    if (parent && (nodeHeader(parent)->flags & kNodeClassFlag40)) return 0;
    const uint32_t f = lat->head.flags;
    if (!(svGet(kStateVisible) & 0x04) && !(f & (kNodeSelected | kNodeMember))) return 0;
    // A member lattice draws only while being edited, even if it is selected.
    if ((f & kNodeMember) && !(lat->editFlags & kLatticeEditing)) return 0;
    // What follows draws the sharpness cross of a surface patch, so other lattices draw nothing
    // here.
    if (!(lat->latticeFlags & kLatticeSurfacePatch) || !(svGet(kStateDeformOptions) & 0x1000))
        return 0;
    const float h = lat->handleSize;
    const float* c = lat->handlePoint;
    // Points 0 to 3 are the left, right, lower and upper ends of the cross, and 4 is its centre,
    // all in lattice space.
    const float pts[15] = {c[0] - h, c[1], c[2],     c[0] + h, c[1], c[2], c[0], c[1] - h,
                           c[2],     c[0], c[1] + h, c[2],     c[0], c[1], c[2]};
    const uint16_t ph = lat->pickedHandle;
    static const int16_t kBarX[] = {0, 1, -1};
    static const int16_t kBarY[] = {2, 3, -1};
    // An index list ends at -1, and -2 starts a new stroke; a repeated index makes a stroke of no
    // length, marking a single point.
    static const int16_t kEnds[] = {0, 0, -2, 1, 1, -2, 2, 2, -2, 3, 3, -1};
    static const int16_t kCentre[] = {4, 4, -1};
    // Colour 2 marks the picked handle: 4 lights the X bar, 8 the Y bar, 16 the ends, and 2 the
    // centre with both bars. kLatticeNoHandle matches none of them, so everything gets colour 8.
    drvSetColour(req, ph == 2 || ph == 4 ? 2 : 8);
    (void)nodeDrawWire(req, pts, 5, kBarX, &lat->head.xform);
    drvSetColour(req, ph == 2 || ph == 8 ? 2 : 8);
    (void)nodeDrawWire(req, pts, 5, kBarY, &lat->head.xform);
    drvSetColour(req, ph == 16 ? 2 : 8);
    (void)nodeDrawWire(req, pts, 5, kEnds, &lat->head.xform);
    drvSetColour(req, ph == 2 ? 2 : 8);
    (void)nodeDrawWire(req, pts, 5, kCentre, &lat->head.xform);
    return 0;
}
