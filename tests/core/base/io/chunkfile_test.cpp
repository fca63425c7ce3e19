/*
 * Writes chunk files through the chunk layer and checks both the raw bytes on disk and what the
 * reader makes of them. A file is a 32-byte header, then chunks that each carry a tag, version,
 * id, parent id and size, then an END chunk. One ChunkFile holds the state of the open file, so
 * its fields are filled in before a header is written and read after one was read. A save reaches
 * its target only through chunkWriteEndAndClose; chunkClose alone gives it up. The later tests
 * break saves off by early closing, a size limit, planted files and killed processes, and check
 * that the target stays whole.
 */
#include "core/base/io/chunkfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "tests/core/base/io/iotest.h"

namespace {
// With a magic of 9 characters and a version of 5 the parts add up to 9 + 1 + 5 + 1 + 2 + 13 + 1 =
// 32 bytes, the offset at which the first chunk starts in the tests below.
std::string header(const char* magic, const char* version, char form, const char* order = "LH") {
    std::string h = std::string(magic) + "V" + version + form + order + std::string(13, ' ') + "\n";
    return h;
}

int32_t readHeaderFrom(const std::string& bytes, uint16_t* form, uint32_t* flags) {
    std::string path = ioTempPath("hdr.bin");
    ioWriteFile(path, bytes);
    FileStream* s = nullptr;
    // -999 is not among the expected results, so a failed open cannot pass for a header error.
    // form and flags stay as the caller set them.
    if (strmOpen(&s, path.c_str(), "rb") < 0) return -999;
    int32_t rc = objfileReadHeader(s, nullptr, form);
    *flags = s->flags;
    strmClose(s);
    return rc;
}

// Writes one chunk with the given data through the chunk layer.
int32_t writeChunk(ChunkFile* f, const char (&tag)[5], uint32_t id, uint32_t parent,
                   const std::string& data) {
    f->tag = chunkTag(tag);
    f->major = 0;
    f->minor = 4;
    f->id = id;
    f->parentId = parent;
    // The header goes out before the length of the data is known. chunkEnd writes the real size
    // into it afterwards.
    f->size = 0;
    int32_t rc = chunkWriteHeader(f);
    if (rc >= 0 && !data.empty())
        rc = strmWrite(f->stream, data.data(), static_cast<int32_t>(data.size()));
    // After a failed write the chunk is left open and the error returned; the caller still has to
    // close the file.
    if (rc >= 0) rc = chunkEnd(f);
    return rc;
}

// The names in the target's folder that a save wrote beside it.
std::vector<std::string> partFilesBeside(const std::string& target) {
    // The path must contain a slash, which ioTempPath provides. The dot added to the base name
    // keeps files of longer names, such as "keep.scn2", out of the list.
    const size_t slash = target.rfind('/');
    const std::string dir = target.substr(0, slash), base = target.substr(slash + 1) + ".";
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // The base already ends in a dot, so 8 digits and the 5 characters of ".part" make the
            // 13 extra ones. The digits themselves are not checked. A plain "planted.scn.part" is
            // only 4 longer than its base and is not counted.
            const std::string n = e->d_name;
            // "<name>.<8 hex digits>.part"
            if (n.rfind(base, 0) == 0 && n.size() == base.size() + 13 &&
                n.compare(n.size() - 5, 5, ".part") == 0)
                out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

// One whole save of the target: a chunk of `size` bytes of `fill`.
int32_t saveWhole(const std::string& target, char fill, size_t size) {
    // Either way out closes the file: chunkWriteEndAndClose completes the save and puts it in
    // place, while chunkClose after an error abandons it.
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, target.c_str(), kChunkFormBinary);
    if (rc >= 0) rc = writeChunk(&f, "PolH", 16, 0, std::string(size, fill));
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    chunkClose(&f);
    return rc;
}
}  // namespace

// A wrong magic and an unknown form give the same error, while a newer version has its own. The
// "short" case holds 16 of the 32 bytes. The order "HL" is accepted and turns on swapping for the
// stream.
TEST(ChunkHeader, FileHeaderChecks) {
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
        uint16_t form;
        uint32_t flags;
    } kCases[] = {
        {"text header", header("Brenmoor ", "00.01", 'A'), 0, kChunkFormText, 0},
        {"binary swapped", header("Brenmoor ", "00.01", 'B', "HL"), 0, kChunkFormBinary, kStrmSwap},
        {"wrong magic", header("Brenmore ", "00.01", 'A'), errWrongFileType, 0, 0},
        {"newer version", header("Brenmoor ", "00.02", 'A'), errWrongVersion, 0, 0},
        {"unknown form", header("Brenmoor ", "00.01", 'C'), errWrongFileType, 0, 0},
        {"short", std::string("Brenmoor V00.01A"), errEndOfFile, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // 99 is no valid form, so a header read that leaves the form unset is noticed.
        uint16_t form = 99;
        uint32_t flags = 0;
        EXPECT_EQ(readHeaderFrom(c.bytes, &form, &flags), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(form, c.form);
            EXPECT_EQ(flags, c.flags);
        }
    }
}

// In text form chunkEnd adds a closing line feed and counts it: 1 + 121 characters of data become
// 123, patched in as eight digits. The END chunk keeps its size padded with blanks, and no line
// feed follows it.
TEST(ChunkLayer, TextSizesArePatchedAndBinaryEmptyChunksKeepZero) {
    std::string path = ioTempPath("sizes.txt");
    ChunkFile f;
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormText), 0);
    ASSERT_EQ(writeChunk(&f, "PolH", 16, 0, "\n" + std::string(121, 'x')),
              0);  // + closing line feed = 123
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    std::string bytes = ioReadFile(path);
    EXPECT_EQ(bytes.substr(0, 32), header("Brenmoor ", "00.01", 'A'));
    EXPECT_EQ(bytes.substr(32, 39), "PolH V0.04 Id 16 Parent 0 Size 00000123");
    EXPECT_EQ(bytes.substr(bytes.size() - 38), "END  V1.00 Id 0 Parent 0 Size        0");

    std::string bin = ioTempPath("sizes.bin");
    ASSERT_EQ(chunkOpenWrite(&f, bin.c_str(), kChunkFormBinary), 0);
    ASSERT_EQ(writeChunk(&f, "Unit", 18, 16, ""), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    bytes = ioReadFile(bin);
    // A binary chunk header takes 20 bytes: tag 4, major 2, minor 2, id 4, parent 4 and size 4.
    // The size therefore sits 16 bytes into the chunk.
    ASSERT_EQ(bytes.size(), 32u + 20 + 20);
    EXPECT_EQ(bytes.substr(32 + 16, 4), std::string(4, '\0'));
}

TEST(ChunkLayer, ReaderSkipsUnknownAndHalfReadChunks) {
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        std::string path = ioTempPath("skip.bin");
        ChunkFile f;
        ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), form), 0);
        // The data of the unknown chunk contains something like a PolH header. A reader that
        // searched for known tags instead of skipping by size would stop inside it.
        ASSERT_EQ(writeChunk(&f, "Zork", 5, 0, "\nPolH V0.04 looks like a tag"), 0);
        ASSERT_EQ(writeChunk(&f, "PolH", 16, 0, "\n0123456789"), 0);
        ASSERT_EQ(writeChunk(&f, "Unit", 18, 16, "\nab"), 0);
        ASSERT_EQ(chunkWriteEndAndClose(&f), 0);

        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        EXPECT_EQ(f.form, form);
        ASSERT_EQ(chunkReadHeader(&f), 0);
        EXPECT_EQ(f.tag, chunkTag("PolH"));
        EXPECT_EQ(f.id, 16u);
        // The map stores only a pointer for id 16, so the address of f serves as the object. Unit
        // names 16 as its parent and must get this pointer back.
        ASSERT_EQ(chunkMapObject(&f, &f), 0);
        char two[2];
        // strmRead returns 0 on success, not a byte count. The rest of the data stays unread, and
        // the next chunkReadHeader has to move past it by itself.
        ASSERT_EQ(strmRead(f.stream, two, 2), 0);  // a reader that stops early
        ASSERT_EQ(chunkReadHeader(&f), 0);
        EXPECT_EQ(f.tag, chunkTag("Unit"));
        EXPECT_EQ(chunkLookupParent(&f), &f);
        // A failed search runs up to the END chunk and leaves its tag in f.
        EXPECT_EQ(chunkFind(&f, chunkTag("Came")), -1);
        EXPECT_EQ(f.tag, chunkTag("END "));
        chunkClose(&f);
    }
}

// A text header's position is where the reader stood, before the white
// space that may come ahead of its tag.
TEST(ChunkLayer, TextHeaderPositionIsNotedBeforeWhiteSpace) {
    std::string path = ioTempPath("spaced.txt");
    ASSERT_TRUE(ioWriteFile(path, header("Brenmoor ", "00.01", 'A') +
                                      "\n \nPolH V0.04 Id 16 Parent 0 Size 00000003\nx\n" +
                                      "END  V1.00 Id 0 Parent 0 Size        0"));
    ChunkFile f;
    ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
    ASSERT_EQ(chunkReadHeader(&f), 0);
    EXPECT_EQ(f.tag, chunkTag("PolH"));
    EXPECT_EQ(f.headerPos, 32);
    // The header starts at 32, three white-space characters follow, and the header line is 39
    // characters long, so the data starts at 74. Its size of 3 covers the line feed, the x and the
    // second line feed.
    EXPECT_EQ(f.dataPos, 32 + 3 + 39);
    ASSERT_EQ(chunkReadHeader(&f), 0);
    EXPECT_EQ(f.tag, chunkTag("END "));
    chunkClose(&f);
}

TEST(ChunkLayer, SwappedFilesReadTheSameWords) {
    std::string path = ioTempPath("swapped.bin");
    ChunkFile f;
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormBinary), 0);
    // A file of the other byte order, as another machine would write it.
    ASSERT_EQ(strmSeek(f.stream, 0, 0), 0);
    // chunkOpenWrite has already written a header in this machine's order. Swapping is turned on
    // at the start of the file, so that the header written next replaces it and everything after
    // follows the same order.
    strmSetByteSwap(f.stream, kStrmSwap, 1);
    ASSERT_EQ(objfileWriteHeader(f.stream, 0), 0);
    uint32_t value = 0x11223344;
    f.tag = chunkTag("PolH");
    f.major = 0;
    f.minor = 4;
    f.id = 0x10203040;
    f.parentId = 0;
    f.size = 0;
    ASSERT_EQ(chunkWriteHeader(&f), 0);
    ASSERT_EQ(strmWrite32(f.stream, &value, 1), 0);
    ASSERT_EQ(chunkEnd(&f), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    std::string bytes = ioReadFile(path);
    EXPECT_EQ(bytes.substr(16, 2), "HL");
    EXPECT_EQ(bytes.substr(32, 4), "PolH");  // tags are never swapped
    EXPECT_EQ(bytes.substr(36, 2), std::string("\0\0", 2));
    EXPECT_EQ(bytes.substr(38, 2), std::string("\0\4", 2));
    // Offset 48 is 32 + 16, the size field. chunkEnd patches it later, and that patch has to be
    // swapped like the first write.
    EXPECT_EQ(bytes.substr(48, 4), std::string("\0\0\0\4", 4));

    ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
    ASSERT_EQ(chunkReadHeader(&f), 0);
    EXPECT_EQ(f.minor, 4);
    // The four bytes of the id all differ, so a missing swap would show up as 0x40302010.
    EXPECT_EQ(f.id, 0x10203040u);
    EXPECT_EQ(f.size, 4);
    uint32_t back = 0;
    ASSERT_EQ(strmRead32(f.stream, &back, 1), 0);
    EXPECT_EQ(back, value);
    EXPECT_EQ(chunkAtDataEnd(&f), 1);
    chunkClose(&f);
}

TEST(ChunkLayer, IdMapNewestEntryWins) {
    // No file is opened here: the map needs only the id fields, and chunkFreeMap releases it at
    // the end.
    ChunkFile f = {};
    f.id = 7;
    int a, b;
    ASSERT_EQ(chunkMapObject(&f, &a), 0);
    // A second object under id 7 is accepted without an error and hides the first one.
    ASSERT_EQ(chunkMapObject(&f, &b), 0);
    for (uint32_t id = 100; id < 400; ++id) {  // grow the table past a few resizes
        f.id = id;
        ASSERT_EQ(chunkMapObject(&f, &a), 0);
    }
    f.parentId = 7;
    EXPECT_EQ(chunkLookupParent(&f), &b);
    f.parentId = 0;
    EXPECT_EQ(chunkLookupParent(&f), nullptr);
    // 99 was never mapped; the loop starts at 100.
    f.parentId = 99;
    EXPECT_EQ(chunkLookupParent(&f), nullptr);
    chunkFreeMap(&f);
}

TEST(ChunkLayer, AFailedSaveLeavesTheOldFile) {
    std::string path = ioTempPath("keep.scn");
    ioWriteFile(path, "old contents");
    ChunkFile f;
    // Left unfinished (an error halfway): the old file stays.
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormBinary), 0);
    // The chunk is complete but no END follows, so the close below discards the save together with
    // its part file.
    ASSERT_EQ(writeChunk(&f, "PolH", 16, 0, "data"), 0);
    chunkClose(&f);
    EXPECT_EQ(ioReadFile(path), "old contents");
    EXPECT_TRUE(partFilesBeside(path).empty());

    // A full disk: the file-size limit makes writes fail part way.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // A write beyond the limit raises SIGXFSZ, which would end the process by default. With the
    // signal ignored the write fails with an error instead, so this must come before the limit is
    // set.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormBinary), 0);
    int32_t rc = 0;
    for (int i = 0; i < 100 && rc >= 0; ++i)
        rc = writeChunk(&f, "PolH", 16, 0, std::string(1000, 'x'));
    // Buffering may hold a failure back until the file is finished, so the result of the last step
    // counts too. The chunkClose below may then follow chunkWriteEndAndClose and has to accept a
    // file that is already closed.
    if (rc >= 0) rc = chunkWriteEndAndClose(&f);
    chunkClose(&f);
    // The limit and the handler apply to the whole process, so they are put back before the checks
    // and the next tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(ioReadFile(path), "old contents");
}

// Whatever stands beside the saved file under a name a save once used (a
// link planted there, or the leftover of a killed save) is neither written
// through nor taken: no file elsewhere is created, changed or truncated.
TEST(ChunkLayer, WhateverStandsBesideTheFileIsNeitherFollowedNorTaken) {
    const std::string path = ioTempPath("planted.scn"), part = path + ".part";
    const std::string victim = ioTempPath("victim.txt"), absent = ioTempPath("absent.txt");
    const struct {
        const char* what;
        bool link;
        std::string target;
        bool finish;
    } kCases[] = {
        {"link to a file, save finished", true, victim, true},
        {"link to a file, save given up", true, victim, false},
        {"link to no file, save finished", true, absent, true},
        {"stale part file of a killed save", false, "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, since a finished save replaces the target.
        ASSERT_TRUE(ioWriteFile(victim, "precious"));
        ASSERT_TRUE(ioWriteFile(path, "old contents"));
        // Removing a link deletes the link, not the file behind it. Without this the last case
        // would write its stale file through the link left by the case before.
        std::remove(part.c_str());
        std::remove(absent.c_str());
        if (c.link) {
            ASSERT_EQ(symlink(c.target.c_str(), part.c_str()), 0);
        } else {
            ASSERT_TRUE(ioWriteFile(part, "half a save"));
        }
        ChunkFile f;
        ASSERT_EQ(chunkOpenWrite(&f, path.c_str(), kChunkFormText), 0);
        ASSERT_EQ(writeChunk(&f, "PolH", 16, 0, "\nnew"), 0);
        if (c.finish) {
            ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
            EXPECT_EQ(ioReadFile(path).substr(32, 4), "PolH");
        } else {
            chunkClose(&f);
            EXPECT_EQ(ioReadFile(path), "old contents");
        }
        EXPECT_EQ(ioReadFile(victim), "precious");
        // fsExists returns 0 for a file that exists, so any other value means the save did not
        // create one through the dangling link.
        EXPECT_NE(fsExists(absent.c_str()), 0);
        EXPECT_EQ(partFilesBeside(path), std::vector<std::string>{}) << "the save's own file is gone";
    }
    std::remove(part.c_str());
}

// Two processes save one path over and over while this one reads it, and
// now and then a saver is killed mid-save: every read sees a whole file of
// one save or the other, never a mix, a cut or a missing file.
TEST(ChunkLayer, ConcurrentAndKilledSavesLeaveAWholeFile) {
    const std::string path = ioTempPath("raced.scn");
    constexpr size_t kSizeA = 300000, kSizeB = 170000;
    // Both saves are made once in peace to get the exact bytes to compare with. This also means
    // the target exists before the first read.
    ASSERT_EQ(saveWhole(path, 'a', kSizeA), 0);
    const std::string wholeA = ioReadFile(path);
    ASSERT_EQ(saveWhole(path, 'b', kSizeB), 0);
    const std::string wholeB = ioReadFile(path);
    auto startSaver = [&](char fill, size_t size) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child never returns from here, so it cannot run on into the test framework; only
            // SIGKILL ends it.
            for (;;) (void)saveWhole(path, fill, size);
        }
        return pid;
    };
    pid_t savers[2] = {startSaver('a', kSizeA), startSaver('b', kSizeB)};
    // A failed fork returns -1, and kill with -1 would signal every process this user may signal.
    // The test therefore stops here.
    ASSERT_GT(savers[0], 0);
    ASSERT_GT(savers[1], 0);
    int32_t reads = 0, bad = 0, kills = 0;
    std::string firstBad;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (uint32_t n = 1; std::chrono::steady_clock::now() < until; ++n) {
        // A file that cannot be opened reads as an empty string, which matches neither save and so
        // counts as bad.
        const std::string got = ioReadFile(path);
        ++reads;
        if (got != wholeA && got != wholeB) {
            if (bad++ == 0) firstBad = std::to_string(got.size()) + " bytes";
        }
        if (n % 7 == 0) {  // kill one saver wherever it stands, start it again
            // Takes the savers in turn: n = 7 gives 1, n = 14 gives 0. The killed one is waited
            // for before its successor starts, so at most one process per slot is running.
            const int i = (n / 7) & 1;
            kill(savers[i], SIGKILL);
            (void)waitpid(savers[i], nullptr, 0);
            savers[i] = startSaver(i ? 'b' : 'a', i ? kSizeB : kSizeA);
            ASSERT_GT(savers[i], 0);
            ++kills;
        }
    }
    for (pid_t p : savers) {
        kill(p, SIGKILL);
        (void)waitpid(p, nullptr, 0);
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first: " << firstBad;
    // Guards against a run that proves little: the eleventh kill comes at read 77.
    EXPECT_GT(kills, 10);
    const std::string last = ioReadFile(path);
    EXPECT_TRUE(last == wholeA || last == wholeB);
    // The killed saves' unfinished files are all that may stay behind.
    for (const std::string& n : partFilesBeside(path)) std::remove(ioTempPath(n.c_str()).c_str());
}
