// Stand-ins for the PostScript import's output device and settings, which
// land with the import: the stroke walk hands its segments here, and the
// flattening reads the curve resolution. Each is weak in import_standin.cpp
// so the import's own definition replaces it, with the same name and form.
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
};
extern PsImportSettings gPsImportSettings;

// One segment of a painted path, device space.
void psImportSegment(const PsPathElement* p0, const PsPathElement* p1);
// The next painted path lies one object step deeper.
void psImportNextObject();
