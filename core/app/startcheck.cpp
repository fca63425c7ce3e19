// Start-up checks; see startcheck.h. The font check draws nothing: it asks
// for the metrics of the panels' font, which needs the face itself, found
// through fontconfig. The folder check writes and removes a file of its own
// (made exclusively), since permission bits alone do not say whether a
// write succeeds (a read-only mount, a full quota, a file where the folder
// should be).
#include "core/app/startcheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/io/fsutil.h"
#include "core/base/io/userfile.h"
#include "core/base/stringids.h"
#include "core/ui/dispres.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "platform/win32/win32.h"

namespace {
constexpr int32_t kPanelFont = 2;

void warn(const std::string& text) {
    std::fprintf(stderr, "voxlane: %s\n", text.c_str());
    char title[64];
    (void)resLoadString(kStrWarning, title, sizeof title);
    (void)msgBoxInfoFmt(title, "%s", text.c_str());
}

bool fontUsable() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, appGetFont(kPanelFont));
    TEXTMETRIC tm;
    const bool ok = GetTextMetrics(dc, &tm) && tm.tmHeight > 0;
    SelectObject(dc, old);
    DeleteDC(dc);
    return ok;
}

// "" when the folder takes a file; else what went wrong.
std::string folderProblem(std::string* folder) {
    char dir[kFsPathMax];
    if (!kernelConfigDirectory(dir, sizeof dir))
        return "neither XDG_CONFIG_HOME nor HOME names a folder for it";
    *folder = dir;
    char path[kFsPathMax];
    if (fsUserFilePath("voxlane.cfg", kUserFileWrite, path) < 0) return "its name is too long";
    std::string probe = std::string(dir) + ".write-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}
}  // namespace

int32_t appWarnStartProblems() {
    int32_t told = 0;
    if (!fontUsable()) {
        warn("No usable font was found for the program's text, so labels and menus stay blank. "
             "Install a scalable font (such as the Liberation fonts) and start again.");
        ++told;
    }
    std::string folder;
    const std::string problem = folderProblem(&folder);
    if (!problem.empty()) {
        warn("The settings folder " + (folder.empty() ? std::string() : folder + " ") +
             "cannot be written (" + problem +
             "): settings, panel places and keys will not be kept after this session.");
        ++told;
    }
    return told;
}
