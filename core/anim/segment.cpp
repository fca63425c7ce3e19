// Segments and keys: the common part of every key, the frame class
// defaults, the key factory, finding and inserting keys by time, the
// current segment name and the "Chan" chunk. Holds: a segment's keys lie
// in ascending time; a key is linked in at most one segment; moving a key
// always goes through animSegInsertFrame.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/path.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/poly/polyh.h"

namespace {
// Nine characters and the terminator fit here. animSegIsCurrent compares segment names with this
// buffer, and animSetSegmentName and animResetSegmentName rewrite it.
char gSegmentName[10] = "Global";
char gGlobalName[10] = "";
// While animSegSerialize reads a segment, this holds the chunk's minor version and the owner
// object, which other code gets through animChanContext. Outside a read it stands at the current
// minor version with no owner.
ChanContext gChan = {8, nullptr};

constexpr int16_t kChanMinor = 8;
// The bytes a key takes at least in a file (time and the zero in binary,
// "\ntime 0 acc 0" in text).
constexpr int64_t kMinKeyBytes = 8;
constexpr uint32_t kChanTag = chunkTag("Chan");

// Fills the cached name on the first call and returns the same buffer from then on. If the string
// resource fails to load or is empty, "Global" takes its place, so the emptiness test above does
// not send later calls back to the resource.
const char* globalName() {
    if (!gGlobalName[0]) {
        char buf[32] = {};
        if (resLoadString(kStrGlobal, buf, sizeof buf) < 0 || !buf[0]) std::strcpy(buf, "Global");
        animCopyName(gGlobalName, sizeof gGlobalName, buf);
    }
    return gGlobalName;
}

// The key is unlinked before its memory goes, so a key may be deleted while it is still in a
// segment. animSegDeleteKeysAfterZero relies on this: its loop ends because each deleted key
// leaves the list.
int32_t frameDestroyDefault(void* obj) {
    AnimFrame* k = static_cast<AnimFrame*>(obj);
    listRemoveIfLinked(&k->link);
    return objFreeDefault(obj);
}
// A key class that does not replace this default cannot be copied, and animSegDuplicate then fails
// for the whole segment.
int32_t frameDuplicateNone(AnimFrame*, AnimFrame** out) {
    if (out) *out = nullptr;
    return errNotImplemented;
}
int32_t frameSerializeNone(AnimFrame*, ChunkFile*) {
    return errNotImplemented;
}
// Every write of a key's time has to be followed by animKeyTimesChanged. Without it
// animSegFrameAtOrBefore could go on from a remembered key whose time is no longer what it was.
AnimFrame* frameSetTime(AnimFrame* k, float t) {
    k->time = t;
    animKeyTimesChanged();
    return k;
}
float frameGetTime(AnimFrame* k) {
    return k->time;
}
// Copies at most the key's own data length and returns the number of bytes copied. For a key with
// 12 data bytes, a length of 20 copies 12 and a length of 8 changes the first 8 and leaves the
// rest. A null buffer, a length of zero or less, or a key without data gives 0.
int32_t frameSetData(AnimFrame* k, const void* bytes, int32_t length) {
    int32_t n = frameClass(k)->dataLength(k);
    if (!bytes || length <= 0 || n < 1) return 0;
    if (length < n) n = length;
    std::memcpy(frameData(k), bytes, static_cast<size_t>(n));
    return n;
}
int32_t frameGetData(AnimFrame* k, void* buffer, int32_t length) {
    int32_t n = frameClass(k)->dataLength(k);
    if (!buffer || length <= 0 || n < 1) return 0;
    if (length < n) n = length;
    std::memcpy(buffer, frameData(k), static_cast<size_t>(n));
    return n;
}
int32_t frameDataLengthNone(AnimFrame*) {
    return 0;
}
int32_t frameDescriptionNone(AnimFrame*, const uint16_t** out) {
    *out = nullptr;
    return 0;
}
int16_t frameArchiveNone(AnimFrame*, const char*) {
    return 0;
}

bool isTextFile(ChunkFile* f) {
    return f->form == kChunkFormText;
}
bool writing(ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
// Says for which types the segment's id goes into the file as a plain number. Writer and reader
// both ask here, so a type added on this line changes the binary layout for both.
bool hasId(uint16_t type) {
    return type == kFtDeform || type == kFtVertex || (type >= kFtAttrFirst && type <= kFtAttrLast);
}
// Meant for types that hasId accepts, which leaves the attribute types for the last label. The
// reader builds its scan format from the same label, so a changed word no longer matches text
// files already written.
const char* idLabel(uint16_t type) {
    return type == kFtDeform ? "point" : type == kFtVertex ? "vertex" : "owner";
}

// A type name or id text of the table, rows 1 to 43; 0 when none matches.
uint16_t typeFromText(const char* text) {
    for (int32_t t = 1; t < kFrameTypeCount; ++t) {
        const char* name = animGetTypeName(t);
        if (name && std::strcmp(name, text) == 0) return static_cast<uint16_t>(t);
        // Numeric ids are accepted up to this type and no further, so they have at most two digits
        // and fit the four bytes with their terminator. Later types are matched by name alone.
        if (t <= kFtInvisible) {
            char id[4];
            std::snprintf(id, sizeof id, "%d", static_cast<int>(t));
            if (std::strcmp(id, text) == 0) return static_cast<uint16_t>(t);
        }
    }
    return 0;
}

// The bounds are exclusive: a key read with a time of exactly kNoKeyTime is refused, as are
// infinities and NaN.
bool timeInRange(float t) {
    return std::isfinite(t) && t > -kNoKeyTime && t < kNoKeyTime;
}

int32_t writeSegment(AnimSegment* s, void* owner, ChunkFile* f) {
    AnimFrame* first = animSegFirstFrame(s);
    // An empty segment, or one whose type has no name, writes no chunk at all and still counts as
    // success.
    if (!first) return 0;
    const uint16_t type = animFrameGetType(first);
    const char* typeName = animGetTypeName(type);
    if (!typeName) return 0;
    int32_t count = 0;
    for (AnimFrame* k = first; k; k = keyNext(k)) ++count;
    // The count is stored in 16 bits, so 65535 keys is the limit. The test stands before the chunk
    // is begun, so nothing has been written when it fails.
    if (count > 0xFFFF) return errOverflow;
    int32_t rc = objfileBeginChunk(f, kChanTag, 0, kChanMinor, s, owner);
    if (rc < 0) return rc;
    FileStream* st = f->stream;
    if (isTextFile(f)) {
        rc = chunkPrintf(f, "\nName %s", s->name);
        if (rc >= 0) rc = chunkPrintf(f, "\ntype %s", typeName);
        if (rc >= 0 && hasId(type))
            rc = chunkPrintf(f, "\n%s %ld", idLabel(type), static_cast<long>(s->id));
        if (rc >= 0 && type == kFtTime) rc = chunkPrintf(f, "\nlength %g", double(s->id));
        if (rc >= 0) rc = chunkPrintf(f, "\nflags %x frames %d", s->flags, count);
    } else {
        rc = strmWriteCountedString(st, s->name);
        if (rc >= 0) rc = strmWriteCountedString(st, typeName);
        if (rc >= 0 && hasId(type)) rc = strmWrite32(st, &s->id, 1);
        // A time segment keeps its length in the id field as a whole number, but the file holds it
        // as a float. The reader turns it back.
        if (rc >= 0 && type == kFtTime) {
            float len = static_cast<float>(s->id);
            rc = strmWrite32(st, &len, 1);
        }
        if (rc >= 0) rc = strmWrite16(st, &s->flags, 1);
        uint16_t n = static_cast<uint16_t>(count);
        if (rc >= 0) rc = strmWrite16(st, &n, 1);
    }
    for (AnimFrame* k = first; k && rc >= 0; k = keyNext(k)) {
        // The common part goes first and the class's own data follows, for each key. readSegment
        // calls the same two functions in the same order.
        rc = animFrameSerializeBase(k, s->flags, f);
        if (rc >= 0) rc = animFrameSerialize(k, f);
    }
    // The chunk is closed even after a failed write, and the first error wins over the result of
    // closing.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

// Reads the chunk into the segment; positive when the chunk names a type
// the table does not know (skipped).
int32_t readSegment(AnimSegment* s, ChunkFile* f) {
    FileStream* st = f->stream;
    const int16_t minor = f->minor;
    const bool text = isTextFile(f);
    char word[64] = {};
    int32_t rc = 0;
    if (text) {
        if (chunkScan(f, 1, "\nName %63s", word) < 0) return errRead;
        // The scan accepts up to 63 characters, more than a segment name can hold. This test is
        // what keeps the copy into the name field within bounds.
        if (std::strlen(word) >= sizeof s->name) return errOverflow;
    } else {
        rc = strmReadCountedString(st, word, sizeof s->name);
        if (rc < 0) return rc;
    }
    std::strcpy(s->name, word);
    uint16_t type = 0;
    // Text files and binary files from minor version 6 on name the type by a string. Older binary
    // files hold the type number itself in 16 bits.
    if (text || minor >= 6) {
        // Registered extension names are up to 47 characters long.
        if (text) {
            if (chunkScan(f, 1, "\ntype %63s", word) < 0) return errRead;
        } else if ((rc = strmReadCountedString(st, word, 48)) < 0) {
            return rc;
        }
        type = typeFromText(word);
        // A positive result is not an error: readChannel drops the segment and reports success, so
        // a file with a type unknown here still loads.
        if (!type) return 1;
    } else {
        if ((rc = strmRead16(st, &type, 1)) < 0) return rc;
        if (type < 1 || type >= kFrameTypeCount) return 1;
    }
    if (hasId(type)) {
        if (text) {
            char fmt[24];
            std::snprintf(fmt, sizeof fmt, "\n%s %%d", idLabel(type));
            int32_t id = 0;
            if (chunkScan(f, 1, fmt, &id) < 0) return errRead;
            s->id = static_cast<uint32_t>(id);
        } else if ((rc = strmRead32(st, &s->id, 1)) < 0) {
            return rc;
        }
    }
    if (type == kFtTime) {
        float len = 0;
        if (text) {
            if (chunkScan(f, 1, "\nlength %f", &len) < 0) return errRead;
        } else if ((rc = strmRead32(st, &len, 1)) < 0) {
            return rc;
        }
        // The upper bound lies below the largest 32-bit unsigned value, 4294967295, so the
        // conversion on the next line is defined. The conversion cuts off fractions: a length of
        // 12.7 becomes 12.
        if (!std::isfinite(len) || len < 0 || len > 4.0e9f) return errBadFormat;
        s->id = static_cast<uint32_t>(len);
    }
    uint16_t count = 0;
    if (text) {
        int16_t n = 0;
        if (chunkScan(f, 2, "\nflags %hx frames %hd", &s->flags, &n) < 0) return errRead;
        if (n < 0) return errBadFormat;
        count = static_cast<uint16_t>(n);
    } else {
        if ((rc = strmRead16(st, &s->flags, 1)) < 0) return rc;
        if ((rc = strmRead16(st, &count, 1)) < 0) return rc;
    }
    // Stops a damaged count before any key is made. A count of 1000 needs at least 8000 bytes left
    // in the chunk.
    if (int64_t(count) * kMinKeyBytes > chunkBytesLeft(f)) return errBadFormat;
    for (uint16_t i = 0; i < count; ++i) {
        if (type == kFtLook && minor < 4) return errWrongVersion;
        AnimFrame* k = nullptr;
        if ((rc = animFrameCreate(type, &k)) < 0) return rc;
        rc = animFrameSerializeBase(k, s->flags, f);
        if (rc >= 0) rc = animFrameSerialize(k, f);
        if (rc >= 0 && !timeInRange(k->time)) rc = errBadFormat;
        // The key is not in the segment's list yet, so freeing the segment would not free it; it
        // has to be deleted here. Keys linked in earlier rounds stay with the segment, which the
        // caller frees.
        if (rc < 0) {
            animFrameDelete(k);
            return rc;
        }
        // Keys come in ascending time; one out of order is put in its place.
        AnimFrame* last = animSegLastFrame(s);
        // A key with the same time as the last one goes behind it, so equal times keep their file
        // order. With 0, 10, 20 in the list, a key read at 5 takes the other branch and lands
        // between 0 and 10.
        if (!last || last->time <= k->time)
            listAddTail(&s->keys, &k->link);
        else
            animSegInsertFrame(s, k, k->time);
    }
    return 0;
}
}  // namespace

ChanContext* animChanContext() {
    return &gChan;
}

// Frame class defaults and the common calls.

void animFrameClassInit(AnimFrameClass* c, uint16_t type) {
    // A size set by the caller before this call is kept, which lets a larger class record be used.
    if (c->base.size == 0) c->base.size = sizeof(AnimFrameClass);
    // Initialise first, then replace: handlers a key class sets before this call are overwritten
    // by the defaults below. animSweepKeyCreate shows the order.
    objClassInit(&c->base, type);
    c->base.flags = 0;
    c->base.destroy = frameDestroyDefault;
    c->duplicate = frameDuplicateNone;
    c->serialize = frameSerializeNone;
    c->setTime = frameSetTime;
    c->getTime = frameGetTime;
    c->setData = frameSetData;
    c->getData = frameGetData;
    c->dataLength = frameDataLengthNone;
    c->dataDescription = frameDescriptionNone;
    c->archiveFiles = frameArchiveNone;
}

// The size covers the key header and the class's data behind it, which frameData reaches. The out
// pointer is written on failure too, so the result code has to be tested first.
int32_t animFrameNew(AnimFrame** out, AnimFrameClass* c, int32_t size) {
    void* p = nullptr;
    int32_t rc = objNew(&p, &c->base, size);
    *out = static_cast<AnimFrame*>(p);
    return rc;
}

// Attribute types have their own maker, and all other allowed types go to animFrameCreateOwn.
// Floor, Kinematics and Sweep are refused; Sweep keys come from animSweepKeyCreate. With a null
// out the key is made and deleted at once, so the call just tells whether the type can be made.
int32_t animFrameCreate(uint16_t type, AnimFrame** out) {
    AnimFrame* k = nullptr;
    int32_t rc;
    if (type >= kFtAttrFirst && type <= kFtAttrLast)
        rc = animAttrKeyCreate(&k, type);
    else if (type < 1 || type > kFtAttrLast || type == kFtFloor || type == kFtKinematics ||
             type == kFtSweep)
        rc = errGeneric;
    else
        rc = animFrameCreateOwn(type, &k);
    if (rc < 0) return rc;
    if (out)
        *out = k;
    else
        animFrameDelete(k);
    return 0;
}

uint16_t animFrameGetType(const AnimFrame* key) {
    // Zero stands for no key and is no valid type, since types start at 1.
    return key ? objClass(key)->classId : 0;
}
int32_t animFrameDuplicate(AnimFrame* key, AnimFrame** out) {
    return frameClass(key)->duplicate(key, out);
}
float animFrameGetTime(AnimFrame* key) {
    return frameClass(key)->getTime(key);
}
int32_t animFrameSetData(AnimFrame* key, const void* bytes, int32_t length) {
    return frameClass(key)->setData(key, bytes, length);
}
int32_t animFrameGetData(AnimFrame* key, void* buffer, int32_t length) {
    return frameClass(key)->getData(key, buffer, length);
}
int32_t animFrameDataLength(AnimFrame* key) {
    return frameClass(key)->dataLength(key);
}
int32_t animFrameDataDescription(AnimFrame* key, const uint16_t** out) {
    return frameClass(key)->dataDescription(key, out);
}
int32_t animFrameSerialize(AnimFrame* key, ChunkFile* f) {
    return frameClass(key)->serialize(key, f);
}
int16_t animFrameArchiveFiles(AnimFrame* key, const char* directory) {
    return frameClass(key)->archiveFiles(key, directory);
}
// Null is accepted, so callers can pass an optional key without a test.
void animFrameDelete(AnimFrame* key) {
    if (key) (void)objDelete(key);
}

// Copies time and spline values but not the link, so the target stays in whatever list it is in. A
// target already in a segment may end up out of order.
void animFrameCopyBase(const AnimFrame* source, AnimFrame* target) {
    target->time = source->time;
    animKeyTimesChanged();
    target->tension = source->tension;
    target->continuity = source->continuity;
    target->bias = source->bias;
}

// One function both reads and writes, chosen by the file's mode. The caller passes the segment's
// flags because the spline bit decides the layout: five floats (20 bytes) with it, two floats (8
// bytes) without.
int32_t animFrameSerializeBase(AnimFrame* k, uint16_t segFlags, ChunkFile* f) {
    const bool spline = segFlags & kSegSpline;
    if (!writing(f)) animKeyTimesChanged();
    if (isTextFile(f)) {
        if (writing(f)) {
            int32_t rc = chunkPrintf(f, "\ntime %g acc %g", double(k->time), 0.0);
            if (rc >= 0 && spline)
                rc = chunkPrintf(f, " t %g c %g b %g", double(k->tension), double(k->continuity),
                                 double(k->bias));
            return rc;
        }
        // The value after "acc" is written as 0 and dropped on reading, but it has to be scanned
        // to reach what follows.
        float acc = 0;
        if (chunkScan(f, 2, "\ntime %g acc %g", &k->time, &acc) < 0) return errRead;
        if (spline && chunkScan(f, 3, " t %g c %g b %g", &k->tension, &k->continuity, &k->bias) < 0)
            return errRead;
        return 0;
    }
    // The same array serves both directions. On reading, the key is changed only after the whole
    // read has succeeded, and slot 1, the constant zero, is ignored.
    float v[5] = {k->time, 0, k->tension, k->continuity, k->bias};
    const int32_t n = spline ? 5 : 2;
    int32_t rc = writing(f) ? strmWrite32(f->stream, v, n) : strmRead32(f->stream, v, n);
    if (rc < 0 || writing(f)) return rc;
    k->time = v[0];
    if (spline) k->tension = v[2], k->continuity = v[3], k->bias = v[4];
    return 0;
}

// Gives how far the time lies between two keys: with a at 10 and b at 20, time 12.5 gives 0.25.
// Past b the result is held at 1, and keys at equal times give 0 instead of a division by zero. A
// time before a gives a negative factor, so a should be at or before the time.
double animFrameBlend(const AnimFrame* a, const AnimFrame* b, float time) {
    if (b->time < time) return 1.0;
    if (a->time == time) return 0;
    float den = b->time - a->time;
    if (den == 0) return 0;
    float num = time - a->time;
    return double(num) / double(den);
}

// Segments.

int32_t animSegCreate(void** out) {
    AnimSegment* s = static_cast<AnimSegment*>(memCalloc(sizeof(AnimSegment)));
    *out = s;
    if (!s) return errGeneric;
    listInit(&s->keys);
    return 0;
}

// The segment owns its keys: they are deleted with it. It also unlinks itself, so it may be freed
// while it hangs in a track.
void animSegFree(void* seg) {
    if (!seg) return;
    AnimSegment* s = static_cast<AnimSegment*>(seg);
    while (ListNode* n = listRemHead(&s->keys)) (void)objDelete(n);
    listRemoveIfLinked(&s->link);
    memFree(s);
}

// Copies the keys in list order, so the copy has the same order as the source. The new segment
// belongs to no track yet. If one key cannot be copied, the partial copy is freed with the keys it
// already has, and out stays null.
int32_t animSegDuplicate(AnimSegment* s, AnimSegment** out) {
    void* p = nullptr;
    *out = nullptr;
    if (animSegCreate(&p) < 0) return errGeneric;
    AnimSegment* c = static_cast<AnimSegment*>(p);
    std::memcpy(c->name, s->name, sizeof c->name);
    c->flags = s->flags;
    c->id = s->id;
    c->localTime = s->localTime;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        AnimFrame* d = nullptr;
        if (animFrameDuplicate(k, &d) < 0 || !d) {
            animSegFree(c);
            return errGeneric;
        }
        listAddTail(&c->keys, &d->link);
    }
    *out = c;
    return 0;
}

void animSegDeleteKeysAfterZero(AnimSegment* s) {
    while (AnimFrame* k = animSegLastFrame(s)) {
        // Works back from the tail and stops at the first key at or before zero. With keys at -5,
        // 0, 10 and 20, the keys 20 and 10 go. This counts on ascending order: a positive key
        // standing before that stop is kept.
        if (!(k->time > 0)) break;
        animFrameDelete(k);
    }
}

AnimFrame* animSegFirstFrame(AnimSegment* s) {
    ListNode* n = listGetHead(&s->keys);
    // The cast from list node to key works because the link lies at the very start of a key.
    return reinterpret_cast<AnimFrame*>(n);
}
AnimFrame* animSegLastFrame(AnimSegment* s) {
    ListNode* n = listGetTail(&s->keys);
    return reinterpret_cast<AnimFrame*>(n);
}

// Keys normally stand in ascending time, but an insert within the
// tolerance of a later key, or a shift that passes other keys, leaves them
// out of order; both look-ups answer in list order, so they walk from the
// first key. animSegFrameAtOrBefore, below, goes on from a place it kept
// when it can.
AnimFrame* animSegFrameAtTime(AnimSegment* s, float time) {
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
        if (std::fabs(k->time - time) <= kKeyTolerance) return k;
    return nullptr;
}

namespace {
// The last answers of animSegFrameAtOrBefore, one per segment for a few
// segments (a track's look-up may ask two in turn): `found` is the last key
// at or before `time` plus the tolerance (null when the first key lies
// beyond it). While no list changed and no key time was written, the
// answer for a time at or after `time` is found or a key after it, so the
// walk goes on forwards from there. So a walk from key to key in time
// order costs each key once, not once per step.
struct KeyCursor {
    const AnimSegment* segment = nullptr;
    AnimFrame* found = nullptr;
    float time = 0;
};
constexpr int kCursors = 4;
KeyCursor gCursors[kCursors];
int gNextCursor = 0;
// The list and key-time counters as they stood when the cursors were last valid. A difference from
// the live counters makes every cursor stale.
uint64_t gCursorLists = 0, gCursorTimes = 0;
uint64_t gKeyTimeChanges = 0;
}  // namespace

void animKeyTimesChanged() {
    ++gKeyTimeChanges;
}

AnimFrame* animSegFrameAtOrBefore(AnimSegment* s, float time) {
    // Any list change or key-time write, in whatever segment, clears all the cursors. That is
    // coarse, but it means no cursor can keep pointing to a deleted key whose removal was counted.
    if (gCursorLists != listChangeCount() || gCursorTimes != gKeyTimeChanges) {
        for (KeyCursor& c : gCursors) c = KeyCursor{};
        gCursorLists = listChangeCount();
        gCursorTimes = gKeyTimeChanges;
    }
    KeyCursor* cursor = nullptr;
    for (KeyCursor& c : gCursors)
        if (c.segment == s) cursor = &c;
    // A time earlier than the remembered one cannot use the cursor, since the answer may lie
    // before the kept key. With keys at 0, 10 and 20, a query at 12 keeps 10; one at 21 goes on
    // from there to 20, and one at 5 starts again at the first key.
    AnimFrame* found = cursor && time >= cursor->time ? cursor->found : nullptr;
    for (AnimFrame* k = found ? keyNext(found) : animSegFirstFrame(s); k; k = keyNext(k)) {
        if (k->time > time + kKeyTolerance) break;
        found = k;
    }
    // A segment without a cursor takes the next slot in turn, so a fifth segment displaces the
    // first.
    if (!cursor) {
        cursor = &gCursors[gNextCursor];
        gNextCursor = (gNextCursor + 1) % kCursors;
    }
    *cursor = {s, found, time};
    return found;
}

void animSegInsertFrame(AnimSegment* s, AnimFrame* key, float time) {
    // The key has to leave its list before the look-up, or it could be found as its own
    // predecessor. The time goes through the class's setTime, which by default also invalidates
    // the cursors. A key whose time equals that of another goes behind it.
    listRemoveIfLinked(&key->link);
    (void)frameClass(key)->setTime(key, time);
    AnimFrame* at = animSegFrameAtOrBefore(s, time);
    if (at)
        listInsertAfter(&key->link, &at->link);
    else
        listAddHead(&s->keys, &key->link);
}

AnimFrame* animSegAddFrame(AnimSegment* s, float time, uint16_t type) {
    // An existing key within the tolerance is returned as it is, and the type argument then has no
    // effect.
    if (AnimFrame* k = animSegFrameAtTime(s, time)) return k;
    AnimFrame* k = nullptr;
    if (animFrameCreate(type, &k) < 0 || !k) return nullptr;
    animSegInsertFrame(s, k, time);
    return k;
}

int32_t animSegIsCurrent(const AnimSegment* s, void*) {
    return std::strncmp(s->name, gSegmentName, sizeof s->name) == 0;
}
int32_t animSegIsGlobal(const AnimSegment* s, void*) {
    return std::strncmp(s->name, globalName(), sizeof s->name) == 0;
}
void animResetSegmentName() {
    animCopyName(gSegmentName, sizeof gSegmentName, globalName());
}
void animSetSegmentName(const char* name) {
    animCopyName(gSegmentName, sizeof gSegmentName, name);
}
const char* animGetSegmentName() {
    return gSegmentName;
}

int32_t animSegSerialize(void* seg, void* owner, ChunkFile* f) {
    AnimSegment* s = static_cast<AnimSegment*>(seg);
    if (writing(f)) return writeSegment(s, owner, f);
    // The context is saved and put back so that a read started inside another one leaves the outer
    // values as they were.
    ChanContext saved = gChan;
    gChan.minor = f->minor;
    gChan.owner = owner;
    int32_t rc = readSegment(s, f);
    gChan = saved;
    // Zero means the segment now belongs to a track. Any other result leaves it with the caller,
    // which has to free it; a positive one means there was nothing to keep, not that reading
    // failed.
    if (rc != 0) return rc;
    AnimFrame* first = animSegFirstFrame(s);
    if (!first) return 1;  // nothing to keep
    const uint16_t type = animFrameGetType(first);
    if (!animTrackFitsObject(type, owner)) return kAnimSegRefused;
    // A vertex segment that names no vertex of its polyhedron is dropped.
    if (type == kFtVertex &&
        (!polyhIsMesh(owner) || s->id >= static_cast<Polyhedron*>(owner)->vertexCount))
        return 1;
    (void)animCreateScript(owner);
    AnimTrack* t = nullptr;
    rc = animAddTrack(owner, type, &t);
    if (rc < 0) return rc;
    return animTrackAddSegment(t, s);
}

namespace {
// "Chan": one animation segment of the object its parent id names.
int32_t readChannel(ChunkFile* f) {
    void* seg = nullptr;
    int32_t rc = animSegCreate(&seg);
    if (rc < 0) return rc;
    void* target = chunkLookupParent(f);
    // A chunk whose parent object cannot be found is an error, while an unknown key type is
    // skipped quietly.
    rc = target ? animSegSerialize(seg, target, f) : errGeneric;
    if (rc == kAnimSegRefused) objfileNoteRefusedTrack();
    // A positive result skipped the chunk: the segment goes too.
    if (rc != 0) animSegFree(seg);
    return rc < 0 ? rc : 0;
}

void keyFiles(AfterLoadContext* c) {
    animKeysTakeMissingFiles(c->missing);
}
void scripts(AfterLoadContext* c) {
    (void)animCreateScriptTree(c->root);
}
void timeTracks(AfterLoadContext* c) {
    (void)animResolveTimeTracks(c->root);
}
void baseTree(AfterLoadContext* c) {
    animRestoreBaseTree(c->root);
}
void evaluate(AfterLoadContext* c) {
    (void)animEvaluate(c->root, 0);
}
void keyEditor(uint16_t) {
    (void)animRuxEditorReset();
}
}  // namespace

void animRegisterChunks() {
    const ChunkHandler chan = {chunkTag("Chan"), nullptr, readChannel, nullptr,
                               kChunkWriteNone,  0,       0};
    (void)chunkRegister(&chan);
    pathRegisterChunks();
    const AfterLoadStep steps[] = {
        {"key files", kAfterReadKeyFiles, kAfterRead, keyFiles},
        {"scripts", kAfterLoadScripts, kAfterEveryLoad, scripts},
        {"time tracks", kAfterLoadTimeTracks, kAfterEveryLoad, timeTracks},
        {"base tree", kAfterLoadBaseTree, kAfterEveryLoad, baseTree},
        {"evaluate", kAfterLoadEvaluate, kAfterSceneLoad, evaluate},
    };
    for (const AfterLoadStep& s : steps) (void)chunkRegisterAfterLoad(&s);
    const SceneLetGoHook editor = {"key-frame editor", kLetGoKeyEditor, keyEditor};
    (void)sceneRegisterLetGo(&editor);
}
