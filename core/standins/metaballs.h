// Stand-ins (weak least forms) of a subsystem not built yet.
// Metaball commands: nothing is converted.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Metaball conversion of the current object (code 8); 0 ends the command.
int32_t mbCommand(int32_t code);
