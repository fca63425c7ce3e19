// Stand-ins (weak least forms) of a subsystem not built yet.
// OLE and the world browser's scene switch: no OLE.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The eye links (eyeLinkAttach, eyeLinkDetach) are the views' services.
// While 1 the world-mode command does not rebuild the window layout.
extern int32_t appSceneSwitching;
