// Pick rectangles and the picks of the tools; see pickrect.h.
#include "core/base/stateids.h"
#include "core/scene/nodes/pickrect.h"

#include <cstddef>
#include <cstring>

#include "core/base/err.h"
#include "core/view/nodedraw.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/object.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/VRML/VRMLINLN.h"
#include "core/model/pick.h"
#include "core/special/plasti.h"
#include "core/view/sceneview.h"
#include "core/model/selection.h"
#include "core/scene/nodes/nodemove.h"
#include "core/special/metaball.h"

namespace {
// Answers which object lies under a screen point, from rectangles that belong both to a node and
// to a view's list. A pick turns the point into a ray, fetches the view's three lists and lets
// pickSmallestRect choose. While a part is current, viewPickAndSelect and viewPickObject try its
// surroundings in lists[1] first and fall back to the whole scene in lists[0]. viewPickByWalk goes
// through the scene tree instead. Deleting a rectangle from the node's side or the list's side
// ends in pickRectDestroy, which unlinks it from the view.
ObjClassRecord gPickClass = {};

// Steps back from the embedded viewLink to its rectangle, so n must be a viewLink and not an
// ownerLink.
PickRect* fromViewLink(ListNode* n) {
    return reinterpret_cast<PickRect*>(reinterpret_cast<char*>(n) - offsetof(PickRect, viewLink));
}

int32_t pickRectDestroy(void* obj) {
    PickRect* r = static_cast<PickRect*>(obj);
    // pickRectAdd accepts a null list, so a rectangle may be in no list; a link left in a list
    // would point at freed memory.
    if (r->viewLink.succ) listRemove(&r->viewLink);
    return nodeDestroyDefault(obj);
}

// Both sides must exceed the limit. On a 1280 by 960 screen the limits are 10 and 10, so 11 by 11
// is large while 200 by 10 is not.
bool isLarge(const PickRect* r) {
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    return (r->right - r->left) > w / 128 && (r->bottom - r->top) > h / 96;
}

bool holds(const PickRect* r, int32_t x, int32_t y) {
    return x >= r->left && x <= r->right && y >= r->top && y <= r->bottom;
}

// Differences of inclusive edges: a rectangle one pixel wide has area 0 and still wins over bigger
// ones.
int32_t areaOf(const PickRect* r) {
    return (r->right - r->left) * (r->bottom - r->top);
}

int32_t dropOne(void* node, void* arg) {
    (void)arg;
    while (void* r = nodeFindChild(node, kClassPickRect)) (void)objDelete(r);
    return 0;
}

bool insideTree(void* owner, void* root) {
    return nodeIsAncestorFilter(owner, root);
}

int32_t pickRayAt(View* view, const int32_t* point, PickRay* ray) {
    return viewPickRay(view, viewWindowOf(view), point, ray->ray, &ray->toZ);
}

// The pick in the parts list inside h: h itself or its child holding it.
void* pickInParts(View* view, const int32_t* point, void* h, const PickRay* ray, void** owner) {
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    void* o = pickSmallestRect(lists[1], point[0], point[1], insideTree, h, ray);
    // The caller gets the exact node that was hit, while the return value is lifted to h's direct
    // child.
    if (owner) *owner = o;
    if (!o) return nullptr;
    return o == h ? h : nodeChildContaining(h, o);
}

struct WalkPick {
    View* view;
    ListHeader* lists[3];
    int32_t x, y;
    const PickRay* ray;
    void* best;
    int32_t bestArea;
};

// A node can carry rectangles of several views; comparing the list's header with this view's three
// leaves out the others.
bool inLists(const WalkPick* w, PickRect* r) {
    ListHeader* h = slistLastLink(&r->viewLink);
    return h && (h == w->lists[0] || h == w->lists[1] || h == w->lists[2]);
}

int32_t walkOne(void* node, void* arg) {
    WalkPick* w = static_cast<WalkPick*>(arg);
    for (void* r = nodeFindChild(node, kClassPickRect); r; r = nodeNextOfClass(r, kClassPickRect)) {
        PickRect* p = static_cast<PickRect*>(r);
        if (!inLists(w, p)) continue;
        // The hit test stands last, so it runs just for a large rectangle that would otherwise
        // win.
        if (holds(p, w->x, w->y) && areaOf(p) < w->bestArea &&
            (!isLarge(p) || nodeHitTest(node, w->ray))) {
            w->best = node;
            w->bestArea = areaOf(p);
        }
        // The node's first rectangle in this view decides, hit or miss; later ones are not looked
        // at.
        break;
    }
    return 0;
}
}  // namespace

int32_t pickRectCreate(PickRect** out) {
    if (!gPickClass.classId) {
        objClassInit(&gPickClass, kClassPickRect);
        gPickClass.destroy = pickRectDestroy;
    }
    void* p = nullptr;
    int32_t rc = objNew(&p, &gPickClass, sizeof(PickRect));
    *out = static_cast<PickRect*>(p);
    return rc;
}

int32_t pickRectAdd(void* owner, const IRect* rect, ListHeader* list) {
    PickRect* r = nullptr;
    int32_t rc = pickRectCreate(&r);
    if (rc < 0) return rc;
    r->left = rect->x0, r->top = rect->y0, r->right = rect->x1, r->bottom = rect->y1;
    rc = nodeAttachChild(owner, r);
    if (rc < 0) {
        (void)objDelete(r);
        return rc;
    }
    // New rectangles go to the front and pickSmallestRect keeps the first of equal areas, so the
    // one added last wins a tie.
    if (list) listAddHead(list, &r->viewLink);
    return 0;
}

// Deletes the rectangles themselves, not just their links. The loop ends because pickRectDestroy
// takes the head out of the list.
void pickListClear(ListHeader* list) {
    while (ListNode* n = listGetHead(list)) (void)objDelete(fromViewLink(n));
}

void nodeDropPickRects(void* root, uint32_t walkMode) {
    if (!root || !walkMode) return;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = dropOne;
    req.mode = walkMode;
    (void)treeWalk(root, &req);
}

void* pickSmallestRect(ListHeader* list, int32_t x, int32_t y, PickFilter filter, void* argument,
                       const PickRay* ray) {
    if (!list) return nullptr;
    void* best = nullptr;
    int32_t bestArea = INT32_MAX;
    // The link with a null succ marks the end and is not read as a rectangle, so an empty list
    // gives null.
    for (ListNode* n = list->head; n->succ; n = n->succ) {
        PickRect* r = fromViewLink(n);
        if (!holds(r, x, y) || areaOf(r) >= bestArea) continue;
        void* owner = nodeGetParentRaw(r);
        if (filter && !filter(owner, argument)) continue;
        if (isLarge(r) && !nodeHitTest(owner, ray)) continue;
        best = owner;
        bestArea = areaOf(r);
    }
    return best;
}

// The filter order is owner then root, while the tree test wants the root first.
bool nodeIsAncestorFilter(void* owner, void* root) {
    return nodeTreeContains(root, owner) != 0;
}

// Null when node is the parent itself or lies outside its tree.
void* nodeChildContaining(void* parent, void* node) {
    for (void* c = nodeFirstSubobject(parent); c; c = nodeNextSubobject(c)) {
        if (nodeTreeContains(c, node)) return c;
    }
    return nullptr;
}

int32_t viewPickAndSelect(View* view, const int32_t* point) {
    int32_t id = viewIdOf(view);
    // Views 2, 3 and 4 give flags 16, 32 and 64; other views give 0.
    uint16_t viewFlag = (id >= 2 && id <= 4) ? static_cast<uint16_t>(16 << (id - 2)) : 0;
    PickRay ray = {};
    (void)pickRayAt(view, point, &ray);
    void* cur = selGetCurrobj();
    if (cur && selIsSubpart(cur)) {
        // Without a partial selection the search covers the parent's tree, so siblings of the
        // current part can be picked.
        void* h = selIsPartial(cur) ? cur : nodeGetParentRaw(cur);
        void* owner = nullptr;
        void* picked = pickInParts(view, point, h, &ray, &owner);
        if (owner) {
            if (PlastiFormObject* plasti = plastiFindObject(owner)) {
                // A hit on the plasti object's own body or changed mesh sets its state and leaves
                // the current object as it is.
                if (owner == plasti->body || owner == plasti->changedMesh) {
                    (void)stateSet(kStatePlasti, 2);
                    return 1;
                }
            }
            // A hit among the parts ends the pick here, even when there is no child to select.
            if (picked) (void)selSetCurrobj(picked, 3, viewFlag);
            return 1;
        }
    }
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    void* o = pickSmallestRect(lists[0], point[0], point[1], nullptr, nullptr, &ray);
    if (!o) return 0;
    (void)selSetCurrobj(nodeGetRoot(o), 3, viewFlag);
    return 1;
}

// Follows the same two stages as viewPickAndSelect but selects nothing, and in the scene stage
// returns the hit node rather than its root.
void* viewPickObject(View* view, const int32_t* point) {
    PickRay ray = {};
    (void)pickRayAt(view, point, &ray);
    void* cur = selGetCurrobj();
    if (cur && selIsSubpart(cur)) {
        void* h = selIsPartial(cur) ? cur : nodeGetParentRaw(cur);
        void* owner = nullptr;
        void* picked = pickInParts(view, point, h, &ray, &owner);
        if (owner) return picked;
    }
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    return pickSmallestRect(lists[0], point[0], point[1], nullptr, nullptr, &ray);
}

void* viewPickByWalk(View* view, const int32_t* point) {
    PickRay ray = {};
    (void)pickRayAt(view, point, &ray);
    WalkPick w = {view, {}, point[0], point[1], &ray, nullptr, INT32_MAX};
    viewPickLists(view, w.lists);
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = walkOne;
    req.argument = &w;
    req.mode = kWalkAll;
    (void)treeWalk(sceneGetCurrent(), &req);
    return w.best;
}

// Flag 4 chooses the list pick over the tree walk, and flag 1 asks for the anchor. A miss returns
// -1 with url untouched; a hit that yields no anchor returns -1 with url emptied.
int32_t viewPickHyperlink(View* view, const int32_t* point, char* url, int32_t urlSize,
                          char* description, uint32_t flags) {
    void* o = (flags & 4) ? viewPickObject(view, point) : viewPickByWalk(view, point);
    if (!o) return -1;
    if (flags & 1) {
        // Climbing from the hit node makes the nearest anchor win over one higher up.
        for (void* n = o; n; n = nodeGetParentRaw(n)) {
            void* a = VRMLObjectFirstAnchor(n);
            if (!a) continue;
            UrlAnchor* u = static_cast<UrlAnchor*>(a);
            (void)nodeGetName(a, url, urlSize);
            // An anchor without a description shows its name text instead; memmove allows
            // description and url to be the same buffer.
            const char* d = u->urlDescription[0] ? u->urlDescription : url;
            std::memmove(description, d, std::strlen(d) + 1);
            return 0;
        }
    }
    if (urlSize > 0) url[0] = 0;
    return -1;
}

void* viewPickTopObject(View* view, const int32_t* point, PickFilter filter, void* argument) {
    PickRay ray = {};
    (void)pickRayAt(view, point, &ray);
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    void* o = pickSmallestRect(lists[0], point[0], point[1], filter, argument, &ray);
    return o ? nodeGetRoot(o) : nullptr;
}

void* viewPickInMetaballGroup(View* view, const int32_t* point) {
    void* cur = selGetCurrobj();
    void* group = mbFindGroup(cur);
    if (!group) return nullptr;
    void* g = nodeFindChild(group, kClassGroup);
    PickRay ray = {};
    (void)pickRayAt(view, point, &ray);
    void* p = nodeGetParentRaw(cur);
    // Neighbours inside the current object's own parent come first; the whole group g is tried
    // after them.
    if (p && p != g) {
        if (void* hit = pickInParts(view, point, p, &ray, nullptr)) return hit;
    }
    if (!g) return nullptr;
    void* owner = nullptr;
    (void)pickInParts(view, point, g, &ray, &owner);
    if (!owner) return nullptr;
    // Climbs to the child directly below g. If g itself was hit, the climb runs past the root and
    // returns null.
    void* n = owner;
    while (n && nodeGetParentRaw(n) != g) n = nodeGetParentRaw(n);
    return n;
}
