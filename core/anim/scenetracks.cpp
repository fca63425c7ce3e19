// Scene, filter and light tracks: Fog (17), GlobalEnv (18), Background
// (19) and Raytrace (20) on the scene node, LightColor (16) on lights, and
// the filter slots' PluginFilter (21).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/stateids.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ext/plug.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/view/lightpanel.h"

namespace {
// Reads scene, light and filter settings into keys and writes the keys, blended by time, back onto
// the nodes. animSceneTrackCreate fills one class record per frame type on first use, and the
// other functions are reached through its slots. The four scene types share sceneSetKey and
// sceneApply, which move a packed block of at most 10 bytes between render settings, scene node
// and key. Image names in that block are counted atoms, so scene and key each hold a reference of
// their own. Light keys also draw on values that animLightColorRemember has to store before a
// light is changed.
AnimTrackClass gClasses[kFrameTypeCount];
// One set for all lights: it describes whichever light animLightColorRemember was given last, and
// is zero until the first call.
uint8_t gLightColour[3] = {0, 0, 0};
float gLightIntensity = 0;

// With this bit of the animation options set, a key is made even where nothing changed, and also
// at time 0 on an empty segment.
constexpr uint16_t kRecordKey = 0x1;

// Keeps the low byte only: a state of 0x1FF comes back as 255.
uint8_t byteSv(int16_t i) {
    return static_cast<uint8_t>(svGet(i));
}

// The scene's values of a type as a key's data area.
void sceneValues(uint16_t type, SceneNode* s, uint8_t* d) {
    // sceneSetKey compares whole blocks with memcmp, so bytes that a type leaves unused must be
    // equal on both sides. Background has such a gap at byte 5.
    std::memset(d, 0, 10);
    switch (type) {
        case kFtFog:
            d[0] = s->fogEnable;
            std::memcpy(d + 1, s->fogColor, 3);
            std::memcpy(d + 4, &s->fogNear, 2);
            std::memcpy(d + 6, &s->fogFar, 2);
            std::memcpy(d + 8, &s->fogMax, 2);
            break;
        case kFtGlobalEnv:
            d[0] = s->envMovie;
            std::memcpy(d + 1, s->envColor, 3);
            std::memcpy(d + 4, &s->envName, 2);
            break;
        case kFtBackground:
            d[0] = s->bgMovie;
            std::memcpy(d + 1, s->bgColor, 4);
            std::memcpy(d + 6, &s->bgName, 2);
            break;
        default: {
            uint16_t sw = s->raytraceEnable;
            std::memcpy(d, &sw, 2);
            std::memcpy(d + 2, &s->rayThreshold, 2);
            break;
        }
    }
}
void setSceneAtom(AtomHandle* field, AtomHandle a) {
    // The early return matters for an equal handle: releasing first could drop the last reference
    // to the very atom that is to be kept.
    if (*field == a) return;
    atomRelease(*field);
    *field = atomAddRef(a);
}
// The reverse of sceneValues. Plain fields are overwritten, while image names go through
// setSceneAtom, so that the scene gives up its reference to the old atom and takes one to the new.
void putScene(uint16_t type, SceneNode* s, const uint8_t* d) {
    switch (type) {
        case kFtFog:
            s->fogEnable = d[0];
            std::memcpy(s->fogColor, d + 1, 3);
            std::memcpy(&s->fogNear, d + 4, 2);
            std::memcpy(&s->fogFar, d + 6, 2);
            std::memcpy(&s->fogMax, d + 8, 2);
            break;
        case kFtGlobalEnv: {
            s->envMovie = d[0];
            std::memcpy(s->envColor, d + 1, 3);
            AtomHandle a;
            std::memcpy(&a, d + 4, 2);
            setSceneAtom(&s->envName, a);
            break;
        }
        case kFtBackground: {
            s->bgMovie = d[0];
            std::memcpy(s->bgColor, d + 1, 4);
            AtomHandle a;
            std::memcpy(&a, d + 6, 2);
            setSceneAtom(&s->bgName, a);
            break;
        }
        default: {
            uint16_t sw;
            std::memcpy(&sw, d, 2);
            s->raytraceEnable = static_cast<uint8_t>(sw);
            std::memcpy(&s->rayThreshold, d + 2, 2);
            break;
        }
    }
}
// The values the render settings hold now.
void stateValues(uint16_t type, uint8_t* d) {
    // Uses the same layout as sceneValues, so either block can go to putScene, fillKey or the
    // comparison. Option bits become 0 or 1: render options of 0x82 give Fog and GlobalEnv a first
    // byte of 1 and Background one of 0.
    std::memset(d, 0, 10);
    const uint16_t sw = svGet(kStateRenderOptions);
    switch (type) {
        case kFtFog: {
            d[0] = (sw & 0x2) ? 1 : 0;
            d[1] = byteSv(413), d[2] = byteSv(414), d[3] = byteSv(415);
            uint16_t v[3] = {svGet(kStateFogNear), svGet(kStateFogFar), svGet(kStateFogMax)};
            std::memcpy(d + 4, v, 6);
            break;
        }
        case kFtGlobalEnv: {
            d[0] = (sw & 0x80) ? 1 : 0;
            d[1] = byteSv(420), d[2] = byteSv(421), d[3] = byteSv(422);
            uint16_t a = svGet(kStateGlobalEnvName);
            std::memcpy(d + 4, &a, 2);
            break;
        }
        case kFtBackground: {
            d[0] = (sw & 0x40) ? 1 : 0;
            // States 408 to 411 land in bytes 1 to 4; Background has a fourth colour byte where
            // Fog and GlobalEnv have three.
            for (int i = 0; i < 4; ++i) d[1 + i] = byteSv(static_cast<int16_t>(408 + i));
            uint16_t a = svGet(kStateBackgroundFilename);
            std::memcpy(d + 6, &a, 2);
            break;
        }
        default: {
            uint16_t on = (sw & 0x100) ? 1 : 0;
            std::memcpy(d, &on, 2);
            int16_t ks = static_cast<int16_t>(svGet(kStateRaytraceThreshold));
            std::memcpy(d + 2, &ks, 2);
            break;
        }
    }
}
// How many of the 10 bytes a type uses, and so how many are compared, stored in a key and loaded
// from it. The 4 at the end is for Raytrace.
int32_t lengthOf(uint16_t type) {
    return type == kFtFog ? 10 : type == kFtGlobalEnv ? 6 : type == kFtBackground ? 8 : 4;
}
// Offset of the image name's atom, or -1 for types without one. fillKey and sceneSetKey test the
// sign; imageTimeRange does not, and is installed only for the two types that have an image.
int32_t imageAt(uint16_t type) {
    return type == kFtGlobalEnv ? 4 : type == kFtBackground ? 6 : -1;
}
void fillKey(AnimFrame* k, uint16_t type, const uint8_t* d) {
    const int32_t at = imageAt(type);
    AtomHandle old = 0;
    // The key may already name an image. Its handle has to be read before the copy below
    // overwrites it, or its reference could no longer be released.
    if (at >= 0) std::memcpy(&old, frameData(k) + at, 2);
    std::memcpy(frameData(k), d, size_t(lengthOf(type)));
    if (at >= 0) {
        // The new reference is taken before the old one is dropped, which keeps the atom alive
        // when both are the same handle.
        AtomHandle a;
        std::memcpy(&a, d + at, 2);
        (void)atomAddRef(a);
        atomRelease(old);
    }
}

// Moves the render settings into the scene and then keys them. The scene takes the new values even
// when no key comes of it, as with an unchanged block or a change at time 0.
int32_t sceneSetKey(AnimTrack* t, void* obj, float time) {
    if (nodeGetClassId(obj) != kClassScene) return errBadInput;
    const uint16_t type = trackType(t);
    SceneNode* scene = static_cast<SceneNode*>(obj);
    uint8_t kept[10], now[10];
    sceneValues(type, scene, kept);
    const int32_t at = imageAt(type);
    AtomHandle keptAtom = 0;
    if (at >= 0) {
        std::memcpy(&keptAtom, kept + at, 2);
        (void)atomAddRef(keptAtom);  // the previous image stays named while we work
    }
    stateValues(type, now);
    putScene(type, scene, now);
    // Every return from here on goes through done, which drops the reference taken above. That
    // reference is needed because putScene has released the scene's hold on the old image, while
    // fillKey may still store it in the key at 0.
    auto done = [&](int32_t rc) {
        atomRelease(keptAtom);
        return rc;
    };
    const bool record = svGet(kStateAnimOptions) & kRecordKey;
    if (!record && std::memcmp(kept, now, size_t(lengthOf(type))) == 0) return done(0);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    // When no segment or key can be had, the image types return 0, while Fog and Raytrace return
    // errGeneric.
    const int32_t failure = at >= 0 ? 0 : errGeneric;
    if (!s) return done(failure);
    // On an empty segment a change at time 0 lives in the scene alone unless recording is on. At
    // any other time the former values become a key at 0: fogFar changed from 100 to 40 at time 3
    // gives keys of 100 at 0 and 40 at 3.
    if (!animSegFirstFrame(s)) {
        if (!record && time == 0) return done(0);
        if (time != 0) {
            AnimFrame* z = animSegAddFrame(s, 0, type);
            if (!z) return done(failure);
            fillKey(z, type, kept);
        }
    }
    AnimFrame* k = animSegAddFrame(s, time, type);
    if (!k) return done(failure);
    fillKey(k, type, now);
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return done(0);
}

// Works in double so that a falling value does not wrap, and cuts off the fraction: 200 toward 100
// at 0.25 gives 175, and 10 toward 13 at 0.5 gives 11.
uint8_t lerpByte(uint8_t a, uint8_t b, double s) {
    return static_cast<uint8_t>(static_cast<int32_t>(a + (double(b) - a) * s));
}
// Signed, and cut toward zero: -3 toward 0 at 0.5 is -1.5 and gives -1.
int16_t lerp16(int16_t a, int16_t b, double s) {
    return static_cast<int16_t>(a + (double(b) - a) * s);
}

// Segments with a key at or before the time are put onto the scene and drawn one after another, so
// the last of them prevails. Past its last key a segment holds that key's values.
int32_t sceneApply(AnimTrack* t, void* obj, float time) {
    if (nodeGetClassId(obj) != kClassScene) return 0;  // never another class's fields
    const uint16_t type = trackType(t);
    SceneNode* scene = static_cast<SceneNode*>(obj);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (time < 0) continue;
        AnimFrame* a = animSegFrameAtOrBefore(s, time);
        if (!a) continue;
        AnimFrame* b = keyNext(a);
        // Exactly on a key the stored values are used unblended. The next key must lie strictly
        // later, so no blend is asked for across an empty interval.
        const bool interp = a->time != time && b && b->time > a->time;
        const double sf = interp ? animFrameBlend(a, b, time) : 0;
        uint8_t d[10];
        // Whatever is not blended below comes from the earlier key, so the on-off byte and the
        // image name change only when the next key is reached.
        std::memcpy(d, frameData(a), size_t(lengthOf(type)));
        if (interp) {
            const uint8_t* pb = frameData(b);
            if (type == kFtFog) {
                for (int i = 1; i < 4; ++i) d[i] = lerpByte(d[i], pb[i], sf);
                for (int off = 4; off < 10; off += 2) {
                    int16_t x, y;
                    std::memcpy(&x, d + off, 2);
                    std::memcpy(&y, pb + off, 2);
                    int16_t r = lerp16(x, y, sf);
                    std::memcpy(d + off, &r, 2);
                }
            } else if (type == kFtGlobalEnv || type == kFtBackground) {
                // The counts differ because GlobalEnv keeps its atom handle at byte 4, where
                // Background has its fourth colour byte; blending a handle would name some other
                // atom.
                const int n = type == kFtGlobalEnv ? 3 : 4;
                for (int i = 1; i <= n; ++i) d[i] = lerpByte(d[i], pb[i], sf);
            } else {
                // For Raytrace the switch in bytes 0 and 1 is held, and only the threshold at byte
                // 2 is blended.
                int16_t x, y;
                std::memcpy(&x, d + 2, 2);
                std::memcpy(&y, pb + 2, 2);
                int16_t r = lerp16(x, y, sf);
                std::memcpy(d + 2, &r, 2);
            }
        }
        putScene(type, scene, d);
        (void)nodeDraw(scene, nullptr);
        s->localTime = time;
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Shared by all the classes made here. The key goes first, so that the marking works on the keys
// that remain.
int32_t sceneUnset(AnimTrack* t, void* obj, float time) {
    animTrackDeleteCurrentKey(t, obj, time);
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

void sceneMark(AnimTrack* t, void* obj, float time) {
    animTrackMarkKeysAnyObject(t, obj, time);
}

// Only the last key's image can open the end, since it is the one still in place when the keys run
// out. A movie on an earlier key has been replaced by then.
void imageTimeRange(AnimTrack* t, void* obj, float* range) {
    const uint16_t type = trackType(t);
    bool anyKey = false;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* a = animSegFirstFrame(s);
        AnimFrame* b = animSegLastFrame(s);
        if (!a) continue;
        anyKey = true;
        if (a->time < range[0]) range[0] = a->time;
        if (b->time > range[1]) range[1] = b->time;
        AtomHandle img;
        std::memcpy(&img, frameData(b) + imageAt(type), 2);
        if (img && (frameData(b)[0] & 1)) range[2] = 1.0f;
    }
    // Without any key nothing replaces the scene's own image, so that one is asked instead.
    if (!anyKey && nodeGetClassId(obj) == kClassScene) {
        SceneNode* sc = static_cast<SceneNode*>(obj);
        const bool movie = type == kFtBackground ? (sc->bgName && (sc->bgMovie & 1))
                                                 : (sc->envName && (sc->envMovie & 1));
        if (movie) range[2] = 1.0f;
    }
}

// LightColor.
int32_t lightSetKey(AnimTrack* t, void* obj, float time) {
    LightNode* l = static_cast<LightNode*>(obj);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    if (!animSegFirstFrame(s) && time == 0) return 0;
    AnimFrame* k = animSegAddFrame(s, time, kFtLightColor);
    if (!k) return errGeneric;
    std::memcpy(frameData(k), l->color, 3);
    std::memcpy(frameData(k) + 4, &l->intensity, 4);
    animTrackMarkKeysAtTime(t, obj, time);
    // This is the segment's first key and lies away from 0. If the remembered look differs from
    // the present one it becomes the key at 0, giving playback a start to blend from; if that key
    // cannot be added, the new one still stands.
    if (time != 0 && !keyPrev(k)) {
        const bool same =
            std::memcmp(gLightColour, l->color, 3) == 0 && gLightIntensity == l->intensity;
        if (!same) {
            AnimFrame* z = animSegAddFrame(s, 0, kFtLightColor);
            if (z) {
                std::memcpy(frameData(z), gLightColour, 3);
                std::memcpy(frameData(z) + 4, &gLightIntensity, 4);
            }
        }
    }
    s->localTime = time;
    return 0;
}
int32_t lightApply(AnimTrack* t, void* obj, float time) {
    if (!animAppliesTo(obj)) return 0;
    LightNode* l = static_cast<LightNode*>(obj);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (time < 0) continue;
        AnimFrame* a = animSegFrameAtOrBefore(s, time);
        if (!a) continue;
        AnimFrame* b = keyNext(a);
        float ia, ib;
        std::memcpy(&ia, frameData(a) + 4, 4);
        if (a->time != time && b && b->time > a->time) {
            const double sf = animFrameBlend(a, b, time);
            std::memcpy(&ib, frameData(b) + 4, 4);
            for (int i = 0; i < 3; ++i)
                l->color[i] = lerpByte(frameData(a)[i], frameData(b)[i], sf);
            // An intensity of 1 toward 3 at 0.25 gives 1.5.
            l->intensity = static_cast<float>(ia + (double(ib) - ia) * sf);
        } else {
            std::memcpy(l->color, frameData(a), 3);
            l->intensity = ia;
        }
        // The panel is loaded from the current object, so it needs renewing only when that is the
        // light just changed.
        if (obj == selGetCurrobj()) lightPanelFromCurrobj();
        s->localTime = time;
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// PluginFilter keys: 0-1 name atom, 2-7 mask, area and passes, 8-11 and
// 12-15 the colours with their reserved bytes, 16-19 block size, 24-25 the
// mask object's atom; the block itself lies at 32.
AtomHandle* keyAtom(AnimFrame* k, int32_t at) {
    return reinterpret_cast<AtomHandle*>(frameData(k) + at);
}
void** keyBlock(AnimFrame* k) {
    return reinterpret_cast<void**>(frameData(k) + 32);
}

// Stores the node's filter settings as a key. A key whose name atom is 0 stands for no filter;
// pluginApply empties the node's plugin name on reaching it.
int32_t pluginSetKey(AnimTrack* t, void* obj, float time) {
    if (nodeGetClassId(obj) != kClassFilterNode) return errBadInput;
    FilterNode* f = static_cast<FilterNode*>(obj);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    AnimFrame* k = s ? animSegAddFrame(s, time, kFtPluginFilter) : nullptr;
    if (!k) return -2;
    uint8_t* d = frameData(k);
    // A key that already named a filter is emptied first. Block and size are cleared together, so
    // that no size is left describing freed memory.
    if (*keyAtom(k, 0)) {
        atomRelease(*keyAtom(k, 0));
        *keyAtom(k, 0) = 0;
        memFree(*keyBlock(k));
        *keyBlock(k) = nullptr;
        std::memset(d + 16, 0, 4);
    }
    char none[12] = "";
    (void)resLoadString(kStrPlugNone, none, sizeof none);
    // Both an empty name and the resource text for none leave the key's name atom at 0.
    if (f->plugin[0] && std::strcmp(f->plugin, none) != 0) {
        *keyAtom(k, 0) = atomIntern(f->plugin);
        std::memcpy(d + 2, &f->maskKind, 2);
        std::memcpy(d + 4, &f->area, 2);
        std::memcpy(d + 6, &f->passes, 2);
        std::memcpy(d + 8, f->fore, 4);
        std::memcpy(d + 12, f->back, 4);
        // A key that is set again may still hold its former mask name, so that reference is
        // dropped before the handle is replaced.
        atomRelease(*keyAtom(k, 24));
        *keyAtom(k, 24) = f->maskObject[0] ? atomIntern(f->maskObject) : 0;
    }
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return 0;
}

// out must have room for kPlugNameMax + 1 bytes. A longer name is cut and terminated, and an atom
// without text gives an empty string.
void copyKeyName(char* out, AtomHandle a) {
    const char* text = atomGetString(a);
    std::snprintf(out, kPlugNameMax + 1, "%s", text ? text : "");
}

int32_t pluginApply(AnimTrack* t, void* obj, float time) {
    if (nodeGetClassId(obj) != kClassFilterNode) return 0;
    FilterNode* f = static_cast<FilterNode*>(obj);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (time < 0) continue;
        AnimFrame* a = animSegFrameAtOrBefore(s, time);
        if (!a) continue;
        const uint8_t* pa = frameData(a);
        const AtomHandle name = *keyAtom(a, 0);
        // A filter that plugFindByName does not know is treated like no filter: the node's plugin
        // name is emptied.
        if (name && plugFindByName(atomGetString(name))) {
            copyKeyName(f->plugin, name);
            std::memcpy(&f->maskKind, pa + 2, 2);
            std::memcpy(&f->area, pa + 4, 2);
            std::memcpy(&f->passes, pa + 6, 2);
            copyKeyName(f->maskObject, *keyAtom(a, 24));
            AnimFrame* b = keyNext(a);
            // Colours blend only between two keys of the same filter, told by equal atom handles.
            // Mask, area and passes come from the earlier key in either case.
            if (a->time != time && b && b->time > a->time && *keyAtom(b, 0) == name) {
                const double sf = animFrameBlend(a, b, time);
                const uint8_t* pb = frameData(b);
                for (int i = 0; i < 3; ++i) {
                    // The reserved fourth byte is not blended and stays as the node has it; the
                    // unblended branch copies all four.
                    f->fore[i] = lerpByte(pa[8 + i], pb[8 + i], sf);
                    f->back[i] = lerpByte(pa[12 + i], pb[12 + i], sf);
                }
            } else {
                std::memcpy(f->fore, pa + 8, 4);
                std::memcpy(f->back, pa + 12, 4);
            }
        } else {
            f->plugin[0] = 0;
        }
        plugFilterNodeToState(f);
        s->localTime = time;
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

int32_t segDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}
}  // namespace

// type indexes gClasses directly and must be below kFrameTypeCount; animTrackConstruct passes only
// LightColor to PluginFilter. What is neither PluginFilter nor LightColor gets the scene
// functions, which tell their four types apart by trackType.
int32_t animSceneTrackCreate(uint16_t type, AnimTrack** out) {
    AnimTrackClass* c = &gClasses[type];
    if (!c->base.classId) {
        animTrackClassInit(c, type);
        c->duplicate = segDup;
        if (type == kFtPluginFilter) {
            c->setKey = pluginSetKey;
            c->apply = pluginApply;
            c->unsetKey = sceneUnset;
            c->markKeysAtTime = sceneMark;
        } else if (type == kFtLightColor) {
            c->setKey = lightSetKey;
            c->apply = lightApply;
            c->unsetKey = sceneUnset;
        } else {
            c->setKey = sceneSetKey;
            c->apply = sceneApply;
            c->unsetKey = sceneUnset;
            c->markKeysAtTime = sceneMark;
            // Fog and Raytrace must not get this function: imageAt gives -1 for them, and the read
            // would start before the key's data.
            if (type == kFtGlobalEnv || type == kFtBackground) c->timeRange = imageTimeRange;
        }
    }
    return animTrackNew(out, c, sizeof(AnimTrack));
}

// Returns 1 as soon as one key, whatever its time, names the filter the node holds now. Keys that
// stand for no filter never match.
int32_t animPluginFilterKeyed(void* filterNode) {
    FilterNode* f = static_cast<FilterNode*>(filterNode);
    AnimTrack* t = f ? animFindTrack(f, kFtPluginFilter) : nullptr;
    if (!t) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
            const char* text = atomGetString(*keyAtom(k, 0));
            if (*keyAtom(k, 0) && text && std::strcmp(text, f->plugin) == 0) return 1;
        }
    return 0;
}

// To be called before the light is changed: lightSetKey later takes these values as the light's
// former look.
void animLightColorRemember(void* light) {
    LightNode* l = static_cast<LightNode*>(light);
    std::memcpy(gLightColour, l->color, 3);
    gLightIntensity = l->intensity;
}
