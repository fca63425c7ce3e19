// Checks made once at start-up, before the user starts work, for failures
// that would otherwise show only as blank text or settings that are lost
// at exit: a font the program's text can be drawn with, and a
// configuration folder that can be written. Each failure is said once, in
// a box and on the standard error stream.
#pragma once
#include <cstdint>

// The number of failures told (0 when all is well).
int32_t appWarnStartProblems();
