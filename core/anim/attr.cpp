// Extension attribute types: sixteen frame types (28-43) that extension
// modules register with a name, a block of track data and a key layout
// given as a data description; and the field-by-field interpolation of key
// data that is every track class's default.
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/ext/ext.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"

// Keeps one slot per extension frame type and builds the track and key classes of a type from it.
// Registration fills the slot; the first track or key created afterwards sets up the slot's class,
// and each one is sized from the slot. Class methods find the slot again through the type number,
// and the track methods for capture, restore, set, unset and apply go on to the extension's
// handlers. Length computation, serializer and interpolation each walk the layout codes
// themselves, so their rules for offsets must stay the same.
struct AnimAttrTypeInfo {
    uint32_t reserved;
    char name[48];
    uint32_t trackDataLength;
    // The caller's array itself, not a copy: it must stay alive until animAttrDropDescription or a
    // new registration replaces the pointer.
    const uint16_t* description;
    // Counted in bytes, while the loops count 16-bit codes: 6 here means three codes.
    uint32_t descriptionLength;
    // Derived from the description at registration and kept when the description is dropped, so
    // keys can still be created and copied.
    uint32_t keyDataLength;
    AnimTrackClass trackClass;
    AnimFrameClass frameClass;
};

namespace {
AnimAttrTypeInfo gAttr[16];

// Codes 1 to 3 are signed integers, 4 to 6 unsigned ones, 7 and 8 doubles and 9 a float, as the
// interpolation reads them. Code 0 skips bytes; its count stands in the next entry, so it has no
// size here.
int32_t fieldSize(uint16_t code) {
    switch (code) {
        case 1:
        case 4:
            return 1;
        case 2:
        case 5:
            return 2;
        case 3:
        case 6:
        case 9:
            return 4;
        case 7:
        case 8:
            return 8;
        default:
            return 0;
    }
}
// Wider fields start at an even offset, no more than that: a double after a single byte lies at 2,
// not 8. This is why field values are moved with memcpy and not through typed pointers.
bool aligned(uint16_t code) {
    return code != 0 && code != 1 && code != 4;
}
int32_t extType(AnimTrack* t) {
    return trackType(t);
}

int32_t attrDup(AnimTrack* t, AnimTrack** out) {
    AnimAttrTypeInfo* e = animAttrTypeInfo(trackType(t));
    return animTrackDefaultDuplicate(t, out, static_cast<int32_t>(e->trackDataLength));
}
int32_t attrCapture(AnimTrack* t, void* obj) {
    return extAttrOnTrackCreate(extType(t), obj);
}
int32_t attrRestore(AnimTrack* t, void* obj) {
    return extAttrOnRefresh(extType(t), obj);
}
int32_t attrSetKey(AnimTrack* t, void* obj, float time) {
    return extAttrOnSetKey(extType(t), obj, time);
}
// A nonzero answer from the extension means it dealt with the key itself. Otherwise the default
// runs from a freshly initialised class, because the track's own class would lead straight back
// here.
int32_t attrUnset(AnimTrack* t, void* obj, float time) {
    if (extAttrOnUnsetKey(extType(t), obj, time)) return 0;
    AnimTrackClass plain;
    std::memset(&plain, 0, sizeof plain);
    animTrackClassInit(&plain, trackType(t));
    return plain.unsetKey(t, obj, time);
}
int32_t attrApply(AnimTrack* t, void* obj, float time) {
    return extAttrOnApply(extType(t), obj, time);
}
int32_t attrLength(AnimTrack* t, void*) {
    return static_cast<int32_t>(animAttrTypeInfo(trackType(t))->trackDataLength);
}

int32_t keyLength(AnimFrame* k) {
    return static_cast<int32_t>(animAttrTypeInfo(animFrameGetType(k))->keyDataLength);
}
int32_t keyDesc(AnimFrame* k, const uint16_t** out) {
    AnimAttrTypeInfo* e = animAttrTypeInfo(animFrameGetType(k));
    *out = e->description;
    return static_cast<int32_t>(e->descriptionLength);
}
// The copy has the same type and so the same data length. The output stays null if the key can't
// be created.
int32_t keyDup(AnimFrame* k, AnimFrame** out) {
    AnimFrame* c = nullptr;
    *out = nullptr;
    if (animAttrKeyCreate(&c, animFrameGetType(k)) < 0) return errGeneric;
    animFrameCopyBase(k, c);
    std::memcpy(frameData(c), frameData(k), size_t(keyLength(k)));
    *out = c;
    return 0;
}
int32_t keySerialize(AnimFrame* k, ChunkFile* f) {
    return animAttrKeySerialize(k, f);
}

// The difference is taken in 64 bits, so falling unsigned values and far-apart 32-bit ones don't
// wrap. The result is cut toward zero: from 10 to 13 at 0.5 gives 11.5, stored as 11.
template <class T>
void lerpInt(const uint8_t* a, const uint8_t* b, uint8_t* out, double f) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const double d = static_cast<double>(static_cast<int64_t>(y) - static_cast<int64_t>(x));
    T r = static_cast<T>(static_cast<int64_t>(static_cast<double>(x) + d * f));
    std::memcpy(out, &r, sizeof r);
}
template <class T>
void lerpFloat(const uint8_t* a, const uint8_t* b, uint8_t* out, double f) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    T r = static_cast<T>(x + (double(y) - double(x)) * f);
    std::memcpy(out, &r, sizeof r);
}
}  // namespace

// Null for a type outside the range. The class methods use the result unchecked, since classes are
// only set up for types that passed this test.
AnimAttrTypeInfo* animAttrTypeInfo(int32_t type) {
    return type >= kFtAttrFirst && type <= kFtAttrLast ? &gAttr[type - kFtAttrFirst] : nullptr;
}

// An unregistered slot gives null, not an empty string.
const char* animAttrTypeName(int32_t type) {
    AnimAttrTypeInfo* e = animAttrTypeInfo(type);
    return e && e->name[0] ? e->name : nullptr;
}

// Returns the key data length computed from the layout. Register before creating tracks or keys of
// the type, as their allocation is sized from the slot at that moment.
int32_t animCreateAttrType(int32_t type, const char* name, uint32_t trackDataLength,
                           const uint16_t* description, uint32_t descriptionLength) {
    AnimAttrTypeInfo* e = animAttrTypeInfo(type);
    if (!e || !name) return errBadInput;
    animCopyName(e->name, sizeof e->name, name);  // longer names are cut
    e->trackDataLength = trackDataLength;
    e->description = description;
    e->descriptionLength = descriptionLength;
    e->keyDataLength =
        static_cast<uint32_t>(animDataDescLength(description, int32_t(descriptionLength)));
    return static_cast<int32_t>(e->keyDataLength);
}

// Name and key length survive. Without a layout, interpolation holds the earlier key and the text
// form carries no key data.
void animAttrDropDescription(int32_t type) {
    AnimAttrTypeInfo* e = animAttrTypeInfo(type);
    if (!e) return;
    e->description = nullptr;
    e->descriptionLength = 0;
}

int32_t animFindAttrType(const char* name) {
    // Cut to the same 48 bytes as at registration, so an overlong name still matches its stored
    // form.
    char cut[48];
    animCopyName(cut, sizeof cut, name);
    for (int32_t t = kFtAttrFirst; t <= kFtAttrLast; ++t) {
        const AnimAttrTypeInfo* e = &gAttr[t - kFtAttrFirst];
        // An empty slot ends the search too: with 28 and 29 taken, an unknown name gives 30, the
        // next free type. The caller has to tell a match from a free slot; -1 means that all slots
        // hold other names.
        if (!e->name[0] || std::strcmp(e->name, cut) == 0) return t;
    }
    return -1;
}

// Clears the built classes as well, so the next create sets them up again. The lengths that class
// methods read for this type become 0.
void animAttrResetAll() {
    std::memset(gAttr, 0, sizeof gAttr);
}

// Example: the codes 1, 3, 0, 6, 9 (length 10) put a byte at 0, an integer at 2 after padding, six
// skipped bytes at 6 and a float at 12, 16 bytes in all.
int32_t animDataDescLength(const uint16_t* d, int32_t length) {
    if (!d || length < 1) return 0;
    const int32_t n = length / 2;
    int32_t offset = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t code = d[i];
        if (code > 9) break;
        if (code == 0) {
            // A skip with no count or a count of 0 ends the layout.
            if (i + 1 >= n || d[i + 1] == 0) break;
            offset += d[++i];
            continue;
        }
        if (aligned(code) && (offset & 1)) ++offset;
        offset += fieldSize(code);
    }
    return offset;
}

int32_t animAttrTrackCreate(AnimTrack** out, int32_t type) {
    *out = nullptr;
    AnimAttrTypeInfo* e = animAttrTypeInfo(type);
    if (!e || !e->name[0]) return errGeneric;
    AnimTrackClass* c = &e->trackClass;
    // A zero class id marks a class not yet built. The overrides must follow the init call, which
    // fills in the defaults.
    if (!c->base.classId) {
        animTrackClassInit(c, static_cast<uint16_t>(type));
        c->duplicate = attrDup;
        c->captureBase = attrCapture;
        c->restoreBase = attrRestore;
        c->setKey = attrSetKey;
        c->unsetKey = attrUnset;
        c->apply = attrApply;
        c->attrDataLength = attrLength;
    }
    // The extension's block shares the allocation with the track, so one size covers both.
    return animTrackNew(out, c, static_cast<int32_t>(sizeof(AnimTrack) + e->trackDataLength));
}

int32_t animAttrKeyCreate(AnimFrame** out, int32_t type) {
    *out = nullptr;
    AnimAttrTypeInfo* e = animAttrTypeInfo(type);
    if (!e || !e->name[0]) return errGeneric;
    AnimFrameClass* c = &e->frameClass;
    if (!c->base.classId) {
        animFrameClassInit(c, static_cast<uint16_t>(type));
        c->duplicate = keyDup;
        c->serialize = keySerialize;
        c->dataLength = keyLength;
        c->dataDescription = keyDesc;
    }
    return animFrameNew(out, c, static_cast<int32_t>(sizeof(AnimFrame) + e->keyDataLength));
}

// Outside the text form the key bytes go through as one block, exactly as they lie in memory. The
// text form goes field by field and needs the description.
int32_t animAttrKeySerialize(AnimFrame* k, ChunkFile* f) {
    const int32_t len = keyLength(k);
    uint8_t* d = frameData(k);
    const bool w = f->mode == kChunkModeWrite;
    if (f->form != kChunkFormText)
        return w ? strmWrite(f->stream, d, len) : strmRead(f->stream, d, len);
    const uint16_t* desc = nullptr;
    const int32_t n = keyDesc(k, &desc) / 2;
    if (n < 1 || !desc) return 0;
    int32_t rc = w ? chunkPrintf(f, " data") : chunkScan(f, 0, " data");
    for (int32_t i = 0, off = 0; rc >= 0 && i < n && off < len; ++i) {
        const uint16_t code = desc[i];
        if (code > 9) return w ? errWrite : errRead;
        if (aligned(code) && (off & 1)) ++off;
        uint8_t* p = d + off;
        if (code == 0) {
            if (i + 1 >= n || desc[i + 1] == 0) break;
            const int32_t cnt = desc[++i];
            // Skipped bytes are still written, as hex, so their content survives a trip through
            // text.
            for (int32_t b = 0; b < cnt && rc >= 0 && off + b < len; ++b) {
                unsigned v = p[b];
                rc = w ? chunkPrintf(f, " %2x", v) : chunkScan(f, 1, " %2x", &v);
                p[b] = static_cast<uint8_t>(v);
            }
            off += cnt;
            continue;
        }
        // A field that would cross the end of the key data is not touched.
        if (off + fieldSize(code) > len) break;
        switch (code) {
            case 1:
            case 4: {
                unsigned v = *p;
                rc = w ? chunkPrintf(f, " %2x", v) : chunkScan(f, 1, " %2x", &v);
                *p = static_cast<uint8_t>(v);
                break;
            }
            case 2:
            case 5: {
                int16_t v;
                std::memcpy(&v, p, 2);
                rc = w ? chunkPrintf(f, " %hd", v) : chunkScan(f, 1, " %hd", &v);
                std::memcpy(p, &v, 2);
                break;
            }
            case 3:
            case 6: {
                int32_t v;
                std::memcpy(&v, p, 4);
                rc = w ? chunkPrintf(f, " %d", v) : chunkScan(f, 1, " %d", &v);
                std::memcpy(p, &v, 4);
                break;
            }
            case 7:
            case 8: {
                double v;
                std::memcpy(&v, p, 8);
                // A double needs %lg when scanned but %g when printed; the float case below scans
                // with %g and widens for printing.
                rc = w ? chunkPrintf(f, " %g", v) : chunkScan(f, 1, " %lg", &v);
                std::memcpy(p, &v, 8);
                break;
            }
            default: {
                float v;
                std::memcpy(&v, p, 4);
                rc = w ? chunkPrintf(f, " %g", double(v)) : chunkScan(f, 1, " %g", &v);
                std::memcpy(p, &v, 4);
                break;
            }
        }
        off += fieldSize(code);
    }
    return rc;
}

int32_t animTrackGetInterpolatedDataDefault(AnimTrack* t, void* obj, uint32_t id, float time,
                                            void* buffer, int32_t length) {
    AnimSegment* s = animTrackGetSegment(t, obj, id);
    if (!s) return 0;
    AnimFrame* k = animSegFrameAtOrBefore(s, time);
    // Before the first key, the first key's data is used unblended.
    if (!k) k = animSegFirstFrame(s);
    if (!k) return 0;
    // The earlier key is copied whole first, so skipped bytes and fields after an early stop keep
    // its values. Only the fields reached below are overwritten.
    const int32_t n = animFrameGetData(k, buffer, length);
    AnimFrame* b = keyNext(k);
    // Blending needs a time strictly after this key and a next key that is strictly later. An
    // exact hit, the time after the last key and two keys at one time all return the plain copy.
    if (!(k->time < time) || !b || !(b->time > k->time)) return n;
    const uint16_t* desc = nullptr;
    const int32_t dl = animFrameDataDescription(k, &desc);
    if (dl < 1 || !desc) return n;
    const double f = animFrameBlend(k, b, time);
    const uint8_t* pa = frameData(k);
    const uint8_t* pb = frameData(b);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const int32_t codes = dl / 2;
    for (int32_t i = 0, off = 0; i < codes && off < n; ++i) {
        const uint16_t code = desc[i];
        if (code > 9) break;
        if (aligned(code) && (off & 1)) ++off;
        if (code == 0) {
            if (i + 1 >= codes || desc[i + 1] == 0) break;
            off += desc[++i];
            continue;
        }
        // With n at 6 and two 32-bit fields, the second would end at 8, so it keeps the copied
        // bytes.
        if (off + fieldSize(code) > n) break;
        switch (code) {
            case 1:
                // One offset serves both keys and the buffer, since all three share the layout of
                // the earlier key.
                lerpInt<int8_t>(pa + off, pb + off, out + off, f);
                break;
            case 2:
                lerpInt<int16_t>(pa + off, pb + off, out + off, f);
                break;
            case 3:
                lerpInt<int32_t>(pa + off, pb + off, out + off, f);
                break;
            case 4:
                lerpInt<uint8_t>(pa + off, pb + off, out + off, f);
                break;
            case 5:
                lerpInt<uint16_t>(pa + off, pb + off, out + off, f);
                break;
            case 6:
                lerpInt<uint32_t>(pa + off, pb + off, out + off, f);
                break;
            case 7:
            case 8:
                lerpFloat<double>(pa + off, pb + off, out + off, f);
                break;
            default:
                lerpFloat<float>(pa + off, pb + off, out + off, f);
                break;
        }
        off += fieldSize(code);
    }
    return n;
}
