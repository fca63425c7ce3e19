// Shading context: arrays made on demand when a procedure list with greater
// needs is attached, so a run is shaded without allocation.
#include "core/render/geom/shading_context.h"

#include <cstring>

#include "core/render/geom/vertex.h"
#include "core/render/memory.h"

namespace vlr {

namespace {

// An array that exists is kept whatever size is asked for. This holds because the capacity of a
// context is fixed at creation, so a given array is requested with the same size each time. New
// arrays start zeroed.
bool ensure(void** arr, size_t bytes) {
    if (*arr != nullptr) return true;
    *arr = getBytes(bytes);
    if (*arr != nullptr) std::memset(*arr, 0, bytes);
    return *arr != nullptr;
}

template <typename T>
bool ensureFloats(T** arr, uint32_t c, uint32_t per) {
    return ensure(reinterpret_cast<void**>(arr), static_cast<size_t>(c) * per * sizeof(T));
}

}  // namespace

// Subtracts the floats of the known variables from the vertex total; what remains are the extra
// ones. Position is taken as present whatever the mask says. A total of 10 with the normal and UV
// bits gives 10 - 6 - 2 = 2 extras.
int32_t extraVarCount(uint32_t mask, int32_t total) {
    int32_t n = total - ((mask & kVarNormal) ? 6 : 3);
    if (mask & kVarReflect) n -= 3;
    if (mask & kVarFacing) n -= 1;
    if (mask & kVarUV) n -= 2;
    if (mask & kVarSolid) n -= 3;
    if (mask & kVarColor) n -= 4;
    if (mask & kVarBump) n -= 6;
    return n;
}

ShadingContext* newShadingContext(uint32_t capacity) {
    auto* sc = static_cast<ShadingContext*>(getBytes(sizeof(ShadingContext)));
    if (sc == nullptr) return nullptr;
    // The zeroing matters: ensure() reads a null pointer as not yet made, and extraCount has to
    // start at 0.
    std::memset(sc, 0, sizeof *sc);
    sc->capacity = capacity;
    // The added byte keeps the request above zero when capacity is 0.
    sc->sampleInfo = static_cast<SampleInfo*>(getBytes(capacity * sizeof(SampleInfo) + 1));
    if (sc->sampleInfo == nullptr) {
        freeBytes(sc);
        return nullptr;
    }
    return sc;
}

RenderStatus shadingContextSetMask(ShadingContext* sc, uint32_t mask, int32_t total) {
    int32_t extra = extraVarCount(mask, total);
    uint32_t kept = mask & kShadingMaskKeep;
    // Nothing to do when the kept bits are already covered and the extra array is large enough.
    // After a smaller request varMask therefore still shows the wider set.
    if ((kept & ~sc->varMask) == 0 && extra <= sc->extraCount) return 0;
    sc->varMask = kept;
    const uint32_t c = sc->capacity;
    bool ok = true;
    if (ok && (mask & kVarPosition)) ok = ensureFloats(&sc->position, c, 3);
    if (ok && (mask & kVarResult)) ok = ensureFloats(&sc->result, c, 8);
    if (ok && (mask & kVarNormal)) ok = ensureFloats(&sc->normal, c, 3);
    if (ok && (mask & kVarReflect)) ok = ensureFloats(&sc->reflection, c, 3);
    if (ok && (mask & kVarFacing)) ok = ensureFloats(&sc->facing, c, 1);
    if (ok && (mask & kVarUV)) {
        // Floats per sample for each of the five derivative arrays, in array order.
        static constexpr uint32_t kPer[5] = {2, 1, 2, 1, 2};
        ok = ensureFloats(&sc->uv, c, 2);
        for (int i = 0; ok && i < 5; ++i) ok = ensureFloats(&sc->uvDerivatives[i], c, kPer[i]);
    }
    if (ok && (mask & kVarSolid)) ok = ensureFloats(&sc->solidCoord, c, 3);
    if (ok && (mask & kVarColor)) ok = ensureFloats(&sc->vertexColor, c, 4);
    if (ok && (mask & kVarFlags)) ok = ensureFloats(&sc->flags, c, 1);
    if (ok && (mask & kVarLightData)) ok = ensureFloats(&sc->lightData, c, 1);
    if (ok && (mask & kVarSurfaceData)) ok = ensureFloats(&sc->surfaceData, c, 1);
    if (ok && (mask & kVarBump))
        ok = ensureFloats(&sc->bumpU, c, 3) && ensureFloats(&sc->bumpV, c, 3);
    if (!ok) return rsNoMemory;
    if (extra > 0 && extra > sc->extraCount) {
        // The size depends on kExtraStride and the number of extras, not on capacity. Unlike the
        // arrays from ensure(), this one is not cleared here.
        size_t bytes = static_cast<size_t>(kExtraStride) * extra * sizeof(float);
        if (sc->extra != nullptr) {
            float* g = static_cast<float*>(resizeBytes(sc->extra, bytes));
            if (g == nullptr) {
                // Dropping the old block and resetting the count keeps the two consistent, and
                // makes a later call that needs extras allocate afresh.
                freeBytes(sc->extra);
                sc->extra = nullptr;
                sc->extraCount = 0;
                return rsNoMemory;
            }
            sc->extra = g;
        } else {
            sc->extra = static_cast<float*>(getBytes(bytes));
            if (sc->extra == nullptr) return rsNoMemory;
        }
        sc->extraCount = extra;
    }
    return 0;
}

RenderStatus freeShadingContext(ShadingContext* sc) {
    if (sc == nullptr) return 0;
    // Arrays that were not requested are still null here, so freeBytes has to accept null. A new
    // array member must be added to this list, or it leaks.
    void* arrays[] = {sc->sampleInfo, sc->position,   sc->normal, sc->reflection, sc->facing,
                      sc->uv,         sc->solidCoord, sc->bumpU,  sc->bumpV,      sc->vertexColor,
                      sc->extra,      sc->result,     sc->flags,  sc->lightData,  sc->surfaceData};
    for (void* a : arrays) freeBytes(a);
    for (float* a : sc->uvDerivatives) freeBytes(a);
    freeBytes(sc);
    return 0;
}

}  // namespace vlr
