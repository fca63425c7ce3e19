// LoadBitmap: a bitmap resource (a packed DIB) of a module as a device
// bitmap in the display's format.
#include "platform/win32/gdi/gdi_internal.h"
#include "platform/win32/kernel/resource.h"

#include <cstring>

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    HRSRC r = FindResource(instance, name, RT_BITMAP);
    if (!r) return nullptr;
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(instance, r)));
    DWORD n = SizeofResource(instance, r);
    if (!p || n < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    memcpy(&h, p, sizeof h);
    if (h.biSize < 40 || h.biSize > n || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 || h.biHeight > 16384 ||
        h.biHeight < -16384 || h.biPlanes != 1 || h.biCompression != BI_RGB)
        return nullptr;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    size_t ncol = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    if (ncol > 256) return nullptr;
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    size_t need = h.biSize + ncol * 4 + static_cast<size_t>(surfaceStride(h.biWidth, bpp)) * static_cast<size_t>(rows);
    if (need > n) return nullptr;
    // Copy the header and table into an aligned BITMAPINFO.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    memcpy(info.data(), p, sizeof(BITMAPINFOHEADER));
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    memcpy(info.data() + sizeof(BITMAPINFOHEADER), p + h.biSize, ncol * 4);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, h.biWidth, rows);
    if (bm) SetDIBits(screen, bm, 0, static_cast<UINT>(rows), p + h.biSize + ncol * 4,
                      reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bm;
}
