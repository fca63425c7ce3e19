// The lathe carried out as key frames of the point-edit record: one
// rotation key per segment about the lathe axis, with position and scale
// keys at the ends, so that the sweep builds the lathe surface frame by
// frame; a full closed turn of a closed profile ends with the ring join.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/quat.h"
#include "core/base/matrix.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyh.h"

namespace {
// A hundredth of a radian less than two pi, so a turn that rounding left just short still counts
// as a full one.
constexpr float kNearlyFullTurn = 6.27318530718f;
constexpr double kInvTwoPi = 0.15915494309188485;

void cross(const float* a, const float* b, float* out) {
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, c, sizeof c);
}
void normalise(float* a) {
    const float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i) a[i] /= l;
}

AnimSegment* segmentOf(PeditRecord* rec, uint16_t type) {
    AnimTrack* t = animFindTrack(rec, type);
    return t ? animTrackCurrentSegment(t, rec) : nullptr;
}
}  // namespace

// Compares linked vertices with edges that have both halves: a ring of four vertices has four such
// edges and is closed, while an open chain of four has only three edges. Without edges, the answer
// is true only when no vertex is linked either.
bool meshIsClosedProfile(Polyhedron* p) {
    if (!meshHasTables(p)) return false;
    const uint32_t* links = meshVertexLinks(p);
    uint32_t used = 0;
    for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) used += links[v] != kMeshNone;
    if (p->mesh.edgeCount == 0) return used == 0;
    if (p->mesh.edgeCount != p->mesh.vertexLinkCount) return false;
    const MeshEdge* e = meshEdges(p);
    uint32_t twoSided = 0;
    for (uint32_t i = 0; i < p->mesh.edgeCount; ++i)
        twoSided += e[i].half[0] != kMeshNone && e[i].half[1] != kMeshNone;
    return used == twoSided;
}

int32_t latheMakeKeys(Polyhedron* p) {
    LatheRecord* lathe = latheFind(p);
    PeditRecord* rec = lathe ? peditFindRecord(p) : nullptr;
    if (!rec || !peditFirstGroup(rec)) return -1;
    // The record's frame: X its old Z, Z along the lathe axis.
    float* a = rec->head.axes;
    float x[3], y[3], z[3];
    std::memcpy(x, a + 9, sizeof x);
    cross(lathe->radius, lathe->head.axes + 9, z);
    normalise(z);
    cross(z, x, y);
    // Y x Z takes out of X whatever part lay along the lathe axis, so X ends up perpendicular to
    // it even when the record's old Z was not.
    cross(y, z, x);
    for (int i = 0; i < 3; ++i) a[i] = lathe->head.axes[i] + lathe->radius[i];
    std::memcpy(a + 3, x, sizeof x);
    std::memcpy(a + 6, y, sizeof y);
    std::memcpy(a + 9, z, sizeof z);
    std::memcpy(p->head.axes, a, 12 * sizeof(float));
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
        std::memcpy(g->head.axes, a, 12 * sizeof(float));
    if (!animGetScript(rec) && animCreateScript(rec) < 0) return -1;
    if (!animGetScript(rec)) return -1;
    AnimSegment* rot = segmentOf(rec, kFtRotate);
    AnimSegment* move = rot ? segmentOf(rec, kFtMove) : nullptr;
    AnimSegment* scale = move ? segmentOf(rec, kFtScale) : nullptr;
    if (!scale) return 0;
    const int32_t n = lathe->segments < 1 ? 1 : lathe->segments;
    // The turn axis is given in the record's frame, whose Z was just laid along the lathe axis.
    const float up[3] = {0, 0, 1};
    float q[4], c[4] = {1, 0, 0, 0};
    (void)quatFromAxisAngle(lathe->angle / static_cast<float>(n), up, q);
    // n segments need n + 1 keys, from the unturned profile at 0 to the full angle at n. With an
    // angle of pi and four segments, q is a turn of pi/4 and key 2 holds pi/2.
    for (int32_t i = 0; i <= n; ++i) {
        if (AnimFrame* k = animSegRotateKeyAt(rot, static_cast<float>(i)))
            std::memcpy(frameFloats(k), c, sizeof c);
        quatMultiply(c, q, c);
    }
    // A helix ends away from its start, so only a flat full turn may close. The last key is then
    // set to the exact identity, free of the rounding the repeated products gathered.
    if (lathe->helix == 0 && lathe->angle > kNearlyFullTurn && meshIsClosedProfile(p)) {
        if (AnimFrame* last = animSegLastFrame(rot)) {
            const float id[4] = {1, 0, 0, 0};
            std::memcpy(frameFloats(last), id, sizeof id);
        }
        for (AnimSegment* s : {rot, move, scale}) s->flags |= kSegClosed;
    }
    const float end = static_cast<float>(n);
    const float zero[3] = {0, 0, 0};
    // helix is the rise for each full turn: a helix of 3 over an angle of pi rises 3 x pi / (2 x
    // pi) = 1.5.
    const float rise[3] = {0, 0, static_cast<float>(lathe->helix * lathe->angle * kInvTwoPi)};
    if (AnimFrame* k = animSegMoveKeyAt(move, 0)) std::memcpy(frameFloats(k), zero, sizeof zero);
    if (AnimFrame* k = animSegMoveKeyAt(move, end)) std::memcpy(frameFloats(k), rise, sizeof rise);
    for (float t : {0.0f, end})
        if (AnimFrame* k = animSegScaleKeyAt(scale, t)) std::memcpy(frameFloats(k), kMxIdentity.m, 48);
    return 0;
}
