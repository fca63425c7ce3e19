// Weak stand-ins (see import_standin.h): the import's settings, its page
// building and the host's page callback, until the import exists.
#include "core/postscript/import_standin.h"
#include "core/postscript/psimport.h"

__attribute__((weak)) PsImportSettings gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};

// Until pages become objects, a page built is a page dropped.
__attribute__((weak)) void psImportBuildObjects(int32_t) {
    psImportResetPage();
    psImportNextPage();
}

__attribute__((weak)) void psHostCopyPage(int32_t) {}
