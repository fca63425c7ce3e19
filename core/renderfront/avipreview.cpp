// Preview to AVI (see avipreview.h). Every frame of the range is set as the
// animation time, the view redraws, and its driver's picture is captured
// into the AVI writer's frame and appended. A failed capture or an Escape
// ends the loop; the output is closed either way, so the frames written
// stay in the file.
#include "core/renderfront/avipreview.h"

#include <cstdio>
#include <cstring>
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
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/outopts.h"
#include "core/scene/nodes/scene.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {

constexpr int16_t kStatePreviewAskName = 662;
constexpr uint32_t kStrPreviewFileName = 9070;
constexpr int32_t kFileDlgAvi = 18;

uint16_t defaultFile() {
    const char* dir = atomGetString(svGet(kStateProgramDir));
    if (!dir) dir = "";
    char path[1200];
    const size_t n = std::strlen(dir);
    std::snprintf(path, sizeof path, "%s%s%s", dir,
                  n && (dir[n - 1] == '\\' || dir[n - 1] == '/') ? "" : "\\", "Preview.avi");
    return atomIntern(path);
}

void setName(uint16_t atom) {
    atomRelease(svGet(kStatePreviewName));
    (void)svSet(kStatePreviewName, atom);
}

void askName() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, kFileDlgAvi, 0);
    if (fileDlgSave(&rec) == 0 && rec.chosen) setName(rec.chosen);
}

bool driverIs(const View* v, const char* name) {
    return v->driver && std::strcmp(v->driver->name, name) == 0;
}

// One frame from the view into output frame k.
int32_t writeFrame(RenderOutputOptions* o, int32_t k) {
    o->currentFrame = k;
    if (o->outputType != kOutAvi) return -1;
    View* v = o->view;
    int32_t r = -1;
    if (driverIs(v, "Wire"))
        r = aviWriterCaptureDib(o);
    else if (driverIs(v, "ThreeDR"))
        r = aviWriterCaptureWindow(o);
    else if (driverIs(v, "D3D"))
        r = aviWriterCaptureD3D(o);
    if (r < 0) return r;
    return aviWriterWriteFrame(o);
}

void frameLoop(RenderOutputOptions* o) {
    View* v = o->view;
    const int32_t step = o->frameStep16 ? o->frameStep16 : 1;
    o->renderCount = (o->lastFrame - o->firstFrame + 1) / step;
    o->rendersDone = o->framesDone = 0;
    o->passCount = 1;
    const uint16_t flags = v->grid.flags;
    const uint16_t opt = svGet(kStatePreviewOpt);
    if (opt & 1)
        v->grid.flags = uint16_t(v->grid.flags & ~1);
    else
        v->grid.flags = uint16_t(v->grid.flags | 1);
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
        if (appCheckAbort(0)) break;
        if (main) {
            char caption[80];
            std::snprintf(caption, sizeof caption, format[0] ? format : "Frame: %d", t);
            SetWindowText(main, caption);
        }
        statusShowMessageFloats(kStrDrawingFrame, float(t), 0.0f);
        (void)svSet(kStateCurrentFrame, uint16_t(t));
        if (scene) {
            (void)animRestoreBaseTree(scene);
            (void)animEvaluate(scene, float(t));
        }
        viewRedrawCurrent(v);
        o->showAverage = 1, o->lastPass = 1, o->pass = 1;
        if (writeFrame(o, k) < 0) break;
        ++o->rendersDone;
        ++o->framesDone;
    }

    if (main) {
        SetWindowText(main, title);
        if (IsIconic(main)) MessageBeep(0);
    }
    v->grid.flags = flags;
    if (wireFill) (void)d3dSetFillMode(v->id - 1, 0);
    for (View* w = viewFirst(); w; w = w->next) viewRedrawScene(w);
    statusShowMessage(0);
    animUpdateKeyIndicator();
}

}  // namespace

void aviPreviewDefaults() {
    setName(defaultFile());
    atomRelease(svGet(kStatePreviewViewName));
    (void)svSet(kStatePreviewViewName, defaultFile());
    (void)svSet(kStatePreviewSel, 1);
    (void)svSet(kStatePreviewFrom, 0);
    (void)svSet(kStatePreviewTo, 0);
    (void)svSet(kStatePreviewStep, 1);
    (void)svSet(kStatePreviewOpt, 1);
}

void aviPreviewStateSet(uint16_t index, uint16_t value, uint16_t) {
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
        case kStatePreviewFrom: {
            const int16_t from = v < 0 ? 0 : v;
            (void)svSet(kStatePreviewFrom, uint16_t(from));
            if (int16_t(svGet(kStatePreviewTo)) < from) (void)svSet(kStatePreviewTo, uint16_t(from));
            break;
        }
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
    for (int32_t pass = 0;;) {
        const char* ext = fsFindExtension(atomGetString(svGet(kStatePreviewName)));
        if (!ext || !*ext) {
            setName(defaultFile());
            continue;
        }
        if (strcasecmp(ext, "avi") != 0 && strcasecmp(ext, "bmp") != 0) {
            if (pass++ > 0) return errWrongFileType;
            (void)msgBoxInfo(kStrError, errMessageId(errWrongFileType));
            askName();
            continue;
        }
        const char* path = atomGetString(svGet(kStatePreviewName));
        struct stat st;
        if (stat(path, &st) != 0) break;
        char text[300], question[300];
        (void)resLoadString(kStrPreviewFileName, text, sizeof text);
        (void)resLoadString(kStrOverwriteFile, question, sizeof question);
        const int32_t answer = msgBoxYesNoCancelFmt(text, "%s\n%s", path, question);
        if (answer == 1) break;
        if (answer != 0) return 0;
        askName();
    }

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
    o->width = rc.right - rc.left - 1;
    o->height = rc.bottom - rc.top - GetSystemMetrics(SM_CYCAPTION);
    if (o->width < 1) o->width = view->driver->width;
    if (o->height < 1) o->height = view->driver->height;
    o->frameRange = 1;
    if (svGet(kStatePreviewSel) & 2) {
        o->firstFrame = int16_t(svGet(kStatePreviewFrom));
        o->lastFrame = int16_t(svGet(kStatePreviewTo));
    } else {
        float range[2] = {0, 0};
        if (void* scene = *sceneLiveHolder()) animTreeGetTimeRange(scene, range);
        o->firstFrame = int32_t(range[0] < range[1] ? range[0] : range[1]);
        o->lastFrame = int32_t(range[1]);
    }
    const uint16_t base = svGet(kStateBaseFrameRate);
    o->framesPerSecond = base == 1 ? 25 : base == 4 ? 24 : 30;
    const uint16_t step = svGet(kStatePreviewStep);
    o->frameStep16 = step ? step : 1;
    o->frameStep = o->frameStep16;
    o->antiAlias = 1;
    o->pixelAspect = 1.0f;

    int32_t r = renderOutputOpen(o);
    if (r < 0) {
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
    renderOptionsFree(o);
    return r == errCancelled || r == errReported ? 0 : r;
}

void aviPreviewRegisterStateHandlers() {
    (void)stateRegisterHandler(uint16_t(kStatePreviewAskName), uint16_t(kStatePreviewStep),
                               aviPreviewStateSet);
    (void)stateRegisterHandler(uint16_t(kStatePreviewOpt), uint16_t(kStatePreviewOpt),
                               aviPreviewStateSet);
}
