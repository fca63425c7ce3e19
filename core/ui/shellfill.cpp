// Fills the shell-services table with the shell's bodies (shell_internal.h).
// Holds: every slot is the shell's own, so the areas below reach the same
// code through the table as the shell does.
#include "core/ui/shellfill.h"

#include "core/base/shell.h"
#include "core/ui/dock.h"
#include "core/ui/menubar.h"
#include "core/ui/pathlib.h"
#include "core/ui/shell_internal.h"

// What a flush of the state store asks of the shell: panels follow their
// state bits, the dock is laid out again and the menus are marked for
// redrawing.
void uiSvFlushShell(int32_t updateNow) {
    // The panels are matched to the state first, so the layout that follows works with panels
    // already opened or closed. Only the dock receives updateNow; the other two calls do the same
    // work whatever its value.
    panelsSyncWithState();
    dockUpdateLayout(updateNow);
    menuMarkDirty();
}

// The default table is copied first and the entries are then replaced one by one. In the other
// order the copy would wipe out the shell's functions. A service added to the table without a line
// here keeps its default body.
void uiShellFill(ShellServices* out) {
    *out = *shellDefaults();
    // The assignments are plain function pointers, so a body whose signature differs from its slot
    // does not compile.
    out->msgBoxInfo = uiMsgBoxInfo;
    out->msgBoxYesNo = uiMsgBoxYesNo;
    out->msgBoxFmtV = uiMsgBoxFmtV;
    out->statusShowMessage = uiStatusShowMessage;
    out->statusShowMessageString = uiStatusShowMessageString;
    out->statusShowMessageFloats = uiStatusShowMessageFloats;
    out->statusShowMessageStrings = uiStatusShowMessageStrings;
    out->statusSetHelp = uiStatusSetHelp;
    out->statusSetHelpText = uiStatusSetHelpText;
    out->resLoadString = uiResLoadString;
    out->resGetModule = uiResGetModule;
    out->cursorSetNamed = uiCursorSetNamed;
    out->cursorBeginWait = uiCursorBeginWait;
    out->cursorEndWait = uiCursorEndWait;
    out->appSetBusy = uiAppSetBusy;
    out->appCheckAbort = uiAppCheckAbort;
    out->appPumpMessages = uiAppPumpMessages;
    out->appPostDeferredCall = uiAppPostDeferredCall;
    out->stateSet = uiStateSet;
    out->stateRegisterHandler = uiStateRegisterHandler;
    out->fileMarkSceneChanged = uiFileMarkSceneChanged;
    out->fileConfirmSceneChange = uiFileConfirmSceneChange;
    out->fileArchiveCopyTexture = uiFileArchiveCopyTexture;
    out->fileSetSceneTitle = uiFileSetSceneTitle;
    out->fileLoadSceneFile = uiFileLoadSceneFile;
    out->appCompactMemory = uiAppCompactMemory;
    out->appGetScreenSize = uiAppGetScreenSize;
    out->appGetMainWindow = uiAppGetMainWindow;
    out->appGetTopWindow = uiAppGetTopWindow;
    out->appGetMaximizedFlag = uiAppGetMaximizedFlag;
    out->appIsFrameIconic = uiAppIsFrameIconic;
    out->appIsMaximized = uiAppIsMaximized;
    out->appCreateWindows = uiAppCreateWindows;
    out->appTakeAfterWindowCommand = uiAppTakeAfterWindowCommand;
    out->viewFrameCreate = uiViewFrameCreate;
    out->viewWinBarHeight = uiViewWinBarHeight;
    out->dockRepaintPopupIcons = uiDockRepaintPopupIcons;
    out->fileDlgPrepare = uiFileDlgPrepare;
    out->fileDlgOpen = uiFileDlgOpen;
    out->fileDlgSave = uiFileDlgSave;
    out->optDlgRun = uiOptDlgRun;
    out->panelCloseUnlessIn = uiPanelCloseUnlessIn;
    out->panelCallControl = uiPanelCallControl;
    out->panelSendControlMessage = uiPanelSendControlMessage;
    out->tutorialStopForUserFile = uiTutorialStopForUserFile;
    out->tutorialPlay = uiTutorialPlay;
    out->tutorialRecordViewInput = uiTutorialRecordViewInput;
    out->tutorialRecordKey = uiTutorialRecordKey;
    out->tutorialRecordViewClosed = uiTutorialRecordViewClosed;
    out->tutorialRecordViewResized = uiTutorialRecordViewResized;
    out->tutorialIsOldFormat = uiTutorialIsOldFormat;
    out->mouseTrackDrag = uiMouseTrackDrag;
    // Points at the function above, which is how a flush requested through the table reaches the
    // panels, dock and menus.
    out->svFlushShell = uiSvFlushShell;
    // The one slot filled straight from another module's public function, without a ui-prefixed
    // body in between.
    out->pathLibSelectedPath = pathLibGetSelected;
}

// The table is built completely in a local variable before it is handed over, so shellInstall is
// never given a partly filled one.
void uiShellInstall() {
    ShellServices s;
    uiShellFill(&s);
    shellInstall(&s);
}
