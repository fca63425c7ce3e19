// Wavefront reader helpers, shared with the 3D Studio ASCII reader (the
// line reader) and open to tests.
#pragma once
#include <cstdint>
#include <string>

struct FileStream;
struct MaterialNode;

struct ObjMaterialEntry {
    MaterialNode* material;
    uint16_t index;
    bool known;  // the colour came from the name
    std::string name;
};

// One logical line, byte by byte: printable bytes and tabs (as blanks)
// kept, other control bytes dropped; a backslash is a blank that joins the
// next line. The stored length (terminated), 0 without a buffer, or the
// read error when the file ends before the line's first byte.
int32_t fmtReadLine(FileStream* s, char* buffer, int32_t size);
// The number before the first '/'; 0, or errBadInput.
int32_t fmtObjParseVertexRef(const char* word, int32_t* indexOut);
// Colour, phong shading, autofacet at 40 degrees, surface 0.25, 0.4, 0.1.
int32_t fmtObjSetMaterial(ObjMaterialEntry* entry, const uint8_t* rgba);
