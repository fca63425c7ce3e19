// TIM output of render to file: a `QuantFrame` written as one PlayStation
// TIM image (identifier 16; mode 8 for 16 colours, 9 for 255, 2 for direct
// colour), colour table and image block little-endian. The file is written
// under a temporary name beside the target and renamed over it at the end,
// so a failed write never leaves a truncated file under the user's name.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/io/stream.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/quant.h"

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A colour as a TIM colour word; black gets bit 15 so that it stays opaque.
uint16_t colourWord(uint8_t r, uint8_t g, uint8_t b) {
    const uint16_t v = static_cast<uint16_t>((b >> 3) << 10 | (g >> 3) << 5 | (r >> 3));
    return v == 0 ? 0x8000 : v;
}

void putBlockHeader(std::vector<uint8_t>& b, uint32_t size, uint16_t w, uint16_t h) {
    put32(b, size);
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
}

// The whole file in memory: the frame's rows are the largest part and a
// frame already holds three planes of that size.
bool encodeTim(QuantFrame* f, std::vector<uint8_t>& b) {
    const int32_t w = f->width, h = f->height;
    const int bits = f->colours == 16 ? 4 : f->colours == 255 ? 8 : 15;
    put32(b, 16);
    put32(b, bits == 4 ? 8 : bits == 8 ? 9 : 2);
    std::vector<uint8_t> cache, indices;
    if (bits != 15) {
        if (quantBuildPalette(f) != 0) return false;
        cache.assign(kQuantCacheSize, kQuantCacheEmpty);
        indices.resize(static_cast<size_t>(w) + 4);
        const uint16_t entries = bits == 4 ? 16 : 256;
        putBlockHeader(b, entries * 2u + 12u, entries, 1);
        for (int i = 0; i < f->colours; ++i)
            put16(b, colourWord(f->palette[3 * i], f->palette[3 * i + 1], f->palette[3 * i + 2]));
        if (bits == 8) put16(b, 0);
    }
    const uint32_t rowBytes = bits == 4   ? 2u * ((w + 3) / 4)
                              : bits == 8 ? static_cast<uint32_t>(w + 1) & ~1u
                                          : 2u * w;
    putBlockHeader(b, h * rowBytes + 12u, static_cast<uint16_t>(rowBytes / 2),
                   static_cast<uint16_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const size_t at = static_cast<size_t>(y) * w;
        if (bits == 15) {
            for (int32_t x = 0; x < w; ++x)
                put16(b, colourWord(f->red[at + x], f->green[at + x], f->blue[at + x]));
            continue;
        }
        std::fill(indices.begin(), indices.end(), 0);
        quantMapRow(f, y, indices.data(), cache.data(), f->errorRow != nullptr);
        // Indices select colour-table entries as they are: entry i is palette
        // colour i.
        if (bits == 4)
            for (uint32_t i = 0; i < rowBytes / 2; ++i) {
                const uint8_t* q = &indices[4 * i];
                put16(b, (q[0] & 15) | (q[1] & 15) << 4 | (q[2] & 15) << 8 | (q[3] & 15) << 12);
            }
        else
            for (uint32_t i = 0; i < rowBytes / 2; ++i)
                put16(b, indices[2 * i] | indices[2 * i + 1] << 8);
    }
    return true;
}

}  // namespace

int32_t timWriteFile(QuantFrame* frame, const char* path) {
    std::vector<uint8_t> bytes;
    const bool encoded = frame != nullptr && path != nullptr && encodeTim(frame, bytes);
    quantFrameFree(frame);
    if (!encoded) return errTimWrite;
    // Written beside the target under a name of this write's own, then
    // renamed over it only when complete.
    char temp[4096];
    FileStream* stream = nullptr;
    if (strmCreateBeside(&stream, path, temp, sizeof temp) < 0) return errTimWrite;
    FILE* out = stream->file;
    stream->file = nullptr;
    strmClose(stream);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written || std::rename(temp, path) != 0) {
        std::remove(temp);
        return errTimWrite;
    }
    return 0;
}
