// Every area's chunk registrations; see seams.h.
#include "core/app/seams.h"

#include "core/anim/anim.h"
#include "core/app/waitchunks.h"
#include "core/special/specialchunks.h"
#include "core/formats/formats.h"
#include "core/model/modelchunks.h"
#include "core/scene/files/chunkreg.h"
#include "core/scene/files/scenechunks.h"
#include "core/sim/phys.h"
#include "core/view/vews.h"

// Runs the registration function of each area in a fixed order, the waiting subsystems last, then
// sets fmtExportFile as the object exporter; no result is passed back to the caller.
void appRegisterChunks() {
    sceneRegisterChunks();
    modelRegisterChunks();
    animRegisterChunks();
    viewsRegisterChunks();
    specialRegisterChunks();
    physRegisterChunks();
    appRegisterWaitingChunks();
    chunkSetObjectExporter(fmtExportFile);
}
