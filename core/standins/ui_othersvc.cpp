// Weak stand-ins of animation, the key-frame editor, the render front end,
// physics, 3D paint and the extension host as the shell
// calls them (see neighbours.h): there is nothing to start or stop, no other
// instance answers, no editor consumes a message and no extension listens.
#include "core/ui/pathlib.h"
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void animRuxEditorClose() {}
VLX_WEAK void animAutoPlayRange() {}
VLX_WEAK void pathSetDrawMode(uint16_t) {}
VLX_WEAK void RUXIdle() {}
VLX_WEAK int32_t RUXPreTranslateMessage(MSG*) {
    return 0;
}

VLX_WEAK int32_t magnetToolEvent(uint16_t, int32_t, int32_t, uint16_t) {
    return 1;
}
// Applying a path sweeps faces along it or gives its motion to the current
// object; until point editing and motion paths exist nothing is applied.
VLX_WEAK void pathLibApply() {}

VLX_WEAK void aviPreviewDefaults() {}
VLX_WEAK void aviViewClose() {}
VLX_WEAK ATOM aviViewRegisterClass(HINSTANCE instance) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "BrenmoorAVIView";
    return RegisterClass(&wc);
}

VLX_WEAK void physSceneDefaults() {}
VLX_WEAK void ikInitJointPresets() {}
VLX_WEAK void magnetOnUiChange(uint16_t, uint16_t) {}
VLX_WEAK void paint3dCleanFolders() {}
VLX_WEAK void ikSplitHierarchyCommand(int32_t) {}

VLX_WEAK void apiExitHook() {}
VLX_WEAK void plugInit() {}
VLX_WEAK void plugShutdown() {}
VLX_WEAK void plugUnloadIdle(int32_t) {}
VLX_WEAK void extOnStateChange(int32_t, uint16_t, uint16_t) {}
VLX_WEAK void extReloadButtons() {}
VLX_WEAK void extOnButtonRightClick(uint16_t, uint16_t) {}
