// Render commands into views (see rendercmd.h): the view is made active
// first, then asked to render an area, which its driver turns into a
// region render. The display driver choice of each view (states 467-470)
// redraws the view, which puts the driver's own picture back over a render.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/rendercmd.h"

#include <cstring>
#include <type_traits>

#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kDriverWire = 1, kDriverThreeDR = 2, kDriverD3D = 16;

struct ViewRenderBits {
    uint16_t object, scene;
};
// Views 1-4.
constexpr ViewRenderBits kViewBits[4] = {{0x1, 0x2}, {0x8, 0x10}, {0x40, 0x80}, {0x200, 0x400}};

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
    viewRefreshD3D(view);
    viewsRenderAreaScene(view, objectFlag);
}

// The driver kind a view really has, by its driver's name.
uint16_t driverKind(const View* view, uint16_t asked) {
    const char* name = view && view->driver ? view->driver->name : nullptr;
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
    View* view = viewFindById(static_cast<uint16_t>(index - kStateSolidRender1 + 1));
    if (view && (value == kDriverWire || value == kDriverThreeDR || value == kDriverD3D)) {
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

void renderSettingsStateSet(uint16_t index, uint16_t value, uint16_t) {
    (void)svSet(static_cast<int16_t>(index), value);
    const bool mirrored = withSceneField(index, [value](auto& field) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    });
    if (mirrored && index < kStateBackgroundRed + 4) viewsBackgroundChanged();
}

void renderStateCommand(uint16_t index, uint16_t value, uint16_t) {
    if (index >= kStateSolidRender1 && index <= kStateSolidRender4) {
        driverChoice(index, value);
        return;
    }
    if (index != kStateRenderCommand) return;
    for (uint16_t i = 0; i < 4; ++i) {
        if (value == kViewBits[i].object) renderIntoView(uint16_t(i + 1), 1);
        if (value == kViewBits[i].scene) renderIntoView(uint16_t(i + 1), 0);
    }
}

void renderRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateRenderCommand, kStateRenderCommand, renderStateCommand);
    (void)stateRegisterHandler(kStateSolidRender1, kStateSolidRender4, renderStateCommand);
    (void)stateRegisterHandler(kStateBackgroundRed, kStateBackgroundRed + 3,
                               renderSettingsStateSet);
    (void)stateRegisterHandler(kStateFogRed, kStateFogMax, renderSettingsStateSet);
    (void)stateRegisterHandler(kStateGlobalEnvRed, kStateGlobalEnvBlue, renderSettingsStateSet);
    (void)stateRegisterHandler(kStateRaytraceThreshold, kStateRaytraceThreshold,
                               renderSettingsStateSet);
}
