// The TIM size probe against the TIM files the image driver writes, and
// against headers it refuses.
#include "core/renderfront/fileout.h"
#include "core/renderfront/quant.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Checks the probe that reads a picture's size from a TIM file. One test writes images with
// timWriteFile and expects rsdTimSize to return the same width and height; the other writes
// hand-built headers and expects a fixed result for each. The probe takes a path, so the bytes go
// through a temporary file before each call.
class RsdTimTest : public FormatsTest {};

TEST_F(RsdTimTest, SizesOfTheDriversTims) {
    // A TIM header counts its width in 16-bit words, so the widths here fill whole words: 32
    // pixels of 4 bits make 8 words, 30 of 8 bits make 15, and 7 direct pixels make 7.
    struct Case {
        int16_t w, h;
        uint16_t colours;  // 16: 4-bit, 255: 8-bit, 0: direct colour
    } cases[] = {{64, 64, 16}, {32, 10, 16}, {30, 20, 255}, {7, 5, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " colours " << c.colours);
        QuantFrame* f = nullptr;
        ASSERT_EQ(quantFrameCreate(&f, c.w, c.h, c.colours, 0), 0);
        for (int32_t i = 0; i < c.w * c.h; ++i) {
            f->red[i] = uint8_t(i * 7);
            f->green[i] = uint8_t(i * 3);
            f->blue[i] = uint8_t(255 - i);
        }
        std::string path = fmtTempPath("probe.tim");
        ASSERT_EQ(timWriteFile(f, path.c_str()), 0);
        uint16_t w = 0, h = 0;
        ASSERT_EQ(rsdTimSize(path.c_str(), &w, &h), 0);
        EXPECT_EQ(w, uint16_t(c.w));
        EXPECT_EQ(h, uint16_t(c.h));
    }
}

TEST_F(RsdTimTest, RefusedHeaders) {
    // id, version, flag word, then a 12-byte image block header of 4 x 2 words.
    auto tim = [](uint8_t id, uint8_t version, uint8_t flags) {
        std::string b = {char(id), char(version), 0, 0, char(flags), 0, 0, 0};
        // The explicit length of 12 keeps the zero bytes; built from the bare literal, the string
        // would end after \x14.
        b += std::string("\x14\0\0\0\0\0\0\0\x04\0\x02\0", 12) + std::string(16, '\0');
        return b;
    };
    // The low three bits of the flag byte give the pixel mode and 8 announces a colour table, so
    // 0x0A is direct colour with a table. The overlong table claims 0x020D bytes, which is 525,
    // one past the limit.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t rc;
    } cases[] = {
        {"15-bit direct", tim(0x10, 0, 2), 0},
        {"24-bit", tim(0x10, 0, 3), errBadInput},
        {"4-bit without a colour table", tim(0x10, 0, 0), errBadInput},
        {"direct with a colour table", tim(0x10, 0, 0x0A), errBadInput},
        {"another identifier", tim(0x11, 0, 2), errBadInput},
        {"another version", tim(0x10, 1, 2), errWrongVersion},
        {"a colour table longer than 524 bytes",
         std::string("\x10\0\0\0\x09\0\0\0\x0D\x02\0\0\0\0\0\0\x00\x01\x01\0", 20), errBadInput},
        {"a short header", std::string("\x10\0", 2), errEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = fmtTempPath("bad.tim");
        fmtWriteFile(path, c.bytes);
        uint16_t w = 0, h = 0;
        int32_t rc = rsdTimSize(path.c_str(), &w, &h);
        // For the two-byte file any negative code passes; the other rows must match their code
        // exactly.
        if (c.rc == errEndOfFile) {
            EXPECT_LT(rc, 0);
        } else {
            EXPECT_EQ(rc, c.rc);
        }
        if (c.rc == 0) {
            EXPECT_EQ(w, 4u);
        }
    }
    uint16_t w = 0, h = 0;
    EXPECT_EQ(rsdTimSize(fmtTempPath("missing.tim").c_str(), &w, &h), errFileNotFound);
    // Read after all the calls above, so a message box for each refused header would break the
    // count of one.
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "RSD Loader/Saver");
}
}  // namespace
