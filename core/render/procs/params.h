// Parameter lists built at run time, value access by index, running one
// linked procedure on demand, and the value stacks that save and restore
// parameter and work-buffer values. A push followed by a pop leaves every
// value as it was before the push.
#pragma once

#include <cstdint>

#include "core/render/procs/procs.h"

namespace vlr {

// Gives procedures an index-based interface to the parameters and work buffers of an instance. A
// list or buffer array is first set up for a given count, then its entries are defined by index,
// and the typed getters, setters and link calls address them by that same index. The state they
// work on is reached through the ProcInstance passed in: its params list and its workBuffers
// array. The push and pop calls deal with the ParamHolder chain, where a cell points at the
// current storage and `below` at the holder it was pushed over.
uint32_t paramTypeSize(uint16_t typeCode);

// FAILURE without the list or buffer array, NO_MEMORY.
[[nodiscard]] RenderStatus shdrIntInitParams(ProcInstance* p, int32_t count);
[[nodiscard]] RenderStatus shdrIntInitBuffers(ProcInstance* p, int32_t count);
[[nodiscard]] RenderStatus shdrIntDefineParam(ProcInstance* p, int32_t index, const char* name,
                                              uint16_t typeCode, uint16_t linkKind);
[[nodiscard]] RenderStatus shdrIntDefineBuffer(ProcInstance* p, int32_t index, uint32_t elementSize,
                                               uint32_t perSample);
RenderStatus shdrIntFreeParams(ProcInstance* p);
RenderStatus shdrIntFreeBuffers(ProcInstance* p);

void* paramStorage(ProcInstance* p, int32_t index);
void* bufferStorage(ProcInstance* p, int32_t index);
uint8_t paramGet8(ProcInstance* p, int32_t index);
int16_t paramGet16(ProcInstance* p, int32_t index);
int32_t paramGet32(ProcInstance* p, int32_t index);
float paramGetFloat(ProcInstance* p, int32_t index);
// The 64, 96 and 128 bit forms pass the value through caller memory, which needs room for 8, 12
// and 16 bytes.
void paramGet64(ProcInstance* p, int32_t index, void* out);
void paramGet96(ProcInstance* p, int32_t index, void* out);
void paramGet128(ProcInstance* p, int32_t index, void* out);
// A colour is eight floats. The compositing code reads element 3 as opacity and elements 4 to 6 as
// tint factors per channel, so the caller's array has to hold all eight.
void paramGetColour(ProcInstance* p, int32_t index, float out[8]);
void paramSet16(ProcInstance* p, int32_t index, int16_t v);
void paramSet32(ProcInstance* p, int32_t index, int32_t v);
void paramSet64(ProcInstance* p, int32_t index, const void* v);
void paramSet96(ProcInstance* p, int32_t index, const void* v);
void paramSetColour(ProcInstance* p, int32_t index, const float v[8]);
uint8_t bufferGet8(ProcInstance* p, int32_t index);
int16_t bufferGet16(ProcInstance* p, int32_t index);
int32_t bufferGet32(ProcInstance* p, int32_t index);
float bufferGetFloat(ProcInstance* p, int32_t index);
void bufferGet64(ProcInstance* p, int32_t index, void* out);
void bufferGet96(ProcInstance* p, int32_t index, void* out);
void bufferGet128(ProcInstance* p, int32_t index, void* out);
void bufferGetColour(ProcInstance* p, int32_t index, float out[8]);
void bufferSet8(ProcInstance* p, int32_t index, uint8_t v);
void bufferSet16(ProcInstance* p, int32_t index, int16_t v);
void bufferSet32(ProcInstance* p, int32_t index, int32_t v);
void bufferSet64(ProcInstance* p, int32_t index, const void* v);
void bufferSet96(ProcInstance* p, int32_t index, const void* v);
void bufferSet128(ProcInstance* p, int32_t index, const void* v);
void bufferSetColour(ProcInstance* p, int32_t index, const float v[8]);
uint16_t paramLinkKind(ProcInstance* p, int32_t index);
ProcInstance* paramLinked(ProcInstance* p, int32_t index);

[[nodiscard]] RenderStatus execLink(ProcInstance* p, ShadingContext* sc, int32_t index,
                                    int32_t count);

// A push can fail, so its status may not be dropped: a pop pairs only with a push that succeeded.
[[nodiscard]] RenderStatus pushParams(ProcInstance* p);
[[nodiscard]] RenderStatus pushBuffer(WorkBuffer* b);
int popParams(ProcInstance* p);
int popBuffers(ProcInstance* p);
void popParam(ParamDescriptor* d);
void popBuffer(WorkBuffer* b);

}  // namespace vlr
