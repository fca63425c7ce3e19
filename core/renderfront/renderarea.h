// The entry points through which the rest of the program asks for a render:
// the current object or the whole scene into a view, an object or some of
// its faces into the screen rectangle they cover, one frame into an output
// options record, and the six faces of a cube environment map. Each is a
// thin frame around renderScene; its errors arrive already reported.
#pragma once

#include <cstdint>

struct View;
struct RenderOutputOptions;

// The largest side of a cube environment face.
inline constexpr int32_t kCubeFaceMax = 5461;  // six faces side by side fit in 32767

// objectMode non-zero: the current object into the view's update area;
// zero: the whole scene into the whole view, shadow maps first. The view's
// update area grows by what was rendered. An error code.
int32_t renderRegion(View* view, int32_t objectMode);
// The polyhedron into the screen box of the faces whose mask byte is
// non-zero (0 without rendering when none is). An error code.
int32_t renderObjectInRect(View* view, void* polyhedron, uint8_t* faceMask);
// One face of the polyhedron into its screen box; 0 when there is no memory
// for the mask.
int32_t renderObjectMasked(View* view, void* polyhedron, uint32_t faceIndex);
// One frame into the output of the options (the subject, or the scene when
// null), shadow maps first; the view's update area grows to the whole view.
int32_t renderFrameToOutput(RenderOutputOptions* options, void* subject);
// The six faces (size x size, at most kCubeFaceMax) around the object,
// written as one cube environment file named by the atom. -4 for a size out
// of range, -2 without memory, else the first face's error.
int32_t renderCubeEnvironment(void* object, uint16_t environmentFile, int32_t size);
