// Face box trees, geometric tests and the inside test; see boolbox.h.
#include "core/scene/boolean/boolbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/base/bbox.h"
#include "core/base/mem.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
constexpr int32_t kLeafItems = 64;
constexpr int32_t kDepthLimit = 16;

float eps() {
    return BoolPrecision;
}

const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const float* a, const float* b, float* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

bool boxMisses(const BoolBoxNode* n, const float* box) {
    for (int k = 0; k < 3; ++k)
        if (n->min[k] > box[3 + k] || box[k] > n->max[k]) return true;
    return false;
}

BoolBoxNode* newNode(const float* mn, const float* mx, int32_t count) {
    auto* n = static_cast<BoolBoxNode*>(memCalloc(sizeof(BoolBoxNode)));
    if (!n) return nullptr;
    std::memcpy(n->min, mn, sizeof n->min);
    std::memcpy(n->max, mx, sizeof n->max);
    n->count = count;
    return n;
}

// One segment query: p0 + s d for s in [0, 1], and the segment's own box.
struct Segment {
    float p0[3], d[3], lo[4], hi[4];
};

// The segment's own box; lo and hi have four places.
void segmentBox(const float* p0, const float* d, float* lo, float* hi) {
#ifdef __SSE2__
    // As below, for all three axes at once: min and max take e when it is
    // below or above.
    __m128 a = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0)),
                             _mm_load_ss(p0 + 2));
    __m128 b = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(d)),
                             _mm_load_ss(d + 2));
    __m128 e = _mm_add_ps(a, b);
    _mm_storeu_ps(lo, _mm_min_ps(e, a));
    _mm_storeu_ps(hi, _mm_max_ps(e, a));
#else
    for (int k = 0; k < 3; ++k) {
        // Positions are finite, so plain comparisons do what fmin and fmax
        // would, without the library calls.
        float e = p0[k] + d[k];
        lo[k] = e < p0[k] ? e : p0[k];
        hi[k] = e > p0[k] ? e : p0[k];
    }
#endif
}

void setSegment(Segment* g, const float* p0, const float* d) {
    std::memcpy(g->p0, p0, sizeof g->p0);
    std::memcpy(g->d, d, sizeof g->d);
    segmentBox(p0, d, g->lo, g->hi);
}

// Whether the box lies apart from the segment's own box.
bool boxesApart(const BoolBoxNode* n, const Segment& g) {
    return n->min[0] > g.hi[0] || n->max[0] < g.lo[0] || n->min[1] > g.hi[1] ||
           n->max[1] < g.lo[1] || n->min[2] > g.hi[2] || n->max[2] < g.lo[2];
}

// The slab test alone, for a box that is not apart from the segment's.
bool slabsMeet(const float* mn, const float* mx, const Segment& g) {
    float s0 = 0, s1 = 1;
    for (int k = 0; k < 3; ++k) {
        if (g.d[k] == 0) {
            if (g.p0[k] < mn[k] || g.p0[k] > mx[k]) return false;
            continue;
        }
        float a = (mn[k] - g.p0[k]) / g.d[k], b = (mx[k] - g.p0[k]) / g.d[k];
        if (a > b) std::swap(a, b);
        if (a > s0) s0 = a;
        if (b < s1) s1 = b;
        if (s0 > s1) return false;
    }
    return true;
}

bool slabsMeet(const BoolBoxNode* n, const Segment& g) {
    return slabsMeet(n->min, n->max, g);
}

// Whether the segment meets the closed box. A box apart from the
// segment's own box is turned away at once; the slab test then clips the
// segment axis by axis.
bool segmentMeetsBox(const BoolBoxNode* n, const Segment& g) {
    return !boxesApart(n, g) && slabsMeet(n, g);
}

void addResult(BoolBoxNode* item) {
    BoolBoxNode** link = &boolEngineState().queryResult;
    while (*link && (*link)->count < item->count) link = &(*link)->first;
    if (*link && (*link)->count == item->count) return;  // the face is listed already
    item->first = *link;
    *link = item;
}

// Whether the segment's own box lies inside the closed box. The slab test
// then holds without being run: on every axis the clipped interval starts
// at 0 and ends at 0 or beyond, since both ends lie between the box's
// planes.
bool boxHoldsSegment(const BoolBoxNode* n, const Segment& g) {
    return n->min[0] <= g.lo[0] && g.hi[0] <= n->max[0] && n->min[1] <= g.lo[1] &&
           g.hi[1] <= n->max[1] && n->min[2] <= g.lo[2] && g.hi[2] <= n->max[2];
}

void query(BoolBoxNode* node, const Segment& g) {
    // Most children lie apart from the segment's box: the box test turns
    // them away before the slab test. A node's box is most often far larger
    // than the segment and holds it whole.
    for (BoolBoxNode* c = node->first; c; c = c->next) {
        if (boxesApart(c, g)) continue;
        if (c->count > 0) {
            if (slabsMeet(c, g)) addResult(c);
        } else if (boxHoldsSegment(c, g) || slabsMeet(c, g)) {
            query(c, g);
        }
    }
}

// A built tree's flat copy, read by the queries. Each index node holds,
// side by side for one test of all four, the boxes of up to four nodes of
// the tree below one node: its children, or in place of a child whose box
// holds its own children's boxes, those children (a segment that meets one
// of them meets the child too, so the child's test can go). A leaf's items
// lie in blocks of four boxes; each four blocks form a group whose four
// union boxes are tested first. An unused place holds an empty box (min
// above max), which every test turns away. Turning a node, block or group
// away by its box turns away nothing the tree walk would keep, so a query
// gives what the walk gives.
constexpr int32_t kLanes = 4;
constexpr uint32_t kLeafRef = 0x80000000u;
constexpr float kEmptyMin = 8e18f, kEmptyMax = -8e18f;

// Four boxes side by side: min x of all four, then min y, ...
struct Boxes4 {
    float min[3][kLanes];
    float max[3][kLanes];
};

struct IndexNode {
    Boxes4 box;
    uint32_t below[kLanes];  // an index node, or kLeafRef | a leaf
};

// A leaf's blocks are filled when a query first comes to it; until then
// pending names the tree's leaf.
struct IndexLeaf {
    uint32_t firstGroup, groupCount;
    const BoolBoxNode* pending;
};

struct ItemBlock {
    Boxes4 box;
    BoolBoxNode* item[kLanes];
};

}  // namespace

// A tree built by boolBuildFaceBoxTree: its nodes and items in one block
// with the flat copy.
struct BoolBoxIndex {
    const BoolBoxNode* root;
    BoolBoxNode* records;  // the tree's nodes but the root, and its items
    uint32_t recordCount;
    bool current;  // false once an insert went below root: the queries walk
    IndexNode* nodes;
    IndexLeaf* leaves;
    Boxes4* groups;     // the union boxes of blocks 4g to 4g + 3
    ItemBlock* blocks;  // four per group
    uint32_t nodeCount, leafCount, groupCount;
    // A grid over the root box: one bit per cell, set where an item's box
    // reaches. A segment whose box reaches only clear cells is apart from
    // every item's box, so its query ends there.
    // The fourth places are 0, for the tests of all three axes at once.
    float gridMin[4], gridScale[4], gridLast[4];
    uint32_t gridCells[3], gridRow, gridLayer;
    uint64_t* gridBits;
};

namespace {
// The grid has about kCellsPerItem cells for each item's box, at most
// kGridAxisCells along an axis and kGridCells in all. A segment whose box
// reaches more than kGridProbe cells skips the grid.
constexpr double kCellsPerItem = 8;
constexpr uint32_t kGridAxisCells = 512, kGridCells = 1u << 21, kGridProbe = 64;

#ifdef __SSE2__
__m128 load3(const float* v) {
    return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v)),
                         _mm_load_ss(v + 2));
}
#endif

// The cells of a box's corners, axis by axis. Every step keeps the order
// of its input, so a box that reaches another on an axis reaches a cell of
// the other's range.
void cellRange(const BoolBoxIndex& x, const float* mn, const float* mx, int32_t* lo,
               int32_t* hi) {
    // lo and hi have four places, 16-byte aligned.
#ifdef __SSE2__
    __m128 origin = _mm_loadu_ps(x.gridMin), scale = _mm_loadu_ps(x.gridScale);
    __m128 last = _mm_loadu_ps(x.gridLast), zero = _mm_setzero_ps();
    __m128 a = _mm_mul_ps(_mm_sub_ps(load3(mn), origin), scale);
    __m128 b = _mm_mul_ps(_mm_sub_ps(load3(mx), origin), scale);
    // max and min as c > 0 ? c : 0 and c < last ? c : last.
    a = _mm_min_ps(_mm_max_ps(a, zero), last);
    b = _mm_min_ps(_mm_max_ps(b, zero), last);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), _mm_cvttps_epi32(a));
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), _mm_cvttps_epi32(b));
#else
    for (int k = 0; k < 3; ++k) {
        float a = (mn[k] - x.gridMin[k]) * x.gridScale[k];
        float b = (mx[k] - x.gridMin[k]) * x.gridScale[k];
        a = a > 0 ? a : 0;
        b = b > 0 ? b : 0;
        a = a < x.gridLast[k] ? a : x.gridLast[k];
        b = b < x.gridLast[k] ? b : x.gridLast[k];
        lo[k] = static_cast<int32_t>(a), hi[k] = static_cast<int32_t>(b);
    }
#endif
}

// The grid's cells over the root box for the given number of items, and
// its size in 64-bit words.
size_t gridSize(BoolBoxIndex* x, const float* mn, const float* mx, uint32_t items) {
    double len[3], volume = 1;
    for (int k = 0; k < 3; ++k) {
        len[k] = static_cast<double>(mx[k]) - mn[k];
        if (len[k] > 0) volume *= len[k];
    }
    double side = items > 0 ? std::cbrt(volume / (kCellsPerItem * items)) : 0;
    for (int pass = 0; pass < 2; ++pass) {
        double total = 1;
        for (int k = 0; k < 3; ++k) {
            double n = side > 0 && len[k] > 0 ? std::ceil(len[k] / side) : 1;
            x->gridCells[k] = static_cast<uint32_t>(std::clamp(n, 1.0, double{kGridAxisCells}));
            total *= x->gridCells[k];
        }
        if (total <= kGridCells) break;
        side *= std::cbrt(total / kGridCells) * 1.01;
    }
    for (int k = 0; k < 3; ++k) {
        x->gridMin[k] = mn[k];
        x->gridScale[k] = len[k] > 0 ? static_cast<float>(x->gridCells[k] / len[k]) : 0;
        x->gridLast[k] = static_cast<float>(x->gridCells[k] - 1);
    }
    x->gridRow = x->gridCells[0];
    x->gridLayer = x->gridCells[0] * x->gridCells[1];
    size_t cells = size_t{x->gridLayer} * x->gridCells[2];
    return (cells + 63) / 64;
}

void gridMark(BoolBoxIndex* x, const float* mn, const float* mx) {
    alignas(16) int32_t lo[4], hi[4];
    cellRange(*x, mn, mx, lo, hi);
    int32_t nx = hi[0] - lo[0];
    for (int32_t z = lo[2]; z <= hi[2]; ++z)
        for (int32_t y = lo[1]; y <= hi[1]; ++y) {
            uint32_t row = z * x->gridLayer + y * x->gridRow + lo[0];
            uint32_t bit = row & 63;
            if (nx < 63 && bit + nx < 64) {
                uint64_t run = (uint64_t{2} << nx) - 1;  // a row's cells, as in gridMisses
                x->gridBits[row >> 6] |= run << bit;
                continue;
            }
            for (int32_t c = 0; c <= nx; ++c)
                x->gridBits[(row + c) >> 6] |= uint64_t{1} << ((row + c) & 63);
        }
}

// Whether the box reaches only clear cells (false when it reaches too many
// to look at).
bool gridMisses(const BoolBoxIndex& x, const float* mn, const float* mx) {
    alignas(16) int32_t lo[4], hi[4];
    cellRange(x, mn, mx, lo, hi);
    int32_t nx = hi[0] - lo[0], ny = hi[1] - lo[1], nz = hi[2] - lo[2];
    if ((nx + 1) * (ny + 1) * (nz + 1) > static_cast<int32_t>(kGridProbe)) return false;
    // The cells of a row along x, nx + 1 bits from row on, mostly lie in
    // one word.
    uint64_t run = (uint64_t{2} << nx) - 1;
    uint32_t layer = lo[2] * x.gridLayer + lo[1] * x.gridRow + lo[0];
    for (int32_t z = 0; z <= nz; ++z, layer += x.gridLayer) {
        uint32_t row = layer;
        for (int32_t y = 0; y <= ny; ++y, row += x.gridRow) {
            uint32_t bit = row & 63;
            if (bit + nx < 64) {
                if (x.gridBits[row >> 6] >> bit & run) return false;
                continue;
            }
            for (int32_t c = 0; c <= nx; ++c)
                if (x.gridBits[(row + c) >> 6] >> ((row + c) & 63) & 1) return false;
        }
    }
    return true;
}

// The segment's box, each bound in all four places, for the tests of four
// boxes at once.
struct SegmentLanes {
#ifdef __SSE2__
    __m128 lo[3], hi[3];
#else
    float lo[3], hi[3];
#endif
};

SegmentLanes segmentLanes(const Segment& g) {
    SegmentLanes s;
    for (int k = 0; k < 3; ++k) {
#ifdef __SSE2__
        s.lo[k] = _mm_set1_ps(g.lo[k]);
        s.hi[k] = _mm_set1_ps(g.hi[k]);
#else
        s.lo[k] = g.lo[k];
        s.hi[k] = g.hi[k];
#endif
    }
    return s;
}

// The lanes whose boxes are not apart from the segment's box, one bit each.
uint32_t metLanes(const Boxes4& b, const SegmentLanes& s) {
#ifdef __SSE2__
    __m128 x = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(b.min[0]), s.hi[0]),
                         _mm_cmplt_ps(_mm_loadu_ps(b.max[0]), s.lo[0]));
    __m128 y = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(b.min[1]), s.hi[1]),
                         _mm_cmplt_ps(_mm_loadu_ps(b.max[1]), s.lo[1]));
    __m128 z = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(b.min[2]), s.hi[2]),
                         _mm_cmplt_ps(_mm_loadu_ps(b.max[2]), s.lo[2]));
    return ~static_cast<uint32_t>(_mm_movemask_ps(_mm_or_ps(_mm_or_ps(x, y), z))) & 0xFu;
#else
    uint32_t met = 0;
    for (int j = 0; j < kLanes; ++j) {
        bool apart = false;
        for (int k = 0; k < 3; ++k) apart = apart || b.min[k][j] > s.hi[k] || b.max[k][j] < s.lo[k];
        if (!apart) met |= 1u << j;
    }
    return met;
#endif
}

// The lanes whose boxes hold the segment's box (boxHoldsSegment).
uint32_t holdingLanes(const Boxes4& b, const SegmentLanes& s) {
#ifdef __SSE2__
    __m128 x = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(b.min[0]), s.lo[0]),
                          _mm_cmple_ps(s.hi[0], _mm_loadu_ps(b.max[0])));
    __m128 y = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(b.min[1]), s.lo[1]),
                          _mm_cmple_ps(s.hi[1], _mm_loadu_ps(b.max[1])));
    __m128 z = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(b.min[2]), s.lo[2]),
                          _mm_cmple_ps(s.hi[2], _mm_loadu_ps(b.max[2])));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), z)));
#else
    uint32_t held = 0;
    for (int j = 0; j < kLanes; ++j) {
        bool holds = true;
        for (int k = 0; k < 3; ++k)
            holds = holds && b.min[k][j] <= s.lo[k] && s.hi[k] <= b.max[k][j];
        if (holds) held |= 1u << j;
    }
    return held;
#endif
}

void setEmpty(Boxes4* b, int j) {
    for (int k = 0; k < 3; ++k) b->min[k][j] = kEmptyMin, b->max[k][j] = kEmptyMax;
}

void putBox(Boxes4* b, int j, const float* mn, const float* mx) {
    for (int k = 0; k < 3; ++k) b->min[k][j] = mn[k], b->max[k][j] = mx[k];
}

#ifndef __SSE2__
void growBox(Boxes4* b, int j, const float* mn, const float* mx) {
    for (int k = 0; k < 3; ++k) {
        if (mn[k] < b->min[k][j]) b->min[k][j] = mn[k];
        if (mx[k] > b->max[k][j]) b->max[k][j] = mx[k];
    }
}
#endif

uint32_t groupsFor(int32_t items) {
    return static_cast<uint32_t>((items + kLanes * kLanes - 1) / (kLanes * kLanes));
}

struct IndexFill {
    BoolBoxIndex* index;
};

#ifdef __SSE2__
// A block's four item boxes (min or max corners, x y z 0 each) side by
// side in out, and grown into the group's box g in lane order.
void putBlock(__m128* corner, float (*out)[kLanes], bool low, __m128* g) {
    for (int j = 0; j < kLanes; ++j) *g = low ? _mm_min_ps(corner[j], *g) : _mm_max_ps(corner[j], *g);
    _MM_TRANSPOSE4_PS(corner[0], corner[1], corner[2], corner[3]);
    for (int k = 0; k < 3; ++k) _mm_storeu_ps(out[k], corner[k]);
}
#endif

// The blocks and group boxes of a pending leaf.
void fillBlocks(BoolBoxIndex* x, IndexLeaf* out) {
    BoolBoxNode* it = out->pending->first;
    out->pending = nullptr;
    for (uint32_t g = out->firstGroup; g < out->firstGroup + out->groupCount; ++g) {
        Boxes4* group = &x->groups[g];
        for (int b = 0; b < kLanes; ++b) {
            ItemBlock* block = &x->blocks[kLanes * g + b];
#ifdef __SSE2__
            // As below, four items at a time: min and max keep the group's
            // bound unless the item's lies below or above it.
            __m128 lo[kLanes], hi[kLanes];
            for (int j = 0; j < kLanes; ++j) {
                block->item[j] = it;
                if (it) {
                    lo[j] = load3(it->min);
                    hi[j] = load3(it->max);
                    it = it->next;
                } else {
                    lo[j] = _mm_set1_ps(kEmptyMin);
                    hi[j] = _mm_set1_ps(kEmptyMax);
                }
            }
            __m128 gmin = _mm_set1_ps(kEmptyMin), gmax = _mm_set1_ps(kEmptyMax);
            putBlock(lo, block->box.min, true, &gmin);
            putBlock(hi, block->box.max, false, &gmax);
            float mn[4], mx[4];
            _mm_storeu_ps(mn, gmin);
            _mm_storeu_ps(mx, gmax);
            putBox(group, b, mn, mx);
#else
            setEmpty(group, b);
            for (int j = 0; j < kLanes; ++j) {
                block->item[j] = it;
                if (it) {
                    putBox(&block->box, j, it->min, it->max);
                    growBox(group, b, it->min, it->max);
                    it = it->next;
                } else {
                    setEmpty(&block->box, j);
                }
            }
#endif
        }
    }
}

uint32_t fillLeaf(IndexFill* f, const BoolBoxNode* leaf) {
    BoolBoxIndex* x = f->index;
    IndexLeaf* out = &x->leaves[x->leafCount];
    out->firstGroup = x->groupCount;
    out->groupCount = groupsFor(-leaf->count);
    out->pending = leaf;
    x->groupCount += out->groupCount;
    return kLeafRef | x->leafCount++;
}

bool holdsChildren(const BoolBoxNode* n) {
    for (const BoolBoxNode* c = n->first; c; c = c->next)
        for (int k = 0; k < 3; ++k)
            if (c->min[k] < n->min[k] || c->max[k] > n->max[k]) return false;
    return true;
}

bool hasItems(const BoolBoxNode* n) {
    return n->count < 0 || (n->count == 0 && n->first);
}

int32_t childCount(const BoolBoxNode* n) {
    int32_t k = 0;
    for (const BoolBoxNode* c = n->first; c; c = c->next) k += hasItems(c);
    return k;
}

// The index node over the given tree nodes (at most four), which replace
// a node that holds its children by those children while there is room.
uint32_t fillNode(IndexFill* f, const BoolBoxNode* const* list, int32_t count) {
    const BoolBoxNode* lane[kLanes];
    int32_t lanes = 0;
    for (int32_t i = 0; i < count; ++i)
        if (hasItems(list[i])) lane[lanes++] = list[i];
    for (bool grown = true; grown;) {
        grown = false;
        for (int32_t j = 0; j < lanes; ++j) {
            const BoolBoxNode* n = lane[j];
            if (n->count != 0 || !holdsChildren(n) || lanes - 1 + childCount(n) > kLanes) continue;
            int32_t at = j;
            for (const BoolBoxNode* c = n->first; c; c = c->next) {
                if (!hasItems(c)) continue;
                if (at == j) {
                    lane[at] = c;
                    at = lanes;
                } else {
                    lane[lanes++] = c;
                }
            }
            if (at == j) lane[j] = lane[--lanes];  // no child held an item
            grown = true;
        }
    }
    BoolBoxIndex* x = f->index;
    uint32_t self = x->nodeCount++;
    IndexNode* out = &x->nodes[self];
    for (int32_t j = 0; j < kLanes; ++j) {
        if (j >= lanes) {
            setEmpty(&out->box, j);
            out->below[j] = 0;
            continue;
        }
        putBox(&out->box, j, lane[j]->min, lane[j]->max);
        if (lane[j]->count < 0) {
            out->below[j] = fillLeaf(f, lane[j]);
        } else {
            const BoolBoxNode* children[2 * kLanes];
            int32_t n = 0;
            for (const BoolBoxNode* c = lane[j]->first; c && n < 2 * kLanes; c = c->next)
                children[n++] = c;
            out->below[j] = fillNode(f, children, n);
        }
    }
    return self;
}

BoolBoxIndex** indexSlot(const BoolBoxNode* root) {
    BoolEngineState& s = boolEngineState();
    for (BoolBoxIndex*& slot : s.boxIndex)
        if (slot && slot->root == root) return &slot;
    return nullptr;
}

// Building a tree in flat tables: the same steps as boolBoxTreeInsert and
// boolBoxTreeSplit, on nodes that name their children by number and items
// that name their face's box.
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct BuildNode {
    float min[3], max[3];
    int32_t count;   // as in BoolBoxNode
    uint32_t child;  // an inner node's first child; the second follows
    uint32_t head;   // a leaf's first item
    uint32_t axis;   // an inner node's split axis
    float low, high;  // on that axis, the second child's min and the first's max
};

struct BuildItem {
    uint32_t face, next;
};

struct BuildFace {
    float box[6];
    uint32_t loop;
};

struct TreeBuild {
    BuildNode* nodes;
    BuildItem* items;
    BuildFace* faces;
    uint32_t nodeCount, nodeCapacity, itemCount, itemCapacity, faceCount, faceCapacity;
};

template <class T>
bool reserve(T** table, uint32_t* capacity, uint32_t need) {
    if (need <= *capacity) return true;
    uint32_t n = std::max(need, 2 * *capacity);
    void* b = memRealloc(*table, sizeof(T) * n);
    if (!b) return false;
    *table = static_cast<T*>(b);
    *capacity = n;
    return true;
}

bool buildMisses(const BuildNode& n, const float* box) {
    return n.min[0] > box[3] || box[0] > n.max[0] || n.min[1] > box[4] || box[1] > n.max[1] ||
           n.min[2] > box[5] || box[2] > n.max[2];
}

uint32_t addItem(TreeBuild* t, uint32_t face, uint32_t next) {
    t->items[t->itemCount] = {face, next};
    return t->itemCount++;
}

// As boolBoxTreeSplit. 0, or -2 without memory.
int32_t buildSplit(TreeBuild* t, uint32_t n) {
    if (!reserve(&t->nodes, &t->nodeCapacity, t->nodeCount + 2) ||
        !reserve(&t->items, &t->itemCapacity,
                 t->itemCount + static_cast<uint32_t>(-t->nodes[n].count)))
        return -2;
    BuildNode& node = t->nodes[n];
    uint32_t ia = t->nodeCount, ib = ia + 1;
    t->nodeCount += 2;
    BuildNode& a = t->nodes[ia];
    BuildNode& b = t->nodes[ib];
    a = node;
    b = node;
    b.count = 0;
    b.head = kNone;
    int axis = 0;
    float len[3] = {node.max[0] - node.min[0], node.max[1] - node.min[1],
                    node.max[2] - node.min[2]};
    if (len[1] > len[axis]) axis = 1;
    if (len[2] > len[axis]) axis = 2;
    float e = eps();
    float mid = (node.min[axis] + node.max[axis]) / 2;
    a.max[axis] = mid + e;
    b.min[axis] = mid - e;
    node.count = 0;
    node.child = ia;
    node.head = kNone;
    node.axis = static_cast<uint32_t>(axis);
    node.low = b.min[axis];
    node.high = a.max[axis];
    uint32_t* tail = &b.head;
    uint32_t* link = &a.head;
    while (*link != kNone) {
        uint32_t it = *link;
        const float* box = t->faces[t->items[it].face].box;
        if (box[3 + axis] <= mid - e) {
            link = &t->items[it].next;
        } else if (box[axis] >= mid + e) {
            *link = t->items[it].next;
            t->items[it].next = kNone;
            *tail = it;
            tail = &t->items[it].next;
            ++a.count;
            --b.count;
        } else {
            link = &t->items[it].next;
            uint32_t copy = addItem(t, t->items[it].face, kNone);
            *tail = copy;
            tail = &t->items[copy].next;
            --b.count;
        }
    }
    return 0;
}

// As boolBoxTreeInsert, for a face whose box meets the root's. 0, or -2
// without memory.
int32_t buildInsert(TreeBuild* t, uint32_t face) {
    const float* box = t->faces[face].box;
    // Each step goes one level down; where the box meets both children, the
    // second waits on the stack.
    uint32_t stack[2 * (kDepthLimit + 2)][2];
    int32_t top = 0;
    uint32_t n = 0, depth = 1;
    for (;;) {
        if (t->nodes[n].count <= -kLeafItems && depth < static_cast<uint32_t>(kDepthLimit) &&
            buildSplit(t, n) < 0)
            return -2;
        const BuildNode& node = t->nodes[n];
        if (node.count == 0 && node.child != kNone) {
            // The children have their parent's box but on the split axis,
            // and the box meets the parent's: only that axis can part them,
            // and the box meets one of them at least.
            uint32_t k = node.axis;
            ++depth;
            if (box[k] > node.high) {
                n = node.child + 1;
                continue;
            }
            if (!(node.low > box[3 + k])) {
                stack[top][0] = node.child + 1;
                stack[top++][1] = depth;
            }
            n = node.child;
            continue;
        }
        if (!reserve(&t->items, &t->itemCapacity, t->itemCount + 1)) return -2;
        t->nodes[n].head = addItem(t, face, t->nodes[n].head);
        --t->nodes[n].count;
        if (top == 0) return 0;
        --top;
        n = stack[top][0];
        depth = stack[top][1];
    }
}

// The tree of the built tables below root, in the records.
void placeTree(const TreeBuild& t, BoolBoxNode* root, BoolBoxNode* records) {
    auto record = [&](uint32_t n) { return n == 0 ? root : &records[n - 1]; };
    BoolBoxNode* items = records + (t.nodeCount - 1);
    for (uint32_t n = 0; n < t.nodeCount; ++n) {
        const BuildNode& b = t.nodes[n];
        BoolBoxNode* r = record(n);
        if (n > 0) {
            std::memcpy(r->min, b.min, sizeof r->min);
            std::memcpy(r->max, b.max, sizeof r->max);
        }
        r->count = b.count;
        r->first = nullptr;
        if (b.count == 0 && b.child != kNone) {
            BoolBoxNode* first = record(b.child);
            BoolBoxNode* second = record(b.child + 1);
            r->first = first;
            first->next = second;
            second->next = nullptr;
            continue;
        }
        BoolBoxNode** link = &r->first;
        for (uint32_t i = b.head; i != kNone; i = t.items[i].next) {
            BoolBoxNode* it = &items[i];
            const BuildFace& f = t.faces[t.items[i].face];
            std::memcpy(it->min, f.box, sizeof it->min);
            std::memcpy(it->max, f.box + 3, sizeof it->max);
            it->count = static_cast<int32_t>(f.loop);
            it->first = nullptr;
            *link = it;
            link = &it->next;
        }
        *link = nullptr;
    }
}

void freeBuild(TreeBuild* t) {
    memFreeAndClear(&t->nodes);
    memFreeAndClear(&t->items);
    memFreeAndClear(&t->faces);
}

size_t roundUp(size_t n) {
    return (n + 15) & ~static_cast<size_t>(15);
}

// The built tables placed under root in one block with the tree's flat
// copy, in slot. 0, or -2 without memory.
int32_t placeIndex(const TreeBuild& t, BoolBoxNode* root, BoolBoxIndex** slot) {
    uint32_t groups = 0, leaves = 0;
    for (uint32_t n = 0; n < t.nodeCount; ++n)
        if (t.nodes[n].count < 0) {
            groups += groupsFor(-t.nodes[n].count);
            ++leaves;
        }
    uint32_t records = t.nodeCount - 1 + t.itemCount;
    const BuildNode& top = t.nodes[0];
    BoolBoxIndex grid{};
    size_t words = gridSize(&grid, top.min, top.max, t.faceCount);
    size_t at[7];
    at[0] = roundUp(sizeof(BoolBoxIndex));
    at[1] = at[0] + roundUp(sizeof(BoolBoxNode) * records);
    at[2] = at[1] + roundUp(sizeof(IndexNode) * t.nodeCount);
    at[3] = at[2] + roundUp(sizeof(IndexLeaf) * leaves);
    at[4] = at[3] + roundUp(sizeof(Boxes4) * groups);
    at[5] = at[4] + roundUp(sizeof(ItemBlock) * kLanes * groups);
    at[6] = at[5] + sizeof(uint64_t) * words;
    auto* base = static_cast<unsigned char*>(memAlloc(at[6]));
    if (!base) return -2;
    auto* index = reinterpret_cast<BoolBoxIndex*>(base);
    *index = grid;
    index->gridBits = reinterpret_cast<uint64_t*>(base + at[5]);
    std::memset(index->gridBits, 0, sizeof(uint64_t) * words);
    for (uint32_t i = 0; i < t.faceCount; ++i) gridMark(index, t.faces[i].box, t.faces[i].box + 3);
    index->root = root;
    index->records = reinterpret_cast<BoolBoxNode*>(base + at[0]);
    index->recordCount = records;
    index->current = true;
    index->nodes = reinterpret_cast<IndexNode*>(base + at[1]);
    index->leaves = reinterpret_cast<IndexLeaf*>(base + at[2]);
    index->groups = reinterpret_cast<Boxes4*>(base + at[3]);
    index->blocks = reinterpret_cast<ItemBlock*>(base + at[4]);
    placeTree(t, root, index->records);
    IndexFill f{index};
    const BoolBoxNode* start = root;
    (void)fillNode(&f, &start, 1);
    *slot = index;
    return 0;
}

// boolBuildFaceBoxTree through the flat tables, into a free slot. 0, or -2
// without memory (root as it was).
int32_t buildIndexed(const Polyhedron* p, BoolBoxNode* root, int32_t progress,
                     BoolBoxIndex** slot) {
    const MeshLoop* lp = meshLoops(p);
    TreeBuild t{};
    uint32_t loops = p->mesh.loopCount;
    int32_t rc = 0;
    if (!reserve(&t.faces, &t.faceCapacity, loops + 1) ||
        !reserve(&t.items, &t.itemCapacity, 2 * loops + 16) ||
        !reserve(&t.nodes, &t.nodeCapacity, loops / 16 + 16))
        rc = -2;
    if (rc == 0) {
        t.nodes[0] = {};
        std::memcpy(t.nodes[0].min, root->min, sizeof root->min);
        std::memcpy(t.nodes[0].max, root->max, sizeof root->max);
        t.nodes[0].count = root->count;
        t.nodes[0].child = kNone;
        t.nodes[0].head = kNone;
        t.nodeCount = 1;
    }
    for (uint32_t l = 1; l <= loops && rc == 0; ++l) {
        if (lp[l].outer != 0 || lp[l].first == kMeshNone) continue;
        // Only the faces whose box meets the root's go in, and keep theirs.
        BuildFace& f = t.faces[t.faceCount];
        boolLoopBox(p, lp[l].first, f.box, f.box + 3);
        f.loop = l;
        if (!buildMisses(t.nodes[0], f.box)) rc = buildInsert(&t, t.faceCount++);
        if (progress) boolProgressTick(static_cast<int32_t>(l));
    }
    if (rc == 0) rc = placeIndex(t, root, slot);
    freeBuild(&t);
    return rc;
}

void freeList(BoolBoxNode* n, const BoolBoxIndex* x) {
    while (n) {
        BoolBoxNode* next = n->next;
        if (n->count <= 0) freeList(n->first, x);
        // Records of a built tree go with its block.
        if (!x || n < x->records || n >= x->records + x->recordCount) memFree(n);
        n = next;
    }
}
void scanLeaf(BoolBoxIndex& x, IndexLeaf& n, const Segment& g, const SegmentLanes& s) {
    if (n.pending) fillBlocks(&x, &n);
    for (uint32_t gi = n.firstGroup; gi < n.firstGroup + n.groupCount; ++gi) {
        for (uint32_t blocks = metLanes(x.groups[gi], s); blocks; blocks &= blocks - 1) {
            const ItemBlock& b =
                x.blocks[kLanes * gi + static_cast<uint32_t>(__builtin_ctz(blocks))];
            for (uint32_t items = metLanes(b.box, s); items; items &= items - 1) {
                BoolBoxNode* it = b.item[__builtin_ctz(items)];
                if (slabsMeet(it, g)) addResult(it);
            }
        }
    }
}

[[gnu::noinline]] void queryIndex(BoolBoxIndex& x, const Segment& g) {
    // Below the root node every level holds at most four nodes of the tree,
    // whose depth is at most kDepthLimit.
    SegmentLanes s = segmentLanes(g);
    uint32_t stack[kLanes * (kDepthLimit + 2)];
    int32_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const IndexNode& n = x.nodes[stack[--top]];
        uint32_t met = metLanes(n.box, s);
        if (!met) continue;
        uint32_t held = holdingLanes(n.box, s);
        for (; met; met &= met - 1) {
            int j = __builtin_ctz(met);
            if (!(held >> j & 1)) {
                float mn[3] = {n.box.min[0][j], n.box.min[1][j], n.box.min[2][j]};
                float mx[3] = {n.box.max[0][j], n.box.max[1][j], n.box.max[2][j]};
                if (!slabsMeet(mn, mx, g)) continue;
            }
            if (n.below[j] & kLeafRef)
                scanLeaf(x, x.leaves[n.below[j] & ~kLeafRef], g, s);
            else
                stack[top++] = n.below[j];
        }
    }
}

// Calls f(edge, a, b) for every edge of the face's loops with a at the
// edge's t = 0 end; stops when f returns true.
template <class F>
bool forEachEdge(const Polyhedron* m, uint32_t face, F f) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshEdge* ed = meshEdges(m);
    const MeshLoop* lp = meshLoops(m);
    for (uint32_t l = face; l != 0; l = lp[l].next) {
        uint32_t first = lp[l].first, h = first;
        do {
            const MeshEdge& e = ed[he[h].edge];
            if (f(he[h].edge, pos(m, he[e.half[1]].origin), pos(m, he[e.half[0]].origin)))
                return true;
            h = he[h].next;
        } while (h != first);
    }
    return false;
}

template <class F>
bool forEachCorner(const Polyhedron* m, uint32_t face, F f) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshLoop* lp = meshLoops(m);
    for (uint32_t l = face; l != 0; l = lp[l].next) {
        uint32_t first = lp[l].first, h = first;
        do {
            if (f(he[h].origin)) return true;
            h = he[h].next;
        } while (h != first);
    }
    return false;
}
}  // namespace

namespace {
// boolBoxTreeInsert below a node the box meets.
int32_t insertBelow(BoolEngineState& s, BoolBoxNode* node, const float* box, uint32_t face) {
    ++s.insertDepth;
    int32_t rc = 0;
    if (node->count <= -kLeafItems && s.insertDepth < kDepthLimit) rc = boolBoxTreeSplit(node);
    if (rc >= 0 && node->count == 0 && node->first) {
        for (BoolBoxNode* c = node->first; c && rc >= 0; c = c->next)
            if (!boxMisses(c, box)) rc = insertBelow(s, c, box, face);
    } else if (rc >= 0) {
        BoolBoxNode* item = newNode(box, box + 3, static_cast<int32_t>(face));
        if (!item) {
            rc = -2;
        } else {
            item->next = node->first;
            node->first = item;
            --node->count;
        }
    }
    --s.insertDepth;
    return rc;
}
}  // namespace

int32_t boolBoxTreeInsert(BoolBoxNode* node, const float* box, uint32_t face) {
    if (BoolBoxIndex** slot = indexSlot(node)) (*slot)->current = false;
    if (boxMisses(node, box)) return 0;
    return insertBelow(boolEngineState(), node, box, face);
}

int32_t boolBoxTreeSplit(BoolBoxNode* node) {
    // A built tree whose node splits is walked from then on, and freed
    // node by node.
    for (BoolBoxIndex* x : boolEngineState().boxIndex)
        if (x && (node == x->root || (node >= x->records && node < x->records + x->recordCount)))
            x->current = false;
    BoolBoxNode* a = newNode(node->min, node->max, node->count);
    BoolBoxNode* b = newNode(node->min, node->max, 0);
    if (!a || !b) {
        memFree(a);
        memFree(b);
        return -2;
    }
    int axis = 0;
    float len[3] = {node->max[0] - node->min[0], node->max[1] - node->min[1],
                    node->max[2] - node->min[2]};
    if (len[1] > len[axis]) axis = 1;
    if (len[2] > len[axis]) axis = 2;
    float e = eps();
    float mid = (node->min[axis] + node->max[axis]) / 2;
    a->max[axis] = mid + e;
    b->min[axis] = mid - e;
    a->first = node->first;
    node->first = a;
    node->count = 0;
    a->next = b;
    BoolBoxNode** tail = &b->first;
    BoolBoxNode** link = &a->first;
    int32_t rc = 0;
    while (*link) {
        BoolBoxNode* it = *link;
        if (it->max[axis] <= mid - e) {
            link = &it->next;
        } else if (it->min[axis] >= mid + e) {
            *link = it->next;
            it->next = nullptr;
            *tail = it;
            tail = &it->next;
            ++a->count;
            --b->count;
        } else {
            link = &it->next;
            BoolBoxNode* copy = newNode(it->min, it->max, it->count);
            if (!copy) {
                rc = -2;
                continue;
            }
            *tail = copy;
            tail = &copy->next;
            --b->count;
        }
    }
    return rc;
}

void boolLoopBox(const Polyhedron* p, uint32_t firstHalf, float* mn, float* mx) {
    const HalfEdge* he = meshHalfEdges(p);
    float e = eps();
    uint32_t h = firstHalf;
#ifdef __SSE2__
    // All three axes at once: min and max pick v only when it is below or
    // above, as the comparisons below do.
    __m128 lo = _mm_set1_ps(8e18f), hi = _mm_set1_ps(-8e18f);
    do {
        const float* v = pos(p, he[h].origin);
        __m128 x = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v)),
                                 _mm_load_ss(v + 2));
        lo = _mm_min_ps(x, lo);
        hi = _mm_max_ps(x, hi);
        h = he[h].next;
    } while (h != firstHalf);
    lo = _mm_sub_ps(lo, _mm_set1_ps(e));
    hi = _mm_add_ps(hi, _mm_set1_ps(e));
    _mm_storel_pi(reinterpret_cast<__m64*>(mn), lo);
    _mm_store_ss(mn + 2, _mm_movehl_ps(lo, lo));
    _mm_storel_pi(reinterpret_cast<__m64*>(mx), hi);
    _mm_store_ss(mx + 2, _mm_movehl_ps(hi, hi));
#else
    for (int k = 0; k < 3; ++k) mn[k] = 8e18f, mx[k] = -8e18f;
    do {
        const float* v = pos(p, he[h].origin);
        for (int k = 0; k < 3; ++k) {
            if (v[k] < mn[k]) mn[k] = v[k];
            if (v[k] > mx[k]) mx[k] = v[k];
        }
        h = he[h].next;
    } while (h != firstHalf);
    for (int k = 0; k < 3; ++k) mn[k] -= e, mx[k] += e;
#endif
}

int32_t boolBuildFaceBoxTree(const Polyhedron* p, BoolBoxNode* root, int32_t progress) {
    const MeshLoop* lp = meshLoops(p);
    BoolEngineState& s = boolEngineState();
    s.insertDepth = 0;
    if (!indexSlot(root) && root->count == 0 && !root->first)
        for (BoolBoxIndex*& slot : s.boxIndex)
            if (!slot) return buildIndexed(p, root, progress, &slot);
    // No slot free: item by item, and the queries walk the tree.
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].outer != 0 || lp[l].first == kMeshNone) continue;
        float box[6];
        boolLoopBox(p, lp[l].first, box, box + 3);
        int32_t rc = boolBoxTreeInsert(root, box, l);
        if (rc < 0) return rc;
        if (progress) boolProgressTick(static_cast<int32_t>(l));
    }
    return 0;
}

void boolFreeBoxTree(BoolBoxNode* root) {
    BoolBoxIndex** slot = indexSlot(root);
    // While a built tree is current, everything below its root lies in its
    // block.
    if (!slot || !(*slot)->current) freeList(root->first, slot ? *slot : nullptr);
    if (slot) memFreeAndClear(slot);
    root->first = nullptr;
    root->next = nullptr;
    root->count = 0;
}

namespace {
// The query of a built tree past its grid, and the walk: out of line, so
// that a segment the grid turns away costs little.
[[gnu::noinline]] BoolBoxNode* queryBuilt(BoolBoxIndex& x, const float* p0, const float* d) {
    Segment g;
    setSegment(&g, p0, d);
    queryIndex(x, g);
    return boolEngineState().queryResult;
}

[[gnu::noinline]] BoolBoxNode* queryWalk(BoolBoxNode* node, const float* p0, const float* d) {
    Segment g;
    setSegment(&g, p0, d);
    if (!segmentMeetsBox(node, g)) return nullptr;
    if (node->count > 0)
        addResult(node);
    else
        query(node, g);
    return boolEngineState().queryResult;
}
}  // namespace

BoolBoxNode* boolBoxTreeQuerySegment(BoolBoxNode* node, const float* p0, const float* p1,
                                     const float* d) {
    (void)p1;
    BoolEngineState& s = boolEngineState();
    s.queryResult = nullptr;
    BoolBoxIndex* x = nullptr;
    for (BoolBoxIndex* slot : s.boxIndex)
        if (slot && slot->root == node) x = slot;
    if (!x || !x->current) return queryWalk(node, p0, d);
    alignas(16) float lo[4], hi[4];
    segmentBox(p0, d, lo, hi);
    if (gridMisses(*x, lo, hi)) return nullptr;
    return queryBuilt(*x, p0, d);
}

bool boolBoxesOverlap(const Polyhedron* a, const Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    std::memset(&s.treeA, 0, sizeof s.treeA);
    std::memset(&s.treeB, 0, sizeof s.treeB);
    float amin[3] = {8e18f, 8e18f, 8e18f}, amax[3] = {-8e18f, -8e18f, -8e18f};
    float bmin[3] = {8e18f, 8e18f, 8e18f}, bmax[3] = {-8e18f, -8e18f, -8e18f};
    bboxExtendPoints(a->vertices, amin, amax, static_cast<int32_t>(a->vertexCount));
    bboxExtendPoints(b->vertices, bmin, bmax, static_cast<int32_t>(b->vertexCount));
    float e = eps();
    bool overlap = true;
    for (int k = 0; k < 3; ++k) {
        float lo = std::fmax(amin[k] - e, bmin[k] - e), hi = std::fmin(amax[k] + e, bmax[k] + e);
        s.treeA.min[k] = s.treeB.min[k] = lo;
        s.treeA.max[k] = s.treeB.max[k] = hi;
        if (!(lo < hi)) overlap = false;
    }
    return overlap;
}

bool boolPointsCoincide(const float* p, const float* q) {
    float d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    float e = eps();
    return dot(d, d) < e * e;
}

bool boolPointOnSegment(const float* p, const float* a, const float* b, float* t, float* foot) {
    float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float ee = dot(e, e), eps2 = eps() * eps();
    if (ee <= eps2) {
        *t = 0;
        for (int k = 0; k < 3; ++k) foot[k] = a[k];
        return boolPointsCoincide(p, a);
    }
    float w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    float s = dot(w, e);
    if (s < -eps2 || s > ee + eps2) return false;
    *t = s / ee;
    for (int k = 0; k < 3; ++k) foot[k] = a[k] + *t * e[k];
    return boolPointsCoincide(p, foot);
}

bool boolSegmentsCross(const float* p0, const float* p1, const float* a, const float* b, float* t,
                       float* point, float* u, float* foot) {
    float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float n[3];
    cross(d, e, n);
    // Parallel when the shorter segment turns away from the longer one's
    // line by less than ε over its length: |d x e| < ε max(|d|, |e|).
    float ep = eps();
    float longest = std::fmax(dot(d, d), dot(e, e));
    if (dot(n, n) < ep * ep * longest) return false;
    float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int drop;
    if (az <= ay)
        drop = ax < ay ? 1 : 0;
    else
        drop = ax < az ? 2 : 0;
    int i = drop == 0 ? 1 : 0, j = drop == 2 ? 1 : 2;
    float f[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float r[3] = {a[0] - p0[0], a[1] - p0[1], a[2] - p0[2]};
    // p0 + t d = a + u f  ->  t d - u f = r
    float det = -d[i] * f[j] + f[i] * d[j];
    if (det * det < ep * ep * longest) return false;
    float tt = (-r[i] * f[j] + f[i] * r[j]) / det;
    float uu = (d[i] * r[j] - d[j] * r[i]) / det;
    if (!(uu > 0 && uu < 1 && tt > 0 && tt < 1)) return false;
    *t = tt;
    for (int k = 0; k < 3; ++k) point[k] = p0[k] + tt * d[k];
    *u = uu;
    return boolPointOnSegment(point, a, b, u, foot);
}

int32_t boolPointOnLoopBoundary(const float* p, const Polyhedron* m, uint32_t face,
                                uint32_t* vertex, uint32_t* edge, float* t, float* foot) {
    *vertex = *edge = kMeshNone;
    if (forEachCorner(m, face, [&](uint32_t v) {
            if (!boolPointsCoincide(p, pos(m, v))) return false;
            *vertex = v;
            return true;
        }))
        return 3;
    if (forEachEdge(m, face, [&](uint32_t e, const float* a, const float* b) {
            if (!boolPointOnSegment(p, a, b, t, foot)) return false;
            *edge = e;
            return true;
        }))
        return 2;
    return 0;
}

int32_t boolSegmentHitsLoopBoundary(const float* p0, const float* p1, const Polyhedron* m,
                                    uint32_t face, uint32_t* vertex, uint32_t* edge, float* t,
                                    float* point, float* u, float* foot) {
    *vertex = *edge = kMeshNone;
    if (forEachCorner(m, face, [&](uint32_t v) {
            if (!boolPointOnSegment(pos(m, v), p0, p1, t, foot)) return false;
            *vertex = v;
            for (int k = 0; k < 3; ++k) point[k] = foot[k];
            return true;
        }))
        return 3;
    if (forEachEdge(m, face, [&](uint32_t e, const float* a, const float* b) {
            if (!boolSegmentsCross(p0, p1, a, b, t, point, u, foot)) return false;
            *edge = e;
            return true;
        }))
        return 2;
    return 0;
}

float boolPlaneDistance(const float* p, const float* n, float c) {
    return dot(n, p) - c;
}

int32_t boolCompareEps(float value, float reference, float tolerance) {
    float d = value - reference;
    if (std::fabs(d) < tolerance) return 0;
    return d > 0 ? 1 : -1;
}

void boolFacePlane(const Polyhedron* p, uint32_t loop, float* n, float* c) {
    float centre[3];
    meshFaceNormalOfLoop(p, loop, n, centre);
    *c = dot(n, centre);
}

int32_t boolClassifyFace(const float* p0, const float* p1, const Polyhedron* m, BoolBoxNode* root,
                         float* hit) {
    float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float bestT = 1.0f, bestHit[3] = {p1[0], p1[1], p1[2]}, bestN[3] = {0, 0, 0};
    bool found = false;
    float e = eps();
    for (BoolBoxNode* it = boolBoxTreeQuerySegment(root, p0, p1, d); it; it = it->first) {
        auto f = static_cast<uint32_t>(it->count);
        float n[3], c;
        boolFacePlane(m, f, n, &c);
        uint32_t v, ed;
        float t, pt[3], u, foot[3];
        if (boolSegmentHitsLoopBoundary(p0, p1, m, f, &v, &ed, &t, pt, &u, foot) == 0) {
            float s0 = boolPlaneDistance(p0, n, c), s1 = boolPlaneDistance(p1, n, c);
            int32_t a = boolCompareEps(s0, 0, e), b = boolCompareEps(s1, 0, e);
            if (a == 0 || b == 0 || a == b) continue;
            t = s0 / (s0 - s1);
            for (int k = 0; k < 3; ++k) pt[k] = p0[k] + t * d[k];
            if (meshPointInLoop(m, pt, f, n) < 1) continue;
        }
        if (t < bestT) {
            bestT = t;
            found = true;
            for (int k = 0; k < 3; ++k) bestHit[k] = pt[k], bestN[k] = n[k];
        }
    }
    if (hit)
        for (int k = 0; k < 3; ++k) hit[k] = bestHit[k];
    if (!found) return -3;
    return dot(d, bestN) > 0 ? -4 : -3;
}
