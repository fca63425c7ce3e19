// Background images, rendered pixel rows and the colour slots of the
// hardware drivers: the image loading both share and the ThreeDR slots. A
// background is resampled once to exactly the view's size, so that every
// frame copies it as it is.
#include "core/base/stateids.h"

#include <algorithm>
#include <cstdio>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/renderfront/rstatus.h"
#include "core/scene/material/texfind.h"
#include "core/view/drivers/hardware/lines.h"
#include "core/view/drivers/hardware/texload.h"
#include "core/view/drivers/threedr/threedr.h"
#include "platform/r3d/r3d.h"


// The caller owns the block left in *out and frees it with memFree. *out is null after every
// failure. A zero atom returns -1 without a report; the later failures go through errReport.
int32_t drvLoadBackgroundPixels(const DriverInstance* d, uint16_t atom, uint8_t** out) {
    *out = nullptr;
    if (!atom) return -1;
    const char* stored = atomGetString(atom);
    char path[kFsPathMax];
    std::snprintf(path, sizeof path, "%s", stored ? stored : "");
    if (fsExists(path) != 0) {
        char found[kFsPathMax];
        if (texFindFile(path, found, 0)) std::snprintf(path, sizeof path, "%s", found);
    }
    const int32_t w = d->width, h = d->height;
    // Four bytes a pixel, so a 640 x 480 view takes 1,228,800. Each side counts as at least 1, so
    // a view without a size never asks for an empty block.
    auto* pixels = static_cast<uint8_t*>(memAlloc(size_t(std::max(w, 1)) * std::max(h, 1) * 4));
    if (!pixels) return errReport(errNoMemory);
    const int32_t rc = drvLoadImagePixels(path, nullptr, w, h, 1, pixels);
    if (rc < 0) {
        memFree(pixels);
        return errReport(rc == -2 ? errNoMemory : renderMapStatus(211));
    }
    // The resampled copy was made in memory; a file of that name left by
    // an earlier run goes.
    if (const char* temp = atomGetString(svGet(kStateTempDir))) {
        char tmp[kFsPathMax];
        if (fsJoinPath(temp, "backimag.tmp", tmp) == 0) std::remove(tmp);
    }
    *out = pixels;
    return 0;
}

// Atom 0 leaves the present image in place. Any other atom frees it before loading, so a failed
// load leaves the view with no background.
int32_t threeDRLoadBackground(DriverInstance* d, uint16_t atom) {
    if (!atom) return -1;
    (void)threeDRFreeBackground(d);
    return drvLoadBackgroundPixels(d, atom, &threeDR(d)->backgroundPixels);
}

int32_t threeDRFreeBackground(DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    memFree(t->backgroundPixels);
    // The cleared pointer is what makes threeDRHasBackground answer 0, and it keeps a second call
    // from freeing the same block again.
    t->backgroundPixels = nullptr;
    return 0;
}

int32_t threeDRHasBackground(DriverInstance* d) {
    return threeDR(d)->backgroundPixels ? 1 : 0;
}

// x1 is exclusive: x0 10 and x1 14 draw four pixels from 16 bytes. An empty span, a missing
// context or null pixels also return 0, with nothing drawn or marked dirty.
int32_t threeDRPutPixelRow(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y,
                           const uint8_t* pixels) {
    ThreeDRDriver* t = threeDR(d);
    if (!t->renderContext || x1 <= x0 || !pixels) return 0;
    drvDirtyAddSegment(d, int16_t(x0), int16_t(y), int16_t(x1), int16_t(y));
    const bool smooth = d->smoothShading != 0;
    threeDRState(t, 2, 8);
    if (smooth) threeDRState(t, 2, 1);
    if (t->clipSupported) {
        threeDRState(t, 1, 0x100);
        threeDRState(t, 0x38, x0);
        threeDRState(t, 0x39, y);
        threeDRState(t, 0x3A, x1);
        threeDRState(t, 0x3B, uint32_t(y) + 1);
    }
    // R3dBitmap is handed the context directly, so the states set above must be sent before it.
    // The ones set after the row undo them, in step with the same smooth and clipSupported tests.
    threeDRSendList(t);
    const int32_t w = x1 - x0;
    (void)R3dBitmap(t->renderContext, 0, 32, w, 1, 4 * w, 0, 0, x0, y, 0, pixels);
    threeDRQueueShow(t);
    threeDRSendList(t);
    if (smooth) threeDRState(t, 1, 1);
    threeDRState(t, 1, 8);
    if (t->clipSupported) threeDRState(t, 2, 0x100);
    return 0;
}

void threeDRSetColor(DriverInstance* d, uint16_t colour) {
    threeDR(d)->penColour = colour;
}

int32_t threeDRApplySettings(DriverInstance* d) {
    const uint32_t r = svGet(kStateBackgroundRed) & 0xFF;
    const uint32_t g = svGet(int16_t(kStateBackgroundRed + 1)) & 0xFF;
    const uint32_t b = svGet(int16_t(kStateBackgroundRed + 2)) & 0xFF;
    // Red sits in the lowest byte and the top byte is full: red 255, green 128, blue 0 give
    // 0xFF0080FF.
    threeDRState(threeDR(d), 0x33, 0xFF000000u | b << 16 | g << 8 | r);
    return 1;
}
