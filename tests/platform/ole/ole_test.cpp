// OLE loaded by name: the fake OLE32 module beside this program stands
// for the system's, with a 3D-sound server whose every call is recorded,
// so the sound emitters are checked through the real loader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/ole/ole.h"
#include "platform/win32/win32.h"

namespace {
// One call that reached the fake sound server, with its arguments turned to floats so that one
// type fits all methods. The server is three static objects whose method tables point at the
// functions below; these append to a shared list, and the tests compare its order and values. The
// factory must be installed in the loaded module before the sound code asks for the system object.
struct Call {
    std::string op;
    std::vector<float> v;
};
// Shared by all tests and never emptied by the fixture, so a test clears it just before the step
// it wants to look at.
std::vector<Call> gCalls;
OleObject gSystemObj, gEmitterObj, gListenerObj;

// One function serves every table and tells the objects apart by address. Nothing is freed, as the
// objects are static.
uint32_t release(OleObject* o) {
    gCalls.push_back({o == &gEmitterObj
                          ? "emitter.release"
                          : (o == &gListenerObj ? "listener.release" : "system.release"),
                      {}});
    return 0;
}
int32_t init(OleObject*, const int32_t* r) {
    gCalls.push_back({"init", {float(r[0]), float(r[1]), float(r[2]), float(r[3])}});
    return 0;
}
int32_t createEmitter(OleObject*, const void*, OleObject** out) {
    gCalls.push_back({"createEmitter", {}});
    *out = &gEmitterObj;
    return 0;
}
// Leaves no entry in gCalls, so making a listener does not shift the positions the tests check.
int32_t createListener(OleObject*, const void*, OleObject** out) {
    *out = &gListenerObj;
    return 0;
}
int32_t play(OleObject*, int32_t mode) {
    gCalls.push_back({"play", {float(mode)}});
    return 0;
}
int32_t position(OleObject*, float x, float y, float z) {
    gCalls.push_back({"position", {x, y, z}});
    return 0;
}
int32_t direction(OleObject*, float x, float y, float z) {
    gCalls.push_back({"direction", {x, y, z}});
    return 0;
}
int32_t params(OleObject*, const float* p) {
    gCalls.push_back({"params", {p[0], p[1], p[2], p[3], p[4]}});
    return 0;
}
// Fills the slots whose calls are answered with success but not recorded.
int32_t nothing() {
    return 0;
}
// The position in the table is what selects the method, so the order must match the interface the
// sound code calls. Release is slot 2, as in every COM interface; slots 6 to 8 stay null.
void* gSystemSlots[9] = {
    reinterpret_cast<void*>(nothing),       reinterpret_cast<void*>(nothing),
    reinterpret_cast<void*>(release),       reinterpret_cast<void*>(init),
    reinterpret_cast<void*>(createEmitter), reinterpret_cast<void*>(createListener)};
void* gEmitterSlots[9] = {reinterpret_cast<void*>(nothing),   reinterpret_cast<void*>(nothing),
                          reinterpret_cast<void*>(release),   reinterpret_cast<void*>(play),
                          reinterpret_cast<void*>(nothing),   reinterpret_cast<void*>(position),
                          reinterpret_cast<void*>(direction), reinterpret_cast<void*>(nothing),
                          reinterpret_cast<void*>(params)};

int32_t createOleObject(const OleClassId* clsid, void*, uint32_t context, const OleClassId*,
                        void** out) {
    // Only the first field of the class id and the context are compared. Any other request gets
    // -1, and out is left as it was.
    if (clsid->d1 != 0x2BA4CC21 || context != 1) return -1;
    gSystemObj.vtbl = gSystemSlots;
    gEmitterObj.vtbl = gEmitterSlots;
    *out = &gSystemObj;
    return 0;
}


using FactoryFn = int32_t (*)(const OleClassId*, void*, uint32_t, const OleClassId*, void**);
struct FakeOle {
    void (*setFactory)(FactoryFn fn);
    int32_t (*initCount)();
};
// The fake module's own controls, reached as any entry point is.
FakeOle fakeOle() {
    // Finds the module only while it is loaded, so this comes after oleLoad(), and pointers
    // fetched before an unload must not be used after it.
    HMODULE m = GetModuleHandle("OLE32.DLL");
    return {reinterpret_cast<void (*)(FactoryFn)>(GetProcAddress(m, "fakeOleSetFactory")),
            reinterpret_cast<int32_t (*)()>(GetProcAddress(m, "fakeOleInitCount"))};
}

Polyhedron* cube(float sx, float sy, float sz) {
    Polyhedron* p = nullptr;
    // Uses EXPECT because the function returns a value.
    EXPECT_EQ(polyhCreate(&p), 0);
    EXPECT_EQ(primBuildCube(p, 1, 1, 1, sx, sz, sy), 0);
    return p;
}

class OleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        // The load has to come first, as the factory is set through the module's own entry point.
        ASSERT_EQ(oleLoad(), 0);
        fakeOle().setFactory(createOleObject);
    }
    void TearDown() override {
        (void)soundShutdown();
    }
};

// Loaded once, initialised once; the entry points are found by name, and
// after the unload every call fails as without the module.
TEST_F(OleTest, TheModuleIsLoadedAndInitialisedOnce) {
    FakeOle f = fakeOle();
    ASSERT_NE(f.initCount, nullptr);
    // The count is compared with its value here and not with 1, since it runs on for as long as
    // the module stays loaded.
    const int32_t inits = f.initCount();
    EXPECT_EQ(oleLoad(), 0);
    EXPECT_EQ(f.initCount(), inits);
    const OleClassId other = {1, 2, 3, {4}};
    // Starts as a non-null value, so the null checked further down must have been written by a
    // call.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(oleCoCreateInstance(&other, nullptr, 1, &other, &out), -1);  // the factory's answer
    EXPECT_EQ(oleUnload(), 0);
    // A second unload finds nothing loaded and says so.
    EXPECT_EQ(oleUnload(), -1);
    EXPECT_EQ(oleCoCreateInstance(&other, nullptr, 1, &other, &out), kOleFail);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(oleLoad(), 0);
    // The factory is handed over again because a freshly loaded module starts without one and
    // would answer "class not registered" instead of -1.
    fakeOle().setFactory(createOleObject);
    EXPECT_EQ(oleCoCreateInstance(&other, nullptr, 1, &other, &out), -1);
}

TEST_F(OleTest, SoundEmitterTalksToTheServerInXZY) {
    Polyhedron* p = cube(1, 1, 1);
    // Three different values, so that a swap of two axes shows in the recorded position.
    p->head.axes[0] = 1, p->head.axes[1] = 2, p->head.axes[2] = 3;
    void* obj = nullptr;
    ASSERT_EQ(soundNodeCreate(&obj, kSoundEmitter), 0);
    ASSERT_NE(soundSystem(), nullptr);
    SoundNode* s = static_cast<SoundNode*>(obj);
    std::strcpy(s->soundFile, "bell.wav");
    ASSERT_EQ(nodeAttachChild(p, obj), 0);
    // Drops what creating the node recorded, such as the system's init, so that index 0 is the
    // first call of the drawing pass.
    gCalls.clear();
    // A drawing pass of the main view.
    View* view = nullptr;
    ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
    viewSetMain(view);
    DriverInstance driver{};
    driver.view = view;
    // View and driver point at each other; the driver is a local, so the link is cut again at the
    // end of the test.
    view->driver = &driver;
    DrawContext req = {};
    req.driver = &driver;
    EXPECT_EQ(soundNodeDraw(obj, &req), 0);
    // ASSERT, because the lines below index the first five entries.
    ASSERT_GE(gCalls.size(), 5u);
    EXPECT_EQ(gCalls[0].op, "createEmitter");
    EXPECT_EQ(gCalls[1].op, "play");
    EXPECT_EQ(gCalls[1].v[0], 2);  // looping
    EXPECT_EQ(gCalls[2].op, "position");
    // The node's 1, 2, 3 arrives as x, z, y.
    EXPECT_EQ(gCalls[2].v, (std::vector<float>{1, 3, 2}));
    EXPECT_EQ(gCalls[3].op, "direction");
    EXPECT_EQ(gCalls[3].v, (std::vector<float>{0, 1, 0}));  // the z axis, as x, z, y
    EXPECT_EQ(gCalls[4].op, "params");
    EXPECT_EQ(gCalls[4].v, (std::vector<float>{4, 4, 50, 50, 1}));
    // Switched off: released at the next update; switched on: a new one.
    s->soundFlags |= kSoundOff;
    gCalls.clear();
    (void)soundNodeDraw(obj, &req);
    // Exactly one call: an emitter that is off gets no position or direction any more.
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].op, "emitter.release");
    EXPECT_EQ(s->soundObject, nullptr);
    s->soundFlags &= ~kSoundOff;
    gCalls.clear();
    // Playing creates the emitter at once, without waiting for a drawing pass.
    EXPECT_EQ(soundNodePlay(obj, 1), 0);
    EXPECT_EQ(gCalls[0].op, "createEmitter");
    (void)nodeDeleteTree(p);
    // The emitter node is a child of p, so deleting the tree has to release its server object, and
    // as the last call.
    EXPECT_EQ(gCalls.back().op, "emitter.release");
    // viewDestroyAll() must not meet a pointer to the local driver.
    view->driver = nullptr;
    viewDestroyAll();
}
}  // namespace
