// The animation panel (state 48) and the spline panel (states 112-115):
// recording and deleting the keys of the property the current tool edits,
// stepping between keys and frames, the play options, the key indicator
// that greys "Unset Key", the undo of recorded and deleted keys, and the
// calls that tell the key-frame editor to open, reset or refresh.
//
// Holds: an undo step of key edits owns its AnimUndoKeys records until it
// is freed or undone. Each record hangs on the thing whose keys it saved,
// so deleting that thing deletes its saved keys with it; at undo time the
// tracks are looked up again by type, never remembered.
#include "core/model/deform/deformtool.h"
#include "core/model/pedit/peditanim.h"
#include "core/anim/path.h"
#include "core/base/stateids.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/object.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/material/mateditor.h"
#include "ruxeditor/ruxexports.h"
#include "core/standins/pointedit.h"
#include "core/view/sceneview.h"

// Saved keys of one thing for one undo step: linked in its owner's
// attributes and in the step's record list.
struct AnimUndoKeys {
    // Must stay the first member: the object system hands the record around as an object pointer,
    // and nodeAttachChild links it through this header.
    AttrHeader head;
    // Lies inside the record rather than at its start, so a node taken from a step's list has to
    // go through recordOf before it can be used as a record.
    ListNode stepLink;
    // Segments filled by animSaveKeysAtTime. Keys of several frame types share this one list, so
    // at undo the type is read from each key.
    ListHeader segments;
};

namespace {

constexpr uint16_t kRecordingKey = 0x1;
constexpr uint16_t kUnsetKeyBit = 0x2;
constexpr uint16_t kAutoKey = 0x8;
// Stands in for the type's panel mask when a material is edited, because animEditedThing reports
// type 0 for materials.
constexpr uint16_t kMaterialMask = 0x7c0;
constexpr uint16_t kClassAnimUndoKeys = 4104;
constexpr uint16_t kKindRecord = 1;
constexpr uint16_t kKindDelete = 2;
// Lies before frame 0, so a forward search starting here can also find a key at time 0.
constexpr float kNoPrevKey = -1.0f;
constexpr uint16_t kSplineCurrentKey = 0x1;
constexpr uint16_t kSplineAllKeys = 0x20;
constexpr uint16_t kSplinePropertyBits = 0x700;

// The list nodes point back at their header, so this struct cannot be copied as plain bytes. The
// store operation moves the records one by one instead.
struct KeyUndoPayload {
    ListHeader records;
    float time;
    uint16_t kind;
};

// Filled on the first animUndoRecordCreate. Its destroy slot also tells whether that has happened.
ObjClassRecord gUndoKeysClass{};

// Runs through objDelete, whether the undo step lets the record go or the owner is deleted with
// its children.
int32_t undoKeysDestroy(void* obj) {
    auto* r = static_cast<AnimUndoKeys*>(obj);
    while (ListNode* n = listRemHead(&r->segments)) animSegFree(n);
    // When the owner dies first, the record is still in its step's list. Unlinking it here keeps
    // the step from reaching freed memory later.
    listRemoveIfLinked(&r->stepLink);
    return nodeDestroyDefault(obj);
}

AnimUndoKeys* recordOf(ListNode* stepLink) {
    return reinterpret_cast<AnimUndoKeys*>(reinterpret_cast<char*>(stepLink) -
                                           offsetof(AnimUndoKeys, stepLink));
}

void deleteRecords(ListHeader* records) {
    while (ListNode* n = listRemHead(records)) (void)objDelete(recordOf(n));
}

// The frame types whose panel mask shares a bit with the property's.
template <class Fn>
void forPropertyTypes(int32_t type, Fn fn) {
    // One property can cover several frame types, so types are matched by shared mask bits and not
    // by equality. A zero mask matches nothing, and fn is then not called.
    const uint16_t mask = animTypePanelMask(type);
    for (int32_t t = 1; t < kFrameTypeCount; ++t)
        if (animTypePanelMask(t) & mask) fn(t);
}

// The key the spline panel edits: the object (a point-edit record may
// replace it) and the time.
void* splineTarget(float* time) {
    void* obj = selGetCurrobj();
    if (!obj) return nullptr;
    // Path data is tried first, because the key selected on a path has its own time, which need
    // not be the active time.
    if (AnimPathData* pd = pathDataOf(obj)) {
        *time = pd->selectedKeyTime;
        return obj;
    }
    // The record is returned in place of the object, so callers look up tracks on the record and
    // use the record's own frame.
    if (void* rec = peditFindAnimatedRecord(obj)) {
        *time = peditRecordCurrentFrame(rec);
        return rec;
    }
    *time = animGetActiveTime();
    return obj;
}

enum SplineField { kTension, kContinuity, kBias };

void setKeyField(AnimFrame* k, SplineField field, float v) {
    switch (field) {
        case kTension:
            k->tension = v;
            break;
        case kContinuity:
            k->continuity = v;
            break;
        case kBias:
            k->bias = v;
            break;
    }
}

// Stores the panel value first, so the state changes even when there is no object, track or key to
// edit. It then writes the value to the key at the target time or to all keys of the current
// segment.
void splineSet(SplineField field, int16_t state, uint16_t value, int32_t apply) {
    (void)svSet(state, value);
    float time = 0;
    void* obj = splineTarget(&time);
    if (!obj) return;
    const int32_t type = animSplineProperty();
    AnimTrack* t = type ? animFindTrack(obj, static_cast<uint16_t>(type)) : nullptr;
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    if (!s) return;
    // The state holds hundredths in 16 unsigned bits, and the cast brings the sign back: 65469
    // becomes -67 and then -0.67.
    const float v = static_cast<int16_t>(value) * 0.01f;
    if (svGet(kStateSplineKeys) & kSplineCurrentKey) {
        AnimFrame* k = animSegFrameAtTime(s, time);
        if (!k) return;
        setKeyField(k, field, v);
        // In a closed segment the first and last keys are the two ends of one loop. An edit at
        // time 0 is copied to the last key and an edit of the last key to the first, so the curve
        // stays smooth across the join.
        if (s->flags & kSegClosed) {
            if (time == 0) {
                if (AnimFrame* last = animSegLastFrame(s)) setKeyField(last, field, v);
            } else if (k == animSegLastFrame(s)) {
                if (AnimFrame* first = animSegFirstFrame(s)) setKeyField(first, field, v);
            }
        }
    } else {
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) setKeyField(k, field, v);
    }
    // Callers that change several fields pass 0 for all but the last, so the path and views are
    // refreshed once.
    if (!apply) return;
    void* cur = selGetCurrobj();
    if (obj == cur) {
        if (pathDataOf(cur)) (void)pathDataUpdate(cur);
    } else if (nodeGetClassId(obj) == kClassPeditRecord) {
        // A point-edit record with a path only needs that path updated. Without one, the tree of
        // the selected object is rebuilt from its records.
        if (pathDataOf(obj))
            (void)pathDataUpdate(obj);
        else
            peditRebuildAnimatedTree(cur);
    }
    // Redraws the selected object even if a point-edit record was edited.
    viewsRedrawObject(cur);
}

void panelHandler(uint16_t, uint16_t value, uint16_t) {
    animPanelCommand(value);
}
void splineHandler(uint16_t index, uint16_t value, uint16_t) {
    switch (index) {
        case kStateSplineKeys:
            animSplinePanelCommand(value);
            return;
        case kStateKeyTension:
            animSplineSetTension(value, 1);
            return;
        case kStateKeyContinuity:
            animSplineSetContinuity(value, 1);
            return;
        case kStateKeyBias:
            animSplineSetBias(value, 1);
            return;
        default:
            return;
    }
}

}  // namespace

// Decides what the tool's keys belong to, in fixed order: the active lattice, the edited material,
// then the selected object. The result is null when none of these exists, and callers must check
// for that.
void* animEditedThing(int32_t* type) {
    int32_t dummy = 0;
    // Lets callers that only want the thing pass null.
    if (!type) type = &dummy;
    if (void* lattice = deformGetActive(selGetCurrobj())) {
        *type = kFtDeform;
        return lattice;
    }
    if (MaterialNode* m = matEditedGet()) {
        *type = 0;
        return m;
    }
    *type = animToolFrameType();
    return selGetCurrobj();
}

// Object modes take precedence: blob modes are read only when no object mode is set. An object
// mode not listed here gives 0 and does not fall through to the blob modes. Values are compared
// whole, so two bits set together also give 0.
int32_t animToolFrameType() {
    const uint16_t tool = svGet(kStateObjectModes);
    if (tool) {
        switch (tool) {
            case 0x8:
            case 0x200:
                return kFtMove;
            case 0x10:
                return kFtRotate;
            case 0x20:
                return kFtScale;
            case 0x40:
            case 0x80:
            case 0x100:
                return kFtVertex;
            case 0x800:
            case 0x1000:
                return kFtMatRect;
            case 0x2000:
            case 0x4000:
            case 0x8000:
                return kFtDeform;
            default:
                return 0;
        }
    }
    switch (svGet(kStateBlobModes)) {
        case 0x1:
        case 0x40:
        case 0x80:
            return kFtMove;
        case 0x2:
        case 0x100:
        case 0x200:
        case 0x400:
            return kFtRotate;
        case 0x4:
            return kFtScale;
        default:
            return 0;
    }
}

void animUpdateKeyIndicator() {
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    uint16_t mask = 0;
    if (deformGetActive(selGetCurrobj()))
        mask = animTypePanelMask(kFtDeform);
    else if (thing && nodeGetClassId(thing) == kClassMaterial)
        mask = kMaterialMask;
    else if (thing)
        mask = animTypePanelMask(type);
    // One shared bit is enough: "Unset Key" is enabled if any type of the edited property has its
    // bit in the key state.
    if (mask & svGet(kStateKeyBits))
        svEnable(kStateAnimOptions, kUnsetKeyBit);
    else
        (void)svDisable(kStateAnimOptions, kUnsetKeyBit);
}

void animRecordToolKeys() {
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    if (!thing) return;
    // Materials have no single frame type here, so they skip the loop over types and go through
    // the material's own change call.
    if (nodeGetClassId(thing) == kClassMaterial) {
        (void)animMaterialChanged(thing, nullptr, 0);
        return;
    }
    forPropertyTypes(type, [thing](int32_t t) { (void)animAutoKey(thing, t); });
}

void animUnsetToolKeys() {
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    if (!thing) return;
    forPropertyTypes(type, [thing](int32_t t) { (void)animUnsetKey(thing, t); });
}

// Creates an empty record and hangs it on the owner. With a null owner the record stays unattached
// and the caller alone holds it. On failure nothing is left and the output is null.
int32_t animUndoRecordCreate(void* owner, AnimUndoKeys** out) {
    *out = nullptr;
    // The destroy slot is set after objClassInit, so the class is set up once and later calls skip
    // this block.
    if (gUndoKeysClass.destroy != undoKeysDestroy) {
        objClassInit(&gUndoKeysClass, kClassAnimUndoKeys);
        gUndoKeysClass.destroy = undoKeysDestroy;
    }
    void* p = nullptr;
    int32_t rc = objNew(&p, &gUndoKeysClass, static_cast<int32_t>(sizeof(AnimUndoKeys)));
    // A null object with a non-negative code is turned into errNoMemory, so callers need to test
    // only the sign.
    if (rc < 0 || !p) return rc < 0 ? rc : errNoMemory;
    auto* r = static_cast<AnimUndoKeys*>(p);
    listInit(&r->segments);
    if (owner) rc = nodeAttachChild(owner, r);
    if (rc < 0) {
        (void)objDelete(r);
        return rc;
    }
    *out = r;
    return 0;
}

// Must run before the keys are changed, since it saves the keys as they stand at the active time.
// It returns -1 if there is nothing to edit or if any step fails, and then leaves no record
// behind.
int32_t animUndoSaveToolKeys(uint16_t kind) {
    int32_t type = 0;
    void* thing = animEditedThing(&type);
    if (!thing) return -1;
    KeyUndoPayload payload;
    listInit(&payload.records);
    payload.time = animGetActiveTime();
    payload.kind = kind;
    AnimUndoKeys* r = nullptr;
    int32_t rc = animUndoRecordCreate(thing, &r);
    // Linked before any keys are saved, so the failure path below finds the record and frees
    // whatever it already holds.
    if (rc >= 0) listAddTail(&payload.records, &r->stepLink);
    if (rc >= 0)
        forPropertyTypes(type, [&](int32_t t) {
            // After the first failure the remaining types are skipped and the error code is kept.
            if (rc >= 0) rc = animSaveKeysAtTime(thing, t, &r->segments);
        });
    if (rc >= 0) rc = animUndoPushKeys(thing, &payload);
    if (rc < 0) {
        // Deletes only records still in the local list. Those already moved into the undo step
        // belong to that step.
        deleteRecords(&payload.records);
        return -1;
    }
    return 0;
}

// The size given here is the room the step keeps for its own KeyUndoPayload, which animUndoKeysOp
// fills in the store operation.
int32_t animUndoPushKeys(void* owner, void* payload) {
    return undoPush(owner, animUndoKeysOp, payload, static_cast<int32_t>(sizeof(KeyUndoPayload)));
}

int32_t animUndoKeysOp(UndoRecord* rec, int32_t op, void* payload) {
    void* owner = nodeGetParentRaw(rec);
    if (!owner || op > kUndoUndo) return 0;
    auto* own = static_cast<KeyUndoPayload*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            // Undoing hands the saved keys back to the tracks and deletes the records, so nothing
            // remains to redo from.
            return kUndoNoRedo;
        case kUndoStore: {
            auto* given = static_cast<KeyUndoPayload*>(payload);
            own->time = given->time;
            own->kind = given->kind;
            // The step's header needs its own init before nodes are moved in. The move empties the
            // caller's list, so each record has a single owner.
            listInit(&own->records);
            while (ListNode* n = listRemHead(&given->records)) listAddTail(&own->records, n);
            return 0;
        }
        case kUndoFree:
            deleteRecords(&own->records);
            return 0;
        default:
            break;
    }
    // Undoing a recording first removes the recorded keys, then the loop below puts back what was
    // there before. animUnsetToolKeys takes no time, so the active time is moved to the step's
    // time first. For a key recorded over an older one at frame 10, the new key goes and the old
    // one returns.
    if (own->kind == kKindRecord) {
        if (animGetActiveTime() != own->time) (void)animSetActiveTime(own->time, 0);
        animUnsetToolKeys();
    }
    while (ListNode* n = listRemHead(&own->records)) {
        AnimUndoKeys* r = recordOf(n);
        // Keys go back to the record's own parent, which may be a lattice, a material or an
        // object.
        void* keysOwner = nodeGetParentRaw(r);
        while (ListNode* sn = listRemHead(&r->segments)) {
            auto* saved = reinterpret_cast<AnimSegment*>(sn);
            while (ListNode* kn = listRemHead(&saved->keys)) {
                auto* key = reinterpret_cast<AnimFrame*>(kn);
                AnimTrack* t = keysOwner ? animFindTrack(keysOwner, animFrameGetType(key)) : nullptr;
                // A successful restore takes over the key. If the track is gone or refuses it, the
                // key is still ours and is deleted.
                if (!t || animTrackRestoreFrame(t, keysOwner, own->time, saved, key) < 0)
                    animFrameDelete(key);
            }
            // Freed only after its last key, because each restore call is given this saved
            // segment.
            animSegFree(saved);
        }
        (void)objDelete(r);
    }
    // Returns to the time of the deleted keys once they are back in their tracks.
    if (own->kind == kKindDelete) (void)animSetActiveTime(own->time, 1);
    return 0;
}

void animPanelCommand(uint16_t code) {
    const uint16_t options = svGet(kStateAnimOptions);
    switch (code) {
        case 1: {
            // Recording needs auto-key on while the keys are set. The user's own setting is
            // remembered here and put back afterwards: options 0 become 0x9 during the recording
            // and 0 again at the end.
            const uint16_t kept = options & kAutoKey;
            (void)svSet(kStateAnimOptions, options | kRecordingKey | kAutoKey);
            (void)animUndoSaveToolKeys(kKindRecord);
            animRecordToolKeys();
            // Reads the options again instead of reusing the value from the start, so changes made
            // to other bits during the recording survive.
            const uint16_t now = svGet(kStateAnimOptions) & static_cast<uint16_t>(~(kRecordingKey | kAutoKey));
            (void)svSet(kStateAnimOptions, now | kept);
            return;
        }
        case 2:
            (void)animUndoSaveToolKeys(kKindDelete);
            animUnsetToolKeys();
            // Runs the "previous key" command, including its wrap to the last key, since the key
            // at this time has just been removed.
            animPanelCommand(32);
            return;
        case 4:
            (void)animPlay();
            return;
        case 8:
            (void)svSet(kStateAnimOptions, options ^ kAutoKey);
            // Tests the options from before the toggle, so this runs only when auto-key is being
            // switched on.
            if (!(options & kAutoKey)) (void)animSetActiveTime(svGet(kStateCurrentFrame), 0);
            return;
        case 16:
            animGoFirstKey();
            return;
        case 32:
            // A negative result means there is no earlier key. The search is then repeated from
            // 100000, which wraps to the last key.
            if (animGoPrevKey(animGetActiveTime()) < 0) (void)animGoPrevKey(kNoKeyTime);
            return;
        case 64:
            // A result of 100000 or more means there is no later key. Searching again from -1
            // wraps to the first one, even if it is at frame 0.
            if (animGoNextKey(animGetActiveTime()) >= kNoKeyTime) (void)animGoNextKey(kNoPrevKey);
            return;
        case 128:
            animGoLastKey();
            return;
        case 256:
            // At frame 0 the command does nothing, so the time does not become negative.
            if (svGet(kStateCurrentFrame) >= 1)
                (void)animSetActiveTime(static_cast<float>(svGet(kStateCurrentFrame) - 1), 0);
            return;
        case 1024:
            (void)animSetActiveTime(static_cast<float>(svGet(kStateCurrentFrame) + 1), 0);
            return;
        // For these options the command code is also the option's bit, so one toggle serves all
        // three.
        case 512:
        case 2048:
        case 8192:
            (void)svSet(kStateAnimOptions, options ^ code);
            return;
        case 4096:
            (void)animRuxEditorOpen();
            return;
        default:
            return;
    }
}

// Returns 0 unless exactly one property bit is set. Callers take 0 to mean there is no track to
// edit.
int32_t animSplineProperty() {
    switch (svGet(kStateSplineKeys) & kSplinePropertyBits) {
        case 0x100:
            return kFtMove;
        case 0x200:
            return kFtRotate;
        case 0x400:
            return kFtScale;
        default:
            return 0;
    }
}

void animSplineSetTension(uint16_t value, int32_t apply) {
    splineSet(kTension, kStateKeyTension, value, apply);
}
void animSplineSetContinuity(uint16_t value, int32_t apply) {
    splineSet(kContinuity, kStateKeyContinuity, value, apply);
}
void animSplineSetBias(uint16_t value, int32_t apply) {
    splineSet(kBias, kStateKeyBias, value, apply);
}

void animSplinePanelCommand(uint16_t code) {
    struct Preset {
        uint16_t code;
        int16_t continuity, bias, tension;
    };
    // Values are in hundredths: code 16 sets tension to -0.67 and clears the other two, and code
    // 64 clears all three.
    static constexpr Preset kPresets[] = {
        {2, -100, 0, 0}, {4, 0, -100, 0}, {8, 0, 100, 0}, {16, 0, 0, -67}, {64, 0, 0, 0},
    };
    for (const Preset& p : kPresets) {
        if (p.code != code) continue;
        animSplineSetContinuity(static_cast<uint16_t>(p.continuity), 0);
        animSplineSetBias(static_cast<uint16_t>(p.bias), 0);
        // Tension goes last with apply set, so a preset refreshes the path and views once, after
        // all three values are in place.
        animSplineSetTension(static_cast<uint16_t>(p.tension), 1);
        return;
    }
    const uint16_t v = svGet(kStateSplineKeys);
    switch (code) {
        // Current key and all keys exclude each other, so setting one clears the other. splineSet
        // tests only the current-key bit.
        case 1:
            (void)svSet(kStateSplineKeys, (v | kSplineCurrentKey) & static_cast<uint16_t>(~kSplineAllKeys));
            return;
        case 32:
            (void)svSet(kStateSplineKeys, (v | kSplineAllKeys) & static_cast<uint16_t>(~kSplineCurrentKey));
            return;
        // The code is the property's own bit and replaces the previous one. The sliders are then
        // reloaded, because they still show another track's key.
        case 256:
        case 512:
        case 1024:
            (void)svSet(kStateSplineKeys, (v & static_cast<uint16_t>(~kSplinePropertyBits)) | code);
            animSplinePanelLoad();
            return;
        default:
            return;
    }
}

// Copies the key's values into the panel states. If there is no key at the target time, the states
// keep their old values.
void animSplinePanelLoad() {
    float time = 0;
    void* obj = splineTarget(&time);
    if (!obj) return;
    const int32_t type = animSplineProperty();
    AnimTrack* t = type ? animFindTrack(obj, static_cast<uint16_t>(type)) : nullptr;
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    AnimFrame* k = s ? animSegFrameAtTime(s, time) : nullptr;
    if (!k) return;
    // The reverse of the scaling in splineSet: -0.5 becomes -50, stored as 65486. Fractions of a
    // hundredth are cut off.
    auto percent = [](float f) { return static_cast<uint16_t>(static_cast<int16_t>(f * 100)); };
    (void)svSet(kStateKeyTension, percent(k->tension));
    (void)svSet(kStateKeyContinuity, percent(k->continuity));
    (void)svSet(kStateKeyBias, percent(k->bias));
}

int32_t animRuxEditorOpen() {
    return RuxEditor(1);
}
int32_t animRuxEditorReset() {
    return RuxEditor(2);
}
int32_t animRuxEditorClose() {
    return RuxEditor(0);
}
namespace {
// The object whose keys the engine is setting, or null.
void* gKeyedObject = nullptr;
}  // namespace

// Saving the previous object lets scopes nest: an inner one names its object, and the outer one's
// returns when it ends.
AnimKeyedObjectScope::AnimKeyedObjectScope(void* obj) : m_saved(gKeyedObject) {
    gKeyedObject = obj;
}
AnimKeyedObjectScope::~AnimKeyedObjectScope() {
    gKeyedObject = m_saved;
}

// Passes the object named by the innermost AnimKeyedObjectScope, or null outside any scope.
int32_t animRuxEditorRefreshAll() {
    return RuxEditorRefresh(gKeyedObject);
}
int32_t animRuxEditorRefresh(void* obj) {
    return RuxEditorRefresh(obj);
}

// The spline panel registers one handler for its whole range of states, which is why splineHandler
// switches on the state index and panelHandler does not.
void animRegisterPanelHandlers() {
    (void)stateRegisterHandler(kStateAnimOptions, kStateAnimOptions, panelHandler);
    (void)stateRegisterHandler(kStateSplineKeys, kStateKeyBias, splineHandler);
}
