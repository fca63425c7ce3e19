// The scene's name in the title bar; see filecmd.h.
#include <cstring>

#include "core/base/io/fsutil.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"

int32_t uiFileSetSceneTitle(const char* path) {
    char drive[8], dir[kFsPathMax], name[kFsPathMax], ext[kFsPathMax];
    fsSplitPath(path ? path : "", drive, dir, name, ext);
    appSetTitleText(name);
    return 0;
}
