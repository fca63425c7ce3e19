// The physics run: one state record for the program, one run record per
// simulated object, the passes of a step over each body (forces, pins,
// integration), the contacts with the ground, other bodies and static
// obstacles, and the driver that steps, records keys per frame, pauses,
// continues and rewinds.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/xform.h"
#include "core/sim/phys.h"

struct Polyhedron;

struct PhysBody {
    ListNode link;
    uint32_t stale;
    PhysAnim* attr;
    float startAxes[12];
    Mx34 startXform;
    float savedV[3];
    float savedW[3];
    float startVectors[18];
    uint32_t startFlags;
    TransformRecord lastStep;
    float posCorr[3];
    float rotCorr[3];
    float volume;
    float localCentre[3];
    int32_t contactsMade;
    int32_t contactStreak;
    BBox6 passBox;  // the world box of its polyhedra in the current contact pass
    float pull[3];  // the other bodies' gravitation this pass (physGravitation)
};

// An entry of the winds or the obstacles list.
struct PhysRef {
    ListNode link;
    void* node;
    BBox6 box;  // obstacles: the world box in the current contact pass
};

inline constexpr uint16_t kRunRewound = 1;
inline constexpr uint16_t kRunPaused = 2;
inline constexpr float kPhysMinStep = 2e-5f;
inline constexpr float kPhysMaxTurn = 0.314159265359f;

struct PhysSimState {
    uint32_t ground;
    uint32_t constStep;
    float gravity;
    float step;
    float frameDuration;
    float time;
    float length;
    float frameLeft;
    PhysBody* liveBody;
    uint16_t runState;
    float startFrame;
    float frameCounter;
    ListHeader bodies;
    float airDensity;
    float stepRatio;
    float stepGrowth;
    float thinning;
    ListHeader winds;
    ListHeader obstacles;
    uint32_t retry;
    uint32_t fullContactTest;  // every vertex through the full inside test, no box or face pre-tests
};

[[nodiscard]] PhysSimState* physSimState();
// Runs or continues; 0 or the error that ended the run (reported).
int32_t physRun();
void physRewind();
void physSimReset();

// Body passes (physbody.cpp): 0 or an error code.
[[nodiscard]] int32_t physInitVelocity(PhysBody* b);
[[nodiscard]] int32_t physPrepareBuoyancy(PhysBody* b);
[[nodiscard]] int32_t physAccumulate(PhysBody* b);
// on: every body's gravitation from the others, worked out at once for the
// pass of physAccumulate that follows (the centres and masses hold through
// it); off: physAccumulate sums them itself again.
void physGravitation(PhysSimState* s, bool on);
[[nodiscard]] int32_t physApplyPins(PhysBody* b);
[[nodiscard]] int32_t physIntegrate(PhysBody* b);
void physUndoStep(PhysBody* b);
// The first up to three pins of the attribute; their count.
int32_t physCountPins(PhysAnim* a, FixationPoint** pins);
void physPointVelocity(const float* c, const FixationPoint* pin, const float* v, const float* w,
                       const float* p, float* out);
void physSplitImpulse(PhysAnim* a, const float* p, const float* f, const float* c, float* lin,
                      float* ang);
void physApplyIncrement(PhysAnim* a, const float* dl, const float* da, int32_t mode);
[[nodiscard]] float physVolume(void* tree, int32_t n);
[[nodiscard]] float physPolyhedronVolume(Polyhedron* p, int32_t n);
[[nodiscard]] float physAirDensity(float d, float k, float z);

// Contacts (physcontact.cpp).
// 1 penetration, 2 contacts made, 3 none; negative on failure.
[[nodiscard]] int32_t physDetectContacts(PhysSimState* s);
void physClearContacts(PhysBody* b);
void physShareMass(PhysAnim* a);
[[nodiscard]] int32_t physRespondContacts(PhysBody* b, PhysSimState* s);
[[nodiscard]] int32_t physCollectObstacles(PhysSimState* s);
// 1 inside or on the surface, 0 outside (the point in the polyhedron's own
// coordinates): every face is looked at.
[[nodiscard]] int32_t physPointInPolyhedron(const float* p, const Polyhedron* q);
// The same answer through the polyhedron's face data, made on first use and
// kept until physContactsForget (the polyhedron keeping its own geometry).
[[nodiscard]] int32_t physPointInBody(const float* p, Polyhedron* q);
void physContactsForget();
// The depth of p (in q's own coordinates) below the face of q it most
// likely came through along d, that face's normal and a point of its
// plane: through q's face data (as physPointInBody), or with faceData
// false every face looked at; the same answer either way.
[[nodiscard]] float physNearestFace(const float* p, const float* d, Polyhedron* q, bool faceData, float* normal,
                                    float* plane);
// The world box of the polyhedron, grown so that no vertex the inside test
// would find in it lies outside.
void physWorldBox(Polyhedron* p, BBox6* out);
// Applies fn to every polyhedron of the tree (pre-order); the first
// non-zero result.
int32_t physForEachPoly(void* tree, int32_t (*fn)(Polyhedron* p, void* arg), void* arg);
