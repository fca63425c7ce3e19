// Render commands into views (see rendercmd.h): the view is made active
// first, then asked to render an area, which its driver turns into a
// region render.
#include "core/renderfront/rendercmd.h"

#include "core/model/selection.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kStateRenderCommand = 437;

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
        statusShowMessage(5075);
        return;
    }
    (void)viewActivate(view);
    viewRefreshD3D(view);
    viewsRenderAreaScene(view, objectFlag);
}

}  // namespace

void renderStateCommand(uint16_t index, uint16_t value, uint16_t) {
    if (index != kStateRenderCommand) return;
    for (uint16_t i = 0; i < 4; ++i) {
        if (value == kViewBits[i].object) renderIntoView(uint16_t(i + 1), 1);
        if (value == kViewBits[i].scene) renderIntoView(uint16_t(i + 1), 0);
    }
}

void renderRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateRenderCommand, kStateRenderCommand, renderStateCommand);
}
