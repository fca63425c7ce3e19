// The key-frame editor's exports, as the core calls them.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

extern "C" {
// 0: the message loop ended; 1: open the editor; 2: the scene was replaced
// (hide the window, drop the item model). 1, or 0 after a failure.
int32_t RuxEditor(int32_t mode);
// Something the editor shows changed: rebuild now when the window is
// shown, else on the next open. The object is not used. 1, or 0.
int32_t RuxEditorRefresh(void* obj);
// Idle processing while the editor's frame is active and shown.
void RUXIdle();
// The editor's accelerators while its frame is active and shown;
// non-zero when the message was consumed.
int32_t RUXPreTranslateMessage(MSG* message);
}
