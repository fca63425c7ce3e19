// What the scene's node kinds and files ask of the animation engine: its
// entry points are those of anim.h.
#pragma once

#include "core/anim/anim.h"
