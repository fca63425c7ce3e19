// What the "Wire" driver asks of the render front end, the image session,
// the view windows and 3D paint.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/renderarea.h"
#include "core/renderfront/rstatus.h"
#include "platform/win32/win32.h"

struct View;
int32_t paint3dBuildTiles(void* data, void* object);
int32_t paint3dBuildTilesOnRender(void* data, void* object);
// Height of the view window's title strip in pixels.
[[nodiscard]] int32_t viewWinTitleHeight(HWND window);
