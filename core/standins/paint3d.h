// Stand-ins (weak least forms) of a subsystem not built yet.
// 3D paint: no painting session yet (the attribute and its tiles are
// core/special/paint3d.h).
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

void paint3dRefreshView();
void paint3dEndSession();
// When the 3D-painted object is current: reselects it one level up, writes
// its textures and ends the painting.
void paint3dReleaseObject();
void paint3dAbortSession();
// 3D paint: non-zero turns off draft renders of masked objects when state
// 596 is 2.
[[nodiscard]] int32_t paint3dNoDraft();
// Greys the material rectangle tool while the polyhedron is being painted.
void paint3dDisableMrecTool(void* polyhedron);
// Greys the selection controls while 3D painting.
void paint3dLockSelectControls();
