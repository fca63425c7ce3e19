// Virtual memory: a stack-like arena of up to 64 segments that only grows,
// except that restore cuts it back to a save's position. Holds: allocation
// order is reference order (anything allocated after a save has a VmRef at
// or above the save's position); every allocation is a multiple of 4 bytes;
// fresh VM is zero. Writes into data older than the last save record the
// old bytes first (undo entries, kept in VM at the current level), and
// restore copies them back before it releases what was allocated since.
#include <cstring>

#include "core/base/mem.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/ps_internal.h"

// Hands out VM as references made of a segment index and an offset, and takes it back in bulk when
// a saved level is restored. psVmAlloc moves the current segment's top forward and calls psVmGrow
// when too little room is left. psSave opens a level by noting the position; from then on, older
// data has to pass through psSaveBeforeWrite or psSaveDictBlock before it changes. psRestore makes
// its checks, replays the undo entries through undoSaves, then clears or frees what lies above the
// noted position. The state shared by these steps is in gPsVm.
PsVm gPsVm;

namespace {
uint32_t gSerial = 0;

struct UndoHead {
    VmRef next;
    VmRef ref;
    uint32_t size;
};

// Goes from the innermost level outwards and from the newest entry to the oldest in a bucket, so
// where one ref was recorded twice, the oldest bytes are copied last and win.
void undoSaves(int32_t level) {
    for (int32_t l = gPsVm.level; l > level; --l) {
        PsSaveRecord& r = gPsVm.rec[l];
        for (int32_t b = 0; b < 32; ++b) {
            for (VmRef e = r.buckets[b]; e != 0;) {
                UndoHead h;
                std::memcpy(&h, psVmPtr(e), sizeof h);
                std::memcpy(psVmPtr(h.ref), psVmPtr(e) + sizeof h, h.size);
                e = h.next;
            }
            r.buckets[b] = 0;
        }
    }
    gPsVm.level = level;
}

bool newerThan(const PsObject& o, uint32_t pos) {
    switch (o.type) {
        case psTypeString:
        case psTypeArray:
        case psTypePacked:
        case psTypeDict:
        case psTypeName:  // a name made after the save loses its entry at restore
            return o.val >= pos;
        default:
            return false;
    }
}

// Runs before psRestore has changed anything, so a refused restore leaves the state as it was.
void checkStackRefs(uint32_t pos) {
    for (int32_t i = 0; i < gPs.osCount; ++i)
        if (newerThan(gPs.os[i], pos)) psError(psErrInvalidRestore);
    for (int32_t i = 0; i < gPs.esCount; ++i)
        if (newerThan(gPs.es[i], pos)) psError(psErrInvalidRestore);
    for (int32_t i = 0; i < gPs.dsCount; ++i)
        if (newerThan(gPs.ds[i], pos)) psError(psErrInvalidRestore);
}

// Objects kept outside VM that may refer to what the restore releases.
void forgetNewerHeld(uint32_t pos) {
    for (PsObject& o : gPs.errValues)
        if (newerThan(o, pos)) o = PsObject{};
    if (newerThan(gPs.nullCurrent, pos)) gPs.nullCurrent = PsObject{};
}
}  // namespace

void psVmInit(int32_t first) {
    const uint32_t size = gPsVm.segSize;
    // segSize is the one setting that survives the clearing, so it must be set beforehand;
    // psVmGrow divides by it.
    std::memset(&gPsVm, 0, sizeof gPsVm);
    gPsVm.segSize = size > kPsSegmentMax ? kPsSegmentMax : size;
    gPsVm.current = first;
    gPsVm.first = first;
    gPsVm.limit = static_cast<uint32_t>(kPsSegments - first) * gPsVm.segSize;
    gSerial = 0;
}

// Rounds need up to k whole segments and makes them one block, held by the last of k indexes. With
// a segSize of 1000, a need of 2500 and a used segment 4, k is 3: indexes 5 and 6 stay empty and 7
// holds 3000 bytes. The first keep bytes above the old top are scratch data and move along.
void psVmGrow(uint32_t need, uint32_t keep) {
    const uint32_t k = (need + gPsVm.segSize - 1) / gPsVm.segSize;
    const uint64_t blockSize = static_cast<uint64_t>(k) * gPsVm.segSize;
    PsSegment& cur = gPsVm.seg[gPsVm.current];
    const bool empty = cur.top == 0;
    const int32_t last = empty ? gPsVm.current + static_cast<int32_t>(k) - 1
                               : gPsVm.current + static_cast<int32_t>(k);
    if (last >= kPsSegments || blockSize > kPsSegmentMax * 4ull) psError(psErrVmError);
    auto* block = static_cast<uint8_t*>(memCalloc(static_cast<uint32_t>(blockSize)));
    if (block == nullptr) psError(psErrMemoryAllocation);
    if (keep > 0 && cur.base != nullptr) {
        std::memcpy(block, cur.base + cur.top, keep);
        std::memset(cur.base + cur.top, 0, keep);  // a restore may reuse this tail
    }
    // An empty segment gives up its index to the new block. Otherwise its unused tail is counted
    // as used, because allocation moves on to the higher index.
    if (empty) {
        memFree(cur.base);
        cur = PsSegment{};
        --gPsVm.current;
    } else {
        gPsVm.used += cur.end - cur.top;
    }
    for (uint32_t i = 0; i < k; ++i) {
        ++gPsVm.current;
        gPsVm.seg[gPsVm.current] = PsSegment{};
    }
    gPsVm.seg[gPsVm.current] = PsSegment{block, 0, static_cast<uint32_t>(blockSize)};
}

VmRef psVmAlloc(uint32_t n) {
    n = (n + 3u) & ~3u;
    PsSegment* s = &gPsVm.seg[gPsVm.current];
    if (s->end - s->top < n) {
        psVmGrow(n, 0);
        s = &gPsVm.seg[gPsVm.current];
    }
    // The index sits above bit 24, so references grow with allocation order: segment 2 with top
    // 0x40 gives 0x02000040.
    const VmRef r = (static_cast<uint32_t>(gPsVm.current) << 24) | s->top;
    s->top += n;
    gPsVm.used += n;
    if (gPsVm.used > gPsVm.hwm) gPsVm.hwm = gPsVm.used;
    return r;
}

void* psVmAllocPtr(uint32_t n) {
    return psVmPtr(psVmAlloc(n));
}

// Gives n writable bytes at offset i above the top without claiming them. The next psVmAlloc
// starts at the same top, so it takes over whatever was built here. A call may move the data, so
// earlier scratch pointers must not be kept across it.
uint8_t* psVmScratch(uint32_t i, uint32_t n) {
    PsSegment* s = &gPsVm.seg[gPsVm.current];
    if (static_cast<uint64_t>(s->top) + i + n > s->end) {
        psVmGrow(i + n, i);
        s = &gPsVm.seg[gPsVm.current];
    }
    return s->base + s->top + i;
}

// Scratch bytes lie above the top, where psRestore does not clear; this puts back the zeros that
// later allocations count on.
void psVmScrubScratch(uint32_t n) {
    PsSegment& s = gPsVm.seg[gPsVm.current];
    if (s.base == nullptr) return;
    const uint32_t room = s.end - s.top;
    std::memset(s.base + s.top, 0, n < room ? n : room);
}

void psVmSetSegment(int32_t index, uint8_t* base, uint32_t length) {
    // Top equals end, so the segment counts as full and no allocation lands in it.
    gPsVm.seg[index] = PsSegment{base, length, length};
}

void psVmFreeAll() {
    for (int32_t i = gPsVm.current; i >= gPsVm.first && i > 0; --i) {
        memFree(gPsVm.seg[i].base);
        gPsVm.seg[i] = PsSegment{};
    }
    gPsVm.current = gPsVm.first;
}

void psSave(PsObject* out) {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPsVm.level >= kPsSaveLevels - 1 || gPs.gDepth >= kPsGStateMax) psError(psErrLimitCheck);
    psGsave();
    const int32_t l = gPsVm.level;
    *out = PsObject{psTypeSave, 0, static_cast<uint16_t>(l), gPsVm.rec[l].serial};
    PsSaveRecord& r = gPsVm.rec[l + 1];
    r.serial = ++gSerial;
    r.gDepth = gPs.gDepth;
    r.packing = gPsVm.packing;
    r.segment = gPsVm.current;
    r.top = gPsVm.seg[gPsVm.current].top;
    r.used = gPsVm.used;
    std::memset(r.buckets, 0, sizeof r.buckets);
    gPsVm.level = l + 1;
}

void psSaveBeforeWrite(VmRef ref, uint32_t size) {
    if (gPsVm.level == 0 || size == 0) return;
    PsSaveRecord& r = gPsVm.rec[gPsVm.level];
    // Data made since the save vanishes at restore, so its old bytes need no copy.
    if (ref >= psVmPosition(r)) return;
    const uint32_t bucket = ref % 31;
    for (VmRef e = r.buckets[bucket]; e != 0;) {
        UndoHead h;
        std::memcpy(&h, psVmPtr(e), sizeof h);
        // A shorter entry is not enough. If ref 100 was recorded with 4 bytes and now 8 are to
        // change, a second entry goes in front; undo copies the 8 bytes first, then the 4 original
        // ones over them.
        if (h.ref == ref && h.size >= size) return;
        e = h.next;
    }
    const VmRef e = psVmAlloc(static_cast<uint32_t>(sizeof(UndoHead)) + size);
    const UndoHead h{r.buckets[bucket], ref, size};
    std::memcpy(psVmPtr(e), &h, sizeof h);
    std::memcpy(psVmPtr(e) + sizeof h, psVmPtr(ref), size);
    r.buckets[bucket] = e;
}

// Records a whole dictionary block for undo (bucket 31).
void psSaveDictBlock(VmRef dict, uint32_t size) {
    // Bucket 31 is out of reach of ref % 31, which ends at 30. Neither level, age nor an earlier
    // copy is tested here, so that is up to the caller.
    PsSaveRecord& r = gPsVm.rec[gPsVm.level];
    const VmRef e = psVmAlloc(static_cast<uint32_t>(sizeof(UndoHead)) + size);
    const UndoHead h{r.buckets[31], dict, size};
    std::memcpy(psVmPtr(e), &h, sizeof h);
    std::memcpy(psVmPtr(e) + sizeof h, psVmPtr(dict), size);
    r.buckets[31] = e;
}

void psRestore(int32_t level, int64_t serial) {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (level < gPs.ctx.saveLevel || level >= gPsVm.level) psError(psErrInvalidRestore);
    // A serial of -1 skips this comparison.
    if (serial != -1 && static_cast<uint32_t>(serial) != gPsVm.rec[level].serial)
        psError(psErrInvalidRestore);
    const PsSaveRecord r = gPsVm.rec[level + 1];
    const uint32_t pos = psVmPosition(r);
    checkStackRefs(pos);
    gPs.gDepth = r.gDepth;
    gPsVm.packing = r.packing;
    psCloseFilesAbove(level);
    psTrimNames(pos);
    // Must come before the segments are cut back, since the undo entries themselves lie in the
    // memory to be released.
    undoSaves(level);
    psLookupInvalidate();
    forgetNewerHeld(pos);
    psFontRestore(&r);
    PsSegment& s = gPsVm.seg[r.segment];
    if (s.base != nullptr && s.top > r.top) std::memset(s.base + r.top, 0, s.top - r.top);
    for (int32_t i = gPsVm.current; i > r.segment; --i) {
        memFree(gPsVm.seg[i].base);
        gPsVm.seg[i] = PsSegment{};
    }
    gPsVm.current = r.segment;
    s.top = r.top;
    gPsVm.used = r.used;
    // psSave noted gDepth after its own psGsave, so this last step takes off that state too.
    psGrestore();
}
