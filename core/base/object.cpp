// Objects and their class records; see object.h.
#include "core/base/object.h"

#include <cstddef>

#include "core/base/err.h"
#include "core/base/list.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/nodename_internal.h"
#include "core/base/object_internal.h"

namespace {
// Fills both the firstChild and the lastChild slot, which is why objSlotIsBaseDefault compares
// either of them with this one function.
void* firstChildNone(void*) {
    return nullptr;
}
int32_t addChildNone(void*, void*) {
    return errNotImplemented;
}
// Hands back the object itself, neither a parent nor an error code, and changes nothing.
void* setParentNone(void* obj, void*) {
    return obj;
}
int32_t duplicateNone(void*, void** out) {
    *out = nullptr;
    return errNotImplemented;
}
// A search meets "not found" on a class without names, so it can treat the object as a plain miss;
// the other ops report that they are not there.
int32_t nameOpNone(void*, int16_t op, NodeNameRef*) {
    return op == kNameOpFindChild ? errNotFound : errNotImplemented;
}
int32_t serializeNone(void*, ChunkFile*) {
    return errNotImplemented;
}
}  // namespace

int32_t objNew(void** out, ObjClassRecord* cls, int32_t bodySize) {
    *out = nullptr;
    // Tested before the cast below, where a negative size would turn into a huge unsigned one.
    if (bodySize < 1) return errNoMemory;
    // One extra word in front holds the class record: with 8-byte pointers a body of 24 bytes
    // takes 32, and the handle points at byte 8.
    void** block = static_cast<void**>(memCalloc(static_cast<size_t>(bodySize) + sizeof(void*)));
    if (!block) return errNoMemory;
    block[0] = cls;
    // This writes into the record the instances share. A record that went through objClassInit
    // already has nodeDestroyDefault here and keeps it.
    if (!cls->destroy) cls->destroy = objFreeDefault;
    *out = block + 1;
    return 0;
}

int32_t objDelete(void* obj) {
    if (!obj) return errNullPointer;
    return objClass(obj)->destroy(obj);
}

int32_t objDeleteAndClearRaw(void** var) {
    if (!var || !*var) return errNullPointer;
    int32_t rc = objDelete(*var);
    // A negative result leaves the handle in the variable, so the caller can still reach the
    // object.
    if (rc >= 0) *var = nullptr;
    return rc;
}

int32_t objFreeDefault(void* obj) {
    if (!obj) return errNullPointer;
    // The class pointer lies inside the block freed last, so the record is read, and freed if
    // heap-owned, before the object.
    ObjClassRecord* cls = objClass(obj);
    if (cls && (cls->flags & kObjClassHeapOwned)) memFree(cls);
    memFree(static_cast<void**>(obj) - 1);
    return 0;
}

void* objAspectNone(void*, int16_t) {
    return nullptr;
}

void* objGetParentFromList(void* obj) {
    // The last link of a child list leads to the header embedded in the parent's NodeHeader;
    // stepping back by the offset of children gives the parent's body. A node in no list has no
    // parent.
    ListHeader* h = slistLastLink(static_cast<ListNode*>(obj));
    if (!h) return nullptr;
    return reinterpret_cast<char*>(h) - offsetof(NodeHeader, children);
}

int32_t nodeDestroyDefault(void* obj) {
    if (!obj) return errNullPointer;
    ObjClassRecord* cls = objClass(obj);
    nameIndexForget(obj);
    nameIndexUnlink(obj);  // while the name is still there for the index
    uintptr_t* name = static_cast<uintptr_t*>(cls->aspect(obj, kAspectName));
    // A word below 0x10000 is a bare number, such as 5 for an unnamed node numbered 5, and must
    // not be freed as a pointer.
    if (name && *name >= 0x10000) {
        memFree(reinterpret_cast<void*>(*name));
        *name = 0;
    }
    return objFreeDefault(obj);
}

// Call this before storing the class's own slots, since it overwrites all ten.
void objClassInit(ObjClassRecord* cls, uint16_t classId) {
    // A size set beforehand is kept, which lets a class declare a record larger than the base one.
    if (cls->size == 0) cls->size = sizeof(ObjClassRecord);
    cls->destroy = nodeDestroyDefault;
    cls->aspect = objAspectNone;
    cls->firstChild = firstChildNone;
    cls->lastChild = firstChildNone;
    cls->addChild = addChildNone;
    cls->getParent = objGetParentFromList;
    cls->setParent = setParentNone;
    cls->duplicate = duplicateNone;
    cls->nameOp = nameOpNone;
    cls->serialize = serializeNone;
    cls->classId = classId;
    // kObjClassHeapOwned has to be set after this call, or objFreeDefault will not free the
    // record.
    cls->flags = 0;
}

bool objSlotIsBaseDefault(const ObjClassRecord* cls, int32_t which) {
    switch (which) {
        case 0:
            return cls->addChild == addChildNone;
        case 1:
            return cls->firstChild == firstChildNone;
        case 2:
            return cls->lastChild == firstChildNone;
        default:
            return false;
    }
}
