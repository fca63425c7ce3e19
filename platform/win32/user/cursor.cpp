// Cursors and icons: the standard shapes by id, and named ones from the
// resource module (group entry, then the image: hot spot, a DIB of doubled
// height holding the colour image and the 1-bit AND mask).
#include "platform/win32/user/user_internal.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/gdi/gdi_internal.h"

#include <cstring>
#include <map>
#include <set>

namespace {

// Turns cursor and icon sources into CursorRec records and hands their addresses out as HCURSOR
// and HICON handles, so both kinds share one record type. A load request ends either in a standard
// shape, known by its id and cached, or in an image decoded from the resource module; CreateCursor
// builds a record from two bit planes. Each new record is entered in gCursors, and functions
// taking a handle look it up there through cursorOf before reading it.
struct CursorRec {
    // Zero marks a record with its own pixels; a nonzero id marks a shared standard shape whose
    // pixels stay blank.
    int32_t standardId = 0;
    int32_t width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, alpha 0 where the mask is set
};

// Cursors live for the whole run (handles are cached by callers); the
// tables are never destroyed, so they stay reachable at exit.
std::set<CursorRec*>& gCursors = *new std::set<CursorRec*>();
// One record per standard id, so repeated loads return the same handle.
std::map<int32_t, CursorRec*>& gStandard = *new std::map<int32_t, CursorRec*>();

uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t rd32(const uint8_t* p) {
    // The top byte is widened before its shift, because shifting 0x80 or more left by 24 does not
    // fit a signed int.
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Reads an icon/cursor image DIB (XOR image over AND mask, doubled height).
CursorRec* fromImage(const uint8_t* p, size_t n, int32_t hotX, int32_t hotY) {
    // 40 bytes is the size of a BITMAPINFOHEADER; the fixed offsets read next all lie inside it.
    if (n < 40) return nullptr;
    uint32_t hsize = rd32(p);
    int32_t w = static_cast<int32_t>(rd32(p + 4));
    int32_t h2 = static_cast<int32_t>(rd32(p + 8));
    uint16_t bpp = rd16(p + 14);
    uint32_t used = rd32(p + 32);
    if (hsize < 40 || hsize > n || w <= 0 || w > 256 || h2 <= 0 || h2 > 512 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return nullptr;
    int32_t h = h2 / 2;
    // A zero colour count means the full palette for the depth: 4 bits gives 16 entries, or 64
    // bytes. Depths of 24 and 32 have none here.
    size_t ncol = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (ncol > 256) return nullptr;
    size_t off = hsize + ncol * 4;
    size_t xorStride = static_cast<size_t>(surfaceStride(w, bpp)),
           andStride = static_cast<size_t>(surfaceStride(w, 1));
    // Both planes must fit in the data before any pixel is read; the limits on width and height
    // above keep these products small.
    if (off + xorStride * static_cast<size_t>(h) + andStride * static_cast<size_t>(h) > n)
        return nullptr;
    const uint8_t* pal = p + hsize;
    const uint8_t* xorBits = p + off;
    const uint8_t* andBits = xorBits + xorStride * static_cast<size_t>(h);
    auto* c = new CursorRec();
    c->width = w;
    c->height = h;
    c->hotX = hotX;
    c->hotY = hotY;
    c->argb.assign(static_cast<size_t>(w * h), 0);
    for (int32_t y = 0; y < h; ++y) {
        // DIB rows run bottom up while argb runs top down, so with h = 32 output row 0 comes from
        // stored row 31.
        const uint8_t* xr = xorBits + xorStride * static_cast<size_t>(h - 1 - y);
        const uint8_t* ar = andBits + andStride * static_cast<size_t>(h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t rgb;
            if (bpp >= 24) {
                const uint8_t* q = xr + x * (bpp / 8);
                rgb =
                    (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            } else {
                // Leftmost pixels sit in the highest bits: at 4 bits a byte 0x3A gives index 3,
                // then 10.
                uint32_t idx = bpp == 8   ? xr[x]
                               : bpp == 4 ? ((x & 1) ? (xr[x >> 1] & 15) : (xr[x >> 1] >> 4))
                                          : ((xr[x >> 3] >> (7 - (x & 7))) & 1);
                // An index past the palette falls back to entry 0. Entries are stored blue, green,
                // red, unused.
                const uint8_t* q = pal + (idx < ncol ? idx : 0) * 4;
                rgb =
                    (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
            // The mask alone decides transparency; the fourth byte of a 32-bit pixel is ignored.
            // For x = 10 this tests bit 5 of byte 1.
            bool transparent = (ar[x >> 3] >> (7 - (x & 7))) & 1;
            c->argb[static_cast<size_t>(y * w + x)] = transparent ? 0 : (0xFF000000u | rgb);
        }
    }
    gCursors.insert(c);
    return c;
}

// Finds or creates the shared record for an id. Its pixels stay transparent, so users of it must
// go by standardId instead.
CursorRec* standard(int32_t id) {
    auto it = gStandard.find(id);
    if (it != gStandard.end()) return it->second;
    auto* c = new CursorRec();
    c->standardId = id;
    c->width = c->height = 32;
    c->argb.assign(32 * 32, 0);
    gCursors.insert(c);
    gStandard[id] = c;
    return c;
}

// Goes from the group resource to the image resource it names. A 6-byte header with the entry
// count at offset 4 precedes 14-byte entries; the first entry is used, and its last two bytes hold
// the image id.
CursorRec* fromResource(HINSTANCE inst, LPCSTR name, bool cursor) {
    HRSRC g = FindResource(inst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!g) return nullptr;
    const auto* gp = static_cast<const uint8_t*>(LockResource(LoadResource(inst, g)));
    DWORD gn = SizeofResource(inst, g);
    if (!gp || gn < 6 + 14 || rd16(gp + 4) == 0) return nullptr;
    WORD id = rd16(gp + 6 + 12);
    HRSRC r = FindResource(inst, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON);
    if (!r) return nullptr;
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(inst, r)));
    DWORD n = SizeofResource(inst, r);
    if (!p) return nullptr;
    if (cursor) {
        if (n < 4) return nullptr;
        // A cursor image starts with two 16-bit words, the hot spot, ahead of the DIB; an icon
        // image starts with the DIB itself.
        return fromImage(p + 4, n - 4, rd16(p), rd16(p + 2));
    }
    return fromImage(p, n, 0, 0);
}

// Checks the address against gCursors without dereferencing it, so a null or already destroyed
// handle gives nullptr.
CursorRec* cursorOf(HCURSOR h) {
    auto* c = reinterpret_cast<CursorRec*>(h);
    return c && gCursors.count(c) ? c : nullptr;
}

}  // namespace

int32_t userCursorStandardId(HCURSOR h) {
    CursorRec* c = cursorOf(h);
    return c ? c->standardId : 0;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        auto id = static_cast<int32_t>(reinterpret_cast<uintptr_t>(name));
        // Ids in the standard range are served from the shared table even when an instance is
        // given; without an instance nothing else can be found.
        if (!instance || (id >= 32512 && id <= 32651)) {
            if (id < 32512 || id > 32651) return nullptr;
            return reinterpret_cast<HCURSOR>(standard(id));
        }
    }
    return reinterpret_cast<HCURSOR>(fromResource(instance, name, true));
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        auto id = static_cast<int32_t>(reinterpret_cast<uintptr_t>(name));
        if (!instance || (id >= 32512 && id <= 32517)) {
            if (id < 32512 || id > 32517) return nullptr;
            // The offset keeps icon ids apart from cursor ids in gStandard: icon 32512 is stored
            // as 33512, beyond the last cursor id 32651.
            return reinterpret_cast<HICON>(standard(id + 1000));
        }
    }
    return reinterpret_cast<HICON>(fromResource(instance, name, false));
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane)
        return nullptr;
    auto* c = new CursorRec();
    c->width = width;
    c->height = height;
    c->hotX = hotX;
    c->hotY = hotY;
    c->argb.assign(static_cast<size_t>(width * height), 0);
    // Rows of both planes are padded to 16 bits: a width of 20 takes 4 bytes.
    int stride = ((width + 15) / 16) * 2;
    const auto* a = static_cast<const uint8_t*>(andPlane);
    const auto* x = static_cast<const uint8_t*>(xorPlane);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i) {
            bool am = (a[y * stride + (i >> 3)] >> (7 - (i & 7))) & 1;
            bool xm = (x[y * stride + (i >> 3)] >> (7 - (i & 7))) & 1;
            // An AND bit of 0 gives opaque white or black by the XOR bit; an AND bit of 1 leaves
            // the pixel transparent whatever the XOR bit is.
            if (!am) c->argb[static_cast<size_t>(y * width + i)] = xm ? 0xFFFFFFFF : 0xFF000000;
        }
    gCursors.insert(c);
    return reinterpret_cast<HCURSOR>(c);
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorRec* c = cursorOf(cursor);
    // Standard records are shared, so they are kept and the call still reports success; an unknown
    // handle reports failure.
    if (!c || c->standardId) return c != nullptr;
    gCursors.erase(c);
    delete c;
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    return DestroyCursor(reinterpret_cast<HCURSOR>(icon));
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    CursorRec* c = cursorOf(reinterpret_cast<HCURSOR>(icon));
    if (!c) return FALSE;
    // Standard shapes have no pixels to copy, so a raised 16 by 16 box stands in for them.
    if (c->standardId) {
        RECT r = {x, y, x + 16, y + 16};
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        return TRUE;
    }
    for (int j = 0; j < c->height; ++j)
        for (int i = 0; i < c->width; ++i) {
            uint32_t v = c->argb[static_cast<size_t>(j * c->width + i)];
            if (v >> 24)
                SetPixelV(hdc, x + i, y + j, RGB((v >> 16) & 255, (v >> 8) & 255, v & 255));
        }
    return TRUE;
}
