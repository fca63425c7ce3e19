// The resource compiler of the build: reads a resource script and the image
// files it names, and writes a C++ source holding the resources in their
// Win32 binary layouts plus the directory that the kernel's FindResource
// walks (platform/win32/kernel/resource_directory.h).
// Holds: every resource has a type, either an upper-case name or a 16-bit
// id, and its bytes; names of one type are unique without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// Win32 resource type ids.
constexpr uint16_t kRtCursor = 1, kRtBitmap = 2, kRtIcon = 3, kRtDialog = 5, kRtString = 6,
                   kRtGroupCursor = 12, kRtGroupIcon = 14;

struct Resource {
    uint16_t type = 0;
    std::string name;  // upper case; empty when the resource is named by id
    uint16_t id = 0;
    std::vector<uint8_t> data;
};

struct Script {
    std::vector<Resource> resources;
    std::vector<std::string> inputs;  // files read, for the build's dependency list
};

// Reads the script at path; files it names are relative to its folder.
// Returns 0, or 1 after printing "file:line: message" to stderr.
[[nodiscard]] int scriptCompile(const std::string& path, Script* out);

// Image files to resource bytes. Each returns 0, or 1 after printing a message.
// A bitmap file becomes a packed DIB (the file without its 14-byte header).
[[nodiscard]] int imageBitmap(const std::string& path, std::vector<uint8_t>* dib);
// A cursor or icon file becomes one RT_CURSOR/RT_ICON image per entry (ids
// from *nextId on) and the RT_GROUP_CURSOR/RT_GROUP_ICON directory.
[[nodiscard]] int imageCursorOrIcon(const std::string& path, bool cursor, uint16_t* nextId,
                                    std::vector<Resource>* images, std::vector<uint8_t>* group);

// Appends a Windows-1252 string as UTF-16LE code units (no terminator).
void textToUtf16(const std::string& text, std::vector<uint16_t>* out);

}  // namespace rc
