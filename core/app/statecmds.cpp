// The state setter's own rules that reach the scene and the world browser:
// group commands (76), the material rectangles (429), the UV projection
// (454, 455), the URL dialog and commands (489, 491), the inline anchor (494),
// the neighbourhood (532, 533) and the attribute commands (551). They sit here, beside start-up,
// so that the setter itself links with the object system alone; start-up
// registers them before the first stateSet.
#include "core/app/appmain.h"

#include "core/VRML/VRMLHIST.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/model/erase.h"
#include "core/model/glue.h"
#include "core/standins/objecttools.h"
#include "core/sim/skelhier.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/objcmd.h"
#include "core/model/deform/deformtool.h"
#include "core/model/dims.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/booltool.h"
#include "core/model/matrecttool.h"
#include "core/model/pedit/peditnum.h"
#include "core/model/pedit/peditops.h"
#include "core/model/selection.h"
#include "core/model/uvproj.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/nodemove.h"
#include "core/sim/ikpanel.h"
#include "core/sim/magnet.h"
#include "core/sim/physpanel.h"
#include "core/ui/appstate.h"
#include "core/ui/cmds.h"
#include "core/ui/filecmd.h"
#include "core/ui/stateset.h"

namespace {

// Supplies handlers that the state setter runs for certain state indices, and the function that
// registers them. A handler receives the index, the new value and, where it needs it, the old one;
// many values are sets of command bits rather than settings. Handlers share data through the state
// variables: 508 and 552 hold the atoms of the URL and its description, which attributeCommand
// fills in before the dialog and urlCommand puts on the current object. A handler calls stateSet
// when further handlers should run, and store when only the value should change.
uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}
// Runs no handler, so a handler can write its own index without being entered again.
void store(uint16_t i, uint16_t v) {
    (void)svSet(static_cast<int16_t>(i), v);
}

// The bits are tested in order and the first match wins: 0x48 removes the object from its group
// and does not split the hierarchy. Only the last branch stores 76 here.
void groupCommand(uint16_t, uint16_t v, uint16_t old) {
    if (v & 0x8) {
        selGroupRemoveCurrobj(1);
    } else if (v & 0x40) {
        ikSplitHierarchyCommand(1);
    } else if (v & 0x10) {
        if (void* obj = selGetCurrobj()) lodDissolve(obj);
    } else if (v == old) {
        // Choosing the active group command again switches it off and returns to the object tool.
        stateSet(kStateTool, kToolObject);
    } else {
        glueSelectTool(1);
        // Clears the top bit of state 8 and keeps the rest, so 0x8005 becomes 0x0005.
        store(8, static_cast<uint16_t>(get(8) & ~0x8000));
        store(76, v);
    }
}

void uvApply(uint16_t, uint16_t v, uint16_t) {
    // Only the value 1 applies the projection; any other leaves object, scene mark and tool alone.
    if (v != 1) return;
    uvprojApplyCurrobj();
    fileMarkSceneChanged(1);
    stateSet(kStateTool, kToolObject);
}

void uvMode(uint16_t, uint16_t, uint16_t) {
    uvprojSetMode();
}

void matRectCommand(uint16_t, uint16_t v, uint16_t) {
    mrecCommand(v);
}

void urlDialog(uint16_t, uint16_t, uint16_t) {
    // A zero result from the dialog applies nothing.
    if (optDlgRun(1143)) stateSet(kStateUrlCommands, kUrlApply);
}

// Bit 0x4 applies the stored URL to the current object, and an empty URL removes the link instead.
// Bit 0x1 goes to a page: with 0x4, as in 0x5, through the object's anchor; alone, to the URL in
// state 490. Neither jump starts while the program is busy.
void urlCommand(uint16_t, uint16_t v, uint16_t) {
    void* obj = selGetCurrobj();
    if (v & 0x4) {
        if (!obj) return;
        const char* url = atomGetString(get(508));
        if (url && *url) {
            // A zero atom means no description and becomes an empty text.
            const char* desc = get(552) ? atomGetString(get(552)) : "";
            (void)urlSetTree(obj, url, desc ? desc : "");
        } else {
            (void)urlRemoveTree(obj);
        }
        if ((v & 0x1) && !appIsBusy()) VRMLFollowAnchor(obj);
        return;
    }
    if ((v & 0x1) && get(490) && !appIsBusy()) VRMLOpenURL(atomGetString(get(490)));
}

void inlineAnchor(uint16_t, uint16_t v, uint16_t) {
    void* obj = selGetCurrobj();
    if (!obj) return;
    void* anchor = VRMLObjectFirstInline(obj);
    if (v & 0x1) {
        // An inline anchor already there is kept, so switching on twice adds no second one.
        if (!anchor) {
            void* created = nullptr;
            if (urlAnchorCreate(&created) >= 0 && created) {
                static_cast<UrlAnchor*>(created)->urlFlags |= kUrlInline;
                // Until attached, the new anchor belongs to this function, which must delete it if
                // attaching fails.
                if (nodeAttachChild(obj, created) < 0) (void)nodeDeleteTree(created);
            }
        }
    } else if (anchor) {
        (void)nodeDeleteTree(anchor);
    }
    store(494, v);
}

void neighbourhood(uint16_t i, uint16_t v, uint16_t) {
    // Only 532 with value 1 starts the add tool; every other case, including any value of 533,
    // goes on to load places.
    if (i == 532 && v == 1) {
        placesAddToolActivate();
        return;
    }
    // The user can still keep the present scene here; a negative answer ends the command before
    // anything is loaded.
    if (fileConfirmSceneChange() < 0) return;
    if (placesLoad() >= 0) fileMarkSceneChanged(0);
}

// Takes over the caller's reference to the new atom. The old one is released after the store, and
// not when it equals the new atom, which the state still holds.
void replaceAtom(uint16_t index, uint16_t atom) {
    uint16_t old = get(index);
    store(index, atom);
    if (old && old != atom) atomRelease(old);
}

void attributeCommand(uint16_t, uint16_t v, uint16_t) {
    if (v & 0x1) {
        // Emptied first, so that an object without a link does not show the previous object's
        // texts in the dialog.
        replaceAtom(508, atomIntern(""));
        replaceAtom(552, atomIntern(""));
        void* obj = selGetCurrobj();
        uint16_t url = 0, desc = 0;
        if (obj && cmdFindAnchorTree(obj, &url, &desc)) {
            replaceAtom(508, url);
            if (desc) replaceAtom(552, desc);
        } else {
            // The search starts at the object itself and climbs through its parents; the nearest
            // anchor wins.
            for (void* n = obj; n; n = nodeGetParent(n)) {
                if (auto* a = static_cast<UrlAnchor*>(VRMLObjectFirstAnchor(n))) {
                    replaceAtom(508, atomIntern(a->url));
                    replaceAtom(552, atomIntern(a->urlDescription));
                    break;
                }
            }
        }
        if (optDlgRun(1143)) stateSet(kStateUrlCommands, kUrlApply);
    }
    // The bits from here on are independent, so one value can start several commands.
    if (v & 0x2) (void)stateRunHandler(522, 522, v);
    if (v & 0x4) (void)stateRunHandler(67, 67, 0x800);
    if (v & 0x8) (void)stateRunHandler(67, 67, 1);
    if (v & 0x10) store(5, static_cast<uint16_t>(get(5) | 0x100));
    if (v & 0x20) (void)stateRunHandler(48, 48, 0x1000);
    // The stored state 551 picks the argument: 0 when its bit 0x40 is set, 1 when clear.
    if (v & 0x40) (void)stateRunHandler(587, 551, (get(551) & 0x40) ? 0 : 1);
}

}  // namespace

void stateRegisterShellCommands() {
    (void)fileCommandsRegister();
    (void)stateRegisterHandler(76, 76, groupCommand);
    (void)stateRegisterHandler(68, 68, peditBevelLiftSet);
    (void)stateRegisterHandler(97, 97, peditCommandSet);
    (void)stateRegisterHandler(100, 100, peditModeSet);
    // Modules registered by a call of their own choose their indices themselves; the other lines
    // give first and last index, both included, so 117 to 119 share one handler.
    latheRegisterStateHandlers();
    deformRegisterStateHandlers();
    (void)stateRegisterHandler(123, 123, dimsCommand);
    peditRegisterStateHandlers();
    (void)stateRegisterHandler(488, 488, peditBevelAngleSet);
    (void)stateRegisterHandler(117, 119, peditNumericFieldSet);
    boolRegisterStateHandlers();
    ikRegisterStateHandlers();
    magnetRegisterStateHandlers();
    physRegisterStateHandlers();
    objcmdRegisterStateHandlers();
    (void)stateRegisterHandler(429, 429, matRectCommand);
    (void)stateRegisterHandler(454, 454, uvApply);
    (void)stateRegisterHandler(455, 455, uvMode);
    (void)stateRegisterHandler(489, 489, urlDialog);
    (void)stateRegisterHandler(491, 491, urlCommand);
    (void)stateRegisterHandler(494, 494, inlineAnchor);
    (void)stateRegisterHandler(532, 533, neighbourhood);
    (void)stateRegisterHandler(551, 551, attributeCommand);
}
