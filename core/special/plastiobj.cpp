// PlastiForm objects (class 46), the body and tool tags (56, 57), the
// changed-faces mesh, the "OPar", "OPPl" and "OPDf" chunks, the rebuild
// after a load and the control update for a selection inside an object.
// Holds: the changed-faces mesh lists face records that belong to the
// body, so deleting it frees only its face array; every count read from a
// file is checked against what its arrays hold before it is used.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/model/uvproj.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/plasti.h"
#include "core/special/plasti_internal.h"
#include "core/standins/objecttools.h"

namespace {
// The class records fill themselves on first use; a class id of 0 means "not set up yet".
NodeClassRecord gObjectClass = {};
NodeClassRecord gBodyTagClass = {};
NodeClassRecord gToolTagClass = {};
NodeClassRecord gChangedMeshClass = {};
// Refers to the object without owning it. objectDestroy resets it, so it does not outlive the
// object.
PlastiFormObject* gActive = nullptr;

// Part of the file layout: the reader fetches exactly this many bytes and compares them, so
// changing a single character would make existing files unreadable.
constexpr char kParticlesLine[] = "\nParticles informations";
static_assert(sizeof kParticlesLine - 1 == 23);

PlastiFormObject* asObject(void* n) {
    return static_cast<PlastiFormObject*>(n);
}

// The particle array is a plain allocation hanging on the object, so it is released here before
// the default destroy handles the node itself.
int32_t objectDestroy(void* obj) {
    PlastiFormObject* o = asObject(obj);
    memFreeAndClear(&o->particles);
    if (gActive == o) gActive = nullptr;
    return nodeDestroyDefault(obj);
}

void* objectAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{kNodeKindGeometric | kNodeKindHasChildren});
        case kAspectName:
        case kAspectAxes:
        case kAspectXform:
        case kAspectUnits:
            return nodeAspectStandard(obj, code);
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        default:
            return nullptr;  // not copyable, not gluable, no pick target
    }
}

// The result is 0 and not an error, so the null node is the only sign that nothing was copied.
int32_t objectDuplicate(void*, void** out) {
    *out = nullptr;  // a PlastiForm object is not copied
    return 0;
}

// The box is that of the first polyhedron child; without such a child the result is 0 and the box
// is not written.
int32_t objectBBox(void* obj, const Mx34* m, BBox6* box) {
    void* first = nodeFindChild(obj, kClassPolyhedron);
    return first ? nodeGetBBox(first, m, box) : 0;
}

int32_t objectDraw(void*, DrawContext*) {
    return 0;
}

// ---- the "OPar" chunk -------------------------------------------------------

struct Io {
    // Each helper covers reading and writing in both binary and text form. One sequence of calls
    // therefore defines the layout for all four cases, and reader and writer cannot drift apart.
    ChunkFile* f;
    bool write;
    bool text;
    int32_t i32(const char* label, int32_t* v) {
        if (!text) return write ? strmWrite32(f->stream, v, 1) : strmRead32(f->stream, v, 1);
        char fmt[48];
        // The label becomes part of the format: "Number of face" gives a newline followed by
        // "Number of face %ld". The buffer takes labels of up to 42 characters.
        std::snprintf(fmt, sizeof fmt, "\n%s %%ld", label);
        if (write) return chunkPrintf(f, fmt, long(*v));
        long x = 0;
        int32_t rc = chunkScan(f, 1, fmt, &x);
        // Stored only after a successful scan, so a failed read leaves the caller's value alone.
        // The detour through long matches the %ld in the format.
        if (rc >= 0) *v = int32_t(x);
        return rc;
    }
    int32_t i16(int16_t* v) {
        if (!text)
            return write ? strmWrite16(f->stream, v, 1)
                         : strmRead16(f->stream, reinterpret_cast<uint16_t*>(v), 1);
        return write ? chunkPrintf(f, "\n %hd", *v) : chunkScan(f, 1, "\n %hd", v);
    }
    // Like i32 but without a label, for the entries of the ring and face lists.
    int32_t list(int32_t* v) {
        if (!text) return write ? strmWrite32(f->stream, v, 1) : strmRead32(f->stream, v, 1);
        if (write) return chunkPrintf(f, "\n %ld", long(*v));
        long x = 0;
        int32_t rc = chunkScan(f, 1, "\n %ld", &x);
        if (rc >= 0) *v = int32_t(x);
        return rc;
    }
    // Binary form keeps the exact float bits. Text form writes %g with six significant digits, so
    // 1234.5678 comes back as 1234.57.
    int32_t vec(float* v) {
        if (!text) return write ? strmWrite32(f->stream, v, 3) : strmRead32(f->stream, v, 3);
        return write ? chunkPrintf(f, "\n %g %g %g", double(v[0]), double(v[1]), double(v[2]))
                     : chunkScan(f, 3, "\n %g %g %g", &v[0], &v[1], &v[2]);
    }
};

// The fixed part takes 12 + 12 + 2 + 2 + 2 = 30 bytes in binary form, followed by the used entries
// of both lists. objectSerialize bases its size check on this, so a new field here must change
// that number too.
int32_t ioParticle(Io& io, PlastiParticle* p) {
    int32_t rc = io.vec(p->position);
    if (rc >= 0) rc = io.vec(p->normal);
    if (rc >= 0) rc = io.i16(&p->state);
    if (rc >= 0) rc = io.i16(&p->ringCount);
    if (rc >= 0) rc = io.i16(&p->faceCount);
    if (rc < 0) return rc;
    // The lists hold 40 entries: a longer count is a damaged chunk.
    if (p->ringCount < 0 || p->ringCount > kPlastiListSize || p->faceCount < 0 ||
        p->faceCount > kPlastiListSize)
        return errCorrupt;
    for (int16_t i = 0; rc >= 0 && i < p->ringCount; ++i) rc = io.list(&p->ring[i]);
    for (int16_t i = 0; rc >= 0 && i < p->faceCount; ++i) rc = io.list(&p->faces[i]);
    // Not stored in the file, so a particle that was read starts with the mark cleared.
    if (!io.write) p->isNew = 0;
    return rc;
}

// Writes or reads the object in one pass: name, four numbers, the marker line, the particles, then
// axes and transform. When reading, the numbers stay in local variables until they have been
// checked.
int32_t objectSerialize(void* obj, ChunkFile* f) {
    PlastiFormObject* o = asObject(obj);
    Io io{f, f->mode == kChunkModeWrite, f->form == kChunkFormText};
    int32_t rc = objfileBeginChunk(f, chunkTag("OPar"), 0, 3, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = objfileIoName(obj, f);
    // Spacing travels as an integer count of millionths: 0.25 is written as 250000 and multiplied
    // by 0.000001 on the way back.
    int32_t spacing = io.write ? int32_t(o->spacing * 1000000.0f) : 0;
    int32_t count = o->particleCount, faces = o->faceCount, capacity = o->capacity;
    if (rc >= 0) rc = io.i32("Particle spacing", &spacing);
    if (rc >= 0) rc = io.i32("Number of vertecies", &count);
    if (rc >= 0) rc = io.i32("Number of face", &faces);
    if (rc >= 0) rc = io.i32("Last vertex", &capacity);
    if (rc >= 0) {
        if (io.write) {
            rc = chunkPrintf(f, "%s", kParticlesLine);
        } else {
            char line[sizeof kParticlesLine] = {};
            // Read as raw bytes in both forms, including the leading newline. A mismatch means the
            // stream is out of step, and nothing has been allocated for the particles yet.
            rc = strmRead(f->stream, line, int32_t(sizeof kParticlesLine - 1));
            if (rc >= 0 && std::memcmp(line, kParticlesLine, sizeof kParticlesLine - 1) != 0)
                rc = errRead;
        }
    }
    if (rc >= 0 && !io.write) {
        // Counts are checked before anything is allocated: every particle
        // takes at least 30 bytes (binary) or 10 characters (text).
        const int64_t left = chunkBytesLeft(f);
        const int64_t least = io.text ? 10 : 30;
        // In binary form 1000 particles need at least 30000 remaining bytes, and their capacity
        // may lie between 1000 and 21000. The products use 64 bits so that large damaged values
        // cannot wrap. With no positive remaining size reported, that part of the test is skipped.
        if (count < 0 || faces < 0 || capacity < count || int64_t(faces) > 2 * int64_t(capacity) ||
            capacity > count + 20000 || (left > 0 && int64_t(count) * least > left))
            rc = errCorrupt;
        if (rc >= 0) {
            // An array from an earlier read is released first. With a capacity of 0 the pointer
            // stays null, which is fine because the count is then 0 as well and the particle loop
            // does not run.
            memFreeAndClear(&o->particles);
            if (capacity > 0) {
                o->particles = static_cast<PlastiParticle*>(
                    memCalloc(size_t(capacity) * sizeof(PlastiParticle)));
                if (!o->particles) rc = errNoMemory;
            }
        }
        // Only now do the values reach the object, together with an array that is large enough for
        // them.
        if (rc >= 0) {
            o->spacing = float(spacing) * 0.000001f;
            o->particleCount = count;
            o->faceCount = faces;
            o->capacity = capacity;
            (void)svSet(kStatePlastiTool, 0);
            (void)svSet(kStatePlastiMode, 0);
        }
    }
    for (int32_t i = 0; rc >= 0 && i < count; ++i) rc = ioParticle(io, &o->particles[i]);
    if (rc >= 0) rc = objfileIoAxes(o->head.axes, f);
    if (rc >= 0) rc = objfileIoTransform(o->head.xform.m, f);
    // Running out of data inside a chunk is damage, so it must not reach the caller as an ordinary
    // end of file.
    if (rc == errEndOfFile) rc = errRead;
    // The chunk is closed after a failure too; the earlier error takes precedence over the result
    // of closing.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// Serves both tag classes; the class id picks the chunk name. A tag carries no data beyond its
// axes and transform.
int32_t tagSerialize(void* obj, ChunkFile* f) {
    const uint32_t tag = nodeGetClassId(obj) == kClassPlastiBodyTag ? chunkTag("OPPl")
                                                                      : chunkTag("OPDf");
    int32_t rc = objfileBeginChunk(f, tag, 0, 3, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = objfileIoAxes(nodeHeader(obj)->axes, f);
    if (rc >= 0) rc = objfileIoTransform(nodeHeader(obj)->xform.m, f);
    if (rc == errEndOfFile) rc = errRead;
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

void* tagAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectAxes:
        case kAspectXform:
            return nodeAspectStandard(obj, code);
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{48});
        default:
            return nullptr;
    }
}

int32_t drawNothing(void*, DrawContext*) {
    return 0;
}

// Runs before each node creation in this file that uses these records and does nothing the second
// time. Entries not set here stay as nodeClassInit left them.
void ensureClasses() {
    if (!gObjectClass.base.classId) {
        nodeClassInit(&gObjectClass, kClassPlastiForm);
        gObjectClass.base.destroy = objectDestroy;
        gObjectClass.base.aspect = objectAspect;
        gObjectClass.base.duplicate = objectDuplicate;
        gObjectClass.base.serialize = objectSerialize;
        gObjectClass.draw = objectDraw;
        gObjectClass.applyXform = nodeApplyXformDefault;
        gObjectClass.getBBox = objectBBox;
    }
    if (!gBodyTagClass.base.classId) {
        nodeClassInit(&gBodyTagClass, kClassPlastiBodyTag);
        gBodyTagClass.base.aspect = tagAspect;
        gBodyTagClass.base.serialize = tagSerialize;
        gBodyTagClass.applyXform = nodeApplyXformDefault;
    }
    if (!gToolTagClass.base.classId) {
        nodeClassInit(&gToolTagClass, kClassPlastiToolTag);
        gToolTagClass.base.aspect = tagAspect;
        gToolTagClass.base.serialize = tagSerialize;
        gToolTagClass.applyXform = plastiToolTagXform;
        gToolTagClass.draw = drawNothing;
    }
}

// The changed-faces mesh borrows the body's faces: only the array goes.
int32_t changedMeshDestroy(void* obj) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    memFreeAndClear(&p->faces);
    // With the array gone and the count at 0, polyhDestroy finds no faces to free. Leaving them in
    // place would free records the body still uses.
    p->faceCount = 0;
    return polyhDestroy(obj);
}

// ---- rebuild after load ------------------------------------------------------

// Moves the arrays of a polyhedron into room for the capacity; false
// without memory or when the polyhedron holds more than that room.
bool makeRoom(Polyhedron* p, int32_t capacity) {
    // A capacity of 5000 admits up to 5000 vertices and 10000 faces, the same ratio
    // plastiSubdivide uses.
    if (p->vertexCount > uint32_t(capacity) || p->faceCount > 2 * capacity) return false;
    auto* v = static_cast<float*>(memCalloc(size_t(std::max(capacity, 1)) * 3 * sizeof(float)));
    auto* f = static_cast<PolyFace**>(memCalloc(size_t(std::max(2 * capacity, 1)) * sizeof(PolyFace*)));
    // Both new arrays must exist before anything is replaced; otherwise whichever one was obtained
    // is given back and the polyhedron keeps its old arrays.
    if (!v || !f) {
        memFree(v);
        memFree(f);
        return false;
    }
    if (p->vertices) std::memcpy(v, p->vertices, size_t(p->vertexCount) * 3 * sizeof(float));
    if (p->faces) std::memcpy(f, p->faces, size_t(p->faceCount) * sizeof(PolyFace*));
    // The old arrays go only after their contents have been copied. The face records themselves
    // are not copied, just the pointers to them.
    memFree(p->vertices);
    memFree(p->faces);
    p->vertices = v;
    p->faces = f;
    return true;
}

// Callback for the tree walk. It returns 0 for each node, even after an error, and reports through
// the result that arg points to.
int32_t rebuildObject(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPlastiForm) return 0;
    auto* rc = static_cast<int32_t*>(arg);
    PlastiFormObject* o = asObject(node);
    // These pointers mean nothing after a load, so they are reset and found again through the tags
    // attached to the polyhedron children.
    o->body = o->tool = o->changedMesh = nullptr;
    o->source = nullptr;
    for (void* c = nodeFindChild(node, kClassPolyhedron); c; c = nodeNextOfClass(c, kClassPolyhedron)) {
        Polyhedron* p = static_cast<Polyhedron*>(c);
        if (nodeFindChild(c, kClassPlastiBodyTag)) {
            o->body = p;
            // Particle i describes vertex i, so the body must have exactly as many vertices as
            // there are particles. Otherwise it is not linked, and errCorrupt is recorded unless
            // an earlier error is already there.
            if (!makeRoom(p, o->capacity) || int32_t(p->vertexCount) != o->particleCount) {
                if (*rc == 0) *rc = errCorrupt;
                o->body = nullptr;
            }
        } else if (nodeFindChild(c, kClassPlastiToolTag)) {
            o->tool = p;
            plastiPanelFromObject(node);
        }
    }
    return 0;
}

// Used as the write filter for scene files: the changed-faces mesh only borrows its faces, so it
// is left out when saving.
bool isChangedMesh(void* node) {
    PlastiFormObject* o = plastiFindObject(node);
    return o && o->changedMesh && o->changedMesh == node;
}

void plastiObjectStep(AfterLoadContext* c) {
    (void)plastiRebuildAfterLoad(c->root);
}
void plastiSceneStep(AfterLoadContext* c) {
    // Runs only while no earlier step has failed, so the first error is kept. The null root stands
    // for the current scene.
    if (c->result == 0) c->result = plastiRebuildAfterLoad(nullptr);
}
void plastiLetGo(uint16_t) {
    plastiFreeAll();
}
}  // namespace

// Used for new objects as well as for "OPar" chunks being read. It sets only defaults; body,
// particles and counts are filled in later by the construction or by the load.
int32_t plastiCreate(void** out) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gObjectClass, sizeof(PlastiFormObject));
    if (rc < 0) return rc;
    PlastiFormObject* o = asObject(*out);
    o->uvProjectionKind = 1;
    std::memcpy(o->uvAxes, kDefaultAxes, sizeof o->uvAxes);
    (void)nodeSetName(o, "Plastiform", 0);
    return 0;
}

int32_t plastiBodyTagCreate(void** out) {
    ensureClasses();
    return nodeCreate(out, &gBodyTagClass, sizeof(NodeHeader));
}

int32_t plastiToolTagCreate(void** out) {
    ensureClasses();
    return nodeCreate(out, &gToolTagClass, sizeof(NodeHeader));
}

// Looks at the node itself and up to three parents, so the body, the tool and their tags lead to
// the object too. A null node gives null.
PlastiFormObject* plastiFindObject(void* node) {
    void* n = node;
    for (int up = 0; n && up <= 3; ++up, n = nodeGetParentRaw(n))
        if (nodeGetClassId(n) == kClassPlastiForm) return asObject(n);
    return nullptr;
}

PlastiFormObject* plastiActiveObject() {
    return gActive;
}

void plastiSetActiveObject(PlastiFormObject* object) {
    gActive = object;
}

// Makes a polyhedron with a copy of the body's vertices and an empty face list that has room to
// grow. It is linked to the object only when every step has worked; after a failure it is deleted.
int32_t plastiCreateChangedMesh(PlastiFormObject* o) {
    if (!o->body) return errBadInput;
    Polyhedron* p = nullptr;
    int32_t rc = polyhCreate(&p);
    if (rc < 0) return rc;
    if (!gChangedMeshClass.base.classId) {
        // Starts as a copy of the polyhedron's own class record, so everything except the destroy
        // call behaves as for a normal polyhedron.
        gChangedMeshClass = *nodeClass(p);
        gChangedMeshClass.base.destroy = changedMeshDestroy;
    }
    // The class pointer sits in the slot directly before the node. It is exchanged before any face
    // can be borrowed, so the mesh is never destroyed by the ordinary routine while holding shared
    // faces.
    reinterpret_cast<ObjClassRecord**>(p)[-1] = &gChangedMeshClass.base;
    // At least the body's vertex count, so the vertex copy below fits even when the capacity is
    // smaller.
    const int32_t cap = std::max(o->capacity, int32_t(o->body->vertexCount));
    p->vertices = static_cast<float*>(memCalloc(size_t(std::max(cap, 1)) * 3 * sizeof(float)));
    p->faces = static_cast<PolyFace**>(memCalloc(size_t(std::max(2 * cap, 1)) * sizeof(PolyFace*)));
    if (!p->vertices || !p->faces || polyhEnsureUv(p) < 0) {
        (void)nodeDeleteTree(p);
        return errNoMemory;
    }
    std::memcpy(p->vertices, o->body->vertices, size_t(o->body->vertexCount) * 3 * sizeof(float));
    p->vertexCount = o->body->vertexCount;
    p->head.xform = o->head.xform;
    std::memcpy(p->head.axes, o->head.axes, sizeof p->head.axes);
    if (polyhInitMaterialsTree(p) < 0 || nodeAttachChild(o, p) < 0) {
        (void)nodeDeleteTree(p);
        return errNoMemory;
    }
    p->head.flags |= kNodeClassFlag40;
    o->changedMesh = p;
    return 0;
}

// Removes the changed-faces mesh and leaves the particle array in place. A null object or a
// missing mesh is accepted.
void plastiFreeParticles(PlastiFormObject* o) {
    if (o && o->changedMesh) {
        Polyhedron* m = o->changedMesh;
        // Cleared before the delete, so the object does not point at a node that is being taken
        // apart.
        o->changedMesh = nullptr;
        (void)nodeDeleteTree(m);
    }
}

namespace {
int32_t freeOne(void* node, void*) {
    if (nodeGetClassId(node) == kClassPlastiForm) plastiFreeParticles(asObject(node));
    return 0;
}
}  // namespace

// Drops the snapshot even when there is no current scene, then the changed-faces mesh of each
// PlastiForm object found in the scene.
void plastiFreeAll() {
    plastiFreeSnapshot();
    if (void* scene = sceneGetCurrent()) {
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = freeOne;
        req.mode = kWalkAll;
        (void)treeWalk(scene, &req);
    }
}

void plastiBuildOutputMesh(PlastiFormObject* o, Polyhedron* body) {
    if (!o || !body) return;
    float axes[12];
    // The axes are one point followed by three directions. The point takes the full transform,
    // while the directions are only rotated, as a translation would falsify them.
    mxTransformPoint3f(o->uvAxes, axes, &o->head.xform);
    for (int a = 1; a < 4; ++a) mxRotateVec3f(o->uvAxes + 3 * a, axes + 3 * a, &o->head.xform);
    UvProjectionRecord rec = {};
    rec.mode = int16_t(o->uvProjectionKind);
    (void)polyhEnsureUv(body);
    // Fits the projection frame to the body's bounding box; uvprojApply then reads that frame from
    // the record, so the order matters.
    uvprojComputeFrame(&rec, axes, polyhGetBBox(body));
    uvprojApply(&rec, body);
}

// A null root means the current scene, and without a scene there is nothing to do and the result
// is 0. Otherwise the result is the first error met in the walk, or 0.
int32_t plastiRebuildAfterLoad(void* root) {
    if (!root) root = sceneGetCurrent();
    if (!root) return 0;
    int32_t rc = 0;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = rebuildObject;
    req.argument = &rc;
    req.mode = kWalkAll;
    (void)treeWalk(root, &req);
    return rc;
}

// Sets the controls for the current selection and makes the object found there the active one.
// Outside a PlastiForm object it switches the PlastiForm controls off and returns early.
void plastiPanelRefresh() {
    PlastiFormObject* o = plastiFindObject(selGetCurrobj());
    if (!o) {
        (void)svDisable(kStateBlobModes, 8 | 16 | 32);
        (void)svDisable(kStatePlastiMode, 0xFFFF);
        (void)svSet(kStatePlastiTool, 0);
        // The key-frame controls (47, 48, 64) have just been set for this
        // object by the control update; only the magnet comes back here.
        svEnable(kStateMagnet, 64);
        return;
    }
    gActive = o;
    if (!o->body) {
        for (void* c = nodeFindChild(o, kClassPolyhedron); c; c = nodeNextOfClass(c, kClassPolyhedron))
            if (c != o->tool) {
                o->body = static_cast<Polyhedron*>(c);
                break;
            }
    }
    // The mode controls work on the tool, so they are offered only while the object has one.
    if (o->tool) {
        svEnable(kStateBlobModes, 8 | 16 | 32);
        (void)svDisable(70, 4);
    } else {
        (void)svDisable(kStateBlobModes, 8 | 16 | 32);
        (void)svSet(kStatePlastiTool, 0);
    }
    (void)svDisable(108, 0xFFFF);
    (void)svDisable(97, 1 | 2);
    (void)svDisable(67, 0xFFFF);
    // The disable call just before takes all bits away and this gives three back; in the opposite
    // order they would be lost. The kStateTool group below follows the same pattern.
    svEnable(67, 512 | 8192 | 32);
    svEnable(316, 32);
    for (int16_t s : {37, 38, 39, 40}) (void)svDisable(s, 16);
    (void)svDisable(53, 0xFFFF);
    (void)svDisable(57, 256 | 512 | 1024);
    (void)svDisable(76, 0xFFFF);
    (void)svDisable(48, 0xFFFF);
    (void)svDisable(47, 0xFFFF);
    (void)svDisable(64, 0x7FF);
    (void)svDisable(kStateMagnet, 64);
    (void)svDisable(kStateTool, 0xFFFF);
    svEnable(kStateTool, 0x8000 | 0x2000 | 0x40 | 0x4 | 0x400 | 0x200 | 0x100 | 0x10 | 0x1);
    svEnable(100, 0xFFFF);
    svEnable(75, 0x4000 | 0x1000 | 0x80 | 0x40);
    svEnable(110, 0xFFFF);
    // This one tool bit is offered only when the object itself is selected, not when the selection
    // is a node inside it.
    if (selGetCurrobj() == o)
        svEnable(kStateTool, 2);
    else
        (void)svDisable(kStateTool, 2);
}

// Connects the three chunk names with their create functions, so that loading builds the same
// nodes as the construction does. It also hooks in the rebuild after a load, the release of the
// meshes with the scene and the write filter.
void plastiRegisterChunks() {
    const ChunkHandler tags[] = {
        {chunkTag("OPar"), chunkCreateNode<plastiCreate>, nullptr, nullptr, kChunkWriteNone, 0,
         kChunkObjectRoot},
        {chunkTag("OPPl"), chunkCreateNode<plastiBodyTagCreate>, nullptr, nullptr, kChunkWriteNone,
         0, kChunkObjectRoot},
        {chunkTag("OPDf"), chunkCreateNode<plastiToolTagCreate>, nullptr, nullptr, kChunkWriteNone,
         0, kChunkObjectRoot},
    };
    for (const ChunkHandler& h : tags) (void)chunkRegister(&h);
    // Two entries because the links have to be restored both after a single object is loaded,
    // starting from its root, and after a whole scene is installed.
    const AfterLoadStep steps[] = {
        {"PlastiForm (object)", kAfterLoadPlastiObject, kAfterObjectLoad, plastiObjectStep},
        {"PlastiForm (scene)", kAfterLoadPlastiScene, kAfterSceneInstalled, plastiSceneStep},
    };
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
    const SceneLetGoHook hook = {"PlastiForm", kLetGoPlasti, plastiLetGo};
    (void)sceneRegisterLetGo(&hook);
    chunkRegisterWriteSkip(isChangedMesh);
}
