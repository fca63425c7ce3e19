// The save-changes step and Save of the file commands (least form until the
// file commands are built): a changed scene is offered for saving under its
// name; see filecmd.h.
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/filecmd.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"

namespace {
constexpr int16_t kStateSceneFilename = 34;
constexpr uint32_t kTitleSceneChanged = 5004;
constexpr uint32_t kTextSaveScene = 5058;
}  // namespace

int32_t fileSaveScene() {
    const char* path = atomGetString(svGet(kStateSceneFilename));
    if (!path || !*path) return errCancelled;
    int32_t rc = objfileSaveScene(*sceneLiveHolder(), path, 1);
    if (rc < 0) return errReport(rc);
    fileMarkSceneChanged(0);
    return 0;
}

int32_t fileConfirmSceneChange() {
    if (!(fileGetSceneFlags() & kSceneChanged)) return 0;
    char title[80], text[256];
    (void)resLoadString(kTitleSceneChanged, title, sizeof title);
    (void)resLoadString(kTextSaveScene, text, sizeof text);
    int32_t answer = msgBoxYesNoCancelFmt(title, "%s", text);
    if (answer < 0) return answer;
    if (answer == 0) return 0;
    return fileSaveScene();
}
