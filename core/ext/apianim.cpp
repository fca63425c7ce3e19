// Animation through the extension interface: the active time and the play
// range, playback, scripts, keys at the active time, key times, and the
// key-editing commands over an object or its tree.
#include "core/anim/anim.h"
#include "core/anim/path.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ext/api.h"
#include "core/model/selection.h"
#include "core/view/sceneview.h"

namespace {

// Marks a range that the engine has not filled in; see minMax.
constexpr float kNoKey = 100000.0f;

// Types the converter does not know come out as 0, the same value that type 0 gives.
uint16_t internal(int type) {
    return static_cast<uint16_t>(apiAttrTypeToInternal(type));
}

// After a key edit of the current object's motion, its path follows.
int32_t afterEdit(void* obj, int type, int32_t rc) {
    // Type 0 is treated like Move here, and the type compared is the interface's own, not the
    // internal one. The conditions run left to right, so the path is recomputed only for the
    // current object and the views are redrawn only if that succeeded.
    if (obj == selGetCurrobj() && (type == 0 || type == VLX_ATTR_MOVE) && pathDataUpdate(obj) >= 0)
        viewsRedrawCurrent();
    // The edit's own result goes back to the caller; a failed path update does not replace it.
    return rc;
}

// Shared by the object and tree queries, which differ only in the range function passed in. Either
// output pointer may be null if the caller wants just one end.
int32_t minMax(void* obj, float* first, float* last, void (*range)(void*, float*)) {
    if (!obj) return -4;
    float r[3] = {kNoKey, 0, 0};
    range(obj, r);
    // If the range function left the marker in place there are no keys, and the caller gets 0 for
    // both ends rather than the marker.
    if (r[0] == kNoKey) r[0] = 0;
    if (first) *first = r[0];
    if (last) *last = r[1];
    return 0;
}

}  // namespace

extern "C" {

int vlxAnimSetActiveTime(float time) {
    return animSetActiveTime(time, 0);
}
void vlxAnimSetActiveFrame(int, float frame) {
    // The first argument has no effect; the frame number alone is stored as the active time.
    animStoreActiveTime(frame);
}
float vlxAnimGetActiveTime(void) {
    return animGetActiveTime();
}
void vlxAnimSetPlayRanges(float start, float end) {
    animSetPlayRange(start, end);
}
void vlxAnimGetPlayRanges(float* start, float* end) {
    // The state word is read as a signed 16-bit value so that ranges starting before frame 0
    // survive: a stored 65526 comes back as -10.
    if (start) *start = static_cast<int16_t>(svGet(kStatePlayStart));
    if (end) *end = static_cast<int16_t>(svGet(kStatePlayEnd));
}
void vlxAnimSetPlayMode(int mode) {
    // Anything but 1 is stored as 2. The state is written only when that bit is not set yet, so
    // choosing the current mode again causes no state change.
    const uint16_t m = mode == 1 ? 1 : 2;
    if (!(svGet(kStatePlayMode) & m)) stateSet(kStatePlayMode, m);
}
int vlxAnimGetPlayMode(void) {
    // The answer is 1 for stored mode 1 and 0 for everything else, so a mode set as 2 reads back
    // as 0.
    return svGet(kStatePlayMode) == 1;
}
int vlxAnimPlay(void) {
    return animPlay();
}
float vlxAnimGetBaseFramerate(void) {
    // The state holds a code, not a rate: 1 stands for 25, 4 for 24, and any other value falls
    // back to 30.
    switch (svGet(kStateBaseFrameRate)) {
        case 1:
            return 25.0f;
        case 4:
            return 24.0f;
        default:
            return 30.0f;
    }
}

int vlxSobjCreateScript(vlxSOBJ* obj) {
    // A null object gives -4, the code this interface uses for a missing argument; the other
    // commands below follow the same rule.
    return obj ? animCreateScript(apiObj(obj)) : -4;
}
int vlxGNodeCreateScript(vlxGNODE* node) {
    // Both handle types are just the object's address, so the node form converts the pointer and
    // forwards. Null passes through unchanged and is caught by the called function.
    return vlxSobjCreateScript(apiHandle<vlxSOBJ>(apiObj(node)));
}
int vlxSobjTreeCreateScript(vlxSOBJ* obj) {
    return obj ? animCreateScriptTree(apiObj(obj)) : -4;
}
int vlxGNodeCreateScriptTree(vlxGNODE* node) {
    return vlxSobjTreeCreateScript(apiHandle<vlxSOBJ>(apiObj(node)));
}
int vlxSobjDeleteScript(vlxSOBJ* obj) {
    return obj ? animDeleteScript(apiObj(obj)) : -4;
}
int vlxGNodeDeleteScript(vlxGNODE* node) {
    return vlxSobjDeleteScript(apiHandle<vlxSOBJ>(apiObj(node)));
}
int vlxSobjTreeDeleteScript(vlxSOBJ* obj) {
    return obj ? animDeleteScriptTree(apiObj(obj)) : -4;
}
int vlxGNodeDeleteScriptTree(vlxGNODE* node) {
    return vlxSobjTreeDeleteScript(apiHandle<vlxSOBJ>(apiObj(node)));
}
int vlxSobjCopyScript(vlxSOBJ* target, vlxSOBJ* source) {
    if (!target || !source) return -4;
    // A source without a script is not an error: 0 is returned and the target keeps the script it
    // has.
    if (!animGetScript(apiObj(source))) return 0;
    // The engine takes the source first, the reverse of this function's own parameter order.
    return animCopyScript(apiObj(source), apiObj(target));
}
int vlxGNodeCopyScript(vlxGNODE* target, vlxGNODE* source) {
    return vlxSobjCopyScript(apiHandle<vlxSOBJ>(apiObj(target)), apiHandle<vlxSOBJ>(apiObj(source)));
}
int vlxSobjEmptyScript(vlxSOBJ* obj) {
    // A null object counts as having an empty script, so the answer is 1 and not an error code.
    return obj ? animScriptIsEmpty(apiObj(obj)) : 1;
}
int vlxSobjTreeEmptyScript(vlxSOBJ* obj) {
    return obj ? animTreeIsEmpty(apiObj(obj)) : 1;
}

int vlxSobjSetFrame(vlxSOBJ* obj, int type) {
    if (!obj) return -4;
    // The key is set with the animation options temporarily at 9, whatever the user has chosen.
    // The saved value must be put back before returning, on failure as well, so the result is held
    // in rc meanwhile.
    const uint16_t saved = svGet(kStateAnimOptions);
    (void)svSet(kStateAnimOptions, 9);
    const int32_t rc = animAutoKey(apiObj(obj), internal(type));
    (void)svSet(kStateAnimOptions, saved);
    return rc;
}
int vlxGNodeSetFrame(vlxGNODE* node, int type) {
    return vlxSobjSetFrame(apiHandle<vlxSOBJ>(apiObj(node)), type);
}
int vlxSobjUnsetFrame(vlxSOBJ* obj, int type) {
    return obj ? animUnsetKey(apiObj(obj), internal(type)) : -4;
}
int vlxGNodeUnsetFrame(vlxGNODE* node, int type) {
    return vlxSobjUnsetFrame(apiHandle<vlxSOBJ>(apiObj(node)), type);
}

float vlxSobjGetFirstTime(vlxSOBJ* obj, int type) {
    // The time queries report a null object as -1, since their float result has no room for a
    // separate error code.
    return obj ? animGetFirstTime(apiObj(obj), internal(type)) : -1.0f;
}
float vlxSobjGetLastTime(vlxSOBJ* obj, int type) {
    return obj ? animGetLastTime(apiObj(obj), internal(type)) : -1.0f;
}
float vlxSobjGetNextTime(vlxSOBJ* obj, int type, float time) {
    return obj ? animGetNextTime(apiObj(obj), internal(type), time) : -1.0f;
}
float vlxSobjGetPrevTime(vlxSOBJ* obj, int type, float time) {
    return obj ? animGetPrevTime(apiObj(obj), internal(type), time) : -1.0f;
}
float vlxSobjTreeGetNextTime(vlxSOBJ* obj, int type, float time) {
    return obj ? animTreeGetNextTime(apiObj(obj), internal(type), time) : -1.0f;
}
float vlxSobjTreeGetPrevTime(vlxSOBJ* obj, int type, float time) {
    return obj ? animTreeGetPrevTime(apiObj(obj), internal(type), time) : -1.0f;
}
int vlxSobjGetMinMaxTime(vlxSOBJ* obj, float* first, float* last) {
    // A null handle is not tested here because minMax does it before calling the range function.
    return minMax(apiObj(obj), first, last, animGetTimeRange);
}
int vlxSobjTreeGetMinMaxTime(vlxSOBJ* obj, float* first, float* last) {
    return minMax(apiObj(obj), first, last, animTreeGetTimeRange);
}

// The key-editing family: the object (or tree) and the converted type go
// to the engine's operation; the current object's path follows a Move edit.
#define VLX_KEY_EDIT(name, op, params, args)                                   \
    int name(vlxSOBJ* obj, int type params) {                                  \
        if (!obj) return -4;                                                   \
        return afterEdit(apiObj(obj), type, op(apiObj(obj), internal(type) args)); \
    }
// P puts a comma in front of its arguments and lets a whole list travel as one macro argument, so
// VLX_KEY_EDIT can append it directly after the type, both in the parameter list and in the call.
#define P(...) , __VA_ARGS__
// This line expands to vlxSobjReverseAnim(obj, type, from, to), which calls animReverse(obj,
// internal(type), from, to). The operation is an argument of afterEdit, so it has finished before
// the path update begins. P must stay defined until the last use below.
VLX_KEY_EDIT(vlxSobjReverseAnim, animReverse, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjTreeReverseAnim, animTreeReverse, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjRepeatAnim, animRepeat, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjTreeRepeatAnim, animTreeRepeat, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjReverseRepeatAnim, animReverseRepeat, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjTreeReverseRepeatAnim, animTreeReverseRepeat, P(float from, float to),
             P(from, to))
VLX_KEY_EDIT(vlxSobjAddFrame, animAddFrame, P(float time), P(time))
VLX_KEY_EDIT(vlxSobjTreeAddFrame, animTreeAddFrame, P(float time), P(time))
VLX_KEY_EDIT(vlxSobjPasteAnim, animPasteAnim, P(float time, vlxSOBJ* holder),
             P(time, apiObj(holder)))
VLX_KEY_EDIT(vlxSobjTreePasteAnim, animTreePasteAnim, P(float time, vlxSOBJ* holder),
             P(time, apiObj(holder)))
VLX_KEY_EDIT(vlxSobjShiftFrame, animShiftFrame, P(float time, float newTime, int flag),
             P(time, newTime, flag))
VLX_KEY_EDIT(vlxSobjTreeShiftFrame, animTreeShiftFrame, P(float time, float newTime, int flag),
             P(time, newTime, flag))
VLX_KEY_EDIT(vlxSobjStretchFrame, animStretchFrames,
             P(float low, float oldTime, float newTime, float high), P(low, oldTime, newTime, high))
VLX_KEY_EDIT(vlxSobjTreeStretchFrame, animTreeStretchFrames,
             P(float low, float oldTime, float newTime, float high), P(low, oldTime, newTime, high))
VLX_KEY_EDIT(vlxSobjCopyFrame, animCopyFrame, P(float from, float to), P(from, to))
VLX_KEY_EDIT(vlxSobjTreeCopyFrame, animTreeCopyFrame, P(float from, float to), P(from, to))
#undef P
#undef VLX_KEY_EDIT

namespace {
// Common body of the four copy and cut exports; the operation passed in decides between copy and
// cut, and between one object and its tree.
int copyOrCut(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder,
              int32_t (*op)(void*, uint16_t, float, float, void**)) {
    if (!obj) return -4;
    // Starting from null means the caller's holder is never left with an undefined pointer: if the
    // operation stores nothing, null is what gets written back. With a null obj the function
    // returns earlier and the holder is not touched.
    void* h = nullptr;
    // Without a holder a cut keeps nothing (and a copy is refused).
    const int32_t rc = op(apiObj(obj), internal(type), from, to, holder ? &h : nullptr);
    if (holder) *holder = apiHandle<vlxSOBJ>(h);
    // A copy goes through the same follow-up as a cut, so the current object's path is refreshed
    // for both when the type is Move or 0.
    return afterEdit(apiObj(obj), type, rc);
}
}  // namespace

int vlxSobjCopyAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder) {
    return copyOrCut(obj, type, from, to, holder, animCopyAnim);
}
int vlxSobjTreeCopyAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder) {
    return copyOrCut(obj, type, from, to, holder, animTreeCopyAnim);
}
int vlxSobjCutAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder) {
    return copyOrCut(obj, type, from, to, holder, animCutAnim);
}
int vlxSobjTreeCutAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder) {
    return copyOrCut(obj, type, from, to, holder, animTreeCutAnim);
}
int vlxSobjRoundTimes(vlxSOBJ* obj, int type) {
    // The conversion applies here too, but the engine's result is returned directly, without the
    // path step of the editing family.
    return obj ? animRoundTimes(apiObj(obj), internal(type)) : -4;
}
int vlxSobjTreeRoundTimes(vlxSOBJ* obj, int type) {
    return obj ? animTreeRoundTimes(apiObj(obj), internal(type)) : -4;
}

}  // extern "C"
