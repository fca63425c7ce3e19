// Parameter lists from tables and the shared query answers.
#include "core/render/procs/proc_kit.h"

#include <cstring>

#include "core/render/renderer/renderer_internal.h"

namespace vlr {

// Builds and frees the parameter storage of procedures and answers their common questions about
// colours, links and renderer settings. procBuild makes a zeroed data block and a second block
// with n + 1 descriptors followed by n holders, and hands both to the instance only once they are
// filled, so procRelease needs just two frees. Spec names are kept by pointer and must outlive the
// instance. The colour queries rest on colourIsSet, which looks at the first element alone.
RenderStatus procBuild(ProcInstance* p, size_t bytes, const ParamSpec* specs, int32_t n) {
    void* data = procAlloc(bytes > 0 ? bytes : 1);
    const size_t listBytes = sizeof(ParamDescriptor) * static_cast<size_t>(n + 1);
    void* block = procAlloc(listBytes + sizeof(ParamHolder) * static_cast<size_t>(n > 0 ? n : 1));
    if (data == nullptr || block == nullptr) {
        procFree(data);
        procFree(block);
        return rsNoMemory;
    }
    std::memset(data, 0, bytes > 0 ? bytes : 1);
    auto* list = static_cast<ParamDescriptor*>(block);
    // On a 64-bit build a descriptor takes 32 bytes, so with n = 3 the holders start 128 bytes
    // into the block.
    auto* holders = reinterpret_cast<ParamHolder*>(static_cast<char*>(block) + listBytes);
    for (int32_t i = 0; i < n; ++i) {
        list[i].name = specs[i].name;
        list[i].linked = nullptr;
        list[i].typeCode = specs[i].typeCode;
        list[i].linkKind = specs[i].linkKind;
        // With a negative offset the cell stays null: parseParam then ignores a value given for
        // it, and procListRun passes its link a null output.
        if (specs[i].offset >= 0) {
            holders[i] = {static_cast<char*>(data) + specs[i].offset, nullptr};
            list[i].cell = &holders[i];
        } else {
            list[i].cell = nullptr;
        }
    }
    list[n] = ParamDescriptor{nullptr, nullptr, nullptr, 0, 0};
    p->privateData = data;
    p->params = list;
    return 0;
}

RenderStatus procRelease(ProcInstance* p) {
    // Link references must be given back before this, as procDestroy does, because the list that
    // records them is gone afterwards.
    procFree(p->privateData);
    procFree(p->params);
    p->privateData = nullptr;
    p->params = nullptr;
    return 0;
}

int32_t paramIndex(const ProcInstance* p, const char* name) {
    for (int32_t i = 0; p->params && p->params[i].name; ++i)
        if (std::strcmp(p->params[i].name, name) == 0) return i;
    return -1;
}

bool paramIsLinked(const ProcInstance* p, const char* name) {
    const int32_t i = paramIndex(p, name);
    return i >= 0 && p->params[i].linked != nullptr;
}

RenderStatus queryPatternColour(const float shadow[8], const float line[8], float out[8],
                                int32_t selector) {
    if (selector == 3) return rsNoIntrinsicColor;
    // Selectors outside 1 to 3 return 0 and leave out untouched.
    if (selector == 1 || selector == 2) {
        const float* c = selector == 1 ? shadow : line;
        if (colourIsSet(c)) {
            std::memcpy(out, c, 8 * sizeof(float));
        } else {
            for (int i = 0; i < 8; ++i) out[i] = 1.0f;
        }
    }
    return 0;
}

RenderStatus querySurfaceColour(const float shadow[8], const float line[8], const float first[8],
                                bool linked, float out[8], int32_t selector) {
    if (selector == 1 || selector == 2) {
        const float* c = selector == 1 ? shadow : line;
        if (colourIsSet(c)) {
            // An unset colour falls back to first only while that is not linked. With line unset
            // and first red, selector 2 gives red; once first is linked, it gives white.
            std::memcpy(out, c, 8 * sizeof(float));
        } else if (!linked) {
            std::memcpy(out, first, 8 * sizeof(float));
        } else {
            for (int i = 0; i < 8; ++i) out[i] = 1.0f;
        }
        return 0;
    }
    if (selector == 3) {
        if (linked) return rsNoIntrinsicColor;
        std::memcpy(out, first, 8 * sizeof(float));
    }
    return 0;
}

ShadingView* procView(const ProcInstance* p) {
    return p ? p->env : nullptr;
}

uint16_t procOptionFlags(const ProcInstance* p) {
    const ShadingView* v = procView(p);
    // An instance without a view or renderer reads as having no option set.
    return (v && v->renderer) ? v->renderer->optionFlags : 0;
}

bool procTracesRays(const ProcInstance* p) {
    const ShadingView* v = procView(p);
    return v && v->rayTraceRoot != nullptr;
}

RenderStatus procReportMapLoad(ProcInstance* p, RenderStatus rc, RenderStatus category) {
    if (rc == 0 || (rc & rsTerminate)) return rc;
    const ShadingView* v = procView(p);
    return errorHandler(statusAddCategory(rc, category), v ? v->context : nullptr, 0);
}

void fillColours(float* records, const float c[8]) {
    // The destination needs room for 256 floats, 32 records of 8.
    for (int i = 0; i < 32; ++i) std::memcpy(records + 8 * i, c, 8 * sizeof(float));
}

}  // namespace vlr
