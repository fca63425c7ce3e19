// The material editor's hooks as the material node calls them. The editor
// panel comes with the panels; until then no material is being edited.
// Weak, so the editor's own definitions take their place.
#include "core/scene/material/material.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void matEditedClear(MaterialNode*) {}
VLX_WEAK void matToEditor(MaterialNode*) {}
VLX_WEAK MaterialNode* matEditedGet() {
    return nullptr;
}
