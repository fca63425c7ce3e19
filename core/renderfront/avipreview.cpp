// Preview to AVI (see avipreview.h). Every frame of the range is set as the
// animation time, the view redraws, and its driver's picture is captured
// into the AVI writer's frame and appended, or written row by row as a
// numbered picture file. A failed capture or an Escape
// ends the loop; the output is closed either way, so the frames written
// stay in the file.
#include "core/renderfront/avipreview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <strings.h>
#include <sys/stat.h>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/renderfront/accbuf.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/nodes/scene.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {

// Records an animation by stepping the scene through time and copying what a view's display driver
// has drawn. aviPreviewCommand settles the file name, fills a RenderOutputOptions from the preview
// states and the window, opens the output and hands over to frameLoop. That loop evaluates the
// scene, redraws the view and calls writeFrame, which either goes through the AVI writer's
// captures or reads the picture by rows with readViewRow. The states changed for the run are saved
// first and put back afterwards. aviPreviewStateSet keeps the stored range and step usable before
// a run reads them.
constexpr int16_t kStatePreviewAskName = 662;
constexpr uint32_t kStrPreviewFileName = 9070;
constexpr int32_t kFileDlgAvi = 18;

// Returns a new atom reference that the caller must store or release. A separator is added only
// when the folder lacks one: "C:\Prog" and "C:\Prog\" both give "C:\Prog\Preview.avi", and an
// empty folder gives "\Preview.avi".
uint16_t defaultFile() {
    const char* dir = atomGetString(svGet(kStateProgramDir));
    if (!dir) dir = "";
    char path[1200];
    const size_t n = std::strlen(dir);
    std::snprintf(path, sizeof path, "%s%s%s", dir,
                  n && (dir[n - 1] == '\\' || dir[n - 1] == '/') ? "" : "\\", "Preview.avi");
    return atomIntern(path);
}

// Takes over the caller's reference to the atom and drops the one the state held, so the state
// owns exactly one name.
void setName(uint16_t atom) {
    atomRelease(svGet(kStatePreviewName));
    (void)svSet(kStatePreviewName, atom);
}

// A cancelled or failed dialog leaves the old name in place, so the caller's next check sees the
// same name again.
void askName() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, kFileDlgAvi, 0);
    if (fileDlgSave(&rec) == 0 && rec.chosen) setName(rec.chosen);
}

// A view without a driver matches no name, which lets callers skip their own null test.
bool driverIs(const View* v, const char* name) {
    return v->driver && std::strcmp(v->driver->name, name) == 0;
}

// Row r (0 = top) of the frame as the AVI captures take it (the frame-high
// area at the bottom of a "Wire" or "D3D" drawing, the top of a "ThreeDR"
// window): width pixels of red, green, blue and alpha. False when the
// driver cannot read it.
bool readViewRow(View* v, int32_t width, int32_t height, int32_t r, uint8_t* row) {
    DriverInstance* d = v->driver;
    // Skips the surplus rows above a bottom-aligned frame: with a drawing 500 high and a frame 480
    // high, row 0 is read from y 20. A drawing shorter than the frame is read from its top.
    const int32_t y = r + std::max(0, d->height - height);
    auto* px = reinterpret_cast<uint32_t*>(row);
    if (driverIs(v, "Wire")) {
        // A run shorter than the asked width counts as a failed row, so no half-filled row gets
        // written.
        if (wireReadPixelRun(d, 0, uint16_t(width), uint16_t(y), px) != uint32_t(width)) return false;
    } else if (driverIs(v, "ThreeDR")) {
        HDC dc = threeDR(d)->deviceContext;
        if (!dc) return false;
        // GetPixel returns red in the lowest byte, so storing the value on this little-endian
        // platform gives the bytes red, green, blue. It reads at r, not y, because this driver's
        // frame starts at the top of the window.
        for (int32_t x = 0; x < width; ++x) px[x] = GetPixel(dc, x, r) & 0xFFFFFF;
    } else if (driverIs(v, "D3D")) {
        IDirectDrawSurface* back = d3dContextOf(d3dOf(d)->viewIndex)->backBuffer;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        if (!back || back->lpVtbl->Lock(back, nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return false;
        const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
        const int32_t bytes = int32_t(f.dwRGBBitCount / 8);
        // Widens a channel of any bit width to 0..255. With mask 0xF800 the shift is 11 and the
        // mask's own value 31, so a stored 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. A
        // zero mask must return early, since the shift loop would find no bit to stop at.
        auto channel = [](uint32_t value, DWORD mask) -> uint32_t {
            if (mask == 0) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1u)) ++shift;
            return ((value & mask) >> shift) * 255u / (mask >> shift);
        };
        // Aligned by the height of the surface itself, not the driver's: a surface 600 high and a
        // frame 480 high put row 0 at 120.
        const int32_t by = int32_t(desc.dwHeight) - height + r;
        // Rows outside the surface and pixel sizes that do not fit the 32-bit value come out black
        // instead of being read.
        const bool inside = by >= 0 && by < int32_t(desc.dwHeight) && bytes > 0 && bytes <= 4;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            if (inside && x < int32_t(desc.dwWidth))
                std::memcpy(&value,
                            static_cast<const uint8_t*>(desc.lpSurface) + size_t(by) * desc.lPitch +
                                size_t(x) * size_t(bytes),
                            size_t(bytes));
            px[x] = channel(value, f.dwRBitMask) | channel(value, f.dwGBitMask) << 8 |
                    channel(value, f.dwBBitMask) << 16;
        }
        (void)back->lpVtbl->Unlock(back, nullptr);
    } else {
        return false;
    }
    // Must follow the colour writes, because each of them stores a whole 32-bit pixel and so
    // overwrites the alpha byte.
    for (int32_t x = 0; x < width; ++x) row[4 * x + 3] = 255;
    return true;
}

// The frame through a file output, row by row from the top; -1 when a row
// cannot be read, accumulated or written.
int32_t writeFileFrame(RenderOutputOptions* o) {
    const int32_t w = o->width, h = o->height;
    if (w < 1 || h < 1) return -1;
    ImageSession* session = nullptr;
    if (imgSessionOpen(&session) != 0) return -1;
    RenderWalkContext ctx{};
    ctx.session = session;
    ctx.options = o;
    ctx.view = o->view;
    ctx.outputType = o->outputType;
    ctx.jpegQuality = uint16_t(o->jpegQuality);
    ctx.targaFlags = o->targaFlags;
    RenderImageDesc image{};
    image.walk = &ctx;
    image.desc.xRes = int16_t(w);
    image.desc.yRes = int16_t(h);
    image.desc.pixelAspectX = image.desc.pixelAspectY = 1.0f;
    image.desc.cropWidth = int16_t(w);
    image.desc.cropHeight = int16_t(h);
    vlr::ImageDesc* desc = &image.desc;
    // One row buffer serves the whole frame, four bytes to a pixel as readViewRow fills it.
    std::vector<uint8_t> row(size_t(w) * 4);
    // A failed open skips the row loop but still reaches the close calls below, so the session is
    // released on this path too.
    int32_t rc = outOpenByType(&ctx, desc) == 0 ? 0 : -1;
    auto* acc = static_cast<AccumBuffer*>(o->accumulation);
    for (int32_t r = 0; r < h && rc == 0; ++r) {
        if (!readViewRow(o->view, w, h, r, row.data())) {
            rc = -1;
            break;
        }
        // With an accumulation buffer each row is added first, and it goes on to the file only
        // while the buffer's write flag is set. Otherwise the loop just moves on to the next row.
        if (acc) {
            if (accbufAddRow(acc, row.data(), 0, r, w, w) < 0) {
                rc = -1;
                break;
            }
            if (!(acc->flags & kAccumWrite)) continue;
        }
        if (outPutRow(&ctx, desc, row.data(), w, r) != 0) rc = -1;
    }
    // Set before the close, so that the closing code gets the context with the failure already
    // marked. A failing close then changes the result only if nothing failed earlier.
    if (rc < 0) ctx.result = -1;
    if (outCloseByType(&ctx, desc) != 0 && rc == 0) rc = -1;
    imgSessionClose(session);
    return rc;
}

// One frame from the view into output frame k.
int32_t writeFrame(RenderOutputOptions* o, int32_t k) {
    // The AVI writer uses this as the stream position. It counts frames, not time: a range of 10
    // to 20 with step 5 puts times 10, 15 and 20 into frames 0, 1 and 2.
    o->currentFrame = k;
    View* v = o->view;
    switch (o->outputType) {
        case kOutAvi: {
            int32_t r = -1;
            if (driverIs(v, "Wire"))
                r = aviWriterCaptureDib(o);
            else if (driverIs(v, "ThreeDR"))
                r = aviWriterCaptureWindow(o);
            else if (driverIs(v, "D3D"))
                r = aviWriterCaptureD3D(o);
            // A driver with none of the three names leaves r at -1, so nothing is appended for it.
            if (r < 0) return r;
            return aviWriterWriteFrame(o);
        }
        case kOutFlc:
            return writeFileFrame(o);
        case kOutTarga:
        case kOutBitmap:
        case kOutTim:
        case kOutJpeg: {
            // The options carry the numbered name only while this frame is written. The original
            // goes back before the numbered atom is released, so the options never keep a released
            // name.
            const uint16_t file = o->file;
            const uint16_t numbered = renderFrameName(file, k);
            o->file = numbered;
            const int32_t r = writeFileFrame(o);
            o->file = file;
            atomRelease(numbered);
            return r;
        }
        default:
            return -1;
    }
}

void frameLoop(RenderOutputOptions* o) {
    View* v = o->view;
    // A zero step would divide by zero below and keep the loop at the same time forever.
    const int32_t step = o->frameStep16 ? o->frameStep16 : 1;
    o->renderCount = (o->lastFrame - o->firstFrame + 1) / step;
    o->rendersDone = o->framesDone = 0;
    o->passCount = 1;
    // The preview's own option decides the grid bit during the run, whatever the view had; the
    // saved word is put back after the loop.
    const uint16_t flags = v->grid.flags;
    const uint16_t opt = svGet(kStatePreviewOpt);
    if (opt & 1)
        v->grid.flags = uint16_t(v->grid.flags & ~1);
    else
        v->grid.flags = uint16_t(v->grid.flags | 1);
    // Remembered so that the fill mode is reset afterwards only if it was changed here. View ids
    // start at 1 and the driver's index at 0, hence the id - 1.
    const bool wireFill = (opt & 2) && driverIs(v, "D3D");
    if (wireFill) (void)d3dSetFillMode(v->id - 1, 1);
    HWND main = appGetMainWindow();
    char title[201] = "";
    if (main) GetWindowText(main, title, sizeof title);
    void* scene = *sceneLiveHolder();
    char format[64];
    (void)resLoadString(kStrFrameCaption, format, sizeof format);

    int32_t k = 0;
    for (int32_t t = o->firstFrame; t <= o->lastFrame; t += step, ++k) {
        // Tested before anything of the frame is drawn, so an abort leaves no partly written
        // frame.
        if (appCheckAbort(0)) break;
        if (main) {
            char caption[80];
            std::snprintf(caption, sizeof caption, format[0] ? format : "Frame: %d", t);
            SetWindowText(main, caption);
        }
        statusShowMessageFloats(kStrDrawingFrame, float(t), 0.0f);
        (void)svSet(kStateCurrentFrame, uint16_t(t));
        // The base tree is restored before each evaluation, and both must come before the redraw,
        // because writeFrame copies whatever the driver drew last.
        if (scene) {
            (void)animRestoreBaseTree(scene);
            (void)animEvaluate(scene, float(t));
        }
        viewRedrawCurrent(v);
        o->showAverage = 1, o->lastPass = 1, o->pass = 1;
        // Leaving here skips the counters, so they count only frames that were written.
        if (writeFrame(o, k) < 0) break;
        ++o->rendersDone;
        ++o->framesDone;
    }

    if (main) {
        SetWindowText(main, title);
        if (IsIconic(main)) MessageBeep(0);
    }
    // Flags and fill mode go back before the views are redrawn, so the redraw already shows the
    // user's settings. The current frame state is not put back and stays at the last time set.
    v->grid.flags = flags;
    if (wireFill) (void)d3dSetFillMode(v->id - 1, 0);
    for (View* w = viewFirst(); w; w = w->next) viewRedrawScene(w);
    statusShowMessage(0);
    animUpdateKeyIndicator();
}

}  // namespace

void aviPreviewDefaults() {
    setName(defaultFile());
    // defaultFile is called again for this state so that each of the two names owns its own atom
    // reference.
    atomRelease(svGet(kStatePreviewViewName));
    (void)svSet(kStatePreviewViewName, defaultFile());
    (void)svSet(kStatePreviewSel, 1);
    (void)svSet(kStatePreviewFrom, 0);
    (void)svSet(kStatePreviewTo, 0);
    (void)svSet(kStatePreviewStep, 1);
    (void)svSet(kStatePreviewOpt, 1);
}

void aviPreviewStateSet(uint16_t index, uint16_t value, uint16_t) {
    // Read as signed, so a value of 0xFFFF is -1 and is raised to the lower limit below.
    const int16_t v = int16_t(value);
    switch (index) {
        case kStatePreviewAskName:
            askName();
            break;
        case kStatePreviewName:
        case kStatePreviewSel:
        case kStatePreviewOpt:
            (void)svSet(int16_t(index), value);
            break;
        // Keeps from <= to by moving the other end: with a range of 0 to 10, setting the start to
        // 20 makes it 20 to 20.
        case kStatePreviewFrom: {
            const int16_t from = v < 0 ? 0 : v;
            (void)svSet(kStatePreviewFrom, uint16_t(from));
            if (int16_t(svGet(kStatePreviewTo)) < from) (void)svSet(kStatePreviewTo, uint16_t(from));
            break;
        }
        // The mirror case: with a range of 20 to 30, setting the end to 5 makes it 5 to 5.
        case kStatePreviewTo: {
            const int16_t to = v < 0 ? 0 : v;
            (void)svSet(kStatePreviewTo, uint16_t(to));
            if (int16_t(svGet(kStatePreviewFrom)) > to) (void)svSet(kStatePreviewFrom, uint16_t(to));
            break;
        }
        case kStatePreviewStep:
            (void)svSet(kStatePreviewStep, uint16_t(v < 1 ? 1 : v));
            break;
        default:
            break;
    }
}

int32_t aviPreviewCommand(View* view) {
    if (!view || !view->driver) return 0;
    // Runs until the name has a usable type and is free or may be overwritten. Every new name goes
    // through all the checks again. pass counts only the wrong-type notices.
    for (int32_t pass = 0;;) {
        const char* ext = fsFindExtension(atomGetString(svGet(kStatePreviewName)));
        if (!ext || !*ext) {
            setName(defaultFile());
            continue;
        }
        if (strcasecmp(ext, "avi") != 0 && strcasecmp(ext, "bmp") != 0) {
            // The first wrong type brings a message and the file dialog, the second ends the
            // command. Cancelling that dialog keeps the bad name, so it also ends here.
            if (pass++ > 0) return errWrongFileType;
            (void)msgBoxInfo(kStrError, errMessageId(errWrongFileType));
            askName();
            continue;
        }
        const char* path = atomGetString(svGet(kStatePreviewName));
        struct stat st;
        // A failing stat is taken as no such file, so there is nothing to ask about.
        if (stat(path, &st) != 0) break;
        char text[300], question[300];
        (void)resLoadString(kStrPreviewFileName, text, sizeof text);
        (void)resLoadString(kStrOverwriteFile, question, sizeof question);
        const int32_t answer = msgBoxYesNoCancelFmt(text, "%s\n%s", path, question);
        // 1 accepts overwriting, 0 asks for another name, and any other answer cancels the command
        // without an error.
        if (answer == 1) break;
        if (answer != 0) return 0;
        askName();
    }

    // Held at 1 from before the options are created until the run is over; both ways out from here
    // put the old value back.
    const uint16_t blur = svGet(kStateMotionBlurFlags);
    (void)svSet(kStateMotionBlurFlags, 1);
    RenderOutputOptions* o = renderOptionsCreate();
    if (!o) {
        (void)svSet(kStateMotionBlurFlags, blur);
        return errNoMemory;
    }
    o->view = view;
    o->file = svGet(kStatePreviewName);
    RECT rc{};
    if (view->window) GetClientRect(view->window, &rc);
    // A client area of 641 by 499 with a caption 19 high gives a frame of 640 by 480. Without a
    // window both values fall below 1 and the driver's size is used.
    o->width = rc.right - rc.left - 1;
    o->height = rc.bottom - rc.top - GetSystemMetrics(SM_CYCAPTION);
    if (o->width < 1) o->width = view->driver->width;
    if (o->height < 1) o->height = view->driver->height;
    o->frameRange = 1;
    if (svGet(kStatePreviewSel) & 2) {
        o->firstFrame = int16_t(svGet(kStatePreviewFrom));
        o->lastFrame = int16_t(svGet(kStatePreviewTo));
    } else {
        // Without a scene the range stays 0 to 0, a single frame. Fractions are cut off, so 0 to
        // 24.7 records 0 to 24, and a reversed range of 30 to 10 records frame 10 alone.
        float range[2] = {0, 0};
        if (void* scene = *sceneLiveHolder()) animTreeGetTimeRange(scene, range);
        o->firstFrame = int32_t(range[0] < range[1] ? range[0] : range[1]);
        o->lastFrame = int32_t(range[1]);
    }
    const uint16_t base = svGet(kStateBaseFrameRate);
    o->framesPerSecond = base == 1 ? 25 : base == 4 ? 24 : 30;
    const uint16_t step = svGet(kStatePreviewStep);
    // Also becomes the AVI stream's time scale: step 2 at 30 frames per second is played at 15, so
    // the film keeps the animation's duration.
    o->frameStep16 = step ? step : 1;
    o->frameStep = o->frameStep16;
    o->antiAlias = 1;
    o->pixelAspect = 1.0f;

    int32_t r = renderOutputOpen(o);
    if (r < 0) {
        // These two codes need no message, and the return below turns them into 0 as well.
        if (r != errCancelled && r != errReported) (void)msgBoxInfo(kStrError, errMessageId(r));
    } else {
        r = 0;
        const uint16_t playMode = svGet(kStatePlayMode);
        (void)svSet(kStatePlayMode, 2);
        appSetBusy(1);
        frameLoop(o);
        (void)svSet(kStatePlayMode, playMode);
        appSetBusy(0);
    }
    (void)svSet(kStateMotionBlurFlags, blur);
    (void)renderOutputClose(o);
    // The options go last, since closing the output still works through them, after a failed open
    // too.
    renderOptionsFree(o);
    return r == errCancelled || r == errReported ? 0 : r;
}

// Two ranges are needed because the ids from the name prompt to the step are contiguous, while the
// option state lies apart from them.
void aviPreviewRegisterStateHandlers() {
    (void)stateRegisterHandler(uint16_t(kStatePreviewAskName), uint16_t(kStatePreviewStep),
                               aviPreviewStateSet);
    (void)stateRegisterHandler(uint16_t(kStatePreviewOpt), uint16_t(kStatePreviewOpt),
                               aviPreviewStateSet);
}
