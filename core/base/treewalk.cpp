// Tree walks; see treewalk.h.
#include "core/base/treewalk.h"

#include "core/base/node.h"

namespace {
uint32_t flagsOf(void* node) {
    return static_cast<NodeHeader*>(node)->flags;
}

// A pred without a pred of its own is the list head, not a node. An attribute ends the walk
// instead of being skipped, so sub-objects must precede the attributes in a child list.
void* prevSubobject(void* node) {
    ListNode* n = static_cast<ListNode*>(node)->pred;
    return n && n->pred && nodeGetClassId(n) < kClassAttrBoundary ? n : nullptr;
}

void* lastSubobject(void* node) {
    void* c = nodeLastChild(node);
    while (c && nodeGetClassId(c) >= kClassAttrBoundary) {
        ListNode* p = static_cast<ListNode*>(c)->pred;
        c = p && p->pred ? p : nullptr;
    }
    return c;
}

int32_t visit(void* node, TreeWalkRequest* req) {
    int32_t r = req->callback(node, req->argument);
    // Only a stopping result is stored; after a complete walk the field keeps what the caller put
    // there.
    if (r) req->result = r;
    return r;
}

// Walks the children of node with fn, first to last or last to first.
template <class Fn>
int32_t walkChildren(void* node, TreeWalkRequest* req, bool reverse, Fn fn) {
    req->depth += 1;
    int32_t r = 0;
    if (!reverse) {
        // The step to the next child reads c after fn has run, even when r ends the loop, so a
        // callback must leave its node linked and alive.
        for (void* c = nodeFirstSubobject(node); c && !r; c = nodeNextSubobject(c)) r = fn(c);
    } else {
        for (void* c = lastSubobject(node); c && !r; c = prevSubobject(c)) r = fn(c);
    }
    req->depth -= 1;
    return r;
}

int32_t filtered(void* node, TreeWalkRequest* req, uint32_t m, bool reverse) {
    // Read before the callback, so a callback that changes this node's flags does not alter the
    // mode its children get.
    uint32_t f = flagsOf(node);
    bool visited;
    uint32_t childMode = m;
    if (m & kWalkFlagFilter) {
        visited = (f & m) || ((req->mode & kWalkUnselected) && !(f & kNodeSelected));
    } else {
        // In this branch bit 0x2 of m means that the parent was visited. From m 1, a node with
        // flag bit 0x1 is visited and passes 3 down, so a child with only flag bit 0x2 matches
        // too; below an unvisited node m is 1 again.
        uint32_t s = f & m;
        bool selMember = (f & (kNodeSelected | kNodeMember)) == (kNodeSelected | kNodeMember);
        if (s) {
            // Without kWalkSelected in m, a node that is both selected and a member stays out even
            // under a visited parent.
            visited = !selMember || (m & kWalkSelected);
        } else {
            visited = (req->mode & kWalkUnselected) && !(f & (kNodeSelected | kNodeMember));
        }
        childMode = visited ? (m | kWalkUnselected) : (m & ~kWalkUnselected);
    }
    if (visited) {
        if (int32_t r = visit(node, req)) return r;
    } else {
        // Skipping does not prune: the children are still tested below.
        req->mode |= kWalkSkipped;
    }
    return walkChildren(node, req, reverse,
                        [&](void* c) { return filtered(c, req, childMode, reverse); });
}
}  // namespace

void treeWalkInit(TreeWalkRequest* req) {
    req->depth = 0;
}

int32_t treeWalk(void* root, TreeWalkRequest* req) {
    if (!root) return 0;
    switch (req->mode & (kWalkReverse | kWalkAll)) {
        case kWalkAll:
            return treeWalkPreorder(root, req);
        case kWalkReverse | kWalkAll:
            return treeWalkReverse(root, req);
        default: {
            // Drops kWalkUnselected, which filtered reads from req->mode instead, and the top
            // bits, which would otherwise be matched against node flags. Mode 2 thus starts with m
            // 0.
            uint32_t m = req->mode & 0x0FFFFFFD;
            return (req->mode & kWalkReverse) ? treeWalkFilteredReverse(root, req, m)
                                              : treeWalkFiltered(root, req, m);
        }
    }
}

int32_t treeWalkPreorder(void* node, TreeWalkRequest* req) {
    if (int32_t r = visit(node, req)) return r;
    return walkChildren(node, req, false, [&](void* c) { return treeWalkPreorder(c, req); });
}

int32_t treeWalkReverse(void* node, TreeWalkRequest* req) {
    if (int32_t r = visit(node, req)) return r;
    return walkChildren(node, req, true, [&](void* c) { return treeWalkReverse(c, req); });
}

int32_t treeWalkFiltered(void* node, TreeWalkRequest* req, uint32_t m) {
    return filtered(node, req, m, false);
}

int32_t treeWalkFilteredReverse(void* node, TreeWalkRequest* req, uint32_t m) {
    return filtered(node, req, m, true);
}

int32_t nodeForEachChild(void* node, int32_t (*fn)(void*, void*), void* argument) {
    void* c = nodeFirstSubobject(node);
    while (c) {
        void* next = nodeNextSubobject(c);
        if (int32_t r = fn(c, argument)) return r;
        c = next;
    }
    return 0;
}

int32_t nodeForEachChildReverse(void* node, int32_t (*fn)(void*, void*), void* argument) {
    void* c = lastSubobject(node);
    while (c) {
        void* prev = prevSubobject(c);
        if (int32_t r = fn(c, argument)) return r;
        c = prev;
    }
    return 0;
}

int32_t nodeWalkSimple(void* node, int32_t (*fn)(void*, void*), void* argument) {
    if (int32_t r = fn(node, argument)) return r;
    // The children are read after fn has run on the node, so fn must not free it. An entry without
    // a succ is the list's tail and ends the loop.
    ListNode* c = static_cast<ListNode*>(nodeFirstChild(node));
    while (c && c->succ) {
        ListNode* next = c->succ;
        if (int32_t r = nodeWalkSimple(c, fn, argument)) return r;
        c = next;
    }
    return 0;
}

int32_t nodeSetFlagsTree(void* root, uint32_t mode, uint32_t value, uint32_t mask) {
    if (!root || mask == 0) return static_cast<int32_t>(mask);
    struct Args {
        uint32_t value, mask;
    } args = {value, mask};
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = mode;
    req.argument = &args;
    req.callback = [](void* n, void* arg) -> int32_t {
        const Args* a = static_cast<const Args*>(arg);
        NodeHeader* h = static_cast<NodeHeader*>(n);
        // Value bits outside the mask are dropped: flags 0x5 with value 0x6 and mask 0x3 become
        // 0x6.
        h->flags = (h->flags & ~a->mask) | (a->value & a->mask);
        return 0;
    };
    return treeWalk(root, &req);
}
