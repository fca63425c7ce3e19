// The run-time binding of Video for Windows. Module handles and entry
// points, once found, are kept for the life of the process; the modules are
// never unloaded.
#include "core/renderfront/vfwbind.h"

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/kernel/kernel.h"

// Both names are read when a load is attempted, so pointing them at another file works only until
// that module is loaded; from then on the kept handle is used.
const char* gVfwVideoLibrary = "MSVFW32.DLL";
const char* gVfwAviFileLibrary = "AVIFIL32.DLL";

namespace {

HMODULE gVideo = nullptr;
HMODULE gAviFile = nullptr;

// Null and the small values below 32, which LoadLibrary has used as error codes, count as not
// loaded.
bool loaded(HMODULE h) {
    return reinterpret_cast<uintptr_t>(h) >= 32;
}

// A failed load resets the handle to null and shows the message for textId, so the next call tries
// again and reports again. A successful load makes later calls return at once.
bool bind(HMODULE* module, const char* name, uint32_t textId) {
    if (loaded(*module)) return true;
    *module = LoadLibrary(name);
    if (loaded(*module)) return true;
    *module = nullptr;
    msgBoxInfo(kStrError, textId);
    return false;
}

// Looks an entry point up once; null while its module is not loaded.
template <typename Fn>
Fn entry(HMODULE module, Fn* slot, const char* name) {
    // The slot is filled only by a successful lookup. A wrapper called before its module is bound
    // therefore keeps a null slot and looks again on its next call.
    if (*slot == nullptr && loaded(module))
        *slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
    return *slot;
}

// Expands inside a wrapper, so each wrapper owns a static slot. The name gives the function type
// (name##Fn) and the exported string (#name), and the wrapper must test the local `call` for null
// before using it.
#define VFW_ENTRY(module, name)   \
    static name##Fn fn = nullptr; \
    const name##Fn call = entry(module, &fn, #name);

}  // namespace

// The wrappers never load a module themselves; until this has succeeded, the ICCompressor calls
// find no entry point.
bool vfwBindVideo() {
    return bind(&gVideo, gVfwVideoLibrary, kStrNoVfwVideo);
}

// Must succeed before the AVI wrappers below can do anything but report failure.
bool vfwBindAviFile() {
    return bind(&gAviFile, gVfwAviFileLibrary, kStrNoVfwAviFile);
}

void vfwAVIFileInit() {
    VFW_ENTRY(gAviFile, AVIFileInit)
    if (call != nullptr) call();
}

void vfwAVIFileExit() {
    VFW_ENTRY(gAviFile, AVIFileExit)
    if (call != nullptr) call();
}

// The result is cleared before the call, so a missing entry point leaves the caller with null as
// well as AVIERR_ERROR. The other wrappers that hand out a file or stream do the same.
HRESULT vfwAVIFileOpen(PAVIFILE* file, const char* name, UINT mode, void* handler) {
    VFW_ENTRY(gAviFile, AVIFileOpen)
    *file = nullptr;
    return call != nullptr ? call(file, name, mode, handler) : AVIERR_ERROR;
}

// A missing entry point gives 0, the same answer as a release that dropped the last reference.
ULONG vfwAVIFileRelease(PAVIFILE file) {
    VFW_ENTRY(gAviFile, AVIFileRelease)
    return call != nullptr ? call(file) : 0;
}

HRESULT vfwAVIFileCreateStream(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFO* info) {
    VFW_ENTRY(gAviFile, AVIFileCreateStream)
    *out = nullptr;
    return call != nullptr ? call(file, out, info) : AVIERR_ERROR;
}

HRESULT vfwAVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                   void* clsid) {
    VFW_ENTRY(gAviFile, AVIMakeCompressedStream)
    *out = nullptr;
    return call != nullptr ? call(out, source, options, clsid) : AVIERR_ERROR;
}

HRESULT vfwAVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index) {
    VFW_ENTRY(gAviFile, AVIFileGetStream)
    *out = nullptr;
    return call != nullptr ? call(file, out, type, index) : AVIERR_ERROR;
}

ULONG vfwAVIStreamRelease(PAVISTREAM stream) {
    VFW_ENTRY(gAviFile, AVIStreamRelease)
    return call != nullptr ? call(stream) : 0;
}

HRESULT vfwAVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size) {
    VFW_ENTRY(gAviFile, AVIStreamSetFormat)
    return call != nullptr ? call(stream, position, format, size) : AVIERR_ERROR;
}

// Without the entry point the two written counts are left untouched, so read them only after a
// successful result.
HRESULT vfwAVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG size,
                          DWORD flags, LONG* samplesWritten, LONG* bytesWritten) {
    VFW_ENTRY(gAviFile, AVIStreamWrite)
    return call != nullptr
               ? call(stream, start, samples, buffer, size, flags, samplesWritten, bytesWritten)
               : AVIERR_ERROR;
}

HRESULT vfwAVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size) {
    VFW_ENTRY(gAviFile, AVIStreamInfo)
    return call != nullptr ? call(stream, info, size) : AVIERR_ERROR;
}

// There is no error code here: null covers both a missing entry point and a refusal by the
// library.
PGETFRAME vfwAVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted) {
    VFW_ENTRY(gAviFile, AVIStreamGetFrameOpen)
    return call != nullptr ? call(stream, wanted) : nullptr;
}

void* vfwAVIStreamGetFrame(PGETFRAME getter, LONG position) {
    VFW_ENTRY(gAviFile, AVIStreamGetFrame)
    return call != nullptr ? call(getter, position) : nullptr;
}

HRESULT vfwAVIStreamGetFrameClose(PGETFRAME getter) {
    VFW_ENTRY(gAviFile, AVIStreamGetFrameClose)
    return call != nullptr ? call(getter) : AVIERR_ERROR;
}

// Returns 0 both when the user cancels and when the entry point is missing; only the second shows
// a message here.
BOOL vfwICCompressorChoose(HWND owner, UINT flags, void* in, void* data, COMPVARS* vars,
                           const char* title) {
    VFW_ENTRY(gVideo, ICCompressorChoose)
    if (call == nullptr) {
        msgBoxInfo(kStrError, kStrNoCompressorChoice);
        return 0;
    }
    return call(owner, flags, in, data, vars, title);
}

void vfwICCompressorFree(COMPVARS* vars) {
    VFW_ENTRY(gVideo, ICCompressorFree)
    if (call != nullptr) call(vars);
}
