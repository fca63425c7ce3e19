// The accumulation buffer (see accbuf.h). The file holds, for each image
// row from the top, the four plane rows red, green, blue, alpha, each
// width little-endian u16 sums; row y starts at y * 8 * width. A run that
// starts inside a row loads that row's sums first, so partial rows add to
// what the row already holds.
#include "core/renderfront/accbuf.h"
#include "core/renderfront/imgfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"

namespace {
constexpr int32_t kBadColumn = -4;

void tempPath(char* out, size_t size, const char* name) {
    std::snprintf(out, size, "%s", imgTempPath(name).c_str());
}

int32_t rowBytes(const AccumBuffer* b) {
    return b->width * 2;
}

int32_t seekRow(AccumBuffer* b, int32_t y) {
    return strmSeek(b->stream, y * 4 * rowBytes(b), SEEK_SET);
}

int32_t readPlanes(AccumBuffer* b) {
    for (uint16_t* plane : b->planes) {
        const int32_t rc = strmRead16(b->stream, plane, b->width);
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t writePlanes(AccumBuffer* b) {
    for (uint16_t* plane : b->planes) {
        const int32_t rc = strmWrite16(b->stream, plane, b->width);
        if (rc < 0) return rc;
    }
    return 0;
}

void freePlanes(AccumBuffer* b) {
    for (uint16_t*& plane : b->planes) memFreeAndClear(&plane);
}

int32_t allocPlanes(AccumBuffer* b, int32_t width) {
    freePlanes(b);
    b->width = width;
    for (uint16_t*& plane : b->planes) {
        plane = static_cast<uint16_t*>(memCalloc(size_t(width) * sizeof(uint16_t)));
        if (!plane) return errNoMemory;
    }
    return 0;
}
}  // namespace

int32_t accbufCreate(AccumBuffer** out, int32_t width, int32_t height, uint16_t) {
    *out = nullptr;
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return errBadInput;
    auto* b = static_cast<AccumBuffer*>(memCalloc(sizeof(AccumBuffer)));
    if (!b) return errNoMemory;
    b->flags = kAccumWide | kAccumSpooled;
    if (allocPlanes(b, width) != 0) {
        accbufFree(b);
        return errNoMemory;
    }
    tempPath(b->path, sizeof b->path, "vxaccbuf.tmp");
    const int32_t rc = strmOpen(&b->stream, b->path, "wb+");
    if (rc < 0) {
        b->path[0] = 0;  // nothing was created
        accbufFree(b);
        return rc;
    }
    *out = b;
    return 0;
}

void accbufFree(AccumBuffer* b) {
    if (!b) return;
    freePlanes(b);
    if (b->stream) {
        strmClose(b->stream);
        b->stream = nullptr;
    }
    if (b->path[0]) unlink(b->path);
    memFree(b);
}

int32_t accbufReset(AccumBuffer* b, int32_t width, int32_t height) {
    if (!b) return 0;
    b->flags = uint16_t((b->flags & (0x1 | 0x2 | 0x4)) | kAccumAdd);
    b->passes = 0;
    b->scale = 0.0f;
    if (width != b->width && allocPlanes(b, width) != 0) return errNoMemory;
    for (uint16_t* plane : b->planes) std::memset(plane, 0, size_t(width) * sizeof(uint16_t));
    int32_t rc = strmSeek(b->stream, 0, SEEK_SET);
    for (int32_t y = 0; rc >= 0 && y < height; ++y) rc = writePlanes(b);
    return rc < 0 ? rc : 0;
}

int32_t accbufAddRow(AccumBuffer* b, uint8_t* pixels, int32_t x, int32_t y, int32_t count,
                     int32_t width) {
    if (x >= width || x < 0 || width != b->width) return kBadColumn;
    int32_t rc = seekRow(b, y);
    if (rc < 0) return rc;
    int32_t index = x;
    bool loaded = false;
    for (int32_t i = 0; i < count; ++i) {
        if (index == 0 || !loaded) {
            // The row's sums, then back to its start for the write.
            const int32_t start = strmTell(b->stream);
            if ((rc = readPlanes(b)) < 0) return rc;
            if ((rc = strmSeek(b->stream, start, SEEK_SET)) < 0) return rc;
            loaded = true;
        }
        uint8_t* px = pixels + 4 * i;
        for (int32_t k = 0; k < 4; ++k) {
            uint16_t& sum = b->planes[k][index];
            sum = (b->flags & kAccumAdd) ? uint16_t(sum + px[k]) : uint16_t(sum - px[k]);
            if (b->flags & kAccumWrite) {
                const int16_t s = int16_t(sum);
                px[k] = s == 0 ? 0 : uint8_t(int32_t(b->scale * float(s)));
            }
        }
        if (++index == width) {
            if ((rc = writePlanes(b)) < 0) return rc;
            index = 0;
            loaded = false;
        }
    }
    // A run that ends inside a row keeps that row's sums too.
    if (loaded && (rc = writePlanes(b)) < 0) return rc;
    return 0;
}
