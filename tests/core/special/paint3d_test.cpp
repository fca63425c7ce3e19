// 3D paint's attribute, its "PANT" chunk, the tile files (checked against
// ImageMagick) and the tile-set services of copies, Booleans and shut-down,
// in a working folder and a temporary folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/sceneadd.h"
#include "core/model/undo.h"
#include "core/model/uvproj.h"
#include "core/model/selection.h"
#include "core/render/context.h"
#include "core/render/table.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"
#include "tests/common/painttiles.h"
#include "tests/common/testtemp.h"

namespace {

// A file that is missing or empty gives an empty string either way, so callers that must tell the
// two apart ask fileExists.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it truncates the file, writes and closes by the end of the statement,
// so the text is complete on disk when the next call reads it.
void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Only existence is asked, so it answers for folders as well as for files; the shut-down test uses
// it on folders.
bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Texels a test can tell apart: red and green ramps, blue a checker, alpha
// a ramp of its own.
std::vector<uint32_t> pattern(uint32_t w, uint32_t h) {
    // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1.
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // At a side of 16 the red ramp rises 17 a column, from 0 to 255, and the checker's
            // squares are 4 texels wide. Alpha starts at 55 and rises 3 a step; in larger tiles it
            // wraps as a byte, so x + y = 67 gives 256, stored as 0.
            uint8_t c[4] = {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)),
                            uint8_t(((x / 4 + y / 4) & 1) ? 200 : 20), uint8_t(55 + (x + y) * 3)};
            // Copying the bytes fixes their order in memory as red, green, blue, alpha whatever
            // the machine's byte order; byteOf further down reads them the same way.
            std::memcpy(&px[size_t(y) * w + x], c, 4);
        }
    return px;
}

// Gives each test two fresh folders, the state variables that point at them and a live scene. The
// tile path depends on the current-folder state, so tile() and the helpers built on it work only
// between SetUp and TearDown.
class Paint3d : public ::testing::Test {
protected:
    std::string work, temp;
    void SetUp() override {
        char a[] = "/tmp/vlx-paintwork-XXXXXX", b[] = "/tmp/vlx-painttemp-XXXXXX";
        work = testMkdtemp(a);
        temp = testMkdtemp(b);
        // The atom table has to stand before the state variables are filled, since they hold the
        // folder names as atoms.
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
        (void)svSet(kStateLoadedFile, 0);
        ASSERT_GE(sceneCreate(sceneLiveHolder()), 0);
    }
    // The tile checks come first because deleting a painted object deletes its tiles: once the
    // scene is let go there might be nothing left to compare.
    void TearDown() override {
        // Every tile the test painted or kept, live or in an undo folder.
        (void)expectTilesAgreeWithImageMagick(work);
        (void)expectTilesAgreeWithImageMagick(temp);
        // The current object is cleared while the scene still stands, so the selection does not
        // keep naming a node that goes with the scene.
        selSetCurrobj(nullptr, 0, 0x80);
        sceneLetLiveGo(sceneLiveHolder(), 0);
        // These states hold atoms, so each one is released and then zeroed; a stale atom would
        // otherwise reach the next test. The prefix state is in the list although SetUp does not
        // set it.
        for (int16_t s : {kStateCurrentDir, kStateTempDir, kStateLoadedFile, kStatePaintPrefix}) {
            atomRelease(svGet(s));
            (void)svSet(s, 0);
        }
    }
    // Tile 0 of "cube" is temptex/cube0.pxt under the working folder. The path is built in a local
    // buffer and returned as a string of its own.
    std::string tile(const char* base, int n) {
        char p[kFsPathMax];
        EXPECT_EQ(paint3dTilePath(base, n, p), 0);
        return p;
    }
    // A cube with a paint attribute, base name "cube", tiles 0..n-1 on
    // disk, and a material whose texture is tile 0.
    Polyhedron* paintedCube(int tiles, PaintAttribute** out = nullptr) {
        // The attribute is filled in by hand as if the cube had been painted. The face count has
        // to be the cube's real 6, because paint3dRefusal turns away a textured object whose
        // recorded count differs.
        Polyhedron* p = primCreateCube(1, 2, 2, 2);
        EXPECT_GE(paint3dAttrAttach(p), 0);
        PaintAttribute* a = paint3dFindAttr(p);
        std::strcpy(a->baseName, "cube");
        // The next free number is also the count of tiles, as they are numbered from 0: with 3
        // tiles on disk it is 3.
        a->nextTile = tiles;
        a->paintInit = 1;
        a->paintUv = 29;
        a->faceCount = 6;
        EXPECT_EQ(paint3dMakeTileFolder(), 0);
        std::vector<uint32_t> px = pattern(16, 16);
        for (int n = 0; n < tiles; ++n) {
            // The first texel carries the tile number, so no two tiles of the cube have the same
            // content.
            px[0] = 0xFF000000u | uint32_t(n);
            EXPECT_EQ(paint3dWriteTileFile(tile("cube", n).c_str(), {16, 16}, px.data()), 0);
        }
        // The material names tile 0 even when tiles is 0; in that case the file it names was not
        // written here.
        MaterialNode* m = matNewPlain();
        m->texFlags = kMapInUse;
        m->texFile = atomIntern(tile("cube", 0).c_str());
        m->tileWidth = m->tileHeight = 16;
        EXPECT_GE(polyhSetSingleMaterial(p, m), 0);
        // The node used to set the material is given up at once. Tests that want the cube's
        // material fetch it with material0 and never through m.
        matDelete(m);
        if (out) *out = a;
        return p;
    }
    // Returns null for an object without a material table or with an empty one, so callers check
    // the result where that can happen.
    static MaterialNode* material0(void* p) {
        auto* t = static_cast<FaceMaterialTable*>(nodeGetAspect(p, kAspectMaterials));
        return t && t->count ? static_cast<MaterialNode*>(t->entries[0].material) : nullptr;
    }
};

TEST(Paint3dNames, TilesBaseNamesAndCopies) {
    // Only a path ending in ".pxt" in lower case counts: "a.PXT" fails on its case, "a.pxt.bak" on
    // its last extension and "pxt" on the missing dot.
    struct {
        const char* path;
        bool tile;
    } const kTiles[] = {{"/w/temptex/a3.pxt", true}, {"a.PXT", false}, {"/w/temptex/a", false},
                        {"a.pxt.bak", false},        {"pxt", false},   {"b.tga", false}};
    for (const auto& c : kTiles) EXPECT_EQ(paint3dIsTile(c.path), c.tile) << c.path;

    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    char name[kPaintBaseNameSize];
    // Characters other than letters and digits turn into underscores, a leading digit gets an
    // underscore in front, and the number is appended: "3 my,obj" becomes "3_my_obj", then
    // "_3_my_obj", then "_3_my_obj1234".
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
        // A copy starts with the tile count of its source but with a copy counter of its own at 0,
        // so copies of the copy are numbered afresh.
        EXPECT_EQ(copy->nextTile, 7);
        EXPECT_EQ(copy->copyCounter, 0);
        copy->nextTile = 0;  // its tiles are not there
        (void)nodeDeleteTree(d);
    }
    // The counter lives in the attribute that was copied and has moved on once per copy; a third
    // copy would be "cy2Cube1234".
    EXPECT_EQ(a->copyCounter, 2);
    a->nextTile = 0;
    (void)nodeDeleteTree(p);
    // The base name becomes part of a file path, so an empty name and names with a slash, a
    // backslash, a colon or a climb to the parent folder are refused.
    for (const char* bad : {"", "../up", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(paint3dBaseNameIsSafe(bad)) << bad;
}

TEST_F(Paint3d, TileFilesAgreeWithImageMagick) {
    ASSERT_EQ(paint3dMakeTileFolder(), 0);
    for (uint32_t side : {16u, 64u, 256u}) {
        SCOPED_TRACE(side);
        std::vector<uint32_t> px = pattern(side, side);
        // The side doubles as the tile number, which leaves t16, t64 and t256 on disk; the parts
        // below use t16 and t64 again.
        const std::string path = tile("t", int(side));
        ASSERT_EQ(paint3dWriteTileFile(path.c_str(), {side, side}, px.data()), 0);
        PaintTileSize size{};
        // With a null buffer the reader allocates the texels itself, and the caller has to give
        // them back with memFree.
        uint32_t* back = paint3dReadTileFile(path.c_str(), &size, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(size.width, side);
        EXPECT_EQ(size.height, side);
        // The comparison is byte for byte, alpha included, so the file format may not lose or
        // reorder anything.
        EXPECT_EQ(std::memcmp(back, px.data(), px.size() * 4), 0);
        memFree(back);
        // The table library's reader, its Targa and ImageMagick agree.
        EXPECT_TRUE(expectTileAgreesWithImageMagick(path) == px);
    }
    // A tile that cannot be written leaves the old one, and no part file.
    std::vector<uint32_t> px = pattern(16, 16);
    const std::string old = tile("t", 16);
    const std::string before = readAll(old);
    // Without write permission on the folder no file can be created in it, which makes the write
    // fail before the old tile is replaced.
    chmod((work + "/temptex").c_str(), 0555);
    // Root is not held back by the permission bits, so under root the write would succeed and the
    // check is left out.
    if (geteuid() != 0) {
        EXPECT_EQ(paint3dWriteTileFile(old.c_str(), {16, 16}, px.data()), -1);
        EXPECT_EQ(readAll(old), before);
    }
    // The permission has to come back before anything else is written to or removed from the
    // folder; the junk file below needs it.
    chmod((work + "/temptex").c_str(), 0755);
    // The writer does not create a missing folder: it fails, and the check after it shows that no
    // folder has appeared.
    EXPECT_EQ(paint3dWriteTileFile((work + "/missing/x.pxt").c_str(), {16, 16}, px.data()), -1);
    EXPECT_FALSE(fileExists(work + "/missing"));
    // A file that is no table leaves the caller's buffer and size.
    writeAll(work + "/temptex/junk.pxt", "not a table");
    // The odd size 3 by 4 and the local texel are markers: if the failed read wrote to either, it
    // would show.
    PaintTileSize size{3, 4};
    uint32_t mine = 0;
    // When the caller brings a buffer, that pointer comes back even after a failed read. A result
    // that is not null therefore does not prove that texels were read.
    EXPECT_EQ(paint3dReadTileFile((work + "/temptex/junk.pxt").c_str(), &size, &mine), &mine);
    EXPECT_EQ(size.width, 3u);
    EXPECT_EQ(size.height, 4u);
    std::remove((work + "/temptex/junk.pxt").c_str());
    // A texture resized into a tile-sized buffer.
    std::vector<uint32_t> small(8 * 8, 0);
    EXPECT_EQ(paint3dReadTextureResized(tile("t", 64).c_str(), {8, 8}, small.data()), small.data());
    // The pattern's last texel is full red and full green, so its reduced version cannot be 0; a 0
    // would mean the buffer was never filled.
    EXPECT_NE(small[8 * 8 - 1], 0u);
}

TEST_F(Paint3d, ChunkRoundTripsInBothFormsAndRefusesBadFields) {
    PaintAttribute* a = nullptr;
    Polyhedron* p = paintedCube(3, &a);
    // A first tile of 1 differs from both the zeroed value and the next tile 3, so a dropped or
    // swapped field shows up after loading.
    a->firstTile = 1;
    for (int form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        // The text form goes to p.qob, which is read again below as the sound chunk that the
        // damaged ones are made from; the binary form goes to pb.qob.
        const std::string path = work + (form ? "/p.qob" : "/pb.qob");
        ASSERT_GE(objfileSaveObject(p, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            const std::string text = readAll(path);
            // The newline in front ties each search to the start of a line, so a field name inside
            // another line does not count.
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
        // The reload mark tells the two origins apart: attaching an attribute in memory sets it,
        // while one read from a file comes with 0.
        EXPECT_EQ(a->textureReload, 1) << "made here";
        EXPECT_EQ(b->textureReload, 0) << "read from a file";
        b->nextTile = 0;  // the cube's own tiles stay for the next round
        (void)nodeDeleteTree(back);
    }
    // Damaged text chunks: each fails the read (or leaves no attribute),
    // and no tile outside the folder is touched.
    const std::string good = readAll(work + "/p.qob");
    // Each row replaces one line of the sound text and leaves the rest alone, so a refusal can
    // only come from that field. In "first past next" the first tile 9 lies beyond the next tile
    // 3.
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
        // Three outcomes pass: the load fails, the object has no attribute, or its tile count is
        // 0. In each of them the deletion that follows has no tile numbers to work through.
        EXPECT_TRUE(rc < 0 || !paint3dFindAttr(back) || paint3dFindAttr(back)->nextTile == 0);
        // A failed load may still have handed back a node, so the deletion depends on the pointer
        // and not on the return code.
        if (back) (void)nodeDeleteTree(back);
    }
    // The last tile is still there after all the damaged objects were loaded and deleted, so none
    // of them took the cube's tiles along.
    EXPECT_TRUE(fileExists(tile("cube", 2)));
    // Version 0.00 carries no fields: the attribute stays zeroed.
    {
        std::string text = good;
        const size_t at = text.find("PANT");
        ASSERT_NE(at, std::string::npos);
        // The search starts at the "PANT" tag, so the version changed is the first one after it
        // and not that of an earlier chunk. Old and new text are both 4 characters, which keeps
        // the file's length.
        const size_t ver = text.find("0.01", at);
        ASSERT_NE(ver, std::string::npos);
        text.replace(ver, 4, "0.00");
        writeAll(work + "/v0.qob", text);
        void* back = nullptr;
        ASSERT_GE(objfileLoadObject(&back, (work + "/v0.qob").c_str()), 0);
        PaintAttribute* b = paint3dFindAttr(back);
        ASSERT_NE(b, nullptr);
        // The chunk's lines are still in the text, but version 0.00 has none of them read: the
        // count stays 0 and the name empty, and the load itself succeeds.
        EXPECT_EQ(b->nextTile, 0);
        EXPECT_STREQ(b->baseName, "");
        (void)nodeDeleteTree(back);
    }
    (void)nodeDeleteTree(p);
    // Deleting the painted object deletes its tiles.
    EXPECT_FALSE(fileExists(tile("cube", 0)));
    // The first tile was set to 1, yet tile 0 is gone as well: deletion starts below the first
    // tile and runs to the last number handed out.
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
    // The old atom is released before its field is overwritten; afterwards nothing here would hold
    // it any more.
    atomRelease(before->texFile);
    before->texFile = atomIntern("/gone/temptex/cube0.pxt");
    ASSERT_GE(objfileSaveObject(p, saved.c_str(), kChunkFormText), 0);
    // The tiles travel in "objtex" beside the file.
    ASSERT_EQ(mkdir((work + "/keep/objtex").c_str(), 0755), 0);
    // Renaming moves the tiles instead of copying them, so the working folder has neither of them
    // and a later find there can only come from the load.
    for (int n = 0; n < 2; ++n)
        ASSERT_EQ(std::rename(tile("cube", n).c_str(), (work + "/keep/objtex/cube" + std::to_string(n) + ".pxt").c_str()), 0);
    // The tiles now belong to the saved file. With the count at 0, deleting the object does not
    // look for them.
    a->nextTile = 0;
    (void)nodeDeleteTree(p);
    (void)svSet(kStateLoadedFile, atomIntern(saved.c_str()));
    void* back = nullptr;
    ASSERT_GE(objfileLoadObject(&back, saved.c_str()), 0);
    EXPECT_TRUE(fileExists(tile("cube", 0)));
    EXPECT_TRUE(fileExists(tile("cube", 1)));
    MaterialNode* m = material0(back);
    ASSERT_NE(m, nullptr);
    // The file name is kept and the folder replaced: "/gone/temptex/cube0.pxt" becomes cube0.pxt
    // in the working folder's temptex.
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
    // One entry is counted for each paint attribute found under the object, and the cube has a
    // single one.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a->nextTile, 0);
    EXPECT_EQ(a->firstTile, 0);
    paint3dRestoreCounters(p, list, 0);
    EXPECT_EQ(a->nextTile, 3);
    EXPECT_EQ(a->firstTile, 1);
    // Restoring does not free the list, so it is released here. This call drops the names alone,
    // unlike paint3dDeleteSavedTiles below, which also removes the files.
    paint3dFreeSavedNames(list);
    list = nullptr;
    // Unlike saving, a snapshot records the counters and leaves the live ones as they are, so the
    // object still has its 3 tiles afterwards.
    paint3dSnapshotCounters(p, &list, &count);
    EXPECT_EQ(a->nextTile, 3);
    paint3dDeleteSavedTiles(list);
    EXPECT_FALSE(fileExists(tile("cube", 2)));
    // The tiles were just deleted while the cube still counts 3 of them, so they are written again
    // for the copy command to find.
    ASSERT_EQ(paint3dMakeTileFolder(), 0);
    std::vector<uint32_t> px = pattern(16, 16);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(paint3dWriteTileFile(tile("cube", n).c_str(), {16, 16}, px.data()), 0);

    // The copy command gives the copy tiles of its own.
    sceneAttachObject(p);
    // The copy command takes no argument: it works on the current object, and afterwards the copy
    // is the current one.
    selSetCurrobj(p, 3, 0);
    ASSERT_GE(sceneCopyCurrentObject(), 0);
    void* copy = selGetCurrobj();
    ASSERT_NE(copy, p);
    PaintAttribute* c = paint3dFindAttr(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->baseName, "cy0cube");
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(fileExists(tile("cy0cube", n))) << n;
    // The copy's material must name the copied file. If both materials kept "cube0.pxt", painting
    // one object would change the other.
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
    // The private copy puts "sp" in front of the operand's file name, so it cannot collide with
    // the numbered tiles of the base name "cube".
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
    // One of the undo folders has the same name, "temptex", as the live tile folder, and only the
    // parent folder tells them apart. Each gets a tile so that it is not empty when the clean-up
    // comes.
    for (const char* f : {"paint3d", "tttex", "temptex"}) {
        const std::string dir = temp + "/" + f;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(paint3dWriteTileFile((dir + "/u0.pxt").c_str(), {16, 16}, px.data()), 0);
    }
    paint3dCleanFolders();
    // The folders themselves have to be gone, not only the tiles in them.
    for (const char* f : {"paint3d", "tttex", "temptex"}) EXPECT_FALSE(fileExists(temp + "/" + f)) << f;
    EXPECT_TRUE(fileExists(tile("live", 0)));
}

}  // namespace

namespace {

// ---- brush reach, tile placement, paint UVs ---------------------------------

// The face of p whose corners all lie highest in world z (the cube's top),
// with its centre.
int32_t topFace(const Polyhedron* p, float* centre) {
    // A first pass finds the greatest world height and a second looks for a face with all corners
    // there. The start value lies far below any cube used here.
    float zmax = -1e30f;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float w[3];
        paint3dWorldVertex(p, v, w);
        zmax = std::fmax(zmax, w[2]);
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        bool top = true;
        float sum[3] = {};
        for (int16_t c = 0; c < p->faces[i]->count; ++c) {
            float w[3];
            paint3dWorldVertex(p, p->faces[i]->corners[c].vertex, w);
            // The margin of 1e-4 absorbs rounding in the world transform; one lower corner is
            // enough to rule the face out.
            top = top && w[2] > zmax - 1e-4f;
            // Adding each corner divided by the corner count makes sum the corners' mean, which
            // for a square is its centre.
            for (int k = 0; k < 3; ++k) sum[k] += w[k] / float(p->faces[i]->count);
        }
        if (top) {
            std::memcpy(centre, sum, sizeof sum);
            return i;
        }
    }
    // When no face qualifies, centre is left unwritten, so callers have to look at the index
    // first.
    return -1;
}

TEST(Paint3dReach, TileSizesByTheLongestEdge) {
    // The side grows in steps with the edge, and an edge of exactly 2.0 still gets 128 texels
    // while 2.5 gets 256. The paint-step test further down relies on the 128 for its cube.
    struct {
        float edge;
        uint32_t side;
        int16_t repeat, offsetV;
    } const kCases[] = {{0.15f, 16, 90, -40}, {0.25f, 32, 94, -20}, {0.3f, 64, 98, -15},
                        {1.0f, 64, 98, -15},  {2.0f, 128, 98, -15}, {2.5f, 256, 98, -15}};
    for (const auto& c : kCases) {
        Polyhedron* p = primCreateCube(1, c.edge, c.edge, c.edge);
        PaintTileSize size{};
        int16_t ru = 0, rv = 0, ou = 0, ov = 0;
        paint3dFaceTileSize(p, 0, &size, &ru, &rv, &ou, &ov);
        EXPECT_EQ(size.width, c.side) << c.edge;
        EXPECT_EQ(size.height, c.side) << c.edge;
        EXPECT_EQ(ru, c.repeat) << c.edge;
        EXPECT_EQ(ov, c.offsetV) << c.edge;
        (void)nodeDeleteTree(p);
    }
}

TEST(Paint3dReach, TheFloodFillStopsWhereTheSphereMissesThePlane) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    ASSERT_GE(paint3dAttrAttach(p), 0);
    PaintAttribute* a = paint3dFindAttr(p);
    AdjacencyRecord* adj = nullptr;
    // The adjacency record is attached under the paint attribute first and then built from the
    // polyhedron; the fill walks from face to face through it.
    ASSERT_GE(topoAttach(a, &adj), 0);
    ASSERT_GE(topoBuild(adj, p, 0, 0), 0);
    float centre[3];
    const int32_t top = topFace(p, centre);
    ASSERT_GE(top, 0);
    // The seed is a face of the adjacency record, not of the polyhedron, so it is looked up by the
    // index of the polygon it was made from.
    for (AdjRef* r = adj->faces; r; r = r->next)
        if (static_cast<AdjFace*>(r->item)->sourceIndex == top) a->seedFace = r->item;
    ASSERT_NE(a->seedFace, nullptr);
    // Hits are offsets from the top's centre on a cube with sides 1 away. From x = 0.8 the side at
    // x = 1 is 0.2 away, within the radius 0.5, while the opposite side is 1.8 away. A hit 0.6
    // above the top is out of reach of the top itself, so the fill does not even start.
    struct {
        float hit[3];
        float radius;
        int faces;
    } const kCases[] = {
        {{0, 0, 0}, 0.5f, 1},        // the side planes lie 1 away
        {{0.8f, 0, 0}, 0.5f, 2},     // reaches the side at x = 1
        {{0.8f, 0.8f, 0}, 0.5f, 3},
        {{0, 0, 0.6f}, 0.5f, 0},     // the sphere misses the top's plane
        {{0, 0, 0}, 0.0f, 0},        // no disc
    };
    for (const auto& c : kCases) {
        for (int k = 0; k < 3; ++k) a->hit[k] = centre[k] + c.hit[k];
        a->brushRadius = c.radius;
        PaintOrientation flags{};
        int16_t order[3];
        PaintFaceGroup* g = paint3dCollectFaceGroups(p, 0, 0, &flags, order);
        int n = 0;
        for (PaintFaceGroup* k = g; k; k = k->next) ++n;
        EXPECT_EQ(n, c.faces) << c.hit[0] << " " << c.hit[1] << " r " << c.radius;
        if (g) {
            // The seed heads the list, which is why the first stroke gives it tile number 0.
            EXPECT_EQ(g->face, a->seedFace);
        }
        // The cases that expect no face hand a null list to this call too.
        paint3dFreeFaceGroups(g);
    }
    (void)nodeDeleteTree(p);
}

TEST(Paint3dReach, TheCornerAssignmentKeepsTheFaceOrientation) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    ASSERT_GE(paint3dAttrAttach(p), 0);
    // Adds five texture vertices at the end of the array. The attribute then records the count
    // after the addition, so the block starts at paintUv - 5.
    ASSERT_EQ(paint3dAppendUvBlock(p), 0);
    PaintAttribute* a = paint3dFindAttr(p);
    EXPECT_EQ(a->paintInit, 1);
    EXPECT_EQ(a->paintUv, p->uvCount);
    EXPECT_EQ(a->faceCount, p->faceCount);
    // Each texture vertex takes two floats, so the fifth from the end starts at twice that index.
    const float* block = p->uvs + 2 * (p->uvCount - 5);
    // As pairs these are (0.5, 1) followed by the four corners of the unit square.
    const float kBlock[10] = {0.5f, 1, 0, 0, 1, 0, 1, 1, 0, 1};
    EXPECT_EQ(std::memcmp(block, kBlock, sizeof kBlock), 0);
    PolyFace* f = p->faces[0];
    // All-zero texture coordinates give flags (0, 0); corner 0 gets (0, 1).
    for (int16_t c = 0; c < 4; ++c) f->corners[c].uv = 0;
    // Texture vertex 0, which all four corners now share, is set to (0, 0), so the face has no
    // extent in texture space and the orientation falls back to its default.
    p->uvs[0] = p->uvs[1] = 0;
    PaintOrientation flags{};
    int16_t order[3];
    paint3dUvOrientation(p, f, &flags, order);
    EXPECT_EQ(flags.u, 0);
    EXPECT_EQ(flags.v, 0);
    paint3dAssignQuadUvs(p, 0, flags);
    EXPECT_EQ(p->uvs[2 * f->corners[0].uv], 0.0f);
    EXPECT_EQ(p->uvs[2 * f->corners[0].uv + 1], 1.0f);
    for (uint16_t u : {0, 1})
        for (uint16_t v : {0, 1}) {
            // Assigning from a pair of flags and reading the orientation back must give the same
            // pair. Otherwise a face would turn its tile round between one stroke and the next.
            paint3dAssignQuadUvs(p, 0, {u, v});
            PaintOrientation again{};
            paint3dUvOrientation(p, f, &again, order);
            EXPECT_EQ(again.u, u);
            EXPECT_EQ(again.v, v);
            // The frame's origin has (1, 0), its axis corner (0, 0), and the
            // third corner lies at z >= 0.
            PaintFrame fr;
            ASSERT_TRUE(paint3dFaceFrame(p, f, again, order, &fr));
            PaintFaceGroup g{};
            for (int16_t c = 0; c < 4; ++c) {
                float w[3];
                paint3dWorldVertex(p, f->corners[c].vertex, w);
                // The frame puts the face into its own plane: x runs along the axis and z across
                // it, the two values the checks below look at.
                paint3dToFrame(fr, w, g.points[c]);
                EXPECT_GE(g.points[c][2], -1e-5f);
                const float* uv = p->uvs + 2 * f->corners[c].uv;
                // The corner with x and z both near 0 is the frame's origin, and only that corner
                // is held to the texture coordinate (1, 0).
                if (std::fabs(g.points[c][0]) < 1e-5f && std::fabs(g.points[c][2]) < 1e-5f) {
                    EXPECT_EQ(uv[0], 1.0f);
                    EXPECT_EQ(uv[1], 0.0f);
                }
            }
        }
    (void)nodeDeleteTree(p);
}

// ---- tile rasterising -------------------------------------------------------

// A square face of side S in its own frame with flags (1, 1): x = S (W - c)
// / W at column c, z = r S / H at row r.
struct SquareFace {
    float S = 1;
    float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    float rect[4][3] = {};
    float square[4][3] = {};
    // Derives the brush's square from its centre and radius, then the rectangle where it meets the
    // face. The filler needs both, so brush or whole has to run before each fill. A failed ASSERT
    // leaves only this function, not the test that called it.
    void brush(float cx, float cz, float r) {
        const float h[3] = {cx, 0, cz};
        paint3dBrushSquare(h, r, square);
        ASSERT_TRUE(paint3dFootprintRect(points, 4, square, rect));
    }
    void whole() {
        const float r[4][3] = {{1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
        std::memcpy(rect, r, sizeof r);
        // The radius 0.8 exceeds the 0.707 from the centre to a corner of the unit square, so the
        // disc covers every texel.
        brush(0.5f, 0.5f, 0.8f);
        // brush has just put its own footprint into rect, so the full face is copied in again
        // after it.
        std::memcpy(rect, r, sizeof r);
    }
};

// Built only for its effect: the constructor sets the brush's states and nothing restores them at
// the end of the scope, so each block sets what it needs. In these tests kind 1 is the fill brush
// and kind 2 the air brush.
struct PaintStates {
    PaintStates(uint16_t kind, uint16_t density, uint16_t transparency, uint16_t shape = 0) {
        (void)svSet(kStatePaintBrushKind, kind);
        (void)svSet(kStatePaintAirDensity, density);
        (void)svSet(kStatePaintTransparency, transparency);
        (void)svSet(kStatePaintBrushShape, shape);
    }
};

// Byte 0 is red and byte 3 alpha, counted in memory order and not by shifting, to match how
// pattern lays out its texels.
uint8_t byteOf(uint32_t v, int k) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[k];
}

TEST(Paint3dRaster, FillColoursAndTheirBlends) {
    const PaintTileSize size{64, 64};
    MaterialNode* paint = matNewPlain();
    paint->red = 200, paint->green = 100, paint->blue = 10, paint->alpha = 50;
    SquareFace face;
    face.whole();
    // The tile starts with a value that is not the paint's, so a texel the fill missed would fail
    // the check.
    std::vector<uint32_t> tile(64 * 64, 0x01020304u);
    {
        PaintStates s(1, 0, 0);
        paint3dFillQuad(face.rect, face.points, paint, tile.data(), {1, 1}, nullptr, 0, face.square, size);
        for (uint32_t v : tile) {
            ASSERT_EQ(byteOf(v, 0), 200);
            // The material's alpha is a percentage and the tile's a byte: 50 * 255 / 100 is 127 in
            // whole numbers.
            ASSERT_EQ(byteOf(v, 3), 50 * 255 / 100);
        }
    }
    // The air brush: density 0 paints the whole disc; any other leaves the
    // rim as it was and paints the centre.
    for (uint16_t density : {0, 5}) {
        SCOPED_TRACE(density);
        std::vector<uint32_t> t(64 * 64, 0);
        PaintStates s(2, density, 0);
        face.brush(0.5f, 0.5f, 0.25f);
        // The old texels live in a vector of their own, so painting into t does not change what
        // the brush blends with.
        std::vector<uint32_t> before = t;
        vlr::Table* old = paint3dTableFromPixels(size, before.data());
        ASSERT_NE(old, nullptr);
        paint3dFillQuad(face.rect, face.points, paint, t.data(), {1, 1}, old, 0, face.square, size);
        paint3dReleaseTable(old);
        // Rows are stored from the top, so height r is found at row 64 - r. Row 32 and column 32
        // are the point (0.5, 0.5), the brush's centre.
        const uint32_t centre = t[size_t(64 - 32) * 64 + 32];
        EXPECT_EQ(byteOf(centre, 0), 200);
        // A texel just inside the rim, on the row through the centre.
        const uint32_t rim = t[size_t(64 - 32) * 64 + 32 + 15];
        if (density)
            EXPECT_LT(byteOf(rim, 0), 40);
        else
            EXPECT_EQ(byteOf(rim, 0), 200);
    }
    // Transparency mixes the old texel in.
    {
        std::vector<uint32_t> t(64 * 64, 0);
        PaintStates s(1, 0, 50);
        face.whole();
        paint3dFillQuad(face.rect, face.points, paint, t.data(), {1, 1}, nullptr, 0, face.square, size);
        // Half of the paint's 200 and half of the old 0 make 100.
        EXPECT_EQ(byteOf(t[100], 0), 100);
    }
    matDelete(paint);
}

TEST(Paint3dRaster, AFillDiscMatchesImageMagicksCircle) {
    const uint32_t W = 64;
    const PaintTileSize size{W, W};
    MaterialNode* paint = matNewPlain();
    paint->red = paint->green = paint->blue = 255, paint->alpha = 100;
    PaintStates s(1, 0, 0);
    SquareFace face;
    // The centre is off the texel grid and differs in x and z, so a mirrored or swapped axis would
    // put the disc in another place and fail.
    const float cx = 0.41f, cz = 0.57f, r = 0.23f;
    face.brush(cx, cz, r);
    std::vector<uint32_t> tile(W * W, 0);
    paint3dFillQuad(face.rect, face.points, paint, tile.data(), {1, 1}, nullptr, 0, face.square, size);
    matDelete(paint);
    // Column c lies at x = (W - c) / W, image row y at z = (W - y) / W.
    const double icx = W - cx * W, icy = W - cz * W, ir = r * W;
    char cmd[256];
    char dir[] = "/tmp/vlx-disc-XXXXXX";
    const std::string out = std::string(testMkdtemp(dir)) + "/disc.gray";
    // ImageMagick's circle takes the centre and a point on the rim, hence icx + ir. The gray
    // output is raw, one byte a pixel without a header, so the file must be exactly 64 * 64 bytes.
    std::snprintf(cmd, sizeof cmd, "convert -size %ux%u xc:black -fill white -stroke none -draw \"circle %.3f,%.3f %.3f,%.3f\" -depth 8 gray:%s",
                  W, W, icx, icy, icx + ir, icy, out.c_str());
    ASSERT_EQ(std::system(cmd), 0);
    const std::string im = readAll(out);
    ASSERT_EQ(im.size(), size_t(W) * W);
    int compared = 0;
    for (uint32_t y = 0; y < W; ++y)
        for (uint32_t c = 0; c < W; ++c) {
            const double d = std::hypot(c - icx, y - icy);
            // Two rasterisers may round the edge differently, so a band of one texel on either
            // side of the rim is not compared.
            if (std::fabs(d - ir) <= 1.0) continue;  // the rim
            ++compared;
            const bool ours = byteOf(tile[size_t(y) * W + c], 0) == 255;
            const bool theirs = uint8_t(im[size_t(y) * W + c]) > 127;
            ASSERT_EQ(ours, theirs) << "column " << c << " row " << y;
        }
    // The band takes about 185 of the 4096 texels, so some 3900 should remain; the bound keeps the
    // test from passing with next to nothing compared.
    EXPECT_GT(compared, 3000);
}

TEST(Paint3dRaster, TrianglesBumpsAndNewTiles) {
    const PaintTileSize size{32, 32};
    int32_t lc = 0, rc = 0;
    // At row 32 of 32 the range has shrunk to a point. Both ends are column 16, the middle, where
    // the triangle's tip lies.
    paint3dTriRowRange(32, &lc, &rc, size);
    EXPECT_EQ(lc, 16);
    EXPECT_EQ(rc, 16);
    // A brush covering the whole triangle fills the whole tile.
    MaterialNode* paint = matNewPlain();
    paint->red = 9, paint->alpha = 100;
    PaintStates s(1, 0, 0);
    // The third corner, at x = 0.5 and z = 1, is the tip. The fourth slot only fills the array, as
    // the call below passes a count of 3.
    const float tri[4][3] = {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}, {}};
    const int16_t order[3] = {0, 1, 2};
    float square[4][3], rect[4][3];
    const float hit[3] = {0.5f, 0, 0.5f};
    paint3dBrushSquare(hit, 5, square);
    ASSERT_TRUE(paint3dFootprintRect(tri, 3, square, rect));
    std::vector<uint32_t> tile(32 * 32, 0);
    paint3dFillTri(rect, tri, paint, tile.data(), 0, nullptr, 0, order, square, size);
    // Texels outside the triangle count too: a brush that covers the triangle leaves no unpainted
    // texel beside it, even though only red is checked.
    for (size_t i = 0; i < tile.size(); ++i) ASSERT_EQ(byteOf(tile[i], 0), 9) << i;
    // Bumps: the cube clears all four bytes; the sphere and the cone dig,
    // leave alpha 0 and never raise a byte.
    SquareFace face;
    face.brush(0.5f, 0.5f, 0.3f);
    PolyFace* pf = faceNewEmpty(4);
    pf->flags = 4;
    MaterialNode* m = matNewPlain();
    for (uint16_t shape : {1, 16, 2, 4}) {
        SCOPED_TRACE(shape);
        PaintStates bump(1, 0, 0, shape);
        // Every byte starts at 200, high enough to show digging and still below 255, so a raised
        // byte would show as well.
        std::vector<uint32_t> t(32 * 32, 0xC8C8C8C8u);
        // The material only borrows the vector's memory for the length of the loop body.
        m->tilePixels = t.data();
        PaintFaceGroup g{};
        std::memcpy(g.rect, face.rect, sizeof g.rect);
        std::memcpy(g.points, face.points, sizeof g.points);
        std::memcpy(g.square, face.square, sizeof g.square);
        paint3dBumpBrush(&g, m, nullptr, {1, 1}, order, size, pf);
        // Row 32 - 16 and column 16 are the middle of the tile, right under the brush, where the
        // dent is deepest.
        const uint32_t centre = t[size_t(32 - 16) * 32 + 16];
        if (shape == 1 || shape == 16) {
            EXPECT_EQ(centre, 0u);
        } else {
            EXPECT_EQ(byteOf(centre, 3), 0);
            EXPECT_LT(byteOf(centre, 0), 40);
        }
        int changed = 0;
        for (uint32_t v : t) {
            changed += v != 0xC8C8C8C8u;
            for (int k = 0; k < 3; ++k) ASSERT_LE(byteOf(v, k), 0xC8);
        }
        // The radius 0.3 is 9.6 texels, so a round dent covers about 290 of the 1024 texels. The
        // two bounds require a real dent that does not spread over the whole tile.
        EXPECT_GT(changed, 100);
        EXPECT_LT(changed, 32 * 32);
    }
    // The vector the pointer refers to is already gone, so it is cleared before the material is
    // used again and deleted.
    m->tilePixels = nullptr;
    faceFree(&pf);
    // A new tile of a material without a texture: its colour, alpha 254 at
    // opacity 100; a bump tile without a bump map: every byte 255.
    m->red = 10, m->green = 20, m->blue = 30, m->alpha = 100;
    std::vector<uint32_t> t(32 * 32, 0);
    const int32_t offset[2] = {0, 0};
    paint3dSampleTexture(t.data(), size, m, offset, 32, 32);
    EXPECT_EQ(byteOf(t[5], 0), 10);
    EXPECT_EQ(byteOf(t[5], 3), 254);
    paint3dSampleBump(t.data(), size, m, offset, 32, 32);
    EXPECT_EQ(t[7], 0xFFFFFFFFu);
    matDelete(m);
    matDelete(paint);
}

}  // namespace

namespace {

// ---- paint steps ----------------------------------------------------------------

// A cube in the scene with a paint attribute named base, its adjacency
// record, and the brush on the top face's centre: the square holds the
// whole top, the sphere reaches the four side planes too, not the bottom's.
// The editor's colour is (r, 30, 60), fully opaque. -1 on failure.
int32_t seededCube(Polyhedron** out, const char* base, uint16_t red) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    sceneAttachObject(p);
    *out = p;
    if (paint3dAttrAttach(p) < 0) return -1;
    PaintAttribute* a = paint3dFindAttr(p);
    std::strcpy(a->baseName, base);
    AdjacencyRecord* adj = nullptr;
    // The same order as in the flood-fill test: the record has to hang under the attribute before
    // it can be built, and the seed is then looked up in it.
    if (topoAttach(a, &adj) < 0 || topoBuild(adj, p, 0, 0) < 0) return -1;
    float centre[3];
    const int32_t top = topFace(p, centre);
    for (AdjRef* r = adj->faces; r; r = r->next)
        if (static_cast<AdjFace*>(r->item)->sourceIndex == top) a->seedFace = r->item;
    std::memcpy(a->hit, centre, sizeof centre);
    // The side planes lie 1 away from the top's centre and the bottom 2, so a radius of 1.2
    // reaches five faces in all.
    a->brushRadius = 1.2f;
    (void)svSet(kStateMatRed, red);
    (void)svSet(kStateMatGreen, 30);
    (void)svSet(kStateMatBlue, 60);
    (void)svSet(kStateMatAlpha, 100);
    return top;
}

TEST_F(Paint3d, PaintStepsGiveFacesTilesAndReuseThem) {
    Polyhedron* p = nullptr;
    const int32_t top = seededCube(&p, "box", 240);
    ASSERT_GE(top, 0);
    PaintAttribute* a = paint3dFindAttr(p);
    PaintStates s(1, 0, 0);
    (void)svSet(kStatePaintFlush, 2);
    // The target stays set through both strokes and is cleared at the end, so that no later test
    // paints through a pointer to this cube.
    paint3dSetStrokeTarget(p, nullptr);
    for (int stroke = 0; stroke < 2; ++stroke) {
        SCOPED_TRACE(stroke);
        ASSERT_EQ(paint3dBuildTilesOnRender(nullptr, p), 0);
        ASSERT_EQ(paint3dBuildTilesOnRender(nullptr, p), 0);  // the same stroke, the buffer in memory
        // Ending the stroke writes the tiles out and lets go of the texels in memory. That is why
        // the loaded flag and tilePixels are checked as cleared below and the result is read from
        // the file.
        paint3dEndStroke();
        // One tile for the top and one for each of the four sides. After the second stroke the
        // count is still 5, because faces that have a tile keep it.
        EXPECT_EQ(a->nextTile, 5) << "the tiles are reused";
        EXPECT_EQ(a->paintInit, 1);
        const PolyFace* f = p->faces[top];
        EXPECT_TRUE(f->flags & kFaceTile);
        EXPECT_FALSE(f->flags & kFaceTileLoaded);
        MaterialNode* m = static_cast<MaterialNode*>(p->materials.entries[f->material].material);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(atomGetString(m->texFile), tile("box", 0).c_str()) << "the seed face comes first";
        EXPECT_EQ(m->texFlags, kMapInUse);
        EXPECT_EQ(m->tilePixels, nullptr);
        PaintTileSize size{};
        uint32_t* px = paint3dReadTileFile(tile("box", 0).c_str(), &size, nullptr);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(size.width, 128u);  // an edge of 2.0
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i) {
            ASSERT_EQ(byteOf(px[i], 0), 240) << i;
            ASSERT_EQ(byteOf(px[i], 3), 255) << i;
        }
        memFree(px);
        // The face's corners use the paint UV block.
        for (int16_t c = 0; c < f->count; ++c) EXPECT_GE(f->corners[c].uv, a->paintUv - 5);
        int tiled = 0;
        for (int32_t i = 0; i < p->faceCount; ++i) tiled += (p->faces[i]->flags & kFaceTile) != 0;
        EXPECT_EQ(tiled, 5);
    }
    paint3dSetStrokeTarget(nullptr, nullptr);
}

// One stroke of the fill brush in the editor's red through the undo hooks.
void undoableStroke(Polyhedron* p, uint16_t red) {
    (void)svSet(kStateMatRed, red);
    // The push must come before the painting, since it records the state the undo goes back to.
    paint3dStrokeUndoPush(p);
    ASSERT_EQ(paint3dBuildTilesOnRender(nullptr, p), 0);
    paint3dEndStroke();
}

uint8_t tileRed(const std::string& path) {
    PaintTileSize size{};
    // A tile that cannot be read gives 0, which the tests can tell from paint because they only
    // use the reds 240 and 20.
    uint32_t* px = paint3dReadTileFile(path.c_str(), &size, nullptr);
    if (!px) return 0;
    // Half the texel count is the start of the middle row: index 8192 in a 128 by 128 tile, row 64
    // and column 0.
    const uint8_t r = byteOf(px[size_t(size.width) * size.height / 2], 0);
    memFree(px);
    return r;
}

TEST_F(Paint3d, StrokeUndoThenObjectUndoGiveTheObjectBeforePainting) {
    Polyhedron* p = nullptr;
    const int32_t top = seededCube(&p, "box", 240);
    ASSERT_GE(top, 0);
    selSetCurrobj(p, 3, 0);
    PaintAttribute* a = paint3dFindAttr(p);
    PaintStates s(1, 0, 0);
    (void)svSet(kStatePaint3d, 2);
    (void)svSet(kStatePaintFlush, 2);
    // Material count, material index and flags are kept from before the first stroke; the undo has
    // to bring back exactly these.
    const int16_t materialsBefore = p->materials.count;
    const uint16_t topMaterial = p->faces[top]->material;
    const uint8_t topFlags = p->faces[top]->flags;
    // The whole-object record is pushed before any stroke, so it lies at the bottom of the stack
    // and is reached last.
    ASSERT_EQ(paint3dObjectUndoPush(p), 0);
    paint3dUndoBegin(p);
    ASSERT_NE(paint3dCurrentWork(), nullptr);
    paint3dSetStrokeTarget(p, nullptr);

    // The undo of a first stroke takes the faces' tile materials away and
    // frees the tile numbers; the next stroke reuses them.
    undoableStroke(p, 240);
    ASSERT_EQ(a->nextTile, 5);
    // Each of the five painted faces gets a material of its own, added behind the ones already
    // there.
    ASSERT_EQ(p->materials.count, materialsBefore + 5);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(a->nextTile, 0);
    EXPECT_EQ(p->materials.count, materialsBefore);
    EXPECT_EQ(p->faces[top]->material, topMaterial);
    EXPECT_EQ(p->faces[top]->flags, topFlags);
    EXPECT_FALSE(fileExists(tile("box", 0)));
    undoableStroke(p, 240);
    EXPECT_EQ(a->nextTile, 5) << "the numbers are used again";
    EXPECT_TRUE(fileExists(tile("box", 4)));

    // A second stroke on the same tiles: its undo gives back the first
    // one's colour and keeps the tiles.
    undoableStroke(p, 20);
    ASSERT_EQ(tileRed(tile("box", 0)), 20);
    ASSERT_EQ(undoStep(1), 1);
    // This stroke created no tiles, so its undo restores their content and neither removes files
    // nor lowers the count.
    EXPECT_EQ(tileRed(tile("box", 0)), 240);
    EXPECT_EQ(a->nextTile, 5);
    EXPECT_TRUE(p->faces[top]->flags & kFaceTile);

    // Then the whole-object record: the object as it was.
    ASSERT_EQ(undoStep(1), 1);
    // Two strokes were made since the first undo, but only the later one had a step of its own:
    // the step after it went straight to the whole-object record.
    auto* back = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, p) << "the saved copy replaces the painted object";
    EXPECT_EQ(back->materials.count, materialsBefore);
    for (int32_t i = 0; i < back->faceCount; ++i) EXPECT_FALSE(back->faces[i]->flags & kFaceTile) << i;
    ASSERT_NE(paint3dFindAttr(back), nullptr);
    // The copy was taken before the first stroke, so its attribute has no tiles to its name.
    EXPECT_EQ(paint3dFindAttr(back)->nextTile, 0);
    paint3dSetStrokeTarget(nullptr, nullptr);
    undoClearAll();
}

TEST_F(Paint3d, GroupsClearTheStackAndAProjectionDiscardsThePainting) {
    // An object in a group: the undo stack is cleared, nothing pushed.
    void* group = nullptr;
    ASSERT_GE(groupCreate(&group), 0);
    sceneAttachObject(group);
    Polyhedron* inGroup = paintedCube(1);
    ASSERT_GE(nodeAttachChild(group, inGroup), 0);
    // With 0 tiles this cube owns no files, though its base name is the same "cube" as the
    // others'.
    Polyhedron* alone = paintedCube(0);
    sceneAttachObject(alone);
    ASSERT_EQ(paint3dObjectUndoPush(alone), 0);
    ASSERT_EQ(undoRecordCount(), 1);
    // The push reports success although it records nothing; the sign is the count, which falls
    // from 1 to 0 because the earlier record is dropped as well.
    ASSERT_EQ(paint3dObjectUndoPush(inGroup), 0);
    EXPECT_EQ(undoRecordCount(), 0);

    // New texture coordinates: one fresh material, the tiles deleted.
    PaintAttribute* a = nullptr;
    Polyhedron* p = paintedCube(3, &a);
    sceneAttachObject(p);
    (void)svSet(kStateMatRed, 10);
    // The tiles were painted for the old texture coordinates and do not fit new ones, so the
    // painting is thrown away with them.
    uvprojApplyDefault(p);
    EXPECT_EQ(a->paintInit, 0);
    EXPECT_EQ(a->nextTile, 0);
    for (int n = 0; n < 3; ++n) EXPECT_FALSE(fileExists(tile("cube", n))) << n;
    ASSERT_EQ(p->materials.count, 1);
    // Either no name at all or an empty one counts as having no texture.
    EXPECT_FALSE(atomGetString(material0(p)->texFile) && *atomGetString(material0(p)->texFile));
    // A projection of an unpainted object leaves its material.
    Polyhedron* plain = paintedCube(1, &a);
    // The cleared mark makes this cube count as unpainted although it still has a tile and a
    // textured material, so the projection keeps both.
    a->paintInit = 0;
    uvprojApplyDefault(plain);
    EXPECT_EQ(a->nextTile, 1);
    EXPECT_TRUE(fileExists(tile("cube", 0)));
    (void)nodeDeleteTree(plain);
    undoClearAll();
}

}  // namespace

namespace {

TEST_F(Paint3d, TheStartRefusesTexturedAndChangedObjects) {
    const std::string image = work + "/wood.tga";
    // The content is no image at all, so the refusal has to rest on the material naming a file
    // that is no tile, not on what the file holds.
    writeAll(image, "not read");
    struct Case {
        const char* what;
        std::string texture;
        int16_t procedural;
        int32_t attrFaces;
        const char* refusal;
    } cases[] = {
        {"plain", "", 0, 0, nullptr},
        {"all tiles", "tile", 0, 6, nullptr},
        {"an image file", image, 0, 0, "Please remove textures from the object to use 3dpaint"},
        {"procedural", "", 2, 0, "Please remove procedural textures from the object to use 3dpaint"},
        {"faces changed", "tile", 0, 8, "Object geometry changed , cannot be painted again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = paintedCube(1);
        PaintAttribute* a = paint3dFindAttr(p);
        // The cube has 6 faces: a record of 6 is accepted, while 8 on a tiled cube means the
        // geometry changed since it was painted. The untextured cube passes with 0.
        a->faceCount = c.attrFaces;
        MaterialNode* m = material0(p);
        atomRelease(m->texFile);
        m->texFile = 0;
        m->texFlags = 0;
        if (!c.texture.empty()) {
            m->texFlags = kMapInUse;
            // The word "tile" in the table stands for the cube's tile 0, whose path is not known
            // until the working folder exists; other entries are used as they are.
            m->texFile = atomIntern(c.texture == "tile" ? tile("cube", 0).c_str() : c.texture.c_str());
        }
        m->procKind = c.procedural;
        const char* got = paint3dRefusal(p);
        if (c.refusal)
            EXPECT_STREQ(got, c.refusal);
        else
            EXPECT_EQ(got, nullptr) << got;
        (void)nodeDeleteTree(p);
    }
    // A face with the textured flag on an object never painted.
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    // The face flag alone, without any texture in the materials, is enough for a refusal when
    // there is no paint attribute to account for it.
    p->faces[3]->flags |= kFaceTile;
    EXPECT_STREQ(paint3dRefusal(p), "Please remove textures from the object to use 3dpaint");
    sceneAttachObject(p);
    selSetCurrobj(p, 3, 0);
    // 0 means that painting did not start; a session that does start returns 1, as in the
    // face-splitting test.
    EXPECT_EQ(paint3dBeginSession(), 0);
    EXPECT_EQ(paint3dFindAttr(p), nullptr) << "a refused object is left as it was";
}

TEST_F(Paint3d, TheBumpToolKeepsPaintingTheSameObject) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    sceneAttachObject(p);
    selSetCurrobj(p, 3, 0);
    (void)svSet(kStatePaint3dSession, 1);
    (void)svSet(kStatePaint3d, 2);
    ASSERT_EQ(paint3dToolEvent(nullptr, kToolActivate), 1);
    EXPECT_EQ(svGet(kStatePaint3dSession), 2);
    EXPECT_EQ(paint3dHeldObject(), p);
    // The cube came without an attribute: activating the tool attached it and built the adjacency
    // record under it.
    PaintAttribute* a = paint3dFindAttr(p);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(nodeFindChild(a, kClassAdjacency), nullptr);
    EXPECT_NE(paint3dCurrentWork(), nullptr);
    EXPECT_TRUE(svGet(kStateGroups2) & 0x40) << "the paint-type panel";
    // The switch to the bump tool: the paint tool goes, the bump tool comes.
    (void)svSet(kStatePaint3d, 4);
    // The tool state already names the bump tool when the paint tool is deactivated, and the
    // object is held across the change instead of being given up.
    EXPECT_EQ(paint3dToolEvent(nullptr, kToolDeactivate), 1);
    EXPECT_EQ(paint3dHeldObject(), p);
    ASSERT_EQ(paint3dToolEvent(nullptr, kToolActivate), 1);
    EXPECT_EQ(paint3dHeldObject(), p);
    EXPECT_FALSE(svGet(kStateGroups2) & 0x40);
    EXPECT_TRUE(svGet(kStateGroups2) & 0x80) << "the bump-type panel";
    // A deactivation with bit 1 of state 593 ends painting.
    ASSERT_EQ(paint3dToolEvent(nullptr, kToolDeactivate), 1);
    EXPECT_EQ(paint3dHeldObject(), nullptr);
    EXPECT_EQ(svGet(kStatePaint3dSession), 1);
    EXPECT_EQ(paint3dCurrentWork(), nullptr);
    // 6 is the paint tool's 2 and the bump tool's 4 together, so neither tool is left switched on.
    EXPECT_EQ(svGet(kStatePaint3d) & 6, 0);
    undoClearAll();
}

}  // namespace

namespace {

// A polyhedron of one face per loop list (outline, then holes), each
// corner with its own texture vertex and colour.
Polyhedron* meshOf(const std::vector<std::array<float, 3>>& pts,
                   const std::vector<std::vector<std::vector<uint32_t>>>& faces) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    // The arrays are allocated from the program's own memory functions because the polyhedron
    // takes them over.
    p->vertexCount = uint32_t(pts.size());
    p->vertices = static_cast<float*>(memAlloc(pts.size() * 3 * sizeof(float)));
    for (size_t i = 0; i < pts.size(); ++i) std::memcpy(p->vertices + 3 * i, pts[i].data(), 12);
    p->faceCount = int32_t(faces.size());
    // The slots start as null and are filled one by one below.
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    auto fill = [](FaceCorner* c, const std::vector<uint32_t>& loop) {
        for (size_t k = 0; k < loop.size(); ++k) {
            c[k].vertex = loop[k];
            // No texture vertices are allocated: the uv index is only a label derived from the
            // vertex, like the red value. After the split each corner can be traced back, and 23 *
            // 10 still fits in a byte.
            c[k].uv = loop[k] + 100;
            c[k].red = uint8_t(loop[k] * 10), c[k].alpha = 255;
        }
    };
    for (size_t i = 0; i < faces.size(); ++i) {
        PolyFace* f = faceNewEmpty(int16_t(faces[i][0].size()));
        fill(f->corners, faces[i][0]);
        for (size_t h = 1; h < faces[i].size(); ++h) {
            PolyHole* hole = holeNewEmpty(int16_t(faces[i][h].size()));
            fill(hole->corners, faces[i][h]);
            EXPECT_EQ(faceAddHole(f, hole), 0);
        }
        // The normal corners are picked from the corner positions, so the loops have to be filled
        // in first.
        faceChooseNormalCorners(p->vertices, f);
        f->flags = kFaceTwoSided;
        f->material = 0;
        p->faces[i] = f;
    }
    (void)polyhInitMaterialsTree(p);
    polyhBuildEdges(p);
    return p;
}

// Twice the area of a triangle of the polyhedron's vertices.
double area2(const Polyhedron* p, const PolyFace* f) {
    // Half the cross product's length is the area, so the full length is twice it; a right
    // triangle with legs of 1 gives 1.
    const float* a = p->vertices + 3 * f->corners[0].vertex;
    const float* b = p->vertices + 3 * f->corners[1].vertex;
    const float* c = p->vertices + 3 * f->corners[2].vertex;
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Painting starts on a new object: a planar triangle and quad stay as
// they are; a pentagon, a quad bent out of its plane and a square with a
// hole become triangles that cover the same area and keep their face's
// flags, material and corner data.
TEST_F(Paint3d, PaintingSplitsFacesOtherThanPlanarTrianglesAndQuads) {
    const std::vector<std::array<float, 3>> pts = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},                        // 0-3 planar quad
        {2, 0, 0}, {3, 0, 0}, {2.5f, 1, 0},                                // 4-6 triangle
        {4, 0, 0}, {5, 0, 0}, {5.5f, 1, 0}, {4.5f, 2, 0}, {3.5f, 1, 0},   // 7-11 pentagon
        {6, 0, 0}, {7, 0, 0}, {7, 1, 0.2f}, {6, 1, 0},                     // 12-15 bent quad
        {8, 0, 0}, {12, 0, 0}, {12, 4, 0}, {8, 4, 0},                      // 16-19 square
        {9, 1, 0}, {9, 3, 0}, {11, 3, 0}, {11, 1, 0}};                     // 20-23 its hole
    Polyhedron* p = meshOf(pts, {{{0, 1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9, 10, 11}}, {{12, 13, 14, 15}},
                                 {{16, 17, 18, 19}, {20, 21, 22, 23}}});
    ASSERT_NE(p, nullptr);
    sceneAttachObject(p);
    selSetCurrobj(p, 3, 0);
    // The two pointers are kept to show later that these faces are the same nodes in the same
    // slots, not equal copies.
    PolyFace* quad = p->faces[0];
    PolyFace* tri = p->faces[1];
    EXPECT_TRUE(paint3dFacePlanar(p, quad));
    // Corner 14 is raised by 0.2, which takes the quad out of the plane of its other three
    // corners.
    EXPECT_FALSE(paint3dFacePlanar(p, p->faces[3]));
    (void)svSet(kStatePaint3d, 2);
    ASSERT_EQ(paint3dBeginSession(), 1);
    // 1 + 1 + 3 + 2 + (4 - 2 + 4 + 2).
    ASSERT_EQ(p->faceCount, 15);
    EXPECT_EQ(p->faces[0], quad);
    EXPECT_EQ(p->faces[1], tri);
    // Split faces are replaced in place, so the runs follow on from each other: 2 to 4, 5 and 6,
    // then 7 to 14. The square's area is 16 less 4 for the hole. The bent quad has -1 because its
    // area depends on the diagonal: about 2.0396 doubled one way and 2.0392 the other, further
    // apart than the tolerance.
    const struct {
        int first, count;
        double area2;  // of the face split
        uint32_t lowest, highest;  // its vertices
    } kSplit[] = {{2, 3, 2 * 2.5, 7, 11}, {5, 2, -1, 12, 15}, {7, 8, 2 * 12.0, 16, 23}};
    for (const auto& k : kSplit) {
        SCOPED_TRACE(k.first);
        double sum = 0;
        for (int i = k.first; i < k.first + k.count; ++i) {
            const PolyFace* f = p->faces[i];
            ASSERT_EQ(f->count, 3);
            EXPECT_EQ(f->holeCount, 0);
            EXPECT_EQ(f->flags, kFaceTwoSided);
            EXPECT_EQ(f->material, 0);
            // A triangle has only the corners 0, 1 and 2 to choose from, and three different ones
            // add up to 3.
            EXPECT_EQ(f->normalCorners[0] + f->normalCorners[1] + f->normalCorners[2], 3);
            for (int c = 0; c < 3; ++c) {
                const FaceCorner& fc = f->corners[c];
                // The range of the face's own vertices shows that no triangle reaches into a
                // neighbouring face and that the square's triangles use only its outline and its
                // hole.
                EXPECT_GE(fc.vertex, k.lowest);
                EXPECT_LE(fc.vertex, k.highest);
                EXPECT_EQ(fc.uv, fc.vertex + 100);
                EXPECT_EQ(fc.red, uint8_t(fc.vertex * 10));
            }
            sum += area2(p, f);
        }
        if (k.area2 > 0) {
            EXPECT_NEAR(sum, k.area2, 1e-4);
        }
    }
    // The split changed the faces, so adjacency worked out for the old ones must not pass as
    // valid.
    EXPECT_FALSE(p->head.flags & kNodeAdjacencyValid);
    // The held object is let go before the undo records are cleared, so nothing of this session
    // carries over into another test.
    paint3dReleaseObject();
    undoClearAll();
}

}  // namespace
