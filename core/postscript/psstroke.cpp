// The stroke walk, clipping and scan edges. The walk is what paints: each
// straight segment of the flattened current path goes to the import's
// output device, which makes wide-line outlines or polygon loops of them,
// when it has a length in user space; caps, joins, the miter limit and
// dashes reach no output, and no stroke outline is built in the element store.
// Clipping intersects the current path with the clip path, polygon
// against polygon, in 1/256 pixel: the edges of both are cut where they
// cross or overlap, each piece is kept when the region inside both lies on
// exactly one of its sides (turned so that the region lies on its left),
// and the kept pieces are chained into closed loops that become the new
// clip path. Scan edges cut a path range to the band rows for the glyph
// cache's clip test. Every inner loop counts against the host's step limit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"

PsSegmentFn gPsSegmentOut = psImportSegment;

namespace {
constexpr int32_t kMaxBlocks = 100;
constexpr int32_t kClipEdgeBytes = 28;  // a record and its pointer
constexpr int32_t kScanEdgeBytes = 40;
constexpr int32_t kSplitPasses = 32;
constexpr double kFixedLimit = 4194304.0;  // pixels; beyond, clip points are clamped

// ---- the stroke walk ---------------------------------------------------------

// Whether a segment has a length in user space (the walk hands on only
// segments that do; a device step can vanish in user space only by underflow).
bool hasUserLength(const PsPathElement* p0, const PsPathElement* p1) {
    PsPathElement d{0, p1->x - p0->x, p1->y - p0->y};
    psIDTransform(&d, gPsG.gs.ctm);
    return d.x * d.x + d.y * d.y != 0.0f;
}

// Where a dashed stroke would begin: the pattern element and what is left
// of it after the dash offset.
void dashStart(int32_t* index, float* left) {
    const PsGState& g = gPsG.gs;
    *index = 0;
    *left = 0;
    const int32_t n = g.dashArray.len;
    if (n == 0 || n > 11) return;
    float sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += g.dash[k];
    if (!(sum > 0)) return;
    // Whole turns of the pattern change nothing: a huge offset costs one turn.
    float offset = std::fmod(g.dashOffset, sum);
    int32_t i = 0;
    for (int32_t guard = 0; g.dash[i] <= offset && guard < 2 * n; ++guard) {
        offset -= g.dash[i];
        i = (i + 1) % n;
    }
    *index = i;
    *left = g.dash[i] - offset;
}

void strokeSegment(const PsPathElement* p0, const PsPathElement* p1) {
    psStep();
    if (hasUserLength(p0, p1)) gPsSegmentOut(p0, p1);
}
}  // namespace

void psStrokeSubpath(int32_t first, int32_t end) {
    const PsPathElement* el = gPsG.path;
    if (end - first < 2) return;
    if (el[end - 1].kind == psElOpenEnd) --end;
    if (end - first < 2) return;
    while (end - first >= 2 && el[end - 1].x == el[end - 2].x && el[end - 1].y == el[end - 2].y)
        --end;
    if (end - first < 2) return;
    int32_t dashIndex;
    float dashLeft;
    dashStart(&dashIndex, &dashLeft);
    for (int32_t i = first; i + 1 < end; ++i) {
        const PsPathElement p0 = gPsG.path[i], p1 = gPsG.path[i + 1];
        if (p0.x == p1.x && p0.y == p1.y) continue;
        strokeSegment(&p0, &p1);
    }
}

// Runs after each subpath of a discarding walk on the elements made for it
// (none are): nothing to fill.
void psStrokeFillHook(int32_t first, int32_t end, int32_t rule) {
    (void)first;
    (void)end;
    (void)rule;
}

void psStrokeTraverse(int32_t discard) {
    PsGState& g = gPsG.gs;
    if (!psPathEmpty()) psCheckInvertible(g.ctm);
    const int32_t hold = discard ? psFlushHold(-1) : 0;
    int32_t i = g.pathStart;
    while (i < g.pathEnd) {
        int32_t first = i;
        if (gPsG.path[i].kind != psElMove && i > g.pathStart) first = i - 1;
        int32_t j = i;
        while (j < g.pathEnd && gPsG.path[j].kind != psElOpenEnd && gPsG.path[j].kind != psElClose)
            ++j;
        const int32_t end = j < g.pathEnd ? j + 1 : j;
        const int32_t made = g.pathEnd;
        psStrokeSubpath(first, end);
        if (discard) psStrokeFillHook(made, g.pathEnd, 0);
        i = end;
    }
    if (!discard) g.pathEnd = g.pathStart;
    psImportNextObject();
    if (discard) psFlushHold(hold);
}

// ---- storage -------------------------------------------------------------------

namespace {
void workReserve(int64_t bytes) {
    const int64_t size = gPsG.edgeBlockSize;
    const int64_t blocks = (bytes + size - 1) / size;
    if (blocks <= gPsG.workBlocks) return;
    if (blocks > kMaxBlocks) psError(psErrLimitCheck);
    auto* grown = static_cast<uint8_t*>(memCalloc(static_cast<size_t>(blocks * size)));
    if (grown == nullptr) psError(psErrMemoryAllocation);
    if (gPsG.work != nullptr)
        std::memcpy(grown, gPsG.work, static_cast<size_t>(gPsG.workBlocks * size));
    memFree(gPsG.work);
    gPsG.work = grown;
    gPsG.workBlocks = static_cast<int32_t>(blocks);
}
}  // namespace

void psScanReserve(int32_t n) {
    workReserve(static_cast<int64_t>(kScanEdgeBytes) * n);
}

void psClipEdgeReserve(int32_t n, int32_t kept) {
    (void)kept;  // the edges are kept by index, so nothing needs rebasing
    workReserve(static_cast<int64_t>(kClipEdgeBytes) * n);
}

void psScratchReserve(uint32_t bytes) {
    if (bytes <= gPsG.scratchSize) return;
    memFree(gPsG.scratch);
    gPsG.scratchSize = 0;
    gPsG.scratch = static_cast<uint8_t*>(memCalloc(bytes));
    if (gPsG.scratch == nullptr) psError(psErrMemoryAllocation);
    gPsG.scratchSize = bytes;
}

// ---- clipping ----------------------------------------------------------------------

namespace {
struct ClipEdge {
    int8_t clipWinding;
    int8_t pathWinding;
    uint8_t state;  // 0 open, 1 dropped or used, 2 kept
    uint8_t reverse;
    int32_t x0, y0, x1, y1;
};

ClipEdge* clipEdges() {
    return reinterpret_cast<ClipEdge*>(gPsG.work);
}

int32_t fixed(float v) {
    double d = std::floor(static_cast<double>(v) * 256 + 0.5);
    if (!(d > -kFixedLimit * 256)) d = -kFixedLimit * 256;  // NaN too
    if (d > kFixedLimit * 256) d = kFixedLimit * 256;
    return static_cast<int32_t>(d);
}

void keepUpward(ClipEdge* e) {
    if (e->y0 > e->y1 || (e->y0 == e->y1 && e->x0 > e->x1)) {
        std::swap(e->x0, e->x1);
        std::swap(e->y0, e->y1);
        e->clipWinding = static_cast<int8_t>(-e->clipWinding);
        e->pathWinding = static_cast<int8_t>(-e->pathWinding);
    }
}

int32_t gEdgeCount;

void addEdge(const ClipEdge& e) {
    psClipEdgeReserve(gEdgeCount + 1, gEdgeCount);
    clipEdges()[gEdgeCount++] = e;
}

// Shell sort by y0, gaps from count / 3 + 1 down to 1.
void sortEdges() {
    ClipEdge* e = clipEdges();
    const int32_t n = gEdgeCount;
    for (int32_t gap = n / 3 + 1;; gap = gap / 3 + 1) {
        for (int32_t i = gap; i < n; ++i) {
            const ClipEdge t = e[i];
            int32_t j = i;
            for (; j >= gap && e[j - gap].y0 > t.y0; j -= gap) e[j] = e[j - gap];
            e[j] = t;
        }
        if (gap == 1) break;
    }
}

using Wide = __int128;
Wide cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    return static_cast<Wide>(bx - ax) * (cy - ay) - static_cast<Wide>(by - ay) * (cx - ax);
}

int sign(Wide v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool strictlyInside(const ClipEdge& e, int32_t x, int32_t y) {
    if ((x == e.x0 && y == e.y0) || (x == e.x1 && y == e.y1)) return false;
    return std::min(e.x0, e.x1) <= x && x <= std::max(e.x0, e.x1) && std::min(e.y0, e.y1) <= y &&
           y <= std::max(e.y0, e.y1);
}

// Cuts edge i at (x, y): it keeps the part up to the point, the rest is new.
void cut(int32_t i, int32_t x, int32_t y) {
    ClipEdge rest = clipEdges()[i];
    rest.x0 = x;
    rest.y0 = y;
    ClipEdge& e = clipEdges()[i];
    e.x1 = x;
    e.y1 = y;
    keepUpward(&e);
    keepUpward(&rest);
    addEdge(rest);
}

// One pass over every pair; returns whether an edge was added.
bool splitPass() {
    bool added = false;
    const int32_t n = gEdgeCount;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < gEdgeCount; ++j) {
            psStep();
            const ClipEdge a = clipEdges()[i], b = clipEdges()[j];
            if (b.y0 > a.y1 || a.y0 > b.y1) continue;
            if (std::max(a.x0, a.x1) < std::min(b.x0, b.x1) ||
                std::max(b.x0, b.x1) < std::min(a.x0, a.x1))
                continue;
            const int o1 = sign(cross(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0));
            const int o2 = sign(cross(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1));
            if (o1 == 0 && o2 == 0) {
                // On one line: cut each at the other's ends inside it.
                const int32_t pts[4][2] = {{b.x0, b.y0}, {b.x1, b.y1}, {a.x0, a.y0}, {a.x1, a.y1}};
                for (int32_t k = 0; k < 2; ++k) {
                    if (strictlyInside(clipEdges()[i], pts[k][0], pts[k][1])) {
                        cut(i, pts[k][0], pts[k][1]);
                        added = true;
                    }
                }
                for (int32_t k = 2; k < 4; ++k) {
                    if (strictlyInside(clipEdges()[j], pts[k][0], pts[k][1])) {
                        cut(j, pts[k][0], pts[k][1]);
                        added = true;
                    }
                }
                continue;
            }
            const int o3 = sign(cross(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0));
            const int o4 = sign(cross(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1));
            if (o1 * o2 > 0 || o3 * o4 > 0) continue;
            const double d1 = static_cast<double>(cross(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0));
            const double d2 = static_cast<double>(cross(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1));
            const double t = d1 / (d1 - d2);
            const int32_t x = static_cast<int32_t>(std::floor(a.x0 + t * (a.x1 - a.x0) + 0.5));
            const int32_t y = static_cast<int32_t>(std::floor(a.y0 + t * (a.y1 - a.y0) + 0.5));
            if (strictlyInside(clipEdges()[i], x, y)) {
                cut(i, x, y);
                added = true;
            }
            if (strictlyInside(clipEdges()[j], x, y)) {
                cut(j, x, y);
                added = true;
            }
        }
    }
    return added;
}

// Winding numbers (clip, path) of a point that lies on no edge: the edges
// crossed by a ray to the right.
void windingAt(double px, double py, int32_t* clip, int32_t* path) {
    *clip = *path = 0;
    const ClipEdge* e = clipEdges();
    for (int32_t k = 0; k < gEdgeCount; ++k) {
        if (!(e[k].y0 <= py && py < e[k].y1)) continue;
        const double x = e[k].x0 + (py - e[k].y0) * (e[k].x1 - e[k].x0) / (e[k].y1 - e[k].y0);
        if (x > px) {
            *clip += e[k].clipWinding;
            *path += e[k].pathWinding;
        }
    }
}

bool inside(int32_t rule, int32_t clip, int32_t path) {
    return (rule & clip) != 0 && (rule & path) != 0;
}

// Keeps the pieces that bound the region inside both, turned so that the
// region lies on their left.
void classify(int32_t rule) {
    ClipEdge* e = clipEdges();
    for (int32_t k = 0; k < gEdgeCount; ++k) {
        psStep();
        const double dx = e[k].x1 - e[k].x0, dy = e[k].y1 - e[k].y0;
        const double len = std::sqrt(dx * dx + dy * dy);
        const double mx = (e[k].x0 + e[k].x1) / 2.0, my = (e[k].y0 + e[k].y1) / 2.0;
        const double nx = -dy / len * 1e-3, ny = dx / len * 1e-3;
        int32_t lc, lp, rc, rp;
        windingAt(mx + nx, my + ny, &lc, &lp);
        windingAt(mx - nx, my - ny, &rc, &rp);
        const bool left = inside(rule, lc, lp), right = inside(rule, rc, rp);
        e[k].state = left != right ? 2 : 1;
        e[k].reverse = right ? 1 : 0;
    }
    for (int32_t k = 0; k < gEdgeCount; ++k) {
        if (e[k].state != 2) continue;
        if (e[k].reverse) {
            std::swap(e[k].x0, e[k].x1);
            std::swap(e[k].y0, e[k].y1);
        }
    }
    // Coincident pieces of the clip and the path bound the region once.
    for (int32_t k = 0; k < gEdgeCount; ++k) {
        if (e[k].state != 2) continue;
        for (int32_t m = k + 1; m < gEdgeCount; ++m)
            if (e[m].state == 2 && e[m].x0 == e[k].x0 && e[m].y0 == e[k].y0 && e[m].x1 == e[k].x1 &&
                e[m].y1 == e[k].y1)
                e[m].state = 1;
    }
}

// Chains the kept pieces into loops written after the path end (the end
// itself stays); returns the number of elements written.
int32_t chainLoops() {
    PsGState& g = gPsG.gs;
    int32_t kept = 0;
    for (int32_t k = 0; k < gEdgeCount; ++k) kept += clipEdges()[k].state == 2;
    psPathReserve(g.pathEnd + 3 * kept);  // a loop: a moveto, one element per piece, a closepath
    PsPathElement* out = &gPsG.path[g.pathEnd];
    int32_t n = 0;
    ClipEdge* e = clipEdges();
    for (int32_t k = 0; k < gEdgeCount; ++k) {
        if (e[k].state != 2) continue;
        e[k].state = 1;
        const int32_t sx = e[k].x0, sy = e[k].y0;
        const float fx = sx / 256.0f, fy = sy / 256.0f;
        out[n++] = PsPathElement{psElMove, fx, fy};
        int32_t cur = k;
        for (;;) {
            const int32_t ex = e[cur].x1, ey = e[cur].y1;
            if (ex == sx && ey == sy) {
                out[n++] = PsPathElement{psElClose, fx, fy};
                break;
            }
            out[n++] = PsPathElement{psElLine, ex / 256.0f, ey / 256.0f};
            int32_t next = -1;
            for (int32_t off = 1; off < gEdgeCount && next < 0; ++off) {
                psStep();
                for (const int32_t m : {cur + off, cur - off})
                    if (m >= 0 && m < gEdgeCount && e[m].state == 2 && e[m].x0 == ex &&
                        e[m].y0 == ey) {
                        next = m;
                        break;
                    }
            }
            if (next < 0) {  // a chain without a successor is closed here
                out[n++] = PsPathElement{psElClose, fx, fy};
                break;
            }
            e[next].state = 1;
            cur = next;
        }
    }
    return n;
}
}  // namespace

void psClip(int32_t rule) {
    PsGState& g = gPsG.gs;
    gEdgeCount = 0;
    // Without a clip path the page rectangle is the clip.
    const float w = g.device.width, h = g.device.pageHeight;
    const PsPathElement page[5] = {
        {psElMove, 0, 0}, {psElLine, w, 0}, {psElLine, w, h}, {psElLine, 0, h}, {psElClose, 0, 0}};
    const PsPathElement* clip = g.clipFlag ? &gPsG.path[g.pathBase] : page;
    const int32_t clipCount = g.clipFlag ? g.pathStart - g.pathBase : 5;
    auto edgesOf = [](const PsPathElement* el, int32_t count, bool clipPart) {
        for (int32_t i = 1; i < count; ++i) {
            const PsPathElement p = el[i - 1], q = el[i];
            if (q.kind == psElMove) continue;
            ClipEdge e{static_cast<int8_t>(clipPart ? 1 : 0),
                       static_cast<int8_t>(clipPart ? 0 : 1),
                       0,
                       0,
                       fixed(p.x),
                       fixed(p.y),
                       fixed(q.x),
                       fixed(q.y)};
            if (e.x0 == e.x1 && e.y0 == e.y1) continue;
            keepUpward(&e);
            addEdge(e);
        }
    };
    edgesOf(clip, clipCount, true);
    edgesOf(&gPsG.path[g.pathStart], g.pathEnd - g.pathStart, false);
    sortEdges();
    for (int32_t pass = 0; pass < kSplitPasses && splitPass(); ++pass) sortEdges();
    sortEdges();
    classify(rule);
    // The loops are made beyond the path's end; nothing changes until they
    // are complete.
    const int32_t loops = chainLoops();
    const int32_t current = g.pathEnd - g.pathStart;
    const int32_t made = g.pathEnd;
    psPathShift(0);
    if (loops > 0)
        std::memmove(&gPsG.path[g.pathEnd], &gPsG.path[made], static_cast<size_t>(loops) * 12);
    const int32_t end = g.pathEnd + loops;
    psReverseElements(g.pathBase, g.pathEnd);
    psReverseElements(g.pathEnd, end);
    psReverseElements(g.pathBase, end);
    g.pathStart = static_cast<int16_t>(g.pathBase + loops);
    g.pathEnd = static_cast<int16_t>(g.pathStart + current);
    g.clipFlag = 1;
}

// ---- scan edges ---------------------------------------------------------------------

namespace {
constexpr int32_t kLeftLimit = -256000;   // -1000 pixels
constexpr int32_t kRightLimit = 8132352;  // 31767 pixels

void scanEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t w1, int32_t w2) {
    psScanReserve(gPsG.scanCount + 1);
    PsScanEdge& s = reinterpret_cast<PsScanEdge*>(gPsG.work)[gPsG.scanCount++];
    const int64_t dy = y1 - y0;
    const int64_t dx = x1 - x0;
    s.link = nullptr;
    s.winding = static_cast<int8_t>(w1);
    s.secondWinding = static_cast<int8_t>(w2);
    s.firstRow = static_cast<int16_t>(y0 / 256);
    s.lastRow = static_cast<int16_t>(y1 / 256);
    s.x = x0 * 256;
    s.step = static_cast<int32_t>(dx * 65536 / dy);
    const int64_t firstEnd = std::min<int64_t>((s.firstRow + 1) * 256, y1);
    s.firstAdvance = static_cast<int32_t>(dx * 256 * (firstEnd - y0) / dy);
    if (s.firstRow == s.lastRow) {
        s.lastAdvance = static_cast<int32_t>(dx * 256);
    } else {
        const int64_t lastStart = s.lastRow * 256;
        s.lastAdvance = static_cast<int32_t>(dx * 256 * (y1 - lastStart) / dy);
    }
}
}  // namespace

void psScanAddEdge(const int32_t a[2], const int32_t b[2], int32_t w1, int32_t w2) {
    const PsDevice& d = gPsG.gs.device;
    const int64_t top = static_cast<int64_t>(d.bandFirst) * 256;
    const int64_t bottom = static_cast<int64_t>(d.bandFirst + d.bandHeight) * 256;
    int64_t x0 = a[0], y0 = a[1], x1 = b[0], y1 = b[1];
    if (y1 <= top || y0 >= bottom || y0 == y1) return;
    if (y0 < top) {
        x0 += (x1 - x0) * (top - y0) / (y1 - y0);
        y0 = top;
    }
    if (y1 > bottom) {
        x1 = x0 + (x1 - x0) * (bottom - y0) / (y1 - y0);
        y1 = bottom;
    }
    if (y0 < gPsG.scanTop) gPsG.scanTop = static_cast<int32_t>(y0);
    if (y1 > gPsG.scanBottom) gPsG.scanBottom = static_cast<int32_t>(y1);
    // Beyond the x limits an edge runs on as a vertical edge at the limit.
    for (const int64_t limit :
         {static_cast<int64_t>(kLeftLimit), static_cast<int64_t>(kRightLimit)}) {
        const bool beyond0 = limit == kLeftLimit ? x0 < limit : x0 > limit;
        const bool beyond1 = limit == kLeftLimit ? x1 < limit : x1 > limit;
        if (beyond0 && beyond1) {
            x0 = x1 = limit;
        } else if (beyond0 != beyond1) {
            const int64_t ym = y0 + (y1 - y0) * (limit - x0) / (x1 - x0);
            if (beyond0) {
                if (ym > y0)
                    scanEdge(static_cast<int32_t>(limit), static_cast<int32_t>(y0),
                             static_cast<int32_t>(limit), static_cast<int32_t>(ym), w1, w2);
                x0 = limit;
                y0 = ym;
            } else {
                if (y1 > ym)
                    scanEdge(static_cast<int32_t>(limit), static_cast<int32_t>(ym),
                             static_cast<int32_t>(limit), static_cast<int32_t>(y1), w1, w2);
                x1 = limit;
                y1 = ym;
            }
        }
    }
    if (y1 > y0)
        scanEdge(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                 static_cast<int32_t>(y1), w1, w2);
}

void psScanEdges(const PsPathElement* elements, int32_t count, int32_t winding,
                 int32_t secondWinding) {
    gPsG.scanCount = 0;
    gPsG.scanTop = INT32_MAX;
    gPsG.scanBottom = INT32_MIN;
    for (int32_t i = 1; i < count; ++i) {
        psStep();
        if (elements[i].kind == psElMove) continue;
        int32_t a[2] = {fixed(elements[i - 1].x), fixed(elements[i - 1].y)};
        int32_t b[2] = {fixed(elements[i].x), fixed(elements[i].y)};
        if (a[1] <= b[1]) {
            psScanAddEdge(a, b, winding, secondWinding);
        } else {
            psScanAddEdge(b, a, -winding, -secondWinding);
        }
    }
}
