// Cube environment from six faces: one image six faces wide, in column
// order +Y, -X, +Z, +X, -Z, -Y, with a one-level directory. Opaque when no
// face has an alpha below 255. The row buffer is freed on every path.
#include <cstring>

#include "core/render/tables/table_internal.h"

namespace vlr {

// Checks that the six faces match, creates the destination with its directory, then assembles one
// wide row at a time from the same scanline of each face. Any failure skips the remaining work
// through rc and reaches the single place where the row buffer is freed.
RenderStatus img2env(Table* posX, Table* posY, Table* posZ, Table* negX, Table* negY, Table* negZ,
                     Table* dst, const char* name, uint32_t flags) {
    Table* faces[6] = {posY, negX, posZ, posX, negZ, negY};
    int32_t fw, fh;
    tableCurrentLevelSize(posY, &fw, &fh);
    for (Table* f : faces) {
        int32_t w, h;
        tableCurrentLevelSize(f, &w, &h);
        if (f->maxDim != 1 || w != fw || h != fh) return tableErr(rsTablesDifferentSize);
        if (f->dataType != posY->dataType) return tableErr(rsCantConvertData);
    }
    if (posY->dataType != kDataRGBA8 && posY->dataType != kDataRGB8)
        return tableErr(rsCantConvertData);
    const int32_t dt = posY->dataType == kDataRGB8 ? kDataRGB8 : kDataRGBA8;
    const int b = dt == kDataRGB8 ? 3 : 4;
    // The joined width is stored in 16 bits, so a face may be at most 5461 texels wide (5461 * 6 =
    // 32766).
    if (fw < 1 || fh < 1 || static_cast<int64_t>(fw) * 6 > INT16_MAX)
        return tableErr(rsInvalidArgument);
    const int32_t W = 6 * fw;
    auto* row = static_cast<uint8_t*>(getBytes(static_cast<size_t>(W) * b));
    if (row == nullptr) return tableErr(rsNoMemory);
    const int32_t res[2] = {W, fh};
    const int32_t format = dst->memOrg == kMemResident ? kLayoutMip : kFormatNativeMip28;
    dst->flags |= kTableMipMapped;
    RenderStatus rc = CreateTable(dst, dt, res, format, name,
                                  (flags & kAccessExclusive) | kAccessReadWrite, nullptr);
    TableLevelDirectory* dir = rc == 0 ? tableLevels(dst) : nullptr;
    if (rc == 0 && dir == nullptr) rc = tableErr(rsInfoMissing);
    // The directory has to be filled before the first row is written. A native file takes its
    // level width and offset from it, and with an empty directory texelsAfter would leave no room
    // and refuse the row.
    if (rc == 0) {
        dir->levels[0] = TableLevel{static_cast<int16_t>(W), static_cast<int16_t>(fh), 0};
        dir->levelCount = 1;
        dir->biasFixed = 0;
        dir->minSide = static_cast<int16_t>(W < fh ? W : fh);
        dir->totalBytes = static_cast<uint32_t>(W) * fh * b;
        rc = closeTable(dst);
        if (rc == 0) rc = flushTable(dst);
    }
    bool allOpaque = true;
    for (int32_t r = 0; rc == 0 && r < fh; ++r) {
        int32_t y = r;
        for (int k = 0; rc == 0 && k < 6; ++k) {
            Table* f = faces[k];
            y = (f->flags & kTableBottomUp) ? fh - 1 - r : r;
            const int32_t pos[2] = {0, y};
            int32_t got = 0;
            // Each face fills its own slice of the row. With fw = 256 and 4 bytes a texel, face 2
            // starts at byte 2048.
            rc = f->getRun(f, pos, fw, &got, row + static_cast<size_t>(k) * fw * b);
        }
        if (rc != 0) break;
        const int32_t pos[2] = {0, y};
        int32_t put = 0;
        rc = dst->putRun(dst, pos, W, &put, row);
        // RGB8 has no alpha to test, so such an image stays marked opaque.
        if (b == 4)
            for (int32_t i = 0; i < W && allOpaque; ++i)
                if (row[4 * i + 3] < 255) allOpaque = false;
    }
    freeBytes(row);
    if (rc != 0) return rc;
    dir->levelCount = 1;
    dir->totalBytes = static_cast<uint32_t>(W) * fh * b;
    dir->minSide = static_cast<int16_t>(W < fh ? W : fh);
    if (allOpaque) {
        dst->flags |= kTableOpaque;
        nativeSetOpaque(dst, 1);
    }
    // The opaque mark is known only after the last row, so the table is closed a second time to
    // store it.
    return closeTable(dst);
}

}  // namespace vlr
