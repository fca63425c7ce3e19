// Contour lists: loops, orientation, containment, nesting, the 2-D Boolean
// and the bridges to flat polyhedra.
#include "core/model/contour.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/vector.h"
#include "core/model/uvproj.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

// The largest distance from the plane z = 0, in world units, at which a vertex still counts as
// flat.
constexpr float kFlatTolerance = 0.0001f;
constexpr float kPi = 3.14159265359f;

// The point after p; the last point of an open chain is followed by first.
const ContourPoint* after(const ContourPoint* p, const ContourPoint* first) {
    return p->next ? p->next : first;
}

// Exact equality without a tolerance. It works for crossings because both twins get the very same
// coordinates.
bool samePlace(const ContourPoint* a, const ContourPoint* b) {
    return a->x == b->x && a->y == b->y;
}

// The zeroed memory matters: next and twin start out null, and index 0 means not yet visited in
// contourTraceLoop. Null without memory.
ContourPoint* newPoint(float x, float y) {
    auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
    if (p) p->x = x, p->y = y;
    return p;
}

// Side of X against the line through P and Q: 2 below zero, 0 on it (the
// value rounded to single precision), else 1.
int sideCode(double a, double b, double c, const ContourPoint* x) {
    const double v = a * x->x + b * x->y + c;
    if (v < 0) return 2;
    // A negative value has already left as 2, so only a tiny positive one rounds to 0 here: 1e-50
    // gives 0, while -1e-50 gives 2.
    if (static_cast<float>(v) == 0.0f) return 0;
    return 1;
}

struct Line {
    double a, b, c;
};

// The line as a*x + b*y + c = 0, with negative values to the left of the way from P to Q. For P
// (0,0) and Q (2,0) it is a = 0, b = -2, c = 0, and the point (1,1) gives -2.
Line lineThrough(const ContourPoint* p, const ContourPoint* q) {
    return Line{double(q->y) - p->y, double(p->x) - q->x,
                double(q->x) * p->y - double(q->y) * p->x};
}

// Whether the segments cross; the crossing point of their lines in x.
bool segmentsCross(const ContourPoint* p, const ContourPoint* q, const ContourPoint* r,
                   const ContourPoint* s, float* x) {
    const Line l1 = lineThrough(p, q);
    // The AND is not zero only when both ends lie strictly on the same side (1 & 1 or 2 & 2). An
    // end on the line has code 0, so a mere touch counts as a crossing.
    if (sideCode(l1.a, l1.b, l1.c, r) & sideCode(l1.a, l1.b, l1.c, s)) return false;
    const Line l2{double(s->y) - r->y, double(r->x) - s->x,
                  double(s->x) * r->y - double(r->x) * s->y};
    if (sideCode(l2.a, l2.b, l2.c, p) & sideCode(l2.a, l2.b, l2.c, q)) return false;
    const double d = l1.a * l2.b - l2.a * l1.b;
    // Parallel lines have no single crossing point, so edges that overlap along one line are not
    // reported here.
    if (d == 0) return false;
    if (x) {
        // Cramer's rule on both lines. For (0,0)-(2,0) and (1,-1)-(1,1), with b1 = -2, a2 = 2, c2
        // = -2 and the other coefficients 0, d is 4, x is 4 / 4 = 1 and y is 0.
        x[0] = static_cast<float>((l1.b * l2.c - l2.b * l1.c) / d);
        x[1] = static_cast<float>((l2.a * l1.c - l1.a * l2.c) / d);
    }
    return true;
}

// flag decides which way contourPickBranch turns at a crossing. failed is set when memory runs
// out; the loops test it and stop, and contourBoolean then gives up.
struct BoolRun {
    int flag;  // 0 union, 1 difference and intersection
    bool failed;
};

// The crossing of P->Q (second list) with R->S (first list) at x: P or a
// new point collected for the edge on one side, R or a new point put
// between R and S on the other, twinned.
void contourAddCrossing(ContourPoint* p, const ContourPoint* q, ContourPoint* r, ContourPoint* s,
                        const float* x, std::vector<ContourPoint*>* collected, BoolRun* run) {
    // A crossing at the end of either edge is left to the edge that starts there, so a corner on
    // the other contour is recorded once and not twice.
    if ((x[0] == q->x && x[1] == q->y) || (x[0] == s->x && x[1] == s->y)) return;
    ContourPoint* mine = p;
    if (x[0] != p->x || x[1] != p->y) {
        mine = newPoint(x[0], x[1]);
        if (!mine) {
            run->failed = true;
            return;
        }
        // Not linked into P->Q yet: that edge must stay whole while it is tested against the rest
        // of the first list. contourEdgeInsertSorted links the collected points afterwards.
        collected->push_back(mine);
    }
    ContourPoint* theirs = r;
    if (x[0] != r->x || x[1] != r->y) {
        theirs = newPoint(x[0], x[1]);
        // A new point for the other side is already in collected, so contourListIntersect frees
        // it.
        if (!theirs) {
            run->failed = true;
            return;
        }
        // On the first list the point is linked at once, so the later edges of the second list
        // meet R->S in two pieces.
        theirs->next = s;
        r->next = theirs;
    }
    // The twins tie the two loops together: at a point with a twin, contourTraceLoop may change
    // from one operand to the other.
    mine->twin = theirs;
    theirs->twin = mine;
}

void contourEdgeIntersect(ContourPoint* p, const ContourPoint* q, ContourPoint* r,
                          ContourPoint* s, std::vector<ContourPoint*>* collected, BoolRun* run) {
    float x[2];
    // Edges with the same start meet there even when they are parallel, a case that segmentsCross
    // would refuse.
    if (samePlace(r, p)) {
        x[0] = p->x, x[1] = p->y;
    } else if (!segmentsCross(p, q, r, s, x)) {
        return;
    }
    contourAddCrossing(p, q, r, s, x, collected, run);
}

// Links the new points into P->Q in their order along the edge.
void contourEdgeInsertSorted(ContourPoint* p, ContourPoint* q,
                             const std::vector<ContourPoint*>& collected) {
    const float dx = q->x - p->x, dy = q->y - p->y;
    // Sorting along the longer extent avoids comparing values that are all equal, as the x values
    // on a vertical edge are.
    const bool byX = std::fabs(dx) > std::fabs(dy);
    const bool ascending = byX ? dx > 0 : dy > 0;
    for (ContourPoint* x : collected) {
        const float own = byX ? x->x : x->y;
        ContourPoint* before = p;
        ContourPoint* t = p->next;
        while (t != q) {
            const float c = byX ? t->x : t->y;
            // Stops at the first point that is not nearer to P. On an edge from x = 10 to x = 0
            // with 3 already linked, 7 stops at 3 and goes before it, which gives 10, 7, 3, 0.
            if (ascending ? c >= own : c <= own) break;
            before = t;
            t = t->next;
        }
        x->next = t;
        before->next = x;
    }
}

void contourListIntersect(Contour* first, Contour* second, BoolRun* run) {
    std::vector<ContourPoint*> collected;
    for (Contour* b = second; b && !run->failed; b = b->next) {
        ContourPoint* p = b->first;
        do {
            ContourPoint* q = p->next;
            collected.clear();
            for (Contour* a = first; a && !run->failed; a = a->next) {
                ContourPoint* r = a->first;
                do {
                    // Read before the test, which may put a new point behind r. The walk then
                    // steps over that point for the present edge P->Q.
                    ContourPoint* s = r->next;
                    contourEdgeIntersect(p, q, r, s, &collected, run);
                    r = s;
                } while (r != a->first && !run->failed);
            }
            if (run->failed) {
                // These points are in no loop yet, so freeing the operands' lists would miss them.
                for (ContourPoint* x : collected) memFree(x);
                return;
            }
            contourEdgeInsertSorted(p, q, collected);
            p = q;
        } while (p != b->first);
    }
}

// f follows on the loop being walked, g on the other one. Flag 1 takes the branch further to the
// right and flag 0 the one further to the left. From (0,0) with f at (1,0) and g at (0,1) the
// cross product is 1, so flag 1 gives f and flag 0 gives g. Outlines run clockwise with their
// inside on the right, so right turns trace the common area and left turns the union's border.
ContourPoint* contourPickBranch(ContourPoint* c, ContourPoint* f, ContourPoint* g, int flag) {
    const double cross = (double(f->x) - c->x) * (double(g->y) - c->y) -
                         (double(g->x) - c->x) * (double(f->y) - c->y);
    const int choice = cross >= 0 ? flag : 1 - flag;
    return choice ? f : g;
}

// Marking the twin too keeps the same crossing from starting a second loop when the other list is
// searched.
void markVisited(ContourPoint* p) {
    p->index = 1;
    if (p->twin) p->twin->index = 1;
}

// The loop traced from start along the operands' edges; null when the walk
// does not come back to the start (or without memory).
Contour* contourTraceLoop(ContourPoint* start, int flag) {
    auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    if (!c) return nullptr;
    c->first = newPoint(start->x, start->y);
    if (!c->first) {
        memFree(c);
        return nullptr;
    }
    ContourPoint* tail = c->first;
    markVisited(start);
    ContourPoint* cur = start;
    for (;;) {
        ContourPoint* n =
            cur->twin ? contourPickBranch(cur, cur->next, cur->twin->next, flag) : cur->next;
        // Any visited point ends the walk; whether it closed properly is checked after the loop.
        if (n->index) {
            cur = n;
            break;
        }
        markVisited(n);
        ContourPoint* copy = newPoint(n->x, n->y);
        if (!copy) {
            contourListFree(c);
            return nullptr;
        }
        tail->next = copy;
        tail = copy;
        cur = n;
    }
    // Compared by place and not by pointer, because the walk may come back on the twin of the
    // start. Ending at any other point means no closed loop.
    if (!samePlace(cur, start)) {
        contourListFree(c);
        return nullptr;
    }
    tail->next = c->first;
    return c;
}

// Puts the contour in front, so a list built this way stands in reverse order. contourListAddFace
// counts on that.
void push(Contour** list, Contour* c) {
    c->next = *list;
    *list = c;
}

// The polyhedron reading: faces round a vertex along the adjacency chain.
int32_t polyhVertexFaceCount(const Polyhedron* p, int32_t face, int32_t corner) {
    const uint32_t v = p->faces[face]->corners[corner].vertex;
    uint32_t g = p->faces[face]->corners[corner].nextFace;
    int32_t count = 1;
    while (g != static_cast<uint32_t>(face) && g < static_cast<uint32_t>(p->faceCount) &&
           count <= p->faceCount) {
        const PolyFace* f = p->faces[g];
        int16_t m = -1;
        for (int16_t k = 0; k < f->count; ++k)
            if (f->corners[k].vertex == v) {
                m = k;
                break;
            }
        if (m < 0) break;
        ++count;
        g = f->corners[m].nextFace;
    }
    return count;
}

Contour* contoursFromPolyh(Polyhedron* p) {
    if (p->vertexCount == 0 || !p->vertices) return nullptr;
    std::vector<float> world(static_cast<size_t>(p->vertexCount) * 3);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        mxTransformPoint3f(p->vertices + 3 * i, &world[3 * i], &p->head.xform);
        // One vertex off the plane makes the whole polyhedron not flat. The test is on world
        // positions, so a flat sheet that is tilted or raised is refused as well.
        if (std::fabs(world[3 * i + 2]) > kFlatTolerance) return nullptr;
    }
    if (p->faceCount > 2) {
        if (polyhComputeAdjacency(p) < 0) return nullptr;
        std::vector<uint8_t> seen(p->vertexCount, 0);
        for (int32_t fi = 0; fi < p->faceCount; ++fi) {
            const PolyFace* f = p->faces[fi];
            for (int16_t k = 0; k < f->count; ++k) {
                const uint32_t v = f->corners[k].vertex;
                if (v >= p->vertexCount || seen[v]) continue;
                seen[v] = 1;
                // In a flat sheet of separate panels a vertex belongs to a front and a back face
                // at most. A third face means that panels share a corner or that the shape is
                // something else.
                if (polyhVertexFaceCount(p, fi, k) > 2) return nullptr;
            }
        }
    }
    Contour* list = nullptr;
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        PolyFace* f = p->faces[fi];
        if (f->count < 3) continue;
        faceChooseNormalCorners(p->vertices, f);
        float n[3];
        mxTriangleNormal3f(&world[3 * f->corners[f->normalCorners[0]].vertex],
                           &world[3 * f->corners[f->normalCorners[1]].vertex],
                           &world[3 * f->corners[f->normalCorners[2]].vertex], n);
        // Of a front and back pair only the face whose normal points down gives contours; taking
        // both would put every outline in twice, once each way round.
        if (n[2] >= 0) continue;
        if (contourListAddFace(&list, f, world.data()) < 0) {
            contourListFree(list);
            return nullptr;
        }
    }
    return list;
}

// Joins the lists of the subtree in walk order; false when a polyhedron
// gave none.
bool contoursFromTreeWalk(void* node, Contour** head, Contour*** tail) {
    // tail points to the next field of the last contour so far, so each list is appended without a
    // walk from the head. On false the contours joined so far stay in head, and contoursFromTree
    // frees them.
    if (nodeGetClassId(node) == kClassPolyhedron) {
        Contour* list = contoursFromPolyh(static_cast<Polyhedron*>(node));
        if (!list) return false;
        **tail = list;
        while (list->next) list = list->next;
        *tail = &list->next;
        return true;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (!contoursFromTreeWalk(c, head, tail)) return false;
    return true;
}

// Counts open and closed chains alike; the contour must have at least one point.
int32_t countPoints(const Contour* c) {
    int32_t n = 0;
    const ContourPoint* p = c->first;
    do {
        ++n;
        p = p->next;
    } while (p && p != c->first);
    return n;
}

// The corners of a face or hole from the loop's point numbers, backwards
// when reversed.
void faceCornersFromContour(FaceCorner* corners, const Contour* c, int32_t n, bool reversed) {
    // Here index holds the vertex number that contourListToPolyh gave the point, no longer the
    // visited mark.
    const ContourPoint* p = c->first;
    for (int32_t i = 0; i < n; ++i, p = p->next)
        corners[reversed ? n - 1 - i : i].vertex = static_cast<uint32_t>(p->index);
}

// The front face of an outline with its holes (the contours after it).
PolyFace* faceFromContour(const Contour* outline, const float* vertices) {
    const int32_t n = countPoints(outline);
    // Corner counts are 16-bit signed, so an outline of more than 32767 points cannot become a
    // face.
    if (n > 0x7FFF) return nullptr;
    PolyFace* f = faceNewEmpty(static_cast<int16_t>(n));
    if (!f) return nullptr;
    f->flags = kFacePaired;
    faceCornersFromContour(f->corners, outline, n, false);
    faceChooseNormalCorners(vertices, f);
    // Relies on the order made by contourListNest: the holeCount contours right after an outline
    // are its holes.
    const Contour* h = outline->next;
    for (int32_t i = 0; i < outline->holeCount; ++i, h = h->next) {
        const int32_t m = countPoints(h);
        PolyHole* hole = m <= 0x7FFF ? holeNewEmpty(static_cast<int16_t>(m)) : nullptr;
        if (!hole) {
            faceFree(&f);
            return nullptr;
        }
        faceCornersFromContour(hole->corners, h, m, false);
        // Once added, the hole is freed with the face. When adding fails it is still separate, so
        // both are freed.
        if (faceAddHole(f, hole) < 0) {
            holeFree(&hole);
            faceFree(&f);
            return nullptr;
        }
    }
    return f;
}

// The back face: the corners of the front face and of each hole reversed.
PolyFace* faceAddReversed(const PolyFace* front, const float* vertices) {
    PolyFace* f = faceNewEmpty(front->count);
    if (!f) return nullptr;
    f->flags = front->flags;
    // The reversed order turns the normal round: corners 4, 5, 6 become 6, 5, 4.
    for (int16_t i = 0; i < front->count; ++i)
        f->corners[i].vertex = front->corners[front->count - 1 - i].vertex;
    faceChooseNormalCorners(vertices, f);
    for (uint8_t h = 0; h < front->holeCount; ++h) {
        const PolyHole* src = front->holes[h];
        PolyHole* hole = holeNewEmpty(src->count);
        if (!hole) {
            faceFree(&f);
            return nullptr;
        }
        for (int16_t i = 0; i < src->count; ++i)
            hole->corners[i].vertex = src->corners[src->count - 1 - i].vertex;
        if (faceAddHole(f, hole) < 0) {
            holeFree(&hole);
            faceFree(&f);
            return nullptr;
        }
    }
    return f;
}

// Outlines and holes that stay: an outline inside no other region, a hole
// inside exactly one. The dropped ones are freed.
void contourListFilterNesting(std::vector<Contour*>* outlines, std::vector<Contour*>* holes) {
    // Tests the first point of c alone, which is enough as long as the contours do not cross one
    // another.
    auto containing = [](const std::vector<Contour*>& set, const Contour* c) {
        int32_t n = 0;
        const float xy[2] = {c->first->x, c->first->y};
        for (const Contour* o : set)
            if (o != c && contourContainsPoint(o, xy)) ++n;
        return n;
    };
    // holeCount serves here as scratch space for the nesting depth: regions around the contour
    // minus holes around it. All depths are worked out before keep frees any contour, because each
    // one depends on the whole set.
    for (Contour* c : *outlines) c->holeCount = containing(*outlines, c) - containing(*holes, c);
    for (Contour* c : *holes) c->holeCount = containing(*outlines, c) - containing(*holes, c);
    auto keep = [](std::vector<Contour*>* set, int32_t wanted) {
        size_t w = 0;
        for (Contour* c : *set) {
            if (c->holeCount == wanted) {
                c->holeCount = 0;
                (*set)[w++] = c;
            } else {
                // contourListFree frees a whole chain, so the contour is cut off first. The
                // contours that stay still have old next pointers until contourListNest links them
                // anew.
                c->next = nullptr;
                contourListFree(c);
            }
        }
        set->resize(w);
    };
    // An island in the hole of another outline has depth 1 - 1 = 0 and stays, while an outline
    // directly inside another has 1 and goes. A hole in an outline has 1 and stays; a hole inside
    // that hole has 0 and goes.
    keep(outlines, 0);
    keep(holes, 1);
}

}  // namespace

// Takes open and closed chains: it ends at a null next or on coming back to the first point. A
// null argument does nothing.
void contourPointsFree(ContourPoint* first) {
    ContourPoint* p = first;
    while (p) {
        ContourPoint* n = p->next;
        memFree(p);
        if (n == first) break;
        p = n;
    }
}

// Frees every contour linked after this one too, so a single contour must have its next cleared
// first.
void contourListFree(Contour* list) {
    while (list) {
        Contour* n = list->next;
        contourPointsFree(list->first);
        memFree(list);
        list = n;
    }
}

// Copies the coordinates only: twin, index, holeCount and the list link start at zero, so the copy
// carries no trace of the Boolean walk.
Contour* contourCopy(const Contour* c) {
    auto* out = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    if (!out) return nullptr;
    ContourPoint* tail = nullptr;
    const ContourPoint* p = c->first;
    do {
        ContourPoint* n = newPoint(p->x, p->y);
        if (!n) {
            contourListFree(out);
            return nullptr;
        }
        if (tail)
            tail->next = n;
        else
            out->first = n;
        tail = n;
        p = p->next;
    } while (p && p != c->first);
    // p is null only after an open chain, so the copy is closed exactly when the source is.
    if (p) tail->next = out->first;
    return out;
}

// Turns the links round in place. The contour then starts at what was its last point: A, B, C
// becomes C, B, A, so a first pointer read earlier no longer marks the start.
void contourReverse(Contour* c) {
    ContourPoint* first = c->first;
    ContourPoint* prev = nullptr;
    ContourPoint* cur = first;
    do {
        ContourPoint* n = cur->next;
        cur->next = prev;
        prev = cur;
        cur = n;
    } while (cur && cur != first);
    if (cur) first->next = prev;  // it was circular
    c->first = prev;
}

void contourListReverse(Contour* list) {
    for (; list; list = list->next) contourReverse(list);
}

// Leaves a loop that is already closed as it is, so it may be called again on the same list.
void contourCloseLoop(ContourPoint* first) {
    ContourPoint* p = first;
    while (p->next && p->next != first) p = p->next;
    p->next = first;
}

void contourListCloseLoops(Contour* list) {
    for (; list; list = list->next) contourCloseLoop(list->first);
}

namespace {
// The angle sums below decide on the float sum of the turns; for chains of
// up to kWindingChain steps that sum is the winding number times 2 pi
// within far less than pi (each of n float additions rounds by at most
// 2^-24 of a partial sum below n pi), so the count of crossings gives the
// same answer without an arc cosine a step.
constexpr int32_t kWindingChain = 2000;

// One step of the winding count around the origin, from vector u to
// vector v (a crossing of the positive x axis, as the segment u-v makes
// it). False when the angle from u to v is in doubt: a zero vector, or
// the two so nearly opposite (sine at most 1e-9) that the angle is about
// pi and its sign a matter of rounding; the angle sum decides then. Two
// vectors nearly the same way turn by about 0, whatever the sign: the
// segment meets the axis only when both point along it the same way, and
// then the sign of the cross product is exact (no cancellation).
bool windingStep(double ux, double uy, double vx, double vy, int32_t* w) {
    const double cross = ux * vy - uy * vx;
    const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    if (uu == 0 || vv == 0) return false;
    if (cross * cross <= 1e-18 * uu * vv && ux * vx + uy * vy < 0) return false;
    // The half-open tests count a vertex on the axis once. From (1,-1) to (1,1) the cross product
    // is 2 and the count rises by one. From (-1,1) to (-1,-1) it is 2 as well, but the way down
    // needs a negative one, so the crossing of the negative axis does not count.
    if (uy <= 0) {
        if (vy > 0 && cross > 0) ++*w;
    } else if (vy <= 0 && cross < 0) {
        --*w;
    }
    return true;
}

// The turning number of the contour's walk (counter-clockwise positive),
// or false when the angle sum must decide.
bool turningNumber(const Contour* c, int32_t* out) {
    // Counts how often the edge vectors themselves go round the origin. For the square (0,0),
    // (1,0), (1,1), (0,1) only the turn from (1,0) to (0,1) counts, which gives 1. A repeated
    // point makes a zero edge and leaves the decision to the angle sum.
    const ContourPoint* first = c->first;
    const ContourPoint* prev = first;
    const ContourPoint* cur = after(first, first);
    int32_t w = 0, steps = 0;
    for (;;) {
        const ContourPoint* n = after(cur, first);
        if (++steps > kWindingChain ||
            !windingStep(double(cur->x) - prev->x, double(cur->y) - prev->y,
                         double(n->x) - cur->x, double(n->y) - cur->y, &w))
            return false;
        if (cur == first) break;
        prev = cur;
        cur = n;
    }
    *out = w;
    return true;
}

// The winding number of the contour around xy, or false when the angle
// sum must decide.
bool windingAround(const Contour* c, const float* xy, int32_t* out) {
    // Looks at the corners as vectors from xy. A point on a corner gives a zero vector and a point
    // on an edge gives opposite vectors; both are left to the angle sum.
    const ContourPoint* first = c->first;
    const ContourPoint* a = first;
    int32_t w = 0, steps = 0;
    do {
        const ContourPoint* b = after(a, first);
        if (++steps > kWindingChain ||
            !windingStep(double(a->x) - xy[0], double(a->y) - xy[1], double(b->x) - xy[0],
                         double(b->y) - xy[1], &w))
            return false;
        a = b;
    } while (a != first);
    *out = w;
    return true;
}
}  // namespace

int16_t contourIsCounterClockwise(const Contour* c) {
    // A walk that turns as often one way as the other has an angle sum of
    // rounding noise: the sum itself decides it, as it does any doubt.
    int32_t turns = 0;
    if (turningNumber(c, &turns) && turns != 0) return turns > 0 ? 1 : 0;
    const ContourPoint* first = c->first;
    const ContourPoint* prev = first;
    const ContourPoint* cur = after(first, first);
    float sum = 0;
    for (;;) {
        const ContourPoint* n = after(cur, first);
        const float a[2] = {prev->x, prev->y}, b[2] = {cur->x, cur->y}, d[2] = {n->x, n->y};
        sum += mxTurnAngle2f(a, b, d);
        if (cur == first) break;
        prev = cur;
        cur = n;
    }
    // This sum has the opposite sign to turningNumber: negative means counter-clockwise.
    return sum < 0 ? 1 : 0;
}

void contourMakeClockwise(Contour* c) {
    if (contourIsCounterClockwise(c)) contourReverse(c);
}

int16_t contourContainsPoint(const Contour* c, const float* xy) {
    int32_t winding = 0;
    // Any winding other than zero is inside, so the direction of the contour does not matter.
    if (windingAround(c, xy, &winding)) return winding != 0 ? 1 : 0;
    const ContourPoint* first = c->first;
    const ContourPoint* a = first;
    float sum = 0;
    do {
        const ContourPoint* b = after(a, first);
        const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
        sum += mxSignedAngle2f(xy, pa, xy, pb);
        a = b;
    } while (a != first);
    // The sum is near 0 outside and near 2 pi or -2 pi inside, so pi lies halfway between the two.
    return std::fabs(sum) > kPi ? 1 : 0;
}

// A clockwise contour round the point adds one and a counter-clockwise one takes one away. start
// adds a region that covers everything, which suits a list reversed for a difference: inside its
// outline the count is 1 - 1 = 0, outside it is 1.
int16_t contourListCoversPoint(const Contour* list, const float* xy, int16_t start) {
    int32_t count = start ? 1 : 0;
    for (; list; list = list->next)
        if (contourContainsPoint(list, xy)) count += contourIsCounterClockwise(list) ? -1 : 1;
    return count > 0 ? 1 : 0;
}

void contourListOrient(Contour* list) {
    for (Contour* c = list; c; c = c->next) {
        const float xy[2] = {c->first->x, c->first->y};
        int32_t depth = 0;
        for (const Contour* o = list; o; o = o->next)
            if (o != c && contourContainsPoint(o, xy)) ++depth;
        // An even depth makes an outline, turned clockwise, and an odd one a hole, turned
        // counter-clockwise. Reversing contours on the way does not disturb later depths, because
        // contourContainsPoint ignores direction.
        if (depth % 2 == 0)
            contourMakeClockwise(c);
        else if (!contourIsCounterClockwise(c))
            contourReverse(c);
    }
}

// Sorts the list into outlines, each followed by its holeCount holes, and returns the number of
// outlines. Direction alone tells the two kinds apart, so the contours must be oriented
// beforehand. Contours that do not fit the nesting are freed.
int32_t contourListNest(Contour** head) {
    std::vector<Contour*> outlines, holes;
    for (Contour* c = *head; c; c = c->next) {
        c->holeCount = 0;
        (contourIsCounterClockwise(c) ? holes : outlines).push_back(c);
    }
    *head = nullptr;
    contourListFilterNesting(&outlines, &holes);
    for (Contour* o : outlines) o->next = nullptr;
    for (Contour* h : holes) {
        const float xy[2] = {h->first->x, h->first->y};
        Contour* home = nullptr;
        for (Contour* o : outlines) {
            if (!contourContainsPoint(o, xy)) continue;
            const float oxy[2] = {o->first->x, o->first->y};
            // Picks the innermost outline: a candidate that starts inside the present home
            // replaces it. A hole in an island that itself lies in a larger outline therefore goes
            // to the island.
            if (!home || contourContainsPoint(home, oxy)) home = o;
        }
        if (!home) {
            h->next = nullptr;
            contourListFree(h);
            continue;
        }
        h->next = home->next;
        home->next = h;
        home->holeCount++;
    }
    // Chain the outlines, each with its holes, in their order.
    Contour** tail = head;
    for (Contour* o : outlines) {
        *tail = o;
        Contour* last = o;
        // Steps over the holes linked behind this outline, so that the next outline is attached
        // after the last of them.
        for (int32_t i = 0; i < o->holeCount; ++i) last = last->next;
        tail = &last->next;
    }
    *tail = nullptr;
    return static_cast<int32_t>(outlines.size());
}

int32_t contourListAddFace(Contour** head, const PolyFace* face, const float* vertices) {
    // Runs from the last hole down to 0, the outline. As push puts each contour in front, the list
    // ends up with the outline first and its holes after it in their order.
    for (int32_t h = face->holeCount; h >= 0; --h) {
        const FaceCorner* corners = h > 0 ? face->holes[h - 1]->corners : face->corners;
        const int32_t n = h > 0 ? face->holes[h - 1]->count : face->count;
        if (n <= 0) continue;
        auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
        if (!c) return -2;
        ContourPoint* tail = nullptr;
        for (int32_t i = 0; i < n; ++i) {
            const float* v = vertices + 3 * corners[i].vertex;
            ContourPoint* p = newPoint(v[0], v[1]);
            if (!p) {
                if (!c->first) {
                    memFree(c);
                    return -2;
                }
                // The unfinished chain goes onto the list, still open, so that the caller frees it
                // with the rest.
                push(head, c);
                return -2;
            }
            if (tail)
                tail->next = p;
            else
                c->first = p;
            tail = p;
        }
        tail->next = c->first;
        push(head, c);
    }
    return 0;
}

Contour* contoursFromTree(void* node) {
    if (!node) return nullptr;
    Contour* head = nullptr;
    Contour** tail = &head;
    if (!contoursFromTreeWalk(node, &head, &tail)) {
        contourListFree(head);
        return nullptr;
    }
    return head;
}

// Takes over the list whatever happens: *head is null afterwards on success, on failure and when
// no outline is left. In that last case the result is 0 with a null out, so a caller must test the
// pointer as well.
int32_t contourListToPolyh(Polyhedron** out, Contour** head, const float* centre,
                           MaterialNode* material) {
    *out = nullptr;
    contourListCloseLoops(*head);
    const int32_t outlines = contourListNest(head);
    Contour* list = *head;
    if (outlines == 0) {
        contourListFree(list);
        *head = nullptr;
        return 0;
    }
    Polyhedron* p = nullptr;
    auto fail = [&]() {
        contourListFree(list);
        *head = nullptr;
        if (p) (void)nodeDeleteTree(p);
        return -1;
    };
    if (polyhCreate(&p) < 0) {
        p = nullptr;
        return fail();
    }
    int32_t points = 0, contours = 0;
    float fsx = 0, fsy = 0;
    for (Contour* c = list; c; c = c->next, ++contours) {
        ContourPoint* q = c->first;
        do {
            // Numbers the points through all contours; this number is the vertex index that the
            // strips and the faces use below.
            q->index = points++;
            fsx += q->x;
            fsy += q->y;
            q = q->next;
        } while (q != c->first);
    }
    // The mean of all points, those of the holes included; a given centre replaces it.
    float cx = fsx / static_cast<float>(points), cy = fsy / static_cast<float>(points);
    if (centre) cx = centre[0], cy = centre[1];
    p->vertices = static_cast<float*>(memCalloc(static_cast<size_t>(points) * 3 * sizeof(float)));
    // Each contour needs its points, the first one again to close the strip, and an end mark. A
    // single triangle gives 0 1 2 0 -1, which is 3 + 2 entries.
    p->edgeStrips = static_cast<int32_t*>(
        memAlloc(static_cast<size_t>(points + 2 * contours) * sizeof(int32_t)));
    p->faces =
        static_cast<PolyFace**>(memCalloc(static_cast<size_t>(outlines) * 2 * sizeof(PolyFace*)));
    if (!p->vertices || !p->edgeStrips || !p->faces) return fail();
    p->vertexCount = static_cast<uint32_t>(points);
    p->edgeStripLength = static_cast<uint32_t>(points + 2 * contours);
    int32_t at = 0;
    for (Contour* c = list; c; c = c->next) {
        ContourPoint* q = c->first;
        do {
            float* v = p->vertices + 3 * q->index;
            v[0] = q->x - cx;
            v[1] = q->y - cy;
            p->edgeStrips[at++] = q->index;
            q = q->next;
        } while (q != c->first);
        p->edgeStrips[at++] = c->first->index;
        p->edgeStrips[at++] = -2;
    }
    // The last separator becomes the end of the whole list: two triangles give 0 1 2 0 -2 3 4 5 3
    // -1.
    p->edgeStrips[at - 1] = -1;
    p->head.axes[0] = cx;
    p->head.axes[1] = cy;
    p->head.axes[2] = 0;
    // The centre taken off the vertices goes into the translation, so the shape keeps its place.
    p->head.xform.m[3] = cx;
    p->head.xform.m[7] = cy;
    p->head.xform.m[11] = 0;
    for (Contour* c = list; c;) {
        PolyFace* front = faceFromContour(c, p->vertices);
        if (!front) return fail();
        // Stored at once, so that fail() deletes the face together with p when a later step goes
        // wrong.
        p->faces[p->faceCount++] = front;
        PolyFace* back = faceAddReversed(front, p->vertices);
        if (!back) return fail();
        p->faces[p->faceCount++] = back;
        // The holes are already part of the two faces, so the walk goes on with the next outline.
        Contour* n = c->next;
        for (int32_t i = 0; i < c->holeCount; ++i) n = n->next;
        c = n;
    }
    MaterialNode* own = material ? nullptr : matNewFromEditor();
    if (!material && !own) return fail();
    (void)polyhSetSingleMaterial(p, material ? material : own);
    if (own) matDelete(own);
    contourListFree(list);
    *head = nullptr;
    uvprojApplyDefault(p);
    *out = p;
    return 0;
}

// Splits both operands at their crossings, traces the crossed contours into new loops and copies
// the others when they lie on the wanted side. Both inputs are used up, on failure too; on success
// *first holds the result, which may be null, and *second is null.
int32_t contourBoolean(Contour** first, int16_t op, Contour** second) {
    Contour* result = nullptr;
    auto fail = [&]() {
        contourListFree(result);
        contourListFree(*first);
        contourListFree(*second);
        *first = nullptr;
        *second = nullptr;
        return -1;
    };
    if (op != kContourUnion && op != kContourDifference && op != kContourIntersection)
        return fail();
    contourListCloseLoops(*first);
    contourListCloseLoops(*second);
    // A difference is worked out as the intersection with the outside of the second operand.
    // Reversing its contours turns outlines into holes, which is why both operations share flag 1.
    if (op == kContourDifference) contourListReverse(*second);
    BoolRun run{op == kContourUnion ? 0 : 1, false};
    contourListIntersect(*first, *second, &run);
    if (run.failed) return fail();
    for (int pass = 0; pass < 2; ++pass) {
        Contour* list = pass == 0 ? *second : *first;
        if (pass == 1 && !*first) break;
        for (Contour* c = list; c; c = c->next) {
            bool crossed = false;
            ContourPoint* q = c->first;
            do {
                if (q->twin) {
                    crossed = true;
                    // One loop can pass through several crossings and marks each of them, so only
                    // a crossing that no loop has reached starts a new one.
                    if (!q->index) {
                        Contour* loop = contourTraceLoop(q, run.flag);
                        if (!loop) return fail();
                        push(&result, loop);
                    }
                }
                q = q->next;
            } while (q != c->first);
            if (crossed) continue;
            const float xy[2] = {c->first->x, c->first->y};
            // A contour without crossings lies wholly inside or wholly outside, so its first point
            // decides. Taking a square 4..6 from a square 0..10, the reversed small one lies
            // inside the first and is kept as a hole; the large one lies outside the second,
            // counts as covered through start = 1, and is kept too.
            const int16_t covered =
                pass == 0 ? contourListCoversPoint(*first, xy, 0)
                          : contourListCoversPoint(*second, xy, op == kContourDifference ? 1 : 0);
            const bool keep = op == kContourUnion ? !covered : covered != 0;
            if (!keep) continue;
            // Copied because the operands' own lists are freed below.
            Contour* copy = contourCopy(c);
            if (!copy) return fail();
            push(&result, copy);
        }
    }
    contourListFree(*first);
    contourListFree(*second);
    *first = result;
    *second = nullptr;
    return 0;
}

int16_t contourChainCrosses(const ContourPoint* start, const ContourPoint* stop,
                            const ContourPoint* p, const ContourPoint* q) {
    if (start == stop) return 0;
    for (const ContourPoint* e = start; e && e->next;) {
        const ContourPoint* n = e->next;
        // Edges that share an end with the segment always touch it there, so they are left out.
        // They are known by pointer, so p and q must be points of the chain itself and not copies.
        const bool shared = e == p || e == q || n == p || n == q;
        if (!shared && segmentsCross(p, q, e, n, nullptr)) return 1;
        // Ends after the edge that reaches stop or, in a closed loop, after coming back to start;
        // an open chain ends by its null next.
        if (n == stop || n == start) break;
        e = n;
    }
    return 0;
}
