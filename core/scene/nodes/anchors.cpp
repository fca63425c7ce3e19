// Face selections, URL anchors and nodeMoveChildren; see nodemove.h. The
// URL is the anchor's name, kept in its own 312-byte field because URLs
// outgrow node names; the name operation serves it as a name.
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/VRML/VRMLINLN.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/special/plasti.h"
#include "core/view/sceneview.h"
#include "core/model/selection.h"
#include "core/base/nodename.h"
#include "core/base/treewalk.h"
#include "core/scene/files/textio.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"

namespace {
// Implements two kinds of member nodes that hang under polyhedra: a set of selected faces and a
// link with its description. Both classes are registered on first creation, and their handlers
// answer aspect, name, copy, destroy and file requests. The face tool turns a mouse press into a
// pick, then adds or removes faces through the faceSel functions, which mark the cached outline
// stale so that it is rebuilt on demand. Tree-wide operations run a small per-node callback
// through walkAll and pass results back in its argument.
NodeClassRecord gFaceSelClass = {};
NodeClassRecord gUrlClass = {};

// Cuts the text to size - 1 characters and always terminates it; a null source gives an empty
// string. size must be at least 1. memmove allows source and target to overlap, as when a name
// obtained from the node is set on it again.
void copyText(char* dst, size_t size, const char* src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memmove(dst, src, n);
    dst[n] = 0;
}

void* faceSelAspect(void* obj, int16_t code) {
    (void)obj;
    return code == kAspectKind ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
}

// The flags and the outline are separate allocations owned by the node, so they go before the node
// itself.
int32_t faceSelDestroy(void* obj) {
    FaceSelection* s = static_cast<FaceSelection*>(obj);
    memFreeAndClear(&s->faceFlags);
    memFreeAndClear(&s->outline);
    return nodeDestroyDefault(obj);
}

UrlAnchor* asUrl(void* a) {
    return static_cast<UrlAnchor*>(a);
}

// Apart from the name's address, the answers are plain numbers carried in a pointer and must not
// be dereferenced.
void* urlAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectName:
            return &nodeHeader(obj)->name;
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        default:
            return nullptr;
    }
}

// A get hands out a pointer into the node, not a copy, so the text lasts only as long as the node
// and changes with it. A set cuts the text to the field. A compare answers only equal (0) or
// different (-1), without an order, and a reference with a number or second value never matches.
int32_t urlNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    UrlAnchor* a = asUrl(obj);
    switch (op) {
        case kNameOpGet:
            ref->text = a->url;
            ref->number = 0;
            ref->second = 0;
            return 1;
        case kNameOpSet:
            copyText(a->url, sizeof a->url, ref->text);
            return 0;
        case kNameOpCompare:
            if (ref->second || ref->number) return -1;
            return std::strcmp(ref->text ? ref->text : "", a->url) == 0 ? 0 : -1;
        default:
            return nodeNameOpDefault(obj, op, ref);
    }
}

// The copy starts as a fresh anchor without a parent; the caller attaches it.
int32_t urlDuplicate(void* obj, void** out) {
    int32_t rc = urlAnchorCreate(out);
    if (rc < 0) return rc;
    UrlAnchor* d = asUrl(*out);
    std::memcpy(d->url, asUrl(obj)->url, sizeof d->url);
    std::memcpy(d->urlDescription, asUrl(obj)->urlDescription, sizeof d->urlDescription);
    d->urlFlags = asUrl(obj)->urlFlags;
    return 0;
}

// A nonzero classId marks a record as set up, so repeated calls cost only the two tests. Both
// create functions call this before they hand the record to nodeCreate.
void ensureClasses() {
    if (!gFaceSelClass.base.classId) {
        nodeClassInit(&gFaceSelClass, kClassFaceSelection);
        gFaceSelClass.base.aspect = faceSelAspect;
        gFaceSelClass.base.destroy = faceSelDestroy;
    }
    if (!gUrlClass.base.classId) {
        nodeClassInit(&gUrlClass, kClassUrlAnchor);
        gUrlClass.base.aspect = urlAspect;
        gUrlClass.base.nameOp = urlNameOp;
        gUrlClass.base.duplicate = urlDuplicate;
        gUrlClass.base.serialize = urlAnchorSerialize;
    }
}

// rc carries a failure out of the walk, because urlSetTree ignores what the walk itself returns.
struct UrlWalk {
    const char* url;
    const char* description;
    int32_t rc;
};

// Reuses the polyhedron's first anchor and creates one only where there is none, so setting a URL
// twice does not pile up anchors.
int32_t setUrlOne(void* node, void* arg) {
    UrlWalk* w = static_cast<UrlWalk*>(arg);
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    void* a = VRMLObjectFirstAnchor(node);
    if (!a) {
        int32_t rc = urlAnchorCreate(&a);
        if (rc >= 0) rc = nodeAttachChild(node, a);
        if (rc < 0) {
            // An anchor that could not be attached has no owner yet and must be deleted here.
            if (a) (void)nodeDeleteTree(a);
            w->rc = rc;
            return rc;
        }
    }
    copyText(asUrl(a)->url, kUrlSize, w->url);
    return 0;
}

// Changes existing anchors only; the setUrlOne walk has to come first to create them.
int32_t setDescOne(void* node, void* arg) {
    UrlWalk* w = static_cast<UrlWalk*>(arg);
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    if (void* a = VRMLObjectFirstAnchor(node))
        copyText(asUrl(a)->urlDescription, kUrlDescSize, w->description);
    return 0;
}

int32_t removeUrlOne(void* node, void* arg) {
    (void)arg;
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    if (void* a = VRMLObjectFirstAnchor(node)) {
        (void)nodeAttachChild(nullptr, a);
        (void)nodeDeleteTree(a);
    }
    return 0;
}

int32_t walkAll(void* root, int32_t (*fn)(void*, void*), void* arg) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = fn;
    req.argument = arg;
    req.mode = kWalkAll;
    return treeWalk(root, &req);
}

// The face-selection tool (id 136): a press picks a face of the current
// object's tree and selects it, or clears it when it was selected (with
// Ctrl: every face of that polyhedron).
void handleFace(void* obj, int32_t face, bool remove, bool all) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    FaceSelection* sel = static_cast<FaceSelection*>(nodeFindChild(obj, kClassFaceSelection));
    // A selection node is created only when a face is to be added.
    if (!sel && !remove && faceSelCreate(p, &sel) < 0) return;
    if (!sel) return;
    if (all) {
        (void)faceSelSetAll(sel, remove ? 0 : 1);
    } else if (remove) {
        (void)faceSelRemove(sel, face);
    } else {
        (void)faceSelAdd(sel, face);
    }
    // An emptied selection is detached and deleted, so sel must not be used past this block.
    if (remove && sel->selectedCount == 0) {
        (void)nodeAttachChild(nullptr, sel);
        (void)nodeDeleteTree(sel);
    }
    viewsRedrawCurrent();
}

// Tries the current object first. When the press misses it, the object under the pointer is
// selected and the face pick is repeated once; a second miss ends the press without a change.
int32_t faceSelMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    if (!(flags & 2)) return 0;
    View* view = viewMain();
    int32_t face = -1;
    void* obj = nullptr;
    if (pickFace(selGetCurrobj(), view, x, y, flags, &face, &obj) < 0) {
        void* previous = selGetCurrobj();
        const int32_t point[2] = {x, y};
        (void)viewPickAndSelect(view, point);
        void* now = selGetCurrobj();
        // When the newly picked object belongs to plasti and plastiRemove returns 0, the former
        // object becomes current again.
        if (now && plastiFindObject(now) && !plastiRemove(now)) (void)selSetCurrobj(previous, 3, 0);
        if (pickFace(selGetCurrobj(), view, x, y, flags, &face, &obj) < 0) return 0;
    }
    if (!polyhIsMesh(obj)) return 0;
    FaceSelection* sel = static_cast<FaceSelection*>(nodeFindChild(obj, kClassFaceSelection));
    // The state of the pressed face sets the direction, also for the whole polyhedron: with flag
    // 8, a press on a selected face clears all faces, a press on an unselected one selects all.
    // The range test keeps the index inside faceFlags.
    const bool remove = sel && face >= 0 && face < sel->faceCount && sel->faceFlags[face];
    handleFace(obj, face, remove, (flags & 8) != 0);
    return 0;
}

// Bit 64 of the tool state is on while the tool is active. Leaving the tool also discards the face
// selections in the current object's tree.
int32_t faceSelEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) (void)svSet(kStateTool, svGet(kStateTool) | 64);
    if (message == kToolDeactivate) {
        (void)svSet(kStateTool, svGet(kStateTool) & ~64);
        cursorSetNamed(0);
        statusSetHelp(0);
        (void)stateSet(kStateFaceSelCommands, 0);
        (void)polyhDropFaceSelTree(selGetCurrobj());
        viewsRedrawCurrent();
    }
    return 1;
}

int32_t dropSelOne(void* node, void* arg) {
    int32_t* found = static_cast<int32_t*>(arg);
    if (!polyhIsMesh(node)) return 0;
    // Detaching is what lets the loop end, since nodeFindChild would otherwise return the same
    // node again.
    while (void* s = nodeFindChild(node, kClassFaceSelection)) {
        (void)nodeAttachChild(nullptr, s);
        (void)nodeDeleteTree(s);
        *found = 1;
    }
    return 0;
}
}  // namespace

// Moves the children that are not attributes; attributes stay with the old parent. The first
// failure stops the move, and children moved before it remain in the new parent.
int32_t nodeMoveChildren(void* from, void* to) {
    if (from == to) return 0;
    if (!(nodeGetAspectValue(to, kAspectKind) & kNodeKindHasChildren)) return errNotImplemented;
    ListHeader* kids = &nodeHeader(from)->children;
    for (ListNode* n = kids->tailpred; n->pred;) {
        // Attaching relinks n into another list, so its predecessor is read beforehand.
        ListNode* prev = n->pred;
        if (!nodeIsAttribute(n)) {
            int32_t rc = nodeAttachChild(to, n);
            if (rc) return rc;
        }
        n = prev;
    }
    return 0;
}

// Records the mesh's face and vertex counts, by which faceSelBuildOutline later notices a changed
// mesh. When the flags cannot be allocated or the attach fails, the node is deleted and *out is
// null.
int32_t faceSelCreate(void* polyhedron, FaceSelection** out) {
    ensureClasses();
    Polyhedron* p = static_cast<Polyhedron*>(polyhedron);
    int32_t rc = nodeCreate(out, &gFaceSelClass, sizeof(FaceSelection));
    if (rc < 0) return rc;
    FaceSelection* s = *out;
    s->head.flags |= kNodeMember;
    s->faceCount = p->faceCount;
    s->vertexCount = static_cast<int32_t>(p->vertexCount);
    // At least one byte is requested, so that a mesh without faces does not ask for an empty
    // allocation.
    s->faceFlags = static_cast<uint8_t*>(memCalloc(p->faceCount > 0 ? size_t(p->faceCount) : 1));
    if (!s->faceFlags) {
        (void)nodeDeleteTree(s);
        *out = nullptr;
        return errNoMemory;
    }
    rc = nodeAttachChild(polyhedron, s);
    if (rc < 0) {
        (void)nodeDeleteTree(s);
        *out = nullptr;
    }
    return rc;
}

// Returns 1 only when the face changed state, which keeps selectedCount exact when a face is added
// twice. Zeroing outlineLength marks the outline stale; its buffer stays until the next build.
int32_t faceSelAdd(FaceSelection* s, int32_t face) {
    if (face < 0 || face >= s->faceCount || s->faceFlags[face]) return 0;
    s->faceFlags[face] = 1;
    ++s->selectedCount;
    s->outlineLength = 0;
    return 1;
}

int32_t faceSelRemove(FaceSelection* s, int32_t face) {
    if (face < 0 || face >= s->faceCount || !s->faceFlags[face]) return 0;
    s->faceFlags[face] = 0;
    --s->selectedCount;
    s->outlineLength = 0;
    return 1;
}

int32_t faceSelSetAll(FaceSelection* s, int32_t on) {
    std::memset(s->faceFlags, on ? 1 : 0, size_t(s->faceCount));
    s->selectedCount = on ? s->faceCount : 0;
    s->outlineLength = 0;
    return 0;
}

// Builds a list of vertex indices in which each selected face is closed by repeating its first
// vertex, with -2 between faces and -1 at the end. Triangles 4,7,9 and 1,2,3 give 4 7 9 4 -2 1 2 3
// 1 -1, which is 10 words: corner count plus 2 for each face.
int32_t faceSelBuildOutline(FaceSelection* s) {
    if (s->outlineLength) return 0;
    void* parent = nodeGetParentRaw(s);
    if (!polyhIsMesh(parent)) return -1;
    Polyhedron* p = static_cast<Polyhedron*>(parent);
    // After a change of the mesh the flags no longer match its faces, so no outline is built.
    if (p->faceCount != s->faceCount || static_cast<int32_t>(p->vertexCount) != s->vertexCount)
        return -1;
    int32_t words = 0;
    for (int32_t i = 0; i < s->faceCount; ++i) {
        if (s->faceFlags[i]) words += p->faces[i]->count + 2;
    }
    if (words == 0) words = 1;
    int32_t* out = static_cast<int32_t*>(memAlloc(size_t(words) * sizeof(int32_t)));
    if (!out) return -1;
    // The old buffer is released only once the new one exists.
    memFree(s->outline);
    s->outline = out;
    int32_t k = 0;
    for (int32_t i = 0; i < s->faceCount; ++i) {
        if (!s->faceFlags[i]) continue;
        const PolyFace* f = p->faces[i];
        for (int32_t c = 0; c < f->count; ++c)
            out[k++] = static_cast<int32_t>(f->corners[c].vertex);
        out[k++] = static_cast<int32_t>(f->corners[0].vertex);
        out[k++] = -2;
    }
    // With nothing selected the list is a lone -1. Its length of 1 still counts as built, because
    // 0 means stale. Otherwise the last separator turns into the end mark.
    if (k == 0)
        out[k++] = -1;
    else
        out[k - 1] = -1;
    s->outlineLength = k;
    return 0;
}

// Returns 0 when at least one selection was removed and -1 when there was none.
int32_t polyhDropFaceSelTree(void* root) {
    int32_t found = 0;
    (void)walkAll(root, dropSelOne, &found);
    return found ? 0 : -1;
}

int32_t faceSelToolActivate() {
    // Static storage keeps the descriptor valid after this function returns.
    static const ModelingToolDesc kTool = {136, faceSelMouse, faceSelEvent, 24};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t urlAnchorCreate(void** out) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gUrlClass, sizeof(UrlAnchor));
    if (rc >= 0) nodeHeader(*out)->flags |= kNodeMember;
    return rc;
}

// A null description leaves existing descriptions alone, while an empty one clears them. Anchors
// changed before a failure keep the new URL.
int32_t urlSetTree(void* root, const char* url, const char* description) {
    UrlWalk w = {url, description, 0};
    (void)walkAll(root, setUrlOne, &w);
    if (w.rc < 0) return w.rc;
    if (description) (void)walkAll(root, setDescOne, &w);
    return 0;
}

int32_t urlRemoveTree(void* root) {
    return walkAll(root, removeUrlOne, nullptr);
}

// Reading and writing must keep the same field order in both forms: URL, description, flags. The
// text form writes the flags as eight hex digits, so 16 becomes 00000010.
int32_t urlAnchorSerialize(void* obj, ChunkFile* f) {
    UrlAnchor* a = asUrl(obj);
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, chunkTag("URL "), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    if (f->form == kChunkFormText) {
        if (write) {
            rc = chunkPrintf(f, "\nName %s\nDesc %s\nFlags %08x", a->url, a->urlDescription,
                             a->urlFlags);
        } else {
            // Each field is one word; an empty one (a link without a
            // description) must not swallow the next line.
            rc = readWordLine(f, "\nName", a->url, kUrlSize);
            if (rc >= 0) rc = readWordLine(f, "\nDesc", a->urlDescription, kUrlDescSize);
            if (rc >= 0) rc = chunkScan(f, 1, "\nFlags %x", &a->urlFlags);
        }
    } else if (write) {
        rc = strmWriteCountedString(f->stream, a->url);
        if (rc >= 0) rc = strmWriteCountedString(f->stream, a->urlDescription);
        if (rc >= 0) rc = strmWrite32(f->stream, &a->urlFlags, 1);
    } else {
        rc = strmReadCountedString(f->stream, a->url, kUrlSize);
        if (rc >= 0) rc = strmReadCountedString(f->stream, a->urlDescription, kUrlDescSize);
        if (rc >= 0) rc = strmRead32(f->stream, &a->urlFlags, 1);
    }
    // Once begun, the chunk is closed even after a field failed; the earlier error takes
    // precedence over one from closing.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}
