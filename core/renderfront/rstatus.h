// Render status mapping and error reporting: the one place where a status
// of the rendering library becomes one of the program's error codes, and the
// error callback every front-end render installs on its render context.
#pragma once

#include <cstdint>

#include "core/render/status.h"

// The program's error code for a library status. Only the low 16 bits are
// compared (as a signed 16-bit value), so the category bits never matter:
// 0 for 0, the code of the table, or -1 after an information box titled
// "Vistor Unrecognized Error" that shows the library's text of the status.
[[nodiscard]] int32_t renderMapStatus(uint32_t status);

// The error callback of every front-end render: degenerate and non-planar
// geometry and invalid vectors (97, 98, 126) answer 0 so the render goes on;
// any other code shows a "Rendering Error" box with the status text and
// answers 1, which makes the library give up.
int renderErrorCallback(vlr::RenderStatus status, uint32_t detail);

// The result of a finished render for its caller, so that each failure is
// shown once: 0 for 0; errReported when the error callback has already
// shown the failure (the status carries its abort bit) or the mapping has
// shown an unrecognised code; else the mapped code, still to be reported.
[[nodiscard]] int32_t renderStatusResult(uint32_t status);
