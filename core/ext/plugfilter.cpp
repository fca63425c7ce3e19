// Post-render filtering: the finished image runs through the active filter
// slots in order, each as many passes as it asks, and goes out again through
// the row output the renderer used. Every rectangle and plane range a
// plug-in asks for is checked against the image before a buffer address is
// formed from it or anything is written back.
#include <cstdio>
#include <utility>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ext/plug_internal.h"
#include "core/ui/appstate.h"

namespace {

// Kept apart from kFilterMemFull so that runPass does not take a bad request for a lack of memory.
constexpr int16_t kRequestOutsideImage = -50;  // a request outside the image
constexpr int32_t kProgressMs = 750;

// image is the source of the current pass and work its result. input and output only point at one
// of these, at singleRow or at a plane buffer, so they are never freed themselves.
struct PlugAdvanceContext {
    PluginRecord* record;
    int32_t inPlanes, outPlanes;
    uint8_t* input;
    uint8_t* image;
    int16_t planes, width, height;
    uint8_t* output;
    uint8_t* singleRow;
    uint8_t* work;
    // Where the current output belongs. They are remembered here because the plug-in may already
    // have changed its request by the time writeBack runs.
    int32_t row, firstPlane;
    uint8_t* inPlaneBuffer;
    uint8_t* outPlaneBuffer;
    size_t inPlaneBytes, outPlaneBytes;
};
// Shared by the run and by plugAdvanceState, which takes no argument to find it by. A null record
// means that no plug-in is active.
PlugAdvanceContext gContext;
// A post-filter run is under way (runs never nest).
bool gInRun = false;

struct ProgressState {
    char name[kPlugNameMax + 1];
    int32_t lastTime;
    int32_t lastPercent;
};
ProgressState gProgress;

size_t pixels() {
    return size_t(gContext.width) * size_t(gContext.height);
}

// bottom and right are exclusive: at height 100 a bottom of 100 passes and 101 fails. Empty
// rectangles pass too, so an unused all-zero one does not reject the request.
bool rectInImage(const FilterRect& r) {
    return r.top >= 0 && r.left >= 0 && r.top <= r.bottom && r.left <= r.right &&
           r.bottom <= gContext.height && r.right <= gContext.width;
}
// The high plane is inclusive: with 3 planes 0 to 2 passes, while a high plane of 3 fails.
bool planesInImage(int16_t lo, int16_t hi) {
    return lo >= 0 && lo <= hi && hi < gContext.planes;
}

// A plane buffer of n planes, kept while the plug-in asks for that many.
uint8_t* planeBuffer(uint8_t** buffer, size_t* bytes, int32_t n) {
    // Each buffer covers the whole image, not just the requested rectangle. Another plane count
    // discards the old buffer and its contents.
    const size_t need = size_t(n) * pixels();
    if (*buffer && *bytes == need) return *buffer;
    memFree(*buffer);
    *buffer = static_cast<uint8_t*>(memAlloc(uint32_t(need)));
    *bytes = *buffer ? need : 0;
    return *buffer;
}

// Resetting pointers and sizes lets this run after a pass and again at the end of the run.
void freePlaneBuffers() {
    memFree(gContext.inPlaneBuffer);
    memFree(gContext.outPlaneBuffer);
    gContext.inPlaneBuffer = gContext.outPlaneBuffer = nullptr;
    gContext.inPlaneBytes = gContext.outPlaneBytes = 0;
}

// Copies n bytes a pixel from plane `first` of an interleaved image into a
// packed buffer, or back.
void gatherPlanes(uint8_t* to, const uint8_t* from, size_t count, int32_t n, int32_t first) {
    // With 4 planes, n = 1 and first = 3, pixel 2 is read from byte 11 and stored at byte 2. first
    // + n must not exceed the plane count, which planesInImage has checked.
    const int32_t planes = gContext.planes;
    for (size_t i = 0; i < count; ++i) std::memcpy(to + i * n, from + i * planes + first, size_t(n));
}
// The reverse copy; planes outside the range keep what the work buffer held.
void scatterPlanes(uint8_t* to, const uint8_t* from, size_t count, int32_t n, int32_t first) {
    const int32_t planes = gContext.planes;
    for (size_t i = 0; i < count; ++i) std::memcpy(to + i * planes + first, from + i * n, size_t(n));
}

// The output buffer back into the work buffer.
void writeBack() {
    PlugAdvanceContext& c = gContext;
    // If the plug-in wrote straight into the work buffer there is nothing to copy.
    if (!c.output || c.output == c.work) return;
    const size_t rowPixels = size_t(c.width);
    if (c.output == c.singleRow) {
        // An empty rectangle at the bottom edge passes rectInImage with top equal to the height,
        // which is no row of the image.
        if (c.row < 0 || c.row >= c.height) return;
        scatterPlanes(c.work + size_t(c.row) * rowPixels * c.planes, c.output, rowPixels, c.outPlanes,
                      c.firstPlane);
    } else {
        scatterPlanes(c.work, c.output, pixels(), c.outPlanes, c.firstPlane);
    }
}

// The buffers for the rectangles now requested: 0, -108 without memory, or
// kRequestOutsideImage (nothing is handed out then).
int16_t prepareBuffers(bool emptyOutCountsAsRow) {
    PlugAdvanceContext& c = gContext;
    FilterRecord* r = c.record->block;
    // Cleared before the checks, so that after a rejected request writeBack finds no output to
    // store.
    c.input = c.output = nullptr;
    if (!rectInImage(r->inRect) || !rectInImage(r->outRect) || !rectInImage(r->maskRect) ||
        !planesInImage(r->inLoPlane, r->inHiPlane) || !planesInImage(r->outLoPlane, r->outHiPlane))
        return kRequestOutsideImage;
    const int32_t nIn = r->inHiPlane - r->inLoPlane + 1, nOut = r->outHiPlane - r->outLoPlane + 1;
    c.inPlanes = nIn;
    c.outPlanes = nOut;
    // A request for all planes reads the image in place; a smaller range is packed into its own
    // buffer first.
    if (nIn == c.planes) {
        c.input = c.image;
    } else {
        c.input = planeBuffer(&c.inPlaneBuffer, &c.inPlaneBytes, nIn);
        if (!c.input) return kFilterMemFull;
        gatherPlanes(c.input, c.image, pixels(), nIn, r->inLoPlane);
    }
    // Rows are as long as the packed planes need: one plane at width 640 gives 640 bytes, three
    // give 1920.
    r->inRowBytes = nIn * c.width;
    const int32_t high = r->outRect.bottom - r->outRect.top;
    c.row = r->outRect.top;
    c.firstPlane = r->outLoPlane;
    // One row of all planes goes through singleRow. An empty output rectangle counts as a row only
    // when the request comes from plugAdvanceState; in the loop of runPass it gets the work
    // buffer.
    if (nOut == c.planes && (high == 1 || (emptyOutCountsAsRow && high == 0))) {
        c.output = c.singleRow;
        // A plug-in with initOutput expects to find the current result in its output. The row test
        // skips the empty rectangle that lies at the bottom edge.
        if (c.record->initOutput && c.row < c.height)
            std::memcpy(c.singleRow, c.work + size_t(c.row) * c.width * c.planes, size_t(c.width) * c.planes);
        r->outRowBytes = c.planes * c.width;
    } else if (nOut == c.planes) {
        c.output = c.work;
        r->outRowBytes = nOut * c.width;
    } else {
        c.output = planeBuffer(&c.outPlaneBuffer, &c.outPlaneBytes, nOut);
        if (!c.output) return kFilterMemFull;
        if (c.record->initOutput) gatherPlanes(c.output, c.work, pixels(), nOut, r->outLoPlane);
        r->outRowBytes = nOut * c.width;
    }
    return 0;
}

// The plug-in ends the loop in runPass by zeroing all three rectangles. Any non-zero coordinate
// keeps it going, even in an empty rectangle such as 5, 5, 5, 5.
bool anyRequest(const FilterRecord* r) {
    auto any = [](const FilterRect& x) { return x.top || x.left || x.bottom || x.right; };
    return any(r->inRect) || any(r->outRect) || any(r->maskRect);
}

// The work buffer out through the row output; 0, -1 or -8.
int32_t sendImage(PlugRowOutputFn out, void* context, uint8_t* rowBuffer, const uint8_t* image,
                  int32_t last) {
    PlugAdvanceContext& c = gContext;
    // Row -1 with a null buffer announces an image before its rows follow from top to bottom.
    if (out(context, nullptr, -1, last) != 0) return -1;
    for (int32_t y = 0; y < c.height; ++y) {
        if (appCheckAbort(0)) return -8;
        const uint8_t* s = image + size_t(y) * c.width * c.planes;
        for (int32_t x = 0; x < c.width; ++x) {
            // Rows always go out with 4 bytes a pixel; a 3-plane image gets 255 as its fourth.
            std::memcpy(rowBuffer + 4 * x, s + x * c.planes, 3);
            rowBuffer[4 * x + 3] = c.planes == 4 ? s[x * c.planes + 3] : 255;
        }
        if (out(context, rowBuffer, y, last) != 0) return -1;
    }
    return 0;
}

// Red lands in the highest byte and 0xFF in the lowest: 0x12, 0x34, 0x56 becomes 0x123456FF.
uint32_t colourWord(const uint8_t rgb[3]) {
    return uint32_t(rgb[0]) << 24 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 8 | 0xFF;
}

int16_t call(int16_t selector, void* in, void* out, void* mask) {
    return plugHostCallPlugin(gContext.record, in, out, mask, appGetMainWindow(), selector);
}

// One pass of a slot's plug-in; 0, or the plug-in's non-zero result, or
// -2 (memory).
int32_t runPass(FilterNode* node, const FilterRect& rect, uint8_t* mask) {
    PlugAdvanceContext& c = gContext;
    PluginRecord* p = c.record;
    FilterRecord* r = p->block;
    gProgress.lastPercent = -1;
    const size_t bytes = pixels() * c.planes;
    if (p->initOutput) std::memcpy(c.work, c.image, bytes);
    plugHostSetupFilterRec(r, c.image, c.work, mask, c.width, c.height, c.width * c.planes,
                           colourWord(node->fore), colourWord(node->back));
    r->filterRect = rect;
    // Set before the first call, so the plug-in can clear autoMask; the blend at the end then
    // leaves its result alone.
    if (node->maskKind != 1) r->haveMask = r->autoMask = 1;
    // Describes the whole image as the current request. If plugAdvanceState is called before the
    // first continue call, its writeBack then sees output equal to work and copies nothing.
    c.inPlanes = c.outPlanes = c.planes;
    c.input = c.image;
    c.output = c.work;
    c.row = 0;
    c.firstPlane = 0;
    int16_t rc = call(kFilterSelectorPrepare, c.image, c.work, mask);
    if (rc == 0) rc = call(kFilterSelectorStart, c.image, c.work, mask);
    // The finish call is made only after a successful start. Plane buffers that exist by now stay
    // in the context until the run frees them.
    if (rc != 0) return rc;
    // The time spent in prepare and start does not count towards the first progress message.
    gProgress.lastTime = plugTickCount();
    bool prepareFailed = false;
    while (rc == 0 && anyRequest(r)) {
        rc = prepareBuffers(false);
        prepareFailed = rc != 0;
        if (rc == 0) rc = call(kFilterSelectorContinue, c.input, c.output, mask);
        // Output is stored only after a successful call, so a failed step changes no pixels from
        // its separate buffers.
        if (rc == 0) writeBack();
    }
    // The plug-in can return the same memory code itself. Only a failure of the buffers made here
    // becomes -2; the plug-in's own code is passed on as its result.
    const bool noMemory = prepareFailed && rc == kFilterMemFull;
    freePlaneBuffers();
    // Made even when the loop failed, once the plane buffers are gone. Its result counts only if
    // nothing failed earlier.
    const int16_t finish = call(kFilterSelectorFinish, nullptr, nullptr, nullptr);
    if (noMemory) return -2;
    if (rc == 0) rc = finish;
    if (rc != 0) return rc;
    // Mixes source and result by the mask in all planes, alpha included. Mask 0 keeps the source
    // and 255 takes the result; 127 between 100 and 200 gives 149, since the fraction is cut off.
    if (r->haveMask && r->autoMask && r->maskData && mask) {
        const size_t n = pixels();
        for (size_t i = 0; i < n; ++i) {
            const float w = float(mask[i]) / 255.0f;
            for (int32_t k = 0; k < c.planes; ++k) {
                const size_t at = i * c.planes + k;
                c.work[at] = uint8_t((1.0f - w) * float(c.image[at]) + w * float(c.work[at]));
            }
        }
    }
    return 0;
}

// The mask's non-zero bounding box, or the whole image when it is empty.
FilterRect maskBounds(const uint8_t* mask) {
    const PlugAdvanceContext& c = gContext;
    // The limits start inverted, so the first non-zero pixel sets all four, and bottom stays -1 if
    // there is none.
    int32_t top = c.height, left = c.width, bottom = -1, right = -1;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            if (mask[size_t(y) * c.width + x]) {
                if (y < top) top = y;
                if (y > bottom) bottom = y;
                if (x < left) left = x;
                if (x > right) right = x;
            }
    if (bottom < 0) return {0, 0, c.height, c.width};
    // One is added because the rectangle's ends are exclusive: a single pixel at row 4, column 7
    // gives 4, 7, 5, 8.
    return {int16_t(top), int16_t(left), int16_t(bottom + 1), int16_t(right + 1)};
}

}  // namespace

void plugProgressProc(int32_t done, int32_t total) {
    // The two values are accepted in either order: 200 and 50 count as 50 of 200, or 25 percent.
    if (total < done) std::swap(done, total);
    if (total <= 0) return;
    // The product is formed in 64 bits, since done * 100 overflows 32 bits from about 21 million
    // on.
    const int32_t percent = int32_t(int64_t(done) * 100 / total);
    const int32_t now = plugTickCount();
    // A message needs both a pause of more than 750 ms and a new percentage. The time is renewed
    // only when one is shown.
    if (now - gProgress.lastTime > kProgressMs && percent != gProgress.lastPercent) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(percent));
        statusShowMessageStrings(kStrPlugPercentDone, gProgress.name, text, "");
        gProgress.lastTime = now;
        gProgress.lastPercent = percent;
    }
}

int32_t plugAbortProc() {
    return appCheckAbort(0) ? 1 : 0;
}

// The finished output must be stored first, because prepareBuffers replaces the buffer, row and
// plane range that writeBack needs. Without an active plug-in it does nothing and returns 0.
int16_t plugAdvanceState() {
    if (!gContext.record) return 0;
    writeBack();
    return prepareBuffers(true);
}

FilterErr plugColorServicesStub(void*) {
    (void)MessageBox(nullptr,
                     "This plugin need ColorService function.\nSorry, the function in notcurrently "
                     "implemented.",
                     "WARNING", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return kFilterUserCanceled;
}

FilterErr plugGetPropertyStub(uint32_t, uint32_t, int32_t, intptr_t*, FilterHandle*) {
    (void)MessageBox(nullptr,
                     "This plugin need GetPropertyObsolete function.\nSorry, the function in "
                     "notcurrently implemented.",
                     "WARNING", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return kFilterUserCanceled;
}

int32_t plugPostFiltersRunning() {
    return gInRun ? 1 : 0;
}

// Returns 0, -1 when the output or mask callback fails or a run is already active, -2 for bad
// arguments or missing memory, and -8 when the user aborts or a plug-in ends with a non-zero
// result. The caller's image is overwritten after each pass.
int32_t plugRunPostFilters(PlugRowOutputFn rowOutput, void* outputContext,
                           PlugMaskMakerFn maskMaker, void* maskContext, uint8_t* image,
                           int32_t planes, int32_t width, int32_t height) {
    // Sizes stop at 32767 because the context and the filter rectangles hold them in 16 bits.
    if (!rowOutput || !image || (planes != 3 && planes != 4) || width <= 0 || height <= 0 ||
        width > 0x7FFF || height > 0x7FFF)
        return -2;
    // Must come before the context is reset, since the active run is still using it.
    if (gInRun) return -1;
    struct Guard {
        Guard() { gInRun = true; }
        ~Guard() { gInRun = false; }
    } guard;
    PlugAdvanceContext& c = gContext;
    c = PlugAdvanceContext{};
    c.image = image;
    c.planes = int16_t(planes), c.width = int16_t(width), c.height = int16_t(height);
    // The busy state is cleared at the end only if it was set here, so a caller's own busy state
    // survives.
    const bool setBusy = !appIsBusy();
    if (setBusy) appSetBusy(1);
    cursorBeginWait();
    const size_t pixelCount = size_t(width) * size_t(height);
    c.work = static_cast<uint8_t*>(memAlloc(uint32_t((pixelCount + size_t(width)) * planes)));
    auto* rowBuffer = static_cast<uint8_t*>(memAlloc(uint32_t(width) * 4));
    c.singleRow = static_cast<uint8_t*>(memAlloc(uint32_t(width) * uint32_t(planes) * 2));
    uint8_t* mask = nullptr;
    PluginRecord* running = nullptr;
    int32_t rc = 0;
    // No early return: a non-zero rc skips the loops below and falls through to the common
    // cleanup.
    if (!c.work || !rowBuffer || !c.singleRow) rc = -2;
    int32_t lastActive = -1;
    // Loads the plug-ins in advance and finds the last slot that will run, since the output must
    // be told which image is the last. Area 4 switches a slot off.
    for (int32_t s = 0; rc == 0 && s < kPlugSlots; ++s) {
        FilterNode* f = plugFilterNodeAt(s);
        if (f && f->area != 4 && plugFindByName(f->plugin)) lastActive = s;
    }
    // With no slot to run, the unchanged image still goes out once, marked as last.
    if (rc == 0 && lastActive < 0) {
        std::memcpy(c.work, image, pixelCount * planes);
        rc = sendImage(rowOutput, outputContext, rowBuffer, c.work, 1);
    }
    // Together with lastObject this remembers what the mask was made for. Neighbouring slots with
    // the same kind and object share one mask instead of building it twice.
    int16_t lastKind = 1;
    char lastObject[kPlugNameMax + 1] = "";
    for (int32_t s = 0; rc == 0 && lastActive >= 0 && s <= lastActive; ++s) {
        FilterNode* f = plugFilterNodeAt(s);
        PluginRecord* p = f ? plugFindLoaded(f->plugin) : nullptr;
        if (!f || f->area == 4 || !p || !p->module) continue;
        running = c.record = p;
        // One loaded plug-in can serve several slots, so each slot's own parameters are put in
        // before its passes and taken back afterwards.
        p->block->parameters = p->slotParameters[s];
        std::memcpy(gProgress.name, p->name, sizeof gProgress.name);
        statusShowMessageString(kStrPlugProcessing, p->name);
        if (f->maskKind != lastKind || std::strcmp(f->maskObject, lastObject) != 0) {
            lastKind = f->maskKind;
            std::memcpy(lastObject, f->maskObject, sizeof lastObject);
            if (f->maskKind != 1 && maskMaker) {
                if (!mask) mask = static_cast<uint8_t*>(memCalloc(uint32_t(pixelCount + width)));
                if (!mask) {
                    rc = -2;
                    break;
                }
                // Only kinds 2 and 8 with a name go to the mask maker with an object; for other
                // kinds it gets null.
                const bool named = (f->maskKind == 2 || f->maskKind == 8) && f->maskObject[0];
                if (maskMaker(maskContext, mask, f->maskKind, named ? f->maskObject : nullptr) != 0) {
                    rc = -1;
                    break;
                }
            }
        }
        const bool masked = f->maskKind != 1 && mask;
        // Without a mask, or with area 1, the filter covers the whole image; otherwise only the
        // box around the mask's non-zero pixels.
        const FilterRect rect = !masked || f->area == 1 ? FilterRect{0, 0, c.height, c.width} : maskBounds(mask);
        statusShowMessageString(kStrPlugProcessing, p->name);
        const int32_t passes = int16_t(svGet(int16_t(kStatePlugPasses1 + s)));
        for (int32_t pass = 0; rc == 0 && pass < passes; ++pass) {
            const int32_t result = runPass(f, rect, masked ? mask : nullptr);
            if (result == -2) {
                rc = -2;
                break;
            }
            if (result != 0) {
                // Only negative results are reported as errors; a positive one ends the run
                // without a message. Both come back as -8.
                if (result < 0) plugReportError(p->name, result);
                p->slotParameters[s] = p->block->parameters;
                p->lastUse = plugTickCount();
                running = nullptr;
                plugSetSlotPlugin(nullptr, s);
                plugFilterNodeToState(f);
                rc = -8;
                break;
            }
            if (svGet(kStatePluginDisplay) == 1 || s == lastActive) {
                statusShowMessageString(kStrPlugProcessing, p->name);
                rc = sendImage(rowOutput, outputContext, rowBuffer, c.work, s == lastActive ? 1 : 0);
            }
            // The result becomes the source of the next pass and of the next slot, which is how
            // the filters build on each other.
            std::memcpy(image, c.work, pixelCount * planes);
        }
        if (rc != 0) break;
        p->slotParameters[s] = p->block->parameters;
        // The key is set once and the flag cleared, so later runs do not repeat it.
        if (f->flags & kFilterKeyDue) {
            (void)animAutoKey(f, 21);
            f->flags &= uint16_t(~kFilterKeyDue);
        }
        p->lastUse = plugTickCount();
        running = nullptr;
    }
    // A run that broke off leaves its plug-in marked as in use; a tick count lets the idle timer
    // unload it later.
    if (running && running->lastUse < 0) running->lastUse = plugTickCount();
    freePlaneBuffers();
    memFree(mask);
    memFree(c.singleRow);
    memFree(rowBuffer);
    memFree(c.work);
    c.work = c.singleRow = nullptr;
    // From here plugAdvanceState returns at once instead of reaching the freed buffers.
    c.record = nullptr;
    statusShowMessage(0);
    cursorEndWait();
    if (setBusy) appSetBusy(0);
    return rc;
}
