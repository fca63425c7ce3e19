// Weak stand-ins (see import_standin.h): the import's settings and the
// host's page callback, until the import exists.
#include "core/postscript/import_standin.h"

__attribute__((weak)) PsImportSettings gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};

__attribute__((weak)) void psHostCopyPage(int32_t) {}
