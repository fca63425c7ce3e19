// What the render driver asks of the output side of the front end (status
// mapping, the error callback, the output callbacks of renders into views,
// files and filter plug-ins) and of the subsystems around it (metaballs,
// 3D paint, filter plug-ins). Output callbacks receive one of the walk
// context's image descriptions (renderWalkOf) and return 0 to go on; a
// negative result stored in the walk context ends the render with it.
#pragma once

#include <cstdint>

#include "core/render/image_desc.h"
#include "core/render/status.h"

struct EyeNode;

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

// Metaballs: polygonizes a group into a polyhedron (*outputOut); non-zero
// when the output needs no flag change.
int32_t mbPolygonize(void* group, void** outputOut, int32_t mode);
// 3D paint: non-zero turns off draft renders of masked objects when state
// 596 is 2.
[[nodiscard]] int32_t paint3dNoDraft();
// Filter plug-ins: 1 when a filter slot of the scene holds an active one.
[[nodiscard]] int32_t plugAnyFilterActive();
// Runs the active filter plug-ins over a held-back picture: the row writer
// receives row -1 first, then each filtered row; the mask renderer is asked
// for a selection mask (one byte a pixel) when a plug-in wants one. 0 or a
// negative error code.
using PlugRowWriterFn = int32_t (*)(void* arg, uint8_t* row, int32_t rowIndex, int32_t write);
using PlugMaskFn = int32_t (*)(void* arg, uint8_t* mask, int32_t mode, const char* objectName);
[[nodiscard]] int32_t plugRunPostFilters(PlugRowWriterFn rowWriter, void* writerArg,
                                         PlugMaskFn maskRenderer, void* maskArg, ...);
// The row writer that file and view renders hand to plugRunPostFilters (the
// walk context is its argument).
int32_t filteredRowWriter(void* walkContext, uint8_t* row, int32_t rowIndex, int32_t write);
// The selection mask of a render for a filter plug-in (the walk context is
// its argument): 0 or an error code, already reported.
int32_t renderSelectionMask(void* walkContext, uint8_t* mask, int32_t mode, const char* objectName);
// Animation: the object whose origin the eye keeps in focus (the object
// named by the path-motion link of kind 1 of the object the eye looks
// through), or null.
[[nodiscard]] void* eyeFocusObject(EyeNode* eye);
// Object tools: the texture rectangle (u0, v0, u1, v1) of a material
// rectangle (class 33).
void mrecGetRect(void* materialRect, float out[4]);
