// Message boxes by string id; see msgbox.h.
#include "core/ui/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/arrayutil.h"
#include "core/base/err.h"
#include "core/ui/appstate.h"
#include "core/ui/msgbox_internal.h"
#include "core/ui/resource.h"
#include "core/ui/tutorial.h"

namespace {
// Shows the program's message boxes and turns the pressed button into a small result code. Callers
// come in by string id through showById or with a format through showFormatted, and both end in
// showModal, which fills the record in gShown before it opens the box.
constexpr int32_t kTitleSize = 80;
constexpr int32_t kTextSize = 256;
constexpr int32_t kFormatSize = 500;

MsgBoxShown gShown = {};

void loadId(uint32_t id, char* buffer, int32_t size) {
    // Emptied first, so id 0 yields an empty string and not whatever was on the stack.
    buffer[0] = 0;
    if (id != 0) (void)resLoadString(id, buffer, size);
}

int32_t showModal(const char* title, const char* text, uint32_t style) {
    gShown.count += 1;
    strCopyBounded(title, gShown.title, sizeof gShown.title);
    strCopyBounded(text, gShown.text, sizeof gShown.text);
    gShown.style = style | MB_TASKMODAL;
    // MessageBox returns only once the box is closed, so input stays off for as long as it is up.
    appEnableInput(0);
    int32_t button = MessageBox(nullptr, text, title, style | MB_TASKMODAL);
    appEnableInput(1);
    return button;
}

int32_t showById(uint32_t titleId, uint32_t textId, uint32_t style) {
    char title[kTitleSize];
    char text[kTextSize];
    loadId(titleId, title, kTitleSize);
    loadId(textId, text, kTextSize);
    return showModal(title, text, style);
}

int32_t showFormatted(const char* title, uint32_t style, const char* format, va_list args) {
    char text[kFormatSize];
    // Cuts the text at 499 characters and uses up args, which the caller cannot read again.
    std::vsnprintf(text, sizeof text, format, args);
    // MessageBox would title a null caption "Error".
    return showModal(title ? title : "", text, style);
}
}  // namespace

const MsgBoxShown* msgBoxLastShown() {
    return &gShown;
}

int32_t uiMsgBoxInfo(uint32_t titleId, uint32_t textId) {
    (void)showById(titleId, textId, MB_OK | MB_ICONINFORMATION);
    return 0;
}

int32_t uiMsgBoxYesNo(uint32_t titleId, uint32_t textId) {
    if (tutorialIsPlaying()) return 1;
    return showById(titleId, textId, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

// The formatted boxes of every kind (shell.h's kMsgBox*).
int32_t uiMsgBoxFmtV(int32_t kind, const char* title, const char* format, va_list args) {
    if (kind == kMsgBoxInfo) {
        (void)showFormatted(title, MB_OK | MB_ICONINFORMATION, format, args);
        return 0;
    }
    if (tutorialIsPlaying()) return 1;
    if (kind == kMsgBoxYesNo)
        return showFormatted(title, MB_YESNO | MB_ICONQUESTION, format, args) == IDYES ? 1 : 0;
    // Any kind but the two above gets three buttons; Cancel, or a box that could not open, gives
    // errCancelled.
    int32_t button = showFormatted(title, MB_YESNOCANCEL | MB_ICONQUESTION, format, args);
    if (button == IDYES) return 1;
    if (button == IDNO) return 0;
    return errCancelled;
}

int32_t msgBoxStopYesNo(uint32_t titleId, uint32_t textId) {
    if (tutorialIsPlaying()) return 1;
    return showById(titleId, textId, MB_YESNO | MB_ICONSTOP) == IDYES ? 1 : 0;
}
