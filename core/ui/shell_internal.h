// How often the shell calls that have no windows behind them yet were
// made, so that tests can see that the store and the boxes reached them.
#pragma once

#include <cstdint>

struct ShellCallCounts {
    int32_t panelsSync;
    int32_t dockLayout;
    int32_t menuDirty;
};
const ShellCallCounts* shellCallCounts();
ShellCallCounts* shellCallCountsMutable();

// The shell's bodies of the shell services (core/base/shell.h), under names
// of their own so that each service's public name is declared once; the
// table of shellfill.cpp points at them.
#include <cstdarg>

#include "core/base/shell.h"

int32_t uiMsgBoxInfo(uint32_t titleId, uint32_t textId);
int32_t uiMsgBoxYesNo(uint32_t titleId, uint32_t textId);
int32_t uiMsgBoxFmtV(int32_t kind, const char* title, const char* format, va_list args);
void uiStatusShowMessage(uint32_t id);
void uiStatusShowMessageString(uint32_t id, const char* text);
void uiStatusShowMessageFloats(uint32_t id, float a, float b);
void uiStatusShowMessageStrings(uint32_t id, const char* a, const char* b, const char* c);
void uiStatusSetHelp(uint32_t id);
void uiStatusSetHelpText(const char* text);
int32_t uiResLoadString(uint32_t id, char* buffer, int32_t size);
HINSTANCE uiResGetModule();
void uiCursorSetNamed(int32_t number);
void uiCursorBeginWait();
void uiCursorEndWait();
void uiAppSetBusy(uint16_t busy);
int32_t uiAppCheckAbort(uint32_t textId);
int32_t uiAppPumpMessages();
DeferredCall* uiAppPostDeferredCall(DeferredFn fn, int32_t argument);
void uiStateSet(uint16_t index, uint16_t value);
int32_t uiStateRegisterHandler(uint16_t first, uint16_t last, StateHandler fn);
void uiFileMarkSceneChanged(int32_t changed);
int32_t uiFileConfirmSceneChange();
AtomHandle uiFileArchiveCopyTexture(const char* path, const char* directory, AtomHandle name);
int32_t uiFileSetSceneTitle(const char* path);
int32_t uiFileLoadSceneFile(const char* path);
void uiAppCompactMemory();
void uiAppGetScreenSize(int32_t* width, int32_t* height);
HWND uiAppGetMainWindow();
HWND uiAppGetTopWindow();
uint32_t uiAppGetMaximizedFlag();
int32_t uiAppIsFrameIconic();
int32_t uiAppIsMaximized();
HWND uiAppCreateWindows();
int32_t uiAppTakeAfterWindowCommand();
HWND uiViewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clientWidth,
                       int32_t clientHeight, uint16_t* viewId);
int32_t uiViewWinBarHeight(HWND window);
void uiDockRepaintPopupIcons();
void uiFileDlgPrepare(FileDialogRecord* rec, int32_t kind, int32_t open);
int32_t uiFileDlgOpen(FileDialogRecord* rec);
int32_t uiFileDlgSave(FileDialogRecord* rec);
uint16_t uiOptDlgRun(uint16_t commandId);
void uiPanelCloseUnlessIn(int16_t stateA, uint16_t maskA, int16_t stateB, uint16_t maskB);
int32_t uiPanelCallControl(int32_t controlId, void* a, void* b);
int32_t uiPanelSendControlMessage(int32_t controlId, int32_t message);
int32_t uiTutorialStopForUserFile(const char* path);
int32_t uiTutorialPlay(const char* fileName);
int32_t uiTutorialRecordViewInput(int16_t view, int16_t x, int16_t y, int16_t buttons);
int32_t uiTutorialRecordKey(uint16_t key);
int32_t uiTutorialRecordViewClosed(uint16_t view);
int32_t uiTutorialRecordViewResized(uint16_t view, uint32_t size);
// Non-zero while a tutorial file of version 200 or 250 plays.
int32_t uiTutorialIsOldFormat();
int32_t uiMouseTrackDrag(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context,
                         int32_t waitForMove);
void uiSvFlushShell(int32_t updateNow);
