// Path nodes: a name, axes and a transform and nothing else; the node's
// animation script carries its motion. Saved as "Path" chunks; the tracks
// follow as "Chan" chunks whose parent is the node.
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"

namespace {
// The zero initialiser matters: a classId of 0 tells ensureClass that the record is not set up
// yet. pathCreate passes this one record to nodeCreate for each new node.
NodeClassRecord gPathClass = {};

// The kind comes back as an integer cast to a pointer, so it must not be dereferenced. Codes not
// listed here give null, so callers have to test the result.
void* pathAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(kNodeKindHasChildren);
        case kAspectName:
        case kAspectAxes:
        case kAspectXform:
            return nodeAspectStandard(obj, code);
        default:
            return nullptr;
    }
}

// The first error wins: once a step fails, the later ones are skipped. The chunk is still ended,
// because it was opened, and the result of ending it counts only if the contents went through.
int32_t pathSerialize(void* obj, ChunkFile* f) {
    int32_t rc = objfileBeginChunk(f, chunkTag("Path"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    NodeHeader* h = nodeHeader(obj);
    rc = objfileIoName(obj, f);
    if (rc >= 0) rc = objfileIoAxes(h->axes, f);
    if (rc >= 0) rc = objfileIoTransform(h->xform.m, f);
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// Runs on each pathCreate and does nothing once classId is set. The handlers are assigned after
// nodeClassInit so that whatever it puts in their place does not last.
void ensureClass() {
    if (gPathClass.base.classId) return;
    nodeClassInit(&gPathClass, kClassPathNode);
    gPathClass.base.aspect = pathAspect;
    gPathClass.base.serialize = pathSerialize;
    gPathClass.applyXform = nodeApplyXformDefault;
}

bool becomesPath(uint16_t id) {
    return id == kClassPolyhedron || id == kClassGroup || id == kClassLight || id == kClassCamera;
}
}  // namespace

// Without a parent the node stays detached and belongs to the caller. With one, a failed attach
// deletes the node again and returns the error; the flags are set only once it hangs in the tree.
int32_t pathCreate(void** out, void* parent) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gPathClass, sizeof(NodeHeader));
    if (rc < 0) return rc;
    if (parent) {
        rc = nodeAttachChild(parent, *out);
        if (rc < 0) {
            (void)nodeDeleteAndClear(out);
            return rc;
        }
        nodeHeader(*out)->flags |= kNodeSelected | kNodeMember;
    }
    return 0;
}

int32_t pathMotionCopyNode(void* node, void** out) {
    *out = nullptr;
    const uint16_t id = nodeGetClassId(node);
    // Scripts are duplicated whole, so the copy keeps its motion although the node above it
    // shrinks to a path.
    if (id == kClassAnimScript) return nodeDuplicate(node, out);
    if (!becomesPath(id)) return errNotImplemented;
    int32_t rc = pathCreate(out, nullptr);
    if (rc < 0) return rc;
    (void)nodeCopyName(node, *out);
    NodeHeader* p = nodeHeader(*out);
    const float* axes = static_cast<const float*>(nodeGetAspect(node, kAspectAxes));
    const float* orientation = animGetOrientationBase(node);
    // Axes are twelve floats: three of position, then nine of orientation (36 bytes) from axes +
    // 3. The animation's base values come first; the node's own axes serve when there is no base.
    if (!orientation && axes) orientation = axes + 3;
    if (orientation) std::memcpy(p->axes + 3, orientation, 36);
    const float* position = animGetPositionBase(node);
    if (!position && axes) position = axes;
    if (position) std::memcpy(p->axes, position, 12);
    const Mx34* scale = animGetScaleBase(node);
    if (!scale) scale = static_cast<const Mx34*>(nodeGetAspect(node, kAspectXform));
    if (scale) p->xform = *scale;
    return 0;
}

int32_t pathMakeMotionCopy(void** out) {
    *out = nullptr;
    void* root = selGetCurrobj();
    if (!root) return errNullPointer;
    return nodeCopyTree(root, out, pathMotionCopyNode, kWalkAll);
}

void pathApplyToObject(void* path, void* target) {
    if (!path || !target) return;
    (void)pathDataDelete(target);
    (void)animDeleteSegmentsNamed(target, "Global");
    (void)pathMotionDeleteFree(target);
    // Segments go over track by track, matched by type. A type for which the target has no track
    // is skipped, and its keys are not taken along.
    for (AnimTrack* t = animFirstTrack(path); t; t = trackNext(t))
        if (AnimTrack* into = animFindTrack(target, trackType(t)))
            (void)animTrackCopySegments(t, into);
    AnimPathData* pd = nullptr;
    (void)pathDataCreate(target, &pd);
    stateSet(kStateObjectModes, 64);
}
