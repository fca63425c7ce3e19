// Filter plug-ins, the core's side: the host binding and the catalogue of
// the plug-in folder (plugcat.cpp, plughost.cpp), the scene's four filter
// slots and the plug-in panel's commands (plugslot.cpp), and the
// post-render filtering of a finished image (plugfilter.cpp).
#pragma once

#include <cstdint>

#include "core/base/node.h"

struct PluginRecord;

inline constexpr int32_t kPlugNameMax = 29;
inline constexpr uint16_t kClassFilterNode = 38;

// A filter slot of the scene (node class 38).
struct FilterNode {
    NodeHeader head;
    char plugin[kPlugNameMax + 1];
    int16_t maskKind;  // 1 none, 2 object, 4 scene, 8 inverted object, 16 inverted scene
    int16_t area;      // 1 image, 2 the mask's bounds, 4 no filter
    int16_t passes;
    uint8_t fore[4], back[4];  // red, green, blue and a reserved byte
    uint16_t flags;    // 0x1: a key is due after the next filter run
    char maskObject[kPlugNameMax + 1];
};
inline constexpr uint16_t kFilterKeyDue = 0x1;

// Start-up and shut-down. plugInit: -1 when the host is missing or of the
// wrong version (already shown), else 0.
int32_t plugInit();
void plugShutdown();
// Frees loaded plug-ins idle for more than three minutes at the tick count
// time; 0 frees every one not in use now.
void plugUnloadIdle(int32_t time);

// Fills a plug-in list of the plug-in panel (control ids 1 to 4) with the
// catalogue, from the message loop once the panel stands.
void plugPanelFill(uint16_t controlId);

// The loaded plug-in of that name, loading it from the catalogue when it is
// not loaded; null when there is none or it cannot be loaded.
[[nodiscard]] PluginRecord* plugFindByName(const char* name);

// Filter slots. plugCreateFilterNode: 0 or the creation error.
[[nodiscard]] int32_t plugCreateFilterNode(void* parent, void** out);
void plugFilterNodeToState(void* filterNode);
void plugSyncFilterState();
// 1 when plug-ins are in use and some slot will filter.
[[nodiscard]] int32_t plugAnyFilterActive();

// The post-render filters. The row output receives row -1 to begin an
// image, then rows 0 to height - 1 as RGBA; last is 1 on the final image of
// the run; non-zero stops the run. The mask maker renders the scene's mask
// of a kind (one byte a pixel) into the buffer; 0 on success.
using PlugRowOutputFn = int32_t (*)(void* context, uint8_t* row, int32_t rowIndex, int32_t last);
using PlugMaskMakerFn = int32_t (*)(void* context, uint8_t* mask, int32_t maskKind,
                                    const char* objectName);
// 0 done, -1 the row output or the mask maker failed, -2 out of memory, -8
// aborted by the user or by a plug-in error. The image is planes
// interleaved bytes a pixel, rows top to bottom; it holds the filtered
// picture afterwards.
// The plug-ins' callbacks share one context, so runs do not nest: a run
// asked for while one is under way (from a message dispatched by its abort
// check) is refused with -1. plugPostFiltersRunning tells whether one is.
[[nodiscard]] int32_t plugPostFiltersRunning();
[[nodiscard]] int32_t plugRunPostFilters(PlugRowOutputFn rowOutput, void* outputContext,
                                         PlugMaskMakerFn maskMaker, void* maskContext,
                                         uint8_t* image, int32_t planes, int32_t width,
                                         int32_t height);
