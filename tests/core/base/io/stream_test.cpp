/*
 * Writes small files through FileStream and checks them twice, once as raw bytes from ioReadFile
 * and once by reading them back through the stream. With the swap flag set, words and string
 * counts lie in the file with the high byte first. The flag belongs to the open stream, so it is
 * set again after each strmOpen that needs it. Failures come back as error codes, and strmGetError
 * keeps the latest one.
 */
#include "core/base/io/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "tests/core/base/io/iotest.h"

TEST(Stream, SwappedWordWritesReverseEveryWordAndKeepTheSource) {
    std::string path = ioTempPath("swap32.bin");
    FileStream* s = nullptr;
    ASSERT_EQ(strmOpen(&s, path.c_str(), "wb"), 0);
    strmSetByteSwap(s, kStrmSwap, 1);
    std::vector<uint32_t> words(1000);
    // The sum changes both the top and the low bytes from word to word: word 0 is 0x01020304 and
    // word 1 is 0x02020305. A word written in the wrong place or order is therefore noticed.
    for (uint32_t i = 0; i < 1000; ++i) words[i] = 0x01020304u + i * 0x01000000u + i;
    std::vector<uint32_t> before = words;
    uint16_t half[3] = {0x1234, 0xABCD, 0x0001};
    EXPECT_EQ(strmWrite32(s, words.data(), 1000), 0);
    EXPECT_EQ(strmWrite16(s, half, 3), 0);
    EXPECT_EQ(strmWrite32(s, words.data(), 0), 0);
    strmClose(s);
    // The caller's array must come back unchanged, so the swapping may not be left behind in it.
    EXPECT_EQ(words, before);
    std::string bytes = ioReadFile(path);
    // 1000 words of 4 bytes and 3 of 2 bytes make 4006. The write with count 0 adds nothing.
    ASSERT_EQ(bytes.size(), 4006u);
    for (size_t i = 0; i < 1000; ++i) {
        uint32_t w = before[i];
        for (int b = 0; b < 4; ++b) {
            // For b = 0 the shift is 24, which picks the highest byte, so word 0 has to lie in the
            // file as 01 02 03 04.
            ASSERT_EQ(static_cast<uint8_t>(bytes[4 * i + b]), (w >> (24 - 8 * b)) & 0xFF) << i;
        }
    }
    EXPECT_EQ(static_cast<uint8_t>(bytes[4000]), 0x12);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4001]), 0x34);

    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    strmSetByteSwap(s, kStrmSwap, 1);
    std::vector<uint32_t> back(1000);
    EXPECT_EQ(strmRead32(s, back.data(), 1000), 0);
    EXPECT_EQ(back, before);
    strmSetByteSwap(s, 0xFFFFFFF7u, 0);  // only the swap flag can change, and 8 is not in the mask
    EXPECT_EQ(s->flags, kStrmSwap);
    strmClose(s);
}

TEST(Stream, CountedStringsAndTheirLimits) {
    std::string path = ioTempPath("counted.bin");
    FileStream* s = nullptr;
    ASSERT_EQ(strmOpen(&s, path.c_str(), "wb"), 0);
    strmSetByteSwap(s, kStrmSwap, 1);
    EXPECT_EQ(strmWriteCountedString(s, "Cube"), 0);
    EXPECT_EQ(strmWriteCountedString(s, "abcdefgh"), 0);
    strmClose(s);
    std::string bytes = ioReadFile(path);
    // The count is a 16-bit word, followed by the text without a terminator. The length 6 is given
    // because the first byte is zero and would end a plain C string.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\0\4Cube", 6));

    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    strmSetByteSwap(s, kStrmSwap, 1);
    char buf[16];
    EXPECT_EQ(strmReadCountedString(s, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Cube");
    int32_t pos = strmTell(s);
    // Eight letters need nine bytes with the terminator, so a size of 8 is refused. Only the
    // 2-byte count has been read by then, and the text is still ahead in the stream.
    EXPECT_EQ(strmReadCountedString(s, buf, 8), errOverflow);  // length 8 == size
    EXPECT_EQ(strmTell(s), pos + 2);                           // no text byte read
    strmClose(s);
}

TEST(Stream, ErrorsAreStoredAndTold) {
    // The pointer starts out as a value that is not null, so the check below shows that a failed
    // open clears it.
    FileStream* s = reinterpret_cast<FileStream*>(1);
    EXPECT_EQ(strmOpen(&s, ioTempPath("missing.bin").c_str(), "rb"), errFileNotFound);
    EXPECT_EQ(s, nullptr);

    std::string path = ioTempPath("short.bin");
    ioWriteFile(path, "abc");
    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    char buf[8];
    EXPECT_EQ(strmRead(s, buf, 4), errEndOfFile);
    EXPECT_EQ(strmGetError(s), errEndOfFile);
    // 3 is none of the three seek origins, which are 0 to 2. The new error replaces the stored
    // end-of-file error.
    EXPECT_EQ(strmSeek(s, 0, 3), errBadInput);
    EXPECT_EQ(strmGetError(s), errBadInput);
    strmClose(s);
}

TEST(Stream, ScanLineTakesTheRestOfTheLine) {
    std::string path = ioTempPath("line.txt");
    ioWriteFile(path, "\nName Big Cube\n\nName 12345678\n\nName 123456789\n");
    FileStream* s = nullptr;
    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    // The limit of 8 counts letters without the terminator, hence 9 bytes. "Big Cube" and
    // "12345678" just fit, and the line of nine digits is refused. Blanks inside a line belong to
    // the text.
    char buf[9];
    EXPECT_EQ(strmScanLine(s, buf, 8, "\nName "), 8);
    EXPECT_STREQ(buf, "Big Cube");
    EXPECT_EQ(strmScanLine(s, buf, 8, "\nName "), 8);
    EXPECT_EQ(strmScanLine(s, buf, 8, "\nName "), errRead);
    strmClose(s);
}
