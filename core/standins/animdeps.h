// What the animation engine asks of subsystems that are not built yet:
// skeletons and physics, metaballs, paths and path-motion links, the light
// and object panels, filter plug-ins and extension modules. Their least
// forms (animdeps.cpp) are weak, so the subsystems' own take their place:
// no object is simulated or held by an IK chain, no object follows a path,
// no plug-in or extension answers.
#pragma once

#include <cstdint>

struct PathMotionLink;

[[nodiscard]] void* ikGetNailedObject(void* obj);
[[nodiscard]] int32_t physIsSimulated(void* obj);
int32_t mbPolygonize(void* group, void** result, int32_t mode);
// The object's ownerless path-motion link, or null.
[[nodiscard]] PathMotionLink* pathMotionFirstFree(void* obj);
void pathMotionEnsure(void* obj);
void pathDataUpdate(void* obj);
void lightPanelFromCurrobj();
[[nodiscard]] void* plugFindByName(const char* name);
void plugFilterNodeToState(void* filterNode);
int32_t extAttrOnTrackCreate(int32_t frameType, void* obj);
int32_t extAttrOnRefresh(int32_t frameType, void* obj);
int32_t extAttrOnSetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnUnsetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnApply(int32_t frameType, void* obj, float time);
