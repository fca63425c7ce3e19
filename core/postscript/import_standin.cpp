// Weak stand-ins (see import_standin.h): segments and object steps go
// nowhere until the import's output device exists.
#include "core/postscript/import_standin.h"

__attribute__((weak)) PsImportSettings gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};

__attribute__((weak)) void psImportSegment(const PsPathElement*, const PsPathElement*) {}

__attribute__((weak)) void psImportNextObject() {}
