// The chunk registry: who reads and writes each chunk tag of the native
// files, and what runs after a load. The scene reader knows no subsystem by
// name: each area registers its tags and its after-load steps from its own
// start-up (`<area>RegisterChunks()`), and the reader looks a tag up, hands
// the chunk to its handler and runs the steps in rank order.
//
// Holds: one handler per tag (a second registration of a tag is a bug and
// asserts); a tag without a handler is answered as an unknown header (a
// "Header type" box, then skipped by its size); steps run in ascending
// rank within their phase, and two steps of one phase never share a rank.
// The order of registration calls does not matter: ranks fix the order.
#pragma once
#include <cstdint>

struct ChunkFile;

// Where a handler's own writer runs when a scene is saved. Chunks a node
// class writes from its serializer have no writer here (kChunkWriteNone).
inline constexpr uint16_t kChunkWriteNone = 0;
inline constexpr uint16_t kChunkWriteBeforeScene = 1;  // file level, before "Scen" ("PhAS")
inline constexpr uint16_t kChunkWriteSceneTail = 2;    // after the scene's own chunk ("ROpt", "Vews")

// Write ranks within a point (today's order).
inline constexpr uint16_t kChunkRankPhysScene = 100;   // "PhAS"
inline constexpr uint16_t kChunkRankRenderOpts = 100;  // "ROpt"
inline constexpr uint16_t kChunkRankViews = 200;       // "Vews"

// Handler flags.
inline constexpr uint16_t kChunkObjectRoot = 1;  // may be the first chunk of an object file's root
inline constexpr uint16_t kChunkLiveOnly = 2;    // read and written only by live scene loads and saves
inline constexpr uint16_t kChunkPreScene = 4;    // read while a scene load scans for "Scen"

struct ChunkHandler {
    uint32_t tag;
    // A creating tag: makes the node, which then takes the common path
    // (serialize, link to its parent by chunk id, map its own id).
    // Returns 0 with *out set, or a negative code.
    int32_t (*create)(ChunkFile* f, void** out);
    // Otherwise: reads the chunk itself. Returns 0 or above, or a negative code.
    int32_t (*read)(ChunkFile* f);
    // Null: written by its node's class. Returns 0 or a negative code.
    int32_t (*write)(ChunkFile* f, void* scene);
    uint16_t writePoint;  // kChunkWrite*
    uint16_t writeRank;   // order within the point
    uint16_t flags;       // kChunk* flags
};

// Registers a handler (copied). Returns 0; a tag registered twice with a
// different handler asserts (the same handler again is a no-op).
int32_t chunkRegister(const ChunkHandler* h);
// The handler of a tag, or null.
[[nodiscard]] const ChunkHandler* chunkFindHandler(uint32_t tag);
// Runs the writers registered at a write point, in rank order; returns the
// first failure unchanged, else 0.
[[nodiscard]] int32_t chunkWriteAt(uint16_t point, ChunkFile* f, void* scene);

// After-load phases.
inline constexpr uint16_t kAfterObjectLoad = 1;      // an object file read into a new tree
inline constexpr uint16_t kAfterSceneLoad = 2;       // a live scene read, just made live
inline constexpr uint16_t kAfterSceneInstalled = 4;  // any scene load, after the file is closed
inline constexpr uint16_t kAfterRead = 8;             // any load, the chunks read, failed or not
inline constexpr uint16_t kAfterEveryLoad = kAfterObjectLoad | kAfterSceneLoad;

// What a step works on. root: the tree read (null in kAfterSceneInstalled).
// missing: the list of missing file names the steps add to. current: the
// object to make current once the scene is live (found by one step, set by
// a later one). result: the load's result so far; a step of
// kAfterSceneInstalled that can fail runs only while it is 0, and stores its
// own.
struct AfterLoadContext {
    uint16_t phase;
    void* root;
    char** missing;
    void* current;
    int32_t result;
};

struct AfterLoadStep {
    const char* name;
    uint16_t rank;
    uint16_t phases;  // kAfter* bits
    void (*run)(AfterLoadContext* c);
};

// Ranks of the after-load steps, gaps of 100 so a later step slots in
// between without renumbering. Object and scene loads run some steps in a
// different order: such a step is registered twice, once per phase.
inline constexpr uint16_t kAfterLoadEnvFiles = 100;          // scene: environment files located
inline constexpr uint16_t kAfterLoadPaint3dRelink = 200;
inline constexpr uint16_t kAfterLoadMaterials = 300;
inline constexpr uint16_t kAfterLoadMaterialsDone = 400;     // state 669 set
inline constexpr uint16_t kAfterLoadTexturesFree = 500;      // object: texture register freed
inline constexpr uint16_t kAfterLoadScripts = 600;
inline constexpr uint16_t kAfterLoadIkRelink = 700;
inline constexpr uint16_t kAfterLoadDeformRelink = 800;
inline constexpr uint16_t kAfterLoadTimeTracks = 900;
inline constexpr uint16_t kAfterLoadMetaballsScene = 1000;   // scene: all metaball groups
inline constexpr uint16_t kAfterLoadSelectedPath = 1100;     // scene: current object found
inline constexpr uint16_t kAfterLoadBaseTree = 1200;
inline constexpr uint16_t kAfterLoadPhysForces = 1300;       // object
inline constexpr uint16_t kAfterLoadMetaballsObject = 1400;  // object: the tree's metaball groups
inline constexpr uint16_t kAfterLoadPlastiObject = 1500;     // object
inline constexpr uint16_t kAfterLoadEvaluate = 1600;         // scene
inline constexpr uint16_t kAfterLoadCurrentObject = 1700;    // scene: current object set
inline constexpr uint16_t kAfterLoadReport = 1800;           // missing references reported
// kAfterRead
inline constexpr uint16_t kAfterReadKeyFiles = 100;  // the key readers' missing file names
// kAfterSceneInstalled
inline constexpr uint16_t kAfterLoadPhysRelink = 100;
inline constexpr uint16_t kAfterLoadPlastiScene = 200;
inline constexpr uint16_t kAfterLoadFilterState = 300;

// Registers a step (copied). Returns 0; a second step at a rank of one of
// its phases asserts (the same step again is a no-op).
int32_t chunkRegisterAfterLoad(const AfterLoadStep* s);
// Runs the steps of one phase in rank order.
void chunkRunAfterLoad(uint16_t phase, AfterLoadContext* c);
// The names of a phase's steps in the order they run (at most max of
// them); returns how many the phase has.
int32_t chunkListAfterLoad(uint16_t phase, const char** names, int32_t max);

// Saves an object to a file that is not a native object file (by its
// extension); the formats area registers it. Without one such a save fails
// with errNotImplemented.
using ObjectExportFn = int32_t (*)(void* object, const char* path, int32_t form);
void chunkSetObjectExporter(ObjectExportFn fn);
[[nodiscard]] int32_t chunkExportObject(void* object, const char* path, int32_t form);

// A node the save leaves out although its class is saveable (a working
// copy another node stands for): any registered test saying so skips it.
using ChunkWriteSkipFn = bool (*)(void* node);
void chunkRegisterWriteSkip(ChunkWriteSkipFn fn);
[[nodiscard]] bool chunkSkipOnWrite(void* node);

// Forgets every registration (tests that install a table of their own).
void chunkRegistryReset();

// A handler's creator made from a node kind's plain create function, for
// kinds that need nothing of the file.
template <int32_t (*Create)(void**)>
int32_t chunkCreateNode(ChunkFile*, void** obj) {
    return Create(obj);
}
