// The view state chunk "Vews" of scene files: which views exist, where
// their windows are, the preset each shows with its five saved eyes, and
// the per-view display states. Written as version 0.4; versions 0.1 to
// 0.4 are read (0.4 added the display words, 0.2 the eye units). One set
// of field routines serves both directions and both forms. Holds: a
// record is read whole and checked before any view is made or any state
// is set from it, so the file's numbers never choose a state index
// outside the views' own.
#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/files/chunkreg.h"
#include "core/view/display.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "core/view/vews.h"

namespace {
constexpr uint32_t kTag = chunkTag("Vews");
constexpr int16_t kVersion = 4;
// Indexed by preset number. Presets 2 and 3 map to 0x8 and 0x4, so the bit can't be had by
// shifting 1 by the preset.
constexpr uint16_t kPresetBits[5] = {0x1, 0x2, 0x8, 0x4, 0x10};
constexpr DWORD kFrameStyle = 0x840000;  // border and sizing frame

// The last three words hold one bit per view, made by idBit. Files older than version 4 lack them,
// and they then keep the zeros the reader starts with.
struct Header {
    uint16_t count;
    uint16_t solidTexture, solidGrid, showBack;
};

struct Record {
    int16_t preset;
    int16_t id;
    uint16_t placement;
    // For view 1 all four are fractions of ScreenSize. For the other views the position is
    // relative to the main view's client area and divided by ScreenSize, while the size is divided
    // by SideViewSize and leaves out border and bar. fillRecord and placeWindow must keep to the
    // same bases.
    float geometry[4];  // left, top, width, height as fractions
    uint16_t driver, shading, textureRes;
    SavedEyeState eyes[5];
};

bool text(const ChunkFile* f) {
    return f->form == kChunkFormText;
}
bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}

// One 16-bit field: "%hd" for signed, "%hx" for unsigned text.
int32_t ioWord(ChunkFile* f, const char* format, void* word) {
    // The binary form ignores the format and moves the same 16 bits for signed and unsigned
    // fields.
    if (!text(f))
        return writing(f) ? strmWrite16(f->stream, word, 1) : strmRead16(f->stream, word, 1);
    const bool hex = std::strstr(format, "%hx") != nullptr;
    if (writing(f)) {
        // The signedness decides how the word widens to int: 0xFFFF becomes 65535 for a hex field
        // and -1 for a decimal one.
        const int v = hex ? *static_cast<uint16_t*>(word) : *static_cast<int16_t*>(word);
        return chunkPrintf(f, format, v);
    }
    return chunkScan(f, 1, format, word);
}

// Four or five floats on one text line.
int32_t ioFloats(ChunkFile* f, const char* format, float* v, int32_t n) {
    if (!text(f)) return writing(f) ? strmWrite32(f->stream, v, n) : strmRead32(f->stream, v, n);
    if (writing(f)) {
        // Any count other than 4 takes the five-value path, so v must then hold five floats.
        return n == 4
                   ? chunkPrintf(f, format, double(v[0]), double(v[1]), double(v[2]), double(v[3]))
                   : chunkPrintf(f, format, double(v[0]), double(v[1]), double(v[2]), double(v[3]),
                                 double(v[4]));
    }
    return n == 4 ? chunkScan(f, 4, format, &v[0], &v[1], &v[2], &v[3])
                  : chunkScan(f, 5, format, &v[0], &v[1], &v[2], &v[3], &v[4]);
}

// The first negative result skips the remaining fields and is returned. The order of the calls is
// the layout of the file, for reading and writing alike.
int32_t ioHeader(ChunkFile* f, Header* h, int16_t version) {
    int32_t rc = ioWord(f, "\nNumviews %hd", &h->count);
    if (version >= 4) {
        if (rc >= 0) rc = ioWord(f, "\nSolidTexture %hx", &h->solidTexture);
        if (rc >= 0) rc = ioWord(f, "\nSolidGrid %hx", &h->solidGrid);
        if (rc >= 0) rc = ioWord(f, "\nShowBack %hx", &h->showBack);
    }
    return rc;
}

int32_t ioEye(ChunkFile* f, SavedEyeState* e, int16_t version) {
    int32_t rc = ioWord(f, "\nEye flags %hx", &e->eyeFlags);
    if (version >= 2) {
        if (rc >= 0) rc = ioWord(f, "\nEye units %hd", &e->units);
    } else {
        // Version 1 has no units field, so its eyes get this fixed value.
        e->units = 2;
    }
    // The five values are gathered here because they share one line. When reading, they go back
    // into the eye only after the whole line succeeded.
    float v[5] = {e->zoom, e->orthoDepth, e->horizontal[0], e->horizontal[1], e->horizontal[2]};
    if (rc >= 0) rc = ioFloats(f, "\nEye zoom %g ortho depth %g horiz %g,%g,%g", v, 5);
    if (rc >= 0 && !writing(f)) {
        e->zoom = v[0];
        e->orthoDepth = v[1];
        std::memcpy(e->horizontal, v + 2, sizeof e->horizontal);
        // Bits that describe pending work or derived state are dropped, so a file can't mark a
        // basis as stale or current. For example 0xA3 becomes 0x21: parallel and vertical stay.
        e->eyeFlags &= kEyeParallel | kEyeVertical | kEyeUpsideDown;
    }
    if (rc >= 0) rc = objfileIoAxes(e->axes, f);
    return rc;
}

int32_t ioRecord(ChunkFile* f, Record* r, int16_t version) {
    int32_t rc = ioWord(f, "\nActive view %hd", &r->preset);
    if (rc >= 0) rc = ioWord(f, "\nCalview %hd", &r->id);
    if (rc >= 0) rc = ioWord(f, "\nPlacement %hx", &r->placement);
    if (rc >= 0) rc = ioFloats(f, "\nLeft %g top %g width %g height %g", r->geometry, 4);
    if (rc >= 0) rc = ioWord(f, "\nRender state %hx", &r->driver);
    if (version >= 4) {
        if (rc >= 0) rc = ioWord(f, "\nGouraud state %hx", &r->shading);
        if (rc >= 0) rc = ioWord(f, "\nTexture res %hx", &r->textureRes);
    }
    // All five eyes are stored whichever preset is shown, so the record has the same number of
    // fields for any view.
    for (int i = 0; i < 5 && rc >= 0; ++i) rc = ioEye(f, &r->eyes[i], version);
    return rc;
}

// What a record may carry: a view id 1-4, a preset 0-4, a placement 1-3,
// finite fractions, and a texture resolution of 1, 2, 4 or 8 (another
// value would size a texture buffer of no bytes).
bool recordValid(const Record& r, int16_t version) {
    // These ranges keep later uses in bounds: preset indexes kPresetBits and savedEyes, and id
    // gives both the shift in idBit and the offset from the per-view state numbers.
    if (r.id < 1 || r.id > 4 || r.preset < 0 || r.preset > 4) return false;
    if (r.placement < 1 || r.placement > 3) return false;
    // The limit also keeps the pixel products small enough for the integer conversion in
    // roundPixels: 100 times a 1920 pixel screen is 192000.
    for (float g : r.geometry)
        if (!std::isfinite(g) || std::fabs(g) > 100.0f) return false;
    // Older records carry no texture resolution. The field is then zero, which would fail this
    // test, and applyRecord doesn't use it.
    if (version >= 4) {
        const uint16_t t = r.textureRes;
        if (t != 1 && t != 2 && t != 4 && t != 8) return false;
    }
    return true;
}

int32_t roundPixels(float v) {
    return static_cast<int32_t>(v + 0.5f);
}

// Ids start at 1, so ids 1 to 4 give 0x1, 0x2, 0x4 and 0x8; an id of 0 would make the shift count
// negative.
uint16_t idBit(int16_t id) {
    return static_cast<uint16_t>(1u << (id - 1));
}

// The record of a live view, its current eye saved into its slot.
void fillRecord(View* v, Record* r) {
    *r = Record{};
    // This changes the view itself: the slot of the current preset is refreshed from the live eye,
    // so that the copy of all slots at the end isn't out of date.
    if (v->preset >= 0 && v->preset < 5) eyeSaveState(v->eye, &v->savedEyes[v->preset]);
    r->preset = v->preset;
    r->id = static_cast<int16_t>(v->id);
    r->placement = 1;
    RECT w = {};
    if (v->window) (void)GetWindowRect(v->window, &w);
    // A size of zero is replaced by 1 to avoid dividing by zero.
    const float sw = float(ScreenSize.width ? ScreenSize.width : 1);
    const float sh = float(ScreenSize.height ? ScreenSize.height : 1);
    if (v->id == 1) {
        // The numbers are those placeWindow hands to ShowWindow. Maximized is tested first and
        // wins if both hold.
        if (appGetMaximizedFlag())
            r->placement = 3;
        else if (appIsFrameIconic())
            r->placement = 2;
        r->geometry[0] = float(w.left) / sw;
        r->geometry[1] = float(w.top) / sh;
        r->geometry[2] = float(w.right - w.left) / sw;
        r->geometry[3] = float(w.bottom - w.top) / sh;
    } else {
        POINT corner = {w.left, w.top};
        // The window's corner is in screen coordinates; this makes it relative to the main view's
        // client area. Without a main window it stays as it is.
        if (View* m = viewMain(); m && m->window) (void)ScreenToClient(m->window, &corner);
        RECT c = {};
        if (v->window) (void)GetClientRect(v->window, &c);
        const float rw = float(SideViewSize.width ? SideViewSize.width : 1);
        const float rh = float(SideViewSize.height ? SideViewSize.height : 1);
        r->geometry[0] = float(corner.x) / sw;
        r->geometry[1] = float(corner.y) / sh;
        r->geometry[2] = float(c.right - c.left) / rw;
        // The bar is taken off here and added back by placeWindow. With a client height of 320, a
        // bar of 20 and a side view height of 600 the fraction is 0.5, which later gives 300 plus
        // bar and border.
        r->geometry[3] = float(c.bottom - c.top - viewWinBarHeight(v->window)) / rh;
    }
    // The states of the four views have consecutive numbers, so id 1 gives the base state and id 4
    // the base plus 3.
    r->driver = svGet(static_cast<int16_t>(kStateSolidRender1 - 1 + v->id));
    r->shading = svGet(static_cast<int16_t>(kStateSolidGouraud1 - 1 + v->id));
    r->textureRes = svGet(static_cast<int16_t>(kStateTextureRes1 - 1 + v->id));
    std::memcpy(r->eyes, v->savedEyes, sizeof r->eyes);
}

void placeWindow(View* v, const Record& r) {
    if (!v->window) return;
    // A placement of 2 or 3 applies to the top window and so acts for view 1 alone; the stored
    // geometry is not used in that case.
    if (r.placement != 1) {
        if (v->id == 1)
            if (HWND top = appGetTopWindow()) (void)ShowWindow(top, r.placement);
        return;
    }
    // The border stays zero for view 1, whose fractions describe the whole window. For side views
    // AdjustWindowRect grows the empty rectangle by the frame, and its width and height are then
    // the pixels to add to the client size.
    RECT border = {0, 0, 0, 0};
    ScreenSizes ref = ScreenSize;
    if (v->id == 1) {
        if (HWND top = appGetTopWindow()) (void)ShowWindow(top, 1);
    } else {
        (void)AdjustWindowRect(&border, kFrameStyle, FALSE);
        ref = SideViewSize;
    }
    const int32_t bar = viewWinBarHeight(v->window);
    const int32_t bw = border.right - border.left, bh = border.bottom - border.top;
    (void)SetWindowPos(v->window, nullptr, roundPixels(r.geometry[0] * float(ScreenSize.width)),
                       roundPixels(r.geometry[1] * float(ScreenSize.height)),
                       roundPixels(r.geometry[2] * float(ref.width) + float(bw)),
                       roundPixels(r.geometry[3] * float(ref.height) + float(bar + bh)), 0x14);
}

// Finds or makes the record's view; null when it cannot be made (rc set).
View* viewOfRecord(const Record& r, int32_t* rc) {
    *rc = 0;
    // A view that already exists is reused, so reading a scene changes open views instead of
    // adding duplicates.
    if (View* v = viewFindById(static_cast<uint16_t>(r.id))) return v;
    (void)svSet(kStateForceDriver, 0);
    const ViewSize size = {static_cast<uint16_t>(r.preset), 0, 0};
    View* v = nullptr;
    *rc = viewCreate(&v, &size);
    if (*rc < 0) return nullptr;
    (void)svSet(kStateForceDriver, 1);
    return v;
}

void applyDisplayWords(View* v, const Header& h, const Record& r) {
    const uint16_t bit = idBit(r.id);
    const int16_t states[3] = {kStateSolidTexture, kStateSolidGrid, kStateShowBack};
    const uint16_t words[3] = {h.solidTexture, h.solidGrid, h.showBack};
    // This loop only turns bits on, and leaves those of other views alone. A word of 0x5 switches
    // the setting on for views 1 and 3; the record with id 3 picks out 0x4.
    for (int i = 0; i < 3; ++i)
        if (words[i] & bit) stateSet(states[i], svGet(states[i]) | bit);
    stateSet(static_cast<uint16_t>(kStateSolidGouraud1 - 1 + v->id), r.shading);
    stateSet(static_cast<uint16_t>(kStateTextureRes1 - 1 + v->id), r.textureRes);
}

int32_t applyRecord(const Header& h, const Record& r, int16_t version) {
    int32_t rc = 0;
    View* v = viewOfRecord(r, &rc);
    if (!v) return rc;
    placeWindow(v, r);
    const uint16_t bit = kPresetBits[r.preset];
    // Gives states 37 to 40 for ids 1 to 4, the view type states.
    const auto typeState = static_cast<uint16_t>(36 + v->id);
    if (bit == 0x10) svEnable(static_cast<int16_t>(typeState), 0x10);
    stateSet(typeState, bit);
    stateSet(static_cast<uint16_t>(kStateSolidRender1 - 1 + v->id), r.driver);
    if (version >= 4) applyDisplayWords(v, h, r);
    // Done after the state changes, so whatever they did to the view's eyes is replaced by the
    // file's values. The live eye is then restored from the slot of the record's preset.
    std::memcpy(v->savedEyes, r.eyes, sizeof v->savedEyes);
    eyeRestoreState(v->eye, &v->savedEyes[r.preset]);
    // The projection depends on both eye and driver, so it is computed once the driver state and
    // the eye are set.
    if (v->driver) eyeUpdateProjection(v->driver, v->eye);
    viewMeasureDrawSpeed(v);
    return 0;
}

// Tries the newest version first and works down to 1. The version is stored on success alone; if
// none matches, the error of the last attempt is returned.
int32_t openForRead(ChunkFile* f, int16_t* version) {
    int32_t rc = errWrongVersion;
    for (int16_t minor = kVersion; minor >= 1; --minor) {
        rc = objfileBeginChunk(f, kTag, 0, minor, nullptr, nullptr);
        if (rc >= 0) {
            *version = minor;
            return 0;
        }
    }
    return rc;
}
}  // namespace

int32_t viewsWriteChunk(ChunkFile* f, void*) {
    int32_t rc = objfileBeginChunk(f, kTag, 0, kVersion, nullptr, nullptr);
    Header h = {0, svGet(kStateSolidTexture), svGet(kStateSolidGrid), svGet(kStateShowBack)};
    // The count comes before the records in the file, so the views are counted in a pass of their
    // own. Ids may have gaps, and both loops skip the missing ones.
    for (uint16_t id = 1; id <= 4; ++id)
        if (viewFindById(id)) ++h.count;
    if (rc >= 0) rc = ioHeader(f, &h, kVersion);
    for (uint16_t id = 1; id <= 4 && rc >= 0; ++id) {
        View* v = viewFindById(id);
        if (!v) continue;
        Record r;
        fillRecord(v, &r);
        rc = ioRecord(f, &r, kVersion);
    }
    const int32_t end = objfileEndChunk(f);
    // An error from the fields takes precedence over the result of closing the chunk.
    return rc < 0 ? rc : end;
}

// A scene read while no main view exists (no application window: a tool
// or a test loading files) keeps the chunk's values to itself.
int32_t viewsReadChunk(ChunkFile* f) {
    int16_t version = 0;
    if (int32_t rc = openForRead(f, &version); rc < 0) return rc;
    // applyDisplayWords can set these bits but not clear them, so the four views' bits are cleared
    // first; otherwise a background shown before the load would stay on.
    for (uint16_t b = 0x1; b <= 0x8; b <<= 1) stateSet(kStateShowBack, svGet(kStateShowBack) & ~b);
    Header h = {};
    if (int32_t rc = ioHeader(f, &h, version); rc < 0) return rc;
    // The count is unsigned, so a stored -1 arrives as 65535 and is refused too.
    if (h.count > 4) return errBadFormat;
    for (uint16_t i = 0; i < h.count; ++i) {
        // Starts from zeros for each record, so fields missing in older versions don't keep values
        // from the previous view.
        Record r = {};
        if (int32_t rc = ioRecord(f, &r, version); rc < 0) return rc;
        if (!recordValid(r, version)) return errBadFormat;
        // Tested after reading and checking, so without a main view the stream still advances over
        // the records and a bad one is still reported.
        if (!viewMain()) continue;
        if (int32_t rc = applyRecord(h, r, version); rc < 0) return rc;
    }
    return 0;
}

void viewsRegisterChunks() {
    const ChunkHandler h = {chunkTag("Vews"),     nullptr,         viewsReadChunk, viewsWriteChunk,
                            kChunkWriteSceneTail, kChunkRankViews, kChunkLiveOnly};
    (void)chunkRegister(&h);
}
