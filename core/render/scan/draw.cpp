// Drawing spans and the output row (filter types 1 to 5): each stretch of
// a row, with its depth-ordered stack, is cut into pieces that fit one
// shading batch; opaque fronts go to the batch, transparent fronts are
// shaded layer by layer and composited front to back. The shaded segments
// reach the filter in x order and without gaps (emitSegments, scanRowEnd);
// the filters write the caller's row with outputRun's pixel writer.
#include <cstring>
#include <utility>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/procs.h"
#include "core/render/scan/batch_append.h"
#include "core/render/scan/run_pixels.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

// The colour for columns that show no surface: the gap before a run, stretches beyond the crop
// edges and the rest of a row.
constexpr float kEmpty[4] = {0, 0, 0, 0};

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

// Leaves one black segment of zero alpha, with each second component at 1, over the whole piece.
// It writes seg[0], so the list's buffer must already be allocated.
void resetAccumulated(SegmentList* l, int32_t width) {
    RunSegment& g = l->seg[0];
    for (int k = 0; k < 4; ++k) {
        g.colour[k] = 0.0f;
        g.second[k] = 1.0f;
    }
    g.segWidth = width;
    l->count = 1;
}

bool cropOn(const Renderer* r) {
    return r->imageDesc && (r->imageDesc->imageFlags & kImageCrop);
}

// Composites the layer list behind the accumulated one; 1 when all opaque.
int32_t mergeLayer(Skeleton* s, OutputDesc* od) {
    // Both lists cover the same piece from its left end, cut at different places, and the result
    // is cut at the places of both. Accumulated widths 3 and 5 against layer widths 4 and 4 give
    // 3, 1 and 4. eL is the end of the current layer segment, eA how far the accumulated list is
    // used up, and aLeft what remains of its current segment.
    SegmentList& A = s->accList;
    SegmentList& L = s->layerList;
    SegmentList& S = s->scratchList;
    int32_t all = 1, n = 0, ai = 0;
    int64_t eL = 0, eA = 0;
    int32_t aLeft = A.count > 0 ? A.seg[0].segWidth : 0;
    for (int32_t li = 0; li < L.count; ++li) {
        const RunSegment& l = L.seg[li];
        eL += l.segWidth;
        // The bound of 32 is the number of segments each list's buffer holds (drawOutputBegin).
        while (eA < eL && ai < A.count && n < 32) {
            RunSegment& out = S.seg[n++];
            // The whole segment is copied first, so whatever composite does not write, the second
            // values for instance, comes from the accumulated side. Without a composite function
            // the accumulated colour stands.
            out = A.seg[ai];
            if (od->composite) od->composite(A.seg[ai].colour, l.colour, out.colour);
            // The accumulated segment reaches past the layer segment: only the part up to eL is
            // used, and ai stays where it is so the next layer segment meets the rest.
            if (eA + aLeft > eL) {
                out.segWidth = static_cast<int32_t>(eL - eA);
                aLeft -= out.segWidth;
                eA = eL;
            } else {
                out.segWidth = aLeft;
                eA += aLeft;
                ++ai;
                aLeft = ai < A.count ? A.seg[ai].segWidth : 0;
            }
            if (out.colour[3] < 1.0f) all = 0;
        }
    }
    // Only the buffers change places, so no segment is copied, and the old accumulated buffer is
    // the scratch space of the next merge.
    std::swap(A.seg, S.seg);
    A.count = static_cast<int16_t>(n);
    return all;
}

}  // namespace

// Scales colour by alpha in place and returns 1 only if no segment has alpha below 1, which an
// empty list also satisfies. Segments at 1 or above are left alone.
int32_t premultiplySegments(SegmentList* l) {
    int32_t opaque = 1;
    for (int32_t i = 0; i < l->count; ++i) {
        float* c = l->seg[i].colour;
        if (c[3] < 1.0f) {
            opaque = 0;
            float a = c[3];
            // A negative alpha scales by its magnitude but ends as 0: a red of 0.8 with alpha -0.5
            // becomes 0.4 with alpha 0, so the colour adds light and covers nothing.
            if (a < 0) {
                a = -a;
                c[3] = 0;
            }
            c[0] *= a;
            c[1] *= a;
            c[2] *= a;
        }
    }
    return opaque;
}

RenderStatus outputRun(uint8_t* p, const float c[4], int32_t n) {
    writeRunPixels(p, c, n);
    return 0;
}

void emitSegments(Skeleton* s, OutputDesc* od, int32_t n, int32_t x, const RunSegment* list) {
    auto* filter = od->ops.filterSpan;
    const int32_t row = s->currentRow;
    // outX is where the row's output has got to. Whatever lies between it and x was drawn by no
    // run, and is filled here so the filter sees no hole.
    if (x != s->outX) filter(od, s, kEmpty, row, s->outX, x);
    if (!cropOn(s->renderer)) {
        s->outX = filterSegments(od, s, row, x, n, list);
        return;
    }
    const ScanRenderer* sr = scanOf(s->renderer);
    const int32_t lo = sr->cropColFrom, hi = sr->cropColTo;
    // Each segment is cut into at most three parts: empty before lo, coloured between lo and hi,
    // empty from hi on. With lo at column 2 and hi at 6, a segment from 0 to 8 goes out as 0-2
    // empty, 2-6 coloured and 6-8 empty.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t b = x + list[i].segWidth;
        int32_t a = x;
        if (a < lo) {
            const int32_t e = b < lo ? b : lo;
            filter(od, s, kEmpty, row, a, e);
            a = e;
        }
        if (a < b && a < hi) {
            const int32_t e = b < hi ? b : hi;
            filter(od, s, list[i].colour, row, a, e);
            a = e;
        }
        if (a < b) filter(od, s, kEmpty, row, a, b);
        x = b;
    }
    s->outX = x;
}

void emitBatch(Skeleton* s, OutputDesc* od, const BatchRun* runs, int32_t n,
               const RunSegment* segs) {
    // With a crop the runs go one at a time through emitSegments, which does the cutting;
    // firstSegment is a run's index into the shared segs array.
    if (cropOn(s->renderer)) {
        for (int32_t i = 0; i < n; ++i)
            emitSegments(s, od, runs[i].count, runs[i].x, segs + runs[i].firstSegment);
        return;
    }
    s->outX = filterRuns(od, s, s->currentRow, s->outX, runs, n, segs);
}

void scanRowEnd(Skeleton* s, OutputDesc* od) {
    if (s->outX < s->grid.width)
        od->ops.filterSpan(od, s, kEmpty, s->currentRow, s->outX, s->grid.width);
    // The next row starts from column 0 again; a value left over from this row would spoil its gap
    // test in emitSegments.
    s->outX = 0;
}

RenderStatus drawOutputBegin(Skeleton* s) {
    const size_t bytes = 32 * sizeof(RunSegment);
    s->accList.seg = static_cast<RunSegment*>(getBytes(bytes));
    s->scratchList.seg = static_cast<RunSegment*>(getBytes(bytes));
    s->layerList.seg = static_cast<RunSegment*>(getBytes(bytes));
    RenderStatus rc = (s->accList.seg && s->scratchList.seg && s->layerList.seg)
                          ? batchBuffersAlloc(s)
                          : rsNoMemory;
    if (rc != 0) {
        freeBytes(s->accList.seg);
        freeBytes(s->scratchList.seg);
        freeBytes(s->layerList.seg);
        // Cleared so that a later drawOutputEnd does not free the same buffers twice.
        s->accList.seg = s->scratchList.seg = s->layerList.seg = nullptr;
        return rc;
    }
    batchReset(s);
    // With a crop every stretch is cut at its edges.
    s->wholeRunMax = cropOn(s->renderer) ? 0 : batchPieceMax(batchRayFilter(s->renderer));
    s->columnStretchBlank = s->wholeRunMax > 0 && runFilterEdgeOnly(s->od);
    return scanOutputBegin(s);
}

RenderStatus scanOutputBegin(Skeleton* s) {
    s->outX = 0;
    return s->od->ops.filterBegin(&s->filter);
}

RenderStatus drawOutputEnd(Skeleton* s) {
    freeBytes(s->accList.seg);
    freeBytes(s->scratchList.seg);
    freeBytes(s->layerList.seg);
    s->accList.seg = s->scratchList.seg = s->layerList.seg = nullptr;
    batchBuffersFree(s);
    // The filter is ended only when an output description is set; its status is then the result.
    return s->od ? s->od->ops.filterEnd(&s->filter) : 0;
}

namespace {

// drawSpans for a run that takes more than one batch piece, lies across the
// crop or has a transparent front over further spans.
[[gnu::noinline]] RenderStatus drawPieces(Renderer* r, OutputDesc* od, Span* front, int32_t x0,
                                          PixelRun run, int32_t k) {
    Skeleton* s = skel(r);
    const bool crop = cropOn(r);
    const ScanRenderer* sr = scanOf(r);
    const bool tracing = (r->optionFlags & kOptRayTrace) != 0;
    int32_t done = 0;
    bool last = false;
    bool first = true;
    // The count before any cutting. With k = 32 and a left pixel, 70 whole pixels and a right
    // pixel, the pieces are left + 31, then 32, then 7 + right.
    const int32_t totalWhole = run.wholeCount;
    while (!last) {
        // A run that fits one batch is used as it is (no copy).
        PixelRun piece;
        const PixelRun* use = &piece;
        if (first && run.pixelCount <= k) {
            last = true;
            use = &run;
        } else if (first) {
            piece = run;
            piece.wholeCount = static_cast<int16_t>(k - 1);
            piece.hasRight = 0;
            piece.width = (k - 1) * kFix + run.leftCover;
        } else {
            piece = run;
            const int32_t remaining = totalWhole - done;
            piece.hasLeft = 0;
            // The right pixel needs a place in the batch too, hence the + 1. When the whole pixels
            // are used up exactly, remaining is 0 and the last piece is the right pixel alone.
            if (remaining + 1 <= k) {
                piece.hasRight = 1;
                piece.wholeCount = static_cast<int16_t>(remaining);
                piece.width = remaining * kFix + run.rightCover;
                last = true;
            } else {
                piece.hasRight = 0;
                piece.wholeCount = static_cast<int16_t>(k);
                piece.width = k * kFix;
            }
        }
        const int32_t px0 = x0;
        if (r->abortCallback)
            if (int a = r->abortCallback(); a != 0)
                return static_cast<RenderStatus>(a) | rsTerminate;
        // A piece entirely beyond the crop is neither shaded nor emitted. outX stays behind, and
        // the next emitSegments or scanRowEnd fills the stretch with the empty colour.
        const bool outside = crop && (px0 > sr->cropColTo || px0 + use->width < sr->cropColFrom);
        if (!outside) {
            const uint32_t req = batchSurfaceNeeds(front);
            // Layering is needed only when the front has the 0x400 bit and something lies behind
            // it; otherwise the front alone decides the piece and can wait in the batch.
            if (!(req & 0x400) || front->next == nullptr) {
                if (RenderStatus rc = batchAddRun(s, od, front, use, px0); rc != 0) return rc;
            } else {
                resetAccumulated(&s->accList, use->width);
                for (Span* sp = front; sp; sp = sp->next) {
                    if (RenderStatus rc =
                            shadeSpanNow(s, od, sp, use, s->layerList.seg, &s->layerList.count);
                        rc != 0)
                        return rc;
                    const uint32_t q = batchSurfaceNeeds(sp);
                    if (sp == front) {
                        // The front's shaded segments become the accumulated list, and the buffer
                        // they replace receives the next layer.
                        std::swap(s->accList.seg, s->layerList.seg);
                        std::swap(s->accList.count, s->layerList.count);
                        // When tracing, a surface with this bit ends the stack, so no span behind
                        // it is composited. For the front this comes before premultiplySegments,
                        // so its colours go out as shaded.
                        if ((q & 0x2000000) && tracing) break;
                        // An opaque front hides the rest, so the loop stops. The span behind is
                        // not shaded, but still has spanVarsAtRun called for this piece; it
                        // exists, as the test above required front->next.
                        if (premultiplySegments(&s->accList)) {
                            spanVarsAtRun(sp->next, use);
                            break;
                        }
                    } else {
                        if (mergeLayer(s, od)) {
                            if (q & 0x400) spanVarsAtRun(sp->next, use);
                            break;
                        }
                        if ((q & 0x2000000) && tracing) break;
                    }
                }
                // Without a row buffer the layers are still shaded, but nothing reaches the
                // filter.
                if (od->rowBuffer) emitSegments(s, od, s->accList.count, px0, s->accList.seg);
            }
        }
        // Skipped pieces are counted as well, so the position and the sample column stay in step
        // with the row.
        const int32_t usedWhole = use->wholeCount, usedWidth = use->width;
        done += usedWhole;
        x0 += usedWidth;
        // The left pixel belongs to the first piece only, and the first whole sample moves on by
        // one kFix per whole pixel used, since later pieces are copied from run.
        run.hasLeft = 0;
        run.wholeSampleX += usedWhole * kFix;
        first = false;
    }
    return 0;
}

}  // namespace

RenderStatus drawSpans(Renderer* r, OutputDesc* od, Span* front, int32_t x0, int32_t x1) {
    // Most stretches fit one batch and go to it whole, and most of those on
    // the batch's common path.
    if (RenderStatus rc = 0; drawSpansWhole(r, od, front, x0, x1, &rc)) return rc;
    // Reached only when drawSpansWhole declined the stretch; when it takes one, its status,
    // failures included, is already the answer.
    const int32_t k = batchPieceMax(batchRayFilter(r));
    PixelRun run;
    makePixelRun(x0, x1, &run);
    return drawPieces(r, od, front, x0, run, k);
}

}  // namespace vlr
