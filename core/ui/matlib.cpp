// The material library and its preview pictures; see matlib.h.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/matlib.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/scene/material/texreg.h"
#include "core/ui/cursor.h"
#include "core/ui/filedlg.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"

namespace {

constexpr uint32_t kTagEntry = chunkTag("MLbE");
constexpr uint32_t kTagImage = chunkTag("CImg");
constexpr uint32_t kTagEnd = chunkTag("END ");
constexpr uint32_t kTagMat = chunkTag("Mat1");
constexpr uint32_t kTagProcTex = chunkTag("PrTx");
constexpr int32_t kNameMax = 254;
// A picture larger than this is refused rather than allocated.
constexpr int32_t kImageSideMax = 4096;

struct MatLibrary {
    MatLibNotify notify;
    void* context;
    int32_t count;
    int32_t capacity;
    MatLibEntry* entries;
    bool changed;  // entries added, removed or renamed since the last load, save or new
};

MatLibrary* gLib = nullptr;
MatLibPreviewFn gPreviewRender = nullptr;

void notify(int32_t index) {
    if (gLib && gLib->notify) gLib->notify(gLib->context, index);
}

void freeEntry(MatLibEntry* e) {
    if (e->material) matDelete(e->material);
    imgFree(e->thumbnail);
    if (e->name) atomRelease(e->name);
    *e = {};
}

// State 246 mirrors the selected entry's name: it takes name (a reference
// passed in) and releases what it held.
void showName(AtomHandle name) {
    AtomHandle old = svGet(kStateMatLibRename);
    svSet(kStateMatLibRename, name);
    if (old) atomRelease(old);
}

void showSelectedName() {
    AtomHandle name = matLibGetName(static_cast<int16_t>(svGet(kStateMatSelected)));
    showName(name ? atomAddRef(name) : 0);
}

void selectFirst() {
    svSet(kStateMatSelected, 0);
    showSelectedName();
}

void removeSelected() {
    int32_t sel = static_cast<int16_t>(svGet(kStateMatSelected));
    if (!gLib || sel < 0 || sel >= gLib->count) return;
    gLib->count -= 1;
    if (sel == gLib->count && sel > 0) svSet(kStateMatSelected, static_cast<uint16_t>(sel - 1));
    freeEntry(&gLib->entries[sel]);
    memmove(&gLib->entries[sel], &gLib->entries[sel + 1],
            sizeof(MatLibEntry) * static_cast<size_t>(gLib->count - sel));
    svSet(kStateMatCount, static_cast<uint16_t>(gLib->count));
    gLib->changed = true;
    notify(-1);
    showSelectedName();
}

// After a library was read: the texture files its materials name are
// looked for with a registry of their own, so each missing name is asked
// for once, and those still missing are listed under the library's name.
// 0, or errNoMemory without a registry.
int32_t resolveLibraryTextures(const char* libraryPath) {
    if (texRegInit() < 0) return errNoMemory;
    char* missing = nullptr;
    matLibResolveTextures(&missing);
    svSet(kStateAskMissing, 1);
    texRegFree();
    if (missing) {
        texWarnMissing(libraryPath, missing);
        memFree(missing);
    }
    return 0;
}

void handler244(uint16_t state, uint16_t value, uint16_t old) {
    (void)matLibStateSet(state, value, old);
}
void handler246(uint16_t, uint16_t value, uint16_t) {
    matLibRename(value);
}
void handler248(uint16_t, uint16_t value, uint16_t) {
    matLibCommand(value);
}

}  // namespace

int32_t matLibSave() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 8, 0);
    if (fileDlgSave(&rec) != 0 || !rec.chosen) return errCancelled;
    int32_t rc = matLibWriteFile(atomGetString(rec.chosen), kChunkFormBinary);
    if (rc < 0) {
        (void)msgBoxInfo(kStrError, kStrCannotSaveMatLib);
        atomRelease(rec.chosen);
        return rc;
    }
    stateSet(kStateMatLibName, rec.chosen);
    if (gLib) gLib->changed = false;
    return 0;
}

int32_t matLibConfirmDrop() {
    if (!gLib || !gLib->changed) return 0;
    const int32_t answer = msgBoxYesNoCancelFmt(
        "Material Library", "The material library has unsaved changes.\nSave it first?");
    if (answer < 0) return errCancelled;
    if (answer == 0) return 0;
    return matLibSave() < 0 ? errCancelled : 0;
}

ThumbImage* imgCreate(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > kImageSideMax || height > kImageSideMax)
        return nullptr;
    size_t bytes = 2 * sizeof(int32_t) +
                   sizeof(uint32_t) * static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* image = static_cast<ThumbImage*>(memAlloc(static_cast<int32_t>(bytes)));
    if (!image) return nullptr;
    memset(image, 0, bytes);
    image->width = width;
    image->height = height;
    return image;
}

void imgFree(ThumbImage* image) {
    if (image) memFree(image);
}

void imgGetSize(const ThumbImage* image, int32_t* width, int32_t* height) {
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}

uint32_t* imgRowPtr(ThumbImage* image, int32_t row) {
    if (!image || row < 0 || row >= image->height) return nullptr;
    return image->pixels + static_cast<size_t>(row) * static_cast<size_t>(image->width);
}

void imgSetRow(ThumbImage* image, int32_t row, const uint32_t* pixels) {
    if (uint32_t* p = imgRowPtr(image, row))
        memcpy(p, pixels, sizeof(uint32_t) * static_cast<size_t>(image->width));
}

int32_t imgSerialize(ThumbImage** image, ChunkFile* f, void* parent) {
    int32_t rc = objfileBeginChunk(f, kTagImage, 0, 1, image ? *image : nullptr, parent);
    if (rc < 0) return rc;
    if (f->mode == kChunkModeWrite) {
        ThumbImage* img = *image;
        int32_t n = img->width * img->height;
        if (f->form == kChunkFormText) {
            rc = chunkPrintf(f, "\nwidth %ld height %ld", static_cast<long>(img->width),
                             static_cast<long>(img->height));
            for (int32_t i = 0; rc >= 0 && i < n; ++i)
                rc =
                    chunkPrintf(f, " %ld", static_cast<long>(static_cast<int32_t>(img->pixels[i])));
        } else {
            uint32_t size[2] = {static_cast<uint32_t>(img->width),
                                static_cast<uint32_t>(img->height)};
            rc = strmWrite32(f->stream, size, 2);
            if (rc >= 0) rc = strmWrite(f->stream, img->pixels, n * 4);
        }
        if (rc < 0) return rc;
        return objfileEndChunk(f);
    }
    int32_t width = 0, height = 0;
    if (f->form == kChunkFormText) {
        long w = 0, h = 0;
        if ((rc = chunkScan(f, 2, "\nwidth %ld height %ld", &w, &h)) < 0) return rc;
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    } else {
        uint32_t size[2];
        if ((rc = strmRead32(f->stream, size, 2)) < 0) return rc;
        if (size[0] > kImageSideMax || size[1] > kImageSideMax) return errBadInput;
        width = static_cast<int32_t>(size[0]);
        height = static_cast<int32_t>(size[1]);
    }
    // The pixels cannot be more than the chunk holds.
    if (width <= 0 || height <= 0 || width > kImageSideMax || height > kImageSideMax ||
        (f->form != kChunkFormText && static_cast<int64_t>(width) * height * 4 > chunkBytesLeft(f)))
        return errBadInput;
    ThumbImage* img = imgCreate(width, height);
    if (!img) return errNoMemory;
    int32_t n = width * height;
    if (f->form == kChunkFormText) {
        for (int32_t i = 0; rc >= 0 && i < n; ++i) {
            long v = 0;
            rc = chunkScan(f, 1, " %ld", &v);
            img->pixels[i] = static_cast<uint32_t>(static_cast<int32_t>(v));
        }
    } else {
        rc = strmRead(f->stream, img->pixels, n * 4);
    }
    if (rc < 0) {
        imgFree(img);
        return rc;
    }
    *image = img;
    return objfileEndChunk(f);
}

int32_t matLibStateSet(uint16_t state, uint16_t value, uint16_t) {
    if (state == 244 && value == 1) {
        cursorBeginWait();
        int32_t at = matLibInsert(static_cast<int16_t>(svGet(kStateMatSelected)) + 1, nullptr,
                                  nullptr, 0, 0);
        cursorEndWait();
        if (at >= 0) {
            gLib->changed = true;
            stateSet(kStateMatSelected, static_cast<uint16_t>(at));
        }
    } else if (state == 244 && value == 2) {
        removeSelected();
    } else if (state == 245) {
        const MatLibEntry* e = matLibEntryAt(static_cast<int16_t>(value));
        if (e && e->material) matToEditor(e->material);
        svSet(kStateMatSelected, value);
        showSelectedName();
        return 0;
    }
    svSet(static_cast<int16_t>(state), value);
    return 0;
}

void matLibRename(AtomHandle atom) {
    int32_t sel = static_cast<int16_t>(svGet(kStateMatSelected));
    if (!gLib || sel < 0 || sel >= gLib->count) {
        if (atom) atomRelease(atom);
        return;
    }
    MatLibEntry& e = gLib->entries[sel];
    if (atom == e.name) {
        if (atom) atomRelease(atom);
        return;
    }
    if (e.name) atomRelease(e.name);
    e.name = atom;
    gLib->changed = true;
    showName(atom ? atomAddRef(atom) : 0);
}

int32_t matLibLoad() {
    if (matLibConfirmDrop() < 0) return 0;
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 8, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    matLibClearAll();
    svSet(kStateMissing, 0);
    if (matLibReadFile(atomGetString(rec.chosen)) < 0)
        (void)msgBoxInfo(kStrError, kStrCannotLoadMatLib);
    if (resolveLibraryTextures(atomGetString(rec.chosen)) < 0) {
        atomRelease(rec.chosen);
        return errNoMemory;
    }
    stateSet(kStateMatLibName, rec.chosen);
    return 0;
}

void matLibCommand(uint16_t value) {
    if (value == 1) {
        (void)matLibLoad();
    } else if (value == 2 || value == 4) {
        (void)matLibSave();
    } else if (value == 16384) {
        if (matLibConfirmDrop() >= 0) (void)matLibReset();
    }
}

int32_t matLibOpen() {
    (void)stateRegisterHandler(244, 245, handler244);
    (void)stateRegisterHandler(246, 246, handler246);
    (void)stateRegisterHandler(248, 248, handler248);
    (void)stateRegisterHandler(249, 249, handler244);
    if (!gLib) {
        gLib = static_cast<MatLibrary*>(memAlloc(sizeof(MatLibrary)));
        if (!gLib) return errNoMemory;
        memset(gLib, 0, sizeof *gLib);
    }
    svSet(kStateMatSelected, 0);
    AtomHandle name = svGet(kStateMatLibName) ? atomAddRef(svGet(kStateMatLibName)) : 0;
    if (!name) {
        char text[64];
        (void)resLoadString(kStrDefaultMatLib, text, sizeof text);
        name = atomIntern(text);
    }
    if (fsLocate(&name) != 0) {
        stateSet(kStateMatLibName, 0);
    } else {
        svSet(kStateMissing, 0);
        (void)matLibReadFile(atomGetString(name));
        stateSet(kStateMatLibName, atomAddRef(name));
        (void)resolveLibraryTextures(atomGetString(name));
    }
    if (name) atomRelease(name);
    return 0;
}

void matLibReleaseAll() {
    if (!gLib) return;
    for (int32_t i = 0; i < gLib->count; ++i) freeEntry(&gLib->entries[i]);
    memFree(gLib->entries);
    memFree(gLib);
    gLib = nullptr;
}

int32_t matLibInsert(int32_t index, MaterialNode* material, ThumbImage* thumbnail, AtomHandle name,
                     uint16_t flags) {
    auto drop = [&] {
        if (material) matDelete(material);
        imgFree(thumbnail);
        if (name) atomRelease(name);
        return -1;
    };
    if (!gLib) return drop();
    if (gLib->count >= gLib->capacity) {
        int32_t capacity = gLib->count + 8;
        auto* grown = static_cast<MatLibEntry*>(
            memAlloc(static_cast<int32_t>(sizeof(MatLibEntry)) * capacity));
        if (!grown) return drop();
        if (gLib->count)
            memcpy(grown, gLib->entries, sizeof(MatLibEntry) * static_cast<size_t>(gLib->count));
        memFree(gLib->entries);
        gLib->entries = grown;
        gLib->capacity = capacity;
    }
    int32_t at = gLib->count;
    if (index >= 0 && index < gLib->count) {
        memmove(&gLib->entries[index + 1], &gLib->entries[index],
                sizeof(MatLibEntry) * static_cast<size_t>(gLib->count - index));
        at = index;
    }
    MatLibEntry& e = gLib->entries[at];
    e.material = material ? material : matNewFromEditor();
    if (!thumbnail) {
        thumbnail = matLibRenderThumb(e.material, nullptr, kThumbSize, kThumbSize);
    } else if (thumbnail->width != kThumbSize || thumbnail->height != kThumbSize) {
        // Rendered when the entry is first shown (matLibGetThumb).
        imgFree(thumbnail);
        thumbnail = nullptr;
    }
    e.thumbnail = thumbnail;
    if (!name) {
        char text[64];
        (void)resLoadString(kStrUntitled, text, sizeof text);
        name = atomIntern(text);
    }
    e.name = name;
    e.flags = flags;
    gLib->count += 1;
    notify(at == gLib->count - 1 && !(index >= 0 && index < gLib->count - 1) ? at : -1);
    svSet(kStateMatCount, static_cast<uint16_t>(gLib->count));
    return at;
}

void matLibClearAll() {
    if (gLib) {
        for (int32_t i = 0; i < gLib->count; ++i) freeEntry(&gLib->entries[i]);
        gLib->count = 0;
        gLib->changed = false;
    }
    svSet(kStateMatCount, 0);
    svSet(kStateMatSelected, 0);
    notify(-1);
    stateSet(kStateMatSelected, 0);
}

int32_t matLibReset() {
    matLibClearAll();
    stateSet(kStateMatLibName, 0);
    return 0;
}

int32_t matLibEntrySerialize(MatLibEntry* entry, ChunkFile* f) {
    int32_t rc = objfileBeginChunk(f, kTagEntry, 0, 1, entry, nullptr);
    if (rc < 0) return rc;
    if (f->mode == kChunkModeWrite) {
        const char* name = atomGetString(entry->name);
        rc = strmWriteCountedString(f->stream, name ? name : "");
        if (rc >= 0) {
            if (f->form == kChunkFormText) {
                rc = chunkPrintf(f, " flags %hd", static_cast<short>(entry->flags));
            } else {
                rc = strmWrite16(f->stream, &entry->flags, 1);
            }
        }
        if (rc >= 0) rc = objfileEndChunk(f);
        if (rc >= 0 && entry->material) rc = nodeSerialize(entry->material, f);
        if (rc >= 0 && entry->thumbnail) rc = imgSerialize(&entry->thumbnail, f, entry);
        return rc;
    }
    char name[kNameMax + 1];
    if ((rc = strmReadCountedString(f->stream, name, sizeof name)) < 0)
        return rc;  // a name longer than 254 characters: errOverflow
    if (f->form == kChunkFormText) {
        short flags = 0;
        rc = chunkScan(f, 1, " flags %hd", &flags);
        entry->flags = static_cast<uint16_t>(flags);
    } else {
        rc = strmRead16(f->stream, &entry->flags, 1);
    }
    if (rc < 0) return rc;
    if (entry->name) atomRelease(entry->name);
    entry->name = name[0] ? atomIntern(name) : 0;
    return 0;
}

int32_t matLibReadFile(const char* path) {
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path);
    MatLibEntry pending = {};
    while (rc >= 0) {
        if (f.endPos > 0 && (rc = strmSeek(f.stream, f.endPos, 0)) < 0) break;
        if ((rc = chunkReadHeader(&f)) < 0) break;
        if (f.tag == kTagEntry || f.tag == kTagEnd) {
            if (pending.name) {
                (void)matLibInsert(-1, pending.material, pending.thumbnail, pending.name,
                                   pending.flags);
            } else {
                freeEntry(&pending);
            }
            pending = {};
            if (f.tag == kTagEnd) break;
            (void)matLibEntrySerialize(&pending, &f);
        } else if (f.tag == kTagImage) {
            imgFree(pending.thumbnail);
            pending.thumbnail = nullptr;
            (void)imgSerialize(&pending.thumbnail, &f, nullptr);
        } else if (f.tag == kTagMat || f.tag == kTagProcTex) {
            MaterialNode* m = nullptr;
            if ((rc = matCreate(nullptr, &m)) < 0) break;
            if (nodeSerialize(m, &f) < 0) {
                matDelete(m);
            } else {
                if (pending.material) matDelete(pending.material);
                pending.material = m;
            }
        }
    }
    freeEntry(&pending);
    (void)chunkClose(&f);
    if (rc < 0) return rc;
    selectFirst();
    return 0;
}

int32_t matLibWriteFile(const char* path, uint16_t form) {
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, form);
    for (int32_t i = 0; rc >= 0 && gLib && i < gLib->count; ++i)
        rc = matLibEntrySerialize(&gLib->entries[i], &f);
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    (void)chunkClose(&f);
    return rc;
}

void matLibResolveTextures(char** missing) {
    for (int32_t i = 0; gLib && i < gLib->count; ++i)
        if (MaterialNode* m = gLib->entries[i].material) matResolveTextureFiles(m, missing);
}

int32_t matLibCount() {
    return gLib ? gLib->count : 0;
}

const MatLibEntry* matLibEntryAt(int32_t index) {
    return gLib && index >= 0 && index < gLib->count ? &gLib->entries[index] : nullptr;
}

ThumbImage* matLibGetThumb(int32_t index) {
    if (!gLib || index < 0 || index >= gLib->count) return nullptr;
    MatLibEntry& e = gLib->entries[index];
    if (!e.thumbnail && e.material) {
        // A preview that could not be made before is tried again now.
        cursorBeginWait();
        e.thumbnail = matLibRenderThumb(e.material, nullptr, kThumbSize, kThumbSize);
        cursorEndWait();
    }
    return e.thumbnail;
}

void matLibSetPreviewRenderer(MatLibPreviewFn render) {
    gPreviewRender = render;
}

void matLibThumbRow(ThumbImage* image, uint8_t* rowBuffer, int32_t row) {
    // Diagonal bands 7 pixels wide: light grey where (x + row) / 7 is odd.
    auto band = [](int32_t x, int32_t y) { return uint8_t(((x + y) / 7) % 2 ? 192 : 64); };
    if (row >= 0 && row < image->height) {
        // Pixels the swatch left uncovered show the bands, whether or not
        // the renderer kept what the buffer held.
        auto* out = reinterpret_cast<uint8_t*>(imgRowPtr(image, row));
        for (int32_t x = 0; x < image->width; ++x) {
            const uint8_t* px = rowBuffer + 4 * x;
            const int32_t a = px[3], g = band(x, row);
            for (int32_t c = 0; c < 3; ++c)
                out[4 * x + c] = uint8_t((px[c] * a + g * (255 - a) + 127) / 255);
            out[4 * x + 3] = 255;
        }
    }
    for (int32_t x = 0; x < image->width; ++x) {
        uint8_t* px = rowBuffer + 4 * x;
        px[0] = px[1] = px[2] = band(x, row + 1);
        px[3] = 255;
    }
}

ThumbImage* matLibRenderThumb(MaterialNode* material, void*, int32_t width, int32_t height) {
    if (!gPreviewRender || !material) return nullptr;
    ThumbImage* image = imgCreate(width, height);
    if (!image) return nullptr;
    const auto writer = [](uintptr_t target, uint8_t* row, int32_t rowIndex, int32_t) {
        matLibThumbRow(reinterpret_cast<ThumbImage*>(target), row, rowIndex);
        return int32_t{0};
    };
    if (gPreviewRender(writer, reinterpret_cast<uintptr_t>(image), 0, width, height, material) !=
        1) {
        imgFree(image);
        return nullptr;
    }
    return image;
}

AtomHandle matLibGetName(int32_t index) {
    const MatLibEntry* e = matLibEntryAt(index);
    return e ? e->name : 0;
}

void matLibSetNotify(MatLibNotify fn, void* context) {
    if (!gLib) return;
    gLib->notify = fn;
    gLib->context = context;
}

void matLibClearNotify() {
    matLibSetNotify(nullptr, nullptr);
}
