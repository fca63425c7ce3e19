// Pixel surfaces: the window's device context, device bitmaps and
// device-independent bitmaps of 4, 8 or 24 bits with their own line, fill
// and row code; and the draw list that runs buffered drawing operations on
// a target surface (and a mirror).
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

inline constexpr uint32_t kSurfaceWindow = 256;
inline constexpr uint32_t kSurfaceMono = 513;
inline constexpr uint32_t kSurfaceDevice = 514;
inline constexpr uint32_t kSurfaceDib4 = 1028;
inline constexpr uint32_t kSurfaceDib8 = 1032;
inline constexpr uint32_t kSurfaceDib24 = 1048;

// A box of pixels: x1 and y1 past its end, empty when x0 >= x1 or y0 >= y1.
struct PixelBox {
    int16_t x0, y0, x1, y1;
};

struct PixelSurface {
    int32_t kind;
    uint16_t width, height;
    void (*moveTo)(PixelSurface* s, int16_t x, int16_t y);
    void (*lineTo)(PixelSurface* s, int16_t x, int16_t y);
    void (*setColor)(PixelSurface* s, uint16_t pen, int16_t slot);
    void (*fillRect)(PixelSurface* s, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    void (*putPixelRow)(PixelSurface* s, uint16_t x0, uint16_t x1, uint16_t y,
                        const uint8_t* pixels);
    void (*destroy)(PixelSurface* s);
    uint8_t* rowBuffer;
    // DIBs
    BITMAPINFO* info;
    uint8_t* bits;  // rows bottom-up
    int32_t stride;
    uint16_t colorUse;
    int16_t bandRows;
    int16_t curX, curY;  // curY is the stored row
    uint8_t drawColour[3];
    uint8_t textColour[3];
    uint8_t backColour[3];
    // device bitmaps and window surfaces
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previousBitmap;
    // The box of what draw-list operations and pixel rows wrote since its
    // owner last took it, and the point the last move or line ended at.
    PixelBox ink;
    int16_t penX, penY;
    // The moves, lines and fills draw lists ran on the surface since its
    // owner last restarted the log (none kept while log is null; full when
    // they outgrew it), from the point the pen stood at then.
    uint16_t* log;
    int32_t logCount;
    int32_t logPixels;  // the logged lines' lengths and fills' areas
    bool logFull;
    bool logPaused;
};

struct DrawList {
    PixelSurface* target;
    uint32_t flags;  // 4 colour changes not recorded; 8 behind mode
    PixelSurface* mirror;
    uint32_t reserved[2];
    uint16_t* writePos;
    uint16_t* limit;
    uint16_t buffer[128];
    // Called before a flush runs a line or fill (moves and colours draw
    // nothing); the owner disarms it by clearing it.
    void (*beforeDraw)(DrawList* list, void* arg);
    void* beforeDrawArg;
};

inline constexpr uint32_t kDrawListNoColour = 4;
inline constexpr uint32_t kDrawListBehind = 8;

[[nodiscard]] PixelSurface* dibCreate(int16_t width, int16_t height, uint32_t kind);
[[nodiscard]] PixelSurface* dibCreate24(int16_t width, int16_t height);
void dibDestroy(PixelSurface* s);
void dibGetSize(PixelSurface* s, uint16_t* width, uint16_t* height);
[[nodiscard]] uint8_t* dibGetBits(PixelSurface* s);
int32_t dibSetBehindMode(PixelSurface* s, int32_t on);
void surfaceBindDC(PixelSurface* s, HDC dc, int32_t x, int32_t y);
void surfaceUnbindDC(PixelSurface* s);
void dibBlit(PixelSurface* dst, int16_t x, int16_t y, int16_t w, int16_t h, PixelSurface* src,
             int16_t sx, int16_t sy, uint32_t rop);
void dibBlitToDC(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, PixelSurface* src, int32_t sx,
                 int32_t sy);
void dibBlitKeyed(PixelSurface* dst, int16_t x, int16_t y, int16_t w, int16_t h, PixelSurface* src,
                  int16_t sx, int16_t sy, uint16_t keyPen);
void dibGetBitsFromDC(HDC dc, HBITMAP bitmap, uint32_t, int16_t lines, PixelSurface* dib,
                      int16_t startScan);

// Grows the surface's ink by the pixels x0..x1, y0..y1 (inclusive).
void surfaceAddInk(PixelSurface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The surface's ink, clipped to it; the surface starts a new one.
[[nodiscard]] PixelBox surfaceTakeInk(PixelSurface* s);

// Keeps (or drops) the surface's log of moves, lines and fills.
int32_t surfaceKeepLog(PixelSurface* s, bool keep);
// Starts the log afresh from where the pen stands.
void surfaceRestartLog(PixelSurface* s);
inline constexpr int32_t kSurfaceLogWords = 32768;

[[nodiscard]] DrawList* drawListCreate();
void drawListFree(DrawList* list);
void drawListFlush(DrawList* list);
void drawListSetTarget(DrawList* list, PixelSurface* s);
void drawListSetMirror(DrawList* list, PixelSurface* s);
int32_t drawListSetFlag(DrawList* list, uint32_t flag);
int32_t drawListClearFlag(DrawList* list, uint32_t flag);
// Appends one operation of n words; flushes when the list runs full.
void drawListAppend(DrawList* list, const uint16_t* words, int32_t n);
// Whether a line to the point the pen stands at draws nothing on every
// surface the list draws on: true of device contexts, whose lines leave out
// their last pixel; a DIB's line of no length plots its one pixel.
[[nodiscard]] bool drawListStillLinesDrawNothing(const DrawList* list);

// A pen's colour as red, green, blue and its palette index.
struct PenColour {
    uint8_t red, green, blue;
    uint16_t paletteIndex;
};
[[nodiscard]] PenColour surfacePenColour(uint16_t pen);
