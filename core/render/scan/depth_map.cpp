// Depth sampling and depth maps: where the scanline renderer would shade a
// stretch of row, the depth renderer measures at every pixel the
// camera-space depth of the nearest surface and its depth change per pixel
// in x and y, and stores them in a depth table (8-byte texels: float depth,
// signed 16-bit slopes). Where a second surface lies behind the first the
// stored depth is their midpoint, which keeps a surface from shadowing
// itself. At the end of a view the table is cut to the covered rectangle
// and handed to the table cache or written as a native depth-map file.
// Holds: the record's covered rectangle and depth range only grow; a
// table is released on every path.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/render/geom/clip.h"
#include "core/render/geom/shading_context.h"
#include "core/render/scan/scan_internal.h"
#include "core/render/table.h"
#include "core/render/table_cache.h"

namespace vlr {

namespace {

const char* gMapDirectory = nullptr;

// Words of the depth-map record.
enum : int {
    kWNear = 0,
    kWFar = 1,
    kWMinDepth = 2,
    kWMaxDepth = 3,
    kWOriginX = 4,
    kWOriginY = 5,
    kWFullW = 6,
    kWFullH = 7,
    kWFirstCol = 8,
    kWLastCol = 9,
    kWFirstRow = 10,
    kWLastRow = 11,
    kWViewSize = 12,
    kWEye = 13,
};

float getF(const DepthMapRecord* d, int w) {
    float f;
    std::memcpy(&f, &d->words[w], sizeof f);
    return f;
}
void setF(DepthMapRecord* d, int w, float f) {
    std::memcpy(&d->words[w], &f, sizeof f);
}
int32_t getI(const DepthMapRecord* d, int w) {
    return static_cast<int32_t>(d->words[w]);
}
void setI(DepthMapRecord* d, int w, int32_t v) {
    d->words[w] = static_cast<uint32_t>(v);
}

DepthMapRecord* recordOf(Table* t) {
    return static_cast<DepthMapRecord*>(t->levelInfo);
}

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

float clampSlope(float v) {
    return v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
}

// The larger of the forward and the backward difference (backward on a tie).
float slopeOf(ClipInfo* ci, float z, float dz) {
    const float at = unprojectDepth(ci, z);
    const float fwd = unprojectDepth(ci, z + dz) - at;
    const float bwd = at - unprojectDepth(ci, z - dz);
    const float a = fwd < 0 ? -fwd : fwd, b = bwd < 0 ? -bwd : bwd;
    return clampSlope(a > b ? fwd : bwd);
}

struct Texel {
    float depth;
    int16_t dx, dy;
};
static_assert(sizeof(Texel) == 8);

Texel* texelAt(Table* t, int32_t row, int32_t col) {
    return reinterpret_cast<Texel*>(t->data) + static_cast<size_t>(row) * t->resolution[0] + col;
}

// Creates a depth table of w x h under the scan state's map name.
RenderStatus makeTable(Skeleton* s, int32_t w, int32_t h, Table** out) {
    *out = nullptr;
    Table* t = nullptr;
    if (RenderStatus rc = newTableObject(&t, s->renderer->view.context, kMemResident); rc != 0)
        return rc;
    const int32_t res[2] = {w, h};
    if (RenderStatus rc =
            CreateTable(t, kDataDepth, res, kLayoutDepth, s->mapName, kAccessReadWrite, nullptr);
        rc != 0) {
        (void)releaseTable(t);
        return rc;
    }
    *out = t;
    return 0;
}

}  // namespace

void setDepthMapDirectory(const char* dir) {
    gMapDirectory = dir;
}

int32_t depthSamplePositions(Skeleton*, Span* span, const PixelRun* p, float* out) {
    int32_t n = 0;
    auto take = [&](int32_t x) {
        interpolateAt(span, x);
        std::memcpy(out + 3 * n, span->current, 3 * sizeof(float));
        ++n;
    };
    if (p->hasLeft) take(p->leftSampleX);
    for (int32_t k = 0; k < p->wholeCount; ++k) take(p->wholeSampleX + k * kFix);
    if (p->hasRight) take(p->rightSampleX);
    return n;
}

// Returns 0 (the batch fits the table: columns and the row lie in the grid).
RenderStatus depthSpans(Skeleton* s, Span* front, const PixelRun* p, int32_t x) {
    Renderer* r = s->renderer;
    ClipInfo* ci = s->clipInfo;
    ShadingContext* sc = r->shadingContext;
    r->view.viewToWorld = ci->viewToWorld;
    r->view.worldToViewT = ci->worldToViewT;
    Table* t = s->depthTable;
    if (t == nullptr) return 0;
    float* pos = sc->position;
    const int32_t n = depthSamplePositions(s, front, p, pos);
    float dzdx = 0, dzdy = 0;
    Primitive* prim = front->instance;
    if (prim && prim->primClass->depthGradients)
        (void)prim->primClass->depthGradients(prim, &dzdy, &dzdx);
    const int32_t c = x >> 16, row = s->currentRow;
    const int32_t W = t->resolution[0], H = t->resolution[1];
    if (row < 0 || row >= H || c < 0) return 0;
    const int32_t count = c + n > W ? W - c : n;
    if (count <= 0) return 0;
    float sx[32], sy[32], z[32];
    for (int32_t i = 0; i < count; ++i) {
        sx[i] = slopeOf(ci, pos[3 * i + 2], dzdx);
        sy[i] = slopeOf(ci, pos[3 * i + 2], dzdy);
        z[i] = pos[3 * i + 2];
    }
    unprojectDepths(ci, z, count);
    for (int32_t i = 0; i < count; ++i) {
        Texel* e = texelAt(t, row, c + i);
        e->depth = z[i];
        e->dx = static_cast<int16_t>(sx[i]);
        e->dy = static_cast<int16_t>(sy[i]);
    }
    if (Span* second = front->next) {
        float back[96];
        const int32_t m = depthSamplePositions(s, second, p, back);
        float bz[32];
        for (int32_t i = 0; i < m && i < count; ++i) bz[i] = back[3 * i + 2];
        const int32_t k = m < count ? m : count;
        unprojectDepths(ci, bz, k);
        for (int32_t i = 0; i < k; ++i) {
            Texel* e = texelAt(t, row, c + i);
            e->depth = (e->depth + bz[i]) * 0.5f;
            z[i] = e->depth;
        }
    }
    DepthMapRecord* d = recordOf(t);
    if (getI(d, kWLastCol) < c + count - 1) setI(d, kWLastCol, c + count - 1);
    if (getI(d, kWFirstCol) > c) setI(d, kWFirstCol, c);
    if (getI(d, kWLastRow) < row) setI(d, kWLastRow, row);
    if (getI(d, kWFirstRow) > row) setI(d, kWFirstRow, row);
    for (float v : {z[0], z[count - 1]}) {
        if (getF(d, kWMaxDepth) < v) setF(d, kWMaxDepth, v);
        if (getF(d, kWMinDepth) > v) setF(d, kWMinDepth, v);
    }
    return 0;
}

// Returns 0, the first failure of a batch, or the abort answer | TERMINATE.
RenderStatus depthSpanOutput(Renderer* r, OutputDesc*, Span* front, int32_t x0, int32_t x1) {
    Skeleton* s = skel(r);
    PixelRun whole;
    makePixelRun(x0, x1, &whole);
    int32_t x = x0;
    int32_t left = whole.pixelCount;
    bool firstBatch = true;
    while (left > 0) {
        int32_t end = x1;
        if (left > 32) {
            // The first batch: the left pixel and 31 whole; then 32 whole.
            end = firstBatch ? (static_cast<int32_t>(whole.firstWhole) + 31) * kFix : x + 32 * kFix;
        }
        if (r->abortCallback)
            if (int a = r->abortCallback(); a != 0)
                return static_cast<RenderStatus>(a) | rsTerminate;
        PixelRun p;
        makePixelRun(x, end, &p);
        if (RenderStatus rc = depthSpans(s, front, &p, x); rc != 0) return rc;
        left -= p.pixelCount;
        x = end;
        firstBatch = false;
    }
    return 0;
}

RenderStatus depthTableCreate(Renderer* r) {
    Skeleton* s = skel(r);
    if (s->mapName == nullptr || s->mapName[0] == '\0') return rsInvalidShadowMapFileName;
    const int32_t w = s->od->gridColumns, h = s->od->gridRows;
    Table* t = nullptr;
    if (RenderStatus rc = makeTable(s, w, h, &t); rc != 0) return rc;
    DepthMapRecord* d = recordOf(t);
    const RenderCamera& cam = r->camera;
    setF(d, kWNear, cam.nearDist);
    setF(d, kWFar, cam.farDist);
    setF(d, kWMinDepth, cam.farDist + 1.0f);
    setF(d, kWMaxDepth, -1.0f);
    setI(d, kWOriginX, 0);
    setI(d, kWOriginY, 0);
    setI(d, kWFullW, w);
    setI(d, kWFullH, h);
    setI(d, kWFirstCol, w);
    setI(d, kWLastCol, 0);
    setI(d, kWFirstRow, h);
    setI(d, kWLastRow, 0);
    setF(d, kWViewSize, cam.viewSize);
    for (int k = 0; k < 3; ++k) setF(d, kWEye + k, cam.eye[k]);
    std::memset(t->data, 0, t->dataBytes);
    s->depthTable = t;
    return 0;
}

RenderStatus depthTableRelease(Renderer* r) {
    Skeleton* s = skel(r);
    if (s == nullptr || s->depthTable == nullptr) return 0;
    Table* t = s->depthTable;
    s->depthTable = nullptr;
    return releaseTable(t);
}

namespace {

// Moves the covered rectangle to the start of the buffer and shrinks it.
RenderStatus cropTable(Table* t) {
    DepthMapRecord* d = recordOf(t);
    const int32_t c0 = getI(d, kWFirstCol), c1 = getI(d, kWLastCol);
    const int32_t r0 = getI(d, kWFirstRow), r1 = getI(d, kWLastRow);
    const int32_t W = t->resolution[0], H = t->resolution[1];
    if (c0 == 0 && r0 == 0 && c1 == W - 1 && r1 == H - 1) return 0;
    const int32_t w = c1 - c0 + 1, h = r1 - r0 + 1;
    auto* px = reinterpret_cast<Texel*>(t->data);
    for (int32_t y = 0; y < h; ++y)
        std::memmove(px + static_cast<size_t>(y) * w, px + static_cast<size_t>(y + r0) * W + c0,
                     static_cast<size_t>(w) * sizeof(Texel));
    setI(d, kWOriginX, c0);
    setI(d, kWOriginY, r0);
    t->resolution[0] = t->aspect[0] = w;
    t->resolution[1] = t->aspect[1] = h;
    const size_t bytes = static_cast<size_t>(w) * h * sizeof(Texel);
    void* shrunk = resizeBytes(t->data, bytes);
    if (shrunk == nullptr) return rsNoMemory;
    t->data = static_cast<uint8_t*>(shrunk);
    t->dataBytes = bytes;
    return 0;
}

RenderStatus writeFile(Skeleton* s, Table* t) {
    char path[1024];
    if (gMapDirectory != nullptr) {
        std::snprintf(path, sizeof path, "%s/%s", gMapDirectory, s->mapName);
    } else {
        std::snprintf(path, sizeof path, "%s", s->mapName);
    }
    Table* f = nullptr;
    if (RenderStatus rc = newTableObject(&f, s->renderer->view.context, kFileResident); rc != 0)
        return rc;
    const int32_t res[2] = {t->resolution[0], t->resolution[1]};
    RenderStatus rc =
        CreateTable(f, kDataDepth, res, kFormatNativeDepth, path, kAccessReadWrite, nullptr);
    if (rc == 0) rc = copyTable(t, f, nullptr);
    const RenderStatus rel = releaseTable(f);
    return rc != 0 ? rc : rel;
}

}  // namespace

RenderStatus depthMapWrite(Skeleton* s) {
    Table* t = s->depthTable;
    if (t == nullptr) return 0;
    DepthMapRecord* d = recordOf(t);
    RenderStatus rc = 0;
    if (getF(d, kWMaxDepth) == -1.0f) {
        // Nothing seen: a 0 x 0 map that still knows its near and far.
        const DepthMapRecord kept = *d;
        s->depthTable = nullptr;
        RenderStatus rel = releaseTable(t);
        t = nullptr;
        rc = makeTable(s, 0, 0, &t);
        if (rc == 0) {
            DepthMapRecord* nd = recordOf(t);
            for (int w : {kWNear, kWFar, kWMinDepth, kWMaxDepth}) nd->words[w] = kept.words[w];
            for (int w = kWViewSize; w < 16; ++w) nd->words[w] = kept.words[w];
        }
        if (rel != 0) rc = rc == 0 ? rel : rsFailure;
    } else {
        rc = cropTable(t);
    }
    if (rc == 0 && t != nullptr) {
        if (s->flags & kOptDepthToCache) {
            rc = tableCacheAdd(s->renderer->view.tableCache, s->mapName, nullptr, t);
        } else {
            rc = writeFile(s, t);
        }
    }
    if (t != nullptr) {
        const RenderStatus rel = releaseTable(t);
        if (rel != 0) rc = rc == 0 ? rel : rsFailure;
    }
    s->depthTable = nullptr;
    return rc;
}

}  // namespace vlr
