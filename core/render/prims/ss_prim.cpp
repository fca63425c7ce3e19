// Spatial-subdivision object (class 4): a container that holds its children
// in a uniform grid, so a ray tests only the children of the cells it
// crosses, nearest cells first. For the scan it re-adds its children.
// Holds: the object's entries hold each whole child once (element 0), an
// element entry (a mesh triangle) shares its child's hold; a crowded cell
// of the top grid becomes one nested object over the same entries, which
// holds nothing of its own. The grid is walked in the object's own frame;
// children are tested in the frame they were activated in (the renderer's),
// so their hit points and distances need no conversion.
#include <cmath>
#include <cstring>

#include "core/render/geom/spatial.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/renderer/state.h"

namespace vlr {

namespace {

// Set in flags when the direction part of the local transform is the identity; ssIntersectRay then
// leaves the transformed direction unnormalized.
constexpr uint32_t kDirIdentity = 0x20000000;

// Grid nodes point straight at these entries, in the nested grids as well as the top one, so an
// entry must keep its address until ssFreeData. Dropping a child therefore nulls the child pointer
// and leaves the entry linked.
struct SSEntry {
    SSEntry* next;
    Primitive* child;  // null once dropped
    int32_t element;   // 0 the whole child, e > 0 its element e
    int32_t single;    // a whole child that is one element
    float box[6];
};

// The lists and the grid are filled by ssAddChild, the matrices by ssActivate. Until then the
// matrices are the identity set in newSS.
struct SSData {
    SpatialGrid* grid;
    SSEntry* entries;  // owned (top level) or empty (nested)
    // One entry per nested object built by makeNested, each with a hold on that object. Kept apart
    // from entries, so activation, expansion and the child walk don't meet them.
    SSEntry* nestedEntries;
    PrimTransform transform;
    // Takes points from the frame given at activation to the grid's frame. The matrix after it
    // does the same for directions, without the translation.
    float toLocal[16];
    float dirToLocal[16];
    uint32_t flags;
    Primitive* owner;
    int32_t level;
    RenderContext* context;
};

SSData* sdata(const Primitive* p) {
    return static_cast<SSData*>(p->typeData);
}

bool isSS(const Primitive* p) {
    return p->primClass->type == kPrimSSObject;
}

// Whole children with several elements enter the cells by their elements.
int insertEntry(void* object) {
    // The cast relies on every ssAddObject call here passing an SSEntry as the object.
    const auto* e = static_cast<const SSEntry*>(object);
    return e->element != 0 || e->single;
}

// Declared early because newSS installs it in the grid and it calls newSS in turn.
void* makeNested(SpatialGrid* g, GridCell* cell, void* owner);

// On failure nothing stays allocated and out is left untouched. On success the caller owns the
// data and frees it with ssFreeData.
RenderStatus newSS(RenderContext* ctx, int32_t kind, int32_t level, SSData** out) {
    auto* d = static_cast<SSData*>(getBytes(sizeof(SSData)));
    if (d == nullptr) return rsNoMemory;
    // Zeroing leaves both entry lists empty, so ssFreeData also works on an object that is only
    // partly built.
    std::memset(d, 0, sizeof *d);
    if (RenderStatus rc = ssCreate(&d->grid, kind, 1); rc != 0) {
        freeBytes(d);
        return rc;
    }
    d->grid->insertTest = insertEntry;
    d->grid->level = level;
    d->grid->makeNested = makeNested;
    // Comes back as the owner argument of makeNested, which casts it to SSData.
    d->grid->owner = d;
    d->level = level;
    d->context = ctx;
    matrixIdentity(d->toLocal);
    matrixIdentity(d->dirToLocal);
    d->flags = kDirIdentity;
    *out = d;
    return 0;
}

RenderStatus ssNewData(RenderContext* ctx, const void* desc, void** out) {
    // The optional description is a single int32_t naming the grid kind; without one the grid is
    // uniform.
    const int32_t kind = desc ? *static_cast<const int32_t*>(desc) : kGridUniform;
    SSData* d = nullptr;
    if (RenderStatus rc = newSS(ctx, kind, 0, &d); rc != 0) return rc;
    *out = d;
    return 0;
}

RenderStatus ssFreeData(RenderContext*, void* data) {
    auto* d = static_cast<SSData*>(data);
    if (d == nullptr) return 0;
    for (SSEntry* e = d->entries; e != nullptr;) {
        SSEntry* next = e->next;
        // Only the whole-child entry carries the hold. Releasing for element entries too would
        // drop a mesh with 10 triangles 11 times for one hold.
        if (e->element == 0 && e->child) libRelease(&e->child->obj);
        freeBytes(e);
        e = next;
    }
    for (SSEntry* e = d->nestedEntries; e != nullptr;) {
        SSEntry* next = e->next;
        // The entries list of a nested object is empty, so freeing its data doesn't free the
        // shared entries a second time.
        if (e->child) libRelease(&e->child->obj);
        freeBytes(e);
        e = next;
    }
    ssDestroy(d->grid);
    freeBytes(d);
    return 0;
}

// A nested object over the entries of one crowded cell.
void* makeNested(SpatialGrid*, GridCell* cell, void* owner) {
    auto* top = static_cast<SSData*>(owner);
    SSData* d = nullptr;
    // The nested level is one more than its parent's: a top object at level 0 yields level 1.
    if (newSS(top->context, kGridUniform, top->level + 1, &d) != 0) return nullptr;
    for (GridNode* n = cell->objects; n != nullptr; n = n->next) {
        // The same entry pointers go into the nested grid, so a child dropped later by ssActivate
        // reads as null there too.
        auto* e = static_cast<SSEntry*>(n->object);
        if (ssAddObject(d->grid, e, e, e->box) != 0) {
            (void)ssFreeData(nullptr, d);
            return nullptr;
        }
    }
    Primitive* p = nullptr;
    if (primCreate(top->context, &p, d, kPrimSSObject) != 0) {
        (void)ssFreeData(nullptr, d);
        return nullptr;
    }
    // Marked active from the start, so ssIntersectRay doesn't activate it on first contact and the
    // matrices copied below stay in place.
    p->flags |= kPrimMadeByLibrary | kPrimActive | kPrimSS | kPrimIdentity;
    d->owner = p;
    // Rays reach it in the top object's frame.
    std::memcpy(d->toLocal, top->toLocal, sizeof d->toLocal);
    std::memcpy(d->dirToLocal, top->dirToLocal, sizeof d->dirToLocal);
    d->flags = top->flags;
    auto* e = static_cast<SSEntry*>(getBytes(sizeof(SSEntry)));
    if (e == nullptr) {
        // No hold has been taken yet, so the object is destroyed directly instead of released.
        p->obj.destroy(&p->obj);
        return nullptr;
    }
    // This hold belongs to the new entry and is given back by ssFreeData of the parent.
    libHold(&p->obj);
    *e = SSEntry{top->nestedEntries, p, 0, 1, {}};
    std::memcpy(e->box, cell->bound, sizeof e->box);
    top->nestedEntries = e;
    return e;
}

RenderStatus ssGetBound(Primitive* p, int32_t kind, Bound* out) {
    if (kind == kBoundSphere) {
        out->kind = kBoundSphere;
        return rsNotSupported;
    }
    // Infinite requests are answered with a box as well, as the kind written to the result shows.
    if (kind != kBoundBox && kind != kBoundInfinite) return rsUnknownBoundType;
    const SpatialGrid* g = sdata(p)->grid;
    out->kind = kBoundBox;
    std::memcpy(out->v, g->extentMin, 3 * sizeof(float));
    std::memcpy(out->v + 3, g->extentMax, 3 * sizeof(float));
    return 0;
}

RenderStatus addEntry(SSData* d, Primitive* child, int32_t element, int32_t single,
                      const float box[6]) {
    auto* e = static_cast<SSEntry*>(getBytes(sizeof(SSEntry)));
    if (e == nullptr) return rsNoMemory;
    *e = SSEntry{d->entries, child, element, single, {}};
    std::memcpy(e->box, box, sizeof e->box);
    // The entry is linked before the grid sees it. If the grid then fails, the entry is already
    // owned by the object and must not be freed by the caller.
    d->entries = e;
    return ssAddObject(d->grid, e, element == 0 ? nullptr : e, box);
}

// Returns 0, the child's bound failure, NO_MEMORY or the grid's failure.
RenderStatus ssAddChild(Primitive* p, Primitive* child, const Bound*) {
    SSData* d = sdata(p);
    Bound b;
    // The bound is asked of the child itself; the one passed in is ignored. Both this and the
    // conversion come before the hold, so their failures need no cleanup.
    if (RenderStatus rc = child->primClass->getBound(child, kBoundBox, &b); rc != 0) return rc;
    float box[6];
    if (RenderStatus rc = boundToBox(&b, box); rc != 0) return rc;
    libHold(&child->obj);
    const bool single = child->primClass->isSingleElement(child) != 0;
    if (RenderStatus rc = addEntry(d, child, 0, single ? 1 : 0, box); rc != 0) {
        // Tells the two failures of addEntry apart. With no memory, no entry was linked and the
        // hold is returned here; after a grid failure the new entry heads the list and ssFreeData
        // releases it.
        if (d->entries == nullptr || d->entries->child != child) libRelease(&child->obj);
        return rc;
    }
    if (single) return 0;
    for (int32_t index = 0;;) {
        int32_t next = 0;
        Bound eb;
        // Index 0 asks for the first element and each answer feeds the next call; a nonzero status
        // ends the loop. For elements 1 and 2 the calls use 0, 1 and 2, the last one failing, and
        // the list then reads 2, 1, whole child, as entries go in at the front.
        if (child->primClass->nextElement(child, index, &next, &eb) != 0) break;
        float ebox[6];
        if (RenderStatus rc = boundToBox(&eb, ebox); rc != 0) return rc;
        // A failure midway leaves the earlier entries in place, covered by the whole child's hold.
        if (RenderStatus rc = addEntry(d, child, next, 0, ebox); rc != 0) return rc;
        index = next;
    }
    return 0;
}

RenderStatus ssForEachChild(Renderer* r, Primitive* p, ChildFn f) {
    SSData* d = sdata(p);
    for (SSEntry* e = d->entries; e != nullptr; e = e->next) {
        // Element entries are passed over so that f sees a child once per whole-child entry, not
        // once per triangle.
        if (e->element != 0 || e->child == nullptr) continue;
        Primitive* c = e->child;
        if (d->level > 0 && !isSS(c)) continue;
        // Depth first: the contents of a contained object are visited before the object itself.
        // The first nonzero status stops the whole walk.
        if (isSS(c))
            if (RenderStatus rc = ssForEachChild(r, c, f); rc != 0) return rc;
        if (RenderStatus rc = f(r, c); rc != 0) return rc;
    }
    return 0;
}

RenderStatus ssActivate(Renderer* r, Primitive* p, const PrimTransform* t) {
    SSData* d = sdata(p);
    p->flags |= kPrimSS;
    // A failure that isn't a terminate goes to the error handler; if that returns 0, activation
    // carries on.
    if (RenderStatus rc = stateDeferRelease(r, p); rc != 0) {
        if (rc & rsTerminate) return rc;
        if (RenderStatus a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
            a != 0)
            return a;
    }
    for (SSEntry* e = d->entries; e != nullptr; e = e->next) {
        Primitive* c = e->child;
        // Children that are already active keep their activation, so a repeated call handles just
        // the rest.
        if (e->element != 0 || c == nullptr || (c->flags & kPrimActive)) continue;
        // A child added to the object alone takes the object's state (its
        // surfaces and lights).
        if (c->state == nullptr && p->state != nullptr) {
            // The child gets its own hold on the shared state, separate from the object's.
            libHold(&p->state->obj);
            c->state = p->state;
        }
        RenderStatus rc = primActivate(r, c, t);
        if (rc == 0) {
            // Marks children activated through this object.
            c->flags |= kPrimFromExpansion;
            continue;
        }
        if (rc & rsTerminate) return rc;
        if (RenderStatus a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
            a != 0)
            return a;
        // Dropped: its element entries go with it.
        for (SSEntry* x = d->entries; x != nullptr; x = x->next)
            if (x != e && x->child == c) x->child = nullptr;
        // Grid nodes still point at this entry, so the null is what makes ssIntersectRay and
        // ssExpand pass over it.
        e->child = nullptr;
        libRelease(&c->obj);
    }
    d->transform = *t;
    d->owner = p;
    if (t->flags & kTransformIdentity) {
        matrixIdentity(d->toLocal);
    } else if (matrixInvert(t->point, d->toLocal) != 0) {
        // A matrix that can't be inverted falls back to the identity.
        matrixIdentity(d->toLocal);
    }
    std::memcpy(d->dirToLocal, d->toLocal, sizeof d->toLocal);
    // Elements 12 to 14 are the translation, which must not shift a direction. Clearing them
    // before the test below means an object that is merely moved still counts as identity for
    // directions.
    d->dirToLocal[12] = d->dirToLocal[13] = d->dirToLocal[14] = 0;
    d->dirToLocal[15] = 1.0f;
    bool identity = true;
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix.
        const float want = (i % 5 == 0) ? 1.0f : 0.0f;
        if (std::fabs(d->dirToLocal[i] - want) > 1e-5f) identity = false;
    }
    d->flags = identity ? kDirIdentity : 0;
    return 0;
}

RenderStatus ssExpand(Renderer* r, Primitive* p) {
    SSData* d = sdata(p);
    for (SSEntry* e = d->entries; e != nullptr; e = e->next) {
        Primitive* c = e->child;
        // Relies on ssActivate having run, since inactive children are skipped. Contained
        // subdivision objects aren't handed over either.
        if (e->element != 0 || c == nullptr || !(c->flags & kPrimActive) || isSS(c)) continue;
        RenderStatus rc = r->m.addPrimitive(r, c, e->box, 0);
        if (rc == 0) continue;
        if (rc & rsTerminate) return rc;
        if (RenderStatus a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
            a != 0)
            return a;
    }
    return 0;
}

// Whether the ray (origin o, direction d in the grid's frame) meets the box.
bool rayMeetsBox(const float o[3], const float d[3], const float* box, float eps) {
    // The ray's interval is clipped by each pair of planes and starts at 0, so boxes behind the
    // origin fail. From x = 0 along +x, a box spanning 2 to 4 gives lo 2 and hi 4, a hit; one
    // spanning -4 to -2 gives hi -2, below lo 0, a miss.
    float lo = 0, hi = 3.0e38f;
    for (int a = 0; a < 3; ++a) {
        const float mn = box[a] - eps, mx = box[a + 3] + eps;
        // A ray parallel to these planes would divide by zero; it can meet the box only if its
        // origin lies between them.
        if (d[a] == 0) {
            if (o[a] < mn || o[a] > mx) return false;
            continue;
        }
        float t1 = (mn - o[a]) / d[a], t2 = (mx - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > lo) lo = t1;
        if (t2 < hi) hi = t2;
        if (lo > hi) return false;
    }
    return true;
}

RenderStatus raySetScales(TraceInstance* t, const Ray* ray, uint32_t kind, float* inter,
                          float* intra) {
    // Six factors: the first three are for hits on other objects, the last three for hits on the
    // object the ray started from, each in the order reflect, refract, shadow. A shadow ray gets
    // f[2] and f[5].
    const float* f = t->renderer ? t->renderer->rayTraceScales : nullptr;
    static const float kOnes[6] = {1, 1, 1, 1, 1, 1};
    if (f == nullptr) f = kOnes;
    // A ray that starts on no primitive uses the first factor for both, and its kind isn't
    // checked.
    if (ray->start == nullptr) {
        *inter = *intra = f[0];
        return 0;
    }
    int k = -1;
    if (kind & kRayReflect) {
        k = 0;
    } else if (kind & kRayRefract) {
        k = 1;
    } else if (kind & kRayShadow) {
        k = 2;
    }
    // Reached only by rays with a start primitive whose kind has none of the three bits.
    if (k < 0) return rsUnknownRayType;
    *inter = f[k];
    *intra = f[3 + k];
    return 0;
}

RenderStatus ssIntersectRay(TraceInstance* t, Primitive* p, int32_t, const Ray* ray, float,
                            float nearest, uint32_t kind, RayHit** hit, int32_t* flag) {
    *flag = 0;
    SSData* d = sdata(p);
    SpatialGrid* g = d->grid;
    float o[3], dir[3];
    // The local origin and direction serve the grid walk and the box tests; children receive the
    // original ray.
    transformPoint(d->toLocal, ray->origin, o);
    transformPoint(d->dirToLocal, ray->dir, dir);
    if (!(d->flags & kDirIdentity)) (void)normalizeVector(dir, dir);
    RenderStatus rc = ssBeginRay(g, o, dir, ray->maxDist);
    // The grid's ray error counts as a miss: flag stays 0 and the caller goes on.
    if (rc == rsSpatialSubdivideRayError) return 0;
    if (rc != 0) return rc;
    float inter = 1, intra = 1;
    if (RenderStatus s = raySetScales(t, ray, kind, &inter, &intra); s != 0) return s;
    RayHit* best = nullptr;
    // Shrinks with each closer hit and is passed to the children as their limit.
    float bound = nearest;
    float localPoint[3] = {0, 0, 0};
    auto fail = [&](RenderStatus st) {
        // The best hit so far is owned here until it is handed out, so every error exit inside the
        // walk must go through this.
        if (best) contextFreeBlock(t->context, best);
        return st;
    };
    const float eps = std::fmax(g->epsilon[0], std::fmax(g->epsilon[1], g->epsilon[2]));
    for (;;) {
        GridNode* list = nullptr;
        // Continues the walk that ssBeginRay started on this same grid. The best hit is passed in
        // the grid's frame, so the grid can end the walk once it settles the search.
        rc = ssNextCell(g, &list, best != nullptr, best ? localPoint : nullptr);
        if (rc == rsSpatialSubdivideTerminateRay || rc == rsSpatialSubdivideIntersectFound) break;
        if (rc != 0) return fail(rc);
        GridNode* found = nullptr;
        GridNode* foundPrev = nullptr;
        for (GridNode *n = list, *prev = nullptr; n != nullptr; prev = n, n = n->next) {
            auto* e = static_cast<SSEntry*>(n->object);
            Primitive* c = e->child;
            // Skips dropped children and nodes this ray has already missed.
            if (c == nullptr || n->tag == ray->tag) continue;
            if (!rayMeetsBox(o, dir, n->box, eps)) continue;
            if ((kind & kRayShadow) && (c->flags & kPrimNoShadow)) continue;
            if (!(c->flags & kPrimActive)) {
                PrimTransform tr;
                primStateTransform(c, &tr);
                RenderStatus st =
                    c->primClass->activate ? c->primClass->activate(t->renderer, c, &tr) : 0;
                if (st != 0) {
                    if (st & rsTerminate) return fail(st);
                    if (RenderStatus a =
                            errorHandler(statusAddCategory(st, rsRenderError), t->context, 0);
                        a != 0)
                        return fail(a);
                    e->child = nullptr;
                    continue;
                }
                c->flags |= kPrimActive;
            }
            if (c->primClass->intersectRay == nullptr) continue;
            // A child with the same owner tag as the ray's start primitive takes the same-object
            // factor.
            const float s = (ray->start && c->ownerTag == ray->start->ownerTag) ? intra : inter;
            RayHit* h = nullptr;
            int32_t got = 0;
            RenderStatus st =
                c->primClass->intersectRay(t, c, e->element, ray, s, bound, kind, &h, &got);
            if (st != 0) {
                if (st & rsTerminate) return fail(st);
                if (RenderStatus a =
                        errorHandler(statusAddCategory(st, rsPrimitiveError), t->context, 0);
                    a != 0)
                    return fail(a);
                continue;
            }
            if (!got) {
                // Limits only shrink during the walk, so a miss stays a miss and this node needn't
                // be tested again for the same ray.
                n->tag = ray->tag;
                continue;
            }
            // On a tie the earlier hit stays. The losing block is freed at once, so at most one
            // hit is kept.
            if (best != nullptr && h->t >= best->t) {
                contextFreeBlock(t->context, h);
                continue;
            }
            if (best) contextFreeBlock(t->context, best);
            best = h;
            bound = h->t;
            // The predecessor is kept because the list is singly linked. The reordering waits
            // until the loop is over, so it can't disturb the iteration.
            found = n;
            foundPrev = prev;
        }
        if (found != nullptr) {
            // The hit point is in the children's frame and has to be converted before the next
            // ssNextCell call.
            transformPoint(d->toLocal, best->point, localPoint);
            ssMoveToFront(g, found, foundPrev);
        }
    }
    // Ownership of the hit block passes to the caller here.
    if (best) {
        *hit = best;
        *flag = 1;
    }
    return 0;
}

RenderStatus ssPrint(Primitive*) {
    primPrintf("SS Object\n");
    return 0;
}

}  // namespace

int32_t ssLevel(const Primitive* p) {
    // Without data the level reads as 0, the same as for a top-level object.
    return p->typeData ? sdata(p)->level : 0;
}

SpatialGrid* ssGrid(const Primitive* p) {
    return p->typeData ? sdata(p)->grid : nullptr;
}

// Top-level and nested objects are both created as kPrimSSObject, so they share these functions.
void ssFillClass(PrimClass* c) {
    c->newData = ssNewData;
    c->freeData = ssFreeData;
    c->getBound = ssGetBound;
    c->addChild = ssAddChild;
    c->forEachChild = ssForEachChild;
    c->activate = ssActivate;
    c->expand = ssExpand;
    c->intersectRay = ssIntersectRay;
    c->freeRenderData = nullFuncZero;
    c->print = ssPrint;
}

}  // namespace vlr
