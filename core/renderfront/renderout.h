// What the render driver asks of the output side of the front end: status
// mapping, the error callback, the output callbacks of renders into views,
// files and filter plug-ins. Output callbacks receive one of the walk
// context's image descriptions (renderWalkOf) and return 0 to go on; a
// negative result stored in the walk context ends the render with it.
#pragma once

#include <cstdint>

#include "core/render/image_desc.h"
#include "core/render/status.h"

// Status mapping and the render context's error callback.
#include "core/renderfront/rstatus.h"

// Renders into a view.
#include "core/renderfront/viewout.h"
// Renders into the output of a RenderOutputOptions record.
int fileOutBegin(vlr::ImageDesc* desc);
int fileOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height);
int fileOutEnd(vlr::ImageDesc* desc);
// The same with an active filter plug-in: the picture is held back.
int filterOutBegin(vlr::ImageDesc* desc);
int filterOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height);
int filterOutEnd(vlr::ImageDesc* desc);

// The row writer that file and view renders hand to plugRunPostFilters (the
// walk context is its argument).
int32_t filteredRowWriter(void* walkContext, uint8_t* row, int32_t rowIndex, int32_t write);
// The selection mask of a render for a filter plug-in (the walk context is
// its argument): 0 or an error code, already reported.
int32_t renderSelectionMask(void* walkContext, uint8_t* mask, int32_t mode, const char* objectName);
