// Start-up of the core: everything from the launcher's call until the
// message loop runs, in a fixed order (atoms and states first, then the
// windows, the renderer's cache, the defaults and the settings file, the
// driver probes, the libraries, the main view, and the first scene), then
// the loop and the orderly stop.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// The process exit code: 0 after a normal end or when a running instance
// took the document; 1 when start-up failed (after its report).
[[nodiscard]] int32_t appMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine,
                              int32_t showCmd);
// The seams through which the areas below reach the ones above, filled
// first thing at start-up (before any handler registers or any state is
// set): the shell-services table, then each area's registrations.
void appInstallSeams();
void appProbeSystem();
// 0, or -1 when the window classes cannot be registered.
[[nodiscard]] int32_t appInitInstance(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine);
// The executable's directory with its trailing separator; nothing is
// written when the module name cannot be read.
void appGetProgramDir(char* buffer, int32_t size);
// 0, or the first failure's code after it was reported and the core
// stopped again.
[[nodiscard]] int32_t appInit(char* cmdLine);
[[nodiscard]] int32_t init_brenmoor(int32_t mode, char** cmdLine);
void InitState();
[[nodiscard]] int32_t appLoadInitialScene();
void appRegisterTutorialFiles(HINSTANCE instance, const char* cmdLine);
// 1 when the name contains ".vxn" or ".qpr" in any case; the text itself
// is not changed.
[[nodiscard]] int32_t appIsTutorialFileName(const char* name);
// The word of the command line that ends in ".vxn" (blanks inside a word
// that ends so are kept), copied into out; 0 when there is none.
int32_t appFindTutorialWord(const char* cmdLine, char* out, int32_t size);
// The setter's own rules that reach the scene and the world browser.
void stateRegisterShellCommands();
