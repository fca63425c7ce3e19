// Primitive activation: the visibility pass hangs a marker for each visible
// primitive into the bucket of the row where its bound begins; when the
// scan reaches that row the primitive is classified again with its own
// class operations and either scan-converted (edges for this and later
// rows) or expanded into simpler primitives, which come back through the
// add-primitive method word and are scheduled the same way. So a primitive
// costs nothing until the scan reaches it. Every marker holds one reference
// to its payload.
#include <cstring>

#include "core/render/prims/four_points.h"
#include "core/render/renderer/state.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

RenderStatus activateScanPrimitive(Renderer* r, Primitive* p);
RenderStatus activateExpandPrimitive(Renderer* r, Primitive* p);
RenderStatus activateINYSM(Renderer* r, Primitive* p);
RenderStatus expansionAddHandler(Renderer* r, Primitive* p, const float* box, AppWord extra);
RenderStatus rtOnlyActivate(Renderer* r, Primitive* p);

bool canScanConvert(const Renderer* r, const Primitive* p) {
    if (p->primClass->scanConvert == nullptr) return false;
    if ((r->optionFlags & kOptRayTrace) && p->primClass->intersectRay == nullptr) return false;
    return true;
}

// The renderer's viewport with the crop window on the grid as its limits:
// the renderer's own when it draws uncropped, else made in `scratch`.
[[gnu::always_inline]] inline const Viewport* cropViewport(Renderer* r, Viewport* scratch) {
    const ScanRenderer* sr = scanOf(r);
    const ImageDesc* img = r->imageDesc;
    if (img && (img->imageFlags & kImageCrop) && sr->skeleton) {
        Viewport* vp = scratch;
        *vp = *r->view.viewport;
        const float rows = static_cast<float>(sr->skeleton->od->gridRows);
        vp->xMin = static_cast<float>(sr->cropFirstCol);
        vp->xMax = static_cast<float>(sr->cropFirstCol + sr->cropWidth);
        vp->yMin = rows - sr->cropHeight - sr->cropFirstRow;
        vp->yMax = rows - sr->cropFirstRow;
        return vp;
    }
    return r->view.viewport;
}

// ysortListAdd for a marker from the pool whose payload is a primitive (its
// release releasePrimitiveMarker): its slot's tags are known here.
[[gnu::always_inline]] inline RenderStatus addPrimitiveMarker(YSortList* list, ScanMarker* m,
                                                              int32_t y) {
    return ysortListAddTagged(list, &m->m, y, kSlotOwnMarker | kSlotPrimitive);
}

Primitive* stateBox(const Primitive* p) {
    return p->state ? p->state->rayNode : nullptr;
}

// A sub-primitive takes its parent's ray-trace links.
void tieRayOwner(Primitive* sub, Primitive* parent) {
    if (parent == nullptr) return;
    if (sub->traceEntry == nullptr && parent->traceEntry != nullptr) {
        Primitive* e = parent->traceEntry;
        const bool uncounted = (e == parent && (parent->flags & kPrimSS)) ||
                               ((parent->flags & kPrimTraceUncounted) && (parent->flags & kPrimSS));
        sub->traceEntry = e;
        if (uncounted) {
            sub->flags |= kPrimTraceUncounted;
        } else {
            libHold(&e->obj);
        }
    }
    if (sub->traceAncestor == nullptr && parent->traceAncestor != nullptr) {
        sub->traceAncestor = parent->traceAncestor;
        libHold(&sub->traceAncestor->obj);
    }
}

[[gnu::noinline]] RenderStatus activationFailed(Renderer* r, RenderStatus rc) {
    if (rc & rsTerminate) return rc;
    RenderStatus a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
    return a == 0 ? 1u : a;  // 1: dropped, the render goes on
}

// Inline: every marker's primitive comes through it.
[[gnu::always_inline]] inline RenderStatus activateIfNeeded(Renderer* r, Primitive* p) {
    if (p->flags & kPrimActive) return 0;
    RenderStatus rc = primActivate(r, p, primStateTransformFor(p));
    if (rc != 0) [[unlikely]]
        return activationFailed(r, rc);
    p->flags |= kPrimActive;
    return 0;
}

RenderStatus expandWith(Renderer* r, Primitive* p,
                        decltype(RendererMethods::addPrimitive) handler) {
    Primitive* savedPrim = r->expandingPrim;
    r->expandingPrim = p;
    auto saved = r->m.addPrimitive;
    r->m.addPrimitive = handler;
    RenderStatus rc = p->primClass->expand ? p->primClass->expand(r, p) : 0;
    r->m.addPrimitive = saved;
    r->expandingPrim = savedPrim;
    return rc;
}

}  // namespace

RenderStatus releasePrimitiveMarker(Skeleton*, void* payload) {
    libRelease(&static_cast<Primitive*>(payload)->obj);
    return 0;
}

// Returns 0, the handler's answer to a pool failure, or BAD_BUCKET.
RenderStatus addINYSM(Renderer* r, Primitive* p, float* yMax, int32_t cls, ScanMarker** out) {
    if (out) *out = nullptr;
    if (cls == -1) return 0;
    Skeleton* s = skel(r);
    const float rows = static_cast<float>(s->od->gridRows);
    if (*yMax > rows) *yMax = rows;
    const float y = *yMax < 0 ? 0 : *yMax;
    if (sharedPrimitiveSlot(r, p)) {
        libHold(&p->obj);
        if (RenderStatus rc =
                ysortAddPrimitive(s, activateINYSM, p, static_cast<int32_t>(y * 65536.0f));
            rc != 0) {
            libRelease(&p->obj);
            return rc;
        }
        if (out) *out = &s->primitiveMarker;
        return 0;
    }
    ScanMarker* m = takeMarker(s);
    if (m == nullptr) return errorHandler(rsRenderError | rsNoYsortElements, r->view.context, 0);
    m->m.activate = activateINYSM;
    m->release = releasePrimitiveMarker;
    m->m.payload = p;
    libHold(&p->obj);
    if (RenderStatus rc = addPrimitiveMarker(&s->ysort, m, static_cast<int32_t>(y * 65536.0f));
        rc != 0) {
        libRelease(&p->obj);
        blockPoolFree(s->markerPool, m);
        return rc;
    }
    if (out) *out = m;
    return 0;
}

namespace {

RenderStatus releaseNodeEndMarker(Skeleton*, void* payload) {
    libRelease(&static_cast<StateNode*>(payload)->obj);
    return 0;
}

// Takes a node out of the state tree once the scan is below its bound;
// 1 when it is not among its parent's children.
RenderStatus killINYSM(Renderer* r, StateNode* node) {
    node->stateFlags |= 256;
    while (StateNode* c = node->firstChild)
        if (RenderStatus rc = killINYSM(r, c); rc != 0) return rc;
    RenderStatus rc = 0;
    if (StateNode* parent = node->parent) {
        StateNode** link = &parent->firstChild;
        while (*link && *link != node) link = &(*link)->nextSibling;
        if (*link) {
            *link = node->nextSibling;
        } else {
            rc = 1;
        }
    } else if (r->stateRoot == node) {
        r->stateRoot = nullptr;
    }
    node->parent = nullptr;
    node->firstChild = nullptr;
    node->nextSibling = nullptr;
    libRelease(&node->obj);
    return rc;
}

RenderStatus fireNodeEndMarker(Renderer* r, Primitive* payload) {
    auto* node = reinterpret_cast<StateNode*>(payload);
    if (node->obj.refCount <= 1) {
        libRelease(&node->obj);
        return 0;
    }
    libRelease(&node->obj);
    if (node->stateFlags & 256) return 0;  // already taken out with its parent
    return killINYSM(r, node);
}

}  // namespace

// Returns 0, the handler's answer to a pool failure, or BAD_BUCKET.
RenderStatus addNodeEndMarker(Renderer* r, StateNode* node, float yMin) {
    const float y = yMin - 1.0f;
    if (y < 0) return 0;
    Skeleton* s = skel(r);
    ScanMarker* m = takeMarker(s);
    if (m == nullptr) return errorHandler(rsRenderError | rsNoYsortElements, r->view.context, 0);
    m->m.activate = fireNodeEndMarker;
    m->release = releaseNodeEndMarker;
    m->m.payload = reinterpret_cast<Primitive*>(node);
    libHold(&node->obj);
    if (RenderStatus rc = ysortListAdd(&s->ysort, &m->m, static_cast<int32_t>(y * 65536.0f));
        rc != 0) {
        libRelease(&node->obj);
        blockPoolFree(s->markerPool, m);
        return rc;
    }
    return 0;
}

namespace {

// The view test of a polygon whose corners its parent mapped already; false
// when the polygon crosses the near plane and must be clipped to be judged.
// A triangle's or a quad's corners are judged four at a time. Judged inside
// the whole view, the polygon is marked inside: its fill maps the same
// floats with the same operations and compares them with the same bounds,
// so it would find no corner outside either.
[[gnu::always_inline]] inline bool hintedView(const Renderer* r, Primitive* p, const Viewport* vp,
                                              float* yMax, int32_t* cls) {
    const float* h = r->viewHint;
    const int32_t n = r->viewHintCount;
    const bool inside = (p->flags & kPrimInside) != 0;
    float ym = -1e30f;
    int32_t xc = 0, yc = 0, zc = 0;
    if (inside && (n == 3 || n == 4)) {
        ym = highest(_mm_setr_ps(h[1], h[4], h[7], h[n == 4 ? 10 : 1]));
    } else if (inside) {
        for (int32_t i = 0; i < n; ++i)
            if (h[3 * i + 1] > ym) ym = h[3 * i + 1];
    } else if (n == 3 || n == 4) {
        const FourPoints q = loadPoints(h, n, 3);
        if (!viewClassOfLanes(laneSides(q.x, vp->xMin, vp->xMax),
                              laneSides(q.y, vp->yMin, vp->yMax),
                              laneSides(q.z, vp->nearDist, vp->farDist), cls))
            return false;
        if (*cls == 1 && vp == r->view.viewport) p->flags |= kPrimInside;
        *yMax = highest(q.y);
        return true;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const float* v = h + 3 * i;
            zc |= viewCode(v[2], vp->nearDist, vp->farDist);
            xc |= viewCode(v[0], vp->xMin, vp->xMax);
            yc |= viewCode(v[1], vp->yMin, vp->yMax);
            if (v[1] > ym) ym = v[1];
        }
    }
    if (inside) {
        // Part of a primitive wholly in view: only its top is wanted.
        *yMax = ym;
        *cls = 1;
        return true;
    }
    if (!viewClassOf(xc, yc, zc, cls)) return false;
    *yMax = ym;
    return true;
}

// schedulePrimitive, inline in the two handlers every scheduled part of an
// expansion and every primitive coming into view go through. Adopting, the
// marker takes over a reference the caller holds instead of taking one of
// its own (the caller lets go of its reference only when no marker came).
template <bool Adopting = false>
[[gnu::always_inline]] inline RenderStatus scheduleMarker(Renderer* r, Primitive* p, float* yOut,
                                                          ScanMarker** out) {
    *out = nullptr;
    Skeleton* s = skel(r);
    const PrimTransform* t = primStateTransformFor(p);
    float yMax = 0;
    int32_t cls = 0;
    RenderStatus rc;
    Viewport scratchV;
    const Viewport* vp = cropViewport(r, &scratchV);
    if (p->state && (p->state->stateFlags & 8) && p->primClass->screenYMax) {
        rc = p->primClass->screenYMax(p, vp, t, &yMax);
        cls = 1;
    } else if (r->viewHintFor == p && (t->flags & kTransformIdentity) &&
               hintedView(r, p, vp, &yMax, &cls)) {
        rc = 0;
    } else {
        rc = p->primClass->classifyView(r, p, vp, t, &yMax, &cls);
    }
    if (rc != 0) {
        RenderStatus a = rc;
        if (!(rc & rsTerminate))
            a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
        if ((rc & rsTerminate) || a != 0) return rsTerminate;
        cls = 0;
        yMax = static_cast<float>(s->od->gridRows);
    }
    if (cls == -1) {
        if (p->state && p->state->rayNode) {
            int32_t taken = 0;
            return rtOnly(r, p, &taken);
        }
        return 0;
    }
    const MarkerActivateFn activate =
        canScanConvert(r, p) ? activateScanPrimitive : activateExpandPrimitive;
    float y = static_cast<float>(s->currentRow + 1);
    if (yMax < y) y = yMax;
    if (y < 0) y = 0;
    if (sharedPrimitiveSlot(r, p)) {
        if constexpr (!Adopting) libHold(&p->obj);
        if (RenderStatus bad = ysortAddPrimitive(s, activate, p, static_cast<int32_t>(y * 65536.0f));
            bad != 0) {
            if constexpr (!Adopting) libRelease(&p->obj);
            return bad;
        }
        *yOut = y;
        *out = &s->primitiveMarker;
        return 0;
    }
    ScanMarker* m = takeMarker(s);
    if (m == nullptr) return rsNoYsortElements;
    m->m.activate = activate;
    m->release = releasePrimitiveMarker;
    m->m.payload = p;
    if constexpr (!Adopting) libHold(&p->obj);
    if (RenderStatus bad = addPrimitiveMarker(&s->ysort, m, static_cast<int32_t>(y * 65536.0f));
        bad != 0) {
        if constexpr (!Adopting) libRelease(&p->obj);
        blockPoolFree(s->markerPool, m);
        return bad;
    }
    *yOut = y;
    *out = m;
    return 0;
}

}  // namespace

// Returns 0 (no marker when the primitive is outside), NO_YSORT_ELEMENTS,
// BAD_BUCKET, or TERMINATE when a classification failure ends the render.
RenderStatus schedulePrimitive(Renderer* r, Primitive* p, float* yOut, ScanMarker** out) {
    return scheduleMarker(r, p, yOut, out);
}

namespace {

RenderStatus dropped(RenderStatus rc) {
    return rc == 1 ? 0 : rc;
}

RenderStatus activateINYSM(Renderer* r, Primitive* p) {
    Primitive* box = stateBox(p);
    if (box) (void)bboxRemovePending(box, p);
    if (canScanConvert(r, p)) {
        if (rayTracing(r) && box && p->traceEntry == nullptr) {
            p->traceEntry = p;
            if (p->traceAncestor == nullptr) p->traceAncestor = p;
            if (RenderStatus rc = box->primClass->addChild(box, p, nullptr); rc != 0) {
                libRelease(&p->obj);
                return errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
            }
        }
        // This marker's reference goes to the new one.
        float y = 0;
        ScanMarker* m = nullptr;
        RenderStatus rc = scheduleMarker<true>(r, p, &y, &m);
        if (rc != 0 && !(rc & rsTerminate))
            rc = errorHandler(rsRenderError | rc, r->view.context, 0);
        if (m == nullptr) libRelease(&p->obj);
        return rc;
    }
    RenderStatus rc = activateIfNeeded(r, p);
    if (rc == 0) {
        needsRayTarget(r, p);
        rc = needsRayEntry(r, p);
    }
    if (rc == 0) rc = expandWith(r, p, expansionAddHandler);
    libRelease(&p->obj);
    return dropped(rc);
}

RenderStatus activateScanPrimitive(Renderer* r, Primitive* p) {
    RenderStatus rc = activateIfNeeded(r, p);
    if (rc == 0) {
        rc = p->primClass->scanConvert(r, p);
        if (rc != 0 && !(rc & rsTerminate))
            rc = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
    }
    libRelease(&p->obj);
    return dropped(rc);
}

RenderStatus activateExpandPrimitive(Renderer* r, Primitive* p) {
    if (rayTracing(r) && p->traceEntry == nullptr)
        if (Primitive* box = stateBox(p)) (void)bboxRemovePending(box, p);
    RenderStatus rc = activateIfNeeded(r, p);
    if (rc == 0) {
        needsRayTarget(r, p);
        rc = needsRayEntry(r, p);
    }
    if (rc == 0) rc = expandWith(r, p, expansionAddHandler);
    libRelease(&p->obj);
    return dropped(rc);
}

RenderStatus expansionAddHandler(Renderer* r, Primitive* p, const float* box, AppWord) {
    Primitive* parent = r->expandingPrim;
    if (r->kind == kRendererDepth && (p->flags & kPrimNoDepthMap)) {
        libHold(&p->obj);
        libRelease(&p->obj);
        return 0;
    }
    libHold(&p->obj);
    if (!(p->flags & kPrimFromExpansion)) p->flags |= kPrimIdentity;
    ScanRenderer* sr = scanOf(r);
    if (p->flags & kPrimReversed) {
        p->id = sr->lastPrimId;
    } else {
        sr->lastPrimId = p->id;
    }
    if (p->state == nullptr && parent && parent->state) {
        p->state = parent->state;
        libHold(&p->state->obj);
    }
    // Ray links come with ray tracing on or from a parent holding some: the
    // many parts of an expansion mostly skip the calls that make them.
    const bool tracing = rayTracing(r);
    if (parent && (parent->traceEntry || parent->traceAncestor)) tieRayOwner(p, parent);
    int32_t cls = 0;
    if (parent && (parent->flags & kPrimInside)) {
        p->flags |= kPrimInside;
        cls = 1;
    } else if (box) {
        Bound b;
        b.kind = kBoundBox;
        std::memcpy(b.v, box, sizeof b.v);
        Viewport scratchV;
        const Viewport* vp = cropViewport(r, &scratchV);
        const PrimTransform* t = primStateTransformFor(p);
        if (boundClassify(vp, (t->flags & kTransformIdentity) ? nullptr : t->point, &b, &cls) != 0)
            cls = 0;
    }
    if (tracing) needsRayTarget(r, p);
    RenderStatus rc = tracing ? needsRayEntry(r, p) : 0;
    Primitive* rayBox = stateBox(p);
    // A marker made takes over the reference held here.
    ScanMarker* m = nullptr;
    if (rc == 0 && cls != -1) {
        float y = 0;
        rc = scheduleMarker<true>(r, p, &y, &m);
        if (rc == 0 && m && rayBox && p->traceEntry == nullptr)
            rc = bboxAddPending(rayBox, &m->m, &skel(r)->ysort, y);
        if (rc != 0 && !(rc & rsTerminate))
            rc = errorHandler(rsRenderError | rc, r->view.context, 0);
    } else if (rc == 0 && rayBox) {
        int32_t taken = 0;
        rc = rtOnly(r, p, &taken);
        if (rc != 0 && !(rc & rsTerminate))
            rc = errorHandler(rsRenderError | rc, r->view.context, 0);
    }
    if (m == nullptr) libRelease(&p->obj);
    return rc;
}

// Sub-primitives of a primitive only rays reach: linked, then ray-trace-only.
RenderStatus rtOnlyAddHandler(Renderer* r, Primitive* p, const float*, AppWord) {
    Primitive* parent = r->expandingPrim;
    libHold(&p->obj);
    if (!(p->flags & kPrimFromExpansion)) p->flags |= kPrimIdentity;
    ScanRenderer* sr = scanOf(r);
    if (p->flags & kPrimReversed) {
        p->id = sr->lastPrimId;
    } else {
        sr->lastPrimId = p->id;
    }
    if (p->state == nullptr && parent && parent->state) {
        p->state = parent->state;
        libHold(&p->state->obj);
    }
    tieRayOwner(p, parent);
    needsRayTarget(r, p);
    RenderStatus rc = needsRayEntry(r, p);
    if (rc == 0 && stateBox(p)) {
        int32_t taken = 0;
        rc = rtOnly(r, p, &taken);
    }
    libRelease(&p->obj);
    return rc;
}

RenderStatus rtOnlyActivate(Renderer* r, Primitive* p) {
    if (Primitive* box = stateBox(p)) (void)bboxRemovePending(box, p);
    RenderStatus rc = activateIfNeeded(r, p);
    if (rc == 0) {
        needsRayTarget(r, p);
        rc = needsRayEntry(r, p);
    }
    if (rc == 0) rc = expandWith(r, p, rtOnlyAddHandler);
    libRelease(&p->obj);
    return dropped(rc);
}

}  // namespace

void needsRayTarget(Renderer* r, Primitive* p) {
    if (rayTracing(r) && p->traceAncestor == nullptr && p->primClass->intersectRay &&
        p->flags < 0x80)
        p->traceAncestor = p;
}

// Returns 0 or the failure of adding the primitive to its state's box.
RenderStatus needsRayEntry(Renderer* r, Primitive* p) {
    if (!rayTracing(r) || p->traceEntry != nullptr || p->primClass->intersectRay == nullptr)
        return 0;
    Primitive* box = stateBox(p);
    if (box == nullptr) return 0;
    p->traceEntry = p;
    return box->primClass->addChild(box, p, nullptr);
}

// Returns 0, NO_YSORT_ELEMENTS or the pending list's failure.
RenderStatus rtOnly(Renderer* r, Primitive* p, int32_t* taken) {
    *taken = 0;
    if (p->traceEntry != nullptr) return 0;
    Primitive* box = stateBox(p);
    if (box == nullptr) return 0;
    Skeleton* s = skel(r);
    ScanMarker* m = takeMarker(s);
    if (m == nullptr) return rsNoYsortElements;
    m->m.activate = rtOnlyActivate;
    m->release = releasePrimitiveMarker;
    m->m.payload = p;
    libHold(&p->obj);
    if (!ysortBucketPush(&s->ysort.rtOnly, &m->m)) {
        libRelease(&p->obj);
        blockPoolFree(s->markerPool, m);
        return rsNoMemory;
    }
    if (RenderStatus rc = bboxAddPending(box, &m->m, &s->ysort, -100.5f); rc != 0) {
        (void)ylistRemove(&s->ysort, &m->m, kYKeyRayTraceOnly);
        libRelease(&p->obj);
        blockPoolFree(s->markerPool, m);
        return rc;
    }
    *taken = 1;
    return 0;
}

RenderStatus scanAddPrimitiveMethod(Renderer* r, Primitive* p, const float* box, AppWord) {
    ScanRenderer* sr = scanOf(r);
    if (p->flags & kPrimReversed) {
        p->id = sr->lastPrimId;
    } else {
        sr->lastPrimId = p->id;
    }
    Bound b;
    if (box) {
        b.kind = kBoundBox;
        std::memcpy(b.v, box, sizeof b.v);
    }
    return stateAddPrimitive(r, r->currentState, p, box ? &b : nullptr);
}

}  // namespace vlr
