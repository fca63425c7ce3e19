// Installs the shell-services table before a test, fuzz or bench program's
// main runs, as the real program's start-up does first: the shell's own
// table when the program links core/ui (VLX_SHELL_START_UI), else the
// defaults. A program that then runs the real start-up installs it again.
#include "core/base/shell.h"

#if VLX_SHELL_START_UI
#include "core/ui/shellfill.h"
#endif

namespace {

int installShell() {
#if VLX_SHELL_START_UI
    uiShellInstall();
#else
    shellInstall(shellDefaults());
#endif
    return 0;
}

[[maybe_unused]] const int gShellStarted = installShell();

}  // namespace
