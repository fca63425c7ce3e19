/*
 * Builds nodes and attributes for the tests from class records that are made on first use and kept
 * for the whole program. Creation looks up the record for a class id, fills it in if it is new and
 * hands it to the object system, which later calls back into the destroy and duplicate functions
 * here. Destruction is logged in one shared list, so tests can check its order.
 */
#include "tests/core/base/testnodes.h"

#include <map>

#include "core/base/nodename.h"

namespace {
// Objects point to their class record, and a std::map never moves its entries when others are
// added.
std::map<uint16_t, NodeClassRecord> gNodeClasses;
std::map<uint16_t, ObjClassRecord> gAttrClasses;

int32_t destroyNode(void* obj) {
    // Logged before the memory is freed; afterwards the pointers serve only for comparison.
    testDestroyed().push_back(obj);
    return nodeDestroyDefault(obj);
}

int32_t duplicateNode(void* obj, void** out) {
    uint16_t id = nodeGetClassId(obj);
    // Gives tests a class whose copying always fails, with a null output.
    if (id == kTestUncopyable) {
        *out = nullptr;
        return -11;
    }
    TestNode* src = static_cast<TestNode*>(obj);
    // Copies the value, flags and name, but not children or attributes.
    TestNode* copy = testNodeNew(id);
    *out = copy;
    if (!copy) return -2;
    copy->value = src->value;
    copy->head.flags = src->head.flags;
    return nodeCopyName(obj, copy);
}
}  // namespace

std::vector<void*>& testDestroyed() {
    static std::vector<void*> v;
    return v;
}

NodeClassRecord* testNodeClass(uint16_t classId) {
    NodeClassRecord& c = gNodeClasses[classId];
    // A null destroy marks a new entry. Later calls skip the setup, so hooks a test has put in the
    // record survive.
    if (!c.base.destroy) {
        nodeClassInit(&c, classId);
        c.base.aspect = nodeAspectStandard;
        c.base.destroy = destroyNode;
        c.base.duplicate = duplicateNode;
    }
    return &c;
}

ObjClassRecord* testAttrClass(uint16_t classId) {
    ObjClassRecord& c = gAttrClasses[classId];
    if (!c.destroy) {
        objClassInit(&c, classId);
        c.destroy = destroyNode;
    }
    return &c;
}

TestNode* testNodeNew(uint16_t classId, const char* name, uint16_t number) {
    TestNode* n = nullptr;
    if (nodeCreate(&n, testNodeClass(classId), sizeof(TestNode)) < 0) return nullptr;
    if (name || number) (void)nodeSetName(n, name, number);
    return n;
}

TestAttr* testAttrNew(uint16_t classId, int32_t value) {
    void* a = nullptr;
    if (objNew(&a, testAttrClass(classId), sizeof(TestAttr)) < 0) return nullptr;
    static_cast<TestAttr*>(a)->value = value;
    return static_cast<TestAttr*>(a);
}
