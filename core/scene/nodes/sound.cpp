// Sound node; see sound.h. The server is a COM object: each operation is a
// slot of its interface, called in the interface's order. Every position
// and vector goes to the server as x, z, y.
#include "core/scene/nodes/sound.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "platform/ole/ole.h"
#include "core/view/sceneview.h"
#include "core/view/redraw.h"

namespace {
// Drives one shared sound server from the scene's draw pass: creating or playing a node only
// prepares it, and the draw slot makes the server objects and moves them. Emitters take their
// place from the parent's axes, listeners from the main view's eye. Each node owns one reference
// to its server object, dropped when it is stopped or destroyed. When the server could not be
// started, drawing returns 0 and the node's data stays usable.
NodeClassRecord gSoundClass = {};
OleObject* gSystem = nullptr;

constexpr OleClassId kServerClass = {
    0x2BA4CC21, 0x0540, 0x11CF, {0x89, 0x63, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr OleClassId kServerIface = {
    0xCE918A26, 0x0308, 0x11CF, {0xB3, 0x00, 0x00, 0xAA, 0x00, 0x59, 0x48, 0xE9}};

// Interface slots, counted from 1 as the interface lists them.
template <class Fn>
Fn slot(OleObject* o, int32_t n) {
    // Slot 3 is vtbl[2], which in every COM interface is Release, after QueryInterface and AddRef.
    return reinterpret_cast<Fn>(o->vtbl[n - 1]);
}
using ReleaseFn = uint32_t (*)(OleObject*);
using InitFn = int32_t (*)(OleObject*, const int32_t*);
using CreateFn = int32_t (*)(OleObject*, const void*, OleObject**);
using PlayFn = int32_t (*)(OleObject*, int32_t);
using Vec3Fn = int32_t (*)(OleObject*, float, float, float);
using ParamsFn = int32_t (*)(OleObject*, const float*);
using OrientFn = int32_t (*)(OleObject*, const float*, const float*);

// Clearing the pointer makes a second call harmless and lets the next draw see that the object has
// to be created again.
void release(OleObject** o) {
    if (*o) {
        (void)slot<ReleaseFn>(*o, 3)(*o);
        *o = nullptr;
    }
}

SoundNode* asSound(void* n) {
    return static_cast<SoundNode*>(n);
}

void* soundAspect(void* obj, int16_t code) {
    (void)obj;
    if (code == kAspectKind) return reinterpret_cast<void*>(uintptr_t{1});
    if (code == kAspectClassConst) return reinterpret_cast<void*>(uintptr_t{32});
    return nullptr;
}

int32_t soundDestroy(void* obj) {
    // The server object has to go first, since the node holds the pointer to it.
    soundNodeStop(obj, 1);
    return nodeDestroyDefault(obj);
}

void* soundSetParent(void* obj, void* parent) {
    NodeHeader* h = nodeHeader(obj);
    h->flags |= kNodeMember;
    h->parent = parent;
    return parent;
}

int32_t soundDuplicate(void* obj, void** out) {
    SoundNode* s = asSound(obj);
    // The copy does not share the server object: both nodes would release the one reference. It
    // gets its own when it is drawn.
    int32_t rc = soundNodeCreate(out, s->soundFlags & 3);
    if (rc < 0) return rc;
    std::memcpy(asSound(*out)->soundFile, s->soundFile, sizeof s->soundFile);
    return 0;
}

void ensureClass() {
    // The class id doubles as the mark that the record is filled, so the slots are set once, by
    // the first node created.
    if (gSoundClass.base.classId) return;
    nodeClassInit(&gSoundClass, kClassSound);
    gSoundClass.base.destroy = soundDestroy;
    gSoundClass.base.aspect = soundAspect;
    gSoundClass.base.setParent = soundSetParent;
    gSoundClass.base.duplicate = soundDuplicate;
    gSoundClass.base.serialize = soundNodeSerialize;
    gSoundClass.draw = soundNodeDraw;
}

// (1, 2, 3) becomes (1, 3, 2). The two arrays must not overlap, or the y value would be
// overwritten before it is read.
void toServer(const float* v, float* out) {
    out[0] = v[0];
    out[1] = v[2];
    out[2] = v[1];
}
}  // namespace

void* soundSystem() {
    return gSystem;
}

int32_t soundNodeCreate(void** out, uint32_t kind) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gSoundClass, sizeof(SoundNode));
    if (rc < 0) return rc;
    SoundNode* s = asSound(*out);
    s->head.flags |= kNodeMember;
    // Keeps the two kind bits alone: a kind of 9 is stored as 1.
    s->soundFlags = kind & 3;
    if (kind & kSoundEmitter) {
        s->minBack = 4.0f;
        s->minFront = 4.0f;
        s->maxBack = 50.0f;
        s->maxFront = 50.0f;
        s->intensity = 1.0f;
        (void)soundStart();  // silent without a server
    }
    return 0;
}

int32_t soundStart() {
    // Each emitter created calls this, so a running server must count as success.
    if (gSystem) return 0;
    int32_t rc = oleLoad();
    if (rc < 0) return rc;
    OleObject* o = nullptr;
    if (oleCoCreateInstance(&kServerClass, nullptr, 1, &kServerIface,
                            reinterpret_cast<void**>(&o)) != 0 ||
        !o)
        return -1;
    const int32_t init[4] = {0, 0, 0, 1};
    (void)slot<InitFn>(o, 4)(o, init);
    gSystem = o;
    return 0;
}

int32_t soundShutdown() {
    int32_t rc = gSystem ? 0 : -1;
    release(&gSystem);
    // OLE is unloaded after the server is released, as the release still calls into the server's
    // code.
    oleUnload();
    return rc;
}

void soundNodeStop(void* node, int32_t clearName) {
    SoundNode* s = asSound(node);
    release(reinterpret_cast<OleObject**>(&s->soundObject));
    // Play passes 0 to keep the file name, from which the following draw creates the emitter anew.
    // A listener's description is left alone.
    if ((s->soundFlags & kSoundEmitter) && clearName) s->soundFile[0] = 0;
}

int32_t soundNodePlay(void* node, int32_t restart) {
    SoundNode* s = asSound(node);
    if (!(s->soundFlags & kSoundEmitter)) return -1;
    if (restart) soundNodeStop(node, 0);
    // Drawing for the main view does the real work, as other requests are turned away. Without
    // restart, an emitter that still holds its object is just moved.
    DrawContext req = {};
    viewMainViewRequest(&req);
    return soundNodeDraw(node, &req);
}

int32_t soundNodeDraw(void* node, DrawContext* req) {
    SoundNode* s = asSound(node);
    if (!gSystem || !viewRequestIsMainView(req)) return 0;
    OleObject** obj = reinterpret_cast<OleObject**>(&s->soundObject);
    if (s->soundFlags & kSoundEmitter) {
        const float* axes =
            static_cast<const float*>(nodeGetAspect(nodeGetParentRaw(node), kAspectAxes));
        if (!axes) return 0;
        // Creation waits for a draw with a file name set. If it fails the pointer stays null, so
        // the next draw tries again.
        if (s->soundFile[0] && !*obj) {
            OleObject* e = nullptr;
            if (slot<CreateFn>(gSystem, 5)(gSystem, s->soundFile, &e) == 0 && e) {
                *obj = e;
                (void)slot<PlayFn>(e, 4)(e, (s->soundFlags & kSoundOnce) ? 1 : 2);
            }
        }
        if (*obj) {
            if (s->soundFlags & kSoundOff) {
                release(obj);
            } else {
                // The parent's position is in floats 0 to 2 of the axes and its z axis in 9 to 11.
                // The last call hands over the address of minBack as the start of a run of floats,
                // so the order of the fields in SoundNode matters to the server.
                float p[3], d[3];
                toServer(axes, p);
                toServer(axes + 9, d);
                (void)slot<Vec3Fn>(*obj, 6)(*obj, p[0], p[1], p[2]);
                (void)slot<Vec3Fn>(*obj, 7)(*obj, d[0], d[1], d[2]);
                (void)slot<ParamsFn>(*obj, 9)(*obj, &s->minBack);
            }
        }
        return 0;
    }
    // A listener is created once; later draws go straight to moving it.
    if (!*obj) {
        int32_t one = 1;
        HWND window = appGetMainWindow();
        // The description is built in the file name's bytes: a 32-bit 1, then the window handle
        // from byte 4. Copying bytes avoids an unaligned store of the handle.
        std::memcpy(s->soundFile, &one, sizeof one);
        std::memcpy(s->soundFile + sizeof one, &window, sizeof window);
        OleObject* l = nullptr;
        if (slot<CreateFn>(gSystem, 6)(gSystem, s->soundFile, &l) != 0 || !l) return 0;
        *obj = l;
    }
    float eye[12];
    // Without an eye the listener stays where it was last put.
    if (viewMainEye(eye) < 0) return 0;
    float p[3], front[3], up[3];
    toServer(eye, p);
    toServer(eye + 9, front);
    toServer(eye + 6, up);
    (void)slot<Vec3Fn>(*obj, 4)(*obj, p[0], p[1], p[2]);
    (void)slot<OrientFn>(*obj, 5)(*obj, front, up);
    return 0;
}

int32_t soundNodeSerialize(void* node, ChunkFile* f) {
    SoundNode* s = asSound(node);
    const bool write = f->mode == kChunkModeWrite;
    if (write && !(s->soundFlags & kSoundEmitter)) return 0;  // listeners are not saved
    int32_t rc = objfileBeginChunk(f, chunkTag("Audi"), 0, 1, node, nodeGetParentRaw(node));
    if (rc < 0) return rc;
    // This is the order in the file, which differs from the order in SoundNode. It must match
    // kLines, and changing it would mix up the values of files already saved.
    float* v[5] = {&s->intensity, &s->minBack, &s->maxBack, &s->minFront, &s->maxFront};
    static const char* const kLines[5] = {"\nIntensity: %g", "\nMinBack: %g", "\nMaxBack: %g",
                                          "\nMinFront: %g", "\nMaxFront: %g"};
    // The file holds 16 bits of flags; higher bits are not saved.
    uint16_t flags = static_cast<uint16_t>(s->soundFlags);
    if (f->form == kChunkFormText) {
        if (write) {
            rc = chunkPrintf(f, "\nEmitter: %s", s->soundFile);
            for (int i = 0; i < 5 && rc >= 0; ++i) rc = chunkPrintf(f, kLines[i], double(*v[i]));
            if (rc >= 0) rc = chunkPrintf(f, "\nFlags: %hd", static_cast<int16_t>(flags));
        } else {
            // 267 characters and the ending null fill the 268 bytes of soundFile.
            rc = chunkScan(f, 1, "\nEmitter: %267s", s->soundFile);
            // One format string serves both ways: %g prints a double but scans into a float, hence
            // the cast on writing.
            for (int i = 0; i < 5 && rc >= 0; ++i) rc = chunkScan(f, 1, kLines[i], v[i]);
            if (rc >= 0) rc = chunkScan(f, 1, "\nFlags: %hd", &flags);
        }
    } else {
        rc = write ? strmWriteCountedString(f->stream, s->soundFile)
                   : strmReadCountedString(f->stream, s->soundFile, kSoundFileSize);
        for (int i = 0; i < 5 && rc >= 0; ++i)
            rc = write ? strmWrite32(f->stream, v[i], 1) : strmRead32(f->stream, v[i], 1);
        if (rc >= 0)
            rc = write ? strmWrite16(f->stream, &flags, 1) : strmRead16(f->stream, &flags, 1);
    }
    // Flags are taken over once everything has been read; after a failure the node keeps its old
    // flags, though the name and some values may have changed.
    if (rc >= 0 && !write) s->soundFlags = flags;
    // The chunk is closed even after a failure, and the earlier error is the one returned.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}
