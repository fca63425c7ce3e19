// The current object and the selection; see selection.h. Holds: only the
// routines of this file (and the glue and erase operations) store the
// current object; marks 16 and 32 are clear on the hierarchies a call of
// selSetCurrobj names when it returns.
#include "core/model/deform/deformtool.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/erase.h"
#include "core/model/selection.h"

#include <algorithm>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/special/plasti.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/scene/nodes/nodemove.h"
#include "core/special/metaball.h"
#include "core/view/marker.h"
#include "core/view/selcontrols.h"

// Keeps one current node and the selected flags of its hierarchy in step with the views, the tool
// and the controls. selSetCurrobj tells the old object first, then one of three variants rewrites
// flags, sets change marks and redraws, and selFinishCurrobj normally stores the new node and
// tells the rest. The marks let a redraw be limited to what changed, so they must be set before
// the views draw and cleared after. The navigation functions only pick a target, or offer the step
// to the object itself, and go through selSetCurrobj. gCurrobj may hold the hierarchy's root while
// the views redraw.
uint16_t selDrawMode = 1;

namespace {
void* gCurrobj = nullptr;

constexpr uint32_t kMarkOn = 16;   // became selected
constexpr uint32_t kMarkOff = 32;  // stopped being selected
constexpr uint32_t kMarks = kMarkOn | kMarkOff;
// These bits are added to the part of how that selSetCurrobj keeps (mask 0x410F), and the combined
// word goes to the views. kNoRedraw, 0x80, lies outside that mask, so the variants test it in how
// and not in flags.
constexpr uint16_t kSameRoot = 0x400;
constexpr uint16_t kNewPartial = 0x800;
constexpr uint16_t kOldPartial = 0x1000;
constexpr uint16_t kOldLeaf = 0x2000;
constexpr uint16_t kRedrawAlways = 0x100;
constexpr uint16_t kNoRedraw = 0x80;
constexpr uint16_t kClassStandaloneDeformer = 32;
constexpr uint16_t kClassMrecLink = 16;

uint32_t flagsOf(void* n) {
    return nodeHeader(n)->flags;
}
bool isMember(void* n) {
    return flagsOf(n) & kNodeMember;
}

// The views hang their selection markers (class 36) under the current
// object as members of it. They are view furniture, not part of the
// hierarchy: the selection's walks leave them and their flags alone, and a
// node whose only children are markers is a leaf.
bool isMarker(void* n) {
    return nodeGetClassId(n) == kClassSelectionMarker;
}

struct FlagChange {
    uint32_t value, mask;
};

int32_t setFlagsVisit(void* n, void* arg) {
    if (isMarker(n)) return 0;
    const FlagChange* c = static_cast<const FlagChange*>(arg);
    NodeHeader* h = nodeHeader(n);
    // Only bits in the mask change. Value 32 with mask 33 turns a selected node (1) into one
    // marked as deselected (32) in a single step.
    h->flags = (h->flags & ~c->mask) | (c->value & c->mask);
    return 0;
}

// nodeSetFlagsTree without the markers.
void setFlagsTree(void* root, uint32_t mode, uint32_t value, uint32_t mask) {
    if (!root || mask == 0) return;
    FlagChange change = {value, mask};
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = mode;
    req.callback = setFlagsVisit;
    req.argument = &change;
    (void)treeWalk(root, &req);
}

// nodeTreeAnyFlag without the markers.
bool treeAnyFlag(void* node, uint32_t mask) {
    if (isMarker(node)) return false;
    if (flagsOf(node) & mask) return true;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (treeAnyFlag(c, mask)) return true;
    return false;
}

void clearMarks(void* root) {
    setFlagsTree(root, kWalkAll, 0, kMarks);
}

// Markers follow the current object: the old hierarchy's go, the new
// node gets one in every view.
void moveMarkers(void* oldRoot, void* node) {
    if (oldRoot) (void)markerDeleteAll(oldRoot);
    if (!node) return;
    for (int16_t id = 1; id <= 4; ++id)
        if (View* v = viewFindById(id)) (void)markerCreate(node, v);
}

// The visitor reads the current depth from req, so the walk has to run on this embedded request
// and not on a copy.
struct SelectWalk {
    TreeWalkRequest req;
    void* target;
    uint32_t mode;   // bit 31 masked off
    uint32_t query;  // bit 31: only report
    uint32_t change;
    int32_t mark;  // depth of the target, -1 outside its subtree
};

int32_t selectVisit(void* n, void* arg) {
    if (isMarker(n)) return 0;
    SelectWalk* w = static_cast<SelectWalk*>(arg);
    const int32_t depth = w->req.depth;
    // Works because a parent is visited before its children. With the target at depth 2, nodes at
    // depth 3 or more belong to it; the next node at depth 2 or less ends the subtree. This must
    // come before the target test below.
    if (w->mark >= 0 && depth <= w->mark) w->mark = -1;
    const uint32_t f = flagsOf(n);
    bool wanted;
    if (w->mark < 0) {
        wanted = false;
        // In mode 1 the target itself is selected even when it is a glued member, while members
        // below it are not. Mode 0 matches no flag, so it deselects the whole hierarchy.
        if (n == w->target) {
            w->mark = depth;
            wanted = w->mode == 1 ? true : (w->mode & f) != 0;
        }
    } else if (w->mode == 1) {
        wanted = !(f & kNodeMember);
    } else {
        wanted = !(f & kNodeMember) && (f & w->mode);
    }
    // A node that already has the wanted state is left alone, so the toggle below can only move it
    // to that state. A query reports at the first difference and writes nothing.
    if (((f & kNodeSelected) != 0) == wanted) return 0;
    w->change |= 0x80000000u;
    if (w->query) return 1;
    nodeHeader(n)->flags = f ^ kNodeSelected;
    return 0;
}

void notifyNew() {
    mtoolNotifySelection(1);
    (void)nodeNotifySelect(gCurrobj, 1);
}

void variantNormal(void* node, uint32_t selectMode, uint16_t flags, uint16_t how, void* oldRoot) {
    // Drops bit 1, so 3 becomes 1, and also the top four bits; bit 31 must not get through, or
    // selSelectSubtree would only report.
    const uint32_t mode = selectMode & 0x0FFFFFFD;
    void* newRoot = nodeGetRoot(node);
    if (oldRoot) {
        if (selIsLeaf(gCurrobj)) flags |= kOldLeaf;
        // Has to be asked before the selected flags are cleared three lines further down, since
        // the answer is read from them.
        if (selIsPartial(oldRoot)) flags |= kOldPartial;
        if (oldRoot == newRoot) flags |= kSameRoot;
        clearMarks(oldRoot);
        setFlagsTree(oldRoot, kWalkSelected, kMarkOff, kMarkOff | kNodeSelected);
    } else {
        if (!newRoot) {
            selUpdateControls();
            return;
        }
        if (selDrawMode == 2) flags |= kOldPartial;
    }
    if (newRoot) {
        if (!(flags & kSameRoot)) clearMarks(newRoot);
        moveMarkers(oldRoot, node);
        (void)selSelectSubtree(node, mode);
        setFlagsTree(newRoot, kWalkSelected, kMarkOn, kMarkOn);
        if (selIsPartial(newRoot)) flags |= kNewPartial;
        // Old and new selection share a tree, so nodes in both must lose both marks. Say A and B
        // were selected and now B and C are: A carries 32, B 32 and 16, C 16. The first call
        // removes 16 from B, the second removes 32 from B, leaving marks on A and C alone. In the
        // other order B would keep 16 and be redrawn for nothing.
        if (flags & kSameRoot) {
            setFlagsTree(newRoot, kMarkOff, 0, kMarkOn);
            setFlagsTree(newRoot, kWalkSelected, 0, kMarkOff);
            if (!(flags & kRedrawAlways)) {
                // No mark left means no node changed state, so the redraw and selFinishCurrobj are
                // skipped and gCurrobj stays as it was. The object and tool are told again because
                // selSetCurrobj has already announced the deselection to both.
                if (!treeAnyFlag(newRoot, kMarks)) {
                    selSetDrawMode(flags);
                    if (gCurrobj) notifyNew();
                    return;
                }
            } else {
                setFlagsTree(node, kWalkSelected, 0, kMarkOff);
            }
        }
    }
    if (node) (void)nodeNotifySelect(node, 0);
    if (!(how & kNoRedraw)) {
        viewsResetRedrawTimes();
        // Holds only for the redraw; selFinishCurrobj then stores the node itself.
        gCurrobj = newRoot;
        viewsRedrawPickLists(oldRoot, newRoot, flags);
    }
    selFinishCurrobj(oldRoot, newRoot, node, flags);
}

void variantFull(void* node, uint32_t selectMode, uint16_t flags, uint16_t how, void* oldRoot) {
    void* newRoot = nodeGetRoot(node);
    if (node) {
        (void)nodeNotifySelect(node, 0);
        moveMarkers(oldRoot, node);
    }
    // The selection flags are changed inside this block as well, so with kNoRedraw they stay as
    // they are. The views are first redrawn in full, and the new hierarchy is then drawn with no
    // old root to compare against.
    if (!(how & kNoRedraw)) {
        viewsResetRedrawTimes();
        viewsRedrawNoRequest();
        if (node) {
            flags |= kOldPartial;
            if (selectMode != 0) {
                flags |= kSameRoot;
                (void)selSelectSubtree(node, selectMode);
                if (selIsPartial(newRoot)) flags |= kNewPartial;
                setFlagsTree(newRoot, kWalkSelected, kMarkOn, kMarks);
            }
            gCurrobj = newRoot;
            viewsRedrawPickLists(nullptr, newRoot, flags);
        }
    }
    // With selectMode 0 nothing is current afterwards, even though a node was passed.
    selFinishCurrobj(nullptr, newRoot, selectMode == 0 ? nullptr : node, flags);
}

void variantGlued(void* node, uint16_t how, void* oldRoot) {
    uint16_t flags = kSameRoot | (how & kRedrawAlways);
    if (oldRoot) clearMarks(oldRoot);
    // Walks all nodes, glued members included, unlike selSelectSubtree, so a freshly glued part is
    // selected as a whole.
    setFlagsTree(node, kWalkAll, kNodeSelected | kMarkOn, kNodeSelected | kMarks);
    if (gCurrobj && selIsPartial(gCurrobj)) {
        // 0x1900 is kRedrawAlways, kNewPartial and kOldPartial together. The node's tree is then
        // marked as deselected instead of selected.
        flags |= 0x1900;
        setFlagsTree(node, kWalkAll, kMarkOff, kNodeSelected | kMarks);
    }
    if (oldRoot) (void)nodeNotifySelect(oldRoot, 0);
    moveMarkers(oldRoot, node);
    viewsRedrawSelectionChange(node, flags);
    // The marks have done their work once the views redrew.
    clearMarks(nodeGetRoot(node));
    // Passes gCurrobj and not node: this variant changes flags around the current object but does
    // not replace it.
    selFinishCurrobj(oldRoot, nullptr, gCurrobj, flags);
}

// The sibling list a navigation step walks: the parent's, the scene's for
// a top-level node.
void* firstSibling(void* node) {
    void* p = nodeGetParentRaw(node);
    if (!p) p = sceneGetCurrent();
    return p ? nodeFirstSubobject(p) : nullptr;
}

// While part of a plasti object is current, siblings are counted from the plasti object.
void* navigationStart() {
    void* plasti = plastiFindObject(gCurrobj);
    return plasti ? plasti : gCurrobj;
}

// Takes the next sibling that is not a glued member, wrapping to the front of the list once. For
// A, M (member), B, the step from A gives B and from B gives A. Coming back to the start, or
// reaching the end twice, means there is no other target.
void* nextTarget() {
    void* start = navigationStart();
    bool wrapped = false;
    void* n = nodeNextSubobject(start);
    for (;;) {
        if (!n) {
            if (wrapped) return nullptr;
            wrapped = true;
            n = firstSibling(start);
            continue;
        }
        if (n == start) return nullptr;
        if (!isMember(n)) return n;
        n = nodeNextSubobject(n);
    }
}

// The list is scanned from its front, remembering the last non-member seen before the start. From
// C in A, B, C this gives B. From A nothing is remembered yet, so the scan runs to the end and
// wraps, and meets A again with C remembered. An only child remembers itself and yields null.
void* prevTarget() {
    void* start = navigationStart();
    void* remembered = nullptr;
    bool wrapped = false;
    void* n = firstSibling(start);
    for (;;) {
        if (!n) {
            if (wrapped) return nullptr;
            wrapped = true;
            n = firstSibling(start);
            continue;
        }
        if (n == start && remembered) return remembered == start ? nullptr : remembered;
        if (!isMember(n)) remembered = n;
        n = nodeNextSubobject(n);
    }
}

int32_t goTo(void* target, int32_t doIt) {
    if (!target) return 0;
    if (doIt) selSetCurrobj(target, 3, 0);
    return 1;
}

// Offers a step to the object's own sub-selection; direction 1 up, 0 down.
int32_t offerStep(int32_t direction, int32_t doIt) {
    void* before = gCurrobj;
    int32_t r = nodeSelectStep(gCurrobj, doIt ? direction : (direction | 0x8000));
    // If the step made another object current, selSetCurrobj has dealt with the controls; they are
    // refreshed here only when the object stayed the same.
    if (doIt && gCurrobj == before) {
        if (r > 0 || direction == 0) selUpdateControls();
    }
    return r;
}
}  // namespace

void selSetCurrobj(void* node, uint32_t selectMode, uint16_t how) {
    uint16_t flags = how & 0x410F;
    void* oldRoot = nullptr;
    if (gCurrobj) {
        (void)nodeNotifySelect(gCurrobj, 0);
        mtoolNotifySelection(0);
        (void)polyhDropFaceSelTree(gCurrobj);
        oldRoot = nodeGetRoot(gCurrobj);
    }
    if (node != gCurrobj && gCurrobj) {
        if (PlastiFormObject* plasti = plastiFindObject(gCurrobj)) {
            // The changed-faces mesh is shown only while it is current.
            if (nodeGetClassId(node) != kClassAxes && node != plasti &&
                plasti->changedMesh == gCurrobj) {
                selEraseCurrobj(1, 0);
                if (!gCurrobj) oldRoot = nullptr;
            }
            plastiPanelFromObject(node);
        }
    }
    // A polyhedron directly under a metaball group is not made current; the call ends before any
    // variant runs.
    if (nodeGetClassId(node) == kClassPolyhedron &&
        nodeGetClassId(nodeGetParentRaw(node)) == kClassMetaballGroup)
        return;
    switch (how & 15) {
        case 0:
        case 3:
            variantNormal(node, selectMode, flags, how, oldRoot);
            break;
        case 1:
            variantFull(node, selectMode, flags, how, oldRoot);
            break;
        case 2:
            variantGlued(node, how, oldRoot);
            break;
        default:
            break;
    }
}

void* selGetCurrobj() {
    return gCurrobj;
}

void** selCurrobjVariable() {
    return &gCurrobj;
}

void selFinishCurrobj(void* oldRoot, void* newRoot, void* node, uint16_t flags) {
    if (oldRoot) clearMarks(oldRoot);
    if (newRoot && !(flags & kSameRoot)) clearMarks(newRoot);
    if (node) (void)nodeUpdateDerived(node, 1);
    // Must be stored before selSetDrawMode, which reads it: without a current object the draw mode
    // is 1 whatever the flags say.
    gCurrobj = node;
    selSetDrawMode(flags);
    animSyncTimeToObject(node, flags & 0x4000);
    animTreeMarkKeysAtTime(node);
    selUpdateControls();
    if (!node) return;
    // For a standalone deformer the deform tool is selected in place of the tool message, unless
    // state bit 0x1000 is set.
    if (nodeGetClassId(node) == kClassStandaloneDeformer && !(svGet(kStateDeformTool) & 0x1000))
        (void)deformSelectTool(1);
    else
        mtoolNotifySelection(1);
    (void)nodeNotifySelect(gCurrobj, 1);
}

void selSetDrawMode(uint16_t flags) {
    selDrawMode = gCurrobj && (flags & kNewPartial) ? 2 : 1;
}

uint32_t selSelectSubtree(void* node, uint32_t mode) {
    if (!node) return 0;
    SelectWalk w = {};
    treeWalkInit(&w.req);
    w.req.mode = kWalkAll;
    w.req.callback = selectVisit;
    w.req.argument = &w;
    w.target = node;
    w.mode = mode & 0x7FFFFFFF;
    w.query = mode & 0x80000000u;
    w.mark = -1;
    (void)treeWalk(nodeGetRoot(node), &w.req);
    return w.change;
}

int32_t selIsSelected(void* node) {
    if (!node) return 0;
    // A glued member has no say of its own: the search climbs to the first non-member and uses
    // that node's flag. Meeting the current object as a parent on the way counts as selected at
    // once.
    while (isMember(node)) {
        void* p = nodeGetParentRaw(node);
        if (!p) break;
        if (p == gCurrobj) return 1;
        node = p;
    }
    return (flagsOf(node) & kNodeSelected) ? 1 : 0;
}

int32_t selIsPartial(void* node) {
    if (!node) return 0;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkSelected;
    // The callback does nothing; the walk is made only for the kWalkSkipped bit it leaves in
    // req.mode, which tells that the selected-only walk passed over something.
    req.callback = [](void*, void*) -> int32_t { return 0; };
    (void)treeWalk(node, &req);
    return (req.mode & kWalkSkipped) ? 1 : 0;
}

int32_t selIsSubpart(void* node) {
    return nodeGetParent(node) != nullptr || selIsPartial(node);
}

int32_t selIsLeaf(void* node) {
    if (!node) return 0;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (!isMarker(c)) return 0;
    return 1;
}

int32_t selIsInScene(void* node) {
    void* scene = sceneGetCurrent();
    return scene && node && nodeTreeContains(scene, node);
}

int32_t selUp(int32_t doIt) {
    if (!gCurrobj) return 0;
    if (nodeGetClassId(gCurrobj) == kClassMrecLink) return 0;
    void* group = mbFindGroup(gCurrobj);
    if (group && group != gCurrobj) {
        void* p = nodeGetParent(gCurrobj);
        // Inside a metaball group the climb stops at the group's primitive list: a node directly
        // in it has nowhere to go up.
        if (!p || p == nodeFindChild(group, kClassGroup)) return 0;
        return goTo(p, doIt);
    }
    if (selIsLeaf(gCurrobj)) {
        if (offerStep(1, doIt) > 0) return 1;
    }
    // A partly selected object is first selected in full; only the next step up reaches its
    // parent.
    void* target = selIsPartial(gCurrobj) ? gCurrobj : nodeGetParent(gCurrobj);
    if (!target) return 0;
    // 0x80000001 asks whether mode 1 would change a flag, so a step without effect is reported as
    // impossible.
    if (!doIt) return selSelectSubtree(target, 0x80000001u) ? 1 : 0;
    selSetCurrobj(target, 3, 0);
    return 1;
}

int32_t selDown(int32_t doIt) {
    if (!gCurrobj) return 0;
    // A metaball group that is itself current cannot be entered by stepping down.
    if (mbFindGroup(gCurrobj) == gCurrobj) return 0;
    if (!selIsLeaf(gCurrobj)) {
        for (void* c = nodeFirstSubobject(gCurrobj); c; c = nodeNextSubobject(c))
            if (!isMember(c) && !isMarker(c)) return goTo(c, doIt);
        return 0;
    }
    return offerStep(0, doIt) > 0 ? 1 : 0;
}

int32_t selNext(int32_t doIt) {
    if (!gCurrobj) return 0;
    return goTo(nextTarget(), doIt);
}

int32_t selPrev(int32_t doIt) {
    if (!gCurrobj) return 0;
    return goTo(prevTarget(), doIt);
}

void* selFindMetaballMember(void* node) {
    void* group = mbFindGroup(node);
    if (!group || group == node) return nullptr;
    void* prims = nodeFindChild(group, kClassGroup);
    // Climbs until the parent is the primitive list. A node nested three levels below it thus
    // yields its ancestor standing directly in the list.
    for (void* n = node; n; n = nodeGetParentRaw(n))
        if (nodeGetParentRaw(n) == prims) return n;
    return nullptr;
}

int32_t selReplaceCurrobj(void* node, int8_t redraw) {
    if (!gCurrobj) {
        (void)sceneAddObject(node, kAddSelect | kAddKeepMarks);
        return 0;
    }
    (void)animRuxEditorRefresh(gCurrobj);
    (void)selSelectSubtree(node, 1);
    // Checked before anything is moved, so a refused replacement leaves the old object in its
    // place.
    if (selIsPartial(gCurrobj)) {
        (void)msgBoxInfo(kStrWarning, kStrCannotSubstitutePartial);
        return errBadInput;
    }
    void* old = gCurrobj;
    // Read before the old object goes to the store, since that insertion takes it away from this
    // parent.
    void* parent = nodeGetParentRaw(old);
    sceneStashObject(old);
    if (node) {
        (void)nodeAttachChild(parent ? parent : sceneGetCurrent(), node);
        (void)sceneAddObject(node, kAddAttached);
    }
    (void)nodeNotifySelect(old, 0);
    mtoolNotifySelection(0);
    gCurrobj = node;
    if (node) {
        mtoolNotifySelection(1);
        (void)nodeNotifySelect(node, 1);
    }
    // A negative value suppresses the view redraw.
    if (redraw >= 0) viewsRedrawCurrent();
    selUpdateControls();
    return 0;
}

int32_t lodGroupComputeCentre(void* node) {
    if (nodeGetClassId(node) != kClassGroup) return errBadInput;
    auto* g = static_cast<GroupNode*>(node);
    if (!(g->groupFlags & kGroupLod)) return errBadInput;
    if (g->groupFlags & kGroupCentreComputed) return 0;
    auto* bounds = static_cast<BoundsNode*>(nodeFindChild(node, kClassBounds));
    // A missing or outdated box is rebuilt first, and the bounds child is looked up again because
    // the update may have created it.
    if (!bounds || (g->head.flags & kNodeGeometryChanged)) {
        (void)nodeUpdateDerived(node, 3);
        bounds = static_cast<BoundsNode*>(nodeFindChild(node, kClassBounds));
    }
    if (!bounds) return errGeneric;
    for (int k = 0; k < 3; ++k) {
        float lo = bounds->corners[k], hi = lo;
        for (int c = 1; c < 8; ++c) {
            lo = std::min(lo, bounds->corners[3 * c + k]);
            hi = std::max(hi, bounds->corners[3 * c + k]);
        }
        // The midpoint of the smallest and largest corner value on each axis: x from -1 to 3 gives
        // 1. All eight corners are compared, so their order does not matter.
        g->lodCenter[k] = (lo + hi) * 0.5f;
    }
    return 0;
}
