// Tree walks: a request record carries a callback over a subtree. Walks
// visit sub-objects only (never attributes, except nodeWalkSimple); a
// non-zero callback result stops the walk and is returned. Modes: 3 every
// node before its children; 0x40000003 the same with children last to
// first; 1 selected nodes (with their members); 2 nodes neither selected
// nor members; any bit of 0x0FFFFFFC filters by node flags instead. The
// walk sets kWalkSkipped when it passed over a node. depth is the level of
// the node being visited below the root and is back at 0 afterwards.
#pragma once

#include <cstdint>

inline constexpr uint32_t kWalkSelected = 0x1;
inline constexpr uint32_t kWalkUnselected = 0x2;
inline constexpr uint32_t kWalkAll = 0x3;
inline constexpr uint32_t kWalkFlagFilter = 0x0FFFFFFC;
inline constexpr uint32_t kWalkReverse = 0x40000000;
inline constexpr uint32_t kWalkSkipped = 0x80000000;

struct TreeWalkRequest {
    int32_t (*callback)(void* node, void* argument);
    void* argument;
    uint32_t mode;
    int32_t result;
    int32_t depth;
};

void treeWalkInit(TreeWalkRequest* req);
// 0 for a null root or a walk that ran to the end, else the stopping result.
int32_t treeWalk(void* root, TreeWalkRequest* req);
int32_t treeWalkPreorder(void* node, TreeWalkRequest* req);
int32_t treeWalkReverse(void* node, TreeWalkRequest* req);
int32_t treeWalkFiltered(void* node, TreeWalkRequest* req, uint32_t m);
int32_t treeWalkFilteredReverse(void* node, TreeWalkRequest* req, uint32_t m);
// fn on each sub-object child (not recursive); the next child is fetched
// before each call, so fn may unlink the child it is given.
int32_t nodeForEachChild(void* node, int32_t (*fn)(void*, void*), void* argument);
int32_t nodeForEachChildReverse(void* node, int32_t (*fn)(void*, void*), void* argument);
// fn on the node and recursively every entry of its child list, attributes
// included, first to last.
int32_t nodeWalkSimple(void* node, int32_t (*fn)(void*, void*), void* argument);
// flags = (flags & ~mask) | (value & mask) on every node the walk visits;
// a mask of 0 or a null root does nothing and returns the mask.
int32_t nodeSetFlagsTree(void* root, uint32_t mode, uint32_t value, uint32_t mask);
