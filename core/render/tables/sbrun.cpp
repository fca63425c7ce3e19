// Run records: rows of pixels as runs of equal colour.
#include <cstring>

#include "core/render/table.h"

namespace vlr {
namespace {

// Writes one record per run and returns the number of records through outCount. Each record but
// the first starts at a colour change or a full counter, so out needs room for n records, and for
// one even when n is 0, where the result is a single record with count 0.
template <int Bytes>
RenderStatus toRuns(const uint8_t* px, int32_t n, SBRun* out, int32_t* outCount) {
    int32_t k = 0;
    SBRun* cur = &out[0];
    cur->count = 0;
    if (n >= 1) {
        cur->r = px[0];
        cur->g = px[1];
        cur->b = px[2];
        if (Bytes == 4) cur->a = px[3];
    }
    k = 1;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = px + static_cast<size_t>(i) * Bytes;
        const bool same =
            p[0] == cur->r && p[1] == cur->g && p[2] == cur->b && (Bytes == 3 || p[3] == cur->a);
        // The counter is 16 bits wide, so a long run is split: 40000 equal pixels become records
        // of 32767 and 7233.
        if (same && cur->count < INT16_MAX) {
            ++cur->count;
            continue;
        }
        if (i == 0) {  // the first pixel always joins the first record
            cur->count = 1;
            continue;
        }
        cur = &out[k++];
        cur->count = 1;
        cur->r = p[0];
        cur->g = p[1];
        cur->b = p[2];
        if (Bytes == 4)
            cur->a = p[3];
        else
            cur->a = 255;
    }
    // With three bytes the loop never reads the first record's alpha, so setting it after the loop
    // is early enough.
    if (Bytes == 3 && n >= 1) out[0].a = 255;
    *outCount = k;
    return 0;
}

}  // namespace

RenderStatus rgbToSBRuns(const uint8_t* pixels, int32_t n, SBRun* out, int32_t* outCount) {
    return toRuns<3>(pixels, n, out, outCount);
}

RenderStatus rgbaToSBRuns(const uint8_t* pixels, int32_t n, SBRun* out, int32_t* outCount) {
    return toRuns<4>(pixels, n, out, outCount);
}

// Merges neighbours in place. The write index w stays below the read index i, so no unread record
// is overwritten. Equal-coloured counts of 20000, 10000 and 5000 become 30000 and 5000, because a
// third merge would pass 32767.
RenderStatus CompactSBrun(SBRun* runs, int32_t* count) {
    if (*count < 2) {
        *count = 1;
        return 0;
    }
    int32_t w = 0;
    for (int32_t i = 1; i < *count; ++i) {
        SBRun& at = runs[w];
        const SBRun& r = runs[i];
        if (r.r == at.r && r.g == at.g && r.b == at.b && r.a == at.a &&
            at.count + r.count <= INT16_MAX) {
            at.count = static_cast<int16_t>(at.count + r.count);
        } else {
            runs[++w] = r;
        }
    }
    *count = w + 1;
    return 0;
}

}  // namespace vlr
