// Stand-ins (weak least forms) of a subsystem not built yet.
// 3D paint: no session, no tiles, no folders to clean.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

[[nodiscard]] int32_t paint3dAttrCreate(void** out);
void paint3dRefreshView();
// Shows the node's paint texture name in the 3D-paint panel.
void paint3dShowTextureName(void* node);
void paint3dEndSession();
// When the 3D-painted object is current: reselects it one level up, writes
// its textures and ends the painting.
void paint3dReleaseObject();
int32_t paint3dBuildTiles(void* data, void* object);
int32_t paint3dBuildTilesOnRender(void* data, void* object);
void paint3dAbortSession();
void paint3dRelinkAfterLoad(void* root);
void paint3dCleanFolders();
// 3D paint: non-zero turns off draft renders of masked objects when state
// 596 is 2.
[[nodiscard]] int32_t paint3dNoDraft();
// Carries the source's temporary paint tiles over to the result's
// materials; 0 when the source has no paint attribute.
int32_t paint3dCopyTextures(void* result, void* source);
// Greys the material rectangle tool while the polyhedron is being painted.
void paint3dDisableMrecTool(void* polyhedron);
// Greys the selection controls while 3D painting.
void paint3dLockSelectControls();
// The paint-tile counters of an object's paint attributes: saved to a
// list (with its count), put back from entry index of one, snapshot
// without touching the tiles; the lists freed with their tile files or
// without.
void paint3dSaveCounters(void* object, void** list, int32_t* count);
void paint3dRestoreCounters(void* object, void* list, int32_t index);
void paint3dSnapshotCounters(void* object, void** list, int32_t* count);
void paint3dDeleteSavedTiles(void* list);
void paint3dFreeSavedNames(void* list);
