// State nodes and the scene-building operations behind the renderer's
// methods. Holds: a node is held by its parent's child chain, the root by
// the renderer, the current node once more; an item entry holds its
// primitive and a primitive holds its state; a state never lies deeper
// than kMaxStateDepth below the root, so a deep or cyclic application
// scene ends with a status instead of exhausting the stack.
#include "core/render/renderer/state.h"

#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/lights.h"

namespace vlr {

namespace {

constexpr int32_t kEntryChunk = 20;
// Step by which the growing arrays in this file are extended: an array holding 32 of 32 entries is
// resized to 64 on the next append.
constexpr int32_t kBatch = 32;
constexpr RenderStatus kTooDeep = rsRenderError | rsInvalidArgument;

// Pools are made on first use, so a state without items costs none. An entry made with bounded
// false ends where `own` begins; `own` must not be touched on it, and its `bound` must not point
// there.
BlockPool* entryPool(StateNode* s, bool bounded) {
    BlockPool** pool = bounded ? &s->boundEntries : &s->smallEntries;
    if (*pool == nullptr)
        *pool = blockPoolCreate(bounded ? sizeof(ItemEntry) : offsetof(ItemEntry, own), kEntryChunk,
                                kEntryChunk);
    return *pool;
}

// The entry's bound pointer tells which pool it came from, so it must still be as addItem left it.
// This does not suit the deferred list, whose small entries may carry the mark 1 in `bound`.
void freeEntry(StateNode* s, ItemEntry* e) {
    blockPoolFree(e->bound ? s->boundEntries : s->smallEntries, e);
}

void releaseDir(ProcDirectory** d) {
    if (*d != nullptr) libRelease(&(*d)->obj);
    *d = nullptr;
}

void releaseLights(LightArray** a) {
    if (*a != nullptr) libRelease(&(*a)->obj);
    *a = nullptr;
}

// Steps 2 to 5 of adding an item: entry, state, flags, bound.
RenderStatus addItem(Renderer* r, StateNode* s, Primitive* p, const Bound* bound) {
    // Everything that can fail comes first: on rsNoMemory the primitive, its old state and this
    // state's item list are untouched, and the caller still owns what it passed in.
    BlockPool* pool = entryPool(s, bound != nullptr);
    if (pool == nullptr) return rsNoMemory;
    auto* e = static_cast<ItemEntry*>(blockPoolAlloc(pool));
    if (e == nullptr) return rsNoMemory;
    e->bound = nullptr;
    if (bound != nullptr) {
        e->own = *bound;
        e->bound = &e->own;
    }
    (void)r;
    // The new state is held before the old one is released. When p already belongs to s, the
    // reverse order could drop the last hold and destroy s while it is being used.
    libHold(&s->obj);
    if (p->state != nullptr) libRelease(&p->state->obj);
    p->state = s;
    s->stateFlags &= ~kStateNothingAdded;
    libHold(&p->obj);
    e->item = p;
    // Entries go in at the head, so the list runs from the newest item to the oldest.
    e->next = s->items;
    s->items = e;
    // One unbounded item makes the whole state unbounded for good: the flag is not cleared here,
    // and later bounded items skip the union. Otherwise the first box is copied and the next ones
    // widen it; x ranges 0 to 1 and 2 to 3 give 0 to 3.
    if (bound == nullptr) {
        s->stateFlags |= kStateUnbounded;
        s->stateFlags &= ~kStateBoundValid;
    } else if (!(s->stateFlags & kStateUnbounded)) {
        if (!(s->stateFlags & kStateBoundValid)) {
            s->bound = *bound;
            s->stateFlags |= kStateBoundValid;
        } else if (boundUnion(&s->bound, bound, &s->bound, kBoundBox) != 0) {
            // A union that cannot be formed becomes an infinite bound, which still encloses the
            // items; keeping the old box could leave the new item outside it.
            s->bound.kind = kBoundInfinite;
        }
    }
    return 0;
}

// Wraps a record in a library-made primitive of class `type` and adds it.
RenderStatus addWrapped(Renderer* r, StateNode* s, int32_t type, void* record, const Bound* bound) {
    // The record is taken over whatever the outcome: it is freed here if no primitive could be
    // made, and goes with the primitive after that. Callers must not free it when this fails.
    RenderContext* ctx = r->view.context;
    Primitive* p = nullptr;
    RenderStatus rc = primCreate(ctx, &p, record, type);
    if (rc != 0) {
        (void)primFreeData(ctx, type, record);
        return rc;
    }
    p->flags |= kPrimMadeByLibrary;
    rc = addItem(r, s, p, bound);
    // No one holds the new primitive yet when addItem fails, so it is destroyed directly instead
    // of through a release.
    if (rc != 0) p->obj.destroy(&p->obj);  // frees the record too
    return rc;
}

// Appends copies of the strings to *all. A null text becomes an empty string rather than being
// skipped, so the indices in the batch's group table keep matching. On failure *n counts just the
// copies already made, which lets the caller free exactly those.
RenderStatus copyBatch(char** texts, int32_t count, char*** all, int32_t* n, int32_t* cap) {
    for (int32_t i = 0; i < count; ++i) {
        if (*n == *cap) {
            auto* g = static_cast<char**>(resizeBytes(*all, (*cap + kBatch) * sizeof(char*)));
            if (g == nullptr) return rsNoMemory;
            *all = g;
            *cap += kBatch;
        }
        char* c = copyString(texts[i] ? texts[i] : "");
        if (c == nullptr) return rsNoMemory;
        (*all)[(*n)++] = c;
    }
    return 0;
}

// On failure the old array stays in *groups and remains the caller's to free.
bool pushGroup(int16_t** groups, int32_t* n, int32_t* cap, int32_t value) {
    if (*n == *cap) {
        auto* g = static_cast<int16_t*>(resizeBytes(*groups, (*cap + kBatch) * sizeof(int16_t)));
        if (g == nullptr) return false;
        *groups = g;
        *cap += kBatch;
    }
    (*groups)[(*n)++] = static_cast<int16_t>(value);
    return true;
}

// The description-source protocol, shared by surfaces and lights.
RenderStatus fetchDirectory(Renderer* r, StateNode* s, const SurfaceSource& src,
                            ProcDirectory** dir) {
    const AppWord app = r->appHandle, obj = s->appNode;
    // The answers of the application callbacks follow one pattern: -1 ends the work with
    // rsTerminate, and 1 means there is nothing, or nothing more. Here 1 leaves *dir as it was, so
    // a state keeps the surface directory it took from its parent at the push.
    int q = src.query(app, obj);
    if (q == -1) return rsTerminate;
    if (q == 1) return 0;
    int32_t n = 0, cap = kBatch, gn = 0, gcap = kBatch, batches = 0;
    bool anyGroupTable = false;
    auto** all = static_cast<char**>(getBytes(kBatch * sizeof(char*)));
    auto* groups = static_cast<int16_t*>(getBytes(kBatch * sizeof(int16_t)));
    // Frees the copied strings and both arrays, then hands the status back so that an error exit
    // is a single return. It copes with either array being null.
    auto cleanup = [&](RenderStatus rc) {
        for (int32_t i = 0; all && i < n; ++i) freeBytes(all[i]);
        freeBytes(all);
        freeBytes(groups);
        return rc;
    };
    if (all == nullptr || groups == nullptr) return cleanup(rsNoMemory);
    for (;;) {
        char** texts = nullptr;
        int32_t count = 0, groupCount = 0;
        int16_t* batchGroups = nullptr;
        int16_t word = 0;
        int f = src.fetch(app, obj, &texts, &count, &batchGroups, &groupCount, &word);
        if (f == -1) return cleanup(rsTerminate);
        if (f == 1) break;
        if (count < 0 || texts == nullptr) count = 0;
        // Group starts in a batch count from that batch's first string, so they are shifted by the
        // strings already collected. A first batch of 3 strings without a table gives group 0; a
        // second with the table {0, 2} gives 3 and 5.
        int32_t before = n;
        if (RenderStatus rc = copyBatch(texts, count, &all, &n, &cap); rc != 0) return cleanup(rc);
        if (batchGroups == nullptr || groupCount <= 0) {
            if (!pushGroup(&groups, &gn, &gcap, before)) return cleanup(rsNoMemory);
        } else {
            anyGroupTable = true;
            for (int32_t i = 0; i < groupCount; ++i)
                if (!pushGroup(&groups, &gn, &gcap, batchGroups[i] + before))
                    return cleanup(rsNoMemory);
        }
        ++batches;
        // The application's arrays are handed back after each batch, which is why strings and
        // groups were copied first. Nothing may point into `texts` or `batchGroups` past this
        // call.
        if (src.release(app, obj, texts, count, batchGroups, groupCount) == -1)
            return cleanup(rsTerminate);
    }
    // A single batch without a group table is passed on as ungrouped. With several batches, each
    // one lacking a table counts as a group of its own.
    bool plain = batches == 1 && !anyGroupTable;
    ProcDirectory* d = procDirFromStrings(all, n, plain ? nullptr : groups, plain ? 0 : gn);
    if (d == nullptr) return cleanup(rsNoMemory);
    // Only the array of pointers is freed: from here on the strings themselves belong to the
    // directory. That is why cleanup, which frees them too, must not be used after this point.
    freeBytes(all);
    freeBytes(groups);
    // The old directory goes only after the new one exists. A failed fetch thus leaves *dir
    // intact, and the two never share an address, which getLights relies on when it compares
    // pointers to detect a change.
    releaseDir(dir);
    libHold(&d->obj);
    *dir = d;
    return 0;
}

RenderStatus traverse(Renderer* r, AppWord node, const Bound* bound, StateVisitFn visitor,
                      int noPush, void* arg, int32_t depth);

RenderStatus traverseChildren(Renderer* r, AppWord node, StateVisitFn visitor, void* arg,
                              int32_t depth) {
    const AppWord app = r->appHandle;
    const SceneSource& sc = r->sceneSource;
    // The full list of children is gathered before the first one is entered, so the application's
    // child callback is not called again for this node while a subtree is being traversed.
    int h = sc.hasChildren(app, node);
    if (h == -1) return rsTerminate;
    if (h == 1) return 0;
    int32_t n = 0, cap = 0;
    AppWord* kids = nullptr;
    RenderStatus rc = 0;
    for (int32_t i = 0;; ++i) {
        AppWord c = 0;
        int a = sc.child(app, node, i, &c);
        if (a == -1) {
            rc = rsTerminate;
            break;
        }
        if (a == 1) break;
        if (n == cap) {
            auto* g =
                static_cast<AppWord*>(kids ? resizeBytes(kids, (cap + kBatch) * sizeof(AppWord))
                                           : getBytes(kBatch * sizeof(AppWord)));
            if (g == nullptr) {
                rc = rsNoMemory;
                break;
            }
            kids = g;
            cap += kBatch;
        }
        kids[n++] = c;
    }
    // A child without a bound (answer 1) is passed on with a null bound and so is never culled.
    // The first failing child ends the loop, and the list is freed on that path as well.
    for (int32_t i = 0; rc == 0 && i < n; ++i) {
        float box[6];
        int b = sc.childBound(app, kids[i], box);
        if (b == -1) {
            rc = rsTerminate;
            break;
        }
        Bound cb;
        if (b != 1) {
            cb.kind = kBoundBox;
            std::memcpy(cb.v, box, sizeof box);
        }
        rc = traverse(r, kids[i], b != 1 ? &cb : nullptr, visitor, 0, arg, depth + 1);
    }
    freeBytes(kids);
    return rc;
}

RenderStatus traverse(Renderer* r, AppWord node, const Bound* bound, StateVisitFn visitor,
                      int noPush, void* arg, int32_t depth) {
    // Together with the check in statePush this ends a scene whose nodes refer back to themselves.
    // The test comes before any callback or push, so there is nothing to undo.
    if (depth > kMaxStateDepth) return kTooDeep;
    const AppWord app = r->appHandle;
    float local[16], m[16];
    int t = r->sceneSource.transform(app, node, local);
    if (t == -1) return rsTerminate;
    bool own = t == 0;
    // The node's matrix is combined with that of the current state, which is still the parent when
    // a push is to follow. It is kept in `m` because the bound test below needs it before the node
    // has a state.
    if (own) matrixMultiply(local, r->currentState->transform.point, m);
    // A node whose bound is classified as -1 is dropped with its whole subtree and no error, so
    // the bound must enclose the children too. If the classification itself fails, the node is
    // kept.
    if (bound != nullptr && (r->optionFlags & kOptEarlyLights)) {
        int32_t cls = 0;
        RenderStatus rc = boundClassify(r->view.viewport,
                                        own ? m : r->currentState->transform.point, bound, &cls);
        if (rc == 0 && cls == -1) return 0;
    }
    if (!noPush)
        if (RenderStatus rc = statePush(r); rc != 0) return rc;
    RenderStatus rc = stateSetObject(r, node, bound);
    StateNode* s = r->currentState;
    if (rc == 0 && own) {
        std::memcpy(s->transform.point, m, sizeof m);
        std::memcpy(s->localMatrix, local, sizeof local);
        adjunct(s->transform.point, s->transform.normal);
    }
    if (rc == 0) {
        // Here 0 means the node has polygons: they are added as a callback primitive that stands
        // for the node, not fetched now. The marker that follows is added for nodes without
        // polygons as well.
        int has = r->polygonSource.has(app, node);
        if (has == -1) rc = rsTerminate;
        if (has == 0) rc = stateAddValue(r, s, node, nullptr);
    }
    if (rc == 0) rc = stateAddAppObject(r, s, node, bound);
    if (rc == 0 && visitor != nullptr && !(s->stateFlags & kStateNothingAdded))
        rc = visitor(r, s, arg);
    // The visitor has already run on this state, so a parent is visited before its children. The
    // children are pushed below the state, which must therefore still be current.
    if (rc == 0) rc = traverseChildren(r, node, visitor, arg, depth);
    // Reached after errors too, so that the current state is moved back up however the node ended.
    // The returns above the push skip it because nothing has been pushed by then.
    statePop(r);
    return rc;
}

// One-sample contexts: the record, then its arrays (floats) and extras.
constexpr int32_t kOneSampleFloats = 3 + 3 + 3 + 1 + 2 + 2 + 1 + 2 + 1 + 2 + 3 + 3 + 3 + 4 + 8 + 1;

// The fixed arrays add up to 42 floats, so a block with 2 extra variables is the record plus 44
// floats, 176 bytes with 4-byte floats. newVarBlock hands out the same lengths; a change to one
// must be made in the other.
size_t varBlockBytes(int32_t n) {
    return sizeof(ShadingContext) + (kOneSampleFloats + n) * sizeof(float);
}

}  // namespace

// --- state nodes ------------------------------------------------------------------

StateNode* stateCreate(Renderer* r) {
    auto* s = reinterpret_cast<StateNode*>(newLibObject(sizeof(StateNode)));
    if (s == nullptr) return nullptr;
    // Clears all but the object header that newLibObject has set up. Lists, pools, directories and
    // depth thus start out null or zero, and the matrices are then set to identity.
    std::memset(reinterpret_cast<uint8_t*>(s) + sizeof(LibObject), 0,
                sizeof(StateNode) - sizeof(LibObject));
    s->obj.destroy = stateDestroy;
    matrixIdentity(s->transform.point);
    matrixIdentity(s->transform.normal);
    matrixIdentity(s->localMatrix);
    s->renderer = r;
    return s;
}

// Takes the state apart in a fixed order: children, items, deferred primitives, shared directories
// and lights, then the pools. The pools come after both lists because the entries live in them.
RenderStatus stateDestroy(LibObject* obj) {
    auto* s = reinterpret_cast<StateNode*>(obj);
    for (StateNode* c = s->firstChild; c != nullptr;) {
        StateNode* next = c->nextSibling;
        // A child may outlive this node if someone else holds it, so its parent link is cut before
        // the release and cannot dangle.
        c->parent = nullptr;
        libRelease(&c->obj);
        c = next;
    }
    for (ItemEntry* e = s->items; e != nullptr;) {
        ItemEntry* next = e->next;
        // The primitive holds this state: drop that hold first so the
        // state is not released twice while being destroyed.
        Primitive* p = e->item;
        // The count is lowered by hand because libRelease could reach zero and enter this function
        // again. A primitive that has since moved to another state keeps its hold on that one.
        if (p->state == s) {
            p->state = nullptr;
            --s->obj.refCount;
        }
        libRelease(&p->obj);
        e = next;
    }
    // A deferred primitive counts on its entry only once its own release has
    // come (the entry is then marked, third word 1); an unmarked entry holds
    // nothing.
    for (ItemEntry* e = s->deferred; e != nullptr; e = e->next)
        if (e->bound == reinterpret_cast<Bound*>(1)) libRelease(&e->item->obj);
    releaseDir(&s->surfaceProcs);
    releaseDir(&s->lightProcs);
    releaseLights(&s->activeLights);
    blockPoolDestroy(s->smallEntries);
    blockPoolDestroy(s->boundEntries);
    freeBytes(s);
    return 0;
}

// Drops the items but leaves the state's flags and bound as they are. Has the signature of a
// visitor, so the tree walks can call it.
RenderStatus stateFreeItems(Renderer*, StateNode* s, void*) {
    while (s->items != nullptr) {
        // The entry is unlinked and freed before the primitive is released, so the list is
        // consistent if that release runs a destructor. Releasing a primitive can also drop its
        // hold on s; the caller needs a hold of its own.
        ItemEntry* e = s->items;
        s->items = e->next;
        Primitive* p = e->item;
        freeEntry(s, e);
        libRelease(&p->obj);
    }
    return 0;
}

RenderStatus stateAddValue(Renderer* r, StateNode* s, AppWord item, const Bound* bound) {
    void* rec = nullptr;
    // Only the application's handle is stored in the record; no polygon is read at this point.
    if (RenderStatus rc = primNewData(r->view.context, kPrimCallback, nullptr, &rec); rc != 0)
        return rc;
    auto* d = static_cast<CallbackData*>(rec);
    d->flags = kCallbackValue;
    d->object = item;
    return addWrapped(r, s, kPrimCallback, rec, bound);
}

RenderStatus stateAddObject(Renderer* r, StateNode* s, LibObject* list, const Bound* bound) {
    void* rec = nullptr;
    if (RenderStatus rc = primNewData(r->view.context, kPrimCallback, nullptr, &rec); rc != 0)
        return rc;
    auto* d = static_cast<CallbackData*>(rec);
    d->flags = kCallbackPolygonList;
    d->object = reinterpret_cast<AppWord>(list);
    // The record stores the list as a plain word, so the hold taken here is what keeps the list
    // alive behind it.
    if (list != nullptr) libHold(list);
    return addWrapped(r, s, kPrimCallback, rec, bound);
}

RenderStatus stateAddAppObject(Renderer* r, StateNode* s, AppWord object, const Bound* bound) {
    void* rec = nullptr;
    if (RenderStatus rc = primNewData(r->view.context, kPrimMarker, nullptr, &rec); rc != 0)
        return rc;
    auto* d = static_cast<MarkerData*>(rec);
    d->object = object;
    // The marker carries a bound of its own besides the one on its entry. Without a bound it is
    // given an infinite one and flag 1, so a reader of the record finds a defined value either
    // way.
    if (bound != nullptr) {
        d->bound = *bound;
    } else {
        std::memset(&d->bound, 0, sizeof d->bound);
        d->bound.kind = kBoundInfinite;
        d->flags |= 1;
    }
    return addWrapped(r, s, kPrimMarker, rec, bound);
}

RenderStatus stateAddPrimitive(Renderer* r, StateNode* s, Primitive* p, const Bound* bound) {
    p->primClass->renderer = r;
    // The state takes its own hold on success. On failure p stays with the caller, and the status
    // gains the primitive category.
    RenderStatus rc = addItem(r, s, p, bound);
    return rc ? statusAddCategory(rc, rsPrimitiveError) : 0;
}

RenderStatus stateDeferRelease(Renderer* r, Primitive* p) {
    // For other renderer kinds, and for a primitive outside any state, nothing is recorded and the
    // result is still 0.
    if ((r->kind != 1 && r->kind != 2) || p->state == nullptr) return 0;
    StateNode* s = p->state;
    BlockPool* pool = entryPool(s, false);
    if (pool == nullptr) return rsNoMemory;
    auto* e = static_cast<ItemEntry*>(blockPoolAlloc(pool));
    if (e == nullptr) return rsNoMemory;
    e->item = p;  // not held: see primDestroy
    e->bound = nullptr;
    e->next = s->deferred;
    s->deferred = e;
    return 0;
}

// Visits a node before its children, without recursion, by climbing the parent links. States are
// linked in at the head of the child chain, so the most recently pushed child comes first. The
// climb stops at `root`, whose own siblings are not visited.
RenderStatus preorderWalk(Renderer* r, StateNode* root, StateVisitFn fn, void* arg) {
    for (StateNode* s = root; s != nullptr;) {
        if (RenderStatus rc = fn(r, s, arg); rc != 0) return rc;
        if (s->firstChild != nullptr) {
            s = s->firstChild;
            continue;
        }
        while (s != root && s->nextSibling == nullptr) s = s->parent;
        if (s == root) break;
        s = s->nextSibling;
    }
    return 0;
}

// Visits children before their parent. For a root with children A and B, where A has a child A1,
// the order is A1, A, B, root.
RenderStatus postorderWalk(Renderer* r, StateNode* root, StateVisitFn fn, void* arg) {
    StateNode* s = root;
    while (s->firstChild != nullptr) s = s->firstChild;
    for (;;) {
        // The successor is worked out before fn runs, so the walk does not read s again after the
        // visit, apart from comparing its address with the root's.
        StateNode* next = nullptr;
        if (s != root) {
            next = s->nextSibling;
            if (next != nullptr) {
                while (next->firstChild != nullptr) next = next->firstChild;
            } else {
                next = s->parent;
            }
        }
        if (RenderStatus rc = fn(r, s, arg); rc != 0) return rc;
        if (s == root) return 0;
        s = next;
    }
}

RenderStatus appTraverse(Renderer* r, AppWord node, const Bound* bound, StateVisitFn visitor,
                         int noPush, void* arg) {
    return traverse(r, node, bound, visitor, noPush, arg, r->stateDepth);
}

// --- shading state ----------------------------------------------------------------

RenderStatus stateTreeInit(Renderer* r) {
    StateNode* s = stateCreate(r);
    if (s == nullptr) return rsNoMemory;
    // One hold is for stateRoot and the second for currentState; statePush and statePop move the
    // second along. Any earlier tree must be gone, since both pointers are simply overwritten.
    libHold(&s->obj);
    s->stateFlags = kStateNothingAdded;
    r->stateRoot = s;
    libHold(&s->obj);
    r->currentState = s;
    r->stateDepth = 0;
    return 0;
}

// The root state must exist already, so stateTreeInit comes first. A camera for which no view
// matrix can be made gets the identity instead of an error. The view is kept in the renderer, not
// in the root's transform.
RenderStatus cameraInit(Renderer* r) {
    resetCamera(&r->camera);
    if (getVMatrix(r->viewMatrix, r->camera.eye, r->camera.target, r->camera.up,
                   !(r->camera.cameraFlags & kCameraTargetIsDirection)) != 0)
        matrixIdentity(r->viewMatrix);
    adjunct(r->viewMatrix, r->viewNormal);
    matrixIdentity(r->stateRoot->transform.point);
    matrixIdentity(r->stateRoot->transform.normal);
    return 0;
}

RenderStatus stateSetObject(Renderer* r, AppWord object, const Bound* bound) {
    StateNode* s = r->currentState;
    s->appNode = object;
    if (object != 0) s->stateFlags &= ~kStateNothingAdded;
    if (bound != nullptr) {
        s->bound = *bound;
        s->stateFlags |= kStateBoundValid;
    } else {
        s->stateFlags |= kStateUnbounded;
        s->stateFlags &= ~kStateBoundValid;
    }
    // A failure while fetching the lights leaves the surface procedures unfetched, with the object
    // and bound already set on the state.
    if (RenderStatus rc = getLights(r, s); rc != 0) return rc;
    return getAttrs(r, s);
}

RenderStatus statePush(Renderer* r) {
    StateNode* cur = r->currentState;
    // A state at depth 999 can still be pushed to, giving depth 1000; a push from depth 1000 is
    // refused before anything is allocated.
    if (cur->depth >= kMaxStateDepth) return kTooDeep;
    StateNode* s = stateCreate(r);
    if (s == nullptr) return rsRenderError | rsNoMemory;
    // Surface procedures, lights and transform are inherited, the shared ones with a hold of their
    // own. Light procedures are not: a null lightProcs tells stateSetupLights to use the parent's
    // lights.
    s->surfaceProcs = cur->surfaceProcs;
    if (s->surfaceProcs) libHold(&s->surfaceProcs->obj);
    s->activeLights = cur->activeLights;
    if (s->activeLights) libHold(&s->activeLights->obj);
    std::memcpy(s->transform.point, cur->transform.point, sizeof s->transform.point);
    std::memcpy(s->transform.normal, cur->transform.normal, sizeof s->transform.normal);
    s->stateFlags = kStateNothingAdded;
    s->parent = cur;
    s->depth = cur->depth + 1;
    s->nextSibling = cur->firstChild;
    cur->firstChild = s;
    libHold(&s->obj);  // the tree's reference
    libHold(&s->obj);  // the current reference
    r->currentState = s;
    r->stateDepth = s->depth;
    // The current reference has moved to the new state. The old one lives on through the reference
    // of the tree.
    libRelease(&cur->obj);
    return 0;
}

RenderStatus statePop(Renderer* r) {
    StateNode* cur = r->currentState;
    // Popping at the root does nothing and succeeds, so surplus pops are harmless and currentState
    // does not become null through them.
    if (cur == nullptr || cur->parent == nullptr) return 0;
    libHold(&cur->parent->obj);
    r->currentState = cur->parent;
    r->stateDepth = cur->parent->depth;
    // This gives up only the current reference. The popped state stays in its parent's child chain
    // with its items, for the later walks.
    libRelease(&cur->obj);
    return 0;
}

RenderStatus getAttrs(Renderer* r, StateNode* s) {
    return fetchDirectory(r, s, r->surfaceSource, &s->surfaceProcs);
}

namespace {

// Lights find their directions from the samples' camera-space positions:
// the primitives of a lit state need the position (0x1000), whatever their
// surface asks for.
void addLightNeeds(StateNode* s) {
    if (s->activeLights && (s->activeLights->mask & kVarPosition)) s->needs |= kVarPosition;
}

}  // namespace

RenderStatus getLights(Renderer* r, StateNode* s) {
    ProcDirectory* before = s->lightProcs;
    RenderStatus rc = fetchDirectory(r, s, r->lightSource, &s->lightProcs);
    if (rc != 0) return rc;
    // Without the early-lights option only the directory is stored, and activeLights remains what
    // the push inherited until stateSetupLights is run.
    if (s->lightProcs != before && (r->optionFlags & kOptEarlyLights))
        return stateSetupLights(r, s, nullptr);
    return 0;
}

RenderStatus stateSetupLights(Renderer* r, StateNode* s, void*) {
    // Reads the parent's finished array, so parents must be set up before their children, as in a
    // preorder walk. The root takes the global lights, which therefore have to be built before it.
    LightArray* inherited = s->parent ? s->parent->activeLights : r->globalLights;
    if (s->lightProcs == nullptr || procDirGroupCount(s->lightProcs) == 0) {
        if (inherited != s->activeLights) {
            // A state without lights of its own shares the inherited array rather than copying it.
            // The hold comes before the release of the old array.
            if (inherited) libHold(&inherited->obj);
            releaseLights(&s->activeLights);
            s->activeLights = inherited;
        }
        addLightNeeds(s);
        return 0;
    }
    if (inherited != nullptr) libHold(&inherited->obj);  // kept while the old array goes
    releaseLights(&s->activeLights);
    const int32_t n = procDirGroupCount(s->lightProcs);
    const int32_t extra = inherited ? inherited->count : 0;
    // Room for the state's own lights plus all inherited ones, the most the two loops below can
    // store. With 2 own and 3 inherited lights, one of them the same instance, 5 slots are made
    // and 4 used.
    LightArray* a = lightArrayCreate(n + extra);
    if (a == nullptr) {
        releaseLights(&inherited);
        return rsNoMemory;
    }
    RenderStatus rc = 0;
    for (int32_t i = 0; rc == 0 && i < n; ++i) {
        ProcInstance* p = nullptr;
        uint32_t mask = 0;
        RenderStatus st = getProcByIdx(s->lightProcs, &r->view, i, -1, &mask, &p);
        if (st == 0) st = vfyShadeTree(p, kLightBits, kResultNone);
        if (st != 0) {
            // The failed mark is left on the instance. Apart from termination, one bad light does
            // not end the setup: errorHandler's answer decides, and 0 goes on to the next light.
            if (p != nullptr) p->stateFlags |= kProcFailed;
            if (st & rsTerminate) {
                rc = st;
                break;
            }
            if (st == rsLinkFailure) continue;  // reported when its description failed
            rc = errorHandler(statusAddCategory(st, rsLightError), r->view.context, 0);
            continue;
        }
        rc = lightSetup(r, a, p, mask, s->transform.point, s->transform.normal);
        if (rc == 0 && r->shadingContext != nullptr) {
            ShadingContext* sc = r->shadingContext;
            (void)shadingContextSetMask(sc, sc->varMask | (mask & kLightBits), 3);
        }
    }
    // A light of this state is also in the global array when it is global
    // (and every root light is): it shines once.
    const int32_t own = a->count;
    for (int32_t i = 0; rc == 0 && i < extra; ++i) {
        bool twice = false;
        for (int32_t k = 0; k < own; ++k)
            twice = twice || a->records[k].instance == inherited->records[i].instance;
        if (twice) continue;
        LightRecord* rec = &a->records[a->count++];
        *rec = inherited->records[i];
        // The record was copied bitwise and now sits in two arrays, so what it points to needs a
        // second hold.
        if (rec->instance) libHold(&rec->instance->obj);
        if (rec->filters) libHold(&rec->filters->obj);
        a->mask |= inherited->mask;
    }
    releaseLights(&inherited);
    // The array is installed even when rc reports an error, holding the lights set up so far.
    libHold(&a->obj);
    s->activeLights = a;
    addLightNeeds(s);
    return rc;
}

RenderStatus rendererSetupGlobalLights(Renderer* r) {
    releaseLights(&r->globalLights);
    int32_t count = 0;
    // The lights are counted first so that the array is made to size. With none, globalLights
    // stays null, which stateSetupLights treats as nothing inherited.
    if (RenderStatus rc = countGlobalLights(r->stateRoot, &r->view, &count, 1); rc != 0) return rc;
    if (count == 0) return 0;
    LightArray* a = lightArrayCreate(count);
    if (a == nullptr) return rsNoMemory;
    libHold(&a->obj);
    // Stored before it is filled, so the renderer owns the array even if the build fails partway.
    r->globalLights = a;
    return buildGlobalLights(r, r->stateRoot, a, 1);
}

// --- one-sample shading contexts ------------------------------------------------------

void initVarPools(Renderer* r, int32_t first, int32_t grow) {
    for (BlockPool*& p : r->varPools) p = nullptr;
    r->varPoolFirst = first;
    r->varPoolGrow = grow;
    r->selectedVarPool = nullptr;
}

RenderStatus selectVarPool(Renderer* r, int32_t n) {
    // Valid counts are 0 to 29. On any failure the earlier selection remains in force.
    if (n < 0 || n >= kVarPoolCount) return rsBadNumVars;
    if (r->varPools[n] == nullptr) {
        r->varPools[n] = blockPoolCreate(static_cast<uint32_t>(varBlockBytes(n)), r->varPoolFirst,
                                         r->varPoolGrow);
        if (r->varPools[n] == nullptr) return rsNoMemory;
    }
    r->selectedVarPool = r->varPools[n];
    return 0;
}

ShadingContext* newVarBlock(Renderer* r) {
    if (r->selectedVarPool == nullptr) return nullptr;
    auto* sc = static_cast<ShadingContext*>(blockPoolAlloc(r->selectedVarPool));
    if (sc == nullptr) return nullptr;
    // The pool does not record its variable count, so the slot is searched for. The count must
    // match the one the block was sized with, or the extras would run past its end.
    int32_t n = 0;  // the pool's variable count is its slot
    while (n < kVarPoolCount && r->varPools[n] != r->selectedVarPool) ++n;
    // Clears the record only; the arrays behind it are not initialised here.
    std::memset(sc, 0, sizeof *sc);
    float* f = reinterpret_cast<float*>(sc + 1);
    auto take = [&](int32_t k) {
        float* p = f;
        f += k;
        return p;
    };
    sc->capacity = 1;
    sc->position = take(3);
    sc->normal = take(3);
    sc->reflection = take(3);
    sc->facing = take(1);
    sc->uv = take(2);
    static constexpr int32_t kDeriv[5] = {2, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) sc->uvDerivatives[i] = take(kDeriv[i]);
    sc->solidCoord = take(3);
    sc->bumpU = take(3);
    sc->bumpV = take(3);
    sc->vertexColor = take(4);
    sc->result = take(8);
    // The sample's flags are bytes but occupy a whole float slot, which keeps the extras after
    // them aligned.
    sc->flags = reinterpret_cast<uint8_t*>(take(1));
    // With no extra variables the pointer is null, not an address at the end of the block.
    sc->extra = n > 0 ? take(n) : nullptr;
    sc->extraCount = n;
    sc->viewRef = &r->view;
    return sc;
}

void freeVarPools(Renderer* r) {
    for (BlockPool*& p : r->varPools) {
        blockPoolDestroy(p);
        p = nullptr;
    }
    // Cleared with the pools, so that newVarBlock returns null instead of allocating from a
    // destroyed pool.
    r->selectedVarPool = nullptr;
}

// The record must have at least 16 bytes. Bytes 7 to 14 are left as they are, for the caller to
// fill.
void commonVersion(uint8_t* rec) {
    rec[0] = 2, rec[1] = 0;
    rec[2] = 7, rec[3] = 0;
    rec[4] = 2, rec[5] = 0;
    rec[6] = 0;
    rec[15] = 0;
}

}  // namespace vlr
