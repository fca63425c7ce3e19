// Bounding-box primitive: a node of the ray-tracing hierarchy. A ray tests
// the box, activates the primitives still pending below it, then tests the
// children and keeps the nearest hit.
// Holds: each child entry holds its child; a child that cannot be
// activated leaves the box when the error callback lets the render go on.
#include <cstring>

#include "core/render/context.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

// Keeps a box's state in one BBoxData record: its bound, a list of children, a list of markers
// still to be expanded, and an extent. bboxActivate fits the bound to the primitive's transform
// and derives the extent, so it has to run before bboxIntersectRay reads either. bboxAddPending
// queues markers; they leave the queue through activatePending when a ray gets past the box, or
// through bboxRemovePending when something else deals with them first. Children are activated in
// the same late way, inside the ray test. bboxFillClass connects the local functions to the class
// table.
BBoxData* bdata(const Primitive* p) {
    return static_cast<BBoxData*>(p->typeData);
}

// The record starts empty (no children, nothing pending) with the
// description's bound, or an empty box without one.
RenderStatus bboxNewData(RenderContext*, const void* desc, void** out) {
    auto* d = static_cast<BBoxData*>(getBytes(sizeof(BBoxData)));
    *out = d;
    if (d == nullptr) return rsNoMemory;
    std::memset(d, 0, sizeof *d);
    if (const auto* b = static_cast<const BBoxDesc*>(desc)) {
        d->bound = b->bound;
        d->infinite = b->infinite;
    }
    return 0;
}

// Gives back the hold on each child, which may destroy it, then frees the link records. For
// pending entries just the record is freed, because the marker and the scan list are pointed at
// and not held. Each next pointer is read before its record goes.
RenderStatus bboxFreeData(RenderContext*, void* data) {
    auto* d = static_cast<BBoxData*>(data);
    if (d == nullptr) return 0;
    for (BBoxChild* c = d->children; c != nullptr;) {
        BBoxChild* next = c->next;
        libRelease(&c->child->obj);
        freeBytes(c);
        c = next;
    }
    for (BBoxPending* q = d->pending; q != nullptr;) {
        BBoxPending* next = q->next;
        freeBytes(q);
        q = next;
    }
    freeBytes(d);
    return 0;
}

// Pushes the child at the front, so children added as A, B, C are visited as C, B, A. The bound
// argument is ignored and the box does not grow: a child reaching outside the box is missed by
// rays that miss the box. A child added twice gets two entries with one hold each.
RenderStatus bboxAddChild(Primitive* p, Primitive* child, const Bound*) {
    if (child == p) return rsInvalidArgument;
    auto* e = static_cast<BBoxChild*>(getBytes(sizeof(BBoxChild)));
    if (e == nullptr) return rsNoMemory;
    // The hold comes after the allocation has succeeded, so a failed add leaves the child's count
    // unchanged.
    libHold(&child->obj);
    e->child = child;
    e->next = bdata(p)->children;
    bdata(p)->children = e;
    return 0;
}

// Transforms the bound in place, so a second run with the same transform would apply it twice; the
// kPrimActive flag tested by the caller in bboxIntersectRay prevents that for child boxes. A null
// or identity transform leaves the bound as it is. An infinite box has no size to measure and
// takes extent 1.
RenderStatus bboxActivate(Renderer*, Primitive* p, const PrimTransform* t) {
    BBoxData* d = bdata(p);
    if (!(d->infinite & 1) && t && !(t->flags & kTransformIdentity))
        if (RenderStatus rc = boundTransform(t->point, &d->bound); rc != 0) return rc;
    if (d->infinite & 1) {
        d->extent = 1.0f;
        return 0;
    }
    return boundMaxExtent(&d->bound, &d->extent);
}

// Works from the head until the queue is empty and reads the head again each time, because an
// activation may itself change the queue. On an error the current entry and those behind it stay
// queued.
RenderStatus activatePending(BBoxData* d) {
    while (d->pending != nullptr) {
        BBoxPending* q = d->pending;
        // A yKey of -1 marks an entry with no place in the scan's y list. Other keys are turned
        // into 16.16 fixed point for the removal: 2.5 becomes 2.5 * 65536 = 163840.
        if (q->yKey != -1.0f) {
            int32_t key = static_cast<int32_t>(q->yKey * 65536.0f);
            if (RenderStatus rc = ylistRemove(q->scan, q->marker, key); rc != 0) return rc;
        }
        RenderStatus rc =
            q->marker->activate ? q->marker->activate(q->scan->renderer, q->marker->payload) : 0;
        if (rc != 0) return rc;
        // The activation may have called bboxRemovePending, which already freed q; q is therefore
        // compared with the head and not read until it is known to be still queued.
        if (d->pending == q) {  // the activation did not take it off
            d->pending = q->next;
            freeBytes(q);
        }
    }
    return 0;
}

// Returns 0 for a miss as well as a hit; the flag tells them apart, and *hit is written only with
// flag 1. The hit block then passes to the caller, while every other hit block is returned to the
// context here.
RenderStatus bboxIntersectRay(TraceInstance* t, Primitive* p, int32_t, const Ray* ray, float, float,
                              uint32_t kind, RayHit** hit, int32_t* flag) {
    *flag = 0;
    BBoxData* d = bdata(p);
    // An infinite box skips the bound test. For a finite one a distance of exactly 0 means a miss,
    // and the return comes before any pending marker or child is activated, so parts of the scene
    // no ray reaches stay unexpanded.
    if (!(d->infinite & 1)) {
        float dist = 0;
        if (RenderStatus rc = boundRayHit(&d->bound, ray->origin, &dist); rc != 0) return rc;
        if (dist == 0.0f) return 0;
    }
    if (RenderStatus rc = activatePending(d); rc != 0) return rc;
    RayHit* best = nullptr;
    // Every error exit after this point goes through here, so that the best hit found so far is
    // not leaked.
    auto fail = [&](RenderStatus rc) {
        if (best) contextFreeBlock(t->context, best);
        return rc;
    };
    for (BBoxChild* e = d->children; e != nullptr;) {
        Primitive* c = e->child;
        BBoxChild* next = e->next;
        if ((c->flags & kPrimNoShadow) && (kind & kRayShadow)) {
            e = next;
            continue;
        }
        // A child is activated by the first ray that gets to it. The flag is set only after
        // success, so later rays skip this step and the child's data is not transformed again.
        if (!(c->flags & kPrimActive)) {
            PrimTransform tr;
            primStateTransform(c, &tr);
            RenderStatus rc =
                c->primClass->activate ? c->primClass->activate(t->renderer, c, &tr) : 0;
            if (rc != 0) {
                // A terminate status ends the trace without asking the error handler. For other
                // errors an answer of 0 means carry on without this child.
                if (rc & rsTerminate) return fail(rc);
                RenderStatus answer =
                    errorHandler(statusAddCategory(rc, rsRenderError), t->context, 0);
                if (answer != 0) return fail(answer);
                // The removal frees e and may destroy c, so neither may be touched afterwards; the
                // loop goes on from next, which the removal refreshes.
                if (bboxRemoveChild(p, c, &next) != 0) return fail(rsPrimBadPrimitive);
                e = next;
                continue;
            }
            c->flags |= kPrimActive;
        }
        // A reflected ray that starts on a primitive with the same owner tag passes over this
        // child, so an object marked this way does not mirror itself.
        if ((c->flags & kPrimNoSelfReflect) && (kind & kRayReflect) && ray->start != nullptr &&
            ray->start->ownerTag == c->ownerTag) {
            e = next;
            continue;
        }
        if (c->primClass->intersectRay != nullptr) {
            // Each child starts from a fresh copy of the box's extent, because updateFF receives
            // its address and may change it.
            float scale = d->extent;
            if (RenderStatus rc = updateFF(t, c, ray, &scale, kind); rc != 0) return fail(rc);
            RayHit* h = nullptr;
            int32_t got = 0;
            if (RenderStatus rc =
                    c->primClass->intersectRay(t, c, 0, ray, scale, 0, kind, &h, &got);
                rc != 0)
                return fail(rc);
            if (got) {
                // The comparison is strict, so on a tie the earlier hit stays. With t values 4.0,
                // 2.5 and 2.5 the second replaces the first and the third is freed.
                if (best == nullptr || h->t < best->t) {
                    if (best) contextFreeBlock(t->context, best);
                    best = h;
                } else {
                    contextFreeBlock(t->context, h);
                }
            }
        }
        e = next;
    }
    if (best) {
        *hit = best;
        *flag = 1;
    }
    return 0;
}

// The layout of v depends on the kind: minimum then maximum corner for a box, centre then radius
// for a sphere. Children are printed through their class's print slot without a null test, so that
// slot has to be filled.
RenderStatus bboxPrint(Primitive* p) {
    const BBoxData* d = bdata(p);
    const float* v = d->bound.v;
    switch (d->bound.kind) {
        case kBoundInfinite:
            primPrintf("bBox: infinite extent kids:\n");
            break;
        case kBoundBox:
            primPrintf("bBox: min %.1f %.1f %.1f max %.1f %.1f %.1f kids:\n", v[0], v[1], v[2],
                       v[3], v[4], v[5]);
            break;
        case kBoundSphere:
            primPrintf("bBox: pos %f %f %f rad %f\n", v[0], v[1], v[2], v[3]);
            break;
        default:
            primPrintf("bBox: unknown bound type!!\n");
            break;
    }
    if (d->pending != nullptr) primPrintf("Some unexpanded eles\n");
    for (BBoxChild* c = d->children; c != nullptr; c = c->next)
        if (RenderStatus rc = c->child->primClass->print(c->child); rc != 0) return rc;
    return 0;
}

}  // namespace

// Queues the marker at the front. Neither the marker nor the scan list is held, so both must
// outlive the entry. yKey has to be the key the marker was filed under in the scan, or -1 if it
// was not filed.
RenderStatus bboxAddPending(Primitive* p, YMarker* marker, YSortList* scan, float yKey) {
    auto* q = static_cast<BBoxPending*>(getBytes(sizeof(BBoxPending)));
    if (q == nullptr) return rsNoMemory;
    q->marker = marker;
    q->scan = scan;
    q->yKey = yKey;
    q->next = bdata(p)->pending;
    bdata(p)->pending = q;
    return 0;
}

// Looks an entry up by its marker's payload and drops the first match; returns 1 when there is
// none. The marker stays in the scan's y list, since only the queue record is freed.
RenderStatus bboxRemovePending(Primitive* p, Primitive* payload) {
    for (BBoxPending** q = &bdata(p)->pending; *q != nullptr; q = &(*q)->next) {
        if ((*q)->marker->payload != payload) continue;
        BBoxPending* gone = *q;
        *q = gone->next;
        freeBytes(gone);
        return 0;
    }
    return 1;
}

// Walks the links by address, so removing the head needs no special case. It drops one entry and
// one hold, and returns 1 if the child is not found. The successor is stored in next before the
// record is freed, which lets a caller remove entries while looping.
RenderStatus bboxRemoveChild(Primitive* p, Primitive* child, BBoxChild** next) {
    for (BBoxChild** e = &bdata(p)->children; *e != nullptr; e = &(*e)->next) {
        if ((*e)->child != child) continue;
        BBoxChild* gone = *e;
        *e = gone->next;
        if (next) *next = gone->next;
        libRelease(&gone->child->obj);
        freeBytes(gone);
        return 0;
    }
    return 1;
}

void bboxFillClass(PrimClass* c) {
    c->intersectRay = bboxIntersectRay;
    c->getBound = nullFuncZero;
    c->addChild = bboxAddChild;
    c->newData = bboxNewData;
    c->freeData = bboxFreeData;
    c->print = bboxPrint;
    c->activate = bboxActivate;
}

}  // namespace vlr
