// Command handlers of the state setter: the tool guide's bit test, the
// world mode switch there and back, the world navigation tools, the tool
// buttons and Object commands, fixing geometry and the anchor walk.
#include "core/ui/cmds.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/standin.h"
#include "core/ui/stateset.h"

namespace {

TEST(CommandHandlers, SingleBits) {
    const struct {
        uint16_t v;
        int32_t single;
    } kCases[] = {{0, 0}, {1, 1}, {3, 0}, {16384, 1}, {0x8000, 0}, {0xFFFF, 1}};
    for (const auto& c : kCases) EXPECT_EQ(cmdIsSingleBit(c.v), c.single) << c.v;
}

TEST(CommandHandlers, BrowsingAndBackRestoresVisibleAndStrips) {
    svResetAll();
    stateResetHandlers();
    (void)svSet(35, 0x40FE);
    (void)svSet(41, 0x1234);
    cmdWorldMode(1, 2, 1);
    EXPECT_EQ(svGet(41), 0);
    EXPECT_EQ(svGet(35), 0x80 | 0xC00);
    cmdWorldMode(2, 1, 1);
    EXPECT_EQ(svGet(41), 0x1234);
    EXPECT_EQ(svGet(35), 0xFE);
    // At shut-down (apply 0) the same two come back.
    (void)svSet(35, 0x8C00);
    (void)svSet(41, 0);
    cmdWorldMode(2, 1, 0);
    EXPECT_EQ(svGet(41), 0x1234);
    EXPECT_EQ(svGet(35), 0xFE);
    svResetAll();
}

TEST(CommandHandlers, WorldToolsAndTheEyeButtons) {
    svResetAll();
    stateResetHandlers();
    stateRegisterCommandHandlers();
    (void)svSet(536, 1);
    stateSet(536, 8);  // fly: the drag timer runs
    EXPECT_EQ(svGet(536), 8);
    EXPECT_EQ(svGet(537), 8);
    EXPECT_EQ(svGet(507), 1);
    EXPECT_EQ(svGet(306), 1);
    stateSet(536, 2);  // walk
    EXPECT_EQ(svGet(507), 0);
    // An eye button of any view goes back to the object tool.
    stateSet(306, 0x20);
    EXPECT_EQ(svGet(536), 1);
    EXPECT_EQ(svGet(306), 0x20);
    EXPECT_EQ(cmdPrimitive(0x80), 0);  // no such primitive: nothing made
    stateResetHandlers();
    svResetAll();
}

TEST(CommandHandlers, ToolButtonsAndObjectCommandsByValue) {
    svResetAll();
    stateResetHandlers();
    stateRegisterCommandHandlers();
    const struct {
        uint16_t state, value;
        int16_t checkState;
        uint16_t checkValue;
        uint16_t tool;  // the active tool afterwards (0: not looked at)
    } kCases[] = {
        {36, 1024, 5, 0x20, 121},  // the inspect tool, with the material editor
        {36, 512, 36, 0x200, 119},  // paint face
        {36, 16, 36, 0x10, 135},    // paint vertices
        {36, 1, 36, 0x1, 133},      // paint over
        {36, 2048, 36, 0x800, 125},   // the path tool on the object's motion path
        {36, 4096, 36, 0x1000, 125},  // the path tool drawing a spline polygon
        {36, 2, 314, 16, 123},      // the UV projection, in the object rotate mode
        {36, 8192, 6, 0x8, 0},      // opens the material library panel
        {36, 3, -1, 0, 0},          // not a tool: nothing
        {36, 8, 36, 0x8, 134},      // the polygon combine tool
        {121, 16, 121, 0x10, 111},  // the polygon tool
        {121, 8, 121, 0x8, 112},    // the regular polygon tool
        {121, 4, 121, 0x4, 113},    // the text tool, horizontal
        {67, 0x4000, 6, 0x100, 0},  // the extensions panel
        {67, 0x2000, 319, 1, 0},    // the plug-in interface
        {67, 0x10, -1, 0, 0},       // no current object: nothing
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.value));
        stateSet(c.state, c.value);
        if (c.checkState >= 0) {
            EXPECT_NE(svGet(c.checkState) & c.checkValue, 0);
        }
        if (c.tool) {
            EXPECT_EQ(mtoolGetActiveId(), c.tool);
        }
    }
    (void)mtoolSetActive(nullptr);
    stateResetHandlers();
    svResetAll();
}

// After the tool buttons, a passive tool (none active counts as one) closes
// the coordinates panel, state 8 bit 0x8000; the path tool keeps it.
TEST(CommandHandlers, APassiveToolAfterTheToolButtonsClosesTheCoordinates) {
    svResetAll();
    stateResetHandlers();
    stateRegisterCommandHandlers();
    const struct {
        uint16_t value, tool;
        bool panel;
    } kCases[] = {{3, 0, false}, {4096, 125, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        (void)mtoolSetActive(nullptr);
        (void)svSet(kStateInfogroups1, 0x8000);
        stateSet(kStateTool, c.value);
        EXPECT_EQ(mtoolGetActiveId(), c.tool);
        EXPECT_EQ((svGet(kStateInfogroups1) & 0x8000) != 0, c.panel);
    }
    (void)mtoolSetActive(nullptr);
    stateResetHandlers();
    svResetAll();
}

// A polyhedron of one figure-eight face (its outline crosses itself).
Polyhedron* figureEight() {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    static const float kXy[4][2] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    p->vertices = static_cast<float*>(memCalloc(12 * sizeof(float)));
    p->faces = static_cast<PolyFace**>(memCalloc(sizeof(PolyFace*)));
    p->vertexCount = 4;
    PolyFace* f = faceNewEmpty(4);
    for (uint32_t i = 0; i < 4; ++i) {
        p->vertices[3 * i] = kXy[i][0];
        p->vertices[3 * i + 1] = kXy[i][1];
        f->corners[i].vertex = i;
    }
    faceChooseNormalCorners(p->vertices, f);
    p->faces[p->faceCount++] = f;
    return p;
}

TEST(CommandHandlers, FixingGeometryWalksTheTreeAndStopsAtAFailure) {
    EXPECT_EQ(cmdMergeHolesTree(nullptr), 0);
    Polyhedron* a = figureEight();
    Polyhedron* b = figureEight();
    ASSERT_TRUE(a && b);
    ASSERT_GE(nodeAttachChild(a, b), 0);
    // Out of memory in the object: the walk ends before its sub-object.
    memFailAfter(1);
    EXPECT_EQ(cmdMergeHolesTree(a), errNoMemory);
    memFailAfter(0);
    EXPECT_EQ(b->faceCount, 1);
    EXPECT_EQ(cmdMergeHolesTree(a), 0);
    EXPECT_EQ(a->faceCount, 2);  // the object, then its sub-object
    EXPECT_EQ(b->faceCount, 2);
    (void)nodeDeleteTree(a);
}

TEST(CommandHandlers, AnchorsOfATree) {
    uint16_t url = 9, desc = 9;
    EXPECT_EQ(cmdFindAnchorTree(nullptr, &url, &desc), 0);
    EXPECT_EQ(url, 0);
    EXPECT_EQ(desc, 0);
}

}  // namespace
