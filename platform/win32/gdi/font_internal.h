// Realised fonts: a LOGFONT resolved through the face table and fontconfig
// to a FreeType face at a pixel size, with Windows-style metrics and a
// cache of monochrome glyph images for the 256 Windows-1252 codes.
#pragma once

#include "platform/win32/gdi/gdi_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

struct GlyphImage {
    bool loaded = false;
    int32_t width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> bits;  // one byte a pixel, 0 or 1
};

struct FontFace {
    FT_Face face = nullptr;
    std::string family;  // the installed family used
    std::string path;
    int32_t ppem = 0;
    int32_t ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int32_t avgWidth = 0, maxWidth = 0, weight = FW_NORMAL;
    bool italic = false, underline = false, strikeOut = false;
    bool truetype = false;  // has TrueType (quadratic) outlines
    bool fixedPitch = false;
    bool emboldenSynth = false;
    GlyphImage glyphs[256];
};

FT_Library fontLibrary();
// The realised face of a LOGFONT; null when no font at all can be opened.
FontFace* fontResolve(const LOGFONT& lf);
FontFace* fontOfDc(Dc* dc);
const GlyphImage& fontGlyph(FontFace* f, uint8_t code);
// Unicode of a Windows-1252 code.
uint32_t fontCp1252(uint8_t code);
// The installed family the fixed table maps a Windows face name to.
std::string fontMapFace(const char* face, int32_t* weightBoost);
