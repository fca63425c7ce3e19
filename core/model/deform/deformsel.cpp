// Control-point selections of the deformation tools: the deformation
// record filled for one control point or a whole plane of points, the
// extra points a sharpness handle drags, and the surface click that names
// a control point; see core/model/deform.h.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/deform.h"
#include "core/model/deform/deformstep.h"
#include "core/model/deform/lattice.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/view/nodedraw.h"
#include "core/view/view.h"

namespace {
// These bits say that a selected point has neighbours on both sides along an axis. The same values
// serve as the handle codes of the axis lines. Shifting kBothS by the axis number yields the other
// two, so the values must stay consecutive bits.
constexpr uint16_t kBothS = 0x40, kBothT = 0x80, kBothU = 0x100;
constexpr uint16_t kLineHandles = 0x1C0;  // the axis-line handle codes
constexpr float kFarCorner = 100000.0f;
constexpr uint16_t kOptSharpnessHandles = 0x0800;  // state 71

// The grid of a lattice: points per row, rows per layer.
struct Grid {
    // Points are numbered along S first, then T, then U. With highest indices 6, 3, 1, a row has 7
    // points and a layer 28, so (4, 2, 1) is 28 + 14 + 4 = 46, and split turns 46 back into (4, 2,
    // 1).
    int32_t n[3];  // the highest index along each axis
    int32_t d[3];  // subdivisions
    int32_t row, layer;
    explicit Grid(const Lattice* lat) {
        // Floors or subdivisions below 1 are taken as 1, which keeps the divisions and remainders
        // of this struct and its users away from zero.
        for (int a = 0; a < 3; ++a) {
            d[a] = lat->subdiv[a] > 0 ? lat->subdiv[a] : 1;
            n[a] = (lat->floors[a] > 0 ? lat->floors[a] : 1) * d[a];
        }
        row = n[0] + 1;
        layer = row * (n[1] + 1);
    }
    int32_t index(const int32_t* ijk) const { return ijk[2] * layer + ijk[1] * row + ijk[0]; }
    int32_t stride(int a) const { return a == 0 ? 1 : a == 1 ? row : layer; }
    void split(int32_t c, int32_t* ijk) const {
        ijk[2] = c / layer;
        ijk[1] = (c % layer) / row;
        ijk[0] = c % row;
    }
    // Snapped to the nearest floor corner.
    int32_t snap(int a, int32_t i) const { return d[a] > 1 ? ((i + 1) / d[a]) * d[a] : i; }
};

// The indices along one axis a block around i takes: i and the inner
// subdivision points beside it (every existing one when `any`).
std::vector<int32_t> around(const Grid& g, int a, int32_t i, bool any) {
    // With 3 subdivisions, index 3 brings 2 and 4 along, and index 0 brings 1. With 1 subdivision
    // the neighbours are corners themselves and stay out unless `any` is set. Moving inner points
    // together with their corner keeps the slope of the surface there.
    std::vector<int32_t> out{i};
    for (int32_t x : {i - 1, i + 1})
        if (x >= 0 && x <= g.n[a] && (any || x % g.d[a] != 0)) out.push_back(x);
    return out;
}

// The block around (i, j, k), the centre first; axes in `skip` keep only
// the centre's index.
std::vector<uint32_t> block(const Grid& g, const int32_t* ijk, bool patch, int skip) {
    // A corner inside a grid of 3 subdivisions per axis gives 3 * 3 * 3 = 27 points. The centre
    // comes first because it heads the index list of each axis.
    std::vector<uint32_t> out;
    std::vector<int32_t> r[3];
    for (int a = 0; a < 3; ++a)
        r[a] = a == skip ? std::vector<int32_t>{ijk[a]} : around(g, a, ijk[a], a == 2 && patch);
    for (int32_t z : r[2])
        for (int32_t y : r[1])
            for (int32_t x : r[0]) {
                const int32_t p[3] = {x, y, z};
                out.push_back(uint32_t(g.index(p)));
            }
    return out;
}

// Every point whose index along axis a is i.
void addPlane(const Grid& g, int a, int32_t i, std::vector<uint32_t>& out) {
    // An index off the grid adds nothing, so callers can ask for the plane beyond an edge without
    // testing first.
    if (i < 0 || i > g.n[a]) return;
    int32_t p[3];
    for (p[2] = 0; p[2] <= g.n[2]; ++p[2])
        for (p[1] = 0; p[1] <= g.n[1]; ++p[1])
            for (p[0] = 0; p[0] <= g.n[0]; ++p[0])
                if (p[a] == i) out.push_back(uint32_t(g.index(p)));
}

// The old array goes first and the count is zeroed, so after a failure the record holds null and
// 0. An empty selection is a success and also leaves null.
bool copyTo(const std::vector<uint32_t>& v, uint32_t** out, uint32_t* count) {
    memFreeAndClear(out);
    *count = 0;
    if (v.empty()) return true;
    *out = static_cast<uint32_t*>(memAlloc(v.size() * sizeof(uint32_t)));
    if (!*out) return false;
    std::memcpy(*out, v.data(), v.size() * sizeof(uint32_t));
    *count = uint32_t(v.size());
    return true;
}

// One block holds both parts, and secondPart is the index at which the lines begin. Drawing and
// picking rely on each part ending in its own -1. On failure the callers delete the record.
bool setDrawList(DeformRecord* r, const std::vector<int32_t>& points, const std::vector<int32_t>& lines) {
    memFreeAndClear(&r->drawList);
    const size_t n = points.size() + lines.size();
    r->drawList = static_cast<int32_t*>(memAlloc(n * sizeof(int32_t)));
    if (!r->drawList) return false;
    std::memcpy(r->drawList, points.data(), points.size() * sizeof(int32_t));
    std::memcpy(r->drawList + points.size(), lines.data(), lines.size() * sizeof(int32_t));
    r->drawLength = uint32_t(n);
    r->secondPart = uint32_t(points.size());
    return true;
}

// A strip list of single points: each ended by -2, the last by -1.
std::vector<int32_t> pointRuns(const std::vector<int32_t>& pts) {
    // Points 5, 4, 6 become 5 -2 4 -2 6 -1.
    std::vector<int32_t> out;
    for (int32_t p : pts) {
        out.push_back(p);
        out.push_back(-2);
    }
    if (!out.empty()) out.back() = -1;
    return out;
}

const float* latticeAxis(const Lattice* lat, int a) {
    return lat->head.axes + 3 + 3 * a;
}

void setAxes(DeformRecord* r, const float* x, const float* y, const float* z) {
    std::memcpy(r->head.axes + 3, x, 12);
    std::memcpy(r->head.axes + 6, y, 12);
    std::memcpy(r->head.axes + 9, z, 12);
}

// The record's frame for a plane across axis a (or the lattice's own).
void planeAxes(DeformRecord* r, const Lattice* lat, int a) {
    // The axis across the plane becomes the frame's third. The order is rotated rather than
    // swapped, so the handedness stays that of the lattice.
    const float* X = latticeAxis(lat, 0);
    const float* Y = latticeAxis(lat, 1);
    const float* Z = latticeAxis(lat, 2);
    if (a == 0)
        setAxes(r, Y, Z, X);
    else if (a == 1)
        setAxes(r, Z, X, Y);
    else
        setAxes(r, X, Y, Z);
}

void markScope(void* object, Lattice* lat) {
    deformMarkRecordScopeTree(object, lat);
}

void dropRecord(Lattice* lat) {
    // Deleting before creating keeps a second selection from leaving two records under the
    // lattice, where nodeFindChild is used to look one up.
    if (void* old = nodeFindChild(lat, kClassDeformRecord)) (void)nodeDeleteTree(old);
}

DeformRecord* freshRecord(Lattice* lat) {
    dropRecord(lat);
    DeformRecord* r = nullptr;
    if (deformRecCreate(lat, &r) < 0) return nullptr;
    return r;
}

int32_t* failed(DeformRecord* r) {
    (void)nodeDeleteTree(r);
    return nullptr;
}
}  // namespace

int32_t* deformRecSelectPoint(Lattice* lat, int16_t i0, int16_t j0, int16_t k0) {
    if (!lat) return nullptr;
    // The old selection goes before the checks, so a null result also means that the lattice has
    // no selection left.
    dropRecord(lat);
    if (!lat->points) return nullptr;
    const Grid g(lat);
    int32_t ijk[3] = {g.snap(0, i0), g.snap(1, j0), g.snap(2, k0)};
    for (int a = 0; a < 3; ++a)
        if (ijk[a] < 0 || ijk[a] > g.n[a]) return nullptr;
    const int32_t c = g.index(ijk);
    if (uint32_t(c) >= lat->pointCount) return nullptr;
    DeformRecord* r = freshRecord(lat);
    if (!r) return nullptr;
    r->planeMode = 0;
    for (int a = 0; a < 3; ++a) r->gridIndex[a] = int16_t(ijk[a]);
    r->centrePoint = uint32_t(c);
    // The scope is computed from the record under the lattice, so its mode and grid indices have
    // to be set before this call.
    deformForEachLinkedObject(markScope, lat);

    const int axes = g.d[2] > 1 ? 3 : 2;
    std::vector<int32_t> pts{c}, lines;
    uint16_t flags = 0;
    // Each axis gets one run through the centre, in axis order; for a centre 3 with both row
    // neighbours the first is 2 3 4. deformPickRecordHandle counts the runs to name the axis, so
    // their order must not change.
    for (int a = 0; a < axes; ++a) {
        const bool lo = ijk[a] > 0, hi = ijk[a] < g.n[a];
        if (lo) pts.push_back(c - g.stride(a));
        if (hi) pts.push_back(c + g.stride(a));
        if (a) lines.push_back(-2);
        if (lo) lines.push_back(c - g.stride(a));
        lines.push_back(c);
        if (hi) lines.push_back(c + g.stride(a));
    }
    lines.push_back(-1);
    for (int a = 0; a < 3; ++a)
        if (ijk[a] > 0 && ijk[a] < g.n[a]) flags |= uint16_t(kBothS << a);
    r->neighbourFlags = flags;
    if (!setDrawList(r, pointRuns(pts), lines)) return failed(r);
    if (!copyTo(block(g, ijk, lat->latticeFlags & kLatticeSurfacePatch, -1), &r->sel, &r->selCount))
        return failed(r);

    // The drag frame: across the face, edge or corner the point lies on.
    if (g.d[2] == 1 || flags == (kBothS | kBothT) || flags == (kBothS | kBothT | kBothU)) {
        planeAxes(r, lat, 2);
    } else if (flags == (kBothT | kBothU)) {
        planeAxes(r, lat, 0);
    } else if (flags == (kBothS | kBothU)) {
        planeAxes(r, lat, 1);
    } else {
        // The third axis points outwards: the axes on which the point lies at a border are summed,
        // negated at the low end. At S low and T high with U inside, that is -S + T, then
        // normalised.
        float z[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
            if (flags & (kBothS << a)) continue;
            const float s = ijk[a] > 0 ? 1.0f : -1.0f;
            for (int q = 0; q < 3; ++q) z[q] += s * latticeAxis(lat, a)[q];
        }
        (void)mxNormalize3f(z);
        float x[3], y[3];
        // The branches above took the points bordering on U alone, so z is not parallel to the
        // lattice's third axis here and the product does not vanish.
        mxXProdVec3f(latticeAxis(lat, 2), z, x);
        (void)mxNormalize3f(x);
        mxXProdVec3f(z, x, y);
        (void)mxNormalize3f(y);
        setAxes(r, x, y, z);
    }
    (void)deformRecUpdateCenter(r);
    return r->drawList;
}

int32_t* deformRecSelectPlane(Lattice* lat, int16_t i0, int16_t j0, int16_t k0) {
    if (!lat) return nullptr;
    dropRecord(lat);
    if (!lat->points) return nullptr;
    const uint16_t pick = svGet(kStateDeformPick);
    // One axis is chosen, S before T, and U when neither bit is set.
    const uint8_t mode = (pick & 0x10) ? 1 : (pick & 0x20) ? 2 : 4;
    const int a = mode == 1 ? 0 : mode == 2 ? 1 : 2;
    const Grid g(lat);
    int32_t ijk[3] = {g.snap(0, i0), g.snap(1, j0), g.snap(2, k0)};
    for (int q = 0; q < 3; ++q)
        if (ijk[q] < 0 || ijk[q] > g.n[q]) return nullptr;
    const int32_t c = g.index(ijk);
    DeformRecord* r = freshRecord(lat);
    if (!r) return nullptr;
    r->planeMode = mode;
    for (int q = 0; q < 3; ++q) r->gridIndex[q] = int16_t(ijk[q]);
    r->centrePoint = uint32_t(c);
    deformForEachLinkedObject(markScope, lat);

    std::vector<uint32_t> moved;
    // The inner planes beside the chosen one move with it: at index 3 with 3 subdivisions, planes
    // 2, 3 and 4 are selected.
    for (int32_t x : around(g, a, ijk[a], false)) addPlane(g, a, x, moved);
    const bool lo = ijk[a] > 0, hi = ijk[a] < g.n[a];
    std::vector<int32_t> pts{c}, lines;
    if (lo) pts.push_back(c - g.stride(a));
    if (hi) pts.push_back(c + g.stride(a));
    if (lo) lines.push_back(c - g.stride(a));
    lines.push_back(c);
    if (hi) lines.push_back(c + g.stride(a));
    lines.push_back(-1);
    r->neighbourFlags = lo && hi ? uint16_t(kBothS << a) : 0;
    if (!setDrawList(r, pointRuns(pts), lines) || !copyTo(moved, &r->sel, &r->selCount)) return failed(r);
    planeAxes(r, lat, a);
    (void)deformRecUpdateCenter(r);
    return r->drawList;
}

int32_t deformRecSelectHandle(Lattice* lat, uint32_t p) {
    auto* r = lat ? static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord)) : nullptr;
    if (!r) return 0;
    // The click is stored even when it hits the centre, so drawing can show it; the extra
    // selections are then left as they are.
    r->lastClicked = int32_t(p);
    const uint32_t c = r->centrePoint;
    if (p == c || p >= lat->pointCount) return 0;
    const Grid g(lat);
    int32_t pc[3], cc[3];
    g.split(int32_t(p), pc);
    g.split(int32_t(c), cc);
    int axis = 0;
    for (int a = 0; a < 3; ++a)
        if (pc[a] != cc[a]) axis = a;
    // Picking a line rather than an end point makes the opposite side take part, through the
    // second selection.
    const bool line = (lat->pickedHandle & kLineHandles) != 0;
    std::vector<uint32_t> first, second;
    const bool patch = lat->latticeFlags & kLatticeSurfacePatch;
    if (r->planeMode) {
        const int a = r->planeMode == 1 ? 0 : r->planeMode == 2 ? 1 : 2;
        // With the centre at index 3 and the handle at 4, the first selection is plane 4 and the
        // second, for a line, plane 2.
        const int32_t side = pc[a] > cc[a] ? 1 : -1;
        addPlane(g, a, cc[a] + side, first);
        if (line) addPlane(g, a, cc[a] - side, second);
    } else {
        // The distance in point numbers identifies the axis: 1 along S, a row along T, a layer
        // along U. The matching bit is added to the picked handle code.
        const uint32_t dist = p > c ? p - c : c - p;
        if (dist == 1) lat->pickedHandle |= 0x1000;
        else if (dist == uint32_t(g.row)) lat->pickedHandle |= 0x2000;
        else if (dist == uint32_t(g.layer)) lat->pickedHandle |= 0x4000;
        // The block keeps the handle's own index along its axis. For centre (3, 3, 3) and handle
        // (4, 3, 3) with 3 subdivisions, it is the nine points with S index 4 and T and U from 2
        // to 4.
        first = block(g, pc, patch, axis);
        if (line) {
            int32_t m[3];
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                // The mirrored point must be on the grid for all three axes, or the second
                // selection stays empty.
                m[a] = 2 * cc[a] - pc[a];
                inside = inside && m[a] >= 0 && m[a] <= g.n[a];
            }
            if (inside) second = block(g, m, patch, axis);
        }
    }
    // If either copy fails both are emptied, so a drag does not find one side without the other.
    if (!copyTo(first, &r->altSel, &r->altCount) || !copyTo(second, &r->secondSel, &r->secondCount)) {
        memFreeAndClear(&r->altSel);
        memFreeAndClear(&r->secondSel);
        r->altCount = r->secondCount = 0;
    }
    return 0;
}

void deformRecEndDrag(Lattice* lat) {
    if (!lat) return;
    // Only the handle's state ends here. The record, its main selection and its draw list stay, so
    // the control point remains selected.
    lat->pickedHandle = kLatticeNoHandle;
    auto* r = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    if (!r) return;
    r->lastClicked = -1;
    memFreeAndClear(&r->altSel);
    memFreeAndClear(&r->secondSel);
    r->altCount = r->secondCount = 0;
}

int32_t deformPickLatticePoint(Lattice* lat, View* view, int32_t x, int32_t y, uint32_t flags, int16_t* i,
                               int16_t* j, int16_t* k) {
    void* cur = selGetCurrobj();
    if (!lat || !cur || !view || !view->eye || !view->driver) return 0;
    (void)meshRebuildFacesTree(cur);
    int32_t face = -1;
    float best = kFarCorner;
    void* hit = nullptr;
    (void)pickFaceTree(cur, view, x, y, flags, &face, &best, &hit);
    if (face < 0 || !hit) return 0;
    auto* p = static_cast<Polyhedron*>(hit);
    const DeformLink* l = deformFindLink(p, lat);
    if (!l || !l->local || face >= p->faceCount || !p->faces[face]) return 0;
    const int32_t point[2] = {x, y};
    float ray[6];
    Mx34 toZ, m;
    if (viewPickRay(view, view->window, point, ray, &toZ) < 0) return 0;
    // This brings vertices into the space of the pick ray, where the hit is the point at depth
    // `best` on the z axis. Distances from the hit to the corners can then be taken directly.
    mxCompose3f(&p->head.xform, &toZ, &m);
    const PolyFace* f = p->faces[face];
    const float at[3] = {0, 0, best};
    float nearest = kFarCorner;
    int64_t v = -1;
    for (int16_t c = 0; c < f->count; ++c) {
        const uint32_t w = f->corners[c].vertex;
        // The corner chosen needs a position for the distance and a lattice coordinate for the
        // answer, so both counts limit it.
        if (w >= p->vertexCount || w >= l->vertexCount) continue;
        float q[3];
        mxTransformPoint3f(p->vertices + 3 * size_t(w), q, &m);
        const float dist = mxDistanceToPoint3f(q, at);
        if (dist < nearest) {
            nearest = dist;
            v = w;
        }
    }
    if (v < 0) return 0;
    const Grid g(lat);
    const float* s = l->local + 3 * size_t(v);
    // The rest coordinates name the control point, however far the vertex has since moved. With
    // highest index 6, 0.6 gives 3.6, rounded to 4. Nothing is clamped here; the select functions
    // snap the indices and check their range.
    const float u = (lat->latticeFlags & kLatticeSurfacePatch) ? 0.5f : s[2];
    *i = int16_t(float(g.n[0]) * s[0] + 0.5f);
    *j = int16_t(float(g.n[1]) * s[1] + 0.5f);
    *k = int16_t(float(g.n[2]) * u + 0.5f);
    return 1;
}

uint16_t deformPickRecordHandle(DeformRecord* r, View* view, int32_t x, int32_t y, uint32_t, uint32_t* point) {
    if (!(svGet(kStateDeformOptions) & kOptSharpnessHandles)) return 0;
    auto* lat = r ? static_cast<Lattice*>(nodeGetParentRaw(r)) : nullptr;
    if (!lat || nodeGetClassId(lat) != kClassLattice || !lat->points || !r->drawList || !view || !view->eye ||
        !view->driver)
        return 0;
    PickRecord rec = {};
    pickSetObjectMatrix(&rec, view, lat);
    rec.cursor[0] = int16_t(x);
    rec.cursor[1] = int16_t(y);
    const int32_t* list = r->drawList;
    const uint32_t n = r->drawLength;
    auto valid = [lat](int32_t i) { return i >= 0 && uint32_t(i) < lat->pointCount; };
    // Points are tried before lines, so a click on a shared end yields the point. The -2
    // separators fail the index test and are passed over.
    for (uint32_t e = 0; e < r->secondPart && e < n && list[e] != -1; ++e) {
        if (!valid(list[e])) continue;
        rec.firstPoint = lat->points + 3 * size_t(list[e]);
        if (!pickPoint(&rec)) continue;
        *point = uint32_t(list[e]);
        // The centre is reported through `point` but carries the no-handle code, which tells it
        // from a sharpness handle.
        return *point == r->centrePoint ? kLatticeNoHandle : uint16_t(32);
    }
    int line = 0;
    for (uint32_t e = r->secondPart; e + 1 < n && list[e] != -1; ++e) {
        if (list[e] == -2) {
            ++line;
            continue;
        }
        const int32_t a = list[e], b = list[e + 1];
        if (!valid(a) || !valid(b)) continue;
        rec.firstPoint = lat->points + 3 * size_t(a);
        rec.secondPoint = lat->points + 3 * size_t(b);
        rec.newPolyline = 1;
        if (!pickSegment(&rec)) continue;
        *point = uint32_t(uint32_t(a) == r->centrePoint ? b : a);
        switch (r->planeMode) {
            case 0:
                // The run number is the axis: run 1 gives 0x80, the T line. A plane selection has
                // a single run, so there the plane mode names the axis instead.
                return uint16_t(kBothS << (line < 3 ? line : 2));
            case 1:
                return kBothS;
            case 2:
                return kBothT;
            default:
                return kBothU;
        }
    }
    return 0;
}
