// The world mode switch and the tool guide's bit test; see cmds.h.
#include "core/base/stateids.h"
#include "core/ui/cmds.h"

#include "core/VRML/VRMLINLN.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/anim/anim.h"
#include "core/model/selection.h"
#include "core/view/view.h"
#include "core/scene/nodes/nodemove.h"
#include "core/ui/cursor.h"
#include "core/ui/mainwin.h"
#include "core/ui/panels.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"

namespace {
// State 35 (Strips) as it was before browsing hid the modelling strips.
int32_t gSavedStrips = 0;

void restoreStrips() {
    if (gSavedStrips)
        (void)svSet(kStateStrips, static_cast<uint16_t>(gSavedStrips & ~0xFF00));
    else
        (void)svSet(kStateStrips, static_cast<uint16_t>((svGet(kStateStrips) & 0x80) | 0x7F));
}
}  // namespace

int32_t cmdIsSingleBit(uint16_t v) {
    if (v == 0xFFFF) return 1;
    return v != 0 && v <= 16384 && (v & (v - 1)) == 0 ? 1 : 0;
}

void cmdWorldMode(uint16_t oldMode, uint16_t newMode, int32_t apply) {
    if (!apply) {
        stateSet(kStateVisible, svGet(kStateSavedVisible));
        restoreStrips();
        return;
    }
    if (newMode == 2) {
        gSavedStrips = svGet(kStateStrips);
        // The views are laid out again only on a real switch: the start-up
        // setting of building mode keeps the layout the windows made.
        if (oldMode && oldMode != newMode)
            viewsLayoutDefault((svGet(kStateSettings) & 0x2000) ? 1 : 0);
        appEnterBrowseLayout(0);
        if (oldMode == 1) {
            const uint16_t cls = nodeGetClassId(selGetCurrobj());
            if (cls == kClassLight || cls == kClassCamera) selSetCurrobj(nullptr, 0, 128);
            viewsMarkAll(0);
            (void)svSet(kStateStrips, static_cast<uint16_t>((svGet(kStateStrips) & 0x80) | 0xC00));
            (void)svSet(kStateSavedVisible, svGet(kStateVisible));
            stateSet(kStateVisible, 0);
            (void)animRuxEditorReset();
            dockTidyPanels();
            if (svGet(kStateNavTools) == kNavToolObject)
                stateSet(kStateNavTools, svGet(kStateLastWorldTool));
        }
        return;
    }
    if (newMode == 1) {
        if (oldMode && oldMode != newMode) viewsLayoutDefault(0);
        appLeaveBrowseLayout();
        if (oldMode != 1) {
            viewsMarkAll(1);
            stateSet(kStateVisible, svGet(kStateSavedVisible));
            if (void* cur = selGetCurrobj()) static_cast<NodeHeader*>(cur)->flags |= 0x1000000;
            restoreStrips();
            cursorSetNamed(0);
            statusSetHelp(0);
        }
    }
}

namespace {
struct AnchorFound {
    uint16_t url, description;
};

// A polyhedron with a hyperlink anchor gives its URL and description and
// ends the walk (-1); every other node goes on (0).
int32_t cmdFindAnchorStep(void* node, void* argument) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* a = static_cast<UrlAnchor*>(VRMLObjectFirstAnchor(node));
    if (!a) return 0;
    auto* found = static_cast<AnchorFound*>(argument);
    found->url = atomIntern(a->url);
    found->description = a->urlDescription[0] ? atomIntern(a->urlDescription) : 0;
    return -1;
}
}  // namespace

int32_t cmdFindAnchorTree(void* obj, uint16_t* url, uint16_t* description) {
    AnchorFound found = {0, 0};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = cmdFindAnchorStep;
    req.argument = &found;
    req.mode = 3;
    const int32_t rc = obj ? treeWalk(obj, &req) : 0;
    *url = found.url;
    *description = found.description;
    return rc == -1 ? 1 : 0;
}
