// The packet-dump renderer: made by rendererCreate whatever kind is asked
// for when the render context has a dump stream open. It draws nothing:
// every call the application makes, and the application scene when it is
// run, goes to the dump stream as packets. Holds: the dump renderer never
// holds the primitives it is given; a failed write ends the operation and
// what was written before stays in the stream.
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/kinds.h"
#include "core/render/renderer/packet.h"
#include "core/render/renderer/state.h"
#include "core/render/table_cache.h"

namespace vlr {

namespace {

// The stream is looked up through the context at each call and not kept in the renderer, so the
// context's dump stream has to stay open for as long as the renderer is used.
Stream* out(Renderer* r) {
    return r->view.context->dumpStream;
}

// Both counts are narrowed to the packet's 16-bit fields, so a list may hold at most 32767 texts
// or groups.
RenderStatus dumpList(Renderer* r, uint16_t kind, char** texts, int32_t count,
                      const int16_t* groups, int32_t groupCount) {
    ProcListPac l{kind, texts, static_cast<int16_t>(count), groups,
                  static_cast<int16_t>(groupCount)};
    return putPrcLstPac(out(r), &l, 0);
}

// The matrix goes out as given and no product is kept here; a reader of the dump has to accumulate
// the transforms itself.
RenderStatus dumpConcatTransform(Renderer* r, const float m[16]) {
    return putMatrixPac(out(r), kMatrixConcat, m, 0);
}

RenderStatus dumpSetSurfaceProcs(Renderer* r, char** t, int32_t n, const int16_t* g, int32_t gn) {
    return dumpList(r, 1, t, n, g, gn);
}
RenderStatus dumpSetAtmosphereProcs(Renderer* r, char** t, int32_t n) {
    return dumpList(r, 8, t, n, nullptr, 0);
}
RenderStatus dumpSetBackgroundProcs(Renderer* r, char** t, int32_t n) {
    return dumpList(r, 4, t, n, nullptr, 0);
}
RenderStatus dumpSetLightProcs(Renderer* r, char** t, int32_t n, const int16_t* g, int32_t gn) {
    return dumpList(r, 2, t, n, g, gn);
}

// Writes no packet but reports success, so a caller that adds values carries on; addObject below
// refuses instead.
RenderStatus dumpAddValue(Renderer*, AppWord, const float*) {
    return 0;
}
RenderStatus dumpAddObject(Renderer*, LibObject*, const float*) {
    return rsStubbedOut;
}

RenderStatus writePrimitive(Renderer* r, Primitive* p);

// Callback for forEachChild. It leads back into writePrimitive, so an object nested in another
// gives a begin and end pair inside the outer pair.
RenderStatus writeSSChild(Renderer* r, Primitive* child) {
    return writePrimitive(r, child);
}

// Plain shapes become one packet each, while an SS object is bracketed: one holding a sphere and a
// mesh gives op 1, the sphere, the mesh, op 2. Lazy and unknown types are refused without writing.
RenderStatus writePrimitive(Renderer* r, Primitive* p) {
    switch (p->primClass->type) {
        case kPrimPolygon:
        case kPrimSphere:
        case kPrimMesh:
            return PrimPutPac(out(r), p, 0);
        case kPrimLazy:
            return rsStubbedOut;
        case kPrimSSObject: {
            if (RenderStatus rc = putSSPrimPac(out(r), 1, 0); rc != 0) return rc;
            // A failing child returns here before op 2 is written, so a begin without its end
            // marks a dump that was cut short.
            if (RenderStatus rc = p->primClass->forEachChild(r, p, writeSSChild); rc != 0)
                return rc;
            return putSSPrimPac(out(r), 2, 0);
        }
        default:
            return rsPrimUnknownType;
    }
}

RenderStatus dumpAddPrimitive(Renderer* r, Primitive* p, const float* box, AppWord) {
    if (RenderStatus rc = putGenExtPac(out(r), box, 0); rc != 0) return rc;
    return writePrimitive(r, p);
}

// Whatever the callback adds through this renderer lands between markers 1 and 2, after the
// object's box. A non-zero callback result is returned unchanged as the status, and marker 2 is
// then not written.
RenderStatus dumpAddAppObject(Renderer* r, AppWord object, const float* box) {
    if (RenderStatus rc = putGenExtPac(out(r), box, 0); rc != 0) return rc;
    if (RenderStatus rc = putGMPac(out(r), 1, 0); rc != 0) return rc;
    if (int a = r->expandCallback(r, object); a != 0) return static_cast<RenderStatus>(a);
    return putGMPac(out(r), 2, 0);
}

// A matrix packet has a fixed payload with room for 16 floats, so push and pop send the identity
// and the op carries the meaning.
RenderStatus dumpPush(Renderer* r) {
    float id[16];
    matrixIdentity(id);
    return putMatrixPac(out(r), kMatrixPush, id, 0);
}

// No depth is counted here: a pop is written whether or not a push came before it.
RenderStatus dumpPop(Renderer* r) {
    float id[16];
    matrixIdentity(id);
    return putMatrixPac(out(r), kMatrixPop, id, 0);
}

// Writes a fetched list of the state as a procedure list and drops it.
RenderStatus dumpDirectory(Renderer* r, ProcDirectory** dir, uint16_t kind) {
    ProcDirectory* d = *dir;
    // No directory means no packet, whereas a directory with a count of 0 still gives a list
    // packet with no texts.
    if (d == nullptr) return 0;
    // Room for at least one pointer, so that an empty directory does not ask for zero bytes.
    char** texts = static_cast<char**>(getBytes(sizeof(char*) * (d->count > 0 ? d->count : 1)));
    if (texts == nullptr) return rsNoMemory;
    // These pointers are borrowed from the directory's entries, so the directory may be released
    // only after dumpList has written the texts.
    for (int16_t i = 0; i < d->count; ++i) texts[i] = d->entries[i].text;
    const RenderStatus rc =
        dumpList(r, kind, texts, d->count, d->groups, d->groups ? d->groupCount : 0);
    // The write's result is kept in rc until the array and the directory are dropped, so a failed
    // write releases them too.
    freeBytes(texts);
    libRelease(&d->obj);
    *dir = nullptr;
    return rc;
}

// Bounds the recursion of dumpTraverse. The root has depth 0 and the test is "greater than", so a
// node at exactly this depth is still written; a scene that loops back on itself ends here with an
// error.
constexpr int32_t kMaxDumpDepth = kMaxStateDepth;

}  // namespace

// Writes one node of the application scene and its subtree.
RenderStatus dumpTraverse(Renderer* r, AppWord node, const float* box, int32_t depth = 0) {
    if (depth > kMaxDumpDepth) return rsRenderError | rsInvalidArgument;
    const AppWord app = r->appHandle;
    const SceneSource& sc = r->sceneSource;
    // dumpPush writes a packet and leaves currentState alone, so parent and child nodes work on
    // the same state record. That is why dumpDirectory clears each list once written: a child must
    // not send its parent's list again.
    StateNode* s = r->currentState;
    s->appNode = node;
    // Push and pop bracket the subtree: a root with one leaf child gives push, the root's packets,
    // push, the leaf's packets, pop, pop. An early return leaves out the pops still due.
    if (RenderStatus rc = r->m.push(r); rc != 0) return rc;
    float m[16];
    // Result 0 means m was filled and is to be written, -1 stops the dump, and for other values m
    // is not read and no matrix packet appears.
    const int t = sc.transform(app, node, m);
    if (t == -1) return rsTerminate;
    if (t == 0)
        if (RenderStatus rc = putMatrixPac(out(r), kMatrixConcat, m, 0); rc != 0) return rc;
    // Lights (kind 2) go out before surface procedures (kind 1), and both before the callback
    // below, so a reader has the lists in hand when the node's own geometry arrives.
    if (RenderStatus rc = getLights(r, s); rc != 0) return rc;
    if (RenderStatus rc = dumpDirectory(r, &s->lightProcs, 2); rc != 0) return rc;
    if (RenderStatus rc = getAttrs(r, s); rc != 0) return rc;
    if (RenderStatus rc = dumpDirectory(r, &s->surfaceProcs, 1); rc != 0) return rc;
    (void)box;
    if (r->expandCallback(r, node) != 0) return rsTerminate;
    // Here 0 means the node has children; -1 and -2 stop the dump, and other values make it a
    // leaf.
    const int h = sc.hasChildren(app, node);
    if (h == -1 || h == -2) return rsTerminate;
    if (h == 0) {
        // The number of children is not asked for: the index rises until the source answers 1, for
        // no more children.
        for (int32_t i = 0;; ++i) {
            AppWord c = 0;
            const int a = sc.child(app, node, i, &c);
            if (a == -1) return rsTerminate;
            if (a == 1) break;
            float cb[6];
            const int b = sc.childBound(app, c, cb);
            if (b == -1) return rsTerminate;
            if (RenderStatus rc = dumpTraverse(r, c, b == 1 ? nullptr : cb, depth + 1); rc != 0)
                return rc;
        }
    }
    return r->m.pop(r);
}

namespace {

RenderStatus dumpRender(Renderer* r, uint32_t) {
    AppWord root = 0;
    const int a = r->sceneSource.root(r->appHandle, &root);
    // A scene without a root is a success that writes nothing; other non-zero answers end as
    // TERMINATE.
    if (a == 1) return 0;
    if (a != 0) return rsTerminate;
    float box[6];
    const int b = r->sceneSource.childBound(r->appHandle, root, box);
    if (b == -1) return rsTerminate;
    return dumpTraverse(r, root, b == 1 ? nullptr : box);
}

// Also the clean-up for dumpRendererCreate once the common set-up has succeeded. The record itself
// is freed last, since the steps before it still read its fields.
RenderStatus dumpDestroy(Renderer* r) {
    rendererFreeCommon(r);
    if (r->currentState) libRelease(&r->currentState->obj);
    if (r->stateRoot) libRelease(&r->stateRoot->obj);
    r->currentState = r->stateRoot = nullptr;
    freeBytes(r);
    return 0;
}

}  // namespace

// Returns 0, NO_MEMORY, the common set-up's failure or a write failure.
RenderStatus dumpRendererCreate(RenderContext* ctx, int32_t kind, Renderer** outR, AppWord app,
                                ImageDesc* img, const RenderCamera* cam, TableCache* cache,
                                const char* options) {
    auto* r = reinterpret_cast<Renderer*>(newLibObject(sizeof(Renderer)));
    if (r == nullptr) return rsNoMemory;
    // Clearing starts after the LibObject header, so what newLibObject set there survives while
    // the remaining fields start as zero.
    std::memset(reinterpret_cast<uint8_t*>(r) + sizeof(LibObject), 0,
                sizeof(Renderer) - sizeof(LibObject));
    if (RenderStatus rc = rendererInitCommon(ctx, r, cache); rc != 0) {
        // The common set-up has failed, so only the record is freed; dumpDestroy serves for
        // failures after this point.
        freeBytes(r);
        return rc;
    }
    // Filled in after rendererInitCommon, so these entries replace anything it put in the same
    // slots.
    r->m.destroy = dumpDestroy;
    r->m.render = dumpRender;
    r->m.concatTransform = dumpConcatTransform;
    r->m.setSurfaceProcs = dumpSetSurfaceProcs;
    r->m.setAtmosphereProcs = dumpSetAtmosphereProcs;
    r->m.setBackgroundProcs = dumpSetBackgroundProcs;
    r->m.setLightProcs = dumpSetLightProcs;
    r->m.addValue = dumpAddValue;
    r->m.addObject = dumpAddObject;
    r->m.addPrimitive = dumpAddPrimitive;
    r->m.addAppObject = dumpAddAppObject;
    r->m.push = dumpPush;
    r->m.pop = dumpPop;
    r->imageDesc = img;
    r->appHandle = app;
    r->optionFlags = 0;
    int32_t names = 0;
    const char** list = nullptr;
    if (cache != nullptr) {
        names = tableCacheCount(cache);
        list = static_cast<const char**>(getBytes(sizeof(char*) * (names > 0 ? names : 1)));
        if (list == nullptr) {
            dumpDestroy(r);
            return rsNoMemory;
        }
        tableCacheRewind(cache);
        // The names are borrowed from the cache; only the array is freed below, once the start
        // packet has been written.
        for (int32_t i = 0; i < names; ++i) list[i] = tableCacheNext(cache);
    }
    const RendererStartInfo info{kind, img, options, list, names};
    // The start packet and then the camera open the renderer's output, ahead of any packet from
    // its methods.
    RenderStatus rc = putRdrNewPac(ctx->dumpStream, &info, 0);
    freeBytes(list);
    if (rc == 0) {
        // The caller's camera is const, so flag 0x4 is added to a copy and shows up in the packet
        // alone.
        RenderCamera copy = *cam;
        if (copy.cameraFlags & (kCameraUseMatrix | kCameraPremultiply)) copy.cameraFlags |= 0x4;
        rc = putCameraPac(ctx->dumpStream, &copy, 0);
    }
    if (rc != 0) {
        dumpDestroy(r);
        return rc;
    }
    *outR = r;
    return 0;
}

}  // namespace vlr
