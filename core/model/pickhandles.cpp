// The pick of the lathe record's handles, which are world points.
#include "core/model/pick.h"

#include "core/base/node.h"
#include "core/model/pedit/lathe.h"

uint16_t pickLatheHandle(void* object, View* view, int32_t x, int32_t y, uint32_t) {
    LatheRecord* r = latheFind(object);
    if (!r || !r->points || !view) return 0;
    PickRecord rec = {};
    pickSetObjectMatrix(&rec, view, nullptr);
    rec.cursor[0] = static_cast<int16_t>(x);
    rec.cursor[1] = static_cast<int16_t>(y);
    // Points 0 to n are the path, n + 1 the axis point, n + 2 and n + 3 the axis ends.
    const uint32_t n = static_cast<uint32_t>(r->segments);
    const float* p = r->points;
    auto point = [&](uint32_t i) {
        rec.firstPoint = p + 3 * i;
        return pickPoint(&rec) != 0;
    };
    auto segment = [&](uint32_t i, uint32_t j) {
        rec.newPolyline = 1;
        rec.firstPoint = p + 3 * i;
        rec.secondPoint = p + 3 * j;
        return pickSegment(&rec) != 0;
    };
    uint16_t hit = 0;
    // Points go before lines, whose ends lie in the same squares.
    if (point(n + 1))
        hit = kLatheAxisPoint;
    else if (point(n + 2) || point(n + 3))
        hit = kLatheAxisEnd;
    // With n = 3, i = 1 and 2 are plain segments, 3 is the last one, and 4 is the arm from point 3
    // to the axis point.
    for (uint32_t i = 1; !hit && i <= n + 1; ++i)
        if (segment(i - 1, i)) hit = i < n ? kLatheSegment : i == n ? kLatheLastSegment : kLatheArm;
    if (!hit && segment(n + 2, n + 3)) hit = kLatheAxisLine;
    // A miss stores 0, clearing the previous handle.
    r->handleBits = hit;
    return hit;
}
