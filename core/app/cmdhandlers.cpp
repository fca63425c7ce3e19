// Command handlers of the state setter that reach the scene: the
// primitives (102), the Edit commands (70) and the navigation modes (306,
// 314, 536); the views add new views (20) and view types (37-40). Registered with the shell's other
// commands at start-up.
#include <cstdint>

#include "core/app/appmain.h"
#include "core/base/mtool.h"
#include "core/base/nodename.h"
#include "core/base/sceneadd.h"
#include "core/base/statevars.h"
#include "core/base/undo.h"
#include "core/renderfront/rendercmd.h"
#include "core/scene/poly/prim.h"
#include "core/ui/cmds.h"
#include "core/ui/cursor.h"
#include "core/ui/panels.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "core/ui/svc/neighbours.h"
#include "core/view/nav.h"
#include "core/view/view.h"

namespace {

int16_t sv(int16_t index) {
    return static_cast<int16_t>(svGet(index));
}

void objectToolWhenPassive() {
    if (!cmdToolIsPassive()) stateSet(36, 0x8000);
}

void navigationMode(uint16_t index, uint16_t v, uint16_t) {
    if (index == 306 && svGet(536) != 1) stateSet(536, 1);
    if (index == 314) stateSet(593, 2);
    objectToolWhenPassive();
    navUpdateMode(index, v, 0);
    (void)svSet(8, static_cast<uint16_t>(svGet(8) & ~0x8000));
}

void worldTool(uint16_t, uint16_t v, uint16_t old) {
    if (v != 1) {
        (void)svSet(537, v);
        (void)svSet(306, 0);
        if (!svIsDisabled(306, 0x1)) stateSet(306, 1);
    }
    (void)svSet(536, v);
    if (v == 1) navActivateTool(1);
    (void)svSet(507, (v == 8 || v == 0x40) ? 1 : 0);
    if (v == 1) {
        if (old != 1) stateSet(314, 8);
        (void)svSet(13, static_cast<uint16_t>(svGet(13) & ~0x900));
        statusSetHelp(0);
    }
}

void editCommand(uint16_t, uint16_t v, uint16_t) {
    cmdEdit(static_cast<int16_t>(v));
}

void primitiveCommand(uint16_t, uint16_t v, uint16_t) {
    (void)cmdPrimitive(static_cast<int16_t>(v));
}

}  // namespace

int32_t cmdToolIsPassive() {
    static const uint16_t kPassive[] = {0,   111, 112, 113, 114, 119, 121,
                                        133, 135, 139, 146, 147, 155};
    const uint16_t id = mtoolGetActiveId();
    for (uint16_t p : kPassive)
        if (p == id) return 0;
    return 1;
}

void cmdEdit(int16_t v) {
    switch (v) {
        case 1:
        case 2:
            cursorBeginWait();
            (void)(v == 1 ? undoStep(1) : redoStep(1));
            cursorEndWait();
            return;
        case 16:
            (void)svSet(465, static_cast<uint16_t>(svGet(465) & ~0x1));
            dockTidyPanels();
            return;
        default:
            return;  // copy, erase, tiling and the eye commands come with their subsystems
    }
}

int32_t cmdPrimitive(int16_t v) {
    Polyhedron* p = nullptr;
    uint32_t nameId = 0;
    switch (v) {
        case 1:
            p = primCreateSphere(sv(104), sv(103), 1.0f);
            nameId = 8239;
            break;
        case 2:
            p = primCreateCylinder(sv(96), sv(95), sv(94) * 0.01f, 1.0f, 2.0f, 7, 0);
            nameId = 8240;
            break;
        case 4:
            p = primCreateCone(sv(90), sv(89), 1.0f, 2.0f, 7);
            nameId = 8241;
            break;
        case 8:
            p = primCreateCube(sv(91), 2.0f, 2.0f, 2.0f);
            nameId = 8247;
            break;
        case 16:
            p = primCreateCylinder(sv(93), sv(92), sv(94) * 0.01f, 1.0f, 2.0f, 7, 0);
            nameId = 8242;
            break;
        case 32:
            p = primCreateTorus(sv(105), sv(106), sv(107) * 0.001f);
            nameId = 8243;
            break;
        case 64:
            p = primCreatePlane(sv(122), sv(122));
            nameId = 8267;
            break;
        default:
            return 0;
    }
    char name[41] = "";
    (void)resLoadString(nameId, name, static_cast<int32_t>(sizeof name));
    if (!p) return 0;
    stateSet(36, 0x8000);
    (void)nodeSetName(p, name, 0);
    return sceneAddObject(p, 3);
}

void stateRegisterCommandHandlers() {
    (void)stateRegisterHandler(70, 70, editCommand);
    (void)stateRegisterHandler(102, 102, primitiveCommand);
    (void)stateRegisterHandler(306, 306, navigationMode);
    (void)stateRegisterHandler(314, 314, navigationMode);
    (void)stateRegisterHandler(536, 536, worldTool);
    navRegisterStateHandlers();
    viewRegisterStateHandlers();
    renderRegisterStateHandlers();
}
