// Stand-ins (weak least forms) of a subsystem not built yet.
// The key-frame editor: there is no editor to tell, close or feed messages.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

void animRuxEditorClose();
void RUXIdle();
[[nodiscard]] int32_t RUXPreTranslateMessage(MSG* message);
