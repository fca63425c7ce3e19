// Groups, level-of-detail groups, inline-content groups and bounds nodes;
// see group.h. Levels are the children that have a switch value (aspect
// 11); node flag 64 hides the levels and boxes that are not drawn.
#include "core/base/stateids.h"
#include "core/scene/nodes/group.h"
#include "core/base/shell.h"
#include "core/scene/nodes/axes.h"

#include <cmath>
#include <cstring>

#include "core/VRML/VRMLINLN.h"
#include "core/anim/anim.h"
#include "core/model/pick.h"
#include "core/model/deform/lattice.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/io/scan.h"
#include "core/base/list.h"
#include "core/base/matrix.h"
#include "core/view/nodedraw.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/scratch.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyh.h"
#include "core/view/redraw.h"

namespace {
// Both records start zeroed and are filled by ensureClasses, which the create functions call
// first.
NodeClassRecord gGroupClass = {};
NodeClassRecord gBoundsClass = {};

GroupNode* asGroup(void* g) {
    return static_cast<GroupNode*>(g);
}
bool isLod(void* g) {
    // The class is tested first because groupFlags exists in group nodes alone.
    return nodeGetClassId(g) == kClassGroup && (asGroup(g)->groupFlags & kGroupLod);
}
// Gives the address of the value inside the node, so lodSetLevelValue can write through it; null
// means the node cannot be a level.
float* switchOf(void* n) {
    return static_cast<float*>(nodeGetAspect(n, kAspectLodSwitch));
}

// The error code serves as a found signal: it ends the walk at the first polyhedron, and physical
// tests for it.
int32_t stopAtPolyhedron(void* node, void* arg) {
    (void)arg;
    return nodeGetClassId(node) == kClassPolyhedron ? errCancelled : 0;
}

// Answers 1 when the tree holds a polyhedron, unless a direct child has a class from 51 to 54. The
// tree is walked again on each request, as nothing is remembered.
uintptr_t physical(void* obj) {
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        uint16_t id = nodeGetClassId(c);
        if (id >= 51 && id <= 54) return 0;
    }
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = stopAtPolyhedron;
    req.mode = kWalkAll;
    return treeWalk(obj, &req) == errCancelled ? 1 : 0;
}

void* groupAspect(void* obj, int16_t code) {
    GroupNode* g = asGroup(obj);
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{4097});
        case kAspectName:
            return &g->head.name;
        case kAspectAxes:
            return g->head.axes;
        case kAspectXform:
            return &g->head.xform;
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
        case kAspectPlaces:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        case kAspectUnits:
            return &g->head.units;
        case kAspectLodSwitch:
            return &g->switchValue;
        case kAspectPhysical:
            // Here the pointer carries a plain 0 or 1, so it must not be followed.
            return reinterpret_cast<void*>(physical(obj));
        default:
            return nullptr;
    }
}

int32_t groupDestroy(void* obj) {
    GroupNode* g = asGroup(obj);
    // The record has to go before the default destroy, which ends the node that holds the pointer
    // to it.
    if (g->inlineRecord) VRMLInlineRelease(&g->inlineRecord, 1);
    return nodeDestroyDefault(obj);
}

// Copies the group's own settings but not its children. inlineRecord is left out too: groupDestroy
// releases it, so two groups holding the same record would release it twice.
int32_t groupDuplicate(void* obj, void** out) {
    GroupNode* src = asGroup(obj);
    int32_t rc = groupCreate(out);
    if (rc < 0) return rc;
    GroupNode* d = asGroup(*out);
    (void)nodeCopyName(obj, d);
    std::memcpy(d->head.axes, src->head.axes, sizeof d->head.axes);
    d->head.xform = src->head.xform;
    d->groupFlags = src->groupFlags;
    d->switchValue = src->switchValue;
    d->inlineBox = src->inlineBox;
    return 0;
}

// The group last moved, its effector child (or null) and the count of list
// changes when it was looked for. A group's children change only by list
// operations, and a drag moves one group step after step, so the find
// stands while the count does.
struct EffectorFind {
    void* group = nullptr;
    void* effector = nullptr;
    uint64_t lists = 0;
};
EffectorFind gEffectorFind;

// A group with a direct child of class 54 hands the step to that child and leaves its own matrix
// alone; other groups take the default.
int32_t groupApplyXform(void* obj, TransformRecord* xf) {
    const uint64_t lists = listChangeCount();
    // A search that found nothing is kept as well, so a group without an effector is not scanned
    // again on each drag step.
    if (gEffectorFind.group != obj || gEffectorFind.lists != lists) {
        void* effector = nullptr;
        for (void* c = nodeFirstSubobject(obj); c && !effector; c = nodeNextSubobject(c))
            if (nodeGetClassId(c) == 54) effector = c;
        gEffectorFind = {obj, effector, lists};
    }
    if (gEffectorFind.effector) return nodeApplyXform(gEffectorFind.effector, xf);
    return nodeApplyXformDefault(obj, xf);
}

// Answers null for the switch value too, so a bounds child does not count as a level.
void* boundsAspect(void* obj, int16_t code) {
    (void)obj;
    return code == kAspectKind ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
}

// Corners 0-3 and 4-7 are two opposite faces, with corner n joined to n + 4. Each of the 12 edges
// is drawn once; boundsPickDepth relies on the same numbering.
constexpr int16_t kBoxIdx[] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4, -2, 1, 5, -2, 2, 6, -2, 3, 7, -1};

int32_t boundsDraw(void* obj, DrawContext* req) {
    BoundsNode* b = static_cast<BoundsNode*>(obj);
    if (b->head.flags & kNodeLodHidden) return 0;
    void* owner = nodeGetParentRaw(obj);
    // Mode 1 shows the boxes of owners that are not groups, mode 2 shows those of groups as well,
    // and other modes show none.
    if (req->displayMode == 1 && nodeGetClassId(owner) == kClassGroup) return 0;
    if (req->displayMode != 1 && req->displayMode != 2) return 0;
    if (req->highlight) nodeDrawSetPen(req);
    // The corners are kept in the owner's space, see boundsSet, so the owner's matrix places them;
    // an owner without one has them drawn as they are.
    const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(owner, kAspectXform));
    return nodeDrawWire(req, b->corners, 8, kBoxIdx, m ? m : &kMxIdentity);
}

void ensureClasses() {
    if (!gGroupClass.base.classId) {
        nodeClassInit(&gGroupClass, kClassGroup);
        gGroupClass.base.destroy = groupDestroy;
        gGroupClass.base.aspect = groupAspect;
        gGroupClass.base.duplicate = groupDuplicate;
        gGroupClass.base.serialize = groupSerialize;
        gGroupClass.draw = groupDraw;
        gGroupClass.applyXform = groupApplyXform;
        gGroupClass.getBBox = groupGetBBox;
        gGroupClass.updateDerived = nodeUpdateBounds;
    }
    if (!gBoundsClass.base.classId) {
        nodeClassInit(&gBoundsClass, kClassBounds);
        gBoundsClass.base.aspect = boundsAspect;
        gBoundsClass.draw = boundsDraw;
    }
}

// Moves node in front of before within their parent's list.
void moveBefore(void* node, void* before) {
    ListNode* n = &nodeHeader(node)->link;
    listRemove(n);
    listInsertBefore(n, &nodeHeader(before)->link);
}

void clearLevelFlags(void* node) {
    nodeHeader(node)->flags &= ~(kNodeMember | kNodeLodHidden);
}
}  // namespace

int32_t groupCreate(void** out) {
    ensureClasses();
    return nodeCreate(out, &gGroupClass, sizeof(GroupNode));
}

int32_t lodGroupCreate(void** out) {
    int32_t rc = groupCreate(out);
    // Set after groupCreate, so the node is a plain group until the flag makes isLod accept it.
    if (rc >= 0) asGroup(*out)->groupFlags = kGroupLod;
    return rc;
}

int32_t groupCreateInline(void** out) {
    int32_t rc = groupCreate(out);
    if (rc >= 0) {
        asGroup(*out)->groupFlags = kGroupInline;
        bboxInit(&asGroup(*out)->inlineBox);
    }
    return rc;
}

// Gives the node's children to a new group with the same axes and matrix. The node itself is not
// deleted here. If moving or adding fails, the new group is deleted and the error returned.
int32_t groupFromNode(void* node, void** out) {
    int32_t rc = groupCreate(out);
    if (rc < 0) return rc;
    rc = nodeMoveChildren(node, *out);
    if (rc >= 0) {
        if (const float* a = static_cast<const float*>(nodeGetAspect(node, kAspectAxes)))
            std::memcpy(asGroup(*out)->head.axes, a, 12 * sizeof(float));
        if (const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(node, kAspectXform)))
            asGroup(*out)->head.xform = *m;
        rc = sceneAddObject(*out, kAddAttached);
    }
    if (rc < 0) (void)nodeDeleteAndClear(out);
    return rc;
}

int32_t lodAddLevel(void* group, void* object) {
    // An object without a switch value is refused, as the sorting and picking of levels would pass
    // over it.
    if (!isLod(group) || !switchOf(object)) return -1;
    // A level is a member of its group and no longer selected by itself.
    nodeHeader(object)->flags = (nodeHeader(object)->flags | kNodeMember) & ~kNodeSelected;
    int32_t rc = nodeAttachChild(group, object);
    if (rc < 0) return rc;
    lodSortLevels(group);
    return 0;
}

// Orders the levels from the largest switch value to the smallest, which lodPickLevel depends on.
// Children without a value are passed over and compared with nothing.
void lodSortLevels(void* group) {
    if (!isLod(group)) return;
    for (bool moved = true; moved;) {
        moved = false;
        void* prevWithValue = nullptr;
        for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
            float* v = switchOf(c);
            if (!v) continue;
            // The strict comparison leaves equal values in place; swapping them would keep the
            // loop running for ever. Values 10, 30, 20 become 30, 10, 20, then 30, 20, 10, and a
            // third pass finds nothing to move.
            if (prevWithValue && *v > *switchOf(prevWithValue)) {
                moveBefore(c, prevWithValue);
                moved = true;
                // The list has just been relinked under the loop, so the pass starts again from
                // the first child.
                break;
            }
            prevWithValue = c;
        }
    }
}

// Changes the first level that is not hidden, which after lodPickLevel is the one on show. Text
// that holds no number leaves the value alone.
void lodSetLevelValue(void* group, AtomHandle text) {
    if (!isLod(group)) return;
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
        float* v = switchOf(c);
        if (!v || (nodeHeader(c)->flags & kNodeLodHidden)) continue;
        float value = 0;
        const char* t = atomGetString(text);
        if (t && strScanText(t, "%f", &value) == 1) *v = value;
        break;
    }
    // A new value may break the descending order, so the levels are sorted again.
    lodSortLevels(group);
}

// Shows the first level whose switch value lies below the distance from the eye and hides the
// other levels. With values 30, 20, 10 a distance of 25 picks 20, and a distance of 5 picks none,
// so the fallback shows 10.
void* lodPickLevel(void* group, const float* eye) {
    GroupNode* g = asGroup(group);
    float c[3];
    mxTransformPoint3f(g->lodCenter, c, &g->head.xform);
    float d = mxDistanceToPoint3f(c, eye);
    // The state is read as signed, and each step counts a tenth. A bias of 10 halves the distance
    // and -10 doubles it; the two forms keep the divisor above 1 and the factor at 1 or more.
    float b = static_cast<int16_t>(svGet(kStateLodBias)) * 0.1f;
    d = b > 0 ? d / (1 + b) : d * (1 - b);
    void* level = nullptr;
    for (void* c2 = nodeFirstSubobject(group); c2; c2 = nodeNextSubobject(c2)) {
        float* v = switchOf(c2);
        if (!v) continue;
        // The loop goes on after a match, so that the remaining levels get their hidden flag.
        if (!level && *v < d) {
            level = c2;
            nodeHeader(c2)->flags &= ~kNodeLodHidden;
        } else {
            nodeHeader(c2)->flags |= kNodeLodHidden;
        }
    }
    if (level) return level;
    // Below every switch value the last level is shown.
    ListHeader* kids = &nodeHeader(group)->children;
    // Runs backwards from the tail and stops at the list's head, which has no predecessor. The
    // link pointer is used as the node pointer, so the link must stay the first member of the node
    // header.
    for (ListNode* n = kids->tailpred; n->pred; n = n->pred) {
        void* c2 = n;
        // Attributes share the child list with sub-objects and are skipped.
        if (nodeIsAttribute(c2) || !switchOf(c2)) continue;
        nodeHeader(c2)->flags &= ~kNodeLodHidden;
        return c2;
    }
    return nullptr;
}

void* lodSelectLevel(void* group, const float* eye, View* view) {
    (void)view;
    return lodPickLevel(group, eye);
}

int32_t groupGetBBox(void* group, const Mx34* axes, BBox6* box) {
    GroupNode* g = asGroup(group);
    // Until its content is placed, an inline group has nothing but the stored box to report.
    if ((g->groupFlags & kGroupInline) && !(g->groupFlags & kGroupInlinePlaced)) {
        Mx34 t = g->head.xform;
        if (axes) mxCompose3f(&g->head.xform, axes, &t);
        float p[2][3];
        mxTransformPoint3f(g->inlineBox.min, p[0], &t);
        mxTransformPoint3f(g->inlineBox.max, p[1], &t);
        bboxExtendPoints(&p[0][0], box->min, box->max, 2);
        return 0;
    }
    // The group's own matrix is not applied to the children's boxes; they get the caller's matrix
    // as it came.
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
        // The bounds child is derived from this very box; counting it would keep an old, larger
        // box alive.
        if (nodeGetClassId(c) == kClassBounds) continue;
        // Any result other than zero ends the loop and is passed on, not just a negative one.
        int32_t rc = nodeGetBBox(c, axes, box);
        if (rc) return rc;
    }
    return 0;
}

// Prepares the group for drawing: refreshes its box, passes hiding down, picks the level and loads
// or places inline content. It draws a box itself in display mode 2 alone and then returns 1; the
// other ways out return 0.
int32_t groupDraw(void* group, DrawContext* req) {
    GroupNode* g = asGroup(group);
    void* bounds = nodeFindChild(group, kClassBounds);
    // The update goes through nodeUpdateBounds, which makes the bounds child if needed and clears
    // the changed flag. The child is looked up again because it may be new.
    if (!bounds || (g->head.flags & kNodeGeometryChanged)) {
        (void)nodeUpdateDerived(group, 3);
        bounds = nodeFindChild(group, kClassBounds);
    }
    const bool hidden = g->head.flags & kNodeLodHidden;
    // Has to come before the level choice, which hides levels again after this loop has cleared
    // their flags. It also has to come before the early return, so that groups further down
    // receive the flag and pass it on in turn.
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
        if (hidden)
            nodeHeader(c)->flags |= kNodeLodHidden;
        else
            nodeHeader(c)->flags &= ~kNodeLodHidden;
    }
    if (hidden) return 0;
    View* view = viewOfRequest(req);
    ViewRenderRecord* record = viewFindRenderRecord(view, group, nullptr);
    if ((g->groupFlags & kGroupLod) && bounds) {
        if (!record) {
            float eye[12];
            // If the eye position cannot be had, nothing is picked and the levels stay unhidden,
            // as the loop above left them.
            if (viewEyePosition(view, eye) >= 0) (void)lodSelectLevel(group, eye, view);
        } else {
            lodShowCursor(group, record);
        }
    } else if ((g->groupFlags & kGroupInline) && !(g->groupFlags & kGroupInlinePlaced)) {
        Mx34 m;
        mxCompose3f(&g->head.xform, &req->viewMatrix, &m);
        // Tested before loading, so that content outside the view is not fetched.
        if (!viewClassifyBox(view, &g->inlineBox, &m)) return 0;
        void* anchor = VRMLObjectFirstInline(group);
        if (anchor && g->inlineRecord) {
            if (!VRMLInlineIsLoaded(g->inlineRecord)) {
                // Bit 2 of the state permits loading during a draw; without it the group stays
                // unplaced and is asked again at the next draw.
                if (!(svGet(kStateVRMLLoadInlines) & 2)) return 0;
                (void)VRMLInlineLoadNow(g->inlineRecord, group);
                // A world still arriving over the network is placed by a
                // later draw.
                if (!VRMLInlineIsLoaded(g->inlineRecord)) return 0;
            }
            (void)VRMLInlinePlace(g->inlineRecord, group);
            // Once the content is placed the record is no longer needed, and the flag set below
            // keeps later draws out of this branch.
            VRMLInlineRelease(&g->inlineRecord, 1);
        }
        if (anchor) g->groupFlags |= kGroupInlinePlaced;
    }
    if (req->displayMode == 2) {
        drvGroupHook(req, group);
        if (bounds) (void)nodeDraw(bounds, req);
        return 1;
    }
    return 0;
}

// Hands the levels back to the scene as ordinary objects and deletes the group.
void lodDissolve(void* group) {
    if (!isLod(group)) return;
    for (void* c = nodeFirstSubobject(group); c;) {
        // Fetched first, because attaching c to the scene takes it out of this list.
        void* next = nodeNextSubobject(c);
        if (switchOf(c)) {
            clearLevelFlags(c);
            // The content of an inline level carries level flags of its own; left set, parts of it
            // would stay hidden after the group is gone.
            if (nodeGetClassId(c) == kClassGroup && (asGroup(c)->groupFlags & kGroupInline)) {
                for (void* k = nodeFirstSubobject(c); k; k = nodeNextSubobject(k)) {
                    if (switchOf(k)) clearLevelFlags(k);
                }
            }
            // Links and transform are settled while the level still belongs to the group;
            // attaching it to the scene comes last.
            deformCutLinksOutside(c);
            animBakeTransform(c);
            sceneAttachObject(c);
        }
        c = next;
    }
    (void)nodeAttachChild(nullptr, group);
    (void)nodeDeleteTree(group);
    (void)selSetCurrobj(nullptr, kWalkAll, 0);
    (void)stateSet(kStateTool, kToolObject);
    viewsRedrawScene();
}

int32_t lodRead(void* group, ChunkFile* f) {
    if (nodeGetClassId(group) != kClassGroup) return errBadInput;
    uint16_t flags = 0;
    if (f->form == kChunkFormText) {
        int32_t n = strmScanf(f->stream, "\nFlags %hd", &flags);
        if (n != 1) return n;
    } else {
        int32_t rc = strmRead16(f->stream, &flags, 1);
        if (rc < 0) return rc;
    }
    // The stored word replaces all group flags at once, not just the LOD one.
    asGroup(group)->groupFlags = flags;
    return 0;
}

int32_t lodSerialize(void* group, ChunkFile* f) {
    if (f->mode == kChunkModeRead) return lodRead(group, f);
    f->tag = chunkTag("LOD ");
    f->major = 0;
    f->minor = 2;
    uint32_t id = chunkObjectId(f, group);
    // The flags chunk names the group as its parent and takes an id 5 above it: a group with id
    // 100 gets a chunk with id 105.
    f->id = id + 5;
    f->parentId = id;
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    if (rc < 0) return rc;
    uint16_t flags = asGroup(group)->groupFlags;
    rc = f->form == kChunkFormText ? chunkPrintf(f, "\nFlags %hd", static_cast<int16_t>(flags))
                                   : strmWrite16(f->stream, &flags, 1);
    // The chunk is ended even when writing the flags failed; that earlier error is returned before
    // one from the ending.
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

int32_t groupSerialize(void* obj, ChunkFile* f) {
    GroupNode* g = asGroup(obj);
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, chunkTag("Grou"), 0, 1, obj, nodeGetParentRaw(obj));
    // The tag is compared too, so a wrong version is forgiven for this chunk type alone.
    if (rc == errWrongVersion && !write && f->tag == chunkTag("Grou"))
        rc = 0;  // any version reads as 0.01
    if (rc < 0) return rc;
    rc = objfileIoName(obj, f);
    rc = axesIoPlacement(obj, f, write, rc);
    if (rc >= 0 && !write) {
        // Version 0.02 carries two more bytes, low byte first, also in text form. They replace the
        // low 16 node flags and leave the high 16: bytes 0x40, 0x00 give 0x0040.
        if (f->major == 0 && f->minor == 2) {
            uint8_t raw[2];
            if (f->form == kChunkFormText) (void)strmScanf(f->stream, "\n");
            rc = strmRead(f->stream, raw, 2);
            if (rc >= 0)
                g->head.flags = (g->head.flags & 0xFFFF0000u) | raw[0] | (uint32_t(raw[1]) << 8);
        }
    }
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    if (!write) return 0;
    rc = objfileWriteUnits(obj, f);
    // These parts follow the closed group chunk, each written if the one before succeeded. The
    // flags chunk is written for LOD groups alone.
    if (rc >= 0 && (g->groupFlags & kGroupLod)) rc = lodSerialize(obj, f);
    if (rc >= 0) rc = objfileWriteScreenArea(obj, f);
    if (rc >= 0) rc = objfileWriteHidden(obj, f);
    return rc;
}

// Bounds nodes.

int32_t boundsCreate(void** out, void* owner) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gBoundsClass, sizeof(BoundsNode));
    if (rc < 0) return rc;
    nodeHeader(*out)->flags |= kNodeSelected | kNodeMember;
    rc = nodeAttachChild(owner, *out);
    // A bounds node that cannot be attached has no owner to delete it later, so it is deleted
    // here.
    if (rc < 0) (void)nodeDeleteAndClear(out);
    return rc;
}

int32_t boundsSet(void* bounds, const float* corners) {
    if (nodeGetClassId(bounds) != kClassBounds) return errBadInput;
    if (!corners) return 0;
    BoundsNode* b = static_cast<BoundsNode*>(bounds);
    // The corners come in world space and are stored in the owner's, so the box follows when the
    // owner's matrix changes. An owner without a matrix keeps them unchanged.
    Mx34 inv = kMxIdentity;
    if (const Mx34* m =
            static_cast<const Mx34*>(nodeGetAspect(nodeGetParentRaw(bounds), kAspectXform)))
        (void)mxInvertMx3f(m, &inv);
    for (int i = 0; i < 8; ++i) mxTransformPoint3f(corners + 3 * i, b->corners + 3 * i, &inv);
    return 0;
}

// Measures the object and stores the result in its bounds child, making the child on first use.
int32_t nodeUpdateBounds(void* obj, int32_t what) {
    (void)what;
    float corners[24];
    BBox6 box;
    (void)nodeGetExtent(obj, nullptr, corners, &box);
    void* bounds = nodeFindChild(obj, kClassBounds);
    if (!bounds) {
        int32_t rc = boundsCreate(&bounds, obj);
        if (rc < 0) return rc;
    }
    (void)boundsSet(bounds, corners);
    // Cleared last: if the bounds node could not be made, the flag remains and groupDraw tries
    // again.
    static_cast<NodeHeader*>(obj)->flags &= ~kNodeGeometryChanged;
    return 0;
}

// The caller's array must hold 24 floats. An object without a box gets one made first; -1 means
// that failed, and nothing is written then.
int32_t nodeGetWorldBoxCorners(void* obj, float* out) {
    void* bounds = nodeFindChild(obj, kClassBounds);
    if (!bounds) {
        (void)nodeUpdateDerived(obj, 3);
        bounds = nodeFindChild(obj, kClassBounds);
    }
    if (!bounds) return -1;
    const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(obj, kAspectXform));
    BoundsNode* b = static_cast<BoundsNode*>(bounds);
    for (int i = 0; i < 8; ++i)
        mxTransformPoint3f(b->corners + 3 * i, out + 3 * i, m ? m : &kMxIdentity);
    return 0;
}

// Finds the depth at which the line x = 0, y = 0 of pick space meets the box. A miss gives 0, and
// so does a failed allocation.
int32_t boundsPickDepth(void* bounds, const Mx34* pick, float* depth) {
    *depth = 0;
    BoundsNode* b = static_cast<BoundsNode*>(bounds);
    // Eight corners of three 4-byte floats make 96 bytes.
    float* c = static_cast<float*>(scratchAlloc(96));
    if (!c) return 0;
    Mx34 m = *pick;
    if (const Mx34* t =
            static_cast<const Mx34*>(nodeGetAspect(nodeGetParentRaw(bounds), kAspectXform)))
        mxCompose3f(t, pick, &m);
    for (int i = 0; i < 8; ++i) mxTransformPoint3f(b->corners + 3 * i, c + 3 * i, &m);
    // For each of the three edges leaving corner 0 these are the two faces it runs between. The
    // first holds the edge's far end, the second holds corner 0.
    static const int kFaces[3][2][4] = {
        {{2, 1, 5, 6}, {0, 3, 7, 4}}, {{3, 2, 6, 7}, {1, 0, 4, 5}}, {{7, 6, 5, 4}, {0, 1, 2, 3}}};
    const int kEdgeTo[3] = {1, 3, 4};
    for (int k = 0; k < 3; ++k) {
        float e[3];
        mxSubVecInto3f(c + 3 * kEdgeTo[k], c, e);
        // Takes the face at the end with the smaller z: if the edge runs towards larger z that is
        // the one with corner 0.
        const int* face = kFaces[k][e[2] >= 0 ? 1 : 0];
        int crossings = 0;
        const float* last = nullptr;
        for (int i = 0; i < 4; ++i) {
            const float* p = c + 3 * face[i];
            const float* q = c + 3 * face[(i + 1) % 4];
            // The two y values lie on different sides of zero here, so the division below cannot
            // be by zero. Counting y = 0 with the negative side makes a corner on the line count
            // once.
            if ((p[1] > 0) != (q[1] > 0)) {
                float x = p[0] + (q[0] - p[0]) * (0 - p[1]) / (q[1] - p[1]);
                if (x > 0) ++crossings;
            }
            last = p;
        }
        // An odd number of crossings means the line passes through this face.
        if (crossings & 1) {
            // The edge serves as the face's normal, which needs the box to stay rectangular in
            // pick space. With edge (0, 0, 2) and corner (1, 1, 5) the depth is 10 / 2 = 5. A face
            // seen edge-on keeps 0.
            if (e[2] != 0) *depth = mxDProdVec3f(last, e) / e[2];
            break;
        }
    }
    scratchFree(c);
    return 0;
}

namespace {
// Returns 0 for other nodes as well, so the walk goes on through the whole tree.
int32_t countOne(void* node, void* arg) {
    if (nodeGetClassId(node) == kClassPolyhedron) {
        uint32_t* t = static_cast<uint32_t*>(arg);
        Polyhedron* p = static_cast<Polyhedron*>(node);
        t[0] += p->vertexCount;
        t[1] += static_cast<uint32_t>(p->faceCount);
    }
    return 0;
}
}  // namespace

// Adds to the caller's totals instead of setting them, so several nodes can be summed; the caller
// has to start them at zero.
void nodeCountGeometry(void* node, uint32_t* vertices, uint32_t* faces) {
    uint32_t t[2] = {0, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = countOne;
    req.argument = t;
    req.mode = kWalkAll;
    (void)treeWalk(node, &req);
    *vertices += t[0];
    *faces += t[1];
}
