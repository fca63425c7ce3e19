/*
 * Builds a driver's larger record on top of the base instance and supplies the per-view lookups
 * that go with it. View ids 1-4 map to a bit in shared state words, to a run of state ids and to a
 * texture slot. A resolution code gives the texture side, and the side gives the work buffer's
 * size. The texture loaders walk the materials and the node tree but leave the loading to a lookup
 * callback, whose first negative result ends the walk.
 */
#include "core/view/drivers/hardware/record.h"

#include <cstdio>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"

DriverInstance* drvCreateRecord(const char* name, View* view, size_t size) {
    DriverInstance* base = drvInitBase(name, view);
    if (!base) {
        std::fputs("Unable to allocate memory for new driver instance\n", stderr);
        return nullptr;
    }
    auto* record = static_cast<DriverInstance*>(memRealloc(base, size));
    // The base instance is still held here, so its cache is released through its own slot before
    // the block containing that slot is freed.
    if (!record) {
        (void)base->slots.releaseCache(base);
        memFree(base);
        std::fputs("Unable to allocate memory for new driver instance\n", stderr);
        return nullptr;
    }
    // Only the part behind the base is cleared; what drvInitBase set stays. size must be at least
    // sizeof(DriverInstance), because the unsigned difference would wrap.
    std::memset(reinterpret_cast<uint8_t*>(record) + sizeof(DriverInstance), 0,
                size - sizeof(DriverInstance));
    return record;
}

// View 3 gives 1 << 2 = 4. A driver without a view counts as id 0 and gets no bit, so settings
// masked with it read as off.
uint16_t drvViewBit(const DriverInstance* d) {
    const uint16_t id = d->view ? d->view->id : 0;
    return id >= 1 && id <= 4 ? uint16_t(1u << (id - 1)) : 0;
}

uint32_t drvTextureSlot(int32_t id) {
    return id >= 1 && id <= 4 ? uint32_t(id - 1) : 0u;
}

void drvClearShowBack(const DriverInstance* d) {
    if (const uint16_t bit = drvViewBit(d))
        (void)svSet(kStateShowBack, uint16_t(svGet(kStateShowBack) & ~bit));
}

void drvSceneBackground(uint8_t out[3]) {
    auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
    if (!s) {
        out[0] = out[1] = out[2] = 150;
        return;
    }
    std::memcpy(out, s->bgColor, 3);
}

void drvReadSettings(DriverInstance* d, uint16_t id) {
    const uint16_t bit = drvViewBit(d);
    d->solidGrid = (svGet(kStateSolidGrid) & bit) ? 1 : 0;
    // The states of the four views follow one another: id 3 reads kStateSolidGouraud1 + 2. The id
    // is not checked here.
    d->smoothShading = (svGet(int16_t(kStateSolidGouraud1 - 1 + id)) & 4) ? 1 : 0;
    d->textured = (svGet(kStateSolidTexture) & bit) ? 1 : 0;
    d->textureResolution = svGet(int16_t(kStateTextureRes1 - 1 + id));
}

int32_t drvTextureSide(int32_t code) {
    switch (code) {
        case 1:
            return 32;
        case 2:
            return 64;
        case 4:
            return 128;
        case 8:
            return 256;
        default:
            return 0;
    }
}

size_t drvTextureBufferBytes(int32_t code) {
    const size_t side = size_t(drvTextureSide(code));
    // Code 2 has side 64, so 64 * 64 * 16 + 1 = 65537 bytes: room for a 128 by 128 picture at four
    // bytes a texel.
    return side * side * 16 + 1;
}

float* drvGridWorkArray(const DriverInstance* d) {
    auto* grid = static_cast<Polyhedron*>(d->gridMesh);
    const size_t count = grid ? grid->vertexCount : 0;
    return static_cast<float*>(memAlloc((count ? count : 1) * 12));
}

int32_t drvLoadObjectTextures(Polyhedron* p, DriverInstance* d,
                              int32_t (*lookup)(MaterialNode*, DriverInstance*)) {
    for (int32_t i = 0; i < p->materials.count; ++i) {
        auto* m = static_cast<MaterialNode*>(p->materials.entries[i].material);
        if (!m) continue;
        int32_t kind = 0;
        (void)matGetProp(m, kMatPropTexKind, &kind, 0);
        if (kind == 4 && lookup(m, d) < 0) return -1;
    }
    return 0;
}

int32_t drvLoadTreeTextures(void* node, DriverInstance* d,
                            int32_t (*lookup)(MaterialNode*, DriverInstance*)) {
    if (!node) return 0;
    if (nodeGetClassId(node) == kClassPolyhedron)
        if (int32_t rc = drvLoadObjectTextures(static_cast<Polyhedron*>(node), d, lookup); rc < 0)
            return rc;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (int32_t rc = drvLoadTreeTextures(c, d, lookup); rc < 0) return rc;
    return 0;
}
