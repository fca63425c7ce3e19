// Node names, paths, tree copies and the source-file attribute; see
// nodename.h.
#include "core/base/nodename.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/arrayutil.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename_internal.h"
#include "core/base/treewalk.h"

namespace {
constexpr const char* kNoName = "NoName";  // string 9048
constexpr int32_t kPathRoomLimit = 64;
constexpr int32_t kFilePathBuffer = 260;

// The tracked block a name word points at when it holds a text.
struct NameBlock {
    uint16_t number;
    char text[1];
};

uintptr_t* nameWord(void* node) {
    return static_cast<uintptr_t*>(objClass(node)->aspect(node, kAspectName));
}

NameBlock* blockOf(uintptr_t word) {
    return word >= 0x10000 ? reinterpret_cast<NameBlock*>(word) : nullptr;
}

int32_t nameGet(void* node, NodeNameRef* ref) {
    static char empty[1] = {0};
    ref->text = empty;
    ref->number = 0;
    ref->second = 0;
    uintptr_t* w = nameWord(node);
    if (!w) return 1;
    if (NameBlock* b = blockOf(*w)) {
        ref->text = b->text;
        ref->number = b->number;
    } else {
        ref->number = static_cast<uint16_t>(*w);
    }
    return 1;
}

int32_t sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int32_t nameCompare(void* node, const NodeNameRef* ref) {
    if (ref->second) return -1;
    NodeNameRef mine = {};
    (void)nodeNameOp(node, kNameOpGet, &mine);
    if (mine.number != ref->number) return -1;
    return sign(std::strcmp(mine.text, ref->text ? ref->text : ""));
}

int32_t nameSet(void* node, const NodeNameRef* ref) {
    uintptr_t* w = nameWord(node);
    if (!w) return errNotImplemented;
    NameBlock* old = blockOf(*w);
    const char* text = ref->text;
    if (!text || !*text) {
        memFree(old);
        *w = ref->number;
        return 0;
    }
    if (old && std::strcmp(old->text, text) == 0) {
        old->number = ref->number;
        return 0;
    }
    size_t len = std::strlen(text);
    NameBlock* b = static_cast<NameBlock*>(memAlloc(len + 3));
    if (!b) return errNoMemory;
    b->number = ref->number;
    std::memcpy(b->text, text, len + 1);
    memFree(old);
    *w = reinterpret_cast<uintptr_t>(b);
    return 0;
}

int32_t nameNextFree(void* parent, NodeNameRef* ref) {
    if (ref->second) return 0;
    const char* text = ref->text ? ref->text : "";
    void* clash = nullptr;
    int32_t highest = -1;
    for (void* c = nodeFirstSubobject(parent); c; c = nodeNextSubobject(c)) {
        NodeNameRef n = {};
        if (nodeNameOp(c, kNameOpGet, &n) < 0 || n.second) continue;
        if (std::strcmp(n.text, text) != 0) continue;
        if (n.number > highest) highest = n.number;
        if (n.number == ref->number && !clash) clash = c;
    }
    if (!clash) return 0;
    ref->number = static_cast<uint16_t>(highest + 1);
    ref->node = clash;
    return 1;
}

int32_t nameFindChild(void* parent, NodeNameRef* ref) {
    for (void* c = nodeFirstSubobject(parent); c; c = nodeNextSubobject(c)) {
        if (nodeNameOp(c, kNameOpCompare, ref) == 0) {
            ref->node = c;
            return 0;
        }
    }
    return errNotFound;
}

void lowerInPlace(char* s) {
    for (; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

struct SourceFileAttr {
    AttrHeader head;
    char path[1];
};
ObjClassRecord gSourceFileClass = {};

int32_t deleteFileAttr(void* obj) {
    void* attr = nodeFindChild(obj, kClassSourceFile);
    return attr ? objDelete(attr) : 0;
}
}  // namespace

int32_t nodeNameOpDefault(void* obj, int16_t op, NodeNameRef* ref) {
    switch (op) {
        case kNameOpCompare: return nameCompare(obj, ref);
        case kNameOpGet: return nameGet(obj, ref);
        case kNameOpSet: return nameSet(obj, ref);
        case kNameOpNextFree: return nameNextFree(obj, ref);
        case kNameOpFindChild: return nameFindChild(obj, ref);
        default: return errNotImplemented;
    }
}

int32_t nodeSetName(void* node, const char* text, uint16_t number) {
    NodeNameRef ref = {const_cast<char*>(text), number, 0, nullptr};
    return nodeNameOp(node, kNameOpSet, &ref);
}

int32_t nodeGetName(void* node, char* buffer, int32_t size) {
    NodeNameRef ref = {};
    int32_t rc = nodeNameOp(node, kNameOpGet, &ref);
    if (rc < 0) {
        if (size > 0) buffer[0] = 0;
        return rc;
    }
    return nameFormat(&ref, buffer, size);
}

int32_t nodeCopyName(void* from, void* to) {
    NodeNameRef ref = {};
    if (nodeNameOp(from, kNameOpGet, &ref) < 0) return 0;
    return nodeNameOp(to, kNameOpSet, &ref);
}

int32_t nodeSetNameText(void* node, AtomHandle name) {
    const char* text = atomGetString(name);
    char buffer[kNameTextBuffer];
    NodeNameRef ref = {buffer, 0, 0, nullptr};
    int32_t rc = nameParse(text ? text : "", &ref);
    if (rc < 0) return rc;
    return nodeNameOp(node, kNameOpSet, &ref);
}

int32_t nameFormat(const NodeNameRef* ref, char* buffer, int32_t size) {
    if (size < 1) return 0;
    const char* text = ref->text && *ref->text ? ref->text : kNoName;
    int32_t n = strCopyBounded(text, buffer, size);
    char part[16];
    if (ref->number) {
        int32_t k = std::snprintf(part, sizeof part, ",%u", ref->number);
        if (n + k < size) n += strCopyBounded(part, buffer + n, size - n);
    }
    if (ref->second) {
        int32_t k = std::snprintf(part, sizeof part, "#%u", ref->second);
        if (n + k < size) n += strCopyBounded(part, buffer + n, size - n);
    }
    return n;
}

int32_t nameParse(const char* text, NodeNameRef* ref) {
    ref->number = 0;
    ref->second = 0;
    int32_t used = 0;  // characters before the end or the ">"
    int32_t out = 0;
    const char* p = text;
    while (*p && *p != '>') {
        if (*p == ',') {
            const char* digits = p + 1;
            char* end = nullptr;
            errno = 0;
            long v = std::strtol(digits, &end, 10);
            // A number that reads as 0 without a "0" behind the comma, one
            // above 32767 and (since a name number is unsigned) a negative
            // one are not names.
            if ((v == 0 && *digits != '0') || v > 32767 || v < 0 || errno == ERANGE)
                return errBadName;
            ref->number = static_cast<uint16_t>(v);
            used += static_cast<int32_t>(end - p);
            p = end;
        } else {
            if (out < kNameMaxText) ref->text[out] = *p;
            ++out;
            ++used;
            ++p;
        }
        if (used > kNameMaxText) return errNameTooLong;
    }
    ref->text[out < kNameMaxText ? out : kNameMaxText] = 0;
    if (strcasecmp(ref->text, kNoName) == 0) ref->text[0] = 0;
    return used + (*p == '>' ? 1 : 0);
}

int32_t nodeGetPathName(void* root, void* node, char* buffer, int32_t size) {
    if (size > 0) buffer[0] = 0;
    // The levels from node up to (not including) root.
    int32_t depth = 0;
    void* x = node;
    while (x && x != root) {
        ++depth;
        void* up = nodeGetParent(x);
        if (!up && root) return errNotSubobject;
        x = up;
    }
    int32_t counted = 0;
    int32_t written = 0;
    for (int32_t level = depth - 1; level >= 0; --level) {
        void* n = node;
        for (int32_t i = 0; i < level; ++i) n = nodeGetParent(n);
        char name[kPathRoomLimit];
        int32_t len = nodeGetName(n, name, sizeof name);
        if (len < 0) len = 0;
        counted += len + 1;
        if (size - written > kPathRoomLimit) {
            std::memcpy(buffer + written, name, static_cast<size_t>(len));
            written += len;
            buffer[written++] = '>';
            buffer[written] = 0;
        }
    }
    if (written > 0) buffer[written - 1] = 0;
    return counted > 0 ? counted - 1 : 0;
}

int32_t nodeFindByPath(void* root, void** out, const char* path) {
    if (!path || !*path) return errNotFound;
    void* cur = root;
    char text[kNameTextBuffer];
    while (*path) {
        NodeNameRef ref = {text, 0, 0, nullptr};
        int32_t n = nameParse(path, &ref);
        if (n < 0) return n;
        if (n == 0) break;
        int32_t rc = nodeNameOp(cur, kNameOpFindChild, &ref);
        if (rc < 0) return rc;
        cur = ref.node;
        *out = cur;
        path += n;
    }
    return 0;
}

namespace {
struct CopyState {
    int32_t (*copy)(void*, void**);
    void* rootCopy;
    void* current;
    int32_t level;
    int32_t depth;  // the walk's depth, read through the request
    TreeWalkRequest* req;
};

int32_t copyVisit(void* node, void* arg) {
    CopyState* s = static_cast<CopyState*>(arg);
    int32_t d = s->req->depth;
    if (d > s->level) return 0;  // its parent was not copied
    while (d < s->level) {
        s->current = nodeGetParentRaw(s->current);
        s->level -= 1;
    }
    void* copy = nullptr;
    int32_t rc = s->copy(node, &copy);
    if (rc == errNotImplemented || (rc >= 0 && !copy)) return 0;
    if (rc >= 0 && s->rootCopy) rc = nodeAttachChild(s->current, copy);
    if (rc < 0) {
        if (copy) (void)nodeDeleteTree(copy);
        return rc;
    }
    if (!s->rootCopy) {
        s->rootCopy = copy;
        s->level = d + 1;
    } else {
        s->level += 1;
    }
    s->current = copy;
    return 0;
}
}  // namespace

int32_t nodeCopyTree(void* root, void** out, int32_t (*copy)(void*, void**), uint32_t mode) {
    *out = nullptr;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    CopyState state = {copy ? copy : nodeDuplicate, nullptr, nullptr, 0, 0, &req};
    req.callback = copyVisit;
    req.argument = &state;
    req.mode = mode;
    int32_t rc = treeWalk(root, &req);
    if (rc < 0) {
        if (state.rootCopy) (void)nodeDeleteTree(state.rootCopy);
        return rc;
    }
    *out = state.rootCopy;
    return 0;
}

int32_t nodeSetFileName(void* obj, const char* path) {
    int32_t rc = deleteFileAttr(obj);
    if (rc < 0) return rc;
    if (!path || !*path) return 0;
    if (gSourceFileClass.classId == 0) objClassInit(&gSourceFileClass, kClassSourceFile);
    size_t len = std::strlen(path);
    void* attr = nullptr;
    rc = objNew(&attr, &gSourceFileClass, static_cast<int32_t>(sizeof(AttrHeader) + len + 1));
    if (rc < 0) return rc;
    char* copy = static_cast<SourceFileAttr*>(attr)->path;
    std::memcpy(copy, path, len + 1);
    lowerInPlace(copy);
    return nodeAttachChild(obj, attr);
}

void* nodeFindFileAttr(void* root, const char* path) {
    if (!root || !path) return nullptr;
    struct Find {
        char path[kFilePathBuffer];
        void* found;
    } f = {};
    strCopyBounded(path, f.path, kFilePathBuffer);
    lowerInPlace(f.path);
    (void)nodeWalkSimple(
        root,
        [](void* n, void* arg) -> int32_t {
            Find* fa = static_cast<Find*>(arg);
            if (nodeGetClassId(n) != kClassSourceFile) return 0;
            if (std::strcmp(static_cast<SourceFileAttr*>(n)->path, fa->path) != 0) return 0;
            fa->found = n;
            return 1;
        },
        &f);
    return f.found;
}

void* nodeFindByFileName(void* root, const char* path) {
    void* attr = nodeFindFileAttr(root, path);
    return attr ? objGetParentFromList(attr) : nullptr;
}

int32_t nodeClaimFileName(void* root, void* obj, const char* path) {
    void* holder = nodeFindByFileName(obj, path);
    if (!holder) holder = nodeFindByFileName(root, path);
    if (holder == obj) return 0;
    if (holder) {
        int32_t rc = nodeSetFileName(holder, nullptr);
        if (rc < 0) return rc;
    }
    return nodeSetFileName(obj, path);
}

const char* nodeGetFileName(void* obj) {
    void* attr = nodeFindChild(obj, kClassSourceFile);
    return attr ? static_cast<SourceFileAttr*>(attr)->path : nullptr;
}

// The sibling-name index is filled in with the numbering fast path.
void nameIndexAttached(void*, void*) {}
void nameIndexDetach(void*) {}
void nameIndexForget(void*) {}
