// Render output to views (see viewout.h). Holds: the row buffer is refilled
// with the background after every row, because the renderer composites
// into what the buffer holds; the drawn rectangle only grows; the view's
// render flags are set from begin to end. A draft render's half rows swap
// after every row; the draft row counter names the next full row to emit.
// The view is looked up in the view list and its driver's size compared with
// the render's before every row, so a view closed or resized meanwhile ends
// the render as a stop instead of receiving rows it cannot hold.
#include "core/base/stringids.h"
#include "core/renderfront/viewout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/render/table.h"
#include "core/renderfront/renderout.h"
#include "core/ext/plug.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {

// Picture rows between two updates of the time-left message; outProgress tests the row counted
// from 1, so the first update comes at row 50.
constexpr int32_t kProgressEvery = 50;

// The next full row of a draft render; -1 before its first half row.
int32_t gDraftRow = -1;

// rowBuffer points to the buffer pointer, which lets the draft routine swap half rows by storing
// another address there.
uint8_t* rowOf(vlr::ImageDesc* desc) {
    return desc->rowBuffer ? static_cast<uint8_t*>(*desc->rowBuffer) : nullptr;
}

// The full-resolution description of a render into a view.
const vlr::ImageDesc& fullDesc(const RenderWalkContext* ctx) {
    return ctx->outDesc.desc;
}

// Compares addresses only and never reads through the argument, so it can be asked about a view
// that may already be gone.
bool viewListed(const View* view) {
    for (const View* v = viewFirst(); v; v = v->next)
        if (v == view) return true;
    return false;
}

// The view can take the next row: still listed, with a driver of the size
// the render was set up for, and not asked to stop.
bool viewTakesRows(const RenderWalkContext* ctx) {
    // The order matters: the view's fields are read only after it was found in the list. The
    // expected size comes from viewDesc when the walk has options, otherwise from the
    // full-resolution description.
    const View* v = ctx->view;
    if (!v || !viewListed(v) || !v->driver) return false;
    if (v->renderFlags & kViewStopRender) return false;
    const vlr::ImageDesc& d = ctx->options ? ctx->viewDesc.desc : fullDesc(ctx);
    return v->driver->width == d.xRes && v->driver->height == d.yRes;
}

// Keeps the first failure: a result that is already negative is not overwritten. The return value
// is -1 in either case, ready to be passed on by a row callback.
int stopWith(RenderWalkContext* ctx, int32_t code) {
    if (ctx->result >= 0) ctx->result = code;
    return -1;
}

// All four edges are inclusive, so callers holding a half-open run pass its end minus one.
void growDrawn(RenderWalkContext* ctx, int32_t x0, int32_t x1, int32_t y) {
    IRect& r = ctx->drawn;
    r.x0 = int16_t(std::min<int32_t>(r.x0, x0));
    r.y0 = int16_t(std::min<int32_t>(r.y0, y));
    r.x1 = int16_t(std::max<int32_t>(r.x1, x1));
    r.y1 = int16_t(std::max<int32_t>(r.y1, y));
}

// Writes pixels x0 up to but not including x1; px points at the pixel for x0, not at the start of
// the row. Empty runs and rows outside the driver are dropped silently.
void putRun(DriverInstance* d, int32_t x0, int32_t x1, int32_t y, const uint8_t* px) {
    if (x1 <= x0 || y < 0 || y >= d->height) return;
    (void)d->slots.putPixelRow(d, uint16_t(x0), uint16_t(x1), uint16_t(y), px);
}

// The crop range of a description, within its width.
void cropRange(const vlr::ImageDesc& d, int32_t* x0, int32_t* x1) {
    *x0 = std::clamp<int32_t>(d.cropX, 0, d.xRes);
    *x1 = std::clamp<int32_t>(d.cropX + d.cropWidth, *x0, d.xRes);
}

// One full-resolution row at view row y.
void putFullRow(RenderWalkContext* ctx, const uint8_t* px, int32_t y) {
    const vlr::ImageDesc& d = fullDesc(ctx);
    DriverInstance* drv = ctx->view->driver;
    // Uncropped rows go through the shared scaling and centring code and do not touch the drawn
    // rectangle.
    if (!(d.imageFlags & vlr::kImageCrop)) {
        outPutViewRow(ctx, px, d.xRes, drv, y);
        return;
    }
    int32_t x0, x1;
    // The range is clamped to the picture: cropX -10 with cropWidth 50 gives 0 to 40. The end is
    // never below the start, so a crop window outside the picture becomes an empty run.
    cropRange(d, &x0, &x1);
    // Region renders write the whole crop range whatever its alpha.
    if (ctx->sceneRegion) {
        putRun(drv, x0, x1, y, px + 4 * x0);
        if (x1 > x0) growDrawn(ctx, x0, x1 - 1, y);
        return;
    }
    // Uncovered pixels (alpha 0) keep what the view shows.
    for (int32_t x = x0; x < x1;) {
        while (x < x1 && px[4 * x + 3] == 0) ++x;
        // With x0 = 10 and alphas 0, 0, 255, 255, 0, the run is 12 to 14 (end excluded) and the
        // drawn rectangle grows to cover 12 to 13.
        const int32_t start = x;
        while (x < x1 && px[4 * x + 3] != 0) ++x;
        // The row may end in uncovered pixels, which leaves an empty run here; it must not grow
        // the drawn rectangle.
        if (x > start) {
            putRun(drv, start, x, y, px + 4 * start);
            growDrawn(ctx, start, x - 1, y);
        }
    }
}

// Splits the four-byte pixels into a packed colour plane and an alpha plane, which viewOutEnd
// needs for the filters. The width is the row stride of both planes, so it must be the same for
// every row of a picture.
void copyForFilters(RenderWalkContext* ctx, const uint8_t* px, int32_t width, int32_t y) {
    if (!ctx->filterRgb || !ctx->filterAlpha || !plugAnyFilterActive()) return;
    if (y < 0 || y > fullDesc(ctx).yRes) return;
    uint8_t* rgb = ctx->filterRgb + size_t(y) * size_t(width) * 3;
    uint8_t* alpha = ctx->filterAlpha + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
        rgb[3 * x] = px[4 * x];
        rgb[3 * x + 1] = px[4 * x + 1];
        rgb[3 * x + 2] = px[4 * x + 2];
        alpha[x] = px[4 * x + 3];
    }
}

// The full-resolution row routine: checks, progress, filter copy, the view.
int emitRow(RenderWalkContext* ctx, const uint8_t* px, int32_t y, int32_t height) {
    // Checked before anything touches the view or its driver. y counts from 0 here, while
    // outProgress counts rows from 1.
    if (appCheckAbort(0) || !viewTakesRows(ctx)) return stopWith(ctx, errCancelled);
    outProgress(ctx, y + 1, height);
    copyForFilters(ctx, px, fullDesc(ctx).xRes, y);
    putFullRow(ctx, px, y);
    return 0;
}

// The sum is formed in int, so 255 and 255 give 255 without wrapping; halves round down (3 and 4
// give 3).
uint8_t mean2(uint8_t a, uint8_t b) {
    return uint8_t((a + b) >> 1);
}
uint8_t mean4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint8_t((a + b + c + d) >> 2);
}

// A full row between two half rows: even x under one half pixel, odd x
// between two. Pixels under an uncovered previous pixel are left out.
void composeAveraged(RenderWalkContext* ctx, const uint8_t* prev, const uint8_t* cur,
                     int32_t halfWidth, uint8_t* out, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t i = x >> 1;
        // The right neighbour is clamped to the last half pixel. For x = 5 the four sources are
        // half pixels 2 and 3 of both rows; for x = 4 only half pixel 2 of each.
        const int32_t j = std::min(i + 1, halfWidth - 1);
        const uint8_t* p = prev + 4 * i;
        const uint8_t* q = prev + 4 * j;
        const uint8_t* c = cur + 4 * i;
        const uint8_t* e = cur + 4 * j;
        const bool odd = x & 1;
        const bool covered = p[3] != 0 || (odd && q[3] != 0);
        // A skipped pixel keeps what clearComposed put there, so the row must be cleared before it
        // is composed.
        if (!covered && !ctx->sceneRegion) continue;
        for (int32_t k = 0; k < 4; ++k)
            out[4 * x + k] = odd ? mean4(p[k], q[k], c[k], e[k]) : mean2(p[k], c[k]);
    }
}

void composeCurrent(RenderWalkContext* ctx, const uint8_t* cur, int32_t halfWidth, uint8_t* out,
                    int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t i = x >> 1;
        const uint8_t* c = cur + 4 * i;
        // Even columns lie exactly on a half pixel and are copied with their alpha, covered or
        // not; odd ones are averaged with the right neighbour.
        if (!(x & 1)) {
            std::memcpy(out + 4 * x, c, 4);
            continue;
        }
        if (c[3] == 0 && !ctx->sceneRegion) continue;
        const uint8_t* e = cur + 4 * std::min(i + 1, halfWidth - 1);
        for (int32_t k = 0; k < 4; ++k) out[4 * x + k] = mean2(c[k], e[k]);
    }
}

// Clears the composed row: uncovered (alpha 0) in cropped renders, else the
// background, so that whole rows never show stale pixels.
void clearComposed(RenderWalkContext* ctx, uint8_t* out, int32_t width, int32_t y) {
    // With alpha 0, putFullRow leaves the pixels that composing skips as the view shows them.
    if (fullDesc(ctx).imageFlags & vlr::kImageCrop)
        std::memset(out, 0, size_t(width) * 4);
    else
        outFillBackground(ctx, out, width, y);
}

void formatLeft(double seconds, char* buf, int32_t size) {
    // Estimates that are zero, negative or too large for the integer conversion are shown as
    // 0:00:00.
    outFormatTime(seconds > 0 && seconds < 2.0e9 ? int32_t(seconds) : 0, buf, size);
}

}  // namespace

int viewOutBegin(vlr::ImageDesc* desc) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    if (ctx->view && viewListed(ctx->view)) ctx->view->renderFlags |= kViewRendering;
    // The renderer composites into the buffer, so it needs the background before the first row;
    // viewOutRow and viewOutRowDraft refill it for the later ones.
    if (uint8_t* row = rowOf(desc)) outFillBackground(ctx, row, desc->xRes, 0);
    // Tells viewOutRowDraft that its next call is the first; a value left from an earlier draft
    // would continue at that picture's row.
    gDraftRow = -1;
    if (!ctx->maskMode) statusShowMessage(kStrRendering);
    return 0;
}

int viewOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    uint8_t* px = rowOf(desc);
    if (!px) return stopWith(ctx, errNullPointer);
    if (int rc = emitRow(ctx, px, row - 1, height); rc != 0) return rc;
    // row counts from 1, so the row just emitted has index row - 1 and the next one has index row,
    // which is the background row needed now.
    outFillBackground(ctx, px, desc->xRes, row);
    return 0;
}

// Each half row after the first yields up to two full rows: one averaged with the previous half
// row, then one from the current half row alone. Starting at row 0, the first call emits row 0,
// the second rows 1 and 2, the third rows 3 and 4.
int viewOutRowDraft(vlr::ImageDesc* desc, int32_t row, int32_t /*height*/) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    const vlr::ImageDesc& full = fullDesc(ctx);
    uint8_t* cur = rowOf(desc);
    // The current buffer is one of the two half rows and the previous row is in the other.
    uint8_t* prev = cur == ctx->halfRows[0] ? ctx->halfRows[1] : ctx->halfRows[0];
    uint8_t* out = ctx->rowBuffer;
    if (!cur || !prev || !out) return stopWith(ctx, errNullPointer);
    const int32_t halfWidth = desc->xRes;
    int32_t x0 = 0, x1 = full.xRes, yFirst = 0, yEnd = full.yRes;
    if (full.imageFlags & vlr::kImageCrop) {
        cropRange(full, &x0, &x1);
        yFirst = full.cropY;
        yEnd = full.cropY + full.cropHeight;
    }
    // n half pixels span 2n - 1 full columns, as nothing lies to the right of the last one; 160
    // half pixels reach columns 0 to 318. Columns beyond keep the cleared value.
    x1 = std::min(x1, 2 * halfWidth - 1);
    const bool first = gDraftRow < 0;
    bool emitCurrent = true;
    if (first) {
        gDraftRow = yFirst;
        // An odd first row lies between two half rows, so it has to wait for the second call. With
        // cropY 3 the first call emits nothing and the second emits rows 3 and 4.
        emitCurrent = (yFirst & 1) == 0;
    } else if (gDraftRow < yEnd) {
        clearComposed(ctx, out, full.xRes, gDraftRow);
        composeAveraged(ctx, prev, cur, halfWidth, out, x0, x1);
        if (int rc = emitRow(ctx, out, gDraftRow++, full.yRes); rc != 0) return rc;
    }
    if (emitCurrent && gDraftRow < yEnd) {
        clearComposed(ctx, out, full.xRes, gDraftRow);
        composeCurrent(ctx, cur, halfWidth, out, x0, x1);
        if (int rc = emitRow(ctx, out, gDraftRow++, full.yRes); rc != 0) return rc;
    }
    // The half rows swap: the one just emitted becomes the previous.
    *desc->rowBuffer = prev;
    // The buffer swapped in still holds the older half row, so it needs the background before the
    // renderer composites into it. It is half width, and row is the index of the next half row.
    outFillBackground(ctx, prev, halfWidth, row);
    return 0;
}

int viewOutEnd(vlr::ImageDesc* desc) {
    RenderWalkContext* ctx = renderWalkOf(desc);
    int rc = 0;
    // Filters need a whole picture, so they are skipped after a stored failure or an abort.
    if (plugAnyFilterActive() && ctx->filterRgb && ctx->result >= 0 && !renderAbortFlag()) {
        const int32_t r =
            plugRunPostFilters(filteredRowWriter, ctx, renderSelectionMask, ctx, ctx->filterRgb, 3,
                               ctx->outDesc.desc.xRes, ctx->outDesc.desc.yRes);
        if (r < 0) rc = stopWith(ctx, r);
    }
    // Runs after a failure too. A stop flag left set would make viewTakesRows refuse the first row
    // of the next render into this view.
    if (ctx->view && viewListed(ctx->view))
        ctx->view->renderFlags &= uint16_t(~(kViewRendering | kViewStopRender));
    return rc;
}

void outPutViewRow(RenderWalkContext* ctx, const uint8_t* row, int32_t sourceWidth,
                   DriverInstance* destination, int32_t viewRow) {
    DriverInstance* d = destination;
    if (!d || sourceWidth <= 0) return;
    const int32_t viewWidth = d->width;
    if (ctx->sceneRegion) {
        const vlr::ImageDesc& full = fullDesc(ctx);
        const int32_t x0 = std::clamp<int32_t>(full.cropX, 0, sourceWidth);
        const int32_t x1 = std::clamp<int32_t>(full.cropX + full.cropWidth, x0, sourceWidth);
        // The range is cut to the view width as well; a crop window starting beyond it leaves an
        // empty run, which putRun drops.
        putRun(d, x0, std::min(x1, viewWidth), viewRow, row + 4 * x0);
        return;
    }
    if (sourceWidth > viewWidth) {
        auto* thin = static_cast<uint8_t*>(memAlloc(uint32_t(viewWidth) * 4));
        // Without memory the row is simply not shown; the render goes on.
        if (!thin) return;
        // Picks viewWidth pixels spread evenly over the source, starting half a step in. Four
        // pixels into two: the error runs 0, -2, 0, -2, so pixels 0 and 2 are kept.
        int32_t error = viewWidth - sourceWidth / 2, n = 0;
        for (int32_t i = 0; i < sourceWidth && n < viewWidth; ++i) {
            if (error >= 0) {
                std::memcpy(thin + 4 * n++, row + 4 * i, 4);
                error -= sourceWidth;
            }
            error += viewWidth;
        }
        putRun(d, 0, n, viewRow, thin);
        memFree(thin);
        return;
    }
    // A picture 300 wide in a view of 321 gets a left margin of 10 and a right one of 11, since
    // the division rounds down.
    const int32_t margin = (viewWidth - sourceWidth) / 2;
    // The row is checked here because the fills go to the driver directly, without the range check
    // in putRun.
    if (margin >= 1 && viewRow >= 0 && viewRow < d->height) {
        (void)d->slots.fillRect(d, 0, int16_t(viewRow), uint16_t(margin), uint16_t(viewRow + 1));
        (void)d->slots.fillRect(d, int16_t(margin + sourceWidth), int16_t(viewRow),
                                uint16_t(viewWidth), uint16_t(viewRow + 1));
    }
    putRun(d, margin, margin + sourceWidth, viewRow, row);
}

void outFillBackground(RenderWalkContext* ctx, uint8_t* row, int32_t width, int32_t rowIndex) {
    if (!row || width <= 0) return;
    vlr::Table* image = ctx->background;
    const int32_t iw = ctx->backgroundWidth, ih = ctx->backgroundHeight;
    if (!image || iw <= 0 || ih <= 0) {
        // The flat colour was blended with the fog when the render was set up.
        for (int32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, ctx->backgroundColor, 4);
        return;
    }
    const int32_t n = std::min(width, iw);
    // The second modulo keeps the image row in range for negative indices: -1 in an image 100 high
    // becomes 99.
    const int32_t pos[2] = {0, ((rowIndex % ih) + ih) % ih};
    int32_t got = 0;
    // If the image cannot be read, the row falls back to the flat colour and returns before the
    // fog step, as that colour already contains the fog.
    if (image->getRun(image, pos, n, &got, row) != 0 || got <= 0) {
        for (int32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, ctx->backgroundColor, 4);
        return;
    }
    // Repeats by the number of pixels actually delivered, not by the image width. With 4 delivered
    // and a width of 10, pixels 8 and 9 copy 0 and 1.
    for (int32_t x = got; x < width; ++x) std::memcpy(row + 4 * x, row + 4 * (x % got), 4);
    // Only the three colour bytes are blended; alpha stays. At a fraction of 0.25, a value of 200
    // with fog 100 becomes 175.
    const float f = ctx->fogFraction;
    if (f > 0) {
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < 3; ++k)
                row[4 * x + k] =
                    uint8_t(float(row[4 * x + k]) * (1 - f) + float(ctx->fogColor[k]) * f);
    }
}

void outProgress(RenderWalkContext* ctx, int32_t row, int32_t height) {
    // The tests on row and height also keep the fraction above zero, as it is divided by below.
    if (ctx->maskMode || row <= 0 || row % kProgressEvery != 0 || height <= 0) return;
    const double fraction = double(row) / double(height);
    const double now = double(GetTickCount() / 1000);
    const double elapsed = now - ctx->frameStartTime;
    // Assumes the remaining rows take as long as those done: a quarter finished after 30 seconds
    // leaves (4 - 1) * 30 = 90 seconds.
    const double frameLeft = (1.0 / fraction - 1.0) * elapsed;
    const double sinceStart = double(ctx->frameStartTime) - double(ctx->startTime);
    // Once a render is done, the mean time per finished render is used: 10 renders, 4 done in 200
    // seconds, gives 5 * 50 plus the rest of this frame. During the first render its own projected
    // total stands in for the mean.
    const double animationLeft =
        ctx->rendersDone > 0
            ? double(ctx->renderCount - ctx->rendersDone - 1) * (sinceStart / ctx->rendersDone) +
                  frameLeft
            : (elapsed / fraction) * double(ctx->renderCount - 1) + frameLeft;
    char frame[32], animation[32], average[32];
    formatLeft(frameLeft, frame, sizeof frame);
    formatLeft(animationLeft, animation, sizeof animation);
    // The test on framesDone also guards the division below.
    const bool showAverage = ctx->framesDone != 0 && ctx->showAverage != 0;
    formatLeft(showAverage ? sinceStart / ctx->framesDone : 0, average, sizeof average);
    const uint32_t id =
        ctx->renderCount > 1 ? (showAverage ? kStrTimeAverage : kStrTimeAnimation) : kStrTimeFrame;
    statusShowMessageStrings(id, frame, animation, average);
}

void outViewRowsBegin(RenderWalkContext* ctx, int32_t pictureHeight) {
    const vlr::ImageDesc& full = fullDesc(ctx);
    DriverInstance* d = ctx->view ? ctx->view->driver : nullptr;
    // Without a view or driver the height counts as 0, which sends any real picture down the
    // decimation branch.
    const int32_t viewHeight = d ? d->height : 0;
    ctx->rowCount = 0;
    if (ctx->sceneRegion) {
        ctx->viewRow = full.cropY;
        return;
    }
    if (viewHeight >= pictureHeight) {
        // Centres the picture: 200 rows in a view of 240 start at view row 20. The view is cleared
        // first so that the rows above and below show nothing old.
        ctx->viewRow = (viewHeight - pictureHeight) / 2;
        if (d) (void)d->slots.fillRect(d, 0, 0, uint16_t(d->width), uint16_t(d->height));
    } else {
        ctx->viewRow = 0;
        ctx->viewRowAccumulator = viewHeight - pictureHeight / 2;
    }
}

// Call once per picture row, in order, after outViewRowsBegin with the same pictureHeight, since
// the position lives in the walk context.
int32_t outViewRowNext(RenderWalkContext* ctx, int32_t pictureHeight) {
    DriverInstance* d = ctx->view ? ctx->view->driver : nullptr;
    const int32_t viewHeight = d ? d->height : 0;
    ++ctx->rowCount;
    if (ctx->sceneRegion || viewHeight >= pictureHeight) return ctx->viewRow++;
    int32_t shown = -1;
    // The same running error as the column thinning in outPutViewRow: 4 picture rows in a view of
    // 2 give 0, -1, 1, -1.
    if (ctx->viewRowAccumulator >= 0) {
        shown = ctx->viewRow++;
        ctx->viewRowAccumulator -= pictureHeight;
    }
    ctx->viewRowAccumulator += viewHeight;
    return shown;
}

// 3725 seconds become 1:02:05. Hours are not wrapped into days, and text that does not fit the
// buffer is cut off.
void outFormatTime(int32_t seconds, char* buffer, int32_t size) {
    std::snprintf(buffer, size_t(size), "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60,
                  seconds % 60);
}
