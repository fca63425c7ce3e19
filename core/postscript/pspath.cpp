// The path element store: every path of the interpreter (the clip and
// current path of the live state and of every saved state) in one array of
// device-space elements, grown in whole blocks of a third of the host's
// path step, at most 100 blocks. Also the subpath rules, arcs as Bezier
// curves, and the flattening of curves, whose tolerance the import's curve
// resolution tightens. Holds: the live state's [base, end) lies at the top
// of the used store; a curve is three kind-3 elements after the element
// that holds its start point.
#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"

namespace {
// Builds, moves and flattens the element runs that make up paths, all inside one growable array
// reached through gPsG. The live state's indices divide its part into a clip path, [pathBase,
// pathStart), and the current path, [pathStart, pathEnd). psArc and the flattening add elements
// through psPathAppend, which may move the whole array by way of psPathReserve, so positions are
// kept as indices and not as pointers across an append. Both psArc and psFlattenPath hold a
// PsPathEndGuard, so that an error halfway leaves the current path at its former end.
constexpr int32_t kMaxBlocks = 100;
constexpr int32_t kMaxElements = 32767;  // the states keep i16 indices
constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiF = 6.2831855f;

PsPathElement element(uint32_t kind, float x, float y) {
    return PsPathElement{kind, x, y};
}

// Segment angle of an arc by its radius in device pixels: a little more
// than pi, pi/2, pi/3, pi/4 and pi/8.
double segmentAngle(double deviceRadius) {
    // The small excess over the exact fraction keeps the ceil in psArc from adding a segment. A
    // full circle of radius 100 gives 6.28319 / 1.5708963 = 3.9997, hence 4 segments and not 5.
    if (deviceRadius <= 27) return 3.1416926;
    if (deviceRadius <= 1834) return 1.5708963;
    if (deviceRadius <= 20953) return 1.0472976;
    if (deviceRadius <= 117778) return 0.7854981;
    return 0.3927991;
}
}  // namespace

PsPathEndGuard::~PsPathEndGuard() {
    if (!done) gPsG.gs.pathEnd = end;
}

// n is the total number of elements needed, not an increase. Sizes round up to whole blocks: with
// blocks of 3333 bytes, 278 elements need 3336 bytes, so two blocks are taken and the capacity
// becomes 6666 / 12 = 555. The old array is freed after the copy, so a failed allocation leaves
// the store as it was.
void psPathReserve(int32_t n) {
    if (n <= gPsG.pathCapacity) return;
    const int64_t bytes = 12ll * n;
    const int64_t blocks = (bytes + gPsG.pathBlockSize - 1) / gPsG.pathBlockSize;
    if (blocks > kMaxBlocks || n > kMaxElements) psError(psErrLimitCheck);
    const size_t size = static_cast<size_t>(blocks * gPsG.pathBlockSize);
    auto* grown = static_cast<PsPathElement*>(memCalloc(size));
    if (grown == nullptr) psError(psErrMemoryAllocation);
    if (gPsG.path != nullptr)
        std::memcpy(grown, gPsG.path, static_cast<size_t>(gPsG.pathCapacity) * 12);
    memFree(gPsG.path);
    gPsG.path = grown;
    gPsG.pathBlocks = static_cast<int32_t>(blocks);
    gPsG.pathCapacity = static_cast<int32_t>(size / 12);
    if (gPsG.pathCapacity > kMaxElements) gPsG.pathCapacity = kMaxElements;
}

// Moves the current path so that it starts k elements above pathBase, which resizes the clip
// path's room without filling it. With base 10, start 14, end 20 and k = 6, the six elements move
// to 16 and the end becomes 22. Source and target may overlap, hence memmove.
void psPathShift(int32_t k) {
    PsGState& g = gPsG.gs;
    const int32_t n = g.pathEnd - g.pathStart;
    const int32_t to = g.pathBase + k;
    psPathReserve(to + n);
    if (n > 0)
        std::memmove(&gPsG.path[to], &gPsG.path[g.pathStart],
                     static_cast<size_t>(n) * sizeof(PsPathElement));
    g.pathStart = static_cast<int16_t>(to);
    g.pathEnd = static_cast<int16_t>(to + n);
}

void psPathAppend(uint32_t kind, float x, float y) {
    PsGState& g = gPsG.gs;
    psPathReserve(g.pathEnd + 1);
    gPsG.path[g.pathEnd] = element(kind, x, y);
    ++g.pathEnd;
}

void psClipPathToPath() {
    PsGState& g = gPsG.gs;
    // The current path is given up first, so that what follows is written at pathStart.
    g.pathEnd = g.pathStart;
    if (g.clipFlag) {
        const int32_t n = g.pathStart - g.pathBase;
        psPathReserve(g.pathStart + n);
        if (n > 0)
            std::memcpy(&gPsG.path[g.pathStart], &gPsG.path[g.pathBase],
                        static_cast<size_t>(n) * sizeof(PsPathElement));
        g.pathEnd = static_cast<int16_t>(g.pathStart + n);
        return;
    }
    // With no clip path stored, the whole page in device pixels stands in for it.
    const float w = g.device.width, h = g.device.pageHeight;
    psPathAppend(psElMove, 0, 0);
    psPathAppend(psElLine, w, 0);
    psPathAppend(psElLine, w, h);
    psPathAppend(psElLine, 0, h);
    psPathAppend(psElClose, 0, 0);
}

void psEndSubpath(uint32_t kind) {
    PsGState& g = gPsG.gs;
    if (psPathEmpty()) return;
    PsPathElement* last = psPathLast();
    if (last->kind == psElClose || last->kind == psElMove) return;
    // A subpath already marked as open-ended just has its mark replaced, so ending it twice adds
    // no second element.
    if (last->kind == psElOpenEnd) {
        last->kind = kind;
        return;
    }
    // Walks back to where the subpath began. A close or open-end element also stops the search,
    // because it carries the point from which drawing goes on.
    int32_t i = g.pathEnd - 1;
    while (i > g.pathStart && gPsG.path[i].kind != psElMove && gPsG.path[i].kind != psElOpenEnd &&
           gPsG.path[i].kind != psElClose)
        --i;
    const PsPathElement from = gPsG.path[i];
    psPathAppend(kind, from.x, from.y);
}

// rad holds the radius and the two angles in radians. A direction of 0 takes the shorter way
// round, a negative one runs clockwise in user space and a positive one counterclockwise. start
// and end are written for direction 0 alone, in user space, before the ctm is applied.
void psArc(int32_t direction, const float rad[3], const PsPathElement* centre, PsPathElement* start,
           PsPathElement* end) {
    const float* ctm = gPsG.gs.ctm;
    PsPathEndGuard guard{gPsG.gs.pathEnd};
    const double r = rad[0];
    double a1 = std::fmod(static_cast<double>(rad[1]), kTwoPi);
    double a2 = std::fmod(static_cast<double>(rad[2]), kTwoPi);
    if (direction == 0) {
        // More than half a turn apart means the shorter way crosses angle zero. For 0.1 and 6.0
        // the first angle becomes 6.383, and the sweep is -0.383 instead of 5.9.
        if (std::fabs(a2 - a1) > kTwoPi / 2) {
            if (a1 < a2)
                a1 += kTwoPiF;
            else
                a2 += kTwoPiF;
        }
    } else if (direction < 0) {
        // As arc does the other way round: equal angles after the reduction
        // (360 0 arcn) make a whole circle, not an empty one.
        if (a1 < a2 + 1e-5) a1 += kTwoPiF;
    } else if (a2 < a1 + 1e-5) {
        // The tolerance matters for 0 360 arc: 360 degrees as a float leaves a remainder of about
        // 1.7e-7 after fmod, not zero, and without the 1e-5 the circle would shrink to nothing.
        a2 += kTwoPiF;
    }
    const double sweep = a2 - a1;
    double biggest = ctm[0];
    for (int32_t i = 1; i < 4; ++i)
        if (ctm[i] > biggest) biggest = ctm[i];
    const double n = std::ceil(std::fabs(sweep) / segmentAngle(r * biggest));
    // Written as a negated range test because a NaN fails both comparisons; it has to be stopped
    // before the cast to an integer.
    if (!(n >= 0 && n <= 64)) psError(psErrUndefinedResult);  // a NaN or infinite angle
    const int32_t segments = static_cast<int32_t>(n);
    const double step = segments > 0 ? sweep / segments : 0;

    const double cx = centre->x, cy = centre->y;
    PsPathElement p = element(0, static_cast<float>(cx + r * std::cos(a1)),
                              static_cast<float>(cy + r * std::sin(a1)));
    if (direction == 0) *start = p;
    psTransform(&p, ctm);
    if (psPathEmpty()) {
        psPathAppend(psElMove, p.x, p.y);
    } else {
        const PsPathElement* last = psPathLast();
        // A gap below 0.2 device pixels on both axes gets no joining line.
        if (std::fabs(p.x - last->x) >= 0.2f || std::fabs(p.y - last->y) >= 0.2f)
            psPathAppend(psElLine, p.x, p.y);
    }
    psPathReserve(gPsG.gs.pathEnd + 3 * segments);
    double a = a1;
    PsPathElement from = p;
    PsPathElement last{};
    for (int32_t i = 0; i < segments; ++i) {
        const double b = a + step;
        // Length of the control arms for a Bezier arc, 4/3 tan(step/4) r; a quarter circle of
        // radius 100 gives 55.2. A negative step makes k negative, which turns the arms round, so
        // the same formulas serve both directions.
        const double k = std::tan(step / 4) * r * 4 / 3;
        PsPathElement d1 =
            element(0, static_cast<float>(-k * std::sin(a)), static_cast<float>(k * std::cos(a)));
        PsPathElement d2 =
            element(0, static_cast<float>(-k * std::sin(b)), static_cast<float>(k * std::cos(b)));
        last = element(0, static_cast<float>(cx + r * std::cos(b)),
                       static_cast<float>(cy + r * std::sin(b)));
        PsPathElement to = last;
        psTransform(&to, ctm);
        // The arms are offsets to be added to points already transformed, so the translation must
        // not be applied to them again.
        psDTransform(&d1, ctm);
        psDTransform(&d2, ctm);
        psPathAppend(psElCurve, from.x + d1.x, from.y + d1.y);
        psPathAppend(psElCurve, to.x - d2.x, to.y - d2.y);
        psPathAppend(psElCurve, to.x, to.y);
        from = to;
        a = b;
    }
    if (direction == 0) *end = segments > 0 ? last : *start;
    guard.done = true;
}

// Writes the flattened copy behind the path, starting from the first curve, then slides it down
// over the original. With 10 elements and the first curve at index 4, output begins at index 10
// and is moved to 4. Until that move the original elements stay intact, and the store must briefly
// hold both. A path without curves is left alone.
void psFlattenPath() {
    PsGState& g = gPsG.gs;
    int32_t first = g.pathStart;
    while (first < g.pathEnd && gPsG.path[first].kind != psElCurve) ++first;
    if (first == g.pathEnd) return;
    const int32_t oldEnd = g.pathEnd;
    PsPathEndGuard guard{g.pathEnd};
    for (int32_t j = first; j < oldEnd;) {
        if (gPsG.path[j].kind == psElCurve && j > g.pathStart && j + 2 < oldEnd) {
            // Copied out, because the appends in psFlattenCurve may move the array.
            const PsPathElement curve[4] = {gPsG.path[j - 1], gPsG.path[j], gPsG.path[j + 1],
                                            gPsG.path[j + 2]};
            psFlattenCurve(curve, 0);
            j += 3;
            continue;
        }
        const PsPathElement e = gPsG.path[j];
        // A curve element lacking a start point or its two followers is treated as a plain line
        // end.
        psPathAppend(e.kind == psElCurve ? psElLine : e.kind, e.x, e.y);
        ++j;
    }
    const int32_t n = g.pathEnd - oldEnd;
    std::memmove(&gPsG.path[first], &gPsG.path[oldEnd], static_cast<size_t>(n) * 12);
    g.pathEnd = static_cast<int16_t>(first + n);
    guard.done = true;
}

void psFlattenCurve(const PsPathElement* p, int32_t depth) {
    psStep();
    const double x0 = p[0].x, y0 = p[0].y, x3 = p[3].x, y3 = p[3].y;
    const double a = y3 - y0, b = x0 - x3, c = x3 * y0 - y3 * x0;
    // Distance of a control point from the chord, times the chord's length; squaring both sides
    // below avoids a square root. For a chord from (0,0) to (10,0) and a control point at height
    // 1, e1 squared is 100, which just passes at flatness 1 and resolution 1.
    const double e1 = a * p[1].x + b * p[1].y + c;
    const double e2 = a * p[2].x + b * p[2].y + c;
    const double flat = gPsG.gs.flatness;
    const double tolerance = (a * a + b * b) * flat * flat / gPsImportSettings.curveResolution;
    if (!(e1 * e1 > tolerance || e2 * e2 > tolerance)) {
        psPathAppend(psElLine, p[3].x, p[3].y);
        return;
    }
    if (depth >= kPsDepthMax) psError(psErrLimitCheck);
    auto mid = [](const PsPathElement& u, const PsPathElement& v) {
        return element(psElCurve, (u.x + v.x) / 2, (u.y + v.y) / 2);
    };
    // Splits the curve at its middle by repeated midpoints. Both halves share m, so no gap can
    // open, and the left half goes first to keep the lines in path order.
    const PsPathElement p01 = mid(p[0], p[1]), p12 = mid(p[1], p[2]), p23 = mid(p[2], p[3]);
    const PsPathElement l2 = mid(p01, p12), r1 = mid(p12, p23);
    const PsPathElement m = mid(l2, r1);
    const PsPathElement left[4] = {p[0], p01, l2, m};
    const PsPathElement right[4] = {m, r1, p23, p[3]};
    psFlattenCurve(left, depth + 1);
    psFlattenCurve(right, depth + 1);
}

// Kinds travel with their points, so a leading move element ends up last. An empty or
// single-element range is left as it is.
void psReverseElements(int32_t first, int32_t end) {
    for (int32_t i = first, j = end - 1; i < j; ++i, --j) {
        const PsPathElement t = gPsG.path[i];
        gPsG.path[i] = gPsG.path[j];
        gPsG.path[j] = t;
    }
}
