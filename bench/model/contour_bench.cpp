// The contour Boolean (union) on a line of 40 glyph outlines against the
// same line shifted, and on two overlapping star polygons of 1k and 10k
// points, beside CGAL's Polygon_set_2 (exact constructions) in one process.
// The crossing search compares every edge with every edge: the 10k case
// shows the quadratic growth.
#include <benchmark/benchmark.h>

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_set_2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/contour.h"
#include "core/model/texttool.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/objecttools.h"
#include "platform/win32/win32.h"

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Loop = std::vector<std::pair<float, float>>;

// Builds one Contour per loop, in the order given, with the points linked into a ring. The caller
// owns the list and releases it with contourListFree; no loops give a null list.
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
        // Closes the ring. A loop needs at least one point, since last is still null otherwise.
        last->next = c->first;
        *tail = c;
        // tail holds the address of the link to fill next, so appending needs neither a walk nor a
        // special case for the first contour.
        tail = &c->next;
    }
    return head;
}

// Reads the winding as meaning: clockwise loops are solid, the others are holes. Polygon_set_2
// wants outer boundaries counterclockwise, hence the reversal before the join.
CGAL::Polygon_set_2<K> toSet(const std::vector<Loop>& loops) {
    CGAL::Polygon_set_2<K> set;
    std::vector<CGAL::Polygon_2<K>> holes;
    for (const Loop& l : loops) {
        CGAL::Polygon_2<K> p;
        for (auto [x, y] : l) p.push_back(K::Point_2(x, y));
        if (p.is_clockwise_oriented()) {
            p.reverse_orientation();
            set.join(p);
        } else {
            holes.push_back(p);
        }
    }
    // Holes are subtracted only once all solids are joined. A hole that came before its outline
    // would otherwise remove nothing and then be filled.
    for (const auto& h : holes) set.difference(h);
    return set;
}

// A star polygon of n points, clockwise, wavy enough to cross its partner
// about n times.
Loop star(int n, float cx, float phase) {
    Loop l;
    for (int i = 0; i < n; ++i) {
        // The minus sign makes the walk clockwise, which toSet needs to take the star as solid:
        // with n = 1000, point 250 has t = -pi/2 and lies below the centre.
        const double t = -2 * M_PI * i / n;
        // The radius swings between 9 and 11, in 37 waves around the circle.
        const double r = 10 + std::sin(t * 37 + phase);
        l.emplace_back(cx + static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)));
    }
    return l;
}

std::vector<Loop> glyphLine(float dx) {
    std::vector<Loop> out;
    LOGFONT lf = {};
    lf.lfHeight = 60;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    const char* text = "Voxlane builds flat outlines from glyphs!";
    float x = dx;
    // The text has 41 characters, so the limit of 40 leaves out the final exclamation mark.
    for (const char* c = text; *c && c - text < 40; ++c) {
        Polyhedron* p = nullptr;
        float ax = 0;
        if (drawtoolGlyphOutline(&p, dc, static_cast<uint8_t>(*c), 0.1f, &ax, nullptr) == 0 && p) {
            // The pen position must be in the matrix before contoursFromTree reads the tree, or
            // the glyph would not get its place in the line.
            p->head.xform.m[3] += x;
            Contour* list = contoursFromTree(p);
            (void)nodeDeleteTree(p);
            for (Contour* k = list; k; k = k->next) {
                Loop l;
                const ContourPoint* q = k->first;
                // The ring has no null end and q starts at first, so the test has to come after
                // the step.
                do {
                    l.emplace_back(q->x, q->y);
                    q = q->next;
                } while (q != k->first);
                out.push_back(l);
            }
            contourListFree(list);
        }
        // Outside the if, so a character that gives no outline can still move the pen by its
        // advance.
        x += ax;
    }
    // GDI needs the font deselected before it is deleted, and the DC must still be held for that.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return out;
}

void pair(benchmark::State& state, int which, std::vector<Loop>* a, std::vector<Loop>* b) {
    if (which == 0) {
        *a = glyphLine(0);
        *b = glyphLine(0.37f);
    } else {
        const int n = which == 1 ? 1000 : 10000;
        *a = {star(n, 0, 0)};
        *b = {star(n, 3, 1.3f)};
    }
    // Counts the first operand only; the counter is not the sum of both.
    size_t points = 0;
    for (const Loop& l : *a) points += l.size();
    state.counters["points"] = static_cast<double>(points);
}

void BM_ContourUnion(benchmark::State& state) {
    std::vector<Loop> a, b;
    pair(state, static_cast<int>(state.range(0)), &a, &b);
    for (auto _ : state) {
        state.PauseTiming();
        // The Boolean gets both lists by address, so each iteration makes new ones from a and b
        // instead of reusing lists the last call may have changed.
        Contour* first = makeList(a);
        Contour* second = makeList(b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(contourBoolean(&first, kContourUnion, &second));
        state.PauseTiming();
        contourListFree(first);
        state.ResumeTiming();
    }
}

void BM_CgalUnion(benchmark::State& state) {
    std::vector<Loop> a, b;
    pair(state, static_cast<int>(state.range(0)), &a, &b);
    for (auto _ : state) {
        state.PauseTiming();
        // join changes first in place, so both sets are built again for each iteration, with the
        // clock stopped.
        CGAL::Polygon_set_2<K> first = toSet(a), second = toSet(b);
        state.ResumeTiming();
        first.join(second);
        benchmark::DoNotOptimize(first.number_of_polygons_with_holes());
    }
}

}  // namespace

// 0: 40 glyphs, 1: 1k points, 2: 10k points.
BENCHMARK(BM_ContourUnion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalUnion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
