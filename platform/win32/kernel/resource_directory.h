// The resource directory of a module: what tools/rc writes into the
// generated source of a module and the kernel's FindResource reads. The
// module exports it as the C symbol vlxResourceDirectory, so the handle
// that dlopen gives for the module finds it again with dlsym.
// Holds: entries are sorted by type, then named entries by name (upper
// case, byte order), then numbered entries by id; names of one type are
// unique without regard to case.
#pragma once

#include <cstdint>

struct VlxResourceEntry {
    uint16_t type;        // RT_* id
    uint16_t id;          // the id of a numbered entry; 0 for a named one
    const char* name;     // upper-case name, or null for a numbered entry
    const uint8_t* data;  // the resource in its Win32 binary layout
    uint32_t size;
};

struct VlxResourceDirectory {
    uint32_t magic;  // kVlxResourceMagic
    uint32_t count;
    const VlxResourceEntry* entries;
};

constexpr uint32_t kVlxResourceMagic = 0x53525856;  // "VXRS"
#define VLX_RESOURCE_DIRECTORY_SYMBOL "vlxResourceDirectory"
