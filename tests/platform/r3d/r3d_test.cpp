// The 3D-R layer: messages drawn by the OpenGL device into a memory device
// context, checked pixel by pixel.
#include "platform/r3d/r3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gl/glframe.h"

namespace {

// A message under construction.
struct Msg {
    std::vector<uint8_t> b = std::vector<uint8_t>(12, 0);
    void u16(uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void state(uint16_t s, uint32_t v) {
        u16(1), u16(s), u32(v);
    }
    void clear() { u16(2), u16(5); }
    void show() { u16(3), u16(0); }
    // A polygon of format 2: x, y pixels, z eye depth, one colour.
    void poly(uint16_t code, std::initializer_list<std::array<float, 3>> pts, uint16_t r,
              uint16_t g, uint16_t bl) {
        u16(code), u16(2), u16(uint16_t(pts.size())), u16(20);
        for (const auto& p : pts) {
            u32(uint32_t(int32_t(p[0] * 65536))), u32(uint32_t(int32_t(p[1] * 65536)));
            u32(uint32_t(int32_t(p[2] * 65536)));
            u16(r), u16(g), u16(bl), u16(0xFFFF);
        }
    }
    // The same in format 6 (w, u, v 0).
    void poly6(uint16_t code, std::initializer_list<std::array<float, 3>> pts, uint16_t r,
               uint16_t g, uint16_t bl) {
        u16(code), u16(6), u16(uint16_t(pts.size())), u16(32);
        for (const auto& p : pts) {
            u32(uint32_t(int32_t(p[0] * 65536))), u32(uint32_t(int32_t(p[1] * 65536)));
            u32(uint32_t(int32_t(p[2] * 65536)));
            u32(0), u32(0), u32(0);
            u16(r), u16(g), u16(bl), u16(0xFFFF);
        }
    }
    // A polygon or polyline of format 2 whose vertices have colours of their own.
    void coloured(uint16_t code, std::initializer_list<std::array<float, 5>> pts) {
        u16(code), u16(2), u16(uint16_t(pts.size())), u16(20);
        for (const auto& p : pts) {
            u32(uint32_t(int32_t(p[0] * 65536))), u32(uint32_t(int32_t(p[1] * 65536)));
            u32(1 << 16);
            u16(uint16_t(p[2])), u16(uint16_t(p[3])), u16(uint16_t(p[4])), u16(0xFFFF);
        }
    }
    std::vector<uint8_t> done(uint32_t rc) {
        std::vector<uint8_t> out = b;
        const uint32_t len = uint32_t(out.size()) + 4;
        out.resize(out.size() + 4, 0);
        const uint32_t head[3] = {16 | (1u << 16), len, rc};
        std::memcpy(out.data(), head, 12);
        return out;
    }
};

class R3d : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        old = SelectObject(dc, bitmap);
        rc = R3dCreateRC(dc, 1);
        ASSERT_NE(rc, 0u) << "no OpenGL device";
    }
    void TearDown() override {
        if (rc) R3dDeleteRC(rc);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int32_t send(Msg& m) {
        std::vector<uint8_t> bytes = m.done(rc);
        return R3dMessage(rc, uint32_t(bytes.size()), bytes.data(), 8, bytes.data());
    }
    // 0x00RRGGBB of the device context's pixel.
    uint32_t at(int x, int y) const { return pixels[y * 64 + x] & 0xFFFFFF; }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    uint32_t rc = 0;
};

TEST_F(R3d, ClearAndPolygonReachTheDeviceContext) {
    Msg m;
    m.state(0x33, 0xFF000000u | (30u << 16) | (20u << 8) | 10u);
    m.state(1, 8);
    m.clear();
    m.poly(9, {{{10, 10, 1}}, {{30, 10, 1}}, {{30, 30, 1}}, {{10, 30, 1}}}, 0xFFFF, 0, 0);
    m.show();
    EXPECT_EQ(send(m), 5);
    EXPECT_EQ(at(0, 0), 0x0A141Eu);
    EXPECT_EQ(at(20, 20), 0xFF0000u);
    EXPECT_EQ(at(9, 20), 0x0A141Eu);
    EXPECT_EQ(at(31, 20), 0x0A141Eu);
    // The frame counts as one frame, with its vertices handed over.
    EXPECT_GE(r3dCounters().frames, 1u);
}

TEST_F(R3d, NearerWinsWithTheDepthTestInEitherOrder) {
    for (bool nearFirst : {true, false}) {
        Msg m;
        m.state(1, 8);
        m.clear();
        auto nearQuad = [&] {
            m.poly(10, {{{0, 0, 2}}, {{40, 0, 2}}, {{40, 40, 2}}, {{0, 40, 2}}}, 0, 0xFFFF, 0);
        };
        auto farQuad = [&] {
            m.poly(10, {{{0, 0, 50}}, {{40, 0, 50}}, {{40, 40, 50}}, {{0, 40, 50}}}, 0, 0, 0xFFFF);
        };
        if (nearFirst) {
            nearQuad();
            farQuad();
        } else {
            farQuad();
            nearQuad();
        }
        m.show();
        ASSERT_GT(send(m), 0);
        EXPECT_EQ(at(20, 20), 0x00FF00u) << nearFirst;
    }
}

// Entries of both vertex formats, one after the other, draw in the order
// they came: at one depth the later one wins.
TEST_F(R3d, EntriesOfEitherFormatDrawInOrder) {
    Msg m;
    m.state(1, 8);
    m.clear();
    m.poly(9, {{{0, 0, 2}}, {{40, 0, 2}}, {{40, 40, 2}}, {{0, 40, 2}}}, 0xFFFF, 0, 0);
    m.poly6(9, {{{10, 0, 2}}, {{40, 0, 2}}, {{40, 40, 2}}, {{10, 40, 2}}}, 0, 0xFFFF, 0);
    m.poly(10, {{{20, 0, 2}}, {{40, 0, 2}}, {{40, 40, 2}}, {{20, 40, 2}}}, 0, 0, 0xFFFF);
    m.poly6(7, {{{30, 0, 2}}, {{40, 0, 2}}, {{40, 40, 2}}}, 0xFFFF, 0xFFFF, 0);
    m.show();
    ASSERT_EQ(send(m), 7);
    EXPECT_EQ(at(5, 20), 0xFF0000u);
    EXPECT_EQ(at(15, 20), 0x00FF00u);
    EXPECT_EQ(at(25, 20), 0x0000FFu);
    EXPECT_EQ(at(38, 10), 0xFFFF00u);
    EXPECT_EQ(at(32, 30), 0x0000FFu);
}

// Without smooth shading a polygon takes its first vertex's colour; with it
// the colours blend. A polyline draws each of its segments.
TEST_F(R3d, ShadingAndPolylines) {
    for (bool smooth : {false, true}) {
        Msg m;
        m.state(smooth ? 1 : 2, 1);
        m.clear();
        m.coloured(9, {{{2, 2, 0, 0xFFFF, 0}}, {{30, 2, 0xFFFF, 0, 0}}, {{30, 30, 0, 0, 0xFFFF}},
                       {{2, 30, 0xFFFF, 0, 0}}});
        m.coloured(5, {{{40, 5, 0xFFFF, 0xFFFF, 0xFFFF}}, {{60, 5, 0xFFFF, 0xFFFF, 0xFFFF}},
                       {{60, 40, 0xFFFF, 0xFFFF, 0xFFFF}}});
        m.show();
        ASSERT_EQ(send(m), 5);
        const uint32_t inside = at(22, 8);  // nearest the red second corner
        if (smooth) {
            EXPECT_NE(inside, 0x00FF00u);
            EXPECT_GE(inside & 0xFF0000u, 0x800000u);
        } else {
            EXPECT_EQ(inside, 0x00FF00u);
        }
        EXPECT_EQ(at(50, 5), 0xFFFFFFu) << smooth;
        EXPECT_EQ(at(60, 20), 0xFFFFFFu) << smooth;
        EXPECT_EQ(at(50, 20), 0u) << smooth;
    }
}

TEST_F(R3d, ClipRectangleLimitsClearsAndDrawing) {
    Msg m;
    m.state(0x33, 0xFF000000u);
    m.clear();
    m.state(0x33, 0xFFFFFFFFu);
    m.state(1, 0x100);
    m.state(0x38, 8), m.state(0x39, 8), m.state(0x3A, 16), m.state(0x3B, 16);
    m.clear();
    m.state(2, 0x100);
    m.show();
    ASSERT_GT(send(m), 0);
    EXPECT_EQ(at(8, 8), 0xFFFFFFu);
    EXPECT_EQ(at(15, 15), 0xFFFFFFu);
    EXPECT_EQ(at(16, 15), 0u);
    EXPECT_EQ(at(7, 8), 0u);
    // The library keeps the clip bit.
    Msg on;
    on.state(1, 0x100);
    ASSERT_GT(send(on), 0);
    EXPECT_NE(R3dGetState(rc, 1) & 0x100, 0u);
}

// The caller's pixels and texels are its own again once each call returns:
// changed straight after, they still show as they were.
TEST_F(R3d, BitmapsAndTexturesPutTheirPixels) {
    // A 4 x 2 block, row 1 copied to (5, 6) from source x 1.
    std::vector<uint32_t> block = {0, 0, 0, 0, 0, 0xFF0000FFu, 0xFF00FF00u, 0};
    Msg c;
    c.clear();
    ASSERT_GT(send(c), 0);
    EXPECT_EQ(R3dBitmap(rc, 0, 32, 2, 1, 16, 1, 1, 5, 6, 0, block.data()), 0);
    std::fill(block.begin(), block.end(), 0xFFFFFFFFu);
    // A one-texel red texture on a quad, modulated by white.
    const uint32_t tex = R3dNewTexture(rc, 0, 32, 1, 1);
    ASSERT_NE(tex, 0u);
    uint32_t red = 0xFF0000FFu;  // bytes R, G, B, A
    EXPECT_EQ(R3dLoadTexture(rc, 0, 32, 0, 1, 1, 4, tex, 0, &red), 0);
    red = 0xFFFF0000u;
    Msg m;
    m.state(1, 6);
    m.state(0x37, tex);
    m.u16(9), m.u16(6), m.u16(4), m.u16(32);
    for (auto [x, y] : {std::pair{30, 30}, {40, 30}, {40, 40}, {30, 40}}) {
        m.u32(uint32_t(x << 16)), m.u32(uint32_t(y << 16)), m.u32(1 << 16), m.u32(1 << 16);
        m.u32(0), m.u32(0);
        m.u16(0xFFFF), m.u16(0xFFFF), m.u16(0xFFFF), m.u16(0xFFFF);
    }
    m.state(2, 6);
    m.show();
    ASSERT_GT(send(m), 0);
    EXPECT_EQ(at(5, 6), 0xFF0000u);
    EXPECT_EQ(at(6, 6), 0x00FF00u);
    EXPECT_EQ(at(7, 6), 0u);
    EXPECT_EQ(at(35, 35), 0xFF0000u);
    R3dFreeTexture(rc, tex);
}

TEST_F(R3d, RefusesWhatItCannotCarry) {
    EXPECT_EQ(R3dNewTexture(rc, 0, 32, 0, 64), 0u);
    EXPECT_EQ(R3dNewTexture(rc, 0, 32, 64, 60000), 0u);
    const uint32_t tex = R3dNewTexture(rc, 0, 32, 2, 2);
    std::vector<uint32_t> big(16 * 16, 0xFF00FF00u);
    // Larger than the texture: taken resampled.
    EXPECT_EQ(R3dLoadTexture(rc, 0, 32, 0, 16, 16, 64, tex, 0, big.data()), 0);
    EXPECT_EQ(R3dLoadTexture(rc, 0, 32, 0, 16, 16, 8, tex, 0, big.data()), -1);
    EXPECT_EQ(R3dLoadTexture(rc, 0, 32, 0, 1, 1, 4, 999999, 0, big.data()), -1);
    // A header longer than the message, and an entry past its end.
    Msg m;
    std::vector<uint8_t> bytes = m.done(rc);
    EXPECT_EQ(R3dMessage(rc, 8, bytes.data(), 8, bytes.data()), -1);
    Msg t;
    t.poly(7, {{{0, 0, 1}}, {{1, 0, 1}}, {{0, 1, 1}}}, 0, 0, 0);
    bytes = t.done(rc);
    bytes[12 + 4] = 200;  // count far beyond the bytes
    EXPECT_EQ(R3dMessage(rc, uint32_t(bytes.size()), bytes.data(), 8, bytes.data()), -1);
}

TEST(R3dDevice, MissingDeviceGivesNoContext) {
    glDeviceSetMissing(true);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(dc, b);
    char why[160];
    EXPECT_EQ(glDeviceOpen(why, sizeof why), -1);
    EXPECT_EQ(R3dCreateRC(dc, 1), 0u);
    glDeviceSetMissing(false);
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

}  // namespace
