// Colour ramps from keys (create1D) and keyed image operations (procimg).
#include <cmath>
#include <cstring>

#include "core/render/options.h"
#include "core/render/tables/table_internal.h"

namespace vlr {

// Builds a table of n entries by interpolating k colour keys, and makes keyed or alpha-changed
// copies of image tables. create1D checks the keys, creates and closes the table, applies the
// options, fills a buffer and stores it with a single putRun. procimg takes a source row by row
// through one buffer into a destination of the same size. Both carry a status through their steps,
// so that a failure skips the remaining work but still frees the buffer.
RenderStatus create1D(int32_t dataType, int32_t n, int32_t k, float* positions,
                      const uint8_t* colours, Table* t, const char* name, uint32_t flags,
                      const char* options) {
    int32_t bytes, format;
    if (dataType == kDataRGBA8) {
        bytes = 4;
        format = kFormatNativeColor1D;
    } else if (dataType == kDataByte) {
        bytes = 1;
        format = kFormatNativeByte1D;
    } else {
        return tableErr(rsDatatypeNotSupported);
    }
    if (n < 1 || k < 1) return tableErr(rsInvalidArgument);  // no ramp without keys
    if (t->memOrg == kMemResident) format = kLayout1D;
    auto* buf = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) * bytes));
    if (buf == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = 0;
    // Keys must not go backwards, since the search below walks them in order. Equal positions are
    // allowed and give a hard edge.
    for (int32_t i = 1; i < k; ++i)
        if (positions[i] < positions[i - 1]) rc = tableErr(rsInvalidArgument);
    if (rc == 0) rc = CreateTable(t, dataType, &n, format, name, flags, options);
    // Entries before the first key are filled with zeros, alpha included. The table therefore
    // counts as opaque only if the first key is at or below 0 and each key has alpha 255.
    if (rc == 0 && dataType == kDataRGBA8 && positions[0] <= 0) {
        bool opaque = true;
        for (int32_t i = 0; i < k; ++i) opaque = opaque && colours[4 * i + 3] == 255;
        if (opaque) {
            t->flags |= kTableOpaque;
            nativeSetOpaque(t, 1);
        }
    }
    if (rc == 0) rc = closeTable(t);
    int32_t cosindex = 0;
    if (rc == 0 && options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"cosindex", &cosindex, optInt, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        rc = parseOptions(desc, options);
    }
    // Eases the key positions along a half cosine, in the caller's own array. A key at 0.25 moves
    // to 0.5 + 0.5 * cos(0.75 pi), about 0.146. Keys at exactly 0 and 1 are left alone, so
    // rounding cannot shift the ends.
    if (rc == 0 && cosindex != 0)
        for (int32_t i = 0; i < k; ++i)
            if (positions[i] != 0.0f && positions[i] != 1.0f)
                positions[i] = static_cast<float>(
                    0.5 + 0.5 * std::cos((1.0 - positions[i]) * 3.14159265358979323846));
    for (int32_t i = 0; rc == 0 && i < n; ++i) {
        uint8_t* e = buf + static_cast<size_t>(i) * bytes;
        // A single key fills the whole table, and a single entry takes the first key. This also
        // keeps n - 1 below from being zero.
        if (k == 1 || n == 1) {
            std::memcpy(e, colours, bytes);
            continue;
        }
        const float t01 = static_cast<float>(i) / static_cast<float>(n - 1);
        // Stops at the last key strictly before t01, or at key 0. With keys at 0, 0.5, 0.5 and 1,
        // an entry at exactly 0.5 takes the colour of the first of the pair, and entries beyond it
        // blend from the second.
        int32_t j = 0;
        while (j < k - 1 && positions[j + 1] < t01) ++j;
        if (t01 < positions[j]) {
            std::memset(e, 0, bytes);
        } else if (j == k - 1) {
            std::memcpy(e, colours + static_cast<size_t>(j) * bytes, bytes);
        } else {
            const float span = positions[j + 1] - positions[j];
            // The span is zero only when the first two keys share the position t01. The first
            // key's colour is then used and no division by zero happens.
            const float f = span > 0 ? (t01 - positions[j]) / span : 0.0f;
            for (int c = 0; c < bytes; ++c) {
                const float a = colours[j * bytes + c], b = colours[(j + 1) * bytes + c];
                // Adding 0.5 before truncating rounds to nearest: halfway between 10 and 21 is
                // 15.5, which is stored as 16.
                e[c] = static_cast<uint8_t>(std::trunc(a + (b - a) * f + 0.5f));
            }
        }
    }
    if (rc == 0) {
        const int32_t pos[1] = {0};
        int32_t put = 0;
        rc = t->putRun(t, pos, n, &put, buf);
    }
    freeBytes(buf);
    return rc;
}

// Operation 0 sets alpha to the mean of the three colours, so 10, 20, 40 gives 23. Operations 1
// and 2 zero the pixels whose four bytes equal a key, taken from the options or from the first
// source pixel. If a row fails, the rows already written stay in d.
RenderStatus procimg(Table* s, Table* d, const char* options) {
    if (s->dataType != kDataRGBA8 || d->dataType != kDataRGBA8) return tableErr(rsNotSupported);
    if (s->maxDim != d->maxDim) return tableErr(rsTablesDifferentSize);
    if (s->maxDim > 1) return tableErr(rsNumDimensionsNotSupported);
    int32_t sw, sh, dw, dh;
    tableCurrentLevelSize(s, &sw, &sh);
    tableCurrentLevelSize(d, &dw, &dh);
    if (sw != dw || sh != dh) return tableErr(rsTablesDifferentSize);
    if (d->flags & kTableMipMapped) return tableErr(rsFormatNotSupported);
    auto* row = static_cast<uint8_t*>(getBytes(static_cast<size_t>(sw > 0 ? sw : 1) * 4));
    if (row == nullptr) return tableErr(rsNoMemory);
    // The value -1000 marks an operation that was not given, which is reported differently from
    // one outside 0 to 2.
    int32_t op = -1000;
    float key[4] = {-1, -1, -1, -1};
    RenderStatus rc = 0;
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"operation", &op, optInt, 1, 0},
                                   {"keycolor", key, optColor4, 1, 0},
                                   {nullptr, nullptr, 0, 0, 0}};
        rc = parseOptions(desc, options);
        if (rc == 0 && std::strstr(options, "keycolor=") == nullptr)
            key[0] = key[1] = key[2] = key[3] = -1;
    }
    uint8_t keyc[4] = {};
    if (rc == 0 && op == -1000) rc = tableErr(rsInfoMissing);
    if (rc == 0 && (op < 0 || op > 2)) rc = tableErr(rsInvalidArgument);
    if (rc == 0 && op == 1) {
        for (int c = 0; c < 4; ++c) {
            if (key[c] < 0) rc = tableErr(rsInfoMissing);
            // Only a value in range is converted: a missing (negative) or
            // NaN channel would not fit a byte.
            keyc[c] = key[c] >= 255 ? 255 : key[c] >= 0 ? static_cast<uint8_t>(key[c]) : 0;
        }
    }
    // The key is read before any row is written, so it holds even if s and d are the same table.
    if (rc == 0 && op == 2) {
        const int32_t pos[2] = {0, 0};
        int32_t got = 0;
        rc = s->getRun(s, pos, 1, &got, keyc);
    }
    for (int32_t y = 0; rc == 0 && y < sh; ++y) {
        const int32_t pos[2] = {0, y};
        int32_t got = 0, put = 0;
        rc = s->getRun(s, pos, sw, &got, row);
        if (rc != 0) break;
        for (int32_t x = 0; x < sw; ++x) {
            uint8_t* p = row + 4 * x;
            if (op == 0)
                p[3] = static_cast<uint8_t>((p[0] + p[1] + p[2]) * 0.3333333333333333);
            else if (std::memcmp(p, keyc, 4) == 0)
                std::memset(p, 0, 4);
        }
        rc = d->putRun(d, pos, sw, &put, row);
    }
    freeBytes(row);
    if (rc != 0) return rc;
    // The flags are changed after the attributes are copied, so the copy cannot undo them. The
    // opaque flag goes because each operation can lower alpha.
    copyTableAttributes(s, d);
    if (op == 0) d->flags |= kTableFlag2;
    d->flags &= ~kTableOpaque;
    return closeTable(d);
}

}  // namespace vlr
