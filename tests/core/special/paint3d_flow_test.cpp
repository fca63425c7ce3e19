// 3D paint through the commands a user runs, in a headless Wire main view:
// a cube painted by presses of the paint tool on its top face (the tool
// chosen, the brush sized and painting ended through the state setter, as
// the panel's buttons do), then saved
// and loaded as a scene, copied by the copy command and combined by the
// Boolean tool (with its undo). Each keeps its paint attribute, and every
// tile its faces show is on disk with the texels the strokes gave it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/privtemp.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/booltool.h"
#include "core/model/erase.h"
#include "core/model/sceneadd.h"
#include "core/model/undo.h"
#include "core/scene/material/material.h"
#include "core/special/paint3d.h"
#include "core/ui/cmds.h"
#include "core/ui/filecmd.h"
#include "core/ui/shellfill.h"
#include "core/ui/shell_internal.h"
#include "core/ui/stateset.h"
#include "tests/common/painttiles.h"
#include "tests/common/testtemp.h"
#include "tests/core/model/wirescene.h"

namespace {

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The texels of a tile file; empty when it cannot be read.
std::vector<uint32_t> texelsOf(const std::string& path) {
    PaintTileSize size{};
    uint32_t* px = paint3dReadTileFile(path.c_str(), &size, nullptr);
    if (!px) return {};
    std::vector<uint32_t> out(px, px + size_t(size.width) * size.height);
    memFree(px);
    return out;
}

uint8_t byteOf(uint32_t v, int k) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[k];
}

// The tile files the faces of p show (texture or bump map in use).
std::vector<std::string> shownTiles(Polyhedron* p) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        MaterialNode* m = paint3dFaceMaterial(p, p->faces[i]->material);
        if (!m) continue;
        for (auto [flags, file] : {std::pair{m->texFlags, m->texFile}, std::pair{m->bumpFlags, m->bumpFile}}) {
            const char* path = atomGetString(file);
            if ((flags & kMapInUse) && path && paint3dIsTile(path)) out.push_back(path);
        }
    }
    return out;
}

// The messages shown, instead of boxes that wait for the user.
std::string gShown;
int32_t noteInfo(uint32_t title, uint32_t text) {
    gShown += "[" + std::to_string(title) + " " + std::to_string(text) + "]";
    return 0;
}
int32_t noteFormatted(int32_t, const char*, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    gShown += std::string("[") + text + "]";
    return 0;
}

Polyhedron* polyhedronNamed(const char* name) {
    for (void* c = nodeFirstSubobject(sceneGetCurrent()); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassPolyhedron && nameOf(c) == name) return static_cast<Polyhedron*>(c);
    return nullptr;
}

class PaintFlow : public WireSceneTest {
  protected:
    std::string work, temp;
    // The tiles of the painted cube after its strokes, by file name.
    std::map<std::string, std::vector<uint32_t>> painted;
    std::string base;
    int32_t paintedNext = 0;

    void SetUp() override {
        uiShellInstall();  // the state setter's own handlers, also after a test left the defaults
        WireSceneTest::SetUp();
        char a[] = "/tmp/vlx-paintflow-XXXXXX", b[] = "/tmp/vlx-paintflowtmp-XXXXXX";
        work = testMkdtemp(a);
        temp = testMkdtemp(b);
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
        (void)svSet(124, 50);  // the Boolean precision
        stateRegisterCommandHandlers();
        paint3dRegisterStateHandlers();
        ShellServices s = *shellCurrent();
        s.msgBoxInfo = noteInfo;
        s.msgBoxFmtV = noteFormatted;
        shellInstall(&s);
        gShown.clear();
    }
    void TearDown() override {
        if (paint3dHeldObject()) stateSet(kStateTool, kToolObject);
        // Every tile the test painted, live or in an undo folder.
        EXPECT_GT(expectTilesAgreeWithImageMagick(work), 0) << "the tiles painted";
        (void)expectTilesAgreeWithImageMagick(temp);
        EXPECT_EQ(gShown, "") << "no message";
        paint3dSetStrokeTarget(nullptr, nullptr);
        stateResetHandlers();
        WireSceneTest::TearDown();
    }
    void freshScene() {
        selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        (void)nodeDeleteAndClear(sceneLiveHolder());
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    }
    // Where the view shows a world point.
    std::pair<int32_t, int32_t> at(float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t xy[2];
        screenOf(p, xy);
        return {xy[0], xy[1]};
    }
    static float topOf(const Polyhedron* p) {
        float z = -1e30f;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            float w[3];
            paint3dWorldVertex(p, v, w);
            z = std::fmax(z, w[2]);
        }
        return z;
    }
    // One press of the paint tool at (x, y) on the top of the cube, with
    // the brush size of state 594 and the editor's colour.
    void press(Polyhedron* p, float x, float y, uint16_t size, uint16_t r, uint16_t g, uint16_t b) {
        stateSet(kStatePaintBrushSize, size);
        ASSERT_NE(paint3dFindAttr(p), nullptr);
        ASSERT_FLOAT_EQ(paint3dFindAttr(p)->brushRadius, float(size) * 0.0025f);
        (void)svSet(kStateMatRed, r);
        (void)svSet(kStateMatGreen, g);
        (void)svSet(kStateMatBlue, b);
        const auto [sx, sy] = at(x, y, topOf(p));
        ASSERT_EQ(paint3dMouse(mtoolGetActive(), sx, sy, 0), 1);
    }
    // The paint tool's button: painting starts on the current object.
    void startPainting(Polyhedron* p) {
        stateSet(kStatePaint3d, 2);
        EXPECT_EQ(paint3dHeldObject(), p);
        EXPECT_EQ(svGet(kStatePaint3dSession), 2);
        stateSet(kStatePaintTransparency, 0);
    }
    // The object tool's button ends painting.
    void endPainting() {
        stateSet(kStateTool, kToolObject);
        EXPECT_EQ(paint3dHeldObject(), nullptr);
        EXPECT_EQ(svGet(kStatePaint3dSession), 1);
    }
    // A cube named name in the scene, painted red all over its top and the
    // sides the sphere reaches, then a green disc off the top's centre;
    // painting ended. The tiles are kept in painted.
    Polyhedron* paintedCube(const char* name, float shift = 0) {
        auto* p = static_cast<Polyhedron*>(cube(name));
        p->head.xform.m[3] = shift;
        selSetCurrobj(p, 3, 0);
        viewsRedrawScene();
        (void)svSet(kStateMatAlpha, 100);
        startPainting(p);
        press(p, shift, 0, 480, 240, 30, 60);
        press(p, shift + 0.35f, -0.3f, 160, 20, 220, 40);
        endPainting();
        PaintAttribute* a = paint3dFindAttr(p);
        EXPECT_NE(a, nullptr);
        if (!a) return p;
        base = a->baseName;
        paintedNext = a->nextTile;
        EXPECT_EQ(paintedNext, 5) << "the top and the four sides";
        painted.clear();
        for (const std::string& t : shownTiles(p)) painted[t] = texelsOf(t);
        EXPECT_EQ(painted.size(), 5u);
        // The top tile holds both colours.
        int red = 0, green = 0;
        for (const auto& [file, px] : painted)
            for (uint32_t v : px) red += byteOf(v, 0) == 240, green += byteOf(v, 1) == 220;
        EXPECT_GT(red, 1000);
        EXPECT_GT(green, 100);
        return p;
    }
    // p shows only tiles on disk with the texels painted under the file
    // name they had, or, renamed, with the name's own part after prefix.
    void expectShowsPaintedTiles(Polyhedron* p, const std::string& prefix = "") {
        const std::vector<std::string> shown = shownTiles(p);
        EXPECT_FALSE(shown.empty());
        for (const std::string& t : shown) {
            SCOPED_TRACE(t);
            std::string was = t;
            if (!prefix.empty()) {
                const size_t at = was.rfind('/');
                ASSERT_EQ(was.compare(at + 1, prefix.size(), prefix), 0);
                was.erase(at + 1, prefix.size());
            }
            ASSERT_TRUE(painted.count(was));
            ASSERT_TRUE(fileExists(t));
            EXPECT_TRUE(texelsOf(t) == painted[was]);
        }
    }
};

TEST_F(PaintFlow, ASavedSceneLoadsWithItsAttributeAndTiles) {
    for (uint16_t ascii : {0, 0x200}) {
        SCOPED_TRACE(ascii);
        (void)svSet(kStateSettings, uint16_t((svGet(kStateSettings) & ~0x200) | ascii));
        freshScene();
        paintedCube("Box");
        const std::string file = work + "/painted" + std::to_string(ascii) + ".scn";
        ASSERT_EQ(fileSaveSceneTo(file.c_str()), 0);
        // Loading the file in place of the scene it came from.
        ASSERT_EQ(uiFileLoadSceneFile(file.c_str()), 1);
        Polyhedron* back = polyhedronNamed("Box");
        ASSERT_NE(back, nullptr);
        PaintAttribute* a = paint3dFindAttr(back);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->baseName, base);
        EXPECT_EQ(a->nextTile, paintedNext);
        EXPECT_EQ(a->paintInit, 1);
        expectShowsPaintedTiles(back);
        // Painting the loaded cube goes on where it left off.
        selSetCurrobj(back, 3, 0);
        viewsRedrawScene();
        startPainting(back);
        press(back, 0, 0, 480, 240, 30, 60);
        endPainting();
        EXPECT_EQ(paint3dFindAttr(back)->nextTile, paintedNext) << "the same tiles painted again";
    }
}

TEST_F(PaintFlow, ACopyHasTilesOfItsOwnThatOutliveTheOriginal) {
    Polyhedron* p = paintedCube("Box");
    selSetCurrobj(p, 3, 0);
    ASSERT_GE(sceneCopyCurrentObject(), 0);
    auto* copy = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(copy, p);
    PaintAttribute* c = paint3dFindAttr(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->baseName, "cy0" + base);
    EXPECT_EQ(c->nextTile, paintedNext);
    expectShowsPaintedTiles(copy, "cy0");
    // The original erased: the copy's tiles stay, the original's go with
    // the erase's undo record.
    selSetCurrobj(p, 3, 0);
    (void)selEraseCurrobj(1, 0);
    undoClearAll();
    expectShowsPaintedTiles(copy, "cy0");
    for (const auto& [file, px] : painted) EXPECT_FALSE(fileExists(file)) << file;
}

TEST_F(PaintFlow, BooleansWithAPaintedOperandKeepTheTilesAndTheirUndoBringsThemBack) {
    (void)svSet(kStateSettings, uint16_t(svGet(kStateSettings) | 64));  // the undo through the disk
    for (bool paintedFirst : {true, false}) {
        SCOPED_TRACE(paintedFirst ? "painted first operand" : "painted second operand");
        freshScene();
        // The plain cube overlaps the painted one by half.
        Polyhedron* paintedOne = paintedCube("Paint", paintedFirst ? 0.0f : 1.0f);
        auto* plain = static_cast<Polyhedron*>(cube("Plain"));
        plain->head.xform.m[3] = paintedFirst ? 1.0f : 0.0f;
        plain->head.xform.m[11] = 0.5f;
        Polyhedron* first = paintedFirst ? paintedOne : plain;
        Polyhedron* second = paintedFirst ? plain : paintedOne;
        selSetCurrobj(first, 3, 0x180);
        viewsRedrawScene();
        boolSelectOperation(4);  // union
        const auto [sx, sy] = at(second->head.xform.m[3] + 0.9f, 0.9f, 1.5f);
        ASSERT_EQ(boolToolMouse(mtoolGetActive(), sx, sy, 0), 1);
        auto* result = static_cast<Polyhedron*>(selGetCurrobj());
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(polyhedronNamed(paintedFirst ? "Plain" : "Paint"), nullptr) << "the second operand is gone";
        // The result shows the painted texels: the first operand's own
        // tiles, or private copies of the second's.
        expectShowsPaintedTiles(result, paintedFirst ? "" : "sp");
        if (paintedFirst) {
            ASSERT_NE(paint3dFindAttr(result), nullptr);
            EXPECT_EQ(paint3dFindAttr(result)->nextTile, paintedNext);
        }
        // The undo: both operands as they were, the painted one with its
        // tile numbers and every tile.
        ASSERT_EQ(undoStep(1), 1);
        Polyhedron* back = polyhedronNamed("Paint");
        ASSERT_NE(back, nullptr);
        ASSERT_NE(polyhedronNamed("Plain"), nullptr);
        PaintAttribute* a = paint3dFindAttr(back);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->baseName, base);
        EXPECT_EQ(a->nextTile, paintedNext);
        expectShowsPaintedTiles(back);
        for (const auto& [file, px] : painted) EXPECT_TRUE(fileExists(file)) << file;
        undoClearAll();
    }
}

namespace {
int32_t gYes = 0;
int32_t answerYes(uint32_t, uint32_t) {
    ++gYes;
    return 1;
}

// The cube's bottom face (no tile: the strokes never reach it) taken away:
// the cube is no longer a closed solid.
void openBottom(Polyhedron* p) {
    float low = 1e30f;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float w[3];
        paint3dWorldVertex(p, v, w);
        low = std::fmin(low, w[2]);
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        bool bottom = true;
        for (int16_t c = 0; c < p->faces[i]->count; ++c) {
            float w[3];
            paint3dWorldVertex(p, p->faces[i]->corners[c].vertex, w);
            bottom = bottom && w[2] < low + 1e-4f;
        }
        if (!bottom) continue;
        ASSERT_FALSE(p->faces[i]->flags & kFaceTile);
        std::swap(p->faces[i], p->faces[p->faceCount - 1]);
        faceFree(&p->faces[--p->faceCount]);
        return;
    }
    FAIL() << "no bottom face";
}
}  // namespace

// An operand that is not a closed solid is deleted when the user says so,
// and the Boolean then fails: with the undo through the disk both operands
// come back from their files, the painted one with every tile; without it
// the deleted operand's tiles go with it.
TEST_F(PaintFlow, ANonSolidPaintedOperandDeletedOnYesComesBackWithItsTiles) {
    ShellServices s = *shellCurrent();
    s.msgBoxYesNo = answerYes;
    shellInstall(&s);
    const uint16_t settings = svGet(kStateSettings);
    for (bool byDisk : {true, false})
        for (bool paintedFirst : {true, false}) {
            SCOPED_TRACE(std::string(byDisk ? "undo by disk, " : "no undo by disk, ") +
                         (paintedFirst ? "painted first operand" : "painted second operand"));
            (void)svSet(kStateSettings, uint16_t(byDisk ? settings | 64 : settings & ~64));
            freshScene();
            Polyhedron* paintedOne = paintedCube("Paint", paintedFirst ? 0.0f : 1.0f);
            openBottom(paintedOne);
            auto* plain = static_cast<Polyhedron*>(cube("Plain"));
            plain->head.xform.m[3] = paintedFirst ? 1.0f : 0.0f;
            plain->head.xform.m[11] = 0.5f;
            Polyhedron* first = paintedFirst ? paintedOne : plain;
            Polyhedron* second = paintedFirst ? plain : paintedOne;
            selSetCurrobj(first, 3, 0x180);
            viewsRedrawScene();
            boolSelectOperation(4);
            const auto [sx, sy] = at(second->head.xform.m[3] + 0.9f, 0.9f, 1.5f);
            gYes = 0;
            ASSERT_EQ(boolToolMouse(mtoolGetActive(), sx, sy, 0), 1);
            EXPECT_EQ(gYes, 1) << "the question was asked";
            EXPECT_NE(gShown.find("5086"), std::string::npos) << gShown;
            gShown.clear();
            Polyhedron* back = polyhedronNamed("Paint");
            if (!byDisk) {
                // Deleted for good (the first operand's tiles with it).
                EXPECT_EQ(back, nullptr);
                if (paintedFirst) {
                    for (const auto& [file, px] : painted) EXPECT_FALSE(fileExists(file)) << file;
                }
                continue;
            }
            ASSERT_NE(back, nullptr);
            ASSERT_NE(polyhedronNamed("Plain"), nullptr);
            PaintAttribute* a = paint3dFindAttr(back);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->baseName, base);
            EXPECT_EQ(a->nextTile, paintedNext);
            expectShowsPaintedTiles(back);
            undoClearAll();
        }
    (void)svSet(kStateSettings, settings);
}

namespace {
int32_t answerNo(uint32_t, uint32_t) {
    ++gYes;
    return 0;
}
}  // namespace

// Without the undo through the disk, a Boolean that stops (an operand that
// is not a closed solid, kept on No) leaves the painted second operand in
// the scene with its tile counters (at zero its tiles would leak, and its
// next paint would write its first new tiles over them).
TEST_F(PaintFlow, AStoppedBooleanLeavesTheSecondOperandItsTileCounters) {
    ShellServices s = *shellCurrent();
    s.msgBoxYesNo = answerNo;
    shellInstall(&s);
    const uint16_t settings = svGet(kStateSettings);
    (void)svSet(kStateSettings, uint16_t(settings & ~64));
    for (bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "the first operand is open" : "the second operand is open");
        freshScene();
        Polyhedron* second = paintedCube("Paint", 1.0f);
        auto* first = static_cast<Polyhedron*>(cube("Plain"));
        first->head.xform.m[11] = 0.5f;
        openBottom(openFirst ? first : second);
        selSetCurrobj(first, 3, 0x180);
        viewsRedrawScene();
        boolSelectOperation(4);
        const auto [sx, sy] = at(1.9f, 0.9f, 1.5f);
        gYes = 0;
        ASSERT_EQ(boolToolMouse(mtoolGetActive(), sx, sy, 0), 1);
        EXPECT_EQ(gYes, 1) << "the question was asked";
        ASSERT_EQ(polyhedronNamed("Paint"), second);
        ASSERT_EQ(polyhedronNamed("Plain"), first);
        PaintAttribute* a = paint3dFindAttr(second);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->nextTile, paintedNext);
        expectShowsPaintedTiles(second);
        undoClearAll();
    }
    (void)svSet(kStateSettings, settings);
}

// Two Booleans in a row, each with a painted second operand, undone
// through the disk: the second one's operand keeps its tiles while the
// first one's undo record goes, and its undo brings them back.
TEST_F(PaintFlow, ASecondBooleanKeepsTheTilesOfItsPaintedOperand) {
    (void)svSet(kStateSettings, uint16_t(svGet(kStateSettings) | 64));
    freshScene();
    auto* plain = static_cast<Polyhedron*>(cube("Plain"));
    Polyhedron* paintA = paintedCube("PaintA", 1.0f);
    std::map<std::string, std::vector<uint32_t>> all = painted;
    const std::string baseA = base;
    paintA->head.xform.m[11] = 0.5f;
    // A union of the current object with the one under the world point.
    auto unite = [&](Polyhedron* first, float x, float y, float z) {
        selSetCurrobj(first, 3, 0x180);
        viewsRedrawScene();
        boolSelectOperation(4);
        const auto [sx, sy] = at(x, y, z);
        ASSERT_EQ(boolToolMouse(mtoolGetActive(), sx, sy, 0), 1);
    };
    unite(plain, 1.9f, 0.9f, 1.5f);
    ASSERT_EQ(polyhedronNamed("PaintA"), nullptr);
    auto* result = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(result, nullptr);
    Polyhedron* paintB = paintedCube("PaintB", -1.3f);
    const std::string baseB = base;
    ASSERT_NE(baseB, baseA);
    for (const auto& [file, px] : painted) all[file] = px;
    // Off the first cubes' planes, so that no faces of the two lie in one.
    paintB->head.xform.m[7] = 0.3f;
    paintB->head.xform.m[11] = 0.3f;
    unite(result, -2.2f, 1.1f, 1.3f);
    ASSERT_EQ(polyhedronNamed("PaintB"), nullptr);
    result = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(result, nullptr);
    painted = all;
    // Both cubes' paint on the result, in its own copies.
    expectShowsPaintedTiles(result, "sp");
    int fromB = 0;
    for (const std::string& t : shownTiles(result)) fromB += t.find("/sp" + baseB) != std::string::npos;
    EXPECT_GT(fromB, 0);
    // The undo: the second cube as it was, with every tile.
    ASSERT_EQ(undoStep(1), 1);
    Polyhedron* back = polyhedronNamed("PaintB");
    ASSERT_NE(back, nullptr);
    PaintAttribute* a = paint3dFindAttr(back);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->baseName, baseB);
    EXPECT_EQ(a->nextTile, paintedNext);
    expectShowsPaintedTiles(back);
    undoClearAll();
}

// The undo files cannot be written (a folder stands where the first one
// goes): the Boolean does nothing, and both operands keep their tile
// counters, the painted one as first or as second operand.
TEST_F(PaintFlow, ABooleanWhoseUndoFilesFailLeavesTheTileCounters) {
    (void)svSet(kStateSettings, uint16_t(svGet(kStateSettings) | 64));
    char blocked[1024];
    ASSERT_EQ(privtempPath("vxbotmp1.qob", blocked, sizeof blocked), 0);
    ASSERT_EQ(mkdir(blocked, 0700), 0);
    for (bool paintedFirst : {true, false}) {
        SCOPED_TRACE(paintedFirst ? "painted first operand" : "painted second operand");
        freshScene();
        Polyhedron* paintedOne = paintedCube("Paint", paintedFirst ? 0.0f : 1.0f);
        auto* plain = static_cast<Polyhedron*>(cube("Plain"));
        plain->head.xform.m[3] = paintedFirst ? 1.0f : 0.0f;
        plain->head.xform.m[11] = 0.5f;
        Polyhedron* first = paintedFirst ? paintedOne : plain;
        Polyhedron* second = paintedFirst ? plain : paintedOne;
        selSetCurrobj(first, 3, 0x180);
        viewsRedrawScene();
        boolSelectOperation(4);
        const auto [sx, sy] = at(second->head.xform.m[3] + 0.9f, 0.9f, 1.5f);
        ASSERT_EQ(boolToolMouse(mtoolGetActive(), sx, sy, 0), 1);
        EXPECT_NE(gShown, "") << "the failure is reported";
        gShown.clear();
        ASSERT_EQ(polyhedronNamed("Paint"), paintedOne) << "nothing changes";
        ASSERT_EQ(polyhedronNamed("Plain"), plain);
        PaintAttribute* a = paint3dFindAttr(paintedOne);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->nextTile, paintedNext);
        expectShowsPaintedTiles(paintedOne);
    }
    (void)rmdir(blocked);
}

}  // namespace
