// Light and surface descriptions: the texts the renderer learns the look of
// the scene from. They are written end to end into the walk context's text
// pool, each list (the lights, the surfaces of one application object) from
// the start of the pool, since the renderer copies a list when it is
// installed. Holds: descs[i] points into the pool for i below the count of
// the list being written; slots[k] is the index of the first description of
// surface (or light) k.
#include <algorithm>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/renderfront/renderout.h"
#include "core/standins/objecttools.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"

namespace {
constexpr int32_t kTextBlock = 65536;
// Room kept free before each write. A light with six shadow-map names in a
// deep temporary folder, or a layer chain with long texture names, passes
// 2 KB; the writers do not bound their texts.
constexpr int32_t kTextMargin = 8192;
constexpr int32_t kArrayBlock = 256;
constexpr int32_t kArrayMargin = 32;

// Grows the text pool so that kTextMargin bytes remain; the pointers of the
// first `count` descriptions follow the text. 0 or -2.
int32_t ensureText(RenderWalkContext* c, int32_t count) {
    if (c->textPool && c->textCapacity - c->textUsed >= kTextMargin) return 0;
    const int32_t capacity = c->textCapacity + kTextBlock;
    char* text = static_cast<char*>(memAlloc(static_cast<size_t>(capacity)));
    if (!text) return -2;
    if (c->textPool) {
        std::memcpy(text, c->textPool, static_cast<size_t>(c->textUsed));
        for (int32_t i = 0; i < count; ++i)
            if (c->descs[i]) c->descs[i] = text + (c->descs[i] - c->textPool);
        memFree(c->textPool);
    }
    c->textPool = text;
    c->textCapacity = capacity;
    return 0;
}

// Grows the pointer and slot arrays when index passes capacity - 32.
int32_t ensureArrays(RenderWalkContext* c, int32_t descIndex, int32_t slotIndex) {
    if (!c->descs || descIndex > c->descCapacity - kArrayMargin) {
        const int32_t n = c->descCapacity + kArrayBlock;
        auto* d = static_cast<char**>(memCalloc(static_cast<size_t>(n) * sizeof(char*)));
        if (!d) return -2;
        if (c->descs)
            std::memcpy(d, c->descs, static_cast<size_t>(c->descCapacity) * sizeof(char*));
        memFree(c->descs);
        c->descs = d;
        c->descCapacity = n;
    }
    if (!c->slots || slotIndex > c->slotCapacity - kArrayMargin) {
        const int32_t n = c->slotCapacity + kArrayBlock;
        auto* s = static_cast<int16_t*>(memCalloc(static_cast<size_t>(n) * sizeof(int16_t)));
        if (!s) return -2;
        if (c->slots)
            std::memcpy(s, c->slots, static_cast<size_t>(c->slotCapacity) * sizeof(int16_t));
        memFree(c->slots);
        c->slots = s;
        c->slotCapacity = n;
    }
    return 0;
}

int32_t ensure(RenderWalkContext* c, int32_t descIndex, int32_t slotIndex) {
    if (int32_t rc = ensureArrays(c, descIndex, slotIndex); rc < 0) return rc;
    return ensureText(c, descIndex);
}

// Advances the write position past what a writer wrote (null: nothing).
void advance(RenderWalkContext* c, const char* end) {
    if (end) c->textUsed = static_cast<int32_t>(end - c->textPool);
}

bool perspective(const View* view) {
    return !view || !view->eye || !(view->eye->eyeFlags & kEyeParallel);
}

// The component-wise minimum of the shifted vertex coordinates.
void solidMinimum(const Polyhedron* p, float lo[3]) {
    lo[0] = lo[1] = lo[2] = 8.0e18f;
    for (uint32_t i = 0; i < 3 * p->vertexCount; ++i)
        lo[i % 3] = std::min(lo[i % 3], (p->vertices[i] + 100.0f) * 0.005f);
    if (p->vertexCount == 0) lo[0] = lo[1] = lo[2] = 0;
}

struct SurfaceList {
    int32_t count = 0;  // descriptions written
    int32_t slots = 0;  // slots written
};

// The mode of the material descriptions: -1 normally, in the selection-mask
// render 1 for the objects of the mask object (every object when none is
// named) and 0 for the others.
int16_t descMode(const RenderWalkContext* c, void* object) {
    if (!c->selMaskMode) return -1;
    return (!c->maskObject || nodeGetRoot(object) == c->maskObject) ? 1 : 0;
}

// Writes the two slots of every material of one polyhedron. The renderer
// resolves "@n" from the first description of the slot, so each slot's
// chain is numbered from 0 in a table that starts there. 0 or -2.
int32_t objectSurfaces(RenderWalkContext* c, Polyhedron* p, SurfaceList* list) {
    float origin[3];
    solidMinimum(p, origin);
    const int16_t mode = descMode(c, p);
    const bool layers = !c->maskMode && !c->selMaskMode;
    for (int16_t m = 0; m < p->materials.count; ++m) {
        auto* mat = static_cast<MaterialNode*>(p->materials.entries[m].material);
        for (int32_t colours = 1; colours >= 0; --colours) {
            if (int32_t rc = ensure(c, list->count, list->slots); rc < 0) return rc;
            const int32_t first = list->count;
            c->slots[list->slots++] = static_cast<int16_t>(first);
            if (!mat) continue;
            int32_t n = 0;  // descriptions of this slot
            bool visited = false;
            if (layers) {
                for (void* r = nodeFindLastOfClass(p, kClassMaterialRect); r;
                     r = nodePrevOfClass(r, kClassMaterialRect)) {
                    auto* rectMat = static_cast<MaterialNode*>(nodeFindChild(r, kClassMaterial));
                    MaterialNode* base = visited ? nullptr : mat;
                    visited = true;
                    if (!rectMat) continue;
                    if (int32_t rc = ensure(c, first + n, list->slots); rc < 0) return rc;
                    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
                    mrecGetRect(r, &u0, &u1, &v0, &v1);
                    advance(c, matToRenderDescLayers(rectMat, base, c->textPool + c->textUsed,
                                                     c->descs + first, &n, u0, u1, v0, v1,
                                                     origin));
                }
            }
            if (int32_t rc = ensure(c, first + n, list->slots); rc < 0) return rc;
            advance(c, matToRenderDesc(mat, visited ? nullptr : mat, c->textPool + c->textUsed,
                                       c->descs + first, &n, 0.0f, 1.0f, 0.0f, 1.0f, 0, colours,
                                       mode, origin));
            list->count = first + n;
        }
    }
    return 0;
}

void startList(RenderWalkContext* c) {
    c->textUsed = 0;
}
}  // namespace

int32_t renderLightDescs(void* scene, vlr::Renderer* r, RenderWalkContext* c, int32_t width,
                         int32_t height) {
    startList(c);
    if (int32_t rc = ensure(c, 0, 0); rc < 0) return rc;
    static const char kAmbient[] = "ambient color=1.0,1.0,1.0";
    c->descs[0] = c->textPool;
    std::memcpy(c->textPool, kAmbient, sizeof kAmbient);
    c->textUsed = sizeof kAmbient;
    c->slots[0] = 0;
    int32_t n = 1;
    const float scale = perspective(c->view) ? 1.0f : c->cameraScale;
    auto* s = static_cast<SceneNode*>(scene);
    for (LightNode* l = s ? s->lightChain : nullptr; l; l = l->next, ++n) {
        if (int32_t rc = ensure(c, n, n); rc < 0) return rc;
        c->descs[n] = c->textPool + c->textUsed;
        c->slots[n] = static_cast<int16_t>(n);
        advance(c, lightFormatRenderAttrs(l, c->descs[n], c->lightShadow, width, height, scale));
    }
    (void)vlr::rendererLightProcs(r, c->descs, n, c->slots, n);
    return 0;
}

int32_t renderSurfaceDescs(void* object, vlr::Renderer* r, RenderWalkContext* c,
                           ObjectCluster* cluster) {
    startList(c);
    SurfaceList list;
    if (cluster) {
        for (int32_t i = 0; i < cluster->count; ++i) {
            cluster->members[i].firstSlot = static_cast<uint32_t>(list.slots);
            auto* p = static_cast<Polyhedron*>(cluster->members[i].object);
            if (int32_t rc = objectSurfaces(c, p, &list); rc < 0) return rc;
        }
    } else if (object) {
        if (int32_t rc = objectSurfaces(c, static_cast<Polyhedron*>(object), &list); rc < 0)
            return rc;
    }
    if (list.slots == 0) return 0;
    (void)vlr::rendererSurfaceProcs(r, c->descs, list.count, c->slots, list.slots);
    return 0;
}

float* renderSolidOrigin(Polyhedron* p, float origin[3]) {
    const uint32_t n = p->vertexCount;
    auto* out = static_cast<float*>(memAlloc((n ? n : 1) * 3 * sizeof(float)));
    if (!out) return nullptr;
    float lo[3];
    solidMinimum(p, lo);
    for (uint32_t i = 0; i < 3 * n; ++i) out[i] = (p->vertices[i] + 100.0f) * 0.005f - lo[i % 3];
    std::copy(lo, lo + 3, origin);
    return out;
}

void renderDescPoolsFree(RenderWalkContext* c) {
    memFreeAndClear(&c->textPool);
    memFreeAndClear(&c->descs);
    memFreeAndClear(&c->slots);
    c->textCapacity = c->textUsed = c->descCapacity = c->slotCapacity = 0;
}
