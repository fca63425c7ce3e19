// Weak stand-ins (see import_standin.h): segments and object steps go
// nowhere until the import's output device exists.
#include "core/postscript/import_standin.h"

__attribute__((weak)) PsImportSettings gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};

__attribute__((weak)) PsImportPaint gPsImportPaint = {0, 0, 0, 1};

__attribute__((weak)) void psImportSegment(const PsPathElement*, const PsPathElement*) {}

__attribute__((weak)) void psImportNextObject() {}

__attribute__((weak)) int32_t psImportLineLoop(int32_t) {
    return 0;
}

__attribute__((weak)) void psImportFinishFill() {}

__attribute__((weak)) void psImportBuildObjects(int32_t) {}

__attribute__((weak)) void psImportResetPage() {}

__attribute__((weak)) uint32_t psImportIndexCount() {
    return 0;
}

__attribute__((weak)) void psHostCopyPage(int32_t) {}
