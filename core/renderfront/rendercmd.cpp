// Render commands into views (see rendercmd.h): the view is made active
// first, then asked to render an area, which its driver turns into a
// region render. The display driver choice of each view (states 467-470)
// redraws the view, which puts the driver's own picture back over a render.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/rendercmd.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <type_traits>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/ext/plug.h"
#include "core/model/selection.h"
#include "core/renderfront/avipreview.h"
#include "core/renderfront/aviplayer.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderarea.h"
#include "core/renderfront/regiontool.h"
#include "core/renderfront/texconv.h"
#include "core/scene/nodes/scene.h"
#include "core/view/sceneview.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/view.h"

namespace {

// The only driver values driverChoice acts on, and the values driverKind stores back in the state.
constexpr uint16_t kDriverWire = 1, kDriverThreeDR = 2, kDriverD3D = 16;

// The command bits of one view. renderStateCommand compares the whole command value with each of
// them, so a combination such as 0x3 matches none and renders nothing.
struct ViewRenderBits {
    uint16_t object, scene, file;
};
// Views 1-4.
constexpr ViewRenderBits kViewBits[4] = {
    {0x1, 0x2, 0x4}, {0x8, 0x10, 0x20}, {0x40, 0x80, 0x100}, {0x200, 0x400, 0x800}};

// Inclusive limits for the width and height states: 1 is stored as 2, and 10000 as 8192.
constexpr int32_t kMinRenderSide = 2, kMaxRenderSide = 8192;
// Bits of kStateRenderOptions. The background and environment bits have to agree with whether a
// file name is set, which the setters below keep up from both sides.
constexpr uint16_t kOptBackground = 0x1, kOptEnvironment = 0x4, kOptEnvIs2d = 0x8,
                   kOptAntiAlias = 0x10, kOptBilinear = 0x400;

struct PresetSize {
    int32_t width, height;
};
// Indexed directly by kStateRenderResPresets, so the order is part of what the state value means.
// Entry 9, 640x480, is also the fallback of presetSize.
constexpr PresetSize kPresets[14] = {{720, 480}, {720, 486}, {720, 576}, {768, 576}, {320, 200},
                                     {320, 240}, {352, 240}, {352, 288}, {384, 288}, {640, 480},
                                     {704, 480}, {704, 576}, {736, 398}, {256, 192}};

// Copies the anti-alias setting into the live scene. With the option bit off the scene gets 1
// while kStateRenderAA keeps its number, so switching the option on again brings the chosen level
// back. It must run after either state is stored, because it reads both from there.
void setSceneAntiAlias() {
    auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
    if (!s) return;
    s->renderAA = int16_t((svGet(kStateRenderOptions) & kOptAntiAlias) ? svGet(kStateRenderAA) : 1);
}

void renderToFileFromView(uint16_t id) {
    View* view = viewFindById(id);
    if (!view) return;
    // Only view 1 is made active for a file render; for the others the active view stays as it is.
    if (id == 1) (void)viewActivate(view);
    renderToFileCommand(view, nullptr);
}

void renderIntoView(uint16_t id, int32_t objectFlag) {
    View* view = viewFindById(id);
    if (!view) return;
    // Rendering the current object with none would draw nothing: the help
    // bar says why (5075 "No object is selected.").
    if (objectFlag && !selGetCurrobj()) {
        statusShowMessage(kStrNoObjectSelected);
        return;
    }
    (void)viewActivate(view);
    // The view is refreshed after it becomes active and before the area is rendered.
    viewRefreshD3D(view);
    viewsRenderAreaScene(view, objectFlag);
}

// The driver kind a view really has, by its driver's name.
uint16_t driverKind(const View* view, uint16_t asked) {
    const char* name = view && view->driver ? view->driver->name : nullptr;
    // A view without a driver, or a driver with another name, gives back the asked value, so the
    // state still takes what was requested.
    if (!name) return asked;
    if (std::strcmp(name, "Wire") == 0) return kDriverWire;
    if (std::strcmp(name, "ThreeDR") == 0) return kDriverThreeDR;
    if (std::strcmp(name, "D3D") == 0) return kDriverD3D;
    return asked;
}

// "Wireframe Display" and the other driver choices of view 467 + n - 1:
// the view switches driver and redraws, which also ends the showing of a
// render. The state keeps the driver the view really has.
void driverChoice(uint16_t index, uint16_t value) {
    // The first of the four states belongs to view 1: state 469 gives 469 - 467 + 1 = view 3.
    View* view = viewFindById(static_cast<uint16_t>(index - kStateSolidRender1 + 1));
    // Another value leaves the driver alone, yet the state is still written below: 5 asked of a
    // D3D view stores 16.
    if (view && (value == kDriverWire || value == kDriverThreeDR || value == kDriverD3D)) {
        // The wire driver has its own switching call. Results are ignored because driverKind reads
        // afterwards which driver the view ended up with.
        if (value == kDriverWire)
            (void)viewUseWireDriver(view);
        else
            (void)viewSetDriver(view, value);
        viewRedrawScene(view);
    }
    (void)svSet(static_cast<int16_t>(index), driverKind(view, value));
}

// Hands set the live scene's field that a plain render setting mirrors (the
// scene's draw slot copies the other way); false when there is no scene or
// the setting has no such field.
template <class F>
bool withSceneField(uint16_t index, F set) {
    // The fields differ in type, so each is passed to a generic callback instead of being
    // returned. The offset from the first state of a group picks the array element: state 410 is
    // 408 + 2 and reaches bgColor[2].
    auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
    if (!s) return false;
    if (index >= kStateBackgroundRed && index < kStateBackgroundRed + 4)
        set(s->bgColor[index - kStateBackgroundRed]);
    else if (index >= kStateFogRed && index < kStateFogNear)
        set(s->fogColor[index - kStateFogRed]);
    else if (index == kStateFogNear)
        set(s->fogNear);
    else if (index == kStateFogFar)
        set(s->fogFar);
    else if (index == kStateFogMax)
        set(s->fogMax);
    else if (index >= kStateGlobalEnvRed && index <= kStateGlobalEnvBlue)
        set(s->envColor[index - kStateGlobalEnvRed]);
    else if (index == kStateRaytraceThreshold)
        set(s->rayThreshold);
    else
        return false;
    return true;
}

}  // namespace

namespace {

// A file setting (background 412, environment 419) switched off keeps its
// name in the "old" state, from which the option bit brings it back.
void fileSetting(uint16_t index, uint16_t value, uint16_t old, int16_t keep) {
    (void)svSet(static_cast<int16_t>(index), value);
    // Switching off moves the old name into the keep state instead of releasing it, so that
    // renderOptionsSet can still use the atom later.
    if (value == 0 && old != 0) {
        const uint16_t kept = svGet(keep);
        if (kept && kept != old) atomRelease(kept);
        (void)svSet(keep, old);
    } else if (old && old != value) {
        // A different name has replaced the old one, which is released here. Setting the same name
        // again releases nothing.
        atomRelease(old);
    }
}

// Stores with svSet and not stateSet: going through the registered handler would run
// renderOptionsSet, which sets the file name and would lead back here.
void setOptionBit(uint16_t bit, bool on) {
    const uint16_t o = svGet(kStateRenderOptions);
    (void)svSet(kStateRenderOptions, uint16_t(on ? (o | bit) : (o & ~bit)));
}

void backgroundFileSet(uint16_t value, uint16_t old) {
    fileSetting(kStateBackgroundFilename, value, old, kStateOldBackgroundName);
    // A new file makes the shown backgrounds stale, so they are switched off through stateSet,
    // whose handler frees the driver's image and redraws. Views go one at a time, so each call
    // changes a single bit: a value of 5 goes to 4 and then to 0, redrawing view 1 and then view
    // 3.
    if (value != old)
        for (uint16_t bit = 1; bit <= 8; bit = uint16_t(bit << 1))
            if (svGet(kStateShowBack) & bit)
                stateSet(uint16_t(kStateShowBack), uint16_t(svGet(kStateShowBack) & ~bit));
    // The option bit follows the name, so choosing a file also switches the background on, and
    // clearing it switches it off.
    setOptionBit(kOptBackground, value != 0);
}

void environmentFileSet(uint16_t value, uint16_t old) {
    fileSetting(kStateGlobalEnvName, value, old, kStateOldEnvName);
    setOptionBit(kOptEnvironment, value != 0);
    if (value) {
        // The 2D bit comes from the extension alone, in either letter case; a name without one
        // clears the bit. When the name is cleared the bit keeps its last value.
        const char* ext = fsFindExtension(atomGetString(value));
        setOptionBit(kOptEnvIs2d, ext && strcasecmp(ext, "e2d") == 0);
    }
}

void renderOptionsSet(uint16_t value, uint16_t old) {
    (void)svSet(kStateRenderOptions, value);
    // The options must already be stored, since this reads the anti-alias bit from the state and
    // not from value.
    setSceneAntiAlias();
    // Only bits that differ from the old options do any work below, so changing one option does
    // not set the file names again.
    const uint16_t changed = uint16_t(value ^ old);
    if (changed & kOptBackground) {
        const uint16_t kept = svGet(kStateOldBackgroundName);
        // Switching on sets the kept name with a reference of its own, because the keep state goes
        // on holding the atom. Switching off sets 0, and so does switching on with no kept name.
        stateSet(uint16_t(kStateBackgroundFilename),
                 (value & kOptBackground) && kept ? atomAddRef(kept) : 0);
    }
    // The same exchange for the environment file, whose handler also works out the 2D bit again
    // from the restored name.
    if (changed & kOptEnvironment) {
        const uint16_t kept = svGet(kStateOldEnvName);
        stateSet(uint16_t(kStateGlobalEnvName),
                 (value & kOptEnvironment) && kept ? atomAddRef(kept) : 0);
    }
    if (changed & kOptBilinear) {
        // The D3D drivers of views 1-4 are refreshed first, so that the redraw of the whole view
        // list afterwards shows the new filtering.
        for (uint16_t id = 1; id <= 4; ++id) {
            View* v = viewFindById(id);
            if (v && v->driver && std::strcmp(v->driver->name, "D3D") == 0)
                (void)d3dViewRefresh(v->driver);
        }
        for (View* v = viewFirst(); v; v = v->next) viewRedrawScene(v);
    }
}

}  // namespace

void renderSettingsStateSet(uint16_t index, uint16_t value, uint16_t old) {
    // These three states have setters that store the value themselves along with the states tied
    // to it; the remaining settings are simply stored.
    if (index == kStateBackgroundFilename)
        backgroundFileSet(value, old);
    else if (index == kStateGlobalEnvName)
        environmentFileSet(value, old);
    else if (index == kStateRenderOptions)
        renderOptionsSet(value, old);
    else
        (void)svSet(static_cast<int16_t>(index), value);
    // Setting the same value again makes no automatic key.
    if (value != old) {
        if (void* scene = *sceneLiveHolder()) (void)animAutoKey(scene, 0);
    }
    if (index == kStateBackgroundFilename || index == kStateGlobalEnvName ||
        index == kStateRenderOptions)
        return;
    // The 16-bit state value is cast to the type of whichever field the index selects.
    const bool mirrored = withSceneField(index, [value](auto& field) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    });
    // The upper bound is enough: the background colours have the lowest indices that
    // withSceneField accepts, so a mirrored index below 412 is one of them.
    if (mirrored && index < kStateBackgroundRed + 4) viewsBackgroundChanged();
}

namespace {
// Gives the command the signature of a deferred call. It goes through renderStateCommand again, so
// if filters are still running by then it is simply posted once more.
void renderCommandLater(int32_t value) {
    renderStateCommand(kStateRenderCommand, uint16_t(value), 0);
}
}  // namespace

// One handler for several groups of states. The driver choices, sizes, anti-aliasing and plain
// settings are dealt with first and return, so that what remains is a command, which is carried
// out and never stored.
void renderStateCommand(uint16_t index, uint16_t value, uint16_t) {
    if (index >= kStateSolidRender1 && index <= kStateSolidRender4) {
        driverChoice(index, value);
        return;
    }
    if (index == kStateRenderWidth || index == kStateRenderHeight) {
        const int32_t v = value < kMinRenderSide ? kMinRenderSide
                          : value > kMaxRenderSide ? kMaxRenderSide
                                                   : value;
        (void)svSet(static_cast<int16_t>(index), uint16_t(v));
        return;
    }
    if (index == kStateRenderAA) {
        (void)svSet(kStateRenderAA, value);
        // Runs after the store, because the scene's value is computed from the state.
        setSceneAntiAlias();
        return;
    }
    if (index != kStateRenderCommand) {
        (void)svSet(static_cast<int16_t>(index), value);
        return;
    }
    if (value == 0x1000) {
        renderRegionToggle();
        return;
    }
    // 0x2000 previews view 1 and makes it active first; 0x4000 takes the view that is active
    // already.
    if (value == 0x2000 || value == 0x4000) {
        View* view = value == 0x2000 ? viewFindById(1) : viewActive();
        if (!view) return;
        if (value == 0x2000) (void)viewActivate(view);
        (void)aviPreviewCommand(view);
        return;
    }
    // A render asked for from inside a filtered render (its abort check
    // dispatches messages) waits until that one is done.
    if (plugPostFiltersRunning()) {
        (void)appPostDeferredCall(renderCommandLater, value);
        return;
    }
    // The twelve table values are all different, so at most one call is made: 0x40 is the object
    // bit of entry 2 and renders the current object into view 3.
    for (uint16_t i = 0; i < 4; ++i) {
        if (value == kViewBits[i].object) renderIntoView(uint16_t(i + 1), 1);
        if (value == kViewBits[i].scene) renderIntoView(uint16_t(i + 1), 0);
        if (value == kViewBits[i].file) renderToFileFromView(uint16_t(i + 1));
    }
}

int32_t viewDisplayStateSet(uint16_t index, uint16_t value, uint16_t old) {
    (void)svSet(static_cast<int16_t>(index), value);
    View* view = nullptr;
    // Applies a one-bit-per-view setting to the drivers whose bit changed: from 4 to 5 only view 1
    // is touched. It also leaves the view it looked up in the outer variable, which the redraw at
    // the end uses.
    auto perViewBit = [&](auto apply) {
        const uint16_t changed = uint16_t(value ^ old);
        for (uint16_t id = 1; id <= 4; ++id) {
            const uint16_t bit = uint16_t(1u << (id - 1));
            if (!(changed & bit)) continue;
            view = viewFindById(id);
            if (view && view->driver) apply(view->driver, (value & bit) != 0);
        }
    };
    if (index == kStateShowBack) {
        perViewBit([](DriverInstance* d, bool on) {
            if (on) {
                // Loading the image can take a while, so the wait cursor covers it. Both
                // background slots are optional and are tested before the call.
                cursorBeginWait();
                if (d->slots.loadBackground)
                    (void)d->slots.loadBackground(d, svGet(kStateBackgroundFilename));
                cursorEndWait();
            } else if (d->slots.freeBackground) {
                (void)d->slots.freeBackground(d);
            }
        });
    } else if (index == kStateSolidGrid) {
        perViewBit([](DriverInstance* d, bool on) { d->solidGrid = on; });
    } else if (index == kStateSolidTexture) {
        perViewBit([](DriverInstance* d, bool on) { d->textured = on; });
    } else if (index >= kStateSolidGouraud1 && index < kStateSolidGouraud1 + 4) {
        const uint16_t id = uint16_t(index - kStateSolidGouraud1 + 1);
        view = viewFindById(id);
        // Only the value 4 means smooth; others turn it off. The call after this counts views from
        // 0, hence id - 1, and is made even when the view does not exist.
        if (view && view->driver) view->driver->smoothShading = value == 4;
        (void)d3dSetShadeMode(id - 1, value == 4);
    } else if (index >= kStateTextureRes1 && index < kStateTextureRes1 + 4) {
        view = viewFindById(uint16_t(index - kStateTextureRes1 + 1));
        if (view && view->driver) view->driver->textureResolution = value;
    }
    // Still null when no bit changed or the view was not found, and then nothing is redrawn.
    if (view) viewRedrawSceneDisplay(view);
    return 1;
}

namespace {

PresetSize presetSize(uint16_t preset) {
    return preset < 14 ? kPresets[preset] : kPresets[9];
}

// Closes the output before freeing the record it belongs to. Each way out of renderToFileCommand
// after renderOutputOpen, its failure included, goes through here.
void endOutput(RenderOutputOptions* o) {
    (void)renderOutputClose(o);
    renderOptionsFree(o);
}

}  // namespace

// Works in stages: fill in unset states, run the dialog on them, turn the states into an options
// record, open the output, adjust the pixel depth to the file type, then render. Nothing is
// allocated for the output until the dialog has been accepted and a file is named.
void renderToFileCommand(View* view, int16_t* cropRect) {
    if (!view || !view->driver) return;
    // Zero means never set. The first use starts with a single frame, and the range fields take
    // the play range as a suggestion.
    if (svGet(kStateRenderFrame) == 0) {
        (void)svSet(kStateRenderFrame, 1);
        (void)svSet(kStateRenderFrameFirst, svGet(kStatePlayStart));
        (void)svSet(kStateRenderFrameLast, svGet(kStatePlayEnd));
    }
    // The value 1 falls to the default cases further down: the view's own size, every frame, and
    // 32 bits per pixel.
    for (int16_t i : {kStateRenderResolution, kStateRenderFrameRate, kStateRenderDepth})
        if (svGet(i) == 0) (void)svSet(i, 1);
    if (svGet(kStateRenderWidth) == 0) {
        (void)svSet(kStateRenderWidth, 320);
        (void)svSet(kStateRenderHeight, 200);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d", view->driver->width, view->driver->height);
    // The state holds the text as an atom, so the previous one is released before its replacement
    // is stored.
    atomRelease(svGet(kStateRenderViewSize));
    (void)svSet(kStateRenderViewSize, atomIntern(text));
    void* scene = *sceneLiveHolder();
    // Starts reversed, so a range that was never filled in can be recognised: without a scene,
    // 100000 to 0 becomes 0 to 0 and the text reads "0-0".
    float range[2] = {100000.0f, 0.0f};
    if (scene) animTreeGetTimeRange(scene, range);
    if (range[1] < range[0]) range[0] = range[1];
    std::snprintf(text, sizeof text, "%d-%d", int32_t(range[0]), int32_t(range[1]));
    atomRelease(svGet(kStateRenderKeyRange));
    (void)svSet(kStateRenderKeyRange, atomIntern(text));

    if (!optDlgRun(1126)) return;
    if (svGet(kStateRenderFilename) == 0) {
        (void)msgBoxInfo(kStrError, kStrNoOutputFile);
        return;
    }
    RenderOutputOptions* o = renderOptionsCreate();
    if (!o) {
        (void)errReport(-2);
        return;
    }
    o->file = svGet(kStateRenderFilename);
    o->view = view;
    // Choice 2 is the typed size, 16 a fixed 256x192, 32 an entry of the preset table; anything
    // else takes the size of the view's driver.
    switch (svGet(kStateRenderResolution)) {
        case 2:
            o->width = svGet(kStateRenderWidth), o->height = svGet(kStateRenderHeight);
            break;
        case 16:
            o->width = 256, o->height = 192;
            break;
        case 32: {
            const PresetSize p = presetSize(svGet(kStateRenderResPresets));
            o->width = p.width, o->height = p.height;
            break;
        }
        default:
            o->width = view->driver->width, o->height = view->driver->height;
    }
    switch (svGet(kStateRenderDepth)) {
        case 2: o->pixelDepth = 24; break;
        case 4: o->pixelDepth = 15; break;
        case 8: o->pixelDepth = 8; break;
        case 16: o->pixelDepth = 4; break;
        default: o->pixelDepth = 32;
    }
    const uint16_t frames = svGet(kStateRenderFrame);
    // Frame states are unsigned 16-bit, so the cast restores negative frames: 65535 is read as -1.
    const int32_t current = int16_t(svGet(kStateCurrentFrame));
    uint16_t blur = svGet(kStateMotionBlurFlags);
    // 2 renders the whole key range and 4 the typed range. The motion blur flags are looked at
    // only for a single frame.
    if (frames == 2) {
        o->frameRange = 1, o->firstFrame = int32_t(range[0]), o->lastFrame = int32_t(range[1]);
    } else if (frames == 4) {
        o->frameRange = 1;
        o->firstFrame = int16_t(svGet(kStateRenderFrameFirst));
        o->lastFrame = int16_t(svGet(kStateRenderFrameLast));
    } else if (blur & 0x10) {
        o->firstFrame = o->lastFrame = current;
    } else if (blur & 0x6) {
        // These flags need the current frame to lie before the end of the key range. With keys
        // from 0 to 30, frame 29 keeps them; at frame 30 they are cleared in the state and a plain
        // frame is rendered.
        if (float(current) < range[1])
            o->firstFrame = o->lastFrame = current;
        else
            (void)svSet(kStateMotionBlurFlags, uint16_t(blur & ~0x6));
    }
    // Read again because the branch above may have cleared flags. 0x16 covers both flag groups, so
    // a single blurred frame also goes through renderAnimation.
    blur = svGet(kStateMotionBlurFlags);
    const bool loop = frames == 2 || frames == 4 || (blur & 0x16);
    const uint16_t base = svGet(kStateBaseFrameRate);
    o->framesPerSecond = base == 1 ? 25 : base == 4 ? 24 : 30;
    // Choices 2, 4, 8 and 16 render every 2nd, 3rd, 5th and 10th frame; anything else renders
    // every frame.
    switch (svGet(kStateRenderFrameRate)) {
        case 2: o->frameStep16 = 2; break;
        case 4: o->frameStep16 = 3; break;
        case 8: o->frameStep16 = 5; break;
        case 16: o->frameStep16 = 10; break;
        default: o->frameStep16 = 1;
    }
    o->frameStep = o->frameStep16;
    o->antiAlias = (svGet(kStateRenderOptions) & kOptAntiAlias) ? svGet(kStateRenderAA) : 1;
    const char* aspect = atomGetString(svGet(kStateRenderPixelAspect));
    // A missing or unreadable aspect is replaced by 1.0 in the state too, so the setting shows
    // what was used. Only the leading number counts: "1.2x" reads as 1.2.
    if (!aspect || std::sscanf(aspect, "%f", &o->pixelAspect) != 1) {
        atomRelease(svGet(kStateRenderPixelAspect));
        (void)svSet(kStateRenderPixelAspect, atomIntern("1.0"));
        o->pixelAspect = 1.0f;
    }
    o->cropRect = cropRect;

    const int32_t r = renderOutputOpen(o);
    if (r < 0) {
        // Codes -8 and -10 end the command without a message box.
        if (r != -8 && r != -10) (void)msgBoxInfo(kStrError, errMessageId(r));
        endOutput(o);
        return;
    }
    // TIM output is limited here to 15 bits, so 24 and 32 are lowered if the user agrees; refusing
    // closes the output and renders nothing.
    if (o->outputType == kOutTim && o->pixelDepth >= 16) {
        if (!msgBoxYesNo(kStrInvalidPixelDepth, kStrDepthAbove15)) return endOutput(o);
        // Targa goes the other way: 4, 8 and 15 bits are raised to 24 after the same question.
        o->pixelDepth = 15;
    } else if (o->outputType == kOutTarga && o->pixelDepth < 24) {
        if (!msgBoxYesNo(kStrInvalidPixelDepth, kStrDepthBelow24)) return endOutput(o);
        o->pixelDepth = 24;
    }
    // The rectangle is a portion of the view, so the view's size replaces the one chosen in the
    // settings.
    if (cropRect) o->width = view->driver->width, o->height = view->driver->height;

    // Play mode is 2 only while rendering. The render results are ignored, so the old mode and the
    // busy state are put back after a failed render as well.
    const uint16_t playMode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, 2);
    appSetBusy(1);
    if (loop)
        (void)renderAnimation(o);
    else
        (void)renderFrameToFile(o, scene, 0, 0);
    (void)svSet(kStatePlayMode, playMode);
    appSetBusy(0);
    endOutput(o);
}

// The two numbers given for each handler are the first and last state of an inclusive range.
// Without these calls a stateSet of these states would not reach the setters above, on which the
// file names and option bits rely to stay in step.
void renderRegisterStateHandlers() {
    aviPreviewRegisterStateHandlers();
    aviViewRegisterStateHandlers();
    (void)stateRegisterHandler(kStateTexConvert, kStateTexConvert,
                               [](uint16_t, uint16_t v, uint16_t) { texConvertCommand(v); });
    (void)stateRegisterHandler(kStateRenderCommand, kStateRenderCommand, renderStateCommand);
    (void)stateRegisterHandler(kStateSolidRender1, kStateSolidRender4, renderStateCommand);
    (void)stateRegisterHandler(kStateRenderResolution, kStateRenderFrameRate, renderStateCommand);
    (void)stateRegisterHandler(kStateRenderFrame, kStateRenderFrameLast, renderStateCommand);
    (void)stateRegisterHandler(kStateBackgroundFilename, kStateBackgroundFilename,
                               renderSettingsStateSet);
    (void)stateRegisterHandler(kStateGlobalEnvName, kStateGlobalEnvName, renderSettingsStateSet);
    (void)stateRegisterHandler(kStateRenderOptions, kStateRenderOptions, renderSettingsStateSet);
    // Drops the result of viewDisplayStateSet to fit the handler signature, which returns nothing.
    auto display = [](uint16_t i, uint16_t v, uint16_t o) { (void)viewDisplayStateSet(i, v, o); };
    (void)stateRegisterHandler(kStateShowBack, kStateShowBack, display);
    (void)stateRegisterHandler(kStateSolidGouraud1, kStateSolidGouraud1 + 3, display);
    (void)stateRegisterHandler(kStateSolidGrid, kStateSolidGrid, display);
    (void)stateRegisterHandler(kStateSolidTexture, kStateSolidTexture, display);
    (void)stateRegisterHandler(kStateTextureRes1, kStateTextureRes1 + 3, display);
    (void)stateRegisterHandler(kStateBackgroundRed, kStateBackgroundRed + 3,
                               renderSettingsStateSet);
    (void)stateRegisterHandler(kStateFogRed, kStateFogMax, renderSettingsStateSet);
    (void)stateRegisterHandler(kStateGlobalEnvRed, kStateGlobalEnvBlue, renderSettingsStateSet);
    (void)stateRegisterHandler(kStateRaytraceThreshold, kStateRaytraceThreshold,
                               renderSettingsStateSet);
}
