// Modelling-tool manager; see mtool.h.
#include "core/base/mtool.h"

#include "core/base/err.h"
#include "core/base/mem.h"

namespace {
// Head of the chain of installed records, newest first. mtoolRemove gives a record to memFree, so
// any record linked here must come from the tracked heap.
ModelingTool* gInstalled = nullptr;
// Borrowed pointer to a record of the chain, null when no tool is active; it is cleared before
// that record is freed.
ModelingTool* gActive = nullptr;
uint16_t gButtons = 0;
int16_t gDx = 0;
int16_t gDy = 0;

int32_t mouseNone(ModelingTool*, int32_t, int32_t, uint32_t) {
    return 0;
}
// The 0 returned here reads as "key taken" in mtoolKeyEvent, so a tool without an event function
// swallows keys.
int32_t eventNone(ModelingTool*, int32_t, int32_t, int32_t, intptr_t) {
    return 0;
}

// Messages without a position carry x = y = -1. The event pointer needs no null check, since
// mtoolInitRecord puts eventNone in place of a null.
int32_t send(ModelingTool* t, int32_t message, intptr_t argument = 0, int32_t x = -1,
             int32_t y = -1) {
    return t->event(t, message, x, y, argument);
}
}  // namespace

// The lookup goes by id alone: when a record with that id exists, it keeps its first callbacks and
// data and the rest of desc is ignored.
int32_t mtoolActivate(const ModelingToolDesc* desc) {
    ModelingTool* t = mtoolFind(desc->id);
    if (!t) t = mtoolInstall(desc);
    if (!t) return errNoMemory;
    return mtoolSetActive(t);
}

ModelingTool* mtoolInstall(const ModelingToolDesc* desc) {
    // Record and tool data share one zeroed block, so mtoolData is simply the address after the
    // record and one memFree releases both.
    auto* t = static_cast<ModelingTool*>(memCalloc(sizeof(ModelingTool) + desc->extraSize));
    if (!t) return nullptr;
    (void)mtoolInitRecord(desc, t);
    return t;
}

// The record is complete and linked before kToolInstalled goes out, so the handler can already
// find itself with mtoolFind.
int32_t mtoolInitRecord(const ModelingToolDesc* desc, ModelingTool* t) {
    t->id = desc->id;
    t->mouse = desc->mouse ? desc->mouse : mouseNone;
    t->event = desc->event ? desc->event : eventNone;
    t->next = gInstalled;
    gInstalled = t;
    (void)send(t, kToolInstalled);
    return 0;
}

int32_t mtoolSetActive(ModelingTool* t) {
    if (t == gActive) return 0;
    // During kToolDeactivate the old tool still counts as active; gActive changes before
    // kToolActivate, so the new tool sees itself as active.
    if (gActive) (void)send(gActive, kToolDeactivate);
    gActive = t;
    if (t) (void)send(t, kToolActivate);
    return 0;
}

void mtoolDeactivateIf(ModelingTool* t) {
    if (t && t == gActive) {
        (void)send(t, kToolDeactivate);
        gActive = nullptr;
    }
}

// The handler gets kToolRemoved while its record is still linked and its data intact; only then is
// the record unlinked and freed. t must not be null.
void mtoolRemove(ModelingTool* t) {
    mtoolDeactivateIf(t);
    (void)send(t, kToolRemoved);
    for (ModelingTool** cell = &gInstalled; *cell; cell = &(*cell)->next) {
        if (*cell == t) {
            *cell = t->next;
            break;
        }
    }
    memFree(t);
}

void mtoolRemoveAll() {
    (void)mtoolSetActive(nullptr);
    while (gInstalled) mtoolRemove(gInstalled);
}

ModelingTool* mtoolFind(uint16_t id) {
    for (ModelingTool* t = gInstalled; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

ModelingTool* mtoolGetActive() {
    return gActive;
}
ModelingTool* mtoolGetActiveIf(uint16_t id) {
    return gActive && gActive->id == id ? gActive : nullptr;
}
uint16_t mtoolGetActiveId() {
    return gActive ? gActive->id : 0;
}

// The motion is cleared before the callback, so the tool reads {0, 0} at the press and then only
// what mtoolAddMotion sums up after it.
void mtoolCallMouse(ModelingTool* t, int32_t x, int32_t y, uint32_t flags) {
    gButtons = static_cast<uint16_t>(flags);
    gDx = gDy = 0;
    (void)t->mouse(t, x, y, flags);
}

void mtoolMouseEvent(int32_t x, int32_t y, uint32_t flags) {
    if (gActive) mtoolCallMouse(gActive, x, y, flags);
}

void mtoolAddMotion(uint32_t flags, int32_t dx, int32_t dy) {
    gButtons = static_cast<uint16_t>(flags);
    gDx = static_cast<int16_t>(gDx + dx);
    gDy = static_cast<int16_t>(gDy + dy);
}

void mtoolGetMotion(int32_t* out) {
    out[0] = gDx;
    out[1] = gDy;
}

int32_t mtoolKeyEvent(int32_t character) {
    if (!gActive || send(gActive, kToolKey, character)) return -1;
    return 0;
}

void mtoolNotifySelection(int32_t hasCurrent) {
    if (gActive) (void)send(gActive, hasCurrent ? kToolCurrentChanged : kToolNoCurrent);
}

// With no active tool nothing objects, hence 1.
int32_t mtoolAllowErase() {
    return gActive ? send(gActive, kToolMayErase) : 1;
}

int32_t mtoolHover(int32_t x, int32_t y, uint32_t flags) {
    return gActive ? send(gActive, kToolHover, static_cast<intptr_t>(flags), x, y) : 1;
}

void mtoolNotifyMode(int32_t value) {
    if (gActive) (void)send(gActive, kToolModeChanged, value);
}

void mtoolNotifyTime() {
    if (gActive) (void)send(gActive, kToolTimeChanged);
}
