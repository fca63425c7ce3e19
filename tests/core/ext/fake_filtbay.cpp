// A host library of interface version 2: the core must refuse it.
#include <cstdint>

extern "C" int16_t Plug_GetVersion() {
    return 0x0102;
}
extern "C" int32_t Plug_InitPlugsVar() {
    return 1;
}
