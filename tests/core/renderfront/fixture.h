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

}  // namespace vlr::test
