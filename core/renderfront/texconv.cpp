// The image converter (see texconv.h). Every conversion opens its own image
// session and releases every table before its one message is shown.
#include "core/renderfront/texconv.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/model/selection.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/renderarea.h"
#include "core/view/view.h"

using vlr::Table;

namespace {

// String ids that also serve as the result codes of a conversion. kMsgError is both the first
// argument of every message box and the code for a failed library operation.
constexpr uint32_t kMsgError = 5001, kMsgNoMemory = 5071, kMsgNoOutput = 5070,
                   kMsgBadInput = 5073, kMsgBadOpacity = 5074, kMsgNoObject = 5075;
constexpr uint32_t kTableSequential = 0x20;  // JPEG tables: read in order only
constexpr uint32_t kTitleSaveConverted = 9020, kTitleOpacity = 9021;
constexpr uint32_t kFilterConverted = 9540, kFilter1D = 9541, kFilterCube = 9542;

// Owns the tables of one conversion and releases them when it goes out of scope, which lets the
// code return early from any step. It must be destroyed before the image session the tables were
// created in is closed.
struct Tables {
    std::vector<Table*> all;
    // Passes its argument through, so a table can be registered and returned in one step; null is
    // not stored.
    Table* add(Table* t) {
        if (t) all.push_back(t);
        return t;
    }
    ~Tables() {
        for (Table* t : all) (void)vlr::releaseTable(t);
    }
    void forget(Table* t) {
        for (Table*& x : all)
            if (x == t) x = nullptr;
        std::erase(all, nullptr);
    }
};

// Opens an image as a two-dimensional RGBA table, made resident; null when
// it cannot be.
Table* openImage(ImageSession* s, Tables& keep, const char* name, int32_t res[2]) {
    Table* t = nullptr;
    if (!name || !*name || vlr::newTableObject(&t, s->context, vlr::kFileResident) != 0)
        return nullptr;
    // maxDim is the index of the last dimension, so 1 means a two-dimensional image; other tables
    // are refused even if they opened.
    if (vlr::openTable(t, vlr::kDataRGBA8, nullptr, name, vlr::kAccessRead, nullptr) != 0 ||
        t->maxDim != 1) {
        (void)vlr::releaseTable(t);
        return nullptr;
    }
    // May replace t by a memory copy and release the original. On failure t is still the original,
    // so releasing t is right in both cases, and t is registered with keep only afterwards.
    if (imgMakeResident(s, &t) != 0) {
        (void)vlr::releaseTable(t);
        return nullptr;
    }
    int32_t r[3] = {};
    (void)vlr::getTableResolution(t, r);
    res[0] = r[0], res[1] = r[1];
    return keep.add(t);
}

// Creates an 8-bit RGBA table in memory with the given width and height. A table object whose
// creation fails halfway is released here; a finished one belongs to keep.
Table* memoryTable(ImageSession* s, Tables& keep, const int32_t res[2], const char* name) {
    Table* t = nullptr;
    if (vlr::newTableObject(&t, s->context, vlr::kMemResident) != 0) return nullptr;
    if (vlr::CreateTable(t, vlr::kDataRGBA8, res, vlr::kLayout2D, name, 0, nullptr) != 0) {
        (void)vlr::releaseTable(t);
        return nullptr;
    }
    return keep.add(t);
}

// The alpha conversions that the library's image processing does.
const char* procOptions(uint16_t alpha, char* buf, size_t size) {
    // Choices 8 and 16 use the same operation and differ only in the key colour, opaque black or
    // opaque white. Null means that the library has no part in it: convert handles 1 and 32
    // itself.
    switch (alpha) {
        case 2: std::snprintf(buf, size, "operation=%d", 0); return buf;
        case 4: std::snprintf(buf, size, "operation=%d", 2); return buf;
        case 8: std::snprintf(buf, size, "operation=%d keycolor=0,0,0,255", 1); return buf;
        case 16: std::snprintf(buf, size, "operation=%d keycolor=255,255,255,255", 1); return buf;
        default: return nullptr;
    }
}

// Returns 0 or the string id of a message and shows nothing itself. The work has two stages: first
// image is pointed at a table with the wanted alpha, then that table is written in the format the
// output's extension selects.
uint32_t convert(ImageSession* s, const char* input, const char* output, uint16_t alpha,
                 const char* opacity) {
    Tables keep;
    int32_t res[2] = {};
    Table* image = openImage(s, keep, input, res);
    if (!image) return kMsgBadInput;
    char options[80];
    if (const char* o = procOptions(alpha, options, sizeof options)) {
        Table* done = memoryTable(s, keep, res, "temp.tmp");
        if (!done) return kMsgNoMemory;
        if (vlr::procimg(image, done, o) != 0) return kMsgError;
        image = done;
    } else if (alpha == 32) {
        int32_t ores[2] = {};
        Table* map = openImage(s, keep, opacity, ores);
        if (!map) return kMsgBadOpacity;
        // The map is scaled to the size of the image, so that pixel x,y of one matches pixel x,y
        // of the other and both can be read with the same position and run length.
        if (ores[0] != res[0] || ores[1] != res[1]) {
            Table* sized = memoryTable(s, keep, res, "reszopac.tmp");
            if (!sized || vlr::resizeTable(map, sized, nullptr) != 0) return kMsgNoMemory;
            map = sized;
        }
        Table* done = memoryTable(s, keep, res, "temp.tmp");
        if (!done) return kMsgNoMemory;
        // One row of each image at a time, four bytes a pixel.
        std::vector<uint8_t> row(size_t(res[0]) * 4), mask(size_t(res[0]) * 4);
        for (int32_t y = 0; y < res[1]; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t got = 0;
            if (image->getRun(image, pos, res[0], &got, row.data()) != 0) return kMsgBadInput;
            if (map->getRun(map, pos, res[0], &got, mask.data()) != 0) return kMsgBadOpacity;
            for (int32_t x = 0; x < res[0]; ++x) {
                const uint8_t* m = &mask[size_t(x) * 4];
                // Replaces the alpha by the rounded mean of the map's red, green and blue; the
                // map's own alpha is ignored. For 10, 20 and 32 it is 63 / 3 = 21, and three times
                // 255 gives 766 / 3 = 255, so the byte cannot overflow.
                row[size_t(x) * 4 + 3] = uint8_t((m[0] + m[1] + m[2] + 1) / 3);
            }
            if (done->putRun(done, pos, res[0], &got, row.data()) != 0) return kMsgError;
        }
        image = done;
    } else if (alpha != 1) {
        return 0;  // no conversion chosen: nothing is written
    }

    const char* ext = fsFindExtension(output);
    // A name without an extension becomes an empty one, which matches none of the three formats
    // and ends in kMsgNoOutput. Upper and lower case are treated alike.
    if (!ext) ext = "";
    const bool targa = strcasecmp(ext, "tga") == 0, txr = strcasecmp(ext, "txr") == 0,
               tab = strcasecmp(ext, "tab") == 0;
    if (!targa && !txr && !tab) return kMsgNoOutput;
    Table* out = nullptr;
    if (vlr::newTableObject(&out, s->context, vlr::kFileResident) != 0) return 0;
    // Registered before anything is written, so the output table is released on every path below.
    keep.add(out);
    vlr::RenderStatus rc = 0;
    if (targa) {
        if (vlr::CreateTable(out, vlr::kDataRGBA8, res, vlr::kFormatTarga, output, 0, "") != 0)
            return 0;
        rc = vlr::copyTable(image, out, nullptr);
        // Closed explicitly so that an error in finishing the file reaches rc; the release in the
        // destructor discards its status.
        if (rc == 0) rc = vlr::closeTable(out);
    } else if (txr) {
        rc = vlr::img2txr(image, out, output, 0, nullptr);
    } else {
        rc = vlr::img2bmp(image, out, output, 0, nullptr);
    }
    return rc == 0 ? 0 : kMsgError;
}

// Returns the atom of the chosen file name, which the caller must release, or 0 when the dialog
// did not end with a choice. A filter, title or defExt of zero or null leaves what fileDlgPrepare
// has set.
uint16_t askFile(int32_t kind, int32_t open, uint32_t title, uint32_t filter, const char* defExt) {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, kind, open);
    // The dialog record only points at this text, so it has to live until the dialog has returned.
    char text[400] = "";
    if (filter) {
        (void)resLoadString(filter, text, sizeof text);
        rec.filter = text;
    }
    if (title) (void)resLoadString(title, rec.title, sizeof rec.title);
    if (defExt) rec.defExt = defExt;
    const int32_t r = open ? fileDlgOpen(&rec) : fileDlgSave(&rec);
    return r == 0 ? rec.chosen : 0;
}

}  // namespace

uint32_t imgMakeResident(ImageSession* session, Table** table) {
    Table* t = *table;
    // A null table and a table without the sequential flag both count as success and are left
    // alone.
    if (!t || !(t->flags & kTableSequential)) return 0;
    int32_t res[3] = {};
    (void)vlr::getTableResolution(t, res);
    Table* copy = nullptr;
    uint32_t rc = vlr::newTableObject(&copy, session->context, vlr::kMemResident);
    if (rc != 0) return rc;
    // The copy is two-dimensional, so only the width and height in res matter. It is filled
    // completely before the original is released, which is how *table stays valid on failure.
    rc = vlr::CreateTable(copy, vlr::kDataRGBA8, res, vlr::kLayout2D, "resztemp.bre", 0, nullptr);
    if (rc == 0) rc = vlr::copyTable(t, copy, nullptr);
    if (rc != 0) {
        (void)vlr::releaseTable(copy);
        return rc;
    }
    (void)vlr::releaseTable(t);
    *table = copy;
    // The original is gone now, so other pointers the caller still holds to it are no longer
    // valid.
    return 0;
}

// A missing input is reported before a missing output, and the session is opened only if both
// names are there. The opacity name matters only for alpha 32, where a null or empty one leads to
// the bad opacity message.
int32_t texConvertImage(const char* input, const char* output, uint16_t alpha,
                        const char* opacity) {
    uint32_t msg = 0;
    if (!input || !*input)
        msg = kMsgBadInput;
    else if (!output || !*output)
        msg = kMsgNoOutput;
    ImageSession* s = nullptr;
    if (msg == 0 && imgSessionOpen(&s) != 0) msg = kMsgNoMemory;
    if (msg == 0) msg = convert(s, input, output, alpha, opacity);
    if (s) imgSessionClose(s);
    if (msg) (void)msgBoxInfo(kMsgError, msg);
    return int32_t(msg);
}

// The rows of the input become the keys of the gradient, and resolution is the number of entries
// written. It shows no message: any failure simply returns -1.
int32_t texMake1DEnvironment(const char* input, const char* output, int32_t resolution) {
    ImageSession* s = nullptr;
    if (imgSessionOpen(&s) != 0) return -1;
    int32_t rc = -1;
    {
        // The block around the tables makes their release happen before the session is closed
        // below.
        Tables keep;
        int32_t res[2] = {};
        Table* image = openImage(s, keep, input, res);
        Table* out = nullptr;
        if (image && vlr::newTableObject(&out, s->context, vlr::kFileResident) == 0) {
            keep.add(out);
            const uint16_t mode = svGet(kStateTexConvertColumn);
            // Mode 1 takes the middle column, 2 the last and any other value the first: for an
            // image 640 wide these are 320, 639 and 0.
            const int32_t column = mode == 1 ? res[0] / 2 : mode == 2 ? res[0] - 1 : 0;
            // One key a row, spread evenly from 0 to 1 from the first row to the last: five rows
            // get 0, 0.25, 0.5, 0.75 and 1.
            std::vector<float> positions(static_cast<size_t>(res[1]));
            std::vector<uint8_t> colours(size_t(res[1]) * 4);
            bool ok = true;
            for (int32_t y = 0; y < res[1] && ok; ++y) {
                const int32_t pos[2] = {column, y};
                int32_t got = 0;
                ok = image->getRun(image, pos, 1, &got, &colours[size_t(y) * 4]) == 0;
                // A one-row image gives its only key position 0.
                positions[size_t(y)] = res[1] > 1 ? float(y) / float(res[1] - 1) : 0.0f;
            }
            if (ok && vlr::create1D(vlr::kDataRGBA8, resolution, res[1], positions.data(),
                                    colours.data(), out, output, 0, nullptr) == 0)
                rc = 0;
        }
    }
    imgSessionClose(s);
    return rc;
}

// Commands 1 and 2 need an input image and stop with a message without one. Command 4 works on the
// current object instead, and other values do nothing.
void texConvertCommand(uint16_t value) {
    const char* input = atomGetString(svGet(kStateTexConvertInput));
    if (value == 1 || value == 2) {
        if (!input || !*input) {
            (void)msgBoxInfo(kMsgError, kMsgBadInput);
            return;
        }
    }
    if (value == 1) {
        const uint16_t alpha = svGet(kStateTexConvertAlpha);
        uint16_t opacity = 0;
        if (alpha == 32) {
            // Asked before the output name; giving up here ends the command with nothing
            // converted.
            opacity = askFile(3, 1, kTitleOpacity, 0, nullptr);
            if (!opacity) return;
        }
        if (uint16_t out = askFile(3, 0, kTitleSaveConverted, kFilterConverted, nullptr)) {
            cursorBeginWait();
            (void)texConvertImage(input, atomGetString(out), alpha, atomGetString(opacity));
            cursorEndWait();
            atomRelease(out);
        }
        // Also reached when the output dialog was cancelled, so the opacity name chosen before is
        // not leaked.
        atomRelease(opacity);
    } else if (value == 2) {
        if (uint16_t out = askFile(5, 0, 0, kFilter1D, "t1d")) {
            cursorBeginWait();
            (void)texMake1DEnvironment(input, atomGetString(out), 128);
            cursorEndWait();
            atomRelease(out);
        }
    } else if (value == 4) {
        void* object = selGetCurrobj();
        if (!object) {
            (void)msgBoxInfo(kMsgError, kMsgNoObject);
            return;
        }
        if (uint16_t out = askFile(5, 0, 0, kFilterCube, "e2d")) {
            // Takes the file name as an atom rather than as text, so the atom is released only
            // after the render.
            cursorBeginWait();
            (void)renderCubeEnvironment(object, out, 128);
            cursorEndWait();
            // The cube render is followed by a redraw of all listed views.
            for (View* v = viewFirst(); v; v = v->next) viewRedrawCurrent(v);
            atomRelease(out);
        }
    }
}
