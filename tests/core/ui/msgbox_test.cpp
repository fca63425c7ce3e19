// Message boxes by string id: titles, texts, icons, buttons and answers,
// read from the headless window layer.
#include "core/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/err.h"
#include "core/ui/appstate.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
// Shows message boxes through the id-based and format-based calls and checks what the headless
// window layer recorded, with queued answers standing in for a user's click. One table covers
// caption, text and style, a second covers how an answer becomes a return value, and a last test
// covers the length limit. last() reads the newest record, so at least one box must have been
// shown before it is called.
const HeadlessMessageBox* last() {
    return headlessMessageBoxAt(headlessMessageBoxCount() - 1);
}

TEST(MsgBoxTest, BoxesByIdShowTheirTextsAndStyles) {
    headlessClearMessageBoxes();
    const struct {
        const char* what;
        int32_t (*show)();
        uint32_t style;
        const char* caption;
        const char* text;
    } kCases[] = {
        {"info", [] { return msgBoxInfo(5007, 5053); }, MB_OK | MB_ICONINFORMATION, "Cannot Quit",
         "Voxlane is busy.  Escape from rendering or wait for action to finish and then quit."},
        {"yes no", [] { return msgBoxYesNo(5001, 5052); }, MB_YESNO | MB_ICONQUESTION, "Error",
         "The system has run out of memory."},
        {"stop", [] { return msgBoxStopYesNo(5001, 7016); }, MB_YESNO | MB_ICONSTOP, "Error",
         "File not found."},
        {"id 0", [] { return msgBoxInfo(0, 0); }, MB_OK | MB_ICONINFORMATION, "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        size_t before = headlessMessageBoxCount();
        c.show();
        ASSERT_EQ(headlessMessageBoxCount(), before + 1);
        EXPECT_EQ(last()->caption, c.caption);
        EXPECT_EQ(last()->text, c.text);
        // The modal bit is masked out so that the table holds only button and icon bits; the next
        // line checks that bit by itself.
        EXPECT_EQ(last()->type & ~MB_TASKMODAL, c.style);
        EXPECT_TRUE(last()->type & MB_TASKMODAL);
    }
}

TEST(MsgBoxTest, AnswersOfTheQuestionBoxes) {
    const struct {
        int32_t answer;
        int32_t yesNo, yesNoCancel;
    } kCases[] = {{IDYES, 1, 1}, {IDNO, 0, 0}, {IDCANCEL, 0, errCancelled}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.answer);
        // Each box call gets an answer of its own, so one must be queued before every call.
        headlessQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(msgBoxYesNo(5001, 5052), c.yesNo);
        headlessQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(msgBoxYesNoFmt("Title", "%d files", 3), c.yesNo);
        headlessQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(msgBoxYesNoCancelFmt("Title", "%s?", "Save"), c.yesNoCancel);
        EXPECT_EQ(last()->text, "Save?");
        // The low four bits of the type hold the button set, so the mask drops the icon and modal
        // bits.
        EXPECT_EQ(last()->type & 0xF, static_cast<uint32_t>(MB_YESNOCANCEL));
    }
    EXPECT_EQ(appGetModalWord(), 0);  // every box gave the input back
}

TEST(MsgBoxTest, FormattedTextsAreBounded) {
    std::string longWord(2000, 'x');
    EXPECT_EQ(msgBoxInfoFmt("Long", "%s", longWord.c_str()), 0);
    // The 2000 characters are cut to 499 and the call still succeeds.
    EXPECT_EQ(last()->text.size(), 499u);
    EXPECT_EQ(last()->caption, "Long");
}
}  // namespace
