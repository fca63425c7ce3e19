// What the scene's node kinds ask of the shell: the screen size, heap
// compaction before a new scene, and the timed drag loop.
#pragma once
#include <cstdint>

#include "core/base/shell.h"
#include "core/ui/appglobals.h"

