// Contour lists: orientation and containment, the 2-D Boolean's edge
// cases, nesting, and the round trip through flat polyhedra.
#include "core/model/contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/base/node.h"
#include "core/scene/poly/polyh.h"

namespace {

using Loop = std::vector<std::pair<float, float>>;

// An open contour keeps the null that memCalloc left in the last point. A closed one needs at
// least one point, since tail is followed to make the ring.
Contour* makeContour(const Loop& pts, bool closed = true) {
    auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    ContourPoint* tail = nullptr;
    for (auto [x, y] : pts) {
        auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        p->x = x, p->y = y;
        (tail ? tail->next : c->first) = p;
        tail = p;
    }
    if (closed) tail->next = c->first;
    return c;
}

Contour* makeList(const std::vector<Loop>& loops) {
    Contour* head = nullptr;
    Contour** tail = &head;
    for (const Loop& l : loops) {
        *tail = makeContour(l);
        // The tail moves to the next field of the new contour. That field is null from memCalloc,
        // so the list is properly ended at each step.
        tail = &(*tail)->next;
    }
    return head;
}

// Stops at a null as well as at the first point, so it reads open and closed contours alike. The
// contour must have a first point.
Loop points(const Contour* c) {
    Loop out;
    const ContourPoint* p = c->first;
    do {
        out.emplace_back(p->x, p->y);
        p = p->next;
    } while (p && p != c->first);
    return out;
}

std::vector<Loop> loops(const Contour* list) {
    std::vector<Loop> out;
    for (; list; list = list->next) out.push_back(points(list));
    return out;
}

// Shoelace area, positive for counter-clockwise loops.
double area(const Loop& l) {
    double a = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const auto& p = l[i];
        const auto& q = l[(i + 1) % l.size()];
        // The factors are widened to double before they are multiplied, so the products of the
        // float corners are exact. The modulo above supplies the closing edge.
        a += double(p.first) * q.second - double(q.first) * p.second;
    }
    return a / 2;
}

// The net area of a whole list: a clockwise square of side 4 with a counter-clockwise one of side
// 1 gives 16 - 1 = 15.
double listArea(const Contour* list) {
    double a = 0;
    for (const Loop& l : loops(list)) a -= area(l);  // outlines clockwise count positive
    return a;
}

Loop square(float x, float y, float s) {  // clockwise seen from +z
    return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
}

Loop reversed(Loop l) {
    return Loop(l.rbegin(), l.rend());
}

}  // namespace

TEST(Contour, OrientationAndContainment) {
    Contour* cw = makeContour(square(0, 0, 2));
    Contour* ccw = makeContour(reversed(square(0, 0, 2)));
    // The same loop without its closing link. Orientation and containment must treat it as if the
    // edge from the last point back to the first were there.
    Contour* open = makeContour(reversed(square(0, 0, 2)), false);
    Contour* one = makeContour({{1, 1}});
    EXPECT_EQ(contourIsCounterClockwise(cw), 0);
    EXPECT_EQ(contourIsCounterClockwise(ccw), 1);
    EXPECT_EQ(contourIsCounterClockwise(open), 1);
    const float in[2] = {1, 1}, out[2] = {3, 1}, corner[2] = {0, 0};
    for (Contour* c : {cw, ccw, open}) {
        EXPECT_EQ(contourContainsPoint(c, in), 1);
        EXPECT_EQ(contourContainsPoint(c, out), 0);
    }
    // The point asked about is the contour's single point, and it still does not count as
    // contained.
    EXPECT_EQ(contourContainsPoint(one, in), 0);
    // A corner of the loop is answered as outside, unlike the point in the middle.
    EXPECT_EQ(contourContainsPoint(cw, corner), 0);
    // Turns the loop around in place; ccw is clockwise from here on in spite of its name.
    contourMakeClockwise(ccw);
    EXPECT_EQ(contourIsCounterClockwise(ccw), 0);
    // The covering count: a clockwise loop covers, a counter-clockwise one uncovers.
    EXPECT_EQ(contourListCoversPoint(cw, in, 0), 1);
    EXPECT_EQ(contourListCoversPoint(open, in, 0), 0);
    // The last argument is the cover to start from. Starting at 1, the counter-clockwise loop
    // takes the cover off a point it contains, and the next line shows that a point outside keeps
    // it.
    EXPECT_EQ(contourListCoversPoint(open, in, 1), 0);
    EXPECT_EQ(contourListCoversPoint(open, out, 1), 1);
    // The contours were never linked to each other, so each is a list of its own to free.
    for (Contour* c : {cw, ccw, open, one}) contourListFree(c);
}

namespace {
// The answers by the turn angles themselves (their float sum, one arc
// cosine a point), as the contour layer has always given them.
int16_t ccwByAngles(const Contour* c) {
    // The walk starts at the second point and ends after the turn at the first, so every corner is
    // counted once. A contour of a single point takes one turn at itself and stops.
    const ContourPoint* first = c->first;
    const ContourPoint* prev = first;
    const ContourPoint* cur = first->next ? first->next : first;
    float sum = 0;
    for (;;) {
        // A null link wraps to the first point, which gives an open contour the same answer as a
        // closed one.
        const ContourPoint* n = cur->next ? cur->next : first;
        const float a[2] = {prev->x, prev->y}, b[2] = {cur->x, cur->y}, d[2] = {n->x, n->y};
        sum += mxTurnAngle2f(a, b, d);
        if (cur == first) break;
        prev = cur;
        cur = n;
    }
    // Turns to the left count negative in this sum, so a counter-clockwise loop adds up to less
    // than zero. A sum of exactly zero, as a balanced figure eight can give, is answered as not
    // counter-clockwise.
    return sum < 0 ? 1 : 0;
}
int16_t containsByAngles(const Contour* c, const float* xy) {
    // Adds up the angle under which each edge is seen from the point. A simple loop gives a full
    // turn, about 6.28 either way, around a point inside it and about 0 around one outside.
    const ContourPoint* first = c->first;
    const ContourPoint* a = first;
    float sum = 0;
    do {
        const ContourPoint* b = a->next ? a->next : first;
        const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
        sum += mxSignedAngle2f(xy, pa, xy, pb);
        a = b;
    } while (a != first);
    // Half a turn is the limit midway between 0 and a full turn, so float rounding in the sum does
    // not tip a clear case. The absolute value makes the direction of the loop irrelevant.
    return std::fabs(sum) > 3.14159265359f ? 1 : 0;
}
}  // namespace

// Random loops on a coarse grid (repeated points, straight runs, spikes
// that turn back, loops that cross themselves, figure eights) and points
// on their corners, on their edges and anywhere: orientation and
// containment answer exactly as the angle sums do.
TEST(Contour, OrientationAndContainmentAgreeWithTheAngleSums) {
    // The seed is fixed, so a failing loop number printed by a check can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 8), count(1, 12);
    int checked = 0, inside = 0, ccw = 0;
    for (int loop = 0; loop < 4000; ++loop) {
        Loop pts;
        // A scale of 1 keeps the grid exact in float, 0.37 brings in rounded coordinates, and 1e-3
        // makes everything small, to show up limits that depend on size.
        const float scale = loop % 3 == 0 ? 0.37f : (loop % 3 == 1 ? 1.0f : 1e-3f);
        for (int i = count(rng); i > 0; --i)
            pts.emplace_back(float(cell(rng)) * scale, float(cell(rng)) * scale);
        // Every seventh contour is left open, so the implied closing edge is tested too.
        Contour* c = makeContour(pts, loop % 7 != 0);
        EXPECT_EQ(contourIsCounterClockwise(c), ccwByAngles(c)) << loop;
        ccw += ccwByAngles(c);
        for (int k = 0; k < 12; ++k) {
            float xy[2];
            if (k < 4) {  // a corner
                // The modulo reuses corners when a loop has fewer than four points; the count can
                // be as low as 1.
                const auto& p = pts[size_t(k) % pts.size()];
                xy[0] = p.first, xy[1] = p.second;
            } else if (k < 8) {  // the middle of an edge
                const auto& p = pts[size_t(k) % pts.size()];
                const auto& q = pts[size_t(k + 1) % pts.size()];
                xy[0] = (p.first + q.first) / 2, xy[1] = (p.second + q.second) / 2;
            } else {
                // Odd k moves x half a cell off the grid, and y lies a quarter cell above a grid
                // line, so these points do not fall on a corner.
                xy[0] = (float(cell(rng)) + 0.5f * float(k % 2)) * scale;
                xy[1] = (float(cell(rng)) + 0.25f) * scale;
            }
            EXPECT_EQ(contourContainsPoint(c, xy), containsByAngles(c, xy))
                << loop << " " << xy[0] << " " << xy[1];
            inside += containsByAngles(c, xy);
            ++checked;
        }
        contourListFree(c);
    }
    // Guards against a test that agrees on nothing but zeros. 4000 loops with 12 points each make
    // 48000 checks, so more than 4800 points must be inside, and more than 400 loops
    // counter-clockwise.
    EXPECT_GT(inside, checked / 10);
    EXPECT_GT(ccw, 400);
}

TEST(Contour, ReverseCopyAndClose) {
    Contour* c = makeContour({{0, 0}, {1, 0}, {2, 0}});
    contourReverse(c);
    // Reversing moves the start as well: the former last point becomes the first.
    EXPECT_EQ(points(c), (Loop{{2, 0}, {1, 0}, {0, 0}}));
    // Three steps lead back to the start, so the ring survived. The open contour below must still
    // end in a null instead.
    EXPECT_EQ(c->first->next->next->next, c->first);
    Contour* o = makeContour({{0, 0}, {1, 0}, {2, 0}}, false);
    contourReverse(o);
    EXPECT_EQ(points(o), (Loop{{2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(o->first->next->next->next, nullptr);
    // The copy is taken from an open contour and must be open too. It has points of its own:
    // closing o later does not touch it, and both are freed separately.
    Contour* copy = contourCopy(o);
    EXPECT_EQ(points(copy), points(o));
    EXPECT_EQ(copy->first->next->next->next, nullptr);
    // Follows the chain from the given point to its end and links the end back to that point.
    contourCloseLoop(o->first);
    EXPECT_EQ(o->first->next->next->next, o->first);
    for (Contour* x : {c, o, copy}) contourListFree(x);
}

// first (op) second by the table: the area of the result (outlines
// positive, holes negative), its outline and hole counts.
TEST(Contour, BooleanEdgeCases) {
    // The inputs are kept as plain loops and turned into lists for each case, since the Boolean
    // uses both lists up.
    struct Case {
        const char* name;
        std::vector<Loop> a, b;
        int16_t op;
        double area;
        int outlines, holes;
    };
    // Overlapping squares of side 2 share 1, which gives 7, 1 and 3 for the three operations. The
    // bar cuts a strip 1 by 3 out of 9, leaving 6 in two pieces. The difference of twins is not an
    // empty list: one counter-clockwise loop remains and counts as a hole of area -4.
    const Case cases[] = {
        {"twin squares, union", {square(0, 0, 2)}, {square(0, 0, 2)}, kContourUnion, 4, 1, 0},
        {"twin squares, intersection", {square(0, 0, 2)}, {square(0, 0, 2)}, kContourIntersection,
         4, 1, 0},
        {"twin squares, difference", {square(0, 0, 2)}, {square(0, 0, 2)}, kContourDifference, -4,
         0, 1},
        {"inside, union", {square(0, 0, 4)}, {square(1, 1, 1)}, kContourUnion, 16, 1, 0},
        {"inside, intersection", {square(0, 0, 4)}, {square(1, 1, 1)}, kContourIntersection, 1, 1,
         0},
        {"inside, difference", {square(0, 0, 4)}, {square(1, 1, 1)}, kContourDifference, 15, 1, 1},
        {"overlap, union", {square(0, 0, 2)}, {square(1, 1, 2)}, kContourUnion, 7, 1, 0},
        {"overlap, intersection", {square(0, 0, 2)}, {square(1, 1, 2)}, kContourIntersection, 1,
         1, 0},
        {"overlap, difference", {square(0, 0, 2)}, {square(1, 1, 2)}, kContourDifference, 3, 1, 0},
        {"disjoint, union", {square(0, 0, 1)}, {square(3, 0, 1)}, kContourUnion, 2, 2, 0},
        {"disjoint, intersection", {square(0, 0, 1)}, {square(3, 0, 1)}, kContourIntersection, 0,
         0, 0},
        {"cross through, difference", {square(0, 0, 3)}, {{{1, -1}, {1, 4}, {2, 4}, {2, -1}}},
         kContourDifference, 6, 2, 0},
        {"shared edge, union", {square(0, 0, 1)}, {square(1, 0, 1)}, kContourUnion, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contour* a = makeList(c.a);
        Contour* b = makeList(c.b);
        ASSERT_EQ(contourBoolean(&a, c.op, &b), 0);
        // A success leaves the result in the first pointer and null in the second, so a is all
        // there is to free.
        EXPECT_EQ(b, nullptr);
        EXPECT_NEAR(listArea(a), c.area, 1e-6);
        int outlines = 0, holes = 0;
        // The direction of each loop picks the counter: clockwise is an outline, counter-clockwise
        // a hole.
        for (Contour* k = a; k; k = k->next) (contourIsCounterClockwise(k) ? holes : outlines)++;
        EXPECT_EQ(outlines, c.outlines);
        EXPECT_EQ(holes, c.holes);
        contourListFree(a);
    }
}

TEST(Contour, BooleanFailuresFreeBothLists) {
    Contour* a = makeList({square(0, 0, 2)});
    Contour* b = makeList({square(1, 1, 2)});
    // 3 is not an operation the Boolean knows. Even this refusal uses up both lists and clears the
    // pointers, so a caller must not free them again.
    EXPECT_EQ(contourBoolean(&a, 3, &b), -1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // A self-crossing second operand: the walk meets a crossing it has
    // already passed and does not come back to its start.
    a = makeList({square(0, 0, 4)});
    b = makeList({{{4.5f, 1.5f}, {4.5f, 3.5f}, {-0.5f, -0.5f}, {4.5f, 0.5f}, {0.5f, -0.5f}}});
    EXPECT_EQ(contourBoolean(&a, kContourUnion, &b), -1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    uint32_t blocks = 0, bytes = 0, before = 0;
    // Counted before the lists are built. Together they take eleven blocks, two contours and nine
    // points, and all of them must be gone after the failed call.
    memGetCounts(&before, &bytes);
    a = makeList({square(0, 0, 4)});
    b = makeList({{{4.5f, 1.5f}, {4.5f, 3.5f}, {-0.5f, -0.5f}, {4.5f, 0.5f}, {0.5f, -0.5f}}});
    (void)contourBoolean(&a, kContourUnion, &b);
    memGetCounts(&blocks, &bytes);
    EXPECT_EQ(blocks, before);  // both lists and the partial result freed
}

TEST(Contour, NestingKeepsOutlinesAndTheirHoles) {
    // Outline, its hole, an outline inside the outline (dropped), an island
    // in the hole (kept), a hole outside everything (freed).
    Contour* list = makeList({square(0, 0, 10), reversed(square(2, 2, 6)), square(0.5f, 0.5f, 1),
                              square(4, 4, 2), reversed(square(20, 20, 1))});
    // The result is the number of outlines kept, the large square and the island, although three
    // loops stay in the list.
    EXPECT_EQ(contourListNest(&list), 2);
    const std::vector<Loop> got = loops(list);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], square(0, 0, 10));
    // An outline is followed in the list by its own holes, and holeCount tells how many of the
    // next loops belong to it. The island comes after them as an outline without holes.
    EXPECT_EQ(list->holeCount, 1);
    EXPECT_EQ(got[1], reversed(square(2, 2, 6)));
    EXPECT_EQ(got[2], square(4, 4, 2));
    EXPECT_EQ(list->next->next->holeCount, 0);
    contourListFree(list);

    // Counter-clockwise loops only: nothing is built unless oriented first.
    Polyhedron* p = nullptr;
    list = makeList({reversed(square(0, 0, 4)), reversed(square(1, 1, 1))});
    // With no outline in the list this is still a success: the result is 0, no polyhedron is made,
    // and the list is used up all the same.
    EXPECT_EQ(contourListToPolyh(&p, &list, nullptr, nullptr), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(list, nullptr);
    list = makeList({reversed(square(0, 0, 4)), square(1, 1, 1)});
    // Both loops start the wrong way round. Orienting goes by nesting, so the outer loop becomes
    // clockwise and the inner one counter-clockwise, the form the builder needs.
    contourListOrient(list);
    EXPECT_EQ(contourIsCounterClockwise(list), 0);
    EXPECT_EQ(contourIsCounterClockwise(list->next), 1);
    ASSERT_EQ(contourListToPolyh(&p, &list, nullptr, nullptr), 0);
    ASSERT_NE(p, nullptr);
    // One outline makes a front and a back face. Its hole is held by the faces and adds none of
    // its own.
    EXPECT_EQ(p->faceCount, 2);
    EXPECT_EQ(p->faces[0]->holeCount, 1);
    (void)nodeDeleteTree(p);
}

TEST(Contour, PolyhedronRoundTrip) {
    const std::vector<Loop> in = {square(0, 0, 4), reversed(square(1, 1, 2)), square(10, 0, 1)};
    Contour* list = makeList(in);
    Polyhedron* p = nullptr;
    ASSERT_EQ(contourListToPolyh(&p, &list, nullptr, nullptr), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(list, nullptr);
    // Two outlines with a front and a back each make four faces, with each front at an even index
    // and its back right after it.
    ASSERT_EQ(p->faceCount, 4);
    for (int32_t f = 0; f < 4; ++f) EXPECT_EQ(p->faces[f]->flags, kFacePaired);
    for (int32_t f = 0; f < 4; f += 2) {
        const PolyFace* a = p->faces[f];
        const PolyFace* b = p->faces[f + 1];
        ASSERT_EQ(a->count, b->count);
        // The back face uses the same vertices in opposite order, so it looks the other way:
        // corner 0 of the front is the last corner of the back.
        for (int16_t k = 0; k < a->count; ++k)
            EXPECT_EQ(a->corners[k].vertex, b->corners[a->count - 1 - k].vertex);
        EXPECT_EQ(a->holeCount, b->holeCount);
    }
    // Twelve points centred on their mean; strips of each loop closed, -2
    // between, -1 at the end.
    EXPECT_EQ(p->vertexCount, 12u);
    // Each loop takes its four corners, the first one again and a separator, 3 * 6 = 18. Entry 4
    // is thus vertex 0 once more, entry 5 separates, and entry 17 ends the strips.
    EXPECT_EQ(p->edgeStripLength, 18u);
    EXPECT_EQ(p->edgeStrips[4], 0);
    EXPECT_EQ(p->edgeStrips[5], -2);
    EXPECT_EQ(p->edgeStrips[17], -1);
    // The mean is over all twelve points, hole included: 58 / 12 in x and 18 / 12 = 1.5 in y. It
    // becomes the shift in the matrix, while the vertices are stored relative to it.
    const float cx = (8 + 8 + 42) / 12.0f, cy = (8 + 8 + 2) / 12.0f;
    EXPECT_FLOAT_EQ(p->head.xform.m[3], cx);
    EXPECT_FLOAT_EQ(p->head.xform.m[7], cy);
    ASSERT_NE(p->uvs, nullptr);

    // Adds the shift back, so the loops can be compared with the input where it was.
    Contour* back = contoursFromTree(p);
    ASSERT_NE(back, nullptr);
    std::vector<Loop> got = loops(back);
    ASSERT_EQ(got.size(), 3u);  // the front faces only, pushed in front: last face first
    // Points pass through the mean and back in float, so they are compared with a tolerance. The
    // starting corner must still match, as the loops are compared index by index.
    auto near = [](const Loop& a, const Loop& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i].first - b[i].first) > 1e-5f ||
                std::fabs(a[i].second - b[i].second) > 1e-5f)
                return false;
        return true;
    };
    // The last outline comes first, but within an outline the order holds: the large square is
    // followed by its hole.
    EXPECT_TRUE(near(got[0], in[2]));
    EXPECT_TRUE(near(got[1], in[0]));
    EXPECT_TRUE(near(got[2], in[1]));
    contourListFree(back);

    // One vertex 0.0002 off the plane: not flat.
    p->vertices[2] = 0.0002f;
    // Vertices are packed as x, y, z, so entry 2 is the height of the first vertex. A tree that is
    // not flat gives null, with no list to free.
    EXPECT_EQ(contoursFromTree(p), nullptr);
    (void)nodeDeleteTree(p);
}

TEST(Contour, ChainCrossing) {
    // An open chain has three edges, the bottom, the right and the top. There is no left edge from
    // (0, 2) back to (0, 0).
    Contour* c = makeContour({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, false);
    ContourPoint* p0 = c->first;
    ContourPoint* p3 = p0->next->next->next;
    // The segment ends live on the stack and are not linked into the chain, so contourListFree
    // does not reach them.
    ContourPoint a{nullptr, 1, -1, nullptr, 0}, b{nullptr, 1, 1, nullptr, 0},
        far{nullptr, 5, 5, nullptr, 0};
    EXPECT_EQ(contourChainCrosses(p0, p3, &a, &b), 1);   // crosses the first edge
    // The segment from (1, 1) to (5, 5) misses the bottom edge and leaves through the corner (2,
    // 2), where the right and top edges meet. The search must therefore go on past the first edge.
    EXPECT_EQ(contourChainCrosses(p0, p3, &b, &far), 1);  // crosses an edge further on
    // From a point to itself there are no edges to cross, so the answer is 0 although this segment
    // crosses the bottom edge.
    EXPECT_EQ(contourChainCrosses(p0, p0, &a, &b), 0);
    // Edges ending at the segment's own points are skipped.
    EXPECT_EQ(contourChainCrosses(p0, p3, p3, &b), 0);
    contourListFree(c);
}
