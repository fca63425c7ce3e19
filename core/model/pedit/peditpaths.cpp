// Dragging the paths of point-edit records: every Move key of every record
// that shows its path follows the mouse in the present point move, rotate
// or scale mode, and the paths are rebuilt as they go.
#include "core/model/pedit/peditpaths.h"

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/matrix.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kPointMove = 64;
constexpr uint32_t kLeftButton = 2;

struct PathProbe {
    View* view;
    int32_t x, y;
    uint32_t flags;
    int32_t answer;  // 0 none yet, 1 hit, -1 miss
};

// Pre-order walk of the records of a tree; stops where fn gives non-zero.
template <class Fn>
void forRecords(void* root, Fn fn) {
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &fn;
    req.callback = [](void* n, void* arg) -> int32_t {
        if (nodeGetClassId(n) != kClassPeditRecord) return 0;
        return (*static_cast<Fn*>(arg))(n);
    };
    (void)treeWalk(root, &req);
}

// The answer of the first record of the current object that shows its
// path: 1 hit, -1 miss, 0 none shows one.
int32_t probePaths(View* view, int32_t x, int32_t y, uint32_t flags) {
    void* obj = selGetCurrobj();
    if (!obj) return -1;
    PathProbe p = {view, x, y, flags, 0};
    forRecords(obj, [&p](void* rec) -> int32_t {
        if (!pathDataOf(rec)) return 0;
        p.answer = pickPathSegment(rec, p.view, p.x, p.y, p.flags) >= 0 ? 1 : -1;
        return 1;
    });
    return p.answer;
}
}  // namespace

bool peditPickPathTree(View* view, int32_t x, int32_t y, uint32_t flags) {
    return probePaths(view, x, y, flags) >= 0;
}

bool macroHandleDrag(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    // Only a left press over a path grabs it; any other press picks.
    if (!(flags & kLeftButton) || probePaths(viewMain(), x, y, flags) != 1) return false;
    return peditDragPaths(x, y, flags) == 1;
}

void peditDragSetup(void* object, NavContext* nav) {
    navSetupVertexContext(nav, viewMain(), object);
    nav->object = object;
    xformInit(&nav->total);
}

int32_t peditDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    NavContext* nav = static_cast<NavContext*>(context);
    xformInit(&nav->step);
    (void)navApplyDrag(nav, dx, dy, static_cast<uint16_t>(keys));
    if (!(nav->step.kind & kXformMoves)) return 0;
    xformCompose(&nav->total, &nav->step);
    const Mx34* m = &nav->step.s;
    forRecords(nav->object, [m](void* rec) -> int32_t {
        if (!pathDataOf(rec)) return 0;
        AnimTrack* t = animFindTrack(rec, kFtMove);
        AnimSegment* s = t ? animTrackCurrentSegment(t, rec) : nullptr;
        for (AnimFrame* k = s ? animSegFirstFrame(s) : nullptr; k; k = keyNext(k))
            mxTransformPoint3f(frameFloats(k), frameFloats(k), m);
        (void)pathDataUpdate(rec);
        return 0;
    });
    viewsRedrawObject(nav->object);
    return 0;
}

void peditDragEnd(void*, NavContext* nav) {
    if (nav->total.kind & kXformMoves) viewsRedrawCurrent();
}

int32_t peditDragPaths(int32_t x, int32_t y, uint32_t flags) {
    void* obj = selGetCurrobj();
    View* view = viewMain();
    if (!obj || !view) return 0;
    if (peditPickPathTree(view, x, y, flags)) stateSet(kStateObjectModes, kPointMove);
    if (svGet(kStateObjectModes) < kPointMove) return 0;
    NavContext nav;
    peditDragSetup(obj, &nav);
    (void)mouseTrackDrag(x, y, flags, peditDragStep, &nav, 0);
    peditDragEnd(obj, &nav);
    return 1;
}
