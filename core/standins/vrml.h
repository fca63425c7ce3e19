// Stand-ins (weak least forms) of a subsystem not built yet.
// OLE and the world browser's panel calls: no OLE, no panel answers.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The eye links (eyeLinkAttach, eyeLinkDetach) are the views' services.
// -1 when no open panel has the control; else the control's handler runs
// (for a list control: a null-terminated array of texts becomes its list).
int32_t panelCallControl(int32_t controlId, void* a, void* b);
// Sends a list control the index to select.
int32_t panelSendControlMessage(int32_t controlId, int32_t message);
// While 1 the world-mode command does not rebuild the window layout.
extern int32_t appSceneSwitching;
struct OleClassId {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
};
// A COM object: a pointer to its interface's slot table.
struct OleObject {
    void** vtbl;
};
[[nodiscard]] int32_t oleLoad();
[[nodiscard]] int32_t oleCoCreateInstance(const OleClassId* clsid, void* outer, uint32_t context,
                                          const OleClassId* iid, void** out);
void oleUnload();
