// The resource module: the executable's instance, from whose string table
// every text the program shows is loaded by id.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

[[nodiscard]] HINSTANCE resGetModule();
// Loads the text of a string id into the buffer; an id without a text (or
// no resource module) gives an empty text. The id is used as given.
// Returns 0.
int32_t resLoadString(uint32_t id, char* buffer, int32_t size);
