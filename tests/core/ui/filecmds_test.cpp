// The File commands through the state setter, with the headless file
// dialogs and message boxes answering: Save As, Save, New and Load, and the
// save-changes question before a command drops a changed scene.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

// The File commands work on process-wide state: numbered state variables, the atom table, the live
// scene holder and the changed flag. The fixture rebuilds all of it for each test. A test queues
// its dialog or box answers, then runs a command by setting one bit in state variable 1.
class FileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        // Variables such as 30 and 34 hold atoms, so they are cleared before the table those atoms
        // refer to is freed. Paths can be interned again once atomTableInit has run.
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        // Clearing the handlers first leaves just the File commands registered, so the stateSet
        // calls in the tests reach them.
        stateResetHandlers();
        ASSERT_EQ(fileCommandsRegister(), 0);
        headlessClearMessageBoxes();
        char t[] = "/tmp/vlxfilecmdXXXXXX";
        dir_ = testMkdtemp(t);
        // Variable 30 is the program directory, with its trailing slash. New falls back to it when
        // the scene's own folder does not exist.
        svSet(30, atomIntern((dir_ + "/").c_str()));
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        // A flag left set would make the first New or Load ask its question and use up an answer
        // queued for something else.
        fileMarkSceneChanged(0);
    }
    void TearDown() override {
        stateResetHandlers();
        (void)nodeDeleteAndClearRaw(sceneLiveHolder());
    }
    // Variable 34 holds the scene's path as an atom. A null string becomes "", because building a
    // std::string from null is undefined.
    std::string sceneName() {
        const char* s = atomGetString(svGet(34));
        return s ? s : "";
    }
    static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    std::string dir_;
};

TEST_F(FileCommands, SaveAsNamesTheSceneAndSaveRewritesIt) {
    std::string path = dir_ + "/first.scn";
    // A cancelled dialog changes nothing.
    fileMarkSceneChanged(1);
    // The second argument is the dialog's result: 0 cancels, 1 accepts the path. The answer must
    // be queued before stateSet, which runs the dialog before it returns.
    headlessQueueFileDialogAnswer("", 0);
    stateSet(1, 32);
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(fileGetSceneFlags() & kSceneChanged);

    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(1, 32);
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(sceneName(), path);
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);
    // The node keeps its file name in lower case.
    EXPECT_STRCASEEQ(nodeGetFileName(*sceneLiveHolder()), path.c_str());

    // Save (Ctrl+S's command) writes to the scene's file without asking.
    unlink(path.c_str());
    // The file was just removed, so finding it again proves that Save wrote it. No dialog answer
    // is queued for this command.
    fileMarkSceneChanged(1);
    stateSet(1, 1024);
    EXPECT_TRUE(exists(path));
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);

    // A save that fails keeps the flag and the name.
    fileMarkSceneChanged(1);
    // The folder "missing" is not created, so the file cannot be opened and the save returns a
    // negative value.
    std::string bad = dir_ + "/missing/x.scn";
    EXPECT_LT(fileSaveSceneTo(bad.c_str()), 0);
    EXPECT_EQ(sceneName(), path);
    EXPECT_TRUE(fileGetSceneFlags() & kSceneChanged);
}

TEST_F(FileCommands, NewAsksBeforeDroppingAChangedScene) {
    std::string path = dir_ + "/kept.scn";
    // Saving first gives the scene a name and a file, so the Yes branch below can save without
    // needing a Save As answer.
    ASSERT_EQ(fileSaveSceneTo(path.c_str()), 0);
    void* before = *sceneLiveHolder();

    // Cancel: the scene stays, changed.
    fileMarkSceneChanged(1);
    headlessQueueMessageBoxAnswer(IDCANCEL);
    stateSet(1, 8);
    EXPECT_EQ(*sceneLiveHolder(), before);
    EXPECT_TRUE(fileGetSceneFlags() & kSceneChanged);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Scene Changed!");

    // Yes: the scene is saved first, then replaced; the new name sits
    // beside the old file.
    unlink(path.c_str());
    headlessQueueMessageBoxAnswer(IDYES);
    stateSet(1, 8);
    EXPECT_TRUE(exists(path));
    // Only non-null is checked: the new scene may be allocated at the address the old one had, so
    // comparing with before would prove nothing.
    EXPECT_NE(*sceneLiveHolder(), nullptr);
    EXPECT_EQ(sceneName(), dir_ + "/newscene.scn");
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);

    // Unchanged: no question. The old file is gone, so the name goes to the
    // program directory.
    size_t boxes = headlessMessageBoxCount();
    // The extension follows the old name: first.scn style names give newscene.scn, while old.sc
    // gives newscene.sc.
    svSet(34, atomIntern((dir_ + "/gone/old.sc").c_str()));
    stateSet(1, 8);
    EXPECT_EQ(headlessMessageBoxCount(), boxes);
    EXPECT_EQ(sceneName(), dir_ + "/newscene.sc");
    // Two bits at once do nothing.
    fileMarkSceneChanged(1);
    // The scene is marked changed on purpose. Had either New (8) or Load (16) run, the save
    // question would have raised the box count.
    stateSet(1, 8 | 16);
    EXPECT_EQ(headlessMessageBoxCount(), boxes);
}

TEST_F(FileCommands, LoadReplacesTheSceneOrKeepsItOnFailure) {
    std::string path = dir_ + "/saved.scn";
    ASSERT_EQ(fileSaveSceneTo(path.c_str()), 0);
    stateSet(1, 8);
    void* fresh = *sceneLiveHolder();

    headlessQueueFileDialogAnswer("", 0);
    // A cancelled dialog returns 0, whereas the unreadable file and the cancelled question further
    // down both return 1.
    EXPECT_EQ(fileLoadScene(1), 0);
    EXPECT_EQ(*sceneLiveHolder(), fresh);

    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(1, 16);
    EXPECT_NE(*sceneLiveHolder(), nullptr);
    EXPECT_EQ(sceneName(), path);
    // A successful load also records the path in variable 659, besides naming the scene in 34.
    EXPECT_STREQ(atomGetString(svGet(659)), path.c_str());
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);

    // A file that is neither native nor a world keeps the scene and its name.
    std::string junk = dir_ + "/junk.scn";
    std::ofstream(junk) << "not a scene at all";
    void* loaded = *sceneLiveHolder();
    headlessQueueFileDialogAnswer(junk.c_str(), 1);
    EXPECT_EQ(fileLoadScene(1), 1);
    EXPECT_EQ(*sceneLiveHolder(), loaded);
    EXPECT_EQ(sceneName(), path);
    EXPECT_GE(headlessMessageBoxCount(), 1u);

    // Loading over a changed scene asks; Cancel stops the load.
    fileMarkSceneChanged(1);
    headlessQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(fileLoadScene(1), 1);
    EXPECT_EQ(*sceneLiveHolder(), loaded);
    EXPECT_EQ(fileLoadScene(0), 1);
}

}  // namespace

namespace {

// Builds the smallest polyhedron that tidying keeps: one triangle. The arrays start zeroed, so
// setting floats 3 and 7 gives the vertices (0,0,0), (1,0,0) and (0,1,0).
Polyhedron* solidPolyhedron() {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = 3;
    p->vertices = static_cast<float*>(memCalloc(9 * sizeof(float)));
    p->vertices[3] = p->vertices[7] = 1;
    p->faceCount = 1;
    p->faces = static_cast<PolyFace**>(memCalloc(sizeof(PolyFace*)));
    p->faces[0] = faceNewEmpty(3);
    for (uint32_t i = 0; i < 3; ++i) p->faces[0]->corners[i].vertex = i;
    return p;
}

// Attaches the children in list order; deleting the group's tree later deletes them too. EXPECT is
// used since ASSERT can only return from a void function.
void* groupOf(std::initializer_list<void*> children) {
    void* g = nullptr;
    EXPECT_EQ(groupCreate(&g), 0);
    for (void* c : children) EXPECT_EQ(nodeAttachChild(g, c), 0);
    return g;
}

// Each call to fileTidyLoaded makes one change and returns nonzero until nothing is left to do, so
// the count is the number of changes. The root goes in by address because it may itself be
// replaced or become null.
int32_t tidy(void** root) {
    int32_t steps = 0;
    while (fileTidyLoaded(root)) ++steps;
    return steps;
}

}  // namespace

TEST_F(FileCommands, TidyingDropsEmptyObjectsAndOneChildGroups) {
    // A group holding one polyhedron arrives as that polyhedron.
    Polyhedron* solid = solidPolyhedron();
    void* root = groupOf({solid});
    EXPECT_EQ(tidy(&root), 1);
    EXPECT_EQ(root, solid);
    (void)nodeDeleteTree(root);
    // An empty polyhedron goes, and with it the group that then holds one.
    Polyhedron* empty = nullptr;
    ASSERT_EQ(polyhCreate(&empty), 0);
    Polyhedron* other = solidPolyhedron();
    void* inner = groupOf({other, empty});
    void* outer = groupOf({inner, solidPolyhedron()});
    root = outer;
    // Two changes: dropping the empty polyhedron leaves inner with one child, then inner gives way
    // to that child. Outer ends with two polyhedra and therefore stays.
    EXPECT_EQ(tidy(&root), 2);
    ASSERT_EQ(root, outer);
    int32_t children = 0;
    for (void* c = nodeFirstSubobject(outer); c; c = nodeNextSubobject(c)) {
        ++children;
        EXPECT_EQ(nodeGetClassId(c), kClassPolyhedron);
    }
    EXPECT_EQ(children, 2);
    EXPECT_EQ(nodeGetParent(other), outer) << "the single child moved up";
    (void)nodeDeleteTree(outer);
    // A group with no object vanishes, and so does a tree of nothing but it.
    root = groupOf({});
    EXPECT_EQ(tidy(&root), 1);
    EXPECT_EQ(root, nullptr);
    // A tidy tree is left alone.
    root = groupOf({solidPolyhedron(), solidPolyhedron()});
    // Two children are enough to keep a group, so the first call already reports nothing to do.
    EXPECT_EQ(tidy(&root), 0);
    (void)nodeDeleteTree(root);
    // A one-child group straight under a scene: the scene takes the child.
    void* scene = nullptr;
    ASSERT_EQ(sceneCreate(&scene), 0);
    Polyhedron* lone = solidPolyhedron();
    void* group = groupOf({lone});
    ASSERT_EQ(nodeAttachChild(scene, group), 0);
    root = scene;
    EXPECT_EQ(tidy(&root), 1);
    ASSERT_EQ(root, scene);
    // Both directions are checked, since the parent link and the scene's object list could
    // disagree after the move.
    EXPECT_EQ(nodeGetParentRaw(lone), scene);
    bool held = false;
    for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) held |= c == lone;
    EXPECT_TRUE(held) << "the scene lists the polyhedron among its objects";
    (void)nodeDeleteTree(scene);
}

TEST_F(FileCommands, ArchiveCopiesTheSceneAndItsImagesApart) {
    // Two textures of one name from two folders, and a background image.
    const std::string a = dir_ + "/a", b = dir_ + "/b";
    ASSERT_EQ(mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the archive command reads the file.
    auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
    write(a + "/wood.tga", "first");
    write(b + "/wood.tga", "second");
    write(dir_ + "/sky.tga", "sky");
    auto* scene = static_cast<SceneNode*>(*sceneLiveHolder());
    MaterialNode* mats[2] = {};
    const std::string textures[2] = {a + "/wood.tga", b + "/wood.tga"};
    // The scene owns these nodes; mats only borrows the materials so that their file names can be
    // read again after the archive.
    for (int i = 0; i < 2; ++i) {
        Polyhedron* p = solidPolyhedron();
        ASSERT_EQ(nodeAttachChild(scene, p), 0);
        mats[i] = matNewPlain();
        mats[i]->texFlags = 1;
        mats[i]->texFile = atomIntern(textures[i].c_str());
        ASSERT_EQ(nodeAttachChild(p, mats[i]), 0);
    }
    stateSet(412, atomIntern((dir_ + "/sky.tga").c_str()));
    const std::string own = dir_ + "/car.scn";
    ASSERT_EQ(fileSaveSceneTo(own.c_str()), 0);

    headlessClearMessageBoxes();
    stateSet(1, 0x8000);
    // The folder is built from the scene's own path: car.scn in dir_ goes to archive/car/ beside
    // it.
    const std::string arch = dir_ + "/archive/car/";
    EXPECT_TRUE(exists(arch + "car.scn"));
    // The different contents show which source each copy came from. The second wood.tga gets the
    // suffix _2 instead of overwriting the first.
    std::ifstream first(arch + "wood.tga"), second(arch + "wood_2.tga"), sky(arch + "sky.tga");
    std::string t1, t2, t3;
    first >> t1;
    second >> t2;
    sky >> t3;
    EXPECT_EQ(t1, "first");
    EXPECT_EQ(t2, "second");
    EXPECT_EQ(t3, "sky");
    // The live materials and the background variable now point at the copies, although the scene's
    // own name stays as it was.
    EXPECT_EQ(std::string(atomGetString(mats[0]->texFile)), arch + "wood.tga");
    EXPECT_EQ(std::string(atomGetString(mats[1]->texFile)), arch + "wood_2.tga");
    EXPECT_EQ(std::string(atomGetString(svGet(412))), arch + "sky.tga");
    EXPECT_EQ(sceneName(), own) << "the scene keeps its own name";
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Archive scene");
    // The archived scene names the copies.
    std::ifstream saved(arch + "car.scn", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(bytes.find("archive/car/wood_2.tga"), std::string::npos);
}

namespace {

// Every polyhedron the wire view draws, and the commands it runs.
struct DrawCount {
    // The driver's slot table as it was before counting, used to forward each call and to restore
    // the driver in TearDown.
    DriverSlots original;
    int32_t polyhedra = 0;
    std::vector<int32_t> commands;
};
// The slots are plain function pointers and can carry no context, so the wrappers find their
// counter here. Null means counting is off.
DrawCount* gDraws = nullptr;

int32_t countedPolyhedron(DrawContext* ctx, const int32_t* strips, void* p) {
    ++gDraws->polyhedra;
    return gDraws->original.drawPolyhedron(ctx, strips, p);
}
// A polyhedron may be drawn through either slot, so both wrappers add to the same total.
int32_t countedPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* p) {
    ++gDraws->polyhedra;
    return gDraws->original.drawPolyhedronUnclipped(ctx, strips, p);
}
void countedCommand(DriverInstance* d, int32_t code, void* request) {
    gDraws->commands.push_back(code);
    gDraws->original.selectCommand(d, code, request);
}

// Adds a main view with an open wire driver in a real window, so that a load has something to draw
// into.
class FileLoadDraws : public FileCommands {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    DrawCount draws;

    void SetUp() override {
        FileCommands::SetUp();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        // Registering the same class name twice fails, so the static runs this once per process
        // and later tests reuse the result.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "FileLoadView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "FileLoadView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {7, -12, 6}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        ASSERT_NE(view->driver, nullptr);
        view->window = window;
        viewSetMain(view);
        // The driver is opened once the view has its window and is the main view; the projection
        // is set up after that.
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
    }
    // The driver gets its own slots back before the views are destroyed. The view's window handle
    // is cleared first because the fixture destroys the window itself. The views go before the
    // base class deletes the scene they show.
    void TearDown() override {
        if (gDraws) view->driver->slots = gDraws->original;
        gDraws = nullptr;
        selSetCurrobj(nullptr, 3, 0);
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        FileCommands::TearDown();
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
    }
    // Call once per test. A second call would save the wrappers as the originals, and they would
    // then call themselves without end.
    void count() {
        draws.original = view->driver->slots;
        gDraws = &draws;
        view->driver->slots.drawPolyhedron = countedPolyhedron;
        view->driver->slots.drawPolyhedronUnclipped = countedPolyhedronUnclipped;
        view->driver->slots.selectCommand = countedCommand;
    }
};

TEST_F(FileLoadDraws, OpeningASceneDrawsItOnceAfterTheLoad) {
    for (int i = 0; i < 3; ++i) {
        Polyhedron* cube = primCreateCube(1, 1, 1, 1);
        // Offsets 0, 1.5 and 3 keep the cubes apart.
        cube->head.xform.m[3] = float(i) * 1.5f;
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
    }
    std::string path = dir_ + "/cubes.scn";
    ASSERT_EQ(fileSaveSceneTo(path.c_str()), 0);
    stateSet(1, 8);
    // Counting starts after New has replaced the scene, so drawing done by the save or by New is
    // left out.
    count();
    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(1, 16);
    // The name must match first: a failed load could otherwise pass for a drawing fault.
    ASSERT_EQ(sceneName(), path);
    std::string codes;
    for (int32_t c : draws.commands) codes += std::to_string(c) + " ";
    // Three cubes drawn once give 3; a second full redraw would give 6. On failure the recorded
    // command codes are printed to show what ran.
    EXPECT_EQ(draws.polyhedra, 3) << codes;
}

}  // namespace
