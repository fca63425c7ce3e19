// The Video for Windows records and entry points the program binds at run
// time: the AVIFile interface ("AVIFIL32.DLL") and the compressor choice
// ("MSVFW32.DLL"). Handles are opaque pointers; records keep their
// documented layouts.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/types.h"

// Gives code that reads or writes AVI files its codes, flags, records and function types. The
// three structs are declared without a body, so includers can hold and pass their pointers but not
// look inside. The function types show the order of use: an open file gives a stream, and a stream
// gives a frame getter. COMPVARS belongs to the separate compressor choice.
struct AviFileRecord;
struct AviStreamRecord;
struct AviFrameGetter;
using PAVIFILE = AviFileRecord*;
using PAVISTREAM = AviStreamRecord*;
using PGETFRAME = AviFrameGetter*;

// The first character lands in the lowest byte, so a little-endian machine stores the code in
// reading order: 'M', 'J', 'P', 'G' gives 0x47504A4D. The cast through uint8_t keeps a negative
// char from spreading its sign over the other bytes.
constexpr DWORD vfwFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<uint8_t>(a)) |
           static_cast<DWORD>(static_cast<uint8_t>(b)) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(c)) << 16 |
           static_cast<DWORD>(static_cast<uint8_t>(d)) << 24;
}
inline constexpr DWORD streamtypeVIDEO = vfwFourCC('v', 'i', 'd', 's');
inline constexpr DWORD kHandlerDIB = vfwFourCC('D', 'I', 'B', ' ');
inline constexpr DWORD kHandlerMJPG = vfwFourCC('M', 'J', 'P', 'G');
// All bits set: the same 32 bits as -1 in a signed quality such as COMPVARS::lQ.
inline constexpr DWORD ICQUALITY_DEFAULT = 0xFFFFFFFF;

inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr LONG AVIIF_KEYFRAME = 0x10;
inline constexpr HRESULT AVIERR_OK = 0;
// The failure codes have the top bit set, so as signed HRESULT values they are negative, while
// AVIERR_OK is zero.
inline constexpr HRESULT AVIERR_ERROR = static_cast<HRESULT>(0x800440C7);
inline constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x800440BE);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x800440CA);
inline constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x800440B5);

struct AVISTREAMINFO {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    // Samples per second are dwRate / dwScale: 30000 over 1001 is about 29.97.
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};
// 20 bytes up to wLanguage, 32 up to dwSampleSize, 16 for rcFrame, 8 for the two counts and 64 for
// szName. With no pointer among them, the sum does not change with the pointer width.
static_assert(sizeof(AVISTREAMINFO) == 140);

struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    void* lpFormat;
    DWORD cbFormat;
    void* lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};

// The compressor choice, kept by the caller between dialogs.
struct COMPVARS {
    // Set this before ICCompressorChoose, which refuses a value below sizeof(LONG), and so a
    // zeroed record.
    LONG cbSize;
    DWORD dwFlags;  // 1: the choice is valid
    void* hic;
    DWORD fccType;
    DWORD fccHandler;
    void* lpbiIn;
    void* lpbiOut;
    void* lpBitsOut;
    void* lpBitsPrev;
    LONG lFrame;
    LONG lKey;
    LONG lDataRate;
    LONG lQ;
    LONG lKeyCount;
    void* lpState;
    LONG cbState;
};
// The bit alone does not keep an earlier choice: fccHandler must also be a handler on offer, else
// ICCompressorChoose starts from full frames at quality 10000.
inline constexpr DWORD ICMF_COMPVARS_VALID = 1;

// Entry point types, as the program looks them up by name.
using AVIFileInitFn = void (*)();
using AVIFileExitFn = void (*)();
using AVIFileOpenFn = HRESULT (*)(PAVIFILE* file, const char* name, UINT mode, void* handler);
using AVIFileReleaseFn = ULONG (*)(PAVIFILE file);
using AVIFileCreateStreamFn = HRESULT (*)(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFO* info);
using AVIMakeCompressedStreamFn = HRESULT (*)(PAVISTREAM* out, PAVISTREAM source,
                                              AVICOMPRESSOPTIONS* options, void* clsid);
using AVIFileGetStreamFn = HRESULT (*)(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index);
using AVIStreamReleaseFn = ULONG (*)(PAVISTREAM stream);
using AVIStreamSetFormatFn = HRESULT (*)(PAVISTREAM stream, LONG position, void* format, LONG size);
using AVIStreamWriteFn = HRESULT (*)(PAVISTREAM stream, LONG start, LONG samples, void* buffer,
                                     LONG size, DWORD flags, LONG* samplesWritten,
                                     LONG* bytesWritten);
using AVIStreamInfoFn = HRESULT (*)(PAVISTREAM stream, AVISTREAMINFO* info, LONG size);
using AVIStreamGetFrameOpenFn = PGETFRAME (*)(PAVISTREAM stream, BITMAPINFOHEADER* wanted);
using AVIStreamGetFrameFn = void* (*)(PGETFRAME getter, LONG position);
using AVIStreamGetFrameCloseFn = HRESULT (*)(PGETFRAME getter);
using ICCompressorChooseFn = BOOL (*)(HWND owner, UINT flags, void* in, void* data, COMPVARS* vars,
                                      const char* title);
using ICCompressorFreeFn = void (*)(COMPVARS* vars);
