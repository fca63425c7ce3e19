// Stand-ins (weak least forms) of a subsystem not built yet.
// Metaballs: no group is polygonized or rebuilt.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

int32_t mbPolygonize(void* group, void** result, int32_t mode);
[[nodiscard]] int32_t mbGroupCreate(void** out);
void mbRebuildAfterLoad(void* root);
// Metaball conversion of the current object (code 8); 0 ends the command.
int32_t mbCommand(int32_t code);
