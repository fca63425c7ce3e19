// A render context with the front end's image formats registered, as an
// image session registers them, over the table tests' helpers.
#pragma once

#include "core/renderfront/imgdrivers.h"
#include "tests/core/render/tables/fixture.h"

namespace vlr::test {

struct ImageFiles : TableTest {
    int32_t timFormat = -1, ctiFormat = -1, jpgFormat = -1;

    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(registerTableFormat(ctx, jpegIdentify, jpegTableSetup, 2, &jpgFormat), 0u);
        ASSERT_EQ(registerTableFormat(ctx, ctiIdentify, ctiTableSetup, 2, &ctiFormat), 0u);
        ASSERT_EQ(registerTableFormat(ctx, timIdentify, timTableSetup, 2, &timFormat), 0u);
    }
    // Loads a file into a memory table; the status of the load.
    RenderStatus load(const std::string& file, Table** out, int32_t dataType = kDataRGBA8) {
        *out = object(kMemResident);
        return createTableFromFile(*out, dataType, "img", nullptr, file.c_str(), nullptr);
    }
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Makes a JPEG image's frame header (baseline or progressive) claim w x h;
// false when it has none.
inline bool jpegClaimSize(std::vector<uint8_t>& b, uint16_t w, uint16_t h, size_t from = 0) {
    for (size_t i = from; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = static_cast<uint8_t>(h >> 8);
            b[i + 6] = static_cast<uint8_t>(h);
            b[i + 7] = static_cast<uint8_t>(w >> 8);
            b[i + 8] = static_cast<uint8_t>(w);
            return true;
        }
    return false;
}

}  // namespace vlr::test
