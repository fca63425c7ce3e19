// Scene node, scene store and settings root; see scene.h. The environment
// values are kept in the units of the file's fixed point (colour bytes,
// tenths, hundredths) and converted at the chunk boundary.
#include "core/base/stateids.h"
#include "core/scene/nodes/scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/ext/plug.h"
#include "core/view/sceneview.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/material/texfind.h"
#include "core/scene/material/texreg.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/sound.h"

// Creates the scene node and its side store, reads and writes them as chunks, and publishes the
// scene's environment to the global state variables. Reading fills the node first; sceneDraw then
// copies the node to the states, which a load does just for the live scene. Most render options
// live in the states themselves, so renderOptRead parks them in this struct while its scene is not
// live, and sceneApplyPendingOptions moves them over later. Atoms are counted references
// throughout, and the texts here own one each. The settings root is a separate single node.
struct PendingRenderOptions {
    int16_t values[19];
    AtomHandle texts[4];
};

namespace {
// Used by composeSelected to step from a display link to the rectangle it hangs under.
constexpr uint16_t kClassUrlMatRectLink = 16;
// Filled from outside through sceneLiveHolder; sceneDestroy clears it when the live scene goes.
void* gLiveScene = nullptr;
void* gSettingsRoot = nullptr;
NodeClassRecord gSceneClass = {};
NodeClassRecord gStoreClass = {};
NodeClassRecord gSettingsClass = {};

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}
// A value read that is no number (NaN) leaves its field as it was: the
// new scene's default.
uint8_t toByte(double v, uint8_t keep) {
    if (std::isnan(v)) return keep;
    double r = std::floor(v * 255.0 + 0.5);
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}
// Scales, rounds and clamps: 50.0 at scale 10 becomes 500. The range reaches down to -32768 so
// that the signed rayThreshold survives: -0.5 at scale 100 becomes 65486, which the caller's cast
// turns back into -50.
uint16_t toFixed(double v, double scale, uint16_t keep) {
    if (std::isnan(v)) return keep;
    double r = std::floor(v * scale + 0.5);
    // The step through int32_t is needed, since converting a negative double straight to an
    // unsigned type is undefined.
    return static_cast<uint16_t>(
        static_cast<int32_t>(r < -32768 ? -32768 : (r > 65535 ? 65535 : r)));
}

// The result is either a real pointer or a small number cast to one, depending on the code, so a
// caller must know which before using it.
void* sceneAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
        case kAspectPickTarget:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectName:
            return &nodeHeader(obj)->name;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{48});
        default:
            return nullptr;
    }
}

void* bareAspect(void* obj, int16_t code) {
    (void)obj;
    return code == kAspectKind ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
}

int32_t sceneDestroy(void* obj) {
    SceneNode* s = static_cast<SceneNode*>(obj);
    atomRelease(s->envName);
    atomRelease(s->bgName);
    s->envName = s->bgName = 0;
    memFreeAndClear(&s->selectedPath);
    memFreeAndClear(&s->pendingOptions);
    // The store hangs on this pointer and not in the child list, so it has to be deleted here.
    if (s->sceneStore) (void)nodeDeleteAndClear(&s->sceneStore);
    lightChainRelease(s);
    // Must happen before the node is gone, or sceneGetCurrent would hand out a dead pointer.
    if (gLiveScene == obj) gLiveScene = nullptr;
    return nodeDestroyDefault(obj);
}

// Next free number over the scene's children and the store's together.
int32_t nextFreeBoth(SceneNode* s, NodeNameRef* ref) {
    if (ref->second) return 0;
    const char* want = ref->text ? ref->text : "";
    void* clash = nullptr;
    // Tracks the highest number in use under the wanted name. With numbers 0, 1 and 4 taken,
    // asking for 1 gives 5, while asking for 3 finds no clash and stays 3.
    int32_t highest = -1;
    void* lists[2] = {s, s->sceneStore};
    for (void* parent : lists) {
        if (!parent) continue;
        for (void* c = nodeFirstSubobject(parent); c; c = nodeNextSubobject(c)) {
            NodeNameRef n = {};
            if (nodeNameOp(c, kNameOpGet, &n) < 0 || n.second) continue;
            if (std::strcmp(n.text ? n.text : "", want) != 0) continue;
            if (n.number > highest) highest = n.number;
            if (n.number == ref->number && !clash) clash = c;
        }
    }
    if (!clash) return 0;
    ref->number = static_cast<uint16_t>(highest + 1);
    ref->node = clash;
    // 1 tells that the number was changed, and ref->node then names the first node that held the
    // wanted one.
    return 1;
}

int32_t sceneNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    SceneNode* s = static_cast<SceneNode*>(obj);
    if (op == kNameOpNextFree) return nextFreeBoth(s, ref);
    // The scene's children are searched before the store. A name shared by both would hide the
    // stored object, which is why nextFreeBoth numbers over the two lists together.
    if (op == kNameOpFindChild) {
        if (nodeNameOpDefault(obj, op, ref) == 0) return 0;
        if (s->sceneStore && nodeNameOpDefault(s->sceneStore, op, ref) == 0) return 0;
        return errNotFound;
    }
    return nodeNameOpDefault(obj, op, ref);
}

// Duplicating a store gives a new empty one; its contents are not copied.
int32_t storeDuplicate(void* obj, void** out) {
    (void)obj;
    return sceneStoreCreate(out);
}

// A non-zero class id marks a record as filled, so the creators can call this each time.
void ensureClasses() {
    if (!gSceneClass.base.classId) {
        gSceneClass.base.size = sizeof(NodeClassRecord);
        nodeClassInit(&gSceneClass, kClassScene);
        gSceneClass.base.destroy = sceneDestroy;
        gSceneClass.base.aspect = sceneAspect;
        gSceneClass.base.nameOp = sceneNameOp;
        gSceneClass.base.serialize = sceneSerialize;
        gSceneClass.draw = sceneDraw;
    }
    if (!gStoreClass.base.classId) {
        nodeClassInit(&gStoreClass, kClassSceneStore);
        gStoreClass.base.aspect = bareAspect;
        gStoreClass.base.duplicate = storeDuplicate;
    }
    if (!gSettingsClass.base.classId) {
        nodeClassInit(&gSettingsClass, kClassSettingsRoot);
        gSettingsClass.base.aspect = bareAspect;
    }
}

int32_t newSceneNode(SceneNode** out) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gSceneClass, sizeof(SceneNode));
    if (rc < 0) return rc;
    SceneNode* s = *out;
    s->head.flags |= kNodeSceneBoundary;
    rc = sceneStoreCreate(&s->sceneStore);
    // No scene is handed out without a store: the half-built node is deleted and the output
    // nulled.
    if (rc < 0) {
        (void)nodeDeleteTree(s);
        *out = nullptr;
        return rc;
    }
    return 0;
}

// Values are in stored units: fogNear 1 is 0.1, fogFar 500 is 50.0, fogMax 100 is 1.0 and
// rayThreshold 30 is 0.3. A renderAA of 1 is the value sceneDraw treats as off.
void setDefaults(SceneNode* s) {
    for (int i = 0; i < 3; ++i) s->fogColor[i] = s->bgColor[i] = 128;
    s->bgColor[3] = 0;
    s->fogNear = 1;
    s->fogFar = 500;
    s->fogMax = 100;
    s->rayThreshold = 30;
    s->renderAA = 1;
    s->rayDepthLimit = 20;
    s->maxRayDepth = 10;
}

// "\nSelected %s": the current object's path below the scene.
int32_t composeSelected(SceneNode* s, char* out, int32_t size) {
    out[0] = 0;
    void* cur = selGetCurrobj();
    // A display link stands in for its material rectangle, so the path names the rectangle.
    if (cur && nodeGetClassId(cur) == kClassUrlMatRectLink) cur = nodeGetParentRaw(cur);
    if (!cur || !nodeTreeContains(s, cur) || cur == s) return 0;
    int32_t n = nodeGetPathName(s, cur, out, size);
    // A path that cannot be built counts as no selection, so saving the scene goes on.
    if (n < 0) out[0] = 0;
    return 0;
}

// A name text field of the environment block: "%d%s movie %d".
int32_t writeEnvName(ChunkFile* f, const char* label, AtomHandle name, uint8_t movie) {
    const char* t = name ? atomGetString(name) : nullptr;
    if (!t || !*t) t = "(None)";
    return chunkPrintf(f, "\n%s name %d%s movie %d", label, static_cast<int>(std::strlen(t)), t,
                       movie & 1);
}

// Reads "\n<label> name " then either the counted form or one word.
int32_t readEnvName(ChunkFile* f, const char* label, int32_t counted, AtomHandle* name,
                    uint8_t* movie) {
    char pattern[48];
    char buf[260];
    std::snprintf(pattern, sizeof pattern, "\n%s name ", label);
    if (strmScanf(f->stream, pattern) < 0) return errRead;
    // The counted form came with version 5; earlier chunks hold one word without a movie flag,
    // which is then set to 0.
    if (counted) {
        int32_t len = 0;
        if (strmScanf(f->stream, "%d", &len) != 1) return errRead;
        // 259 characters and the closing zero fill buf exactly.
        if (len < 0 || len > 259) return errRead;
        if (strmRead(f->stream, buf, len) < 0) return errRead;
        buf[len] = 0;
        int32_t mv = 0;
        if (strmScanf(f->stream, " movie %d", &mv) != 1) return errRead;
        *movie = static_cast<uint8_t>(mv & 1);
    } else {
        if (strmScanf(f->stream, "%250s", buf) != 1) return errRead;
        *movie = 0;
    }
    // The old name is let go after the whole field has been read, so an error above leaves it in
    // place.
    atomRelease(*name);
    *name = std::strcmp(buf, "(None)") == 0 ? 0 : atomIntern(buf);
    return 0;
}

// In binary form an empty string stands for no name in both directions; "(None)" belongs to the
// text form.
int32_t ioBinName(ChunkFile* f, AtomHandle* name) {
    if (writing(f)) {
        const char* t = *name ? atomGetString(*name) : "";
        return strmWriteCountedString(f->stream, t ? t : "");
    }
    char buf[256];
    int32_t rc = strmReadCountedString(f->stream, buf, sizeof buf);
    if (rc < 0) return rc;
    atomRelease(*name);
    *name = buf[0] ? atomIntern(buf) : 0;
    return 0;
}

int32_t ioFloats(ChunkFile* f, float* v, int32_t n) {
    return writing(f) ? strmWrite32(f->stream, v, n) : strmRead32(f->stream, v, n);
}

// One routine serves both directions, so the order of fields cannot drift apart. The locals are
// loaded from the node first; a read overwrites those that its version holds, and the rest go back
// unchanged.
int32_t envBinary(SceneNode* s, ChunkFile* f) {
    // Major and minor fold into one number: 0.5 gives 5 and 1.2 would give 102.
    const int32_t version = f->major * 100 + f->minor;
    const bool newer = writing(f) || version >= 5;
    float bg[4], env[3], fog[5], mk[2];
    for (int i = 0; i < 4; ++i) bg[i] = float(s->bgColor[i] / 255.0);
    for (int i = 0; i < 3; ++i) env[i] = float(s->envColor[i] / 255.0);
    for (int i = 0; i < 3; ++i) fog[i] = float(s->fogColor[i] / 255.0);
    fog[3] = float(s->fogNear / 10.0);
    fog[4] = float(s->fogFar / 10.0);
    mk[0] = float(s->fogMax / 100.0);
    mk[1] = float(s->rayThreshold / 100.0);
    // The file holds these flags as 16-bit words while the node has bytes, hence the copies.
    uint16_t bgMovie = s->bgMovie, envMovie = s->envMovie;
    int32_t fogOn = s->fogEnable;
    int32_t rc = ioFloats(f, bg, 4);
    if (rc >= 0) rc = ioBinName(f, &s->bgName);
    if (rc >= 0 && newer)
        rc = writing(f) ? strmWrite16(f->stream, &bgMovie, 1) : strmRead16(f->stream, &bgMovie, 1);
    if (rc >= 0) rc = ioFloats(f, env, 3);
    if (rc >= 0) rc = ioBinName(f, &s->envName);
    if (rc >= 0 && newer)
        rc =
            writing(f) ? strmWrite16(f->stream, &envMovie, 1) : strmRead16(f->stream, &envMovie, 1);
    if (rc >= 0)
        rc = writing(f) ? strmWrite32(f->stream, &fogOn, 1) : strmRead32(f->stream, &fogOn, 1);
    if (rc >= 0) rc = ioFloats(f, fog, 5);
    if (rc >= 0 && (writing(f) || version >= 3)) rc = ioFloats(f, mk, 2);
    // Numbers reach the node after the complete block was read, so a failed read leaves them
    // alone. The names are the exception, as ioBinName replaces them at once.
    if (rc < 0 || writing(f)) return rc;
    for (int i = 0; i < 4; ++i) s->bgColor[i] = toByte(bg[i], s->bgColor[i]);
    for (int i = 0; i < 3; ++i) s->envColor[i] = toByte(env[i], s->envColor[i]);
    for (int i = 0; i < 3; ++i) s->fogColor[i] = toByte(fog[i], s->fogColor[i]);
    s->fogNear = toFixed(fog[3], 10, s->fogNear);
    s->fogFar = toFixed(fog[4], 10, s->fogFar);
    s->bgMovie = static_cast<uint8_t>(bgMovie & 1);
    s->envMovie = static_cast<uint8_t>(envMovie & 1);
    s->fogEnable = static_cast<uint8_t>(fogOn & 1);
    if (version >= 3) {
        s->fogMax = toFixed(mk[0], 100, s->fogMax);
        s->rayThreshold =
            static_cast<int16_t>(toFixed(mk[1], 100, static_cast<uint16_t>(s->rayThreshold)));
    }
    return 0;
}

// Sets or clears bits of a state variable with the raw store.
void svBits(int16_t index, uint16_t bits, bool on) {
    uint16_t v = svGet(index);
    (void)svSet(index, on ? (v | bits) : (v & ~bits));
}

// Stores an atom in a state variable: one more reference, the old one let go.
void svAtom(int16_t index, AtomHandle h) {
    AtomHandle old = svGet(index);
    (void)svSet(index, atomAddRef(h));
    atomRelease(old);
}

// Runs parallel to kOptText, and this order is also the order in the file. Slot 0 is a
// placeholder: that value is the node's raytraceEnable, so the loops over the states start at 1.
constexpr int16_t kOptStates[19] = {0,   438, 439, 440, 441, 442, 443, 49,  446, 444,
                                    449, 145, 146, 147, 458, 456, 423, 430, 432};
// The same strings serve as print and scan formats, so a change to one alters writing and reading
// together.
constexpr const char* kOptText[19] = {"\nRaytrace enable %d",
                                      "\nResolution %x",
                                      "\nWidth %d",
                                      "\nHeight %d",
                                      "\nAntialias %x",
                                      "\nFramerate %x",
                                      "\nDepth %x",
                                      "\nBase framerate %x",
                                      "\nOptions %x",
                                      "\nFlags %x",
                                      "\nFrame %x",
                                      "\nJPEG quality %d",
                                      "\nFLIC flags %x",
                                      "\nTarga flags %x",
                                      "\nResolution preset %d",
                                      "\nDepth focus %d",
                                      "\nFieldrender flags %x",
                                      "\nMotionblur flags %x",
                                      "\nMotionblur frames %d"};
constexpr int16_t kOptTextStates[4] = {445, 447, 457, 431};
constexpr const char* kOptTextLabel[4] = {"\nPixel aspect ", "\nFilename ", "\nDepth focal dist ",
                                          "\nMotionblur length "};
// Written in the text form when the state has no text, which keeps a value after every label.
constexpr const char* kOptTextDefault[4] = {"1.", "(None)", "15.", "1."};

void applyOptions(SceneNode* s, const PendingRenderOptions* p) {
    s->raytraceEnable = static_cast<uint8_t>(p->values[0]);
    for (int i = 1; i < 19; ++i) (void)svSet(kOptStates[i], static_cast<uint16_t>(p->values[i]));
    for (int i = 0; i < 4; ++i) {
        // Unlike svAtom this adds no reference: the one held by p moves into the state, so the
        // caller must not release the texts afterwards.
        AtomHandle old = svGet(kOptTextStates[i]);
        (void)svSet(kOptTextStates[i], p->texts[i]);
        atomRelease(old);
    }
}
}  // namespace

void* sceneGetCurrent() {
    return gLiveScene;
}
// Handing this address to sceneCreate or sceneCreateFrom makes the new scene the live one.
void** sceneLiveHolder() {
    return &gLiveScene;
}

// The search begins with the node itself, so a scene returns itself; null in gives null out.
SceneNode* sceneOfNode(void* node) {
    for (void* n = node; n; n = nodeGetParentRaw(n)) {
        if (nodeGetClassId(n) == kClassScene) return static_cast<SceneNode*>(n);
    }
    return nullptr;
}

int32_t sceneStoreCreate(void** out) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gStoreClass, sizeof(NodeHeader));
    if (rc >= 0) nodeHeader(*out)->flags |= kNodeSceneBoundary;
    return rc;
}

// The holder is null while the scene is being built and is set after the last step succeeded, so a
// failure leaves no half-made scene in it.
int32_t sceneCreate(void** holder) {
    appCompactMemory();
    *holder = nullptr;
    SceneNode* s = nullptr;
    int32_t rc = newSceneNode(&s);
    if (rc < 0) return rc;
    setDefaults(s);
    for (int i = 0; i < 4 && rc >= 0; ++i) {
        void* filter = nullptr;
        rc = plugCreateFilterNode(s, &filter);
    }
    void* listener = nullptr;
    if (rc >= 0) rc = soundNodeCreate(&listener, kSoundListener);
    if (rc >= 0) rc = nodeAttachChild(s, listener);
    // A listener that was not attached is not reached by deleting the scene below, so it is
    // deleted by itself. Once attached it belongs to the scene.
    if (rc < 0 && listener && !nodeGetParentRaw(listener)) (void)nodeDeleteTree(listener);
    if (rc >= 0) rc = animCreateScript(s);
    if (rc < 0) {
        (void)nodeDeleteTree(s);
        return rc;
    }
    *holder = s;
    return 0;
}

int32_t sceneCreateFrom(void** holder, int32_t withCameraAndLights) {
    SceneNode* s = nullptr;
    int32_t rc = newSceneNode(&s);
    if (rc < 0) {
        *holder = nullptr;
        return rc;
    }
    *holder = s;
    // When the holder is the live one the copy reads the new scene itself.
    if (SceneNode* live = static_cast<SceneNode*>(gLiveScene)) {
        // Three bytes, so the fourth background value is not taken over; neither are the
        // environment colour, the names, the movie flags and the fog switch.
        std::memcpy(s->bgColor, live->bgColor, 3);
        std::memcpy(s->fogColor, live->fogColor, 3);
        s->fogNear = live->fogNear;
        s->fogFar = live->fogFar;
        s->fogMax = live->fogMax;
        s->rayThreshold = live->rayThreshold;
        s->renderAA = live->renderAA;
        s->rayDepthLimit = live->rayDepthLimit;
        s->maxRayDepth = live->maxRayDepth;
    }
    if (!withCameraAndLights) return 0;
    void* cam = nullptr;
    rc = cameraCreate(&cam);
    if (rc >= 0) {
        const float eye[3] = {-3.9f, -8.6f, 7.3f}, target[3] = {0, 0, 0};
        cameraPlaceLookAt(cam, eye, target);
        rc = nodeAttachChild(s, cam);
        // Not attached yet, so deleting the scene further down would miss the camera.
        if (rc < 0) (void)nodeDeleteTree(cam);
    }
    if (rc >= 0) rc = sceneCreateDefaultLights(s);
    if (rc < 0) {
        (void)nodeDeleteTree(s);
        *holder = nullptr;
    }
    return rc;
}

// Flag 1 makes obj a child of the scene; otherwise it goes to the store. A failed attach is
// returned with obj still in the caller's hands.
int32_t sceneInsert(void* scene, void* obj, uint32_t flags) {
    if (nodeGetClassId(scene) != kClassScene) return errBadInput;
    if (flags & 1) return nodeAttachChild(scene, obj);
    SceneNode* s = static_cast<SceneNode*>(scene);
    // An object going into the store loses its pick rectangles and selected flags throughout its
    // tree, so picks from the view lists no longer find it. Classes from 4096 up, such as pick
    // rectangles, skip this.
    if (nodeGetClassId(obj) < 4096) {
        nodeDropPickRects(obj, kWalkAll);
        (void)nodeSetFlagsTree(obj, kWalkAll, 0, kNodeSelected);
    }
    return nodeAttachChild(s->sceneStore, obj);
}

// Draws nothing itself: it copies the node's values to the states and tells the views. Changes
// made directly to the node show up in the states after this call.
int32_t sceneDraw(void* scene, DrawContext* req) {
    (void)req;
    SceneNode* s = static_cast<SceneNode*>(scene);
    // The loop needs the four background states to have consecutive numbers; the environment and
    // fog loops below need the same of their three.
    for (int i = 0; i < 4; ++i)
        (void)svSet(static_cast<int16_t>(kStateBackgroundRed + i), s->bgColor[i]);
    // Comes after the four colour states are set, so that a view reading them now sees the new
    // background.
    viewsBackgroundChanged();
    svAtom(412, s->bgName);
    // State 446 is shared: here bit 1 means a background picture, 2 fog, 4 an environment picture,
    // 16 antialiasing, 64 and 128 the movie flags and 0x100 raytracing. svBits leaves the other
    // bits alone.
    svBits(446, 1, s->bgName != 0);
    svBits(446, 64, s->bgMovie & 1);
    for (int i = 0; i < 3; ++i)
        (void)svSet(static_cast<int16_t>(kStateGlobalEnvRed + i), s->envColor[i]);
    svAtom(419, s->envName);
    svBits(446, 4, s->envName != 0);
    svBits(446, 128, s->envMovie & 1);
    svBits(446, 2, s->fogEnable & 1);
    for (int i = 0; i < 3; ++i) (void)svSet(static_cast<int16_t>(kStateFogRed + i), s->fogColor[i]);
    (void)svSet(kStateFogNear, s->fogNear);
    (void)svSet(kStateFogFar, s->fogFar);
    (void)svSet(kStateFogMax, s->fogMax);
    svBits(446, 0x100, s->raytraceEnable & 1);
    (void)svSet(kStateRaytraceThreshold, static_cast<uint16_t>(s->rayThreshold));
    // 1 stands for off: the bit is cleared and the state gets 2. renderOptWrite turns a cleared
    // bit back into 1, so the value survives saving.
    if (s->renderAA == 1) {
        svBits(446, 16, false);
        (void)svSet(kStateRenderAA, 2);
    } else {
        svBits(446, 16, true);
        (void)svSet(kStateRenderAA, static_cast<uint16_t>(s->renderAA));
    }
    (void)svSet(kStateRayDepthLimit, static_cast<uint16_t>(s->rayDepthLimit));
    (void)svSet(kStateMaxRayDepth, static_cast<uint16_t>(s->maxRayDepth));
    return 0;
}

// Fractions in the file come from the stored integers: byte 128 prints as 0.501961 and reads back
// as floor(128.5) = 128, and a fogFar of 500 prints as 50.
int32_t envSettingsWrite(SceneNode* s, ChunkFile* f) {
    if (!text(f)) return envBinary(s, f);
    int32_t rc = chunkPrintf(f, "\nBackground rgba %g,%g,%g,%g", s->bgColor[0] / 255.0,
                             s->bgColor[1] / 255.0, s->bgColor[2] / 255.0, s->bgColor[3] / 255.0);
    if (rc >= 0) rc = writeEnvName(f, "Background", s->bgName, s->bgMovie);
    if (rc >= 0)
        rc = chunkPrintf(f, "\nGlobal env rgb %g,%g,%g", s->envColor[0] / 255.0,
                         s->envColor[1] / 255.0, s->envColor[2] / 255.0);
    if (rc >= 0) rc = writeEnvName(f, "Global env", s->envName, s->envMovie);
    if (rc >= 0)
        rc = chunkPrintf(f, "\nFog enable %d rgb %g,%g,%g", s->fogEnable & 1,
                         s->fogColor[0] / 255.0, s->fogColor[1] / 255.0, s->fogColor[2] / 255.0);
    if (rc >= 0) rc = chunkPrintf(f, "\nFog near %g far %g", s->fogNear / 10.0, s->fogFar / 10.0);
    if (rc >= 0)
        rc = chunkPrintf(f, "\nFog max %g MinKS %g", s->fogMax / 100.0, s->rayThreshold / 100.0);
    return rc;
}

// In text form each line goes into the node as soon as it is read, so an error halfway keeps the
// values before it. The line order must match envSettingsWrite.
int32_t envSettingsRead(SceneNode* s, ChunkFile* f) {
    if (!text(f)) return envBinary(s, f);
    const int32_t version = f->major * 100 + f->minor;
    const int32_t counted = version >= 5;
    float c[4];
    int32_t rc = chunkScan(f, 4, "\nBackground rgba %g,%g,%g,%g", &c[0], &c[1], &c[2], &c[3]);
    if (rc < 0) return rc;
    for (int i = 0; i < 4; ++i) s->bgColor[i] = toByte(c[i], s->bgColor[i]);
    if ((rc = readEnvName(f, "Background", counted, &s->bgName, &s->bgMovie)) < 0) return rc;
    if ((rc = chunkScan(f, 3, "\nGlobal env rgb %g,%g,%g", &c[0], &c[1], &c[2])) < 0) return rc;
    for (int i = 0; i < 3; ++i) s->envColor[i] = toByte(c[i], s->envColor[i]);
    if ((rc = readEnvName(f, "Global env", counted, &s->envName, &s->envMovie)) < 0) return rc;
    int32_t on = 0;
    if ((rc = chunkScan(f, 4, "\nFog enable %d rgb %g,%g,%g", &on, &c[0], &c[1], &c[2])) < 0)
        return rc;
    s->fogEnable = static_cast<uint8_t>(on & 1);
    for (int i = 0; i < 3; ++i) s->fogColor[i] = toByte(c[i], s->fogColor[i]);
    if ((rc = chunkScan(f, 2, "\nFog near %g far %g", &c[0], &c[1])) < 0) return rc;
    s->fogNear = toFixed(c[0], 10, s->fogNear);
    s->fogFar = toFixed(c[1], 10, s->fogFar);
    // The last line exists from version 3 on; for earlier chunks fogMax and rayThreshold stay as
    // they were.
    if (version >= 3) {
        if ((rc = chunkScan(f, 2, "\nFog max %g MinKS %g", &c[0], &c[1])) < 0) return rc;
        s->fogMax = toFixed(c[0], 100, s->fogMax);
        s->rayThreshold =
            static_cast<int16_t>(toFixed(c[1], 100, static_cast<uint16_t>(s->rayThreshold)));
    }
    return 0;
}

int32_t sceneSerialize(void* obj, ChunkFile* f) {
    SceneNode* s = static_cast<SceneNode*>(obj);
    int32_t rc = 0;
    if (writing(f)) {
        rc = objfileBeginChunk(f, chunkTag("Scen"), 0, 5, s, nullptr);
    } else {
        rc = errWrongVersion;
        // Tries 0.5 first and steps down to 0.1 while the answer is a wrong version; success or
        // another error ends the loop.
        for (int16_t minor = 5; minor >= 1 && rc == errWrongVersion; --minor) {
            rc = objfileBeginChunk(f, chunkTag("Scen"), 0, minor, s, nullptr);
        }
        // No chunk was opened, so objfileEndChunk must not run.
        if (rc < 0) return rc;
    }
    if (rc >= 0) rc = objfileIoName(s, f);
    if (rc >= 0 && writing(f)) {
        char path[256];
        (void)composeSelected(s, path, sizeof path);
        if (text(f)) {
            rc = chunkPrintf(f, "\nSelected %s", path[0] ? path : "(None)");
        } else {
            rc = strmWriteCountedString(f->stream, path);
        }
        if (rc >= 0) rc = envSettingsWrite(s, f);
    } else if (rc >= 0) {
        char path[256] = {0};
        if (text(f)) {
            rc = chunkScan(f, 1, "\nSelected %250s", path);
            // "(None)" is turned into an empty path here, so both file forms mean the same below.
            if (rc >= 0 && std::strcmp(path, "(None)") == 0) path[0] = 0;
        } else {
            rc = strmReadCountedString(f->stream, path, 255);
        }
        if (rc >= 0) {
            memFreeAndClear(&s->selectedPath);
            if (path[0]) {
                void* copy = nullptr;
                // If the copy fails, selectedPath stays null and the load goes on without a
                // remembered selection.
                if (memDup(path, &copy, std::strlen(path) + 1) >= 0)
                    s->selectedPath = static_cast<char*>(copy);
            }
            // The environment block exists from version 2 on. Its result is dropped, so an error
            // in it does not by itself fail the scene.
            if (f->major * 100 + f->minor >= 2) (void)envSettingsRead(s, f);
            // A scene being loaded beside the live one keeps its values to itself.
            if (f->loadMode == 0 && s == gLiveScene) (void)sceneDraw(s, nullptr);
        }
    }
    // The chunk is closed after an error too, and the earlier error is the one reported.
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    // The tail is written after the scene's own chunk has been closed, so it follows that chunk
    // and is not nested in it.
    if (writing(f) && f->loadMode == 0) {
        rc = chunkWriteAt(kChunkWriteSceneTail, f, s);
    }
    return rc;
}

int32_t renderOptWrite(void* scene, ChunkFile* f) {
    SceneNode* s = static_cast<SceneNode*>(scene);
    f->tag = chunkTag("ROpt");
    f->major = 0;
    f->minor = 2;
    f->id = 0;
    f->parentId = chunkObjectId(f, s);
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    int32_t v[19];
    v[0] = s->raytraceEnable;
    // The cast keeps the sign: a state of 65535 is written as -1, and the reader's cast back to 16
    // bits restores it.
    for (int i = 1; i < 19; ++i) v[i] = static_cast<int16_t>(svGet(kOptStates[i]));
    // With the antialiasing bit clear the file gets 1, whatever the state holds, to match the
    // meaning in sceneDraw.
    int32_t tail[3] = {
        (svGet(kStateRenderOptions) & 16) ? static_cast<int16_t>(svGet(kStateRenderAA)) : 1,
        static_cast<int16_t>(svGet(kStateRayDepthLimit)),
        static_cast<int16_t>(svGet(kStateMaxRayDepth))};
    if (rc >= 0 && text(f)) {
        for (int i = 0; i < 19 && rc >= 0; ++i) rc = chunkPrintf(f, kOptText[i], v[i]);
        for (int i = 0; i < 4 && rc >= 0; ++i) {
            const char* t = atomGetString(svGet(kOptTextStates[i]));
            if (!t || !*t) t = kOptTextDefault[i];
            rc = chunkPrintf(f, "%s%s", kOptTextLabel[i], t);
        }
        if (rc >= 0)
            rc = chunkPrintf(f, "\nRender AA %04x", static_cast<unsigned>(tail[0] & 0xFFFF));
        if (rc >= 0) rc = chunkPrintf(f, "\nRay depth limit %d", tail[1]);
        if (rc >= 0) rc = chunkPrintf(f, "\nMax ray depth %d", tail[2]);
    } else if (rc >= 0) {
        rc = strmWrite32(f->stream, v, 19);
        for (int i = 0; i < 4 && rc >= 0; ++i) {
            const char* t = atomGetString(svGet(kOptTextStates[i]));
            // The binary form keeps an empty text empty; the defaults are for the text form.
            if (!t) t = "";
            uint16_t n = static_cast<uint16_t>(std::strlen(t));
            rc = strmWrite16(f->stream, &n, 1);
            // The count leaves out the closing zero but the zero is written: "15." gives the count
            // 3 followed by 4 bytes.
            if (rc >= 0) rc = strmWrite(f->stream, t, n + 1);
        }
        if (rc >= 0) rc = strmWrite32(f->stream, tail, 3);
    }
    int32_t end = chunkEnd(f);
    return rc < 0 ? rc : end;
}

int32_t renderOptRead(void* scene, ChunkFile* f) {
    if (nodeGetClassId(scene) != kClassScene) return errBadInput;
    SceneNode* s = static_cast<SceneNode*>(scene);
    if (f->major != 0 || (f->minor != 2 && f->minor != 1)) return errWrongVersion;
    // The values are gathered here first, so a chunk that fails halfway changes neither the node
    // nor the states.
    PendingRenderOptions p = {};
    p.values[0] = s->raytraceEnable;
    for (int i = 1; i < 19; ++i) p.values[i] = static_cast<int16_t>(svGet(kOptStates[i]));
    int32_t rc = 0;
    if (text(f)) {
        for (int i = 0; i < 19; ++i) {
            // Starts from the present value, which stays if the scan fills in nothing; a negative
            // result is what counts as an error.
            int32_t v = p.values[i];
            if (strmScanf(f->stream, kOptText[i], &v) < 0) {
                rc = errRead;
                break;
            }
            p.values[i] = static_cast<int16_t>(v);
        }
        for (int i = 0; i < 4 && rc >= 0; ++i) {
            char line[256];
            if (strmScanLine(f->stream, line, 255, kOptTextLabel[i]) < 0) {
                rc = errRead;
                break;
            }
            // "(None)" means no text for the file name alone, at index 1; the other three lines
            // are taken as they stand.
            p.texts[i] = (i == 1 && std::strcmp(line, "(None)") == 0) ? 0 : atomIntern(line);
        }
    } else {
        int32_t v[19];
        rc = strmRead32(f->stream, v, 19);
        if (rc >= 0) {
            for (int i = 0; i < 19; ++i) p.values[i] = static_cast<int16_t>(v[i]);
        }
        for (int i = 0; i < 4 && rc >= 0; ++i) {
            uint16_t n = 0;
            char t[256];
            rc = strmRead16(f->stream, &n, 1);
            // 255 characters and the closing zero fill t exactly; a longer count is refused before
            // the bytes are read.
            if (rc >= 0 && n > 255) rc = errOverflow;
            if (rc >= 0) rc = strmRead(f->stream, t, n + 1);
            if (rc >= 0) {
                t[n] = 0;
                p.texts[i] = atomIntern(t);
            }
        }
    }
    if (rc < 0) {
        // The texts interned so far still belong to p, and entries not reached are zero.
        for (AtomHandle h : p.texts) atomRelease(h);
        return rc;
    }
    // A chunk may end before these three values; the node then keeps its own.
    if (!chunkAtDataEnd(f)) {
        int32_t tail[3] = {s->renderAA, s->rayDepthLimit, s->maxRayDepth};
        if (text(f)) {
            (void)strmScanf(f->stream, "\nRender AA %x", &tail[0]);
            (void)strmScanf(f->stream, "\nRay depth limit %d", &tail[1]);
            (void)strmScanf(f->stream, "\nMax ray depth %d", &tail[2]);
        } else if (strmRead32(f->stream, tail, 3) < 0) {
            // A failed read may have overwritten part of tail, so it is filled from the node
            // again.
            tail[0] = s->renderAA, tail[1] = s->rayDepthLimit, tail[2] = s->maxRayDepth;
        }
        s->renderAA = static_cast<int16_t>(tail[0]);
        s->rayDepthLimit = static_cast<int16_t>(tail[1]);
        s->maxRayDepth = static_cast<int16_t>(tail[2]);
    }
    if (s == gLiveScene) {
        // The order matters: applyOptions replaces the whole of state 446, and sceneDraw then sets
        // the bits that the node decides, along with the antialiasing and ray depth just read.
        applyOptions(s, &p);
        return sceneDraw(s, nullptr);
    }
    // Not live yet: kept until the scene replaces the live one.
    if (s->pendingOptions) {
        // A second chunk replaces the parked set, whose texts still hold their references.
        for (AtomHandle h : s->pendingOptions->texts) atomRelease(h);
        memFreeAndClear(&s->pendingOptions);
    }
    s->pendingOptions = static_cast<PendingRenderOptions*>(memAlloc(sizeof p));
    if (!s->pendingOptions) {
        // With nowhere to park them, the references in p must be dropped here.
        for (AtomHandle h : p.texts) atomRelease(h);
        return errNoMemory;
    }
    *s->pendingOptions = p;
    return 0;
}

// Call it once the scene is the live one, because the states are global. The environment is
// published even when no options were parked.
void sceneApplyPendingOptions(SceneNode* s) {
    if (s->pendingOptions) {
        applyOptions(s, s->pendingOptions);  // the texts' references move to the states
        memFreeAndClear(&s->pendingOptions);
    }
    (void)sceneDraw(s, nullptr);
}

// Works on the picture names in the states, not on the scene, so sceneDraw must have published
// them. Names that cannot be found are added to missing, and the return value is 0 even then.
int32_t sceneLocateEnvFiles(void* scene, char** missing) {
    (void)scene;
    // The bit stays set during the search and is cleared at the end, so a new early return in
    // between must clear it too.
    svBits(48, 0x8000, true);
    struct {
        int16_t state, oldState;
        uint32_t subdirId;
        // States 412 and 419 are the ones sceneDraw fills with the background and environment
        // names; bit is what kStateMissing gets for each.
        uint16_t bit;
    } const kFiles[2] = {{412, 433, 9549, 32}, {419, 434, 9550, 64}};
    for (const auto& k : kFiles) {
        AtomHandle name = svGet(k.state);
        const char* t = atomGetString(name);
        // Takes its own reference even when the name stays the same, so the store into the state
        // below works alike in each case.
        AtomHandle result = atomAddRef(name);
        if (t && *t && fsExists(t) < 0) {
            char found[kFsPathMax];
            // The sign carries the meaning: above 0 the registry already has a resolved name,
            // below 0 the entry -h still needs one, and 0 means there is no entry.
            int16_t h = texRegHead() ? texRegLookup(t) : 0;
            atomRelease(result);
            result = 0;
            if (!texFindFile(t, found, h)) {
                // result stays 0 here, so the state loses its name and the companion state is
                // cleared below.
                msgAppendLine(t, missing);
                (void)svSet(kStateMissing, svGet(kStateMissing) | k.bit);
            } else if (h > 0) {
                result = atomAddRef(texRegGetResolved(h));
            } else {
                result = atomIntern(found);
                // Records the found name in the registry, so the entry's resolved name is the file
                // used here.
                if (h < 0) texRegSetResolved(static_cast<uint16_t>(-h), result);
            }
        }
        // The state takes over the new reference and lets its old one go.
        (void)stateSet(k.state, result);
        atomRelease(name);
        if (!result) (void)stateSet(k.oldState, 0);
    }
    svBits(48, 0x8000, false);
    return 0;
}

// A second call finds the root in place and returns 0 without making another.
int32_t settingsCreate() {
    if (gSettingsRoot) return 0;
    ensureClasses();
    return nodeCreate(&gSettingsRoot, &gSettingsClass, sizeof(NodeHeader));
}

void settingsFree() {
    // The pointer is cleared along with the node, so settingsCreate can build a new root
    // afterwards.
    if (gSettingsRoot) (void)nodeDeleteAndClear(&gSettingsRoot);
}

// Null before settingsCreate has succeeded and again after settingsFree.
void* settingsGet() {
    return gSettingsRoot;
}
