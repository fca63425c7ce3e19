// Eye links: a view looks through an object. A coupling is a pair, one
// link on the view's eye (it names the target) and one on the target; each
// passes the transform steps its owner gets on to the other side, so that
// moving the object moves the eye and navigating the view moves the object
// (with keys when auto-key is on). Either link's destroy deletes its
// partner. Saved as "EyeC" (the view's id) on the target, in scene files.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/stream.h"
#include "core/base/matrix.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/nodes/light.h"
#include "core/scene/xformtree.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kEyePlace = 0x1000;
constexpr uint16_t kLightSpot = 4;

NodeClassRecord gLinkClass = {};
int32_t (*gNodeDestroy)(void*) = nullptr;

EyeLink* asLink(void* n) {
    return static_cast<EyeLink*>(n);
}

// The link among the owner's eye links that satisfies the test.
template <class Fn>
EyeLink* findLink(void* owner, Fn fn) {
    for (void* c = nodeFindChild(owner, kClassEyeLink); c; c = nodeNextOfClass(c, kClassEyeLink))
        if (fn(asLink(c))) return asLink(c);
    return nullptr;
}
EyeLink* eyeLinkOf(EyeNode* eye) {
    return eye ? findLink(eye, [](EyeLink*) { return true; }) : nullptr;
}

void* linkAspect(void*, int16_t code) {
    return code == kAspectKind ? reinterpret_cast<void*>(kNodeKindHasChildren) : nullptr;
}

int32_t linkDestroy(void* obj) {
    EyeLink* l = asLink(obj);
    EyeLink* partner = nullptr;
    if (l->target) {
        void* eye = l->parent;
        partner = findLink(l->target, [eye](EyeLink* o) {
            return !o->target && o->view && o->view->eye == eye;
        });
    } else if (l->view && l->view->eye) {
        partner = findLink(l->view->eye, [](EyeLink* o) { return o->target != nullptr; });
    }
    if (partner) {
        // The partner must not come back for this one.
        partner->target = nullptr;
        partner->view = nullptr;
        (void)nodeDeleteTree(partner);
    }
    return gNodeDestroy(obj);
}

// Puts the eye onto the owner: its position and axes, and the zoom of the
// owner's shape (a spot light's cone).
void placeEye(EyeLink* l, EyeNode* eye) {
    void* owner = l->parent;
    const float* axes = static_cast<const float*>(nodeGetAspect(owner, kAspectAxes));
    if (!axes) return;
    const float origin[3] = {0, 0, 0};
    eyeInit(eye, origin, nullptr, 1);
    const float dirs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(eye->head.axes, origin, 12);
    std::memcpy(eye->head.axes + 3, dirs, 36);
    Mx34 frame = {{axes[3], axes[6], axes[9], axes[0],  //
                   axes[4], axes[7], axes[10], axes[1],  //
                   axes[5], axes[8], axes[11], axes[2]}};
    const Mx34* x = static_cast<const Mx34*>(nodeGetAspect(owner, kAspectXform));
    float zoom = 1;
    if (nodeGetClassId(owner) == kClassLight &&
        static_cast<LightNode*>(owner)->kind == kLightSpot) {
        zoom = static_cast<float>(0.3 / std::tan(static_cast<LightNode*>(owner)->cone * 0.5));
    } else if (x) {
        // The owner's shape in its own axes: its transform followed by the
        // way back into the axes frame.
        Mx34 inv, local;
        (void)mxInvertMx3f(&frame, &inv);
        mxCompose3f(x, &inv, &local);
        if (local.m[0] != 0) zoom = local.m[5] / local.m[0];
    }
    const Mx34 step = frame;
    TransformRecord r;
    xformInit(&r);
    xformSetMatrix(&r, &step);
    (void)nodeApplyXform(eye, &r);
    (void)eyeSetZoom(eye, zoom);
    if (l->view) eyeUpdateProjection(l->view->driver, eye);
}

int32_t linkApply(void* obj, TransformRecord* xf) {
    EyeLink* l = asLink(obj);
    if (l->linkFlags & (kEyeLinkBusy | kEyeLinkIgnore)) {
        l->linkFlags &= static_cast<uint16_t>(~kEyeLinkBusy);
        return 0;
    }
    if (l->target) {
        if (xf && (xf->kind & kEyePlace)) {
            viewsRedrawOtherViews(l->view, nullptr);
            return 0;
        }
        if (!xf) return 0;
        EyeLink* own = findLink(l->target, [l](EyeLink* o) { return !o->target && o->view == l->view; });
        if (own) own->linkFlags |= kEyeLinkBusy;
        (void)nodeApplyXformTree(l->target, xf, kWalkAll);
        if (own) own->linkFlags &= static_cast<uint16_t>(~kEyeLinkBusy);
        if (xf->kind & kXformTranslate) (void)animAutoKey(l->target, kFtMove);
        if (xf->kind & kXformRotate) (void)animAutoKey(l->target, kFtRotate);
        if (xf->kind & kXformScale) (void)animAutoKey(l->target, kFtScale);
        return 0;
    }
    EyeNode* eye = l->view ? l->view->eye : nullptr;
    if (!eye || (eye->eyeFlags & kEyeParallel)) return 0;
    EyeLink* eyeSide = eyeLinkOf(eye);
    if (eyeSide) eyeSide->linkFlags |= kEyeLinkBusy;
    if (xf && (xf->kind & kEyePlace)) {
        placeEye(l, eye);
    } else if (xf) {
        (void)nodeApplyXform(eye, xf);
    }
    if (eyeSide) eyeSide->linkFlags &= static_cast<uint16_t>(~kEyeLinkBusy);
    l->view->stateFlags |= 1;
    return 0;
}

int32_t linkSerialize(void* obj, ChunkFile* f) {
    EyeLink* l = asLink(obj);
    const bool write = f->mode == kChunkModeWrite;
    if (write && (l->target || !l->view || nodeGetClassId(f->root) != kClassScene)) return 0;
    if (write) l->viewId = viewGetId(l->view);
    int32_t rc = objfileBeginChunk(f, chunkTag("EyeC"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    if (f->form == kChunkFormText)
        rc = write ? chunkPrintf(f, "\nView %d", int(l->viewId))
                   : chunkScan(f, 1, "\nView %hd", &l->viewId);
    else
        rc = write ? strmWrite16(f->stream, &l->viewId, 1) : strmRead16(f->stream, &l->viewId, 1);
    const int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

void ensureClass() {
    if (gLinkClass.base.classId) return;
    nodeClassInit(&gLinkClass, kClassEyeLink);
    gNodeDestroy = gLinkClass.base.destroy;
    gLinkClass.base.destroy = linkDestroy;
    gLinkClass.base.aspect = linkAspect;
    gLinkClass.base.serialize = linkSerialize;
    gLinkClass.applyXform = linkApply;
}

int32_t createPathNode(ChunkFile*, void** out) {
    return pathCreate(out, nullptr);
}

// "EyeC": a throw-away link takes the view id; the chunk's parent object
// and the view with that id are coupled when both exist.
int32_t readEyeChunk(ChunkFile* f) {
    void* tmp = nullptr;
    int32_t rc = eyeLinkCreate(&tmp);
    if (rc < 0) return rc;
    rc = nodeSerialize(tmp, f);
    const uint16_t id = asLink(tmp)->viewId;
    (void)nodeDeleteTree(tmp);
    if (rc < 0) return rc;
    void* parent = chunkLookupParent(f);
    View* view = viewFindById(id);
    if (parent && view) (void)eyeLinkAttach(view, parent);
    return 0;
}
}  // namespace

int32_t eyeLinkCreate(void** out) {
    ensureClass();
    return nodeCreate(out, &gLinkClass, sizeof(EyeLink));
}

int32_t eyeLinkNew(void* owner, EyeLink** out) {
    *out = nullptr;
    void* p = nullptr;
    int32_t rc = eyeLinkCreate(&p);
    if (rc < 0) return rc;
    rc = nodeAttachChild(owner, p);
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    asLink(p)->flags |= kNodeSelected | kNodeMember;
    *out = asLink(p);
    return 0;
}

int32_t eyeLinkAttach(View* view, void* object) {
    if (!view || !view->eye) return errGeneric;
    EyeNode* eye = view->eye;
    if (EyeLink* old = eyeLinkOf(eye)) {
        if (old->target == object && object) return 0;
        (void)nodeDeleteTree(old);
    }
    if (!object) return errGeneric;
    EyeLink* a = nullptr;
    EyeLink* b = nullptr;
    if (eyeLinkNew(eye, &a) < 0) return errGeneric;
    if (eyeLinkNew(object, &b) < 0) {
        (void)nodeDeleteTree(a);
        return errGeneric;
    }
    a->view = view;
    b->view = view;
    a->target = object;
    TransformRecord r;
    xformInit(&r);
    r.kind = kEyePlace;
    (void)nodeApplyXform(b, &r);
    return 0;
}

int32_t eyeLinkDetach(View* view) {
    if (EyeLink* l = view ? eyeLinkOf(view->eye) : nullptr) (void)nodeDeleteTree(l);
    return 0;
}

int32_t eyeLinkRemove(void* object) {
    if (void* l = object ? nodeFindChild(object, kClassEyeLink) : nullptr) (void)nodeDeleteTree(l);
    return 0;
}

void pathRegisterChunks() {
    const ChunkHandler path = {chunkTag("Path"), createPathNode, nullptr, nullptr,
                               kChunkWriteNone,  0,               kChunkObjectRoot};
    const ChunkHandler eye = {chunkTag("EyeC"), nullptr, readEyeChunk, nullptr,
                              kChunkWriteNone,  0,       kChunkObjectRoot};
    (void)chunkRegister(&path);
    (void)chunkRegister(&eye);
}
