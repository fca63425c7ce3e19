// Stand-ins (weak least forms) of a subsystem not built yet.
// Animation services not built yet: the Deform tracks' key rotation.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct AnimTrack;
struct Mx34;

// Turns the data of every key of every segment of the track by the 3x3
// part of the matrix (the Deform offsets follow their lattice); 0.
int32_t animRotateTrackKeys(AnimTrack* track, void* object, const Mx34* m);

// Brings the Joint track (frame type 23) of a joint in step with its frame
// after an edit or a mirror; 0.
int32_t animJointTrackUpdate(void* joint);
