// The contour Boolean against CGAL's exact 2-D set operations
// (Polygon_set_2): random star polygons, rectilinear polygons with holes
// and glyph outlines, by area and by the number of outlines and holes.
//
// Crossing points are stored in single precision, so a result whose
// crossings are not exactly representable differs from the exact answer
// by the rounding of those points; rectilinear inputs on an integer grid
// have exact crossings and are held to 1e-9.
#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_set_2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/contour.h"
#include "core/scene/poly/polyh.h"
#include "core/model/texttool.h"
#include "platform/win32/win32.h"

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Polygon = CGAL::Polygon_2<K>;
using PolygonWithHoles = CGAL::Polygon_with_holes_2<K>;
using PolygonSet = CGAL::Polygon_set_2<K>;
using Loop = std::vector<std::pair<float, float>>;

// Builds closed rings in the order of the vector. Each loop needs at least one point, because last
// is followed after the inner loop. The caller owns the list until contourBoolean takes it.
Contour* makeList(const std::vector<Loop>& loops) {
    Contour* head = nullptr;
    Contour** tail = &head;
    for (const Loop& l : loops) {
        auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
        ContourPoint* last = nullptr;
        for (auto [x, y] : l) {
            auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
            p->x = x, p->y = y;
            (last ? last->next : c->first) = p;
            last = p;
        }
        last->next = c->first;
        *tail = c;
        tail = &c->next;
    }
    return head;
}

// Copies the points and leaves the list to its owner. Walking ends on the return to the first
// point, so the contours must be closed; a null list gives an empty vector.
std::vector<Loop> loopsOf(const Contour* list) {
    std::vector<Loop> out;
    for (; list; list = list->next) {
        Loop l;
        const ContourPoint* p = list->first;
        do {
            l.emplace_back(p->x, p->y);
            p = p->next;
        } while (p != list->first);
        out.push_back(l);
    }
    return out;
}

Polygon toPolygon(const Loop& l) {
    Polygon p;
    // A float converts to the exact number type without loss, so CGAL starts from the very corners
    // that the contour code gets.
    for (auto [x, y] : l) p.push_back(K::Point_2(x, y));
    return p;
}

// The region of a nested contour list (outlines clockwise, holes after).
PolygonSet toSet(const std::vector<Loop>& loops) {
    // Outlines are joined first and holes cut afterwards, so the order of the loops does not
    // matter. An island inside a hole would be cut away with it, so the inputs must not contain
    // one.
    PolygonSet set;
    std::vector<Polygon> outlines, holes;
    for (const Loop& l : loops) {
        Polygon p = toPolygon(l);
        // The contour lists have clockwise outlines, while CGAL wants the outer boundary of a
        // polygon counter-clockwise, hence the turn before the join.
        if (p.is_clockwise_oriented()) {
            p.reverse_orientation();
            outlines.push_back(p);
        } else {
            holes.push_back(p);
        }
    }
    for (const Polygon& o : outlines) set.join(o);
    for (Polygon& h : holes) {
        if (h.is_clockwise_oriented()) h.reverse_orientation();
        set.difference(h);
    }
    return set;
}

// The area is net of holes. Both overloads of measure fill it by the same rule, so the two sides
// can be compared field by field.
struct Measure {
    double area = 0;
    int outlines = 0, holes = 0;
};

Measure measure(const PolygonSet& s) {
    Measure m;
    std::vector<PolygonWithHoles> parts;
    s.polygons_with_holes(std::back_inserter(parts));
    for (const PolygonWithHoles& p : parts) {
        m.outlines++;
        m.area += CGAL::to_double(p.outer_boundary().area());
        for (auto h = p.holes_begin(); h != p.holes_end(); ++h) {
            m.holes++;
            // CGAL gives holes clockwise, with a negative area. The absolute value makes the
            // subtraction independent of that direction.
            m.area -= std::fabs(CGAL::to_double(h->area()));
        }
    }
    return m;
}

// Here the direction of a loop alone decides what it is; containment is not looked at. A clockwise
// square of side 2 has a = -4 and adds 4 as an outline. A counter-clockwise one of side 1 has a =
// 1 and takes 1 off as a hole, leaving 3.
Measure measure(const std::vector<Loop>& loops) {
    Measure m;
    for (const Loop& l : loops) {
        double a = 0;
        for (size_t i = 0; i < l.size(); ++i) {
            const auto& p = l[i];
            const auto& q = l[(i + 1) % l.size()];
            a += double(p.first) * q.second - double(q.first) * p.second;
        }
        a /= 2;
        (a < 0 ? m.outlines : m.holes)++;
        m.area -= a;
    }
    return m;
}

// Ours against CGAL for one pair and one operation.
void compare(const std::vector<Loop>& a, const std::vector<Loop>& b, int16_t op, double rel) {
    // CGAL's operations change the set they are called on, so this one holds the first operand and
    // then the exact result.
    PolygonSet exact = toSet(a);
    const PolygonSet other = toSet(b);
    if (op == kContourUnion) exact.join(other);
    if (op == kContourDifference) exact.difference(other);
    if (op == kContourIntersection) exact.intersection(other);
    const Measure want = measure(exact);

    Contour* first = makeList(a);
    Contour* second = makeList(b);
    // The result replaces the first list, and the second is used up by the call. That is why only
    // first is freed below.
    ASSERT_EQ(contourBoolean(&first, op, &second), 0);
    contourListNest(&first);  // the form the polyhedron builder takes
    const Measure got = measure(loopsOf(first));
    contourListFree(first);
    // The tolerance is relative above an area of 1 and absolute below it. With rel 1e-5 an area of
    // 20 may be off by 0.0002 and an empty result by 0.00001. The counts have no tolerance, so a
    // stray sliver loop fails.
    EXPECT_NEAR(got.area, want.area, rel * std::fmax(1.0, std::fabs(want.area)));
    EXPECT_EQ(got.outlines, want.outlines);
    EXPECT_EQ(got.holes, want.holes);
}

// A simple star-shaped polygon, clockwise, with float corners.
Loop star(std::mt19937& g, float cx, float cy, int n) {
    std::uniform_real_distribution<float> r(1.0f, 3.0f);
    std::uniform_real_distribution<float> jitter(0.1f, 0.9f);
    Loop l;
    for (int i = 0; i < n; ++i) {
        // The minus sign makes the loop clockwise. Jitter from 0.1 to 0.9 keeps each corner inside
        // its own sector, so the angles run strictly one way and the loop cannot cross itself. The
        // widest gap is 1.8 sectors: 162 degrees for n = 4, but 216 for n = 3, where the centre
        // could fall outside. So n should be at least 4.
        const double t = -2 * M_PI * (i + jitter(g)) / n;
        const float rr = r(g);
        l.emplace_back(cx + rr * static_cast<float>(std::cos(t)),
                       cy + rr * static_cast<float>(std::sin(t)));
    }
    return l;
}

Loop rect(float x0, float y0, float x1, float y1) {  // clockwise
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Takes the loop by value and turns its direction, which makes a hole of an outline.
Loop reversed(Loop l) {
    return Loop(l.rbegin(), l.rend());
}

}  // namespace

TEST(ContourCgal, RandomPolygonPairs) {
    std::mt19937 g(57);
    std::uniform_real_distribution<float> off(-2.0f, 2.0f);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        // The corner counts run from 5 to 17 here and from 4 to 20 for b, which stays within what
        // star needs.
        const std::vector<Loop> a = {star(g, 0, 0, 5 + k % 13)};
        const std::vector<Loop> b = {star(g, off(g), off(g), 4 + k % 17)};
        for (int16_t op : {kContourUnion, kContourDifference, kContourIntersection}) {
            SCOPED_TRACE(op);
            compare(a, b, op, 1e-5);
        }
    }
}

TEST(ContourCgal, RectilinearPolygonsWithHolesAreExact) {
    std::mt19937 g(5);
    std::uniform_int_distribution<int> at(-6, 6);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        // Two loops: an 8 by 8 outline and a 3 by 4 hole that is off centre in x, so the net area
        // is 64 - 12 = 52.
        auto frame = [&](int x, int y) {
            // A frame: an outline with one hole, and an L-shaped outline.
            return std::vector<Loop>{rect(x - 4, y - 4, x + 4, y + 4),
                                     reversed(rect(x - 2, y - 2, x + 1, y + 2))};
        };
        // The added half puts the edges of b between the integer lines that hold the edges of a.
        // No two edges coincide, and each crossing has one integer and one half coordinate, which
        // a float holds exactly. Shifts reach 6.5 at most, less than the width of 8, so the
        // outlines overlap in every round.
        const float dx = static_cast<float>(at(g)) + 0.5f, dy = static_cast<float>(at(g)) + 0.5f;
        const std::vector<Loop> a = frame(0, 0);
        std::vector<Loop> b = frame(0, 0);
        for (Loop& l : b)
            for (auto& p : l) p.first += dx, p.second += dy;
        for (int16_t op : {kContourUnion, kContourDifference, kContourIntersection}) {
            SCOPED_TRACE(op);
            compare(a, b, op, 1e-9);
        }
    }
}

TEST(ContourCgal, GlyphOutlines) {
    LOGFONT lf = {};
    lf.lfHeight = 60;
    strcpy(lf.lfFaceName, "Times New Roman");
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_TRUE(dc && font);
    // The earlier object is kept because a font must not be deleted while it is selected into a
    // device context.
    HGDIOBJ old = SelectObject(dc, font);
    auto glyph = [&](char c, float dx) {
        Polyhedron* p = nullptr;
        float ax = 0;
        EXPECT_EQ(drawtoolGlyphOutline(&p, dc, static_cast<uint8_t>(c), 0.1f, &ax, nullptr), 0);
        std::vector<Loop> out;
        // No polyhedron gives an empty vector, which the ASSERT_FALSE checks below turn into a
        // failure.
        if (!p) return out;
        p->head.xform.m[3] += dx;
        // The contours come out with the shift in m[3] applied. They own their points, so the
        // polyhedron can be deleted before they are read.
        Contour* list = contoursFromTree(p);
        (void)nodeDeleteTree(p);
        out = loopsOf(list);
        contourListFree(list);
        return out;
    };
    const char* pairs[][2] = {{"O", "B"}, {"A", "V"}, {"g", "8"}, {"e", "a"}};
    for (auto& pr : pairs) {
        SCOPED_TRACE(pr[0]);
        const std::vector<Loop> a = glyph(pr[0][0], 0), b = glyph(pr[1][0], 0.73f);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        for (int16_t op : {kContourUnion, kContourDifference, kContourIntersection}) {
            SCOPED_TRACE(op);
            compare(a, b, op, 1e-5);
        }
    }
    // The order matters: select the old font back, then delete ours, then release the context.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}
