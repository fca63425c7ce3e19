// Output description: turns the caller's image description into the
// supersampled scan grid and holds the operation words through which the
// scan loop hands rows and spans to the visible span list, the drawing path
// and the image filters. Holds: the grid is the image for filter types 1
// and 2 and grows by the filter's factor otherwise; the line buffers exist
// only for filter types 3 to 5.
#include <cstring>

#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

RenderStatus noopBegin(FilterState*) {
    return 0;
}
void noopSpan(OutputDesc*, Skeleton*, const float*, int32_t, int32_t, int32_t) {}
RenderStatus noopEnd(Skeleton*) {
    return 0;
}

// Grid factor and extra rows of the anti-aliased columns (types 6 to 8).
int32_t columnFactor(int32_t type) {
    return type - 4;
}

void* zeroed(size_t n) {
    void* p = getBytes(n);
    if (p) std::memset(p, 0, n);
    return p;
}

}  // namespace

void outputGridFactor(int32_t type, int32_t* f, int32_t* e) {
    switch (type) {
        case 3:
        case 6:
            *f = 2;
            *e = 1;
            break;
        case 4:
        case 7:
            *f = 3;
            *e = 1;
            break;
        case 5:
            *f = 4;
            *e = 3;
            break;
        case 8:
            *f = 4;
            *e = 1;
            break;
        default:
            *f = 1;
            *e = 0;
            break;
    }
}

// Returns 0, INVALID_CROP_WINDOW, INVALID_FILTER_TYPE or NO_MEMORY.
RenderStatus newOutputDesc(OutputDesc* od, ImageDesc* img, ScanRenderer* r, uint16_t) {
    const int32_t X = img->xRes, Y = img->yRes;
    od->gridColumns = static_cast<uint16_t>(X);
    od->gridRows = static_cast<uint16_t>(Y);
    od->pixelAspectX = img->pixelAspectX;
    od->pixelAspectY = img->pixelAspectY;
    od->window[0] = 0;
    od->window[1] = 0;
    od->window[2] = X - 1;
    od->window[3] = Y - 1;
    od->filterType = img->filterType;
    od->work = 0;
    od->ops.frameBegin = scanFrameBegin;
    od->ops.row = scanRow;
    od->ops.frameEnd = scanFrameEnd;
    od->ops.visBegin = visBegin;
    od->ops.addSpan = visAddSpan;
    od->ops.endRow = visEndLine;
    od->ops.visEnd = visEnd;
    od->ops.draw = drawSpans;
    od->outputBegin = drawOutputBegin;
    od->outputEnd = drawOutputEnd;
    const bool crop = (img->imageFlags & kImageCrop) != 0;
    if (crop) {
        const int32_t cx = img->cropX, cy = img->cropY, cw = img->cropWidth, ch = img->cropHeight;
        if (cw < 1 || cw > X || ch < 1 || ch > Y || cx < 0 || cy < 0 || cx > X - 1 || cy > Y - 1 ||
            cx + cw > X || cy + ch > Y)
            return rsInvalidCropWindow;
        r->cropHeight = static_cast<int16_t>(ch);
        r->cropFirstRow = static_cast<int16_t>(cy);
        r->cropWidth = cw;
        r->cropFirstCol = cx;
        r->cropColFrom = cx * kFix;
        r->cropColTo = (cx + cw) * kFix;
    }
    const int32_t type = img->filterType;
    if (type < 1 || type > 8) {
        cleanOutput(od);
        return rsInvalidFilterType;
    }
    installRunFilter(od, type);
    int32_t f = 1, e = 0;
    outputGridFactor(type, &f, &e);
    od->gridRows = static_cast<uint16_t>(Y * f + e);
    if (type >= 6) {
        const int32_t k = columnFactor(type);
        od->gridColumns = static_cast<uint16_t>(X * k + 1);
        od->ops.filterBegin = noopBegin;
        od->ops.filterSpan = noopSpan;
        od->ops.filterEnd = noopBegin;
        od->ops.draw = sampleSpans;
        od->outputBegin = sampleOutputBegin;
        od->outputEnd = noopEnd;
    }
    if (crop && f > 1) {
        r->cropFirstRow = static_cast<int16_t>(r->cropFirstRow * f);
        r->cropHeight = static_cast<int16_t>(r->cropHeight * f + e);
        if (type >= 6) {
            r->cropFirstCol *= f;
            r->cropWidth = r->cropWidth * f + 1;
        }
    }
    if (crop) {
        img->cropRowFirst = static_cast<int16_t>(od->gridRows - r->cropHeight - r->cropFirstRow);
        img->cropRowEnd = static_cast<int16_t>(od->gridRows - r->cropFirstRow);
        img->cropColFirst = r->cropFirstCol;
        img->cropColEnd = r->cropFirstCol + r->cropWidth;
    }
    od->rowBuffer = nullptr;
    std::memset(od->lineBuffers, 0, sizeof od->lineBuffers);
    std::memset(od->spare, 0, sizeof od->spare);
    od->rowBuffer = img->rowBuffer;
    // One entry per image pixel (= grid column for these types): a row set
    // is its pixels' four channels side by side (slot 0 or 5) and their run
    // lengths (slot 4 or 9).
    const size_t n = static_cast<size_t>(od->gridColumns) + 1;
    const int32_t sets = (type == 3 || type == 4) ? 1 : (type == 5 ? 2 : 0);
    for (int32_t k = 0; k < sets; ++k) {
        od->lineBuffers[5 * k] = zeroed(n * 4 * sizeof(float));
        od->lineBuffers[5 * k + 4] = zeroed(n * sizeof(int16_t));
        if (od->lineBuffers[5 * k] == nullptr || od->lineBuffers[5 * k + 4] == nullptr) {
            cleanOutput(od);
            return rsNoMemory;
        }
    }
    return 0;
}

namespace {

RenderStatus noopFrame(Skeleton*) {
    return 0;
}
RenderStatus noopRow(Renderer*, OutputDesc*) {
    return 0;
}
RenderStatus noopAddSpan(Renderer*, OutputDesc*, Span*, void*) {
    return 0;
}
RenderStatus noopDraw(Renderer*, OutputDesc*, Span*, int32_t, int32_t) {
    return 0;
}

}  // namespace

// The depth renderer's: the grid is the image (no supersampling) and the
// span output measures depths. Returns 0.
RenderStatus newDepthOutputDesc(OutputDesc* od, ImageDesc* img, uint16_t flags) {
    od->work = 0;
    od->gridColumns = static_cast<uint16_t>(img->xRes);
    od->gridRows = static_cast<uint16_t>(img->yRes);
    od->pixelAspectX = img->pixelAspectX;
    od->pixelAspectY = img->pixelAspectY;
    od->window[0] = 0;
    od->window[1] = 0;
    od->window[2] = img->xRes - 1;
    od->window[3] = img->yRes - 1;
    od->filterType = img->filterType;
    const bool noOutput = (flags & kDepthNoOutputOps) != 0;
    const bool noVis = (flags & kDepthNoVisibility) != 0;
    od->ops.frameBegin = noOutput ? noopFrame : scanFrameBegin;
    od->ops.row = noOutput ? noopRow : scanRow;
    od->ops.frameEnd = noOutput ? noopFrame : scanFrameEnd;
    od->ops.visBegin = noVis ? noopFrame : visBegin;
    od->ops.addSpan = noVis ? noopAddSpan : visAddSpan;
    od->ops.endRow = noVis ? noopRow : visEndLine;
    od->ops.visEnd = noVis ? noopFrame : visEnd;
    od->ops.filterBegin = noopBegin;
    od->ops.filterSpan = noopSpan;
    od->ops.filterEnd = noopBegin;
    od->ops.draw = (flags & kDepthNoSpans) ? noopDraw : depthSpanOutput;
    od->rowBuffer = img->rowBuffer;
    std::memset(od->lineBuffers, 0, sizeof od->lineBuffers);
    std::memset(od->spare, 0, sizeof od->spare);
    od->outputBegin = nullptr;
    od->outputEnd = nullptr;
    return 0;
}

void cleanOutput(OutputDesc* od) {
    for (int32_t i = 9; i >= 0; --i) {
        freeBytes(od->lineBuffers[i]);
        od->lineBuffers[i] = nullptr;
    }
}

}  // namespace vlr
