// A stand-in for the system's OLE32 module: CoInitialize is
// counted, and CoCreateInstance asks the factory that
// the test hands over, so a test plays the outside 3D-sound server.
#include <cstdint>

using FactoryFn = int32_t (*)(const void*, void*, uint32_t, const void*, void**);

namespace {
FactoryFn gFactory = nullptr;
int32_t gInits = 0;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int32_t CoInitialize(void*) {
    gInits += 1;
    return 0;
}
__attribute__((visibility("default"))) void CoUninitialize() {}
__attribute__((visibility("default"))) int32_t CoCreateInstance(const void* clsid, void* outer,
                                                                uint32_t context, const void* iid,
                                                                void** out) {
    if (!gFactory) {
        *out = nullptr;
        return static_cast<int32_t>(0x80040154u);  // class not registered
    }
    return gFactory(clsid, outer, context, iid, out);
}
__attribute__((visibility("default"))) void fakeOleSetFactory(FactoryFn fn) {
    gFactory = fn;
}
__attribute__((visibility("default"))) int32_t fakeOleInitCount() {
    return gInits;
}
}
