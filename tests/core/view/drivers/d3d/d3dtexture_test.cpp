// Texture surfaces over the DirectDraw layer: the eviction policy, video
// memory given back and taken again, the exhausted mark, and the texel
// layouts of the 16-bit screens.
#include "core/view/drivers/d3d/d3dtexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "d3dtestview.h"

namespace {

// A square entry without a surface: the eviction choice is tested on bookkeeping alone, and the
// non-zero texture makes the entry look resident.
D3DTextureEntry entry(int side, uint32_t uses, uint32_t stamp) {
    D3DTextureEntry e{};
    e.width = e.height = side;
    e.useCount = uses;
    e.lastUsedStamp = stamp;
    e.texture = 1;
    return e;
}

TEST(D3dEviction, VictimsBySizeAndUse) {
    // Asking for 4096 texels: costs 80 (equal), 64 (larger), 0 (smaller).
    D3DTextureEntry a = entry(64, 5, 1), b = entry(128, 1, 1), c = entry(32, 0, 1);
    // The chain is a, b, c, so the first victim is the last entry and cannot have been picked by
    // position.
    a.next = &b;
    b.next = &c;
    D3DTextureEntry* head = &a;
    // The last argument is the current frame; entries stamped 1 are not in use in frame 9. The
    // test marks each victim evicted itself before asking again.
    EXPECT_EQ(d3dPickEvictionVictim(&head, 4096, 9), &c);
    c.evicted = 1;
    // 3072 left: nothing equal or smaller; the larger one used least.
    EXPECT_EQ(d3dPickEvictionVictim(&head, 3072, 9), &b);
    b.evicted = 1;
    // With b and c evicted, a is the only one left, whatever its cost.
    EXPECT_EQ(d3dPickEvictionVictim(&head, 3072, 9), &a);
    EXPECT_EQ(d3dPickEvictionVictim(&head, 3072, 1), nullptr) << "a is used in frame 1";
    // An equal entry wins when neither other costs less.
    D3DTextureEntry e = entry(64, 1, 1), l = entry(128, 1, 1);
    // A new list of two; a, b and c take no further part.
    e.next = &l;
    head = &e;
    EXPECT_EQ(d3dPickEvictionVictim(&head, 4096, 9), &e);
}

// The entries vector owns what make allocates. The driver's cache links the same entries through
// next, so they are freed from the vector only.
struct Textures : ::testing::Test {
    TestContext view;
    D3DDriver driver{};
    std::vector<D3DTextureEntry*> entries;
    void SetUp() override {
        ddrawResetSettings();
        // Room for two 64 x 64 textures at 4 bytes a texel (32768 bytes) but not for three
        // (49152). Set before the view creates its first surface.
        ddrawSettings()->videoMemoryTotal = ddrawSettings()->videoMemoryFree = 40000;
        ASSERT_TRUE(view.open(32, 32));
        // TestContext::open does not fill these in, so the fixture does it by hand.
        d3dGlobals.hardware = 1;
        d3dGlobals.screenDepth = 32;
        d3dGlobals.maxTextureWidth = d3dGlobals.maxTextureHeight = 2048;
        driver.viewIndex = 1;
        d3dFailureFlags = 0;
    }
    // The texture surfaces go before the view, which releases the DirectDraw object; only then can
    // the object count be 0.
    void TearDown() override {
        for (D3DTextureEntry* e : entries) {
            d3dReleaseInterface(e->surface);
            delete e;
        }
        view.close();
        d3dGlobals = D3DGlobals{};
        d3dFailureFlags = 0;
        EXPECT_EQ(ddrawCounters()->objects, 0u);
    }
    // A 64 x 64 texture of one colour, cached, last used in frame stamp.
    D3DTextureEntry* make(uint8_t red, uint32_t stamp) {
        auto* e = new D3DTextureEntry{};
        e->width = e->height = 64;
        // Creating the surface may evict entries already in the cache. The new one is linked in
        // only after it has its surface and pixels, and a failure returns null with the cache list
        // not extended.
        e->texture = d3dCreateTextureSurface(&driver.base, 1, 64, 64, &e->surface, 0);
        if (!e->surface) {
            delete e;
            return nullptr;
        }
        std::vector<uint8_t> px(64 * 64 * 4);
        // The vector starts zeroed, so green and blue stay 0.
        for (size_t i = 0; i < px.size(); i += 4) px[i] = red, px[i + 3] = 255;
        d3dCopyPixelsToSurface(0, 64, 64, e->surface, px.data());
        e->lastUsedStamp = stamp;
        e->next = driver.textureCache;
        driver.textureCache = e;
        entries.push_back(e);
        return e;
    }
    // Asks the surface itself, so the tests check where the pixels are and not just the entry's
    // evicted mark.
    static bool inVideoMemory(IDirectDrawSurface* s) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->lpVtbl->GetSurfaceDesc(s, &d), DD_OK);
        return d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY;
    }
};

TEST_F(Textures, EvictedToSystemMemoryAndBroughtBack) {
    D3DTextureEntry* first = make(10, 1);
    ASSERT_NE(first, nullptr);
    // Both entries have the same size and stamp, so the use count alone decides: 3 here against 0
    // for the second.
    first->useCount = 3;
    D3DTextureEntry* second = make(20, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->texture, 0u);
    // 2 x 16384 bytes are taken; a third texture needs one of them out.
    D3DTextureEntry* third = make(30, 2);
    ASSERT_NE(third, nullptr) << "made after eviction";
    EXPECT_EQ(second->evicted, 1) << "the one used less";
    EXPECT_EQ(second->texture, 0u);
    EXPECT_FALSE(inVideoMemory(second->surface));
    uint8_t row[4 * 64];
    d3dReadSurfaceRowRGBA(0, 64, second->surface, row, 0);
    EXPECT_EQ(row[0], 20) << "the pixels live on in the copy";
    EXPECT_EQ(first->evicted, 0);

    // A cache hit in frame 3 brings it back, giving out one not used then.
    third->lastUsedStamp = 3;
    // The third is stamped with the current frame and may not go, so the first has to, although
    // its use count protected it before.
    ASSERT_EQ(d3dTouchTexture(&driver.base, second, 3), 0);
    EXPECT_EQ(second->evicted, 0);
    EXPECT_NE(second->texture, 0u);
    EXPECT_TRUE(inVideoMemory(second->surface));
    EXPECT_EQ(second->lastUsedStamp, 3u);
    d3dReadSurfaceRowRGBA(0, 64, second->surface, row, 0);
    EXPECT_EQ(row[0], 20);
    EXPECT_EQ(first->evicted, 1);
    // Making room by eviction is not a failure, so no flag may be set.
    EXPECT_EQ(d3dFailureFlags, 0u);
}

TEST_F(Textures, AllUsedThisFrameExhaustsTheMemory) {
    ASSERT_NE(make(10, 5), nullptr);
    ASSERT_NE(make(20, 5), nullptr);
    // A non-null value that is never dereferenced: the null check below then proves that the
    // failing call wrote the pointer.
    IDirectDrawSurface* s = reinterpret_cast<IDirectDrawSurface*>(1);
    // Equal to the stamp of both cached textures, so neither may be evicted and the third finds no
    // room.
    d3dBatch.batchNumber = 5;
    EXPECT_EQ(d3dCreateTextureSurface(&driver.base, 1, 64, 64, &s, 0), 0u);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(d3dFailureFlags & kD3dFailedNow, kD3dFailedNow);
    // The fixture does not reset the batch, so the test does.
    d3dBatch.batchNumber = 0;
}

// Channels are scaled and rounded down, not shifted: green 128 x 31 / 255 gives 15, where a shift
// by 3 would give 16. Alpha sets the top bit from 9 upwards in these cases, so the first two rows
// differ only in 0x8000.
TEST(D3dTexels, SixteenBitLayouts) {
    const struct {
        const char* what;
        DWORD green;
        uint8_t rgba[4];
        uint16_t raw;
    } kCases[] = {
        {"5-5-5 alpha 8: no alpha bit", 0x3E0, {255, 128, 0, 8}, 31 << 10 | 15 << 5},
        {"5-5-5 alpha 9: alpha bit", 0x3E0, {255, 128, 0, 9}, 0x8000 | 31 << 10 | 15 << 5},
        {"5-6-5", 0x7E0, {0, 255, 255, 255}, 63 << 5 | 31},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ddrawResetSettings();
        ddrawSettings()->screenBits = 16;
        // The green mask chooses the layout, five bits for 0x3E0 and six for 0x7E0, and has to be
        // set before the view creates surfaces.
        ddrawSettings()->screenGreenMask = c.green;
        TestContext view;
        ASSERT_TRUE(view.open(8, 8));
        d3dGlobals.screenDepth = 16;
        IDirectDrawSurface* s = nullptr;
        d3dCreateOffscreenSurface(3, 2, &s, 0);
        ASSERT_NE(s, nullptr);
        // Five pixels a row given; the surface is three wide.
        std::vector<uint8_t> px(5 * 2 * 4, 0);
        // One row of five pixels is 20 bytes and two pixels are 8, so the colour starts at byte
        // 28.
        std::memcpy(&px[4 * 5 + 4 * 2], c.rgba, 4);  // row 1, x 2
        d3dCopyPixelsToSurface(0, 5, 2, s, px.data());
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(s->lpVtbl->Lock(s, nullptr, &d, 0, nullptr), DD_OK);
        uint16_t raw;
        // x 2 lies 4 bytes into the row at 2 bytes a pixel; the row itself is found by the
        // surface's pitch, not by the five pixels of the source.
        std::memcpy(&raw, static_cast<uint8_t*>(d.lpSurface) + d.lPitch + 4, 2);
        EXPECT_EQ(raw, c.raw);
        std::memcpy(&raw, static_cast<uint8_t*>(d.lpSurface) + d.lPitch + 6, 2);
        EXPECT_EQ(raw, 0) << "nothing past the surface's width";
        ASSERT_EQ(s->lpVtbl->Unlock(s, nullptr), DD_OK);
        // Row 0 read back: what was written there comes back.
        px.assign(px.size(), 0);
        std::memcpy(&px[8], c.rgba, 4);  // row 0, x 2
        d3dCopyPixelsToSurface(0, 5, 2, s, px.data());
        uint8_t out[12];
        d3dReadSurfaceRowRGBA(0, 3, s, out, 0);
        EXPECT_EQ(out[8], c.rgba[0]);
        // Five bits cannot hold 128 exactly: 15 of 31 is about 123, hence the tolerance.
        EXPECT_NEAR(out[9], c.rgba[1], 8);
        // A set alpha bit reads back as 8, not as the 9 written. 5-6-5 has no alpha bit, so its
        // 255 comes back as 0.
        EXPECT_EQ(out[11], c.raw & 0x8000 ? 8 : 0);
        // Released before close, which gives up the DirectDraw object it was made from.
        s->lpVtbl->Release(s);
        view.close();
        d3dGlobals = D3DGlobals{};
    }
}

}  // namespace
