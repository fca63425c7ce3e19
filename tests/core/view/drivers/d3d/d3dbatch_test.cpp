// The batch over a hand-built view context: reservations at the buffer
// limits, texture runs, the instruction streams as the layer reads them
// back, their reuse across equal redraws, and the copy to the screen.
#include "core/view/drivers/d3d/d3dbatch.h"

#include <gtest/gtest.h>

#include "d3dtestview.h"

namespace {

// Drives the shared vertex batch through begin, reserve, put and execute, then judges it by the
// instruction streams read back from the execute buffers, by the counters of the DirectDraw layer
// and by pixels on the screen. The tests append through the global d3dBatch, while the view
// context holds the buffer pairs and the index of the current one. Settings and counters are reset
// before the view opens, so the object count at the end tells whether closing released what
// opening made.
struct Batch : ::testing::Test {
    TestContext view;
    void SetUp() override {
        ddrawResetSettings();
        ddrawResetCounters();
        ASSERT_TRUE(view.open(64, 48));
        // A handle of its own for triangles drawn before a texture run is begun, so that they can
        // be told apart in the stream.
        view.ctx->defaultTexture = 7;
    }
    void TearDown() override {
        view.close();
        EXPECT_EQ(ddrawCounters()->objects, 0u);
    }
    void triangle(float x = 1) {
        // A result of 1 means that the triangle fits the current batch; 0 would mean that the
        // batch was executed and a new one begun.
        ASSERT_EQ(d3dReserveTriangles(1), 1);
        for (int i = 0; i < 3; ++i) d3dPutTriVertex(x + i, 2, 50, 65535, 0, 0, 255, 1, 1);
    }
    // The triangle stream of a pair as (texture handle, triangles) per run.
    std::vector<std::pair<uint32_t, int>> runsOf(int pair) {
        std::vector<std::pair<uint32_t, int>> runs;
        // Kept across instructions, because a texture handle stays in force until another render
        // state replaces it.
        uint32_t handle = 0;
        for (const ReadInstruction& i : readStream(view.ctx->triBuffers[pair], kD3dTriangleStreamOffset)) {
            if (i.opcode == D3DOP_STATERENDER && i.words[0] == D3DRENDERSTATE_TEXTUREHANDLE)
                handle = i.words[1];
            // Triangle instructions with a count of zero draw nothing and are not runs.
            if (i.opcode == D3DOP_TRIANGLE && i.count > 0) runs.emplace_back(handle, i.count);
        }
        return runs;
    }
};

TEST_F(Batch, ReservationsExecuteAtTheLimits) {
    // A reservation fits while the new total stays below 768 triangle or 1024 line vertices: 764 +
    // 3 = 767 fits, 765 + 3 = 768 does not; 1021 + 2 = 1023 fits, 1022 + 2 = 1024 does not.
    const struct {
        const char* what;
        bool lines;
        int32_t filled;
        int32_t expect;
    } kCases[] = {
        {"765 triangle vertices", false, 765, 0},
        {"764 triangle vertices", false, 764, 1},
        {"1022 line vertices", true, 1022, 0},
        {"1021 line vertices", true, 1021, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
        const int32_t pair = view.ctx->pairIndex;
        // Vertices are put without reserving, so the count reaches the wanted fill exactly and no
        // batch is executed on the way.
        for (int32_t i = 0; i < c.filled; ++i) {
            if (c.lines)
                d3dPutLineVertex(1, 1, 10, 255, 255, 255);
            else
                d3dPutTriVertex(1, 1, 10, 65535, 65535, 65535, 255, 1, 1);
        }
        const uint32_t executes = ddrawCounters()->executes;
        EXPECT_EQ(c.lines ? d3dReserveLines(1) : d3dReserveTriangles(1), c.expect);
        if (c.expect == 0) {
            // One execute and not two, since a case fills just one of the two vertex kinds.
            EXPECT_EQ(ddrawCounters()->executes, executes + 1);
            EXPECT_EQ(view.ctx->pairIndex, pair + 1) << "a new batch on the next pair";
            EXPECT_EQ(d3dBatch.triCount + d3dBatch.lineCount, 0);
        } else {
            EXPECT_EQ(ddrawCounters()->executes, executes);
        }
        EXPECT_EQ(d3dBatchExecute(view.ctx, 1), 0);
    }
}

TEST_F(Batch, TextureRunsAndTheirStream) {
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    triangle();  // the default texture, 7
    triangle();
    d3dTextureRunBegin(5);
    triangle();
    d3dTextureRunClose(view.ctx);
    d3dTextureRunBegin(9);  // nothing drawn with 9
    d3dTextureRunBegin(7);  // back to the default: the first run goes on
    triangle();
    d3dTextureRunBegin(-1);
    triangle();
    ASSERT_EQ(d3dBatchExecute(view.ctx, 0), 0);
    // Runs keep the order of drawing: the triangle after texture 5 gets an entry of its own
    // instead of joining the first two with 7. Texture 9 leaves no entry, and -1 arrives as handle
    // 0.
    const std::vector<std::pair<uint32_t, int>> want = {{7, 2}, {5, 1}, {7, 1}, {0, 1}};
    EXPECT_EQ(runsOf(0), want);

    // The stream's bytes: copy the vertices, blend around the untextured
    // run, triangle entries on 8-byte boundaries, the texture reset and EXIT.
    const std::vector<ReadInstruction> s = readStream(view.ctx->triBuffers[0], kD3dTriangleStreamOffset);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0].opcode, D3DOP_PROCESSVERTICES);
    // 15 is the vertex count of the whole batch, five triangles of three.
    EXPECT_EQ(s[0].words, (std::vector<uint32_t>{D3DPROCESSVERTICES_COPY, 0, 15, 0}));
    int blendOn = 0, blendOff = 0;
    for (const ReadInstruction& i : s) {
        if (i.opcode == D3DOP_TRIANGLE && i.count > 0) {
            EXPECT_EQ(i.offset % 8, 0u);
            EXPECT_EQ(i.size, 8);
            // A D3DTRIANGLE is four 16-bit fields, three vertex indices and the flags, so the
            // flags are the high half of the second word.
            EXPECT_EQ(i.words[1] >> 16, D3DTRIFLAG_EDGEENABLETRIANGLE);
        }
        // The words are pairs of state and value, hence the step of two.
        if (i.opcode == D3DOP_STATERENDER)
            for (size_t k = 0; k + 1 < i.words.size(); k += 2)
                if (i.words[k] == D3DRENDERSTATE_BLENDENABLE) (i.words[k + 1] ? blendOn : blendOff)++;
    }
    EXPECT_EQ(blendOn, 1);
    EXPECT_EQ(blendOff, 1);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[s.size() - 2].opcode, D3DOP_STATERENDER);
    EXPECT_EQ(s[s.size() - 2].words, (std::vector<uint32_t>{D3DRENDERSTATE_TEXTUREHANDLE, 0}));
    EXPECT_EQ(s.back().opcode, D3DOP_EXIT);
    EXPECT_EQ(ddrawCounters()->triangles, 5u);
    // The batch above was executed with 0. This empty one is executed with 1, as at the end of the
    // other tests.
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    EXPECT_EQ(d3dBatchExecute(view.ctx, 1), 0);
}

TEST_F(Batch, EveryTriangleItsOwnTexture) {
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    for (int i = 0; i < 6; ++i) {
        d3dTextureRunBegin(100 + i % 2);
        triangle();
    }
    ASSERT_EQ(d3dBatchExecute(view.ctx, 1), 0);
    // Two handles alternate, so equal handles that are not neighbours must not be merged: six
    // triangles stay six runs.
    EXPECT_EQ(runsOf(0).size(), 6u);
}

// Two redraws that append the same vertices in the same runs, over three
// batches each, write their instruction streams once.
TEST_F(Batch, EqualRedrawsReuseEveryStream) {
    auto frame = [this] {
        ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
        // A batch takes 255 triangles, as the next reservation finds 765 vertices. The 600
        // triangles therefore split into 255, 255 and 90, while the lines, at most 510 vertices a
        // batch, never reach their own limit.
        for (int i = 0; i < 600; ++i) {
            // Texture 3 falls on different places in the three batches, and on none in the last
            // (triangles 510 to 599), so their streams differ from one another.
            d3dTextureRunBegin(i % 100 == 0 ? 3 : 4);
            (void)d3dReserveTriangles(1);
            for (int k = 0; k < 3; ++k) d3dPutTriVertex(float(k), 1, 10, 65535, 0, 0, 255, 1, 1);
            (void)d3dReserveLines(1);
            d3dPutLineVertex(0, 0, 1, 255, 0, 0);
            d3dPutLineVertex(5, 5, 1, 255, 0, 0);
        }
        ASSERT_EQ(d3dBatchExecute(view.ctx, 1), 0);
    };
    frame();
    const uint32_t written = ddrawCounters()->executeData;
    const uint32_t executes = ddrawCounters()->executes;
    EXPECT_GE(executes, 6u) << "three batches of triangles and lines";
    frame();
    EXPECT_EQ(ddrawCounters()->executeData, written) << "no stream written again";
    // The second frame executes as often as the first, so the saving lies in writing the streams
    // and not in skipped drawing.
    EXPECT_EQ(ddrawCounters()->executes, 2 * executes);
    EXPECT_EQ(ddrawCounters()->triangles, 1200u);
    EXPECT_EQ(ddrawCounters()->lines, 1200u);

    // A frame of the quality redraw writes its triangle streams anew.
    view.ctx->frameState = 2;
    frame();
    EXPECT_GT(ddrawCounters()->executeData, written);
}

TEST_F(Batch, VerticesAndRepeats) {
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    d3dPutTriVertex(1.5f, 2.5f, 40, 65535, 65535, 65535, 200, 0.25f, 0.75f);
    const D3DTLVERTEX& v = d3dBatch.triBase[0];
    // 65535 * 0.003891 is just under 255 and is truncated to 254, which is 0xFE.
    EXPECT_EQ(v.color, 200u << 24 | 0xFEFEFEu) << "white arrives as 254";
    EXPECT_FLOAT_EQ(v.sz, 0.4f);
    EXPECT_FLOAT_EQ(v.rhw, 1.0f);
    EXPECT_FLOAT_EQ(v.tu, 0.25f);

    // A pentagon a..e: the triangles (a, b, c), (d, e, c), (a, c, e).
    d3dBatch.triWrite = d3dBatch.triBase;
    // Write pointer and count are rewound together; with one of them left behind, the vertices
    // read back would not be those just put.
    d3dBatch.triCount = 0;
    for (int i = 0; i < 5; ++i) d3dPutTriVertex(float(i), 0, 1, 0, 0, 0, 255, 0, 0);
    // Appends c, a, c, e after the five vertices, which makes nine.
    d3dRepeatVertices(5);
    std::vector<float> xs;
    for (int i = 0; i < d3dBatch.triCount; ++i) xs.push_back(d3dBatch.triBase[i].sx);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4, 2, 0, 2, 4}));

    // A fan of five around A: (A, 1, 2), (3, A, 2), (4, A, 3).
    d3dBatch.triWrite = d3dBatch.triBase;
    d3dBatch.triCount = 0;
    // Comes before the fan's first vertex and adds none itself. Later -1 and -3 each append the
    // centre and the rim vertex before the newest: after 13 come 10 and 12, after 14 come 10 and
    // 13.
    d3dRepeatVertices(-2);
    for (int i = 0; i < 5; ++i) {
        d3dPutTriVertex(float(10 + i), 0, 1, 0, 0, 0, 255, 0, 0);
        if (i == 3) d3dRepeatVertices(-1);
        if (i > 3) d3dRepeatVertices(-3);
    }
    xs.clear();
    for (int i = 0; i < d3dBatch.triCount; ++i) xs.push_back(d3dBatch.triBase[i].sx);
    EXPECT_EQ(xs, (std::vector<float>{10, 11, 12, 13, 10, 12, 14, 10, 13}));

    // A quad a, b, c, d adds d, a, c.
    d3dBatch.triWrite = d3dBatch.triBase;
    d3dBatch.triCount = 0;
    for (int i = 0; i < 4; ++i) d3dPutTriVertex(float(i), 0, 1, 0, 0, 0, 255, 0, 0);
    d3dRepeatVertices(4);
    EXPECT_EQ(d3dBatch.triBase[4].sx, 0.0f);
    EXPECT_EQ(d3dBatch.triBase[5].sx, 2.0f);
    // Empties the batch, so the execute below has no triangles to draw.
    d3dBatch.triCount = 0;
    EXPECT_EQ(d3dBatchExecute(view.ctx, 1), 0);
}

TEST_F(Batch, PresentCopiesTheBackBufferEvenWhenEmpty) {
    // The fixture's view is at another size and place; this test needs one whose corner is at
    // (100, 50) on the screen.
    view.close();
    ASSERT_TRUE(view.open(32, 16, 100, 50));
    view.clearTo(10, 200, 30);
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    ASSERT_EQ(d3dBatchExecute(view.ctx, 1), 0);
    EXPECT_EQ(view.screenPixel(100, 50), 0x0AC81Eu);
    // Last pixel of the 32 by 16 view: 100 + 31 and 50 + 15. The next one to the right must stay
    // untouched.
    EXPECT_EQ(view.screenPixel(131, 65), 0x0AC81Eu);
    EXPECT_EQ(view.screenPixel(132, 65), 0u);
    EXPECT_EQ(view.ctx->pairIndex, -1);

    // A pending sub-rectangle limits the next copy only.
    view.clearTo(255, 0, 0);
    view.ctx->subRect[0] = 0;
    view.ctx->subRect[1] = 0;
    view.ctx->subRect[2] = 4;
    view.ctx->subRect[3] = 4;
    view.ctx->subRectSet = 1;
    ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
    ASSERT_EQ(d3dBatchExecute(view.ctx, 1), 0);
    // The right edge 4 is exclusive: column 100 + 3 is copied, column 104 keeps the colour of the
    // earlier frame.
    EXPECT_EQ(view.screenPixel(103, 53), 0xFF0000u);
    EXPECT_EQ(view.screenPixel(104, 53), 0x0AC81Eu);
    EXPECT_EQ(view.ctx->subRectSet, 0);
}

}  // namespace
