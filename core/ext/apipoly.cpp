// Polyhedra through the extension interface: the vertex, face and
// texture-vertex arrays used in place, the notifications after a change,
// the face-material table, faces, and the primitives.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/ext/api.h"
#include "core/model/paint.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/view.h"

// Resolves handles from extension code to core nodes, checks their class, and passes the work to
// the core's polyhedron, paint and primitive routines. Faces cross the boundary by pointer cast,
// not by conversion, so these assertions stop the build when the public and core layouts drift
// apart. The array getters return live storage, so a caller that writes through them must then
// call the matching Mark function, which flags the object's whole tree and marks the scene
// changed. The array setters take over the caller's buffer and free the one it replaces.
static_assert(sizeof(vlxFACECORNER) == sizeof(FaceCorner));
static_assert(sizeof(vlxFACE) == sizeof(PolyFace));
// Equal sizes would not reveal two fields that changed places, so the offsets are checked as well.
static_assert(offsetof(vlxFACE, material) == offsetof(PolyFace, material));
static_assert(offsetof(vlxFACE, holes) == offsetof(PolyFace, holes));
static_assert(sizeof(vlxHOLE) == sizeof(PolyHole));

namespace {

// Gate for the calls below: the cast happens only after the class id matches, and any other node
// gives null, which each caller tests before touching a field.
Polyhedron* poly(vlxPOLYHEDRON* p) {
    void* o = apiObj(p);
    return nodeGetClassId(o) == kClassPolyhedron ? static_cast<Polyhedron*>(o) : nullptr;
}
// Supplies the return value when a call is refused: the class id of whatever the handle really
// holds. Callers therefore see 0 for success and a class id for a wrong node.
int32_t classOf(vlxPOLYHEDRON* p) {
    return nodeGetClassId(apiObj(p));
}
PolyFace* face(vlxFACE* f) {
    return reinterpret_cast<PolyFace*>(f);
}
const PolyFace* face(const vlxFACE* f) {
    return reinterpret_cast<const PolyFace*>(f);
}
vlxFACE* handle(PolyFace* f) {
    return reinterpret_cast<vlxFACE*>(f);
}
MaterialNode* material(vlxMATERIAL* m) {
    void* o = apiObj(m);
    return apiTypeOf(o) == VLX_TYPE_MATERIAL ? static_cast<MaterialNode*>(o) : nullptr;
}
// Falls back to the polyhedron itself when the lookup yields no root, so flagRoot has a node to
// start from in either case.
void* rootOf(Polyhedron* p) {
    void* r = apiObj(vlxGNodeGetRoot(apiHandle<vlxGNODE>(p)));
    return r ? r : p;
}
// Bits in the mask but not in the value are the ones to be cleared. Marking geometry, for example,
// passes the box and normals valid bits in the mask alone, so cached results are dropped while the
// changed bit is set.
int32_t flagRoot(Polyhedron* p, uint32_t value, uint32_t mask) {
    const int32_t rc = nodeSetFlagsTree(rootOf(p), kWalkAll, value, mask);
    fileMarkSceneChanged(1);
    return rc;
}
// Builds the table only when it is missing or empty, so repeated paint calls keep the materials
// already assigned.
void ensureMaterials(Polyhedron* p) {
    if (!p->materials.entries || p->materials.count == 0) (void)polyhInitMaterialsTree(p);
}

}  // namespace

extern "C" {

int vlxPolyhGetNbrVxs(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? static_cast<int>(q->vertexCount) : 0;
}
float* vlxPolyhGetVxArray(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? q->vertices : nullptr;
}
float* vlxPolyhGetVxTxmx(vlxPOLYHEDRON* p, float* out12) {
    Polyhedron* q = poly(p);
    if (!q || !out12) return nullptr;
    // Copies the matrix out, unlike the array getters, so later writes to the buffer do not move
    // the object; vlxPolyhSetVxTxmx is needed for that.
    std::memcpy(out12, q->head.xform.m, sizeof q->head.xform.m);
    return out12;
}
int vlxPolyhGetNbrFaces(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? q->faceCount : 0;
}
vlxFACE** vlxPolyhGetFaceptrArray(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? reinterpret_cast<vlxFACE**>(q->faces) : nullptr;
}
int vlxPolyhGetNbrUV(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? static_cast<int>(q->uvCount) : 0;
}
float* vlxPolyhGetUVArray(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? q->uvs : nullptr;
}
// Takes the normal from the three corners that normalCorners selects, which need not be the first
// three. It is computed from the current vertices on each call and is in the object's own
// coordinates, since the node's matrix is not applied.
void vlxPolyhGetFaceNormal(vlxPOLYHEDRON* p, const vlxFACE* f, float* out3) {
    Polyhedron* q = poly(p);
    if (!q || !f || !out3) return;
    const PolyFace* pf = face(f);
    const float* v[3];
    for (int i = 0; i < 3; ++i) {
        const uint32_t vx = pf->corners[pf->normalCorners[i]].vertex;
        // A corner that points past the vertex array ends the call with out3 untouched, so the
        // caller should preset it if it needs to detect this.
        if (vx >= q->vertexCount) return;
        // Vertices are packed as three floats each: vertex 5 starts at float 15.
        v[i] = q->vertices + 3 * vx;
    }
    float a[3], b[3];
    mxSubVecInto3f(v[0], v[1], a);
    mxSubVecInto3f(v[2], v[1], b);
    mxXProdVec3f(a, b, out3);
    (void)mxNormalize3f(out3);
}
int vlxPolyhGetMaterial(vlxPOLYHEDRON* p, uint16_t index, vlxMATERIAL* m) {
    Polyhedron* q = poly(p);
    MaterialNode* target = material(m);
    if (!q || !target || !q->materials.entries || index >= q->materials.count) return 0;
    const MaterialNode* src = static_cast<const MaterialNode*>(q->materials.entries[index].material);
    if (!src) return 0;
    // Every property after the node header; the target's links stay.
    std::memcpy(reinterpret_cast<char*>(target) + sizeof(NodeHeader),
                reinterpret_cast<const char*>(src) + sizeof(NodeHeader),
                sizeof(MaterialNode) - sizeof(NodeHeader));
    return 1;
}
// Ownership of the array passes to the polyhedron, which later releases it with memFree, so it
// must come from the matching allocator and must not be the array already held. A count of 0 or a
// null array leaves the object without vertices, and count and pointer stay consistent.
int vlxPolyhSetVxs(vlxPOLYHEDRON* p, int count, float* vertices) {
    Polyhedron* q = poly(p);
    if (!q || count < 0) return classOf(p);
    memFree(q->vertices);
    q->vertices = count > 0 ? vertices : nullptr;
    q->vertexCount = q->vertices ? uint32_t(count) : 0;
    // The mesh was derived from the old array, so it is dropped here.
    meshFree(q);
    return 0;
}
int vlxPolyhSetFaces(vlxPOLYHEDRON* p, int count, vlxFACE** faces) {
    Polyhedron* q = poly(p);
    if (!q || count < 0) return classOf(p);
    // Each face is released before the pointer array that holds it; afterwards both the new array
    // and its faces belong to the polyhedron.
    for (int32_t i = 0; i < q->faceCount; ++i) faceFree(&q->faces[i]);
    memFree(q->faces);
    q->faces = count > 0 ? reinterpret_cast<PolyFace**>(faces) : nullptr;
    q->faceCount = q->faces ? count : 0;
    meshFree(q);
    return 0;
}
void vlxPolyhSetUVArray(vlxPOLYHEDRON* p, int count, float* uvs) {
    Polyhedron* q = poly(p);
    if (!q || count < 0) return;
    memFree(q->uvs);
    q->uvs = count > 0 ? uvs : nullptr;
    q->uvCount = q->uvs ? uint32_t(count) : 0;
    // Only this node is flagged, whereas vlxPolyhMarkMaterialChange flags the tree from the root.
    q->head.flags |= kNodeMaterialsChanged;
    fileMarkSceneChanged(1);
}
// The result is the class id whether or not the matrix was copied, so it does not signal success.
int vlxPolyhSetVxTxmx(vlxPOLYHEDRON* p, const float* matrix12) {
    Polyhedron* q = poly(p);
    if (q && matrix12) std::memcpy(q->head.xform.m, matrix12, sizeof q->head.xform.m);
    return classOf(p);
}
int vlxPolyhMarkGeomChange(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    if (!q) return classOf(p);
    return flagRoot(q, kNodeGeometryChanged,
                    kNodeGeometryChanged | kNodeBoxValid | kNodeNormalsValid);
}
// The geometry flags are set first, then the animation code is told which vertex moved; its result
// is the one returned.
int vlxPolyhMarkVertexChange(vlxPOLYHEDRON* p, int vertex) {
    Polyhedron* q = poly(p);
    if (!q) return classOf(p);
    (void)vlxPolyhMarkGeomChange(p);
    return animMarkVertexChange(q, vertex);
}
int vlxPolyhMarkTopologyChange(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    if (!q) return classOf(p);
    // The edges are rebuilt from the present faces before the tree is flagged, so the face array
    // must be complete when this is called.
    polyhBuildEdges(q);
    return flagRoot(q, kNodeTopologyChanged, kNodeTopologyChanged | kNodeAdjacencyValid);
}
int vlxPolyhMarkMaterialChange(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    if (!q) return classOf(p);
    return flagRoot(q, kNodeMaterialsChanged, kNodeMaterialsChanged);
}
int vlxPolyhCreate(vlxPOLYHEDRON** out) {
    if (!out) return -4;
    Polyhedron* q = nullptr;
    const int32_t rc = polyhCreate(&q);
    *out = apiHandle<vlxPOLYHEDRON>(q);
    return rc;
}
int vlxPolyhClear(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    if (!q) return classOf(p);
    polyhClear(q);
    return 0;
}
int vlxPolyhTessellate(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? polyhTessellate(q) : -4;
}
int vlxPolyhComputeFaceAdjacency(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? polyhComputeAdjacency(q) : -4;
}
int vlxPolyhInitializeMaterials(vlxPOLYHEDRON* p) {
    Polyhedron* q = poly(p);
    return q ? polyhInitMaterialsTree(q) : -4;
}
// A null material returns the polyhedron's class id, while a handle of another type returns that
// object's own type.
int vlxPolyhPaint(vlxPOLYHEDRON* p, vlxMATERIAL* m) {
    Polyhedron* q = poly(p);
    if (!q || !m) return classOf(p);
    MaterialNode* mn = material(m);
    if (!mn) return vlxSobjGetType(apiHandle<vlxSOBJ>(apiObj(m)));
    ensureMaterials(q);
    return polyhSetSingleMaterial(q, mn);
}
int vlxPolyhPaintFace(vlxPOLYHEDRON* p, int f, vlxMATERIAL* m, int) {
    Polyhedron* q = poly(p);
    MaterialNode* mn = material(m);
    if (!q || !mn || f < 0 || f >= q->faceCount) return 0;
    ensureMaterials(q);
    return polyhPaintFace(q, f, mn, 0, nullptr) ? 1 : 0;
}
int vlxPolyhPaintVertex(vlxPOLYHEDRON* p, int vertex, const unsigned char* rgba) {
    Polyhedron* q = poly(p);
    if (!q || !rgba || vertex < 0 || uint32_t(vertex) >= q->vertexCount) return 0;
    uint32_t colour;
    // Copies the four bytes in their memory order, which also avoids any alignment demand on the
    // caller's pointer.
    std::memcpy(&colour, rgba, 4);
    return polyhPaintVertex(q, uint32_t(vertex), &colour, 0) ? 1 : 0;
}
int vlxPolyhPhrenderFace(vlxPOLYHEDRON* p, int f) {
    Polyhedron* q = poly(p);
    if (!q) return -4;
    return renderObjectMasked(viewActive(), q, uint32_t(f));
}
vlxFACE* vlxFaceAlloc(void) {
    // The face starts zeroed, so it has no corners or other data until the caller fills it in.
    return static_cast<vlxFACE*>(memCalloc(sizeof(PolyFace)));
}
void vlxFaceDelete(vlxFACE* f) {
    PolyFace* pf = face(f);
    // faceFree gets the address of a local copy, so the caller's own pointer keeps its old value
    // and must not be used again.
    faceFree(&pf);
}
int vlxFaceCopy(vlxFACE** out, const vlxFACE* source) {
    if (!out || !source) return -4;
    PolyFace* c = nullptr;
    // Any negative core code becomes -2 with a null result, so a failed copy never hands out a
    // partial face.
    const int32_t rc = faceCopy(face(source), &c);
    *out = rc < 0 ? nullptr : handle(c);
    return rc < 0 ? -2 : 0;
}
vlxPOLYHEDRON* vlxCreateSphere(int longitudes, int latitudes, float radius) {
    return apiHandle<vlxPOLYHEDRON>(primCreateSphere(longitudes, latitudes, radius));
}
vlxPOLYHEDRON* vlxCreateCylinder(int sides, int rings, float radius1, float radius2, float height) {
    return apiHandle<vlxPOLYHEDRON>(primCreateCylinder(sides, rings, radius1, radius2, height, 7, 0));
}
vlxPOLYHEDRON* vlxCreateCone(int sides, int rings, float radius, float height) {
    return apiHandle<vlxPOLYHEDRON>(primCreateCone(sides, rings, radius, height, 7));
}
vlxPOLYHEDRON* vlxCreateCube(int subdivisions, float sizeX, float sizeY, float sizeZ) {
    // The core's third argument is the height: the last two change places.
    return apiHandle<vlxPOLYHEDRON>(primCreateCube(subdivisions, sizeX, sizeZ, sizeY));
}
vlxPOLYHEDRON* vlxCreateTorus(int rings, int sides, float radius) {
    // The core takes sides before rings, the reverse of this function's order.
    return apiHandle<vlxPOLYHEDRON>(primCreateTorus(sides, rings, radius));
}
vlxPOLYHEDRON* vlxCreatePlane(int subdivisionsU, int subdivisionsV) {
    return apiHandle<vlxPOLYHEDRON>(primCreatePlane(subdivisionsU, subdivisionsV));
}

}  // extern "C"
