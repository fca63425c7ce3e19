// Shared test helpers for the table tests: a context, a temp folder, table
// makers and ImageMagick as the reference reader and writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/render/context.h"
#include "core/render/table.h"
#include "core/render/table_format.h"
#include "tests/common/testtemp.h"

namespace vlr::test {

// Base for the table tests, used directly under an alias or extended by a struct. A struct that
// adds state calls this SetUp first and this TearDown last, so that ctx exists for as long as its
// own objects do.
struct TableTest : ::testing::Test {
    RenderContext* ctx = nullptr;
    std::string dir;
    std::vector<Table*> tables;

    void SetUp() override {
        ASSERT_EQ(createRenderContext(&ctx), 0u);
        // Must be a writable array, because the folder name is read back from it after the call.
        char tmpl[] = "/tmp/vlx_tables_XXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // Tables are released before the context they were created in is destroyed. Each release
        // must succeed, so a test that drops the fixture's hold itself would break this loop.
        for (Table* t : tables) EXPECT_EQ(releaseTable(t), 0u);
        destroyRenderContext(ctx);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // The fixture keeps the only hold on the new table and releases it in TearDown. The object has
    // no format or size until it is created, opened or used as the target of a conversion.
    Table* object(int32_t memOrg) {
        Table* t = nullptr;
        EXPECT_EQ(newTableObject(&t, ctx, memOrg), 0u);
        tables.push_back(t);
        return t;
    }
    // A memory RGBA8 (or other) 2D table filled from pixels.
    Table* memory2D(int32_t w, int32_t h, int32_t dataType, const std::vector<uint8_t>& px) {
        Table* t = object(kMemResident);
        const int32_t res[2] = {w, h};
        EXPECT_EQ(CreateTable(t, dataType, res, kLayout2D, "mem", 0, nullptr), 0u);
        // An empty px creates the table without writing pixels, which suits targets. Otherwise px
        // needs w * h full pixels, as one putRun starting at (0, 0) writes all rows and does not
        // know the size of the vector.
        if (!px.empty()) {
            const int32_t pos[2] = {0, 0};
            int32_t n = 0;
            EXPECT_EQ(t->putRun(t, pos, w * h, &n, const_cast<uint8_t*>(px.data())), 0u);
        }
        return t;
    }
    // Reads row by row from y = 0 into one tightly packed block. elem is the size of a pixel in
    // bytes and must match the table's data type, or the rows land at wrong offsets.
    std::vector<uint8_t> pixels(Table* t, int32_t elem) {
        int32_t res[2];
        getTableLevelResolution(t, res);
        std::vector<uint8_t> out(static_cast<size_t>(res[0]) * res[1] * elem);
        for (int32_t y = 0; y < res[1]; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            EXPECT_EQ(
                t->getRun(t, pos, res[0], &n, out.data() + static_cast<size_t>(y) * res[0] * elem),
                0u)
                << y;
        }
        return out;
    }
};

// Returns 0 when the command succeeds. Its output is discarded, which is why callers add the
// command text to their failure messages.
inline int sh(const std::string& cmd) {
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}

inline const char* convertTool() {
    // Chosen once and kept for the whole run: the fixed path if it is executable, otherwise
    // whatever the shell finds by name.
    static const char* tool =
        access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    return tool;
}

inline bool haveImageMagick() {
    return sh(std::string(convertTool()) + " -version") == 0;
}

// A file that cannot be opened gives an empty vector, not an error, so callers notice it through
// the size or content.
inline std::vector<uint8_t> readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The RGBA pixels ImageMagick reads from a file (rows in its order; with
// autoOrient the file's origin bits are applied).
inline std::vector<uint8_t> imPixels(const std::string& file, bool autoOrient = true) {
    // The raw pixels go next to the input file, inside the test's folder, and are removed with it.
    // Paths are put in single quotes and so must not contain one.
    const std::string raw = file + ".im.rgba";
    const std::string cmd = std::string(convertTool()) + " '" + file + "'" +
                            (autoOrient ? " -auto-orient" : "") + " -depth 8 'rgba:" + raw + "'";
    EXPECT_EQ(sh(cmd), 0) << cmd;
    return readFile(raw);
}

// Writes RGBA pixels to any ImageMagick format (by extension or prefix).
inline void imWrite(const std::vector<uint8_t>& rgba, int w, int h, const std::string& target,
                    const std::string& opts = "", const std::string& prefix = "") {
    const std::string raw = target + ".src.rgba";
    writeFile(raw, rgba);
    const std::string cmd = std::string(convertTool()) + " -size " + std::to_string(w) + "x" +
                            std::to_string(h) + " -depth 8 'rgba:" + raw + "' " + opts + " '" +
                            prefix + target + "'";
    // A failed assertion here only leaves this helper; the calling test carries on and meets a
    // missing file.
    ASSERT_EQ(sh(cmd), 0) << cmd;
}

// Row y moves to h - 1 - y, so with h = 3 rows 0 and 2 swap and row 1 stays. px must hold exactly
// w * h * elem bytes.
inline std::vector<uint8_t> flipRows(const std::vector<uint8_t>& px, int w, int h, int elem) {
    std::vector<uint8_t> out(px.size());
    for (int y = 0; y < h; ++y)
        std::copy(px.begin() + static_cast<long>(y) * w * elem,
                  px.begin() + static_cast<long>(y + 1) * w * elem,
                  out.begin() + static_cast<long>(h - 1 - y) * w * elem);
    return out;
}

// A smooth test picture (gradients with a little structure).
inline std::vector<uint8_t> smoothImage(int w, int h, bool alpha = false) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // Red runs from 0 at the left edge to 255 at the right; the test for w > 1 avoids
            // dividing by zero in a one-column image.
            p[0] = static_cast<uint8_t>(255 * x / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(255 * y / (h > 1 ? h - 1 : 1));
            p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
            // With alpha the values stay within 128 to 255, so no pixel is fully transparent;
            // without it the picture is opaque.
            p[3] = alpha ? static_cast<uint8_t>(128 + (x * 7 + y * 3) % 128) : 255;
        }
    return px;
}

}  // namespace vlr::test
