// Text output: glyphs of the selected font drawn in the text colour over an
// opaque or transparent background, text alignment, DrawText's layout
// (lines, word wrap, centring, end ellipsis, & prefixes) and the measuring
// calls. Character codes are Windows-1252.
#include "platform/win32/gdi/font_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int32_t textWidth(FontFace* f, const char* s, int n, int extra) {
    int32_t w = 0;
    for (int i = 0; i < n; ++i) w += fontGlyph(f, static_cast<uint8_t>(s[i])).advance + extra;
    return w;
}

// Draws glyphs with their cell's top left at surface point (x, y).
void drawGlyphs(Dc* dc, FontFace* f, int32_t x, int32_t y, const char* s, int n, const INT* dx,
                const RECT& clip, int underlineFrom = -1) {
    Surface* sf = dc->surface;
    uint32_t color = dcResolveColor(dc, dc->st.textColor);
    int32_t baseline = y + f->ascent;
    int32_t pen = x;
    for (int i = 0; i < n; ++i) {
        const GlyphImage& g = fontGlyph(f, static_cast<uint8_t>(s[i]));
        int32_t gx = pen + g.left, gy = baseline - g.top;
        for (int32_t j = 0; j < g.height; ++j) {
            int32_t yy = gy + j;
            if (yy < clip.top || yy >= clip.bottom) continue;
            for (int32_t k = 0; k < g.width; ++k) {
                int32_t xx = gx + k;
                if (xx < clip.left || xx >= clip.right) continue;
                if (g.bits[static_cast<size_t>(j * g.width + k)]) surfaceSet(sf, xx, yy, color);
            }
        }
        int32_t adv = dx ? dx[i] : g.advance + dc->st.extra;
        if (f->underline || i == underlineFrom) {
            int32_t uy = baseline + std::max(1, f->descent / 2);
            for (int32_t xx = pen; xx < pen + adv; ++xx)
                if (xx >= clip.left && xx < clip.right && uy >= clip.top && uy < clip.bottom)
                    surfaceSet(sf, xx, uy, color);
        }
        if (f->strikeOut) {
            int32_t sy = baseline - f->ascent / 3;
            for (int32_t xx = pen; xx < pen + adv; ++xx)
                if (xx >= clip.left && xx < clip.right && sy >= clip.top && sy < clip.bottom)
                    surfaceSet(sf, xx, sy, color);
        }
        pen += adv;
    }
}

bool extTextOut(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* s, int n,
                const INT* dx, int underlineAt = -1) {
    FontFace* f = fontOfDc(dc);
    if (!f) return false;
    int ox = dc->origin.x + dc->st.viewportOrg.x - dc->st.windowOrg.x;
    int oy = dc->origin.y + dc->st.viewportOrg.y - dc->st.windowOrg.y;
    if (dc->st.textAlign & TA_UPDATECP) {
        x = dc->st.cur.x;
        y = dc->st.cur.y;
    }
    int32_t width = 0;
    if (dx)
        for (int i = 0; i < n; ++i) width += dx[i];
    else
        width = textWidth(f, s, n, dc->st.extra);
    int32_t left = x, top = y;
    int h = dc->st.textAlign & (TA_CENTER);
    if (h == TA_CENTER)
        left = x - width / 2;
    else if (h == TA_RIGHT)
        left = x - width;
    int v = dc->st.textAlign & TA_BASELINE;
    if (v == TA_BASELINE)
        top = y - f->ascent;
    else if (v == TA_BOTTOM)
        top = y - f->height;
    if (dc->st.textAlign & TA_UPDATECP)
        dc->st.cur.x = (h == TA_RIGHT) ? x - width : (h == TA_CENTER ? x : x + width);
    RECT clip = dcClip(dc);
    if (rect && (options & ETO_CLIPPED)) {
        RECT r = {rect->left + ox, rect->top + oy, rect->right + ox, rect->bottom + oy};
        IntersectRect(&clip, &clip, &r);
    }
    uint32_t bk = dcResolveColor(dc, dc->st.bkColor);
    auto fill = [&](RECT r) {
        IntersectRect(&r, &r, &clip);
        for (int32_t yy = r.top; yy < r.bottom; ++yy)
            for (int32_t xx = r.left; xx < r.right; ++xx) surfaceSet(dc->surface, xx, yy, bk);
    };
    if (rect && (options & ETO_OPAQUE)) {
        RECT r = {rect->left + ox, rect->top + oy, rect->right + ox, rect->bottom + oy};
        RECT full = dcClip(dc);
        IntersectRect(&r, &r, &full);
        for (int32_t yy = r.top; yy < r.bottom; ++yy)
            for (int32_t xx = r.left; xx < r.right; ++xx) surfaceSet(dc->surface, xx, yy, bk);
    }
    if (dc->st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        fill({left + ox, top + oy, left + ox + width, top + oy + f->height});
    drawGlyphs(dc, f, left + ox, top + oy, s, n, dx, clip, underlineAt);
    return true;
}

// Removes & prefixes; returns the index of the underlined character or -1.
int stripPrefix(const std::string& in, std::string* out) {
    out->clear();
    int under = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&' && under < 0) under = static_cast<int>(out->size());
        }
        out->push_back(in[i]);
    }
    return under;
}

}  // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !text || count < 0) return FALSE;
    return extTextOut(dc, x, y, 0, nullptr, text, count, nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const INT* dx) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    return extTextOut(dc, x, y, options, rect, text ? text : "", text ? static_cast<int>(count) : 0,
                      dx)
               ? TRUE
               : FALSE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out || count < 0 || (!text && count)) return FALSE;
    FontFace* f = fontOfDc(dc);
    if (!f) return FALSE;
    out->cx = textWidth(f, text, count, dc->st.extra);
    out->cy = f->height;
    return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE out) {
    return GetTextExtentPoint32(hdc, text, count, out);
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !tm) return FALSE;
    FontFace* f = fontOfDc(dc);
    if (!f) return FALSE;
    *tm = {};
    tm->tmHeight = f->height;
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmInternalLeading = f->internalLeading;
    tm->tmExternalLeading = f->externalLeading;
    tm->tmAveCharWidth = f->avgWidth;
    tm->tmMaxCharWidth = f->maxWidth;
    tm->tmWeight = f->weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x1E;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f->italic;
    tm->tmUnderlined = f->underline;
    tm->tmStruckOut = f->strikeOut;
    // The low bit set means variable pitch, as the system has it.
    tm->tmPitchAndFamily = static_cast<BYTE>((f->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                             (f->truetype ? TMPF_TRUETYPE : 0) | FF_SWISS);
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

UINT GetOutlineTextMetrics(HDC hdc, UINT size, OUTLINETEXTMETRIC* out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out || size < sizeof(OUTLINETEXTMETRIC)) return 0;
    FontFace* f = fontOfDc(dc);
    if (!f || !FT_IS_SCALABLE(f->face)) return 0;
    OUTLINETEXTMETRIC m = {};
    m.otmSize = sizeof m;
    if (!GetTextMetrics(hdc, &m.otmTextMetrics)) return 0;
    m.otmEMSquare = f->face->units_per_EM;
    *out = m;
    return sizeof m;
}

int GetTextFace(HDC hdc, int size, LPSTR out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !dc->st.font) return 0;
    const char* name = dc->st.font->lf.lfFaceName;
    if (!out) return static_cast<int>(strlen(name)) + 1;
    snprintf(out, static_cast<size_t>(size), "%s", name);
    return static_cast<int>(strlen(out));
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out || last < first || last > 255) return FALSE;
    FontFace* f = fontOfDc(dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c)
        out[c - first] = fontGlyph(f, static_cast<uint8_t>(c)).advance;
    return TRUE;
}
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT out) {
    return GetCharWidth32(hdc, first, last, out);
}

BOOL GetCharABCWidths(HDC hdc, UINT first, UINT last, ABC* out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out || last < first || last > 255) return FALSE;
    FontFace* f = fontOfDc(dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        const GlyphImage& g = fontGlyph(f, static_cast<uint8_t>(c));
        out[c - first] = {g.left, static_cast<UINT>(g.width), g.advance - g.left - g.width};
    }
    return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !text || !rect) return 0;
    FontFace* f = fontOfDc(dc);
    if (!f) return 0;
    std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    int extra = dc->st.extra;
    int lineH = f->height + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
    int maxW = rect->right - rect->left;
    auto width = [&](const std::string& s) {
        return textWidth(f, s.data(), static_cast<int>(s.size()), extra);
    };
    if (format & DT_EXPANDTABS) {
        std::string t;
        for (char c : all) {
            if (c == '\t')
                t.append(8, ' ');
            else
                t.push_back(c);
        }
        all = t;
    }
    // Split into lines, then wrap.
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : all)
            if (c != '\r' && c != '\n') one.push_back(c);
        lines.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\r' || all[i] == '\n') {
                lines.push_back(cur);
                cur.clear();
                if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            } else {
                cur.push_back(all[i]);
            }
        }
        lines.push_back(cur);
        if (format & DT_WORDBREAK) {
            std::vector<std::string> wrapped;
            for (const std::string& l : lines) {
                std::string visible;
                std::string rest = l;
                while (true) {
                    std::string shown;
                    stripPrefix(rest, &shown);
                    if ((format & DT_NOPREFIX ? width(rest) : width(shown)) <= maxW ||
                        rest.find(' ') == std::string::npos) {
                        wrapped.push_back(rest);
                        break;
                    }
                    // Break at the last blank that still fits.
                    size_t cut = std::string::npos;
                    for (size_t i = 0; i < rest.size(); ++i)
                        if (rest[i] == ' ') {
                            std::string head = rest.substr(0, i), hs;
                            if (!(format & DT_NOPREFIX))
                                stripPrefix(head, &hs);
                            else
                                hs = head;
                            if (width(hs) <= maxW)
                                cut = i;
                            else
                                break;
                        }
                    if (cut == std::string::npos) cut = rest.find(' ');
                    wrapped.push_back(rest.substr(0, cut));
                    size_t next = cut;
                    while (next < rest.size() && rest[next] == ' ') ++next;
                    rest = rest.substr(next);
                    if (rest.empty()) break;
                }
            }
            lines.swap(wrapped);
        }
    }
    int total = lineH * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const std::string& l : lines) {
            std::string s;
            if (format & DT_NOPREFIX)
                s = l;
            else
                stripPrefix(l, &s);
            w = std::max(w, width(s));
        }
        rect->right = rect->left + w;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineH) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineH;
    }
    int ox = dc->origin.x + dc->st.viewportOrg.x - dc->st.windowOrg.x;
    int oy = dc->origin.y + dc->st.viewportOrg.y - dc->st.windowOrg.y;
    RECT clip = dcClip(dc);
    if (!(format & DT_NOCLIP)) {
        RECT r = {rect->left + ox, rect->top + oy, rect->right + ox, rect->bottom + oy};
        IntersectRect(&clip, &clip, &r);
    }
    UINT savedAlign = static_cast<UINT>(dc->st.textAlign);
    dc->st.textAlign = TA_LEFT | TA_TOP;
    for (const std::string& l : lines) {
        std::string s;
        int under = -1;
        if (format & DT_NOPREFIX)
            s = l;
        else
            under = stripPrefix(l, &s);
        if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && width(s) > maxW) {
            while (!s.empty() && width(s + "...") > maxW) s.pop_back();
            s += "...";
            if (under >= static_cast<int>(s.size()) - 3) under = -1;
        }
        int w = width(s);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (maxW - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        RECT saveClip = clip;
        if (dc->st.bkMode == OPAQUE) {
            RECT bg = {x + ox, y + oy, x + ox + w, y + oy + f->height};
            IntersectRect(&bg, &bg, &clip);
            uint32_t bk = dcResolveColor(dc, dc->st.bkColor);
            for (int32_t yy = bg.top; yy < bg.bottom; ++yy)
                for (int32_t xx = bg.left; xx < bg.right; ++xx) surfaceSet(dc->surface, xx, yy, bk);
        }
        drawGlyphs(dc, f, x + ox, y + oy, s.data(), static_cast<int>(s.size()), nullptr, saveClip,
                   under);
        y += lineH;
    }
    dc->st.textAlign = static_cast<int32_t>(savedAlign);
    return total;
}
