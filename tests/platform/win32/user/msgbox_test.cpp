// Message boxes: a queued answer is returned and the text, caption and
// style are recorded; a shown box is answered by clicking its button;
// Escape means Cancel only where there is one.
#include "fixture.h"

using namespace wtest;

using MessageBoxes = WindowTest;

TEST_F(MessageBoxes, AQueuedAnswerIsReturnedAndTheBoxRecorded) {
    // Indexes into the record count from the last clearing, so this makes the box below number 0.
    headlessClearMessageBoxes();
    // One queued answer serves one box: the second box of this test falls back to its default
    // button.
    headlessQueueMessageBoxAnswer(IDNO);
    int r = MessageBox(nullptr, "This file exists.\nDo you want to overwrite it?", "Save Scene",
                       MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(r, IDNO);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    const HeadlessMessageBox* b = headlessMessageBoxAt(0);
    EXPECT_EQ(b->text, "This file exists.\nDo you want to overwrite it?");
    EXPECT_EQ(b->caption, "Save Scene");
    EXPECT_EQ(b->type, static_cast<uint32_t>(MB_YESNOCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(b->result, IDNO);
    // Without an answer or a script the default button answers.
    EXPECT_EQ(MessageBox(nullptr, "Stop?", nullptr, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION),
              IDNO);
    // A null caption is recorded as the standard title "Error".
    EXPECT_EQ(headlessMessageBoxAt(1)->caption, "Error");
    EXPECT_EQ(MessageBox(nullptr, "Done", "Info", MB_OK | MB_ICONINFORMATION), IDOK);
}

TEST_F(MessageBoxes, OnlyTheMostRecentBoxesAreKept) {
    // Long headless runs show boxes without end: they are counted, and the
    // record keeps only the latest, so memory stays flat.
    headlessClearMessageBoxes();
    // Indexes go on counting boxes that were dropped. With a limit of 100, say, 305 are shown, 0
    // to 204 give null and 205 to 304 still answer.
    const size_t shown = 3 * kHeadlessKeptMessageBoxes + 5;
    for (size_t i = 0; i < shown; ++i)
        MessageBox(nullptr, ("box " + std::to_string(i)).c_str(), "Many", MB_OK);
    EXPECT_EQ(headlessMessageBoxCount(), shown);
    const size_t first = shown - kHeadlessKeptMessageBoxes;
    EXPECT_EQ(headlessMessageBoxAt(0), nullptr);
    EXPECT_EQ(headlessMessageBoxAt(first - 1), nullptr);
    ASSERT_NE(headlessMessageBoxAt(first), nullptr);
    EXPECT_EQ(headlessMessageBoxAt(first)->text, "box " + std::to_string(first));
    ASSERT_NE(headlessMessageBoxAt(shown - 1), nullptr);
    EXPECT_EQ(headlessMessageBoxAt(shown - 1)->text, "box " + std::to_string(shown - 1));
    EXPECT_EQ(headlessMessageBoxAt(shown - 1)->result, IDOK);
    EXPECT_EQ(headlessMessageBoxAt(shown), nullptr);
    headlessClearMessageBoxes();
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
    EXPECT_EQ(headlessMessageBoxAt(0), nullptr);
}

namespace {
// What clickButton is to do and what it saw. It is handed to the idle hook by address, so it must
// outlive the MessageBox call.
struct Script {
    int step = 0;
    int button;
    std::string text;
    bool sawOwnerDisabled = false;
    HWND owner = nullptr;
};
void clickButton(void* ctx) {
    auto* s = static_cast<Script*>(ctx);
    HWND box = GetActiveWindow();
    // The box may stay open for further idle calls; step lets the first one that finds a box act
    // and the rest return. Calls without a box are not counted, as the test of box comes first.
    if (!box || s->step++ > 0) return;
    char buf[128] = {};
    GetDlgItemText(box, 0xFFFF, buf, sizeof buf);
    s->text = buf;
    // Read before the button is pressed, while the box is still modal; afterwards the owner is
    // enabled again.
    s->sawOwnerDisabled = s->owner && !IsWindowEnabled(s->owner);
    // IDCANCEL + 1000 is no button but this test's own mark for pressing Escape, kept apart from a
    // click on Cancel itself.
    if (s->button == IDCANCEL + 1000) {
        headlessKeyPress(VK_ESCAPE);
        return;
    }
    HWND b = GetDlgItem(box, s->button);
    // A failed ASSERT leaves this function alone; the box then stays open with step already used.
    ASSERT_NE(b, nullptr);
    headlessClick(b);
}
}  // namespace

TEST_F(MessageBoxes, AShownBoxIsAnsweredByItsButtons) {
    HWND owner = CreateWindowEx(0, "TestFrame", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                500, 400, nullptr, nullptr, nullptr, nullptr);
    const struct {
        UINT type;
        int click;
        int expect;
    } kCases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES, IDYES},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONHAND, IDNO, IDNO},
        {MB_OK | MB_ICONASTERISK, IDCANCEL + 1000, IDOK},  // Escape on a lone OK is OK
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL + 1000, IDCANCEL},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.click);
        // A new Script for each case, so step starts at 0 and the hook acts again.
        Script s;
        s.button = c.click;
        s.owner = owner;
        headlessSetIdleHook(clickButton, &s);
        // Returns after the hook has answered from inside the box's own wait, so text and
        // sawOwnerDisabled are filled in by the time they are checked.
        EXPECT_EQ(MessageBox(owner, "Voxlane is busy.", "Cannot Quit", c.type), c.expect);
        headlessSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(s.text, "Voxlane is busy.");
        EXPECT_TRUE(s.sawOwnerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}
