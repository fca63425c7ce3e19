// Fuzzes the table file readers: the input becomes a file (in memory), is
// opened in the named format, loaded into memory and read at scattered
// positions. Every outcome is a status; the sanitizers catch the rest.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/render/context.h"
#include "core/render/table.h"
#include "core/render/table_format.h"

#ifndef FUZZ_FORMAT
// With -1 the options string stays empty and names no format; a build that defines 0 or more pins
// that one.
#define FUZZ_FORMAT -1
#endif

namespace {

void readAround(vlr::Table* t, int32_t dataType, const uint8_t* data, size_t size) {
    // The width is a divisor below, so zero must not get past here.
    if (t->resolution[0] < 1) return;
    const int32_t w = t->resolution[0], h = t->maxDim >= 1 ? t->resolution[1] : 1;
    if (static_cast<int64_t>(w) > 4096) return;
    // Eight bytes an element and eight spare, at most 32776 bytes with the width limit above.
    std::vector<uint8_t> buf(static_cast<size_t>(w) * 8 + 8);
    // Up to eight positions from the first 16 bytes. In a 100 by 4 table, bytes 250 and 7 give
    // column 50, row 3 and a run of 50, which ends with the row.
    for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
        const int32_t pos[2] = {data[i] % w, data[i + 1] % (h > 0 ? h : 1)};
        const int32_t n = w - pos[0];
        int32_t got = 0;
        (void)t->getRun(t, pos, n, &got, buf.data());
        (void)dataType;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("table", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    // The memory file has no path of its own. Opening this one starts at offset 0, wherever the
    // write above left fd, but fd must stay open until the tables are done.
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char options[32] = "";
    if (FUZZ_FORMAT >= 0) std::snprintf(options, sizeof options, "format=%d", FUZZ_FORMAT);
    vlr::RenderContext* ctx = nullptr;
    if (vlr::createRenderContext(&ctx) != 0) {
        close(fd);
        return 0;
    }
    const int32_t types[] = {vlr::kDataRGBA8, vlr::kDataRGB8,  vlr::kDataRuns,
                             vlr::kDataBump,  vlr::kDataDepth, vlr::kDataByte};
    // The last byte picks the type: 8 gives index 2, kDataRuns. The memory load takes RGBA8 in its
    // place, while the file table is opened with kDataRuns itself.
    const int32_t dt = types[size > 0 ? data[size - 1] % 6 : 0];
    vlr::Table* mem = nullptr;
    if (vlr::newTableObject(&mem, ctx, vlr::kMemResident) == 0) {
        (void)vlr::createTableFromFile(mem, dt == vlr::kDataRuns ? vlr::kDataRGBA8 : dt, "f",
                                       nullptr, path, options);
        (void)vlr::releaseTable(mem);
    }
    vlr::Table* file = nullptr;
    if (vlr::newTableObject(&file, ctx, vlr::kFileResident) == 0) {
        if (vlr::openTable(file, dt, nullptr, path, vlr::kAccessRead, options) == 0)
            readAround(file, dt, data, size);
        (void)vlr::releaseTable(file);
    }
    vlr::destroyRenderContext(ctx);
    close(fd);
    return 0;
}
