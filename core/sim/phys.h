// Physics attributes, wind objects and the scene's physics settings. An
// object takes part in a physics run when it carries a physics attribute
// (node class 47) in its child list: mass, elasticity, resistance, friction,
// its centre of gravity (always its axes centre), starting and accelerating
// motion and rotation, and fixation points, some of them joint ends tied to
// a point of another object's attribute. A wind object (class 55) blows
// along its arrow, everywhere or with a fall-off around itself. The scene
// settings are state variables and travel as the file-level chunk "PhAS".
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"

struct ChunkFile;

inline constexpr uint16_t kClassPhysAnim = 47;
inline constexpr uint16_t kClassPhysWind = 55;

// PhysAnim flags ("Active" in files).
inline constexpr uint32_t kPhysShowCentre = 0x1;
inline constexpr uint32_t kPhysHasPoints = 0x4;
inline constexpr uint32_t kPhysInitMotion = 0x8;
inline constexpr uint32_t kPhysInitRotation = 0x10;
inline constexpr uint32_t kPhysAccMotion = 0x20;
inline constexpr uint32_t kPhysAccRotation = 0x40;
inline constexpr uint32_t kPhysRunListActive = 0x80;
inline constexpr uint32_t kPhysBuoyancy = 0x100;
inline constexpr uint32_t kPhysInitTurns = 0x200;
inline constexpr uint32_t kPhysAccTurns = 0x400;
inline constexpr uint32_t kPhysCollisions = 0x800;

// FixationPoint types.
inline constexpr uint16_t kPointFixation = 0x1;
inline constexpr uint16_t kPointGround = 0x2;
inline constexpr uint16_t kPointObject = 0x4;
inline constexpr uint16_t kPointFarEnd = 0x2000;
inline constexpr uint16_t kPointSelected = 0x4000;
inline constexpr uint16_t kPointRelink = 0x8000;

// Wind flags ("WindFlags").
inline constexpr uint32_t kWindOn = 0x1;
inline constexpr uint32_t kWindGlobal = 0x2;
inline constexpr uint32_t kWindLocal = 0x4;

// Bits of state 573 (kStatePhysScene) and 569 (kStatePhysMode).
inline constexpr uint16_t kPhysSceneGround = 0x2;
inline constexpr uint16_t kPhysSceneBack = 0x4;
inline constexpr uint16_t kPhysSceneConstStep = 0x8;
inline constexpr uint16_t kPhysSceneEraseScript = 0x10;
inline constexpr uint16_t kPhysSceneAtmosphere = 0x80;
inline constexpr uint16_t kPhysModeRunning = 0x1000;

struct PhysAnim;
struct PhysBody;

struct FixationPoint {
    ListNode link;
    float position[3];  // from the owner's centre of gravity
    PhysAnim* partnerAttr;
    void* otherPoly;
    // A joint's other end; while loading or copying, a 32-bit joint key.
    FixationPoint* partnerPoint;
    uint16_t type;
    float massShare;
    float normal[3];
    float planePoint[3];
    float world[3];  // run list: centre plus position at the start of the run
};

struct PhysAnim {
    ListNode link;
    ListHeader children;
    uint32_t nodeFlags;  // 1 selected, 2 the owner has axes
    void* owner;
    uintptr_t nameWord;  // unused: the name is always "(PhysAnim)"
    int16_t nameNumber;
    uint16_t units;
    float centre[3];
    float initMotion[3];
    float initRotOrigin[3];
    float initRotVector[3];
    float accMotion[3];
    float accRotOrigin[3];
    float accRotVector[3];
    ListHeader editPoints;
    float mass;
    float elasticity;
    float resistance;
    float friction;
    uint32_t flags;
    ListHeader runPoints;
    float velocity[3];
    float angular[3];
    float contactDv[3];
    float contactDw[3];
    float stepDv[3];
    float stepDw[3];
    PhysBody* body;  // the run record while a run is on or paused
};

struct PhysWind {
    ListNode link;
    ListHeader children;
    uint32_t nodeFlags;
    void* parent;
    uintptr_t nameWord;  // unused: the name is always "(PhysWind)"
    float axes[12];
    Mx34 xform;
    int16_t nameNumber;
    uint16_t units;
    uint32_t windFlags;
};

// Creation: 0 or nodeCreate's error.
[[nodiscard]] int32_t physAnimCreate(void** out);
[[nodiscard]] int32_t physWindCreate(void** out);
void physSceneDefaults();

// Points. Add gives null without memory.
[[nodiscard]] FixationPoint* physPointAdd(ListHeader* list);
void physPointDelete(FixationPoint* p);
void physPointsDeleteByType(ListHeader* list, uint16_t mask);
[[nodiscard]] FixationPoint* physPointSelected(ListHeader* list);
[[nodiscard]] ListHeader* physActivePoints(PhysAnim* a);
// Copies position, type, mass share, normal and plane point (no links),
// leaving out far joint ends; -1 when a point cannot be made.
[[nodiscard]] int32_t physPointsCopy(ListHeader* from, ListHeader* to);
[[nodiscard]] bool physHasFixation(PhysAnim* a);

// Rotations as (origin r, vector v) pairs and as angular velocities.
void physAngularFromPair(const float* r, const float* v, float* w);
void physPairFromAngular(const float* w, float* r, float* v);

// The attribute of an object (the object itself when of class 47, else
// its attribute child), or null.
[[nodiscard]] PhysAnim* physAttrOf(void* obj);
[[nodiscard]] PhysAnim* physAttrForCurrobj();
// Mean of the per-polyhedron vertex means of the tree, world space.
void physComputeCentroid(void* tree, float* out);
// Resets fields by a mask of state 569 bits (0: everything, and the edit
// points go).
void physResetFields(PhysAnim* a, uint16_t mask);
void physSyncCenterOfGravity();
// The owner's axes were moved to centre: the attribute's centre follows
// and its points keep their world places.
void physSetCenterOfGravity(void* physAttr, const float* centre);
[[nodiscard]] int32_t physIsSimulated(void* obj);
void physClearForces(void* root);

// Chunks. Results: 0, errRead on a short text field, errWrite, or the
// stream's error.
[[nodiscard]] int32_t physAnimSerialize(void* obj, ChunkFile* f);
[[nodiscard]] int32_t physWindSerialize(void* obj, ChunkFile* f);
[[nodiscard]] int32_t physSceneChunkIO(ChunkFile* f);
void physRegisterChunks();

// Joints after a load: every attribute of the live scene.
[[nodiscard]] int32_t physRelinkAfterLoad();
// Matches the relink-marked points of the attributes by key. runLists
// false: the edit lists; true: the run lists, where points without a
// partner attribute keep none.
void physRelinkPoints(PhysAnim** attrs, int32_t count, bool runLists);
// Every attribute of the tree in pre-order, appended to out (grown with
// memRealloc); the count, or errNoMemory.
[[nodiscard]] int32_t physCollectAttrs(void* root, PhysAnim*** out);

// The wind vector: the transform's 3x3 part applied to (0, 0, -10).
void physWindVector(const PhysWind* w, float* out);
