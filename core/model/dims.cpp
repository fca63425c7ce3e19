// The dimension node and its chunk; see dims.h.
//
// Holds: a position or normal read from a file must be finite (else the
// chunk is refused), and a vertex index outside the parent polyhedron's
// vertex count makes the dimension find its vertex again by position;
// labels are formatted into bounded buffers.
#include "core/model/dims.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/io/stream.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/formats/normalise.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/nodes/pickrect.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/scene/poly/polyh.h"

namespace {
// Measures between two vertices of a polyhedron and keeps each measurement as a child node of it.
// dimsMouse fills a node one end per click: kDimsComplete marks the second end as placed,
// kDimsActive the node that clicks and commands work on. Changes to the parent only set flags in
// dimsNotifyChanged; dimsDraw settles them later, finding vertices again before it recomputes
// positions, and marks the node dead when an end cannot be found. Dead nodes stay in the tree,
// undrawn, until dimsDeleteDead runs at the next command or click.
NodeClassRecord gDimsClass = {};
constexpr uint32_t kDims = chunkTag("Dims");
constexpr uint32_t kNameString = 8268;  // "Dimension"
// Remembers in head.flags that the parent answered kAspectAxes when it was set; dimsAspect tests
// it before asking the parent again.
constexpr uint16_t kParentHasAxes = 0x2;  // node flag
// The bits that go to a file. The refind, recompute, dead and saved-valid bits describe the
// running session and are masked off on writing.
constexpr uint16_t kWrittenFlags = kDimsComplete | kDimsActive;
// Tolerance per axis, in the parent's own coordinates, within which a vertex counts as being at a
// stored position.
constexpr float kSnap = 1e-5f;
constexpr uint16_t kDimensionPanel = 0x8;  // state 9

DimensionNode* dimsOf(void* obj) {
    return static_cast<DimensionNode*>(obj);
}

void* dimsGetParent(void* obj) {
    return dimsOf(obj)->head.parent;
}

// The axes flag is worked out afresh for each new parent, and cleared for a null one, so it cannot
// outlive the parent it was taken from.
void* dimsSetParent(void* obj, void* parent) {
    DimensionNode* d = dimsOf(obj);
    d->head.parent = parent;
    if (parent && nodeGetAspect(parent, kAspectAxes))
        d->head.flags |= kParentHasAxes;
    else
        d->head.flags &= ~uint32_t(kParentHasAxes);
    return obj;
}

// The copy gets no parent here; the caller attaches it. On failure *out stays null. The pending
// flags are copied along with the geometry, so a copy of a node still waiting for a refind or
// recompute settles itself at its own first draw.
int32_t dimsDuplicate(void* obj, void** out) {
    *out = nullptr;
    void* c = nullptr;
    int32_t rc = dimsCreate(&c);
    if (rc < 0) return rc;
    const DimensionNode* s = dimsOf(obj);
    DimensionNode* d = dimsOf(c);
    char name[64];
    // An unnamed source leaves the copy with the default name from dimsCreate.
    if (nodeGetName(obj, name, sizeof name) > 0) (void)nodeSetName(c, name, 0);
    std::memcpy(d->head.axes, s->head.axes, sizeof d->head.axes);
    d->head.xform = s->head.xform;
    d->head.units = s->head.units;
    // Only the axes bit is taken from the source; the other node flags stay as dimsCreate left
    // them.
    d->head.flags = (d->head.flags & ~uint32_t(kParentHasAxes)) | (s->head.flags & kParentHasAxes);
    d->reserved = s->reserved;
    d->flags = s->flags;
    std::memcpy(d->vertex, s->vertex, sizeof d->vertex);
    std::memcpy(d->position, s->position, sizeof d->position);
    std::memcpy(d->saved, s->saved, sizeof d->saved);
    std::memcpy(d->normal, s->normal, sizeof d->normal);
    *out = c;
    return 0;
}

// Does no geometry work, only notes it for dimsDraw, so several changes between two draws cost one
// update. Bit 1 means the vertices may have moved but the indices still hold; bit 2 means the
// indices themselves can no longer be relied on.
void dimsNotifyChanged(void* obj, uint32_t bits) {
    if (bits & 1) dimsOf(obj)->flags |= kDimsRecompute;
    if (bits & 2) dimsOf(obj)->flags |= kDimsRefind;
}

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// One end's three fields.
int32_t ioEnd(DimensionNode* d, int end, ChunkFile* f) {
    // Vertex, position and normal go in this order in both forms, and one code path serves reading
    // and writing, so a change of order or type here changes the file format.
    const bool write = f->mode == kChunkModeWrite;
    float* pos = d->position[end];
    float* nrm = d->normal[end];
    if (f->form == kChunkFormText) {
        // The same format strings serve chunkPrintf and chunkScan, which keeps what is read in
        // step with what is written.
        static const char* const kVect[2] = {"\nvect1 %d", "\nvect2 %d"};
        static const char* const kPos[2] = {"\nv1pos %g,%g,%g", "\nv2pos %g,%g,%g"};
        static const char* const kNorm[2] = {"\nnorm1 %g,%g,%g", "\nnorm2 %g,%g,%g"};
        if (write) {
            int32_t rc = chunkPrintf(f, kVect[end], int(d->vertex[end]));
            if (rc >= 0) rc = chunkPrintf(f, kPos[end], double(pos[0]), double(pos[1]), double(pos[2]));
            if (rc >= 0) rc = chunkPrintf(f, kNorm[end], double(nrm[0]), double(nrm[1]), double(nrm[2]));
            return rc;
        }
        int v = 0;
        int32_t rc = chunkScan(f, 1, kVect[end], &v);
        if (rc >= 0) rc = chunkScan(f, 3, kPos[end], &pos[0], &pos[1], &pos[2]);
        if (rc >= 0) rc = chunkScan(f, 3, kNorm[end], &nrm[0], &nrm[1], &nrm[2]);
        d->vertex[end] = v;
        return rc;
    }
    int32_t rc = write ? strmWrite32(f->stream, &d->vertex[end], 1) : strmRead32(f->stream, &d->vertex[end], 1);
    if (rc >= 0) rc = write ? strmWrite32(f->stream, pos, 3) : strmRead32(f->stream, pos, 3);
    if (rc >= 0) rc = write ? strmWrite32(f->stream, nrm, 3) : strmRead32(f->stream, nrm, 3);
    return rc;
}

// Both ends are stored even when only the first is placed, so the record has a fixed length.
// Reading ends with the checks below; writing returns before them.
int32_t ioBody(DimensionNode* d, ChunkFile* f) {
    const bool write = f->mode == kChunkModeWrite;
    uint16_t flags = write ? uint16_t(d->flags & kWrittenFlags) : 0;
    int32_t rc;
    if (f->form == kChunkFormText) {
        if (write) {
            rc = chunkPrintf(f, "\nflags %hx", flags);
        } else {
            unsigned short v = 0;
            rc = chunkScan(f, 1, "\nflags %hx", &v);
            flags = v;
        }
    } else {
        rc = write ? strmWrite16(f->stream, &flags, 1) : strmRead16(f->stream, &flags, 1);
    }
    if (!write) d->flags = flags;
    for (int end = 0; end < 2 && rc >= 0; ++end) rc = ioEnd(d, end, f);
    if (rc < 0 || write) return rc;
    // Checked for both ends, placed or not, since both were read. Infinities and NaN would
    // otherwise run through every later distance and transform.
    for (int end = 0; end < 2; ++end)
        if (!finite3(d->position[end]) || !finite3(d->normal[end])) return errBadInput;
    // An index the parent does not have: the vertex is found again by its
    // position at the next draw.
    const void* parent = chunkLookupParent(f);
    // With a parent that is not a mesh the count is 0, so any index asks for a refind. With 8
    // vertices, index 7 is kept, while 8 or -1 sets the flag.
    const uint32_t count = polyhIsMesh(parent) ? static_cast<const Polyhedron*>(parent)->vertexCount : 0;
    // An incomplete dimension has no second vertex yet, so its second index is not tested.
    const int ends = (d->flags & kDimsComplete) ? 2 : 1;
    for (int end = 0; end < ends; ++end)
        if (d->vertex[end] < 0 || uint32_t(d->vertex[end]) >= count) d->flags |= kDimsRefind;
    return 0;
}

// Fills the class record on the first call, with a zero classId as the sign that it is still
// empty. Later calls return the same record, so nodes can share the pointer.
NodeClassRecord* dimsClass() {
    if (gDimsClass.base.classId == 0) {
        nodeClassInit(&gDimsClass, kClassDimension);
        gDimsClass.base.aspect = dimsAspect;
        gDimsClass.base.getParent = dimsGetParent;
        gDimsClass.base.setParent = dimsSetParent;
        gDimsClass.base.duplicate = dimsDuplicate;
        gDimsClass.base.serialize = dimsSerialize;
        gDimsClass.applyXform = nodeApplyXformDefault;
        gDimsClass.notifyChanged = dimsNotifyChanged;
        gDimsClass.draw = dimsDraw;
    }
    return &gDimsClass;
}

// How a unit is printed: its code, the number of decimals and the text after the number.
struct UnitLabel {
    int32_t code;
    int precision;
    const char* abbreviation;
};
// Each code appears once. dimsFormatLabel falls back to three decimals and no abbreviation for a
// code not listed here.
constexpr UnitLabel kUnitLabels[] = {{2, 1, "m"},  {0, 2, "mm"}, {1, 3, "cm"}, {3, 5, "km"}, {7, 5, "mi"},
                                     {5, 3, "ft"}, {4, 3, "in"}, {6, 3, "yd"}, {8, 1, "pt"}};

// The stroke font: points as digit pairs (x, y in hundredths, y down) and
// the index list, '-' lifting the pen; the end of the list ends the glyph.
struct Glyph {
    char ch;
    const char* points;
    const char* list;
};
// Holds the digits, the point and the letters of the unit abbreviations, among others. A new unit
// label needs its letters here, or they are left blank. Indices in a list are single digits, so a
// glyph can have at most ten points.
constexpr Glyph kGlyphs[] = {
    {'.', "3646", "01"},           {'0', "10505616", "01230"},      {'1', "3140462666", "012-34"},
    {'2', "105053131656", "012345"}, {'3', "105056161353", "0123-45"}, {'4', "1013534046", "012-34"},
    {'5', "501013535616", "012345"}, {'6', "501016565313", "012345"}, {'7', "105026", "012"},
    {'8', "105056161353", "01230-45"}, {'9', "531310505616", "012345"}, {'C', "50101656", "0123"},
    {'D', "104051554616", "0123450"}, {'F', "5010161343", "012-34"}, {'I', "204030362646", "01-23-45"},
    {'K', "1016501356", "01-234"},  {'M', "1610335056", "01234"},   {'N', "16105650", "0123"},
    {'P', "1610505313", "01234"},   {'T', "10503036", "01-23"},     {'Y', "10335036", "012-13"},
    {'c', "52121656", "0123"},      {'d', "5056161252", "01234"},   {'f', "5030361353", "012-34"},
    {'i', "30313236", "01-23"},     {'k', "1016521456", "01-234"},  {'m', "161252563236", "0123-45"},
    {'n', "16125256", "0123"},      {'p', "1612525414", "01234"},   {'t', "3036561252", "012-34"},
    {'y', "12345216", "01-23"},     {'~', "13224453", "0123"},
};

// Null for a character without a glyph, such as the space between number and unit.
const Glyph* glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.ch == c) return &g;
    return nullptr;
}

// Looks for a vertex at the current position first and, if allowed and valid, at the position
// saved by an earlier successful refind. usedSaved tells dimsDraw which one matched, as that
// decides whether the other end may fall back too.
bool refindEnd(DimensionNode* d, const Polyhedron* p, int end, bool allowSaved, bool* usedSaved) {
    *usedSaved = false;
    if (dimsSnapVertex(d, p, end, d->position[end]) == 0) return true;
    if (!allowSaved || !(d->flags & kDimsSavedValid)) return false;
    if (dimsSnapVertex(d, p, end, d->saved[end]) < 0) return false;
    *usedSaved = true;
    return true;
}

// Undoes the rotation into the figure's frame and then applies the parent's transform. Indexing by
// columns multiplies by the transpose, which is the inverse for a matrix with orthonormal rows.
void toWorld(const float* rInv, const Mx34* xf, const float* in, float* out) {
    float o[3];
    for (int i = 0; i < 3; ++i) o[i] = rInv[i] * in[0] + rInv[3 + i] * in[1] + rInv[6 + i] * in[2];
    mxTransformPoint3f(o, out, xf);
}

// Screen x and y of a figure point through the request's view matrix and
// its driver's projection, divided by depth unless the main view's eye is
// parallel.
void screenOf(const DrawContext* req, const float* world, float* xy) {
    float e[3];
    mxTransformPoint3f(world, e, &req->viewMatrix);
    const View* main = viewMain();
    const bool parallel = main && main->eye && (main->eye->eyeFlags & kEyeParallel);
    // A point at depth exactly 0 is left undivided to avoid a division by zero.
    if (!parallel && e[2] != 0.0f) e[0] /= e[2], e[1] /= e[2];
    const DriverInstance* d = req->driver;
    xy[0] = d ? d->halfWidth * e[0] + d->centreX : e[0];
    xy[1] = d ? d->halfHeight * e[1] + d->centreY : e[1];
}

// Builds the figure in a flat frame where y runs along the measured line, x runs the way the
// extension lines go and z is constant, then turns it back to world space. In that frame arrows
// and letters are plain offsets in x and y.
int32_t drawFigure(DimensionNode* d, Polyhedron* p, DrawContext* req) {
    const float* P1 = d->position[0];
    const float* P2 = d->position[1];
    float dir[3];
    mxSubVecInto3f(P2, P1, dir);
    (void)mxNormalize3f(dir);
    float s[3];
    mxAddVecInto3f(d->normal[0], d->normal[1], s);
    // Opposite normals cancel out, as on two facing sides, and leave no direction to offset the
    // line. A perpendicular to the line and the y axis is used then, or the z axis if the line
    // itself runs nearly along y.
    if (mxMagnitude3f(s) < 0.0001f) {
        const float up[3] = {0, 1, 0};
        mxXProdVec3f(dir, up, s);
        if (mxMagnitude3f(s) < 0.1f) s[0] = 0, s[1] = 0, s[2] = 1;
    }
    float u[3], ns[3] = {-s[0], -s[1], -s[2]};
    mxXProdVec3f(ns, dir, u);
    if (mxMagnitude3f(u) < 0.1f)
        u[0] = 0, u[1] = 0, u[2] = 1;
    else
        (void)mxNormalize3f(u);
    float w[3];
    mxXProdVec3f(dir, u, w);
    (void)mxNormalize3f(w);
    // The rows are the frame's axes: across the line, along it, and out of the figure's plane.
    const float R[9] = {w[0], w[1], w[2], dir[0], dir[1], dir[2], u[0], u[1], u[2]};
    auto rot = [&R](const float* v, float* o) {
        for (int i = 0; i < 3; ++i) o[i] = R[3 * i] * v[0] + R[3 * i + 1] * v[1] + R[3 * i + 2] * v[2];
    };
    float pt[10][3];
    float a1[3], a2[3];
    // Moves the dimension line off the vertices by half the summed normals. The sum is not
    // normalised, so two equal unit normals give an offset of 1 and diverging ones less.
    for (int i = 0; i < 3; ++i) {
        a1[i] = P1[i] - 0.5f * s[i];
        a2[i] = P2[i] - 0.5f * s[i];
    }
    rot(P1, pt[0]);
    rot(a1, pt[1]);
    rot(P2, pt[2]);
    rot(a2, pt[3]);
    const float L = std::fabs(pt[0][1] - pt[2][1]);
    // Two arrowheads of 0.125 need room between the ends. At 0.375 they leave a gap of 0.125;
    // anything shorter gets its lines and arrowheads outside the ends, pointing inwards.
    const bool inside = L >= 0.375f;
    // A little over half, so the two halves of the line overlap in the middle. With L = 1 they run
    // from 0 to 0.513 and from 1 back to 0.487.
    const float k = 0.5128205128205129f * L;
    for (int i = 0; i < 3; ++i) {
        pt[4][i] = pt[1][i];
        pt[5][i] = pt[3][i];
        pt[6][i] = pt[7][i] = pt[1][i];
        pt[8][i] = pt[9][i] = pt[3][i];
    }
    pt[4][1] += inside ? k : -0.3f;
    pt[5][1] += inside ? -k : 0.3f;
    pt[6][0] += 0.03f, pt[7][0] -= 0.03f, pt[8][0] += 0.03f, pt[9][0] -= 0.03f;
    const float arrow = inside ? 0.125f : -0.125f;
    pt[6][1] += arrow, pt[7][1] += arrow, pt[8][1] -= arrow, pt[9][1] -= arrow;
    // Indices into the ten points: -2 ends a stroke and -1 ends the list. In order: two extension
    // lines, two halves of the dimension line, two arrowheads.
    static const int16_t kFigure[] = {0, 1, -2, 2, 3, -2, 1, 4, -2, 3, 5, -2, 6, 1, 7, -2, 8, 3, 9, -1};
    // The points are already in world space, so the draw call must not apply the parent's
    // transform a second time.
    const Mx34 identity = kMxIdentity;
    float world[10][3];
    for (int i = 0; i < 10; ++i) toWorld(R, &p->head.xform, pt[i], world[i]);
    (void)nodeDrawWire(req, &world[0][0], 10, kFigure, &identity);

    // The label, read from the screen's side.
    float s1[2], s3[2], s0[2], s2[2];
    screenOf(req, world[1], s1);
    screenOf(req, world[3], s3);
    screenOf(req, world[0], s0);
    screenOf(req, world[2], s2);
    // The text runs from the first end to the second or back, whichever goes left to right on the
    // screen. The magnitude is half a character cell.
    const float adv = s3[0] > s1[0] ? 0.08f : -0.08f;
    // Which way the glyphs' feet point: to the side of the reading direction
    // that the extension lines run to from the vertices. For a line across
    // the screen that is whether they run down it; asked of the reading
    // direction itself, it also holds for a line up or down the screen,
    // where two separate screen tests could disagree and mirror the label.
    const float side = adv > 0 ? 1.0f : -1.0f;
    const float ax = side * (s3[0] - s1[0]), ay = side * (s3[1] - s1[1]);
    const float ex = (s1[0] + s3[0] - s0[0] - s2[0]) / 2, ey = (s1[1] + s3[1] - s0[1] - s2[1]) / 2;
    const float f = ax * ey - ay * ex >= 0 ? 1.0f : -1.0f;
    uint16_t unit = svGet(kStateWorldUnits);
    // With this bit set, the parent's own unit is used instead of the world unit, or metres (code
    // 2) if it has none.
    if (svGet(kStateUnitFlags) & 1) {
        const auto* own = static_cast<const uint16_t*>(nodeGetAspect(p, kAspectUnits));
        unit = own ? *own : 2;
    }
    float q1[3], q2[3];
    // The length is taken after the parent's transform, so a scaled object shows its scaled size.
    mxTransformPoint3f(P1, q1, &p->head.xform);
    mxTransformPoint3f(P2, q2, &p->head.xform);
    char label[48];
    const int32_t n = dimsFormatLabel(unit, double(mxDistanceToPoint3f(q1, q2)) * unitsPerMeter(unit), label,
                                      sizeof label);
    // Keeps the text clear of the line whichever way it faces. Glyphs are up to 0.12 high: with f
    // = 1 they fill 0.05 to 0.17, with f = -1 they grow back from 0.19 to 0.07.
    float origin[3] = {pt[3][0] + (f > 0 ? 0.05f : 0.19f), 0, pt[1][2]};
    // Centres the text. A character takes 0.16, so half of n characters is n * 0.08: "2.5 m" has
    // 5, is 0.8 wide and starts 0.4 before the middle.
    origin[1] = adv > 0 ? pt[1][1] + (L / 2 - float(n) * 0.08f) : pt[3][1] - (L / 2 - float(n) * 0.08f);
    for (int32_t c = 0; c < n; ++c, origin[1] += 2 * adv) {
        const Glyph* g = glyphOf(label[c]);
        // The loop header still advances the origin, so a missing glyph leaves a blank cell.
        if (!g) continue;
        float gp[14][3];
        const int np = int(std::strlen(g->points) / 2);
        for (int i = 0; i < np && i < 14; ++i) {
            const float gx = float(g->points[2 * i] - '0') * 0.01f, gy = float(g->points[2 * i + 1] - '0') * 0.01f;
            // Glyph height runs across the line and glyph width along it, both doubled from the
            // font's hundredths.
            const float local[3] = {origin[0] + 2 * gy * f, origin[1] + 2 * gx * (adv > 0 ? 1.0f : -1.0f),
                                    origin[2]};
            toWorld(R, &p->head.xform, local, gp[i]);
        }
        int16_t list[32];
        int w2 = 0;
        // For '4', "012-34" becomes 0, 1, 2, -2, 3, 4 and then -1. Stopping at 30 keeps room for
        // that end mark.
        for (const char* q = g->list; *q && w2 < 30; ++q) list[w2++] = *q == '-' ? int16_t(-2) : int16_t(*q - '0');
        list[w2] = -1;
        (void)nodeDrawWire(req, &gp[0][0], np, list, &identity);
    }
    return 0;
}
}  // namespace

// Settles pending changes before drawing. The refind must come first, because the recompute reads
// vertices through the stored indices. A dead node or a parent that is not a mesh draws nothing
// and returns 0.
int32_t dimsDraw(void* obj, DrawContext* req) {
    DimensionNode* d = dimsOf(obj);
    auto* p = static_cast<Polyhedron*>(d->head.parent);
    if ((d->flags & kDimsDead) || !polyhIsMesh(p)) return 0;
    if (d->flags & kDimsRefind) {
        // On failure the refind flag stays set, so the next draw tries again.
        if (meshRebuildFacesTree(p) < 0) return -2;
        bool saved1 = false, saved2 = false;
        if (!refindEnd(d, p, 0, true, &saved1)) {
            d->flags |= kDimsDead;
            return 0;
        }
        // Setting this before the second end is looked up does not widen its choices: saved1 can
        // be true only if the bit was already set.
        d->flags |= kDimsSavedValid;
        std::memcpy(d->saved[0], d->position[0], sizeof d->saved[0]);
        // The second end may use its saved position only if the first one did.
        if ((d->flags & kDimsComplete) && !refindEnd(d, p, 1, saved1, &saved2)) {
            d->flags |= kDimsDead;
            return 0;
        }
        d->flags &= uint16_t(~kDimsRefind);
        std::memcpy(d->saved[1], d->position[1], sizeof d->saved[1]);
    }
    if (d->flags & kDimsRecompute) {
        const int ends = (d->flags & kDimsComplete) ? 2 : 1;
        for (int end = 0; end < ends; ++end) {
            const int32_t v = d->vertex[end];
            // An index out of range keeps the end's last position and normal.
            if (v < 0 || uint32_t(v) >= p->vertexCount) continue;
            std::memcpy(d->position[end], p->vertices + 3 * size_t(v), 3 * sizeof(float));
            (void)meshVertexNormal(p, uint32_t(v), d->normal[end]);
        }
        d->flags &= uint16_t(~kDimsRecompute);
    }
    if (req->highlight) {
        uint16_t colour;
        if (p->head.flags & kNodeSelected)
            colour = (d->flags & kDimsActive) ? 17 : 16;
        else
            colour = nodeGetRoot(p) == selGetCurrobj() ? 5 : 3;
        drvSetColour(req, colour);
    }
    // With one end placed, only a stub along its normal is drawn. Its points are in the parent's
    // coordinates, so here the parent's transform is passed to the draw call.
    if (!(d->flags & kDimsComplete)) {
        const float* P = d->position[0];
        const float line[6] = {P[0], P[1], P[2], P[0] - 0.5f * d->normal[0][0], P[1] - 0.5f * d->normal[0][1],
                               P[2] - 0.5f * d->normal[0][2]};
        static const int16_t kLine[] = {0, 1, -1};
        (void)nodeDrawWire(req, line, 2, kLine, &p->head.xform);
        return 0;
    }
    return drawFigure(d, p, req);
}

// Hands out pointers into the node itself, or into the parent for shared axes, so they last no
// longer than their owner. The parent's axes win when the flag is set and it still supplies them.
void* dimsAspect(void* obj, int16_t code) {
    DimensionNode* d = dimsOf(obj);
    switch (code) {
        case kAspectKind:
            return nullptr;
        case kAspectName:
            return &d->head.name;
        case kAspectAxes:
            if ((d->head.flags & kParentHasAxes) && d->head.parent)
                if (void* a = nodeGetAspect(d->head.parent, kAspectAxes)) return a;
            return d->head.axes;
        case kAspectClassConst:
            // A plain number carried in the pointer, not an address; it must not be dereferenced.
            return reinterpret_cast<void*>(uintptr_t{56});
        case kAspectUnits:
            return &d->head.units;
        default:
            return nullptr;
    }
}

// On success the caller owns a node without a parent. On failure *out is null and the error code
// is returned.
int32_t dimsCreate(void** out) {
    *out = nullptr;
    DimensionNode* d = nullptr;
    const int32_t rc = nodeCreate(&d, dimsClass(), sizeof(DimensionNode));
    if (rc < 0) return rc;
    d->head.xform = kMxIdentity;
    d->head.axes[3] = d->head.axes[7] = d->head.axes[11] = 1;
    // Zeroed, and loaded with one byte less than its size, so the name stays terminated. An empty
    // resource leaves the name as nodeCreate made it.
    char name[32] = {};
    (void)resLoadString(kNameString, name, sizeof name - 1);
    if (name[0]) (void)nodeSetName(d, name, 0);
    *out = d;
    return rc;
}

int32_t dimsSerialize(void* obj, ChunkFile* f) {
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, kDims, 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = objfileIoName(obj, f);
    if (rc >= 0) rc = ioBody(dimsOf(obj), f);
    // Once begun, the chunk is ended even if the body failed. The body's error is reported ahead
    // of one from ending it. Units follow as a separate step, on writing only.
    const int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return write ? objfileWriteUnits(obj, f) : 0;
}

// Returns 0 if a vertex lies at the position, else -1 with the node unchanged. The stored index is
// tried first, so where several vertices coincide the dimension stays on its own; otherwise the
// lowest matching index is taken along with its exact position.
int32_t dimsSnapVertex(DimensionNode* d, const Polyhedron* p, int end, const float* position) {
    auto near = [position](const float* v) {
        return std::fabs(v[0] - position[0]) <= kSnap && std::fabs(v[1] - position[1]) <= kSnap &&
               std::fabs(v[2] - position[2]) <= kSnap;
    };
    const int32_t stored = d->vertex[end];
    if (stored >= 0 && uint32_t(stored) < p->vertexCount && near(p->vertices + 3 * size_t(stored))) return 0;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        const float* x = p->vertices + 3 * size_t(v);
        if (!near(x)) continue;
        d->vertex[end] = int32_t(v);
        std::memcpy(d->position[end], x, 3 * sizeof(float));
        return 0;
    }
    return -1;
}

// Returns the number of characters written, without the terminator. 2.5 with code 2 gives "2.5 m"
// and 5. Null or zero-sized output returns 0 and is not touched.
int32_t dimsFormatLabel(int32_t unit, double length, char* out, size_t size) {
    if (!out || !size) return 0;
    int precision = 3;
    const char* abbreviation = "";
    for (const UnitLabel& u : kUnitLabels)
        if (u.code == unit) {
            precision = u.precision;
            abbreviation = u.abbreviation;
        }
    const int n = std::snprintf(out, size, "%1.*f %s", precision, length, abbreviation);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // snprintf returns the length the full text would have had. With size 4, "12.3 m" reports 6,
    // but only "12." fits, so 3 is returned.
    return int32_t(size_t(n) < size ? size_t(n) : size - 1);
}

// Averages the unit normals of the faces around a vertex. It returns 0 even when it finds nothing
// and then leaves out as it was, so callers must set out beforehand. Adjacency is computed first
// because the walk follows the corners' nextFace links.
int32_t meshVertexNormal(Polyhedron* p, uint32_t vertex, float* out) {
    if (!p || vertex >= p->vertexCount || polyhComputeAdjacency(p) < 0) return 0;
    // The corner of the vertex in a face: outline first, then the holes.
    auto cornerOf = [vertex](const PolyFace* f) -> const FaceCorner* {
        for (int16_t c = 0; c < f->count; ++c)
            if (f->corners[c].vertex == vertex) return &f->corners[c];
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            const PolyHole* hole = f->holes[h];
            for (int16_t c = 0; hole && c < hole->count; ++c)
                if (hole->corners[c].vertex == vertex) return &hole->corners[c];
        }
        return nullptr;
    };
    // The starting face is sought by outline corners only; holes are searched just for the faces
    // reached from it.
    int32_t first = -1;
    for (int32_t i = 0; i < p->faceCount && first < 0; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t c = 0; f && c < f->count && first < 0; ++c)
            if (f->corners[c].vertex == vertex) first = i;
    }
    if (first < 0) return 0;
    float sum[3] = {0, 0, 0};
    int32_t face = first;
    // Round the vertex along the faces' links until back at the first;
    // a broken chain ends the walk.
    for (int32_t steps = 0; steps < p->faceCount; ++steps) {
        const PolyFace* f = p->faces[face];
        const FaceCorner* at = cornerOf(f);
        if (!at) break;
        float n[3];
        const float* v = p->vertices;
        mxTriangleNormal3f(v + 3 * size_t(f->corners[f->normalCorners[0]].vertex),
                           v + 3 * size_t(f->corners[f->normalCorners[1]].vertex),
                           v + 3 * size_t(f->corners[f->normalCorners[2]].vertex), n);
        (void)mxNormalize3f(n);
        // Each face counts equally, whatever its size. At a cube's corner the sum is (1,1,1) in
        // some signs, normalised to about 0.577 per axis.
        mxAddVec3f(n, sum);
        // A link outside the face array means no neighbour; the faces summed so far then give the
        // normal.
        if (at->nextFace >= uint32_t(p->faceCount) || int32_t(at->nextFace) == first) break;
        face = int32_t(at->nextFace);
    }
    (void)mxNormalize3f(sum);
    std::memcpy(out, sum, sizeof sum);
    return 0;
}

namespace {
DimensionNode* firstDims(void* obj) {
    return static_cast<DimensionNode*>(nodeFindChild(obj, kClassDimension));
}
DimensionNode* nextDims(DimensionNode* d) {
    return static_cast<DimensionNode*>(nodeNextOfClass(d, kClassDimension));
}
DimensionNode* activeDims(void* obj) {
    for (DimensionNode* d = firstDims(obj); d; d = nextDims(d))
        if ((d->flags & kDimsActive) && !(d->flags & kDimsDead)) return d;
    return nullptr;
}
// Leaves a as the only active dimension under obj; null deactivates them all.
void makeActive(void* obj, DimensionNode* a) {
    for (DimensionNode* d = firstDims(obj); d; d = nextDims(d))
        d->flags = d == a ? uint16_t(d->flags | kDimsActive) : uint16_t(d->flags & ~kDimsActive);
}
}  // namespace

void dimsDeleteDead(void* obj) {
    for (DimensionNode* d = obj ? firstDims(obj) : nullptr; d;) {
        // Fetched before the deletion, which would take the link away with the node.
        DimensionNode* next = nextDims(d);
        if (d->flags & kDimsDead) (void)nodeDeleteTree(d);
        d = next;
    }
}

// Each command is a bit, triggered by its change in either direction: 1 deletes the active
// dimension, 2 deletes all, 4 steps back, 8 steps forward. Dead nodes are purged first so that
// stepping cannot land on one.
void dimsCommand(uint16_t, uint16_t value, uint16_t old) {
    void* obj = selGetCurrobj();
    if (!obj) return;
    dimsDeleteDead(obj);
    // If several bits changed, the lowest is acted on: going from 0 to 5 changes 1 and 4 and
    // deletes the active one. Changes above 8 are ignored.
    const uint16_t bit = value ^ old;
    if (!bit || bit > 8) return;
    DimensionNode* a = activeDims(obj);
    if (bit & 1) {
        if (!a) return;
        DimensionNode* next = nextDims(a);
        if (!next) next = firstDims(obj);
        // The successor is chosen while a is still linked. If a was the only dimension, it wraps
        // round to itself and nothing is left active.
        makeActive(obj, next == a ? nullptr : next);
        (void)nodeDeleteTree(a);
    } else if (bit & 2) {
        while (DimensionNode* d = firstDims(obj)) (void)nodeDeleteTree(d);
    } else if (bit & 4) {
        DimensionNode* prev = nullptr;
        DimensionNode* last = nullptr;
        for (DimensionNode* d = firstDims(obj); d; d = nextDims(d)) {
            // Links lead only forwards, so the predecessor is the node whose next is a. With A, B,
            // C and B active this finds A; with A active, or none, it finds nothing and the last,
            // C, is used.
            if (nextDims(d) == a && a) prev = d;
            last = d;
        }
        DimensionNode* to = prev ? prev : last;
        if (!to || to == a) return;
        makeActive(obj, to);
    } else {
        // After the last dimension, or with none active, it starts again at the first.
        DimensionNode* to = a ? nextDims(a) : nullptr;
        if (!to) to = firstDims(obj);
        if (!to || to == a) return;
        makeActive(obj, to);
    }
    viewsRedrawCurrentQuality(0);
}

// Returns 1 if the click placed an end, else 0. A click that misses the current object's vertices
// may select another object, whose vertices are then tried at the same point.
int32_t dimsMouse(ModelingTool*, int32_t x, int32_t y, uint32_t keyFlags) {
    if (!polyhIsMesh(selGetCurrobj())) return 0;
    View* view = viewActive();
    if (!view || !view->eye) return 0;
    uint32_t vertex = 0;
    if (pickObjectVertex(static_cast<Polyhedron*>(selGetCurrobj()), view, x, y, keyFlags, &vertex) < 0) {
        const int32_t point[2] = {x, y};
        (void)viewPickAndSelect(view, point);
        if (!polyhIsMesh(selGetCurrobj())) return 0;
        if (pickObjectVertex(static_cast<Polyhedron*>(selGetCurrobj()), view, x, y, keyFlags, &vertex) < 0)
            return 0;
    }
    // The selection is read again because the pick above may have changed it.
    auto* p = static_cast<Polyhedron*>(selGetCurrobj());
    if (!polyhIsMesh(p) || meshRebuildFacesTree(p) < 0 || vertex >= p->vertexCount) return 0;
    dimsDeleteDead(p);
    float normal[3] = {0, 0, 0};
    (void)meshVertexNormal(p, vertex, normal);
    const float* at = p->vertices + 3 * size_t(vertex);
    DimensionNode* active = nullptr;
    for (DimensionNode* d = firstDims(p); d && !active; d = nextDims(d))
        if (d->flags & kDimsActive) active = d;
    int end = 1;
    // An active dimension with one end takes this vertex as its second. Otherwise the click starts
    // a new dimension.
    if (!active || (active->flags & kDimsComplete)) {
        void* made = nullptr;
        if (dimsCreate(&made) < 0 || !made) return 0;
        active = dimsOf(made);
        active->head.flags |= kParentHasAxes;
        active->flags = 0;
        end = 0;
    }
    active->vertex[end] = int32_t(vertex);
    std::memcpy(active->position[end], at, sizeof active->position[end]);
    std::memcpy(active->normal[end], normal, sizeof normal);
    // Positions saved for earlier ends must not serve as a fallback for the new one.
    active->flags &= uint16_t(~kDimsSavedValid);
    if (end == 1) {
        active->flags |= kDimsComplete;
    } else {
        // The others are deactivated before the new node is attached, so that the next click finds
        // this one as the active, unfinished dimension.
        makeActive(p, nullptr);
        active->flags |= kDimsActive;
        if (nodeAttachChild(p, active) < 0) {
            (void)nodeDeleteTree(active);
            return 0;
        }
    }
    viewsRedrawCurrent();
    return 1;
}

int32_t dimsToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        (void)svSet(kStateObjectModes, 0);
        (void)svSet(kStateBlobModes, 0);
        // Only the panel's own bit is set or cleared, so other panels shown through the same state
        // keep theirs.
        stateSet(kStateInfogroups2, uint16_t(svGet(kStateInfogroups2) | kDimensionPanel));
        cursorSetNamed(4);
    } else if (message == kToolDeactivate) {
        stateSet(kStateInfogroups2, uint16_t(svGet(kStateInfogroups2) & ~kDimensionPanel));
        cursorSetNamed(0);
    }
    return 1;
}

// Switching off does nothing here. While polygon editing is on, its own mode command takes the
// request, and the modelling tool is used only outside it.
int32_t dimsSelectTool(int32_t on) {
    if (!on) return 1;
    if (svGet(kStatePEditMode) != 0) {
        peditModeCommand(kPeditModeDimension, svGet(kStatePEditMode));
        return 1;
    }
    // Static, so the descriptor stays valid after this function returns.
    static const ModelingToolDesc kMeasure = {kToolMeasure, dimsMouse, dimsToolEvent, 0};
    (void)mtoolActivate(&kMeasure);
    return 1;
}
