// LoadBitmap: a bitmap resource (a packed DIB) of a module as a device
// bitmap in the display's format.
#include "platform/win32/gdi/gdi_internal.h"
#include "platform/win32/kernel/resource.h"

#include <cstring>

namespace {

// The system bitmaps, drawn once in the fixed look: OBM_CLOSE has two
// cells of SM_CXSIZE x SM_CYSIZE, the system-menu box and the close box;
// the arrows and the check mark are one cell each.
HBITMAP systemBitmap(int id) {
    int cw = GetSystemMetrics(SM_CXSIZE), ch = GetSystemMetrics(SM_CYSIZE);
    int cells = id == OBM_CLOSE ? 2 : 1;
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, cw * cells, ch);
    ReleaseDC(nullptr, screen);
    if (!bm) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous bitmap is put back before the DC is deleted, so that the result is no longer
    // selected when the caller gets it.
    HGDIOBJ old = SelectObject(dc, bm);
    for (int c = 0; c < cells; ++c) {
        RECT r = {c * cw, 0, c * cw + cw, ch};
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
    int cx = cw / 2, cy = ch / 2;
    switch (id) {
        case OBM_CLOSE: {
            RECT bar = {cx - 4, cy - 1, cx + 4, cy + 1};  // the system-menu box's bar
            FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            int x = cw + cx;
            // Two passes one pixel apart make the cross two pixels thick. LineTo leaves out its
            // end point, so the second stroke starts at x + 3 and aims at x - 5 to cover the same
            // eight columns, x - 4 to x + 3, as the first.
            for (int d = 0; d < 2; ++d) {
                MoveToEx(dc, x - 4 + d, cy - 4, nullptr);
                LineTo(dc, x + 4 + d, cy + 4);
                MoveToEx(dc, x + 3 + d, cy - 4, nullptr);
                LineTo(dc, x - 5 + d, cy + 4);
            }
            break;
        }
        case OBM_UPARROW:
        case OBM_DNARROW:
        case OBM_LFARROW:
        case OBM_RGARROW:
            // Four lines shrink by one pixel at each end. With the end point left out they are 7,
            // 5, 3 and 1 pixels long, the first from cx - 3 to cx + 3.
            for (int k = 0; k < 4; ++k) {
                int a = cx - 3 + k, b = cx + 4 - k,
                    at = (id == OBM_UPARROW || id == OBM_LFARROW) ? cy - 2 + k : cy + 1 - k;
                if (id == OBM_UPARROW || id == OBM_DNARROW)
                    MoveToEx(dc, a, at, nullptr), LineTo(dc, b, at);
                else
                    MoveToEx(dc, at, a, nullptr), LineTo(dc, at, b);
            }
            break;
        // LoadBitmap lets six ids through, so what arrives here is OBM_CHECK.
        default:
            MoveToEx(dc, cx - 4, cy, nullptr);
            LineTo(dc, cx - 1, cy + 3);
            LineTo(dc, cx + 5, cy - 3);
            break;
    }
    SelectObject(dc, op);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    // Without a module the name is a number packed into the pointer, not text. Each call draws a
    // new bitmap, which belongs to the caller.
    if (!instance) {
        auto id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        if (!IS_INTRESOURCE(name) || (id != OBM_CLOSE && id != OBM_UPARROW && id != OBM_DNARROW &&
                                      id != OBM_LFARROW && id != OBM_RGARROW && id != OBM_CHECK))
            return nullptr;
        return systemBitmap(id);
    }
    HRSRC r = FindResource(instance, name, RT_BITMAP);
    if (!r) return nullptr;
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(instance, r)));
    DWORD n = SizeofResource(instance, r);
    if (!p || n < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    // Copied out because the resource bytes need not be aligned for the structure.
    memcpy(&h, p, sizeof h);
    if (h.biSize < 40 || h.biSize > n || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 ||
        h.biHeight > 16384 || h.biHeight < -16384 || h.biPlanes != 1 || h.biCompression != BI_RGB)
        return nullptr;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    // Zero in biClrUsed stands for the full table, so 4 bits give 16 colours. The limit of 256
    // below is also what keeps the table copy inside info.
    size_t ncol = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    if (ncol > 256) return nullptr;
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // An 8-bit DIB of 16 x 16 with a 40-byte header and a full table needs 40 + 1024 + 256 = 1320
    // bytes; a resource shorter than that is refused before any pixel is read.
    size_t need = h.biSize + ncol * 4 +
                  static_cast<size_t>(surfaceStride(h.biWidth, bpp)) * static_cast<size_t>(rows);
    if (need > n) return nullptr;
    // Copy the header and table into an aligned BITMAPINFO.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    memcpy(info.data(), p, sizeof(BITMAPINFOHEADER));
    // The table is moved to directly behind a 40-byte header, and SetDIBits looks for it biSize
    // bytes in. Keeping a longer size, say 108, would make it read the colours 68 bytes too late.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    memcpy(info.data() + sizeof(BITMAPINFOHEADER), p + h.biSize, ncol * 4);
    HDC screen = GetDC(nullptr);
    // The bitmap takes the positive row count, while the header passed on keeps the sign of its
    // height, from which SetDIBits learns the row order.
    HBITMAP bm = CreateCompatibleBitmap(screen, h.biWidth, rows);
    if (bm)
        SetDIBits(screen, bm, 0, static_cast<UINT>(rows), p + h.biSize + ncol * 4,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bm;
}
