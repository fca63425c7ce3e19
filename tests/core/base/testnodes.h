// Small node and attribute classes for the object-system tests: a node with
// a full header (class id chosen per test), an attribute, and a class that
// cannot be copied.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/node.h"
#include "core/base/nodegeom.h"

struct TestNode {
    NodeHeader head;
    int32_t value;
};

struct TestAttr {
    AttrHeader head;
    int32_t value;
};

// One record per class id, filled on first create.
NodeClassRecord* testNodeClass(uint16_t classId);
ObjClassRecord* testAttrClass(uint16_t classId);
TestNode* testNodeNew(uint16_t classId, const char* name = nullptr, uint16_t number = 0);
TestAttr* testAttrNew(uint16_t classId, int32_t value = 0);
// Class ids whose duplicate slot refuses (errNotImplemented).
inline constexpr uint16_t kTestUncopyable = 33;
// Every test node destroyed so far, in order.
std::vector<void*>& testDestroyed();

// A root and its child of class 4 (polyhedra), which move their axes and
// transform through the default slot.
struct MovingTree {
    TestNode *root, *child;
    MovingTree() {
        NodeClassRecord* c = testNodeClass(4);
        c->applyXform = nodeApplyXformDefault;
        root = testNodeNew(4);
        child = testNodeNew(4);
        nodeAttachChild(root, child);
    }
    ~MovingTree() { nodeDeleteTree(root); }
};
