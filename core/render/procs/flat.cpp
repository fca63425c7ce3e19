// "flat": a surface of one colour per sample without lighting. Its `color`
// may be linked (a procedure fills it before each run) and `userDef` shares
// that storage: a procedure linked there changes the colours in place, and
// the given colour is restored after each run.
#include <cstring>

#include "core/render/procs/builtin.h"

namespace vlr {

namespace {

// Gives each sample the colour stored for it and answers colour queries from the same private
// block. Creation lays out the block and points the parameter holders into it, and preparing keeps
// a copy of the first colour. Shading copies the per-sample colours out and, when userDef is
// linked, puts the kept colour back. The enum gives positions in the parameter list, so its order
// must match the template's.
enum FlatParam { kBefore, kColor, kUserDef, kTwoSided, kShadow, kLine, kAfter, kParamCount };

struct FlatData {
    float color[32][8];
    int16_t twosided;
    float shadowColor[8];
    float lineColor[8];
    float constant[8];
    ParamHolder holders[kParamCount];
};

// Code 34 means 32 samples of 32 bytes, 1024 bytes in all, which is exactly color[32][8]; a
// changed type code needs a matching field. The entry with a null name ends walks over the list.
constexpr ParamDescriptor kTemplate[kParamCount + 1] = {
    {"before", nullptr, nullptr, 0, kLinkBefore},
    {"color", nullptr, nullptr, 34, kLinkBefore},
    {"userDef", nullptr, nullptr, 34, kLinkBefore},
    {"twosided", nullptr, nullptr, 2, kLinkValue},
    {"shadowColor", nullptr, nullptr, 14, kLinkValue},
    {"lineColor", nullptr, nullptr, 14, kLinkValue},
    {"after", nullptr, nullptr, 0, kLinkAfter},
    {nullptr, nullptr, nullptr, 0, 0},
};

FlatData* data(ProcInstance* p) {
    return static_cast<FlatData*>(p->privateData);
}

RenderStatus flatCreate(ProcInstance* p) {
    auto* d = static_cast<FlatData*>(procAlloc(sizeof(FlatData)));
    auto* list = static_cast<ParamDescriptor*>(procAlloc(sizeof kTemplate));
    if (d == nullptr || list == nullptr) {
        procFree(d);
        procFree(list);
        return rsNoMemory;
    }
    std::memset(d, 0, sizeof *d);
    const float red[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    for (auto& c : d->color) std::memcpy(c, red, sizeof red);
    d->twosided = 1;
    // A first component of -1 means that no colour was given; flatQuery tests for it.
    for (int i = 0; i < 8; ++i) d->shadowColor[i] = d->lineColor[i] = -1.0f;
    std::memcpy(list, kTemplate, sizeof kTemplate);
    void* storage[kParamCount] = {nullptr,        d->color,     d->color, &d->twosided,
                                  d->shadowColor, d->lineColor, nullptr};
    for (int i = 0; i < kParamCount; ++i) {
        // The holders and their storage lie inside the one data block, so flatDestroy needs no
        // walk over them.
        d->holders[i] = {storage[i], nullptr};
        list[i].cell = storage[i] ? &d->holders[i] : nullptr;
    }
    p->privateData = d;
    p->params = list;
    return 0;
}

RenderStatus flatDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const FlatData* d = data(p);
    if (d->color[0][3] < 1.0f) *mask |= 0x400;
    if (d->twosided == 0) *mask |= 0x8;
    *type = kResultColourArray;
    return 0;
}

// Must run before a shade with userDef linked: until then the kept colour is all zeros, and the
// restore would write those.
RenderStatus flatPrepare(ProcInstance* p, uint32_t) {
    FlatData* d = data(p);
    std::memcpy(d->constant, d->color[0], sizeof d->constant);
    return 0;
}

RenderStatus flatDestroy(ProcInstance* p) {
    procFree(p->privateData);
    procFree(p->params);
    p->privateData = nullptr;
    p->params = nullptr;
    return 0;
}

RenderStatus flatShade(ProcInstance* p, ShadingContext*, void* out, int32_t count) {
    FlatData* d = data(p);
    std::memcpy(out, d->color, static_cast<size_t>(count) * sizeof d->color[0]);
    if (p->params[kUserDef].linked != nullptr)
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(d->color[i], d->constant, sizeof d->constant);
    return 0;
}

// With shadowColor left at -1, selector 1 gives the stored color, or all ones when color is linked
// and so has no fixed value to report. Selector 3 fails for a linked color. Selectors other than 1
// to 3 return 0 and leave out untouched.
RenderStatus flatQuery(ProcInstance* p, float out[8], int32_t selector) {
    const FlatData* d = data(p);
    bool linked = p->params[kColor].linked != nullptr;
    if (selector == 1 || selector == 2) {
        const float* c = selector == 1 ? d->shadowColor : d->lineColor;
        if (c[0] != -1.0f) {
            std::memcpy(out, c, 8 * sizeof(float));
        } else if (!linked) {
            std::memcpy(out, d->color[0], 8 * sizeof(float));
        } else {
            for (int i = 0; i < 8; ++i) out[i] = 1.0f;
        }
        return 0;
    }
    if (selector == 3) {
        if (linked) return rsNoIntrinsicColor;
        std::memcpy(out, d->color[0], 8 * sizeof(float));
    }
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = flatCreate;
    s.declare = flatDeclare;
    s.prepare = flatPrepare;
    s.destroy = flatDestroy;
    s.shade = flatShade;
    s.query = flatQuery;
    return s;
}

}  // namespace

const ProcSlots kFlatSlots = makeSlots();

}  // namespace vlr
