// The font dialog: a confirmed choice replaces the font, a cancel keeps it.
#include "core/ui/fontdlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/ui/appstate.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
TEST(FontDlgTest, ChosenOrKept) {
    LOGFONT font = {};
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -12;
    headlessQueueFontDialogAnswer("Times New Roman", 24, true, false);
    dlgChooseFont(&font);
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
    EXPECT_GE(font.lfWeight, FW_BOLD);
    LOGFONT before = font;
    headlessQueueFontDialogAnswer("", 0, false, false);  // cancelled
    dlgChooseFont(&font);
    EXPECT_EQ(std::memcmp(&before, &font, sizeof font), 0);
    EXPECT_EQ(appGetModalWord(), 0);
}
}  // namespace
