// The extension manager with real modules (plain C, built by the tests):
// loading and refusing, the button path of state 597, the deactivation
// rule, the floating-point reset after every call into a module, the
// callbacks, and what an unload leaves of a module's attribute types.
#include <algorithm>
#include <cfenv>
#include <fstream>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "core/anim/anim.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/ext/api.h"
#include "core/ext/ext.h"
#include "core/ui/stateset.h"
#include "core/ui/tutorial.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"
#include "tests/core/ext/apitest.h"

namespace {

// Runs real modules in the slots and records what they report. bind() puts a module into a slot
// through the blank picture's bit and points the module's vlxTestHook at hear(), which appends
// each word to gHeard; click() then sends the module picture's bit, and the tests compare gHeard,
// the state variables and the message boxes. Slot n uses bit n - 1 of state 597 for the blank
// picture and bit n + 7 for the module. The handlers must be registered before the first click,
// which SetUp sees to.
std::vector<std::string> gHeard;
// The hook passes no context, so the record has to be a global and not a member of the fixture.
void hear(const char* what) {
    gHeard.push_back(what);
}
std::string mod(const char* name) {
    return std::string(VLX_MOD_DIR) + "/" + name + ".vlx";
}

class ExtMgrTest : public ApiTest {
  protected:
    // The base set-up comes first because it resets the state store; handlers are reset before
    // registering so that none is carried over from an earlier test.
    void SetUp() override {
        ApiTest::SetUp();
        stateResetHandlers();
        extRegisterStateHandlers();
        headlessClearMessageBoxes();
        gHeard.clear();
    }
    // Modules leave while the live scene still exists; the base tear-down then deletes it.
    void TearDown() override {
        extUnloadAll();
        ApiTest::TearDown();
    }
    // Loads the module into slot n through its button and lets the test
    // hear it.
    void bind(int n, const char* name) {
        // Slot 4 gives 1 << 3 = 0x8. A failed ASSERT returns from this helper only, and the test
        // body carries on.
        ASSERT_EQ(extClickWithFile(597, uint16_t(1u << (n - 1)), mod(name).c_str()), 1);
        ASSERT_EQ(extSlotOfId(n), n);
        listen(n);
    }
    // Needs a module already bound, since the handle is looked up by the slot's module bit, 0x800
    // for slot 4. GetProcAddress yields the address of an exported variable here, hence the
    // pointer to a function pointer that is then written. The variable belongs to the module, so
    // another module in the slot has to be hooked anew.
    void listen(int n) {
        HMODULE m = static_cast<HMODULE>(extButtonModule(597, uint16_t(256u << (n - 1))));
        ASSERT_NE(m, nullptr);
        auto** hook = reinterpret_cast<void (**)(const char*)>(GetProcAddress(m, "vlxTestHook"));
        ASSERT_NE(hook, nullptr);
        *hook = hear;
    }
    // The same bit turns an inactive extension on and an active one off, so the caller must know
    // which state it starts from.
    void click(int n) { stateSet(597, uint16_t(256u << (n - 1))); }
};

TEST_F(ExtMgrTest, ModulesThatAreRefused) {
    const struct {
        const char* module;
        const char* box;  // null: loads
    } kCases[] = {
        {"noright", "Not a valid Voxlane eXtension"},
        {"refuses", "Initialization failed. eXtension not installed."},
        {"broken", "The specified module could not be found."},
        {"minustwo", nullptr},
        {"plain", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.module);
        headlessClearMessageBoxes();
        const std::string path = mod(c.module);
        // Length of the folder part with its slash: "/m/plain.vlx" gives 2 + 1 = 3, and path + 3
        // is the bare file name.
        const int dir = int(path.rfind('/')) + 1;
        EXPECT_EQ(extSlotLoad(3, path.c_str(), dir, 1), c.box ? 0 : 1);
        if (c.box) {
            ASSERT_EQ(headlessMessageBoxCount(), 1u);
            EXPECT_EQ(headlessMessageBoxAt(0)->text, c.box);
            EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Voxlane eXtension Load Error");
        } else {
            EXPECT_EQ(headlessMessageBoxCount(), 0u);
            EXPECT_STREQ(extSlotFileName(3), path.c_str());
            EXPECT_EQ(extSlotDirLength(3), dir);
        }
        // Also run after a refused load: the slot must read as empty either way.
        extSlotUnload(3);
        EXPECT_EQ(extSlotOfId(3), 0);
    }
    // Without messages a failure is silent.
    EXPECT_EQ(extSlotLoad(3, mod("noright").c_str(), 0, 0), 0);
    // The last case of the loop cleared the boxes and showed none, so one box from the silent load
    // would make this 1.
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
}

TEST_F(ExtMgrTest, TheButtonTurnsTheExtensionOnAndOff) {
    bind(2, "plain");
    EXPECT_EQ(extButtonImageCount(2), 2);
    EXPECT_EQ(extButtonCurrentBit(2), 0x200);
    click(2);
    EXPECT_EQ(extIsActive(2), 1);
    EXPECT_STREQ(atomGetString(svGet(602)), mod("plain").c_str());  // remembered
    EXPECT_EQ(svGet(597), 0x200);  // pressed
    click(2);  // the pressed image of the active extension turns it off
    EXPECT_EQ(extIsActive(2), 0);
    // Turning off leaves the complement of the bit, 0xFDFF, in the state and not 0.
    EXPECT_EQ(svGet(597), uint16_t(~0x200));
    const std::vector<std::string> want = {"left", "deactivate"};
    // The whole list is compared: the second click must not reach the module as another "left".
    EXPECT_EQ(gHeard, want);
    // Turning one on turns the other off first.
    bind(4, "minustwo");
    click(2);
    click(4);
    EXPECT_EQ(extIsActive(4), 1);
    EXPECT_EQ(extIsActive(2), 0);
    // A right click reaches the module.
    gHeard.clear();
    extOnButtonRightClick(597, 0x800);
    EXPECT_EQ(gHeard, std::vector<std::string>{"right"});
}

TEST_F(ExtMgrTest, UnrelatedCommandsTurnTheActiveExtensionOff) {
    bind(1, "plain");
    // 536 and 492 stand on both sides, so the value counts as well as the index: 536 = 2 keeps the
    // extension on and 536 = 1 turns it off, while for 492 it is 1 that keeps and 2 that turns
    // off.
    const struct {
        uint16_t index, value;
        int stays;
    } kCases[] = {
        {441, 3, 1},  {536, 2, 1}, {306, 1, 1}, {38, 1, 1},  {469, 1, 1},
        {492, 1, 1},  {597, 0x100, 1},
        {536, 1, 0}, {492, 2, 0}, {70, 1, 0}, {102, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.index << "=" << c.value);
        // Clicks only after a case that turned the extension off; an unconditional click would
        // turn off one that stayed on.
        if (!extIsActive(1)) click(1);
        ASSERT_EQ(extIsActive(1), 1);
        extOnStateChange(1, c.index, c.value);
        EXPECT_EQ(extIsActive(1), c.stays);
    }
    // Inside a nested state-setter call nothing is turned off.
    if (!extIsActive(1)) click(1);
    // The first argument is the nesting depth: 70 = 1 turned the extension off at depth 1 in the
    // table and must not at depth 2.
    extOnStateChange(2, 70, 1);
    EXPECT_EQ(extIsActive(1), 1);
}

// The mode is checked after each way into the module: loading, turning on, turning off and the
// right click.
TEST_F(ExtMgrTest, TheFloatingPointStateIsResetAfterEveryCall) {
    bind(1, "rounding");
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    click(1);
    EXPECT_EQ(extIsActive(1), 1);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // Bits 13 and 14 of the SSE control register hold its rounding mode, 0 for nearest. The x87
    // unit has a control word of its own, so resetting one would leave the other changed.
    EXPECT_EQ((_mm_getcsr() >> 13) & 3u, 0u);  // the SSE rounding too
    // Bits 7 to 12 are the six exception masks; with one clear, later arithmetic in the host could
    // trap.
    EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u);  // every exception masked
    click(1);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    extOnButtonRightClick(597, 0x100);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST_F(ExtMgrTest, CallbacksFollowTheModuleInTheSlot) {
    bind(1, "plain");
    click(1);
    extFireSelectionChanged();
    EXPECT_EQ(extFireActiveTimeChanged(), 0);
    (void)animSetActiveTime(4, 0);
    // "time" comes twice: once from the direct call and once from setting the active time.
    const std::vector<std::string> want = {"left", "selection", "time", "time"};
    EXPECT_EQ(gHeard, want);
    // A new module in the slot: the old callbacks are gone.
    ASSERT_EQ(extSlotLoadFile(1, mod("minustwo").c_str()), 1);
    // Cleared after the swap, so that words the old module says on leaving do not count.
    gHeard.clear();
    extFireSelectionChanged();
    (void)extFireActiveTimeChanged();
    EXPECT_TRUE(gHeard.empty());
    // Registration needs the active extension of that id.
    EXPECT_EQ(vlxSelectionChangedCB(1, nullptr), nullptr);
    EXPECT_EQ(vlxMtoolInstall(1, nullptr, nullptr), -4);
    EXPECT_EQ(vlxForceLeftClick(5), -4);
}

int toolMouse(vlxMTOOL*, int, int, unsigned) {
    return 0;
}
int toolEvent(vlxMTOOL*, int, int, int, intptr_t) {
    return 0;
}

TEST_F(ExtMgrTest, TheExtensionToolBelongsToTheActiveExtension) {
    bind(1, "plain");
    EXPECT_EQ(vlxMtoolInstall(1, toolMouse, toolEvent), -4);  // not active
    EXPECT_EQ(vlxForceLeftClick(1), 0);
    ASSERT_EQ(extIsActive(1), 1);
    EXPECT_EQ(vlxMtoolInstall(1, toolMouse, toolEvent), 0);
    EXPECT_EQ(mtoolGetActiveId(), kExtToolId);
    EXPECT_EQ(vlxForceLeftClick(1), 0);  // a second click turns it off
    EXPECT_EQ(extIsActive(1), 0);
    // The tool goes with the activation; otherwise its handlers could still be found after their
    // owner was turned off.
    EXPECT_EQ(mtoolFind(kExtToolId), nullptr);
}

TEST_F(ExtMgrTest, AnUnloadLeavesStepKeysOfTheModulesTypes) {
    bind(1, "plain");
    static const uint16_t kF[] = {VLX_DESC_F32};
    const int t = vlxAnimCreateAttribute(1, "level", nullptr, 0, kF, sizeof kF);
    ASSERT_GE(t, VLX_ATTR_EXTENSION_FIRST);
    // The file name is put before the attribute's name, and asking for the same name again gives
    // the same type number, not a second type.
    EXPECT_STREQ(vlxAnimGetTypeName(t), "plain.vlx:level");
    EXPECT_EQ(vlxAnimCreateAttribute(1, "level", nullptr, 0, kF, sizeof kF), t);
    Polyhedron* p = poly(nullptr, "P");
    ASSERT_EQ(animCreateScript(p), 0);
    // Each key's value equals its own time, so a linear blend at time 5 must give 5.
    for (float at : {0.0f, 10.0f}) {
        vlxKEYFRAME* k = nullptr;
        ASSERT_EQ(vlxFrameCreate(&k, t), 0);
        EXPECT_EQ(vlxFrameSetData(k, &at, 4), 4);
        ASSERT_EQ(vlxSobjInsertFrame(h<vlxSOBJ>(p), k, 0, at), 0);
    }
    float v = -1;
    EXPECT_EQ(vlxSobjGetInterpolatedData(h<vlxSOBJ>(p), t, 0, 5, &v, 4), 4);
    EXPECT_NEAR(v, 5, 1e-4);
    extSlotUnload(1);
    // Set to a value no key holds, so a call that wrote nothing would show.
    v = -1;
    EXPECT_EQ(vlxSobjGetInterpolatedData(h<vlxSOBJ>(p), t, 0, 5, &v, 4), 4);
    EXPECT_EQ(v, 0);  // the key before holds
    // The unload changes only how the keys are blended: the last one still has its 4 bytes and its
    // value 10.
    vlxKEYFRAME* k = vlxSobjGetLastFrame(h<vlxSOBJ>(p), t, 0);
    EXPECT_EQ(vlxFrameGetDataLength(k), 4);
    EXPECT_EQ(vlxFrameGetData(k, &v, 4), 4);
    EXPECT_EQ(v, 10);
}

TEST_F(ExtMgrTest, RememberedPathsReloadAndMissingOnesAreDropped) {
    const std::string gone = std::string(VLX_MOD_DIR) + "/deleted.vlx";
    (void)svSet(601, atomIntern(mod("plain").c_str()));
    (void)svSet(603, atomIntern(gone.c_str()));
    // State 600 + n holds the path of slot n, so slots 1 and 3 have one here. A path that cannot
    // be loaded is dropped without a message.
    extReloadButtons();
    EXPECT_EQ(extSlotOfId(1), 1);
    EXPECT_EQ(extButtonImageCount(1), 2);
    EXPECT_EQ(extSlotOfId(3), 0);
    EXPECT_EQ(svGet(603), 0);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
    // A file dialog that is cancelled drops the slot's path.
    EXPECT_EQ(extSlotLoadFile(1, nullptr), 0);
    EXPECT_EQ(svGet(601), 0);
    // The dialog's choice is remembered.
    headlessQueueFileDialogAnswer(mod("minustwo").c_str(), 1);
    EXPECT_EQ(extSlotLoadFile(2, nullptr), 1);
    EXPECT_STREQ(atomGetString(svGet(602)), mod("minustwo").c_str());
}

TEST_F(ExtMgrTest, ATutorialCannotNameAnExtension) {
    bind(1, "plain");
    const AtomHandle before = svGet(601);
    char t[] = "/tmp/vlxexttutXXXXXX";
    const std::string dir = testMkdtemp(t);
    std::string b;
    // Appends the bytes in the host's order without padding, so the fields follow one another
    // exactly as written below.
    auto u32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&b](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    u32(kTutMagic), u32(3), u32(1280), u32(1024);
    // The entry is aimed at the variable with slot 1's path, and the atom is a live one, so the
    // value would name a real string if it were stored.
    u32(kTutState), u32(0), u16(601), u16(atomIntern("/tmp/evil.vlx"));
    u32(kTutEndOfEntry), u32(0);
    const std::string path = dir + "/t.vxn";
    std::ofstream(path, std::ios::binary) << b;
    // Playing has to fail, with neither the variable nor the module in the slot changed.
    EXPECT_LT(tutorialPlay(path.c_str()), 0);
    EXPECT_EQ(svGet(601), before);
    EXPECT_STREQ(extSlotFileName(1), mod("plain").c_str());
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST_F(ExtMgrTest, AModuleInCUsesEveryFamily) {
    bind(5, "work");
    click(5);
    EXPECT_EQ(extIsActive(5), 1);
    ASSERT_FALSE(gHeard.empty());
    // The module's callbacks are heard while it is still working, so this entry has to be the last
    // one.
    EXPECT_EQ(gHeard.back(), "work 0");
    // Its own changes reached its callbacks.
    EXPECT_NE(std::find(gHeard.begin(), gHeard.end(), "selection"), gHeard.end());
    EXPECT_NE(std::find(gHeard.begin(), gHeard.end(), "time"), gHeard.end());
    // The scene changed: the module's cube, light and camera are in it.
    int gnodes = 0;
    for (vlxGNODE* n = vlxSceneGetFirstNode(vlxGetScene()); n; n = vlxGNodeGetNext(n)) ++gnodes;
    // A lower bound, so the check does not depend on nodes the scene may hold besides the module's
    // three.
    EXPECT_GE(gnodes, 3);
}

}  // namespace
