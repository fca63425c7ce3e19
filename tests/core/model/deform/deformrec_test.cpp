// The deformation record and the cross sections of deformed polyhedra,
// drawn into a recording driver that keeps every figure it is handed
// (pen, the points of each strip) so the lines can be checked in object
// space.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/lattice.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/redraw.h"
#include "core/view/view.h"
#include "tests/core/model/figurerec.h"

namespace {
using Figure = RecordedFigure;

class DeformRecTest : public ::testing::Test {
  protected:
    FigureRecorder rec;
    DrawContext& req = rec.req;
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
    }
};

// A 2 x 2 x 2 cube (one face per side) deformed by a lattice of the floors
// given, at rest.
struct Deformed {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    Lattice* lat = nullptr;
    DeformLink* link = nullptr;
    explicit Deformed(int16_t f) {
        EXPECT_EQ(deformAddLattice(p, &lat, f, f, f), 0);
        EXPECT_EQ(deformComputeLocalCoordsTree(p, lat), 0);
        lat->editFlags |= kLatticeEditing;  // as the Deform Object tool leaves it
        link = deformFindLink(p, lat);
        EXPECT_NE(link, nullptr);
    }
    ~Deformed() { (void)nodeDeleteTree(p); }
};

TEST_F(DeformRecTest, CreateCopiesTheLatticeAxesAndSelectsNoPoint) {
    Deformed d(2);
    d.lat->head.axes[0] = 4;
    DeformRecord* r = nullptr;
    ASSERT_EQ(deformRecCreate(d.lat, &r), 0);
    EXPECT_EQ(nodeGetParentRaw(r), d.lat);
    EXPECT_EQ(nodeFindChild(d.lat, kClassDeformRecord), r);
    EXPECT_EQ(r->head.axes[0], 4);
    EXPECT_EQ(r->lastClicked, -1);
    EXPECT_EQ(r->head.flags & (kNodeSelected | kNodeMember), kNodeSelected | kNodeMember);
    EXPECT_EQ(nodeGetAspectValue(r, kAspectKind), 1u);
    EXPECT_EQ(nodeGetAspect(r, kAspectAxes), r->head.axes);
    EXPECT_EQ(nodeGetAspect(r, kAspectClassConst), nullptr);
    // Its owned lists go with it.
    r->sel = static_cast<uint32_t*>(memAlloc(8));
    r->drawList = static_cast<int32_t*>(memAlloc(8));
    r->altSel = static_cast<uint32_t*>(memAlloc(8));
    r->secondSel = static_cast<uint32_t*>(memAlloc(8));
    EXPECT_EQ(nodeDeleteTree(r), 0);
    EXPECT_EQ(nodeFindChild(d.lat, kClassDeformRecord), nullptr);
}

TEST_F(DeformRecTest, BoxCoversTheSelectedPointsThroughTheLatticeTransform) {
    Deformed d(2);
    DeformRecord* r = nullptr;
    ASSERT_EQ(deformRecCreate(d.lat, &r), 0);
    uint32_t sel[2] = {0, d.lat->pointCount - 1};
    r->sel = sel;
    r->selCount = 2;
    d.lat->head.xform.m[3] = 10;  // moved along X
    BBox6 box = {{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    EXPECT_EQ(deformRecGetBBox(r, nullptr, &box), 0);
    const float* a = d.lat->points;
    const float* b = d.lat->points + 3 * (d.lat->pointCount - 1);
    EXPECT_FLOAT_EQ(box.min[0], std::fmin(a[0], b[0]) + 10);
    EXPECT_FLOAT_EQ(box.max[0], std::fmax(a[0], b[0]) + 10);
    r->sel = nullptr;
    DeformRecord* orphan = nullptr;
    ASSERT_EQ(deformRecCreate(nullptr, &orphan), 0);
    EXPECT_EQ(deformRecGetBBox(orphan, nullptr, &box), -1);
    (void)nodeDeleteTree(orphan);
}

// The selection's two wire parts and the sharpness handle in its three
// forms: the point alone, the line to the partner, and on to the point
// mirrored across the partner.
TEST_F(DeformRecTest, DrawShowsTheWireAndTheSharpnessHandle) {
    Deformed d(2);  // 3 subdivisions: 7 x 7 x 7 points
    DeformRecord* r = nullptr;
    ASSERT_EQ(deformRecCreate(d.lat, &r), 0);
    int32_t wire[] = {0, 1, -1, 5, 6, -1};
    r->drawList = wire;
    r->drawLength = 6;
    r->secondPart = 3;
    uint32_t mirror[1] = {9};
    const struct {
        int32_t s;
        uint32_t p;
        bool mirrored;
        std::vector<std::vector<int32_t>> runs;
    } kCases[] = {
        {4, 4, false, {{4}}},
        {4, 5, false, {{4, 5}, {4}}},
        {4, 5, true, {{4, 5, 6}, {6}, {4}}},
        {-1, 5, false, {}},
    };
    // Both option bits are needed.
    (void)svSet(kStateDeformOptions, 0x0800);
    EXPECT_EQ(deformRecDraw(r, &req), 0);
    EXPECT_TRUE(gFigures.empty());
    (void)svSet(kStateDeformOptions, 0x0801);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.s);
        gFigures.clear();
        r->lastClicked = c.s;
        r->centrePoint = c.p;
        r->secondSel = c.mirrored ? mirror : nullptr;
        r->secondCount = c.mirrored ? 1 : 0;
        req.screenRect = kEmptyDrawRect;
        EXPECT_EQ(deformRecDraw(r, &req), 0);
        ASSERT_EQ(gFigures.size(), c.runs.empty() ? 2u : 3u);
        EXPECT_EQ(gFigures[0].pen, 9);
        EXPECT_EQ(gFigures[0].runs, (std::vector<std::vector<int32_t>>{{5, 6}}));
        EXPECT_EQ(gFigures[1].pen, 17);
        EXPECT_EQ(gFigures[1].runs, (std::vector<std::vector<int32_t>>{{0, 1}}));
        if (!c.runs.empty()) {
            EXPECT_EQ(gFigures[2].pen, 2);
            EXPECT_EQ(gFigures[2].runs, c.runs);
        }
        EXPECT_EQ(req.screenRect.x0, 10);
        EXPECT_EQ(req.screenRect.y1, 40);
    }
    // A hidden owner draws nothing.
    gFigures.clear();
    d.p->head.flags |= kNodeClassFlag40;
    EXPECT_EQ(deformRecDraw(r, &req), 0);
    EXPECT_TRUE(gFigures.empty());
    d.p->head.flags &= ~kNodeClassFlag40;
    r->drawList = nullptr;
    r->secondSel = nullptr;
}

// Each drawn segment: its two ends in object space.
struct Segment {
    int pen;
    float a[3], b[3];
};
std::vector<Segment> segments() {
    std::vector<Segment> out;
    for (const Figure& f : gFigures)
        for (const auto& run : f.runs) {
            if (run.size() != 2) continue;
            Segment s{f.pen, {}, {}};
            for (int i = 0; i < 3; ++i) {
                s.a[i] = f.points[3 * size_t(run[0]) + i];
                s.b[i] = f.points[3 * size_t(run[1]) + i];
            }
            out.push_back(s);
        }
    return out;
}

// The cube's box runs from -1 to 1; floor plane k of two lies at -1 + k.
TEST_F(DeformRecTest, SectionsLieInTheFloorPlanesOfTheAxesChosen) {
    const struct {
        uint16_t pick, draw;
        int axis;  // -1: nothing drawn
    } kCases[] = {
        {0x10, 0, 0}, {0, 0x20, 1}, {0, 0x40, 2}, {0x10, 0x20, 0},  // the pick mode wins
        {0, 0, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.axis);
        Deformed d(2);
        gFigures.clear();
        (void)svSet(kStateDeformPick, c.pick);
        (void)svSet(kStateDeformDraw, c.draw);
        EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
        const std::vector<Segment> segs = segments();
        if (c.axis < 0) {
            EXPECT_TRUE(segs.empty());
            continue;
        }
        // Four side faces cut by the middle plane and the far one; the
        // plane through their first corners gets no points.
        ASSERT_EQ(segs.size(), 8u);
        int middle = 0;
        for (const Segment& s : segs) {
            EXPECT_EQ(s.pen, 9);
            EXPECT_NEAR(s.a[c.axis], s.b[c.axis], 1e-5f);
            const float x = s.a[c.axis];
            EXPECT_TRUE(std::fabs(x) < 1e-5f || std::fabs(std::fabs(x) - 1) < 1e-5f) << x;
            middle += std::fabs(x) < 1e-5f;
        }
        EXPECT_EQ(middle, 4);
    }
}

TEST_F(DeformRecTest, SectionsNeedASelectedLatticeAndAnUsableRequest) {
    Deformed d(2);
    (void)svSet(kStateDeformDraw, 0x10);
    d.lat->head.flags &= ~(kNodeSelected | kNodeMember);
    EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
    EXPECT_TRUE(gFigures.empty());
    (void)svSet(kStateVisible, 0x04);  // sections whatever the selection
    EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
    EXPECT_FALSE(gFigures.empty());
    gFigures.clear();
    req.displayMode = 3;
    EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
    req.displayMode = 2;
    d.link->linkFlags |= kDeformLinkDisabled;
    EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
    d.link->linkFlags &= ~kDeformLinkDisabled;
    d.lat->latticeFlags |= kLatticeSurfacePatch;
    EXPECT_EQ(deformLinkDraw(d.link, &req), 0);
    EXPECT_TRUE(gFigures.empty());
}

// The section the record's plane selects is drawn in the highlight pen.
TEST_F(DeformRecTest, TheRecordsPlaneIsHighlighted) {
    Deformed d(2);
    DeformRecord* r = nullptr;
    ASSERT_EQ(deformRecCreate(d.lat, &r), 0);
    r->planeMode = 1;
    r->gridIndex[0] = int16_t(d.lat->subdiv[0] * 1 - 1);  // section 1: the middle plane
    EXPECT_EQ(deformDrawCrossSections(d.link, &req, 0), 0);
    const std::vector<Segment> segs = segments();
    ASSERT_EQ(segs.size(), 8u);
    for (const Segment& s : segs) EXPECT_EQ(s.pen, std::fabs(s.a[0]) < 1e-5f ? 2 : 9);
}

// A face that zig-zags across the middle plane twelve times gives that
// section only its first ten crossings: five segments.
TEST_F(DeformRecTest, AFaceKeepsTenCrossingsPerSection) {
    Deformed d(2);
    Polyhedron* z = nullptr;
    ASSERT_EQ(polyhCreate(&z), 0);
    const uint32_t n = 12;
    z->vertexCount = n;
    z->vertices = static_cast<float*>(memAlloc(n * 3 * sizeof(float)));
    for (uint32_t i = 0; i < n; ++i) {
        z->vertices[3 * i] = (i % 2) ? 0.5f : -0.5f;
        z->vertices[3 * i + 1] = -1 + 2.0f * float(i) / float(n);
        z->vertices[3 * i + 2] = 0;
    }
    PolyFace* f = faceNewEmpty(int16_t(n));
    ASSERT_NE(f, nullptr);
    for (uint32_t i = 0; i < n; ++i) f->corners[i].vertex = i;
    z->faces = static_cast<PolyFace**>(memAlloc(sizeof(PolyFace*)));
    z->faces[0] = f;
    z->faceCount = 1;
    ASSERT_EQ(nodeAttachChild(d.p, z), 0);
    ASSERT_EQ(deformAttach(z, d.lat), 0);
    ASSERT_EQ(deformComputeLocalCoordsTree(z, d.lat), 0);
    DeformLink* l = deformFindLink(z, d.lat);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(deformDrawCrossSections(l, &req, 0), 0);
    EXPECT_EQ(segments().size(), 5u);
}
}  // namespace

namespace {

// The information panel's move of selected lattice points marks the links to
// be recomputed; links to another lattice and a missing lattice are left.
TEST_F(DeformRecTest, MarkingLinksDirtyTouchesOnlyTheLatticesLinks) {
    Deformed a(3), b(3);
    a.link->linkFlags &= ~kLinkPending;
    b.link->linkFlags &= ~kLinkPending;
    const uint16_t stale = a.link->linkFlags & kLinkStale;
    deformMarkLinksDirty(a.p, nullptr);
    deformMarkLinksDirty(nullptr, a.lat);
    deformMarkLinksDirty(a.p, b.lat);
    EXPECT_EQ(a.link->linkFlags & kLinkPending, 0);
    deformMarkLinksDirty(a.p, a.lat);
    EXPECT_EQ(a.link->linkFlags & kLinkPending, kLinkPending);
    EXPECT_EQ(a.link->linkFlags & kLinkStale, stale);
    EXPECT_EQ(b.link->linkFlags & kLinkPending, 0);
}

}  // namespace
