// The polyhedron and deformation-object draw slots against a recording
// display driver whose slots log what the draw asked of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {
// Tests replace gRec with a fresh Recorder between cases, which empties the log and restores the
// answers to a driver that accepts the draw and is not named "D3D".
struct Recorder {
    std::vector<std::string> calls;
    const int32_t* edges = nullptr;  // the list the last polyhedron call got
    // What recClipped answers. With 1 a ring crossing the border goes on to its outlines and
    // status 0x1. With 0 the draw stops after "clipped" and reports 0x2.
    int32_t clippedResult = 1;
    // Copied into the driver by recordingDriver, so a test that wants another name must set it
    // before it calls request().
    const char* name = "Wire";
    // Starts left of and above the request's rectangle but ends inside its right and lower limits,
    // so a merge can be told from a replacement: {100,100,110,110} with this gives
    // {10,20,110,110}.
    IRect changed = {10, 20, 30, 40};
};
Recorder gRec;

void log(const std::string& s) {
    gRec.calls.push_back(s);
}

// A recording driver: its slots log what the draw asked of it and answer
// as told. Its view classifies boxes with the real test (perspective, no
// eye) over a 640 x 480 viewport.
void recSetColor(DriverInstance*, uint16_t pen) {
    log("pen " + std::to_string(pen));
}
// Fills in the changed area straight away instead of emptying it, so the draw finds a known
// rectangle once the polyhedron call returns.
void recResetDirty(DriverInstance* d) {
    log("begin");
    d->dirtyRect = gRec.changed;
}
void recDrawBox(DrawContext*, void*) {
    log("box");
}
int32_t recIndexedLines(LineContext*, const float*, uint32_t, const int32_t*, const Mx34*,
                        const Mx34*) {
    log("outlines");
    return 1;
}
int32_t recClipped(DrawContext*, const int32_t* edges, void*) {
    log("clipped");
    gRec.edges = edges;
    return gRec.clippedResult;
}
// The zero is deliberate: the "inside" cases still expect status 0x1, whereas a zero from
// recClipped gives 0x2.
int32_t recUnclipped(DrawContext*, const int32_t* edges, void*) {
    log("unclipped");
    gRec.edges = edges;
    return 0;  // never looked at
}

DriverInstance gDriverRecord;
View gView;

// The driver and view are globals that are wiped and linked to each other on each call. A
// DrawContext made earlier therefore points at the same, freshly reset driver. Slots not named
// here stay zero from the value initialisation.
DriverInstance* recordingDriver() {
    DriverInstance& d = gDriverRecord;
    d = DriverInstance{};
    std::snprintf(d.name, sizeof d.name, "%s", gRec.name);
    d.view = &gView;
    gView = View{};
    gView.driver = &d;
    d.width = 640;
    d.height = 480;
    // Half of the last pixel index, not of the size: 639 / 2 = 319.5 and 479 / 2 = 239.5, in step
    // with the inclusive clip bounds below.
    d.halfWidth = d.centreX = 319.5f;
    d.halfHeight = d.centreY = 239.5f;
    d.clipBounds[2] = 639;
    d.clipBounds[3] = 479;
    d.slots.setColor = recSetColor;
    d.slots.resetDirtyRect = recResetDirty;
    d.slots.drawBox = recDrawBox;
    d.slots.drawIndexedLines = recIndexedLines;
    d.slots.drawPolyhedron = recClipped;
    d.slots.drawPolyhedronUnclipped = recUnclipped;
    return &d;
}

// An eye matrix that puts the unit ring outside (0), across the border
// (1) or inside (2) the view's pyramid.
Mx34 placing(int32_t boxClass) {
    Mx34 m = kMxIdentity;
    // Element 11 is the shift along z. The ring lies flat at z = 0 with radius 1, so -5 puts it
    // behind the eye. At 0.5 its corners lie at a slope of up to 2 from the axis, across the
    // border, and at 10 only 0.1, well inside.
    m.m[11] = boxClass == 0 ? -5.0f : boxClass == 1 ? 0.5f : 10.0f;
    return m;
}
}  // namespace

namespace {
using Calls = std::vector<std::string>;

// A flat polygon of n corners on the unit circle, with its edge strips.
Polyhedron* makeRing(int n, Polyhedron* (*create)() = nullptr) {
    // Without a creator the ring is a plain polyhedron; with newDeformer the same geometry goes
    // into a deformation object, so both kinds are drawn from equal shapes.
    Polyhedron* p = nullptr;
    if (create)
        p = create();
    else
        EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = uint32_t(n);
    // The zeroed block matters: only x and y are written below, so z stays 0 for each corner.
    p->vertices = static_cast<float*>(memCalloc(size_t(n) * 3 * sizeof(float)));
    PolyFace* f = faceNewEmpty(int16_t(n));
    for (int i = 0; i < n; ++i) {
        p->vertices[3 * i] = std::cos(6.2831853f * float(i) / float(n));
        // The minus sign makes the corners run clockwise seen from +z: for n = 4 they are about
        // (1,0), (0,-1), (-1,0), (0,1).
        p->vertices[3 * i + 1] = -std::sin(6.2831853f * float(i) / float(n));
        f->corners[i].vertex = uint32_t(i);
    }
    f->normalCorners[0] = 0, f->normalCorners[1] = 1, f->normalCorners[2] = 2;
    p->faces = static_cast<PolyFace**>(memCalloc(sizeof(PolyFace*)));
    // The array has room for exactly one face, stored at index 0 while the count goes from 0 to 1.
    p->faces[p->faceCount++] = f;
    // Must come after the vertices and the face are in place. The strips made here are the list
    // the drawing tests expect the driver to receive.
    polyhBuildEdges(p);
    return p;
}

Polyhedron* newDeformer() {
    Polyhedron* p = nullptr;
    EXPECT_EQ(standaloneDeformerCreate(&p), 0);
    return p;
}

// Each call also resets the shared driver. The eye matrix is the identity, which leaves the ring
// in the eye's own plane; four-cornered rings are drawn all the same because so few vertices skip
// the box test.
DrawContext request(uint16_t mode, uint16_t highlight = 0) {
    DrawContext r{};
    r.driver = recordingDriver();
    r.displayMode = mode;
    r.highlight = highlight;
    r.viewMatrix = kMxIdentity;
    r.screenRect = {100, 100, 110, 110};
    return r;
}

// State variables are global to the program, so they are reset on both sides of a test: no test
// inherits a mode or visibility bit, and none leaves one behind.
class PolyDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        gRec = Recorder{};
        svResetAll();
    }
    void TearDown() override { svResetAll(); }
};

// Highlight 1 would normally log a pen, so the empty log shows that the draw turns back before
// choosing one. Variable 41 gets bit 0x4 because a deformer without it would be skipped anyway and
// the flag under test would prove nothing. The status stays 0, not refused.
TEST_F(PolyDraw, HiddenObjectsAreNotDrawn) {
    for (uint32_t flag : {kNodeHidden, kNodeClassFlag40}) {
        for (bool deformer : {false, true}) {
            SCOPED_TRACE(std::to_string(flag) + (deformer ? " deformer" : " polyhedron"));
            gRec.calls.clear();
            (void)svSet(41, 0x4);
            Polyhedron* p = makeRing(4, deformer ? newDeformer : nullptr);
            p->head.flags |= flag;
            DrawContext r = request(0, 1);
            EXPECT_EQ(nodeDraw(p, &r), 0);
            EXPECT_EQ(gRec.calls, Calls{});
            EXPECT_EQ(r.status, 0);
            nodeDeleteTree(p);
        }
    }
}

// Modes 1, 2 and 8 end with the box and leave the status at 0, while mode 7 draws the box and then
// the polyhedron as well. Mode 8 alone makes no bounds child.
TEST_F(PolyDraw, BoxModesCallTheHookAndRefreshTheBounds) {
    const struct {
        uint16_t mode;
        Calls calls;
        bool bounds;  // a bounds child is made
    } kCases[] = {
        {1, {"box"}, true},
        {2, {"box"}, true},
        {8, {"box"}, false},
        {7, {"box", "begin", "clipped"}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        gRec.calls.clear();
        // Under a group, as in a scene; the bounds class lives with the
        // group nodes, so this also links it in place of the base's refusal.
        void* group = nullptr;
        ASSERT_EQ(groupCreate(&group), 0);
        Polyhedron* p = makeRing(4);
        ASSERT_EQ(nodeAttachChild(group, p), 0);
        DrawContext r = request(c.mode);
        EXPECT_EQ(nodeDraw(p, &r), 0);
        EXPECT_EQ(gRec.calls, c.calls);
        EXPECT_EQ(nodeFindChild(p, kClassBounds) != nullptr, c.bounds);
        EXPECT_EQ(r.status, c.mode == 7 ? kRedrawDrawn : 0);

        // A stale box is refreshed even when the child exists.
        p->head.flags |= kNodeGeometryChanged;
        EXPECT_EQ(nodeDraw(p, &r), 0);
        // The flag is cleared by the refresh, so it goes in the modes that keep a bounds child and
        // stays set in mode 8.
        EXPECT_EQ((p->head.flags & kNodeGeometryChanged) == 0, c.bounds);
        nodeDeleteTree(group);
    }
}

// Mode 4 looks at variable 73 and mode 5 at variable 98, where 2 picks the partial list. The rows
// set the other variable to 2 where the whole list is expected, so reading the wrong one would
// show. A deformer in mode 5 draws its strips even with 98 at 2.
TEST_F(PolyDraw, EdgeListByModeAndDrawStates) {
    // Until editing exists the partial lists are null, so choosing one
    // means nothing is drawn and the status says so.
    const struct {
        const char* what;
        bool deformer;
        uint16_t mode, deformDraw, peditDraw;
        bool strips;  // the polyhedron's own strips were drawn
    } kCases[] = {
        {"plain", false, 0, 0, 0, true},
        {"mode 3", false, 3, 2, 2, true},
        {"deform whole", false, 4, 1, 2, true},
        {"deform part", false, 4, 2, 0, false},
        {"pedit whole", false, 5, 2, 1, true},
        {"pedit part", false, 5, 0, 2, false},
        {"metaball wire", false, 6, 2, 2, true},
        {"mode 9", false, 9, 0, 0, false},
        {"deformer plain", true, 0, 0, 0, true},
        {"deformer has no box mode", true, 1, 0, 0, true},
        {"deformer deform part", true, 4, 2, 0, false},
        {"deformer ignores pedit", true, 5, 0, 2, true},
        {"deformer mode 8", true, 8, 0, 0, false},
        {"deformer mode 9", true, 9, 0, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gRec = Recorder{};
        (void)svSet(41, 0x4);
        (void)svSet(73, c.deformDraw);
        (void)svSet(98, c.peditDraw);
        Polyhedron* p = makeRing(4, c.deformer ? newDeformer : nullptr);
        DrawContext r = request(c.mode);
        (void)nodeDraw(p, &r);
        if (c.strips) {
            EXPECT_EQ(gRec.calls, (Calls{"begin", "clipped"}));
            // Compares pointers, not contents: the driver must be handed the polyhedron's own
            // list.
            EXPECT_EQ(gRec.edges, p->edgeStrips);
            EXPECT_EQ(r.status, kRedrawDrawn);
        } else {
            EXPECT_EQ(gRec.calls, Calls{});
            EXPECT_EQ(r.status, kRedrawRefused);
        }
        nodeDeleteTree(p);
    }
}

struct AfterDraw {
    int calls = 0;
    void* object = nullptr;
    IRect rect{};
};

void recordAfterDraw(void* obj, const IRect* changed, void* arg) {
    auto* a = static_cast<AfterDraw*>(arg);
    ++a->calls;
    a->object = obj;
    a->rect = *changed;
}

// The first row places the ring outside, yet it is drawn, since 4 vertices skip the box test; the
// same placement with 24 is refused without a driver call. Being selected changes the status only
// for a crossing ring, from 0x1 to 0x3.
TEST_F(PolyDraw, StatusByBoxClassAndDriverResult) {
    const struct {
        const char* what;
        int vertices;
        int32_t boxClass, clipped;
        uint16_t selected;
        Calls calls;
        uint16_t status;
    } kCases[] = {
        {"few vertices skip the box test",
         4,
         0,
         1,
         0,
         {"begin", "clipped", "pen 18", "outlines"},
         0x1},
        {"outside", 24, 0, 1, 0, {}, 0x2},
        {"crossing", 24, 1, 1, 0, {"begin", "clipped", "pen 18", "outlines"}, 0x1},
        {"crossing selected", 24, 1, 1, 1, {"begin", "clipped", "pen 18", "outlines"}, 0x3},
        {"crossing refused", 24, 1, 0, 0, {"begin", "clipped"}, 0x2},
        {"inside", 24, 2, 0, 0, {"begin", "unclipped", "pen 18", "outlines"}, 0x1},
        {"inside selected", 24, 2, 0, 1, {"begin", "unclipped", "pen 18", "outlines"}, 0x1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gRec = Recorder{};
        gRec.clippedResult = c.clipped;
        Polyhedron* p = makeRing(c.vertices);
        FaceSelection* sel = nullptr;
        ASSERT_EQ(faceSelCreate(p, &sel), 0);
        (void)faceSelAdd(sel, 0);
        AfterDraw after;
        DrawContext r = request(0);
        r.viewMatrix = placing(c.boxClass);
        r.selected = c.selected;
        r.afterDraw = recordAfterDraw;
        r.afterDrawArgument = &after;
        (void)nodeDraw(p, &r);
        EXPECT_EQ(gRec.calls, c.calls);
        EXPECT_EQ(r.status, c.status);
        // A bit test, because 0x3 also counts as drawn and must reach the after-draw callback.
        const bool drawn = c.status & kRedrawDrawn;
        EXPECT_EQ(after.calls, drawn ? 1 : 0);
        if (drawn) {
            EXPECT_EQ(after.object, p);
            EXPECT_EQ(after.rect.x0, 10);
            EXPECT_EQ(after.rect.y1, 40);
            // The driver's changed area is merged into the request's.
            EXPECT_EQ(r.screenRect.x0, 10);
            EXPECT_EQ(r.screenRect.y0, 20);
            EXPECT_EQ(r.screenRect.x1, 110);
            EXPECT_EQ(r.screenRect.y1, 110);
        } else {
            EXPECT_EQ(r.screenRect.x0, 100);
        }
        nodeDeleteTree(p);
    }
}

TEST_F(PolyDraw, AnOutlineThatCannotBeBuiltIsDropped) {
    Polyhedron* p = makeRing(4);
    FaceSelection* sel = nullptr;
    ASSERT_EQ(faceSelCreate(p, &sel), 0);
    (void)faceSelAdd(sel, 0);
    DrawContext r = request(0);
    (void)nodeDraw(p, &r);
    // The first draw built the outline, without which the second half would prove nothing.
    ASSERT_NE(sel->outline, nullptr);
    // The selection changed and no longer matches its polyhedron: the old
    // outline is still held but must not be drawn.
    sel->outlineLength = 0;
    // The ring has 4 vertices, so a selection made for 5 cannot match it.
    sel->vertexCount = 5;
    gRec.calls.clear();
    // A new request is needed because the first draw wrote its status and rectangle into the old
    // one.
    r = request(0);
    (void)nodeDraw(p, &r);
    EXPECT_EQ(gRec.calls, (Calls{"begin", "clipped"}));
    EXPECT_EQ(r.status, kRedrawDrawn);
    nodeDeleteTree(p);
}

// The ring has 24 corners so that the box test is not skipped. The name has to be set before
// request() copies it into the driver.
TEST_F(PolyDraw, D3DViewsClassifyThroughTheirOwnTest) {
    gRec.name = "D3D";
    Polyhedron* p = makeRing(24);
    DrawContext r = request(0);
    (void)nodeDraw(p, &r);
    EXPECT_EQ(gRec.calls, (Calls{"begin", "clipped"}));
    nodeDeleteTree(p);
}

// The pen is set before the vertices are looked at, so a refused draw still logs "pen 2" for
// highlight 1.
TEST_F(PolyDraw, NoVerticesIsNotDrawn) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    DrawContext r = request(0, 1);
    (void)nodeDraw(p, &r);
    EXPECT_EQ(gRec.calls, Calls{"pen 2"});
    EXPECT_EQ(r.status, kRedrawRefused);
    nodeDeleteTree(p);
}

TEST_F(PolyDraw, PenByHighlight) {
    // Polyhedra take the node pens; deformation objects their own pair.
    const struct {
        bool deformer;
        uint16_t highlight;
        const char* pen;  // null: no pen is set
    } kCases[] = {
        {false, 0, nullptr}, {false, 1, "pen 2"}, {false, 2, "pen 4"},
        {false, 3, "pen 3"}, {false, 4, "pen 5"}, {true, 0, nullptr},
        {true, 1, "pen 8"},  {true, 2, "pen 7"},  {true, 4, "pen 7"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.highlight) + (c.deformer ? " deformer" : " polyhedron"));
        gRec = Recorder{};
        (void)svSet(41, 0x4);
        Polyhedron* p = makeRing(4, c.deformer ? newDeformer : nullptr);
        DrawContext r = request(0, c.highlight);
        (void)nodeDraw(p, &r);
        Calls want = {"begin", "clipped"};
        // The pen is expected ahead of "begin", so the colour is in force before drawing starts.
        if (c.pen) want.insert(want.begin(), c.pen);
        EXPECT_EQ(gRec.calls, want);
        nodeDeleteTree(p);
    }
}

TEST_F(PolyDraw, DeformersShowOnlyWithTheirVisibilityBit) {
    // The last value has every bit but 0x4 set, so no other bit can stand in for it. Highlight 1
    // logs no pen, and the status is 0 instead of refused.
    for (uint16_t visible : {0x0, 0x1, 0x3, 0xfffb}) {
        SCOPED_TRACE(visible);
        gRec = Recorder{};
        (void)svSet(41, visible);
        Polyhedron* shape = makeRing(4, newDeformer);
        DrawContext r = request(0, 1);
        (void)nodeDraw(shape, &r);
        EXPECT_EQ(gRec.calls, Calls{});
        EXPECT_EQ(r.status, 0);
        nodeDeleteTree(shape);
    }
}
}  // namespace
