// Metaballs and 3D paint as the object copy command sees them. Until 3D
// paint exists no object carries paint tiles.
#pragma once

#include <cstdint>

// Re-polygonises the object's metaball group.
void mbRefreshGroupOf(void* obj);
// Collects the face counts and tile names of the tree's paint attributes
// into a tracked array (the caller frees it).
int32_t paint3dCollectNames(void* root, void** array, int32_t* count);
// Gives the paint attributes of a copy their own tile files.
int32_t paint3dRenumberTiles(void* copyRoot, void* array, int32_t count);
