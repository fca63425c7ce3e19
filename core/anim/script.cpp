// Animation scripts: creation with the default tracks of each class,
// tracks kept sorted by frame type (never two of one type), base values,
// the two-pass evaluation of a tree, keys at the active time and the
// emptiness tests. Bits 0x4000 and 0x8000 of state 48 are set only for the
// length of one evaluation or restore.
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/stateids.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/sim/skeleton.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/special/metaball.h"
#include "core/view/infopanel.h"
#include "core/view/selcontrols.h"

namespace {
// Gives objects their animation scripts and runs them. A script is a child node that owns a sorted
// list of tracks; animGetScript finds it, and nearly everything else walks the list from
// animFirstTrack. animEvaluate plays keys onto a tree, while animAutoKey goes the other way and
// turns a change to an object into keys or new base values. The evaluation bits in the animation
// options tell animAutoKey that playback is running, and the batch counter lets many keys share
// one refresh of the controls.
NodeClassRecord gScriptClass;

constexpr uint16_t kAutoKeyOn = 0x8;
// While one of these bits is set animAutoKey still sets keys, but leaves out the local times, the
// refresh of the controls and the play range.
constexpr uint16_t kEvalTree = 0x4000;
constexpr uint16_t kEvalScene = 0x8000;

// animAutoKeyBatchBegin's depth, and whether a key set within it owes the
// controls their refresh; the object keyed within it when there was one
// (null after keys of several objects).
int32_t gKeyBatch = 0;
bool gKeyBatchOwed = false;
void* gKeyBatchObject = nullptr;

// The tracks a class starts with. Unused places are 0, which ends the list, so 0 cannot serve as a
// frame type here. The order is free, since animAddTrack sorts each track in.
struct DefaultTracks {
    uint16_t cls;
    uint8_t types[8];
};
constexpr DefaultTracks kDefaults[] = {
    {3, {kFtDeform, kFtLook, kFtMove, kFtRotate, kFtScale}},
    {4, {kFtInvisible, kFtLook, kFtMove, kFtRotate, kFtScale}},
    {8, {kFtKinematics, kFtInvisible, kFtLook, kFtMove, kFtRotate, kFtScale}},
    {10, {kFtBackground, kFtFog, kFtGlobalEnv, kFtRaytrace}},
    {12, {kFtLightColor, kFtLook, kFtMove, kFtRotate, kFtScale}},
    {13, {kFtMove, kFtRotate, kFtScale}},
    {19, {kFtLook, kFtMove, kFtRotate, kFtScale}},
    {32, {kFtLook, kFtMove, kFtRotate, kFtScale}},
    {44, {kFtLook, kFtMove, kFtRotate, kFtScale}},
    {50, {kFtLook, kFtMove, kFtRotate, kFtScale}},
    {55, {kFtLook, kFtMove, kFtRotate, kFtScale}},
    {33, {kFtMatRect}},
    {35, {kFtColor, kFtSurface, kFtBump, kFtTexture, kFtProcTexture, kFtEnvironment, kFtAutoFacet}},
    {38, {kFtPluginFilter}},
    {51, {kFtJoint}},
    {53, {kFtNail}},
    {34, {}},
    {46, {}},
};
// Classes 13 and 46 have a row in kDefaults but are absent here: they get a script, yet
// animAutoKey sets no keys on them.
constexpr uint16_t kKeyable[] = {3, 4, 8, 10, 12, 19, 32, 33, 34, 35, 38, 44, 50, 51, 53, 55};

const DefaultTracks* defaultsOf(uint16_t cls) {
    // Null means that the class gets no script at all. A row with an empty list, as for 34 and 46,
    // still gives a script, only without tracks.
    for (const DefaultTracks& d : kDefaults)
        if (d.cls == cls) return &d;
    return nullptr;
}

// The answers are small integers carried in the pointer, not addresses, and must not be
// dereferenced.
void* scriptAspect(void*, int16_t code) {
    if (code == kAspectCopyable) return reinterpret_cast<void*>(uintptr_t{1});
    if (code == kAspectClassConst) return reinterpret_cast<void*>(uintptr_t{24});
    return nullptr;
}
int32_t scriptDestroy(void* obj) {
    // The loop takes the head again each time, so it relies on objDelete unlinking the track. The
    // tracks have to go first because the list header lies inside the script.
    AnimScript* s = static_cast<AnimScript*>(obj);
    while (ListNode* n = listGetHead(&s->tracks)) (void)objDelete(n);
    return nodeDestroyDefault(obj);
}
int32_t scriptDuplicateSlot(void* obj, void** out) {
    return animScriptDuplicate(obj, out);
}
int32_t scriptSerializeSlot(void* obj, ChunkFile* f) {
    return animScriptSave(obj, f);
}
NodeClassRecord* scriptClass() {
    if (!gScriptClass.base.classId) {
        nodeClassInit(&gScriptClass, kClassAnimScript);
        gScriptClass.base.destroy = scriptDestroy;
        gScriptClass.base.aspect = scriptAspect;
        gScriptClass.base.duplicate = scriptDuplicateSlot;
        gScriptClass.base.serialize = scriptSerializeSlot;
    }
    return &gScriptClass;
}

bool isPedit(void* obj) {
    return nodeGetClassId(obj) == kClassPeditRecord;
}

// Children walk: sub-objects only, point-edit records skipped.
template <class Fn>
int32_t forChildren(void* obj, Fn fn) {
    // A nonzero result from fn ends the walk and becomes the result. The next child is read from c
    // after fn returns, so fn must not delete the child it is given.
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        if (isPedit(c) || nodeGetClassId(c) == kClassAnimScript) continue;
        if (int32_t r = fn(c)) return r;
    }
    return 0;
}

void setPanelBits(uint16_t bits) {
    (void)svSet(kStateAnimOptions, svGet(kStateAnimOptions) | bits);
}
void clearPanelBits(uint16_t bits) {
    (void)svSet(kStateAnimOptions, svGet(kStateAnimOptions) & static_cast<uint16_t>(~bits));
}

// skipScale leaves the Scale track out, for animApplyTracksTree to apply after the children.
void applyTracks(void* obj, float time, bool skipScale) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        if (skipScale && trackType(t) == kFtScale) continue;
        (void)animTrackApply(t, obj, time);
    }
}
}  // namespace

// With a null owner the script stays unattached and belongs to the caller, as animScriptDuplicate
// needs it. If attaching fails, the script is deleted and *out is null.
int32_t animScriptCreate(void* owner, void** out) {
    AnimScript* s = nullptr;
    int32_t rc = nodeCreate(&s, scriptClass(), sizeof(AnimScript));
    *out = s;
    if (rc < 0) return rc;
    s->head.flags |= kNodeMember;
    // The list must be valid before anything can delete the script, since scriptDestroy walks it.
    listInit(&s->tracks);
    if (owner) {
        rc = nodeAttachChild(owner, s);
        if (rc < 0) {
            (void)objDelete(s);
            *out = nullptr;
        }
    }
    return rc;
}

// Null for a null object, for attributes and for kinds that cannot have children. The track loops
// in this code therefore need no test of their own: without a script they run zero times.
void* animGetScript(void* obj) {
    if (!obj || nodeIsAttribute(obj)) return nullptr;
    if (!(nodeGetAspectValue(obj, kAspectKind) & kNodeKindHasChildren)) return nullptr;
    return nodeFindChild(obj, kClassAnimScript);
}

// Does nothing when a script exists, so it can be called again. A class without a row in kDefaults
// is no error, and a track that cannot be added is passed over.
int32_t animCreateScript(void* obj) {
    if (!obj) return errGeneric;
    if (animGetScript(obj)) return 0;
    const DefaultTracks* d = defaultsOf(nodeGetClassId(obj));
    if (!d) return 0;
    void* s = nullptr;
    if (animScriptCreate(obj, &s) < 0) return errGeneric;
    for (uint8_t type : d->types) {
        if (!type) break;
        AnimTrack* t = nullptr;
        (void)animAddTrack(obj, type, &t);
    }
    return 0;
}

int32_t animCreateScriptTree(void* obj) {
    if (!obj) return errGeneric;
    int32_t rc = animCreateScript(obj);
    if (rc < 0) return rc;
    if (nodeIsAttribute(obj) || !(nodeGetAspectValue(obj, kAspectKind) & kNodeKindHasChildren))
        return 0;
    // Walks the raw child list, so it also reaches children that forChildren skips. The successor
    // is taken before the recursion, and a node whose succ is null is the list's end mark, not a
    // child.
    for (void* c = nodeFirstChild(obj); c;) {
        ListNode* next = static_cast<ListNode*>(c)->succ;
        if (nodeGetClassId(c) != kClassAnimScript)
            if (int32_t r = animCreateScriptTree(c)) return r;
        c = next && next->succ ? next : nullptr;
    }
    return 0;
}

// The script is detached from its owner first, then deleted as a tree of its own.
int32_t animDeleteScript(void* obj) {
    void* s = animGetScript(obj);
    if (!s) return 0;
    (void)nodeAttachChild(nullptr, s);
    return nodeDeleteTree(s);
}

int32_t animDeleteScriptTree(void* obj) {
    if (!obj) return errGeneric;
    (void)animDeleteScript(obj);
    // The lambda returns 0 whatever happens below, so one failure does not keep the remaining
    // children from being handled.
    return forChildren(obj, [](void* c) { return animDeleteScriptTree(c) < 0 ? 0 : 0; });
}

// Guards the types whose functions cast the object to a material, light or scene. Other types are
// let through for any object, so their own functions have to check the class where it matters.
bool animTrackFitsObject(uint16_t type, void* obj) {
    if (!obj) return false;
    const uint16_t cls = nodeGetClassId(obj);
    if (type >= kFtColor && type <= kFtAutoFacet) return cls == kClassMaterial;
    if (type == kFtLightColor) return cls == kClassLight;
    if (type >= kFtFog && type <= kFtRaytrace) return cls == kClassScene;
    return true;
}

int32_t animAddTrack(void* obj, uint16_t type, AnimTrack** out) {
    if (out) *out = nullptr;
    void* script = animGetScript(obj);
    if (!obj || !script) return errGeneric;
    // A track casts its object to its class: a wrong one would be written over.
    if (!animTrackFitsObject(type, obj)) return errBadInput;
    // An existing track of the type is handed back as success, which is what keeps the types
    // unique; animScriptInsertTrack does not look for duplicates itself.
    if (AnimTrack* t = animFindTrack(obj, type)) {
        if (out) *out = t;
        return 0;
    }
    AnimTrack* t = nullptr;
    int32_t rc = animTrackConstruct(type, &t);
    if (rc < 0) return rc;
    // The base is captured once the track is in place, so it holds the object's values at the
    // moment the track was added.
    animScriptInsertTrack(script, t);
    (void)animTrackCaptureBase(t, obj);
    if (out) *out = t;
    return 0;
}

// Picks the creator by frame type, ranges before single types. A type that no test matches returns
// errGeneric with *out null, so a new frame type has to be entered here before animAddTrack can
// make it.
int32_t animTrackConstruct(uint16_t type, AnimTrack** out) {
    *out = nullptr;
    if (type >= kFtAttrFirst && type <= kFtAttrLast) return animAttrTrackCreate(out, type);
    if (type >= kFtLook && type <= kFtScale) return animXfTrackCreate(type, out);
    if (type >= kFtColor && type <= kFtAutoFacet) return animMatTrackCreate(type, out);
    if (type >= kFtLightColor && type <= kFtPluginFilter) return animSceneTrackCreate(type, out);
    if (type == kFtDeform) return animDeformTrackCreate(out);
    if (type == kFtTime) return animTimeTrackCreate(out);
    if (type == kFtMatRect) return animMatRectTrackCreate(out);
    if (type == kFtVertex) return animVertexTrackCreate(out);
    if (type == kFtSweep) return animSweepTrackCreate(out);
    if (type == kFtInvisible) return animInvisibleTrackCreate(out);
    if (type == kFtKinematics) return animKinematicsTrackCreate(out);
    if (type == kFtNail) return animNailTrackCreate(out);
    if (type == kFtJoint) return animJointTrackCreate(out);
    return errGeneric;
}

AnimTrack* animScriptFirstTrack(void* script) {
    if (!script) return nullptr;
    ListNode* n = listGetHead(&static_cast<AnimScript*>(script)->tracks);
    // The cast from list node to track holds only while the link lies at the very start of
    // AnimTrack.
    return reinterpret_cast<AnimTrack*>(n);
}
AnimTrack* animFirstTrack(void* obj) {
    return animScriptFirstTrack(animGetScript(obj));
}
AnimTrack* animFindTrack(void* obj, uint16_t type) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        if (trackType(t) == type) return t;
    return nullptr;
}
int32_t animHasTrack(void* obj, uint16_t type) {
    return animFindTrack(obj, type) ? 1 : 0;
}
uint16_t animFirstTrackType(void* obj) {
    AnimTrack* t = animFirstTrack(obj);
    return t ? trackType(t) : 0;
}
// Starting from animFirstTrackType this steps through the types in rising order. 0 means either
// that the last track was reached or that the object has no track of the given type.
uint16_t animNextTrackType(void* obj, uint16_t type) {
    AnimTrack* t = animFindTrack(obj, type);
    AnimTrack* n = t ? trackNext(t) : nullptr;
    return n ? trackType(n) : 0;
}

// Puts the track before the first one whose type is not smaller: among types 3 and 7, a 5 goes
// before the 7. The script owns the track from then on and deletes it in scriptDestroy.
void animScriptInsertTrack(void* script, AnimTrack* t) {
    AnimScript* s = static_cast<AnimScript*>(script);
    for (AnimTrack* x = animScriptFirstTrack(s); x; x = trackNext(x)) {
        if (trackType(x) >= trackType(t)) {
            listInsertBefore(&t->link, &x->link);
            return;
        }
    }
    listAddTail(&s->tracks, &t->link);
}

// The copy has no owner yet. Adding at the tail keeps the order, because the source is already
// sorted. If one track fails, the copy is deleted with the tracks it has so far.
int32_t animScriptDuplicate(void* script, void** out) {
    void* copy = nullptr;
    *out = nullptr;
    int32_t rc = animScriptCreate(nullptr, &copy);
    if (rc < 0) return rc;
    for (AnimTrack* t = animScriptFirstTrack(script); t; t = trackNext(t)) {
        AnimTrack* d = nullptr;
        rc = animTrackDuplicate(t, &d);
        if (rc < 0 || !d) {
            (void)nodeDeleteTree(copy);
            return rc < 0 ? rc : errGeneric;
        }
        listAddTail(&static_cast<AnimScript*>(copy)->tracks, &d->link);
    }
    *out = copy;
    return 0;
}

// A source without a script is no error and leaves the target alone. A copy that cannot be
// attached is deleted, since nothing else would own it.
int32_t animCopyScript(void* source, void* target) {
    void* s = animGetScript(source);
    if (!s) return 0;
    void* copy = nullptr;
    int32_t rc = animScriptDuplicate(s, &copy);
    if (rc < 0) return rc;
    rc = nodeAttachChild(target, copy);
    if (rc < 0) (void)nodeDeleteTree(copy);
    return rc;
}

// Modes other than writing return 0 at once, and so do scripts owned by point-edit records;
// neither writes a track. The first track that fails ends the save.
int32_t animScriptSave(void* script, ChunkFile* f) {
    if (f->mode != kChunkModeWrite) return 0;
    void* owner = nodeGetParentRaw(script);
    if (isPedit(owner)) return 0;
    for (AnimTrack* t = animScriptFirstTrack(script); t; t = trackNext(t)) {
        int32_t rc = animTrackSave(t, owner, f);
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t animCaptureBase(void* obj) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        (void)animTrackCaptureBase(t, obj);
    return 0;
}

int32_t animCaptureBaseTree(void* obj) {
    if (int32_t r = animCaptureBase(obj)) return r;
    return forChildren(obj, [](void* c) { return animCaptureBaseTree(c); });
}

namespace {
int32_t restoreTree(void* obj) {
    // Axes are reset before the tracks run, so that the restored base values are not wiped out by
    // the reset.
    if (nodeGetClassId(obj) == kClassAxes) axesResetTransform(obj);
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        (void)animTrackRestoreBase(t, obj);
    return forChildren(obj, [](void* c) { return restoreTree(c); });
}
}  // namespace

int32_t animRestoreBaseTree(void* obj) {
    if (!obj) return 0;
    setPanelBits(nodeGetClassId(obj) == kClassScene ? kEvalScene : kEvalTree);
    int32_t rc = restoreTree(obj);
    // Both bits are cleared, whichever was set, so a restore or evaluation started inside another
    // one would end the outer one's marking too.
    clearPanelBits(kEvalTree | kEvalScene);
    return rc;
}

// Goes down the tree with all tracks but Scale and applies Scale on the way back up, so an object
// is scaled only after its children have taken their keys.
int32_t animApplyTracksTree(void* obj, float time) {
    applyTracks(obj, time, true);
    int32_t rc = forChildren(obj, [time](void* c) { return animApplyTracksTree(c, time); });
    if (AnimTrack* s = animFindTrack(obj, kFtScale)) (void)animTrackApply(s, obj, time);
    // Stands after the walk because the surface is built from members that must have moved first.
    // Only an object that is its own group, as mbFindGroup tells, is built.
    if (nodeGetClassId(obj) == kClassMetaballGroup && mbFindGroup(obj) == obj &&
        (svGet(kStateMetaballsRefresh) & 6))
        mbPolygonize(obj, nullptr, 8);
    return rc;
}

int32_t animEvaluate(void* obj, float time) {
    if (!obj) return 0;
    const bool isScene = nodeGetClassId(obj) == kClassScene;
    if (!isScene) {
        setPanelBits(kEvalTree);
        void* scene = sceneGetCurrent();
        // A single object is still seen under the scene's settings, so the scene's own tracks are
        // brought to the same time. The scene's other children are not touched.
        if (!isPedit(obj) && scene && scene != obj) applyTracks(scene, time, false);
    } else {
        setPanelBits(kEvalScene);
    }
    (void)animApplyTracksTree(obj, time);
    TransformRecord r;
    xformInit(&r);
    r.kind = 0x800;
    (void)nodeApplyXformTree(obj, &r, 3);
    // The bits stay set through the transform pass above as well, so changes made by it do not
    // count as the user's.
    clearPanelBits(kEvalTree | kEvalScene);
    if (isScene || obj == selGetCurrobj()) infoRefreshObject(1);
    return 0;
}

// Turns a change just made to obj into keys at the active time; frameType 0 keys all its tracks.
// Does nothing unless automatic keys are on and the class is in kKeyable.
int32_t animAutoKey(void* obj, int32_t frameType) {
    if (!obj || !(svGet(kStateAnimOptions) & kAutoKeyOn)) return 0;
    const uint16_t cls = nodeGetClassId(obj);
    bool keyable = false;
    for (uint16_t k : kKeyable) keyable |= k == cls;
    if (!keyable) return 0;
    fileMarkSceneChanged(1);
    const float now = animGetActiveTime();
    // At time 0, with no keys on the object, below it or above it, a move, turn or scale is a new
    // rest position and not animation. The whole tree's base is captured instead, and no key is
    // made.
    if (now == 0 &&
        (frameType == kFtMove || frameType == kFtRotate || frameType == kFtScale ||
         frameType == kFtKinematics) &&
        animTreeAndParentsEmpty(obj))
        return animCaptureBaseTree(obj);
    if (cls == kClassMaterial) animMaterialKeyBegin(obj);
    int32_t rc = 0;
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        if (frameType && trackType(t) != frameType) continue;
        rc = animTrackSetKey(t, obj, now);
        if (rc < 0) return rc;
    }
    if (!(svGet(kStateAnimOptions) & (kEvalTree | kEvalScene))) {
        (void)animSetLocalTimeTree(obj);
        if (gKeyBatch > 0) {
            // The first key of a batch names its object, more keys on the same one keep it, and a
            // different one turns it to null for good: keys on A, A, B, A leave A, A, null, null.
            gKeyBatchObject = !gKeyBatchOwed || gKeyBatchObject == obj ? obj : nullptr;
            gKeyBatchOwed = true;
        } else {
            {
                AnimKeyedObjectScope keyed(obj);
                selUpdateControls();
            }
            animUpdateKeyIndicator();
        }
        // Done for each key even inside a batch; only the refresh of the controls is put off.
        animExtendPlayRange(now);
    }
    return rc;
}

// Batches may nest. Each call needs its animAutoKeyBatchEnd, since the refresh waits until the
// depth is back at 0.
void animAutoKeyBatchBegin() {
    ++gKeyBatch;
}

void animAutoKeyBatchEnd() {
    // The tests run in this order on purpose: a call without a batch must not count below 0, and
    // an inner end only lowers the depth. With two open, the first end goes from 2 to 1 and
    // returns, and the second reaches 0 and refreshes if a key is owed.
    if (gKeyBatch <= 0 || --gKeyBatch > 0 || !gKeyBatchOwed) return;
    gKeyBatchOwed = false;
    {
        AnimKeyedObjectScope keyed(gKeyBatchObject);
        selUpdateControls();
    }
    gKeyBatchObject = nullptr;
    animUpdateKeyIndicator();
}

// Removes keys at the active time, from all tracks when frameType is 0. The controls are refreshed
// at once, even inside a batch.
int32_t animUnsetKey(void* obj, int32_t frameType) {
    const float now = animGetActiveTime();
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        if (!frameType || trackType(t) == frameType) (void)animTrackUnsetKey(t, obj, now);
    {
        AnimKeyedObjectScope keyed(obj);
        selUpdateControls();
    }
    animUpdateKeyIndicator();
    return 0;
}

// Hands the same segments list to each matching track. If one fails, the walk stops and what the
// earlier ones put there stays.
int32_t animSaveKeysAtTime(void* obj, int32_t frameType, ListHeader* segments) {
    const float now = animGetActiveTime();
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        if (frameType && trackType(t) != frameType) continue;
        int32_t rc = animTrackSaveKeysAtTime(t, obj, now, segments);
        if (rc < 0) return rc;
    }
    return 0;
}

// animAutoKey calls this after keying, so that the current segments of the object and its children
// all stand at the active time.
int32_t animSetLocalTimeTree(void* obj) {
    const float now = animGetActiveTime();
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        if (AnimSegment* s = animTrackCurrentSegment(t, obj)) s->localTime = now;
    return forChildren(obj, [](void* c) { return animSetLocalTimeTree(c); });
}

// Point-edit records and objects for which ikGetNailedObject finds something count as empty
// whatever keys they have.
int32_t animScriptIsEmpty(void* obj) {
    if (isPedit(obj) || ikGetNailedObject(obj)) return 1;
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        const uint16_t type = trackType(t);
        // A key at time 0 on a Look, Deform or Vertex track does not count as animation: a lone
        // Deform key at 0 leaves the script empty, a lone Move key at 0 does not.
        const bool zeroCounts = type != kFtLook && type != kFtDeform && type != kFtVertex;
        for (AnimSegment* s = segFirst(t); s; s = segNext(s))
            for (AnimFrame* k = keyFirst(s); k; k = keyNext(k))
                if (k->time > 0 || (zeroCounts && k->time == 0)) return 0;
    }
    return 1;
}

int32_t animTreeIsEmpty(void* obj) {
    if (!animScriptIsEmpty(obj)) return 0;
    // The test is turned round because forChildren stops at a nonzero result: the first child with
    // keys gives 1 and ends the walk, and the outer test turns that back into 0.
    return forChildren(obj, [](void* c) { return animTreeIsEmpty(c) ? 0 : 1; }) ? 0 : 1;
}

// Tests the parents only, up to the top; the object's own keys play no part.
int32_t animParentsAreEmpty(void* obj) {
    for (void* p = nodeGetParent(obj); p; p = nodeGetParent(p))
        if (!animScriptIsEmpty(p)) return 0;
    return 1;
}

int32_t animTreeAndParentsEmpty(void* obj) {
    return animTreeIsEmpty(obj) && animParentsAreEmpty(obj);
}

// Either the play mode covers the whole scene or the object has to be selected; lightApply uses
// this to leave other lights alone.
bool animAppliesTo(void* obj) {
    return (svGet(kStatePlayMode) & 2) || selIsSelected(obj);
}

// Segments flagged kSegOwnTime keep the time they have.
void animSegApplyLocalTime(AnimSegment* s, void* obj, float time) {
    if (animAppliesTo(obj) && !(s->flags & kSegOwnTime)) s->localTime = time;
}
