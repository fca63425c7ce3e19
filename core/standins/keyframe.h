// Stand-ins (weak least forms) of a subsystem not built yet.
// The key-frame editor: there is no editor to tell, close or feed messages.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// The editor's entry: 0 close, 1 open, 2 reset; its refresh of one object
// (null: everything). Both answer 0.
int32_t RuxEditor(int32_t command);
int32_t RuxEditorRefresh(void* obj);
void RUXIdle();
[[nodiscard]] int32_t RUXPreTranslateMessage(MSG* message);
