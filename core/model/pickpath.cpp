// Picking on motion paths: the sampled curve's segments and the key points
// and tangent handles of an object's path data, projected through the
// path's placement and the eye.
#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pick.h"
#include "core/view/view.h"

namespace {
// When this bit of kStatePathHandles is set, only the selected key shows its handles; when clear,
// all keys do.
constexpr uint16_t kSelectedHandles = 0x80;

AnimSegment* currentMove(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtMove);
    return t ? animTrackCurrentSegment(t, obj) : nullptr;
}
int32_t offsetOf(const AnimFrame* k, int32_t first) {
    // Rounds the key time to the nearest frame: 12.6 with first frame 10 gives 13 - 10 = 3. The
    // result is also the index of the key's point among the curve samples.
    return static_cast<int32_t>(k->time + 0.5f) - first;
}

void startRecord(PickRecord* rec, View* view, AnimPathData* pd, int32_t x, int32_t y) {
    rec->view = view;
    // The path has a placement of its own, used here in place of the object's. The eye is read
    // without a test, so callers check view and eye first.
    mxCompose3f(&pd->placement, &view->eye->projection, &rec->matrix);
    rec->cursor[0] = static_cast<int16_t>(x);
    rec->cursor[1] = static_cast<int16_t>(y);
}

bool hitPoint(PickRecord* rec, const AnimPathData* pd, int32_t index) {
    // A key before the first frame has a negative offset and is simply not hit.
    if (index < 0 || index >= pd->pointCount) return false;
    rec->firstPoint = pd->points + 3 * index;
    return pickPoint(rec) != 0;
}

// The owners of the handle points in the order the path data was built:
// for each key whose handles are shown, its in-handle then its out-handle.
struct HandleOwner {
    AnimFrame* key;
    bool in;
};
bool handleOwner(AnimSegment* s, const AnimPathData* pd, int32_t index, HandleOwner* out) {
    const uint16_t shown = svGet(kStatePathHandles);
    AnimFrame* firstKey = animSegFirstFrame(s);
    AnimFrame* lastKey = animSegLastFrame(s);
    const bool closed = s->flags & kSegClosed;
    const int32_t lastOffset = offsetOf(lastKey, pd->firstFrame);
    // Handle points carry no reference to their key, so the count replays the build order from the
    // index where they begin. With curveCount 11, a first key with only an out-handle owns point
    // 10, and the second key owns 11 and 12.
    int32_t n = pd->curveCount - 1;
    for (AnimFrame* k = firstKey; k; k = keyNext(k)) {
        const int32_t K = offsetOf(k, pd->firstFrame);
        bool show = !(shown & kSelectedHandles) || K == pd->selectedOffset;
        // The end keys of a closed path coincide, so selecting either shows the handles of both.
        if (closed && (K == 0 || K == lastOffset) &&
            (pd->selectedOffset == 0 || pd->selectedOffset == lastOffset))
            show = true;
        if (!show) continue;
        float h[3];
        // Only the result's sign matters here: a key without this handle must not advance the
        // count, or all later owners would shift.
        if (animSegInHandle(s, k->time, h) >= 0) {
            if (n == index) return *out = {k, true}, true;
            ++n;
        }
        if (animSegOutHandle(s, k->time, h) >= 0) {
            if (n == index) return *out = {k, false}, true;
            ++n;
        }
    }
    return false;
}
}  // namespace

int32_t pickPathSegment(void* object, View* view, int32_t x, int32_t y, uint32_t) {
    AnimPathData* pd = pathDataOf(object);
    AnimSegment* s = pd ? currentMove(object) : nullptr;
    AnimFrame* last = s ? animSegLastFrame(s) : nullptr;
    if (!last || !pd->points || !view || !view->eye) return -1;
    PickRecord rec = {};
    startRecord(&rec, view, pd, x, y);
    const int32_t L = static_cast<int32_t>(last->time) - pd->firstFrame;
    // Set once, because each segment starts where the one before it ended.
    rec.newPolyline = 1;
    for (int32_t i = 1; i <= L && i < pd->pointCount; ++i) {
        rec.firstPoint = pd->points + 3 * (i - 1);
        rec.secondPoint = pd->points + 3 * i;
        // The result is the index of the segment's end sample, so it is at least 1.
        if (pickSegment(&rec)) return i;
    }
    return -1;
}

int32_t pickPathKey(void* object, View* view, int32_t x, int32_t y, uint32_t) {
    AnimPathData* pd = pathDataOf(object);
    AnimSegment* s = pd ? currentMove(object) : nullptr;
    if (!s || !animSegFirstFrame(s) || !pd->points || !view || !view->eye) return -1;
    PickRecord rec = {};
    startRecord(&rec, view, pd, x, y);
    const bool onlySelected = svGet(kStatePathHandles) & kSelectedHandles;
    // Keys are tried before handles, so a key wins where both lie under the cursor.
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        const int32_t K = offsetOf(k, pd->firstFrame);
        if (!hitPoint(&rec, pd, K)) continue;
        const bool changed = K != pd->selectedOffset;
        // The handles shown depend on the selected key. The curve is therefore redrawn before
        // selectedOffset changes, and the path data rebuilt and redrawn after it.
        if (onlySelected && changed) pathRedrawObjectCurve(pd);
        pd->selectedOffset = K;
        // Zero means that no handle is picked.
        pd->inHandle = pd->outHandle = 0;
        pd->selectedKeyTime = k->time;
        pathDataSetEditSpan(object);
        if (onlySelected && changed) {
            (void)pathDataUpdate(object);
            pathRedrawObjectPath(pd);
        }
        return 0;
    }
    const bool closed = s->flags & kSegClosed;
    AnimFrame* firstKey = animSegFirstFrame(s);
    AnimFrame* lastKey = animSegLastFrame(s);
    for (int32_t i = pd->curveCount - 1; i < pd->pointCount; ++i) {
        if (!hitPoint(&rec, pd, i)) continue;
        HandleOwner h = {};
        // A point without an owner ends the pick before any of the selection is changed.
        if (!handleOwner(s, pd, i, &h)) return -1;
        AnimFrame* owner = h.key;
        // A closed path's first and last keys are one point.
        if (closed && owner == lastKey && !h.in) owner = firstKey;
        // With the first key selected, its in-handle is credited to the last key, the one that has
        // a curve arriving at it.
        if (closed && owner == firstKey && h.in && pd->selectedOffset == 0) owner = lastKey;
        pd->selectedOffset = offsetOf(owner, pd->firstFrame);
        pd->selectedKeyTime = owner->time;
        pd->inHandle = h.in ? i : 0;
        pd->outHandle = h.in ? 0 : i;
        AnimFrame* next = keyNext(owner);
        // A closed path skips the duplicate end key when wrapping. With keys A, B, C, D and A
        // equal to D, the next of D is B and the previous of A is C. On an open path an end key
        // becomes its own neighbour.
        if (!next && closed && firstKey != lastKey) next = keyNext(firstKey);
        AnimFrame* prev = keyPrev(owner);
        if (!prev && closed && firstKey != lastKey) prev = keyPrev(lastKey);
        pd->nextOffset = offsetOf(next ? next : owner, pd->firstFrame);
        pd->prevOffset = offsetOf(prev ? prev : owner, pd->firstFrame);
        return 0;
    }
    return -1;
}
