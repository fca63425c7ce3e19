// CTI images (".cti"): the system's own uncompressed 32-bit file, a 12-byte
// header (magic, width, height) and the pixels of a data type 0 table as
// they lie in memory, row 0 first. Read and written at any position.
//
// Holds: a header whose pixels the file does not hold is refused before
// anything is allocated for it.
#include <cstdlib>

#include "core/render/table.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/imgfile.h"

using namespace vlr;

namespace {

constexpr uint32_t kCtiMagic = 0x4D081068;
constexpr int64_t kHeaderBytes = 12;

struct CtiState {
    uint32_t width;
    uint32_t height;
    FILE* stream;
};

CtiState* stateOf(Table* t) {
    return static_cast<CtiState*>(t->formatData);
}

RenderStatus err(RenderStatus code) {
    return rsTableError | code;
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

RenderStatus ctiOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                     const char*) {
    const char* mode = (flags & (kAccessWrite | kAccessCreate)) ? "wb" : "rb";
    FILE* f = nullptr;
    if (RenderStatus rc = imgOpenFile(searchPath, name, flags, mode, &f); rc != 0) return rc;
    auto* st = static_cast<CtiState*>(std::calloc(1, sizeof(CtiState)));
    if (st == nullptr) {
        std::fclose(f);
        return err(rsNoMemory);
    }
    st->stream = f;
    t->formatData = st;
    return 0;
}

RenderStatus ctiReadHeader(Table* t) {
    CtiState* st = stateOf(t);
    uint8_t head[kHeaderBytes];
    if (std::fread(head, 1, sizeof head, st->stream) != sizeof head) return err(rsReadError);
    if (get32(head) != kCtiMagic) return err(rsBadFile);
    const uint32_t w = get32(head + 4), h = get32(head + 8);
    const int64_t size = imgFileSize(st->stream);
    if (w > INT32_MAX || h > INT32_MAX || size < 0 ||
        (size - kHeaderBytes) / 4 / (w == 0 ? 1 : w) < static_cast<int64_t>(h))
        return err(rsBadFile);
    st->width = w;
    st->height = h;
    const int32_t res[2] = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
    setTableResolution(t, res);
    return 0;
}

RenderStatus ctiWriteHeader(Table* t) {
    CtiState* st = stateOf(t);
    if (t->maxDim != 1) return err(rsNotSupported);
    st->width = static_cast<uint32_t>(t->resolution[0]);
    st->height = static_cast<uint32_t>(t->resolution[1]);
    uint8_t head[kHeaderBytes];
    put32(head, kCtiMagic);
    put32(head + 4, st->width);
    put32(head + 8, st->height);
    // The header goes to the start of the file wherever the stream stands:
    // a table closed after its rows were written gets it there too.
    if (std::fseek(st->stream, 0, SEEK_SET) != 0) return err(rsWriteError);
    if (std::fwrite(head, 1, sizeof head, st->stream) != sizeof head) return err(rsWriteError);
    return 0;
}

// Places the stream at the request's first pixel; fail is the status of a
// request that runs past the image.
RenderStatus seekTo(CtiState* st, const int32_t* pos, int32_t count, RenderStatus fail) {
    if (pos[0] < 0 || pos[1] < 0 || count < 0) return err(fail);
    const int64_t index = static_cast<int64_t>(pos[1]) * st->width + pos[0];
    if (index + count > static_cast<int64_t>(st->width) * st->height) return err(fail);
    const long at = static_cast<long>(kHeaderBytes + 4 * index);
    if (std::ftell(st->stream) != at && std::fseek(st->stream, at, SEEK_SET) != 0)
        return err(rsSeekError);
    return 0;
}

RenderStatus ctiRead(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                     void* buffer) {
    CtiState* st = stateOf(t);
    *countDone = 0;
    if (RenderStatus rc = seekTo(st, pos, count, rsReadError); rc != 0) return rc;
    const size_t bytes = static_cast<size_t>(count) * 4;
    if (std::fread(buffer, 1, bytes, st->stream) != bytes) return err(rsReadError);
    *countDone = count;
    return 0;
}

RenderStatus ctiWrite(Table* t, const int32_t* pos, int32_t count, int32_t* countDone,
                      void* buffer) {
    CtiState* st = stateOf(t);
    *countDone = 0;
    if (RenderStatus rc = seekTo(st, pos, count, rsWriteError); rc != 0) return rc;
    const size_t bytes = static_cast<size_t>(count) * 4;
    if (std::fwrite(buffer, 1, bytes, st->stream) != bytes) return err(rsWriteError);
    *countDone = count;
    return 0;
}

RenderStatus ctiFlush(Table* t) {
    CtiState* st = stateOf(t);
    if (st != nullptr) std::fflush(st->stream);
    return 0;
}

RenderStatus ctiClose(Table* t) {
    CtiState* st = stateOf(t);
    if (st == nullptr) return 0;
    std::fclose(st->stream);
    std::free(st);
    t->formatData = nullptr;
    return 0;
}

}  // namespace

int ctiIdentify(const char*, const char* fileName) {
    return imgNameHasExtension(fileName, ".cti") ? 1 : 0;
}

RenderStatus ctiTableSetup(Table* t) {
    if (t->dataType != kDataRGBA8) return err(rsNotSupported);
    return setTableIOCallbacks(t, ctiRead, ctiWrite, ctiFlush, ctiOpen, ctiReadHeader,
                               ctiWriteHeader, ctiClose);
}
