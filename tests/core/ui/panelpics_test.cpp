// The pictures of the panels' commands: every picture the table names is a
// bitmap of the launcher's resources of its group's size (as ImageMagick
// reads the file too), and the strips, view toolbars and panels show them
// at that size, drawn from the resource.
#include "core/ui/panelpics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/bitmap.h"
#include "core/ui/controls.h"
#include "core/ui/dispres.h"
#include "core/ui/mainwin.h"
#include "tests/core/ui/panel_desktop.h"
#include "core/ui/panelcat.h"
#include "core/ui/panels.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

// Width and height of every picture file, as ImageMagick reads them.
std::map<std::string, std::pair<int32_t, int32_t>> magickSizes() {
    std::map<std::string, std::pair<int32_t, int32_t>> out;
    const std::string cmd = "identify -format '%t %w %h\\n' '" + std::string(VLX_SOURCE_DIR) +
                            "/launcher/resources/bitmaps/'*.bmp 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char name[64];
    int32_t w = 0, h = 0;
    while (std::fscanf(p, "%63s %d %d", name, &w, &h) == 3) out[name] = {w, h};
    pclose(p);
    return out;
}

TEST(PanelPictures, EveryPictureIsAResourceOfItsGroupsSize) {
    const auto files = magickSizes();
    if (files.empty()) GTEST_SKIP() << "ImageMagick (identify) is not installed";
    HDC screen = GetDC(nullptr);
    std::set<std::pair<uint16_t, uint16_t>> pairs;
    for (int32_t i = 0; i < kPanelPictureCount; ++i) {
        const PanelPicture& p = kPanelPictures[i];
        SCOPED_TRACE(std::to_string(p.state) + "/" + std::to_string(p.value) + " " + p.name);
        EXPECT_TRUE(pairs.insert({p.state, p.value}).second) << "a pair has one picture";
        int32_t w = 0, h = 0;
        panelPictureSize(p.group, &w, &h);
        const auto f = files.find(p.name);
        ASSERT_NE(f, files.end()) << "no picture file";
        EXPECT_EQ(f->second, std::make_pair(w, h));
        HBITMAP bm = bmpLoadResource(screen, p.name, -1, -1, 0, 0);
        ASSERT_NE(bm, nullptr) << "no resource";
        BITMAP info = {};
        GetObject(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, w);
        EXPECT_EQ(info.bmHeight, h);
        DeleteObject(bm);
    }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(panelPictureOf(312, 0x1), nullptr);  // an on-off option keeps its text
}

class PanelPictureLayout : public PanelDesktopTest {
  protected:
    ControlBox* open(const char* name) {
        PanelEntry* e = panelFindByName(name);
        if (!e) return nullptr;
        (void)svSet(e->state, static_cast<uint16_t>(svGet(e->state) | e->mask));
        svFlush(1);
        return e->box;
    }
};

const IconItem* iconOf(const ControlBox* box, uint16_t state, uint16_t value) {
    for (const IconItem* i = box->icons; i; i = i->next)
        if (i->state == state && i->value == value) return i;
    return nullptr;
}

// Strips: an icon's cell is its picture and frame; a popup whose choices
// all have pictures of one group lists them as pictures, one of
// mixed groups keeps its texts.
TEST_F(PanelPictureLayout, StripsShowPicturesAtTheirGroupsSize) {
    ControlBox* model = open("ModelStrip");
    ASSERT_NE(model, nullptr);
    const IconItem* meta = iconOf(model, 554, 0x1);
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->label, "metaball");
    EXPECT_EQ(meta->flags & 0x60, 0x60);
    EXPECT_EQ(meta->x1 - meta->x0, 32);
    EXPECT_EQ(meta->y1 - meta->y0, 24);

    ControlBox* edit = open("EditStrip");
    ASSERT_NE(edit, nullptr);
    std::map<uint16_t, const CtlPopup*> popups;
    for (const CtlHead* c = edit->controls; c; c = c->next)
        if (c->kind == 5)
            popups[static_cast<const CtlPopup*>(c)->state] = static_cast<const CtlPopup*>(c);
    ASSERT_EQ(popups.size(), 4u);
    const CtlPopup* lights = popups[149];
    EXPECT_NE(lights->flags & 0x10, 0);
    EXPECT_EQ(lights->x1 - lights->x0, 42);
    EXPECT_EQ(lights->y1 - lights->y0, 32);
    for (int32_t i = 0; i < lights->count; ++i)
        EXPECT_STREQ(lights->items[i].picture, panelPictureOf(149, lights->items[i].value)->name);
    const CtlPopup* prims = popups[102];
    EXPECT_EQ(prims->y1 - prims->y0, 24);
    EXPECT_EQ(prims->y0, 1 + (32 - 24) / 2) << "centred in the strip's height";
    EXPECT_EQ(edit->height, 34);

    // A picture needs no label: hovering it shows its help row.
    auto hover = [](ControlBox* box, int32_t x, int32_t y) {
        SendMessage(box->window, WM_MOUSEMOVE, 0, static_cast<LPARAM>((y << 16) | x));
        StatusTopic t = {};
        statusGetTopic(&t);
        return static_cast<uint32_t>(t.state) << 16 | t.bit;
    };
    EXPECT_EQ(hover(model, meta->x0 + 5, meta->y0 + 5), (554u << 16 | 1u));
    (void)svSet(149, 0x4);
    svFlush(1);
    EXPECT_EQ(hover(edit, lights->x0 + 5, lights->y0 + 5), (149u << 16 | 0x4u));

    ControlBox* render = open("RenderStrip");
    ASSERT_NE(render, nullptr);
    for (const CtlHead* c = render->controls; c; c = c->next)
        EXPECT_EQ(static_cast<const CtlPopup*>(c)->flags & 0x10, 0) << "mixed groups";
}

// View toolbars fit the 21-pixel window bar of a view: small pictures
// only (the new-view choices), the rest text cells 18 high.
TEST_F(PanelPictureLayout, ViewToolbarsFitTheWindowBar) {
    for (uint16_t view = 1; view <= 4; ++view) {
        SCOPED_TRACE(view);
        ControlBox* bar = panelCreateForView(app_, view);
        ASSERT_NE(bar, nullptr);
        EXPECT_LE(bar->height, 20);
        int32_t pictures = 0;
        for (const CtlHead* c = bar->controls; c; c = c->next) {
            const auto* p = static_cast<const CtlPopup*>(c);
            if (!(p->flags & 0x10)) continue;
            ++pictures;
            EXPECT_EQ(p->y1 - p->y0, 18);
        }
        EXPECT_GE(pictures, 1) << "the display choices";
        panelOnBoxClosed(bar, kDockToolbar, 0);
    }
}

// Panels: command and choice buttons become picture buttons drawn from
// their resource; on-off options stay check boxes with their text.
TEST_F(PanelPictureLayout, PanelButtonsShowTheirPictureAndOptionsTheirText) {
    ControlBox* coords = open("CoordsPanel");
    ASSERT_NE(coords, nullptr);
    const IconItem* world = iconOf(coords, 313, 0x2);
    const IconItem* navX = iconOf(coords, 312, 0x1);
    ASSERT_TRUE(world && navX);
    EXPECT_STREQ(world->label, "worldax");
    EXPECT_EQ(navX->flags & 0x120, 0x100);

    // The sphere button's face is the sphere picture, one pixel inside its
    // frame; pressed (on) it is the darkened picture.
    ControlBox* prims = open("PrimPanel");
    ASSERT_NE(prims, nullptr);
    const IconItem* sphere = iconOf(prims, 102, 0x1);
    ASSERT_NE(sphere, nullptr);
    HDC screen = GetDC(nullptr);
    auto facePixels = [&](int32_t darken) {
        std::vector<uint32_t> px;
        HBITMAP bm = bmpLoadResource(screen, "psphere", -1, -1, darken, 0);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bm);
        for (int32_t y = 0; y < 22; ++y)
            for (int32_t x = 0; x < 30; ++x) px.push_back(GetPixel(mem, x, y) & 0xFFFFFF);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bm);
        return px;
    };
    auto shown = [&] {
        InvalidateRect(prims->window, nullptr, TRUE);
        UpdateWindow(prims->window);
        headlessPump();
        std::vector<uint32_t> px;
        const int32_t top = (prims->flags & 4) ? 12 : 0;
        for (int32_t y = 0; y < 22; ++y)
            for (int32_t x = 0; x < 30; ++x)
                px.push_back(
                    headlessPixel(prims->window, sphere->x0 + 1 + x, top + sphere->y0 + 1 + y) &
                    0xFFFFFF);
        return px;
    };
    (void)svSet(102, 0);
    svFlush(1);
    EXPECT_EQ(shown(), facePixels(0));
    (void)svSet(102, 0x1);
    svFlush(1);
    EXPECT_EQ(shown(), facePixels(1));
    ReleaseDC(nullptr, screen);
}

}  // namespace
