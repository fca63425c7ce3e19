// Node names, paths, tree copies and the source-file attribute; see
// nodename.h.
#include "core/base/nodename.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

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

int32_t sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

[[gnu::noinline]] int32_t nameCompare(void* node, const NodeNameRef* ref) {
    if (ref->second) return -1;
    NodeNameRef mine = {};
    (void)nodeNameOp(node, kNameOpGet, &mine);
    if (mine.number != ref->number) return -1;
    return sign(std::strcmp(mine.text, ref->text ? ref->text : ""));
}

void indexRename(void* node, bool add);
int32_t nameStore(uintptr_t* w, const NodeNameRef* ref);

[[gnu::noinline]] int32_t nameSet(void* node, const NodeNameRef* ref) {
    uintptr_t* w = nameWord(node);
    if (!w) return errNotImplemented;
    indexRename(node, false);
    int32_t rc = nameStore(w, ref);
    indexRename(node, true);
    return rc;
}

int32_t nameStore(uintptr_t* w, const NodeNameRef* ref) {
    NameBlock* old = blockOf(*w);
    const char* text = ref->text;
    if (!text || !*text) {
        memFree(old);
        *w = ref->number;
        return 0;
    }
    // A number given to the text the block holds (the numbering of a new
    // child) keeps the block.
    if (old && (old->text == text || std::strcmp(old->text, text) == 0)) {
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

int32_t nameNextFreeIndexed(void* parent, NodeNameRef* ref, int32_t* rc);

[[gnu::noinline]] int32_t nameNextFree(void* parent, NodeNameRef* ref) {
    if (ref->second) return 0;
    int32_t indexed = 0;
    if (nameNextFreeIndexed(parent, ref, &indexed)) return indexed;
    return nameNextFreePlain(parent, ref);
}
}  // namespace

int32_t nameNextFreePlain(void* parent, NodeNameRef* ref) {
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

namespace {

[[gnu::noinline]] int32_t nameFindChild(void* parent, NodeNameRef* ref) {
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

// The operations other than a get stay out of line, so that a get (most
// calls) takes no frame of theirs.
int32_t nodeNameOpDefault(void* obj, int16_t op, NodeNameRef* ref) {
    switch (op) {
        case kNameOpCompare:
            return nameCompare(obj, ref);
        case kNameOpGet:
            return nameGet(obj, ref);
        case kNameOpSet:
            return nameSet(obj, ref);
        case kNameOpNextFree:
            return nameNextFree(obj, ref);
        case kNameOpFindChild:
            return nameFindChild(obj, ref);
        default:
            return errNotImplemented;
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
            if ((v == 0 && *digits != '0') || v > 32767 || v < 0 || errno == ERANGE) {
                ref->text[0] = 0;  // the buffer is never left unterminated
                return errBadName;
            }
            ref->number = static_cast<uint16_t>(v);
            used += static_cast<int32_t>(end - p);
            p = end;
        } else {
            if (out < kNameMaxText) ref->text[out] = *p;
            ++out;
            ++used;
            ++p;
        }
        if (used > kNameMaxText) {
            ref->text[0] = 0;
            return errNameTooLong;
        }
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

// The sibling-name index. Per parent: text -> (number -> {count, a child
// holding that name}), with the list's first and last entries when the
// index was last brought up to date. It holds what a scan of the children
// with name op 1 would see (names with a second number left out), so the
// next free number is the highest number of the text plus 1.
namespace {
constexpr int32_t kIndexThreshold = 32;  // children before a parent gets an index

template <class T>
struct TrackedAllocator {
    using value_type = T;
    TrackedAllocator() = default;
    template <class U>
    TrackedAllocator(const TrackedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = memAlloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { memFree(p); }
    template <class U>
    bool operator==(const TrackedAllocator<U>&) const {
        return true;
    }
};

struct NameSlot {
    int32_t count;
    void* child;  // one child with the name; null when not known
};
using NumberMap = std::map<uint16_t, NameSlot, std::less<uint16_t>,
                           TrackedAllocator<std::pair<const uint16_t, NameSlot>>>;
using TrackedString = std::basic_string<char, std::char_traits<char>, TrackedAllocator<char>>;
// Looked up by string_view, so that a search makes no string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// The numbers of one text among the siblings and their slots. A slot per
// number from 0 up, while that array stays dense (it grows to a number
// below twice the numbers held plus 64); the numbers above it, in a tree.
// A slot of count 0 holds no number.
class NumberTable {
  public:
    NumberTable() = default;
    NumberTable(const NumberTable&) = delete;
    NumberTable& operator=(const NumberTable&) = delete;
    ~NumberTable() { memFree(dense_); }

    bool empty() const { return used_ == 0 && sparse_.empty(); }
    // The highest number held; -1 when none is.
    int32_t highest() const { return sparse_.empty() ? denseHighest_ : sparse_.rbegin()->first; }
    // The slot of a number held, or null.
    NameSlot* find(uint16_t number) {
        if (number < size_) return dense_[number].count > 0 ? &dense_[number] : nullptr;
        auto it = sparse_.find(number);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    // The slot of number, one of count 0 when it is not held: the caller
    // counts the name into it. Throws std::bad_alloc.
    NameSlot& take(uint16_t number) {
        if (number >= size_ && number < 2 * (used_ + sparse_.size()) + 64) grow(number);
        if (number < size_) {
            NameSlot& slot = dense_[number];
            if (slot.count == 0) {
                ++used_;
                if (number > denseHighest_) denseHighest_ = number;
            }
            return slot;
        }
        // A new highest number goes in at the end without a search.
        if (sparse_.empty() || number > sparse_.rbegin()->first)
            return sparse_.emplace_hint(sparse_.end(), number, NameSlot{0, nullptr})->second;
        return sparse_.try_emplace(number, NameSlot{0, nullptr}).first->second;
    }
    // The number's slot, its count come down to 0, is let go of.
    void release(uint16_t number) {
        if (number >= size_) {
            sparse_.erase(number);
            return;
        }
        dense_[number].child = nullptr;
        --used_;
        if (number == denseHighest_)
            while (denseHighest_ >= 0 && dense_[denseHighest_].count == 0) --denseHighest_;
    }

  private:
    // The array made to hold number; the tree's numbers below its new end
    // move into it.
    void grow(uint16_t number) {
        const int32_t size = std::min(std::max({number + 1, 2 * size_, 4}), 65536);
        auto* fresh = static_cast<NameSlot*>(memCalloc(static_cast<size_t>(size) * sizeof(NameSlot)));
        if (!fresh) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(fresh, dense_, static_cast<size_t>(size_) * sizeof(NameSlot));
        memFree(dense_);
        dense_ = fresh;
        size_ = size;
        while (!sparse_.empty() && sparse_.begin()->first < size_) {
            const auto it = sparse_.begin();
            dense_[it->first] = it->second;
            ++used_;
            denseHighest_ = std::max<int32_t>(denseHighest_, it->first);
            sparse_.erase(it);
        }
    }

    NameSlot* dense_ = nullptr;
    int32_t size_ = 0;
    int32_t used_ = 0;  // slots of the array that hold a number
    int32_t denseHighest_ = -1;
    NumberMap sparse_;
};

using TextMap = std::unordered_map<TrackedString, NumberTable, TextHash, TextEqual,
                                   TrackedAllocator<std::pair<const TrackedString, NumberTable>>>;

// The children whose names an index holds: an open-addressed table of
// their addresses (linear probing, half of it left empty at least, so
// that a search ends after a few slots), so that recording one takes no
// block of its own.
class ChildSet {
  public:
    ChildSet() = default;
    ChildSet(const ChildSet&) = delete;
    ChildSet& operator=(const ChildSet&) = delete;
    ~ChildSet() { memFree(slots_); }

    // False when the child was in already; throws std::bad_alloc when the
    // table cannot grow.
    bool insert(void* child) {
        if (2 * (count_ + 1) > capacity_) grow();
        size_t i = home(child);
        for (; slots_[i]; i = (i + 1) & (capacity_ - 1))
            if (slots_[i] == child) return false;
        slots_[i] = child;
        ++count_;
        return true;
    }
    // Whether the child was in; the ones after it in its probe run move
    // back over the gap.
    bool erase(void* child) {
        if (count_ == 0) return false;
        const size_t mask = capacity_ - 1;
        size_t i = home(child);
        for (; slots_[i] != child; i = (i + 1) & mask)
            if (!slots_[i]) return false;
        for (size_t j = (i + 1) & mask; slots_[j]; j = (j + 1) & mask) {
            const size_t h = home(slots_[j]);
            // slots_[j] may fill the gap at i unless its home lies in (i, j].
            if (((j - h) & mask) >= ((j - i) & mask)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = nullptr;
        --count_;
        return true;
    }

  private:
    size_t home(const void* p) const {
        const uint64_t k = reinterpret_cast<uintptr_t>(p) >> 3;
        return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        const size_t capacity = capacity_ ? 4 * capacity_ : 64;
        void** fresh = static_cast<void**>(memCalloc(capacity * sizeof(void*)));
        if (!fresh) throw std::bad_alloc();
        void** old = slots_;
        const size_t oldCapacity = capacity_;
        slots_ = fresh;
        capacity_ = capacity;
        shift_ = 64 - std::countr_zero(capacity);
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (!old[i]) continue;
            size_t j = home(old[i]);
            while (slots_[j]) j = (j + 1) & (capacity_ - 1);
            slots_[j] = old[i];
        }
        memFree(old);
    }

    void** slots_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
    int shift_ = 64;
};

struct ParentIndex {
    TextMap texts;
    ChildSet members;  // the children whose names are in texts
    ListNode* head;
    ListNode* tailpred;
    // The text entry of the last look-up: siblings named alike come one
    // after another, and a text compared is cheaper than one hashed.
    TextMap::value_type* lastText;
};
using IndexMap = std::unordered_map<void*, ParentIndex*, std::hash<void*>, std::equal_to<void*>,
                                    TrackedAllocator<std::pair<void* const, ParentIndex*>>>;
IndexMap* gIndexes = nullptr;
// The parent of the last index found, and that index: a parent's children
// are attached one after another.
void* gLastParent = nullptr;
ParentIndex* gLastIndex = nullptr;

[[gnu::always_inline]] inline ParentIndex* indexOf(void* parent) {
    if (!gIndexes || !parent) return nullptr;
    if (parent == gLastParent) return gLastIndex;
    auto it = gIndexes->find(parent);
    if (it == gIndexes->end()) return nullptr;
    gLastParent = parent;
    gLastIndex = it->second;
    return it->second;
}

// Whether the texts are equal; inline, as the texts compared are short.
bool sameText(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

// The entry of text in the index, or null.
TextMap::value_type* findText(ParentIndex* ix, const char* text) {
    if (ix->lastText && sameText(ix->lastText->first.c_str(), text)) return ix->lastText;
    auto t = ix->texts.find(std::string_view(text));
    if (t == ix->texts.end()) return nullptr;
    ix->lastText = &*t;
    return ix->lastText;
}

void snapshot(ParentIndex* ix, void* parent) {
    ListHeader* h = &static_cast<NodeHeader*>(parent)->children;
    ix->head = h->head;
    ix->tailpred = h->tailpred;
}

bool current(ParentIndex* ix, void* parent) {
    ListHeader* h = &static_cast<NodeHeader*>(parent)->children;
    return ix->head == h->head && ix->tailpred == h->tailpred;
}

void dropIndex(void* parent) {
    ParentIndex* ix = indexOf(parent);
    if (!ix) return;
    gIndexes->erase(parent);
    if (parent == gLastParent) gLastParent = gLastIndex = nullptr;
    ix->~ParentIndex();
    memFree(ix);
    if (gIndexes->empty()) {
        gIndexes->~IndexMap();
        memFreeAndClear(&gIndexes);
    }
}

// The child's name (text, number) into the index; t is the text's entry
// or null when the index has none.
void addNameAs(ParentIndex* ix, void* child, const char* text, uint16_t number,
               TextMap::value_type* t) {
    if (!ix->members.insert(child)) return;
    if (!t) {
        t = &*ix->texts.try_emplace(TrackedString(text)).first;
        ix->lastText = t;
    }
    NameSlot& slot = t->second.take(number);
    if (slot.count++ == 0) slot.child = child;
}

void addName(ParentIndex* ix, void* child) {
    NodeNameRef n = {};
    if (nodeNameOp(child, kNameOpGet, &n) < 0 || n.second) return;
    addNameAs(ix, child, n.text, n.number, findText(ix, n.text));
}

void removeName(ParentIndex* ix, void* child) {
    // Only a child the index holds: a node can carry this parent in its
    // header while it sits in another list.
    if (!ix->members.erase(child)) return;
    NodeNameRef n = {};
    if (nodeNameOp(child, kNameOpGet, &n) < 0 || n.second) return;
    TextMap::value_type* t = findText(ix, n.text);
    if (!t) return;
    NameSlot* s = t->second.find(n.number);
    if (!s) return;
    if (--s->count == 0) {
        t->second.release(n.number);
        if (t->second.empty()) {
            ix->lastText = nullptr;
            ix->texts.erase(ix->texts.find(std::string_view(n.text)));
        }
    } else if (s->child == child) {
        s->child = nullptr;
    }
}

// Scans the children into a fresh index for parent; null without memory.
ParentIndex* buildIndex(void* parent) {
    dropIndex(parent);
    try {
        if (!gIndexes) {
            void* p = memAlloc(sizeof(IndexMap));
            if (!p) return nullptr;
            gIndexes = new (p) IndexMap();
        }
        void* p = memAlloc(sizeof(ParentIndex));
        if (!p) return nullptr;
        ParentIndex* ix = new (p) ParentIndex();
        ix->lastText = nullptr;
        (*gIndexes)[parent] = ix;
        gLastParent = parent;
        gLastIndex = ix;
        for (void* c = nodeFirstSubobject(parent); c; c = nodeNextSubobject(c)) addName(ix, c);
        snapshot(ix, parent);
        return ix;
    } catch (const std::bad_alloc&) {
        dropIndex(parent);
        return nullptr;
    }
}

// The parent of a linked sub-object as its header records it.
void* linkedParent(void* node) {
    // The link first: a node being named for its attach is in no list yet.
    if (!static_cast<ListNode*>(node)->succ) return nullptr;
    if (nodeGetClassId(node) >= kClassAttrBoundary) return nullptr;
    return static_cast<NodeHeader*>(node)->parent;
}

// A change the index cannot follow drops it; the next use rebuilds it.
template <class Fn>
void safely(void* parent, Fn fn) {
    try {
        fn();
    } catch (const std::bad_alloc&) {
        dropIndex(parent);
    }
}

void indexRename(void* node, bool add) {
    void* parent = linkedParent(node);
    ParentIndex* ix = indexOf(parent);
    if (!ix) return;
    if (!current(ix, parent)) {
        dropIndex(parent);
        return;
    }
    safely(parent, [&] { add ? addName(ix, node) : removeName(ix, node); });
}

int32_t nameNextFreeIndexed(void* parent, NodeNameRef* ref, int32_t* rc) {
    ParentIndex* ix = indexOf(parent);
    if (ix && !current(ix, parent)) ix = nullptr;
    if (!ix) {
        int32_t n = 0;
        for (void* c = nodeFirstSubobject(parent); c && n < kIndexThreshold;
             c = nodeNextSubobject(c))
            ++n;
        if (n < kIndexThreshold) return 0;  // few children: the scan is cheap
        ix = buildIndex(parent);
        if (!ix) return 0;
    }
    const char* text = ref->text ? ref->text : "";
    TextMap::value_type* t = findText(ix, text);
    if (!t) {
        *rc = 0;
        return 1;
    }
    const NameSlot* s = t->second.find(ref->number);
    if (!s) {
        *rc = 0;
        return 1;
    }
    void* clash = s->count == 1 ? s->child : nullptr;
    if (!clash) {  // the first child of that name, in list order
        for (void* c = nodeFirstSubobject(parent); c && !clash; c = nodeNextSubobject(c)) {
            NodeNameRef n = {};
            if (nodeNameOp(c, kNameOpGet, &n) >= 0 && !n.second && n.number == ref->number &&
                std::strcmp(n.text, text) == 0)
                clash = c;
        }
    }
    ref->number = static_cast<uint16_t>(t->second.highest() + 1);
    ref->node = clash;
    *rc = 1;
    return 1;
}
}  // namespace

bool nameIndexAttachFast(void* parent, void* child, ListNode* after) {
    if (objClass(child)->nameOp != nodeNameOpDefault ||
        objClass(parent)->nameOp != nodeNameOpDefault)
        return false;
    ParentIndex* ix = indexOf(parent);
    if (!ix || !current(ix, parent)) return false;
    uintptr_t* w = nameWord(child);
    if (!w) return false;
    // As a get, the look-up of the next free number and a set of it would.
    NameBlock* b = blockOf(*w);
    const char* text = b ? b->text : "";
    uint16_t number = b ? b->number : static_cast<uint16_t>(*w);
    TextMap::value_type* t = findText(ix, text);
    if (t && t->second.find(number)) {
        number = static_cast<uint16_t>(t->second.highest() + 1);
        if (b)
            b->number = number;
        else
            *w = number;
    }
    listInsertAfter(static_cast<ListNode*>(child), after);
    safely(parent, [&] { addNameAs(ix, child, text, number, t); });
    if ((ix = indexOf(parent))) snapshot(ix, parent);
    return true;
}

void nameIndexAttached(void* parent, void* child) {
    ParentIndex* ix = indexOf(parent);
    if (!ix) return;
    // The list changed by exactly this insertion since the last snapshot?
    ListNode* n = static_cast<ListNode*>(child);
    ListHeader* h = &static_cast<NodeHeader*>(parent)->children;
    bool wasCurrent =
        (ix->head == h->head || (h->head == n && ix->head == n->succ)) &&
        (ix->tailpred == h->tailpred || (h->tailpred == n && ix->tailpred == n->pred));
    if (!wasCurrent) {
        dropIndex(parent);
        return;
    }
    safely(parent, [&] { addName(ix, child); });
    if ((ix = indexOf(parent))) snapshot(ix, parent);
}

void nameIndexUnlink(void* node) {
    ListNode* n = static_cast<ListNode*>(node);
    if (!n->succ) return;
    void* parent = linkedParent(node);
    ParentIndex* ix = indexOf(parent);
    if (ix && !current(ix, parent)) {
        dropIndex(parent);
        ix = nullptr;
    }
    if (ix) safely(parent, [&] { removeName(ix, node); });
    listRemove(n);
    if ((ix = indexOf(parent))) snapshot(ix, parent);
}

void nameIndexForget(void* obj) {
    dropIndex(obj);
}

bool nameIndexActive(void* parent) {
    return indexOf(parent) != nullptr;
}
