// The test plug-ins, one module per kind (PLUG_KIND) and name (PLUG_NAME):
// invert, channel swap (red and blue, one plane at a time), 3 x 3 box blur,
// brighten (+10, also changing the rounding mode), one failing in its
// continue call, one asking for image services, one asking for a rectangle
// outside the image, and the older "_8BFM"/"PiMI" form.
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugres.h"

// These have to be macros because #if compares them below; an enumerator's name would count as 0
// there.
#define KIND_INVERT 1
#define KIND_SWAP 2
#define KIND_BLUR 3
#define KIND_BRIGHTEN 4
#define KIND_FAIL 5
#define KIND_SERVICES 6
#define KIND_OUTSIDE 7
#define KIND_PIMI 8
#define KIND_DIALOG 9  // invert, with a parameters dialog of its own

#if PLUG_KIND == KIND_DIALOG
#include "platform/win32/win32.h"
#endif

#ifndef PLUG_HOST
#define PLUG_HOST 0x20202020u
#endif
#ifndef PLUG_ENTRY
// The resource names the function that the host looks up, so a build that overrides this changes
// the name in the resource, not the exported function.
#define PLUG_ENTRY "PluginMain"
#endif
#ifndef PLUG_CUT
#define PLUG_CUT 0
#endif

#if PLUG_KIND == KIND_PIMI
// One name for each ENTRYPOINT function at the end of the file; makePimi() reads exactly three.
constexpr const char* kNames[3] = {"Old One", "Old Two", "Old Three"};
// Nothing in the code refers to this object, so "used" keeps it from being dropped, and the
// section name is how it can be found in the module's file.
__attribute__((section(".pimi"), used)) const ResBytes kResources = makePimi(kNames);
#else
__attribute__((section(".pipl"), used)) const ResBytes kResources =
    makePipl(PLUG_NAME, "Test", PLUG_ENTRY, PLUG_HOST, PLUG_CUT);
#endif

namespace {

// A module that runs when it is loaded leaves a mark in the environment.
__attribute__((constructor)) void loaded() {
    char name[64];
    // The kind number is part of the name, so the blur module sets VLX_PLUG_LOADED_3. Finding the
    // variable unset shows that the module's code has not run.
    std::snprintf(name, sizeof name, "VLX_PLUG_LOADED_%d", PLUG_KIND);
    setenv(name, "1", 1);
}

// Requests the same planes for input and output. The channel swap needs different ones and sets
// its fields itself.
void setRects(FilterRecord* r, FilterRect in, FilterRect out, int16_t lo, int16_t hi) {
    r->inRect = in, r->outRect = out;
    r->inLoPlane = r->outLoPlane = lo;
    r->inHiPlane = r->outHiPlane = hi;
}
// Empty rectangles tell the host that no further continue call is wanted.
void done(FilterRecord* r) {
    r->inRect = r->outRect = r->maskRect = FilterRect{0, 0, 0, 0};
}

// Makes the first request of a run and returns the plug-in's result code. What is asked for here
// decides what inData and outData hold when proceed() is called.
int16_t start(FilterRecord* r) {
    const FilterRect f = r->filterRect;
    const int16_t hi = int16_t(r->planes - 1);
    switch (PLUG_KIND) {
        case KIND_INVERT:  // row by row, through advanceState
        case KIND_DIALOG:
            // Only the first row is requested. For a filter rectangle of rows 30 to 34 that is top
            // 30, bottom 31; proceed() moves on from there.
            setRects(r, {f.top, f.left, int16_t(f.top + 1), f.right}, {f.top, f.left, int16_t(f.top + 1), f.right}, 0, hi);
            return 0;
        case KIND_SWAP:  // plane 2 into plane 0 first
            r->inRect = r->outRect = f;
            r->inLoPlane = r->inHiPlane = 2;
            r->outLoPlane = r->outHiPlane = 0;
            return 0;
        case KIND_BLUR: {
            // The blur needs neighbours, so the input grows by one pixel on each side where the
            // image has one. Rows 30 to 34 ask for 29 to 35, while a rectangle covering the whole
            // image stays as it is.
            FilterRect in = f;
            if (in.top > 0) --in.top;
            if (in.left > 0) --in.left;
            if (in.bottom < r->imageSize.v) ++in.bottom;
            if (in.right < r->imageSize.h) ++in.right;
            setRects(r, in, f, 0, hi);
            return 0;
        }
        case KIND_SERVICES:
            // The host's refusal code becomes the plug-in's own result, so the run ends before any
            // pixels are handled.
            return r->imageServicesProcs->interpolate1D(nullptr, nullptr, nullptr, nullptr, 0);
        case KIND_OUTSIDE:
            // Ten rows more than the image has: 58 for a height of 48.
            setRects(r, f, {0, 0, int16_t(r->imageSize.v + 10), r->imageSize.h}, 0, hi);
            return 0;
        default:
            r->inRect = r->outRect = f;
            setRects(r, f, f, 0, hi);
            return 0;
    }
}

// n is the number of bytes per pixel: the plane count for interleaved data, 1 for a single plane.
// The casts widen before multiplying, so large offsets do not overflow 32 bits.
uint8_t* at(void* base, int32_t rowBytes, int32_t y, int32_t x, int32_t n) {
    return static_cast<uint8_t*>(base) + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * n;
}

int16_t proceed(FilterRecord* r) {
    const int32_t planes = r->planes;
    if (PLUG_KIND == KIND_FAIL) return -30;
    if (PLUG_KIND == KIND_INVERT || PLUG_KIND == KIND_DIALOG) {
        // All rows are handled within one continue call, with advanceState() fetching the next row
        // each time round.
        while (r->outRect.top < r->filterRect.bottom) {
            const int32_t w = r->outRect.right - r->outRect.left;
            // Both addresses are read again for every row because advanceState() may have changed
            // them.
            const uint8_t* s = static_cast<const uint8_t*>(r->inData);
            uint8_t* d = static_cast<uint8_t*>(r->outData);
            for (int32_t i = 0; i < w * planes; ++i) d[i] = uint8_t(255 - s[i]);
            r->progressProc(r->outRect.top - r->filterRect.top + 1, r->filterRect.bottom - r->filterRect.top);
            ++r->inRect.top, ++r->inRect.bottom, ++r->outRect.top, ++r->outRect.bottom;
            // Leaves before asking for a row below the filter rectangle.
            if (r->outRect.top >= r->filterRect.bottom) break;
            // A non-zero answer, such as a cancel, ends the loop and becomes the result.
            if (int16_t rc = r->advanceState()) return rc;
        }
        done(r);
        return 0;
    }
    if (PLUG_KIND == KIND_SWAP) {
        const int32_t h = r->outRect.bottom - r->outRect.top, w = r->outRect.right - r->outRect.left;
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(at(r->outData, r->outRowBytes, y, 0, 1), at(r->inData, r->inRowBytes, y, 0, 1), size_t(w));
        // The output plane tells which of the two passes has just finished. The second pass relies
        // on the input still holding the original plane 0 after the output's plane 0 was
        // overwritten.
        if (r->outLoPlane == 0) {  // then plane 0 into plane 2
            r->inLoPlane = r->inHiPlane = 0;
            r->outLoPlane = r->outHiPlane = 2;
        } else {
            done(r);
        }
        return 0;
    }
    if (PLUG_KIND == KIND_BLUR) {
        // Column sums of three rows, then three columns of those; the edges
        // repeat the outermost row and column of the input.
        const FilterRect in = r->inRect, out = r->outRect;
        const int32_t w = in.right - in.left;
        // One sum for each byte of an input row. A sum of three bytes reaches 765, too much for a
        // byte.
        std::vector<int32_t> column(size_t(w) * planes);
        for (int32_t y = out.top; y < out.bottom; ++y) {
            // Rows are clamped to the input rectangle: at y = 0 in a full image the row above is
            // row 0 again, and the last row repeats in the same way.
            const int32_t y0 = y - 1 < in.top ? in.top : y - 1, y2 = y + 1 >= in.bottom ? in.bottom - 1 : y + 1;
            const uint8_t* a = at(r->inData, r->inRowBytes, y0 - in.top, 0, planes);
            const uint8_t* m = at(r->inData, r->inRowBytes, y - in.top, 0, planes);
            const uint8_t* c = at(r->inData, r->inRowBytes, y2 - in.top, 0, planes);
            for (int32_t i = 0; i < w * planes; ++i) column[i] = a[i] + m[i] + c[i];
            uint8_t* d = at(r->outData, r->outRowBytes, y - out.top, 0, planes);
            for (int32_t x = out.left; x < out.right; ++x) {
                // The output column seen from the input's left edge. It is 1 for the first pixel
                // when start() added a column on the left, and 0 otherwise.
                const int32_t cx = x - in.left;
                const int32_t l = cx > 0 ? cx - 1 : 0, rr = cx + 1 < w ? cx + 1 : w - 1;
                for (int32_t k = 0; k < planes; ++k) {
                    const int32_t sum = column[l * planes + k] + column[cx * planes + k] + column[rr * planes + k];
                    // Adding 4 rounds to the nearest level: a sum of 13 gives 1 and 14 gives 2.
                    // The largest sum, 2295, gives 255 and still fits.
                    d[(x - out.left) * planes + k] = uint8_t((sum + 4) / 9);
                }
            }
        }
        done(r);
        return 0;
    }
    // Brighten, and the one asking for too much: +10 over the rectangle.
    if (PLUG_KIND == KIND_BRIGHTEN) std::fesetround(FE_UPWARD);
    // The upward rounding set for Brighten is not undone before returning, which is what the
    // rounding test depends on.
    const int32_t h = r->outRect.bottom - r->outRect.top, w = r->outRect.right - r->outRect.left;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = at(r->inData, r->inRowBytes, y, 0, planes);
        uint8_t* d = at(r->outData, r->outRowBytes, y, 0, planes);
        // The limit is tested before adding, so 245 becomes 255 and 246 stops there instead of
        // wrapping to 0.
        for (int32_t i = 0; i < w * planes; ++i) d[i] = uint8_t(s[i] > 245 ? 255 : s[i] + 10);
    }
    done(r);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* block,
                                                                  intptr_t* data, int16_t* result) {
    *result = 0;
    // Returns before the cast below, because an about call does not pass a FilterRecord.
    if (selector == kFilterSelectorAbout) return;
    auto* r = static_cast<FilterRecord*>(block);
    switch (selector) {
        case kFilterSelectorParameters: {
            // The plug-in's parameters live in a handle the host keeps for the slot.
            if (!r->parameters) r->parameters = r->handleProcs->create(16);
            // Only the locked address is stored, not the handle. A word that is already set is
            // kept, so asking for parameters again does not allocate a second block.
            if (!*data) *data = reinterpret_cast<intptr_t>(r->handleProcs->lock(r->handleProcs->create(8), 0));
            const char* calls = std::getenv("VLX_PLUG_PARAM_CALLS");
            // The environment is shared with the test in the same process, which makes it a simple
            // counter: unset counts as 0, so the first call writes 1.
            setenv("VLX_PLUG_PARAM_CALLS", std::to_string((calls ? std::atoi(calls) : 0) + 1).c_str(), 1);
            // The variable only has to exist; its value is not looked at.
            if (std::getenv("VLX_PLUG_CANCEL")) *result = kFilterUserCanceled;
#if PLUG_KIND == KIND_DIALOG
            // The host may have given no platform data, in which case the box has no owner window.
            HWND owner = static_cast<HWND>(r->platformData ? r->platformData->hwnd : nullptr);
            if (MessageBox(owner, "Invert the rendered picture?", "Invert Dialog", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                *result = kFilterUserCanceled;
#endif
            return;
        }
        case kFilterSelectorPrepare:
            // Asks the host for no buffer memory beyond the image data.
            r->bufferSpace = 0;
            return;
        case kFilterSelectorStart:
            *result = start(r);
            return;
        case kFilterSelectorContinue:
            *result = proceed(r);
            return;
        // Other selectors need no work and keep the result 0 set on entry.
        default:
            return;
    }
}

#if PLUG_KIND == KIND_PIMI
// The three exported names lead to the same code, so the choice of entry makes no difference to
// the filtering, which is the plain +10.
extern "C" __attribute__((visibility("default"))) void ENTRYPOINT1(int16_t s, void* b, intptr_t* d, int16_t* r) {
    PluginMain(s, b, d, r);
}
extern "C" __attribute__((visibility("default"))) void ENTRYPOINT2(int16_t s, void* b, intptr_t* d, int16_t* r) {
    PluginMain(s, b, d, r);
}
extern "C" __attribute__((visibility("default"))) void ENTRYPOINT3(int16_t s, void* b, intptr_t* d, int16_t* r) {
    PluginMain(s, b, d, r);
}
#endif
