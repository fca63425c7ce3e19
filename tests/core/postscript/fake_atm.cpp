// A stand-in type-manager bridge for the binding's tests: present, with the
// version word that VLX_FAKE_ATM_VERSION gives (hexadecimal); it exports only
// the two queries.
#include <cstdint>
#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) int32_t breATMProperlyLoaded() {
    return std::getenv("VLX_FAKE_ATM_ABSENT") ? 0 : 1;
}

__attribute__((visibility("default"))) int32_t breATMGetVersion() {
    const char* v = std::getenv("VLX_FAKE_ATM_VERSION");
    return v ? static_cast<int32_t>(std::strtol(v, nullptr, 16)) : 0;
}
}
