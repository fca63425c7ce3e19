// Stand-ins (weak least forms) of a subsystem not built yet.
// The object tools and mesh operations: selecting a tool does nothing,
// operations change nothing and give no result; materials and glyph
// outlines get their least working forms.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct ModelingTool;
struct Polyhedron;
struct MaterialNode;

// Greys and enables the controls for the current object (and tells the
// active extension, the key-frame editor and the filter slots).
// Object tools that the tool buttons (state 36) and the Object commands
// (state 67) select or run; on = 1 makes the tool active.
int32_t faceSelDestroy(void* faceSelection);
