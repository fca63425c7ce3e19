// AsciiText: one flat glyph polyhedron per character, from the TrueType
// outlines of the font the state's family and style name, in a group.
// Holds: glyph outlines are read from a font 30 units tall and scaled by
// size / 18; each glyph's transform takes its outline coordinates (x along
// the line, y up from the baseline) to its place on its line, then through
// the model matrix and the axis conversion like every placed object.
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLGEOM.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/model/texttool.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"

namespace {

const char* faceName(int32_t family, int32_t style) {
    static const char* const kNames[3][4] = {
        {"Times New Roman", "Times New Roman Bold", "Times New Roman Italic",
         "Times New Roman Bold Italic"},
        {"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"},
        {"Courier New", "Courier New Bold", "Courier New Italic", "Courier New Bold Italic"},
    };
    int f = family == VRMLTOK_SANS_ENUM ? 1 : family == VRMLTOK_TYPEWRITER_ENUM ? 2 : 0;
    int st = style == 1 ? 1 : style == 0x10 ? 2 : style == 0x11 ? 3 : 0;
    return kNames[f][st];
}

struct Glyph {
    Polyhedron* p;
    float x;  // the pen's place on the line
};

// The glyphs of one string, justified, on the line at offset, placed into
// the group.
int32_t VRMLTextBuild(VRMLParseState* s, const char* text, float size, int32_t justification,
                      float lineOffset, int32_t family, int32_t style, void* group) {
    LOGFONT lf = {};
    lf.lfHeight = 30;
    strncpy(lf.lfFaceName, faceName(family, style), LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirect(&lf);
    if (!dc || !font) {
        if (font) DeleteObject(font);
        if (dc) ReleaseDC(nullptr, dc);
        return -1;
    }
    HGDIOBJ old = SelectObject(dc, font);
    size_t n = strlen(text);
    Glyph* glyphs = static_cast<Glyph*>(memCalloc((n ? n : 1) * sizeof(Glyph)));
    int32_t rc = glyphs ? 0 : errNoMemory;
    float pen = 0;
    for (size_t i = 0; rc >= 0 && i < n; ++i) {
        float ax = 0, ay = 0;
        rc = drawtoolGlyphOutline(&glyphs[i].p, dc, static_cast<uint8_t>(text[i]), size / 18, &ax,
                                  &ay);
        glyphs[i].x = pen;
        pen += ax;
        if (rc >= 0 && glyphs[i].p) {
            char name[8] = "letter";
            name[6] = text[i];
            name[7] = 0;
            VRMLSetObjectName(glyphs[i].p, name, 0);
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    float shift = justification == VRMLTOK_RIGHT_ENUM    ? -pen
                  : justification == VRMLTOK_CENTER_ENUM ? -pen / 2
                                                         : 0;
    Mx34 model;
    VRMLXformCurrent(s, &model);
    for (size_t i = 0; glyphs && i < n; ++i) {
        Polyhedron* p = glyphs[i].p;
        if (!p) continue;
        if (rc < 0) {
            (void)nodeDeleteTree(p);
            continue;
        }
        Mx34 local = {{1, 0, 0, glyphs[i].x + shift, 0, 1, 0, lineOffset, 0, 0, 1, 0}};
        VRMLPlaceObjectWith(s, p, &local);
        nodeHeader(p)->flags |= s->flagMask;
        (void)nodeAttachChild(group, p);
    }
    memFree(glyphs);
    return rc;
}

}  // namespace

int32_t VRMLBuildAsciiText(VRMLParseState* s, VRMLNode* n) {
    n->object = nullptr;
    void* group = nullptr;
    if (int32_t rc = groupCreate(&group); rc < 0) return rc;
    VRMLSetObjectName(group, n->name, 0);
    VRMLPlaceObject(s, group);
    float size = s->traversal.font.size;
    if (!(size > 0) || size < 1e-5f) size = 10;
    const auto& d = n->data.text;
    int32_t rc = 0;
    char* line = nullptr;
    for (int32_t i = 0; rc >= 0 && carrGetAt(d.string, i, &line) == 0; ++i)
        rc = VRMLTextBuild(s, line ? line : "", size, d.justification, -(d.spacing * i * size),
                           s->traversal.font.family, s->traversal.font.style, group);
    for (void* c = nodeFirstSubobject(group); rc >= 0 && c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) != kClassPolyhedron) continue;
        Polyhedron* p = static_cast<Polyhedron*>(c);
        uint32_t* table = nullptr;
        int32_t count = 0;
        rc = VRMLBuildMaterials(s, p, 2, VRMLTOK_ASCIITEXT, &table, &count);
        memFree(table);
        for (int32_t f = 0; rc >= 0 && f < p->faceCount; ++f) p->faces[f]->material = 0;
        if (rc >= 0) rc = polyhInitMaterialsTree(p);
    }
    if (rc < 0) {
        (void)nodeDeleteTree(group);
        return rc;
    }
    n->object = group;
    return 0;
}
