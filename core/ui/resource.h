// The resource module: the executable's instance, from whose string table
// every text the program shows is loaded by id.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

