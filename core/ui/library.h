// The material and path libraries as start-up and shut-down see them.
// Until the libraries are built there is nothing to open or release.
#pragma once

#include <cstdint>

#include "core/ui/matlib.h"

[[nodiscard]] int32_t pathLibOpen();
void pathLibClose();
