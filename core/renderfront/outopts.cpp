// Render output records: creation, the output they name (chosen by the
// file's extension, with the per-format settings dialogs), one frame into
// it (numbered files for image sequences) and the frame loop of an
// animation over time, motion-blur passes and fields.
#include "core/renderfront/outopts.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/renderfront/accbuf.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/flic.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {

// Carries a render from its output record to files. Opening picks the writer by extension and, for
// blur or depth of field, attaches an accumulation buffer. The animation loop then steps time,
// passes and fields, and hands each pass to renderFrameToFile, which sets the buffer's flags and
// swaps in a numbered name before rendering. State passes between these steps in the record, so
// the output is opened before the first frame and closed after the last, also after a failed open,
// which may leave a buffer attached.
constexpr uint16_t kBlurBits = 0x2 | 0x4;  // motion blur
constexpr uint16_t kDepthOfField = 0x10;
// More passes than this would let 8-bit sums overflow the 16-bit planes.
constexpr int32_t kMaxBlurPasses = 256;

// The dialogs leave their choices in state variables, which renderOutputOpen reads after this
// returns.
int32_t settingsDialog(uint16_t id) { return optDlgRun(id) ? 0 : -8; }

}  // namespace

RenderOutputOptions* renderOptionsCreate() {
    auto* o = static_cast<RenderOutputOptions*>(memCalloc(sizeof(RenderOutputOptions)));
    if (!o) return nullptr;
    o->framesPerSecond = 30;
    o->frameStep16 = 2;
    o->pixelAspect = 1.0f;
    o->pixelDepth = 32;
    // Seconds since Windows started, not a calendar time, so it serves only for measuring
    // differences.
    o->startTime = static_cast<int32_t>(GetTickCount() / 1000);
    return o;
}

void renderOptionsFree(RenderOutputOptions* options) { memFree(options); }

int32_t renderOutputOpen(RenderOutputOptions* o) {
    if (svGet(kStateMotionBlurFlags) & (kBlurBits | kDepthOfField)) {
        AccumBuffer* acc = nullptr;
        int32_t r = accbufCreate(&acc, o->width, o->height, 5);
        if (r == 0) {
            r = accbufReset(acc, o->width, o->height);
            // The record receives the buffer only after a successful reset; until then this
            // function owns it and must free it.
            if (r != 0) accbufFree(acc), acc = nullptr;
        }
        if (r != 0) return r;
        o->accumulation = acc;
    }
    const char* ext = fsFindExtension(atomGetString(o->file));
    if (!ext) ext = "";
    int32_t r = 0;
    if (strcasecmp(ext, "tga") == 0) {
        o->outputType = kOutTarga;
        r = settingsDialog(1136);
        if (r == 0) {
            const uint16_t depth = svGet(kStateRenderDepth);
            if (depth == 1)
                o->pixelDepth = 32;
            else if (depth == 2)
                o->pixelDepth = 24;
            else
                r = -8;
            o->targaFlags = svGet(kStateTargaFlags);
        }
    } else if (strcasecmp(ext, "bmp") == 0 || strcasecmp(ext, "dib") == 0) {
        o->outputType = kOutBitmap;
        r = settingsDialog(1139);
    } else if (strcasecmp(ext, "avi") == 0) {
        o->outputType = kOutAvi;
        r = aviWriterOpen(o);
        if (r < 0) r = errReport(r);
    } else if (strcasecmp(ext, "flc") == 0 || strcasecmp(ext, "fli") == 0) {
        o->outputType = kOutFlc;
        r = flicWriterCreate(o);
    } else if (strcasecmp(ext, "jpg") == 0) {
        o->outputType = kOutJpeg;
        r = settingsDialog(1137);
        o->jpegQuality = svGet(kStateJPEGQuality);
    } else if (strcasecmp(ext, "tim") == 0) {
        o->outputType = kOutTim;
    } else {
        r = -170;
    }
    // renderOutputClose ends a movie writer only when this is set, but frees the accumulation
    // buffer either way.
    if (r == 0) o->outputOpen = 1;
    return r;
}

int32_t renderOutputClose(RenderOutputOptions* o) {
    int32_t r = 0;
    if (o->outputOpen) {
        if (o->outputType == kOutAvi)
            r = aviWriterClose(o);
        else if (o->outputType == kOutFlc)
            flicWriterClose(o);
    }
    o->outputOpen = 0;
    if (o->accumulation) {
        accbufFree(static_cast<AccumBuffer*>(o->accumulation));
        o->accumulation = nullptr;
    }
    return r;
}

uint16_t renderFrameName(uint16_t fileAtom, int32_t number) {
    const char* path = atomGetString(fileAtom);
    // The limit keeps the directory, name and extension within their 512-byte arrays; 0 means no
    // name was made.
    if (!path || std::strlen(path) >= 512) return 0;
    char drive[8], dir[512], name[512], ext[512], out[1600];
    fsSplitPath(path, drive, dir, name, ext);
    // Four digits are a minimum: 7 gives 0007, while 12345 keeps all five.
    std::snprintf(out, sizeof out, "%s%s%s%4.4d%s", drive, dir, name, number, ext);
    return atomIntern(out);
}

int32_t renderFrameToFile(RenderOutputOptions* o, void* subject, int32_t frameIndex,
                          int32_t frameNumber) {
    o->currentFrame = frameIndex;
    auto* acc = static_cast<AccumBuffer*>(o->accumulation);
    if (acc) {
        acc->flags |= kAccumAdd;
        if (o->lastPass) {
            // passes counts the passes already added, so when it is 3 this is the fourth and the
            // sum is scaled by 0.25.
            acc->scale = 1.0f / float(acc->passes + 1);
            acc->flags |= kAccumWrite;
        }
    }
    const uint16_t saved = o->file;
    uint16_t numbered = 0;
    const bool perFrameFile = o->outputType == kOutTarga || o->outputType == kOutBitmap ||
                              o->outputType == kOutTim || o->outputType == kOutJpeg;
    if (perFrameFile && o->frameRange) {
        // Bit 0x200 numbers files by position instead of frame: frames 10, 12, 14 become 0, 1, 2.
        numbered = renderFrameName(
            saved, (svGet(kStateRenderOptions) & 0x200) ? frameIndex : frameNumber);
        o->file = numbered;
    }
    int32_t r = renderFrameToOutput(o, subject);
    // The base name goes back before the error check, so a failed frame cannot leave the record
    // holding the released atom.
    o->file = saved;
    if (numbered) atomRelease(numbered);
    if (r < 0) return r;
    if (acc) {
        if (o->lastPass) {
            r = accbufReset(acc, o->width, o->height);
        } else {
            ++acc->passes;
        }
    }
    return r;
}

int32_t renderAnimation(RenderOutputOptions* o) {
    float step = float(o->frameStep16 ? o->frameStep16 : 1);
    const float first = float(o->firstFrame);
    float last = float(o->lastFrame);
    const uint16_t fieldFlags = svGet(kStateFieldRenderFlags);
    // Each field takes half a step, and the end moves out by that half: for frames 1 to 10 at step
    // 1, the second field of frame 10 falls at 10.5.
    if (fieldFlags & 0x3) {
        step = step / 2;
        o->fields = 1;
        last = last + step;
    }
    float passes = 1.0f, between = 0.0f;
    const uint16_t blur = svGet(kStateMotionBlurFlags);
    if (blur & (kBlurBits | kDepthOfField)) {
        int32_t n = svGet(kStateMotionBlurFrames);
        if (n == 0) n = 1;
        if (n > kMaxBlurPasses) n = kMaxBlurPasses;
        passes = float(n);
        float length = 0.0f;
        if (blur & kBlurBits) {
            const char* text = atomGetString(svGet(kStateMotionBlurLength));
            // A missing, unreadable or negative length counts as 1.
            if (!text || std::sscanf(text, "%f", &length) != 1 || length < 0) length = 1.0f;
        }
        // Time between passes: length 1, four passes and step 2 give 0.5 frames. With depth of
        // field alone the length stays 0, so all passes show the same instant.
        between = length / passes * step;
    }
    // Expected number of passes: frames 1 to 10 at step 2 with four passes give 10 * 4 / 2 = 20.
    // The loop itself runs on time and does not use it.
    o->renderCount = int32_t((last - first + 1) * passes / step);
    o->rendersDone = o->framesDone = 0;
    o->passCount = uint16_t(passes);
    o->secondField = 0;

    HWND main = appGetMainWindow();
    char title[201] = "";
    if (main) GetWindowText(main, title, sizeof title);
    const uint16_t playMode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, 2);
    int16_t crop[4] = {};
    if (o->cropRect) std::memcpy(crop, o->cropRect, sizeof crop);
    void* scene = *sceneLiveHolder();

    float t = first;
    int32_t p = 0, k = 0;
    // The abort check comes before each pass, so a stop can fall between two passes of one frame.
    while (t <= last && !appCheckAbort(0)) {
        const int32_t f = int32_t(t);
        if (main) {
            char format[64], caption[80];
            (void)resLoadString(kStrFrameCaption, format, sizeof format);
            std::snprintf(caption, sizeof caption, format[0] ? format : "Frame: %d", f);
            SetWindowText(main, caption);
        }
        o->showAverage = (p == 0 && !o->secondField) ? 1 : 0;
        // p counts from zero, so with four passes p = 3 is the last; renderFrameToFile then writes
        // the sum and resets the buffer.
        o->lastPass = float(p) >= passes - 1 ? 1 : 0;
        o->pass = uint16_t(p + 1);
        cursorBeginWait();
        statusShowMessageFloats(kStrDrawingFrame, float(f), 0.0f);
        (void)svSet(kStateCurrentFrame, uint16_t(f));
        if (scene) {
            (void)animRestoreBaseTree(scene);
            (void)animEvaluate(scene, t + float(p) * between);
        }
        const int32_t r = renderFrameToFile(o, scene, k, f);
        cursorEndWait();
        // Restored after each pass, and before the error check, so the caller's rectangle survives
        // a failure too.
        if (o->cropRect) std::memcpy(o->cropRect, crop, sizeof crop);
        if (r < 0) break;
        ++p;
        ++o->rendersDone;
        if (float(p) >= passes) {
            p = 0;
            t += step;
            if (o->fields) o->secondField ^= 1;
            // Both fields of a frame share one index k, which moves on only once the second is
            // done; without fields secondField stays 0 and every time step counts.
            if (o->secondField == 0) {
                ++k;
                ++o->framesDone;
            }
        }
    }

    if (main) {
        SetWindowText(main, title);
        if (IsIconic(main)) MessageBeep(0);
    }
    // The loop left the scene posed at the last evaluated time, so the views are redrawn to match.
    for (View* v = viewFirst(); v; v = v->next) viewRedrawScene(v);
    statusShowMessage(0);
    (void)svSet(kStatePlayMode, playMode);
    animUpdateKeyIndicator();
    return 0;
}
