// Image loading of the hardware display drivers: an image file resampled
// into a block of RGBA pixels of a given size, with the placeholder picture
// for a file that cannot be read as an image.
#pragma once

#include <cstdint>

struct ImageSession;
namespace vlr {
struct Table;
}

// Reads the file (table options such as "frame=2", or null) resampled to
// width x height pixels of 4 bytes red, green, blue, alpha, top row first,
// with the filter type (0 box, 1 triangle). 0, -1 for an image that cannot
// be used or absurd sizes (refused before allocation), -2 out of memory.
[[nodiscard]] int32_t drvLoadImagePixels(const char* file, const char* options, int32_t width,
                                         int32_t height, int32_t filter, uint8_t* out);
// Replaces *table by the placeholder picture "broken" made from the bitmap
// resource "brokentxtr". 0, -1, -2 out of memory.
[[nodiscard]] int32_t texOpenOrPlaceholder(ImageSession* session, vlr::Table** table);
// The 24-bit bitmap resource: its size and the address of its last pixel
// byte; -1 (and null) when it is missing or not 24 bits without a colour
// table.
int32_t texLoadBitmapResource(const char* name, const uint8_t** lastPixelByte, int32_t* width,
                              int32_t* height);

struct DriverInstance;
struct MaterialNode;

// The image file a material names, or null when it names none or the file
// cannot be opened (each missing name told once per run in the help bar).
// *frame (when given) receives the texture's frame value.
[[nodiscard]] const char* drvMaterialImageFile(MaterialNode* material, float* frame);
// The numbered file of a texture's frame: for a frame value above 0, the
// file of that frame into file (kFsPathMax + 16 bytes) and its table
// options "frame=N" into options, and true; false, nothing written, when
// the texture is the named file itself.
[[nodiscard]] bool drvTextureFrameFile(const char* name, float frame, char* file, char options[24]);
// Sets the texture handle of view slot 0-3 to 0 in every material of every
// polyhedron under node.
void drvClearTextureSlots(void* node, uint32_t slot);
// The one-entry cache of a material's image: *pixels and *name become the
// file's side x side pixels and a copy of its name; 1 done, 0 when the
// image cannot be read (the cache is then empty).
int32_t drvLoadMaterialPixels(uint8_t** pixels, char** name, const char* file, int32_t side);
// The background image named by the atom, stretched to the driver's size
// into *pixels (width x height RGBA, rows top first): 0, -1 for atom 0
// (nothing done), -10 after the error was shown.
[[nodiscard]] int32_t drvLoadBackgroundPixels(const DriverInstance* driver, uint16_t atom,
                                              uint8_t** pixels);
