// Motion paths. A path node (class 34) is a node with a name, axes and a
// transform whose animation script carries a motion of its own; the path
// library, the spline tool, the object-animation export and the Sweep keys
// hold them. A path-motion link (class 21) turns its object to look at
// another object or ahead along its Move path. Path data (class 18) is the
// drawable form of an object's Move path: one sample point per frame, key
// markers and tangent handles as index strips. An eye link (class 20) pair
// couples a view's eye to an object the view looks through.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/node.h"

struct ChunkFile;
struct DrawContext;
struct EyeNode;
struct View;

inline constexpr uint16_t kClassPathData = 18;
inline constexpr uint16_t kClassEyeLink = 20;
inline constexpr uint16_t kClassPathMotion = 21;
inline constexpr uint16_t kClassPathNode = 34;

// Path nodes.
[[nodiscard]] int32_t pathCreate(void** out, void* parent);
// The object-animation copy of the current object's tree: scripts copied,
// polyhedra, groups, lights and cameras as path nodes; the rest left out.
[[nodiscard]] int32_t pathMakeMotionCopy(void** out);
[[nodiscard]] int32_t pathMotionCopyNode(void* node, void** out);
void pathApplyToObject(void* path, void* target);

// Path-motion links.
inline constexpr uint16_t kLinkApplyNow = 0x20;
inline constexpr uint16_t kLinkInactive = 0x800;
inline constexpr uint16_t kLinkStart = 0x1000;
inline constexpr uint16_t kLinkStop = 0x2000;
inline constexpr uint16_t kLinkBusy = 0x8000;
inline constexpr uint16_t kLookAt = 1;
inline constexpr uint16_t kLookAhead = 2;
inline constexpr uint16_t kLookBank = 16;

struct PathMotionLink {
    ListNode link;
    ListHeader children;
    uint32_t flags;
    void* parent;
    uint16_t linkFlags;
    PathMotionLink* owner;  // on a target's reverse link: the looker's link
    void* other;            // on a looker's own link: the target
    uint16_t mode;
    uint16_t reserved;
    float tension;  // look-ahead distance in frames
    float bias;
    float bank;
    char segment[12];  // the Move segment looked along
};

[[nodiscard]] int32_t pathMotionCreate(void* obj, PathMotionLink** out);
[[nodiscard]] PathMotionLink* pathMotionFirstFree(void* obj);
[[nodiscard]] PathMotionLink* pathMotionFindForOwner(void* obj, PathMotionLink* owner);
int32_t pathMotionEnsure(void* obj);
int32_t pathMotionDeleteFree(void* obj);
int32_t pathMotionRetarget(PathMotionLink* reverse, void* newObject);
int32_t pathMotionStop(void* obj);
void pathMotionResolveLookKeys(void* obj, PathMotionLink* link);
int32_t pathMotionApply(void* link, TransformRecord* xf);

// The path panel (states 52-57) and the look-at pick tool (id 126).
void pathPanelLoad(void* obj);
void pathLookCommand(uint16_t code);
int32_t pathLookAtToggle(void* obj);
int32_t pathLookAheadToggle(void* obj);
void pathSetTension(uint16_t value);
void pathSetBias(uint16_t value);
void pathSetBank(uint16_t value);
void pathToggleLinkOption();
int32_t pathLookAtPickActivate(int32_t on);
void pathRegisterStateHandlers();

// Path data.
struct AnimPathData {
    NodeHeader head;
    Mx34 placement;  // path-local (the Move keys' space) to world
    int32_t curveCount;
    int32_t* curve;
    int32_t pointCount;
    float* points;  // one per frame, then the tangent handle points
    Mx34 inversePlacement;
    int32_t* markers;
    int32_t* frames;
    int32_t selectedOffset;  // the selected key's frame minus the first key's
    int32_t spanStart;
    int32_t spanEnd;
    float selectedKeyTime;
    int32_t inHandle;  // sample-point indices of a grabbed handle, 0 none
    int32_t outHandle;
    int32_t firstFrame;
    // The offsets of the keys after and before the selected one, while a
    // handle is grabbed.
    int32_t nextOffset;
    int32_t prevOffset;
};

[[nodiscard]] int32_t pathDataCreate(void* obj, AnimPathData** out);
[[nodiscard]] AnimPathData* pathDataOf(void* obj);
int32_t pathDataUpdate(void* obj);
int32_t pathDataDelete(void* obj);
void pathDataCreateEdited(void* root);
void pathDataDeleteEdited(void* root);
void pathDataSetEditSpan(void* obj);
void animPathFrameMatrix(void* obj, void* segment, Mx34* placement, Mx34* inverse);
void pathRedrawObjectPath(AnimPathData* pd);
void pathRedrawObjectCurve(AnimPathData* pd);
void pathRedrawEditSpan(AnimPathData* pd);
void pathRedrawEditSpanMarkers(AnimPathData* pd);
void pathRedrawEditSpanErase(AnimPathData* pd);
// Marks the node's path motion changed, applies it again and records a
// Look key; -1 without node or path motion.
int32_t animPathTouch(void* node);

// Eye links.
inline constexpr uint16_t kEyeLinkIgnore = 0x800;
inline constexpr uint16_t kEyeLinkBusy = 0x8000;

struct EyeLink {
    ListNode link;
    ListHeader children;
    uint32_t flags;
    void* parent;
    uint16_t linkFlags;
    void* target;  // on the eye's link: the object looked through
    View* view;
    uint16_t viewId;
};

[[nodiscard]] int32_t eyeLinkCreate(void** out);
[[nodiscard]] int32_t eyeLinkNew(void* owner, EyeLink** out);
int32_t eyeLinkAttach(View* view, void* object);
int32_t eyeLinkDetach(View* view);
int32_t eyeLinkRemove(void* object);

void pathRegisterChunks();
