// Three classes that put other primitives into the scene only when the
// renderer expands them: the list (its children, newest first), the
// geometry marker (the application adds an object's primitives through the
// expansion callback, each marked as made during an expansion) and the lazy
// object (its own expansion function, with the transform it was activated
// under).
#include <cstring>

#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

// --- list ---------------------------------------------------------------------

ListData* ldata(const Primitive* p) {
    return static_cast<ListData*>(p->typeData);
}

// *out is written only on success. The zeroed record is a valid empty list.
RenderStatus listNewData(RenderContext*, const void*, void** out) {
    auto* d = static_cast<ListData*>(getBytes(sizeof(ListData)));
    if (d == nullptr) return rsNoMemory;
    std::memset(d, 0, sizeof *d);
    *out = d;
    return 0;
}

// Releases each child's hold, which may destroy the child, and reads the next link before freeing
// the entry that contains it.
RenderStatus listFreeData(RenderContext*, void* data) {
    auto* d = static_cast<ListData*>(data);
    if (d == nullptr) return 0;
    for (ListEntry* e = d->entries; e != nullptr;) {
        ListEntry* next = e->next;
        libRelease(&e->child->obj);
        freeBytes(e);
        e = next;
    }
    freeBytes(d);
    return 0;
}

// Adds at the front and takes a hold. The optional bound is copied as box corners without looking
// at its kind, so it has to be a box; flag bit 1 records that the entry has one. A duplicate child
// gets its own entry and hold.
RenderStatus listAddChild(Primitive* p, Primitive* child, const Bound* bound) {
    if (child == p) return rsInvalidArgument;  // a list inside itself never ends
    auto* e = static_cast<ListEntry*>(getBytes(sizeof(ListEntry)));
    if (e == nullptr) return rsNoMemory;
    std::memset(e, 0, sizeof *e);
    if (bound != nullptr) {
        std::memcpy(e->box, bound->v, sizeof e->box);
        e->flags = 0x1;
    }
    libHold(&child->obj);
    e->child = child;
    e->next = ldata(p)->entries;
    ldata(p)->entries = e;
    return 0;
}

// Hands each child to the renderer through its current addPrimitive, with the stored box or null
// if none was given. The first error ends the walk; children added before it stay added.
RenderStatus listExpand(Renderer* r, Primitive* p) {
    for (ListEntry* e = ldata(p)->entries; e != nullptr; e = e->next)
        if (RenderStatus rc = r->m.addPrimitive(r, e->child, (e->flags & 1) ? e->box : nullptr, 0);
            rc != 0)
            return rc;
    return 0;
}

// A box given with the child takes precedence, and the child is then not asked. Otherwise its
// class computes one.
RenderStatus entryBound(const ListEntry* e, Bound* out) {
    if (e->flags & 1) {
        out->kind = kBoundBox;
        std::memcpy(out->v, e->box, sizeof e->box);
        return 0;
    }
    return e->child->primClass->getBound(e->child, kBoundBox, out);
}

// The kind asked for is ignored: the answer is a box. It starts from the first entry and is
// widened by each further one, so x ranges 0..1 and 2..3 give 0..3. On an error out may hold a
// partial result.
RenderStatus listGetBound(Primitive* p, int32_t, Bound* out) {
    const ListEntry* e = ldata(p)->entries;
    if (e == nullptr) {  // an empty list bounds nothing: an empty box at the origin
        std::memset(out, 0, sizeof *out);
        out->kind = kBoundBox;
        return 0;
    }
    if (RenderStatus rc = entryBound(e, out); rc != 0) return rc;
    for (e = e->next; e != nullptr; e = e->next) {
        Bound b;
        if (RenderStatus rc = entryBound(e, &b); rc != 0) return rc;
        if (RenderStatus rc = boundUnion(out, &b, out, kBoundBox); rc != 0) return rc;
    }
    return 0;
}

// Calls fn for each child, newest first, and stops at the first non-zero status, which it returns.
// Children are passed without an extra hold.
RenderStatus listForEach(Renderer* r, Primitive* p, ChildFn fn) {
    for (ListEntry* e = ldata(p)->entries; e != nullptr; e = e->next)
        if (RenderStatus rc = fn(r, e->child); rc != 0) return rc;
    return 0;
}

RenderStatus listPrint(Primitive*) {
    primPrintf("list prim\n");
    return 0;
}

// --- geometry marker --------------------------------------------------------------

MarkerData* mkdata(const Primitive* p) {
    return static_cast<MarkerData*>(p->typeData);
}

// Zeroing leaves flag bit 1 clear, which markerGetBound reads as a marker that has a bound.
RenderStatus markerNewData(RenderContext*, const void*, void** out) {
    auto* d = static_cast<MarkerData*>(getBytes(sizeof(MarkerData)));
    if (d == nullptr) return rsNoMemory;
    std::memset(d, 0, sizeof *d);
    *out = d;
    return 0;
}

RenderStatus markerFreeData(RenderContext*, void* d) {
    return freeBytes(d);
}

// Flag bit 1 means there is no bound to give: the result is 1 and out is not written. A request
// for the marker's own kind is answered with a box.
RenderStatus markerGetBound(Primitive* p, int32_t kind, Bound* out) {
    const MarkerData* d = mkdata(p);
    if (d->flags & 1) return 1;
    return boundConvert(&d->bound, out, kind == kBoundOwnKind ? kBoundBox : kind);
}

// For the length of the callback the renderer's addPrimitive slot points to markerAddPrimitive,
// with the real function kept in this marker's savedAdd. The former expandingPrim is kept in a
// local, so one expansion can run inside another.
RenderStatus markerExpand(Renderer* r, Primitive* p) {
    MarkerData* d = mkdata(p);
    Primitive* outer = r->expandingPrim;
    d->savedAdd = r->m.addPrimitive;
    r->m.addPrimitive = markerAddPrimitive;
    r->expandingPrim = p;
    // Without a callback the marker expands to nothing and succeeds. A non-zero answer is turned
    // into rsTerminate only after both renderer fields are put back, so a stopped expansion does
    // not leave the hook installed.
    int answer = r->expandCallback ? r->expandCallback(r, d->object) : 0;
    r->m.addPrimitive = d->savedAdd;
    r->expandingPrim = outer;
    return answer != 0 ? rsTerminate : 0;
}

RenderStatus markerPrint(Primitive*) {
    primPrintf("geom marker\n");
    return 0;
}

// --- lazy object ------------------------------------------------------------------

LazyData* lzdata(const Primitive* p) {
    return static_cast<LazyData*>(p->typeData);
}

// The record is uninitialised: box, expand and client have to be filled in by whoever creates the
// object, and the transform by lazyActivate.
RenderStatus lazyNewData(RenderContext*, const void*, void** out) {
    *out = getBytes(sizeof(LazyData));
    return *out ? 0 : rsNoMemory;
}

RenderStatus lazyFreeData(RenderContext*, void* d) {
    return freeBytes(d);
}

// Only a box can be given, either by name or as the object's own kind. A sphere is refused as not
// supported and other kinds as unknown, with out left unwritten in both cases.
RenderStatus lazyGetBound(Primitive* p, int32_t kind, Bound* out) {
    if (kind == kBoundSphere) return rsNotSupported;
    if (kind != kBoundBox && kind != kBoundOwnKind) return rsUnknownBoundType;
    out->kind = kBoundBox;
    std::memcpy(out->v, lzdata(p)->box, sizeof out->v);
    return 0;
}

// Keeps a copy, because the transform may be a local of the caller, as in bboxIntersectRay. t must
// not be null. Activation has to come before expansion, which passes this copy on.
RenderStatus lazyActivate(Renderer*, Primitive* p, const PrimTransform* t) {
    std::memcpy(&lzdata(p)->transform, t, sizeof(PrimTransform));
    return 0;
}

// An object without an expansion function adds nothing and counts as a success.
RenderStatus lazyExpand(Renderer* r, Primitive* p) {
    LazyData* d = lzdata(p);
    return d->expand ? d->expand(r, d->client, &d->transform) : 0;
}

RenderStatus lazyPrint(Primitive*) {
    primPrintf("Lazy Object\n");
    return 0;
}

}  // namespace

// Stands in the addPrimitive slot while a marker's callback runs, so expandingPrim must be that
// marker. The flag is set first, so that the real function already sees the primitive as made by
// an expansion.
RenderStatus markerAddPrimitive(Renderer* r, Primitive* p, const float* box, AppWord extra) {
    p->flags |= kPrimFromExpansion;
    Primitive* marker = r->expandingPrim;
    MarkerData* d = mkdata(marker);
    // The real function is put back for the call. A marker expanded from inside it then saves the
    // real function as its savedAdd, and not this hook.
    r->m.addPrimitive = d->savedAdd;
    RenderStatus rc = d->savedAdd(r, p, box, extra);
    // Installs the hook again for the callback's next primitive. expandingPrim is reset as well,
    // since the next call finds its MarkerData through it.
    r->m.addPrimitive = markerAddPrimitive;
    r->expandingPrim = marker;
    return rc;
}

// The activate slot is not set here: a list keeps no transform of its own.
void listFillClass(PrimClass* c) {
    c->getBound = listGetBound;
    c->expand = listExpand;
    c->addChild = listAddChild;
    c->forEachChild = listForEach;
    c->newData = listNewData;
    c->freeData = listFreeData;
    c->print = listPrint;
}

void markerFillClass(PrimClass* c) {
    c->getBound = markerGetBound;
    c->expand = markerExpand;
    c->newData = markerNewData;
    c->freeData = markerFreeData;
    c->print = markerPrint;
}

// Here activate is set, unlike for the list and the marker, because lazyExpand depends on the
// transform it stores.
void lazyFillClass(PrimClass* c) {
    c->getBound = lazyGetBound;
    c->expand = lazyExpand;
    c->newData = lazyNewData;
    c->freeData = lazyFreeData;
    c->print = lazyPrint;
    c->activate = lazyActivate;
}

}  // namespace vlr
