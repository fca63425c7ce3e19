// The chunk registry; see chunkreg.h. Small fixed tables: the program
// registers a few dozen tags and steps once, at start-up.
#include "core/scene/files/chunkreg.h"

#include <cassert>
#include <cstddef>

#include "core/base/err.h"

namespace {
// Keeps copies of handlers, after-load steps and write-skip tests in fixed arrays, in the order
// they were registered. Rank order is made only at use: writing and after-load runs scan the whole
// table again for each next entry, so nothing is ever sorted or moved. Registration uses the same
// tag lookup as the readers to detect a tag it already holds. All of it is shared global state,
// which one reset empties.
constexpr size_t kMaxHandlers = 96;
constexpr size_t kMaxSteps = 48;

ChunkHandler gHandlers[kMaxHandlers];
size_t gHandlerCount = 0;
AfterLoadStep gSteps[kMaxSteps];
size_t gStepCount = 0;
ObjectExportFn gExporter = nullptr;
constexpr size_t kMaxWriteSkips = 4;
ChunkWriteSkipFn gWriteSkips[kMaxWriteSkips];
size_t gWriteSkipCount = 0;

// Phases are bit masks: at one rank, phases 1 and 5 collide through bit 1, while 1 and 2 do not.
// Only an assert calls this, hence maybe_unused.
[[maybe_unused]] bool sharesRank(const AfterLoadStep& a, const AfterLoadStep& b) {
    return a.rank == b.rank && (a.phases & b.phases) != 0;
}

[[maybe_unused]] bool sameHandler(const ChunkHandler& a, const ChunkHandler& b) {
    return a.tag == b.tag && a.create == b.create && a.read == b.read && a.write == b.write &&
           a.writePoint == b.writePoint && a.writeRank == b.writeRank && a.flags == b.flags;
}
}  // namespace

// A start-up run a second time in one process (the program restarted by a
// test) registers the same handlers again: that is not a second handler.
int32_t chunkRegister(const ChunkHandler* h) {
    assert(h && (h->create || h->read || h->write));
    if (const ChunkHandler* old = chunkFindHandler(h->tag)) {
        assert(sameHandler(*old, *h) && "a chunk tag has one handler");
        (void)old;
        return 0;
    }
    // chunkWriteAt moves strictly upward in rank, so the second of two writers with one rank and
    // point would be passed over.
    for (size_t i = 0; i < gHandlerCount; ++i) {
        assert(!(h->write && gHandlers[i].writePoint == h->writePoint &&
                 gHandlers[i].writeRank == h->writeRank) &&
               "one writer per rank and point");
    }
    assert(gHandlerCount < kMaxHandlers);
    // chunkWriteAt calls the writer of any entry at its point without a null test, so a write
    // point must come with a writer.
    assert((h->write != nullptr) == (h->writePoint != kChunkWriteNone));
    if (gHandlerCount >= kMaxHandlers) return errNoMemory;
    gHandlers[gHandlerCount++] = *h;
    return 0;
}

const ChunkHandler* chunkFindHandler(uint32_t tag) {
    for (size_t i = 0; i < gHandlerCount; ++i) {
        if (gHandlers[i].tag == tag) return &gHandlers[i];
    }
    return nullptr;
}

int32_t chunkWriteAt(uint16_t point, ChunkFile* f, void* scene) {
    // Ascending rank: each pass takes the lowest rank above the last one.
    int32_t last = -1;
    for (;;) {
        const ChunkHandler* next = nullptr;
        for (size_t i = 0; i < gHandlerCount; ++i) {
            const ChunkHandler& h = gHandlers[i];
            // Starting from -1 lets rank 0 take part. With ranks 200 and 100 registered in that
            // order, the passes take 100, then 200, then find none and return 0.
            if (h.writePoint != point || static_cast<int32_t>(h.writeRank) <= last) continue;
            if (!next || h.writeRank < next->writeRank) next = &h;
        }
        if (!next) return 0;
        last = next->writeRank;
        if (int32_t rc = next->write(f, scene); rc < 0) return rc;
    }
}

int32_t chunkRegisterAfterLoad(const AfterLoadStep* s) {
    assert(s && s->run && s->phases);
    for (size_t i = 0; i < gStepCount; ++i) {
        const AfterLoadStep& old = gSteps[i];
        // Tested before the rank assert, because a repeated step shares its rank with itself. The
        // function alone is not enough: one function may stand at different ranks for different
        // phases.
        if (old.run == s->run && old.rank == s->rank && old.phases == s->phases) return 0;
        assert(!sharesRank(old, *s) && "one step per rank and phase");
    }
    assert(gStepCount < kMaxSteps);
    if (gStepCount >= kMaxSteps) return errNoMemory;
    gSteps[gStepCount++] = *s;
    return 0;
}

namespace {
// The step of a phase that runs after the rank last (-1: the first), or null.
const AfterLoadStep* nextStep(uint16_t phase, int32_t last) {
    const AfterLoadStep* next = nullptr;
    for (size_t i = 0; i < gStepCount; ++i) {
        const AfterLoadStep& s = gSteps[i];
        if (!(s.phases & phase) || static_cast<int32_t>(s.rank) <= last) continue;
        if (!next || s.rank < next->rank) next = &s;
    }
    return next;
}
}  // namespace

void chunkRunAfterLoad(uint16_t phase, AfterLoadContext* c) {
    c->phase = phase;
    // The loop does not look at c->result: a step that fails does not stop the later ones.
    for (const AfterLoadStep* s = nextStep(phase, -1); s; s = nextStep(phase, s->rank)) s->run(c);
}

int32_t chunkListAfterLoad(uint16_t phase, const char** names, int32_t max) {
    int32_t n = 0;
    for (const AfterLoadStep* s = nextStep(phase, -1); s; s = nextStep(phase, s->rank)) {
        // Counting goes on past max: five steps with max 3 store three names and return 5. With
        // max 0 the array is not touched.
        if (n < max) names[n] = s->name;
        ++n;
    }
    return n;
}

void chunkSetObjectExporter(ObjectExportFn fn) {
    gExporter = fn;
}

int32_t chunkExportObject(void* object, const char* path, int32_t form) {
    return gExporter ? gExporter(object, path, form) : errNotImplemented;
}

void chunkRegisterWriteSkip(ChunkWriteSkipFn fn) {
    for (size_t i = 0; i < gWriteSkipCount; ++i) {
        if (gWriteSkips[i] == fn) return;
    }
    assert(gWriteSkipCount < kMaxWriteSkips);
    if (gWriteSkipCount < kMaxWriteSkips) gWriteSkips[gWriteSkipCount++] = fn;
}

bool chunkSkipOnWrite(void* node) {
    for (size_t i = 0; i < gWriteSkipCount; ++i) {
        if (gWriteSkips[i](node)) return true;
    }
    return false;
}

// Only the counts are cleared. A handler pointer obtained earlier still points into the table and
// will show whatever is registered there next.
void chunkRegistryReset() {
    gWriteSkipCount = 0;
    gHandlerCount = 0;
    gStepCount = 0;
    gExporter = nullptr;
}
