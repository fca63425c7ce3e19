// Helpers the built-in procedures share: a parameter list built from a
// table of (name, type code, link kind, offset of the value in the private
// data), one block holding the list and its value holders, and the common
// answers of the query slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/procs/procs.h"

namespace vlr {

struct ShadingView;

struct ParamSpec {
    const char* name;
    uint16_t typeCode;
    uint16_t linkKind;
    int32_t offset;  // of the value in the private data; -1: no storage
};

inline constexpr int32_t kNoStorage = -1;
inline constexpr float kUnsetColour[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// Allocates zeroed private data of `bytes` and the parameter list of the
// n specs (plus the ending descriptor), each cell pointing at its value.
// NO_MEMORY leaves nothing allocated.
[[nodiscard]] RenderStatus procBuild(ProcInstance* p, size_t bytes, const ParamSpec* specs,
                                     int32_t n);
// Frees the private data and the parameter list; 0.
RenderStatus procRelease(ProcInstance* p);

template <class T>
T* procData(ProcInstance* p) {
    return static_cast<T*>(p->privateData);
}

// True when parameter `name` holds a link.
bool paramIsLinked(const ProcInstance* p, const char* name);
int32_t paramIndex(const ProcInstance* p, const char* name);

inline bool colourIsSet(const float c[8]) {
    return c[0] != -1.0f;
}
// Selector 1 and 2 of the texture-like procedures: the shadow or line
// colour when set, else white; 3: NO_INTRINSIC_COLOR.
RenderStatus queryPatternColour(const float shadow[8], const float line[8], float out[8],
                                int32_t selector);
// The surface shaders' query: selector 1 and 2 the shadow or line colour
// when set, else the first colour when it is not linked, else white;
// 3 NO_INTRINSIC_COLOR when linked, else the first colour.
RenderStatus querySurfaceColour(const float shadow[8], const float line[8], const float first[8],
                                bool linked, float out[8], int32_t selector);

ShadingView* procView(const ProcInstance* p);
// The renderer's option flags and whether it traces rays (a ray-trace root).
uint16_t procOptionFlags(const ProcInstance* p);
bool procTracesRays(const ProcInstance* p);

// A table the procedure needs could not be loaded: the status goes to the
// error callback once (category `category`) and the procedure goes on
// without the table. TERMINATE passes up; otherwise the callback's answer
// (0 to go on).
[[nodiscard]] RenderStatus procReportMapLoad(ProcInstance* p, RenderStatus rc,
                                             RenderStatus category);

// Fills 32 colour records with c (8 floats).
void fillColours(float* records, const float c[8]);

}  // namespace vlr
