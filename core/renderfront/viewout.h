// Render output to views: the output callbacks of renders into a view and
// the pieces every output shares (a row into the view's display driver,
// scaled or centred when picture and view differ; the background refill of
// the row buffer; the view row a picture row goes to; the time-left
// message). The callbacks receive one of the walk context's image
// descriptions and answer 0 to go on or -1 to stop, with the reason stored
// as the walk context's result.
#pragma once

#include <cstdint>

#include "core/render/image_desc.h"

struct DriverInstance;
struct RenderWalkContext;

// Begin: marks the view as being rendered, fills the row buffer with the
// background of row 0 and, unless mask mode is on, says "-- Rendering --".
int viewOutBegin(vlr::ImageDesc* desc);
// A full-resolution row (row counted from 1): -1 with -8 stored when the
// user aborts, the view is asked to stop, or its window was closed or
// resized meanwhile.
int viewOutRow(vlr::ImageDesc* desc, int32_t row, int32_t height);
// A half-resolution row of a draft render: emits the full rows it completes.
int viewOutRowDraft(vlr::ImageDesc* desc, int32_t row, int32_t height);
// End: runs the active filter plug-ins over a whole finished picture, then
// clears the view's render flags. -1 when the filter run failed.
int viewOutEnd(vlr::ImageDesc* desc);

// Writes one picture row of sourceWidth pixels into the driver at viewRow:
// region renders put the crop window's pixels at their own places; a wider
// picture is thinned by a running error; a narrower one is centred between
// margins of the clear colour.
void outPutViewRow(RenderWalkContext* ctx, const uint8_t* row, int32_t sourceWidth,
                   DriverInstance* destination, int32_t viewRow);
// Refills a row buffer with the background: the flat colour, or the
// background image tiled across and down (row rowIndex) with fog over it.
void outFillBackground(RenderWalkContext* ctx, uint8_t* row, int32_t width, int32_t rowIndex);
// The time-left message, every 50th row and never in mask mode.
void outProgress(RenderWalkContext* ctx, int32_t row, int32_t height);

// The view rows of a picture of pictureHeight rows shown in the view:
// outViewRowsBegin resets the counters (and clears the view when the
// picture is centred in it); outViewRowNext gives the view row of the next
// picture row, or -1 when decimation leaves that row out.
void outViewRowsBegin(RenderWalkContext* ctx, int32_t pictureHeight);
[[nodiscard]] int32_t outViewRowNext(RenderWalkContext* ctx, int32_t pictureHeight);

// "%d:%02d:%02d" of a time in seconds (hours, minutes, seconds).
void outFormatTime(int32_t seconds, char* buffer, int32_t size);
