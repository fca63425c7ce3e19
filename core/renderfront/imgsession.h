// Image sessions: the front end's handle on the rendering library for
// everything that reads or writes images as tables. A session owns a render
// context of its own, in which the front end's five image-file formats are
// registered beside the library's built-in ones, and its own copy of the
// format table with the indices that registration assigned. Tables made on
// the session's context must be released before the session is closed.
#pragma once

#include <cstdint>

#include "core/render/status.h"
#include "core/render/table_format.h"

namespace vlr {
struct RenderContext;
}

struct ImageFormatEntry {
    const char* name;  // null ends the table
    vlr::TableIdentifyFn identify;
    vlr::TableSetupFn setup;
    uint32_t dimensions;
    int32_t formatIndex;  // 0 in the static table, assigned in a session's copy
};

struct ImageSession {
    vlr::RenderContext* context;
    ImageFormatEntry* formats;  // six entries, the last one ends the table
};

// Opens a session: 0 and the session in *out, or the failing status (NO_MEMORY
// as the bare code 4, else that of context creation or of a registration)
// with *out null and nothing left allocated.
[[nodiscard]] uint32_t imgSessionOpen(ImageSession** out);
// Frees a session with its context and table copy; null is ignored.
void imgSessionClose(ImageSession* session);
// The format index this session registered for a name ("AVI", "FLC", "JPG",
// "CTI", "TIM", any case), or -1 when the name is not one of them.
[[nodiscard]] int32_t imgSessionFindFormat(const ImageSession* session, const char* name);
