// 3D paint's attribute, its "PANT" chunk, the tile files (checked against
// ImageMagick) and the tile-set services of copies, Booleans and shut-down,
// in a working folder and a temporary folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/render/context.h"
#include "core/render/table.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/paint3d.h"
#include "tests/common/testtemp.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Texels a test can tell apart: red and green ramps, blue a checker, alpha
// a ramp of its own.
std::vector<uint32_t> pattern(uint32_t w, uint32_t h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t c[4] = {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)),
                            uint8_t(((x / 4 + y / 4) & 1) ? 200 : 20), uint8_t(55 + (x + y) * 3)};
            std::memcpy(&px[size_t(y) * w + x], c, 4);
        }
    return px;
}

class Paint3d : public ::testing::Test {
protected:
    std::string work, temp;
    void SetUp() override {
        char a[] = "/tmp/vlx-paintwork-XXXXXX", b[] = "/tmp/vlx-painttemp-XXXXXX";
        work = testMkdtemp(a);
        temp = testMkdtemp(b);
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
        (void)svSet(kStateLoadedFile, 0);
        ASSERT_GE(sceneCreate(sceneLiveHolder()), 0);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 0, 0x80);
        sceneLetLiveGo(sceneLiveHolder(), 0);
        for (int16_t s : {kStateCurrentDir, kStateTempDir, kStateLoadedFile, kStatePaintPrefix}) {
            atomRelease(svGet(s));
            (void)svSet(s, 0);
        }
    }
    std::string tile(const char* base, int n) {
        char p[kFsPathMax];
        EXPECT_EQ(paint3dTilePath(base, n, p), 0);
        return p;
    }
    // A cube with a paint attribute, base name "cube", tiles 0..n-1 on
    // disk, and a material whose texture is tile 0.
    Polyhedron* paintedCube(int tiles, PaintAttribute** out = nullptr) {
        Polyhedron* p = primCreateCube(1, 2, 2, 2);
        EXPECT_GE(paint3dAttrAttach(p), 0);
        PaintAttribute* a = paint3dFindAttr(p);
        std::strcpy(a->baseName, "cube");
        a->nextTile = tiles;
        a->paintInit = 1;
        a->paintUv = 29;
        a->faceCount = 6;
        EXPECT_EQ(paint3dMakeTileFolder(), 0);
        std::vector<uint32_t> px = pattern(16, 16);
        for (int n = 0; n < tiles; ++n) {
            px[0] = 0xFF000000u | uint32_t(n);
            EXPECT_EQ(paint3dWriteTileFile(tile("cube", n).c_str(), {16, 16}, px.data()), 0);
        }
        MaterialNode* m = matNewPlain();
        m->texFlags = kMapInUse;
        m->texFile = atomIntern(tile("cube", 0).c_str());
        m->tileWidth = m->tileHeight = 16;
        EXPECT_GE(polyhSetSingleMaterial(p, m), 0);
        matDelete(m);
        if (out) *out = a;
        return p;
    }
    static MaterialNode* material0(void* p) {
        auto* t = static_cast<FaceMaterialTable*>(nodeGetAspect(p, kAspectMaterials));
        return t && t->count ? static_cast<MaterialNode*>(t->entries[0].material) : nullptr;
    }
};

TEST(Paint3dNames, TilesBaseNamesAndCopies) {
    struct {
        const char* path;
        bool tile;
    } const kTiles[] = {{"/w/temptex/a3.pxt", true}, {"a.PXT", false}, {"/w/temptex/a", false},
                        {"a.pxt.bak", false},        {"pxt", false},   {"b.tga", false}};
    for (const auto& c : kTiles) EXPECT_EQ(paint3dIsTile(c.path), c.tile) << c.path;

    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    char name[kPaintBaseNameSize];
    struct {
        const char* display;
        const char* base;
    } const kNames[] = {{"3 my,obj", "_3_my_obj1234"}, {"Cube", "Cube1234"}, {"a.b-c", "a_b_c1234"}};
    for (const auto& c : kNames) {
        ASSERT_GE(nodeSetName(p, c.display, 0), 0);
        paint3dMakeBaseName(p, 1234, name);
        EXPECT_STREQ(name, c.base) << c.display;
    }
    // Two copies take the counter 0 and 1 in front of the base name.
    ASSERT_GE(paint3dAttrAttach(p), 0);
    PaintAttribute* a = paint3dFindAttr(p);
    std::strcpy(a->baseName, "Cube1234");
    a->nextTile = 7;
    for (const char* want : {"cy0Cube1234", "cy1Cube1234"}) {
        void* d = nullptr;
        ASSERT_GE(nodeDuplicate(a, &d), 0);
        auto* copy = static_cast<PaintAttribute*>(d);
        EXPECT_STREQ(copy->baseName, want);
        EXPECT_EQ(copy->nextTile, 7);
        EXPECT_EQ(copy->copyCounter, 0);
        copy->nextTile = 0;  // its tiles are not there
        (void)nodeDeleteTree(d);
    }
    EXPECT_EQ(a->copyCounter, 2);
    a->nextTile = 0;
    (void)nodeDeleteTree(p);
    for (const char* bad : {"", "../up", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(paint3dBaseNameIsSafe(bad)) << bad;
}

TEST_F(Paint3d, TileFilesAgreeWithImageMagick) {
    ASSERT_EQ(paint3dMakeTileFolder(), 0);
    for (uint32_t side : {16u, 64u, 256u}) {
        SCOPED_TRACE(side);
        std::vector<uint32_t> px = pattern(side, side);
        const std::string path = tile("t", int(side));
        ASSERT_EQ(paint3dWriteTileFile(path.c_str(), {side, side}, px.data()), 0);
        PaintTileSize size{};
        uint32_t* back = paint3dReadTileFile(path.c_str(), &size, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(size.width, side);
        EXPECT_EQ(size.height, side);
        EXPECT_EQ(std::memcmp(back, px.data(), px.size() * 4), 0);
        // Our table library writes what it read as Targa; ImageMagick reads
        // the same texels, the first row the top.
        const std::string tga = work + "/t.tga";
        vlr::RenderContext* ctx = nullptr;
        ASSERT_EQ(vlr::createRenderContext(&ctx), 0);
        vlr::Table* t = nullptr;
        ASSERT_EQ(vlr::newTableObject(&t, ctx, vlr::kFileResident), 0);
        const int32_t res[2] = {int32_t(side), int32_t(side)};
        ASSERT_EQ(vlr::CreateTable(t, vlr::kDataRGBA8, res, vlr::kFormatTarga, tga.c_str(),
                                   vlr::kAccessWrite, "pixeldepth=32"),
                  0);
        ASSERT_EQ(vlr::closeTable(t), 0);
        for (uint32_t y = 0; y < side; ++y) {
            const int32_t at[2] = {0, int32_t(y)};
            int32_t done = 0;
            ASSERT_EQ(t->putRun(t, at, res[0], &done, back + size_t(y) * side), 0);
        }
        (void)vlr::releaseTable(t);
        vlr::destroyRenderContext(ctx);
        memFree(back);
        const std::string raw = work + "/t.rgba";
        ASSERT_EQ(std::system(("convert " + tga + " -auto-orient -depth 8 rgba:" + raw).c_str()), 0);
        const std::string got = readAll(raw);
        ASSERT_EQ(got.size(), px.size() * 4);
        EXPECT_EQ(std::memcmp(got.data(), px.data(), got.size()), 0);
    }
    // A tile that cannot be written leaves the old one, and no part file.
    std::vector<uint32_t> px = pattern(16, 16);
    const std::string old = tile("t", 16);
    const std::string before = readAll(old);
    chmod((work + "/temptex").c_str(), 0555);
    if (geteuid() != 0) {
        EXPECT_EQ(paint3dWriteTileFile(old.c_str(), {16, 16}, px.data()), -1);
        EXPECT_EQ(readAll(old), before);
    }
    chmod((work + "/temptex").c_str(), 0755);
    EXPECT_EQ(paint3dWriteTileFile((work + "/missing/x.pxt").c_str(), {16, 16}, px.data()), -1);
    EXPECT_FALSE(fileExists(work + "/missing"));
    // A file that is no table leaves the caller's buffer and size.
    writeAll(work + "/temptex/junk.pxt", "not a table");
    PaintTileSize size{3, 4};
    uint32_t mine = 0;
    EXPECT_EQ(paint3dReadTileFile((work + "/temptex/junk.pxt").c_str(), &size, &mine), &mine);
    EXPECT_EQ(size.width, 3u);
    EXPECT_EQ(size.height, 4u);
    // A texture resized into a tile-sized buffer.
    std::vector<uint32_t> small(8 * 8, 0);
    EXPECT_EQ(paint3dReadTextureResized(tile("t", 64).c_str(), {8, 8}, small.data()), small.data());
    EXPECT_NE(small[8 * 8 - 1], 0u);
}

TEST_F(Paint3d, ChunkRoundTripsInBothFormsAndRefusesBadFields) {
    PaintAttribute* a = nullptr;
    Polyhedron* p = paintedCube(3, &a);
    a->firstTile = 1;
    for (int form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        const std::string path = work + (form ? "/p.qob" : "/pb.qob");
        ASSERT_GE(objfileSaveObject(p, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            const std::string text = readAll(path);
            for (const char* line : {"\nPaint init: 1", "\nTexture num: 3", "\nPrev texture num: 1",
                                     "\nPaint UV: 29", "\nTexture name: cube", "\nNum faces: 6"})
                EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        void* back = nullptr;
        ASSERT_GE(objfileLoadObject(&back, path.c_str()), 0);
        PaintAttribute* b = paint3dFindAttr(back);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->paintInit, 1);
        EXPECT_EQ(b->nextTile, 3);
        EXPECT_EQ(b->firstTile, 1);
        EXPECT_EQ(b->paintUv, 29u);
        EXPECT_EQ(b->faceCount, 6);
        EXPECT_STREQ(b->baseName, "cube");
        EXPECT_TRUE(b->head.flags & kNodeMember);
        b->nextTile = 0;  // the cube's own tiles stay for the next round
        (void)nodeDeleteTree(back);
    }
    // Damaged text chunks: each fails the read (or leaves no attribute),
    // and no tile outside the folder is touched.
    const std::string good = readAll(work + "/p.qob");
    struct {
        const char* what;
        const char* from;
        const char* to;
    } const kBad[] = {
        {"negative next tile", "\nTexture num: 3", "\nTexture num: -5"},
        {"too many tiles", "\nTexture num: 3", "\nTexture num: 100001"},
        {"first past next", "\nPrev texture num: 1", "\nPrev texture num: 9"},
        {"name climbing out", "\nTexture name: cube", "\nTexture name: ../cube"},
        {"name with a folder", "\nTexture name: cube", "\nTexture name: x/cube"},
        {"field missing", "\nNum faces: 6", "\nNum fakes: 6"},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        const std::string path = work + "/bad.qob";
        writeAll(path, text);
        void* back = nullptr;
        const int32_t rc = objfileLoadObject(&back, path.c_str());
        EXPECT_TRUE(rc < 0 || !paint3dFindAttr(back) || paint3dFindAttr(back)->nextTile == 0);
        if (back) (void)nodeDeleteTree(back);
    }
    EXPECT_TRUE(fileExists(tile("cube", 2)));
    // Version 0.00 carries no fields: the attribute stays zeroed.
    {
        std::string text = good;
        const size_t at = text.find("PANT");
        ASSERT_NE(at, std::string::npos);
        const size_t ver = text.find("0.01", at);
        ASSERT_NE(ver, std::string::npos);
        text.replace(ver, 4, "0.00");
        writeAll(work + "/v0.qob", text);
        void* back = nullptr;
        ASSERT_GE(objfileLoadObject(&back, (work + "/v0.qob").c_str()), 0);
        PaintAttribute* b = paint3dFindAttr(back);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->nextTile, 0);
        EXPECT_STREQ(b->baseName, "");
        (void)nodeDeleteTree(back);
    }
    (void)nodeDeleteTree(p);
    // Deleting the painted object deletes its tiles.
    EXPECT_FALSE(fileExists(tile("cube", 0)));
    EXPECT_FALSE(fileExists(tile("cube", 2)));
}

TEST_F(Paint3d, TilesComeWithTheirFileAndAreRelinked) {
    // The material names a folder that no longer exists.
    PaintAttribute* a = nullptr;
    Polyhedron* p = paintedCube(2, &a);
    a->firstTile = 2;
    const std::string saved = work + "/keep/obj.qob";
    ASSERT_EQ(mkdir((work + "/keep").c_str(), 0755), 0);
    MaterialNode* before = material0(p);
    atomRelease(before->texFile);
    before->texFile = atomIntern("/gone/temptex/cube0.pxt");
    ASSERT_GE(objfileSaveObject(p, saved.c_str(), kChunkFormText), 0);
    // The tiles travel in "objtex" beside the file.
    ASSERT_EQ(mkdir((work + "/keep/objtex").c_str(), 0755), 0);
    for (int n = 0; n < 2; ++n)
        ASSERT_EQ(std::rename(tile("cube", n).c_str(), (work + "/keep/objtex/cube" + std::to_string(n) + ".pxt").c_str()), 0);
    a->nextTile = 0;
    (void)nodeDeleteTree(p);
    (void)svSet(kStateLoadedFile, atomIntern(saved.c_str()));
    void* back = nullptr;
    ASSERT_GE(objfileLoadObject(&back, saved.c_str()), 0);
    EXPECT_TRUE(fileExists(tile("cube", 0)));
    EXPECT_TRUE(fileExists(tile("cube", 1)));
    MaterialNode* m = material0(back);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(atomGetString(m->texFile), tile("cube", 0).c_str());
    (void)nodeDeleteTree(back);
}

TEST_F(Paint3d, CountersCopiesAndBooleanCopies) {
    PaintAttribute* a = nullptr;
    Polyhedron* p = paintedCube(3, &a);
    a->firstTile = 1;
    // Saved counters are zeroed, put back in walk order, and their tiles
    // deleted with the list only when asked.
    void* list = nullptr;
    int32_t count = 0;
    paint3dSaveCounters(p, &list, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a->nextTile, 0);
    EXPECT_EQ(a->firstTile, 0);
    paint3dRestoreCounters(p, list, 0);
    EXPECT_EQ(a->nextTile, 3);
    EXPECT_EQ(a->firstTile, 1);
    paint3dFreeSavedNames(list);
    list = nullptr;
    paint3dSnapshotCounters(p, &list, &count);
    EXPECT_EQ(a->nextTile, 3);
    paint3dDeleteSavedTiles(list);
    EXPECT_FALSE(fileExists(tile("cube", 2)));
    paintedCube(0);  // nothing, but the folder
    std::vector<uint32_t> px = pattern(16, 16);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(paint3dWriteTileFile(tile("cube", n).c_str(), {16, 16}, px.data()), 0);

    // The copy command gives the copy tiles of its own.
    sceneAttachObject(p);
    selSetCurrobj(p, 3, 0);
    ASSERT_GE(sceneCopyCurrentObject(), 0);
    void* copy = selGetCurrobj();
    ASSERT_NE(copy, p);
    PaintAttribute* c = paint3dFindAttr(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->baseName, "cy0cube");
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(fileExists(tile("cy0cube", n))) << n;
    EXPECT_STREQ(atomGetString(material0(copy)->texFile), tile("cy0cube", 0).c_str());
    EXPECT_STREQ(atomGetString(material0(p)->texFile), tile("cube", 0).c_str());

    // A Boolean's result that shares a tile with its operand gets a private
    // copy; the operand's own tile stays.
    Polyhedron* result = primCreateCube(1, 1, 1, 1);
    MaterialNode* m = matNewPlain();
    m->texFlags = kMapInUse;
    m->texFile = atomIntern(tile("cube", 0).c_str());
    ASSERT_GE(polyhSetSingleMaterial(result, m), 0);
    matDelete(m);
    ASSERT_EQ(paint3dCopyTextures(result, p), 0);
    MaterialNode* r = material0(result);
    EXPECT_STREQ(atomGetString(r->texFile), (work + "/temptex/spcube0.pxt").c_str());
    EXPECT_EQ(r->tileWidth, -1);
    EXPECT_TRUE(fileExists(work + "/temptex/spcube0.pxt"));
    EXPECT_TRUE(fileExists(tile("cube", 0)));
    (void)nodeDeleteTree(result);
}

TEST_F(Paint3d, ShutDownEmptiesOnlyTheUndoFolders) {
    ASSERT_EQ(paint3dMakeTileFolder(), 0);
    std::vector<uint32_t> px = pattern(16, 16);
    ASSERT_EQ(paint3dWriteTileFile(tile("live", 0).c_str(), {16, 16}, px.data()), 0);
    for (const char* f : {"paint3d", "tttex", "temptex"}) {
        const std::string dir = temp + "/" + f;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(paint3dWriteTileFile((dir + "/u0.pxt").c_str(), {16, 16}, px.data()), 0);
    }
    paint3dCleanFolders();
    for (const char* f : {"paint3d", "tttex", "temptex"}) EXPECT_FALSE(fileExists(temp + "/" + f)) << f;
    EXPECT_TRUE(fileExists(tile("live", 0)));
}

}  // namespace
