// The track class protocol: the 31 slots of a track class with their
// defaults, the calling functions, and the frame type table (name, panel
// mask and id text of types 0 to 43). A current segment is one whose name
// is the current segment name, whatever its id.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"

namespace {
// A row's place in the table is its type number. The mask holds the bits of kStateKeyBits that a
// key of the type turns on, and a mask of 0 means the type has no bit there.
struct TypeRow {
    uint16_t mask;
    const char* name;
};
// Looked up directly by type number, so rows must stay in type order. Several types share a bit:
// Move, Nail, Joint and Kinematics all use 0x4, so the bit alone does not tell which of them has
// the key. Types from 28 up have no row; animGetTypeName asks animAttrTypeName for their names and
// animTypePanelMask gives them 0.
constexpr TypeRow kTypes[28] = {
    {0x7df, nullptr},
    {0x1, "Look"},
    {0x2, "Rotate"},
    {0x4, "Move"},
    {0x8, "Scale"},
    {0x10, "Deform"},
    {0, "Time"},
    {0, "Floor"},
    {0x20, "MatRect"},
    {0x40, "Color"},
    {0x80, "Surface"},
    {0x100, "Bump"},
    {0x200, "Texture"},
    {0x200, "ProcTexture"},
    {0x400, "Environment"},
    {0x80, "AutoFacetAngle"},
    {0x40, "LightColor"},
    {0x1000, "Fog"},
    {0x2000, "GlobalEnv"},
    {0x4000, "Background"},
    {0x8000, "Raytrace"},
    {0x800, "PluginFilter"},
    {0x4, "Nail"},
    {0x4, "Joint"},
    {0x4, "Kinematics"},
    {0x10, "Vertex"},
    {0x10, "Sweep"},
    {0x80, "Invisible"},
};

bool isCurrent(AnimSegment* s) {
    return animSegIsCurrent(s, nullptr);
}

// The segments go first, since they are reached through the track, and the memory goes last. The
// track may already be out of its object's list when it is deleted, which is why the unlink is
// conditional.
int32_t trackDestroyDefault(void* obj) {
    AnimTrack* t = static_cast<AnimTrack*>(obj);
    animTrackClear(t);
    listRemoveIfLinked(&t->link);
    return objFreeDefault(obj);
}
// A class whose tracks can be copied has to replace this slot. The result is cleared so that a
// caller who looks only at the pointer sees that there is no copy.
int32_t dupNone(AnimTrack*, AnimTrack** out) {
    if (out) *out = nullptr;
    return errNotImplemented;
}
// Does nothing and reports success unless the file is open for writing. It writes all segments,
// not just the current ones, and stops at the first failure, with the earlier segments already
// written.
int32_t saveDefault(AnimTrack* t, void* owner, ChunkFile* f) {
    if (f->mode != kChunkModeWrite) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        int32_t rc = animSegSerialize(s, owner, f);
        if (rc < 0) return rc;
    }
    return 0;
}
// Finds or creates: a miss on the id or on the current name adds an empty segment, so even a
// lookup can change the track. Null comes back only when the segment cannot be created. Set the
// segment name first, because it decides both what matches and what a new segment is called.
AnimSegment* getSegmentDefault(AnimTrack* t, void*, uint32_t id) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (s->id == id && isCurrent(s)) return s;
    void* p = nullptr;
    if (animSegCreate(&p) < 0) return nullptr;
    AnimSegment* s = static_cast<AnimSegment*>(p);
    animCopyName(s->name, sizeof s->name, animGetSegmentName());
    s->id = id;
    // A new Global segment goes in front of the segments already there and any other goes behind
    // them, so walks from the head meet Global first.
    if (animSegIsGlobal(s, nullptr))
        listAddHead(&t->segments, &s->link);
    else
        listAddTail(&t->segments, &s->link);
    return s;
}
AnimSegment* firstSegmentDefault(AnimTrack* t) {
    return segFirst(t);
}
// The cast from list node to segment holds only while link is at the very start of AnimSegment.
AnimSegment* lastSegmentDefault(AnimTrack* t) {
    return reinterpret_cast<AnimSegment*>(listGetTail(&t->segments));
}
// Matches by name alone, whatever the id, and returns the first hit. Unlike getSegmentDefault it
// never creates a segment, so null means that no segment has the name. The compare stops at the
// size of the name field.
AnimSegment* findSegmentDefault(AnimTrack* t, const char* name) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (std::strncmp(s->name, name, sizeof s->name) == 0) return s;
    return nullptr;
}
int32_t nothing(AnimTrack*, void*) {
    return 0;
}
int32_t nothingAt(AnimTrack*, void*, float) {
    return 0;
}
// Deletes the key in every current segment, whatever its id. The marking has to follow the
// deletion, or the key bits would still count the key just removed.
int32_t unsetKeyDefault(AnimTrack* t, void* obj, float time) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s))
            if (AnimFrame* k = animSegFrameAtTime(s, time)) animFrameDelete(k);
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}
// Asks the class rather than assuming a size, so a class that replaces only attrDataLength also
// gets working defaults for setting and getting its data.
int32_t attrLength(AnimTrack* t, void* obj) {
    return trackClass(t)->attrDataLength(t, obj);
}
// Copies the shorter of the two lengths and returns the bytes copied. With 12 bytes of track data
// and a length of 8, the first 8 are overwritten, the last 4 keep their values and 8 is returned;
// a length of 20 copies 12. A null source, or a class without data, gives 0.
int32_t setAttrDefault(AnimTrack* t, void* obj, const void* bytes, int32_t length) {
    int32_t n = attrLength(t, obj);
    if (!bytes || length <= 0 || n < 1) return 0;
    if (length < n) n = length;
    std::memcpy(trackData<uint8_t>(t), bytes, static_cast<size_t>(n));
    return n;
}
// The same clipping in the other direction: bytes of the buffer past the returned count are left
// untouched.
int32_t getAttrDefault(AnimTrack* t, void* obj, void* buffer, int32_t length) {
    int32_t n = attrLength(t, obj);
    if (!buffer || length <= 0 || n < 1) return 0;
    if (length < n) n = length;
    std::memcpy(buffer, trackData<uint8_t>(t), static_cast<size_t>(n));
    return n;
}
int32_t attrLengthNone(AnimTrack*, void*) {
    return 0;
}
// Only widens the range it is given, so one range can be passed through many tracks, and the
// caller must seed it. Seeded with {kNoKeyTime, 0}, keys from 5 to 40 give {5, 40}; without keys
// the start stays above the end, which marks the range as empty. All segments count, not just the
// current ones, and keys must be in time order because only the first and last are read.
void timeRangeDefault(AnimTrack* t, void*, float* range) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* a = animSegFirstFrame(s);
        AnimFrame* b = animSegLastFrame(s);
        if (!a) continue;
        if (a->time < range[0]) range[0] = a->time;
        if (b->time > range[1]) range[1] = b->time;
    }
}
// Narrows pair to the closest key before time and the closest after it, over all current segments.
// The caller seeds it with {-1, kNoKeyTime}. With keys at 0, 10 and 20 and a time of 10, the key
// found is 10, its successor sets pair[1] to 20, and the step back sets pair[0] to 0.
void nearestDefault(AnimTrack* t, void*, float* pair, float time) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!isCurrent(s)) continue;
        AnimFrame* k = animSegFrameAtOrBefore(s, time);
        if (k) {
            // The successor has to be read before k may step back; afterwards it would be the key
            // at time itself.
            AnimFrame* n = keyNext(k);
            if (n && n->time < pair[1]) pair[1] = n->time;
            // A key within the tolerance counts as being at time, not before it, so the one in
            // front of it is wanted. If there is none, this segment has no earlier key to offer.
            if (std::fabs(k->time - time) <= kKeyTolerance) {
                k = keyPrev(k);
                if (!k) continue;
            }
            if (k->time > pair[0]) pair[0] = k->time;
        } else if (AnimFrame* first = animSegFirstFrame(s)) {
            if (first->time < pair[1]) pair[1] = first->time;
        }
    }
}
// The key bits describe the selected object only, so edits to any other object must leave them
// alone. animTrackMarkKeysAnyObject does the same work without this test.
void markDefault(AnimTrack* t, void* obj, float time) {
    if (!obj || obj != selGetCurrobj()) return;
    animTrackMarkKeysAnyObject(t, obj, time);
}
// Stops at the first failure; segments handled before it keep their copied key.
int32_t copyFrameDefault(AnimTrack* t, void*, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s))
            if (int32_t rc = animSegCopyFrame(s, from, to); rc < 0) return rc;
    return 0;
}
int32_t shiftDefault(AnimTrack* t, void*, float time, float newTime, int32_t mode) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s)) animSegShiftFrame(s, time, newTime, mode);
    return 0;
}
int32_t stretchDefault(AnimTrack* t, void*, float start, float oldEnd, float newEnd, float limit) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s)) animSegStretch(s, start, oldEnd, newEnd, limit);
    return 0;
}
// Collects copies of the keys at time into the caller's list, grouped in segments that carry the
// name and id of their source, which is what restoreFrameDefault needs to find the place again.
// The caller owns the list and must free it, also after a failure, when it holds whatever was
// gathered so far.
int32_t saveKeysDefault(AnimTrack* t, void*, float time, ListHeader* saved) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!isCurrent(s)) continue;
        AnimFrame* k = animSegFrameAtTime(s, time);
        if (!k) continue;
        AnimSegment* into = nullptr;
        // The walk ends at the node without a successor, which is the list's end marker and not a
        // segment.
        for (ListNode* n = saved->head; n->succ; n = n->succ) {
            AnimSegment* c = reinterpret_cast<AnimSegment*>(n);
            if (c->id == s->id && std::strncmp(c->name, s->name, sizeof c->name) == 0) into = c;
        }
        if (!into) {
            void* p = nullptr;
            if (animSegCreate(&p) < 0) return errGeneric;
            into = static_cast<AnimSegment*>(p);
            std::memcpy(into->name, s->name, sizeof into->name);
            into->id = s->id;
            listAddTail(saved, &into->link);
        }
        AnimFrame* d = nullptr;
        if (int32_t rc = animFrameDuplicate(k, &d); rc < 0 || !d) return rc < 0 ? rc : errGeneric;
        // Keys are appended, not sorted in, so repeated calls on one list should go forward in
        // time if its keys are to stay in order.
        listAddTail(&into->keys, &d->link);
    }
    return 0;
}
// Puts the key itself, not a copy, into the segment, so on success it belongs to the track; on
// errGeneric it stays with the caller. The key's own time is used and the time argument is
// ignored. Tension, continuity and bias also go to the state variables, times 100 as signed 16-bit
// values: -0.5 becomes -50, stored as 0xFFCE.
int32_t restoreFrameDefault(AnimTrack* t, void* obj, float, AnimSegment* saved, AnimFrame* key) {
    // animTrackGetSegment matches against the current name, so this must come first. The name
    // stays set after the return; a caller who needs the former one has to restore it.
    animSetSegmentName(saved->name);
    AnimSegment* s = animTrackGetSegment(t, obj, saved->id);
    if (!s) return errGeneric;
    // Without this the segment would end up with two keys at the same time.
    if (AnimFrame* old = animSegFrameAtTime(s, key->time)) animFrameDelete(old);
    (void)svSet(kStateKeyTension, static_cast<uint16_t>(static_cast<int16_t>(key->tension * 100)));
    (void)svSet(kStateKeyContinuity,
                static_cast<uint16_t>(static_cast<int16_t>(key->continuity * 100)));
    (void)svSet(kStateKeyBias, static_cast<uint16_t>(static_cast<int16_t>(key->bias * 100)));
    animSegInsertFrame(s, key, key->time);
    animTrackMarkKeysAtTime(t, obj, key->time);
    return 0;
}
// Gives every current segment a key at time holding the value the track already has there.
// Segments that have a key at that time are skipped, so a second call adds nothing.
int32_t addFrameDefault(AnimTrack* t, void* obj, float time) {
    uint8_t buffer[256];
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!isCurrent(s) || animSegFrameAtTime(s, time)) continue;
        AnimFrame* k = nullptr;
        if (animFrameCreate(trackType(t), &k) < 0 || !k) return errGeneric;
        // The value is read before the new key is inserted, so that the key cannot take part in
        // its own interpolation. When no bytes come back, the key keeps the data it was created
        // with.
        int32_t n = animTrackGetInterpolatedData(t, obj, s->id, time, buffer, sizeof buffer);
        if (n > 0) (void)animFrameSetData(k, buffer, n);
        animSegInsertFrame(s, k, time);
    }
    return 0;
}
// Runs the span edit on every current segment of the track; returns the
// first failure, or 0.
int32_t eachCurrent(AnimTrack* t, float from, float to,
                    int32_t (*edit)(AnimSegment*, float, float)) {
    // A failure ends the walk but undoes nothing: segments before the failing one stay edited.
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s))
            if (int32_t rc = edit(s, from, to); rc < 0) return rc;
    return 0;
}
// Copies or cuts the span of every current segment, into the target's
// segment of the same id when there is a target; returns errGeneric when
// the target cannot give one, else the first failure, or 0.
int32_t spanEachCurrent(AnimTrack* t, void* obj, float from, float to, AnimTrack* target,
                        int32_t (*edit)(AnimSegment*, float, float, AnimSegment*)) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!isCurrent(s)) continue;
        // s is current, so its name is the one animTrackGetSegment uses if it has to create the
        // target's segment; the target ends up with the same name and id. Without a target, the
        // edit gets a null segment.
        AnimSegment* into = target ? animTrackGetSegment(target, obj, s->id) : nullptr;
        if (target && !into) return errGeneric;
        if (int32_t rc = edit(s, from, to, into); rc < 0) return rc;
    }
    return 0;
}
int32_t repeatDefault(AnimTrack* t, void*, float from, float to) {
    return eachCurrent(t, from, to, animSegRepeat);
}
int32_t reverseRepeatDefault(AnimTrack* t, void*, float from, float to) {
    return eachCurrent(t, from, to, animSegReverseRepeat);
}
int32_t reverseDefault(AnimTrack* t, void*, float from, float to) {
    return eachCurrent(t, from, to, animSegReverse);
}
int32_t copyAnimDefault(AnimTrack* t, void* obj, float from, float to, AnimTrack* target) {
    return spanEachCurrent(t, obj, from, to, target, animSegCopySpan);
}
int32_t cutAnimDefault(AnimTrack* t, void* obj, float from, float to, AnimTrack* target) {
    return spanEachCurrent(t, obj, from, to, target, animSegCutSpan);
}
// Walks the segments of the source, not of the track, and uses only those with the current name; a
// source recorded under another name pastes nothing. Segments the track lacks are created on the
// way.
int32_t pasteAnimDefault(AnimTrack* t, void* obj, float time, AnimTrack* source) {
    for (AnimSegment* s = segFirst(source); s; s = segNext(s)) {
        if (!isCurrent(s)) continue;
        AnimSegment* into = animTrackGetSegment(t, obj, s->id);
        if (!into) return errGeneric;
        if (int32_t rc = animSegPasteSpan(into, time, s); rc < 0) return rc;
    }
    return 0;
}
}  // namespace

// Fills every slot, so a class must put in its own functions after this call, or they are
// overwritten. A class with a larger structure sets base.size beforehand; a size of 0 stands for a
// plain AnimTrackClass.
void animTrackClassInit(AnimTrackClass* c, uint16_t type) {
    if (c->base.size == 0) c->base.size = sizeof(AnimTrackClass);
    objClassInit(&c->base, type);
    c->base.flags = 0;
    c->base.destroy = trackDestroyDefault;
    c->duplicate = dupNone;
    c->save = saveDefault;
    c->getSegment = getSegmentDefault;
    c->firstSegment = firstSegmentDefault;
    c->lastSegment = lastSegmentDefault;
    c->findSegment = findSegmentDefault;
    c->captureBase = nothing;
    c->restoreBase = nothing;
    c->setKey = nothingAt;
    c->unsetKey = unsetKeyDefault;
    c->apply = nothingAt;
    c->setAttrData = setAttrDefault;
    c->getAttrData = getAttrDefault;
    c->attrDataLength = attrLengthNone;
    c->getInterpolatedData = animTrackGetInterpolatedDataDefault;
    c->timeRange = timeRangeDefault;
    c->nearestKeyTimes = nearestDefault;
    c->markKeysAtTime = markDefault;
    c->copyFrame = copyFrameDefault;
    c->shiftFrame = shiftDefault;
    c->stretchFrames = stretchDefault;
    c->saveKeysAtTime = saveKeysDefault;
    c->restoreFrame = restoreFrameDefault;
    c->addFrame = addFrameDefault;
    c->repeat = repeatDefault;
    c->reverseRepeat = reverseRepeatDefault;
    c->reverse = reverseDefault;
    c->copyAnim = copyAnimDefault;
    c->cutAnim = cutAnimDefault;
    c->pasteAnim = pasteAnimDefault;
}

// The size covers the AnimTrack and any class data behind it. The pointer is handed out even when
// the result is a failure, so callers must check the code and not the pointer. The segment list is
// set up only on success.
int32_t animTrackNew(AnimTrack** out, AnimTrackClass* c, int32_t size) {
    void* p = nullptr;
    int32_t rc = objNew(&p, &c->base, size);
    *out = static_cast<AnimTrack*>(p);
    if (rc >= 0) listInit(&(*out)->segments);
    return rc;
}

// Wraps animTrackNew so that the caller gets either a finished track or null. The dataBytes are
// added to the size of AnimTrack as room for the class's own data.
int32_t animTrackMake(AnimTrackClass* c, int32_t dataBytes, AnimTrack** out) {
    *out = nullptr;
    AnimTrack* t = nullptr;
    int32_t rc = animTrackNew(&t, c, static_cast<int32_t>(sizeof(AnimTrack)) + dataBytes);
    if (rc < 0) {
        if (t) (void)objDelete(t);
        return rc;
    }
    *out = t;
    return 0;
}

// For classes to use in their duplicate slot. dataBytes must be the size of the class data, since
// it sets both the allocation and the number of bytes copied. If a segment cannot be copied, the
// partial track is deleted and the result is null. The new track is not yet linked to any object.
int32_t animTrackDefaultDuplicate(AnimTrack* t, AnimTrack** out, int32_t dataBytes) {
    AnimTrack* c = nullptr;
    int32_t rc =
        animTrackNew(&c, trackClass(t), static_cast<int32_t>(sizeof(AnimTrack)) + dataBytes);
    *out = nullptr;
    if (rc < 0) return rc;
    if (dataBytes > 0) std::memcpy(trackData<uint8_t>(c), trackData<uint8_t>(t), size_t(dataBytes));
    rc = animTrackCopySegments(t, c);
    if (rc < 0) {
        (void)objDelete(c);
        return rc;
    }
    *out = c;
    return 0;
}

// Frame type table.
const char* animGetTypeName(int32_t type) {
    // Type 0 has no name, and neither has a number outside the range; callers must be ready for
    // null.
    if (type <= 0 || type >= kFrameTypeCount) return nullptr;
    if (type < 28) return kTypes[type].name;
    return animAttrTypeName(type);
}
uint16_t animTypePanelMask(int32_t type) {
    return type >= 0 && type < 28 ? kTypes[type].mask : 0;
}

// Clears the type's bits, then sets them again if any current segment has a key at time. For a
// Rotate track and bits 0x6, the clear leaves 0x4, and a key at time brings back 0x6. Where types
// share a bit, the track marked last decides it. A mask of 0 changes nothing.
void animTrackMarkKeysAnyObject(AnimTrack* t, void*, float time) {
    const uint16_t mask = animTypePanelMask(trackType(t));
    (void)svSet(kStateKeyBits, svGet(kStateKeyBits) & static_cast<uint16_t>(~mask));
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (isCurrent(s) && animSegFrameAtTime(s, time)) {
            (void)svSet(kStateKeyBits, svGet(kStateKeyBits) | mask);
            return;
        }
}

bool animSegHasKeyNear(AnimSegment* s, float time) {
    return animSegFrameAtTime(s, time) != nullptr;
}

// Calling functions.
int32_t animTrackDuplicate(AnimTrack* t, AnimTrack** out) {
    // Like the callers below, this goes straight through the track's class without tests, so the
    // track must not be null and its class must have been through animTrackClassInit.
    return trackClass(t)->duplicate(t, out);
}
int32_t animTrackSave(AnimTrack* t, void* owner, ChunkFile* f) {
    return trackClass(t)->save(t, owner, f);
}
AnimSegment* animTrackGetSegment(AnimTrack* t, void* obj, uint32_t id) {
    return trackClass(t)->getSegment(t, obj, id);
}
AnimSegment* animTrackFirstSegment(AnimTrack* t) {
    return trackClass(t)->firstSegment(t);
}
AnimSegment* animTrackFindSegment(AnimTrack* t, const char* name) {
    return trackClass(t)->findSegment(t, name);
}
AnimSegment* animTrackCurrentSegment(AnimTrack* t, void* obj) {
    // The current segment is the one with id 0 under the current name. With the default slot it is
    // created when absent, so calling this just to look can add an empty segment.
    return animTrackGetSegment(t, obj, 0);
}
// Narrower than animTrackUnsetKey: it touches only the segment with id 0 and leaves the key bits
// as they are.
void animTrackDeleteCurrentKey(AnimTrack* t, void* obj, float time) {
    if (AnimSegment* s = animTrackCurrentSegment(t, obj))
        if (AnimFrame* k = animSegFrameAtTime(s, time)) animFrameDelete(k);
}
int32_t animTrackCaptureBase(AnimTrack* t, void* obj) {
    return trackClass(t)->captureBase(t, obj);
}
int32_t animTrackRestoreBase(AnimTrack* t, void* obj) {
    return trackClass(t)->restoreBase(t, obj);
}
int32_t animTrackSetKey(AnimTrack* t, void* obj, float time) {
    return trackClass(t)->setKey(t, obj, time);
}
int32_t animTrackUnsetKey(AnimTrack* t, void* obj, float time) {
    return trackClass(t)->unsetKey(t, obj, time);
}
int32_t animTrackApply(AnimTrack* t, void* obj, float time) {
    return trackClass(t)->apply(t, obj, time);
}
int32_t animTrackSetAttrData(AnimTrack* t, void* obj, const void* bytes, int32_t length) {
    return trackClass(t)->setAttrData(t, obj, bytes, length);
}
int32_t animTrackGetAttrData(AnimTrack* t, void* obj, void* buffer, int32_t length) {
    return trackClass(t)->getAttrData(t, obj, buffer, length);
}
int32_t animTrackAttrDataLength(AnimTrack* t, void* obj) {
    return trackClass(t)->attrDataLength(t, obj);
}
int32_t animTrackGetInterpolatedData(AnimTrack* t, void* obj, uint32_t id, float time, void* buffer,
                                     int32_t length) {
    return trackClass(t)->getInterpolatedData(t, obj, id, time, buffer, length);
}
void animTrackTimeRange(AnimTrack* t, void* obj, float* range) {
    trackClass(t)->timeRange(t, obj, range);
}
void animTrackNearestKeyTimes(AnimTrack* t, void* obj, float* pair, float time) {
    trackClass(t)->nearestKeyTimes(t, obj, pair, time);
}
void animTrackMarkKeysAtTime(AnimTrack* t, void* obj, float time) {
    trackClass(t)->markKeysAtTime(t, obj, time);
}
int32_t animTrackCopyFrame(AnimTrack* t, void* obj, float from, float to) {
    return trackClass(t)->copyFrame(t, obj, from, to);
}
int32_t animTrackShiftFrame(AnimTrack* t, void* obj, float time, float newTime, int32_t mode) {
    return trackClass(t)->shiftFrame(t, obj, time, newTime, mode);
}
int32_t animTrackStretchFrames(AnimTrack* t, void* obj, float start, float oldEnd, float newEnd,
                               float limit) {
    return trackClass(t)->stretchFrames(t, obj, start, oldEnd, newEnd, limit);
}
int32_t animTrackSaveKeysAtTime(AnimTrack* t, void* obj, float time, ListHeader* saved) {
    return trackClass(t)->saveKeysAtTime(t, obj, time, saved);
}
int32_t animTrackRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* saved,
                              AnimFrame* key) {
    return trackClass(t)->restoreFrame(t, obj, time, saved, key);
}
int32_t animTrackAddFrame(AnimTrack* t, void* obj, float time) {
    return trackClass(t)->addFrame(t, obj, time);
}
int32_t animTrackRepeat(AnimTrack* t, void* obj, float from, float to) {
    return trackClass(t)->repeat(t, obj, from, to);
}
int32_t animTrackReverseRepeat(AnimTrack* t, void* obj, float from, float to) {
    return trackClass(t)->reverseRepeat(t, obj, from, to);
}
int32_t animTrackReverse(AnimTrack* t, void* obj, float from, float to) {
    return trackClass(t)->reverse(t, obj, from, to);
}
int32_t animTrackCopyAnim(AnimTrack* t, void* obj, float from, float to, AnimTrack* target) {
    return trackClass(t)->copyAnim(t, obj, from, to, target);
}
int32_t animTrackCutAnim(AnimTrack* t, void* obj, float from, float to, AnimTrack* target) {
    return trackClass(t)->cutAnim(t, obj, from, to, target);
}
int32_t animTrackPasteAnim(AnimTrack* t, void* obj, float time, AnimTrack* source) {
    return trackClass(t)->pasteAnim(t, obj, time, source);
}

// The track takes the segment over and frees it in animTrackClear. It goes at the tail even if it
// is Global, and no check is made for another with the same name and id.
int32_t animTrackAddSegment(AnimTrack* t, AnimSegment* s) {
    listAddTail(&t->segments, &s->link);
    return 0;
}

void animTrackClear(AnimTrack* t) {
    while (ListNode* n = listGetHead(&t->segments)) animSegFree(n);
    // The mark points at one of the segments just freed, or is already null, so it cannot be kept.
    t->mark = nullptr;
}

// Adds deep copies behind whatever the target already holds, in the source's order. After a
// failure the copies made so far stay in the target, and the caller deals with them, as
// animTrackDefaultDuplicate does by deleting the track.
int32_t animTrackCopySegments(AnimTrack* source, AnimTrack* target) {
    target->stamp = source->stamp;
    for (AnimSegment* s = segFirst(source); s; s = segNext(s)) {
        AnimSegment* c = nullptr;
        if (int32_t rc = animSegDuplicate(s, &c); rc < 0) return rc;
        listAddTail(&target->segments, &c->link);
        // The mark must point into the target's own list, so it moves to the copy of the marked
        // segment.
        if (source->mark == s) target->mark = c;
    }
    return 0;
}

// The closest key strictly before time in the current segments, or -1. With keys at 10 and 30, a
// time of 20 gives 10 and a time of 10 gives -1.
float animTrackPrevKeyTime(AnimTrack* t, void* obj, float time) {
    float pair[2] = {-1, kNoKeyTime};
    animTrackNearestKeyTimes(t, obj, pair, time);
    return pair[0] < 0 ? -1.0f : pair[0];
}

// The closest key strictly after time, or -1: with keys at 10 and 30, a time of 10 gives 30 and a
// time of 30 gives -1. Under the default slot only current segments count, whereas
// animTrackNextKeyAfter looks at all of them.
float animTrackNextKeyTime(AnimTrack* t, void* obj, float time) {
    float pair[2] = {-1, kNoKeyTime};
    animTrackNearestKeyTimes(t, obj, pair, time);
    return pair[1] >= kNoKeyTime ? -1.0f : pair[1];
}
