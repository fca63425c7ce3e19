// 3D paint's tile files as images: a tile read by the table library's own
// file reader gives the texels the program loads; written again as Targa by
// the same library, ImageMagick reads the same pixels back. Every ".pxt"
// under a folder can be put through this at once.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/render/context.h"
#include "core/render/table.h"
#include "core/special/paint3d.h"
#include "tests/common/testtemp.h"

// The texels of a tile file through an opened table, row by row, and its
// size; empty when the table cannot be opened.
inline std::vector<uint32_t> tableTexelsOf(const std::string& path, uint32_t* width, uint32_t* height) {
    std::vector<uint32_t> out;
    *width = *height = 0;
    vlr::RenderContext* ctx = nullptr;
    if (vlr::createRenderContext(&ctx) != 0) return out;
    vlr::Table* t = nullptr;
    if (vlr::newTableObject(&t, ctx, vlr::kFileResident) == 0) {
        if (vlr::openTable(t, vlr::kDataRGBA8, nullptr, path.c_str(), vlr::kAccessRead, nullptr) == 0) {
            int32_t res[4] = {};
            (void)vlr::getTableResolution(t, res);
            if (res[0] > 0 && res[1] > 0 && int64_t(res[0]) * res[1] <= 4096 * 4096) {
                out.assign(size_t(res[0]) * size_t(res[1]), 0);
                for (int32_t y = 0; y < res[1]; ++y) {
                    const int32_t at[2] = {0, y};
                    int32_t done = 0;
                    if (t->getRun(t, at, res[0], &done, out.data() + size_t(y) * size_t(res[0])) != 0 ||
                        done != res[0]) {
                        out.clear();
                        break;
                    }
                }
                if (!out.empty()) *width = uint32_t(res[0]), *height = uint32_t(res[1]);
            }
        }
        (void)vlr::releaseTable(t);
    }
    vlr::destroyRenderContext(ctx);
    return out;
}

// One tile: the table's texels equal those the program loads for it, and
// ImageMagick reads the Targa the table library writes of them with the
// same pixels, the first row the top. The tile's texels; empty on failure.
inline std::vector<uint32_t> expectTileAgreesWithImageMagick(const std::string& path) {
    SCOPED_TRACE(path);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px = tableTexelsOf(path, &w, &h);
    EXPECT_FALSE(px.empty()) << "the table reader opens the tile";
    if (px.empty()) return px;
    PaintTileSize size{};
    uint32_t* loaded = paint3dReadTileFile(path.c_str(), &size, nullptr);
    EXPECT_NE(loaded, nullptr);
    if (!loaded) return {};
    EXPECT_EQ(size.width, w);
    EXPECT_EQ(size.height, h);
    const bool same = size.width == w && size.height == h && std::memcmp(loaded, px.data(), px.size() * 4) == 0;
    memFree(loaded);
    EXPECT_TRUE(same) << "the texels the program loads";

    char pattern[] = "/tmp/vlx-tiletga-XXXXXX";
    const char* dir = testMkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    if (!dir) return {};
    const std::string tga = std::string(dir) + "/tile.tga", raw = std::string(dir) + "/tile.rgba";
    vlr::RenderContext* ctx = nullptr;
    EXPECT_EQ(vlr::createRenderContext(&ctx), 0);
    vlr::Table* t = nullptr;
    EXPECT_EQ(vlr::newTableObject(&t, ctx, vlr::kFileResident), 0);
    const int32_t res[2] = {int32_t(w), int32_t(h)};
    bool written = t && vlr::CreateTable(t, vlr::kDataRGBA8, res, vlr::kFormatTarga, tga.c_str(),
                                         vlr::kAccessWrite, "pixeldepth=32") == 0 &&
                   vlr::closeTable(t) == 0;
    for (uint32_t y = 0; written && y < h; ++y) {
        const int32_t at[2] = {0, int32_t(y)};
        int32_t done = 0;
        written = t->putRun(t, at, res[0], &done, px.data() + size_t(y) * w) == 0 && done == res[0];
    }
    if (t) (void)vlr::releaseTable(t);
    vlr::destroyRenderContext(ctx);
    EXPECT_TRUE(written) << "the Targa";
    const std::string cmd = "convert " + tga + " -auto-orient -depth 8 rgba:" + raw;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(raw, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got.size(), px.size() * 4) << "ImageMagick's pixels";
    if (got.size() == px.size() * 4) {
        size_t bad = 0;
        while (bad < px.size() && std::memcmp(got.data() + bad * 4, &px[bad], 4) == 0) ++bad;
        EXPECT_EQ(bad, px.size()) << "first texel ImageMagick reads otherwise: column " << bad % w << " row "
                                  << bad / w;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return px;
}

// Every tile file under folder (its subfolders too) through the check
// above; the number of tiles checked.
inline int expectTilesAgreeWithImageMagick(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".pxt") continue;
        (void)expectTileAgreesWithImageMagick(it->path().string());
        ++n;
    }
    return n;
}
