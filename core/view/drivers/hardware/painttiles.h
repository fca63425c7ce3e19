// The colour step of 3D paint as the two hardware drivers run it: the
// tiles of the faces the brush reaches are painted, written to their
// files and bound to their faces as 3D paint's own step does, and each
// tile also reaches the driver's texture at once. What differs between the
// drivers (making a tile's texture and entering it in the texture cache,
// and uploading the texels) comes in through DrvPaintTileOps.
#pragma once

#include <cstdint>
#include <vector>

struct DriverInstance;
struct MaterialNode;
struct Polyhedron;

struct DrvPaintTileOps {
    // A new tile file: makes the view's texture for the material and enters
    // it in the cache under the file and frame. 0, or -2 when the cache
    // entry cannot be allocated (the step stops).
    int32_t (*newTexture)(DriverInstance* driver, MaterialNode* m, const char* file, float frame,
                          uint32_t width, uint32_t height);
    // The tile's texels (width x height RGBA, top row first), just written
    // to file, into the view's texture of the material.
    void (*upload)(DriverInstance* driver, MaterialNode* m, const char* file, float frame,
                   uint32_t width, uint32_t height, const uint32_t* texels);
};

// One brush position's colour step; touched is the driver kind's own list
// of faces painted since the last redraw. Always 0.
int32_t drvBuildPaintTiles(void* paintData, Polyhedron* painted, DriverInstance* driver,
                           const DrvPaintTileOps& ops, std::vector<uint32_t>& touched);
