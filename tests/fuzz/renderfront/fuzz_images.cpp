// Fuzzes the front end's image readers: the input becomes a file (in
// memory), is opened through the driver named by FUZZ_DRIVER (0 TIM, 1 CTI,
// 2 JPEG, 3 AVI through the AVIFile module), loaded into memory in both pixel forms the driver
// takes, and read again through a file-resident table row by row. Every outcome is a status.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/render/context.h"
#include "core/render/table.h"
#include "core/render/table_format.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/vfwbind.h"

#ifndef FUZZ_DRIVER
#define FUZZ_DRIVER 0
#endif

namespace {

void readRows(vlr::Table* t) {
    const int32_t w = t->resolution[0], h = t->resolution[1];
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return;
    std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 4);
    const int32_t pos[2] = {0, 0};
    int32_t got = 0;
    // The sequential JPEG driver takes the whole image at once; the others
    // take it too, row after row.
    (void)t->read(t, pos, w * h, &got, buf.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("image", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    vlr::RenderContext* ctx = nullptr;
    if (vlr::createRenderContext(&ctx) != 0) {
        close(fd);
        return 0;
    }
#ifdef FUZZ_AVIFILE
    gVfwAviFileLibrary = FUZZ_AVIFILE;
#endif
    const vlr::TableIdentifyFn identify[] = {timIdentify, ctiIdentify, jpegIdentify, aviIdentify};
    const vlr::TableSetupFn setup[] = {timTableSetup, ctiTableSetup, jpegTableSetup, aviTableSetup};
    int32_t format = -1;
    if (vlr::registerTableFormat(ctx, identify[FUZZ_DRIVER], setup[FUZZ_DRIVER], 2, &format) == 0) {
        char options[32];
        std::snprintf(options, sizeof options, "format=%d", format);
        const int32_t types[] = {vlr::kDataRGBA8, vlr::kDataRGB8};
        for (int32_t dt : types) {
            vlr::Table* mem = nullptr;
            if (vlr::newTableObject(&mem, ctx, vlr::kMemResident) == 0) {
                (void)vlr::createTableFromFile(mem, dt, "f", nullptr, path, options);
                (void)vlr::releaseTable(mem);
            }
        }
        vlr::Table* file = nullptr;
        if (vlr::newTableObject(&file, ctx, vlr::kFileResident) == 0) {
            if (vlr::openTable(file, vlr::kDataRGBA8, nullptr, path, vlr::kAccessRead, options) ==
                0)
                readRows(file);
            (void)vlr::releaseTable(file);
        }
    }
    vlr::destroyRenderContext(ctx);
    close(fd);
    return 0;
}
