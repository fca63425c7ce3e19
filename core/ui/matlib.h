// The material library: an ordered list of named materials with a 56 by 56
// preview each, kept in ".mlb" files (per entry an "MLbE" chunk with the
// name and flags, the material's own chunk and a "CImg" picture).
#pragma once

#include <cstdint>

#include "core/base/atom.h"

struct ChunkFile;
struct MaterialNode;

struct ThumbImage {
    int32_t width;
    int32_t height;
    uint32_t pixels[1];  // width * height, row by row from the top
};

struct MatLibEntry {
    MaterialNode* material;  // owned, parentless
    ThumbImage* thumbnail;   // owned, or null
    AtomHandle name;         // one reference owned
    uint16_t flags;
};

using MatLibNotify = void (*)(void* context, int32_t index);

inline constexpr int32_t kThumbSize = 56;

[[nodiscard]] int32_t matLibOpen();
void matLibReleaseAll();
// Index of the new entry (appended unless 0 <= index < count), -1 when the
// list cannot grow. The material, thumbnail and name pass to the entry.
int32_t matLibInsert(int32_t index, MaterialNode* material, ThumbImage* thumbnail, AtomHandle name,
                     uint16_t flags);
// Handlers: 244 add (1) / remove (2), 245 select, 249 count; 246 rename;
// 248 file commands (1 load, 2 and 4 save, 16384 new).
int32_t matLibStateSet(uint16_t state, uint16_t value, uint16_t old);
void matLibRename(AtomHandle atom);
void matLibCommand(uint16_t value);
int32_t matLibLoad();
// Saves through the save dialog (binary form); 0, -8 or an error code.
int32_t matLibSave();
// Asks before entries that were changed since the last load, save or new
// are dropped: 0 to go on (saved, or the user said No), -8 when the user
// cancelled or the save did not happen.
int32_t matLibConfirmDrop();
void matLibClearAll();
int32_t matLibReset();
[[nodiscard]] int32_t matLibReadFile(const char* path);
// Writes every entry to path; 0 or an error code.
[[nodiscard]] int32_t matLibWriteFile(const char* path, uint16_t form);
[[nodiscard]] int32_t matLibEntrySerialize(MatLibEntry* entry, ChunkFile* f);
// Looks for the texture files of every entry's material again; names not
// found are appended to *missing (a tracked block, one name a line).
void matLibResolveTextures(char** missing);
[[nodiscard]] int32_t matLibCount();
[[nodiscard]] const MatLibEntry* matLibEntryAt(int32_t index);
[[nodiscard]] ThumbImage* matLibGetThumb(int32_t index);
[[nodiscard]] AtomHandle matLibGetName(int32_t index);
void matLibSetNotify(MatLibNotify fn, void* context);
void matLibClearNotify();

// The material preview renderer the thumbnails are drawn by (the render
// front end's previewRenderNow, set at start-up): rowWriter(target, RGBA
// row, row index, count) receives row -1 first, then each finished row; 1
// when the swatch was rendered. Until it is set, thumbnails stay empty.
using MatLibRowWriter = int32_t (*)(uintptr_t target, uint8_t* row, int32_t rowIndex,
                                    int32_t count);
using MatLibPreviewFn = int32_t (*)(MatLibRowWriter rowWriter, uintptr_t target, uint32_t reserved,
                                    int32_t width, int32_t height, MaterialNode* material);
void matLibSetPreviewRenderer(MatLibPreviewFn render);
// A new width x height preview of the material, or null when it cannot be
// rendered.
[[nodiscard]] ThumbImage* matLibRenderThumb(MaterialNode* material, void* context, int32_t width,
                                            int32_t height);
// Stores a finished row (row >= 0) into the image, then fills the row
// buffer with the diagonal grey bands the preview is drawn over.
void matLibThumbRow(ThumbImage* image, uint8_t* rowBuffer, int32_t row);

[[nodiscard]] ThumbImage* imgCreate(int32_t width, int32_t height);
void imgFree(ThumbImage* image);
void imgGetSize(const ThumbImage* image, int32_t* width, int32_t* height);
[[nodiscard]] uint32_t* imgRowPtr(ThumbImage* image, int32_t row);
void imgSetRow(ThumbImage* image, int32_t row, const uint32_t* pixels);
// The "CImg" chunk both ways; reading creates the image into *image.
[[nodiscard]] int32_t imgSerialize(ThumbImage** image, ChunkFile* f, void* parent);
