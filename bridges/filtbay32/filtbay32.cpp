// The filter plug-in host library. Memory blocks handed to plug-ins (buffer
// ids and handles) are entries of one table, so a word a plug-in or the core
// gives back is freed only when the table knows it, as a handle or as the
// address of a block it handed out.
#include "bridges/filtbay32/filtbay32.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/win32.h"

// A handle is the address of one of these records, and it stays the same while data may move in a
// resize. locks is a plain count kept by the lock and unlock calls; resizing and freeing do not
// look at it.
struct FilterHandleRec {
    void* data;
    int32_t size;
    int32_t locks;
};
// A block is allocated as this wrapper with the handle record as its first member, so both have
// the same address. freeBlock depends on that when it casts back to delete the type that was
// allocated.
struct FilterBufferRec {
    FilterHandleRec block;
};

namespace {

constexpr int16_t kHostVersion = 3;
constexpr uint32_t kHostSig = 0x4352434B;
constexpr int32_t kSpaceLimit = 681574;  // 65 % of one megabyte
constexpr FilterFixed kResolution = 70 << 16;

// ---- the block table ----
std::vector<FilterHandleRec*>& blocks() {
    static std::vector<FilterHandleRec*> table;
    return table;
}

FilterHandleRec* newBlock(int32_t size) {
    if (size < 0) return nullptr;
    auto* b = new (std::nothrow) FilterBufferRec{};
    if (!b) return nullptr;
    // The extra byte gives even a zero-size block an address of its own that findBlock can match.
    // Widening to size_t first keeps the addition from overflowing at 2147483647.
    b->block.data = std::calloc(1, size_t(size) + 1);
    if (!b->block.data) {
        delete b;
        return nullptr;
    }
    b->block.size = size;
    try {
        blocks().push_back(&b->block);
    } catch (...) {
        std::free(b->block.data);
        delete b;
        return nullptr;
    }
    return &b->block;
}

// The table entry a word names: the handle itself or a block's address.
FilterHandleRec* findBlock(const void* word) {
    if (!word) return nullptr;
    // Handles are compared before addresses, and the word itself is never dereferenced, so a word
    // the table does not hold yields null instead of a bad read.
    for (FilterHandleRec* b : blocks())
        if (b == word) return b;
    for (FilterHandleRec* b : blocks())
        if (b->data == word) return b;
    return nullptr;
}

void freeBlock(FilterHandleRec* b) {
    if (!b) return;
    auto& t = blocks();
    t.erase(std::remove(t.begin(), t.end(), b), t.end());
    std::free(b->data);
    delete reinterpret_cast<FilterBufferRec*>(b);
}

// 65 % of the memory still available, within what an i32 holds.
int32_t availableSpace() {
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return kSpaceLimit;
    // Worked out in double, since pages times page size can exceed 32 bits. 262144 pages of 4096
    // bytes give 697932185; with 1000000 such pages the product passes the limit and 2147483647 is
    // returned.
    const double bytes = double(pages) * double(size) * 0.65;
    return bytes >= 2147483647.0 ? 2147483647 : int32_t(bytes);
}

void warn(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "This plugin need %s function.\nSorry, the function in notcurrently implemented.",
                  what);
    (void)MessageBox(nullptr, text, "WARNING", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

// ---- buffer suite ----
FilterErr bufferAllocate(int32_t size, FilterBufferId* id) {
    FilterHandleRec* b = newBlock(size);
    if (id) *id = reinterpret_cast<FilterBufferId>(b);
    return b ? kFilterNoErr : kFilterMemFull;
}
void* bufferLock(FilterBufferId id, FilterBool) {
    FilterHandleRec* b = findBlock(id);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}
void bufferUnlock(FilterBufferId id) {
    if (FilterHandleRec* b = findBlock(id); b && b->locks > 0) --b->locks;
}
void bufferFree(FilterBufferId id) {
    freeBlock(findBlock(id));
}
int32_t bufferSpace() {
    return availableSpace();
}

// ---- handle suite ----
FilterHandle handleNew(int32_t size) {
    return newBlock(size);
}
void handleDispose(FilterHandle h) {
    freeBlock(findBlock(h));
}
int32_t handleGetSize(FilterHandle h) {
    FilterHandleRec* b = findBlock(h);
    return b ? b->size : 0;
}
// The handle and its table entry survive a resize and only the data address may change, so an
// address from an earlier lock has to be fetched again after a success.
FilterErr handleSetSize(FilterHandle h, int32_t size) {
    FilterHandleRec* b = findBlock(h);
    if (!b || size < 0) return kFilterMemFull;
    // realloc keeps the old memory valid when it fails, so the entry is changed only after the
    // null check and a failed resize loses nothing.
    void* grown = std::realloc(b->data, size_t(size) + 1);
    if (!grown) return kFilterMemFull;
    // Only the added bytes are cleared, and b->size must still hold the old size here: growing
    // from 10 to 25 clears 15 bytes from offset 10.
    if (size > b->size) std::memset(static_cast<char*>(grown) + b->size, 0, size_t(size - b->size));
    b->data = grown;
    b->size = size;
    return kFilterNoErr;
}
void* handleLock(FilterHandle h, FilterBool) {
    FilterHandleRec* b = findBlock(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
}
void handleUnlock(FilterHandle h) {
    if (FilterHandleRec* b = findBlock(h); b && b->locks > 0) --b->locks;
}
void handleRecoverSpace(int32_t) {}

// ---- resource suite ----
struct PlugResourceEntry {
    int16_t sameTypeBefore;
    uint32_t type;
    // The list holds only the handle; removing an entry leaves the block itself in the block
    // table.
    FilterHandle handle;
};
std::vector<PlugResourceEntry>& resources() {
    static std::vector<PlugResourceEntry> list;
    return list;
}
// The entry of a type that was added with index entries of that type before
// it (the index a plug-in counts by), or the end.
std::vector<PlugResourceEntry>::iterator findResource(uint32_t type, int16_t index) {
    auto& l = resources();
    return std::find_if(l.begin(), l.end(), [&](const PlugResourceEntry& e) {
        return e.type == type && e.sameTypeBefore == index;
    });
}
int16_t resourceCount(uint32_t type) {
    int16_t n = 0;
    for (const PlugResourceEntry& e : resources())
        if (e.type == type) ++n;
    return n;
}
FilterHandle resourceGet(uint32_t type, int16_t index) {
    auto it = findResource(type, index);
    return it == resources().end() ? nullptr : it->handle;
}
void resourceDelete(uint32_t type, int16_t index) {
    auto it = findResource(type, index);
    if (it != resources().end()) resources().erase(it);
}
FilterErr resourceAdd(uint32_t type, FilterHandle h) {
    try {
        // resourceCount runs before the entry is in the list, so the entry does not count itself:
        // with two of its type already added it gets index 2.
        resources().push_back({resourceCount(type), type, h});
    } catch (...) {
        return kFilterMemFull;
    }
    return kFilterNoErr;
}

// ---- refused services ----
FilterErr interpolate1D(void*, void*, FilterRect*, FilterFixed*, int16_t) {
    // The refused services share one pattern: show the message, leave the parameters untouched and
    // return the cancel code, so the plug-in sees a cancelled operation and not a result.
    warn("Interpolate1D");
    return kFilterUserCanceled;
}
FilterErr interpolate2D(void*, void*, FilterRect*, FilterFixed*, int16_t) {
    warn("Interpolate2D");
    return kFilterUserCanceled;
}
FilterErr getProperty(uint32_t, uint32_t, int32_t, intptr_t*, FilterHandle*) {
    warn("GetProperty");
    return kFilterUserCanceled;
}
FilterErr setProperty(uint32_t, uint32_t, int32_t, intptr_t, FilterHandle) {
    warn("SetProperty");
    return kFilterUserCanceled;
}

// In each of these suite tables the second value equals the number of procedures listed after it,
// five here, so it has to change together with the list.
FilterBufferProcs gBufferProcs = {2, 5, bufferAllocate, bufferLock, bufferUnlock, bufferFree,
                                  bufferSpace};
FilterResourceProcs gResourceProcs = {3, 4, resourceCount, resourceGet, resourceDelete,
                                      resourceAdd};
FilterHandleProcs gHandleProcs = {1,         7,          handleNew,         handleDispose,
                                  handleGetSize, handleSetSize, handleLock, handleUnlock,
                                  handleRecoverSpace};
FilterImageServicesProcs gImageProcs = {1, 2, interpolate1D, interpolate2D};
FilterPropertyProcs gPropertyProcs = {1, 2, getProperty, setProperty};

// ---- the current call ----
struct PlugCallState {
    FilterRecord* record;
    uint8_t *in, *out, *mask;
    PlugCoreProgressFn progress;
    PlugCoreAbortFn abortProc;
    PlugCoreAdvanceFn advance;
    FilterGetPropertyFn getProperty;
    FilterColorServicesFn colorServices;
};
// The host procedures get no context argument, so they find the current call here. Plug_CallPlugin
// replaces the whole state for every selector it forwards except About, and it serves one call at
// a time.
PlugCallState gCall;
FilterPlatformData gPlatform;

int32_t planesOf(int16_t lo, int16_t hi) {
    return int32_t(hi) - int32_t(lo) + 1;
}

// A request inside the image: a rectangle within imageSize and planes
// from 0 to planes - 1.
bool inImage(const FilterRecord* r, const FilterRect& x, int16_t lo, int16_t hi) {
    // right and bottom are exclusive: in an image 100 wide a right edge of 100 passes and 101 does
    // not. Empty rectangles pass too, and hi has to be below planes.
    return x.top >= 0 && x.left >= 0 && x.top <= x.bottom && x.left <= x.right &&
           x.bottom <= r->imageSize.v && x.right <= r->imageSize.h && lo >= 0 && lo <= hi &&
           hi < r->planes;
}

// Turns the record's request rectangles into data pointers, before the entry point runs and again
// after each advance, since the plug-in may have changed the rectangles in between. A null base
// leaves its pointer in the record as it was.
void computeAddresses() {
    FilterRecord* r = gCall.record;
    if (!r) return;
    // No address is formed from a request outside the image.
    if (!inImage(r, r->inRect, r->inLoPlane, r->inHiPlane) ||
        !inImage(r, r->outRect, r->outLoPlane, r->outHiPlane) || !inImage(r, r->maskRect, 0, 0)) {
        r->inData = r->outData = r->maskData = nullptr;
        return;
    }
    if (gCall.in) {
        const int32_t n = planesOf(r->inLoPlane, r->inHiPlane);
        // With 300 bytes per row, top 2, left 10 and three planes this is 2 * 300 + 10 * 3, so 630
        // bytes past the base.
        r->inData = gCall.in + ptrdiff_t(r->inRect.top) * r->inRowBytes + ptrdiff_t(r->inRect.left) * n;
    }
    if (gCall.out) {
        const int32_t n = planesOf(r->outLoPlane, r->outHiPlane);
        if (n == r->planes && r->outRect.bottom - r->outRect.top == 1)
            r->outData = gCall.out + ptrdiff_t(r->outRect.left) * n;
        else
            r->outData = gCall.out + ptrdiff_t(r->outRect.top) * r->outRowBytes +
                         ptrdiff_t(r->outRect.left) * n;
    }
    if (gCall.mask)
        r->maskData = gCall.mask + ptrdiff_t(r->maskRect.top) * r->maskRowBytes + r->maskRect.left;
}

FilterBool hostAbort() {
    return gCall.abortProc && gCall.abortProc() ? 1 : 0;
}
void hostProgress(int32_t done, int32_t total) {
    if (gCall.progress) gCall.progress(done, total);
}
FilterErr hostAdvance() {
    if (!gCall.advance) return kFilterNoErr;
    const int16_t rc = gCall.advance();
    computeAddresses();
    return rc;
}
void hostProc(int16_t, intptr_t*) {}

FilterErr displayPixels(const FilterPixelMap* source, const FilterRect* rect, int32_t row,
                        int32_t column, void* dc) {
    if (!source || !rect) return 0;
    if (source->version > 1 || source->imageMode != kFilterModeRgb) return 1;
    const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0) return 0;
    // Rows of a 24-bit DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
    // gets 16.
    const int32_t stride = (w * 3 + 3) & ~3;
    auto* bits = static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(h), 1));
    if (!bits) return 1;
    const auto* base = static_cast<const uint8_t*>(source->baseAddr);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s =
            base + ptrdiff_t(rect->top + y) * source->rowBytes + ptrdiff_t(rect->left) * 3;
        // The positive biHeight below announces this row order, so the first source row lands last
        // in bits.
        uint8_t* d = bits + ptrdiff_t(h - 1 - y) * stride;  // bottom-up
        for (int32_t x = 0; x < w; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    (void)SetDIBitsToDevice(static_cast<HDC>(dc), std::max(column, 0), std::max(row, 0), DWORD(w),
                            DWORD(h), 0, 0, 0, UINT(h), bits, &info, DIB_RGB_COLORS);
    std::free(bits);
    return 0;
}

void colour16(uint32_t c, FilterRgb16* out, uint8_t bytes[4]) {
    bytes[0] = uint8_t(c >> 24), bytes[1] = uint8_t(c >> 16), bytes[2] = uint8_t(c >> 8),
    bytes[3] = uint8_t(c);
    // Multiplying by 257 repeats the byte in both halves: 0 stays 0, 128 becomes 32896 and 255
    // becomes the full 65535.
    out->red = uint16_t(bytes[0] * 257), out->green = uint16_t(bytes[1] * 257),
    out->blue = uint16_t(bytes[2] * 257);
}

}  // namespace

int16_t Plug_GetVersion() {
    return kHostVersion;
}

int32_t Plug_InitPlugsVar() {
    resources().clear();
    return 1;
}

void Plug_InitFilterRecord(FilterRecord* r) {
    // This wipes the whole record, so it has to run before Plug_SetupFilterRec. platformData and
    // advanceState stay null until Plug_CallPlugin sets them.
    std::memset(r, 0, sizeof *r);
    r->abortProc = hostAbort;
    r->progressProc = hostProgress;
    r->maxSpace = availableSpace();
    r->hostSig = kHostSig;
    r->hostProc = hostProc;
    r->imageMode = kFilterModeRgb;
    r->imageHRes = r->imageVRes = kResolution;
    r->bufferProcs = &gBufferProcs;
    r->resourceProcs = &gResourceProcs;
    r->handleProcs = &gHandleProcs;
    r->imageServicesProcs = &gImageProcs;
    r->propertyProcs = &gPropertyProcs;
    r->displayPixels = displayPixels;
}

void Plug_SetupFilterRec(FilterRecord* r, void* in, void* out, void* mask, int32_t width,
                         int32_t height, int32_t rowBytes, uint32_t foreground,
                         uint32_t background) {
    // Only the low 16 bits count, read as signed: a width of 70000 becomes 4464.
    const int32_t w = int16_t(width), h = int16_t(height), rb = int16_t(rowBytes);
    r->imageSize = {int16_t(h), int16_t(w)};
    r->wholeSize = {int16_t(h), int16_t(w)};
    r->planes = 3;
    r->filterRect = {0, 0, int16_t(h), int16_t(w)};
    colour16(background, &r->background, r->backColor);
    colour16(foreground, &r->foreground, r->foreColor);
    // Two images plus one byte per pixel, and one more per pixel with a mask. Without a mask, 300
    // by 200 pixels in 900-byte rows need 420000, which becomes maxSpace as it stands. 100 by 100
    // pixels in 300-byte rows need 70000; the limit divided by that is 9, above 3, so maxSpace is
    // three quarters of the limit, 511180.
    int64_t need = 2 * int64_t(rb) * h + int64_t(w) * h;
    if (mask) need += int64_t(w) * h;
    if (need == 0 || need >= kSpaceLimit)
        r->maxSpace = kSpaceLimit;
    else if (kSpaceLimit / need > 3)
        r->maxSpace = int32_t(kSpaceLimit * 0.75);
    else
        r->maxSpace = int32_t(need);
    r->inData = in;
    r->inRowBytes = rb;
    r->outData = out;
    r->outRowBytes = rb;
    r->isFloating = r->haveMask = r->autoMask = 0;
    r->maskData = mask;
    r->maskRowBytes = w;
    r->floatCoord = {0, 0};
    r->inColumnBytes = r->outColumnBytes = 3;
    r->inPlaneBytes = r->outPlaneBytes = 1;
}

void Plug_CallPlugin(FilterEntryFn entry, intptr_t* pluginData, void* inBase, void* outBase,
                     void* maskBase, void* ownerWindow, int32_t selector, FilterRecord* record,
                     int16_t* result, PlugCoreProgressFn progress, PlugCoreAbortFn abortProc,
                     PlugCoreAdvanceFn advance, FilterGetPropertyFn getPropertyFn,
                     FilterColorServicesFn colorServices) {
    const int16_t s = int16_t(selector);
    if (!entry || s < kFilterSelectorAbout || s > kFilterSelectorFinish) return;
    gPlatform.hwnd = ownerWindow;
    // About gets a record of its own, so the filter record is not touched and may be null for this
    // selector.
    if (s == kFilterSelectorAbout) {
        FilterAboutRecord about{};
        about.platformData = &gPlatform;
        entry(s, &about, pluginData, result);
        return;
    }
    record->platformData = &gPlatform;
    record->advanceState = hostAdvance;
    gCall = {record,   static_cast<uint8_t*>(inBase), static_cast<uint8_t*>(outBase),
             static_cast<uint8_t*>(maskBase), progress, abortProc, advance, getPropertyFn,
             colorServices};
    computeAddresses();
    entry(s, record, pluginData, result);
}

void Plug_GlobalFree(intptr_t* pluginData) {
    if (!pluginData) return;
    // A word the table does not know is not freed, yet it is cleared all the same. A second call
    // then finds 0 and frees nothing.
    freeBlock(findBlock(reinterpret_cast<void*>(*pluginData)));
    *pluginData = 0;
}
