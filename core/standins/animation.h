// Stand-ins (weak least forms) of a subsystem not built yet.
// Animation services not built yet: the Joint track's update.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Brings the Joint track (frame type 23) of a joint in step with its frame
// after an edit or a mirror; 0.
int32_t animJointTrackUpdate(void* joint);
