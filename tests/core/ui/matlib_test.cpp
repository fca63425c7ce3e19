// The material library: entries, their order and the ".mlb" file in both
// forms, with hand-made files for the entries a reader must drop.
#include "core/ui/matlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/ui/mainwin.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/testtemp.h"

namespace {

// Exercises the material library through direct calls, through files written and read back, and
// through state variables whose setting runs a command, such as 244 for add and remove or 248 for
// load, save and new. Every test starts with reset states, a new atom table and an empty library
// in a temporary folder. The library, the states and the preview renderer are global, so a test
// that changes the renderer has to put it back. Previews are made only while a renderer is set,
// which is why other tests can expect entries without a thumbnail.
class MatLib : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        stateResetHandlers();
        char t[] = "/tmp/vlxmatlibXXXXXX";
        dir_ = testMkdtemp(t);
        // State 250 names the library file to open. A missing file is no error: matLibOpen returns
        // 0 and clears the name.
        svSet(250, atomIntern((dir_ + "/none.mlb").c_str()));
        ASSERT_EQ(matLibOpen(), 0);  // no file: an empty library
        EXPECT_EQ(svGet(250), 0);
    }
    // Drops the entries while the atoms of their names still exist, as the next SetUp frees the
    // atom table.
    void TearDown() override { matLibReleaseAll(); }

    static ThumbImage* pattern(int32_t w, int32_t h, uint32_t seed) {
        ThumbImage* img = imgCreate(w, h);
        // The same size and seed give the same picture, so a test can rebuild what it expects. The
        // unsigned sum wraps: pixel 0 is 2654435761 for seed 1 and 1013904226 for seed 2.
        for (int32_t i = 0; i < w * h; ++i) img->pixels[i] = seed * 2654435761u + i * 40503u;
        return img;
    }
    static MaterialNode* material() {
        MaterialNode* m = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(matCreate(nullptr, &m), 0);
        return m;
    }
    std::string dir_;
};

TEST_F(MatLib, InsertKeepsOrderAndNotifies) {
    std::vector<int32_t> told;
    matLibSetNotify([](void* c, int32_t i) { static_cast<std::vector<int32_t>*>(c)->push_back(i); },
                    &told);
    EXPECT_EQ(matLibInsert(-1, material(), nullptr, atomIntern("B"), 0), 0);
    EXPECT_EQ(matLibInsert(0, material(), nullptr, atomIntern("A"), 0), 0);
    // An index past the end appends: with two entries, 5 gives place 2.
    EXPECT_EQ(matLibInsert(5, material(), nullptr, 0, 0), 2);
    // Appending reports the new index, while inserting in front of B moves an entry and reports -1
    // for the whole list, as clearing does below.
    EXPECT_EQ(told, (std::vector<int32_t>{0, -1, 2}));
    EXPECT_STREQ(atomGetString(matLibGetName(0)), "A");
    EXPECT_STREQ(atomGetString(matLibGetName(1)), "B");
    EXPECT_STREQ(atomGetString(matLibGetName(2)), "Untitled");
    EXPECT_EQ(svGet(249), 3);
    // An index outside the list, on either side, gives 0 rather than an atom.
    EXPECT_EQ(matLibGetName(3), 0);
    EXPECT_EQ(matLibGetName(-1), 0);
    // A thumbnail of another size is not kept.
    EXPECT_EQ(matLibInsert(-1, material(), pattern(8, 8, 1), atomIntern("C"), 0), 3);
    EXPECT_EQ(matLibGetThumb(3), nullptr);
    matLibClearAll();
    EXPECT_EQ(matLibCount(), 0);
    EXPECT_EQ(told.back(), -1);
}

// A preview renderer that fills every row and counts its calls.
int gRenders = 0;
// Starts at row -1, so the writer is also given a row before the picture: a height of 56 makes 57
// calls. Each row is width times 4 bytes, all 255.
int32_t countingPreview(MatLibRowWriter write, uintptr_t target, uint32_t, int32_t width,
                        int32_t height, MaterialNode*) {
    ++gRenders;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4, 255);
    for (int32_t y = -1; y < height; ++y) (void)write(target, row.data(), y, width);
    return 1;
}

TEST_F(MatLib, PreviewsRenderAtInsertOrWhenFirstShown) {
    matLibSetPreviewRenderer(countingPreview);
    // The counter is global, so it is set back before anything is counted.
    gRenders = 0;
    // Without a picture the preview is made at once.
    ASSERT_EQ(matLibInsert(-1, material(), nullptr, atomIntern("Plain"), 0), 0);
    EXPECT_EQ(gRenders, 1);
    EXPECT_NE(matLibEntryAt(0)->thumbnail, nullptr);
    // A picture of another size is dropped and rendered when first asked for.
    ASSERT_EQ(matLibInsert(-1, material(), pattern(8, 8, 1), atomIntern("Small"), 0), 1);
    EXPECT_EQ(gRenders, 1);
    // matLibEntryAt only looks at the entry, while matLibGetThumb renders a missing picture. The
    // order of these two checks matters.
    EXPECT_EQ(matLibEntryAt(1)->thumbnail, nullptr);
    const ThumbImage* shown = matLibGetThumb(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(gRenders, 2);
    EXPECT_EQ(shown->width, kThumbSize);
    EXPECT_EQ(shown->height, kThumbSize);
    // The second request returns the same picture and the counter stays at 2, so the rendered
    // preview is kept in the entry.
    EXPECT_EQ(matLibGetThumb(1), shown);
    EXPECT_EQ(gRenders, 2);
    // With the renderer left in place, later tests would find thumbnails where they expect none.
    matLibSetPreviewRenderer(nullptr);
}

TEST_F(MatLib, FilesRoundTripInBothForms) {
    for (uint16_t form : {kChunkFormBinary, kChunkFormText}) {
        SCOPED_TRACE(form);
        matLibClearAll();
        const char* names[] = {"Gold", "Rough stone", "Glass 2"};
        // The middle entry has no picture, so the file must keep the entries apart when one lacks
        // a part. The flags run from 0x8001 to 0x8003 and so use the top bit of the 16.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(matLibInsert(-1, material(), i == 1 ? nullptr : pattern(56, 56, i + 1),
                                   atomIntern(names[i]), static_cast<uint16_t>(0x8001 + i)),
                      i);
        std::string path = dir_ + "/lib" + std::to_string(form) + ".mlb";
        ASSERT_EQ(matLibWriteFile(path.c_str(), form), 0);
        matLibClearAll();
        ASSERT_EQ(matLibReadFile(path.c_str()), 0);
        ASSERT_EQ(matLibCount(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const MatLibEntry* e = matLibEntryAt(i);
            EXPECT_STREQ(atomGetString(e->name), names[i]);
            EXPECT_EQ(e->flags, 0x8001 + i);
            EXPECT_NE(e->material, nullptr);
            if (i == 1) {
                EXPECT_EQ(e->thumbnail, nullptr);
                continue;
            }
            ASSERT_NE(e->thumbnail, nullptr);
            // Builds the expected picture anew from its seed, as the library was cleared before
            // reading. It belongs to the test, which frees it.
            ThumbImage* want = pattern(56, 56, i + 1);
            EXPECT_EQ(memcmp(want->pixels, e->thumbnail->pixels, 56 * 56 * 4), 0);
            imgFree(want);
        }
        // State 246 holds the name of the selected entry, which is the first one after reading.
        EXPECT_STREQ(atomGetString(svGet(246)), "Gold");
        // Opening a named library reads it.
        matLibReleaseAll();
        // The same route as in SetUp, but this file exists, so the name stays in state 250.
        svSet(250, atomIntern(path.c_str()));
        ASSERT_EQ(matLibOpen(), 0);
        EXPECT_EQ(matLibCount(), 3);
        EXPECT_STREQ(atomGetString(svGet(250)), path.c_str());
    }
}

TEST_F(MatLib, EntriesAReaderDrops) {
    // Hand-made: an entry without a name, a picture of a foreign size, and
    // a picture whose size claims more than the file holds.
    std::string path = dir_ + "/odd.mlb";
    ChunkFile f;
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormBinary), 0);
    MatLibEntry unnamed{nullptr, nullptr, 0, 0};
    ASSERT_EQ(matLibEntrySerialize(&unnamed, &f), 0);
    MatLibEntry small{nullptr, pattern(8, 8, 3), atomIntern("Small"), 0};
    ASSERT_EQ(matLibEntrySerialize(&small, &f), 0);
    MatLibEntry huge{nullptr, nullptr, atomIntern("Huge"), 7};
    ASSERT_EQ(matLibEntrySerialize(&huge, &f), 0);
    // Written right behind the entry "Huge", so that a reader takes this picture as part of it.
    f.tag = chunkTag("CImg");
    f.major = 0;
    f.minor = 1;
    f.size = 4;
    ASSERT_EQ(chunkWriteHeader(&f), 0);
    // Claims 4000 by 4000 pixels, or 64,000,000 bytes at 4 each, with no pixel data behind it.
    uint32_t size[2] = {4000, 4000};
    ASSERT_GE(strmWrite32(f.stream, size, 2), 0);
    ASSERT_EQ(chunkEnd(&f), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    // These entries are locals that were never put into the library, so the test releases what
    // they hold.
    imgFree(small.thumbnail);
    atomRelease(small.name);
    atomRelease(huge.name);

    ASSERT_EQ(matLibReadFile(path.c_str()), 0);
    // Three entries were written and the one without a name is left out. The two with unusable
    // pictures lose only the picture.
    ASSERT_EQ(matLibCount(), 2);
    EXPECT_STREQ(atomGetString(matLibGetName(0)), "Small");
    EXPECT_EQ(matLibGetThumb(0), nullptr);
    EXPECT_STREQ(atomGetString(matLibGetName(1)), "Huge");
    // The flags written before the bad picture survive it.
    EXPECT_EQ(matLibEntryAt(1)->flags, 7);
    EXPECT_EQ(matLibGetThumb(1), nullptr);
    EXPECT_NE(matLibEntryAt(1)->material, nullptr);  // the editor's material
    EXPECT_LT(matLibReadFile((dir_ + "/missing.mlb").c_str()), 0);
}

}  // namespace

namespace {

TEST_F(MatLib, AddRemoveRenameThroughTheStates) {
    // The editor's colour and shader go in with the new entry.
    const uint16_t kEditor[][2] = {{235, 4}, {231, 200}, {232, 30}, {233, 90}};
    for (const auto& sv : kEditor) svSet(sv[0], sv[1]);
    stateSet(244, 1);  // empty library: appended at 0
    EXPECT_EQ(matLibCount(), 1);
    const MaterialNode* added = matLibEntryAt(0)->material;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->shader, 4);
    EXPECT_EQ(added->red, 200);
    EXPECT_EQ(added->green, 30);
    EXPECT_EQ(added->blue, 90);
    EXPECT_EQ(svGet(245), 0);
    stateSet(244, 1);
    stateSet(244, 1);
    // Each added entry becomes the selected one, so three additions end at index 2.
    EXPECT_EQ(svGet(245), 2);
    EXPECT_STREQ(atomGetString(svGet(246)), "Untitled");
    // Renaming to the same name leaks nothing; another name is taken.
    AtomHandle same = atomAddRef(matLibGetName(2));
    int32_t refs = atomRefCount(same);
    stateSet(246, same);
    EXPECT_EQ(atomRefCount(matLibGetName(2)), refs - 1);
    stateSet(246, atomIntern("Third"));
    EXPECT_STREQ(atomGetString(matLibGetName(2)), "Third");
    EXPECT_STREQ(atomGetString(svGet(246)), "Third");
    // Removing the selected last entry moves to the one before.
    stateSet(244, 2);
    EXPECT_EQ(matLibCount(), 2);
    EXPECT_EQ(svGet(245), 1);
    // From the first of two entries, removing keeps the selection at 0, and the second removal
    // empties the library.
    stateSet(245, 0);
    stateSet(244, 2);
    stateSet(244, 2);
    EXPECT_EQ(matLibCount(), 0);
    EXPECT_EQ(svGet(245), 0);
    EXPECT_EQ(svGet(246), 0);
    stateSet(244, 2);  // nothing left to remove
    EXPECT_EQ(matLibCount(), 0);
}

TEST_F(MatLib, LoadAndSaveThroughTheDialogs) {
    appRegisterWindowClasses(GetModuleHandle(nullptr));
    stateSet(244, 1);
    stateSet(246, atomIntern("Saved"));
    std::string path = dir_ + "/dialog.mlb";
    // Queued first, because the dialog runs inside the stateSet call that follows.
    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(248, 2);
    EXPECT_STREQ(atomGetString(svGet(250)), path.c_str());
    stateSet(248, 16384);  // new
    // Both the entries and the file name are gone, so what the load below brings back can come
    // only from the file.
    EXPECT_EQ(matLibCount(), 0);
    EXPECT_EQ(svGet(250), 0);
    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(248, 1);
    ASSERT_EQ(matLibCount(), 1);
    EXPECT_STREQ(atomGetString(matLibGetName(0)), "Saved");
    EXPECT_STREQ(atomGetString(svGet(250)), path.c_str());
}

TEST_F(MatLib, LoadingFindsTheMaterialsTexturesAgain) {
    // One texture named as another system wrote it (backslashes) that is
    // here, one that is nowhere: the first is found, the second is listed
    // once under the library's name.
    appRegisterWindowClasses(GetModuleHandle(nullptr));
    const std::string here = dir_ + "/wood.bmp";
    FILE* f = fopen(here.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("BM", f);
    fclose(f);
    std::string foreign = here;
    // Replaces just the slash in front of "wood.bmp", so the name differs from the real path in
    // that one character.
    foreign[dir_.size()] = '\\';
    MaterialNode* found = material();
    found->texFile = atomIntern(foreign.c_str());
    MaterialNode* lost = material();
    // Uses the bump map where the other material uses the texture, so both file fields are
    // covered.
    lost->bumpFile = atomIntern("C:\\gone\\lost-bump.bmp");
    ASSERT_EQ(matLibInsert(-1, found, nullptr, atomIntern("Wood"), 0), 0);
    ASSERT_EQ(matLibInsert(-1, lost, nullptr, atomIntern("Lost"), 0), 1);
    const std::string path = dir_ + "/textures.mlb";
    ASSERT_EQ(matLibWriteFile(path.c_str(), kChunkFormText), 0);
    matLibClearAll();

    svSet(669, 0);  // no asking for the missing file
    headlessClearMessageBoxes();
    headlessQueueFileDialogAnswer(path.c_str(), 1);
    stateSet(248, 1);
    ASSERT_EQ(matLibCount(), 2);
    EXPECT_STREQ(atomGetString(matLibEntryAt(0)->material->texFile), here.c_str());
    // A name that cannot be found is cleared in the material, while a found one above is rewritten
    // to the path that exists here.
    EXPECT_EQ(matLibEntryAt(1)->material->bumpFile, 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    const std::string& text = headlessMessageBoxAt(0)->text;
    EXPECT_NE(text.find("lost-bump.bmp"), std::string::npos) << text;
    EXPECT_NE(text.find("textures.mlb"), std::string::npos) << text;
    // Loading sets the switch back to 1, so the 0 set above holds for one load only.
    EXPECT_EQ(svGet(669), 1);
    remove(here.c_str());
    remove(path.c_str());
}

}  // namespace
