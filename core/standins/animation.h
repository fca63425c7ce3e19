// Stand-ins (weak least forms) of a subsystem not built yet.
// Animation services not built yet: the path editing tool.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Path and spline-polygon drawing modes of state 36 (2048, 4096).
void pathSetDrawMode(uint16_t value);
