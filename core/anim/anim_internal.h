// Records of the animation engine shared by its files: scripts, tracks and
// their class records, segments, keys and their class records. A script
// (node class 1) is its owner's first child and holds one track per frame
// type, sorted by type. A track holds named segments; a segment holds keys
// in ascending time. Keys and tracks are objects of the object system
// whose class records begin with an ObjClassRecord (destroy slot, class id
// = frame type) followed by their own slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/list.h"
#include "core/base/node.h"
#include "core/base/object.h"

struct ChunkFile;
struct AnimFrame;
struct AnimSegment;
struct AnimTrack;

inline constexpr int32_t kFrameTypeCount = 44;
inline constexpr float kKeyTolerance = 0.1f;
inline constexpr float kNoKeyTime = 100000.0f;

// Frame types.
enum : uint16_t {
    kFtLook = 1,
    kFtRotate = 2,
    kFtMove = 3,
    kFtScale = 4,
    kFtDeform = 5,
    kFtTime = 6,
    kFtFloor = 7,
    kFtMatRect = 8,
    kFtColor = 9,
    kFtSurface = 10,
    kFtBump = 11,
    kFtTexture = 12,
    kFtProcTexture = 13,
    kFtEnvironment = 14,
    kFtAutoFacet = 15,
    kFtLightColor = 16,
    kFtFog = 17,
    kFtGlobalEnv = 18,
    kFtBackground = 19,
    kFtRaytrace = 20,
    kFtPluginFilter = 21,
    kFtNail = 22,
    kFtJoint = 23,
    kFtKinematics = 24,
    kFtVertex = 25,
    kFtSweep = 26,
    kFtInvisible = 27,
    kFtAttrFirst = 28,
    kFtAttrLast = 43,
};

// Segment flags.
inline constexpr uint16_t kSegSpline = 0x1;
inline constexpr uint16_t kSegClosed = 0x20;
inline constexpr uint16_t kSegOwnTime = 0x200;

struct AnimFrame {
    ListNode link;
    float time;
    float tension, continuity, bias;
    // The type's data follows.
};
static_assert(sizeof(AnimFrame) == 32);
inline uint8_t* frameData(AnimFrame* k) {
    return reinterpret_cast<uint8_t*>(k + 1);
}
inline float* frameFloats(AnimFrame* k) {
    return reinterpret_cast<float*>(k + 1);
}

struct AnimFrameClass {
    ObjClassRecord base;  // destroy; classId = the frame type
    int32_t (*duplicate)(AnimFrame* key, AnimFrame** out);
    int32_t (*serialize)(AnimFrame* key, ChunkFile* f);
    AnimFrame* (*setTime)(AnimFrame* key, float time);
    float (*getTime)(AnimFrame* key);
    int32_t (*setData)(AnimFrame* key, const void* bytes, int32_t length);
    int32_t (*getData)(AnimFrame* key, void* buffer, int32_t length);
    int32_t (*dataLength)(AnimFrame* key);
    // The description's length in bytes; *out its codes (null when none).
    int32_t (*dataDescription)(AnimFrame* key, const uint16_t** out);
    int16_t (*archiveFiles)(AnimFrame* key, const char* directory);
};
inline AnimFrameClass* frameClass(const AnimFrame* k) {
    return reinterpret_cast<AnimFrameClass*>(objClass(k));
}

struct AnimSegment {
    ListNode link;
    ListHeader keys;
    uint16_t flags;
    char name[10];
    uint32_t id;
    float localTime;
};

struct AnimTrack {
    ListNode link;
    ListHeader segments;
    float stamp;
    AnimSegment* mark;
    // The type's own data follows.
};

struct AnimTrackClass {
    ObjClassRecord base;  // destroy; classId = the frame type
    int32_t (*duplicate)(AnimTrack* t, AnimTrack** out);
    int32_t (*save)(AnimTrack* t, void* owner, ChunkFile* f);
    AnimSegment* (*getSegment)(AnimTrack* t, void* obj, uint32_t id);
    AnimSegment* (*firstSegment)(AnimTrack* t);
    AnimSegment* (*lastSegment)(AnimTrack* t);
    AnimSegment* (*findSegment)(AnimTrack* t, const char* name);
    int32_t (*captureBase)(AnimTrack* t, void* obj);
    int32_t (*restoreBase)(AnimTrack* t, void* obj);
    int32_t (*setKey)(AnimTrack* t, void* obj, float time);
    int32_t (*unsetKey)(AnimTrack* t, void* obj, float time);
    int32_t (*apply)(AnimTrack* t, void* obj, float time);
    int32_t (*setAttrData)(AnimTrack* t, void* obj, const void* bytes, int32_t length);
    int32_t (*getAttrData)(AnimTrack* t, void* obj, void* buffer, int32_t length);
    int32_t (*attrDataLength)(AnimTrack* t, void* obj);
    int32_t (*getInterpolatedData)(AnimTrack* t, void* obj, uint32_t id, float time, void* buffer,
                                   int32_t length);
    void (*timeRange)(AnimTrack* t, void* obj, float* range);
    void (*nearestKeyTimes)(AnimTrack* t, void* obj, float* pair, float time);
    void (*markKeysAtTime)(AnimTrack* t, void* obj, float time);
    int32_t (*copyFrame)(AnimTrack* t, void* obj, float from, float to);
    int32_t (*shiftFrame)(AnimTrack* t, void* obj, float time, float newTime, int32_t mode);
    int32_t (*stretchFrames)(AnimTrack* t, void* obj, float start, float oldEnd, float newEnd,
                             float limit);
    int32_t (*saveKeysAtTime)(AnimTrack* t, void* obj, float time, ListHeader* saved);
    int32_t (*restoreFrame)(AnimTrack* t, void* obj, float time, AnimSegment* saved,
                            AnimFrame* key);
    int32_t (*addFrame)(AnimTrack* t, void* obj, float time);
    int32_t (*repeat)(AnimTrack* t, void* obj, float from, float to);
    int32_t (*reverseRepeat)(AnimTrack* t, void* obj, float from, float to);
    int32_t (*reverse)(AnimTrack* t, void* obj, float from, float to);
    int32_t (*copyAnim)(AnimTrack* t, void* obj, float from, float to, AnimTrack* target);
    int32_t (*cutAnim)(AnimTrack* t, void* obj, float from, float to, AnimTrack* target);
    int32_t (*pasteAnim)(AnimTrack* t, void* obj, float time, AnimTrack* source);
};
static_assert(sizeof(AnimTrackClass) == sizeof(ObjClassRecord) + 30 * sizeof(void*));
inline AnimTrackClass* trackClass(const AnimTrack* t) {
    return reinterpret_cast<AnimTrackClass*>(objClass(t));
}
inline uint16_t trackType(const AnimTrack* t) {
    return objClass(t)->classId;
}
template <class T>
T* trackData(AnimTrack* t) {
    return reinterpret_cast<T*>(t + 1);
}

struct AnimScript {
    NodeHeader head;
    ListHeader tracks;
};

// Iteration helpers over the intrusive lists.
inline AnimSegment* segFirst(AnimTrack* t) {
    ListNode* n = t->segments.head;
    return n->succ ? reinterpret_cast<AnimSegment*>(n) : nullptr;
}
inline AnimSegment* segNext(AnimSegment* s) {
    ListNode* n = s->link.succ;
    return n && n->succ ? reinterpret_cast<AnimSegment*>(n) : nullptr;
}
inline AnimFrame* keyNext(AnimFrame* k) {
    ListNode* n = k->link.succ;
    return n && n->succ ? reinterpret_cast<AnimFrame*>(n) : nullptr;
}
inline AnimFrame* keyPrev(AnimFrame* k) {
    ListNode* n = k->link.pred;
    return n && n->pred ? reinterpret_cast<AnimFrame*>(n) : nullptr;
}
inline AnimTrack* trackNext(AnimTrack* t) {
    ListNode* n = t->link.succ;
    return n && n->succ ? reinterpret_cast<AnimTrack*>(n) : nullptr;
}

// The reading context of the "Chan" chunk in progress: its version and the
// animated object (key readers that resolve paths need them).
struct ChanContext {
    int16_t minor;
    void* owner;
};
ChanContext* animChanContext();

// Track construction shared by the classes (track.cpp).
int32_t animTrackDefaultDuplicate(AnimTrack* t, AnimTrack** out, int32_t dataBytes);
// Class records of the track types (filled on first use); null for a type
// without a constructor.
int32_t animTrackConstruct(uint16_t type, AnimTrack** out);
// The classes' shared time handling.
void animSegApplyLocalTime(AnimSegment* s, void* obj, float time);
void animTrackMarkKeysAnyObject(AnimTrack* t, void* obj, float time);
bool animSegHasKeyNear(AnimSegment* s, float time);

// Key construction per type (keys*.cpp); null class when the factory has
// no key class for the type.
int32_t animFrameCreateOwn(uint16_t type, AnimFrame** out);

// Frame and track class records (segment.cpp, track.cpp).
void animFrameClassInit(AnimFrameClass* c, uint16_t type);
[[nodiscard]] int32_t animFrameNew(AnimFrame** out, AnimFrameClass* c, int32_t size);
void animTrackClassInit(AnimTrackClass* c, uint16_t type);
[[nodiscard]] int32_t animTrackNew(AnimTrack** out, AnimTrackClass* c, int32_t size);
// A new track of the class with dataBytes of its own after the head; on
// failure nothing is left and the output is null.
[[nodiscard]] int32_t animTrackMake(AnimTrackClass* c, int32_t dataBytes, AnimTrack** out);
// The keys of a segment, list order.
inline AnimFrame* keyFirst(AnimSegment* s) {
    ListNode* n = s->keys.head;
    return n->succ ? reinterpret_cast<AnimFrame*>(n) : nullptr;
}
// Extension attribute types (attr.cpp).
[[nodiscard]] const char* animAttrTypeName(int32_t type);
int32_t animTrackGetInterpolatedDataDefault(AnimTrack* t, void* obj, uint32_t id, float time,
                                            void* buffer, int32_t length);
// Constructors of the track classes by family.
int32_t animXfTrackCreate(uint16_t type, AnimTrack** out);     // 1-4
int32_t animMatTrackCreate(uint16_t type, AnimTrack** out);    // 9-15
int32_t animSceneTrackCreate(uint16_t type, AnimTrack** out);  // 16-21
int32_t animDeformTrackCreate(AnimTrack** out);                // 5
int32_t animTimeTrackCreate(AnimTrack** out);                  // 6
int32_t animMatRectTrackCreate(AnimTrack** out);               // 8
int32_t animVertexTrackCreate(AnimTrack** out);                // 25
int32_t animSweepTrackCreate(AnimTrack** out);                 // 26
int32_t animInvisibleTrackCreate(AnimTrack** out);             // 27
int32_t animKinematicsTrackCreate(AnimTrack** out);            // 24
int32_t animNailTrackCreate(AnimTrack** out);                  // 22
int32_t animJointTrackCreate(AnimTrack** out);                 // 23
// The base axes (position, then the three directions) and transform kept
// by the object's Joint track; null without one.
float* animJointBaseAxes(void* obj);
Mx34* animJointBaseXform(void* obj);
// A copied Nail key's object: while the pinned object's nail is being
// copied, the same object found in the copy; else the pinned object.
int32_t animNailKeyRetarget(void* pinned, void** out);
// A Sweep key with its own new path node (the key factory makes none).
int32_t animSweepKeyCreate(AnimFrame** out);
// Deletes the key at `time` on the object's current segment, if it has one.
void animTrackDeleteCurrentKey(AnimTrack* t, void* obj, float time);
// The active state: play mode "animate whole scene" or the object selected.
bool animAppliesTo(void* obj);
// The interpolation slots of the Move, Rotate and Scale classes (interp.cpp).
void animXfInstallInterpolation(AnimTrackClass* c, uint16_t type);
// Copies a name into a field of n bytes, cut to n - 1 and terminated.
inline void animCopyName(char* dst, size_t n, const char* src) {
    size_t len = 0;
    while (src && len + 1 < n && src[len]) ++len;
    for (size_t i = 0; i < n; ++i) dst[i] = i < len ? src[i] : 0;
}
// The Look key's words behind its described data: the followed object
// and the pending path read from a file (the placeholder when the key was
// written without a target).
inline constexpr int32_t kLookKeyTarget = 24;
inline constexpr int32_t kLookKeyPending = 32;
inline constexpr char kLookNoTarget[] = "(None)";
// The Rotate track's three sums (path following turns them too); false
// without a Rotate track.
bool animRotateSums(void* obj, float** global, float** current, float** other);
// The sum of the other segments of a Move, Rotate or Scale track back to
// zero, the identity rotation or the identity matrix.
void animXfResetOtherSum(AnimTrack* t);
// While the engine sets or unsets the keys of one object, the key-frame
// editor's refresh that the selection controls then ask for (everything,
// animRuxEditorRefreshAll) names that object: its keys are all that
// changed, so the editor reads only its rows. The object named before is
// put back when the scope ends.
class AnimKeyedObjectScope {
public:
    explicit AnimKeyedObjectScope(void* obj);
    ~AnimKeyedObjectScope();
    AnimKeyedObjectScope(const AnimKeyedObjectScope&) = delete;
    AnimKeyedObjectScope& operator=(const AnimKeyedObjectScope&) = delete;

private:
    void* m_saved;
};
