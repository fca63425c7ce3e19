// The image converter: images into mip-mapped textures (".txr"), bump
// tables (".tab") and Targa files, optionally with an alpha channel; a 1-D
// environment from one column of an image; a cube environment seen from
// the current object. Also imgMakeResident, which every reader of image
// tables calls after opening one.
#pragma once

#include <cstdint>

struct ImageSession;
namespace vlr {
struct Table;
}

// A table that can only be read in sequence (JPEG) is copied into a memory
// table of the same size, which replaces *table; others stay as they are.
// 0 or the failing status (*table kept).
[[nodiscard]] uint32_t imgMakeResident(ImageSession* session, vlr::Table** table);
// The commands of state 424: 1 convert an image, 2 a 1-D environment from a
// column of the input, 4 a cube environment around the current object.
void texConvertCommand(uint16_t value);
// The conversion itself; alpha 1 none, 2 intensity, 4 top-left colour, 8
// black, 16 white, 32 from the opacity image. 0, or the string id of the
// message shown.
int32_t texConvertImage(const char* input, const char* output, uint16_t alpha,
                        const char* opacity);
// The 1-D environment of the column chosen by state 428: 0 or -1.
int32_t texMake1DEnvironment(const char* input, const char* output, int32_t resolution);
