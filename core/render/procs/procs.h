// Procedures: every shader, light, atmosphere and background is a named set
// of eighteen slot functions (a row of the built-in table) and, per use, an
// instance holding its private data, typed parameters and links. Instances
// are made from description texts kept in procedure directories, the first
// time something asks for them; a failed description stays in its entry as
// a failed instance, so it is reported once and answers LINK_FAILURE after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/memory.h"

namespace vlr {

struct ProcInstance;
struct ShadingContext;
struct ShadingView;
struct RenderContext;
struct RenderCamera;
struct ImageDesc;
struct LightRecord;
struct Renderer;
struct StateNode;

struct ShadowFilter {
    float colour[4];  // red, green, blue, opacity
    int16_t repeat;
};

struct ProcSlots {
    RenderStatus (*create)(ProcInstance* p);
    RenderStatus (*declare)(ProcInstance* p, uint32_t* mask, uint16_t* resultType);
    RenderStatus (*prepare)(ProcInstance* p, uint32_t flags);
    RenderStatus (*destroy)(ProcInstance* p);
    RenderStatus (*shade)(ProcInstance* p, ShadingContext* sc, void* out, int32_t count);
    RenderStatus (*lightDirection)(ProcInstance* p, ShadingContext* sc, float* dir, int32_t count);
    RenderStatus (*afterIlluminate)(ProcInstance* p, ShadingContext* sc, LightRecord* rec,
                                    int32_t count);
    RenderStatus (*transform)(ProcInstance* p, const float m[16], const float n[16]);
    RenderStatus (*resetShadowing)(ProcInstance* p);
    RenderStatus (*applyShadowFilter)(ProcInstance* p, const ShadowFilter* f);
    RenderStatus (*lightProperties)(ProcInstance* p, uint16_t* flags);
    RenderStatus (*query)(ProcInstance* p, float out[8], int32_t selector);
    RenderStatus (*saveState)(ProcInstance* p, ShadingContext* sc, float* colour);
    RenderStatus (*restoreState)(ProcInstance* p, ShadingContext* sc, float* colour);
    RenderStatus (*beginShadowMaps)(ProcInstance* p);
    RenderStatus (*nextShadowMap)(ProcInstance* p, RenderCamera* camOut, ImageDesc* imgOut,
                                  char name[64], const RenderCamera* cam, const ImageDesc* img);
    RenderStatus (*endShadowMaps)(ProcInstance* p);
    RenderStatus (*spare)(ProcInstance* p);
};
static_assert(sizeof(ProcSlots) == 18 * sizeof(void*));

struct ProcRecord {
    const char* name;
    ProcSlots slots;
};

// Link kinds.
inline constexpr uint16_t kLinkValue = 1;
inline constexpr uint16_t kLinkBefore = 4;
inline constexpr uint16_t kLinkOnDemand = 5;
inline constexpr uint16_t kLinkAfter = 6;

// Instance state flags.
inline constexpr uint32_t kProcPrepared = 1;
inline constexpr uint32_t kProcFailed = 4;
inline constexpr uint32_t kProcNoAtmosphere = 8;

// Result types.
inline constexpr uint16_t kResultNone = 0;
inline constexpr uint16_t kResultFloatArray = 26;
inline constexpr uint16_t kResultColourArray = 34;

// A value holder: the storage, and the holder it was pushed over.
struct ParamHolder {
    void* storage;
    ParamHolder* below;
};

struct ParamDescriptor {
    const char* name;  // null ends the list
    ProcInstance* linked;
    ParamHolder* cell;
    uint16_t typeCode;
    uint16_t linkKind;
};

struct WorkBuffer {
    ParamHolder* cell;
    uint32_t elementSize;
    uint32_t perSample;
};

struct ProcDirEntry {
    ProcInstance* instance;
    char* text;
    int32_t hasValue;
    uint32_t value;
    int32_t making;  // set while its instance is being made (cycle guard)
};

struct ProcDirectory {
    LibObject obj;  // destroy = procDirDestroy
    int16_t count;
    ProcDirEntry* entries;
    int16_t* groups;
    int32_t groupCount;
};

struct ProcInstance {
    LibObject obj;      // destroy = procDestroy
    uint8_t linkFlags;  // 1 before link, 2 after link, 4 in nested evaluation
    ParamDescriptor* params;
    WorkBuffer* workBuffers;
    ShadingView* env;
    ProcSlots slots;
    void* privateData;
    uint32_t stateFlags;
    uint32_t requirementMask;
    ProcDirEntry* dirEntry;
    uint16_t resultType;
};

// --- the built-in table and instances ---------------------------------------

const ProcRecord* builtInProcs();  // ends with a null name
[[nodiscard]] RenderStatus findBuiltInProc(RenderContext* ctx, const char* name, ProcInstance* p);
[[nodiscard]] RenderStatus procCreateByName(RenderContext* ctx, const char* name, ProcInstance* p);
// An empty instance object (count 0, destroy procDestroy) or null.
[[nodiscard]] ProcInstance* procNewInstance(ShadingView* env);
RenderStatus procDestroy(LibObject* obj);
[[nodiscard]] RenderStatus descToProc(ProcDirectory* dir, ShadingView* env, const char* text,
                                      int32_t group, ProcInstance** out);
[[nodiscard]] RenderStatus getProcByIdx(ProcDirectory* dir, ShadingView* env, int32_t group,
                                        int32_t index, uint32_t* mask, ProcInstance** out);
// The result type must match (else RETURN_TYPE_MISMATCH) and the mask lie
// within allowed (else INFO_MISSING).
[[nodiscard]] RenderStatus vfyShadeTree(const ProcInstance* p, uint32_t allowed,
                                        uint16_t resultType);

// --- directories ------------------------------------------------------------

[[nodiscard]] ProcDirectory* procDirCreate(int16_t count, int32_t groupCount);
// Takes the texts over (they must come from getBytes).
[[nodiscard]] ProcDirectory* procDirFromStrings(char** texts, int32_t count, const int16_t* groups,
                                                int32_t groupCount);
RenderStatus procDirDestroy(LibObject* obj);
// Every polygon's activation asks for its attribute's entry: kept inline.
[[nodiscard]] inline RenderStatus getEntByIdx(ProcDirectory* dir, int32_t group, int32_t index,
                                              ProcDirEntry** out) {
    *out = nullptr;
    int32_t n;
    if (dir->groups != nullptr) {
        if (group < 0 || group >= dir->groupCount) return rsBadAttrOffset;
        n = dir->groups[group] + (index == -1 ? 0 : index);
    } else {
        n = index == -1 ? group : index;
    }
    n = static_cast<int16_t>(n);
    if (n < 0 || n >= dir->count) return rsBadAttrOffset;
    *out = &dir->entries[n];
    return 0;
}
[[nodiscard]] RenderStatus procDirGetValue(ProcDirectory* dir, int32_t group, uint32_t* value,
                                           int32_t* has);
[[nodiscard]] RenderStatus procDirSetValue(ProcDirectory* dir, int32_t group, uint32_t value);
// Entries a light walk visits: the groups with a group table, else entries.
int32_t procDirGroupCount(const ProcDirectory* dir);

// --- procedure memory -------------------------------------------------------

[[nodiscard]] void* procAlloc(size_t n);
RenderStatus procFree(void* p);
void procMemCopy(void* dst, const void* src, size_t n);

// --- evaluation -------------------------------------------------------------

[[nodiscard]] RenderStatus initShadTree(ProcInstance* p, ShadingContext* sc, uint32_t flags);
[[nodiscard]] RenderStatus prepareLinks(ParamDescriptor* list, ShadingContext* sc, uint32_t flags);
[[nodiscard]] RenderStatus procListRun(ParamDescriptor* list, ShadingContext* sc, uint16_t kind,
                                       int32_t count);
// Before links, shade, after links.
[[nodiscard]] RenderStatus procEvaluate(ProcInstance* p, ShadingContext* sc, void* out,
                                        int32_t count);
void normalizeVectors(float* v, int32_t count);
void colorOverTinted(const float* front, const float* back, float* out);
void colorBlendTinted(const float* front, const float* back, float* out);
void colorOver(const float* front, const float* back, float* out);

}  // namespace vlr
