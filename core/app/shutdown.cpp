// The stop sequence; see shutdown.h. Its order is binding where later
// steps use earlier state: the world browser and Winsock first (they own
// windows, timers and links); the world mode put back before the settings
// are saved, so the saved layout is the building one; the scene before the
// views; the atom table after everything that may release atoms.
#include "core/app/shutdown.h"

#include "core/app/display.h"
#include "core/app/markers.h"
#include "core/base/atom.h"
#include "core/base/costable.h"
#include "core/base/io/config.h"
#include "core/base/io/privtemp.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/VRML/NETHTTP.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/renderfront/render.h"
#include "core/ext/plug.h"
#include "core/ext/ext.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"
#include "core/standins/views.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/view.h"
#include "core/ui/cmds.h"
#include "core/ui/dispres.h"
#include "core/ui/library.h"
#include "core/ui/stateset.h"

namespace {

// Direct3D was available when any view state or the new-view state kept
// its Direct3D choice.
bool d3dWasAvailable() {
    for (int16_t s = 467; s <= 470; ++s)
        if (!svIsDisabled(s, 0x10)) return true;
    return !svIsDisabled(kStateNewViewDriver, 0x8);
}
}  // namespace

void appTerminate(int32_t) {
    apiExitHook();
    appShutdown();
    appFreeDisplay();
}

void appShutdown() {
    VRMLShutdown();
    stop_winsock_use();
    stateSet(kStateWorldMode, kWorldBuild);
    undoClearAll();
    // The switch goes from the mode still set (the index itself is no mode).
    if (svGet(kStateWorldMode) != kWorldBuild) cmdWorldMode(svGet(kStateWorldMode), 1, 0);
    (void)configSave();
    matLibReleaseAll();
    pathLibClose();
    renderLibraryTerm();
    plugShutdown();
    mtoolRemoveAll();
    paint3dCleanFolders();
    privtempRemove();
    plastiFreeAll();
    (void)nodeDeleteAndClear(sceneLiveHolder());
    viewDestroyAll();
    configShutdown();
    (void)appDeletePens();
    (void)appDeleteFonts();
    (void)appDeleteMarkerMeshes();
    (void)soundShutdown();
    if (d3dWasAvailable()) d3dShutdown();
    mxCosTableFree();
    atomTableFree();
    settingsFree();
}
