// Random pairs of fine spheres through the engine, every result checked
// against CGAL's exact Boolean (corefinement with exact constructions) on
// the same faces. Pair i draws from mt19937(1000 + i): segments n in
// 48..200 (n * 2 / 3 rings, radius 1), the second sphere's offset in
// +-1.3 on each axis, the precision (3e-5, 1e-4 or 5e-4) and the operation
// (union, intersection, subtraction).
//
// A failure is clean when it is -1 with "Un-successfull cross section."
// and both operands' tables are as they were; any other failure is a
// fault. A result is checked on its tables (closed, wound alike, no edge
// shorter than 1e-7), closed for CGAL, its self-intersecting face pairs,
// its volume against CGAL's within 1e-6 relative and its area within 1e-5.
//
//   bench_boolean_pairs [first [last]] [-v]
//
// runs pairs first..last (0..99 by default), -v prints a line a pair, and
// the end is a table of counts per precision. The status is 0 when every
// pair ran, whatever the counts.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/node.h"
#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/scene/boolean/boolcgal.h"
#include "tests/core/scene/boolean/boolfixture.h"

namespace {
using KE = CGAL::Exact_predicates_exact_constructions_kernel;
using KI = CGAL::Exact_predicates_inexact_constructions_kernel;
using MeshE = CGAL::Surface_mesh<KE::Point_3>;
using MeshI = CGAL::Surface_mesh<KI::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

const float kEps[3] = {3e-5f, 1e-4f, 5e-4f};

struct Pair {
    int n;
    float d[3];
    int eps;  // index into kEps
    int op;
};

Pair pairAt(int i) {
    std::mt19937 g(1000 + static_cast<unsigned>(i));
    std::uniform_int_distribution<int> segments(48, 200);
    std::uniform_real_distribution<float> offset(-1.3f, 1.3f);
    std::uniform_int_distribution<int> three(0, 2);
    Pair p;
    p.n = segments(g);
    for (float& d : p.d) d = offset(g);
    p.eps = three(g);
    p.op = three(g);
    return p;
}

// What went wrong with one pair; all zero (and fault empty) when it passed.
struct Outcome {
    int rc = 0;
    bool clean = false;      // failed cleanly
    bool failFault = false;  // failed some other way
    bool tableFault = false; // the result's tables break an invariant
    bool warned = false;     // succeeded with a message
    bool open = false;
    bool volume = false;
    bool area = false;
    size_t selfPairs = 0;
    double volRel = 0, areaRel = 0;
    std::string why;
};

Outcome runPair(const Pair& c) {
    Outcome o;
    BoolPrecision = kEps[c.eps];
    Polyhedron* a = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), 0, 0, 0);
    Polyhedron* b = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), c.d[0], c.d[1], c.d[2]);
    if (!a || !b) {
        o.failFault = true;
        o.why = "operands not built";
        return o;
    }
    MeshE ma, mb, out;
    (void)boolToCgal(a, &ma);
    (void)boolToCgal(b, &mb);
    bool ok = boolCgalBoolean(ma, mb, c.op, out);
    double wantV = 0, wantA = 0;
    if (ok && out.number_of_faces()) {
        wantV = CGAL::to_double(PMP::volume(out));
        wantA = CGAL::to_double(PMP::area(out));
    }
    std::string ta = boolTablesOf(a), tb = boolTablesOf(b);
    headlessClearMessageBoxes();
    o.rc = boolEngineRun(a, &b, c.op);
    const HeadlessMessageBox* box = headlessMessageBoxAt(0);
    std::string shown = box ? box->text : "";
    if (o.rc < 0) {
        o.clean = o.rc == -1 && shown == "Un-successfull cross section." && b && boolTablesOf(a) == ta &&
                  boolTablesOf(b) == tb;
        o.failFault = !o.clean;
        if (o.failFault) o.why = "rc " + std::to_string(o.rc) + " \"" + shown + "\"";
    } else if (o.rc == 1) {
        o.volume = std::fabs(wantV) > 1e-9;
        o.volRel = wantV;
    } else if (o.rc != 0 || !ok) {
        o.failFault = o.rc != 0;
        o.why = o.rc != 0 ? "rc " + std::to_string(o.rc) : "no CGAL result";
    } else {
        o.warned = !shown.empty();
        std::string fault = boolResultFault(a, 1e-7f);
        o.tableFault = !fault.empty();
        if (o.tableFault) o.why = fault;
        MeshI got;
        if (!boolToCgal(a, &got)) {
            o.open = true;
        } else {
            o.open = !CGAL::is_closed(got);
            (void)PMP::remove_isolated_vertices(got);
            std::vector<std::pair<MeshI::Face_index, MeshI::Face_index>> pairs;
            PMP::self_intersections(faces(got), got, std::back_inserter(pairs));
            o.selfPairs = pairs.size();
            double gotA = got.number_of_faces() ? PMP::area(got) : 0.0;
            o.areaRel = wantA > 0 ? (gotA - wantA) / wantA : gotA;
            o.area = std::fabs(o.areaRel) > 1e-5;
        }
        double gotV = boolMeshVolume(a);
        o.volRel = wantV != 0 ? (gotV - wantV) / std::fabs(wantV) : gotV;
        o.volume = std::fabs(o.volRel) > 1e-6;
    }
    if (b) (void)nodeDeleteTree(b);
    (void)nodeDeleteTree(a);
    return o;
}

// The kinds of fault of one pair, for its line.
std::string kinds(const Outcome& o) {
    std::string k;
    if (o.clean) k += " clean";
    if (o.failFault) k += " failfault";
    if (o.tableFault) k += " tables";
    if (o.warned) k += " warned";
    if (o.open) k += " open";
    if (o.selfPairs) k += " selfint";
    if (o.volume) k += " volume";
    if (o.area) k += " area";
    return k.empty() ? " ok" : k;
}

struct Counts {
    int pairs = 0, passed = 0, clean = 0, failFault = 0, tables = 0, warned = 0, volume = 0, area = 0, self = 0,
        open = 0;
};
}  // namespace

int main(int argc, char** argv) {
    setenv("VOXLANE_HEADLESS", "1", 1);
    int first = 0, last = 99;
    bool each = false;
    int k = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            each = true;
        } else if (k++ == 0) {
            first = last = std::atoi(argv[i]);
        } else {
            last = std::atoi(argv[i]);
        }
    }
    Counts counts[3];
    for (int i = first; i <= last; ++i) {
        Pair c = pairAt(i);
        Outcome o = runPair(c);
        Counts& t = counts[c.eps];
        ++t.pairs;
        t.clean += o.clean;
        t.failFault += o.failFault;
        t.tables += o.tableFault;
        t.warned += o.warned;
        t.volume += o.volume;
        t.area += o.area;
        t.self += o.selfPairs > 0;
        t.open += o.open;
        std::string kind = kinds(o);
        t.passed += kind == " ok";
        if (each || kind != " ok") {
            std::printf("pair %d n %d d %.9g %.9g %.9g eps %g op %d rc %d vol %.2e area %.2e selfpairs %zu:%s%s%s\n",
                        i, c.n, c.d[0], c.d[1], c.d[2], kEps[c.eps], c.op, o.rc, o.volRel, o.areaRel, o.selfPairs,
                        kind.c_str(), o.why.empty() ? "" : " -- ", o.why.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\npairs %d..%d\n%-6s %6s %6s %6s %9s %6s %6s %6s %6s %8s %6s\n", first, last, "eps", "pairs",
                "passed", "clean", "failfault", "tables", "warned", "volume", "area", "selfint", "open");
    Counts all;
    for (int e = 0; e < 3; ++e) {
        const Counts& t = counts[e];
        std::printf("%-6g %6d %6d %6d %9d %6d %6d %6d %6d %8d %6d\n", kEps[e], t.pairs, t.passed, t.clean,
                    t.failFault, t.tables, t.warned, t.volume, t.area, t.self, t.open);
        all.pairs += t.pairs, all.passed += t.passed, all.clean += t.clean, all.failFault += t.failFault;
        all.tables += t.tables, all.warned += t.warned, all.volume += t.volume, all.area += t.area;
        all.self += t.self, all.open += t.open;
    }
    std::printf("%-6s %6d %6d %6d %9d %6d %6d %6d %6d %8d %6d\n", "all", all.pairs, all.passed, all.clean,
                all.failFault, all.tables, all.warned, all.volume, all.area, all.self, all.open);
    return 0;
}
