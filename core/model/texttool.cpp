// The text tool and the glyph outlines it builds from.
#include "core/model/texttool.h"

#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/model/erase.h"
#include "core/model/glue.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kToolText = 113;
constexpr int16_t kStateDrawTool = 121;
constexpr uint16_t kVerticalText = 2;
constexpr uint16_t kHorizontalText = 4;
constexpr int32_t kCursorText = 6;
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kRedrawOverlay = 9;
constexpr int32_t kColourCursor = 2;
constexpr int32_t kKeyBackspace = 8;
// The first character of a text goes in with kAddSelect; later ones use kAddOnly and are then
// glued to it.
constexpr uint16_t kAddSelect = 3;
constexpr uint16_t kAddOnly = 0;

struct TextToolData {
    LOGFONT font;  // first: the font dialog edits it in place
    // Height used to make the font for reading outlines. It becomes minus the em square once
    // fontAtEm has measured it, so glyph coordinates come in design units; the visible size stays
    // in font.lfHeight.
    int32_t emHeight;
    float a[3];  // advance direction
    float b[3];  // depth direction on the ground
    float p[3];  // cursor point
    // Characters in the text being typed. At 0 the next character starts a new object instead of
    // joining the current one.
    int16_t count;
    int16_t logPixelsY;
    // Set while a glyph is being added, so that a kToolNoCurrent message arriving in that time
    // does not reset count and split the text.
    int16_t adding;
    // Zero until a and b have been taken from the eye; the first key press takes them if no click
    // has done so.
    int16_t frameSet;
    int32_t mouseX, mouseY;
};

TextToolData* textData(ModelingTool* t) {
    return static_cast<TextToolData*>(mtoolData(t));
}

float* eyeAxes() {
    View* v = viewMain();
    return v && v->eye ? static_cast<float*>(nodeGetAspect(v->eye, kAspectAxes)) : nullptr;
}

// B from the second axis of the main view's eye, flat and of unit length;
// A at a right angle to it on the ground.
void frameFromEye(TextToolData* d) {
    const float* axes = eyeAxes();
    if (!axes) return;
    float bx = axes[6], by = axes[7];
    const float len = std::sqrt(bx * bx + by * by);
    if (len > 0) bx /= len, by /= len;
    d->b[0] = bx, d->b[1] = by, d->b[2] = 0;
    d->a[0] = by, d->a[1] = -bx, d->a[2] = 0;
    d->frameSet = 1;
}

// World length of one em: lfHeight is turned from pixels into points and divided by 16. At 96
// pixels per inch a height of -16 is 12 points, giving 0.75.
float emLength(const TextToolData* d) {
    return std::fabs(72.0f / (static_cast<float>(d->logPixelsY) * 16) * static_cast<float>(d->font.lfHeight));
}

// Draws the cursor as one line of em length from the cursor point: straight up for vertical text,
// along b for horizontal text, where the end is put back to z = 0 to stay on the ground.
int32_t texttoolDrawCursor(View* v, void* arg, IRect*, uint16_t) {
    const auto* d = static_cast<const TextToolData*>(arg);
    DrawContext ctx;
    drawCtxInit(&ctx, v->eye, v->driver);
    drvSetColour(&ctx, kColourCursor);
    const float len = emLength(d);
    float end[3];
    const bool vertical = svGet(kStateDrawTool) & kVerticalText;
    for (int k = 0; k < 3; ++k) end[k] = d->p[k] + (vertical ? (k == 2 ? len : 0) : d->b[k] * len);
    if (!vertical) end[2] = 0;
    drvDrawLine(v->driver, d->p, end);
    return 0;
}

void texttoolRedrawCursor(TextToolData* d) {
    viewsFlushDirtyArea();
    ViewRedrawRequest r = {};
    r.draw = texttoolDrawCursor;
    r.drawArg = d;
    (void)viewsRedrawAll(kRedrawOverlay, &r);
}

// Casts the stored mouse position through the main view onto the ground plane. When the ray misses
// the ground, the cursor point and the frame keep their last values.
void texttoolPlaceCursor(TextToolData* d) {
    View* v = viewMain();
    if (!v || !v->eye || !v->driver) return;
    const int32_t xy[2] = {d->mouseX, d->mouseY};
    float ray[6], hit[3];
    eyeScreenToEye(v->eye, v->driver, xy, ray);
    if (mxLineHitZ0(ray, hit) == 0) return;
    std::memcpy(d->p, hit, sizeof hit);
    frameFromEye(d);
    texttoolRedrawCursor(d);
}

// The drag reports movements, not positions, so they are added to the stored mouse position before
// the cursor is placed again.
int32_t texttoolDragStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* d = static_cast<TextToolData*>(context);
    d->mouseX += dx;
    d->mouseY += dy;
    texttoolPlaceCursor(d);
    return 0;
}

// The font of the tool at the cached em height; the outline metrics give
// the em square, and the font is made again at minus the em square when
// the cache was wrong.
HFONT fontAtEm(HDC dc, TextToolData* d, int32_t* em) {
    LOGFONT lf = d->font;
    lf.lfHeight = d->emHeight;
    HFONT f = CreateFontIndirect(&lf);
    if (!f) return nullptr;
    HGDIOBJ old = SelectObject(dc, f);
    OUTLINETEXTMETRIC otm = {};
    otm.otmSize = sizeof otm;
    *em = GetOutlineTextMetrics(dc, sizeof otm, &otm) ? static_cast<int32_t>(otm.otmEMSquare) : 0;
    // GDI does not allow a font to be deleted while it is selected into a device context, so the
    // old one goes back first.
    SelectObject(dc, old);
    // The starting cache of 30 fails this test for a font with an em square of 2048, so the font
    // is made again at -2048. Later characters in the same font pass at once. The caller deletes
    // the returned font, which can be null if the second creation fails.
    if (*em > 0 && d->emHeight != -*em) {
        DeleteObject(f);
        d->emHeight = -*em;
        lf.lfHeight = d->emHeight;
        f = CreateFontIndirect(&lf);
    }
    return f;
}

// Builds one glyph, moves it to the cursor, adds it to the scene and advances the cursor. A font
// without outline metrics leaves em at 0, and the character is then dropped with the cursor
// unmoved.
void texttoolAddChar(TextToolData* d, uint8_t ch) {
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    int32_t em = 0;
    HFONT font = fontAtEm(dc, d, &em);
    if (!font || em <= 0) {
        if (font) DeleteObject(font);
        ReleaseDC(nullptr, dc);
        return;
    }
    HGDIOBJ old = SelectObject(dc, font);
    // World units per design unit. For a height of -16 at 96 pixels per inch and an em of 2048,
    // this is 0.75 / 2048, about 0.00037.
    const float scale = std::fabs(static_cast<float>(d->font.lfHeight) * 72.0f /
                                  (static_cast<float>(d->logPixelsY) * static_cast<float>(-em) * 16));
    Polyhedron* glyph = nullptr;
    float ax = 0, ay = 0;
    if (drawtoolGlyphOutline(&glyph, dc, ch, scale, &ax, &ay) >= 0) {
        const bool vertical = svGet(kStateDrawTool) & kVerticalText;
        float second[3], third[3];
        // The glyph's x runs along a, its y along second and its z along third. Vertical text uses
        // -b as third because a cross up equals -b, which keeps the frame right-handed and the
        // glyph unmirrored.
        for (int k = 0; k < 3; ++k) {
            second[k] = vertical ? (k == 2 ? 1.0f : 0.0f) : d->b[k];
            third[k] = vertical ? -d->b[k] : (k == 2 ? 1.0f : 0.0f);
        }
        Mx34 frame;
        for (int r = 0; r < 3; ++r) {
            frame.m[4 * r] = d->a[r];
            frame.m[4 * r + 1] = second[r];
            frame.m[4 * r + 2] = third[r];
            frame.m[4 * r + 3] = d->p[r];
        }
        // The frame above already holds the old pen position, so the cursor may move on now. This
        // happens before the test for a glyph because a space has no outline but still has an
        // advance.
        for (int k = 0; k < 3; ++k) d->p[k] += d->a[k] * ax + d->b[k] * ay;
        if (glyph) {
            TransformRecord record;
            xformInit(&record);
            xformSetMatrix(&record, &frame);
            (void)nodeApplyXform(glyph, &record);
            d->adding = 1;
            // The first glyph becomes the current object, which later glyphs are glued to. A glyph
            // that the scene refuses is deleted here and not counted, though the cursor has
            // already moved past it.
            if (d->count == 0) {
                if (sceneAddObject(glyph, kAddSelect) < 0) (void)nodeDeleteTree(glyph), glyph = nullptr;
            } else if (sceneAddObject(glyph, kAddOnly) >= 0) {
                selGlueAsSibling(glyph);
            } else {
                (void)nodeDeleteTree(glyph);
                glyph = nullptr;
            }
            d->adding = 0;
            if (glyph) d->count += 1;
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

// Moves the cursor to the origin of the node's axes, their first three floats; a node without axes
// leaves it where it is.
void cursorToAxesOf(TextToolData* d, void* node) {
    if (const auto* axes = static_cast<const float*>(nodeGetAspect(node, kAspectAxes)))
        std::memcpy(d->p, axes, 3 * sizeof(float));
}

// Takes back one character of the current text. The count and the class of the current object must
// both fit a text, so that backspace leaves other objects alone.
void texttoolDeleteChar(TextToolData* d) {
    void* cur = selGetCurrobj();
    if (!cur) return;
    const uint16_t cls = nodeGetClassId(cur);
    if (d->count == 1) {
        if (cls == kClassGroup) {
            // With one character left, a group may hold at most one polyhedron; more means that it
            // contains something besides this text, and nothing is erased.
            int32_t polyhedra = 0;
            for (void* c = nodeFirstSubobject(cur); c; c = nodeNextSubobject(c))
                polyhedra += nodeGetClassId(c) == kClassPolyhedron;
            if (polyhedra > 1) return;
        } else if (cls != kClassPolyhedron) {
            return;
        }
        cursorToAxesOf(d, cur);
        (void)selEraseCurrobj(1, 0);
        d->count = 0;
        return;
    }
    if (d->count < 2 || cls != kClassGroup) return;
    void* last = nullptr;
    // The last polyhedron among the children is taken as the newest character; children of other
    // classes are passed over.
    for (void* c = nodeFirstSubobject(cur); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassPolyhedron) last = c;
    if (!last) return;
    cursorToAxesOf(d, last);
    (void)nodeAttachChild(nullptr, last);
    (void)nodeDeleteTree(last);
    viewsRedrawCurrent();
    d->count -= 1;
}

}  // namespace

int32_t texttoolSelect(int32_t) {
    static const ModelingToolDesc kTool = {kToolText, texttoolMouse, texttoolEvent,
                                           sizeof(TextToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

// A click starts a new text, so the count is cleared before the cursor is placed. The drag that
// follows moves the same cursor.
int32_t texttoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    TextToolData* d = textData(tool);
    d->count = 0;
    d->mouseX = x;
    d->mouseY = y;
    texttoolPlaceCursor(d);
    (void)mouseTrackDrag(x, y, flags, texttoolDragStep, d, 0);
    return 1;
}

int32_t texttoolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t argument) {
    TextToolData* d = textData(tool);
    switch (message) {
        case kToolActivate:
            cursorSetNamed(kCursorText);
            // A vertical setting made before activation is kept; otherwise the state becomes
            // horizontal. Deactivation clears it.
            if (!(svGet(kStateDrawTool) & kVerticalText)) (void)svSet(kStateDrawTool, kHorizontalText);
            d->count = 0;
            viewsRedrawCurrent();
            texttoolRedrawCursor(d);
            return 1;
        case kToolDeactivate:
            cursorSetNamed(kCursorArrow);
            (void)svSet(kStateDrawTool, 0);
            viewsFlushDirtyArea();
            return 1;
        case kToolNoCurrent:
            if (!d->adding) d->count = 0;
            return 1;
        case kToolKey:
            // Typing may start without a click, in which case the frame still has to be taken from
            // the eye. An existing frame is kept, so characters stay in line with the text.
            if (!d->frameSet)
                frameFromEye(d);
            else
                viewsFlushDirtyArea();
            if (argument == kKeyBackspace)
                texttoolDeleteChar(d);
            else
                texttoolAddChar(d, static_cast<uint8_t>(argument));
            texttoolRedrawCursor(d);
            return 0;
        case kToolInstalled: {
            std::memset(d, 0, sizeof *d);
            HDC dc = GetDC(nullptr);
            d->logPixelsY = static_cast<int16_t>(dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96);
            if (dc) ReleaseDC(nullptr, dc);
            std::strcpy(d->font.lfFaceName, "Arial");
            // A sixth of an inch is 12 points: at 96 pixels per inch this gives -16, the negative
            // sign asking for character height rather than cell height.
            d->font.lfHeight = -d->logPixelsY / 6;
            // Only a starting value; fontAtEm replaces it when the first character is typed.
            d->emHeight = 30;
            d->a[0] = 1;
            return 1;
        }
        default:
            return 1;
    }
}
