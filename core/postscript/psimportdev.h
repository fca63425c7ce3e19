// What the interpreter hands to the PostScript import: the output device's
// entries (psimport.cpp, psimportbuild.cpp), and the import's settings and
// the host's page callback (psimportfile.cpp).
#pragma once

#include <cstdint>

struct PsPathElement;

// The import's settings, kept between imports (start values as given).
struct PsImportSettings {
    int16_t centre;
    int16_t spare;
    int16_t backdrop;
    int16_t curveResolution;  // 4, 8 or 16: divides the flatness tolerance
    float objectStep;
    float pageStep;
    uint16_t skipMask;
    // Objects one run of a document may execute before it is stopped
    // (0 = no limit): a document that loops for ever ends with an error.
    // A hundred million objects take a second or two.
    uint32_t stepLimit = 100000000;
};
extern PsImportSettings gPsImportSettings;

// The paint context the paint operators and the show engine set.
struct PsImportPaint {
    int32_t paintMode;   // 0 stroke, 1 fill, 2 eofill
    uint32_t fillStart;  // index count when the fill began
    int32_t fillLoops;   // loops closed since then
    int32_t dataType;    // 1 paths, 2 text, 3 nothing imported
};
extern PsImportPaint gPsImportPaint;

// One segment of a painted path, device space.
void psImportSegment(const PsPathElement* p0, const PsPathElement* p1);
// The next painted path lies one object step deeper.
void psImportNextObject();
// Closes an open stroke run; 1 on failure.
int32_t psImportLineLoop(int32_t quiet);
// Closes the fill run and nests the fill's loops into outlines and holes.
void psImportFinishFill();
// Builds the page's objects from the line list.
void psImportBuildObjects(int32_t quiet);
// Drops what was painted since the last page.
void psImportResetPage();
// The line list's index count (where a fill starts).
uint32_t psImportIndexCount();
// The host's page callback (the number of copies).
void psHostCopyPage(int32_t copies);
