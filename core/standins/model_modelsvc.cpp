// Least forms of the point-edit, deformation and object-tool services the
// scene calls; see modelsvc.h. Weak, so the modules' own take their place.
#include "core/standins/model_modelsvc.h"

#include "core/base/node.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void deformCutLinksOutside(void*) {}

VLX_WEAK void selEraseCurrobj(int32_t, int32_t) {
    void* cur = selGetCurrobj();
    if (!cur) return;
    (void)selSetCurrobj(nullptr, 3, 0);
    (void)nodeAttachChild(nullptr, cur);
    (void)nodeDeleteTree(cur);
}

VLX_WEAK void polyhAttachMaterial(Polyhedron* p, MaterialNode* m, uint16_t index) {
    m->id = index;
    if (nodeAttachChild(p, m) < 0) (void)nodeDeleteTree(m);
}
VLX_WEAK void polyhOrientFacesTree(void*, int32_t) {}
VLX_WEAK void selUpdateControls() {}
VLX_WEAK int32_t deformSelectTool(int32_t) {
    return 0;
}
