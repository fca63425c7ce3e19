// The filter plug-in host library: what the core resolves by name after
// loading "filtbay32". The core keeps the modules, images and windows; this
// library fills the host's part of a plug-in's FilterRecord, offers the host
// suites and forwards a plug-in's progress, abort and advance-state calls to
// the procedures the core passes with each call.
#pragma once

#include <cstdint>

#include "platform/filter/filterplug.h"

#define FILTBAY_EXPORT extern "C" __attribute__((visibility("default")))

// The core's procedures of one call.
using PlugCoreProgressFn = void (*)(int32_t done, int32_t total);
using PlugCoreAbortFn = int32_t (*)();
using PlugCoreAdvanceFn = int16_t (*)();

// 3: the interface version of this host.
FILTBAY_EXPORT int16_t Plug_GetVersion();
// 1; empties the resource list.
FILTBAY_EXPORT int32_t Plug_InitPlugsVar();
// Zero-fills the record, then sets the host's fields.
FILTBAY_EXPORT void Plug_InitFilterRecord(FilterRecord* record);
// The per-image fields; width, height and row bytes are read as i16, a
// colour is 0xRRGGBBxx.
FILTBAY_EXPORT void Plug_SetupFilterRec(FilterRecord* record, void* in, void* out, void* mask,
                                        int32_t width, int32_t height, int32_t rowBytes,
                                        uint32_t foreground, uint32_t background);
// Calls the entry point with the selector (0 to 5; others call nothing);
// the plug-in writes its result through result. pluginData is the address
// of the plug-in's data word.
FILTBAY_EXPORT void Plug_CallPlugin(FilterEntryFn entry, intptr_t* pluginData, void* inBase,
                                    void* outBase, void* maskBase, void* ownerWindow,
                                    int32_t selector, FilterRecord* record, int16_t* result,
                                    PlugCoreProgressFn progress, PlugCoreAbortFn abortProc,
                                    PlugCoreAdvanceFn advance, FilterGetPropertyFn getProperty,
                                    FilterColorServicesFn colorServices);
// Frees the block the data word holds (a handle of this host, or the
// address of a locked one) and clears the word.
FILTBAY_EXPORT void Plug_GlobalFree(intptr_t* pluginData);
