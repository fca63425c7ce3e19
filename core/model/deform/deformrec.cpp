// The deformation record (class 14) under a lattice while control points
// are selected, and the cross sections that the links of a deformed
// polyhedron draw; see core/model/deform.h.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/scratch.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform.h"
#include "core/model/deform/lattice.h"
#include "core/scene/poly/polyh.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"

namespace {
// A class id of 0 means not yet filled in; recordClass does that on first use.
NodeClassRecord gRecordClass = {};

constexpr uint16_t kShowHandles = 0x0800 | 0x0001;  // both needed for the sharpness handle
constexpr uint16_t kSectionBits = 0x10 | 0x20 | 0x40;
constexpr uint16_t kVisibleSections = 0x04;  // state 41: sections whatever the selection
// This caps the crossings kept for one face on one plane; further ones are ignored. The strip
// buffer in deformDrawCrossSections is sized from it.
constexpr int kSectionPoints = 10;

// The record owns these four arrays, so whatever is stored in them must come from the same
// allocator. The draw list handed out by the select functions dies here too.
int32_t deformRecDestroy(void* obj) {
    DeformRecord* r = static_cast<DeformRecord*>(obj);
    memFreeAndClear(&r->sel);
    memFreeAndClear(&r->drawList);
    memFreeAndClear(&r->altSel);
    memFreeAndClear(&r->secondSel);
    return nodeDestroyDefault(obj);
}

void* deformRecAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            // The value 1 travels in the pointer itself and must not be dereferenced.
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectName:
        case kAspectAxes:
        case kAspectXform:
        case kAspectUnits:
            return nodeAspectStandard(obj, code);
        default:
            return nullptr;
    }
}

NodeClassRecord* recordClass() {
    if (gRecordClass.base.classId == 0) {
        nodeClassInit(&gRecordClass, kClassDeformRecord);
        gRecordClass.base.destroy = deformRecDestroy;
        gRecordClass.base.aspect = deformRecAspect;
        gRecordClass.draw = deformRecDraw;
        gRecordClass.applyXform = nodeApplyXformDefault;
        gRecordClass.getBBox = deformRecGetBBox;
    }
    return &gRecordClass;
}

Lattice* latticeOf(void* rec) {
    void* p = nodeGetParentRaw(rec);
    // A parent of another class gives null; drawing then does nothing, and the box request returns
    // -1.
    return nodeGetClassId(p) == kClassLattice ? static_cast<Lattice*>(p) : nullptr;
}

bool ownerHidden(const Lattice* lat) {
    void* owner = lat->head.parent;
    return owner && (nodeHeader(owner)->flags & kNodeClassFlag40);
}

// One part of the draw list: from `from` up to its -1.
const int32_t* drawPart(const DeformRecord* r, uint32_t from) {
    if (!r->drawList || from >= r->drawLength) return nullptr;
    return r->drawList + from;
}

// The sharpness handle as a strip list over the lattice's points: the
// handle point alone, the line to its partner, and with a mirror list the
// line on to the point mirrored across the partner.
int32_t handleList(const DeformRecord* r, uint32_t count, int32_t* out) {
    // 64-bit values keep 2 * p - s from overflowing or wrapping. With the clicked point 4 and its
    // partner 5, the mirrored point is 6 and the list is 4 5 6 -2 6 -2 4 -1. Without the mirror it
    // is 4 5 -2 4 -1. The caller's buffer needs room for eight entries.
    const int64_t s = r->lastClicked, p = r->centrePoint;
    if (p == s || p >= count) {
        out[0] = int32_t(s);
        out[1] = -1;
        return 2;
    }
    const int64_t m = 2 * p - s;
    if (!r->secondSel || !r->secondCount || m < 0 || m >= count) {
        const int32_t list[] = {int32_t(s), int32_t(p), -2, int32_t(s), -1};
        std::memcpy(out, list, sizeof list);
        return 5;
    }
    const int32_t list[] = {int32_t(s), int32_t(p), int32_t(m), -2, int32_t(m), -2, int32_t(s), -1};
    std::memcpy(out, list, sizeof list);
    return 8;
}

struct SectionPoint {
    float p[3];
};
}  // namespace

int32_t deformRecCreate(Lattice* lattice, DeformRecord** out) {
    *out = nullptr;
    int32_t rc = nodeCreate(out, recordClass(), sizeof(DeformRecord));
    if (rc < 0) return rc;
    DeformRecord* r = *out;
    // The record starts with the lattice's own frame; the select functions replace the axes later.
    if (lattice) std::memcpy(r->head.axes, lattice->head.axes, sizeof r->head.axes);
    r->head.flags |= kNodeSelected | kNodeMember;
    // -1 stands for no clicked handle, which the drawing code tests as a negative value.
    r->lastClicked = -1;
    // If attaching fails, the record is deleted and the caller's pointer cleared, so no unattached
    // record is left behind.
    if (lattice && (rc = nodeAttachChild(lattice, r)) < 0) {
        (void)nodeDeleteAndClear(out);
        return rc;
    }
    return 0;
}

int32_t deformRecDraw(void* obj, DrawContext* req) {
    DeformRecord* r = static_cast<DeformRecord*>(obj);
    Lattice* lat = latticeOf(r);
    if (!lat || ownerHidden(lat)) return 0;
    if ((svGet(kStateDeformOptions) & kShowHandles) != kShowHandles) return 0;
    drvBeginObject(req->driver, obj);
    // The count derived from the floors and the stored count may differ; the smaller one bounds
    // the indices given to the driver.
    const uint32_t n = std::min(deformLatticePointCount(lat), lat->pointCount);
    if (lat->points && n) {
        if (const int32_t* second = drawPart(r, r->secondPart)) {
            drvSetColour(req, 9);
            (void)drvDrawOutlines(req->driver, req, lat->points, int32_t(n), second, &lat->head.xform);
        }
        if (const int32_t* first = drawPart(r, 0)) {
            drvSetColour(req, 17);
            (void)drvDrawOutlines(req->driver, req, lat->points, int32_t(n), first, &lat->head.xform);
        }
        // The clicked handle is drawn after the two list parts, which contain the same points, so
        // its colour comes last.
        if (r->lastClicked >= 0 && uint32_t(r->lastClicked) < n) {
            int32_t list[8];
            (void)handleList(r, n, list);
            drvSetColour(req, 2);
            (void)drvDrawOutlines(req->driver, req, lat->points, int32_t(n), list, &lat->head.xform);
        }
    }
    if (IRect* dirty = drvChangedRect(req->driver)) rectUnion(dirty, &req->screenRect);
    return 0;
}

int32_t deformRecGetBBox(void* obj, const Mx34* m, BBox6* box) {
    DeformRecord* r = static_cast<DeformRecord*>(obj);
    Lattice* lat = latticeOf(r);
    if (!lat) return -1;
    if (!r->sel || !r->selCount || !lat->points) return 0;
    // Points go through the lattice's transform first and then through the caller's matrix, if
    // there is one.
    Mx34 t = lat->head.xform;
    if (m) mxComposeInPlace3f(&t, m);
    float* pts = static_cast<float*>(scratchAlloc(size_t{r->selCount} * 3 * sizeof(float)));
    if (!pts) return 0;
    int32_t used = 0;
    for (uint32_t i = 0; i < r->selCount; ++i) {
        // Indices beyond the lattice's points are skipped and the rest packed together, so `used`
        // rather than selCount is the length of the buffer's valid part.
        if (r->sel[i] >= lat->pointCount) continue;
        mxTransformPoint3f(lat->points + 3 * size_t{r->sel[i]}, pts + 3 * used, &t);
        ++used;
    }
    bboxExtendPoints(pts, box->min, box->max, used);
    scratchFree(pts);
    return 0;
}

int32_t deformLinkDraw(void* obj, DrawContext* req) {
    const DeformLink* l = static_cast<const DeformLink*>(obj);
    const uint16_t mode = req->displayMode;
    if (mode != 1 && mode != 2 && mode != 4) return 0;
    const Lattice* lat = l->lattice;
    if ((l->linkFlags & kDeformLinkDisabled) || !lat || (lat->latticeFlags & kLatticeSurfacePatch) ||
        ownerHidden(lat))
        return 0;
    const uint32_t f = lat->head.flags;
    if (!(svGet(kStateVisible) & kVisibleSections) && !(f & (kNodeSelected | kNodeMember))) return 0;
    // A member lattice that is not being edited draws no sections, even when the state bit asks
    // for sections whatever the selection.
    if ((f & kNodeMember) && !(lat->editFlags & kLatticeEditing)) return 0;
    // The draw setting is a fallback: with 0x20 set for picking and 0x10 for drawing, only the T
    // sections appear.
    uint16_t axes = svGet(kStateDeformPick) & kSectionBits;
    if (!axes) axes = svGet(kStateDeformDraw) & kSectionBits;
    if (axes & 0x10) (void)deformDrawCrossSections(obj, req, 0);
    if (axes & 0x20) (void)deformDrawCrossSections(obj, req, 1);
    // After the mask, 0x40 is the highest bit that can remain, so this comparison is the same as
    // testing it.
    if (axes >= 0x40) (void)deformDrawCrossSections(obj, req, 2);
    return 0;
}

int32_t deformDrawCrossSections(void* obj, DrawContext* req, int32_t axis) {
    const DeformLink* l = static_cast<const DeformLink*>(obj);
    Lattice* lat = l->lattice;
    auto* p = static_cast<Polyhedron*>(nodeGetParentRaw(obj));
    if (!lat || !p || axis < 0 || axis > 2) return 0;
    // The record's index is turned into a floor boundary: with 3 subdivisions, indices 2, 3 and 4
    // give boundary 1. When it stays -1, one colour serves the whole drawing; otherwise the colour
    // is chosen for each section.
    int32_t active = -1;
    if (auto* r = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord))) {
        if (r->planeMode == (1 << axis) && lat->subdiv[axis] > 0)
            active = (r->gridIndex[axis] + 1) / lat->subdiv[axis];
    }
    if (active < 0) drvSetColour(req, 9);
    const int32_t n = lat->floors[axis];
    if (!l->local || !l->vertexCount || n < 0) return 0;
    std::vector<SectionPoint> pts;
    std::vector<int> counts;
    try {
        // n floors have n + 1 boundaries. Row k of this flat table holds the current face's
        // crossings with boundary k, and the counts are zeroed for the next face.
        pts.resize(size_t(n + 1) * kSectionPoints);
        counts.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    (void)meshRebuildFacesTree(p);
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        const PolyFace* face = p->faces ? p->faces[fi] : nullptr;
        if (!face || face->count < 2) continue;
        std::fill(counts.begin(), counts.end(), 0);
        // The corners that have coordinates, in order and back to the first.
        std::vector<uint32_t> ring;
        for (int16_t c = 0; c < face->count; ++c) {
            const uint32_t v = face->corners[c].vertex;
            // Both limits are needed, since the vertex indexes the link's coordinates as well as
            // the polyhedron's vertices.
            if (v < l->vertexCount && v < p->vertexCount) ring.push_back(v);
        }
        for (size_t c = 0; c < ring.size(); ++c) {
            const uint32_t va = ring[c], vb = ring[(c + 1) % ring.size()];
            if (va == vb) continue;
            // Scaling by the floor count puts boundary k at the value k. An edge from 0.4 to 2.6
            // crosses boundaries 1 and 2, at 0.27 and 0.73 of its length.
            const float ta = float(n) * l->local[3 * size_t(va) + axis];
            const float tb = float(n) * l->local[3 * size_t(vb) + axis];
            // An edge parallel to the boundaries has no single crossing, and the quotient below
            // would divide by zero.
            if (ta == tb) continue;
            const int32_t lo = int32_t(std::min(ta, tb)), hi = int32_t(std::max(ta, tb));
            if (lo < -1) continue;
            const float* A = p->vertices + 3 * size_t(va);
            const float* B = p->vertices + 3 * size_t(vb);
            // Starting above lo leaves the lower end out, while the upper end is included. An
            // outline running 0, 1, 2 therefore meets boundary 1 once, through the edge from 0 to
            // 1, and not again through the edge from 1 to 2.
            for (int32_t k = lo + 1; k <= hi && k <= n; ++k) {
                if (k < 0 || counts[size_t(k)] >= kSectionPoints) continue;
                const float s = (float(k) - ta) / (tb - ta);
                SectionPoint& q = pts[size_t(k) * kSectionPoints + size_t(counts[size_t(k)]++)];
                for (int i = 0; i < 3; ++i) q.p[i] = A[i] + (B[i] - A[i]) * s;
            }
        }
        for (int32_t k = 0; k <= n; ++k) {
            int cnt = counts[size_t(k)];
            if (cnt < 2) continue;
            SectionPoint* sec = &pts[size_t(k) * kSectionPoints];
            // A concave face can cross a boundary more than twice. Sorting puts the crossings in
            // order along the cut, so that pairs bound the parts inside the face: 1, 2, 5, 7 gives
            // 1 to 2 and 5 to 7.
            if (cnt > 2)
                std::sort(sec, sec + cnt, [a1, a2](const SectionPoint& x, const SectionPoint& y) {
                    return x.p[a1] != y.p[a1] ? x.p[a1] < y.p[a1] : x.p[a2] < y.p[a2];
                });
            // An unpaired last crossing is dropped. Four crossings give 0 1 -2 2 3 -1; ten fill 15
            // of the 16 list entries.
            cnt &= ~1;
            int16_t list[3 * kSectionPoints / 2 + 1];
            int w = 0;
            for (int i = 0; i < cnt; i += 2) {
                list[w++] = int16_t(i);
                list[w++] = int16_t(i + 1);
                list[w++] = -2;
            }
            list[w - 1] = -1;
            if (active >= 0) drvSetColour(req, k == active ? 2 : 9);
            (void)nodeDrawWire(req, sec->p, cnt, list, &p->head.xform);
        }
    }
    return 0;
}
