// The File commands through the state setter, with the headless file
// dialogs and message boxes answering: Save As, Save, New and Load, and the
// save-changes question before a command drops a changed scene.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/base/atom.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

class FileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        stateResetHandlers();
        ASSERT_EQ(fileCommandsRegister(), 0);
        headlessClearMessageBoxes();
        char t[] = "/tmp/vlxfilecmdXXXXXX";
        dir_ = mkdtemp(t);
        svSet(30, atomIntern((dir_ + "/").c_str()));
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        fileMarkSceneChanged(0);
    }
    void TearDown() override {
        stateResetHandlers();
        (void)nodeDeleteAndClearRaw(sceneLiveHolder());
    }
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
    fileMarkSceneChanged(1);
    stateSet(1, 1024);
    EXPECT_TRUE(exists(path));
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);

    // A save that fails keeps the flag and the name.
    fileMarkSceneChanged(1);
    std::string bad = dir_ + "/missing/x.scn";
    EXPECT_LT(fileSaveSceneTo(bad.c_str()), 0);
    EXPECT_EQ(sceneName(), path);
    EXPECT_TRUE(fileGetSceneFlags() & kSceneChanged);
}

TEST_F(FileCommands, NewAsksBeforeDroppingAChangedScene) {
    std::string path = dir_ + "/kept.scn";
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
    EXPECT_NE(*sceneLiveHolder(), nullptr);
    EXPECT_EQ(sceneName(), dir_ + "/newscene.scn");
    EXPECT_FALSE(fileGetSceneFlags() & kSceneChanged);

    // Unchanged: no question. The old file is gone, so the name goes to the
    // program directory.
    size_t boxes = headlessMessageBoxCount();
    svSet(34, atomIntern((dir_ + "/gone/old.sc").c_str()));
    stateSet(1, 8);
    EXPECT_EQ(headlessMessageBoxCount(), boxes);
    EXPECT_EQ(sceneName(), dir_ + "/newscene.sc");
    // Two bits at once do nothing.
    fileMarkSceneChanged(1);
    stateSet(1, 8 | 16);
    EXPECT_EQ(headlessMessageBoxCount(), boxes);
}

TEST_F(FileCommands, LoadReplacesTheSceneOrKeepsItOnFailure) {
    std::string path = dir_ + "/saved.scn";
    ASSERT_EQ(fileSaveSceneTo(path.c_str()), 0);
    stateSet(1, 8);
    void* fresh = *sceneLiveHolder();

    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(fileLoadScene(1), 0);
    EXPECT_EQ(*sceneLiveHolder(), fresh);

    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(1, 16);
    EXPECT_NE(*sceneLiveHolder(), nullptr);
    EXPECT_EQ(sceneName(), path);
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
