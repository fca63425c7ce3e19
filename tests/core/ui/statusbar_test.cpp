// The help bar: masked ids, the priority of message, topic and help text,
// the key field, and painting as a button of a (headless) box window.
#include "core/ui/statusbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ctlbox.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
std::string shown() {
    const char* t = statusCurrentText();
    return t ? t : "(none)";
}

std::vector<uint32_t> pixels(HWND window, int32_t width, int32_t height) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) out.push_back(headlessPixel(window, x, y) & 0xFFFFFF);
    return out;
}

TEST(StatusBarTest, IdsAreMaskedAndMessagesWin) {
    statusShowMessage(0);
    statusSetHelp(0);
    EXPECT_EQ(shown(), "(none)");
    statusShowMessage(0x2000 + 4013);
    EXPECT_EQ(shown(), "-- Loading Scene File --");
    statusSetHelp(5007);
    statusSetTopic(673, 1);  // a pair without a help row: the topic has no text
    EXPECT_EQ(shown(), "-- Loading Scene File --");
    statusShowMessage(0);
    EXPECT_EQ(shown(), "Cannot Quit");
    statusSetHelp(0x4000 | 5001);
    EXPECT_EQ(shown(), "Error");
    statusSetHelpText(std::string(400, 'h').c_str());
    EXPECT_EQ(shown().size(), 255u);
    statusSetHelp(0);
    EXPECT_EQ(shown(), "(none)");
    StatusTopic t;
    statusGetTopic(&t);
    EXPECT_EQ(t.state, 673);
    EXPECT_EQ(t.bit, 1);
    EXPECT_EQ(t.stringId, 0);
}

TEST(StatusBarTest, TopicsShowTheirHelpRows) {
    statusShowMessage(0);
    statusSetHelp(5007);
    statusSetTopic(70, 1);  // Undo, a control's topic, wins over the help text
    EXPECT_EQ(shown(), "Undo");
    StatusTopic t;
    statusGetTopic(&t);
    EXPECT_EQ(t.stringId, 1026);
    EXPECT_EQ(t.kind, 2);
    // A view window's copy of a command: its own command id, the shared text.
    statusSetTopic(437, 0x40);
    EXPECT_EQ(shown(), "Render Current Object");
    statusGetTopic(&t);
    EXPECT_EQ(t.stringId, 17416);
    statusSetTopic(0xFFFF, 0);
    statusSetHelp(0);
}

TEST(StatusBarTest, FormattedMessages) {
    statusShowMessageString(7016, "ignored");  // no format in the text
    EXPECT_EQ(shown(), "File not found.");
    statusShowMessageInts(0, 1, 2);
    EXPECT_EQ(shown(), "(none)");
    statusShowMessage(0);
}

TEST(StatusBarTest, KeyFieldWidthFollowsTheHeight) {
    const struct {
        int32_t height, width;
    } kCases[] = {{16, 80}, {20, 80}, {21, 100}, {24, 100}, {25, 130}, {40, 130}};
    for (const auto& c : kCases) EXPECT_EQ(statusKeyFieldWidth(c.height), c.width) << c.height;
}

TEST(StatusBarTest, PaintsIntoItsButton) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "StatusTestBox";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    static const bool kClass = RegisterClass(&wc) != 0;
    ASSERT_TRUE(kClass);
    ControlBox box = {};
    box.window = CreateWindowEx(0, "StatusTestBox", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 40,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box.window, nullptr);
    headlessPump();
    CtlButton bar = {};
    bar.kind = 2;
    bar.box = &box;
    bar.x0 = 20, bar.y0 = 4, bar.x1 = 420, bar.y1 = 28;
    statusAttach(&bar);
    ASSERT_NE(bar.paint, nullptr);
    statusShowMessage(5007);  // "Cannot Quit"
    // Light grey inside the text field, away from the letters; dark
    // letters at its start; the box around the button untouched.
    EXPECT_EQ(headlessPixel(box.window, 410, 16) & 0xFFFFFF, 0xC0C0C0u);
    bool letters = false;
    for (int32_t x = 100; x < 200 && !letters; ++x)
        for (int32_t y = 8; y < 24 && !letters; ++y)
            letters = (headlessPixel(box.window, x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(letters);
    EXPECT_EQ(headlessPixel(box.window, 10, 16) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(headlessPixel(box.window, 450, 16) & 0xFFFFFF, 0xFFFFFFu);
    // Its box repaints it as a button; destroyed, it is the bar no longer.
    HDC dc = GetDC(box.window);
    bar.paint(&bar, dc, 1);
    ReleaseDC(box.window, dc);
    EXPECT_EQ(headlessPixel(box.window, 410, 16) & 0xFFFFFF, 0xC0C0C0u);
    bar.destroy(&bar);
    EXPECT_EQ(statusDetach(&bar), nullptr);
    statusShowMessage(0);
    DestroyWindow(box.window);
}

// A new message repaints only the text field; the bar must look as a
// whole repaint leaves it, whatever the text before (longer, clipped at
// the field's end, none) and when the key field changes with the topic.
TEST(StatusBarTest, MessagesLeaveTheBarAsAWholePaint) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "StatusFieldBox";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    static const bool kClass = RegisterClass(&wc) != 0;
    ASSERT_TRUE(kClass);
    ControlBox box = {};
    box.window = CreateWindowEx(0, "StatusFieldBox", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 32,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(box.window, nullptr);
    headlessPump();
    CtlButton bar = {};
    bar.kind = 2;
    bar.box = &box;
    bar.x0 = 6, bar.y0 = 3, bar.x1 = 290, bar.y1 = 27;
    statusAttach(&bar);
    statusSetHelp(0);
    statusSetTopic(0xFFFF, 0);
    statusShowMessage(5007);
    // Message texts: a font name (4026 "Parsing PostScript font %s..."),
    // a line count (4054 "Parsing (%g lines)"), none (the topic's or none).
    const std::string longName(200, 'W');
    const struct {
        const char* font;
        float lines;
        uint16_t topic, bit;
    } kSteps[] = {
        {nullptr, 500, 0xFFFF, 0},  {longName.c_str(), 0, 0xFFFF, 0}, {nullptr, 1000, 0xFFFF, 0},
        {"", -1, 0xFFFF, 0},        {nullptr, 1500, 70, 1},          {nullptr, 2000, 70, 1},
        {"Serif", 0, 0xFFFF, 0},    {"", -1, 70, 1},                 {"Sans", 0, 70, 1},
    };
    std::vector<uint32_t> before = pixels(box.window, 300, 32);
    for (const auto& step : kSteps) {
        statusSetTopic(step.topic, step.bit);
        std::string what;
        if (step.lines > 0) {
            statusShowMessageFloats(4054, step.lines, 0);
            what = std::to_string(step.lines);
        } else if (step.lines == 0) {
            statusShowMessageString(4026, step.font);
            what = step.font;
        } else {
            statusShowMessage(0);
            what = "(none)";
        }
        const std::vector<uint32_t> now = pixels(box.window, 300, 32);
        EXPECT_NE(now, before) << what;
        HDC dc = GetDC(box.window);
        statusPaint(&bar, dc, 1);
        ReleaseDC(box.window, dc);
        EXPECT_EQ(pixels(box.window, 300, 32), now) << what;
        before = now;
    }
    statusSetTopic(0xFFFF, 0);
    statusSetHelpText(nullptr);
    (void)statusDetach(&bar);
    DestroyWindow(box.window);
}
}  // namespace
