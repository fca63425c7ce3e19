// The Vertex track (frame type 25): one segment per vertex of a
// polyhedron, the segment id being the vertex index and the key data the
// vertex position. A change map (a byte per vertex, 255 unchanged, 0
// changed) marks the vertices that the next set key records when the point
// editor hands no marks of its own.
//
// While a key operation or an evaluation walks the vertices, the track
// keeps an index of its current segments by id beside the segment list,
// so that asking for segment i does not search the whole list; the list
// and its order stay what the files write.
#include <cstring>
#include <unordered_map>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/object.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/poly/polyh.h"

namespace {
using SegmentIndex = std::unordered_map<uint32_t, AnimSegment*>;

struct VertexData {
    uint8_t* changes;  // per vertex: 255 unchanged, 0 changed; null for none
    uint32_t changeCount;
    SegmentIndex* index;  // the current segments by id, while an operation runs
};

AnimTrackClass gClass{};

VertexData* dataOf(AnimTrack* t) {
    return trackData<VertexData>(t);
}

void freeChanges(AnimTrack* t) {
    VertexData* d = dataOf(t);
    memFreeAndClear(&d->changes);
    d->changeCount = 0;
}

// Indexes the track's current segments for the length of one operation;
// an index already in place (a nested call) is kept.
class IndexScope {
  public:
    explicit IndexScope(AnimTrack* t) : d_(dataOf(t)) {
        if (d_->index) return;
        owned_ = true;
        d_->index = &index_;
        for (AnimSegment* s = segFirst(t); s; s = segNext(s))
            if (animSegIsCurrent(s, nullptr)) index_.emplace(s->id, s);  // the first one wins
    }
    ~IndexScope() {
        if (owned_) d_->index = nullptr;
    }
    IndexScope(const IndexScope&) = delete;
    IndexScope& operator=(const IndexScope&) = delete;

  private:
    VertexData* d_;
    SegmentIndex index_;
    bool owned_ = false;
};

// A current segment with the id, or null; never makes one.
AnimSegment* findSegment(AnimTrack* t, uint32_t id) {
    if (SegmentIndex* ix = dataOf(t)->index) {
        auto it = ix->find(id);
        return it == ix->end() ? nullptr : it->second;
    }
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (s->id == id && animSegIsCurrent(s, nullptr)) return s;
    return nullptr;
}

AnimSegment* getSegment(AnimTrack* t, void*, uint32_t id) {
    if (AnimSegment* s = findSegment(t, id)) return s;
    void* p = nullptr;
    if (animSegCreate(&p) < 0) return nullptr;
    AnimSegment* s = static_cast<AnimSegment*>(p);
    animCopyName(s->name, sizeof s->name, animGetSegmentName());
    s->id = id;
    if (animSegIsGlobal(s, nullptr))
        listAddHead(&t->segments, &s->link);
    else
        listAddTail(&t->segments, &s->link);
    if (SegmentIndex* ix = dataOf(t)->index) ix->emplace(id, s);
    return s;
}

int32_t destroy(void* obj) {
    AnimTrack* t = static_cast<AnimTrack*>(obj);
    freeChanges(t);
    animTrackClear(t);
    listRemoveIfLinked(&t->link);
    return objFreeDefault(obj);
}

int32_t duplicate(AnimTrack* t, AnimTrack** out) {
    *out = nullptr;
    AnimTrack* c = nullptr;
    int32_t rc = animVertexTrackCreate(&c);
    if (rc < 0) return rc;
    rc = animTrackCopySegments(t, c);
    if (rc < 0) {
        (void)objDelete(c);
        return rc;
    }
    *out = c;
    return 0;
}

int32_t captureBase(AnimTrack*, void*) {
    return 0;
}
int32_t restoreBase(AnimTrack* t, void*) {
    freeChanges(t);
    return 0;
}

// The marks that say which vertices a key operation touches: the point
// editor's, else the change map; count is kept to the vertex count.
const uint8_t* touchedVertices(AnimTrack* t, Polyhedron* p, uint32_t* count) {
    const uint8_t* marks = peditGetVertexMarks(p, count);
    if (!marks) {
        marks = dataOf(t)->changes;
        *count = marks ? dataOf(t)->changeCount : 0;
    }
    if (*count > p->vertexCount) *count = p->vertexCount;
    return marks;
}

int32_t setKey(AnimTrack* t, void* obj, float time) {
    if (!polyhIsMesh(obj)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    uint32_t count = 0;
    const uint8_t* marks = touchedVertices(t, p, &count);
    if (!marks) return 0;
    IndexScope scope(t);
    for (uint32_t i = 0; i < count; ++i) {
        if (static_cast<int8_t>(marks[i]) < 0) continue;
        AnimSegment* s = getSegment(t, obj, i);
        if (!s) return errGeneric;
        const float* v = p->vertices + 3 * size_t{i};
        if (AnimFrame* k = animSegFrameAtTime(s, time)) {
            std::memcpy(frameData(k), v, 12);
            continue;
        }
        AnimFrame* k = nullptr;
        if (int32_t rc = animFrameCreate(kFtVertex, &k); rc < 0) return rc;
        std::memcpy(frameData(k), v, 12);
        animSegInsertFrame(s, k, time);
        if (time != 0 && animSegFirstFrame(s) == k) {
            AnimFrame* zero = nullptr;
            if (int32_t rc = animFrameCreate(kFtVertex, &zero); rc < 0) return rc;
            std::memcpy(frameData(zero), v, 12);
            animSegInsertFrame(s, zero, 0);
        }
    }
    animTrackMarkKeysAtTime(t, obj, time);
    freeChanges(t);
    return 0;
}

int32_t unsetKey(AnimTrack* t, void* obj, float time) {
    if (!polyhIsMesh(obj)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    uint32_t count = 0;
    const uint8_t* marks = touchedVertices(t, p, &count);
    if (!marks || count == 0) count = p->vertexCount;
    IndexScope scope(t);
    for (uint32_t i = 0; i < count; ++i) {
        if (marks && static_cast<int8_t>(marks[i]) < 0) continue;
        if (AnimSegment* s = findSegment(t, i))
            if (AnimFrame* k = animSegFrameAtTime(s, time)) animFrameDelete(k);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

int32_t apply(AnimTrack* t, void* obj, float time) {
    if (!polyhIsMesh(obj)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    IndexScope scope(t);
    float v[3];
    for (uint32_t i = 0; i < p->vertexCount; ++i)
        if (animTrackGetInterpolatedData(t, obj, i, time, v, sizeof v) == sizeof v) {
            std::memcpy(p->vertices + 3 * size_t{i}, v, sizeof v);
            p->head.flags &= ~(0x1000u | kNodeNormalsValid | kNodeBoxValid);
        }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

int32_t pasteAnim(AnimTrack* t, void* obj, float time, AnimTrack* source) {
    if (!polyhIsMesh(obj)) return 0;
    const uint32_t n = static_cast<Polyhedron*>(obj)->vertexCount;
    IndexScope scope(t);
    for (AnimSegment* s = segFirst(source); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, nullptr) || s->id >= n) continue;
        AnimSegment* into = getSegment(t, obj, s->id);
        if (!into) return errGeneric;
        if (int32_t rc = animSegPasteSpan(into, time, s); rc < 0) return rc;
    }
    return 0;
}
}  // namespace

int32_t animVertexTrackCreate(AnimTrack** out) {
    if (!gClass.base.classId) {
        animTrackClassInit(&gClass, kFtVertex);
        gClass.base.destroy = destroy;
        gClass.duplicate = duplicate;
        gClass.getSegment = getSegment;
        gClass.captureBase = captureBase;
        gClass.restoreBase = restoreBase;
        gClass.setKey = setKey;
        gClass.unsetKey = unsetKey;
        gClass.apply = apply;
        gClass.pasteAnim = pasteAnim;
    }
    *out = nullptr;
    AnimTrack* t = nullptr;
    int32_t rc = animTrackNew(&t, &gClass, sizeof(AnimTrack) + sizeof(VertexData));
    if (rc < 0) {
        if (t) (void)objDelete(t);
        return rc;
    }
    *out = t;
    return 0;
}

int32_t animMarkVertexChange(void* polyh, int32_t vertex) {
    if (!polyhIsMesh(polyh)) return errGeneric;
    Polyhedron* p = static_cast<Polyhedron*>(polyh);
    if (vertex < 0 || static_cast<uint32_t>(vertex) >= p->vertexCount) return errGeneric;
    AnimTrack* t = animFindTrack(polyh, kFtVertex);
    if (!t) return 0;
    VertexData* d = dataOf(t);
    if (d->changes && d->changeCount != p->vertexCount) freeChanges(t);
    if (!d->changes) {
        d->changes = static_cast<uint8_t*>(memAlloc(p->vertexCount));
        if (!d->changes) return errGeneric;
        std::memset(d->changes, 0xFF, p->vertexCount);
        d->changeCount = p->vertexCount;
    }
    d->changes[vertex] = 0;
    return 0;
}
