// Drawing the primitives of an execute. The streams are checked and
// counted by the device; the pixels come from the OpenGL back end.
#include "platform/ddraw/ddraw_internal.h"

namespace ddraw {

void rasterTriangles(Device*, const D3DTRIANGLE*, size_t) {}
void rasterLines(Device*, const D3DLINE*, size_t) {}
void rasterPoints(Device*, const D3DPOINT*, size_t) {}

}  // namespace ddraw
