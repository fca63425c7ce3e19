// The scenes of the scan benchmarks rendered small, each image reduced to
// a 64-bit FNV-1a hash of its pixels. The hashes were taken from the
// renderer before its scan engine was reworked for speed: any change to
// the order of edges, spans or samples shows up here as a different image.
// Three were taken again once slivers at a fan of edges were handed on to
// the span after them (gouraud filters 4 and 5, lit filter 3 at full size:
// 1, 1 and 10 pixels, none by more than 3 levels, where a hidden back face
// showed through the slivers).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bench/render_scan/lit_scene.h"
#include "bench/render_scan/scan_scene.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

using povscene::Picture;
using povscene::Scene;

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct HashCase {
    const char* name;
    bool gouraud;
    int16_t filter;
    int grid, bands, width, height;
    uint64_t hash;
};

TEST(BenchSceneHash, ImagesStayBitIdentical) {
    const HashCase cases[] = {
        {"flat filter 1, 33k", false, 1, 100, 24, 256, 192, 0xdde9c8ddf3cec4de},
        {"flat filter 1, 132k", false, 1, 200, 48, 320, 240, 0x334ebdbde5b8c9c4},
        {"gouraud filter 1, 33k", true, 1, 100, 24, 256, 192, 0x2aa1025de1026123},
        {"gouraud filter 3, 33k", true, 3, 100, 24, 256, 192, 0xcd05a63347cfed93},
        {"flat filter 6, 33k", false, 6, 100, 24, 256, 192, 0x581ab3601e8b47e8},
        {"gouraud filter 2, 33k", true, 2, 100, 24, 256, 192, 0x5c91f4bd5fd14c40},
        {"gouraud filter 4, 33k", true, 4, 100, 24, 256, 192, 0x90f0a8aef26765c7},
        {"gouraud filter 5, 33k", true, 5, 100, 24, 256, 192, 0x52122d5030b9ff07},
        {"flat filter 1, 132k, full size", false, 1, 200, 48, 1024, 768, 0xbd878f19b5fcffbe},
    };
    for (const HashCase& c : cases) {
        Scene s = scanbench::scanScene(c.gouraud, c.grid, c.bands);
        s.width = c.width;
        s.height = c.height;
        Picture out;
        ASSERT_EQ(povscene::renderScene(s, c.filter, c.gouraud, &out), 0u) << c.name;
        const uint64_t h = fnv1a(out.rgba);
        EXPECT_EQ(h, c.hash) << c.name << ": 0x" << std::hex << h;
    }
}

// The lit variant: phong under two lights, the grid textured.
TEST(BenchSceneHash, LitImagesStayBitIdentical) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_lit_hash_XXXXXX";
    ASSERT_NE(testMkdtemp(dir.data()), nullptr);
    const std::string texture = dir + "/texture.tga";
    ASSERT_TRUE(scanbench::writeLitTexture(texture));
    const HashCase cases[] = {
        {"lit filter 1, 33k", false, 1, 100, 24, 256, 192, 0x75342e013d00d174},
        {"lit filter 3, 33k", false, 3, 100, 24, 256, 192, 0xa1e5bd48804bfaae},
        {"lit filter 1, 132k, full size", false, 1, 200, 48, 1024, 768, 0xa6bf4b86d4a00a49},
        {"lit filter 3, 132k, full size", false, 3, 200, 48, 1024, 768, 0x8a71aca490a0b93e},
    };
    for (const HashCase& c : cases) {
        Scene s = scanbench::scanScene(false, c.grid, c.bands);
        s.width = c.width;
        s.height = c.height;
        Picture out;
        EXPECT_EQ(scanbench::renderLit(s, c.filter, texture, &out), 0u) << c.name;
        const uint64_t h = fnv1a(out.rgba);
        EXPECT_EQ(h, c.hash) << c.name << ": 0x" << std::hex << h;
    }
    std::remove(texture.c_str());
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace vlr
