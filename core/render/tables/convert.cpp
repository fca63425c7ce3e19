// Mip-mapped texture and bump-map conversions. Both start with
// prepareMipTable, then fill level after level: in place for a memory
// destination, through one working buffer and one putRun per level for a
// file destination. Working buffers are freed on every path.
#include <cstring>

#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Size and byte offset of each level in one contiguous area, level 0 first. The count must not
// exceed kMaxLevels, the room in the arrays.
struct Levels {
    int32_t w[kMaxLevels], h[kMaxLevels];
    uint32_t off[kMaxLevels];
    int32_t count;
};

// Level sizes by integer halving (never below 1) and offsets for b bytes.
bool planLevels(int32_t w, int32_t h, int32_t count, int32_t b, Levels* L) {
    // With 5 x 3, three levels and 4 bytes, the levels are 5 x 3 at 0, 2 x 1 at 60 and 1 x 1 at
    // 68, 72 bytes in all.
    L->count = count;
    int64_t off = 0;
    for (int k = 0; k < count; ++k) {
        L->w[k] = k == 0 ? w : (L->w[k - 1] / 2 > 0 ? L->w[k - 1] / 2 : 1);
        L->h[k] = k == 0 ? h : (L->h[k - 1] / 2 > 0 ? L->h[k - 1] / 2 : 1);
        // The last level is 1 x 1 even when the count stops the halving early: 8 x 8 with three
        // levels gives 8, 4, 1.
        if (k == count - 1 && k > 0) L->w[k] = L->h[k] = 1;
        L->off[k] = static_cast<uint32_t>(off);
        off += static_cast<int64_t>(L->w[k]) * L->h[k] * b;
        // Offsets are kept in 32 bits, so a larger total is refused; both callers report it as
        // rsNoMemory.
        if (off > 0xFFFFFFFFll) return false;
    }
    return true;
}

// Copies the plan into the destination's level directory and selects level 0. The total is the end
// of the last level, as levels lie back to back.
void enterLevels(Table* d, const Levels& L, int32_t b, int32_t minSide) {
    TableLevelDirectory* dir = tableLevels(d);
    for (int k = 0; k < L.count; ++k) {
        dir->levels[k].width = static_cast<int16_t>(L.w[k]);
        dir->levels[k].height = static_cast<int16_t>(L.h[k]);
        dir->levels[k].offset = L.off[k];
    }
    dir->levelCount = static_cast<int16_t>(L.count);
    dir->totalBytes =
        L.off[L.count - 1] + static_cast<uint32_t>(L.w[L.count - 1] * L.h[L.count - 1] * b);
    dir->minSide = static_cast<int16_t>(minSide);
    dir->currentLevel = 0;
}

// The destination's working area for all levels: its own buffer (memory)
// or a fresh one (file).
uint8_t* levelArea(Table* d, const Levels& L, int32_t b, bool* owned) {
    const size_t bytes =
        L.off[L.count - 1] + static_cast<size_t>(L.w[L.count - 1]) * L.h[L.count - 1] * b;
    if (d->memOrg == kMemResident) {
        *owned = false;
        // A buffer that is already large enough is reused. Otherwise the old contents are dropped,
        // and dataBytes becomes 0 if the new allocation fails.
        if (d->data == nullptr || d->dataBytes < bytes) {
            freeBytes(d->data);
            d->data = static_cast<uint8_t*>(getBytes(bytes));
            d->dataBytes = d->data ? bytes : 0;
        }
        return d->data;
    }
    *owned = true;
    // The caller must free this one; a resident buffer stays with the table.
    return static_cast<uint8_t*>(getBytes(bytes));
}

RenderStatus writeLevels(Table* d, const uint8_t* area, const Levels& L, int32_t b, int fromLevel) {
    // For a memory destination the area is the table's own buffer, so the levels are already in
    // place.
    if (d->memOrg == kMemResident) return 0;
    for (int k = fromLevel; k < L.count; ++k) {
        // putRun writes to the current level, so each level is selected before its single run is
        // put.
        if (RenderStatus rc = setTableCurLevel(d, static_cast<uint32_t>(k)); rc != 0) return rc;
        const int32_t pos[2] = {0, 0};
        int32_t put = 0;
        if (RenderStatus rc =
                d->putRun(d, pos, L.w[k] * L.h[k], &put, const_cast<uint8_t*>(area + L.off[k]));
            rc != 0)
            return rc;
    }
    (void)b;
    // Leaves level 0 current again after success; a failed write returns with the failing level
    // selected.
    return setTableCurLevel(d, 0);
}

// Level 0 of the source into area (w x h elements of b bytes), bottom-up
// sources row by row from the last row.
RenderStatus readLevel0(Table* s, uint8_t* area, int32_t w, int32_t h, int32_t b) {
    int32_t got = 0;
    if (!(s->flags & kTableBottomUp) || s->memOrg == kMemResident) {
        const int32_t pos[2] = {0, 0};
        return s->getRun(s, pos, w * h, &got, area);
    }
    // For a table read through bitmapRead, asking for row h - 1 first requests file row 0, then 1,
    // and so on, the order a compressed bitmap insists on. Each row still lands at its own place
    // in area.
    for (int32_t r = h - 1; r >= 0; --r) {
        const int32_t pos[2] = {0, r};
        if (RenderStatus rc = s->getRun(s, pos, w, &got, area + static_cast<size_t>(r) * w * b);
            rc != 0)
            return rc;
    }
    return 0;
}

}  // namespace

RenderStatus img2txr(Table* src, Table* dst, const char* name, uint32_t flags,
                     const char* options) {
    const int32_t dt = src->dataType;
    if (dt != kDataRGBA8 && dt != kDataRGB8) return tableErr(rsNotSupported);
    int32_t levels = -1, repeat = 0, minSide = 0;
    const int32_t format = dst->memOrg == kMemResident ? kLayoutMip : kFormatNativeMip;
    if (RenderStatus rc =
            prepareMipTable(src, dst, name, flags, options, dt, format, &levels, &repeat, &minSide);
        rc != 0)
        return rc;
    // The steps below copy elements of the source type and fill in a level directory, so the
    // prepared destination must match in type and have level info.
    if (dst->dataType != dt || dst->levelInfo == nullptr) return tableErr(rsCantConvertData);
    int32_t w, h;
    tableCurrentLevelSize(src, &w, &h);
    const int32_t b = dt == kDataRGB8 ? 3 : 4;
    Levels L{};
    if (!planLevels(w, h, levels, b, &L)) return tableErr(rsNoMemory);
    enterLevels(dst, L, b, minSide);
    bool owned = false;
    uint8_t* area = levelArea(dst, L, b, &owned);
    if (area == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = readLevel0(src, area, w, h, b);
    // Only level 0 is examined, and scanning stops at the first alpha below 255. Three-byte
    // sources have no alpha and stay opaque.
    bool allOpaque = true;
    if (rc == 0 && b == 4)
        for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i)
            if (area[4 * i + 3] < 255) {
                allOpaque = false;
                break;
            }
    for (int k = 1; rc == 0 && k < L.count; ++k) {
        const uint8_t* up = area + L.off[k - 1];
        uint8_t* lv = area + L.off[k];
        const int32_t uw = L.w[k - 1], uh = L.h[k - 1];
        // Averages the whole level above, not a 2 x 2 block, since that level may be larger: with
        // sizes 8, 4, 1 it takes in all 16 elements.
        if (k == L.count - 1) {
            // The last level: the mean of the level above, truncated.
            for (int c = 0; c < b; ++c) {
                double sum = 0;
                for (int64_t i = 0; i < static_cast<int64_t>(uw) * uh; ++i) sum += up[i * b + c];
                lv[c] = static_cast<uint8_t>(
                    sum * (1.0 / static_cast<double>(static_cast<int64_t>(uw) * uh)));
            }
            continue;
        }
        for (int32_t y = 0; y < L.h[k]; ++y)
            for (int32_t x = 0; x < L.w[k]; ++x) {
                // The 2 x 2 block above; an odd last column or row of the
                // level above is left out, as integer halving drops it.
                const int32_t x0 = 2 * x, y0 = 2 * y;
                // A side of 1 has no second row or column, so the first is used twice and the
                // divisor of 4 still holds.
                const int32_t x1 = x0 + 1 < uw ? x0 + 1 : x0, y1 = y0 + 1 < uh ? y0 + 1 : y0;
                for (int c = 0; c < b; ++c) {
                    // The sum is at most 1020 and the shift truncates: 1, 2, 2, 2 gives 7 >> 2 =
                    // 1.
                    const int sum = up[(static_cast<int64_t>(y0) * uw + x0) * b + c] +
                                    up[(static_cast<int64_t>(y0) * uw + x1) * b + c] +
                                    up[(static_cast<int64_t>(y1) * uw + x0) * b + c] +
                                    up[(static_cast<int64_t>(y1) * uw + x1) * b + c];
                    lv[(static_cast<int64_t>(y) * L.w[k] + x) * b + c] =
                        static_cast<uint8_t>(sum >> 2);
                }
            }
    }
    if (rc == 0) rc = writeLevels(dst, area, L, b, 0);
    // Freed whether or not the write succeeded; a resident destination keeps the area as its data.
    if (owned) freeBytes(area);
    if (rc != 0) return rc;
    enterLevels(dst, L, b, minSide);
    if (allOpaque) {
        dst->flags |= kTableOpaque;
        nativeSetOpaque(dst, 1);
    }
    if (dst->memOrg == kMemResident) (void)setTableSampleType(dst, -1, 0, nullptr);
    return closeTable(dst);
}

// Turns colour into slopes: each element is two floats, the horizontal and vertical change of
// intensity. Only two rows of intensity are held at a time, and smaller levels average the slopes
// of the level above.
RenderStatus img2bmp(Table* src, Table* dst, const char* name, uint32_t flags,
                     const char* options) {
    const int32_t sdt = src->dataType;
    if (sdt != kDataRGBA8 && sdt != kDataRGB8) return tableErr(rsNotSupported);
    int32_t levels = -1, repeat = 0, minSide = 0;
    const int32_t format = dst->memOrg == kMemResident ? kLayoutMip : kFormatNativeBump;
    if (RenderStatus rc = prepareMipTable(src, dst, name, flags, options, kDataBump, format,
                                          &levels, &repeat, &minSide);
        rc != 0)
        return rc;
    if (dst->dataType != kDataBump || dst->levelInfo == nullptr) return tableErr(rsCantConvertData);
    int32_t W, H;
    tableCurrentLevelSize(src, &W, &H);
    Levels L{};
    // 8 bytes per element, for the two floats.
    if (!planLevels(W, H, levels, 8, &L)) return tableErr(rsNoMemory);
    enterLevels(dst, L, 8, minSide);
    bool owned = false;
    uint8_t* area = levelArea(dst, L, 8, &owned);
    const int32_t sb = sdt == kDataRGB8 ? 3 : 4;
    uint8_t* rows = static_cast<uint8_t*>(getBytes(2 * static_cast<size_t>(W) * sb));
    float* inten = static_cast<float*>(getBytes(2 * static_cast<size_t>(W) * sizeof(float)));
    // The three allocations are tested together, so a failure skips the work and reaches the
    // shared cleanup.
    RenderStatus rc = (area && rows && inten) ? 0 : tableErr(rsNoMemory);
    auto readRow = [&](int32_t r, float* out) -> RenderStatus {
        const int32_t pos[2] = {0, r};
        int32_t got = 0;
        if (RenderStatus e = src->getRun(src, pos, W, &got, rows); e != 0) return e;
        for (int32_t c = 0; c < W; ++c) {
            const uint8_t* p = rows + static_cast<size_t>(c) * sb;
            // The factor is 1 / 765, that is 1 / (3 * 255), so the mean of the three channels
            // falls in 0 to 1 and white gives 1. Alpha is ignored.
            out[c] = static_cast<float>((p[0] + p[1] + p[2]) * 0.00130718954248366);
        }
        return 0;
    };
    float* cur = inten;
    float* next = inten + W;
    if (rc == 0) rc = readRow(0, cur);
    auto* bump = reinterpret_cast<float*>(area);
    for (int32_t r = 0; rc == 0 && r < H; ++r) {
        const bool last = r == H - 1;
        if (!last) {
            rc = readRow(r + 1, next);
        } else if (repeat) {
            // A repeating texture continues with its first row below the last, so row 0 is read
            // again.
            rc = readRow(0, next);
        }
        if (rc != 0) break;
        for (int32_t c = 0; c < W; ++c) {
            int32_t k0 = c, k1 = c + 1;
            // The last column has no right neighbour. When repeating it is paired with column 0;
            // otherwise it reuses the pair before it, and a width of 1 compares the column with
            // itself, giving slope 0.
            if (c == W - 1) {
                if (repeat) {
                    k0 = W - 1;
                    k1 = 0;
                } else {
                    k0 = W >= 2 ? W - 2 : 0;
                    k1 = W - 1;
                }
            }
            float* e = bump + 2 * (static_cast<size_t>(r) * W + c);
            // Left minus right, scaled by the width: 0.5 beside 0.25 in a row of 4 gives 1.
            e[0] = (cur[k0] - cur[k1]) * static_cast<float>(W);
            // Without repeat there is no row below, so next is stale here. The vertical slope is
            // copied from the row above, or is 0 for a single row.
            if (last && !repeat)
                e[1] = r > 0 ? bump[2 * (static_cast<size_t>(r - 1) * W + c) + 1] : 0.0f;
            else
                e[1] = (next[k0] - cur[k0]) * static_cast<float>(H);
        }
        // Swapping the pointers makes the row just read the current one, so no row is converted
        // twice within the image.
        float* t = cur;
        cur = next;
        next = t;
    }
    for (int k = 1; rc == 0 && k < L.count; ++k) {
        const auto* up = reinterpret_cast<const float*>(area + L.off[k - 1]);
        auto* lv = reinterpret_cast<float*>(area + L.off[k]);
        const int32_t uw = L.w[k - 1], uh = L.h[k - 1];
        for (int32_t y = 0; y < L.h[k]; ++y)
            for (int32_t x = 0; x < L.w[k]; ++x) {
                // The clamps keep the block inside a level above whose side is 1; its single row
                // or column is then counted twice.
                const int32_t x0 = 2 * x < uw ? 2 * x : uw - 1, y0 = 2 * y < uh ? 2 * y : uh - 1;
                const int32_t x1 = x0 + 1 < uw ? x0 + 1 : x0, y1 = y0 + 1 < uh ? y0 + 1 : y0;
                for (int c = 0; c < 2; ++c)
                    lv[2 * (static_cast<int64_t>(y) * L.w[k] + x) + c] =
                        0.25f * (up[2 * (static_cast<int64_t>(y0) * uw + x0) + c] +
                                 up[2 * (static_cast<int64_t>(y0) * uw + x1) + c] +
                                 up[2 * (static_cast<int64_t>(y1) * uw + x0) + c] +
                                 up[2 * (static_cast<int64_t>(y1) * uw + x1) + c]);
            }
    }
    if (rc == 0) rc = writeLevels(dst, area, L, 8, 0);
    if (owned) freeBytes(area);
    freeBytes(rows);
    freeBytes(inten);
    if (rc != 0) return rc;
    enterLevels(dst, L, 8, minSide);
    if (dst->memOrg == kMemResident) (void)setTableSampleType(dst, -1, 0, nullptr);
    return closeTable(dst);
}

}  // namespace vlr
