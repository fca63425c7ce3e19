// The before-quit checks: 1 when quitting may go on, 0 when a save-changes
// step cancelled it (the scene's, then the material and path libraries',
// which never ask).
#pragma once

#include <cstdint>

[[nodiscard]] int32_t appConfirmQuit();
