// 3D paint as the object copy command sees it. Until 3D paint exists no
// object carries paint tiles.
#pragma once

#include <cstdint>

// Collects the face counts and tile names of the tree's paint attributes
// into a tracked array (the caller frees it).
int32_t paint3dCollectNames(void* root, void** array, int32_t* count);
// Gives the paint attributes of a copy their own tile files.
int32_t paint3dRenumberTiles(void* copyRoot, void* array, int32_t count);
