// Scene state of a renderer: the state tree that push and pop move through,
// the items each state holds, the walkers over the tree, the application
// traversal through the scene-source callbacks, the description sources of
// surfaces and lights, per-state light arrays and the pools of one-sample
// shading contexts.
#pragma once

#include <cstdint>

#include "core/render/renderer/renderer_internal.h"

namespace vlr {

using StateVisitFn = RenderStatus (*)(Renderer* r, StateNode* s, void* arg);

[[nodiscard]] StateNode* stateCreate(Renderer* r);
RenderStatus stateDestroy(LibObject* obj);
[[nodiscard]] RenderStatus stateAddValue(Renderer* r, StateNode* s, AppWord item,
                                         const Bound* bound);
[[nodiscard]] RenderStatus stateAddObject(Renderer* r, StateNode* s, LibObject* list,
                                          const Bound* bound);
[[nodiscard]] RenderStatus stateAddPrimitive(Renderer* r, StateNode* s, Primitive* p,
                                             const Bound* bound);
[[nodiscard]] RenderStatus stateAddAppObject(Renderer* r, StateNode* s, AppWord object,
                                             const Bound* bound);
// Releases every item of a state (a visitor for the kinds' tear-down).
RenderStatus stateFreeItems(Renderer* r, StateNode* s, void* arg);
RenderStatus stateDeferRelease(Renderer* r, Primitive* p);
// Stop at the first non-zero result and return it. Iterative: any depth.
RenderStatus preorderWalk(Renderer* r, StateNode* s, StateVisitFn fn, void* arg);
RenderStatus postorderWalk(Renderer* r, StateNode* s, StateVisitFn fn, void* arg);
[[nodiscard]] RenderStatus appTraverse(Renderer* r, AppWord node, const Bound* bound,
                                       StateVisitFn visitor, int noPush, void* arg);
// Visitor form: arg is unused.
RenderStatus stateSetupLights(Renderer* r, StateNode* s, void* arg);
[[nodiscard]] RenderStatus rendererSetupGlobalLights(Renderer* r);

[[nodiscard]] RenderStatus stateTreeInit(Renderer* r);
RenderStatus cameraInit(Renderer* r);
[[nodiscard]] RenderStatus stateSetObject(Renderer* r, AppWord object, const Bound* bound);
[[nodiscard]] RenderStatus statePush(Renderer* r);
RenderStatus statePop(Renderer* r);
[[nodiscard]] RenderStatus getAttrs(Renderer* r, StateNode* s);
[[nodiscard]] RenderStatus getLights(Renderer* r, StateNode* s);

void initVarPools(Renderer* r, int32_t first, int32_t grow);
[[nodiscard]] RenderStatus selectVarPool(Renderer* r, int32_t n);
[[nodiscard]] ShadingContext* newVarBlock(Renderer* r);
void freeVarPools(Renderer* r);
void commonVersion(uint8_t* record);

}  // namespace vlr
