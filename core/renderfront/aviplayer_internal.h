// The AVI player's records, for its tests and its own file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "platform/vfw/vfw.h"
#include "platform/win32/win32.h"

struct PixelSurface;
struct AviViewWindow;

struct AviViewButton {
    AviViewButton* next;
    const char* bitmapName;
    RECT rect;
    int16_t on;
    uint16_t id;
    bool hasBitmap;
    HBITMAP offBitmap, onBitmap;  // loaded on first drawing
    int16_t stateVar;
    uint16_t bit;
};

using AviViewPaintFn = void (*)(AviViewWindow* window, HDC dc, void* data);

struct AviViewWindow {
    HWND window;
    HDC dc;  // kept for the window's life
    HWND scrollBar;
    RECT closeBox, title, picture;
    AviViewButton* buttons;
    AviViewPaintFn paint;
    void* paintData;
    int32_t pageStep;
    int32_t currentFrame;
    int32_t shownFrame;  // -1 until a frame is shown
    RECT windowRect;
    char titleText[300];
    // The mouse: what the held button pressed (0 nothing, 1 the close box,
    // 2 a VCR button, 3 the right-button cross) and where.
    int32_t pressKind;
    AviViewButton* pressed;
    bool pressInside;
};

// The file's identity when it was opened: a change of any asks to reload.
struct AviFileStamp {
    timespec modified, changed;
    off_t size;
};

struct AviPlayer {
    int32_t width, height;
    PAVIFILE file;
    PAVISTREAM stream;
    PGETFRAME frameGetter;
    BITMAPINFOHEADER* frameDib;  // the last decoded frame, header first
    uint8_t* pixels;             // the shown 24-bit rows
    int32_t rowStride;
    int32_t frameCount;
    float fileRate;
    PixelSurface* displayDib;
    bool sharesFrameBits;  // displayDib shows the decoder's own rows
    UINT_PTR timer;
    int32_t startFrame;
    uint32_t startTime;
    bool inTimer;
    bool blit;
    AviViewWindow* window;
    AviFileStamp fileInfo;
};

inline constexpr UINT_PTR kAviPlayerTimerId = 17832647;

// The program's player, or null.
[[nodiscard]] AviPlayer* aviViewPlayer();
// Opens the file and decodes frame 0 (see aviViewOpen for the codes).
[[nodiscard]] int32_t aviPlayerOpen(const char* fileName, AviPlayer** out);
// Decodes frame i into displayDib: 0, -4 missing or of another size or
// compressed, -11 a depth it cannot show.
[[nodiscard]] int32_t aviPlayerShowFrame(AviPlayer* player, int32_t i);
// An 8-bit (through its colour table) or 5-5-5 frame into the 24-bit DIB of
// its size, row by row with the padding of both: 0, or -11 for another depth.
[[nodiscard]] int32_t aviPlayerConvertFrame(const BITMAPINFOHEADER* frame, PixelSurface* dib);
