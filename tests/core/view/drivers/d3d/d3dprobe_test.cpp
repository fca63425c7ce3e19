// The start-up probe over the real bridge (from the program directory),
// bridges that are wrong, and the DirectDraw layer's simulated devices.
#include "core/view/drivers/d3d/d3dprobe.h"

#include <gtest/gtest.h>

#include <string>

#include "bridges/BreDDraw/BreDDraw.h"
#include "platform/win32/backend/headless.h"

namespace {

// The macro has to expand to a string literal, as the path is joined from adjacent literals at
// compile time.
const std::string kRealBridge = VLX_PROGRAM_DIR "/BreDDraw.so";
const std::string kBridges = VLX_TEST_BRIDGES;

// The fixture's string owns the characters that gD3dBridgeLibrary points at, so a test that
// assigns library has to take c_str() again.
struct Probe : ::testing::Test {
    std::string library;
    void SetUp() override {
        ddrawResetSettings();
        headlessClearMessageBoxes();
        library = kRealBridge;
        gD3dBridgeLibrary = library.c_str();
    }
    // A test that stops at a failed ASSERT may leave several bridge users behind, so the shut-down
    // is repeated until the handle is null.
    void TearDown() override {
        while (d3dGlobals.bridge) d3dShutdown();
        d3dShutdown();  // nothing is left to release twice
        EXPECT_EQ(ddrawCounters()->objects, 0u);
        // Back to a literal, because the fixture's string is destroyed after this and the global
        // pointer would dangle.
        gD3dBridgeLibrary = "BREDDRAW.DLL";
        ddrawResetSettings();
    }
};

// Each row departs from the default settings in one respect. A result of 0 means that the probe
// ran to its end, even if it found no usable hardware and chose the software device; -1 means that
// D3D cannot be used at all.
TEST_F(Probe, Table) {
    const struct {
        const char* what;
        std::string bridge;
        void (*settings)(DDrawSettings*);
        int32_t result;
        const char* box;  // the text shown, or null for none
        int32_t hardware;
    } kCases[] = {
        {"the real bridge, hardware device", kRealBridge, [](DDrawSettings*) {}, 0, nullptr, 1},
        {"bridge missing", kBridges + "/none.so", [](DDrawSettings*) {}, -1,
         "Could not load Brenmoor DDraw DLL (breddraw.dll).\nVoxlane will not be able to utilize "
         "D3D renderer.", 0},
        {"wrong version", kBridges + "/v2.so", [](DDrawSettings*) {}, -1,
         "Incorrect version of DDraw DLL (breddraw.dll).\nVoxlane will not be able to utilize "
         "D3D renderer.", 0},
        {"high bits of the version ignored", kBridges + "/v65537.so", [](DDrawSettings*) {}, 0,
         nullptr, 1},
        {"no create entry", kBridges + "/nocreate.so", [](DDrawSettings*) {}, -1, nullptr, 0},
        {"8-bit screen", kRealBridge, [](DDrawSettings* s) { s->screenBits = 8; }, -1, nullptr, 0},
        {"no DirectDraw object", kRealBridge, [](DDrawSettings* s) { s->failCreate = 1; }, -1,
         nullptr, 0},
        {"no capabilities", kRealBridge, [](DDrawSettings* s) { s->failCaps = 1; }, -1, nullptr, 0},
        {"no Direct3D", kRealBridge, [](DDrawSettings* s) { s->failDirect3D = 1; }, -1, nullptr, 0},
        {"no device", kRealBridge, [](DDrawSettings* s) { s->failFindDevice = 1; }, -1, nullptr, 0},
        {"render depths lack the screen's", kRealBridge,
         [](DDrawSettings* s) { s->hardwareRenderDepths = DDBD_16 | DDBD_24; }, 0, nullptr, 0},
        {"screen does not fit video memory", kRealBridge,
         [](DDrawSettings* s) {
             // 1024 x 768 pixels at 4 bytes of colour and 2 of depth need 4718592 bytes; one byte
             // less turns the hardware device down.
             s->screenWidth = 1024, s->screenHeight = 768;
             s->videoMemoryTotal = 1024 * 768 * 6 - 1;
         }, 0, nullptr, 0},
        {"screen just fits", kRealBridge,
         [](DDrawSettings* s) {
             // The same need met exactly: equality counts as a fit.
             s->screenWidth = 1024, s->screenHeight = 768;
             s->videoMemoryTotal = 1024 * 768 * 6;
         }, 0, nullptr, 1},
        {"no hardware device", kRealBridge, [](DDrawSettings* s) { s->hardware = 0; }, 0, nullptr,
         0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Reset before the row's own change, or a failure switched on by one row would still be on
        // in the next.
        ddrawResetSettings();
        c.settings(ddrawSettings());
        library = c.bridge;
        // Taken after the assignment, which may move the string's characters.
        gD3dBridgeLibrary = library.c_str();
        headlessClearMessageBoxes();
        if (c.box) headlessQueueMessageBoxAnswer(IDOK);
        EXPECT_EQ(d3dStartup(), c.result);
        if (c.box) {
            // An ASSERT, because the lines below read box 0 and need it to exist.
            ASSERT_EQ(headlessMessageBoxCount(), 1u);
            EXPECT_EQ(headlessMessageBoxAt(0)->caption, "DDraw DLL Error");
            EXPECT_EQ(headlessMessageBoxAt(0)->text, c.box);
        } else {
            EXPECT_EQ(headlessMessageBoxCount(), 0u);
        }
        // After a failed start-up nothing is expected of the device fields, so they are compared
        // for result 0 only.
        if (c.result == 0) {
            EXPECT_EQ(d3dGlobals.hardware, c.hardware);
            EXPECT_TRUE(ddGuidEqual(d3dGlobals.deviceGuid,
                                    c.hardware ? IID_IDirect3DHALDevice : IID_IDirect3DRGBDevice));
            EXPECT_EQ(d3dGlobals.screenDepth, 32);
            EXPECT_EQ(d3dGlobals.zDepth, 16);
            // A width of 0 in the settings stands for the system's own screen width.
            const int32_t w = ddrawSettings()->screenWidth;
            EXPECT_EQ(d3dGlobals.screenWidth, w ? w : GetSystemMetrics(SM_CXSCREEN));
        }
        // A bridge that is not usable is unloaded at once; a usable one stays
        // until shut-down, whatever the device search found.
        const bool usable = !c.box && c.bridge.find("nocreate") == std::string::npos;
        // The missing and wrong-version bridges are told by their message box; the one without a
        // create entry fails silently and is told by its name. The 8-bit screen also gives -1, yet
        // its bridge stays loaded.
        EXPECT_EQ(d3dGlobals.bridge != nullptr, usable);
        // Runs after failed start-ups too, and must then leave the same empty state.
        d3dShutdown();
        EXPECT_EQ(d3dGlobals.bridge, nullptr);
        EXPECT_EQ(d3dGlobals.ddraw, nullptr);
        EXPECT_EQ(ddrawCounters()->objects, 0u);
    }
}

// Two loads share one handle and count 2 users; the first release leaves 1 and the handle, the
// second unloads.
TEST_F(Probe, BridgeUsersAreCounted) {
    ASSERT_EQ(d3dBridgeLoad(), 1);
    HMODULE first = d3dGlobals.bridge;
    ASSERT_EQ(d3dBridgeLoad(), 1);
    EXPECT_EQ(d3dGlobals.bridge, first);
    EXPECT_EQ(d3dGlobals.bridgeUsers, 2);
    d3dBridgeRelease();
    EXPECT_EQ(d3dGlobals.bridge, first) << "freed only when every user has released it";
    d3dBridgeRelease();
    EXPECT_EQ(d3dGlobals.bridge, nullptr);
    EXPECT_EQ(d3dGlobals.bridgeUsers, 0);
}

TEST_F(Probe, BridgeCreateIsDirectDrawCreate) {
    ASSERT_EQ(d3dBridgeLoad(), 1);
    // decltype takes the signature from the bridge's header, so the pointer type follows the
    // declaration.
    auto create = reinterpret_cast<decltype(&BrenmDirectDrawCreate)>(
        GetProcAddress(d3dGlobals.bridge, "BrenmDirectDrawCreate"));
    ASSERT_NE(create, nullptr);
    // Only a non-null GUID is needed here, to fill the argument that the primary display leaves
    // null.
    GUID other = IID_IDirect3D;
    int dummy;
    const struct {
        const char* what;
        GUID* guid;
        void* outer;
        int32_t fail;
    } kCases[] = {
        {"primary display", nullptr, nullptr, 0},
        {"failing", nullptr, nullptr, 1},
        {"a device named", &other, nullptr, 0},
        {"an outer object", nullptr, &dummy, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Written for each row, so the failing row does not carry over.
        ddrawSettings()->failCreate = c.fail;
        // Both start null, so a call that fails without writing its result still compares as
        // having made no object.
        IDirectDraw* a = nullptr;
        IDirectDraw* b = nullptr;
        const HRESULT viaBridge = create(c.guid, &a, c.outer);
        const HRESULT direct = DirectDrawCreate(c.guid, &b, c.outer);
        EXPECT_EQ(viaBridge, direct);
        EXPECT_EQ(a != nullptr, b != nullptr);
        if (a) a->lpVtbl->Release(a);
        if (b) b->lpVtbl->Release(b);
    }
    d3dBridgeRelease();
}

TEST(D3dDepths, FlagsAndMemoryNeeds) {
    for (int bits : {1, 2, 4, 8, 16, 24, 32}) EXPECT_EQ(d3dFlagDepth(d3dDepthFlag(bits)), bits);
    EXPECT_EQ(d3dDepthFlag(15), 0u);
    EXPECT_EQ(d3dFlagDepth(DDBD_16 | DDBD_24), 0) << "two depths name no single one";
    d3dGlobals.screenDepth = 16;
    // Two depth flags give a depth of 0, so only colour counts: 1000 pixels x 2 bytes = 2000.
    d3dGlobals.zDepth = d3dFlagDepth(DDBD_16 | DDBD_32);
    EXPECT_EQ(d3dMemNeedTarget(100, 10), 2000u);
    // A 16-bit depth buffer adds 2 bytes a pixel to the target, 4000 in all; a plain surface has
    // none and stays at 2000.
    d3dGlobals.zDepth = 16;
    EXPECT_EQ(d3dMemNeedTarget(100, 10), 4000u);
    EXPECT_EQ(d3dMemNeedSurface(100, 10), 2000u);
    // The globals outlive this test, which has no fixture to restore them.
    d3dGlobals = D3DGlobals{};
}

}  // namespace
