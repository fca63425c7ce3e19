// Profile files as a user's editor may leave them: any bytes are read,
// listed and rewritten without a crash or a write outside the buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win32/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/vlx_fuzz_profile_" + std::to_string(getpid()) + ".ini";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    char sections[256], keys[256], value[64];
    GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, file.c_str());
    GetPrivateProfileString(sections, nullptr, "", keys, sizeof keys, file.c_str());
    GetPrivateProfileString(sections, keys, "d", value, sizeof value, file.c_str());
    (void)GetPrivateProfileInt(sections, keys, 7, file.c_str());
    GetPrivateProfileString(sections, keys, "d", value, 2, file.c_str());
    if (*sections) {
        WritePrivateProfileString(sections, "fuzzkey", "a value", file.c_str());
        WritePrivateProfileString(sections, keys[0] ? keys : "k", nullptr, file.c_str());
        WritePrivateProfileString(sections, nullptr, nullptr, file.c_str());
    }
    WritePrivateProfileString("New", "k", "v", file.c_str());
    std::remove(file.c_str());
    return 0;
}
