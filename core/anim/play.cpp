// The active time and the play loop. One time, in frames and never
// negative, is program-wide: the scene is shown at it, edits record keys at
// it, and the frame field (state 47) shows it rounded. Setting it
// re-evaluates and redraws only when something on screen can have changed.
// The play loop has no timer: it draws frame after frame over the play
// range (states 62 and 50) as fast as evaluation and redraw allow, one
// frame of time per drawn frame.
//
// Holds: bit 0x4 of state 48 is set exactly while animPlay runs, and the
// program is marked busy for the same span.
#include "core/base/stateids.h"
#include "core/base/stringids.h"

#include <utility>

#include "core/anim/anim.h"
#include "core/anim/path.h"
#include "core/anim/anim_internal.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelink.h"
#include "core/special/metaball.h"
#include "core/special/metaball.h"
#include "core/ext/ext.h"
#include "core/standins/objecttools.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"

namespace {

constexpr uint16_t kPlaying = 0x4;
constexpr uint16_t kLoop = 0x200;
constexpr uint16_t kBackwards = 0x800;
constexpr uint16_t kThereAndBack = 0x2000;
constexpr uint16_t kFollowRange = 0x4;  // state 8: the play range follows the keys
constexpr uint16_t kPlayModeScene = 2;
constexpr uint16_t kToolObjectMove = 8;
constexpr uint16_t kSaveRendered = 0x10;
constexpr uint16_t kSaveWire = 0x20;
constexpr int32_t kDlgSaveAnimation = 7;
constexpr int16_t kStateKeyAtTimeExtra = 407;

// Keeps the exact time with its fraction. kStateCurrentFrame receives only a rounded copy, so a
// calculation that needs fractions must start from this value and not from the state.
float gActiveTime = 0;

// Read afresh on each call, so a change of kStatePlayMode takes effect at once in evaluation,
// redraw and range queries alike.
bool sceneMode() {
    return (svGet(kStatePlayMode) & kPlayModeScene) != 0;
}

// Adding 0.5 and truncating rounds to the nearest frame only because times are never negative:
// 12.4 gives 12 and 12.5 gives 13.
uint16_t frameOf(float time) {
    return static_cast<uint16_t>(static_cast<int32_t>(time + 0.5f));
}

// The current object's metaball group, or the object itself.
void* drawnObject(void* cur) {
    void* group = mbFindGroup(cur);
    return group ? group : cur;
}

// Evaluates what plays at the time: the scene, or the current object's
// hierarchy.
void evaluateAt(void* cur, float time) {
    // In object mode evaluation starts at the root of the hierarchy even when a child is current,
    // so parents and siblings are brought to the same time.
    void* root = sceneMode() ? sceneGetCurrent() : nodeGetRoot(cur);
    (void)animRestoreBaseTree(root);
    (void)animEvaluate(root, time);
}

// Steps 4 to 6 of a time change: evaluate and redraw by the mode.
void drawAt(void* cur, float time, int32_t mode) {
    cursorBeginWait();
    statusShowMessageFloats(kStrDrawingFrame, time, 0);
    evaluateAt(cur, time);
    if (sceneMode()) {
        // Mode 1 is the narrow redraw: just the main view here, or just the drawn object in object
        // mode. Other modes redraw more widely, and a member of a metaball group then needs the
        // whole scene.
        if (mode == 1)
            viewRedrawCurrent(viewMain());
        else
            viewsRedrawScene();
    } else if (mode == 1) {
        viewsRedrawObject(drawnObject(cur));
    } else if (mbFindGroup(cur)) {
        viewsRedrawScene();
    } else {
        viewsRedrawCurrent();
    }
    pathPanelLoad(cur);
    statusShowMessage(0);
    cursorEndWait();
}

void frameHandler(uint16_t, uint16_t value, uint16_t) {
    (void)animSetActiveTime(static_cast<int16_t>(value), 0);
}

// Serves both ends of the range. The end that was not edited is read back from its state and
// stored again unchanged. A negative entry becomes 0, but start and end are not put in order here;
// animPlay draws nothing for a reversed range.
void rangeHandler(uint16_t index, uint16_t value, uint16_t) {
    auto v = static_cast<int16_t>(value);
    if (v < 0) v = 0;
    const auto start = static_cast<float>(static_cast<int16_t>(svGet(kStatePlayStart)));
    const auto end = static_cast<float>(static_cast<int16_t>(svGet(kStatePlayEnd)));
    if (index == kStatePlayStart)
        animSetPlayRange(v, end);
    else
        animSetPlayRange(start, v);
}

void modeHandler(uint16_t index, uint16_t value, uint16_t) {
    animSetPlayMode(index, value);
}

void outputHandler(uint16_t, uint16_t value, uint16_t) {
    (void)animSetPlayOutput(value);
}

// One pass of the play loop from first to last; false after an abort.
bool playPass(void* cur, int32_t first, int32_t last, int32_t step, int32_t* drawn) {
    // Both ends are inclusive and the comparison follows the sign of step, so 0 to 30 draws 31
    // frames in either direction. A first frame already beyond last draws none.
    for (int32_t t = first; step > 0 ? t <= last : t >= last; t += step) {
        // Asked before the time is changed, so an abort leaves the active time at the last frame
        // that was drawn.
        if (appCheckAbort(0)) return false;
        cursorBeginWait();
        statusShowMessageFloats(kStrDrawingFrame, static_cast<float>(t), 0);
        // Written directly instead of through animSetActiveTime, which would also reload the key
        // indicator and spline panel on every frame. animPlay refreshes those once after the loop.
        gActiveTime = static_cast<float>(t);
        (void)svSet(kStateCurrentFrame, static_cast<uint16_t>(t));
        mtoolNotifyTime();
        evaluateAt(cur, gActiveTime);
        if (sceneMode()) {
            viewRedrawCurrent(viewMain());
        } else {
            (void)viewsFrameHook(static_cast<int16_t>(svGet(kStateBCubeThreshold)));
            viewsRedrawObject(drawnObject(cur));
        }
        infoRefreshTransformIfShown();
        (void)extFireActiveTimeChanged();
        *drawn += 1;
    }
    return true;
}

}  // namespace

float animGetActiveTime() {
    return gActiveTime;
}

// Clamps and stores the time, tells the tools, then redraws if needed. With no current object in
// object mode there is nothing to evaluate, but the indicator, panel and extensions are still
// updated.
int32_t animSetActiveTime(float time, int32_t redrawMode) {
    if (time < 0) time = 0;
    const float old = gActiveTime;
    gActiveTime = time;
    (void)svSet(kStateCurrentFrame, frameOf(time));
    mtoolNotifyTime();
    void* cur = selGetCurrobj();
    if (sceneMode() || cur) {
        float range[3];
        animGetSceneTimeRange(range);
        const float max = range[1];
        // Skips the redraw when both the old and new times lie past the last key and range[2] is
        // zero. With the last key at 30, going from 30 to 40 is skipped (30.5 < 40 and 29.5 < 30),
        // while going from 20 to 40 draws because 29.5 < 20 fails. A nonzero redrawMode always
        // draws.
        if (redrawMode == 0 && range[2] == 0 && max + 0.5f < time && max - 0.5f < old) {
            (void)svSet(kStateKeyBits, 0);
            (void)svSet(kStateKeyAtTimeExtra, 0);
        } else {
            drawAt(cur, time, redrawMode);
        }
    }
    animUpdateKeyIndicator();
    animSplinePanelLoad();
    return extFireActiveTimeChanged();
}

// Changes the time and the frame field without evaluating, redrawing or notifying tools and
// extensions; a caller that needs those must do them itself.
void animStoreActiveTime(float time) {
    if (time < 0) time = 0;
    gActiveTime = time;
    (void)svSet(kStateCurrentFrame, static_cast<uint16_t>(static_cast<int32_t>(time + 0.5f)));
}

// Reads the time from the object's first track. A null object, one without tracks and one without
// a current segment all give 0, which cannot be told apart from a real time of 0.
float animGetLocalTime(void* obj) {
    AnimTrack* t = obj ? animFirstTrack(obj) : nullptr;
    if (!t) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    return s ? s->localTime : 0;
}

void animSyncTimeToObject(void* obj, uint32_t flags) {
    const float t = animGetLocalTime(obj);
    // With flag 0x4000, an active time beyond the object's last key is kept. If the last key and
    // local time are both 30 and the active time is 45, then 29.5 < 30 returns early; otherwise
    // the time would jump back to 30.
    if ((flags & 0x4000) && gActiveTime > t) {
        float range[3] = {kNoKeyTime, 0, 0};
        animTreeGetTimeRange(obj, range);
        if (range[2] == 0 && range[1] - 0.5f < t) return;
    }
    gActiveTime = t;
    (void)svSet(kStateCurrentFrame, frameOf(t));
    mtoolNotifyTime();
    float range[3];
    animGetSceneTimeRange(range);
    animSetPlayRange(range[0], range[1]);
    (void)extFireActiveTimeChanged();
}

// Fractions are cut off, not rounded: an end of 30.7 is stored as 30, whereas the frame field
// would show 31.
void animSetPlayRange(float start, float end) {
    (void)svSet(kStatePlayStart, static_cast<uint16_t>(static_cast<int32_t>(start)));
    (void)svSet(kStatePlayEnd, static_cast<uint16_t>(static_cast<int32_t>(end)));
}

// Moves at most one end, the one the time lies outside. For a range of 0 to 30, a time of 45 gives
// 0 to 45, and a time of 12 returns without writing the states.
void animExtendPlayRange(float time) {
    float start = static_cast<int16_t>(svGet(kStatePlayStart));
    float end = static_cast<int16_t>(svGet(kStatePlayEnd));
    if (time > end)
        end = time;
    else if (time < start)
        start = time;
    else
        return;
    animSetPlayRange(start, end);
}

void animAutoPlayRange() {
    if (!(svGet(kStateInfogroups1) & kFollowRange)) return;
    float range[3];
    animGetSceneTimeRange(range);
    animSetPlayRange(range[0], range[1]);
}

// range[0] starts at kNoKeyTime so that an earlier key can replace it. If it is still there at the
// end, no key was found and the result becomes 0 to 0, so callers never see the marker.
void animGetSceneTimeRange(float* range) {
    range[0] = kNoKeyTime;
    range[1] = 0;
    range[2] = 0;
    void* root = sceneMode() ? sceneGetCurrent() : selGetCurrobj();
    if (root) animTreeGetTimeRange(root, range);
    if (range[0] >= kNoKeyTime) range[0] = 0;
}

// Returns -1 in object mode without a current object, before any state is touched. Once started it
// returns 0, whether it ran to the end or was aborted.
int32_t animPlay() {
    void* cur = selGetCurrobj();
    if (!sceneMode() && !cur) return -1;
    // Saved before the object mode is switched for playback and put back after the loop. Zero
    // means there is nothing to restore.
    uint16_t keptBlobMode = 0;
    if (!sceneMode() && (svGet(kStateMetaballsRefresh) & 6)) {
        void* group = mbFindGroup(cur);
        if (group && group != cur) {
            keptBlobMode = svGet(kStateBlobModes);
            stateSet(kStateObjectModes, kToolObjectMove);
        }
    }
    (void)svSet(kStateAnimOptions, svGet(kStateAnimOptions) | kPlaying);
    float range[3];
    animGetSceneTimeRange(range);
    const auto min = static_cast<int32_t>(range[0]);
    const auto max = static_cast<int32_t>(range[1] + 0.5f);
    int32_t start = static_cast<int16_t>(svGet(kStatePlayStart));
    int32_t end = static_cast<int16_t>(svGet(kStatePlayEnd));
    // The range is trimmed to the keyed span, though the end stays untrimmed when range[2] is
    // nonzero. With keys from 10 to 30, a range of 0 to 50 plays 10 to 30, while 40 to 60 becomes
    // 40 to 30 and draws nothing.
    if (start < min) start = min;
    if (range[2] == 0 && end > max) end = max;
    const uint16_t options = svGet(kStateAnimOptions);
    int32_t first = start, last = end, step = 1;
    if (options & kBackwards) {
        std::swap(first, last);
        step = -1;
    }
    appSetBusy(1);
    int32_t passes = 0;
    for (;;) {
        int32_t drawn = 0;
        if (!playPass(cur, first, last, step, &drawn)) break;
        // Read again after each pass, so switching looping off during play ends it when the
        // current pass finishes. The backwards option is read only once, before the first pass.
        const uint16_t now = svGet(kStateAnimOptions);
        if (now & kThereAndBack) {
            // Reversing the step requires swapping the ends too, or the next pass would draw
            // nothing. The turning frame is drawn twice: 0 to 30, then 30 to 0.
            step = -step;
            std::swap(first, last);
            passes += 1;
        }
        // A pass that drew nothing would loop without ever asking for an
        // abort.
        if (drawn == 0) break;
        // Without looping, there-and-back runs exactly two passes: after the first, passes is 1
        // and play continues; after the second it is 2 and play stops.
        if (!((now & kLoop) || ((now & kThereAndBack) && passes < 2))) break;
    }
    appSetBusy(0);
    if (sceneMode() || mbFindGroup(cur))
        viewsRedrawScene();
    else
        viewsRedrawCurrentQuality(1);
    statusShowMessage(0);
    cursorEndWait();
    (void)svSet(kStateAnimOptions, svGet(kStateAnimOptions) & static_cast<uint16_t>(~kPlaying));
    if (keptBlobMode) stateSet(kStateBlobModes, keptBlobMode);
    animUpdateKeyIndicator();
    animSplinePanelLoad();
    return 0;
}

// The file is chosen before the output state is written. If the dialog returns nonzero, that code
// is returned and the previous output setting stays in force.
int32_t animSetPlayOutput(uint16_t value) {
    if (value == kSaveRendered || value == kSaveWire) {
        FileDialogRecord rec;
        fileDlgPrepare(&rec, kDlgSaveAnimation, 0);
        const int32_t rc = fileDlgSave(&rec);
        if (rc != 0) return rc;
        stateSet(kStatePlayFile, rec.chosen);
    }
    (void)svSet(kStatePlayOutput, value);
    return 0;
}

// The mode has to be stored first, because the time change and the range update below both consult
// it through sceneMode.
void animSetPlayMode(uint16_t index, uint16_t value) {
    if (index != kStatePlayMode) return;
    (void)svSet(kStatePlayMode, value);
    if (value == kPlayModeScene) {
        svEnable(kStateKeyBits, 0xF800);
        (void)animSetActiveTime(gActiveTime, 0);
    } else {
        (void)svDisable(kStateKeyBits, 0xF800);
    }
    animAutoPlayRange();
}

void animGoFirstKey() {
    float range[3] = {kNoKeyTime, 0, 0};
    animTreeGetTimeRange(animEditedThing(nullptr), range);
    (void)animSetActiveTime(range[0] >= kNoKeyTime ? 0 : range[0], 0);
}

// Tests range[0] for missing keys, since range[1] begins at 0 and could equally be a real key at
// time 0.
void animGoLastKey() {
    float range[3] = {kNoKeyTime, 0, 0};
    animTreeGetTimeRange(animEditedThing(nullptr), range);
    (void)animSetActiveTime(range[0] >= kNoKeyTime ? 0 : range[1], 0);
}

// Returns -1 and leaves the time alone when no earlier key is found, or when nothing is being
// edited. animGoNextKey does the same with kNoKeyTime as its marker.
float animGoPrevKey(float time) {
    float pair[2] = {-1, kNoKeyTime};
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    if (thing) animNearestKeyTimesMasked(thing, animTypePanelMask(type), pair, time);
    if (pair[0] >= 0) (void)animSetActiveTime(pair[0], 0);
    return pair[0];
}

float animGoNextKey(float time) {
    float pair[2] = {-1, kNoKeyTime};
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    if (thing) animNearestKeyTimesMasked(thing, animTypePanelMask(type), pair, time);
    if (pair[1] < kNoKeyTime) (void)animSetActiveTime(pair[1], 0);
    return pair[1];
}

void animRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateCurrentFrame, kStateCurrentFrame, frameHandler);
    (void)stateRegisterHandler(kStatePlayEnd, kStatePlayEnd, rangeHandler);
    (void)stateRegisterHandler(kStatePlayStart, kStatePlayStart, rangeHandler);
    (void)stateRegisterHandler(kStatePlayMode, kStatePlayMode, modeHandler);
    (void)stateRegisterHandler(kStatePlayOutput, kStatePlayOutput, outputHandler);
    animRegisterPanelHandlers();
    pathRegisterStateHandlers();
}
