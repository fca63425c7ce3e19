// The scanline renderer (kind 1): creation with the option string, the
// four scene-building methods, and the render pass: the application scene,
// the light set-up, the visibility pass that hangs every visible primitive
// into the y-sort bucket of its top row, and the scan loop. A render uses
// up its scene: the items leave their states in the visibility pass, so a
// renderer renders its scene once.
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/options.h"
#include "core/render/procs/lights.h"
#include "core/render/renderer/kinds.h"
#include "core/render/renderer/state.h"
#include "core/render/scan/scan_internal.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// Holds the values parseScanOptions fills in. The option table points straight at these fields, so
// an option that the string does not name keeps the initial value given here.
struct ScanOptions {
    int32_t flags = 0;
    int32_t rayTreeDepth = 4;
    float pruning = 0.0f;
    float mapFilterScale = 1.0f;
    // Index order is inter reflect, inter refract, inter shadow, then the same three for intra.
    // The option table lists the shadow entries last, so go by the index there and not by the row.
    // scanRendererCreate uses these values only when ray tracing is on and otherwise sets all six
    // scales to 1.
    float scales[6] = {0.001f, 0.001f, 0.001f, 1.0f, 1.0f, 1.0f};
    float contrast = 0.01f;
};

RenderStatus parseScanOptions(const char* text, ScanOptions* o) {
    const OptionDesc desc[] = {
        {"flags", &o->flags, optInt, 1, 0},
        {"rayTreeDepth", &o->rayTreeDepth, optInt, 1, 0},
        {"rayTracePruningThreshold", &o->pruning, optFloat, 1, 0},
        {"rayTraceMapFilterScale", &o->mapFilterScale, optFloat, 1, 0},
        {"rayTraceInterReflectScale", &o->scales[0], optFloat, 1, 0},
        {"rayTraceInterRefractScale", &o->scales[1], optFloat, 1, 0},
        {"rayTraceIntraReflectScale", &o->scales[3], optFloat, 1, 0},
        {"rayTraceIntraRefractScale", &o->scales[4], optFloat, 1, 0},
        {"rayTraceInterShadowScale", &o->scales[2], optFloat, 1, 0},
        {"rayTraceIntraShadowScale", &o->scales[5], optFloat, 1, 0},
        {"aaaContrastTolerance", &o->contrast, optFloat, 1, 0},
        {nullptr, nullptr, 0, 0, 0},
    };
    // A null or empty string is valid and means all defaults, so parseOptions never sees either.
    if (text == nullptr || text[0] == '\0') return 0;
    return parseOptions(desc, text);
}

// The copy length comes from Bound's own array, so box must point to at least that many floats.
Bound boxBound(const float* box) {
    Bound b;
    b.kind = kBoundBox;
    std::memcpy(b.v, box, sizeof b.v);
    return b;
}

}  // namespace

// A null box means the item has no bound and is passed on as a null pointer. Otherwise the pointer
// refers to a local and is good only for the duration of the call. The two methods below work the
// same way.
RenderStatus scanAddValueMethod(Renderer* r, AppWord item, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddValue(r, r->currentState, item, box ? &b : nullptr);
}

RenderStatus scanAddObjectMethod(Renderer* r, LibObject* list, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddObject(r, r->currentState, list, box ? &b : nullptr);
}

RenderStatus scanAddAppObjectMethod(Renderer* r, AppWord object, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddAppObject(r, r->currentState, object, box ? &b : nullptr);
}

namespace {

// Also serves as the cleanup for a half-built renderer in scanRendererCreate, which is why each
// pointer is tested before use. Owned pointers are cleared once their reference is dropped.
RenderStatus scanRendererDestroy(Renderer* r) {
    ScanRenderer* sr = scanOf(r);
    if (r->globalLights) libRelease(&r->globalLights->obj);
    r->globalLights = nullptr;
    if (r->view.rayTraceRoot) libRelease(&r->view.rayTraceRoot->obj);
    r->view.rayTraceRoot = nullptr;
    // Boxes and states hold references to each other, so this must break the cycle before the
    // states are released; otherwise neither count would reach zero.
    scanReleaseRayTraceNodes(r);
    if (r->currentState) libRelease(&r->currentState->obj);
    r->currentState = nullptr;
    if (r->stateRoot) {
        // Items are freed by a walk over the whole tree while the root reference still keeps the
        // tree alive.
        preorderWalk(r, r->stateRoot, stateFreeItems, nullptr);
        libRelease(&r->stateRoot->obj);
        r->stateRoot = nullptr;
    }
    if (Skeleton* s = sr->skeleton) {
        // outputEnd receives the skeleton, so it has to run before destroySkeleton. It runs
        // whenever a skeleton exists, including on the failure path of scanRendererCreate.
        if (s->od && s->od->outputEnd) s->od->outputEnd(s);
        destroySkeleton(s);
        sr->skeleton = nullptr;
    }
    freeShadingContext(r->shadingContext);
    r->shadingContext = nullptr;
    rendererFreeCommon(r);
    freeBytes(r);
    timerReport("Finish");
    return 0;
}

// --- bound passes ---------------------------------------------------------------

constexpr uint32_t kStateInside = 8;
// Set on a child once its bound has been folded into its parent's. The later bound passes skip
// such nodes because the parent is known to cover them.
constexpr uint32_t kStateMerged = 32;
// The bound is a copy of the parent's and not the node's own. scanMakeRayTraceNodes then shares
// the parent's box and makes no new one.
constexpr uint32_t kStateInherited = 64;
// Set on a node classified as outside the view, and passed to a child that has items, which then
// skips its own classification.
constexpr uint32_t kStateOutside = 128;

// Until this flag is set, node->bound must not be read.
bool known(const StateNode* s) {
    return (s->stateFlags & kStateBoundValid) != 0;
}

// The child's bound in its parent's space.
RenderStatus childBound(const StateNode* c, Bound* out) {
    *out = c->bound;
    return boundTransform(c->localMatrix, out);
}

// Folds c's bound, taken into node's space, into node's bound. With first set, the old value of
// node->bound is overwritten, since it is not yet valid. The child is marked merged only after
// success; setting kStateBoundValid on the node is left to the caller.
RenderStatus mergeChild(StateNode* node, StateNode* c, bool first) {
    Bound b;
    if (RenderStatus rc = childBound(c, &b); rc != 0) return rc;
    if (first) {
        node->bound = b;
    } else if (RenderStatus rc = boundUnion(&node->bound, &b, &node->bound, kBoundBox); rc != 0) {
        return rc;
    }
    c->stateFlags |= kStateMerged;
    return 0;
}

// Must run in postorder, so that each child's bound is final before its parent reads it. A node
// without a bound gets one only if it has no items of its own and all its children have bounds:
// the first child's is copied and the others are joined to it.
RenderStatus boundUnionChildren(Renderer*, StateNode* node, void*) {
    if (node->firstChild == nullptr) return 0;
    if (!known(node)) {
        // The children's bounds say nothing about where this node's own primitives lie, so a union
        // of them could be too small.
        if (node->items != nullptr) return 0;  // primitives and no bound: left alone
        // All children are checked before any is merged, so a single unbounded child leaves the
        // node and the merged flags untouched.
        for (StateNode* c = node->firstChild; c; c = c->nextSibling)
            if (!known(c)) return 0;
        bool first = true;
        for (StateNode* c = node->firstChild; c; c = c->nextSibling, first = false)
            if (RenderStatus rc = mergeChild(node, c, first); rc != 0) return rc;
        node->stateFlags |= kStateBoundValid;
        return 0;
    }
    // A given bound is widened where a child sticks out: a parent spanning 0 to 1 on an axis with
    // a child spanning 0 to 2 ends up spanning 0 to 2. Children without a bound are skipped and
    // stay unmerged.
    for (StateNode* c = node->firstChild; c; c = c->nextSibling)
        if (known(c))
            if (RenderStatus rc = mergeChild(node, c, false); rc != 0) return rc;
    return 0;
}

// Must run in preorder: a node without a bound copies its parent's, which the walk has by then
// made valid. For nodes with a bound it only detects trouble and reports it through arg, leaving
// the change to boundRepairParents.
RenderStatus boundCheckChildren(Renderer*, StateNode* node, void* arg) {
    auto* repair = static_cast<int32_t*>(arg);
    if (known(node)) {
        // Only unmerged children need the test. A failed transform or containment test counts as
        // not contained, so it leads to a repair and not to an error.
        if (node->parent && !(node->stateFlags & kStateMerged)) {
            Bound b;
            int32_t in = 0;
            if (childBound(node, &b) != 0 || boundContains(&node->parent->bound, &b, &in) != 0 ||
                !in)
                *repair = 1;
        }
        return 0;
    }
    if (node->parent) {
        node->bound = node->parent->bound;
        node->stateFlags |= kStateBoundValid | kStateInherited;
    } else {
        // A root without a bound has nothing to inherit and becomes infinite, so after this walk
        // every visited node has a valid bound.
        std::memset(&node->bound, 0, sizeof node->bound);
        node->bound.kind = kBoundInfinite;
        node->stateFlags |= kStateBoundValid;
    }
    return 0;
}

// Runs in postorder and merges each node that is still unmerged into its parent, whether or not
// that node was the one sticking out.
RenderStatus boundRepairParents(Renderer*, StateNode* node, void*) {
    StateNode* parent = node->parent;
    if (parent == nullptr || (node->stateFlags & kStateMerged)) return 0;
    if (RenderStatus rc = mergeChild(parent, node, !known(parent)); rc != 0) return rc;
    parent->stateFlags |= kStateBoundValid;
    // The parent's bound may have grown, so its own parent has to take it in again; postorder
    // reaches the parent after its children, and clearing the merged flag makes that happen. The
    // bound is also no longer a plain copy, hence the inherited flag goes too.
    parent->stateFlags &= ~(kStateMerged | kStateInherited);
    return 0;
}

}  // namespace

// Leaves every state with a valid bound. Example: root R has a bound, its child A has items but
// none, and A's child C has one. The union pass skips A; the check pass gives A a copy of R's
// bound and tests C against it. If C sticks out, the repair pass merges C into A and then A into
// R.
RenderStatus scanBoundPasses(Renderer* r) {
    if (r->stateRoot == nullptr) return 0;
    if (RenderStatus rc = postorderWalk(r, r->stateRoot, boundUnionChildren, nullptr); rc != 0)
        return rc;
    int32_t repair = 0;
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, boundCheckChildren, &repair); rc != 0)
        return rc;
    if (repair) return postorderWalk(r, r->stateRoot, boundRepairParents, nullptr);
    return 0;
}

namespace {

// Classifies an item (its own bound, else the node's) into the buckets.
RenderStatus enterItem(Renderer* r, StateNode* node, ItemEntry* e, int32_t nodeClass,
                       float nodeYMax) {
    Primitive* p = e->item;
    if (p == nullptr) return 0;
    const float rows = static_cast<float>(scanOf(r)->skeleton->od->gridRows);
    int32_t cls = nodeClass;
    float yMax = nodeYMax;
    // An item's own bound replaces the node's class and top row, so an item of a partly visible
    // node can still turn out to be inside or outside. If classification fails, the item is
    // treated as partly visible from the top of the grid, which loses no rows.
    if (e->bound) {
        const float* m = (node->stateFlags & 1) ? nullptr : node->transform.point;
        float yMin = -1.0f;
        if (boundClassifyYRange(r->view.viewport, rows, m, e->bound, &yMax, &yMin, &cls) != 0) {
            cls = 0;
            yMax = rows;
        }
    }
    // An item of an inside node counts as inside even if its own bound gave another class.
    if (node->stateFlags & 8) p->flags |= kPrimInside;
    if (cls == 1) p->flags |= kPrimInside;
    const bool tracing = rayTracing(r) && node->rayNode != nullptr;
    // Outside items are dropped without ray tracing. With it they are still needed as ray targets,
    // so they get a ray entry but never reach the y-sort buckets.
    if (cls == -1) {
        if (!tracing) return 0;
        needsRayTarget(r, p);
        if (RenderStatus rc = needsRayEntry(r, p); rc != 0) return rc;
        int32_t taken = 0;
        return rtOnly(r, p, &taken);
    }
    ScanMarker* m = nullptr;
    // yMax is passed by address and used again below, so the pending entry on the ray node goes by
    // the value as addINYSM leaves it.
    if (RenderStatus rc = addINYSM(r, p, &yMax, cls, &m); rc != 0) return rc;
    if (tracing && m != nullptr)
        return bboxAddPending(node->rayNode, &m->m, &scanOf(r)->skeleton->ysort, yMax);
    return 0;
}

// Must run in preorder so that a parent's class is settled before its children look at it. A node
// without items returns before taking on any flag, so its children classify themselves by their
// own bounds.
RenderStatus scanEnterPrimitives(Renderer* r, StateNode* node, void*) {
    if ((node->stateFlags & kStateNothingAdded) || node->items == nullptr) return 0;
    if (node->parent) {
        if (node->parent->stateFlags & kStateInside) {
            node->stateFlags |= kStateInside;
        } else if (node->parent->stateFlags & kStateOutside) {
            node->stateFlags |= kStateOutside;
        }
    }
    const float rows = static_cast<float>(scanOf(r)->skeleton->od->gridRows);
    int32_t cls = 0;
    float yMax = rows, yMin = -1.0f;
    const float* m = (node->stateFlags & 1) ? nullptr : node->transform.point;
    // Lets the error handler decide: a nonzero answer ends the walk, while zero carries on with
    // the full row range, so that nothing is missed for want of a bound.
    auto fallback = [&](RenderStatus rc) -> RenderStatus {
        RenderStatus a = errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
        yMax = rows;
        yMin = -1.0f;
        return a;
    };
    if (node->stateFlags & kStateOutside) {
        cls = -1;
    } else if (node->stateFlags & kStateInside) {
        // The class is already known here, so only the row range has to be computed.
        cls = 1;
        if (RenderStatus rc = boundScreenYRange(r->view.viewport, m, &node->bound, &yMax, &yMin);
            rc != 0)
            if (RenderStatus a = fallback(rc); a != 0) return a;
    } else if (node->stateFlags & kStateBoundValid) {
        if (RenderStatus rc =
                boundClassifyYRange(r->view.viewport, rows, m, &node->bound, &yMax, &yMin, &cls);
            rc != 0) {
            if (RenderStatus a = fallback(rc); a != 0) return a;
            // The failed call may have written cls, so it is put back to partly visible.
            cls = 0;
        }
    }
    if (cls == 1) node->stateFlags |= kStateInside;
    if (cls == -1) node->stateFlags |= kStateOutside;
    RenderStatus rc = 0;
    bool first = true;
    const bool tracing = rayTracing(r) && node->rayNode != nullptr;
    // The loop always empties the list. After a failure, or for a culled node, the remaining items
    // are no longer entered, but the list's reference to each is still released.
    while (ItemEntry* e = node->items) {
        node->items = e->next;
        if (rc == 0 && cls == -1 && tracing && e->item) {
            rc = enterItem(r, node, e, cls, yMax);
        } else if (rc == 0 && cls != -1 && e->item) {
            rc = enterItem(r, node, e, cls, yMax);
            // One end marker per node, placed at the node's yMin and added after the first item
            // that enterItem accepts. A node whose items are all skipped gets none.
            if (rc == 0 && first) {
                first = false;
                rc = addNodeEndMarker(r, node, yMin);
            }
        }
        if (e->item) libRelease(&e->item->obj);
        e->item = nullptr;
        // Entries come from the state's pools; they go back with the state.
    }
    return rc;
}

// The order of steps matters: bounds must be final before the ray-trace boxes copy them, and the
// boxes must exist before scanEnterPrimitives, since enterItem looks at node->rayNode. Only then
// can aascan work through the filled buckets.
RenderStatus scanRendererRender(Renderer* r, uint32_t) {
    ScanRenderer* sr = scanOf(r);
    Skeleton* s = sr->skeleton;
    // currentState is cleared below once the application scene is in, so a second call stops here.
    if (r->currentState == nullptr || s == nullptr)
        return rsFailure;  // a renderer renders its scene once
    s->od->composite = r->composite;
    if (r->atmosphereProcs) {
        s->atmosphereProcs = r->atmosphereProcs;
        libHold(&r->atmosphereProcs->obj);
        uint32_t mask = 0;
        ProcInstance* a = nullptr;
        const RenderStatus rc = getProcByIdx(r->atmosphereProcs, &r->view, 0, -1, &mask, &a);
        // Only a terminating status stops the render; after any other failure the atmosphere is
        // simply left unset.
        if (rc & rsTerminate) return rc;
        if (rc == 0 && a != nullptr) {
            s->atmosphere = a;
            libHold(&a->obj);
        }
    }
    if (r->errorShader) {
        s->errorShader = r->errorShader;
        libHold(&r->errorShader->obj);
    }
    if (RenderStatus rc = scanAppScene(r); rc != 0) return rc;
    libRelease(&r->currentState->obj);
    r->currentState = nullptr;
    if (RenderStatus rc = rendererSetupGlobalLights(r); rc != 0) return rc;
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, stateSetupLights, nullptr); rc != 0)
        return rc;
    if (r->optionFlags & kOptStubPass) return rsStubbedOut;
    if (RenderStatus rc = scanBoundPasses(r); rc != 0) return rc;
    if (r->optionFlags & kOptRayTrace) {
        const RenderStatus rc = preorderWalk(r, r->stateRoot, scanMakeRayTraceNodes, nullptr);
        // The root box is recorded even if the walk failed part way, so the reference in r->view
        // is in place for scanRendererDestroy to release. The error is returned afterwards.
        if (Primitive* root = r->stateRoot->rayNode) {
            libHold(&root->obj);
            r->view.rayTraceRoot = root;
        }
        if (rc != 0) return rc;
    }
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, scanEnterPrimitives, nullptr); rc != 0)
        return rc;
    return aascan(r);
}

}  // namespace

namespace {

// Records a state that has, or is about to get, a rayNode, and takes a reference to it. Capacity
// goes 16, 32, 64 and so on. If growing fails, the old array and its count are still valid for
// scanReleaseRayTraceNodes.
RenderStatus keepRayState(ScanRenderer* sr, StateNode* node) {
    if (sr->rayStateCount == sr->rayStateCapacity) {
        const int32_t cap = sr->rayStateCapacity ? 2 * sr->rayStateCapacity : 16;
        const size_t bytes = static_cast<size_t>(cap) * sizeof(StateNode*);
        auto* grown = static_cast<StateNode**>(sr->rayStates ? resizeBytes(sr->rayStates, bytes)
                                                             : getBytes(bytes));
        if (grown == nullptr) return rsNoMemory;
        sr->rayStates = grown;
        sr->rayStateCapacity = cap;
    }
    libHold(&node->obj);
    sr->rayStates[sr->rayStateCount++] = node;
    return 0;
}

}  // namespace

// Gives a state its bounding-box primitive in the ray-trace hierarchy (a
// state with an inherited bound shares its parent's). Returns 0, NO_MEMORY
// or the failure of the box's creation or of adding it to its parent's.
RenderStatus scanMakeRayTraceNodes(Renderer* r, StateNode* node, void*) {
    ScanRenderer* sr = scanOf(r);
    // A state that already has a box is left as it is. The walk must be preorder, because both the
    // sharing and the addChild step below need the parent's rayNode.
    if (node->rayNode != nullptr) return 0;
    if ((node->stateFlags & kStateInherited) && node->parent) {
        if (Primitive* shared = node->parent->rayNode) {
            if (RenderStatus rc = keepRayState(sr, node); rc != 0) return rc;
            libHold(&shared->obj);
            node->rayNode = shared;
        }
        return 0;
    }
    BBoxDesc desc{node->bound, node->bound.kind == kBoundInfinite ? 1u : 0u, {0, 0}};
    void* data = nullptr;
    if (RenderStatus rc = primNewData(r->view.context, kPrimBBox, &desc, &data); rc != 0) return rc;
    auto* d = static_cast<BBoxData*>(data);
    Primitive* box = nullptr;
    if (RenderStatus rc = primCreate(r->view.context, &box, d, kPrimBBox); rc != 0) {
        (void)primFreeData(r->view.context, kPrimBBox, d);
        return rc;
    }
    box->primClass->renderer = r;
    // The box holds its state and, further down, the state holds its box. scanReleaseRayTraceNodes
    // undoes this cycle with the help of the rayStates list.
    libHold(&node->obj);
    box->state = node;
    box->flags |= kPrimMadeByLibrary;
    if (RenderStatus rc = keepRayState(sr, node); rc != 0) {
        // No reference to the box has been taken yet, so it is destroyed directly and not
        // released.
        box->obj.destroy(&box->obj);
        return rc;
    }
    libHold(&box->obj);
    node->rayNode = box;
    if (node->parent && node->parent->rayNode) {
        Primitive* parent = node->parent->rayNode;
        if (RenderStatus rc = parent->primClass->addChild(parent, box, nullptr); rc != 0) {
            // The state stays in the rayStates list with a null rayNode, which
            // scanReleaseRayTraceNodes accepts.
            node->rayNode = nullptr;
            libRelease(&box->obj);
            return rc;
        }
    }
    return 0;
}

void scanReleaseRayTraceNodes(Renderer* r) {
    ScanRenderer* sr = scanOf(r);
    // Two loops are needed: dropping a box may drop its reference to a state, and the list's own
    // references keep all states alive until the first loop is done. A shared box is released once
    // for each state that points to it.
    for (int32_t i = 0; i < sr->rayStateCount; ++i) {
        StateNode* s = sr->rayStates[i];
        if (Primitive* box = s->rayNode) {
            s->rayNode = nullptr;
            libRelease(&box->obj);
        }
    }
    for (int32_t i = 0; i < sr->rayStateCount; ++i) libRelease(&sr->rayStates[i]->obj);
    freeBytes(sr->rayStates);
    sr->rayStates = nullptr;
    sr->rayStateCount = sr->rayStateCapacity = 0;
}

RenderStatus scanAppScene(Renderer* r) {
    AppWord root = 0;
    int a = r->sceneSource.root(r->appHandle, &root);
    if (a == -1) return 0xffffffffu;
    // Any other nonzero answer means there is no application scene, which is not an error; the
    // render goes on with what was added by calls.
    if (a != 0) return 0;
    float box[6];
    int b = r->sceneSource.childBound(r->appHandle, root, box);
    if (b == -1) return rsTerminate;
    Bound bound = boxBound(box);
    // An answer of 1 means the root has no bound, so null is passed and box is ignored.
    return appTraverse(r, root, b == 1 ? nullptr : &bound, nullptr, 1, nullptr);
}

// Returns 0 or the first failure with RENDER_ERROR (the renderer is then
// destroyed and *out left untouched).
RenderStatus scanRendererCreate(RenderContext* ctx, int32_t, Renderer** out, AppWord app,
                                ImageDesc* img, const RenderCamera* cam, TableCache* cache,
                                const char* options) {
    timerReport("Start");
    ScanOptions o;
    if (RenderStatus rc = parseScanOptions(options, &o); rc != 0)
        return statusAddCategory(rc, rsRenderError);
    // Without ray tracing the filter type is forced to a valid value, so a caller may leave it
    // unset. This writes to the caller's image description.
    if (!(o.flags & kOptRayTrace)) img->rayTraceFilterType = 1;
    if (img->rayTraceFilterType < 1 || img->rayTraceFilterType > 3)
        return rsRenderError | rsInvalidRayTraceFilterType;
    if (img->filterType < 1 || img->filterType > 8) return rsRenderError | rsInvalidFilterType;
    if (o.flags & kOptRayTrace) {
        o.flags |= kOptRayObjects;
    } else {
        o.flags &= ~kOptMapFilter;
    }
    auto* sr = reinterpret_cast<ScanRenderer*>(newLibObject(sizeof(ScanRenderer)));
    if (sr == nullptr) return rsRenderError | rsNoMemory;
    // Clears everything behind the object header, which newLibObject has already set up.
    // scanRendererDestroy relies on these zeros to tell which parts were built.
    std::memset(reinterpret_cast<uint8_t*>(sr) + sizeof(LibObject), 0,
                sizeof(ScanRenderer) - sizeof(LibObject));
    Renderer* r = &sr->base;
    if (RenderStatus rc = rendererInitCommon(ctx, r, cache); rc != 0) {
        // scanRendererDestroy is not used yet because the common part is incomplete. Freeing
        // through r works only while base sits at the very start of ScanRenderer.
        freeBytes(r);
        return statusAddCategory(rc, rsRenderError);
    }
    r->m.destroy = scanRendererDestroy;
    r->m.render = scanRendererRender;
    r->m.addValue = scanAddValueMethod;
    r->m.addObject = scanAddObjectMethod;
    r->m.addPrimitive = scanAddPrimitiveMethod;
    r->m.addAppObject = scanAddAppObjectMethod;
    r->imageDesc = img;
    r->appHandle = app;
    // Only the low 16 bits of the flags are kept in the renderer, while the tests in this function
    // use the full value.
    r->optionFlags = static_cast<uint16_t>(o.flags);
    sr->optionFlags = r->optionFlags;
    sr->contrastTolerance = o.contrast;
    for (int i = 0; i < 6; ++i) {
        r->rayTraceScales[i] = (o.flags & kOptRayTrace) ? o.scales[i] : 1.0f;
        sr->rayTraceScales[i] = r->rayTraceScales[i];
    }
    if (o.flags & kOptMapFilter) {
        // The shorter side counts: 640 by 480 gives 480. The floor of 1 keeps the divisions below
        // from dividing by zero.
        int32_t m = img->xRes < img->yRes ? img->xRes : img->yRes;
        if (m < 1) m = 1;
        r->mapFilterWidth = cam->projection == kCameraPerspective
                                ? cam->fieldOfView / m * o.mapFilterScale * 2.828f *
                                      3.141592653589793f * 0.005555555555555556f
                                : o.mapFilterScale / m * 23166.976f;
        sr->mapFilterWidth = r->mapFilterWidth;
    }
    // A user-given depth beyond the cap could exhaust the stack in tracing.
    r->rayTreeDepth = o.rayTreeDepth < 0
                          ? 0
                          : (o.rayTreeDepth > kMaxRayTreeDepth ? kMaxRayTreeDepth : o.rayTreeDepth);
    r->pruningThreshold = o.pruning;
    auto* od = reinterpret_cast<OutputDesc*>(newLibObject(sizeof(OutputDesc)));
    if (od == nullptr) {
        scanRendererDestroy(r);
        return rsRenderError | rsNoMemory;
    }
    std::memset(reinterpret_cast<uint8_t*>(od) + sizeof(LibObject), 0,
                sizeof(OutputDesc) - sizeof(LibObject));
    // This function's own reference keeps od alive through both set-up calls, whether they succeed
    // or not. After the release below, od is reached only through the skeleton.
    libHold(&od->obj);
    timerReport("newOutputDesc");
    RenderStatus rc = newOutputDesc(od, img, sr, r->optionFlags);
    if (rc == 0) {
        timerReport("initOutputDesc");
        // The viewport is derived for the supersampled grid.
        ImageDesc grid = *img;
        grid.xRes = static_cast<int16_t>(od->gridColumns);
        grid.yRes = static_cast<int16_t>(od->gridRows);
        // Points at a local for the length of rendererSetCamera and initRender, so it must be set
        // back to img before this block ends, on failure too. initRender still gets the real image
        // as its argument.
        r->imageDesc = &grid;
        rc = rendererSetCamera(r, cam);
        if (rc == 0)
            rc = initRender(&sr->skeleton, od, ctx, r->optionFlags, r->view.viewport, cam, img);
        r->imageDesc = img;
    }
    if (rc == 0) {
        // These come from the skeleton's clip data and so can be copied only after initRender has
        // succeeded.
        r->view.viewToWorld = sr->skeleton->clipInfo->viewToWorld;
        r->view.worldToViewT = sr->skeleton->clipInfo->worldToViewT;
        sr->skeleton->appHandle = app;
        sr->skeleton->renderer = r;
        sr->skeleton->ysort.renderer = r;
    }
    libRelease(&od->obj);
    if (rc == 0) {
        r->shadingContext = newShadingContext(32);
        rc =
            r->shadingContext ? shadingContextSetMask(r->shadingContext, 0x1c01000, 3) : rsNoMemory;
    }
    if (rc == 0) {
        r->shadingContext->viewRef = &r->view;
        // Comes last, so that the output code is handed a skeleton whose renderer and appHandle
        // are already set.
        rc = sr->skeleton->od->outputBegin(sr->skeleton);
    }
    if (rc != 0) {
        scanRendererDestroy(r);
        return statusAddCategory(rc, rsRenderError);
    }
    *out = r;
    return 0;
}

}  // namespace vlr
