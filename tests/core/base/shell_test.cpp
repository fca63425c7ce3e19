// The shell-services table: what the defaults answer, that an installed
// table is the one the wrappers reach (a report through errReport, a flush
// of the state store), and that shellInstall keeps its own copy.
#include "core/base/shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "core/base/statevars.h"
#include "tests/core/base/shown.h"

namespace {

// Installs a table for one test and puts back the one before (the shell's
// own, installed for the program) at the end.
class ShellTable : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = *shellCurrent(); }
    void TearDown() override { shellInstall(&saved_); }
    ShellServices saved_;
};

struct Recorded {
    std::vector<std::pair<uint16_t, uint16_t>> states;
    std::vector<std::pair<uint32_t, uint32_t>> boxes;
    std::vector<int32_t> flushes;
    int32_t writeInFlush = 0;
};
Recorded gRec;

void recordState(uint16_t index, uint16_t value) {
    gRec.states.emplace_back(index, value);
}
int32_t recordBox(uint32_t titleId, uint32_t textId) {
    gRec.boxes.emplace_back(titleId, textId);
    return 0;
}
void recordFlush(int32_t updateNow) {
    gRec.flushes.push_back(updateNow);
    if (gRec.writeInFlush) (void)svSet(3, 9);  // a write made by the shell's own refresh
}
int32_t dragStep(void*, int32_t, int32_t, uint32_t) {
    ADD_FAILURE() << "the default drag ran a step";
    return 1;
}

// Without a shell nothing shows, questions take their first answer (Yes),
// strings are empty, dialogs are cancelled and the setter only stores.
TEST_F(ShellTable, DefaultsAreTheLeastBehaviour) {
    shellInstall(shellDefaults());
    const int32_t boxesBefore = boxesShown();
    char text[8] = "x";
    FileDialogRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    int32_t w = 7, h = 7;
    int32_t stepped = 0;
    uint16_t viewId = 7;
    const struct {
        const char* what;
        int32_t got, want;
    } kCases[] = {
        {"msgBoxInfo", msgBoxInfo(5001, 7030), 0},
        {"msgBoxYesNo", msgBoxYesNo(5001, 7030), 1},
        {"msgBoxInfoFmt", msgBoxInfoFmt("t", "%d", 1), 0},
        {"msgBoxYesNoFmt", msgBoxYesNoFmt("t", "%d", 1), 1},
        {"msgBoxYesNoCancelFmt", msgBoxYesNoCancelFmt("t", "%d", 1), 1},
        {"resLoadString", resLoadString(5001, text, sizeof text), 0},
        {"empty text", text[0], 0},
        {"resGetModule", resGetModule() == nullptr, 1},
        {"appCheckAbort", appCheckAbort(0), 0},
        {"appPumpMessages", appPumpMessages(), 0},
        {"appPostDeferredCall", appPostDeferredCall([](int32_t) {}, 0) == nullptr, 1},
        {"stateRegisterHandler", stateRegisterHandler(1, 1, nullptr), 0},
        {"fileConfirmSceneChange", fileConfirmSceneChange(), 0},
        {"fileArchiveCopyTexture", static_cast<int32_t>(fileArchiveCopyTexture("a", "b/", 77)), 77},
        {"fileSetSceneTitle", fileSetSceneTitle("a.scn"), 0},
        {"fileLoadSceneFile", fileLoadSceneFile("a.scn"), errNotImplemented},
        {"appGetMainWindow", appGetMainWindow() == nullptr, 1},
        {"appGetTopWindow", appGetTopWindow() == nullptr, 1},
        {"appCreateWindows", appCreateWindows() == nullptr, 1},
        {"appIsMaximized", appIsMaximized(), 0},
        {"appTakeAfterWindowCommand", appTakeAfterWindowCommand(), 0},
        {"optDlgRun", optDlgRun(1126), 0},
        {"tutorialStopForUserFile", tutorialStopForUserFile("a.scn"), 0},
        {"tutorialPlay", tutorialPlay(nullptr), -1},
        {"mouseTrackDrag", mouseTrackDrag(0, 0, 1, dragStep, &stepped, 0), 0},
        {"pathLibSelectedPath", pathLibSelectedPath() == nullptr, 1},
        {"fileDlgPrepare+Open", (fileDlgPrepare(&rec, 0, 1), fileDlgOpen(&rec)), 1},
        {"cancelled", rec.cancelled, 1},
        {"chosen", static_cast<int32_t>(rec.chosen), 0},
        {"dirState", rec.dirState, -1},
        {"appGetScreenSize", (appGetScreenSize(&w, &h), w + h), 0},
        {"viewFrameCreate", viewFrameCreate(0, 0, 100, 80, 90, 60, &viewId) == nullptr, 1},
        {"no view id", viewId, 0},
        {"viewWinBarHeight", viewWinBarHeight(nullptr), 0},
        {"tutorialRecordKey", tutorialRecordKey('A'), -1},
        {"tutorialRecordViewResized", tutorialRecordViewResized(2, 100 + 80 * 65536u), -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    EXPECT_EQ(boxesShown(), boxesBefore);
    svSet(12, 0);
    stateSet(12, 0x44);
    EXPECT_EQ(svGet(12), 0x44);
}

// A report goes through the installed table's box, with the error title and
// the code's text; the setter is the table's too.
TEST_F(ShellTable, InstalledTableIsTheOneCalled) {
    gRec = {};
    ShellServices t = *shellDefaults();
    t.msgBoxInfo = recordBox;
    t.stateSet = recordState;
    shellInstall(&t);
    EXPECT_TRUE(shellIsInstalled());
    const int32_t boxesBefore = boxesShown();
    EXPECT_EQ(errReport(errWrongFileType), errReported);
    stateSet(36, 0x8000);
    ASSERT_EQ(gRec.boxes.size(), 1u);
    EXPECT_EQ(gRec.boxes[0], std::make_pair(5001u, 7030u));
    ASSERT_EQ(gRec.states.size(), 1u);
    EXPECT_EQ(gRec.states[0], std::make_pair(uint16_t{36}, uint16_t{0x8000}));
    EXPECT_EQ(boxesShown(), boxesBefore);  // the shell's real box never ran

    // The table was copied: changing the caller's afterwards changes nothing.
    t.stateSet = nullptr;
    stateSet(37, 1);
    EXPECT_EQ(gRec.states.size(), 2u);
}

// svFlush asks the shell once per change, passes updateNow on, and a write
// made during the shell's refresh does not flush again.
TEST_F(ShellTable, FlushAsksTheShellOncePerChange) {
    gRec = {};
    gRec.writeInFlush = 1;
    ShellServices t = *shellDefaults();
    t.svFlushShell = recordFlush;
    shellInstall(&t);
    svFlush(0);  // clean or not, one flush brings the store to a known state
    gRec.flushes.clear();
    svSet(3, 1);
    svFlush(1);
    svFlush(0);
    EXPECT_EQ(gRec.flushes, std::vector<int32_t>{1});
    EXPECT_FALSE(svIsDirty());
    svSet(3, 2);
    svFlush(0);
    EXPECT_EQ(gRec.flushes, (std::vector<int32_t>{1, 0}));
}

}  // namespace
