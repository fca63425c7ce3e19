// Kept chunks; see keptchunk.h.
#include "core/scene/files/keptchunk.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"

namespace {
// Carries unread chunks through a load and a save as raw bytes, either as a node of their own or
// as an attribute child of another object. Reading copies the current chunk's data into a buffer
// owned by that object; writing puts the bytes under a new header with the ids of the current
// save. Both kinds share the same read, write and free helpers, and their class records are filled
// in when first needed.
struct KeptNode {
    NodeHeader head;
    KeptChunk chunk;
};
// The header must stay first: object pointers and child list nodes are cast straight to this type.
struct KeptAttr {
    AttrHeader head;
    KeptChunk chunk;
};

// One class record per foreign class id, filled on first use.
NodeClassRecord gNodeClasses[kClassLimit];
ObjClassRecord gAttrClass = {};

void freeChunk(KeptChunk* c) {
    memFreeAndClear(&c->data);
}

// The data of the current chunk, from its first data byte to its end.
int32_t readChunk(KeptChunk* c, ChunkFile* f) {
    // A second read into the same object would otherwise leak the first buffer.
    freeChunk(c);
    c->tag = f->tag;
    c->major = f->major;
    c->minor = f->minor;
    c->form = f->form;
    // The size stays 0 until the bytes have arrived, so a failed read never leaves a size without
    // data.
    c->size = 0;
    if (f->endPos < 0 || f->size < 1) return 0;
    int32_t rc = strmSeek(f->stream, f->dataPos, 0);
    if (rc < 0) return rc;
    // Checked before allocating: a damaged header claiming 5000 bytes with 300 left fails here
    // instead of reserving the memory.
    if (chunkBytesLeft(f) < f->size) return errBadFormat;
    c->data = static_cast<uint8_t*>(memAlloc(size_t(f->size)));
    if (!c->data) return errNoMemory;
    rc = strmRead(f->stream, c->data, f->size);
    if (rc < 0) {
        freeChunk(c);
        return rc;
    }
    c->size = f->size;
    return 0;
}

// Writes the chunk back with new ids; the text form's closing line feed is
// the chunk end's own.
int32_t writeChunk(KeptChunk* c, void* obj, void* parent, ChunkFile* f) {
    if (c->tag == 0 || c->form != f->form) return 0;  // nothing read, or another form
    int32_t rc = objfileBeginChunk(f, c->tag, c->major, c->minor, obj, parent);
    if (rc < 0) return rc;
    int32_t n = c->size;
    // Only the local count shrinks, so the kept data stays whole for the next save: "ab\n" has
    // size 3 and writes 2 bytes.
    if (f->form == kChunkFormText && n > 0 && c->data[n - 1] == '\n') --n;
    if (n > 0) rc = strmWrite(f->stream, c->data, n);
    // The chunk is ended even after a failed write, but the write's error is the one returned.
    int32_t end = objfileEndChunk(f);
    return rc < 0 ? rc : end;
}

int32_t keptNodeDestroy(void* obj) {
    freeChunk(&static_cast<KeptNode*>(obj)->chunk);
    return nodeDestroyDefault(obj);
}

int32_t keptNodeSerialize(void* obj, ChunkFile* f) {
    KeptNode* k = static_cast<KeptNode*>(obj);
    if (f->mode == kChunkModeRead) return readChunk(&k->chunk, f);
    return writeChunk(&k->chunk, obj, nodeGetParentRaw(obj), f);
}

void* keptNodeAspect(void* obj, int16_t code) {
    (void)obj;
    // The answer is a number carried in the pointer, not an address to follow.
    return code == kAspectKind ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
}

int32_t keptAttrDestroy(void* obj) {
    freeChunk(&static_cast<KeptAttr*>(obj)->chunk);
    return nodeDestroyDefault(obj);
}
}  // namespace

int32_t keptNodeCreate(void** out, uint16_t classId) {
    *out = nullptr;
    // Id 0 marks a class record not yet filled, and the upper bound keeps the index inside the
    // table.
    if (classId == 0 || classId >= kClassLimit) return errBadInput;
    NodeClassRecord* cls = &gNodeClasses[classId];
    if (!cls->base.classId) {
        nodeClassInit(cls, classId);
        cls->base.destroy = keptNodeDestroy;
        cls->base.aspect = keptNodeAspect;
        cls->base.serialize = keptNodeSerialize;
    }
    return nodeCreate(out, cls, sizeof(KeptNode));
}

bool keptIsNode(const void* obj) {
    uint16_t id = nodeGetClassId(obj);
    // Comparing the record, not just the id, tells a kept node from one whose class has the same
    // id but its own record.
    return id > 0 && id < kClassLimit && objClass(obj) == &gNodeClasses[id].base;
}

int32_t keptAttachChunk(void* owner, ChunkFile* f) {
    if (!gAttrClass.classId) {
        objClassInit(&gAttrClass, kClassKeptChunk);
        gAttrClass.destroy = keptAttrDestroy;
    }
    void* obj = nullptr;
    int32_t rc = objNew(&obj, &gAttrClass, sizeof(KeptAttr));
    if (rc < 0) return rc;
    KeptAttr* a = static_cast<KeptAttr*>(obj);
    rc = readChunk(&a->chunk, f);
    if (rc >= 0) rc = nodeAttachChild(owner, obj);
    // Until it is attached the attribute belongs to this function; deleting it also frees its
    // buffer through keptAttrDestroy.
    if (rc < 0) (void)objDelete(obj);
    return rc;
}

int32_t keptWriteAttrs(void* owner, ChunkFile* f) {
    if (!(nodeGetAspectValue(owner, kAspectKind) & kNodeKindHasChildren)) return 0;
    ListHeader* kids = &nodeHeader(owner)->children;
    // The list ends in a node whose succ is null, so an empty list runs no pass.
    for (ListNode* n = kids->head; n->succ; n = n->succ) {
        if (nodeGetClassId(n) != kClassKeptChunk) continue;
        int32_t rc = writeChunk(&reinterpret_cast<KeptAttr*>(n)->chunk, n, owner, f);
        if (rc < 0) return rc;
    }
    return 0;
}
