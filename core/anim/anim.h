// The animation engine. Every animatable object carries one script (its
// first child, node class 1) with one track per animated property, named
// by its frame type (1-43). A track keeps named segments of keys; keys lie
// in ascending time and a key is at a time when it lies within 0.1 frame
// of it. Evaluating a tree at a time is two passes: every track writes its
// base value back into its object, then every track applies its keys (a
// Scale track after the object's children). Animation is stored in the
// native files as one "Chan" chunk per non-empty segment. Results are the
// program's codes: 0 or positive success, negative failure.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"

struct ChunkFile;
struct AnimFrame;
struct AnimSegment;
struct AnimTrack;

// Scripts (node class 1).
[[nodiscard]] int32_t animScriptCreate(void* owner, void** out);
[[nodiscard]] void* animGetScript(void* obj);
// The default tracks of the object's class; 0 when it has a script or its
// class gets none; -1 for null.
int32_t animCreateScript(void* obj);
int32_t animCreateScriptTree(void* obj);
int32_t animDeleteScript(void* obj);
int32_t animDeleteScriptTree(void* obj);
// The object's track of the type, made (capturing its base value) when
// missing; -1 for a null object, one without a script, or a type without
// a track class; errBadInput when the type does not fit the object.
int32_t animAddTrack(void* obj, uint16_t type, AnimTrack** out);
// True when a track of the frame type may animate obj: material tracks
// need a material, LightColor a light, the scene tracks a scene; the other
// types work on any object.
[[nodiscard]] bool animTrackFitsObject(uint16_t type, void* obj);
[[nodiscard]] AnimTrack* animScriptFirstTrack(void* script);
[[nodiscard]] AnimTrack* animFirstTrack(void* obj);
[[nodiscard]] AnimTrack* animFindTrack(void* obj, uint16_t type);
[[nodiscard]] int32_t animHasTrack(void* obj, uint16_t type);
[[nodiscard]] uint16_t animFirstTrackType(void* obj);
[[nodiscard]] uint16_t animNextTrackType(void* obj, uint16_t type);
void animScriptInsertTrack(void* script, AnimTrack* t);
[[nodiscard]] int32_t animScriptDuplicate(void* script, void** out);
int32_t animCopyScript(void* source, void* target);
int32_t animScriptSave(void* script, ChunkFile* f);

// Base values.
int32_t animCaptureBase(void* obj);
int32_t animCaptureBaseTree(void* obj);
int32_t animRestoreBaseTree(void* obj);
// The base values kept by the Move, Rotate and Scale tracks (else by a
// Joint track), to read or change in place: the position (3 floats), the
// three axis directions (9 floats) and the transform; null without either.
[[nodiscard]] float* animGetPositionBase(void* obj);
[[nodiscard]] float* animGetOrientationBase(void* obj);
[[nodiscard]] Mx34* animGetScaleBase(void* obj);
// The cone angle saved for a spot light (2 atan of the base shape's z).
[[nodiscard]] float animGetConeAngle(void* obj);

// Evaluation at a time.
int32_t animEvaluate(void* obj, float time);
int32_t animApplyTracksTree(void* obj, float time);

// Keys at the active time.
int32_t animAutoKey(void* obj, int32_t frameType);
// Between a begin and its end, animAutoKey leaves the refresh of the
// selection's controls and the key indicator to the end, once for every key
// set in between (a physics run keys each body every frame).
void animAutoKeyBatchBegin();
void animAutoKeyBatchEnd();
int32_t animUnsetKey(void* obj, int32_t frameType);
int32_t animSaveKeysAtTime(void* obj, int32_t frameType, ListHeader* segments);
int32_t animSetLocalTimeTree(void* obj);

// Emptiness: 1 when no track has a key later than 0 (Look, Deform and
// Vertex keys at 0 do not count).
[[nodiscard]] int32_t animScriptIsEmpty(void* obj);
[[nodiscard]] int32_t animTreeIsEmpty(void* obj);
[[nodiscard]] int32_t animParentsAreEmpty(void* obj);
[[nodiscard]] int32_t animTreeAndParentsEmpty(void* obj);

// Restructuring.
void animReparent(void* obj, void* newParent);
void animBakeTransform(void* obj);

// Keys (frame classes).
[[nodiscard]] int32_t animFrameCreate(uint16_t type, AnimFrame** out);
[[nodiscard]] uint16_t animFrameGetType(const AnimFrame* key);
[[nodiscard]] int32_t animFrameDuplicate(AnimFrame* key, AnimFrame** out);
[[nodiscard]] float animFrameGetTime(AnimFrame* key);
int32_t animFrameSetData(AnimFrame* key, const void* bytes, int32_t length);
int32_t animFrameGetData(AnimFrame* key, void* buffer, int32_t length);
[[nodiscard]] int32_t animFrameDataLength(AnimFrame* key);
int32_t animFrameDataDescription(AnimFrame* key, const uint16_t** out);
int32_t animFrameSerialize(AnimFrame* key, ChunkFile* f);
int16_t animFrameArchiveFiles(AnimFrame* key, const char* directory);
void animFrameCopyBase(const AnimFrame* source, AnimFrame* target);
int32_t animFrameSerializeBase(AnimFrame* key, uint16_t segFlags, ChunkFile* f);
[[nodiscard]] double animFrameBlend(const AnimFrame* a, const AnimFrame* b, float time);
void animFrameDelete(AnimFrame* key);
[[nodiscard]] const char* animGetTypeName(int32_t type);
[[nodiscard]] uint16_t animTypePanelMask(int32_t type);

// Segments.
[[nodiscard]] int32_t animSegCreate(void** out);
void animSegFree(void* seg);
// Registers "Chan", the animation steps of a load and the key-frame
// editor's part in letting the live scene go.
void animRegisterChunks();
[[nodiscard]] int32_t animSegDuplicate(AnimSegment* s, AnimSegment** out);
void animSegDeleteKeysAfterZero(AnimSegment* s);
[[nodiscard]] AnimFrame* animSegFirstFrame(AnimSegment* s);
[[nodiscard]] AnimFrame* animSegLastFrame(AnimSegment* s);
[[nodiscard]] AnimFrame* animSegFrameAtTime(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegFrameAtOrBefore(AnimSegment* s, float time);
// Key times were changed in place, without the list changing: a place kept
// in a key list by a look-up (above) is dropped.
void animKeyTimesChanged();
void animSegInsertFrame(AnimSegment* s, AnimFrame* key, float time);
[[nodiscard]] AnimFrame* animSegAddFrame(AnimSegment* s, float time, uint16_t type);
[[nodiscard]] int32_t animSegIsCurrent(const AnimSegment* s, void* obj);
[[nodiscard]] int32_t animSegIsGlobal(const AnimSegment* s, void* obj);
void animResetSegmentName();
void animSetSegmentName(const char* name);
[[nodiscard]] const char* animGetSegmentName();
// Writes or reads one segment as a "Chan" chunk of the owner; reading
// hands the segment to the owner's track (positive: chunk skipped, and
// kAnimSegRefused when the track does not fit the owner's class).
inline constexpr int32_t kAnimSegRefused = 2;
[[nodiscard]] int32_t animSegSerialize(void* seg, void* owner, ChunkFile* f);

// Track calling functions (the slots of the track's class).
[[nodiscard]] int32_t animTrackDuplicate(AnimTrack* t, AnimTrack** out);
int32_t animTrackSave(AnimTrack* t, void* owner, ChunkFile* f);
[[nodiscard]] AnimSegment* animTrackGetSegment(AnimTrack* t, void* obj, uint32_t id);
[[nodiscard]] AnimSegment* animTrackFirstSegment(AnimTrack* t);
[[nodiscard]] AnimSegment* animTrackFindSegment(AnimTrack* t, const char* name);
[[nodiscard]] AnimSegment* animTrackCurrentSegment(AnimTrack* t, void* obj);
int32_t animTrackCaptureBase(AnimTrack* t, void* obj);
int32_t animTrackRestoreBase(AnimTrack* t, void* obj);
int32_t animTrackSetKey(AnimTrack* t, void* obj, float time);
int32_t animTrackUnsetKey(AnimTrack* t, void* obj, float time);
int32_t animTrackApply(AnimTrack* t, void* obj, float time);
int32_t animTrackSetAttrData(AnimTrack* t, void* obj, const void* bytes, int32_t length);
int32_t animTrackGetAttrData(AnimTrack* t, void* obj, void* buffer, int32_t length);
[[nodiscard]] int32_t animTrackAttrDataLength(AnimTrack* t, void* obj);
int32_t animTrackGetInterpolatedData(AnimTrack* t, void* obj, uint32_t id, float time, void* buffer,
                                     int32_t length);
void animTrackTimeRange(AnimTrack* t, void* obj, float* range);
void animTrackNearestKeyTimes(AnimTrack* t, void* obj, float* pair, float time);
void animTrackMarkKeysAtTime(AnimTrack* t, void* obj, float time);
int32_t animTrackCopyFrame(AnimTrack* t, void* obj, float from, float to);
int32_t animTrackShiftFrame(AnimTrack* t, void* obj, float time, float newTime, int32_t mode);
int32_t animTrackStretchFrames(AnimTrack* t, void* obj, float start, float oldEnd, float newEnd,
                               float limit);
int32_t animTrackSaveKeysAtTime(AnimTrack* t, void* obj, float time, ListHeader* saved);
int32_t animTrackRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* saved,
                              AnimFrame* key);
int32_t animTrackAddFrame(AnimTrack* t, void* obj, float time);
int32_t animTrackRepeat(AnimTrack* t, void* obj, float from, float to);
int32_t animTrackReverseRepeat(AnimTrack* t, void* obj, float from, float to);
int32_t animTrackReverse(AnimTrack* t, void* obj, float from, float to);
int32_t animTrackCopyAnim(AnimTrack* t, void* obj, float from, float to, AnimTrack* target);
int32_t animTrackCutAnim(AnimTrack* t, void* obj, float from, float to, AnimTrack* target);
int32_t animTrackPasteAnim(AnimTrack* t, void* obj, float time, AnimTrack* source);
int32_t animTrackAddSegment(AnimTrack* t, AnimSegment* s);
void animTrackClear(AnimTrack* t);
int32_t animTrackCopySegments(AnimTrack* source, AnimTrack* target);
[[nodiscard]] float animTrackPrevKeyTime(AnimTrack* t, void* obj, float time);
[[nodiscard]] float animTrackNextKeyTime(AnimTrack* t, void* obj, float time);
// The earliest key after the time over every segment of the track; -1
// when there is none.
[[nodiscard]] float animTrackNextKeyAfter(AnimTrack* t, void* obj, float time);

// Key editing over objects and trees (type 0: every track).
int32_t animReverse(void* obj, uint16_t type, float from, float to);
int32_t animTreeReverse(void* obj, uint16_t type, float from, float to);
int32_t animReverseRepeat(void* obj, uint16_t type, float from, float to);
int32_t animTreeReverseRepeat(void* obj, uint16_t type, float from, float to);
int32_t animRepeat(void* obj, uint16_t type, float from, float to);
int32_t animTreeRepeat(void* obj, uint16_t type, float from, float to);
int32_t animAddFrame(void* obj, uint16_t type, float time);
int32_t animTreeAddFrame(void* obj, uint16_t type, float time);
int32_t animShiftFrame(void* obj, uint16_t type, float time, float newTime, int32_t mode);
int32_t animTreeShiftFrame(void* obj, uint16_t type, float time, float newTime, int32_t mode);
int32_t animStretchFrames(void* obj, uint16_t type, float start, float oldEnd, float newEnd,
                          float limit);
int32_t animTreeStretchFrames(void* obj, uint16_t type, float start, float oldEnd, float newEnd,
                              float limit);
int32_t animCopyFrame(void* obj, uint16_t type, float from, float to);
int32_t animTreeCopyFrame(void* obj, uint16_t type, float from, float to);
int32_t animRoundTimes(void* obj, uint16_t type);
int32_t animTreeRoundTimes(void* obj, uint16_t type);
int32_t animCopyAnim(void* obj, uint16_t type, float from, float to, void** holder);
int32_t animTreeCopyAnim(void* obj, uint16_t type, float from, float to, void** holder);
int32_t animCutAnim(void* obj, uint16_t type, float from, float to, void** holder);
int32_t animTreeCutAnim(void* obj, uint16_t type, float from, float to, void** holder);
int32_t animPasteAnim(void* obj, uint16_t type, float time, void* holder);
int32_t animTreePasteAnim(void* obj, uint16_t type, float time, void* holder);
void animNearestKeyTimes(void* obj, uint16_t type, float* pair, float time);
void animTreeNearestKeyTimes(void* obj, uint16_t type, float* pair, float time);
void animNearestKeyTimesMasked(void* obj, uint16_t mask, float* pair, float time);
[[nodiscard]] float animGetPrevTime(void* obj, uint16_t type, float time);
[[nodiscard]] float animGetNextTime(void* obj, uint16_t type, float time);
[[nodiscard]] float animTreeGetPrevTime(void* obj, uint16_t type, float time);
[[nodiscard]] float animTreeGetNextTime(void* obj, uint16_t type, float time);
void animGetTimeRange(void* obj, float* range);
void animTreeGetTimeRange(void* obj, float* range);
[[nodiscard]] float animGetFirstTime(void* obj, uint16_t type);
[[nodiscard]] float animGetLastTime(void* obj, uint16_t type);
void animTreeMarkKeysAtTime(void* obj);
int32_t animDeleteSegmentsNamed(void* obj, const char* name);
int32_t animArchiveFrameFiles(void* obj, const char* directory);
// The segment algorithms.
int32_t animSegRepeat(AnimSegment* s, float from, float to);
int32_t animSegReverseRepeat(AnimSegment* s, float from, float to);
int32_t animSegReverse(AnimSegment* s, float from, float to);
int32_t animSegCopySpan(AnimSegment* s, float from, float to, AnimSegment* target);
int32_t animSegCutSpan(AnimSegment* s, float from, float to, AnimSegment* target);
int32_t animSegPasteSpan(AnimSegment* target, float time, AnimSegment* source);
void animSegRoundTimes(AnimSegment* s);
int32_t animSegCopyFrame(AnimSegment* s, float from, float to);
void animSegShiftFrame(AnimSegment* s, float time, float newTime, int32_t mode);
void animSegStretch(AnimSegment* s, float start, float oldEnd, float newEnd, float limit);

// Extension attribute types (frame types 28-43).
struct AnimAttrTypeInfo;
[[nodiscard]] AnimAttrTypeInfo* animAttrTypeInfo(int32_t type);
int32_t animCreateAttrType(int32_t type, const char* name, uint32_t trackDataLength,
                           const uint16_t* description, uint32_t descriptionLength);
[[nodiscard]] int32_t animFindAttrType(const char* name);
// The type keeps its name and lengths but no description: its keys keep
// their bytes and no longer interpolate (they step).
void animAttrDropDescription(int32_t type);
[[nodiscard]] int32_t animDataDescLength(const uint16_t* description, int32_t length);
int32_t animAttrTrackCreate(AnimTrack** out, int32_t type);
int32_t animAttrKeyCreate(AnimFrame** out, int32_t type);
int32_t animAttrKeySerialize(AnimFrame* key, ChunkFile* f);
// Clears the registry (tests and shut-down).
void animAttrResetAll();

// Transform tracks.
void animPushOffsetToDescendants(void* obj, const float* v, void* root);
void animPushScaleToDescendants(void* obj, const Mx34* m, void* root);
void animPushRotationToDescendants(void* obj, const float* q, void* root);
int32_t animInheritedRotationMatrix(void* obj, float* out9);
int32_t animGlobalRotationMatrix(void* obj, float* out9);
int32_t animScaleInheritedInverse(void* obj, Mx34* out);
int32_t animGetMoveOffsets(void* obj, float* position, float* vector);

// Transform key interpolation.
int32_t animSegPositionAndKeyAt(AnimSegment* s, float time, float* out, AnimFrame** hit);
int32_t animSegPositionSpline(AnimSegment* s, float time, float* out, AnimFrame** hit);
int32_t animSegPositionLinear(AnimSegment* s, float time, float* out, AnimFrame** hit);
int32_t animSegDirectionAt(AnimSegment* s, float time, float* out);
int32_t animSegOutHandle(AnimSegment* s, float time, float* out);
int32_t animSegInHandle(AnimSegment* s, float time, float* out);
int32_t animSegScaleSpline(AnimSegment* s, float time, Mx34* out, AnimFrame** hit);
int32_t animSegScaleLinear(AnimSegment* s, float time, Mx34* out, AnimFrame** hit);
int32_t animSegRotationSpline(AnimSegment* s, float time, float* q, AnimFrame** hit);
int32_t animSegRotationLinear(AnimSegment* s, float time, float* q, AnimFrame** hit);
[[nodiscard]] AnimFrame* animSegMoveKeyAt(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegRotateKeyAt(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegScaleKeyAt(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegAppendMoveKey(AnimTrack* t, void* obj, const float* position,
                                              float step);

// Vertex, Invisible, Sweep and Kinematics tracks. Marks a vertex of a
// polyhedron as changed for the next key of its Vertex track: -1 for no
// polyhedron, an index out of range or no memory; 0 (nothing marked)
// without a Vertex track.
int32_t animMarkVertexChange(void* polyh, int32_t vertex);
// The key of the type at the time, made and inserted when missing; null
// when it cannot be made.
[[nodiscard]] AnimFrame* animSegJointKeyAt(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegInvisibleKeyAt(AnimSegment* s, float time);
[[nodiscard]] AnimFrame* animSegSweepKeyAt(AnimSegment* s, float time);

// Material tracks.
void animMaterialKeyBegin(void* material);
[[nodiscard]] void* animMaterialKeyRestart(void* material);
void animMaterialKeyEnd();
int32_t animMaterialChanged(void* material, void* previous, int32_t frameType);

// Scene, filter and light tracks.
[[nodiscard]] int32_t animPluginFilterKeyed(void* filterNode);
void animLightColorRemember(void* light);

// Key readers: the missing image names of a load.
void animKeysTakeMissingFiles(char** slot);
int32_t animLookKeyResolveTarget(AnimFrame* key);

// Active time and play control. The active time is in frames, never
// negative; state 47 shows it rounded, states 62 and 50 hold the play
// range. Setting it evaluates and redraws by the mode (0 the whole scene or
// the current object, 1 only the current object), except when the keys
// cannot have changed what is shown; the result is the extensions'.
[[nodiscard]] float animGetActiveTime();
int32_t animSetActiveTime(float time, int32_t redrawMode);
// Only stores the time (negative becomes 0) and its frame number in state
// 47 (plus 0.5, truncated): nothing is evaluated, redrawn or told.
void animStoreActiveTime(float time);
// The local time of the first current segment of the object's first
// track; 0 without one.
[[nodiscard]] float animGetLocalTime(void* obj);
// Makes the object's local time the active time without evaluating
// (flag 0x4000: not when the time lies past the object's last key).
void animSyncTimeToObject(void* obj, uint32_t flags);
void animSetPlayRange(float start, float end);
void animExtendPlayRange(float time);
// With bit 0x4 of state 8, the play range becomes the animated range.
void animAutoPlayRange();
// {earliest key, latest key, open end} of the scene (scene mode) or of the
// current object's tree; 0 as the start without keys.
void animGetSceneTimeRange(float* range);
// Plays the play range frame by frame until its end or an abort; -1 in
// object mode without a current object, else 0.
int32_t animPlay();
// The handler of state 60: the save dialog's result when it is cancelled
// or fails (nothing stored), else 0.
int32_t animSetPlayOutput(uint16_t value);
void animSetPlayMode(uint16_t index, uint16_t value);
void animGoFirstKey();
void animGoLastKey();
// The key time moved to, or -1 (previous) and 100000 (next) when there is
// none (the active time stays).
float animGoPrevKey(float time);
float animGoNextKey(float time);
// Installs the handlers of states 47, 48, 50, 59, 60, 62 and 112-115.
void animRegisterStateHandlers();

// The animation and spline panels.
struct AnimUndoKeys;
struct UndoRecord;
// The frame type whose keys the current tool edits (0: none).
[[nodiscard]] int32_t animToolFrameType();
// What key edits work on: the lattice being deformed (type Deform), the
// material being edited (type 0), else the current object with the tool's
// frame type; type may be null.
[[nodiscard]] void* animEditedThing(int32_t* type);
// Greys "Unset Key" unless the edited property has a key at the active time.
void animUpdateKeyIndicator();
void animPanelCommand(uint16_t code);
void animRecordToolKeys();
void animUnsetToolKeys();
// Saves the property's keys at the active time as an undo step (kind 1
// record key, 2 delete key); 0, or -1 with nothing left behind.
int32_t animUndoSaveToolKeys(uint16_t kind);
int32_t animUndoRecordCreate(void* owner, AnimUndoKeys** out);
int32_t animUndoPushKeys(void* owner, void* payload);
int32_t animUndoKeysOp(UndoRecord* rec, int32_t op, void* payload);
// Move (3), Rotate (2) or Scale (4) by the spline panel's property bits; 0.
[[nodiscard]] int32_t animSplineProperty();
void animSplineSetTension(uint16_t value, int32_t apply);
void animSplineSetContinuity(uint16_t value, int32_t apply);
void animSplineSetBias(uint16_t value, int32_t apply);
void animSplinePanelCommand(uint16_t code);
void animSplinePanelLoad();
void animRegisterPanelHandlers();
// The key-frame editor: open, reset, close, rebuild everything (while the
// engine sets or unsets an object's keys: refresh that object), refresh
// one object; each returns the editor's result.
int32_t animRuxEditorOpen();
int32_t animRuxEditorReset();
int32_t animRuxEditorClose();
int32_t animRuxEditorRefreshAll();
int32_t animRuxEditorRefresh(void* obj);
// Turns the data of every key of every segment of the track by the 3x3
// part of the matrix (the Deform offsets follow their lattice); 0.
int32_t animRotateTrackKeys(AnimTrack* track, void* object, const Mx34* m);
// Recorded time edits replayed after a load on the object and every object
// below it; the Time tracks are gone afterwards. The first non-zero result
// of a child, else 0.
int32_t animResolveTimeTracks(void* object);

// Joint and Nail tracks. After a change of a joint's geometry its Joint
// track's base takes the change (carried back to the base placement when
// the animation has moved the joint); -1 without a Joint track.
int32_t animJointTrackUpdate(void* joint);
// Before a nail is copied: the copy, through which the copied Nail track
// and keys find their pinned objects in the copied tree.
void animNailTrackSetTarget(void* nail, void* copy);
