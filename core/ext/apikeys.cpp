// Keys, segments and attributes (tracks) of the animation engine as the
// extension interface shows them, and the registration of extension
// attribute types.
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/list.h"
#include "core/ext/api.h"
#include "core/ext/ext.h"

namespace {

// A key handle is the key's own address under another type. Nothing is allocated or looked up,
// null stays null, and a handle is good only as long as the key itself lives.
AnimFrame* key(vlxKEYFRAME* k) {
    return reinterpret_cast<AnimFrame*>(k);
}
vlxKEYFRAME* handle(AnimFrame* k) {
    return reinterpret_cast<vlxKEYFRAME*>(k);
}
// Callers read a 0 from here as "no such attribute type" and stop before touching any track.
uint16_t internal(int type) {
    return static_cast<uint16_t>(apiAttrTypeToInternal(type));
}
// Only looks a track up and never adds one. Null covers three cases alike: no object behind the
// handle, a type without an internal number, and an object that lacks the track.
AnimTrack* trackOf(vlxSOBJ* obj, int type) {
    void* o = apiObj(obj);
    const uint16_t t = internal(type);
    return o && t ? animFindTrack(o, t) : nullptr;
}
// The segment with the current name and the id, made when missing.
AnimSegment* segmentOf(vlxSOBJ* obj, int type, uint32_t id) {
    AnimTrack* t = trackOf(obj, type);
    return t ? animTrackGetSegment(t, apiObj(obj), id) : nullptr;
}
// The API type of the first track from this type on that has one.
int apiTrackFrom(void* obj, uint16_t type) {
    // Tracks whose internal type has no API number are stepped over, so a caller never sees them.
    // Type 0 marks the end of the walk, both as the argument and from animNextTrackType.
    for (; type; type = animNextTrackType(obj, type))
        if (const int32_t api = apiAttrTypeFromInternal(type)) return api;
    return 0;
}

}  // namespace

extern "C" {

// On failure *out is left as it was, so the caller must go by the return value and not by the
// pointer.
int vlxFrameCreate(vlxKEYFRAME** out, int type) {
    if (!out) return -4;
    const uint16_t t = internal(type);
    if (!t) return -4;
    AnimFrame* k = nullptr;
    const int32_t rc = animFrameCreate(t, &k);
    if (rc < 0) return rc;
    *out = handle(k);
    return 0;
}
int vlxFrameDelete(vlxKEYFRAME* k) {
    animFrameDelete(key(k));
    return 0;
}
int vlxFrameCopy(vlxKEYFRAME* k, vlxKEYFRAME** out) {
    if (!k || !out) return -4;
    AnimFrame* c = nullptr;
    const int32_t rc = animFrameDuplicate(key(k), &c);
    if (rc < 0) return rc;
    // A duplicate that reports success but yields no key is turned into -1, so that a return of 0
    // guarantees a usable handle in *out.
    if (!c) return -1;
    *out = handle(c);
    return 0;
}
int vlxFrameGetType(vlxKEYFRAME* k) {
    return k ? apiAttrTypeFromInternal(animFrameGetType(key(k))) : 0;
}
const char* vlxAnimGetTypeName(int type) {
    const int32_t t = apiAttrTypeToInternal(type);
    return t ? animGetTypeName(t) : nullptr;
}
float vlxFrameGetTime(vlxKEYFRAME* k) {
    return k ? animFrameGetTime(key(k)) : 0.0f;
}
// Each output may be null, so a caller can fetch just the values it wants.
int vlxFrameGetSplineParameters(vlxKEYFRAME* k, float* continuity, float* tension, float* bias) {
    if (!k) return -4;
    if (continuity) *continuity = key(k)->continuity;
    if (tension) *tension = key(k)->tension;
    if (bias) *bias = key(k)->bias;
    return 0;
}
// Writes all three values together. To change one alone, read the others first with
// vlxFrameGetSplineParameters and pass them back.
int vlxFrameSetSplineParameters(vlxKEYFRAME* k, float continuity, float tension, float bias) {
    if (!k) return -4;
    key(k)->continuity = continuity;
    key(k)->tension = tension;
    key(k)->bias = bias;
    return 0;
}
int vlxFrameGetDataLength(vlxKEYFRAME* k) {
    return k ? animFrameDataLength(key(k)) : 0;
}
int vlxFrameGetDataDescription(vlxKEYFRAME* k, const uint16_t** out) {
    if (!k) return 0;
    const uint16_t* d = nullptr;
    int32_t n = 0;
    const uint16_t t = animFrameGetType(key(k));
    // Only types from kFtAttrFirst to kFtAttrLast, both included, are asked for a description. Any
    // other key reports length 0 and a null description.
    if (t >= kFtAttrFirst && t <= kFtAttrLast) n = animFrameDataDescription(key(k), &d);
    if (out) *out = n > 0 ? d : nullptr;
    return n > 0 ? n : 0;
}
// Copies at most the key's own data length and returns the bytes copied. For a key with 12 bytes
// of data, a buffer of 16 gets 12 and a buffer of 8 gets the first 8.
int vlxFrameGetData(vlxKEYFRAME* k, void* buffer, int size) {
    if (!k || !buffer || size < 1) return 0;
    const int32_t n = animFrameDataLength(key(k));
    const int32_t m = size < n ? size : n;
    if (m < 1) return 0;
    std::memcpy(buffer, frameData(key(k)), size_t(m));
    return m;
}
// The key's data length is fixed here: surplus input is dropped, and input that is too short
// leaves the tail of the old data in place. Writing 4 bytes into a key of 12 changes the first 4
// and returns 4.
int vlxFrameSetData(vlxKEYFRAME* k, const void* buffer, int size) {
    if (!k || !buffer || size < 1) return 0;
    const int32_t n = animFrameDataLength(key(k));
    const int32_t m = size < n ? size : n;
    if (m < 1) return 0;
    std::memcpy(frameData(key(k)), buffer, size_t(m));
    return m;
}

// Goes through segmentOf, so merely asking for a segment id that the track lacks can add that
// segment. An object without the track gives null and gains nothing. The three lookups below share
// this.
vlxKEYFRAME* vlxSobjGetFirstFrame(vlxSOBJ* obj, int type, uint32_t segment) {
    AnimSegment* s = segmentOf(obj, type, segment);
    return s ? handle(animSegFirstFrame(s)) : nullptr;
}
vlxKEYFRAME* vlxSobjGetLastFrame(vlxSOBJ* obj, int type, uint32_t segment) {
    AnimSegment* s = segmentOf(obj, type, segment);
    return s ? handle(animSegLastFrame(s)) : nullptr;
}
vlxKEYFRAME* vlxSobjGetFrame(vlxSOBJ* obj, int type, uint32_t segment, float time) {
    AnimSegment* s = segmentOf(obj, type, segment);
    return s ? handle(animSegFrameAtTime(s, time)) : nullptr;
}
vlxKEYFRAME* vlxSobjGetLeftFrame(vlxSOBJ* obj, int type, uint32_t segment, float time) {
    AnimSegment* s = segmentOf(obj, type, segment);
    return s ? handle(animSegFrameAtOrBefore(s, time)) : nullptr;
}
// A null link.succ marks a key that is in no list. It is tested before the neighbour is looked up,
// because such a key has no neighbours to follow.
vlxKEYFRAME* vlxFrameGetNextFrame(vlxKEYFRAME* k) {
    return k && key(k)->link.succ ? handle(keyNext(key(k))) : nullptr;
}
// Tests succ and not the backward link, since succ is the mark for being in a list at all,
// whichever way the walk goes.
vlxKEYFRAME* vlxFrameGetPrevFrame(vlxKEYFRAME* k) {
    return k && key(k)->link.succ ? handle(keyPrev(key(k))) : nullptr;
}
// Hands the segment id straight to the track and does not use segmentOf, unlike the key lookups
// above.
int vlxSobjGetInterpolatedData(vlxSOBJ* obj, int type, uint32_t segment, float time, void* buffer,
                               int size) {
    AnimTrack* t = trackOf(obj, type);
    if (!t || !buffer || size < 1) return 0;
    return animTrackGetInterpolatedData(t, apiObj(obj), segment, time, buffer, size);
}
int vlxSobjInsertFrame(vlxSOBJ* obj, vlxKEYFRAME* k, uint32_t segment, float time) {
    void* o = apiObj(obj);
    if (!o || !k) return -4;
    AnimTrack* t = nullptr;
    // The track type comes from the key itself, so key and track cannot disagree. The track is
    // added through animAddTrack, so the object need not have it beforehand.
    const int32_t rc = animAddTrack(o, animFrameGetType(key(k)), &t);
    if (rc < 0) return rc;
    if (!t) return -1;
    AnimSegment* s = animTrackGetSegment(t, o, segment);
    if (!s) return -1;
    AnimFrame* old = animSegFrameAtTime(s, time);
    // A time holds one key: a different key already there is deleted, and handles to it are dead
    // from then on. The comparison with the new key matters when a key is inserted again at its
    // present time; without it the key would be deleted just before its insertion.
    if (old && old != key(k)) animFrameDelete(old);
    animSegInsertFrame(s, key(k), time);
    return 0;
}
// Takes the key out of its segment without freeing it. The caller still holds it and may insert it
// again or end it with vlxFrameDelete. A key in no list is accepted too.
int vlxFrameRemove(vlxKEYFRAME* k) {
    if (!k) return -4;
    listRemoveIfLinked(&key(k)->link);
    return 0;
}

// Segments that are not current for the object are passed over. The result -1 means either no
// track or no current segment.
int vlxSobjGetFirstSegment(vlxSOBJ* obj, int type) {
    AnimTrack* t = trackOf(obj, type);
    if (!t) return -1;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (animSegIsCurrent(s, apiObj(obj))) return static_cast<int>(s->id);
    return -1;
}
int vlxSobjGetNextSegment(vlxSOBJ* obj, int type, uint32_t segment) {
    AnimTrack* t = trackOf(obj, type);
    if (!t) return -1;
    void* o = apiObj(obj);
    bool seen = false;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, o)) continue;
        if (seen) return static_cast<int>(s->id);
        // Remembers that the given segment has just gone by, so the next current one is the
        // answer. With current ids 1, 4 and 7 and segment 4, the flag turns true at 4 and the
        // following pass returns 7. Asking after 7, or with an id not among them, runs off the end
        // and gives -1.
        seen = s->id == segment;
    }
    return -1;
}

int vlxSobjAddAttribute(vlxSOBJ* obj, int type) {
    if (!obj) return -4;
    AnimTrack* t = nullptr;
    const int32_t rc = animAddTrack(apiObj(obj), internal(type), &t);
    return rc < 0 ? rc : 0;
}
// Starts a walk over the attributes: pass each result to vlxSobjGetNextAttribute until 0 comes
// back.
int vlxSobjGetFirstAttribute(vlxSOBJ* obj) {
    void* o = apiObj(obj);
    return o ? apiTrackFrom(o, animFirstTrackType(o)) : 0;
}
int vlxSobjGetNextAttribute(vlxSOBJ* obj, int type) {
    void* o = apiObj(obj);
    const uint16_t t = internal(type);
    return o && t ? apiTrackFrom(o, animNextTrackType(o, t)) : 0;
}
int vlxSobjHasAttribute(vlxSOBJ* obj, int type) {
    return trackOf(obj, type) != nullptr;
}
int vlxSobjGetAttrDataLength(vlxSOBJ* obj, int type) {
    AnimTrack* t = trackOf(obj, type);
    return t ? animTrackAttrDataLength(t, apiObj(obj)) : 0;
}
int vlxSobjGetAttrData(vlxSOBJ* obj, int type, void* buffer, int size) {
    AnimTrack* t = trackOf(obj, type);
    return t && buffer ? animTrackGetAttrData(t, apiObj(obj), buffer, size) : 0;
}
int vlxSobjSetAttrData(vlxSOBJ* obj, int type, const void* buffer, int size) {
    AnimTrack* t = trackOf(obj, type);
    return t && buffer ? animTrackSetAttrData(t, apiObj(obj), buffer, size) : 0;
}

int vlxAnimCreateAttribute(int extension, const char* name, const vlxATTR_CALLBACKS* callbacks,
                           int attrDataLength, const uint16_t* description, int descriptionLength) {
    if (!name) return -4;
    char full[128];
    // A negative extension number, or one without a file name, registers the attribute under its
    // bare name.
    const char* file = extension >= 0 ? extSlotFileName(extension) : nullptr;
    if (file)
        std::snprintf(full, sizeof full, "%.31s:%s", file + extSlotDirLength(extension), name);
    else
        std::snprintf(full, sizeof full, "%s", name);
    // The type number is looked up by the full name, so two extensions can use the same short name
    // without meeting. A file "plugins/wave.x" with directory length 8 and the name "Bend" gives
    // "wave.x:Bend". The file part is cut at 31 characters and the whole at 127.
    const int32_t type = animFindAttrType(full);
    if (type < 0) return -1;
    // The type is created with the pointer returned here, not with the caller's. The length passed
    // along with it is rounded down to an even number, so 7 becomes 6, and is 0 when nothing was
    // kept.
    const uint16_t* kept = extKeepDescription(extension, type, description, descriptionLength);
    (void)animCreateAttrType(type, full, attrDataLength > 0 ? uint32_t(attrDataLength) : 0, kept,
                             kept ? uint32_t(descriptionLength / 2 * 2) : 0);
    extSetAttrCallbacks(extension, type, callbacks);
    return apiAttrTypeFromInternal(type);
}

}  // extern "C"
