// Run-time parameter lists and value stacks.
// Holds: a defined parameter's list ends with "before" (kind 4), "after"
// (kind 6) and an all-zero entry; every holder owns its storage; the bottom
// holder of a descriptor is popped only by the free functions or popParams.
#include "core/render/procs/params.h"

#include <cstring>

namespace vlr {

namespace {

// Gives a procedure instance typed storage for its parameters and work buffers, and runs the
// procedures linked to its parameters. A descriptor with a value heads a stack of holders:
// defining it pushes a zeroed bottom one, pushParams and pushBuffer put a copy on top, and the
// getters, setters and execLink use only the top. Popping brings the earlier values back. Type
// codes from 21 up hold 32 samples, so code 34 takes 32 times 32, or 1024 bytes, while code 14
// takes 32. The lists must be initialised before anything is defined in them.
uint32_t storageBytes(uint16_t code) {
    return paramTypeSize(code) * (code >= 21 ? 32u : 1u);
}

// The new holder is linked in last, so a failed allocation leaves the stack as it was. With copy
// set, bytes must be the size the current top was made with, as that many bytes are read from it.
bool pushHolder(ParamHolder** cell, uint32_t bytes, bool copy) {
    auto* h = static_cast<ParamHolder*>(procAlloc(sizeof(ParamHolder)));
    if (h == nullptr) return false;
    h->storage = procAlloc(bytes ? bytes : 1);
    if (h->storage == nullptr) {
        procFree(h);
        return false;
    }
    if (copy && *cell) {
        std::memcpy(h->storage, (*cell)->storage, bytes);
    } else {
        std::memset(h->storage, 0, bytes ? bytes : 1);
    }
    h->below = *cell;
    *cell = h;
    return true;
}

void popHolder(ParamHolder** cell) {
    ParamHolder* h = *cell;
    if (h == nullptr) return;
    *cell = h->below;
    procFree(h->storage);
    procFree(h);
}

int32_t paramCount(const ProcInstance* p) {
    int32_t n = 0;
    while (p->params[n].name != nullptr) ++n;
    return n;
}

void* pstore(ProcInstance* p, int32_t i) {
    return p->params[i].cell ? p->params[i].cell->storage : nullptr;
}
void* bstore(ProcInstance* p, int32_t i) {
    return p->workBuffers[i].cell ? p->workBuffers[i].cell->storage : nullptr;
}

// A parameter without storage reads as zero. Going through memcpy, the read needs no particular
// alignment of the storage.
template <typename T>
T getAs(void* s) {
    T v{};
    if (s) std::memcpy(&v, s, sizeof v);
    return v;
}

// Without storage the caller's out keeps its old contents, unlike getAs, which gives zero.
void copyOut(void* s, void* out, size_t n) {
    if (s) std::memcpy(out, s, n);
}

void copyIn(void* s, const void* v, size_t n) {
    if (s) std::memcpy(s, v, n);
}

}  // namespace

// Codes 21 to 35 are the 32-sample forms of 1 to 15 and return the size of one sample: 8 and 28
// both give 12. Unknown codes give 0.
uint32_t paramTypeSize(uint16_t code) {
    switch (code) {
        case 1:
        case 5:
        case 21:
        case 25:
            return 1;
        case 2:
        case 22:
            return 2;
        case 4:
        case 6:
        case 7:
        case 11:
        case 24:
        case 26:
        case 27:
        case 31:
            return 4;
        case 10:
        case 12:
        case 15:
        case 30:
        case 32:
        case 35:
            return 8;
        case 8:
        case 9:
        case 28:
        case 29:
            return 12;
        case 13:
        case 33:
            return 16;
        case 14:
        case 34:
            return 32;
        default:
            return 0;
    }
}

// Three extra entries close the list: with count 2, the parameters take 0 and 1, before is 2,
// after is 3, and entry 4 stays zero as the end mark.
RenderStatus shdrIntInitParams(ProcInstance* p, int32_t count) {
    if (count < 0) return rsFailure;
    size_t bytes = static_cast<size_t>(count + 3) * sizeof(ParamDescriptor);
    p->params = static_cast<ParamDescriptor*>(procAlloc(bytes));
    if (p->params == nullptr) return rsNoMemory;
    std::memset(p->params, 0, bytes);
    p->params[count] = {"before", nullptr, nullptr, 0, kLinkBefore};
    p->params[count + 1] = {"after", nullptr, nullptr, 0, kLinkAfter};
    return 0;
}

// The one extra entry stays zero and ends the walk in shdrIntFreeBuffers.
RenderStatus shdrIntInitBuffers(ProcInstance* p, int32_t count) {
    if (count < 0) return rsFailure;
    size_t bytes = static_cast<size_t>(count + 1) * sizeof(WorkBuffer);
    p->workBuffers = static_cast<WorkBuffer*>(procAlloc(bytes));
    if (p->workBuffers == nullptr) return rsNoMemory;
    std::memset(p->workBuffers, 0, bytes);
    return 0;
}

// Call it once for each index below count, leaving no gaps: a null name ends the walks that push,
// pop and free. The name pointer is kept, so the string must outlive the list. The cell is
// overwritten without freeing a holder already there.
RenderStatus shdrIntDefineParam(ProcInstance* p, int32_t index, const char* name, uint16_t typeCode,
                                uint16_t linkKind) {
    if (p->params == nullptr) return rsFailure;
    ParamDescriptor* d = &p->params[index];
    d->name = name;
    d->typeCode = typeCode;
    d->linkKind = linkKind;
    d->linked = nullptr;
    d->cell = nullptr;
    if (typeCode != 0 && !pushHolder(&d->cell, storageBytes(typeCode), false)) return rsNoMemory;
    return 0;
}

// With elementSize 12, a per-sample buffer takes 384 bytes and a single one 12.
RenderStatus shdrIntDefineBuffer(ProcInstance* p, int32_t index, uint32_t elementSize,
                                 uint32_t perSample) {
    if (p->workBuffers == nullptr) return rsFailure;
    WorkBuffer* b = &p->workBuffers[index];
    b->elementSize = elementSize;
    b->perSample = perSample;
    b->cell = nullptr;
    if (!pushHolder(&b->cell, elementSize * (perSample ? 32u : 1u), false)) return rsNoMemory;
    return 0;
}

RenderStatus shdrIntFreeParams(ProcInstance* p) {
    if (p->params == nullptr) return 0;
    for (ParamDescriptor* d = p->params; d->name != nullptr; ++d)
        while (d->cell) popHolder(&d->cell);
    procFree(p->params);
    p->params = nullptr;
    return 0;
}

RenderStatus shdrIntFreeBuffers(ProcInstance* p) {
    if (p->workBuffers == nullptr) return 0;
    // An entry with an empty stack but a size set is not the end, so the buffers after it are
    // still freed.
    for (WorkBuffer* b = p->workBuffers; b->cell != nullptr || b->elementSize != 0; ++b)
        while (b->cell) popHolder(&b->cell);
    procFree(p->workBuffers);
    p->workBuffers = nullptr;
    return 0;
}

// The pointer is into the current top holder: after a push it refers to the saved values, and once
// that holder is popped it is dead.
void* paramStorage(ProcInstance* p, int32_t i) {
    return pstore(p, i);
}
void* bufferStorage(ProcInstance* p, int32_t i) {
    return bstore(p, i);
}
// The typed getters and setters do not check the type code, so the caller must pick the width that
// fits the parameter. For a 32-sample parameter they then reach sample 0 only.
uint8_t paramGet8(ProcInstance* p, int32_t i) {
    return getAs<uint8_t>(pstore(p, i));
}
int16_t paramGet16(ProcInstance* p, int32_t i) {
    return getAs<int16_t>(pstore(p, i));
}
int32_t paramGet32(ProcInstance* p, int32_t i) {
    return getAs<int32_t>(pstore(p, i));
}
float paramGetFloat(ProcInstance* p, int32_t i) {
    return getAs<float>(pstore(p, i));
}
void paramGet64(ProcInstance* p, int32_t i, void* out) {
    copyOut(pstore(p, i), out, 8);
}
void paramGet96(ProcInstance* p, int32_t i, void* out) {
    copyOut(pstore(p, i), out, 12);
}
void paramGet128(ProcInstance* p, int32_t i, void* out) {
    copyOut(pstore(p, i), out, 16);
}
void paramGetColour(ProcInstance* p, int32_t i, float out[8]) {
    copyOut(pstore(p, i), out, 32);
}
void paramSet16(ProcInstance* p, int32_t i, int16_t v) {
    copyIn(pstore(p, i), &v, 2);
}
void paramSet32(ProcInstance* p, int32_t i, int32_t v) {
    copyIn(pstore(p, i), &v, 4);
}
void paramSet64(ProcInstance* p, int32_t i, const void* v) {
    copyIn(pstore(p, i), v, 8);
}
void paramSet96(ProcInstance* p, int32_t i, const void* v) {
    copyIn(pstore(p, i), v, 12);
}
void paramSetColour(ProcInstance* p, int32_t i, const float v[8]) {
    copyIn(pstore(p, i), v, 32);
}
uint8_t bufferGet8(ProcInstance* p, int32_t i) {
    return getAs<uint8_t>(bstore(p, i));
}
int16_t bufferGet16(ProcInstance* p, int32_t i) {
    return getAs<int16_t>(bstore(p, i));
}
int32_t bufferGet32(ProcInstance* p, int32_t i) {
    return getAs<int32_t>(bstore(p, i));
}
float bufferGetFloat(ProcInstance* p, int32_t i) {
    return getAs<float>(bstore(p, i));
}
void bufferGet64(ProcInstance* p, int32_t i, void* out) {
    copyOut(bstore(p, i), out, 8);
}
void bufferGet96(ProcInstance* p, int32_t i, void* out) {
    copyOut(bstore(p, i), out, 12);
}
void bufferGet128(ProcInstance* p, int32_t i, void* out) {
    copyOut(bstore(p, i), out, 16);
}
void bufferGetColour(ProcInstance* p, int32_t i, float out[8]) {
    copyOut(bstore(p, i), out, 32);
}
void bufferSet8(ProcInstance* p, int32_t i, uint8_t v) {
    copyIn(bstore(p, i), &v, 1);
}
void bufferSet16(ProcInstance* p, int32_t i, int16_t v) {
    copyIn(bstore(p, i), &v, 2);
}
void bufferSet32(ProcInstance* p, int32_t i, int32_t v) {
    copyIn(bstore(p, i), &v, 4);
}
void bufferSet64(ProcInstance* p, int32_t i, const void* v) {
    copyIn(bstore(p, i), v, 8);
}
void bufferSet96(ProcInstance* p, int32_t i, const void* v) {
    copyIn(bstore(p, i), v, 12);
}
void bufferSet128(ProcInstance* p, int32_t i, const void* v) {
    copyIn(bstore(p, i), v, 16);
}
void bufferSetColour(ProcInstance* p, int32_t i, const float v[8]) {
    copyIn(bstore(p, i), v, 32);
}
uint16_t paramLinkKind(ProcInstance* p, int32_t i) {
    return p->params[i].linkKind;
}
ProcInstance* paramLinked(ProcInstance* p, int32_t i) {
    return p->params[i].linked;
}

// Runs the linked procedure with the parameter's top storage as its output, so its results become
// the parameter's value. Its own before and after entries run around it, and an error in one step
// skips the rest. No link counts as success; a parameter without a value passes null as the
// output.
RenderStatus execLink(ProcInstance* p, ShadingContext* sc, int32_t index, int32_t count) {
    if (p->params == nullptr) return rsLinkFailure;
    ParamDescriptor* d = &p->params[index];
    ProcInstance* l = d->linked;
    if (l == nullptr) return 0;
    RenderStatus rc = procListRun(l->params, sc, kLinkBefore, count);
    if (rc == 0 && l->slots.shade)
        rc = l->slots.shade(l, sc, d->cell ? d->cell->storage : nullptr, count);
    if (rc == 0) rc = procListRun(l->params, sc, kLinkAfter, count);
    return rc;
}

// Starts a new level that holds the same values; kLinkValue parameters are passed over. If memory
// runs out midway, the parameters already pushed stay pushed.
RenderStatus pushParams(ProcInstance* p) {
    if (p->params == nullptr) return 0;
    for (ParamDescriptor* d = p->params; d->name != nullptr; ++d) {
        if (d->typeCode == 0 || d->cell == nullptr || d->linkKind == kLinkValue) continue;
        if (!pushHolder(&d->cell, storageBytes(d->typeCode), true)) return rsNoMemory;
    }
    return 0;
}

// A buffer without a holder has nothing to save and counts as success.
RenderStatus pushBuffer(WorkBuffer* b) {
    if (b->cell == nullptr) return 0;
    return pushHolder(&b->cell, b->elementSize * (b->perSample ? 32u : 1u), true) ? 0 : rsNoMemory;
}

// Returns 0 when at least one parameter lost a level and 1 when there was nothing to pop;
// popBuffers answers in the same way.
int popParams(ProcInstance* p) {
    if (p->params == nullptr) return 1;
    int popped = 0;
    for (int32_t i = 0, n = paramCount(p); i < n; ++i) {
        if (p->params[i].cell == nullptr) continue;
        popParam(&p->params[i]);
        popped = 1;
    }
    return popped ? 0 : 1;
}

int popBuffers(ProcInstance* p) {
    if (p->workBuffers == nullptr) return 1;
    int popped = 0;
    for (WorkBuffer* b = p->workBuffers; b->cell != nullptr; ++b) {
        popBuffer(b);
        popped = 1;
    }
    return popped ? 0 : 1;
}

void popParam(ParamDescriptor* d) {
    popHolder(&d->cell);
}
void popBuffer(WorkBuffer* b) {
    popHolder(&b->cell);
}

}  // namespace vlr
