// The editor's own resources in libRuxEditor.so, read by a program linked
// as the modeler is (the core and the editor as shared libraries): every
// picture the windows draw loads from the library with its size, each
// marker's image is black wherever its mask lets the ruler show through,
// and every tool bar button has its fly-by help and tool tip in the
// library's string table.
#include <gtest/gtest.h>

#include <string>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"

namespace {

SIZE sizeOf(HBITMAP b) {
    BITMAP info{};
    if (!b || !GetObject(b, sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

TEST(RuxResources, ThePicturesLoadFromTheEditorsLibrary) {
    HMODULE m = ruxResources();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, GetModuleHandle("libRuxEditor.so"));
    // The tool bar strip: one 16 x 15 picture for each of its 20 buttons.
    SIZE s = sizeOf(ruxBitmap(1));
    EXPECT_EQ(s.cx, 20 * 16);
    EXPECT_EQ(s.cy, 15);
    for (int id : kRuxIconIds) {
        s = sizeOf(ruxBitmap(id));
        EXPECT_EQ(s.cx, 16) << id;
        EXPECT_EQ(s.cy, 16) << id;
    }
    // The markers and their masks, of one size each.
    const struct {
        int id, w, h;
    } markers[] = {{137, 9, 8}, {193, 7, 10}, {195, 7, 10}};
    for (const auto& mk : markers)
        for (int id : {mk.id, mk.id + 1}) {
            s = sizeOf(ruxBitmap(id));
            EXPECT_EQ(s.cx, mk.w) << id;
            EXPECT_EQ(s.cy, mk.h) << id;
        }
    EXPECT_EQ(ruxBitmap(139), nullptr);  // not one of the editor's pictures
}

// AND-ing the mask and XOR-ing the image leaves the ruler as it was where
// the mask is white, and draws the marker (no pixel left as the ruler was)
// where it is black.
TEST(RuxResources, EachMarkerIsDrawnWhereItsMaskIsBlack) {
    HDC screen = GetDC(nullptr);
    for (int id : {137, 193, 195}) {
        HBITMAP image = ruxBitmap(id), mask = ruxBitmap(id + 1);
        ASSERT_TRUE(image && mask) << id;
        const SIZE s = sizeOf(image);
        HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
        HGDIOBJ oa = SelectObject(a, image), ob = SelectObject(b, mask);
        int drawn = 0, through = 0;
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) {
                const COLORREF mc = GetPixel(b, x, y), ic = GetPixel(a, x, y);
                ASSERT_TRUE(mc == RGB(0, 0, 0) || mc == RGB(255, 255, 255)) << id;
                if (mc == RGB(255, 255, 255)) {
                    EXPECT_EQ(ic, RGB(0, 0, 0)) << id << " at " << x << ", " << y;
                    ++through;
                } else {
                    EXPECT_NE(ic, RGB(0, 0, 0)) << id << " at " << x << ", " << y;
                    ++drawn;
                }
            }
        EXPECT_GT(drawn, s.cx * s.cy / 3) << id;
        EXPECT_GT(through, 0) << id;
        SelectObject(a, oa);
        SelectObject(b, ob);
        DeleteDC(a);
        DeleteDC(b);
    }
    ReleaseDC(nullptr, screen);
}

TEST(RuxResources, EveryToolBarButtonHasItsTexts) {
    const UINT buttons[20] = {kCmdFilter,     kCmdCut,           kCmdCopy,         kCmdPaste,
                              kCmdRefresh,    kCmdDelete,        kCmdExpandAll,    kCmdRepeat,
                              kCmdReverse,    kCmdReverseRepeat, kCmdDecreaseRuler, kCmdIncreaseRuler,
                              kCmdRecordKey,  kCmdReturnToStart, kCmdPrevKey,      kCmdPrevFrame,
                              kCmdPlay,       kCmdNextFrame,     kCmdNextKey,      kCmdAdvanceToEnd};
    for (UINT id : buttons) {
        char text[256] = "";
        ASSERT_GT(LoadString(ruxResources(), id, text, sizeof text), 0) << id;
        const RuxCommandTexts t = ruxCommandTexts(id);
        EXPECT_FALSE(t.flyBy.empty()) << id;
        EXPECT_FALSE(t.tip.empty()) << id;
        EXPECT_EQ(t.flyBy + "\n" + t.tip, text) << id;
    }
    EXPECT_EQ(ruxCommandTexts(kCmdRecordKey).tip, "Record Key Frame");
    EXPECT_TRUE(ruxCommandTexts(kCmdRename).tip.empty());  // no button: no text
}

}  // namespace
