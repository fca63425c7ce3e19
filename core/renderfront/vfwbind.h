// Video for Windows, bound at run time: the two modules are loaded by name
// on the first AVI work and each entry point is looked up on its first use,
// so the program runs without AVI support where they are missing.
#pragma once

#include "core/base/stringids.h"
#include "platform/vfw/vfw.h"

// The module names; tests point them at other files.
extern const char* gVfwVideoLibrary;
extern const char* gVfwAviFileLibrary;

// True when the module is loaded; else shows 5116 (5117) and returns false.
bool vfwBindVideo();
bool vfwBindAviFile();

// The wrappers: an entry point that cannot be found makes the call fail.
void vfwAVIFileInit();
void vfwAVIFileExit();
HRESULT vfwAVIFileOpen(PAVIFILE* file, const char* name, UINT mode, void* handler);
ULONG vfwAVIFileRelease(PAVIFILE file);
HRESULT vfwAVIFileCreateStream(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFO* info);
HRESULT vfwAVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                   void* clsid);
HRESULT vfwAVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index);
ULONG vfwAVIStreamRelease(PAVISTREAM stream);
HRESULT vfwAVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size);
HRESULT vfwAVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG size,
                          DWORD flags, LONG* samplesWritten, LONG* bytesWritten);
HRESULT vfwAVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size);
PGETFRAME vfwAVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted);
void* vfwAVIStreamGetFrame(PGETFRAME getter, LONG position);
HRESULT vfwAVIStreamGetFrameClose(PGETFRAME getter);
// Shows 5079 and returns false when the entry point is missing.
BOOL vfwICCompressorChoose(HWND owner, UINT flags, void* in, void* data, COMPVARS* vars,
                           const char* title);
void vfwICCompressorFree(COMPVARS* vars);
