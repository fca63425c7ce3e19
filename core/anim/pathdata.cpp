// Path data: the drawable form of an object's Move path. One sample point
// per frame from the first key's frame to the last's, then the tangent
// handle points; the curve, the key markers (with the handle lines) and
// the frame dots are index strips over them, drawn through the placement
// matrix (path-local to world). Rebuilt whenever the Move keys change.
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Tested against the kStatePath value; the two handle bits below are tested against
// kStatePathHandles.
constexpr uint16_t kShowFrames = 0x10;
constexpr uint16_t kAllHandles = 0x40;
constexpr uint16_t kSelectedHandles = 0x80;

NodeClassRecord gDataClass = {};
// The base class's destroy, saved by ensureClass so that dataDestroy can pass on to it.
int32_t (*gNodeDestroy)(void*) = nullptr;

// Pointers and counts are cleared together, so that drawing finds no path and pathDataUpdate can
// return early or build anew without stale lists.
void freeLists(AnimPathData* pd) {
    memFree(pd->points);
    memFree(pd->curve);
    memFree(pd->markers);
    memFree(pd->frames);
    pd->points = nullptr;
    pd->curve = nullptr;
    pd->markers = nullptr;
    pd->frames = nullptr;
    pd->pointCount = 0;
    pd->curveCount = 0;
}

void* dataAspect(void* obj, int16_t code) {
    if (code == kAspectKind) return reinterpret_cast<void*>(kNodeKindHasChildren);
    if (code == kAspectUnits) return &static_cast<AnimPathData*>(obj)->head.units;
    return nullptr;
}

int32_t dataDestroy(void* obj) {
    // The lists are separate allocations and must go while the node still exists; the saved
    // destroy then ends the node itself.
    freeLists(static_cast<AnimPathData*>(obj));
    return gNodeDestroy(obj);
}

// Marks the drawn piece and joins its rectangle to the context's.
void drawn(DrawContext* req, int32_t any) {
    if (!any) return;
    req->status |= kRedrawDrawn;
    if (IRect* r = drvChangedRect(req->driver)) rectUnion(r, &req->screenRect);
}

int32_t dataDraw(void* obj, DrawContext* req) {
    AnimPathData* pd = static_cast<AnimPathData*>(obj);
    // The placement is worked out again at each draw, so the path follows its object even when the
    // lists have not been rebuilt.
    animPathFrameMatrix(nodeGetParentRaw(obj), nullptr, &pd->placement, &pd->inversePlacement);
    if (!pd->points || pd->pointCount <= 0) return 0;
    drvBeginObject(req->driver, obj);
    if (req->highlight) drvSetColour(req, 2);
    const int32_t any = drvDrawOutlines(req->driver, req, pd->points, pd->pointCount, pd->curve,
                                        &pd->placement);
    if (any) {
        drawn(req, 1);
    } else {
        req->status = kRedrawRefused;
    }
    // Frame dots and key markers are drawn after the curve, each list in its own colour. They
    // index the same points, so no coordinates are held twice.
    if (pd->frames) {
        drvSetColour(req, 8);
        drawn(req, drvDrawOutlines(req->driver, req, pd->points, pd->pointCount, pd->frames,
                                   &pd->placement));
    }
    if (pd->markers) {
        drvSetColour(req, 9);
        drawn(req, drvDrawOutlines(req->driver, req, pd->points, pd->pointCount, pd->markers,
                                   &pd->placement));
    }
    return 0;
}

// The early return matters: a second pass would save dataDestroy as the base destroy, and
// dataDestroy would then call itself without end.
void ensureClass() {
    if (gDataClass.base.classId) return;
    nodeClassInit(&gDataClass, kClassPathData);
    gNodeDestroy = gDataClass.base.destroy;
    gDataClass.base.destroy = dataDestroy;
    gDataClass.base.aspect = dataAspect;
    gDataClass.draw = dataDraw;
}

AnimSegment* currentMove(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtMove);
    return t ? animTrackCurrentSegment(t, obj) : nullptr;
}

// Rounds a key time of zero or more to the nearest frame: 12.4 gives 12 and 12.5 gives 13. Offsets
// in the lists are differences of these rounded frames.
int32_t keyFrame(const AnimFrame* k) {
    return static_cast<int32_t>(k->time + 0.5f);
}

// A strip list's run [from, to] of a list, drawn from a copy ended after
// `to`.
int32_t drawRun(DrawContext* req, AnimPathData* pd, const int32_t* list, int32_t from, int32_t to) {
    if (!list || from > to) return 0;
    int32_t n = 0;
    while (list[n] != -1) ++n;
    if (from >= n) return 0;
    if (to >= n) to = n - 1;
    // Room for the run and its own end mark: entries 2 to 4 need three indices and one -1.
    int32_t* run = static_cast<int32_t*>(memAlloc(size_t(to - from + 2) * sizeof(int32_t)));
    if (!run) return 0;
    std::memcpy(run, list + from, size_t(to - from + 1) * sizeof(int32_t));
    run[to - from + 1] = -1;
    const int32_t any =
        drvDrawOutlines(req->driver, req, pd->points, pd->pointCount, run, &pd->placement);
    memFree(run);
    return any;
}

// The entry of the marker list where the strip of the key at a frame
// offset begins.
int32_t markerEntry(const AnimPathData* pd, int32_t offset) {
    if (!pd->markers) return 0;
    for (int32_t i = 0; pd->markers[i] != -1; ++i)
        if (pd->markers[i] == offset && (i == 0 || pd->markers[i - 1] == -2)) return i;
    int32_t n = 0;
    while (pd->markers[n] != -1) ++n;
    return n;
}

// What a partial redraw hands its callback.
struct SpanRequest {
    AnimPathData* pd;
    uint16_t mode;
};

// The marker entry just past the strips of the key at a frame offset.
int32_t markerEnd(const AnimPathData* pd, int32_t offset) {
    int32_t i = markerEntry(pd, offset);
    if (!pd->markers || pd->markers[i] == -1) return i;
    // curveCount includes the closing -1, so this is the number of frames. Strips that begin with
    // a handle point, at or above that index, are passed over; one that begins with a sample index
    // stops the search.
    const int32_t frames = pd->curveCount - 1;
    for (++i; pd->markers[i] != -1; ++i)
        if (pd->markers[i - 1] == -2 && pd->markers[i] < frames) break;
    return i;
}

// Draws the edit span in one view. Mode bit 2 erases, and bits 2 and 4 both bring in the markers,
// which are otherwise drawn only while a handle is grabbed.
int32_t spanDraw(View* view, void* arg, IRect* outArea, uint16_t) {
    AnimPathData* pd = static_cast<SpanRequest*>(arg)->pd;
    const uint16_t mode = static_cast<SpanRequest*>(arg)->mode;
    if (!view || !pd || !pd->points || !view->driver) return 0;
    DrawContext ctx;
    if (view->eye) eyeUpdateProjection(view->driver, view->eye);
    drawCtxInit(&ctx, view->eye, view->driver);
    animPathFrameMatrix(nodeGetParentRaw(pd), nullptr, &pd->placement, &pd->inversePlacement);
    drvBeginObject(view->driver, pd);
    // Erased in the background colour, else drawn as the current path.
    drvSetColour(&ctx, (mode & 2) ? 0 : 2);
    const int32_t s = pd->spanStart, e = pd->spanEnd;
    // The scale turns frame offsets into list entries: the curve has one entry per frame, the dots
    // have two (index and -2). A start past the end means that the span runs over the seam of a
    // closed path, so 30 to 20 is drawn as 30 to the end, then 0 to 20.
    auto pieces = [&](const int32_t* list, int32_t scale) {
        if (!list) return;
        if (s <= e) {
            drawn(&ctx, drawRun(&ctx, pd, list, s * scale, e * scale));
        } else {
            drawn(&ctx, drawRun(&ctx, pd, list, s * scale, 1 << 30));
            drawn(&ctx, drawRun(&ctx, pd, list, 0, e * scale));
        }
    };
    pieces(pd->curve, 1);
    if (pd->frames) {
        if (!(mode & 2)) drvSetColour(&ctx, 8);
        pieces(pd->frames, 2);
    }
    if ((mode & 6) || pd->inHandle || pd->outHandle) {
        if (!(mode & 2)) drvSetColour(&ctx, 9);
        // Marker strips vary in length, so the span's ends are looked up and not scaled. markerEnd
        // gives the entry past the run, hence b - 1.
        const int32_t a = markerEntry(pd, s), b = markerEnd(pd, e);
        if (s <= e) {
            drawn(&ctx, drawRun(&ctx, pd, pd->markers, a, b - 1));
        } else {
            drawn(&ctx, drawRun(&ctx, pd, pd->markers, a, 1 << 30));
            drawn(&ctx, drawRun(&ctx, pd, pd->markers, 0, b - 1));
        }
    }
    if (outArea) *outArea = ctx.screenRect;
    return 0;
}

int32_t markersDraw(View* view, void* arg, IRect* outArea, uint16_t) {
    AnimPathData* pd = static_cast<SpanRequest*>(arg)->pd;
    const uint16_t mode = static_cast<SpanRequest*>(arg)->mode;
    if (!view || !pd || !pd->markers || !view->driver) return 0;
    DrawContext ctx;
    if (view->eye) eyeUpdateProjection(view->driver, view->eye);
    drawCtxInit(&ctx, view->eye, view->driver);
    animPathFrameMatrix(nodeGetParentRaw(pd), nullptr, &pd->placement, &pd->inversePlacement);
    drvBeginObject(view->driver, pd);
    // Mode 1 draws the markers in their normal colour; other modes use colour 0, the one spanDraw
    // erases with.
    drvSetColour(&ctx, mode == 1 ? 9 : 0);
    drawn(&ctx, drvDrawOutlines(view->driver, &ctx, pd->points, pd->pointCount, pd->markers,
                                &pd->placement));
    if (outArea) *outArea = ctx.screenRect;
    return 0;
}

void sendRequest(AnimPathData* pd, int32_t command, uint16_t mode, ViewDrawCallback fn) {
    if (!pd) return;
    // The request points at this local, so it is valid only until viewsRedrawAll returns.
    SpanRequest arg = {pd, mode};
    ViewRedrawRequest r = {};
    r.draw = fn;
    r.drawArg = &arg;
    r.objectA = pd;
    viewReqSetQualityObject(&r);
    (void)viewsRedrawAll(command, &r);
}

int32_t walkCreate(void* n, void*) {
    if (nodeGetClassId(n) == kClassPeditRecord) {
        AnimPathData* pd = nullptr;
        (void)pathDataCreate(n, &pd);
    }
    return 0;
}
int32_t walkDelete(void* n, void*) {
    if (nodeGetClassId(n) == kClassPeditRecord) (void)pathDataDelete(n);
    return 0;
}
void walkRecords(void* root, int32_t (*fn)(void*, void*)) {
    if (!root) return;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = fn;
    (void)treeWalk(root, &req);
}
}  // namespace

AnimPathData* pathDataOf(void* obj) {
    return obj ? static_cast<AnimPathData*>(nodeFindChild(obj, kClassPathData)) : nullptr;
}

// Builds the matrices between path-local and world space. A null segment is treated like a global
// one and uses the inherited rotation; a segment that is not global uses the object's global
// rotation.
void animPathFrameMatrix(void* obj, void* segment, Mx34* placement, Mx34* inverse) {
    AnimSegment* s = static_cast<AnimSegment*>(segment);
    float r9[9];
    const bool global = !s || animSegIsGlobal(s, obj);
    if (global)
        (void)animInheritedRotationMatrix(obj, r9);
    else
        (void)animGlobalRotationMatrix(obj, r9);
    float p[3], d[3];
    (void)animGetMoveOffsets(obj, p, d);
    (void)mxMakeRotAboutCenter3f(p, r9, inverse, placement, 1);
    float dd[3];
    // The second offset is given in path axes, so it is turned by the placement before it joins
    // the translation in elements 3, 7 and 11.
    mxRotateVec3f(d, dd, placement);
    placement->m[3] += dd[0];
    placement->m[7] += dd[1];
    placement->m[11] += dd[2];
    inverse->m[3] -= dd[0];
    inverse->m[7] -= dd[1];
    inverse->m[11] -= dd[2];
}

// Rebuilds the point array and the strip lists from the current Move segment. An object without
// such a segment or without keys ends with empty lists and a result of 0; missing path data is an
// error.
int32_t pathDataUpdate(void* obj) {
    const uint16_t handles = svGet(kStatePathHandles);
    const uint16_t display = svGet(kStatePath);
    AnimPathData* pd = pathDataOf(obj);
    if (!pd) return errGeneric;
    freeLists(pd);
    AnimSegment* s = currentMove(obj);
    if (!s) return 0;
    animPathFrameMatrix(obj, s, &pd->placement, &pd->inversePlacement);
    AnimFrame* firstKey = animSegFirstFrame(s);
    AnimFrame* lastKey = animSegLastFrame(s);
    if (!firstKey) return 0;
    const int32_t first = keyFrame(firstKey), last = keyFrame(lastKey);
    pd->firstFrame = first;
    const int32_t frames = last - first + 1;
    if (frames <= 0) return 0;
    int32_t keys = 0;
    for (AnimFrame* k = firstKey; k; k = keyNext(k)) ++keys;
    const bool showHandles = (s->flags & kSegSpline) && (handles & (kAllHandles | kSelectedHandles));
    // Handle points follow the samples. All keys but the first and last have two handles, so 3
    // keys over 21 frames need 21 + 4 = 25 points.
    const int32_t points = frames + (showHandles ? 2 * keys - 2 : 0);
    // With handles shown, a key takes four entries of its own and each handle three more. For 3
    // keys that is 12 + 4 * 3 = 24, or 10 * 3 - 6. Without handles a key needs its index and a -2.
    const int32_t markers = showHandles ? 10 * keys - 6 : 2 * keys;
    pd->points = static_cast<float*>(memAlloc(size_t(points > 0 ? points : 1) * 12));
    pd->curve = static_cast<int32_t*>(memAlloc(size_t(frames + 1) * sizeof(int32_t)));
    pd->markers = static_cast<int32_t*>(memAlloc(size_t(markers + 1) * sizeof(int32_t)));
    if (!pd->points || !pd->curve || !pd->markers) {
        freeLists(pd);
        return errGeneric;
    }
    int32_t n = 0, c = 0;
    for (int32_t i = 0; i < frames; ++i) {
        float p[3];
        AnimFrame* hit = nullptr;
        if (animSegPositionAndKeyAt(s, static_cast<float>(first + i), p, &hit) < 0) continue;
        pd->curve[c++] = i;
        std::memcpy(pd->points + 3 * n++, p, 12);
    }
    pd->curve[c] = -1;
    pd->curveCount = frames + 1;
    const bool closed = s->flags & kSegClosed;
    const int32_t lastOffset = last - first;
    // On a closed path the first and last keys are the same place, so selecting either one shows
    // the handles of both.
    auto selected = [&](int32_t k) {
        if (k == pd->selectedOffset) return true;
        if (!closed) return false;
        const bool end = k == 0 || k == lastOffset;
        const bool selEnd = pd->selectedOffset == 0 || pd->selectedOffset == lastOffset;
        return end && selEnd;
    };
    int32_t m = 0;
    for (AnimFrame* k = firstKey; k; k = keyNext(k)) {
        const int32_t K = keyFrame(k) - first;
        // A key with both handles gives the strips K, in, in-K-out and out: three single points
        // and the line joining them. The two handle indices refer to points appended here.
        pd->markers[m++] = K;
        pd->markers[m++] = -2;
        if (!showHandles || !((handles & kAllHandles) || selected(K))) continue;
        float h[3];
        // The test on n keeps handle points inside the array sized above, whichever keys turn out
        // to have handles.
        if (animSegInHandle(s, k->time, h) >= 0 && n < points) {
            pd->markers[m++] = n;
            pd->markers[m++] = -2;
            pd->markers[m++] = n;
            std::memcpy(pd->points + 3 * n++, h, 12);
        }
        if (keys > 1) pd->markers[m++] = K;
        if (animSegOutHandle(s, k->time, h) >= 0 && n < points) {
            pd->markers[m++] = n;
            pd->markers[m++] = -2;
            pd->markers[m++] = n;
            std::memcpy(pd->points + 3 * n++, h, 12);
        }
        if (keys > 1) pd->markers[m++] = -2;
    }
    if (m > 0)
        pd->markers[m - 1] = -1;
    else
        pd->markers[0] = -1;
    pd->pointCount = n;
    if (display & kShowFrames) {
        pd->frames = static_cast<int32_t*>(memAlloc(size_t(2 * frames) * sizeof(int32_t)));
        if (!pd->frames) return errGeneric;
        for (int32_t i = 0; i < frames; ++i) {
            pd->frames[2 * i] = i;
            pd->frames[2 * i + 1] = -2;
        }
        // Each dot is a strip of one point. The final -2 becomes -1, so 2 * frames entries
        // suffice.
        pd->frames[2 * frames - 1] = -1;
    }
    return 0;
}

int32_t pathDataCreate(void* obj, AnimPathData** out) {
    ensureClass();
    *out = nullptr;
    void* p = nullptr;
    int32_t rc = nodeCreate(&p, &gDataClass, sizeof(AnimPathData));
    if (rc < 0) return rc;
    AnimPathData* pd = static_cast<AnimPathData*>(p);
    pd->placement = pd->inversePlacement = kMxIdentity;
    // The node must be attached before the update, because pathDataUpdate looks it up among the
    // object's children and fails without it.
    rc = nodeAttachChild(obj, pd);
    if (rc < 0) {
        (void)nodeDeleteTree(pd);
        return rc;
    }
    pd->head.flags |= kNodeSelected | kNodeMember;
    // An open path starts with its last key selected. The offset is set before the update, which
    // uses it to choose the key whose handles are shown.
    AnimSegment* s = currentMove(obj);
    if (s && !(s->flags & kSegClosed) && animSegFirstFrame(s))
        pd->selectedOffset =
            static_cast<int32_t>(animSegLastFrame(s)->time - animSegFirstFrame(s)->time);
    rc = pathDataUpdate(obj);
    if (rc != 0) {
        (void)nodeDeleteTree(pd);
        pd = nullptr;
    }
    // The span is measured from firstFrame, so it has to follow the update. If the node was just
    // deleted, the call finds no data and returns.
    pathDataSetEditSpan(obj);
    *out = pd;
    return rc;
}

int32_t pathDataDelete(void* obj) {
    if (AnimPathData* pd = pathDataOf(obj)) (void)nodeDeleteTree(pd);
    return 0;
}

void pathDataCreateEdited(void* root) {
    walkRecords(root, walkCreate);
}
void pathDataDeleteEdited(void* root) {
    walkRecords(root, walkDelete);
}

// Sets the span to two keys on either side of the selected one, or fewer where an open path ends.
// With keys at 0, 10, 20, 30 and 40 and 20 selected, it is 0 to 40.
void pathDataSetEditSpan(void* obj) {
    AnimPathData* pd = pathDataOf(obj);
    AnimSegment* s = pd ? currentMove(obj) : nullptr;
    if (!s || !animSegFirstFrame(s)) return;
    const int32_t f0 = pd->firstFrame;
    const bool closed = s->flags & kSegClosed;
    // The half frame makes up for rounding in keyFrame: a key at 12.4 has frame 12, and a search
    // at 12 would miss it.
    AnimFrame* k = animSegFrameAtOrBefore(s, static_cast<float>(f0 + pd->selectedOffset) + 0.5f);
    if (!k) {
        pd->spanStart = pd->spanEnd = pd->selectedOffset;
        return;
    }
    AnimFrame* first = animSegFirstFrame(s);
    AnimFrame* last = animSegLastFrame(s);
    bool wrapped = false;
    auto before = [&](AnimFrame* x) -> AnimFrame* {
        AnimFrame* p = keyPrev(x);
        if (!p && closed && last != first) {
            wrapped = true;
            // The last key coincides with the first, so stepping back from the first goes to the
            // one before the last. The forward step likewise skips the first key.
            p = keyPrev(last);
        }
        return p;
    };
    auto after = [&](AnimFrame* x) -> AnimFrame* {
        AnimFrame* n = keyNext(x);
        if (!n && closed && last != first) {
            wrapped = true;
            n = keyNext(first);
        }
        return n;
    };
    AnimFrame* a = before(k);
    if (a)
        if (AnimFrame* a2 = before(a)) a = a2;
    AnimFrame* b = after(k);
    if (b)
        if (AnimFrame* b2 = after(b)) b = b2;
    pd->spanStart = a ? keyFrame(a) - f0 : pd->selectedOffset;
    pd->spanEnd = b ? keyFrame(b) - f0 : pd->selectedOffset;
    // A wrapped span normally has its start past its end: closed keys 0 to 50 in tens with 0
    // selected give 30 and 20. If the start is not past the end, the two sides have met, as with
    // keys 0 to 40 giving 20 and 20, and the whole path is taken.
    if (wrapped && pd->spanStart <= pd->spanEnd) {
        pd->spanStart = 0;
        pd->spanEnd = keyFrame(last) - f0;
    }
}

void pathRedrawObjectPath(AnimPathData* pd) {
    sendRequest(pd, RedrawEdited, 1, markersDraw);
}
void pathRedrawObjectCurve(AnimPathData* pd) {
    // Mode 2 makes markersDraw go over the whole marker list in colour 0.
    sendRequest(pd, RedrawEdited, 2, markersDraw);
}
void pathRedrawEditSpan(AnimPathData* pd) {
    // Mode 1 leaves the markers out unless a handle is grabbed.
    sendRequest(pd, DrawOverlay, 1, spanDraw);
}
void pathRedrawEditSpanMarkers(AnimPathData* pd) {
    // Mode 5 has bit 4 set and bit 2 clear, so spanDraw includes the markers and keeps the normal
    // colours.
    sendRequest(pd, RedrawEdited, 5, spanDraw);
}
void pathRedrawEditSpanErase(AnimPathData* pd) {
    // Mode 2 repeats the span, its dots and its markers in the background colour. It relies on the
    // lists and span that were drawn, so it has to come before they are rebuilt.
    sendRequest(pd, RedrawEdited, 2, spanDraw);
}
