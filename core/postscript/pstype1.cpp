// Type 1 fonts: the charstring interpreter and its grid fitting. Each
// character's charstring is decrypted as it is read and run; the points it
// makes go through the glyph matrix (no translation), are rounded to 1/16
// pixel and fitted to the stem hints and alignment zones, and land in the
// glyph's path, which the show engine's modes then fill, keep or measure.
// Every fault of a font program is invalidfont; the operand stack, the
// subroutine depth and every subroutine index are checked before use.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psimport.h"

namespace {
// Operands hold at most 24 values. The results array has the same size, so callOtherSubr can move
// a full stack into it without a further bound check.
constexpr int32_t kStackMax = 24;
// Depth 0 is the glyph's own charstring, and a call that would reach depth 10 is refused, so nine
// nested subroutine calls is the deepest that runs.
constexpr int32_t kDepthMax = 10;
constexpr int32_t kStemMax = 20;
// Room for the two arrays psType1Setup reads: at most 14 BlueValues numbers make 7 zones and at
// most 10 OtherBlues numbers make 5, 12 together. Raising either limit means raising this too,
// since readBlues appends without checking it.
constexpr int32_t kZoneMax = 12;

// lower and upper are in character units; fitLower and fitUpper are the device positions those
// edges are moved to, relative to the glyph origin. With a negative scale fitLower is the larger
// of the two.
struct StemHint {
    float lower;
    float upper;
    float fitLower;
    float fitUpper;
};

struct StemHintTable {
    int32_t axis;  // -1 device x, +1 device y, 0 not axis-aligned
    // Device pixels per character unit, signed: negative when the matrix flips this axis.
    float scale;
    int32_t count;
    StemHint stem[kStemMax];
};

// lower and upper are in character units as the font gives them. flat is the device position of
// the edge that flat features rest on, upper for a bottom zone and lower for a top one. It depends
// on the matrix, so psHintFitZones works it out again for each character.
struct BlueZone {
    int32_t kind;  // -1 bottom, +1 top
    float lower;
    float upper;
    float flat;
};

struct Type1FontParams {
    PsObject metrics;  // null when absent
    int32_t paintType;
    float strokeWidth;
    PsObject charStrings;
    PsObject subrs;  // null: no subroutines
    int32_t lenIV;
    BlueZone zones[kZoneMax];
    int32_t zoneCount;
    float blueScale;
    float blueShift;
    float blueFuzz;
};

// A path point before the matrix, in character units. Stems and zones are compared in these units,
// so the record is kept beside the rounded device point in the path.
struct PointRecord {
    uint32_t kind;
    float cx;
    float cy;
};

// Everything one glyph's run changes. psType1RenderChar resets it whole; psType1RenderComponent
// resets part of it, so that the metrics, the bearing offset and the accent position carry over
// from the composite to its parts.
struct CharstringState {
    float stack[kStackMax];
    int32_t count;
    // Arguments handed to the last OtherSubr call, with the topmost operand first; the pop command
    // takes them from the end.
    float results[kStackMax];
    int32_t resultCount;
    // Current point in character units. It is tracked apart from the path, because flex moves it
    // without drawing and closing a subpath leaves it where it was.
    float cx, cy;
    // The side bearing point, which stem hints and the absolute drawing commands are measured
    // from.
    float sbx, sby;
    float metrics[4];  // sbx, sby, wx, wy
    // How many numbers the font's Metrics entry gave: 0, 1 (width alone), 2 or 4. sideBearing uses
    // it to decide which values of the charstring still count.
    int32_t metricsCount;
    // How far a Metrics override moved the glyph from its own side bearing; the base part of a
    // composite is moved by the same amount.
    float offsetX, offsetY;
    bool done;
    bool dotSection;
    // 0 for a glyph's own charstring, 1 while the base of a composite runs, 2 while its accent
    // runs.
    int32_t accentPhase;
    float accentX, accentY;
    float adx, ady;
    int32_t flex;  // -1 outside flex, else points recorded
    float flexPoint[7][2];
    // The last point emitted. A move waits here in character units until the next point arrives,
    // when it can be fitted.
    PointRecord last;
};

// Glyphs already run: the same charstrings, glyph, font parameters,
// metrics override and matrix give the same points relative to the glyph
// origin, so the charstring runs once. Forgotten at every restore (VM may
// be reused) and when it grows large.
struct GlyphKey {
    // This struct must stay made of 32-bit words alone: the hash copies it as raw words, and
    // padding would bring in bytes that equality doesn't compare. Metrics and matrix are held as
    // float bit patterns, so two keys match on exact values.
    uint32_t charStrings, subrs, name, charstring, length;
    uint32_t params;  // the font parameters that shape the points (fontParamsKey)
    uint32_t metricsCount;
    uint32_t metrics[4];
    uint32_t matrix[4];
    bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint32_t w[sizeof(GlyphKey) / 4];
        std::memcpy(w, &k, sizeof w);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : w) h = (h ^ v) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
// What one run of a charstring produced, relative to the glyph origin. The flattened path and the
// fill are added later, when a character is first filled, and each such change must also be
// reflected in gRunsBytes.
struct GlyphRun {
    std::vector<PsPathElement> path;
    // The advance after the glyph matrix, in device units.
    float width[2];
    std::vector<uint8_t> bytes;  // the charstring's, so a changed string runs anew
    float box[4];  // of the path's points (curve controls included), for the cache device
    // The path ended and flattened for a fill, made on the first fill and
    // kept with the curve resolution it was made for.
    std::vector<PsPathElement> flat;
    bool flatMade;
    int16_t flatResolution;
    // What filling the flattened path adds to the line list, at the origin.
    PsImportFillShape fill;
    bool fillMade;
};
std::unordered_map<GlyphKey, GlyphRun, GlyphKeyHash> gRuns;
size_t gRunsBytes;  // held by the runs' paths, fills and charstrings
constexpr size_t kRunsMax = 4096;
// Both limits are tested before a run is added, so the total can pass 16 MiB by the newest run and
// by the flattened paths and fills added to kept runs afterwards.
constexpr size_t kRunsBytesMax = 16u << 20;

// Counts elements in use, not reserved capacity. Callers measure a run before and after changing
// it and add the difference; as the arithmetic is unsigned, a run that shrinks is still accounted
// for correctly.
size_t bytesOf(const GlyphRun& r) {
    return (r.path.size() + r.flat.size()) * sizeof(PsPathElement) + r.bytes.size() +
           r.fill.xy.size() * sizeof(float) +
           (r.fill.indices.size() + r.fill.nested.size()) * sizeof(uint32_t);
}

Type1FontParams gParams;
CharstringState gCs;
StemHintTable gVStems;  // fit character x
StemHintTable gHStems;  // fit character y
float gMatrix[6];
uint32_t gParamsKey;  // fontParamsKey of the font set up

// A key of the font parameters that shape a glyph's points: lenIV and the
// alignment zones with BlueScale, BlueShift and BlueFuzz.
uint32_t fontParamsKey() {
    // FNV-1a over the single fields. Each zone's flat edge is left out on purpose: it follows from
    // the matrix, which GlyphKey holds itself, and including it would make the key depend on the
    // last character shown.
    uint32_t h = 2166136261u;
    auto add = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    };
    add(&gParams.lenIV, sizeof gParams.lenIV);
    add(&gParams.zoneCount, sizeof gParams.zoneCount);
    for (int32_t i = 0; i < gParams.zoneCount; ++i) {
        add(&gParams.zones[i].kind, sizeof(int32_t));
        add(&gParams.zones[i].lower, sizeof(float));
        add(&gParams.zones[i].upper, sizeof(float));
    }
    add(&gParams.blueScale, sizeof(float));
    add(&gParams.blueShift, sizeof(float));
    add(&gParams.blueFuzz, sizeof(float));
    return h;
}

[[noreturn]] void bad() {
    psError(psErrInvalidFont);
}

// Looks up one of the preset key names by its index in gPsFont.keys; false means the entry is
// absent, and the caller decides whether that is a fault.
bool fetch(const PsObject& dict, int32_t key, PsObject* out) {
    return psDictGet(dict.val, &gPsFont.keys[key], out, 0) != 0;
}

float number(const PsObject& o) {
    if (!psIsNumber(&o)) bad();
    return static_cast<float>(psNumValue(&o));
}

// A charstring number as an integer: truncated; beyond the range of i32
// (or not a number) it is `outside`.
int32_t whole(float v, int32_t outside) {
    return v > -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : outside;
}

// Halves go up, for negative values too: 0.03125 becomes 0.0625 and -0.03125 becomes 0.
float round16(float v) {
    return std::floor(v * 16.0f + 0.5f) / 16.0f;
}

// ---- grid fitting ----------------------------------------------------------------

bool overshootApplies(float o, float s) {
    const float as = std::fabs(s);
    return as >= gParams.blueScale && (o >= gParams.blueShift || o * as >= 0.5f);
}

// Needs the scale from setAxes and must run before the first stem is fitted, because stems and
// points are both placed against flat.
void psHintFitZones() {
    if (gHStems.axis == 0) return;
    const float s = gHStems.scale;
    for (int32_t i = 0; i < gParams.zoneCount; ++i) {
        BlueZone& z = gParams.zones[i];
        const float v = (z.kind > 0 ? z.lower : z.upper) * s;
        // True when the zone's overshoot points towards larger device values. The flat edge then
        // goes 1/16 pixel below a pixel boundary, otherwise 1/16 above one: 10.2 gives 9.9375 in
        // the first case, and 0 gives 0.0625 in the second.
        const bool up = (z.kind > 0) == (s >= 0);
        z.flat = up ? std::floor(v - 0.4375f) + 0.9375f : std::floor(v + 0.4375f) + 0.0625f;
    }
}

// Fits the n stems stored just past count and then takes them into the table. With axis 0 it
// returns before raising count, so a table that can't be fitted stays empty.
void psHintFitStems(StemHintTable* t, int32_t n) {
    if (t->axis == 0) return;
    const float s = t->scale;
    for (int32_t i = t->count; i < t->count + n; ++i) {
        StemHint& h = t->stem[i];
        const float l = h.lower * s, u = h.upper * s, w = std::fabs(u - l);
        float width;
        int32_t k;
        // Stems thinner than half a pixel still get a one-pixel width, so they don't vanish.
        if (w < 0.5f) {
            width = 0.75f;
            k = 1;
        } else {
            // The width is rounded to k whole pixels and made a quarter pixel narrower. fmin caps
            // huge widths and also replaces a NaN, so the conversion to an integer stays in range.
            k = whole(std::floor(std::fmin(w, 1e9f) + 0.5f), 1);
            width = static_cast<float>(k) - 0.25f;
        }
        // With a flipped axis the width turns negative, so fitUpper = fitLower + width holds for
        // both directions in the zone code below.
        if (!(u > l)) width = -width;
        // The centre is chosen by the parity of k so that the edges fall 1/16 and 13/16 into a
        // pixel. For edges at 2.3 and 4.1, k is 2, the width 1.75 and the centre 2.9375, giving
        // 2.0625 to 3.8125. For 2.3 and 3.1, k is 1 and the result is 2.0625 to 2.8125.
        const float m = (l + u) / 2;
        const float c =
            (k & 1) ? std::floor(m + 0.0625f) + 0.4375f : std::floor(m + 0.5625f) - 0.0625f;
        h.fitLower = c - width / 2;
        h.fitUpper = c + width / 2;
        // Alignment zones act on character y, so vertical stems are finished here. The table is
        // told apart by its address; a copy of gHStems would skip the zones.
        if (t != &gHStems) continue;
        const float fuzz = gParams.blueFuzz;
        for (int32_t z = 0; z < gParams.zoneCount; ++z) {
            const BlueZone& bz = gParams.zones[z];
            if (bz.kind < 0) {
                // The edge lies on the zone's flat edge within BlueFuzz: it is pinned there and
                // the other edge follows by the fitted width, so the stem keeps its thickness.
                if (std::fabs(h.lower - bz.upper) <= fuzz) {
                    h.fitLower = bz.flat;
                    h.fitUpper = bz.flat + width;
                    break;
                }
                if (h.lower < bz.upper && h.lower >= bz.lower - fuzz) {
                    const float o = bz.upper - h.lower;
                    h.fitLower = bz.flat;
                    // A visible overshoot is kept, rounded to 1/16 pixel: 10 units at scale 0.0625
                    // are 0.625 pixel, so the edge goes 10/16 beyond the flat position.
                    if (overshootApplies(o, s)) h.fitLower -= std::floor(o * s * 16 + 0.5f) / 16;
                    h.fitUpper = h.fitLower + width;
                    break;
                }
                // The stem lies above the zone in the font, but rounding has put it past the
                // zone's flat edge. It is moved back whole so that the order of features survives.
                // There is no break, since a later zone may still apply.
                if (h.lower > bz.upper && (s >= 0 ? h.fitLower < bz.flat : h.fitLower > bz.flat)) {
                    const float d = bz.flat - h.fitLower;
                    h.fitLower += d;
                    h.fitUpper += d;
                }
            } else {
                if (std::fabs(h.upper - bz.lower) <= fuzz) {
                    h.fitUpper = bz.flat;
                    h.fitLower = bz.flat - width;
                    break;
                }
                if (h.upper > bz.lower && h.upper <= bz.upper + fuzz) {
                    const float o = h.upper - bz.lower;
                    h.fitUpper = bz.flat;
                    if (overshootApplies(o, s)) h.fitUpper += std::floor(o * s * 16 + 0.5f) / 16;
                    h.fitLower = h.fitUpper - width;
                    break;
                }
                // The mirror case for a top zone: a stem below it must not end up beyond its flat
                // edge after rounding.
                if (h.upper < bz.lower && (s >= 0 ? h.fitUpper > bz.flat : h.fitUpper < bz.flat)) {
                    const float d = bz.flat - h.fitUpper;
                    h.fitLower += d;
                    h.fitUpper += d;
                }
            }
        }
    }
    t->count += n;
}

// Maps one character coordinate to its fitted device coordinate. Inside a stem it interpolates
// between the fitted edges, between two stems across the gap, and beyond the outermost stem it
// keeps the true distance from the nearest edge. Inside a dot section, or with no stems and no
// matching zone, the device value comes back unchanged.
float psHintCoordinate(float c, float device, const StemHintTable& t) {
    if (gCs.dotSection) return device;
    const StemHint* below = nullptr;
    const StemHint* above = nullptr;
    for (int32_t i = 0; i < t.count; ++i) {
        const StemHint& h = t.stem[i];
        // below becomes the stem with the highest lower edge not above c, above the one with the
        // lowest upper edge not below c. For a point inside a lone stem both are that stem.
        if (h.lower <= c && (below == nullptr || h.lower > below->lower)) below = &h;
        if (h.upper >= c && (above == nullptr || h.upper < above->upper)) above = &h;
    }
    const float s = t.scale;
    // Zones are tried for points that lack a stem on one side; between two stems the fitted edges
    // already carry the alignment.
    if (&t == &gHStems && (below == nullptr || above == nullptr)) {
        const float fuzz = gParams.blueFuzz;
        for (int32_t z = 0; z < gParams.zoneCount; ++z) {
            const BlueZone& bz = gParams.zones[z];
            if (c < bz.lower - fuzz || c > bz.upper + fuzz) continue;
            const float o = bz.kind < 0 ? bz.upper - c : c - bz.lower;
            bool snap;
            // The same rule as overshootApplies, turned round: a point snaps to the flat edge
            // exactly when its overshoot would not show.
            if (std::fabs(s) < gParams.blueScale)
                snap = true;
            else if (gParams.blueShift <= o)
                snap = false;
            else
                snap = std::fabs(s) * o < 0.5f;
            if (snap) return round16(bz.flat);
        }
    }
    float d = device;
    if (below == nullptr && above == nullptr) return device;
    if (below == nullptr) {
        d = (c - above->upper) * s + above->fitUpper;
    } else if (above == nullptr) {
        // For a stem whose lower edge 0 was fitted to 0.0625, a point at 100 with scale 0.05 lands
        // at 5.0625.
        d = (c - below->lower) * s + below->fitLower;
    } else if (above->lower == below->upper) {
        return device;
    } else if (above != below) {
        d = below->fitUpper + (above->fitLower - below->fitUpper) * (c - below->upper) /
                                  (above->lower - below->upper);
    } else if (c == below->lower) {
        d = below->fitLower;
    } else if (c == below->upper) {
        d = below->fitUpper;
    } else {
        d = below->fitLower + (below->fitUpper - below->fitLower) * (c - below->lower) /
                                  (below->upper - below->lower);
    }
    return round16(d);
}

// Vertical stems fit character x and horizontal ones character y, whichever device axis that has
// become: under a quarter turn the vertical stems change the device y.
void psHintPoint(const PointRecord& r, PsPathElement* el) {
    const StemHintTable* tables[2] = {&gVStems, &gHStems};
    const float chars[2] = {r.cx, r.cy};
    for (int32_t i = 0; i < 2; ++i) {
        const StemHintTable& t = *tables[i];
        if (t.axis < 0) el->x = psHintCoordinate(chars[i], el->x, t);
        if (t.axis > 0) el->y = psHintCoordinate(chars[i], el->y, t);
    }
}

// A table gets an axis when one device coordinate depends on that character coordinate alone. The
// tests against exactly 0 work because psType1RenderChar has already turned near-zero matrix
// entries into 0. Both tables also come out empty, ready for a new glyph.
void setAxes() {
    const float a = gMatrix[0], b = gMatrix[1], c = gMatrix[2], d = gMatrix[3];
    gVStems.axis = 0;
    gHStems.axis = 0;
    if (a != 0 && c == 0) {
        gVStems = StemHintTable{-1, a, 0, {}};
    } else if (b != 0 && d == 0) {
        gVStems = StemHintTable{1, b, 0, {}};
    }
    if (a == 0 && c != 0) {
        gHStems = StemHintTable{-1, c, 0, {}};
    } else if (b == 0 && d != 0) {
        gHStems = StemHintTable{1, d, 0, {}};
    }
    gVStems.count = gHStems.count = 0;
}

// ---- emitting points ---------------------------------------------------------------

void psCharstringEmit(const PointRecord& r) {
    const uint32_t kind = r.kind;
    PsPathElement p{kind, r.cx, r.cy};
    psDTransform(&p, gMatrix);
    p.x = round16(p.x);
    p.y = round16(p.y);
    PsGState& g = gPsG.gs;
    if (gCs.last.kind == psElMove && !psPathEmpty() && psPathLast()->kind == psElMove)
        psHintPoint(gCs.last, psPathLast());
    gCs.last = r;
    if (kind == psElMove) {
        psEndSubpath(psElOpenEnd);
        // A move that follows a move replaces it, so the path never collects moves that draw
        // nothing.
        if (!psPathEmpty() && psPathLast()->kind == psElMove) --g.pathEnd;
    } else if (psPathEmpty()) {
        bad();
    }
    psPathAppend(kind, p.x, p.y);
    if (kind != psElMove) psHintPoint(gCs.last, psPathLast());
}

// During flex the current point alone moves; OtherSubr 2 then records it, and flexEnd decides what
// is drawn.
void moveBy(float dx, float dy) {
    gCs.cx += dx;
    gCs.cy += dy;
    if (gCs.flex < 0) psCharstringEmit({psElMove, gCs.cx, gCs.cy});
}

void lineBy(float dx, float dy) {
    gCs.cx += dx;
    gCs.cy += dy;
    if (gCs.flex < 0) psCharstringEmit({psElLine, gCs.cx, gCs.cy});
}

// Each pair of deltas is measured from the previous point, so the three points are running sums.
// The current point changes once all three are out.
void curveBy(float d1x, float d1y, float d2x, float d2y, float d3x, float d3y) {
    const float x1 = gCs.cx + d1x, y1 = gCs.cy + d1y;
    const float x2 = x1 + d2x, y2 = y1 + d2y;
    const float x3 = x2 + d3x, y3 = y2 + d3y;
    if (psPathEmpty()) bad();
    psCharstringEmit({psElCurve, x1, y1});
    psCharstringEmit({psElCurve, x2, y2});
    psCharstringEmit({psElCurve, x3, y3});
    gCs.cx = x3;
    gCs.cy = y3;
}

// Stems beyond the table's room are dropped without a fault, which costs some fitting but keeps
// the outline. A negative extent is turned round: 100 with -20 becomes the stem 80 to 100.
void addStem(StemHintTable* t, float base, float a, float da) {
    if (t->count >= kStemMax) return;
    float lo = base + a, hi = base + a + da;
    if (lo > hi) std::swap(lo, hi);
    t->stem[t->count] = StemHint{lo, hi, 0, 0};
    if (t->axis == 0) return;
    psHintFitStems(t, 1);
}

// Replaces all earlier stems of the table. The operands are read from the bottom of the stack,
// three pairs of position and extent, after the caller has checked for six.
void threeStems(StemHintTable* t, float base) {
    t->count = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const float a = base + gCs.stack[2 * i];
        t->stem[i] = StemHint{a, a + gCs.stack[2 * i + 1], 0, 0};
    }
    psHintFitStems(t, 3);
}

// Sets the starting point and, for the glyph itself, the metrics. With no override the
// charstring's values are used, with one number its bearing is kept but not its width, and with
// two or four it gives way entirely. If the font says 50 and the override 60, the offset is 10,
// and a base part with bearing 45 starts at 55.
void sideBearing(float sbx, float sby, float wx, float wy) {
    if (gCs.accentPhase == 0) {
        if (gCs.metricsCount == 0) {
            gCs.metrics[0] = sbx;
            gCs.metrics[1] = sby;
            gCs.metrics[2] = wx;
            gCs.metrics[3] = wy;
        } else if (gCs.metricsCount == 1) {
            gCs.metrics[0] = sbx;
            gCs.metrics[1] = sby;
        }
        gCs.cx = gCs.metrics[0];
        gCs.cy = gCs.metrics[1];
        gCs.offsetX = gCs.metrics[0] - sbx;
        gCs.offsetY = gCs.metrics[1] - sby;
    } else if (gCs.accentPhase == 1) {
        gCs.cx = sbx + gCs.offsetX;
        gCs.cy = sby + gCs.offsetY;
        gCs.accentX = gCs.cx + gCs.adx;
        gCs.accentY = gCs.cy + gCs.ady;
    } else {
        gCs.cx = gCs.accentX;
        gCs.cy = gCs.accentY;
    }
    gCs.sbx = gCs.cx;
    gCs.sby = gCs.cy;
}

void psCharstringRun(const PsObject& string, int32_t depth);

// The charstring of a glyph name, if the font has one.
bool charstringOf(const PsObject& name, PsObject* out) {
    if (!psDictGet(gParams.charStrings.val, &name, out, 0)) return false;
    if (out->type != psTypeString) bad();
    return true;
}

// Runs one part of a composite, named by its code in the standard encoding. Stack, stems and the
// done flag start afresh, since the base's end command would otherwise stop the accent too. A part
// without a charstring is left out silently.
void psType1RenderComponent(int32_t code) {
    if (code < 0 || code > 255) bad();
    const PsObject name =
        reinterpret_cast<const PsObject*>(psVmPtr(gPsFont.standardEncoding.val))[code];
    if (name.type != psTypeName) bad();
    gCs.count = 0;
    gCs.done = false;
    gCs.dotSection = false;
    gVStems.count = gHStems.count = 0;
    gCs.last.kind = 0;
    gCs.sbx = gCs.cx;
    gCs.sby = gCs.cy;
    PsObject cs;
    if (charstringOf(name, &cs)) psCharstringRun(cs, 0);
}

// Ends a flex: the seven recorded points become two curves, or one straight line where the bump is
// too shallow to see. Point 0 is the reference point and is never drawn; points 1 to 6 are the
// curves' points, and 3 is where they join.
void flexEnd() {
    if (gCs.resultCount != 3 || gCs.flex != 7) bad();
    // The arguments were reversed on transfer, so results[2] is the flex height in hundredths of a
    // pixel: 50 means 0.5.
    const float fd = std::fabs(gCs.results[2]) / 100.0f;
    // Leaves y in results[0] and x in results[1]. Two pops then push x and y in that order, as the
    // set-current-point command expects.
    gCs.resultCount = 2;
    gCs.flex = -1;
    const float(*p)[2] = gCs.flexPoint;
    bool curves = std::fabs(p[3][0] - p[6][0]) > 20 && std::fabs(p[3][1] - p[6][1]) > 20;
    if (!curves) {
        // The depth is measured in device space between the reference point and the join. It
        // counts as shallow when it runs along one device axis and is less than the flex height.
        PsPathElement d{0, p[3][0] - p[0][0], p[3][1] - p[0][1]};
        psDTransform(&d, gMatrix);
        const float ax = std::fabs(d.x), ay = std::fabs(d.y);
        curves = !((ax < 0.01f && ay < fd) || (ay < 0.01f && ax < fd));
    }
    if (!curves) {
        if (psPathEmpty()) bad();
        psCharstringEmit({psElLine, p[6][0], p[6][1]});
    } else {
        if (psPathEmpty()) bad();
        for (int32_t i = 1; i <= 6; ++i) psCharstringEmit({psElCurve, p[i][0], p[i][1]});
    }
}

// Takes the routine number and the argument count off the stack, then moves the arguments to
// results. An unknown routine does nothing more, so its arguments come back through pop.
void callOtherSubr() {
    if (gCs.count < 2) bad();
    const int32_t other = whole(gCs.stack[--gCs.count], -1);
    const float nf = gCs.stack[--gCs.count];
    // Phrased as a negated range test so that a NaN, which a division in the charstring can
    // produce, is refused as well.
    if (!(nf >= 0 && nf <= static_cast<float>(gCs.count))) bad();
    const int32_t n = static_cast<int32_t>(nf);
    for (int32_t i = 0; i < n; ++i) gCs.results[i] = gCs.stack[gCs.count - 1 - i];
    gCs.resultCount = n;
    gCs.count -= n;
    switch (other) {
        case 0:
            flexEnd();
            break;
        case 1:
            if (n != 0 || gCs.flex >= 0) bad();
            gCs.flex = 0;
            break;
        case 2:
            if (n != 0 || gCs.flex < 0 || gCs.flex >= 7) bad();
            gCs.flexPoint[gCs.flex][0] = gCs.cx;
            gCs.flexPoint[gCs.flex][1] = gCs.cy;
            ++gCs.flex;
            break;
        case 3:
            // Hint replacement: old stems go, and the argument remains for pop. In a sequence such
            // as 5 1 3 callothersubr pop callsubr, the 5 returns to the stack and subroutine 5
            // declares the new stems.
            gVStems.count = gHStems.count = 0;
            break;
        default:
            break;
    }
}

void need(int32_t n) {
    if (gCs.count < n) bad();
}

// Runs one escape command; returns false when the stack is to be kept.
bool escape(int32_t code) {
    float* s = gCs.stack;
    switch (code) {
        case 0:
            gCs.dotSection = !gCs.dotSection;
            return true;
        case 1:
            need(6);
            threeStems(&gVStems, gCs.sbx);
            return true;
        case 2:
            need(6);
            threeStems(&gHStems, gCs.sby);
            return true;
        case 6: {
            need(5);
            // Composites can't nest, which also keeps a glyph from calling itself through its
            // parts.
            if (gCs.accentPhase != 0) bad();
            gCs.adx = s[gCs.count - 4];
            gCs.ady = s[gCs.count - 3];
            // Both codes are read before either part runs, because the parts use and clear the
            // same stack.
            const int32_t base = whole(s[gCs.count - 2], -1);
            const int32_t accent = whole(s[gCs.count - 1], -1);
            gCs.accentPhase = 1;
            gCs.cx = gCs.cy = 0;
            psType1RenderComponent(base);
            gCs.accentPhase = 2;
            gCs.cx = gCs.accentX;
            gCs.cy = gCs.accentY;
            psType1RenderComponent(accent);
            // The base and the accent have ended, and nothing after this command in the
            // composite's charstring is run.
            gCs.done = true;
            return true;
        }
        case 7:
            need(4);
            sideBearing(s[gCs.count - 4], s[gCs.count - 3], s[gCs.count - 2], s[gCs.count - 1]);
            return true;
        case 12:
            need(2);
            // Divides in place and keeps the stack, so fractions can be operands: 595 and 4 become
            // 148.75.
            s[gCs.count - 2] = s[gCs.count - 2] / s[gCs.count - 1];
            --gCs.count;
            return false;
        case 16:
            callOtherSubr();
            return false;
        case 17:
            if (gCs.resultCount == 0 || gCs.count >= kStackMax) bad();
            s[gCs.count++] = gCs.results[--gCs.resultCount];
            return false;
        case 32:
            if (gCs.count > kStackMax - 2) bad();
            s[gCs.count++] = gCs.cx;
            s[gCs.count++] = gCs.cy;
            return false;
        case 33:
            need(2);
            // Changes the current point without adding to the path; after a flex it confirms the
            // end point that the curves or the line already reached.
            gCs.cx = s[gCs.count - 2];
            gCs.cy = s[gCs.count - 1];
            return true;
        default:
            bad();
    }
}

// Decrypting reader over one charstring.
struct Reader {
    const uint8_t* bytes;
    int32_t left;
    uint16_t r;
    // Gives the next plain byte, or false at the end with out untouched. The key advances from the
    // encrypted byte, so bytes must be read in order and none may be skipped.
    bool next(int32_t* out) {
        if (left <= 0) return false;
        const uint8_t c = *bytes++;
        --left;
        *out = c ^ (r >> 8);
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        return true;
    }
};

void push(float v) {
    if (gCs.count >= kStackMax) bad();
    gCs.stack[gCs.count++] = v;
}

// Runs one charstring, or a subroutine of it, on the shared state gCs. Numbers are pushed,
// commands take their operands from the top of the stack, and most commands then empty it. An
// empty string does nothing.
void psCharstringRun(const PsObject& string, int32_t depth) {
    if (string.type != psTypeString) bad();
    if (string.len == 0) return;
    if (gParams.lenIV > string.len) bad();
    Reader rd{psVmPtr(string.val), string.len, 4330};
    int32_t v;
    // The leading lenIV bytes carry no commands, yet they must pass through the reader, since the
    // key for the first real byte depends on them.
    for (int32_t i = 0; i < gParams.lenIV; ++i) rd.next(&v);
    float* s = gCs.stack;
    while (rd.next(&v)) {
        psStep();
        if (v >= 32) {
            int32_t w;
            // One byte covers -107 to 107: 139 is 0, 32 is -107 and 246 is 107.
            if (v <= 246) {
                push(static_cast<float>(v - 139));
            } else if (v <= 250) {
                if (!rd.next(&w)) bad();
                push(static_cast<float>((v - 247) * 256 + w + 108));
            } else if (v <= 254) {
                if (!rd.next(&w)) bad();
                push(static_cast<float>(-((v - 251) * 256) - w - 108));
            } else {
                // Four bytes, high byte first, form a signed 32-bit integer. As a float it is
                // rounded once it has more than 24 significant bits.
                uint32_t n = 0;
                for (int32_t k = 0; k < 4; ++k) {
                    if (!rd.next(&w)) bad();
                    n = n << 8 | static_cast<uint32_t>(w);
                }
                push(static_cast<float>(static_cast<int32_t>(n)));
            }
            continue;
        }
        bool clear = true;
        // The depth before the command; the operands below are indexed from it, so surplus values
        // deeper in the stack are ignored.
        const int32_t c = gCs.count;
        switch (v) {
            case 1:
                need(2);
                addStem(&gHStems, gCs.sby, s[c - 2], s[c - 1]);
                break;
            case 3:
                need(2);
                addStem(&gVStems, gCs.sbx, s[c - 2], s[c - 1]);
                break;
            case 4:
                need(1);
                moveBy(0, s[c - 1]);
                break;
            case 5:
                need(2);
                lineBy(s[c - 2], s[c - 1]);
                break;
            case 6:
                need(1);
                lineBy(s[c - 1], 0);
                break;
            case 7:
                need(1);
                lineBy(0, s[c - 1]);
                break;
            case 8:
                need(6);
                curveBy(s[c - 6], s[c - 5], s[c - 4], s[c - 3], s[c - 2], s[c - 1]);
                break;
            case 9:
                psEndSubpath(psElClose);
                break;
            case 10: {
                need(1);
                const float nf = s[c - 1];
                const int32_t len = gParams.subrs.type == psTypeArray ? gParams.subrs.len : 0;
                // Without a Subrs array len is 0 and any call is a fault. The test also refuses a
                // NaN before the cast to an index.
                if (!(nf >= 0 && nf < static_cast<float>(len))) bad();
                if (depth + 1 >= kDepthMax) bad();
                --gCs.count;
                const PsObject sub = reinterpret_cast<const PsObject*>(
                    psVmPtr(gParams.subrs.val))[static_cast<int32_t>(nf)];
                psCharstringRun(sub, depth + 1);
                // Subroutines share the caller's stack, so whatever one leaves there must survive
                // its return.
                clear = false;
                break;
            }
            case 11:
                // A return belongs to a subroutine; in the glyph's own charstring it is a fault.
                if (depth == 0) bad();
                return;
            case 12: {
                int32_t e;
                if (!rd.next(&e)) bad();
                clear = escape(e);
                break;
            }
            case 13:
                need(2);
                sideBearing(s[c - 2], 0, s[c - 1], 0);
                break;
            case 14:
                gCs.done = true;
                break;
            case 15:
                need(2);
                gCs.cx = gCs.sbx + s[c - 2];
                gCs.cy = gCs.sby + s[c - 1];
                if (gCs.flex < 0) psCharstringEmit({psElMove, gCs.cx, gCs.cy});
                break;
            case 16:
                need(2);
                gCs.cx = gCs.sbx + s[c - 2];
                gCs.cy = gCs.sby + s[c - 1];
                if (gCs.flex < 0) psCharstringEmit({psElLine, gCs.cx, gCs.cy});
                break;
            case 17: {
                need(6);
                const float x1 = gCs.sbx + s[c - 6], y1 = gCs.sby + s[c - 5];
                curveBy(x1 - gCs.cx, y1 - gCs.cy, gCs.sbx + s[c - 4] - gCs.cx,
                        gCs.sby + s[c - 3] - gCs.cy, gCs.sbx + s[c - 2] - gCs.cx,
                        gCs.sby + s[c - 1] - gCs.cy);
                break;
            }
            case 21:
                need(2);
                moveBy(s[c - 2], s[c - 1]);
                break;
            case 22:
                need(1);
                moveBy(s[c - 1], 0);
                break;
            case 30:
                need(4);
                curveBy(0, s[c - 4], s[c - 3], s[c - 2], s[c - 1], 0);
                break;
            case 31:
                need(4);
                curveBy(s[c - 4], 0, s[c - 3], s[c - 2], 0, s[c - 1]);
                break;
            default:
                bad();
        }
        if (clear) gCs.count = 0;
        // Also checked after a subroutine call, so an end command inside a subroutine unwinds
        // every level.
        if (gCs.done) return;
    }
}

// Adds one zone per pair of integers; an odd length or any other element type is a fault. With
// firstBottom the first pair is a bottom zone and the rest are top zones, otherwise all are bottom
// zones. An absent array adds nothing.
void readBlues(const PsObject& priv, int32_t key, int32_t maxElements, bool firstBottom) {
    PsObject a;
    if (!fetch(priv, key, &a)) return;
    if (a.type != psTypeArray || (a.len & 1) || a.len > maxElements) bad();
    const PsObject* el = reinterpret_cast<const PsObject*>(psVmPtr(a.val));
    for (int32_t i = 0; i < a.len; i += 2) {
        if (el[i].type != psTypeInteger || el[i + 1].type != psTypeInteger) bad();
        const int32_t kind = (firstBottom && i == 0) || !firstBottom ? -1 : 1;
        gParams.zones[gParams.zoneCount++] =
            BlueZone{kind, static_cast<float>(psIntValue(&el[i])),
                     static_cast<float>(psIntValue(&el[i + 1])), 0};
    }
}

// The bounding box (x0, y0, x1, y1) of path points; all 0 for no points.
void boxOf(const PsPathElement* p, size_t n, float box[4]) {
    box[0] = box[1] = box[2] = box[3] = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            box[0] = box[2] = p[i].x;
            box[1] = box[3] = p[i].y;
            continue;
        }
        box[0] = std::min(box[0], p[i].x);
        box[1] = std::min(box[1], p[i].y);
        box[2] = std::max(box[2], p[i].x);
        box[3] = std::max(box[3], p[i].y);
    }
}

// Appends path elements moved by (tx, ty) to the path store.
void appendShifted(const std::vector<PsPathElement>& p, float tx, float ty) {
    PsGState& g = gPsG.gs;
    const auto n = static_cast<int32_t>(p.size());
    psPathReserve(g.pathEnd + n);
    PsPathElement* out = gPsG.path + g.pathEnd;
    for (int32_t i = 0; i < n; ++i) out[i] = PsPathElement{p[i].kind, p[i].x + tx, p[i].y + ty};
    g.pathEnd = static_cast<int16_t>(g.pathEnd + n);
}

// Fills the glyph's path (flattened, in place) into the import's line list
// with the nonzero rule, as the fill operator does without its paint preparation.
void fillPath() {
    if (psImportLineLoop(0) != 0) return;
    gPsImportPaint.paintMode = 1;
    gPsImportPaint.fillStart = psImportIndexCount();
    gPsImportPaint.fillLoops = 0;
    psStrokeTraverse(0);
    psImportFinishFill();
    gPsImportPaint.paintMode = 0;
    gPsG.gs.pathEnd = gPsG.gs.pathStart;
}

// Moves the glyph's path in the store by (tx, ty).
void shiftStore(float tx, float ty) {
    PsGState& g = gPsG.gs;
    for (int32_t i = g.pathStart; i < g.pathEnd; ++i) {
        gPsG.path[i].x += tx;
        gPsG.path[i].y += ty;
    }
}
}  // namespace

void psType1Forget() {
    gRuns.clear();
    gRunsBytes = 0;
}

// Reads a font's parameters before its characters are shown. The reset comes first because absent
// entries must read as null and readBlues appends from zoneCount 0; fontParamsKey comes last
// because it hashes the finished values.
void psType1Setup(const PsObject* font) {
    gParams = Type1FontParams{};
    PsObject o;
    if (fetch(*font, psKeyMetrics, &o)) {
        if (o.type != psTypeDict) bad();
        gParams.metrics = o;
    }
    if (!fetch(*font, psKeyPaintType, &o) || o.type != psTypeInteger) bad();
    gParams.paintType = psIntValue(&o);
    if (gParams.paintType != 0 && gParams.paintType != 2) bad();
    // A stroke width is required for stroked fonts, paint type 2, and not looked at for filled
    // ones.
    if (gParams.paintType != 0) {
        if (!fetch(*font, psKeyStrokeWidth, &o)) bad();
        gParams.strokeWidth = number(o);
    }
    if (!fetch(*font, psKeyCharStrings, &o) || o.type != psTypeDict) bad();
    gParams.charStrings = o;
    PsObject priv;
    if (!fetch(*font, psKeyPrivate, &priv) || priv.type != psTypeDict) bad();
    if (fetch(priv, psKeySubrs, &o)) {
        if (o.type != psTypeArray) bad();
        gParams.subrs = o;
    }
    gParams.lenIV = 4;
    if (fetch(priv, psKeyLenIV, &o)) {
        if (o.type != psTypeInteger || psIntValue(&o) < 0) bad();
        gParams.lenIV = psIntValue(&o);
    }
    readBlues(priv, psKeyBlueValues, 14, true);
    readBlues(priv, psKeyOtherBlues, 10, false);
    // Defaults that the Private dictionary may override. At scale 0.05 an overshoot of 10 units is
    // half a pixel.
    gParams.blueScale = 0.05f;
    gParams.blueShift = 7;
    gParams.blueFuzz = 1;
    if (fetch(priv, psKeyBlueScale, &o)) gParams.blueScale = number(o);
    if (fetch(priv, psKeyBlueShift, &o)) gParams.blueShift = number(o);
    if (fetch(priv, psKeyBlueFuzz, &o)) gParams.blueFuzz = number(o);
    gParamsKey = fontParamsKey();
}

// Shows one character: it looks up the kept run or runs the charstring, records the advance, then
// follows the show mode to a character path, a measurement or a fill. The path must be empty on
// entry, since all of it from pathStart on is taken as this glyph's.
void psType1RenderChar(int32_t code) {
    PsGState& g = gPsG.gs;
    // Rounding noise in a rotated matrix would otherwise defeat the exact zero tests of setAxes.
    // It also turns -0 into 0, so both give the same key bits.
    for (int32_t i = 0; i < 4; ++i)
        if (std::fabs(g.ctm[i]) < 0.0001f) g.ctm[i] = 0;
    std::memcpy(gMatrix, g.ctm, sizeof gMatrix);
    setAxes();
    psHintFitZones();

    PsObject name = gPsFont.keys[psKeyNotdef];
    // The unsigned comparison sends negative codes to .notdef along with those past the encoding.
    if (static_cast<uint32_t>(code) < gPsFont.encodingLength) {
        name = reinterpret_cast<const PsObject*>(psVmPtr(gPsFont.encoding))[code];
        if (name.type != psTypeName) bad();
    }
    gCs = CharstringState{};
    gCs.flex = -1;
    if (gParams.metrics.type == psTypeDict) {
        PsObject m;
        // An override is looked up under the character's own name, even if the charstring turns
        // out to be that of .notdef. One number is the width; two are the horizontal bearing and
        // width; four are both in x and y.
        if (psDictGet(gParams.metrics.val, &name, &m, 0)) {
            if (psIsNumber(&m)) {
                gCs.metrics[2] = number(m);
                gCs.metricsCount = 1;
            } else if (m.type == psTypeArray || m.type == psTypePacked) {
                if (m.len != 2 && m.len != 4) bad();
                PsObject el[4];
                if (m.type == psTypeArray)
                    std::memcpy(el, psVmPtr(m.val), m.len * sizeof(PsObject));
                else
                    psUnpackArray(el, psVmPtr(m.val), m.len);
                if (m.len == 2) {
                    gCs.metrics[0] = number(el[0]);
                    gCs.metrics[2] = number(el[1]);
                } else {
                    for (int32_t i = 0; i < 4; ++i) gCs.metrics[i] = number(el[i]);
                }
                gCs.metricsCount = m.len;
            } else {
                bad();
            }
        }
    }
    PsObject cs{};
    // If .notdef has no charstring either, nothing is run: the path is empty and the advance is
    // the override's or 0.
    const bool found = charstringOf(name, &cs) || charstringOf(gPsFont.keys[psKeyNotdef], &cs);
    GlyphKey key{gParams.charStrings.val,
                 gParams.subrs.val,
                 name.val,
                 found ? cs.val : 0,
                 found ? cs.len : 0u,
                 gParamsKey,
                 static_cast<uint32_t>(gCs.metricsCount),
                 {},
                 {}};
    std::memcpy(key.metrics, gCs.metrics, sizeof key.metrics);
    std::memcpy(key.matrix, gMatrix, sizeof key.matrix);
    const uint8_t* bytes = found ? psVmPtr(cs.val) : nullptr;
    const size_t length = found ? static_cast<size_t>(cs.len) : 0;
    PsPathElement w{0, 0, 0};
    GlyphRun* run;
    bool inStore = false;  // the run's path is in the path store (relative to the origin)
    const auto hit = gRuns.find(key);
    // The key holds the string's place and length, not its contents, so the bytes are compared
    // before the run is reused.
    if (hit != gRuns.end() && hit->second.bytes.size() == length &&
        (length == 0 || std::memcmp(hit->second.bytes.data(), bytes, length) == 0)) {
        run = &hit->second;
        w.x = run->width[0];
        w.y = run->width[1];
    } else {
        if (found) psCharstringRun(cs, 0);
        w = PsPathElement{0, gCs.metrics[2], gCs.metrics[3]};
        psDTransform(&w, gMatrix);
        // The stale run is erased before the limits are checked, because psType1Forget would
        // invalidate hit.
        if (hit != gRuns.end()) {
            gRunsBytes -= bytesOf(hit->second);
            gRuns.erase(hit);
        }
        if (gRuns.size() >= kRunsMax || gRunsBytes >= kRunsBytesMax) psType1Forget();
        GlyphRun made{std::vector<PsPathElement>(gPsG.path + g.pathStart, gPsG.path + g.pathEnd),
                      {w.x, w.y},
                      std::vector<uint8_t>(bytes, bytes + length),
                      {},
                      {},
                      false,
                      0,
                      {},
                      false};
        boxOf(made.path.data(), made.path.size(), made.box);
        gRunsBytes += bytesOf(made);
        // run stays valid for the rest of this call: growth of the map doesn't move its elements,
        // and nothing below erases any.
        run = &gRuns.emplace(key, std::move(made)).first->second;
        inStore = true;
    }
    PsGlyphRecord* rec = psGlyphRecord();
    rec->wx = w.x;
    rec->wy = w.y;
    g.flatness = 0.2f;
    const int32_t mode = psShowMode();
    const bool stroked = gParams.paintType == 2;
    // Stroking works in place on the store, so the kept outline is copied there and stays
    // unchanged for later characters.
    if (stroked) {
        if (!inStore) appendShifted(run->path, 0, 0);
        inStore = true;
        g.lineWidth = gParams.strokeWidth;
        if (mode == 1 || mode == 3 || (mode == 2 && g.cacheDevice)) {
            psFlattenPath();
            psStrokeTraverse(0);
        }
    }
    if (mode == 2 || mode == 3) {
        float box[4];
        // A stroked glyph's path was changed in the store above, so the box kept with the run may
        // no longer match and is measured again.
        if (stroked)
            boxOf(gPsG.path + g.pathStart, static_cast<size_t>(g.pathEnd - g.pathStart), box);
        else
            std::memcpy(box, run->box, sizeof box);
        PsPathElement ll{0, box[0], box[1]}, ur{0, box[2], box[3]};
        psSetCacheDevice(&ll, &ur, 1);
    }
    // The translation is applied last, which is what lets one run serve every position.
    const float tx = g.ctm[4], ty = g.ctm[5];
    if (mode == 0 || mode == 1) {
        if (!inStore) appendShifted(run->path, 0, 0);
        shiftStore(tx, ty);
        psCharPathAppend();
        return;
    }
    // Just the advance was wanted, and it is already in the glyph record; the path is dropped.
    if (mode == 2 && !g.cacheDevice) {
        g.pathEnd = g.pathStart;
        return;
    }
    const int16_t resolution = gPsImportSettings.curveResolution;
    if (stroked) {
        shiftStore(tx, ty);
        psEndSubpath(psElOpenEnd);
        psFlattenPath();
        fillPath();
        return;
    }
    if (!run->flatMade || run->flatResolution != resolution) {
        // Flattened at the origin and then moved by whole pixels: the
        // points are those of flattening the moved path.
        if (!inStore) appendShifted(run->path, 0, 0);
        psEndSubpath(psElOpenEnd);
        psFlattenPath();
        const size_t held = bytesOf(*run);
        run->flat.assign(gPsG.path + g.pathStart, gPsG.path + g.pathEnd);
        // The recorded fill came from the old flattening, so it is discarded here and fillMade is
        // cleared below. Keeping it would draw the glyph at the former curve resolution.
        run->fill = PsImportFillShape{};
        gRunsBytes += bytesOf(*run) - held;
        run->flatMade = true;
        run->flatResolution = resolution;
        run->fillMade = false;
    }
    g.pathEnd = g.pathStart;
    if (psImportLineLoop(0) != 0) return;
    // When fills can't be recorded, or segments go to another output, the flattened path is moved
    // into place and filled directly.
    if (!psImportFillReady() || gPsSegmentOut != psImportSegment) {
        appendShifted(run->flat, tx, ty);
        fillPath();
        return;
    }
    // The fill's line list is that of the flattened path at the origin,
    // moved: it is recorded once and added again for later characters.
    gPsImportPaint.paintMode = 1;
    gPsImportPaint.fillStart = psImportIndexCount();
    gPsImportPaint.fillLoops = 0;
    if (!run->fillMade) {
        appendShifted(run->flat, 0, 0);
        const size_t held = bytesOf(*run);
        psImportFillRecord(&run->fill);
        gRunsBytes += bytesOf(*run) - held;
        run->fillMade = true;
    }
    // Measured around the call because it is given the shape to work on and may add to it.
    const size_t held = bytesOf(*run);
    psImportFillReplayNested(&run->fill, tx, ty);
    gRunsBytes += bytesOf(*run) - held;
    gPsImportPaint.paintMode = 0;
    g.pathEnd = g.pathStart;
}
