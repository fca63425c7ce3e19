// Disabled components of the rendering library. They keep their interfaces
// and answer STUBBED_OUT (or "not supported"), so callers can ask for them
// and fail cleanly.
#pragma once

#include "core/render/status.h"

namespace vlr {

// Renderer kinds 0 (line drawing), 4 (ray tracing), 11 (object buffer),
// 12 (hardware graphics library): each answers STUBBED_OUT and makes nothing.
RenderStatus LDRenderCreate();
RenderStatus RTRenderCreate();
RenderStatus OBRenderCreate();
RenderStatus OGLRenderCreate();
// The polygon class's line-drawing and hardware-drawing slots.
RenderStatus PrimLineDraw();
RenderStatus PrimOGL();
// Shadow query of the disabled shadow-volume component.
RenderStatus PxfInShadows();
// Procedure creation by a name the built-in table does not hold.
RenderStatus RTLProc();

struct Table;
// Table formats 10 (GIF) and 11 (TIFF): never recognise a file; setting a
// table up answers TABLE_ERROR | NOT_SUPPORTED.
int PxlTblExtGIFIdentify(const char* searchPath, const char* fileName);
RenderStatus PxlTblExtGIFSetup(Table* table);
int PxlTblExtTIFFIdentify(const char* searchPath, const char* fileName);
RenderStatus PxlTblExtTIFFSetup(Table* table);

}  // namespace vlr
