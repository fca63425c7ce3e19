// The font and show operators of the graphics unit's first registrar: they
// check their operands in order and hand over to the show engine and the
// font machinery (psfont.cpp).
#include <cmath>
#include <cstring>

#include "core/postscript/ps_graphics.h"

namespace {
// A readable string operand.
const PsObject* showString(int32_t fromTop) {
    const PsObject* s = psTop(fromTop);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoRead) psError(psErrInvalidAccess);
    return s;
}

// Reads x from the slot below y and turns the pair into a device-space distance. The translation
// plays no part: under the matrix 2 0 0 2 100 100, (3, 4) becomes (6, 8).
PsPathElement distance(int32_t fromTop) {
    PsPathElement d{0, psNumArg(fromTop + 1), psNumArg(fromTop)};
    psDTransform(&d, gPsG.gs.ctm);
    return d;
}

// Limited to 0 to 255, so a code can never equal the -1 that the other show operators pass for "no
// character chosen".
int32_t charCode(int32_t fromTop) {
    const PsObject* c = psTop(fromTop);
    if (c->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t v = psIntValue(c);
    if (v < 0 || v > 255) psError(psErrRangeCheck);
    return v;
}

// Pops exactly the number of operands its caller checked with psNeed. The string object is copied
// first, because its slot is free for reuse once the count drops.
void showWith(int32_t operands, PsShowParams* params, int32_t chosen) {
    const PsObject s = *psTop(0);
    gPs.osCount -= operands;
    psShow(&s, 3, params, chosen, nullptr);
}

void opShow() {
    psNeed(1);
    showString(0);
    showWith(1, nullptr, -1);
}

void opAshow() {
    psNeed(3);
    // The pair lies directly under the string: x at 2, y at 1.
    const PsPathElement a = distance(1);
    showString(0);
    PsShowParams p{0, 0, a.x, a.y};
    showWith(3, &p, -1);
}

void opWidthshow() {
    psNeed(4);
    const PsPathElement c = distance(2);
    const int32_t ch = charCode(1);
    showString(0);
    // The first pair applies to the chosen character only, the second to every character;
    // widthshow leaves the second at zero.
    PsShowParams p{c.x, c.y, 0, 0};
    showWith(4, &p, ch);
}

void opAwidthshow() {
    psNeed(6);
    // From the bottom the operands are the pair for the chosen character (5, 4), its code (3), the
    // pair for all characters (2, 1) and the string (0).
    const PsPathElement c = distance(4);
    const int32_t ch = charCode(3);
    const PsPathElement a = distance(1);
    showString(0);
    PsShowParams p{c.x, c.y, a.x, a.y};
    showWith(6, &p, ch);
}

void opKshow() {
    psNeed(2);
    if (!psIsProc(psTop(1))) psError(psErrTypeCheck);
    showString(0);
    // Both objects are copied and popped before showing starts, so the procedure finds the stack
    // as it was below them.
    const PsObject proc = *psTop(1), s = *psTop(0);
    gPs.osCount -= 2;
    psShow(&s, 3, nullptr, -1, &proc);
}

void opStringwidth() {
    psNeed(1);
    // One operand becomes two results, so room for the second is secured before the string is
    // measured.
    psRoom(1);
    showString(0);
    const PsObject s = *psTop(0);
    // Goes in as zero, so no extra spacing is added, and comes back with the total advance in cx
    // and cy, in device space.
    PsShowParams p{};
    psShow(&s, 2, &p, -1, nullptr);
    PsPathElement w{0, p.cx, p.cy};
    // Going back to user space needs the inverse matrix, so a singular one is caught before
    // psIDTransform uses it.
    psCheckInvertible(gPsG.gs.ctm);
    psIDTransform(&w, gPsG.gs.ctm);
    *psTop(0) = psMakeReal(w.x);
    psPush(psMakeReal(w.y));
}

void opCharpath() {
    psNeed(2);
    showString(1);
    const PsObject* b = psTop(0);
    if (b->type != psTypeBoolean) psError(psErrTypeCheck);
    // The flag selects the show mode, 1 for true and 0 for false; painting uses 3 and stringwidth
    // 2.
    const int32_t mode = b->val ? 1 : 0;
    const PsObject s = *psTop(1);
    gPs.osCount -= 2;
    psShow(&s, mode, nullptr, -1, nullptr);
}

void opCachestatus() {
    psRoom(7);
    int32_t v[7];
    psCacheStatus(v);
    for (int32_t x : v) psPush(psMakeInt(x));
}

void opCurrentfont() {
    psRoom(1);
    psPush(gPsG.gs.font);
}

void opDefinefont() {
    psNeed(2);
    if (psTop(0)->type != psTypeDict) psError(psErrTypeCheck);
    const PsObject font = *psTop(0);
    psDefineFont(psTop(1), &font);
    *psTop(1) = font;
    --gPs.osCount;
}

void opFindfont() {
    psNeed(1);
    PsObject font;
    psFindFontEntry(psTop(0), &font);
    *psTop(0) = font;
}

// Expects a dictionary in slot 1, checked by the caller, and one operand above it. psMakeFont
// works on a local copy of the font object, which then replaces the original operand.
void makeFontWith(const float m[6]) {
    PsObject font = *psTop(1);
    psMakeFont(&font, m);
    *psTop(1) = font;
    --gPs.osCount;
}

void opMakefont() {
    psNeed(2);
    if (psTop(1)->type != psTypeDict) psError(psErrTypeCheck);
    const PsObject* m = psTop(0);
    if (m->type != psTypeArray) psError(psErrTypeCheck);
    if (m->len != 6) psError(psErrRangeCheck);
    if (m->attr & psAttrNoRead) psError(psErrInvalidAccess);
    float mat[6];
    psMatrixFromArray(m, mat);
    makeFontWith(mat);
}

void opScalefont() {
    psNeed(2);
    if (psTop(1)->type != psTypeDict) psError(psErrTypeCheck);
    const float s = psNumArg(0);
    // Equal scaling without shift: 12 gives the matrix 12 0 0 12 0 0.
    const float m[6] = {s, 0, 0, s, 0, 0};
    makeFontWith(m);
}

void opSetfont() {
    psNeed(1);
    if (psTop(0)->type != psTypeDict) psError(psErrTypeCheck);
    psSetFont(psTop(0));
    --gPs.osCount;
}

void opSetcharwidth() {
    psNeed(2);
    const PsPathElement w = distance(0);
    psSetCharWidth(&w);
    gPs.osCount -= 2;
}

void opSetcachedevice() {
    psNeed(6);
    // All six operands are checked as numbers, deepest first, before anything is computed or any
    // width is set.
    for (int32_t i = 5; i >= 0; --i) (void)psNumArg(i);
    const PsPathElement w = distance(4);
    const PsPathElement a = distance(2), b = distance(0);
    // These are the other two corners of the box. With a turned matrix the lower-left and
    // upper-right corners are not enough: for the box 0 0 10 10 at 45 degrees both land on x = 0,
    // while these two reach x = -7.07 and 7.07.
    PsPathElement c{0, psNumArg(3), psNumArg(0)}, d{0, psNumArg(1), psNumArg(2)};
    psDTransform(&c, gPsG.gs.ctm);
    psDTransform(&d, gPsG.gs.ctm);
    psSetCharWidth(&w);
    const int32_t mode = psShowMode();
    // In the charpath modes 0 and 1 only the width is recorded and the box is not passed on.
    if (mode == 2 || mode == 3) {
        PsPathElement ll{0, std::fmin(std::fmin(a.x, b.x), std::fmin(c.x, d.x)),
                         std::fmin(std::fmin(a.y, b.y), std::fmin(c.y, d.y))};
        PsPathElement ur{0, std::fmax(std::fmax(a.x, b.x), std::fmax(c.x, d.x)),
                         std::fmax(std::fmax(a.y, b.y), std::fmax(c.y, d.y))};
        psSetCacheDevice(&ll, &ur, 3);
    }
    gPs.osCount -= 6;
}

void opSetcachelimit() {
    psNeed(1);
    const PsObject* n = psTop(0);
    // Held in 64 bits so that large reals can be clamped before narrowing. Bounding to 4e18 first
    // matters because converting an out-of-range double to an integer is undefined. A NaN comes
    // out of fmin as 4e18 and so ends at the cache size.
    int64_t v;
    if (n->type == psTypeInteger)
        v = psIntValue(n);
    else if (n->type == psTypeReal)
        v = static_cast<int64_t>(
            std::trunc(std::fmax(-4e18, std::fmin(4e18, static_cast<double>(psRealValue(*n))))));
    else
        psError(psErrTypeCheck);
    if (v > gPsFont.cacheSize) v = gPsFont.cacheSize;
    // Together with the upper bound this keeps the cast below from changing the value.
    if (v < INT32_MIN) v = INT32_MIN;
    gPsFont.cacheLimit = static_cast<int32_t>(v);
    --gPs.osCount;
}
}  // namespace

// Gives the registrar access to the operators, which are local to this unit. The search is linear
// and does not depend on the table's order; an unknown name yields nullptr.
PsOpFn psFontOperator(const char* name) {
    struct Entry {
        const char* name;
        PsOpFn fn;
    };
    static const Entry kOps[] = {{"ashow", opAshow},
                                 {"awidthshow", opAwidthshow},
                                 {"cachestatus", opCachestatus},
                                 {"charpath", opCharpath},
                                 {"currentfont", opCurrentfont},
                                 {"definefont", opDefinefont},
                                 {"findfont", opFindfont},
                                 {"kshow", opKshow},
                                 {"makefont", opMakefont},
                                 {"scalefont", opScalefont},
                                 {"setcachedevice", opSetcachedevice},
                                 {"setcachelimit", opSetcachelimit},
                                 {"setcharwidth", opSetcharwidth},
                                 {"setfont", opSetfont},
                                 {"show", opShow},
                                 {"stringwidth", opStringwidth},
                                 {"widthshow", opWidthshow}};
    for (const Entry& e : kOps)
        if (std::strcmp(e.name, name) == 0) return e.fn;
    return nullptr;
}
