#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace vlr {
namespace {

using test::ScanScene;

TEST(Scan, FirstImageOfASquare) {
    ScanScene s(16, 8, 1);
    ASSERT_EQ(s.created, 0u);
    s.surfaces({"flat color=0,1,0,1"});
    ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 4, 2, 10, 6), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    std::string pic;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) pic += s.image.at(x, y)[1] == 255 ? '#' : '.';
        pic += '\n';
    }
    EXPECT_EQ(pic,
              "................\n"
              "................\n"
              "....######......\n"
              "....######......\n"
              "....######......\n"
              "....######......\n"
              "................\n"
              "................\n");
}

}  // namespace
}  // namespace vlr
