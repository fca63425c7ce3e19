// Least forms of the services in outsvc.h that other parts of the program
// build: no 3D-paint session turns draft renders off, no filter plug-in is
// active (nor runs), no eye keeps an object in focus and a material
// rectangle spans the whole texture. Weak, so the owners' definitions take
// their place. (The metaball polygonizer's least form is the animation
// engine's.)
#include "core/renderfront/outsvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t paint3dNoDraft() {
    return 0;
}
VLX_WEAK int32_t plugAnyFilterActive() {
    return 0;
}
VLX_WEAK int32_t plugRunPostFilters(PlugRowWriterFn, void*, PlugMaskFn, void*, ...) {
    return 0;
}
VLX_WEAK void* eyeFocusObject(EyeNode*) {
    return nullptr;
}
VLX_WEAK void mrecGetRect(void*, float out[4]) {
    out[0] = out[1] = 0;
    out[2] = out[3] = 1;
}
