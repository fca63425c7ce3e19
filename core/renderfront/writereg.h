// Writer registry: animation writers that keep state across frames are
// registered under their output file's name, so that the table callbacks,
// which know only the name, find the writer the animation output opened.
#pragma once

#include <cstdint>

inline constexpr int32_t errWriterNotFound = -14;

// 0, or -2 when out of memory (also for a name longer than 255 characters).
[[nodiscard]] int32_t writerRegister(const char* name, uint16_t kind, uintptr_t value,
                                     uint16_t subKind);
// 0 and the value of the newest entry of that name, kind and sub-kind, else
// errWriterNotFound. Names compare byte for byte.
[[nodiscard]] int32_t writerLookup(const char* name, uint16_t kind, uintptr_t* valueOut,
                                   uint16_t subKind);
// Unlinks the newest entry of that name and kind (any sub-kind) and returns
// its value; 0 when there is none.
uintptr_t writerUnregister(const char* name, uint16_t kind);
