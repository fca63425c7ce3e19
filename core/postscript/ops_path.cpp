// The graphics unit's first registrar: path construction and queries,
// clipping, painting, images, pages and the page bands, with the font and
// show operators of ops_font.cpp in their places. User coordinates go into
// device space through the CTM; results come back through its inverse (a
// CTM that cannot be inverted gives undefinedresult). Inside a glyph
// description stroke and fill follow the show mode: charpath keeps the
// path, stringwidth without a cache device drops it, show paints.
#include <cmath>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"

namespace {
// Converts operands between user space and the device space in which path points are kept, and
// builds the current path as elements of gPsG.path between gs.pathStart and gs.pathEnd. The
// construction operators read and check their operands before popping them, so an error raised on
// the way leaves the operands in place. Curves occupy three consecutive elements, a layout the
// path walkers rely on. Stroke and fill share one body, and fill differs through the paint state
// it sets around that body. At start-up psRegisterPathOps walks the name table and registers its
// entries in sequence.
constexpr double kPi = 3.14159265358979323846;

// Must run before anything that dereferences psPathLast, since an empty path has no last element;
// the error does not return to the caller.
void needPoint() {
    if (psPathEmpty()) psError(psErrNoCurrentPoint);
}

// fromTop is the depth of y, with x one slot deeper: userPoint(4) in curveto reads x at depth 5
// and y at depth 4. The kind is left 0 because callers use only the coordinates.
PsPathElement userPoint(int32_t fromTop) {
    PsPathElement p{0, psNumArg(fromTop + 1), psNumArg(fromTop)};
    return p;
}

PsPathElement toDevice(PsPathElement p) {
    psTransform(&p, gPsG.gs.ctm);
    return p;
}

PsPathElement toUser(PsPathElement p) {
    // The check comes before the inverse is applied, so a singular CTM raises an error instead of
    // yielding meaningless coordinates.
    psCheckInvertible(gPsG.gs.ctm);
    psITransform(&p, gPsG.gs.ctm);
    return p;
}

// The offset is transformed as a distance and added to the last path element, which is already in
// device space. The result is therefore a device point and must not go through toDevice again. The
// path must not be empty.
PsPathElement plusDistance(int32_t fromTop) {
    PsPathElement d = userPoint(fromTop);
    psDTransform(&d, gPsG.gs.ctm);
    const PsPathElement* c = psPathLast();
    return PsPathElement{0, c->x + d.x, c->y + d.y};
}

void moveTo(const PsPathElement& p) {
    psEndSubpath(psElOpenEnd);
    // When the last element is still a move, the new one overwrites it, so a run of movetos does
    // not pile up elements.
    if (!psPathEmpty() && psPathLast()->kind == psElMove) {
        *psPathLast() = PsPathElement{psElMove, p.x, p.y};
        return;
    }
    psPathAppend(psElMove, p.x, p.y);
}

void opMoveto() {
    psNeed(2);
    const PsPathElement p = toDevice(userPoint(0));
    moveTo(p);
    gPs.osCount -= 2;
}

void opRmoveto() {
    psNeed(2);
    (void)userPoint(0);
    // The discarded operand read comes first so that a bad operand is reported ahead of a missing
    // current point.
    needPoint();
    // The argument is evaluated before moveTo ends the subpath, so the offset is taken from the
    // point that was current on entry.
    moveTo(plusDistance(0));
    gPs.osCount -= 2;
}

void opLineto() {
    psNeed(2);
    const PsPathElement p = toDevice(userPoint(0));
    needPoint();
    psPathAppend(psElLine, p.x, p.y);
    gPs.osCount -= 2;
}

void opRlineto() {
    psNeed(2);
    (void)userPoint(0);
    needPoint();
    const PsPathElement p = plusDistance(0);
    psPathAppend(psElLine, p.x, p.y);
    gPs.osCount -= 2;
}

void curve(bool relative) {
    psNeed(6);
    needPoint();
    // All three points are worked out before the first append. Appending as they were read would
    // move psPathLast, and in the relative form the second and third offsets would then count from
    // the previous control point instead of the common current point.
    PsPathElement p[3];
    for (int32_t i = 0; i < 3; ++i)
        p[i] = relative ? plusDistance(4 - 2 * i) : toDevice(userPoint(4 - 2 * i));
    // The argument is the end index wanted, not a number of extra elements. Asking for all three
    // at once settles the room before the first of them is stored.
    psPathReserve(gPsG.gs.pathEnd + 3);
    for (const PsPathElement& q : p) psPathAppend(psElCurve, q.x, q.y);
    gPs.osCount -= 6;
}

void opCurveto() {
    curve(false);
}
void opRcurveto() {
    curve(true);
}

void opClosepath() {
    psEndSubpath(psElClose);
}

void opNewpath() {
    // Only the end index moves; elements below pathStart are not part of this path and stay
    // untouched.
    gPsG.gs.pathEnd = gPsG.gs.pathStart;
}

void arcOp(int32_t direction) {
    psNeed(5);
    float v[5];
    // Fills v from the deepest operand up: centre x, centre y, radius, first angle, second angle.
    for (int32_t i = 0; i < 5; ++i) v[i] = psNumArg(4 - i);
    // A zero radius passes here, whereas arcto refuses it.
    if (v[2] < 0) psError(psErrRangeCheck);
    const float rad[3] = {v[2], static_cast<float>(v[3] * kPi / 180),
                          static_cast<float>(v[4] * kPi / 180)};
    const PsPathElement centre{0, v[0], v[1]};
    PsPathElement s{}, e{};
    // psArc also hands back two points through s and e; only arcto has a use for them.
    psArc(direction, rad, &centre, &s, &e);
    gPs.osCount -= 5;
}

void opArc() {
    arcOp(1);
}
void opArcn() {
    arcOp(-1);
}

void opArcto() {
    psNeed(5);
    needPoint();
    float v[5];
    for (int32_t i = 0; i < 5; ++i) v[i] = psNumArg(4 - i);
    const double r = v[4];
    if (!(r > 0)) psError(psErrRangeCheck);
    // The geometry is done in user space, so the current point is brought back through the inverse
    // CTM first.
    const PsPathElement c = toUser(*psPathLast());
    const double x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
    // a1 and a2 are the directions from the corner to the current point and to the second point.
    // beta bisects them, h is half the angle between them, and the centre lies r / sin(h) from the
    // corner along beta.
    double a1 = std::atan2(c.y - y1, c.x - x1);
    double a2 = std::atan2(y2 - y1, x2 - x1);
    const double beta = (a1 + a2) / 2;
    double h = (a2 - a1) / 2;
    double d = r / std::sin(h);
    PsPathElement t1{}, t2{};
    // This catches a zero half angle and also one so small that the distance overflows.
    if (std::sin(h) == 0 || !std::isfinite(d)) {
        // Collinear points: the corner itself is both tangent point.
        const PsPathElement corner = toDevice(PsPathElement{0, v[0], v[1]});
        psPathAppend(psElLine, corner.x, corner.y);
        t1 = t2 = PsPathElement{0, v[0], v[1]};
    } else {
        // Adding pi to a negative h flips the sign of its sine, which the else branch below makes
        // up for by negating d. From (0,0) with corner (10,0), second point (10,10) and r 5: h is
        // -45 degrees and d -7.07; h becomes 135, d 7.07, the centre (5,5), and the arc runs from
        // 270 to 0 degrees.
        if (h < 0) h += kPi;
        if (h < kPi / 2) {
            a1 -= kPi / 2;
            a2 += kPi / 2;
        } else {
            d = -d;
            a1 += kPi / 2;
            a2 -= kPi / 2;
        }
        const PsPathElement centre{0, static_cast<float>(x1 + d * std::cos(beta)),
                                   static_cast<float>(y1 + d * std::sin(beta))};
        const float rad[3] = {v[4], static_cast<float>(a1), static_cast<float>(a2)};
        psArc(0, rad, &centre, &t1, &t2);
    }
    // Five operands become four results, so dropping one slot leaves exactly the places for the
    // two tangent points and no room check is needed.
    gPs.osCount -= 1;
    *psTop(3) = psMakeReal(t1.x);
    *psTop(2) = psMakeReal(t1.y);
    *psTop(1) = psMakeReal(t2.x);
    *psTop(0) = psMakeReal(t2.y);
}

void opCurrentpoint() {
    psRoom(2);
    needPoint();
    // The conversion can raise, so it is finished before the first push.
    const PsPathElement p = toUser(*psPathLast());
    gPs.os[gPs.osCount++] = psMakeReal(p.x);
    gPs.os[gPs.osCount++] = psMakeReal(p.y);
}

void opPathbbox() {
    psRoom(4);
    needPoint();
    const PsGState& g = gPsG.gs;
    int32_t end = g.pathEnd;
    // A trailing move does not widen the box unless it is the only element: move, line, move
    // measures the first two, while a lone move gives its own point.
    if (end - g.pathStart >= 2 && gPsG.path[end - 1].kind == psElMove) --end;
    float lx = gPsG.path[g.pathStart].x, hx = lx, ly = gPsG.path[g.pathStart].y, hy = ly;
    for (int32_t i = g.pathStart; i < end; ++i) {
        const PsPathElement& e = gPsG.path[i];
        lx = std::min(lx, e.x), hx = std::max(hx, e.x);
        ly = std::min(ly, e.y), hy = std::max(hy, e.y);
    }
    // All four corners go back to user space because a rotated or flipped CTM can make any of them
    // an extreme; with y flipped, the device minimum becomes the user maximum. Curve control
    // points count like other points, so the box can be larger than the curve itself.
    const PsPathElement corners[4] = {{0, lx, ly}, {0, hx, ly}, {0, hx, hy}, {0, lx, hy}};
    PsPathElement u = toUser(corners[0]);
    float b[4] = {u.x, u.y, u.x, u.y};
    for (const PsPathElement& c : corners) {
        u = toUser(c);
        b[0] = std::min(b[0], u.x), b[1] = std::min(b[1], u.y);
        b[2] = std::max(b[2], u.x), b[3] = std::max(b[3], u.y);
    }
    for (const float v : b) gPs.os[gPs.osCount++] = psMakeReal(v);
}

// pathforall's record on the execution stack: move, line, curve, close,
// the index, and the continuation entry.
void opPathforall() {
    // Works in two roles. The program's call checks the four procedures and installs a record on
    // the execution stack; each later entry through the continuation object handles one path
    // element, pushing its coordinates and scheduling the matching procedure above the record.
    PsObject* cur = gPs.current;
    if (cur->attr & psAttrCont) {
        PsObject* rec = &gPs.es[gPs.esCount - 6];
        PsObject& index = rec[4];
        const PsGState& g = gPsG.gs;
        // The index is kept as an offset from pathStart and resolved against the path as it stands
        // on each entry.
        int32_t i = g.pathStart + psIntValue(&index);
        while (i < g.pathEnd && gPsG.path[i].kind == psElOpenEnd) ++i;
        if (i >= g.pathEnd) {
            gPs.esCount -= 6;
            return;
        }
        const PsPathElement e = gPsG.path[i];
        int32_t proc = 0, consumed = 1, numbers = 2;
        PsPathElement pts[3] = {e, e, e};
        if (e.kind == psElLine) {
            proc = 1;
        } else if (e.kind == psElCurve) {
            proc = 2;
            consumed = 3;
            numbers = 6;
            // A curve is delivered as one call with six numbers, so its three elements are
            // gathered here; the bound keeps the read inside the path.
            for (int32_t k = 0; k < 3; ++k) pts[k] = gPsG.path[i + k < g.pathEnd ? i + k : i];
        } else if (e.kind == psElClose) {
            proc = 3;
            numbers = 0;
        }
        psRoom(numbers);
        PsPathElement user[3];
        // All points are converted before any is pushed, so a CTM that cannot be inverted leaves
        // no partial set of numbers on the stack.
        for (int32_t k = 0; k < numbers / 2; ++k) user[k] = toUser(pts[k]);
        for (int32_t k = 0; k < numbers / 2; ++k) {
            gPs.os[gPs.osCount++] = psMakeReal(user[k].x);
            gPs.os[gPs.osCount++] = psMakeReal(user[k].y);
        }
        // The index is advanced before the procedure is scheduled, because the procedure runs only
        // after this function returns. A curve at offset 4 stores 7.
        index = psMakeInt(i + consumed - g.pathStart);
        psEsPush(rec[proc]);
        return;
    }
    psNeed(4);
    for (int32_t i = 0; i < 4; ++i)
        if (!psIsProc(psTop(i))) psError(psErrTypeCheck);
    // Seven slots: six for the record and one for the element procedure that is pushed above it.
    if (gPs.esCount + 7 > kPsExecStackMax) psError(psErrExecStackOverflow);
    // Copying from the deepest operand up puts the move procedure at rec[0] and the close
    // procedure at rec[3], matching the values given to proc above.
    for (int32_t i = 0; i < 4; ++i) gPs.es[gPs.esCount++] = *psTop(3 - i);
    gPs.es[gPs.esCount++] = psMakeInt(0);
    // The continuation entry is a copy of this operator's own object with the continuation and
    // loop bits set; its len carries the size of the record.
    PsObject c = *cur;
    c.attr = static_cast<uint8_t>((c.attr & 0x70) | psAttrCont | psAttrLoop);
    c.len = 6;
    gPs.es[gPs.esCount++] = c;
    gPs.osCount -= 4;
}

void opReversepath() {
    const PsGState& g = gPsG.gs;
    PsPathElement* el = gPsG.path;
    int32_t s = g.pathStart;
    while (s < g.pathEnd) {
        int32_t e = s;
        while (e < g.pathEnd && el[e].kind != psElOpenEnd && el[e].kind != psElClose) ++e;
        // A kind describes the segment that arrives at its point, so kinds shift down one place
        // before the order is reversed. Move A, line B, curve C D E becomes move E, curve D C B,
        // line A.
        for (int32_t i = s; i < e; ++i) el[i].kind = i + 1 < e ? el[i + 1].kind : psElMove;
        psReverseElements(s, e);
        if (e < g.pathEnd) {
            // The terminator keeps its place at the end of the subpath and takes the coordinates
            // of the new starting point; an empty run has no such point.
            if (e > s) {
                el[e].x = el[s].x;
                el[e].y = el[s].y;
            }
            ++e;
        }
        s = e;
    }
}

void opFlattenpath() {
    psFlattenPath();
}

void clipOp(int32_t rule) {
    // The order matters: the open subpath is ended, curves are flattened, and only then is the
    // clip built from the path.
    psEndSubpath(psElOpenEnd);
    psFlattenPath();
    psClip(rule);
}

void opClip() {
    clipOp(-1);
}
void opEoclip() {
    clipOp(1);
}

void opClippath() {
    psClipPathToPath();
}

void opInitclip() {
    psPathShift(0);
    gPsG.gs.clipFlag = 0;
}

// Shared by stroke and fill. Modes 0 and 1 hand the path, or its stroked outline, to
// psCharPathAppend and return without clearing it here; mode 2 without a cache device discards it;
// everything else paints and then empties the path.
void strokeBody() {
    const int32_t mode = psShowMode();
    if (mode == 0) {
        psCharPathAppend();
        return;
    }
    if (mode == 1) {
        psFlattenPath();
        psStrokeTraverse(0);
        psCharPathAppend();
        return;
    }
    if (mode == 2 && !gPsG.gs.cacheDevice) {
        gPsG.gs.pathEnd = gPsG.gs.pathStart;
        return;
    }
    psFlattenPath();
    psPreparePaint();
    psStrokeTraverse(1);
    gPsG.gs.pathEnd = gPsG.gs.pathStart;
}

void opStroke() {
    strokeBody();
}

// The paint mode returns to 0 however the fill ends.
struct PaintModeGuard {
    ~PaintModeGuard() { gPsImportPaint.paintMode = 0; }
};

void fillOp(int32_t paintMode) {
    // A nonzero answer ends the operator before any paint state is touched.
    if (psImportLineLoop(0) != 0) return;
    PaintModeGuard guard;
    gPsImportPaint.paintMode = paintMode;
    // Remembers where the index list stood, so that the finishing step can tell this fill's
    // indices from earlier ones. It must be set before strokeBody adds to the list.
    gPsImportPaint.fillStart = psImportIndexCount();
    gPsImportPaint.fillLoops = 0;
    strokeBody();
    // Runs while the guard is still in scope, so the paint mode is still set at this point.
    psImportFinishFill();
}

void opFill() {
    fillOp(1);
}

void opEofill() {
    fillOp(2);
}

void opErasepage() {
    psErasePage();
    psImportResetPage();
}

// The value of the copies name, or 1 when it is not defined. Zero is accepted; negative values and
// other types are refused.
int32_t copies() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    PsObject n;
    if (!psLookup(&gPs.copiesName, &n)) return 1;
    if (n.type != psTypeInteger) psError(psErrTypeCheck);
    if (psIntValue(&n) < 0) psError(psErrRangeCheck);
    return psIntValue(&n);
}

void opCopypage() {
    psHostCopyPage(copies());
    psImportBuildObjects(0);
}

void opShowpage() {
    // The count is evaluated before the page is handed over or erased, so a bad value raises an
    // error with the page intact. The copy has to precede the erase.
    psHostCopyPage(copies());
    psErasePage();
    psImportBuildObjects(0);
    psInitGraphics();
}

void opStrokepath() {
    psFlattenPath();
    psStrokeTraverse(0);
}

void opNulldevice() {
    psNullDevice();
}

void opCurrentband() {
    psRoom(3);
    const PsDevice& m = gPsG.master;
    gPs.os[gPs.osCount++] = psMakeInt(m.bandFirst);
    gPs.os[gPs.osCount++] = psMakeInt(m.bandHeight);
    gPs.os[gPs.osCount++] = psMakeInt(m.pageHeight);
}

void opSetband() {
    psNeed(1);
    const PsObject* o = psTop(0);
    if (o->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t row = psIntValue(o);
    // Rows run from 0 to pageHeight - 1; with a height of 792, row 791 passes and 792 does not.
    if (row < 0 || row >= gPsG.master.pageHeight) psError(psErrRangeCheck);
    // The change is made on a copy of the master device and takes effect through psSetDevice.
    PsDevice d = gPsG.master;
    d.bandFirst = static_cast<int16_t>(row);
    psSetDevice(&d);
    --gPs.osCount;
}

// width height bits-or-polarity matrix: the checks image and imagemask
// share, `at` operands above them.
void imageOperands(int32_t at, bool mask, int32_t* w, int32_t* h, int32_t* bits, float m[6]) {
    // `at` is the depth of the matrix, with bits, height and width one, two and three deeper.
    // Image passes 1 for its single procedure; colorimage with three procedures passes 5. Nothing
    // is popped here.
    const PsObject* ow = psTop(at + 3);
    const PsObject* oh = psTop(at + 2);
    const PsObject* ob = psTop(at + 1);
    if (ow->type != psTypeInteger) psError(psErrTypeCheck);
    if (psIntValue(ow) < 1) psError(psErrRangeCheck);
    if (oh->type != psTypeInteger) psError(psErrTypeCheck);
    if (psIntValue(oh) < 1) psError(psErrRangeCheck);
    if (mask) {
        if (ob->type != psTypeBoolean) psError(psErrTypeCheck);
        *bits = static_cast<int32_t>(ob->val);
    } else {
        if (ob->type != psTypeInteger) psError(psErrTypeCheck);
        const int32_t b = psIntValue(ob);
        if (b != 1 && b != 2 && b != 4 && b != 8) psError(psErrRangeCheck);
        *bits = b;
    }
    const PsObject* om = psTop(at);
    if (om->type != psTypeArray) psError(psErrTypeCheck);
    if (om->len != 6) psError(psErrRangeCheck);
    if (om->attr & psAttrNoRead) psError(psErrInvalidAccess);
    psMatrixFromArray(om, m);
    *w = psIntValue(ow);
    *h = psIntValue(oh);
}

// Imagemask does not call this, so it stays usable while a cache device is set.
void notCaching() {
    if (gPsG.gs.cacheDevice) psError(psErrUndefined);
}

void opImage() {
    psNeed(5);
    notCaching();
    int32_t w, h, bits;
    float m[6];
    imageOperands(1, false, &w, &h, &bits, m);
    if (!psIsProc(psTop(0))) psError(psErrTypeCheck);
    // The procedure is copied out because its stack slot is given up before psImage runs.
    const PsObject proc = *psTop(0);
    gPs.osCount -= 5;
    psImage(w, h, bits, m, -1, 1, 0, &proc);
}

void opImagemask() {
    psNeed(5);
    int32_t w, h, polarity;
    float m[6];
    imageOperands(1, true, &w, &h, &polarity, m);
    if (!psIsProc(psTop(0))) psError(psErrTypeCheck);
    const PsObject proc = *psTop(0);
    gPs.osCount -= 5;
    psImage(w, h, 1, m, polarity, 1, 0, &proc);
}

void opColorimage() {
    notCaching();
    psNeed(2);
    const PsObject* multi = psTop(1);
    const PsObject* ncomp = psTop(0);
    if (multi->type != psTypeBoolean || ncomp->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t n = psIntValue(ncomp);
    if (n != 1 && n != 3 && n != 4) psError(psErrRangeCheck);
    const int32_t procs = multi->val ? n : 1;
    // The four image operands, the procedures, and the two values on top: three separate
    // procedures need nine operands in all.
    psNeed(procs + 6);
    PsObject p[4];
    for (int32_t i = 0; i < procs; ++i) {
        // Takes the deepest procedure first, so p follows the order in which they were written:
        // depths 4, 3, 2 for three of them.
        const PsObject* o = psTop(2 + procs - 1 - i);
        if (!psIsProc(o)) psError(psErrTypeCheck);
        p[i] = *o;
    }
    int32_t w, h, bits;
    float m[6];
    imageOperands(2 + procs, false, &w, &h, &bits, m);
    const int32_t multiple = multi->val ? 1 : 0;
    gPs.osCount -= procs + 6;
    psImage(w, h, bits, m, -1, n, multiple, p);
}

struct OpName {
    const char* name;
    PsOpFn fn;
};

// In registration order; null: a font or show operator (ops_font.cpp).
constexpr OpName kPathOps[] = {
    {"arc", opArc},
    {"arcn", opArcn},
    {"arcto", opArcto},
    {"ashow", nullptr},
    {"awidthshow", nullptr},
    {"cachestatus", nullptr},
    {"charpath", nullptr},
    {"clip", opClip},
    {"clippath", opClippath},
    {"closepath", opClosepath},
    {"colorimage", opColorimage},
    {"copypage", opCopypage},
    {"currentband", opCurrentband},
    {"currentfont", nullptr},
    {"currentpoint", opCurrentpoint},
    {"curveto", opCurveto},
    {"definefont", nullptr},
    {"eoclip", opEoclip},
    {"eofill", opEofill},
    {"erasepage", opErasepage},
    {"fill", opFill},
    {"findfont", nullptr},
    {"flattenpath", opFlattenpath},
    {"image", opImage},
    {"imagemask", opImagemask},
    {"initclip", opInitclip},
    {"kshow", nullptr},
    {"lineto", opLineto},
    {"makefont", nullptr},
    {"moveto", opMoveto},
    {"newpath", opNewpath},
    {"nulldevice", opNulldevice},
    {"pathbbox", opPathbbox},
    {"pathforall", opPathforall},
    {"rcurveto", opRcurveto},
    {"reversepath", opReversepath},
    {"rlineto", opRlineto},
    {"rmoveto", opRmoveto},
    {"scalefont", nullptr},
    {"setband", opSetband},
    {"setcachedevice", nullptr},
    {"setcachelimit", nullptr},
    {"setcharwidth", nullptr},
    {"setfont", nullptr},
    {"show", nullptr},
    {"showpage", opShowpage},
    {"stringwidth", nullptr},
    {"stroke", opStroke},
    {"strokepath", opStrokepath},
    {"widthshow", nullptr},
};
// Adding or removing a table entry requires changing this count too.
static_assert(sizeof(kPathOps) / sizeof(kPathOps[0]) == 50);
}  // namespace

// Null entries are resolved by name through psFontOperator, which keeps the font operators at
// their positions in the sequence.
void psRegisterPathOps() {
    for (const OpName& op : kPathOps)
        psRegisterOperator(op.fn ? op.fn : psFontOperator(op.name), op.name);
}
