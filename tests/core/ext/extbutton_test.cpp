// The extension panel's buttons as the panel paints them: the blank picture
// until a module is bound, then the module's bitmap read from the module's
// own resources (darkened while the extension is on), the module's help
// text in the help bar, and the pictures following bind, rebind and unload.
// The expected pixels are the picture files as ImageMagick reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ext/ext.h"
#include "core/ui/bitmap.h"
#include "core/ui/ctlbox.h"
#include "core/ui/panels.h"
#include "platform/win32/win32.h"
#include "core/ui/resource.h"
#include "core/ui/statusbar.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/ui/panel_desktop.h"

namespace {

constexpr int32_t kW = 30, kH = 22;  // a button's picture

std::string mod(const char* name) {
    return std::string(VLX_MOD_DIR) + "/" + name + ".vlx";
}

// The pixels of a picture file as ImageMagick reads them, 0x00BBGGRR row
// by row from the top; empty without ImageMagick.
std::vector<uint32_t> magickPixels(const std::string& file) {
    std::vector<uint32_t> px;
    const std::string cmd = "convert '" + file + "' -depth 8 rgb:- 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return px;
    unsigned char rgb[3];
    while (std::fread(rgb, 1, 3, p) == 3) px.push_back(RGB(rgb[0], rgb[1], rgb[2]));
    pclose(p);
    if (px.size() != size_t(kW * kH)) px.clear();
    return px;
}
std::vector<uint32_t> darkened(std::vector<uint32_t> px) {
    for (uint32_t& c : px) c = bmpAdjustColour(c, 1, 0);
    return px;
}
// The part of a picture away from the corner marks a popup draws over it.
std::vector<uint32_t> middle(const std::vector<uint32_t>& px) {
    std::vector<uint32_t> out;
    for (int32_t y = 3; y < kH - 3; ++y)
        for (int32_t x = 3; x < kW - 3; ++x) out.push_back(px[size_t(y * kW + x)]);
    return out;
}

class ExtButtonPanel : public PanelDesktopTest {
  protected:
    void SetUp() override {
        PanelDesktopTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        extRegisterStateHandlers();
        headlessClearMessageBoxes();
        blank_ = magickPixels(std::string(VLX_SOURCE_DIR) +
                              "/launcher/resources/bitmaps/up_blank.bmp");
        pictured_ = magickPixels(std::string(VLX_SOURCE_DIR) +
                                 "/tests/core/ext/vlxmod/pictured.bmp");
        cube_ = magickPixels(std::string(VLX_SOURCE_DIR) + "/tests/core/ext/vlxmod/cubemaker.bmp");
        if (blank_.empty() || pictured_.empty() || cube_.empty())
            GTEST_SKIP() << "ImageMagick (convert) is not installed";
    }
    void TearDown() override {
        extUnloadAll();
        PanelDesktopTest::TearDown();
    }
    ControlBox* open() {
        PanelEntry* e = panelFindByName("UsrplugPanel");
        if (!e) return nullptr;
        (void)svSet(e->state, static_cast<uint16_t>(svGet(e->state) | e->mask));
        svFlush(1);
        return e->box;
    }
    void close() {
        PanelEntry* e = panelFindByName("UsrplugPanel");
        (void)svSet(e->state, static_cast<uint16_t>(svGet(e->state) & ~e->mask));
        svFlush(1);
    }
    // The button of slot n: the popup whose first image has the slot's
    // plain bit.
    static CtlPopup* button(ControlBox* box, int32_t n) {
        for (CtlHead* c = box->controls; c; c = c->next) {
            if (c->kind != 5) continue;
            auto* p = static_cast<CtlPopup*>(c);
            if (p->state == 597 && p->count && p->items[0].value == (1u << (n - 1))) return p;
        }
        return nullptr;
    }
    // The picture the panel's surface shows on slot n's button.
    static std::vector<uint32_t> shown(ControlBox* box, int32_t n) {
        InvalidateRect(box->window, nullptr, TRUE);
        UpdateWindow(box->window);
        headlessPump();
        std::vector<uint32_t> px;
        const CtlPopup* b = button(box, n);
        if (!b) return px;
        const int32_t top = (box->flags & 4) ? 12 : 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                px.push_back(headlessPixel(box->window, b->x0 + 1 + x, top + b->y0 + 1 + y) &
                             0xFFFFFF);
        return px;
    }
    // What the help bar says with the pointer over slot n's button.
    static std::string helpOver(ControlBox* box, int32_t n) {
        const CtlPopup* b = button(box, n);
        const int32_t top = (box->flags & 4) ? 12 : 0;
        SendMessage(box->window, WM_MOUSEMOVE, 0,
                    static_cast<LPARAM>(((top + b->y0 + 5) << 16) | (b->x0 + 5)));
        StatusTopic t = {};
        statusGetTopic(&t);
        const char* text = statusCurrentText();
        return std::to_string(t.bit) + " " + (text ? text : "");
    }
    std::vector<uint32_t> blank_, pictured_, cube_;
};

TEST_F(ExtButtonPanel, ButtonsShowTheBlankPictureThenTheModulesBitmap) {
    ControlBox* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->title, "Voxlane eXtensions");
    for (int32_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const CtlPopup* b = button(box, n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->count, 1);
        EXPECT_EQ(b->x1 - b->x0, kW + 2);
        EXPECT_EQ(b->y1 - b->y0, kH + 2);
    }
    EXPECT_EQ(middle(shown(box, 3)), middle(blank_));

    // Bound: slot 3 shows the module's bitmap, the others stay blank, and
    // the help bar gives the module's text for it.
    ASSERT_EQ(extClickWithFile(597, 0x4, mod("pictured").c_str()), 1);
    EXPECT_EQ(button(box, 3)->count, 2);
    EXPECT_EQ(middle(shown(box, 3)), middle(pictured_));
    EXPECT_EQ(middle(shown(box, 2)), middle(blank_));
    EXPECT_EQ(helpOver(box, 3), "1024 Pictured test extension");
    char programs[256] = "";
    (void)resLoadString(1502, programs, sizeof programs);
    EXPECT_EQ(helpOver(box, 2), std::string("2 ") + programs);
    StateHelpEntry row = {};
    ASSERT_EQ(stateHelpFind(597, 0x400, &row), 0);
    EXPECT_EQ(row.stringId, 1503) << "the command id that shortcut files store";

    // On: the pressed look, the module's bitmap darkened; off again: plain.
    stateSet(597, 0x400);
    ASSERT_EQ(extIsActive(3), 1);
    EXPECT_EQ(middle(shown(box, 3)), middle(darkened(pictured_)));
    stateSet(597, 0x400);
    ASSERT_EQ(extIsActive(3), 0);
    EXPECT_EQ(middle(shown(box, 3)), middle(pictured_));

    // A panel built while a module is bound shows it from the start.
    close();
    box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(middle(shown(box, 3)), middle(pictured_));

    // Every slot emptied: blank again.
    extUnloadAll();
    EXPECT_EQ(button(box, 3)->count, 1);
    EXPECT_EQ(middle(shown(box, 3)), middle(blank_));
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
}

// Picking the blank picture of a bound button puts another module in the
// slot: the button drops the old module's bitmap for the new one's. A right
// click on the blank picture forgets the remembered path.
TEST_F(ExtButtonPanel, TheBlankPictureOfABoundButtonRebindsIt) {
    ControlBox* box = open();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(extClickWithFile(597, 0x1, mod("pictured").c_str()), 1);
    EXPECT_EQ(middle(shown(box, 1)), middle(pictured_));
    ASSERT_EQ(extClickWithFile(597, 0x1, mod("cubemaker").c_str()), 1);
    EXPECT_NE(extButtonModule(597, 0x100), nullptr);
    EXPECT_STREQ(extSlotFileName(1), mod("cubemaker").c_str());
    EXPECT_EQ(extButtonImageCount(1), 2);
    EXPECT_EQ(middle(shown(box, 1)), middle(cube_));
    EXPECT_EQ(helpOver(box, 1), "256 Cube maker test extension: adds a cube");

    (void)svSet(601, atomIntern(mod("cubemaker").c_str()));
    extOnButtonRightClick(597, 0x1);
    EXPECT_EQ(svGet(601), 0);
    EXPECT_EQ(extSlotOfId(1), 1) << "the module stays";
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
}

}  // namespace

// A module's strings come from the module loaded now, also when a freed
// module's handle is given to the next one.
TEST(ModuleResources, StringsComeFromTheModuleLoadedNow) {
    char text[64] = "";
    for (const auto& [file, expected] :
         {std::pair{"pictured.vlx", "Pictured test extension"},
          std::pair{"cubemaker.vlx", "Cube maker test extension: adds a cube"},
          std::pair{"pictured.vlx", "Pictured test extension"}}) {
        HMODULE m = LoadLibrary((std::string(VLX_MOD_DIR) + "/" + file).c_str());
        ASSERT_NE(m, nullptr) << file;
        EXPECT_GT(LoadString(m, 7002, text, sizeof text), 0) << file;
        EXPECT_STREQ(text, expected);
        EXPECT_TRUE(FreeLibrary(m));
    }
}
