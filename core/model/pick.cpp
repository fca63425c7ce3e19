// The two primitive tests and the picks of objects, vertices and faces;
// see pick.h. Face picks are ray tests: every vertex of a candidate goes
// through the object's transform and the ray matrix (origin at 0, ray on
// +Z), and a face is hit when its outline and holes cross the +X half of
// the plane y = 0 an odd number of times.
#include "core/model/pick.h"

#include <cstdlib>

#include "core/base/err.h"
#include "core/base/list.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/view/nodedraw.h"
#include "core/base/scratch.h"
#include "core/base/vector.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"

namespace {
// Pixels to either side. The point test uses it as a half-width, and the segment test also uses it
// as the extent up to which a segment counts as flat on an axis.
constexpr int32_t kTolerance = 4;

bool parallelEye(const View* v) {
    return v->eye && (v->eye->eyeFlags & kEyeParallel);
}

// The point through the record's matrix into eye space and onto the screen.
void project(const PickRecord* r, const float* p, float* eye, int32_t* screen) {
    mxTransformPoint3f(p, eye, &r->matrix);
    const DriverInstance* d = r->view->driver;
    float sx, sy;
    // A parallel eye ignores depth; otherwise x and y are divided by eye[2]. With halfWidth and
    // centreX both 400 and an eye point of (1, 0, 4), sx is 800 in the parallel case and 500 in
    // the other.
    if (parallelEye(r->view)) {
        sx = d->halfWidth * eye[0] + d->centreX;
        sy = d->halfHeight * eye[1] + d->centreY;
    } else {
        sx = d->halfWidth * eye[0] / eye[2] + d->centreX;
        sy = d->halfHeight * eye[1] / eye[2] + d->centreY;
    }
    screen[0] = screenToInt(sx);
    screen[1] = screenToInt(sy);
}

bool within(int32_t d) {
    const int16_t s = static_cast<int16_t>(d);
    return s >= -kTolerance && s <= kTolerance;
}

// The first end of a segment: projected afresh, or the previous second end.
void firstEnd(PickRecord* r) {
    // The flag must be set for the first segment of a polyline and is cleared here. Later calls
    // reuse the stored second end, so firstPoint must then be the previous secondPoint;
    // pickSegment still reads it for the hit point.
    if (r->newPolyline) {
        project(r, r->firstPoint, r->firstEye, r->firstScreen);
        r->newPolyline = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) r->firstEye[i] = r->secondEye[i];
    r->firstScreen[0] = r->secondScreen[0];
    r->firstScreen[1] = r->secondScreen[1];
}

// The segment parameter under the cursor, or a negative value for a miss.
float segmentParameter(const PickRecord* r) {
    const float ax = float(r->cursor[0]) - float(r->firstScreen[0]);
    const float ay = float(r->cursor[1]) - float(r->firstScreen[1]);
    const float dx = float(r->secondScreen[0]) - float(r->firstScreen[0]);
    const float dy = float(r->secondScreen[1]) - float(r->firstScreen[1]);
    const float tol = float(kTolerance);
    const bool narrowX = std::abs(dx) <= tol, narrowY = std::abs(dy) <= tol;
    float t = 0;
    // An extent of 4 pixels or less would give a useless or undefined quotient, so that axis only
    // checks closeness to the first end and leaves the fraction to the other axis.
    if (narrowX) {
        if (std::abs(ax) > tol) return -1;
    } else {
        t = ax / dx;
        if (!(t >= 0 && t <= 1)) return -1;
    }
    if (narrowY) {
        if (std::abs(ay) > tol) return -1;
        return t;  // both narrow: the first end
    }
    const float u = ay / dy;
    if (!(u >= 0 && u <= 1)) return -1;
    if (narrowX) return u;
    // Both extents exceed 4 here, so neither division can be by zero. Dividing the tolerance by
    // the shorter extent limits the cursor's offset along that axis to 4 pixels, while the
    // returned fraction comes from the longer axis, where one pixel changes it least.
    if (std::abs(dy) <= std::abs(dx)) return std::abs(t - u) <= tol / std::abs(dy) ? t : -1;
    return std::abs(t - u) <= tol / std::abs(dx) ? u : -1;
}

bool holds(const PickRect* r, int32_t x, int32_t y) {
    return x >= r->left && x <= r->right && y >= r->top && y <= r->bottom;
}

// Rectangles of this view's lists, or of no list, must hold the point.
bool rectsAdmit(void* node, View* view, int32_t x, int32_t y) {
    for (void* a = nodeFindChild(node, kClassPickRect); a; a = nodeNextOfClass(a, kClassPickRect)) {
        PickRect* r = static_cast<PickRect*>(a);
        ListHeader* list = slistLastLink(&r->viewLink);
        if (list && list != &view->pickLists[0] && list != &view->pickLists[1] &&
            list != &view->pickLists[2])
            continue;  // another view's drawing
        // One applicable rectangle that misses the point refuses the node; a node without
        // rectangles is admitted.
        if (!holds(r, x, y)) return false;
    }
    return true;
}

// Crossings of the +X half of y = 0 by the loop's edges, walked from the
// last corner; *last becomes the last corner visited.
int32_t crossings(const float* v, uint32_t n, const FaceCorner* c, int16_t count,
                  const float** last, bool* bad) {
    if (count <= 0) return 0;
    int32_t hits = 0;
    uint32_t ia = c[count - 1].vertex;
    for (int16_t k = 0; k < count; ++k) {
        const uint32_t ib = c[k].vertex;
        if (ia >= n || ib >= n) {
            *bad = true;
            return 0;
        }
        const float* a = v + 3 * ia;
        const float* b = v + 3 * ib;
        const float ya = -a[1], yb = -b[1];
        // A corner exactly on y = 0 is grouped with those below it, so an outline passing through
        // it is counted once: heights 1, 0, -1 give a crossing on the first edge and none on the
        // second. Differing signs also keep ya - yb from being zero.
        if ((ya < 0) != (yb < 0)) {
            const float x = a[0] + (b[0] - a[0]) * (ya / (ya - yb));
            if (x > 0) ++hits;
        }
        *last = b;
        ia = ib;
    }
    return hits;
}

// The normal comes from the three corners the face names in normalCorners, false when an index is
// out of range. The 1, 0, 2 order sets the sign that the facing test in pickFaceInObject depends
// on.
bool normalOf(const float* v, uint32_t n, const PolyFace* f, float* out) {
    const uint8_t* nc = f->normalCorners;
    for (int i = 0; i < 3; ++i)
        if (nc[i] >= f->count || f->corners[nc[i]].vertex >= n) return false;
    mxTriangleNormal3f(v + 3 * f->corners[nc[1]].vertex, v + 3 * f->corners[nc[0]].vertex,
                       v + 3 * f->corners[nc[2]].vertex, out);
    return true;
}
}  // namespace

uint16_t pickPoint(PickRecord* rec) {
    project(rec, rec->firstPoint, rec->firstEye, rec->firstScreen);
    return within(rec->cursor[0] - rec->firstScreen[0]) &&
                   within(rec->cursor[1] - rec->firstScreen[1])
               ? 1
               : 0;
}

uint16_t pickSegment(PickRecord* rec) {
    firstEnd(rec);
    project(rec, rec->secondPoint, rec->secondEye, rec->secondScreen);
    const float t = segmentParameter(rec);
    // A miss leaves hitPoint as it was, but the second end is already stored, so the next segment
    // of the polyline can still start from it.
    if (t < 0) return 0;
    for (int i = 0; i < 3; ++i)
        rec->hitPoint[i] = rec->firstPoint[i] + (rec->secondPoint[i] - rec->firstPoint[i]) * t;
    return 1;
}

void pickSetObjectMatrix(PickRecord* rec, View* view, void* object) {
    rec->view = view;
    // An object without a transform aspect is treated like null: its points are taken as world
    // points. The view must have an eye, since both branches read it.
    const Mx34* xf =
        object ? static_cast<const Mx34*>(nodeGetAspect(object, kAspectXform)) : nullptr;
    if (xf)
        mxCompose3f(xf, &view->eye->projection, &rec->matrix);
    else
        rec->matrix = view->eye->projection;
}

int32_t pickObjectVertex(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t,
                         uint32_t* vertex) {
    PickRecord rec = {};
    pickSetObjectMatrix(&rec, view, p);
    rec.cursor[0] = static_cast<int16_t>(x);
    rec.cursor[1] = static_cast<int16_t>(y);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        rec.firstPoint = p->vertices + 3 * v;
        // The lowest index wins even if another vertex in the square is nearer to the eye or the
        // cursor.
        if (pickPoint(&rec)) {
            *vertex = v;
            return 0;
        }
    }
    return -1;
}

int32_t pickVertex(void* tree, View* view, int32_t x, int32_t y, uint32_t flags, uint32_t* vertex,
                   void** object) {
    int32_t face = -1;
    // Only corners of the face under the cursor are candidates, so a cursor just outside the
    // silhouette finds nothing even within 4 pixels of a corner. When a face is hit but no corner
    // is, *object stays set although the result is -1.
    if (pickFace(tree, view, x, y, flags, &face, object) < 0) return -1;
    Polyhedron* p = static_cast<Polyhedron*>(*object);
    if (face >= p->faceCount) return -1;
    const PolyFace* f = p->faces[face];
    PickRecord rec = {};
    pickSetObjectMatrix(&rec, view, p);
    rec.cursor[0] = static_cast<int16_t>(x);
    rec.cursor[1] = static_cast<int16_t>(y);
    auto test = [&](const FaceCorner* c, int16_t count) {
        for (int16_t k = 0; k < count; ++k) {
            if (c[k].vertex >= p->vertexCount) continue;
            rec.firstPoint = p->vertices + 3 * c[k].vertex;
            if (pickPoint(&rec)) {
                *vertex = c[k].vertex;
                return true;
            }
        }
        return false;
    };
    if (test(f->corners, f->count)) return 0;
    for (uint8_t h = 0; h < f->holeCount; ++h)
        if (test(f->holes[h]->corners, f->holes[h]->count)) return 0;
    return -1;
}

int32_t pickFace(void* tree, View* view, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                 void** object) {
    *face = -1;
    *object = nullptr;
    if (!tree || !view || !view->eye || !view->driver) return -1;
    (void)meshRebuildFacesTree(tree);
    // Starting at the far limit lets the single test d < best both cap the distance and keep the
    // nearest face.
    float best = kPickFarDistance;
    (void)pickFaceTree(tree, view, x, y, flags, face, &best, object);
    // The face index alone decides the result, so an object that could not be tested simply adds
    // no candidate.
    return *face >= 0 ? 0 : -1;
}

int32_t pickFaceTree(void* node, View* view, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                     float* best, void** object) {
    for (void* c = nodeFirstChild(node); c && !nodeIsAttribute(c); c = nodeNextSubobject(c))
        (void)pickFaceTree(c, view, x, y, flags, face, best, object);
    if (!polyhIsMesh(node)) return 0;
    // This comes after the recursion, so a hidden node loses its own faces while its children can
    // still be picked.
    if (nodeHeader(node)->flags & (kNodeHidden | kNodeClassFlag40)) return 0;
    if (!rectsAdmit(node, view, x, y)) return 0;
    const int32_t point[2] = {x, y};
    float ray[6];
    Mx34 toZ;
    if (viewPickRay(view, view->window, point, ray, &toZ) < 0) return 0;
    (void)pickFaceInObject(node, &toZ, face, best, object);
    return 0;
}

int32_t pickFaceInObject(void* object, const Mx34* ray, int32_t* face, float* best,
                         void** bestObject) {
    Polyhedron* p = static_cast<Polyhedron*>(object);
    const uint32_t n = p->vertexCount;
    if (n == 0 || !p->vertices || p->faceCount <= 0) return 0;
    float* v = static_cast<float*>(scratchAlloc(size_t(n) * 3 * sizeof(float)));
    if (!v) return errNoMemory;
    Mx34 m;
    mxCompose3f(&p->head.xform, ray, &m);
    // Each vertex is transformed once up front, because faces share corners. Every path after this
    // point must reach the scratchFree at the end.
    for (uint32_t i = 0; i < n; ++i) mxTransformPoint3f(p->vertices + 3 * i, v + 3 * i, &m);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        if (!f) continue;
        float nrm[3];
        bool haveNormal = false;
        // Paired faces are dropped early when they point away from the ray; other faces are hit
        // from both sides and get their normal only after the parity test passes.
        if (f->flags & kFacePaired) {
            if (!normalOf(v, n, f, nrm) || nrm[2] >= 0) continue;  // faces away
            haveNormal = true;
        }
        const float* last = nullptr;
        bool bad = false;
        int32_t hits = crossings(v, n, f->corners, f->count, &last, &bad);
        for (uint8_t h = 0; h < f->holeCount && !bad; ++h)
            hits += crossings(v, n, f->holes[h]->corners, f->holes[h]->count, &last, &bad);
        // Outline and holes share one count: a ray through a hole crosses each once on the +X
        // side, giving 2, which is even and a miss.
        if (bad || !(hits & 1) || !last) continue;
        if (!haveNormal && !normalOf(v, n, f, nrm)) continue;
        // Depth where the ray, the Z axis, meets the plane through last with this normal. With
        // last (0, 1, 10) and normal (0, -3, -4) it is -43 / -4 = 10.75. The strict comparison
        // below keeps the earlier face on a tie.
        const float d = mxDProdVec3f(last, nrm) / nrm[2];
        if (d < *best) {
            *best = d;
            *face = i;
            *bestObject = object;
        }
    }
    scratchFree(v);
    return 0;
}
