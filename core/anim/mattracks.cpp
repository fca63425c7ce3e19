// Material tracks: Color (9), Surface (10), Bump (11), Texture (12),
// ProcTexture (13), Environment (14) and AutoFacetAngle (15). They read and
// write the material only through its property codes. Recording compares
// the material with a clone kept from before the edit began, which is how
// a first key at frame 0 gets the material's earlier state.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"

namespace {
// Holds a copy of the material as it was before the edit, or null when none is kept. One slot
// serves all the material tracks. The clone is owned here, and animMaterialKeyEnd deletes it.
MaterialNode* gClone = nullptr;
// Indexed by type minus kFtColor, so Environment (14) uses entry 5. An entry stays zeroed until
// animMatTrackCreate first needs it.
AnimTrackClass gClasses[16];

constexpr uint16_t kRecordKey = 0x1;

MaterialNode* mat(void* obj) {
    return static_cast<MaterialNode*>(obj);
}
uint16_t* u16at(AnimFrame* k, int off) {
    return reinterpret_cast<uint16_t*>(frameData(k) + off);
}
float* flat(AnimFrame* k, int off) {
    return reinterpret_cast<float*>(frameData(k) + off);
}
// Atom 0 stands for no map, and a null or empty name both give it. The atom already in the slot is
// released first, since overwriting it would lose the reference.
void setAtom(AnimFrame* k, int off, const char* name) {
    atomRelease(*u16at(k, off));
    *u16at(k, off) = name && *name ? atomIntern(name) : 0;
}

// Compares just the properties that a track of this type records; each code list ends with 0.
// Without a clone there is nothing to compare with, so the material counts as changed.
bool unchanged(uint16_t type, MaterialNode* m, MaterialNode* c) {
    if (!c) return false;
    switch (type) {
        case kFtColor:
            return matFieldsEqual(m, c, 2, 0) == 1;
        case kFtSurface:
            return matFieldsEqual(m, c, 3, 5, 0) == 1;
        case kFtBump:
            return matFieldsEqual(m, c, 12, 9, 0) == 1;
        case kFtTexture:
            return matFieldsEqual(m, c, 10, 7, 0) == 1;
        case kFtEnvironment:
            return matFieldsEqual(m, c, 11, 8, 0) == 1;
        case kFtAutoFacet:
            return matFieldsEqual(m, c, 13, 0) == 1;
        // Procedural textures compare the kind first, then the parameter block of that kind under
        // code 13 + kind (kind 2 uses 15). Kinds outside 1 to 3 have no block here, so an equal
        // kind is enough.
        default: {
            if (matFieldsEqual(m, c, 6, 0) != 1) return false;
            int32_t kind = 0;
            (void)matGetProp(m, 6, &kind, 0);
            if (kind < 1 || kind > 3) return true;
            return matFieldsEqual(m, c, 13 + kind, 0) == 1;
        }
    }
}

// Writes the material's state into the key's data in the byte layout that matApply and
// mapTimeRange read back. Bump and texture keys hold the atom at 0, the placement floats from 4
// and the flags at 24; environment keys hold the atom at 0 and the flags at 2.
void fill(uint16_t type, AnimFrame* k, MaterialNode* m) {
    const char* name = nullptr;
    MatPlacement pl = {};
    switch (type) {
        case kFtColor:
            (void)matGetProp(m, 2, frameData(k), 0);
            break;
        case kFtSurface:
            (void)matGetProp(m, 3, flat(k, 0), 5, flat(k, 12), 0);
            break;
        case kFtBump:
        case kFtTexture:
            (void)matGetProp(m, type == kFtBump ? 9 : 7, &name, type == kFtBump ? 12 : 10, &pl, 0);
            setAtom(k, 0, name);
            flat(k, 4)[0] = pl.offsetU, flat(k, 4)[1] = pl.offsetV;
            flat(k, 4)[2] = pl.repeatU, flat(k, 4)[3] = pl.repeatV;
            if (type == kFtBump) flat(k, 4)[4] = pl.extra;
            *u16at(k, 24) = pl.flags;
            break;
        case kFtEnvironment: {
            uint16_t flags = 0;
            (void)matGetProp(m, 8, &name, 11, &flags, 0);
            setAtom(k, 0, name);
            *u16at(k, 2) = flags;
            break;
        }
        case kFtAutoFacet:
            (void)matGetProp(m, 13, frameData(k), 0);
            break;
        default: {
            int32_t kind = 0;
            (void)matGetProp(m, 6, &kind, 0);
            *u16at(k, 0) = static_cast<uint16_t>(kind == 4 ? 0 : kind);
            if (kind >= 1 && kind <= 3) (void)matGetProp(m, 13 + kind, frameData(k) + 4, 0);
            break;
        }
    }
}

// Records the material's state at the given time. Without kRecordKey it does nothing when the
// track's properties match the clone, and returns 0 as for success.
int32_t matSetKey(AnimTrack* t, void* obj, float time) {
    const uint16_t type = trackType(t);
    const bool record = svGet(kStateAnimOptions) & kRecordKey;
    if (!record && unchanged(type, mat(obj), gClone)) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    if (!animSegFirstFrame(s)) {
        // An empty segment takes no key at frame 0 unless kRecordKey is set. The earlier state is
        // not lost, because the first later key puts it there.
        if (!record && time == 0) return 0;
        // A first key away from frame 0 makes two keys. If it is set at 30, frame 0 receives the
        // clone's state and frame 30 the current one, so there is something to blend from. With no
        // clone, both receive the current state.
        if (time != 0) {
            AnimFrame* z = animSegAddFrame(s, 0, type);
            if (!z) return errGeneric;
            fill(type, z, gClone ? gClone : mat(obj));
        }
    }
    AnimFrame* k = animSegAddFrame(s, time, type);
    if (!k) return errGeneric;
    fill(type, k, mat(obj));
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return 0;
}

int32_t matUnset(AnimTrack* t, void* obj, float time) {
    animTrackDeleteCurrentKey(t, obj, time);
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// The difference is taken in double, so a falling channel gives a negative step and not a wrapped
// byte. The result is cut, not rounded: 10 to 13 at 0.5 is 11.5 and gives 11.
uint8_t lerpByte(uint8_t a, uint8_t b, double s) {
    return static_cast<uint8_t>(static_cast<int32_t>(a + (double(b) - a) * s));
}
float lerp(float a, float b, double s) {
    return static_cast<float>(a + (double(b) - a) * s);
}
void lerpColours(const uint8_t* a, const uint8_t* b, uint8_t* out, int n, double s) {
    for (int i = 0; i < n; ++i) out[i] = lerpByte(a[i], b[i], s);
}
void lerpFloats(const float* a, const float* b, float* out, int n, double s) {
    for (int i = 0; i < n; ++i) out[i] = lerp(a[i], b[i], s);
}
// Gives the frame of a map counted from its key, to the nearest whole frame: a key at 10 seen at
// 14.6 gives 5. The result is -1 when the key has no map or its flag 4 is clear.
float movieFrame(AnimFrame* a, float time, uint16_t flags) {
    if (!*u16at(a, 0) || !(flags & 4)) return -1.0f;
    return std::trunc(time - a->time + 0.5f);
}

void applyProc(MaterialNode* m, AnimFrame* a, AnimFrame* b, double s) {
    const uint16_t kind = *u16at(a, 0);
    // Parameter blocks of different kinds have different layouts and cannot be blended, so the
    // earlier key is held until the next one is reached.
    if (b && *u16at(b, 0) != kind) b = nullptr;
    uint8_t block[56];
    // The block starts as a copy of the earlier key, so bytes that the blends below leave out,
    // such as 10 and 11 of kind 2, keep that key's values.
    std::memcpy(block, frameData(a) + 4, sizeof block);
    if (b) {
        const uint8_t* pa = frameData(a) + 4;
        const uint8_t* pb = frameData(b) + 4;
        auto F = [&](int off, int n) {
            lerpFloats(reinterpret_cast<const float*>(pa + off),
                       reinterpret_cast<const float*>(pb + off),
                       reinterpret_cast<float*>(block + off), n, s);
        };
        if (kind == 1) {
            lerpColours(pa, pb, block, 16, s);
            F(16, 8);
        } else if (kind == 2) {
            lerpColours(pa, pb, block, 8, s);
            int16_t ta, tb;
            std::memcpy(&ta, pa + 8, 2);
            std::memcpy(&tb, pb + 8, 2);
            int16_t tt = static_cast<int16_t>(ta + (double(tb) - ta) * s);
            std::memcpy(block + 8, &tt, 2);
            F(12, 1);
            F(20, 3);
        } else if (kind == 3) {
            lerpColours(pa, pb, block, 8, s);
            F(8, 7);
            F(40, 3);
        }
    }
    // Codes 14 to 16 take the block by address, while code 6 takes the kind itself as an integer.
    if (kind >= 1 && kind <= 3) (void)matSetProp(m, 13 + kind, block, 0);
    (void)matSetProp(m, 6, static_cast<int32_t>(kind == 4 ? 0 : kind), 0);
}

// Applies each segment's state at the given time through the property codes. Names, flags and the
// procedural kind come from the key at or before that time; numbers and colours are blended
// towards the next key.
int32_t matApply(AnimTrack* t, void* obj, float time) {
    if (!animAppliesTo(obj)) return 0;
    MaterialNode* m = mat(obj);
    const uint16_t type = trackType(t);
    bool any = false;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (time < 0) continue;
        AnimFrame* a = animSegFrameAtOrBefore(s, time);
        if (!a) continue;
        any = true;
        AnimFrame* b = keyNext(a);
        // Blending needs a later key and a time strictly after the current one. Exactly on a key,
        // its own values are used unblended.
        bool interp = a->time != time && b && b->time > a->time;
        // When the next key has no map, the placement is held and does not drift towards the
        // values of an empty key.
        if ((type == kFtBump || type == kFtTexture) && interp && !*u16at(b, 0)) interp = false;
        if (!interp) b = nullptr;
        // From here on b is null whenever the key is held, and each case tests b before it blends.
        const double sf = b ? animFrameBlend(a, b, time) : 0;
        switch (type) {
            case kFtColor: {
                uint8_t c[4];
                std::memcpy(c, frameData(a), 4);
                if (b) lerpColours(frameData(a), frameData(b), c, 4, sf);
                (void)matSetProp(m, 2, c, 0);
                break;
            }
            case kFtSurface: {
                float v[4];
                std::memcpy(v, flat(a, 0), 16);
                if (b) lerpFloats(flat(a, 0), flat(b, 0), v, 4, sf);
                (void)matSetProp(m, 3, v, 0);
                (void)matSetProp(m, 5, &v[3], 0);
                break;
            }
            case kFtBump:
            case kFtTexture: {
                float frame = movieFrame(a, time, *u16at(a, 24));
                const char* name = *u16at(a, 0) ? atomGetString(*u16at(a, 0)) : nullptr;
                if (type == kFtBump)
                    (void)matSetProp(m, 9, &name, 19, &frame, 0);
                else
                    (void)matSetProp(m, 17, &frame, 7, &name, 0);
                float v[5];
                std::memcpy(v, flat(a, 4), 20);
                if (b) lerpFloats(flat(a, 4), flat(b, 4), v, 5, sf);
                MatPlacement pl = {v[0], v[1], v[2], v[3], v[4], *u16at(a, 24)};
                (void)matSetProp(m, type == kFtBump ? 12 : 10, &pl, 0);
                break;
            }
            case kFtProcTexture:
                applyProc(m, a, b, sf);
                break;
            case kFtEnvironment: {
                float frame = movieFrame(a, time, *u16at(a, 2));
                const char* name = *u16at(a, 0) ? atomGetString(*u16at(a, 0)) : nullptr;
                uint8_t flags = static_cast<uint8_t>(*u16at(a, 2));
                (void)matSetProp(m, 8, &name, 18, &frame, 11, &flags, 0);
                break;
            }
            case kFtAutoFacet: {
                int32_t va, vb;
                std::memcpy(&va, frameData(a), 4);
                int32_t v = va;
                if (b) {
                    std::memcpy(&vb, frameData(b), 4);
                    // The integer result is cut towards zero: 10 to 15 at 0.25 is 11.25 and gives
                    // 11. Code 13 takes the value itself, not an address.
                    v = static_cast<int32_t>(va + (double(vb) - va) * sf);
                }
                (void)matSetProp(m, 13, v, 0);
                break;
            }
            default:
                break;
        }
        s->localTime = time;
    }
    // No segment had a key at or before this time, so the material's own flags decide. With flag 4
    // set, the map's frame follows the track time directly, counted from 0 and not from a key.
    if (!any && (type == kFtBump || type == kFtTexture || type == kFtEnvironment)) {
        MatPlacement pl = {};
        uint16_t flags = 0;
        if (type == kFtEnvironment) {
            (void)matGetProp(m, 11, &flags, 0);
        } else {
            (void)matGetProp(m, type == kFtBump ? 12 : 10, &pl, 0);
            flags = pl.flags;
        }
        if (flags & 4) {
            float frame = time;
            (void)matSetProp(m, type == kFtBump ? 19 : type == kFtTexture ? 17 : 18, &frame, 0);
        }
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Tracks of materials other than the one being edited are left unmarked.
void matMark(AnimTrack* t, void* obj, float time) {
    if (obj != matEditedGet()) return;
    animTrackMarkKeysAnyObject(t, obj, time);
}

// Widens the caller's range to cover the keys of all segments, so range[0] and range[1] must hold
// valid bounds on entry. range[2] is set to 1 or left as it was.
void mapTimeRange(AnimTrack* t, void* obj, float* range) {
    bool anyKey = false;
    const uint16_t type = trackType(t);
    const int flagsAt = type == kFtEnvironment ? 2 : 24;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* a = animSegFirstFrame(s);
        AnimFrame* b = animSegLastFrame(s);
        if (!a) continue;
        anyKey = true;
        if (a->time < range[0]) range[0] = a->time;
        if (b->time > range[1]) range[1] = b->time;
        // Both bits of the mask must be set, and the last key of the segment decides.
        if ((*u16at(b, flagsAt) & 6) == 6) range[2] = 1.0f;
    }
    // With no keys at all the material's own flags are tested, and the two bounds stay untouched.
    if (!anyKey) {
        MatPlacement pl = {};
        uint16_t flags = 0;
        if (type == kFtEnvironment) {
            (void)matGetProp(mat(obj), 11, &flags, 0);
        } else {
            (void)matGetProp(mat(obj), type == kFtBump ? 12 : 10, &pl, 0);
            flags = pl.flags;
        }
        if ((flags & 6) == 6) range[2] = 1.0f;
    }
}

int32_t segDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}
}  // namespace

// The type must lie from kFtColor to kFtColor + 15, as it indexes gClasses unchecked. The class is
// set up once and then shared by later tracks of that type.
int32_t animMatTrackCreate(uint16_t type, AnimTrack** out) {
    AnimTrackClass* c = &gClasses[type - kFtColor];
    if (!c->base.classId) {
        animTrackClassInit(c, type);
        c->duplicate = segDup;
        c->setKey = matSetKey;
        c->unsetKey = matUnset;
        c->apply = matApply;
        c->markKeysAtTime = matMark;
        if (type == kFtBump || type == kFtTexture || type == kFtEnvironment)
            c->timeRange = mapTimeRange;
    }
    return animTrackNew(out, c, sizeof(AnimTrack));
}

// Does nothing while a clone is held, so repeated calls during one edit keep the earliest state.
void animMaterialKeyBegin(void* material) {
    if (!gClone && material) gClone = matClone(mat(material));
}
// Replaces the clone unconditionally. The returned pointer is still owned here and is valid until
// the next restart or end; it is null for a null material.
void* animMaterialKeyRestart(void* material) {
    animMaterialKeyEnd();
    if (material) gClone = matClone(mat(material));
    return gClone;
}
void animMaterialKeyEnd() {
    // Clearing the pointer lets animMaterialKeyBegin clone again and makes a second call harmless.
    if (gClone) (void)nodeDeleteTree(gClone);
    gClone = nullptr;
}
int32_t animMaterialChanged(void* material, void* previous, int32_t frameType) {
    const bool autoKey = svGet(kStateAnimOptions) & 0x8;
    // The previous state must be the clone before animAutoKey runs, because matSetKey compares
    // with it and takes the key for frame 0 from it.
    if (previous && autoKey) (void)animMaterialKeyRestart(previous);
    if (animAutoKey(material, frameType) < 0) return errGeneric;
    // The state just handled becomes the new base, so the next change is measured from here. After
    // a failed auto key this step is skipped.
    if (material && autoKey) (void)animMaterialKeyRestart(material);
    return 0;
}
