// Big-endian IFF chunks for the LightWave and Imagine fixtures.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

inline std::string be16s(uint16_t v) {
    return std::string{char(v >> 8), char(v & 0xFF)};
}
inline std::string be32s(uint32_t v) {
    return be16s(uint16_t(v >> 16)) + be16s(uint16_t(v & 0xFFFF));
}
inline std::string beFloats(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return be32s(v);
}
// An IFF chunk: id, size, data, and a pad byte after odd data.
inline std::string iffChunk(const char* id, const std::string& data) {
    std::string c = std::string(id, 4) + be32s(uint32_t(data.size())) + data;
    if (data.size() & 1) c += '\0';
    return c;
}
inline std::string iffForm(const char* type, const std::string& chunks) {
    return "FORM" + be32s(uint32_t(chunks.size() + 4)) + std::string(type, 4) + chunks;
}
