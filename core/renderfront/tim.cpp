// TIM images (".tim"), read as tables of data type 0. A TIM file holds an
// 8-byte header, up to two colour-table blocks and one image block whose
// rows are 16-bit words: four 4-bit or two 8-bit indices per word, or one
// 15-bit colour word. The driver only reads; render to file writes TIM.
//
// Holds: every block size and the image block's rows are checked against
// the file before anything is allocated; colour indices select among 256
// converted entries (unused entries are transparent black), so no index
// reads outside the table.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/render/table.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/imgfile.h"

using namespace vlr;

namespace {

constexpr uint32_t kClutMaxBlockBytes = 524;
constexpr uint16_t kSlotEmpty = 0xFFFF;

struct ClutSlot {
    uint8_t header[12];
    uint16_t w;
    uint16_t entries[256];
};

struct TimState {
    FILE* stream;
    int32_t width;
    int32_t height;
    uint16_t bits;
    uint8_t colours[256][4];
    uint16_t rowWords;
    uint8_t* rowBuffer;
    uint32_t dataOffset;
    ClutSlot small, large;
};

TimState* stateOf(Table* t) {
    return static_cast<TimState*>(t->formatData);
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void colourWord(uint16_t e, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>((e & 31) << 3);
    out[1] = static_cast<uint8_t>(((e >> 5) & 31) << 3);
    out[2] = static_cast<uint8_t>(((e >> 10) & 31) << 3);
    out[3] = (out[0] == 0 && out[1] == 0 && out[2] == 0 && !(e & 0x8000)) ? 0 : 255;
}

RenderStatus err(RenderStatus code) {
    return rsTableError | code;
}

// One colour-table block into the slot its width selects.
RenderStatus readClutBlock(TimState* st) {
    uint8_t head[12];
    if (std::fread(head, 1, 12, st->stream) != 12) return err(rsReadError);
    const uint32_t length = le32(head);
    const uint16_t w = le16(head + 8), h = le16(head + 10);
    if (length > kClutMaxBlockBytes || w > 256) return err(rsReadError);
    if (h == 0) return err(rsBadFile);
    ClutSlot* slot = w <= 16 ? &st->small : &st->large;
    std::memcpy(slot->header, head, 12);
    slot->w = w;
    uint8_t raw[512];
    if (std::fread(raw, 1, static_cast<size_t>(w) * 2, st->stream) != static_cast<size_t>(w) * 2)
        return err(rsReadError);
    for (int i = 0; i < w; ++i) slot->entries[i] = le16(raw + 2 * i);
    const long skip = static_cast<long>(h - 1) * w * 2;
    if (skip > 0 && std::fseek(st->stream, skip, SEEK_CUR) != 0) return err(rsReadError);
    return 0;
}

// Reads the colour tables and converts the chosen one; *bits gets 4 or 8.
RenderStatus readClut(TimState* st, uint32_t flags, uint16_t* bits) {
    st->small.w = st->large.w = kSlotEmpty;
    if (RenderStatus rc = readClutBlock(st); rc != 0) return rc;
    if (flags & 4)
        if (RenderStatus rc = readClutBlock(st); rc != 0) return rc;
    const int16_t sw = static_cast<int16_t>(st->small.w), lw = static_cast<int16_t>(st->large.w);
    const ClutSlot* chosen = lw >= sw ? &st->large : &st->small;
    std::memset(st->colours, 0, sizeof st->colours);
    for (int i = 0; i < chosen->w && i < 256; ++i) colourWord(chosen->entries[i], st->colours[i]);
    *bits = chosen->w == 16 ? 4 : 8;
    return 0;
}

RenderStatus timReadHeader(Table* t) {
    TimState* st = stateOf(t);
    uint8_t head[8];
    if (std::fread(head, 1, 8, st->stream) != 8) return err(rsReadError);
    if (head[0] != 0x10) return err(rsBadFile);
    if (head[1] != 0) return err(rsCantDetermineFormat);
    const uint32_t flags = le32(head + 4);
    const uint32_t mode = flags & 7;
    const bool clut = (flags & 8) != 0;
    const bool mapped = mode == 0 || mode == 1 || mode == 4;
    if (!(mapped || mode == 2) || clut != mapped) return err(rsBadFile);
    st->bits = 15;
    if (clut) {
        if (RenderStatus rc = readClut(st, flags, &st->bits); rc != 0) return rc;
    }
    uint8_t image[12];
    if (std::fread(image, 1, 12, st->stream) != 12) return err(rsReadError);
    const uint16_t w = le16(image + 8), h = le16(image + 10);
    const long pos = std::ftell(st->stream);
    const int64_t size = imgFileSize(st->stream);
    if (pos < 0 || size < 0) return err(rsReadError);
    // The rows must all be in the file: a header cannot ask for memory the
    // file does not back.
    if (w == 0 || h == 0 || size - pos < static_cast<int64_t>(w) * h * 2) return err(rsBadFile);
    st->rowWords = w;
    st->height = h;
    st->width = st->bits == 4 ? w * 4 : st->bits == 8 ? w * 2 : w;
    st->dataOffset = static_cast<uint32_t>(pos);
    st->rowBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 2));
    if (st->rowBuffer == nullptr) return err(rsNoMemory);
    const int32_t res[2] = {st->width, st->height};
    setTableResolution(t, res);
    setTableAspect(t, res);
    return 0;
}

void convertRow(const TimState* st, int32_t from, int32_t n, uint8_t* out) {
    for (int32_t x = from; x < from + n; ++x, out += 4) {
        if (st->bits == 15) {
            colourWord(le16(st->rowBuffer + 2 * x), out);
            continue;
        }
        const uint8_t index =
            st->bits == 8 ? st->rowBuffer[x]
                          : static_cast<uint8_t>((st->rowBuffer[x >> 1] >> ((x & 1) * 4)) & 15);
        std::memcpy(out, st->colours[index], 4);
    }
}

// Reads count pixels from position on, whole rows after the first; a first
// row may start at any column.
RenderStatus timRead(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                     void* buffer) {
    TimState* st = stateOf(t);
    if (count > st->width && pos[0] != 0) return err(rsReadError);
    *countDone = 0;
    if (count < 1) return 0;
    if (pos[0] < 0 || pos[0] >= st->width || pos[1] < 0) return err(rsReadError);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t column = pos[0];
    for (int32_t row = pos[1]; *countDone < count; ++row, column = 0) {
        const int32_t n = std::min(st->width - column, count - *countDone);
        if (row >= st->height) return err(rsReadError);
        const long at =
            static_cast<long>(st->dataOffset) + static_cast<long>(row) * st->rowWords * 2;
        const size_t bytes = static_cast<size_t>(st->rowWords) * 2;
        if (std::fseek(st->stream, at, SEEK_SET) != 0 ||
            std::fread(st->rowBuffer, 1, bytes, st->stream) != bytes)
            return err(rsReadError);
        convertRow(st, column, n, out);
        out += static_cast<size_t>(n) * 4;
        *countDone += n;
    }
    return 0;
}

RenderStatus timRefuse(Table*, const int32_t*, int32_t, int32_t*, void*) {
    return err(rsNotSupported);
}

RenderStatus timRefuseHeader(Table*) {
    return err(rsNotSupported);
}

RenderStatus timFlush(Table*) {
    return 0;
}

RenderStatus timOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                     const char*) {
    auto* st = static_cast<TimState*>(std::calloc(1, sizeof(TimState)));
    if (st == nullptr) return err(rsNoMemory);
    const char* mode = (flags & (kAccessWrite | kAccessCreate)) ? "wb"
                       : (flags & kAccessReadWrite)             ? "rb+"
                                                                : "rb";
    if (RenderStatus rc = imgOpenFile(searchPath, name, flags, mode, &st->stream); rc != 0) {
        std::free(st);
        return rc;
    }
    t->formatData = st;
    return 0;
}

RenderStatus timClose(Table* t) {
    TimState* st = stateOf(t);
    if (st == nullptr) return 0;
    if (st->stream != nullptr) std::fclose(st->stream);
    std::free(st->rowBuffer);
    std::free(st);
    t->formatData = nullptr;
    return 0;
}

}  // namespace

int timIdentify(const char*, const char* fileName) {
    return imgNameHasExtension(fileName, ".tim") ? 1 : 0;
}

RenderStatus timTableSetup(Table* t) {
    if (t->dataType != kDataRGBA8) return err(rsNotSupported);
    return setTableIOCallbacks(t, timRead, timRefuse, timFlush, timOpen, timReadHeader,
                               timRefuseHeader, timClose);
}
