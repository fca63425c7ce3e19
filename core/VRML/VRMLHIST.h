// The history of visited worlds (newest first in the browser panel's list,
// walked with Previous and Next) and the neighbourhood: a native scene file
// "places.nbr" in the program directory of small copies of favourite
// worlds, each carrying an anchor to the world it stands for.
#pragma once

#include <cstdint>

struct VRMLHistoryEntry {
    char* url;
    VRMLHistoryEntry* older;
    VRMLHistoryEntry* newer;
};

struct VRMLHistory {
    VRMLHistoryEntry* newest;
    VRMLHistoryEntry* current;
    int32_t count;
};

inline constexpr int32_t kHistoryListControl = 5;

[[nodiscard]] int32_t VRMLHistoryCreate();
void VRMLHistoryDestroy();
[[nodiscard]] VRMLHistory* VRMLHistoryGet();
int32_t VRMLHistoryAdd(VRMLHistory* history, const char* url);
void VRMLHistorySelect(VRMLHistory* history, VRMLHistoryEntry* entry);
int32_t VRMLHistoryFill(VRMLHistory* history);
void VRMLHistoryRefreshControl(int32_t controlId);
void VRMLUpdateNavButtons();
int32_t VRMLHistoryGoTo(int32_t index);
int32_t VRMLHistoryForward();
int32_t VRMLHistoryBack();

// The neighbourhood.
int32_t placesLoad();
int32_t placesOpenScene();
int32_t placesAddObject(void* object);
void placesAddToolActivate();
// Save Neighborhood: the neighbourhood scene to its file; 0 without one.
int32_t placesSave();
// The file: the program directory joined with "places.nbr".
void placesFilePath(char* out, int32_t size);
// The neighbourhood scene (null when none is held).
[[nodiscard]] void* placesScene();
// The free unit cell for the next copy (lower corner x, y).
void placesFindFreeCell(void* scene, int32_t* x, int32_t* y);
