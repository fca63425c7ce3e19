// The ThreeDR texture cache and backgrounds with images that ImageMagick
// makes: shared entries, frame values, the growth limit, the placeholder,
// missing files, and the pictures that backgrounds and rendered rows leave
// in the frame.
#include "tests/core/view/drivers/threedr/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/matrect.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/hardware/record.h"
#include "core/view/drivers/hardware/texload.h"
#include "tests/common/testtemp.h"

namespace {

using r3dtest::ThreeDRTest;

std::string gDir;

// The channels of a and b differ by at most 3 (texture modulation rounds).
bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8) {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

bool magick(const std::string& args) {
    return std::system(("convert " + args + " 2>/dev/null").c_str()) == 0;
}

class Textures : public ThreeDRTest {
  protected:
    void SetUp() override {
        ThreeDRTest::SetUp();
        static const bool kAtoms = atomTableInit() >= 0;
        ASSERT_TRUE(kAtoms);
        if (gDir.empty()) {
            char pattern[] = "/tmp/vlx_r3dtex_XXXXXX";
            ASSERT_NE(testMkdtemp(pattern), nullptr);
            gDir = pattern;
            ASSERT_TRUE(magick("-size 64x64 xc:red " + file("red.tga")));
            ASSERT_TRUE(magick("-size 64x64 xc:lime " + file("seq001.tga")));
            ASSERT_TRUE(magick("-size 64x64 xc:blue " + file("seq002.tga")));
            ASSERT_TRUE(magick("-size 640x480 xc:red -fill blue -draw \"rectangle 320,0 639,479\" " +
                               file("back.tga")));
            FILE* f = std::fopen(file("junk.tga").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("not an image at all", f);
            std::fclose(f);
        }
        d->textured = 1;
    }
    static std::string file(const char* name) { return gDir + "/" + name; }
    MaterialNode* material(const std::string& name, float frame = 0) {
        MaterialNode* m = matNewPlain();
        const char* text = name.c_str();
        (void)matSetProp(m, kMatPropTexFile, &text, 0);
        m->texFlags |= kMapInUse;
        m->texFrame = frame;
        made.push_back(m);
        return m;
    }
    void TearDown() override {
        for (MaterialNode* m : made) matDelete(m);
        ThreeDRTest::TearDown();
    }
    int entries() const {
        int n = 0;
        for (ThreeDRTextureEntry* e = t->textureCache; e; e = e->next) ++n;
        return n;
    }
    // A textured quad of the material in the middle of the frame; its
    // colour there.
    uint32_t drawnColour(MaterialNode* m) {
        Polyhedron* q = r3dtest::quad();
        auto* own = static_cast<MaterialNode*>(q->materials.entries[0].material);
        own->texFlags = m->texFlags;
        const char* name = m->texFile ? atomGetString(m->texFile) : nullptr;
        (void)matSetProp(own, kMatPropTexFile, &name, 0);
        own->texFrame = m->texFrame;
        own->ka = 100;
        own->red = own->green = own->blue = 255;
        q->uvCount = 4;
        memFree(q->uvs);
        q->uvs = static_cast<float*>(memAlloc(8 * sizeof(float)));
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        std::memcpy(q->uvs, uv, sizeof uv);
        for (int k = 0; k < 4; ++k) q->faces[0]->corners[k].uv = uint32_t(k);
        const std::vector<float> pv = projectAll(q);
        const float n[3] = {0, 0, 1};
        Mx34 id = r3dtest::identity();
        threeDRQueueClear(t);
        EXPECT_EQ(threeDRDrawFaceSimple(0, q, pv.data(), n, &id, d, &id, 0), 0);
        threeDRQueueShow(t);
        threeDRSendList(t);
        (void)nodeDeleteTree(q);
        return shown(kW / 2, kH / 2);
    }
    std::vector<MaterialNode*> made;
};

TEST_F(Textures, MaterialsNamingOneFileShareOneEntry) {
    MaterialNode* a = material(file("red.tga"));
    MaterialNode* b = material(file("red.tga"));
    EXPECT_EQ(threeDRLookupTexture(a, d), 0);
    EXPECT_EQ(threeDRLookupTexture(b, d), 0);
    EXPECT_EQ(entries(), 1);
    EXPECT_NE(a->viewTextures[0], 0u);
    EXPECT_EQ(a->viewTextures[0], b->viewTextures[0]);
    EXPECT_EQ(t->textureCount, 1);
    EXPECT_TRUE(near(drawnColour(a), 0xFF0000u));
}

TEST_F(Textures, FrameValuesChooseTheFrameFiles) {
    MaterialNode* one = material(file("seq000.tga"), 1.0f);
    MaterialNode* almost = material(file("seq000.tga"), 1.000001f);
    MaterialNode* two = material(file("seq000.tga"), 2.0f);
    // The first file of the sequence need not exist beside its frames.
    ASSERT_TRUE(magick("-size 8x8 xc:black " + file("seq000.tga")));
    EXPECT_EQ(threeDRLookupTexture(one, d), 0);
    EXPECT_EQ(threeDRLookupTexture(almost, d), 0);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(threeDRLookupTexture(two, d), 0);
    EXPECT_EQ(entries(), 2);
    EXPECT_NE(one->viewTextures[0], two->viewTextures[0]);
    EXPECT_TRUE(near(drawnColour(one), 0x00FF00u));
    EXPECT_TRUE(near(drawnColour(two), 0x0000FFu));
}

TEST_F(Textures, GrowthLimitRebuildsUnlessTheSceneNeedsMore) {
    // The cube's material takes a texture: the scene needs one.
    auto* own = static_cast<MaterialNode*>(cube->materials.entries[0].material);
    const std::string red = file("red.tga");
    const char* name = red.c_str();
    (void)matSetProp(own, kMatPropTexFile, &name, 0);
    own->texFlags |= kMapInUse;
    ASSERT_EQ(threeDRFlushTextures(d), 0);
    EXPECT_EQ(t->textureCount, 1);
    MaterialNode* extra = material(file("seq001.tga"));
    ASSERT_EQ(threeDRLookupTexture(extra, d), 0);
    EXPECT_EQ(entries(), 2);
    // 127 made since a rebuild that needed 1: the next command rebuilds.
    t->textureCount = 127;
    t->textureCountBefore = 1;
    (void)viewSendCommand(view, nullptr, Paint);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(t->textureCount, 1);
    EXPECT_EQ(t->textureCountBefore, 1);
    // Had the scene needed 130, the cache is left to grow.
    ASSERT_EQ(threeDRLookupTexture(extra, d), 0);
    t->textureCount = 131;
    t->textureCountBefore = 130;
    (void)viewSendCommand(view, nullptr, Paint);
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(t->textureCountBefore, 131);
}

TEST_F(Textures, AFileThatIsNotAnImageShowsThePlaceholder) {
    std::vector<uint8_t> junk(64 * 64 * 4), other(64 * 64 * 4);
    ASSERT_EQ(drvLoadImagePixels(file("junk.tga").c_str(), nullptr, 64, 64, 0, junk.data()), 0);
    // The placeholder has the black stroke and lighter ground.
    int black = 0, light = 0;
    for (size_t i = 0; i < junk.size(); i += 4) {
        const int sum = junk[i] + junk[i + 1] + junk[i + 2];
        black += sum < 60;
        light += sum > 300;
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(light, 0);
    EXPECT_EQ(drvLoadImagePixels(file("seq001.tga").c_str(), nullptr, 64, 64, 0, other.data()), 0);
    EXPECT_NE(junk, other);
    MaterialNode* m = material(file("junk.tga"));
    EXPECT_EQ(threeDRLookupTexture(m, d), 0);
    EXPECT_NE(m->viewTextures[0], 0u);
}

TEST_F(Textures, AMissingFileKeepsItsNameAndDrawsUntextured) {
    MaterialNode* m = material(file("gone.tga"));
    EXPECT_EQ(threeDRLookupTexture(m, d), -1);
    ASSERT_NE(m->texFile, 0u);
    EXPECT_STREQ(atomGetString(m->texFile), file("gone.tga").c_str());
    EXPECT_EQ(m->viewTextures[0], 0u);
    r3dLogClear();
    const uint32_t colour = drawnColour(m);
    EXPECT_TRUE(near(colour, 0xFFFFFFu));  // the material's white, lit by ambient light
    EXPECT_EQ(r3dtest::primitives(9).at(0).size, 20);
}

TEST_F(Textures, SizesThatMakeNoBuffer) {
    std::vector<uint8_t> px(16);
    EXPECT_EQ(drvLoadImagePixels(file("red.tga").c_str(), nullptr, 0, 64, 0, px.data()), -1);
    EXPECT_EQ(drvLoadImagePixels(file("red.tga").c_str(), nullptr, 1 << 20, 1 << 20, 0, px.data()),
              -1);
    EXPECT_EQ(drvTextureSide(3), 0);
    t->resolutionInUse = 3;
    MaterialNode* m = material(file("red.tga"));
    EXPECT_EQ(threeDRLookupTexture(m, d), -1);
    EXPECT_EQ(entries(), 0);
}

TEST_F(Textures, ABackgroundFillsTheViewAndRowsShowAtOnce) {
    EXPECT_EQ(d->slots.loadBackground(d, 0), -1);
    const uint16_t atom = atomIntern(file("back.tga").c_str());
    ASSERT_EQ(d->slots.loadBackground(d, atom), 0);
    atomRelease(atom);
    EXPECT_EQ(d->slots.hasBackground(d), 1);
    const uint8_t* right = t->backgroundPixels + (10 * kW + kW - 5) * 4;
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    view->grid.flags |= 1;
    cube->head.xform.m[3] = 1000;  // out of sight
    viewsRedrawScene();
    // The 640 x 480 image stretched over the whole view: red left, blue right.
    EXPECT_EQ(shown(1, 1), 0xFF0000u);
    EXPECT_EQ(shown(1, kH - 2), 0xFF0000u);
    EXPECT_EQ(shown(kW - 2, 1), 0x0000FFu);
    EXPECT_EQ(shown(kW - 2, kH - 2), 0x0000FFu);
    (void)d->slots.freeBackground(d);
    EXPECT_EQ(d->slots.hasBackground(d), 0);
    // Pixels 10 to 19 of row 30.
    std::vector<uint8_t> row(10 * 4);
    for (size_t i = 0; i < row.size(); i += 4) row[i] = 255, row[i + 1] = 255, row[i + 3] = 255;
    const uint32_t before = shown(9, 30);
    ASSERT_EQ(d->slots.putPixelRow(d, 10, 20, 30, row.data()), 0);
    for (int x = 10; x < 20; ++x) EXPECT_EQ(shown(x, 30), 0xFFFF00u) << x;
    EXPECT_EQ(shown(9, 30), before);
    EXPECT_EQ(shown(20, 30), before);
    EXPECT_NE(shown(15, 31), 0xFFFF00u);
}

}  // namespace

namespace {
// An object's textures loaded again read the image file again.
TEST_F(Textures, ReloadingAnObjectReadsItsImagesAgain) {
    const std::string path = file("changing.tga");
    ASSERT_TRUE(magick("-size 16x16 xc:red " + path));
    Polyhedron* q = r3dtest::quad();
    auto* own = static_cast<MaterialNode*>(q->materials.entries[0].material);
    const char* name = path.c_str();
    (void)matSetProp(own, kMatPropTexFile, &name, 0);
    own->texFlags |= kMapInUse;
    ASSERT_EQ(threeDRLookupTexture(own, d), 0);
    EXPECT_TRUE(near(drawnColour(own), 0xFF0000u));
    ASSERT_TRUE(magick("-size 16x16 xc:blue " + path));
    EXPECT_TRUE(near(drawnColour(own), 0xFF0000u));  // still the cached texture
    threeDRReloadObjectTextures(q);
    EXPECT_TRUE(near(drawnColour(own), 0x0000FFu));
    EXPECT_EQ(entries(), 1);
    (void)nodeDeleteTree(q);
}
}  // namespace

namespace {

// The material rectangle's texture slots: a texture of the driver's own
// filled by the caller, a material's image as texels, and the blend mode.
TEST_F(Textures, TheMaterialRectangleSlots) {
    uint16_t lw = 0, lh = 0;
    uint32_t handle = 0;
    auto* texels = static_cast<uint8_t*>(d->slots.newTexture(d, &lw, &lh, &handle, nullptr));
    ASSERT_NE(texels, nullptr);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(lw, lh);
    EXPECT_GE(lw, 6);
    std::memset(texels, 0xFF, size_t(4) << (lw + lh));
    EXPECT_EQ(d->slots.loadTexture(d, uint8_t(lw), uint8_t(lh)), 0);
    EXPECT_EQ(d->slots.loadTexture(d, 13, 6), -1) << "larger than any texture";
    // A new texture frees the one before.
    r3dLogClear();
    uint32_t second = 0;
    ASSERT_NE(d->slots.newTexture(d, &lw, &lh, &second, nullptr), nullptr);
    int freed = 0;
    for (const R3dLogEntry& e : r3dLog()) freed += e.call == "R3dFreeTexture";
    EXPECT_EQ(freed, 1);

    // Modes 1 and 2 write the blend state, any other none.
    const struct {
        int32_t mode;
        bool written;
        uint32_t value;
    } kModes[] = {{1, true, 1}, {2, true, 3}, {0, false, 0}, {3, false, 0}};
    for (const auto& k : kModes) {
        SCOPED_TRACE(k.mode);
        uint8_t* before = t->cursor;
        d->slots.textureMode(d, k.mode);
        ASSERT_EQ(t->cursor - before, k.written ? 8 : 0);
        if (!k.written) continue;
        EXPECT_EQ(r3dtest::rd16(before), 1);
        EXPECT_EQ(r3dtest::rd16(before + 2), 4);
        EXPECT_EQ(r3dtest::rd32(before + 4), k.value);
    }

    // A material's image: the same pixels while it stays the last one asked
    // for; another file reads other texels; no file, none.
    uint16_t mw = 0, mh = 0;
    MaterialNode* red = material(file("red.tga"));
    auto* a = static_cast<const uint8_t*>(d->slots.materialTexture(d, red, &mw, &mh));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mw, mh);
    EXPECT_EQ(d->slots.materialTexture(d, red, &mw, &mh), a);
    EXPECT_EQ(a[0], 255);  // red, green, blue, alpha
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 0);
    auto* b = static_cast<const uint8_t*>(
        d->slots.materialTexture(d, material(file("seq002.tga")), &mw, &mh));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 255);
    MaterialNode* plain = matNewPlain();
    made.push_back(plain);
    EXPECT_EQ(d->slots.materialTexture(d, plain, &mw, &mh), nullptr);
}
}  // namespace

namespace {

// The textured-faces display draws a quad with its material's image: the
// middle of the frame takes the image's colour, and another image another.
TEST_F(Textures, TexturedFacesShowTheMaterialsImage) {
    const float eye[3] = {0, 0, 10}, at[3] = {0, 0, 0};
    eyeInit(view->eye, eye, at, 1.0f);
    eyeUpdateProjection(d, view->eye);
    const struct {
        const char* file;
        uint32_t colour;
    } kImages[] = {{"red.tga", 0xFF0000}, {"seq002.tga", 0x0000FF}};
    for (const auto& k : kImages) {
        SCOPED_TRACE(k.file);
        Polyhedron* q = r3dtest::mesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 1, 2, 3}});
        ASSERT_NE(q, nullptr);
        q->faces[0]->flags |= kFaceTwoSided;
        auto* m = static_cast<MaterialNode*>(q->materials.entries[0].material);
        const std::string name = file(k.file);
        const char* text = name.c_str();
        (void)matSetProp(m, kMatPropTexFile, &text, 0);
        m->texFlags |= kMapInUse;
        m->ka = 100;
        q->uvCount = 4;
        memFree(q->uvs);
        q->uvs = static_cast<float*>(memAlloc(8 * sizeof(float)));
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        std::memcpy(q->uvs, uv, sizeof uv);
        for (int c = 0; c < 4; ++c) q->faces[0]->corners[c].uv = uint32_t(c);
        DrawContext ctx;
        drawCtxInit(&ctx, view->eye, d);
        threeDRQueueClear(t);
        EXPECT_EQ(d->slots.drawTexturedFaces(&ctx, nullptr, q), 4);
        threeDRQueueShow(t);
        threeDRSendList(t);
        EXPECT_TRUE(near(shown(kW / 2, kH / 2), k.colour)) << std::hex << shown(kW / 2, kH / 2);
        (void)nodeDeleteTree(q);
    }
}
}  // namespace

namespace {

// A paint attribute made for an object has the object's image textures
// read again at its next draw, once: a changed image file shows then, and
// a later change waits for the cache.
TEST_F(Textures, ANewPaintAttributeReloadsTheObjectsTexturesOnce) {
    const float eye[3] = {0, 0, 10}, at[3] = {0, 0, 0};
    eyeInit(view->eye, eye, at, 1.0f);
    eyeUpdateProjection(d, view->eye);
    const std::string image = file("reload.tga");
    ASSERT_TRUE(magick("-size 64x64 xc:red " + image));
    Polyhedron* q = r3dtest::mesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 1, 2, 3}});
    ASSERT_NE(q, nullptr);
    q->faces[0]->flags |= kFaceTwoSided;
    auto* m = static_cast<MaterialNode*>(q->materials.entries[0].material);
    const char* text = image.c_str();
    (void)matSetProp(m, kMatPropTexFile, &text, 0);
    m->texFlags |= kMapInUse;
    m->ka = 100;
    m->red = m->green = m->blue = 255;
    q->uvCount = 4;
    memFree(q->uvs);
    q->uvs = static_cast<float*>(memAlloc(8 * sizeof(float)));
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::memcpy(q->uvs, uv, sizeof uv);
    for (int c = 0; c < 4; ++c) q->faces[0]->corners[c].uv = uint32_t(c);
    auto drawn = [&] {
        DrawContext ctx;
        drawCtxInit(&ctx, view->eye, d);
        threeDRQueueClear(t);
        EXPECT_EQ(threeDRDrawPolyhedron(&ctx, nullptr, q), 4);
        threeDRQueueShow(t);
        threeDRSendList(t);
        return shown(kW / 2, kH / 2);
    };
    EXPECT_TRUE(near(drawn(), 0xFF0000)) << std::hex << drawn();
    ASSERT_TRUE(magick("-size 64x64 xc:blue " + image));
    EXPECT_TRUE(near(drawn(), 0xFF0000)) << "the cached texture";
    ASSERT_GE(paint3dAttrAttach(q), 0);
    EXPECT_TRUE(near(drawn(), 0x0000FF)) << std::hex << drawn();
    EXPECT_EQ(paint3dFindAttr(q)->textureReload, 0);
    ASSERT_TRUE(magick("-size 64x64 xc:lime " + image));
    EXPECT_TRUE(near(drawn(), 0x0000FF)) << "read once";
    (void)nodeDeleteTree(q);
}

// The material rectangle on a driver with a scratch texture: the owner is
// drawn with the rectangle as its texture, in the rectangle's colour or
// image where (u, v) lies inside it, untouched outside; the owner's
// material comes back as it was.
TEST_F(Textures, TheMaterialRectangleShowsAsATexture) {
    const float eye[3] = {0, 0, 10}, at[3] = {0, 0, 0};
    eyeInit(view->eye, eye, at, 1.0f);
    eyeUpdateProjection(d, view->eye);
    // Seen from this eye, +x runs to the left of the frame and +y down it:
    // u grows to the left, v downwards.
    const int32_t r = kW / 2 - 20, l = kW / 2 + 20, low = kH / 2 - 20, top = kH / 2 + 20;
    const struct {
        const char* image;  // the rectangle's material, else lime
        float u0, u1, v0, v1;
        int32_t inX, inY, outX, outY;
        float outU, outV;  // (u, v) at the outside point
        uint32_t colour;
    } kCases[] = {
        {nullptr, 0.5f, 1, 0, 1, r, kH / 2, l, kH / 2, 0.25f, 0.5f, 0x00FF00},
        {nullptr, 0, 1, 0, 0.5f, kW / 2, low, kW / 2, top, 0.5f, 0.75f, 0x00FF00},
        {"seq002.tga", 0, 0.5f, 0.5f, 1, l, top, r, low, 0.75f, 0.25f, 0x0000FF},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.u0 + k.v0);
        Polyhedron* q = r3dtest::mesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 1, 2, 3}});
        ASSERT_NE(q, nullptr);
        q->faces[0]->flags |= kFaceTwoSided;
        q->uvCount = 4;
        memFree(q->uvs);
        q->uvs = static_cast<float*>(memAlloc(8 * sizeof(float)));
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        std::memcpy(q->uvs, uv, sizeof uv);
        for (int c = 0; c < 4; ++c) q->faces[0]->corners[c].uv = uint32_t(c);
        auto* own = static_cast<MaterialNode*>(q->materials.entries[0].material);
        own->texFrame = 3;
        own->texRepeatU = 250;
        own->viewTextures[0] = 77;
        own->ka = 100;  // no lights: the ambient part alone lights it

        void* rect = nullptr;
        ASSERT_EQ(mrecCreate(&rect), 0);
        ASSERT_EQ(nodeAttachChild(q, rect), 0);
        MaterialNode* paint = nullptr;
        ASSERT_EQ(matCreate(rect, &paint), 0);
        paint->red = 0, paint->green = 255, paint->blue = 0;
        if (k.image) {
            const std::string name = file(k.image);
            const char* text = name.c_str();
            (void)matSetProp(paint, kMatPropTexFile, &text, 0);
            paint->texFlags |= kMapInUse;
        }
        mrecSetRect(rect, k.u0, k.u1, k.v0, k.v1);
        MatRectLink* link = nullptr;
        ASSERT_EQ(mrecLinkEnsure(rect, &link), 0);
        mrecLinkRebuild(link);

        DrawContext ctx;
        drawCtxInit(&ctx, view->eye, d);
        threeDRQueueClear(t);
        r3dLogClear();
        EXPECT_EQ(nodeDraw(link, &ctx), 0);
        threeDRQueueShow(t);
        threeDRSendList(t);
        int loads = 0;
        for (const R3dLogEntry& e : r3dLog()) loads += e.call == "R3dLoadTexture";
        EXPECT_EQ(loads, 1);
        EXPECT_TRUE(near(shown(k.inX, k.inY), k.colour)) << std::hex << shown(k.inX, k.inY);
        EXPECT_FALSE(near(shown(k.outX, k.outY), k.colour)) << std::hex << shown(k.outX, k.outY);
        // The scratch texels: opaque inside, 0 outside.
        const int32_t side = 1 << 7;  // the scratch texture of resolution code 2
        auto texel = [&](float u, float v) {
            uint32_t out = 0;
            std::memcpy(&out, t->textureBuffer + (size_t(side - 1 - int32_t(v * side)) * side +
                                                  size_t(u * side)) * 4, 4);
            return out;
        };
        EXPECT_EQ(texel((k.u0 + k.u1) / 2, (k.v0 + k.v1) / 2) >> 24, 0xFFu);
        EXPECT_EQ(texel(k.outU, k.outV), 0u);
        EXPECT_EQ(own->texFrame, 3);
        EXPECT_EQ(own->texRepeatU, 250);
        EXPECT_EQ(own->viewTextures[0], 77u);
        (void)nodeDeleteTree(q);
    }
}
}  // namespace
