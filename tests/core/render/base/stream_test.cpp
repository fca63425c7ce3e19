/*
 * Exercises buffered streams over descriptors and memory, the file-opening helpers, byte swapping,
 * argument splitting and the record-based block stream. The file tests write through a stream and
 * then read the temporary file back by its path, which shows what has really left the buffer at
 * that moment. Reading tests reuse the same descriptor, so they rewind it before attaching a new
 * stream. Streams do not close the descriptor they are given; the temporary file object does that
 * at the end of the test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/stream.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

// The path must stay declared before the descriptor: members are initialised in order, and the
// descriptor's initialiser works on the path array.
struct TempFile {
    char path[32] = "/tmp/vlx_stream_XXXXXX";
    int fd = testMkstemp(path);
    ~TempFile() {
        if (fd >= 0) close(fd);
        unlink(path);
    }
    // Opens a handle of its own, so the offset of fd is left alone, and bytes still held in a
    // stream's buffer do not show up.
    std::string contents() const {
        std::string s;
        FILE* f = std::fopen(path, "rb");
        // The character is kept as an int so that a 0xFF byte is not mistaken for EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
};

TEST(Stream, FlushKeepsTheTailAndDestroyWritesIt) {
    TempFile t;
    Stream* s = newFileStream(t.fd, 4096, kStreamWrite);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(storeStream(s, "0123456789", 10), 0u);
    ASSERT_EQ(flushStream(s), 0u);
    EXPECT_EQ(t.contents(), "01234567");
    // Flushing wrote eight of the ten bytes; the two left over still take up room, which leaves
    // 4094 free.
    EXPECT_EQ(s->available, 4096u - 2);
    destroyStream(s);
    EXPECT_EQ(t.contents(), "0123456789") << "closing must not drop the last bytes";
}

TEST(Stream, LargeStoresGoDirectInOrder) {
    TempFile t;
    Stream* s = newFileStream(t.fd, 4096, kStreamWrite);
    EXPECT_EQ(s->directLimit, 256u);
    ASSERT_EQ(storeStream(s, "abc", 3), 0u);
    const std::string big(300, 'x');
    // 300 bytes exceed the direct limit of 256, so this store bypasses the buffer. The three bytes
    // waiting there must be written first or the file would be out of order.
    ASSERT_EQ(storeStream(s, big.data(), 300), 0u);
    EXPECT_EQ(t.contents(), "abc" + big) << "the buffered bytes go out before a direct write";
    ASSERT_EQ(storeStream(s, "z", 1), 0u);
    // The position counts buffered and direct bytes alike: 3 + 300 + 1 = 304.
    EXPECT_EQ(s->position, 304u);
    destroyStream(s);
    EXPECT_EQ(t.contents(), "abc" + big + "z");
    // A negative descriptor, a zero buffer size and a missing read or write mode are each refused
    // with null.
    EXPECT_EQ(newFileStream(-1, 10, kStreamWrite), nullptr);
    EXPECT_EQ(newFileStream(t.fd, 0, kStreamWrite), nullptr);
    EXPECT_EQ(newFileStream(t.fd, 10, 0), nullptr);
}

TEST(Stream, ShortFetchSetsStickyFlags) {
    TempFile t;
    ASSERT_EQ(write(t.fd, "abcdef", 6), 6);
    // The write left the offset at the end of the file, and the stream reads from wherever the
    // descriptor stands.
    lseek(t.fd, 0, SEEK_SET);
    Stream* s = newFileStream(t.fd, 64, kStreamRead);
    char buf[16];
    // Six of the ten bytes exist, so the fetch is cut short and raises the error flag as well as
    // the end flag.
    EXPECT_EQ(fetchStream(s, buf, 10), rsStreamFetchFailed);
    EXPECT_EQ(s->streamFlags & (kStreamError | kStreamEnd), kStreamError | kStreamEnd);
    EXPECT_EQ(fetchStream(s, buf, 1), rsStreamFetchFailed) << "errors are sticky";
    EXPECT_EQ(streamGetByte(s), -1);
    destroyStream(s);

    // The flags belong to the stream, not the descriptor, so a new stream on the rewound file
    // starts clean.
    lseek(t.fd, 0, SEEK_SET);
    s = newFileStream(t.fd, 4, kStreamRead);  // small buffer: refills and direct reads
    EXPECT_EQ(streamGetByte(s), 'a');
    ASSERT_EQ(fetchStream(s, buf, 2), 0u);
    EXPECT_EQ(std::string(buf, 2), "bc");
    EXPECT_EQ(seekStream(s, 1, 0), 1);
    // Five bytes from offset 1 are more than the 4-byte buffer can hold at once.
    ASSERT_EQ(fetchStream(s, buf, 5), 0u);
    EXPECT_EQ(std::string(buf, 5), "bcdef");
    EXPECT_EQ(fetchStream(s, buf, 1), rsStreamFetchFailed);
    EXPECT_EQ(s->streamFlags & kStreamError, 0u) << "nothing read: end only";
    destroyStream(s);
}

TEST(Stream, MemoryStreamsAndCopy) {
    uint8_t mem[8];
    Stream* m = newMemoryStream(mem, sizeof mem, kStreamWrite);
    ASSERT_EQ(storeStream(m, "12345678", 8), 0u);
    EXPECT_EQ(storeStream(m, "9", 1), rsStreamStoreFailed);
    EXPECT_EQ(flushStream(m), rsStreamFlushFailed) << "the failed store left it in error";
    destroyStream(m);
    EXPECT_EQ(std::memcmp(mem, "12345678", 8), 0);

    Stream* src = newMemoryStream(mem, sizeof mem, kStreamRead);
    // With no memory given, the stream provides its own 16 bytes, reachable through its buffer
    // field.
    Stream* dst = newMemoryStream(nullptr, 16, kStreamWrite);
    EXPECT_EQ(seekStream(src, 2, 0), 2);
    // Origin 1 is relative to the current position: 2 + 1 = 3. The five bytes from there are
    // 45678, which uses up the source, so the next copy fails.
    EXPECT_EQ(seekStream(src, 1, 1), 3);
    ASSERT_EQ(copyStream(src, dst, 5), 0u);
    EXPECT_EQ(std::memcmp(dst->buffer, "45678", 5), 0);
    EXPECT_EQ(copyStream(src, dst, 1), rsStreamCopyFailed);
    EXPECT_EQ(seekStream(dst, 99, 0), -1);
    EXPECT_EQ(storeStream(dst, "x", 0), rsStreamStoreFailed) << "a zero-length store fails";
    destroyStream(src);
    destroyStream(dst);
}

TEST(Files, DashAndDirectoryFallback) {
    EXPECT_EQ(openOutputFile("-", kOpenBinary), STDOUT_FILENO);
    EXPECT_EQ(openInputFile(nullptr, "-", O_RDONLY), STDIN_FILENO);
    EXPECT_EQ(openInputFile(nullptr, "-", O_WRONLY), STDOUT_FILENO);
    // Neither standard descriptor serves both directions, so a dash opened for reading and writing
    // is refused.
    EXPECT_EQ(openInputFile(nullptr, "-", O_RDWR), -1);
    EXPECT_EQ(openStdioFile(nullptr, "-", "rb"), stdin);
    EXPECT_EQ(openStdioFile(nullptr, "-", "wb"), stdout);

    char dir[] = "/tmp/vlx_files_XXXXXX";
    ASSERT_NE(testMkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/only-here.bin";
    // The permission bits travel in the same argument as the open flags.
    int fd = openOutputFile(file.c_str(), kOpenBinary | 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hi", 2), 2);
    close(fd);
    fd = openInputFile(dir, "only-here.bin", O_RDONLY);
    EXPECT_GE(fd, 0);
    close(fd);
    // Without a fallback directory the bare name is not found; the test relies on no such file
    // being in the working directory.
    EXPECT_EQ(openInputFile(nullptr, "only-here.bin", O_RDONLY), -1);
    FILE* f = openStdioFile(dir, "only-here.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    unlink(file.c_str());
    rmdir(dir);
}

TEST(Swap, ReversesBytes) {
    uint8_t l[4] = {1, 2, 3, 4};
    swapLong(l);
    EXPECT_EQ(std::vector<int>(l, l + 4), (std::vector<int>{4, 3, 2, 1}));
    uint8_t s[2] = {1, 2};
    swapShort(s);
    EXPECT_EQ(s[0], 2);
    float f = 1.0f;
    swapFloat(&f);
    swapFloat(&f);
    EXPECT_EQ(f, 1.0f);
}

TEST(Args, CommasBlanksQuotesAndLineEnds) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } kCases[] = {
        {"a,b , c d", {"a", "b", "c", "d"}},
        {"\"x y\",z", {"x y", "z"}},
        {"one\ntwo", {"one"}},
        {"a,,b", {"a"}},
        {"  ", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string copy = c.text;
        // One slot more than the limit of 8, because a null pointer follows the last word.
        char* words[9];
        const int n = getArgs(copy.data(), 8, words);
        ASSERT_EQ(n, static_cast<int>(c.words.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(words[i], c.words[i]);
        EXPECT_EQ(words[n], nullptr);
        EXPECT_EQ(countArgs(c.text), n);
    }
    std::string copy = "a b c d";
    char* words[3];
    // The limit stops the split after two of the four words, and the array of three still has room
    // for the closing null.
    EXPECT_EQ(getArgs(copy.data(), 2, words), 2);
}

TEST(BlockStream, RecordsRoundTripWithConversion) {
    EXPECT_EQ(newBlockFileStream(0, 4), nullptr);
    EXPECT_EQ(newBlockFileStream(4, 0), nullptr);
    TempFile t;
    BlockStream* w = newBlockFileStream(3, 4);
    // Converts n records in place. The seven records written below do not divide evenly into
    // blocks of three, so one is left over for the final flush.
    w->convert = [](void* recs, uint32_t n, uint32_t size) {
        for (uint32_t i = 0; i < n; ++i) swapLong(static_cast<uint8_t*>(recs) + i * size);
    };
    attachBlockFileStream(w, t.fd, 0);
    for (uint32_t i = 0; i < 7; ++i) ASSERT_EQ(w->write(w, &i), 0u);
    ASSERT_EQ(w->flush(w, 1), 0u);
    destroyBlockFileStream(w);
    // 7 records of 4 bytes, each stored big-endian by the conversion.
    const std::string bytes = t.contents();
    // 7 times 4 bytes with no padding for the unfilled block. Record 1 occupies bytes 4 to 7, and
    // its low byte comes last.
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[7], 1);

    lseek(t.fd, 0, SEEK_SET);
    // The block size for reading need not match the one used for writing; only the record size has
    // to agree.
    BlockStream* r = newBlockFileStream(2, 4);
    r->convert = [](void* recs, uint32_t n, uint32_t size) {
        for (uint32_t i = 0; i < n; ++i) swapLong(static_cast<uint8_t*>(recs) + i * size);
    };
    // The limit of 5 ends reading early although the file holds seven records.
    attachBlockFileStream(r, t.fd, 5);
    for (uint32_t i = 0; i < 5; ++i) {
        const uint8_t* rec = r->read(r);
        ASSERT_NE(rec, nullptr) << i;
        uint32_t v;
        std::memcpy(&v, rec, 4);
        EXPECT_EQ(v, i);
    }
    EXPECT_EQ(r->read(r), nullptr) << "the record limit ends the stream";
    destroyBlockFileStream(r);
}

}  // namespace
}  // namespace vlr
