// Stand-ins (weak least forms) of a subsystem not built yet.
// OLE and the world browser's scene switch: no OLE.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The eye links (eyeLinkAttach, eyeLinkDetach) are the views' services.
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
// Copies the current object's sound emitter into the sound panel.
void soundPanelFromObject();
