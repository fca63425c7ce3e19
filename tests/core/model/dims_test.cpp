// Dimensions on a cube: chunk "Dims" in both forms and what a damaged one
// may hold, labels by unit, finding a vertex again by its position, and
// the figure drawn with its dimension line inside or outside; the measure
// tool's presses through a Wire view and the label read from its side.
#include "core/model/dims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/io/chunkfile.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/testtemp.h"
#include "tests/core/base/io/iotest.h"
#include "core/model/pedit/pedittool.h"
#include "tests/core/model/figurerec.h"
#include "tests/core/model/wirescene.h"

namespace {
std::string tempPath(const std::string& name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlxdimsXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

class DimsTest : public ::testing::Test {
  protected:
    Polyhedron* cube = nullptr;
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        (void)nodeSetName(cube, "C", 0);
    }
    void TearDown() override { (void)nodeDeleteTree(cube); }
    // A complete dimension between vertices a and b of the cube.
    DimensionNode* measure(int32_t a, int32_t b, uint16_t flags = kDimsComplete | kDimsActive) {
        void* n = nullptr;
        EXPECT_EQ(dimsCreate(&n), 0);
        auto* d = static_cast<DimensionNode*>(n);
        d->flags = flags;
        const int32_t v[2] = {a, b};
        for (int e = 0; e < 2; ++e) {
            d->vertex[e] = v[e];
            std::memcpy(d->position[e], cube->vertices + 3 * v[e], 12);
            d->normal[e][0] = 0, d->normal[e][1] = 0, d->normal[e][2] = 1;
        }
        EXPECT_EQ(nodeAttachChild(cube, d), 0);
        return d;
    }
    DimensionNode* loadBack(const std::string& path, void** back) {
        if (objfileLoadObject(back, path.c_str()) < 0 || !*back) return nullptr;
        return static_cast<DimensionNode*>(nodeFindChild(*back, kClassDimension));
    }
};

// Only flags 1 and 0x20 are written: 0x16 goes out as 0.
TEST_F(DimsTest, DimsRoundTripsInBothFormsWithItsOwnFlagsOnly) {
    DimensionNode* d = measure(0, 6, 0x16 | kDimsComplete);
    d->normal[1][0] = 0.6f, d->normal[1][2] = 0.8f;
    (void)nodeSetName(d, "Width", 0);
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form == kChunkFormText ? "text" : "binary");
        const std::string path = tempPath(form == kChunkFormText ? "d.qob" : "db.qob");
        ASSERT_EQ(objfileSaveObject(cube, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            const std::string text = ioReadFile(path);
            EXPECT_NE(text.find("Dims V0.01"), std::string::npos);
            EXPECT_NE(text.find("\nflags 1\nvect1 0\nv1pos "), std::string::npos);
            EXPECT_NE(text.find("\nvect2 6\n"), std::string::npos);
        }
        void* back = nullptr;
        DimensionNode* r = loadBack(path, &back);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->flags, kDimsComplete);
        EXPECT_EQ(r->vertex[0], 0);
        EXPECT_EQ(r->vertex[1], 6);
        for (int e = 0; e < 2; ++e)
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(r->position[e][i], d->position[e][i], 1e-6f);
                EXPECT_NEAR(r->normal[e][i], d->normal[e][i], 1e-6f);
            }
        char name[32];
        ASSERT_GT(nodeGetName(r, name, sizeof name), 0);
        EXPECT_STREQ(name, "Width");
        (void)nodeDeleteTree(back);
    }
}

// A position that is no number refuses the chunk; an index the cube does
// not have makes the dimension find its vertex by position.
TEST_F(DimsTest, DamagedDimsChunks) {
    measure(1, 2);
    const std::string path = tempPath("bad.qob");
    ASSERT_EQ(objfileSaveObject(cube, path.c_str(), kChunkFormText), 0);
    const std::string good = ioReadFile(path);
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    {
        ioWriteFile(path, replaced("\nvect2 2", "\nvect2 9"));  // the cube has 8
        void* back = nullptr;
        DimensionNode* r = loadBack(path, &back);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->flags & kDimsRefind);
        FigureRecorder rec;
        EXPECT_EQ(dimsDraw(r, &rec.req), 0);
        EXPECT_EQ(r->vertex[1], 2);  // found again where it was
        EXPECT_FALSE(r->flags & (kDimsRefind | kDimsDead));
        (void)nodeDeleteTree(back);
    }
    // The first position made infinite, keeping the chunk's size.
    const size_t at = good.find("\nv1pos ");
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + std::strlen("\nv1pos "), to = good.find('\n', from);
    ASSERT_GE(to - from, 6u);
    std::string inf = good;
    inf.replace(from, to - from, "inf,0," + std::string(to - from - 6, '0'));
    ioWriteFile(path, inf);
    void* back = nullptr;
    DimensionNode* r = loadBack(path, &back);
    EXPECT_EQ(r, nullptr);
    if (back) (void)nodeDeleteTree(back);
}

TEST_F(DimsTest, LabelsByUnitAndBounded) {
    const struct {
        int32_t unit;
        double length;
        const char* text;
    } kCases[] = {{0, 1234.5, "1234.50 mm"}, {2, 0.3, "0.3 m"}, {1, 2, "2.000 cm"},
                  {3, 1, "1.00000 km"},      {7, 1, "1.00000 mi"}, {9, 1, "1.000 "}};
    char buf[64];
    for (const auto& c : kCases) {
        EXPECT_EQ(dimsFormatLabel(c.unit, c.length, buf, sizeof buf), int32_t(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
    // 1e30 has 31 digits before the point: cut to the buffer.
    char small[16];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(dimsFormatLabel(2, 1e30, small, sizeof small), 15);
    EXPECT_EQ(small[15], '\0');
}

// After a topology edit the vertex sits at another index: found again
// within 1e-5 of its position; gone, the dimension dies.
TEST_F(DimsTest, AMovedVertexIsFoundAgainByPosition) {
    DimensionNode* d = measure(3, 5);
    float keep[3];
    std::memcpy(keep, cube->vertices + 9, 12);
    std::memcpy(cube->vertices + 9, cube->vertices + 21, 12);  // 3 takes 7's place
    std::memcpy(cube->vertices + 21, keep, 12);
    cube->vertices[21] += 5e-6f;  // within the tolerance
    d->flags |= kDimsRefind;
    FigureRecorder rec;
    EXPECT_EQ(dimsDraw(d, &rec.req), 0);
    EXPECT_EQ(d->vertex[0], 7);
    EXPECT_NEAR(d->position[0][0], keep[0] + 5e-6f, 1e-7f);
    cube->vertices[3 * 5] += 1;  // the second end is gone
    d->flags |= kDimsRefind;
    (void)dimsDraw(d, &rec.req);
    EXPECT_TRUE(d->flags & kDimsDead);
}

// 0.3 apart the dimension line halves point outward beyond the ends;
// 0.375 apart they run between them.
TEST_F(DimsTest, ShortDimensionsDrawTheirLineOutside) {
    for (float gap : {0.3f, 0.375f, 2.0f}) {
        SCOPED_TRACE(gap);
        cube->vertices[3 * 1] = cube->vertices[0] + gap;
        cube->vertices[3 * 1 + 1] = cube->vertices[1];
        cube->vertices[3 * 1 + 2] = cube->vertices[2];
        DimensionNode* d = measure(0, 1);
        FigureRecorder rec;
        rec.req.highlight = 1;
        cube->head.flags &= ~kNodeSelected;
        EXPECT_EQ(dimsDraw(d, &rec.req), 0);
        ASSERT_GE(gFigures.size(), 2u);  // the figure, then the label's glyphs
        const std::vector<float>& p = gFigures[0].points;
        ASSERT_EQ(p.size(), 30u);
        // Along the measured line (x here): p1 and p3 at the ends, p4 and
        // p5 where the two halves end.
        const float x1 = p[3], x3 = p[9], x4 = p[12], x5 = p[15];
        EXPECT_NEAR(std::fabs(x3 - x1), gap, 1e-5f);
        const bool inside = gap >= 0.375f;
        EXPECT_EQ(std::fabs(x4 - x1) < std::fabs(x3 - x1) && std::fabs(x5 - x3) < std::fabs(x3 - x1), inside);
        EXPECT_EQ(gFigures[0].pen, 3);  // neither selected nor the current object
        (void)nodeDeleteTree(d);
    }
}
// Stepping wraps round the object's dimensions; one alone does not move;
// deleting the active one hands activity on.
TEST_F(DimsTest, CommandsStepAndDelete) {
    (void)selSetCurrobj(cube, 3, 0);
    DimensionNode* a = measure(0, 1, kDimsComplete | kDimsActive);
    dimsCommand(123, 8, 0);  // alone: stays
    EXPECT_TRUE(a->flags & kDimsActive);
    DimensionNode* b = measure(1, 2, kDimsComplete);
    DimensionNode* c = measure(2, 3, kDimsComplete);
    const struct {
        uint16_t bit;
        DimensionNode* active;
    } kSteps[] = {{8, b}, {8, c}, {8, a}, {4, c}, {4, b}};
    for (const auto& s : kSteps) {
        dimsCommand(123, s.bit, 0);
        for (DimensionNode* d : {a, b, c}) EXPECT_EQ((d->flags & kDimsActive) != 0, d == s.active);
    }
    dimsCommand(123, 1, 0);  // b goes, c takes over
    EXPECT_NE(c->flags & kDimsActive, 0);
    EXPECT_EQ(nodeFindChild(cube, kClassDimension), a);
    dimsCommand(123, 0x10, 0);  // no such command
    EXPECT_NE(nodeFindChild(cube, kClassDimension), nullptr);
    dimsCommand(123, 2, 0);
    EXPECT_EQ(nodeFindChild(cube, kClassDimension), nullptr);
    (void)selSetCurrobj(nullptr, 3, 0);
}

// The Wire view looking obliquely at cubes in a live scene.
class MeasureToolTest : public WireViewTest {
  protected:
    Polyhedron* a = nullptr;
    Polyhedron* b = nullptr;
    void SetUp() override {
        WireViewTest::SetUp();
        a = primCreateCube(1, 2, 2, 2);
        b = primCreateCube(1, 2, 2, 2);
        ASSERT_TRUE(a && b);
        b->head.xform.m[3] = 4;  // beside a along x
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), a, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), b, 1), 0);
        (void)viewActivate(view);  // as a press in its window makes it
        selSetCurrobj(a, 3, 0);
        viewsRedrawScene();
    }
    std::pair<int32_t, int32_t> at(const Polyhedron* p, uint32_t v) {
        return screenOf(&p->head.xform, p->vertices + 3 * v);
    }
    // The vertices of p whose screen point no other vertex of p shares
    // within the pick square, so a press there can only mean them.
    std::vector<uint32_t> lone(const Polyhedron* p) {
        std::vector<uint32_t> out;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            bool alone = true;
            for (uint32_t w = 0; w < p->vertexCount && alone; ++w) {
                if (w == v) continue;
                const auto [x0, y0] = at(p, v);
                const auto [x1, y1] = at(p, w);
                alone = std::abs(x0 - x1) > 8 || std::abs(y0 - y1) > 8;
            }
            if (alone) out.push_back(v);
        }
        return out;
    }
    int32_t press(const Polyhedron* p, uint32_t v) {
        const auto [x, y] = at(p, v);
        return dimsMouse(mtoolGetActive(), x, y, 2);
    }
    static std::vector<DimensionNode*> dims(void* obj) {
        std::vector<DimensionNode*> out;
        for (void* d = nodeFindChild(obj, kClassDimension); d; d = nodeNextOfClass(d, kClassDimension))
            out.push_back(static_cast<DimensionNode*>(d));
        return out;
    }
};

// Choosing the tool shows the Dimension panel; leaving hides it again.
TEST_F(MeasureToolTest, TheToolAndItsPanel) {
    EXPECT_EQ(dimsSelectTool(0), 1);
    EXPECT_EQ(mtoolGetActiveId(), 0);
    (void)svSet(kStateObjectModes, 8);
    (void)svSet(kStateBlobModes, 2);
    EXPECT_EQ(dimsSelectTool(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), kToolMeasure);
    EXPECT_EQ(svGet(kStateInfogroups2) & 8, 8);
    EXPECT_EQ(svGet(kStateObjectModes), 0);
    EXPECT_EQ(svGet(kStateBlobModes), 0);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(svGet(kStateInfogroups2) & 8, 0);
    // While point editing the tool is the point-edit tool's Dimension mode.
    (void)svSet(kStatePEditMode, kPeditModeVertices);
    EXPECT_EQ(dimsSelectTool(1), 1);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeDimension);
    EXPECT_EQ(mtoolGetActiveId(), kToolPointEdit);
}

// The first press on a vertex starts a dimension there with the corner's
// normal, the second completes it, the third starts the next one; a press
// on nothing changes nothing, and a vertex of another object makes that
// object current and measures on it.
TEST_F(MeasureToolTest, PressesStartAndCompleteDimensions) {
    ASSERT_EQ(dimsSelectTool(1), 1);
    const std::vector<uint32_t> vs = lone(a);
    ASSERT_GE(vs.size(), 3u);
    EXPECT_EQ(dimsMouse(mtoolGetActive(), 2, 2, 2), 0);
    EXPECT_TRUE(dims(a).empty());
    ASSERT_EQ(press(a, vs[0]), 1);
    ASSERT_EQ(dims(a).size(), 1u);
    DimensionNode* d = dims(a)[0];
    EXPECT_EQ(d->flags, kDimsActive);
    EXPECT_EQ(d->vertex[0], int32_t(vs[0]));
    // A corner of the cube: the three faces' normals summed point along
    // the diagonal, into the solid.
    const float* p = a->vertices + 3 * vs[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(d->position[0][k], p[k]);
        EXPECT_NEAR(d->normal[0][k], -p[k] / std::sqrt(3.0f), 1e-5f) << k;
    }
    ASSERT_EQ(press(a, vs[1]), 1);
    EXPECT_EQ(d->flags, kDimsComplete | kDimsActive);
    EXPECT_EQ(d->vertex[1], int32_t(vs[1]));
    ASSERT_EQ(press(a, vs[2]), 1);
    ASSERT_EQ(dims(a).size(), 2u);
    EXPECT_EQ(d->flags, kDimsComplete);
    EXPECT_EQ(dims(a)[1]->flags, kDimsActive);
    EXPECT_EQ(dims(a)[1]->vertex[0], int32_t(vs[2]));
    // A dead dimension goes with the next press.
    dims(a)[0]->flags |= kDimsDead;
    const std::vector<uint32_t> ws = lone(b);
    ASSERT_FALSE(ws.empty());
    ASSERT_EQ(press(b, ws[0]), 1);
    EXPECT_EQ(selGetCurrobj(), b);
    ASSERT_EQ(dims(b).size(), 1u);
    EXPECT_EQ(dims(b)[0]->vertex[0], int32_t(ws[0]));
    EXPECT_EQ(dims(a).size(), 2u);  // a's dead one stays until a press on a
    (void)selSetCurrobj(a, 3, 0);
    ASSERT_EQ(press(a, vs[1]), 1);
    ASSERT_EQ(dims(a).size(), 1u);
    EXPECT_EQ(dims(a)[0]->flags, kDimsComplete | kDimsActive);
}

// The label reads from left to right on the screen whichever end was
// measured first.
TEST_F(MeasureToolTest, TheLabelReadsLeftToRight) {
    // Two corners of the top face 2 apart along x.
    int32_t left = -1, right = -1;
    for (uint32_t v = 0; v < a->vertexCount; ++v) {
        const float* p = a->vertices + 3 * v;
        if (p[1] < 0 && p[2] > 0) (p[0] < 0 ? left : right) = int32_t(v);
    }
    ASSERT_TRUE(left >= 0 && right >= 0);
    for (const auto& ends : {std::pair{left, right}, std::pair{right, left}}) {
        SCOPED_TRACE(ends.first);
        void* n = nullptr;
        ASSERT_EQ(dimsCreate(&n), 0);
        auto* d = static_cast<DimensionNode*>(n);
        d->flags = kDimsComplete;
        const int32_t v[2] = {ends.first, ends.second};
        for (int e = 0; e < 2; ++e) {
            d->vertex[e] = v[e];
            std::memcpy(d->position[e], a->vertices + 3 * v[e], 12);
            (void)meshVertexNormal(a, uint32_t(v[e]), d->normal[e]);
        }
        ASSERT_EQ(nodeAttachChild(a, d), 0);
        FigureRecorder rec;
        rec.lookThrough(view);
        ASSERT_EQ(dimsDraw(d, &rec.req), 0);
        // The figure, then one strip list per drawn character.
        ASSERT_GE(gFigures.size(), 4u);
        auto meanX = [this](const RecordedFigure& f) {
            double x = 0;
            for (size_t i = 0; i < f.points.size(); i += 3) x += screenOf(&kMxIdentity, &f.points[i]).first;
            return x / double(f.points.size() / 3);
        };
        for (size_t g = 1; g + 1 < gFigures.size(); ++g) EXPECT_LT(meanX(gFigures[g]), meanX(gFigures[g + 1])) << g;
        (void)nodeDeleteTree(d);
    }
}

// The same view from half as far, for the glyphs' own shapes.
class MeasureToolNearTest : public MeasureToolTest {
  protected:
    void eyePlace(float* eye, float* at) override {
        const float e[3] = {3.5f, -6, 3.5f}, a[3] = {0, 0, 1};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
};

// The label stands upright and is never mirrored, whichever way the
// dimension points: across the screen, into the depth, or up and down it
// (where the reading direction alone does not say which side is up), with
// its extension lines going up, down or sideways, measured from either end.
// Its decimal point, the one glyph of two points, sits on the baseline, so
// it lies below the digit before it across the line the characters run
// along (clockwise of the reading direction on the screen, y down).
TEST_F(MeasureToolNearTest, TheLabelStandsUpright) {
    // Edges of the cube by the axis they run along and the fixed
    // coordinates of the other two (x, y, z; 0 for the edge's own axis).
    struct Edge {
        const char* name;
        int axis;
        float at[3];
    };
    const Edge edges[] = {{"front top", 0, {0, -1, 1}},       {"front bottom", 0, {0, -1, -1}},
                          {"back top", 0, {0, 1, 1}},         {"back bottom", 0, {0, 1, -1}},
                          {"left top", 1, {-1, 0, 1}},        {"right top", 1, {1, 0, 1}},
                          {"right bottom", 1, {1, 0, -1}},    {"front left", 2, {-1, -1, 0}},
                          {"front right", 2, {1, -1, 0}},     {"back left", 2, {-1, 1, 0}},
                          {"back right", 2, {1, 1, 0}}};
    for (const Edge& e : edges) {
        int32_t ends[2] = {-1, -1};
        for (uint32_t v = 0; v < a->vertexCount; ++v) {
            const float* p = a->vertices + 3 * v;
            bool on = true;
            for (int k = 0; k < 3; ++k) on = on && (k == e.axis || (p[k] > 0) == (e.at[k] > 0));
            if (on) ends[p[e.axis] < 0 ? 0 : 1] = int32_t(v);
        }
        ASSERT_TRUE(ends[0] >= 0 && ends[1] >= 0) << e.name;
        for (int flip = 0; flip < 2; ++flip) {
            SCOPED_TRACE(std::string(e.name) + (flip ? ", measured backwards" : ""));
            void* n = nullptr;
            ASSERT_EQ(dimsCreate(&n), 0);
            auto* d = static_cast<DimensionNode*>(n);
            d->flags = kDimsComplete;
            for (int k = 0; k < 2; ++k) {
                const int32_t v = ends[flip ? 1 - k : k];
                d->vertex[k] = v;
                std::memcpy(d->position[k], a->vertices + 3 * v, 12);
                (void)meshVertexNormal(a, uint32_t(v), d->normal[k]);
            }
            ASSERT_EQ(nodeAttachChild(a, d), 0);
            FigureRecorder rec;
            rec.lookThrough(view);
            ASSERT_EQ(dimsDraw(d, &rec.req), 0);
            (void)nodeDeleteTree(d);
            // The characters' centres on the screen, after the figure.
            ASSERT_GE(gFigures.size(), 4u);
            std::vector<std::pair<double, double>> centre;
            size_t dot = 0;
            for (size_t g = 1; g < gFigures.size(); ++g) {
                const std::vector<float>& pts = gFigures[g].points;
                double x = 0, y = 0;
                for (size_t i = 0; i < pts.size(); i += 3) {
                    const auto [sx, sy] = screenOf(&kMxIdentity, &pts[i]);
                    x += sx, y += sy;
                }
                centre.push_back({x / double(pts.size() / 3), y / double(pts.size() / 3)});
                if (pts.size() == 6) dot = g - 1;
            }
            ASSERT_GE(dot, 1u) << "a digit comes before the point";
            // The reading direction, from the first character to the last,
            // runs rightward; the glyphs' downward side is that turned a
            // quarter clockwise on the screen (y down).
            const double ax = centre.back().first - centre.front().first;
            const double ay = centre.back().second - centre.front().second;
            ASSERT_GT(ax, 0) << "reads left to right";
            const double below = -ay * (centre[dot].first - centre[dot - 1].first) +
                                 ax * (centre[dot].second - centre[dot - 1].second);
            EXPECT_GT(below / std::hypot(ax, ay), 0.5) << "the point sits low, the digits stand above it";
        }
    }
}
}  // namespace
