// Light node: creation, chain, class slots, shadow-map names and the chunk.
// The renderer description is in lightdesc.cpp, the default sets in
// lightsets.cpp. Shadow-map files are numbered from a table of the numbers
// live lights hold, so two lights never share a file.
#include "core/anim/path.h"
#include "core/base/stateids.h"
#include "core/scene/nodes/light.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/anim/anim.h"
#include "core/model/pick.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/base/atom.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/objblocks.h"
#include "core/base/io/privtemp.h"
#include "core/base/shell.h"
#include "core/scene/nodes/axes.h"
#include "core/base/matrix.h"
#include "core/view/nodedraw.h"
#include "core/base/nodename.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/scene/nodes/frame.h"
#include "core/scene/nodes/scene.h"
#include "core/view/redraw.h"

namespace {
// True when the view drawing looks through the object: its eye's link
// targets it.
bool viewLooksThrough(DrawContext* req, void* obj) {
    // Without a request or an eye there is nothing to look through. An eye can carry several
    // links, so the loop tries each one until a target matches.
    if (!req || !req->eye) return false;
    for (void* c = nodeFindChild(req->eye, kClassEyeLink); c; c = nodeNextOfClass(c, kClassEyeLink))
        if (static_cast<EyeLink*>(c)->target == obj) return true;
    return false;
}
// Starts zeroed. A zero class id means the slots are not filled yet, which is what ensureClass
// tests.
NodeClassRecord gLightClass = {};
// One bit per possible 16-bit map number: number 10 is bit 2 of byte 1 (10 >> 3 = 1, 10 & 7 = 2).
uint8_t gMapInUse[65536 / 8];
// Where the next search starts. It moves past each number handed out, so a number just released is
// not normally reused at once.
uint16_t gMapNext = 0;

constexpr double kDeg = 57.29577951307855;

// Finds the first clear bit from gMapNext onward, sets it and returns its number. A number taken
// here belongs to one light until lightDestroy gives it back through releaseMapNumber.
uint16_t takeMapNumber() {
    for (int32_t i = 0; i < 65536; ++i) {
        // The cast to 16 bits wraps the search: with gMapNext at 65535, i = 1 tries number 0, so
        // the loop covers the whole table once.
        uint16_t n = static_cast<uint16_t>(gMapNext + i);
        if (!(gMapInUse[n >> 3] & (1 << (n & 7)))) {
            gMapInUse[n >> 3] |= static_cast<uint8_t>(1 << (n & 7));
            gMapNext = static_cast<uint16_t>(n + 1);
            return n;
        }
    }
    return gMapNext++;  // 65536 live lights: beyond any scene
}

void releaseMapNumber(uint16_t n) {
    gMapInUse[n >> 3] &= static_cast<uint8_t>(~(1 << (n & 7)));
}

// The result is a pointer in form only: depending on the code it is the address of a field in the
// node header, or a small integer cast to a pointer. Callers must know from the code which one
// they get. Codes not listed give null.
void* lightAspect(void* obj, int16_t code) {
    NodeHeader* h = nodeHeader(obj);
    switch (code) {
        case kAspectKind:
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectName:
            return &h->name;
        case kAspectAxes:
            return h->axes;
        case kAspectXform:
            return &h->xform;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        case kAspectUnits:
            return &h->units;
        default:
            return nullptr;
    }
}

// Walks the addresses of the links rather than the nodes, so the head of the chain needs no
// special case. A null scene, or a light that is not in the chain, changes nothing.
void unlinkFrom(SceneNode* s, LightNode* l) {
    if (!s) return;
    for (LightNode** p = &s->lightChain; *p; p = &(*p)->next) {
        if (*p == l) {
            *p = l->next;
            l->next = nullptr;
            return;
        }
    }
}

// The order matters: the light leaves its chain while its memory is still valid, its shadow files
// are deleted while it still owns the map number that names them, and only then is the number
// released. nodeDestroyDefault comes last because the steps before it read the light.
int32_t lightDestroy(void* obj) {
    LightNode* l = static_cast<LightNode*>(obj);
    if (sceneGetCurrent()) viewsReleaseObject(obj);
    // The light knows its chain, also once it is out of the tree.
    unlinkFrom(l->chainScene, l);
    l->chainScene = nullptr;
    // Called for its side effect: a light in file-map mode has its map files deleted. Mode 0
    // leaves shadowMode itself as it is.
    lightSetShadowMode(obj, 0, 0);
    releaseMapNumber(l->mapNumber);
    return nodeDestroyDefault(obj);
}

// Builds the copy through lightCreate, so it gets its own map number and its own place in the
// current scene's chain. mapNumber, next and chainScene must never be copied from the source: two
// lights would then share shadow files or corrupt the chain. A new field in LightNode that
// describes the light has to be added to the list below.
int32_t lightDuplicate(void* obj, void** out) {
    LightNode* src = static_cast<LightNode*>(obj);
    int32_t rc = lightCreate(out, sceneGetCurrent());
    if (rc < 0) return rc;
    LightNode* d = static_cast<LightNode*>(*out);
    rc = nodeCopyName(obj, d);
    // The copy is already chained and holds a map number, so it is deleted again rather than just
    // dropped.
    if (rc < 0) {
        (void)nodeDeleteAndClear(out);
        return rc;
    }
    std::memcpy(d->head.axes, src->head.axes, sizeof d->head.axes);
    d->head.xform = src->head.xform;
    d->kind = src->kind;
    d->shadowBits = src->shadowBits;
    d->cone = src->cone;
    d->innerFraction = src->innerFraction;
    d->intensity = src->intensity;
    d->falloff = src->falloff;
    d->shadowMode = src->shadowMode;
    d->resolution = src->resolution;
    d->sharpness = src->sharpness;
    std::memcpy(d->color, src->color, 3);
    return 0;
}

// Fills the class record on first use and returns at once afterwards. lightCreate calls it before
// nodeCreate, which needs the record.
void ensureClass() {
    if (gLightClass.base.classId) return;
    nodeClassInit(&gLightClass, kClassLight);
    gLightClass.base.destroy = lightDestroy;
    gLightClass.base.aspect = lightAspect;
    gLightClass.base.duplicate = lightDuplicate;
    gLightClass.base.serialize = lightSerialize;
    gLightClass.draw = lightDraw;
    gLightClass.applyXform = lightApplyXform;
    gLightClass.getBBox = lightBBox;
}

// Glyphs in light model coordinates.
constexpr float kInfPts[6][3] = {{0, 0, 0},
                                 {-0.05f, 0.05f, -0.1f},
                                 {-0.05f, -0.05f, -0.1f},
                                 {0.05f, -0.05f, -0.1f},
                                 {0.05f, 0.05f, -0.1f},
                                 {0, 0, -1}};
// Indices into kInfPts: -2 ends a stroke and -1 ends the list. The first stroke runs round the
// base of the arrow head, 1-2-3-4-1, then over the tip 0 to 2. The second adds the edges 3-0-4,
// and the last is the shaft from 0 to 5.
constexpr int16_t kInfIdx[] = {1, 2, 3, 4, 1, 0, 2, -2, 3, 0, 4, -2, 0, 5, -1};
// About 0.25 / sqrt(2), so the diagonal points of the star lie as far from its centre as those on
// the axes.
constexpr float kD = 0.177f;
constexpr float kLocPts[18][3] = {
    {0, 0, 0.25f}, {0, 0, -0.25f}, {0, 0.25f, 0}, {0, -0.25f, 0}, {0.25f, 0, 0}, {-0.25f, 0, 0},
    {kD, kD, 0},   {kD, -kD, 0},   {-kD, -kD, 0}, {-kD, kD, 0},   {kD, 0, kD},   {kD, 0, -kD},
    {-kD, 0, -kD}, {-kD, 0, kD},   {0, kD, kD},   {0, kD, -kD},   {0, -kD, -kD}, {0, -kD, kD}};
// Nine separate strokes, each joining two opposite points, so all of them cross at the centre.
// Points 6 to 9 go round in a circle, hence the pairs 6-8 and 7-9.
constexpr int16_t kLocIdx[] = {0,  1,  -2, 2,  3,  -2, 4,  5,  -2, 6,  8,  -2, 7, 9,
                               -2, 10, 12, -2, 11, 13, -2, 14, 16, -2, 15, 17, -1};
// Point 0 is the apex and 1 to 16 are the rim, a ring of radius about 0.256 at z = 0.25. Point 17
// repeats point 1. Radius and height are nearly equal, so scaling x and y by the sine and z by the
// cosine of an angle gives a cone of about that half angle.
constexpr float kSpotPts[18][3] = {{0, 0, 0},
                                   {-0.0215f, 0.2547f, 0.25f},
                                   {0.0776f, 0.2436f, 0.25f},
                                   {0.1649f, 0.1954f, 0.25f},
                                   {0.2271f, 0.1174f, 0.25f},
                                   {0.2547f, 0.0215f, 0.25f},
                                   {0.2436f, -0.0776f, 0.25f},
                                   {0.1954f, -0.1649f, 0.25f},
                                   {0.1174f, -0.2271f, 0.25f},
                                   {0.0215f, -0.2547f, 0.25f},
                                   {-0.0776f, -0.2436f, 0.25f},
                                   {-0.1649f, -0.1954f, 0.25f},
                                   {-0.2271f, -0.1174f, 0.25f},
                                   {-0.2547f, -0.0215f, 0.25f},
                                   {-0.2436f, 0.0776f, 0.25f},
                                   {-0.1954f, 0.1649f, 0.25f},
                                   {-0.1174f, 0.2271f, 0.25f},
                                   {-0.0215f, 0.2547f, 0.25f}};
// The closed rim first, then eight strokes that each pass through the apex (1-0-2, 3-0-4 and so
// on), which draws all sixteen edges.
constexpr int16_t kSpotIdx[] = {1,  2, 3,  4,  5,  6, 7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 1,
                                -2, 1, 0,  2,  -2, 3, 0,  4,  -2, 5,  0,  6,  -2, 7,  0,  8,  -2,
                                9,  0, 10, -2, 11, 0, 12, -2, 13, 0,  14, -2, 15, 0,  16, -1};
// The rim alone, closed by returning to point 1. Used for the inner cone and for a view that looks
// through the light.
constexpr int16_t kSpotCircleIdx[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, -1};

// An unknown kind gives a null pointer and a count of 0, so callers must test the count before
// they use the points. No glyph may exceed 18 points, the size of the buffer in lightBBox.
void glyphOf(const LightNode* l, const float** pts, int32_t* n) {
    switch (l->kind) {
        case kLightInfinite:
            *pts = &kInfPts[0][0], *n = 6;
            return;
        case kLightLocal:
            *pts = &kLocPts[0][0], *n = 18;
            return;
        case kLightSpot:
            *pts = &kSpotPts[0][0], *n = 18;
            return;
        default:
            *pts = nullptr, *n = 0;
            return;
    }
}

// The transform applied after a scale (sx, sy, sz) of the model.
void scaledXform(const LightNode* l, float sx, float sy, float sz, Mx34* out) {
    Mx34 s = kMxIdentity;
    s.m[0] = sx, s.m[5] = sy, s.m[10] = sz;
    mxCompose3f(&s, &l->head.xform, out);
}

bool writing(const ChunkFile* f) {
    return f->mode == kChunkModeWrite;
}
// The colour line's three channels: the strongest gives the intensity
// (negative when all are at most 0) and the bytes are the channels scaled
// to it. A channel that is no number (NaN) leaves the colour and intensity
// as they were; an infinite one is the strongest, 255.
void setColour(LightNode* l, float v[3]) {
    if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2])) return;
    float sign = 1;
    if (!(v[0] > 0) && !(v[1] > 0) && !(v[2] > 0)) {
        for (int i = 0; i < 3; ++i) v[i] = -v[i];
        sign = -1;
    }
    float m = std::fmax(v[0], std::fmax(v[1], v[2]));
    // Reached only when all three channels are zero. There is no hue to recover then, so the
    // colour becomes white and the intensity alone makes the light dark; this also avoids a
    // division by zero.
    if (!(m > 0)) {
        l->intensity = 0;
        l->color[0] = l->color[1] = l->color[2] = 255;
        return;
    }
    l->intensity = sign * m;
    for (int i = 0; i < 3; ++i) {
        // The strongest channel is set to 255 without dividing, since infinity over infinity would
        // be NaN. A negative channel beside a positive one comes out below 0 and is clamped on the
        // next line.
        double c = v[i] >= m ? 255 : std::floor(v[i] / m * 255 + 0.5);
        l->color[i] = static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
    }
}
}  // namespace

// Makes a light with default colour, intensity and map settings. It joins the front of the chain
// only when the argument is a scene node; otherwise the light belongs to no chain and chainScene
// is not set here. The caller sets the kind.
int32_t lightCreate(void** out, void* scene) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gLightClass, sizeof(LightNode));
    if (rc < 0) return rc;
    LightNode* l = static_cast<LightNode*>(*out);
    l->color[0] = l->color[1] = l->color[2] = 255;
    l->intensity = 0.5f;
    l->resolution = 256;
    l->sharpness = 2;
    l->mapNumber = takeMapNumber();
    if (nodeGetClassId(scene) == kClassScene) {
        SceneNode* s = static_cast<SceneNode*>(scene);
        l->next = s->lightChain;
        s->lightChain = l;
        l->chainScene = s;
    }
    return 0;
}

// Empties the chain without destroying the lights. Clearing chainScene matters: lightDestroy
// passes it to unlinkFrom and must not reach into a scene that is gone.
void lightChainRelease(SceneNode* scene) {
    while (LightNode* l = scene->lightChain) {
        scene->lightChain = l->next;
        l->next = nullptr;
        l->chainScene = nullptr;
    }
}

// Creates a light of the given kind, places it and adds it to the scene. Any kind other than
// infinite or local takes the last name id. Only the creation and the final sceneAddObject can
// make it fail; the results of naming and placing are ignored.
int32_t lightCreateInScene(uint16_t kind) {
    void* obj = nullptr;
    int32_t rc = lightCreate(&obj, sceneGetCurrent());
    if (rc < 0) return rc;
    LightNode* l = static_cast<LightNode*>(obj);
    l->kind = kind;
    l->shadowMode = kShadowRaytraced;
    uint32_t nameId = kind == kLightInfinite ? 8248 : (kind == kLightLocal ? 8249 : 8250);
    TransformRecord r;
    if (kind == kLightSpot) {
        l->shadowMode = kShadowMemoryMap;
        // The full opening angle in radians, 60 degrees. innerFraction is the inner cone as a
        // share of it, here 54 degrees.
        l->cone = 1.0471976f;
        l->innerFraction = 0.9f;
        xformInit(&r);
        xformScale(&r, nullptr, nullptr, 7, 2.0f);
        (void)nodeApplyXformTree(obj, &r, 3);
    }
    char name[32];
    (void)resLoadString(nameId, name, sizeof name);
    (void)nodeSetName(obj, name, 0);
    xformInit(&r);
    const float xAxis[3] = {1, 0, 0};
    // Half a turn about X. The spot glyph opens towards +Z and the arrow of an infinite light
    // points that way, so both face -Z afterwards.
    xformRotate(&r, nullptr, xAxis, 3.1415927f);
    (void)nodeApplyXformTree(obj, &r, 3);
    // Lifts the light one unit along Z. An infinite light is left where it is.
    if (kind == kLightLocal || kind == kLightSpot) {
        const float up[3] = {0, 0, 1};
        xformInit(&r);
        xformTranslate(&r, up, nullptr);
        (void)nodeApplyXformTree(obj, &r, 3);
    }
    return sceneAddObject(obj, 3);
}

// Mode 0 keeps the present mode and changes only the on bit. The files are deleted first because
// the test needs the old mode; this happens on every call for a file-map light, even if it stays
// in that mode.
void lightSetShadowMode(void* light, uint16_t mode, int32_t on) {
    LightNode* l = static_cast<LightNode*>(light);
    if (l->shadowMode == kShadowFileMap) {
        // Every face, so a local light leaves none of its six maps behind.
        for (int32_t face = 0; face < 6; ++face) {
            char path[kFsPathMax];
            lightShadowMapName(light, path, sizeof path, face);
            (void)fsDelete(path);
        }
    }
    if (mode) l->shadowMode = mode;
    if (on)
        l->shadowBits |= 1;
    else
        l->shadowBits &= static_cast<uint16_t>(~1);
}

// Builds the path of one face's map: number 12 and face 2 give sp0012.tmr, since faces 0 to 5 map
// to the letters p to u. Without a temporary directory, or when the join fails, out receives an
// empty string, so callers have to expect that.
void lightShadowMapName(void* light, char* out, size_t capacity, int32_t face) {
    const LightNode* l = static_cast<const LightNode*>(light);
    char name[16];
    std::snprintf(name, sizeof name, "sp%4.4d.tm%c", l->mapNumber, 'p' + face);
    const char* dir = privtempDir();
    char full[kFsPathMax];
    if (!dir || fsJoinPath(dir, name, full) < 0) full[0] = 0;
    std::snprintf(out, capacity, "%s", full);
}

// Handles one kind of change per record, testing scale, then rotation, then translation. The node
// keeps its position twice, in the first three values of axes and in the matrix xform, so each
// branch that moves the light has to update both.
int32_t lightApplyXform(void* obj, TransformRecord* rec) {
    LightNode* l = static_cast<LightNode*>(obj);
    float* axes = l->head.axes;
    if (rec->kind & kXformScale) {
        Mx34 s;
        // Expresses the scale relative to the light's own axes, so that its diagonal can be
        // compared entry by entry below.
        frameConjugate(axes, &rec->s, &s);
        float m = std::fmax(std::fabs(s.m[0]), std::fmax(std::fabs(s.m[5]), std::fabs(s.m[10])));
        // The three factors count as equal when they differ by less than 1e-5 of the largest. Only
        // such a uniform scale moves the light and enters its matrix.
        if (std::fabs(s.m[0] - s.m[5]) < 1e-5f * m && std::fabs(s.m[0] - s.m[10]) < 1e-5f * m) {
            mxTransformPoint3f(axes, axes, &rec->s);
            mxComposeInPlace3f(&l->head.xform, &rec->s);
        } else if (l->kind == kLightSpot) {
            // An uneven scale opens or closes the cone instead of distorting the matrix. The half
            // angle's tangent is multiplied by the three factors: a 60 degree cone with factors 1,
            // 1, 2 has tan 30 = 0.577, doubled to 1.155, which gives about 98 degrees. The limit
            // 2.7925267 is 160 degrees. Other kinds ignore an uneven scale.
            double c = 2.0 * std::atan(std::tan(l->cone / 2.0) * s.m[0] * s.m[5] * s.m[10]);
            l->cone = static_cast<float>(c > 2.7925267 ? 2.7925267 : c);
        }
        return 0;
    }
    if (rec->kind & kXformRotate) {
        // The directions that start at axes + 3 are only turned, while the origin before them is
        // moved as a point.
        mxRotateAxes3f(&rec->s, axes + 3, axes + 3);
        mxTransformPoint3f(axes, axes, &rec->s);
        mxComposeInPlace3f(&l->head.xform, &rec->s);
        return 0;
    }
    if (rec->kind & kXformTranslate) {
        float t[3] = {rec->s.m[3], rec->s.m[7], rec->s.m[11]};
        for (int i = 0; i < 3; ++i) axes[i] += t[i];
        mxAddMxTranslation3f(&l->head.xform, t);
    }
    return 0;
}

int32_t lightBBox(void* obj, const Mx34* m, BBox6* box) {
    LightNode* l = static_cast<LightNode*>(obj);
    const float* pts = nullptr;
    int32_t n = 0;
    glyphOf(l, &pts, &n);
    if (!n) return 0;
    Mx34 t = l->head.xform;
    // The light's own transform is applied first and the caller's matrix after it.
    if (m) mxCompose3f(&l->head.xform, m, &t);
    float out[18][3];
    for (int32_t i = 0; i < n; ++i) mxTransformPoint3f(pts + 3 * i, out[i], &t);
    bboxExtendPoints(&out[0][0], box->min, box->max, n);
    if (l->kind == kLightSpot) {
        box->min[2] = 0;
        box->max[2] = static_cast<float>(std::tan(l->cone / 2.0));
    }
    return 0;
}

int32_t lightDraw(void* obj, DrawContext* req) {
    LightNode* l = static_cast<LightNode*>(obj);
    // A selected light is drawn even when bit 0x2 of the visibility state is off.
    if (!(svGet(kStateVisible) & 0x2) && !(l->head.flags & kNodeSelected)) return 0;
    if (req->highlight) nodeDrawSetLampPen(req);
    const float* pts = nullptr;
    int32_t n = 0;
    glyphOf(l, &pts, &n);
    if (!n) return 0;
    Mx34 m = l->head.xform;
    const int16_t* idx = l->kind == kLightInfinite ? kInfIdx : kLocIdx;
    const double h = l->cone / 2.0;
    if (l->kind == kLightSpot) {
        // With a half angle of 30 degrees the rim is scaled to radius 0.128 at z = 0.217, so the
        // edges keep about the same length whatever the cone angle.
        scaledXform(l, float(std::sin(h)), float(std::sin(h)), float(std::cos(h)), &m);
        // Looking through the light, only the rim is drawn, without the strokes to the apex.
        idx = viewLooksThrough(req, obj) ? kSpotCircleIdx : kSpotIdx;
    }
    (void)drvDrawLight(req, idx, obj);
    (void)nodeDrawWire(req, pts, n, idx, &m);
    if (req->afterDraw) {
        if (IRect* r = drvChangedRect(req->driver)) req->afterDraw(obj, r, req->afterDrawArgument);
    }
    if (l->kind == kLightSpot && (l->head.flags & kNodeSelected)) {
        if (req->highlight) drvSetColour(req, l->coneHandleActive ? 9 : 8);
        // Puts the inner rim in the same plane as the outer one. At fraction 1 the factor is
        // tan(h) * cos(h) = sin(h), so both rims coincide; at 0.5 with h = 30 degrees it is 0.232
        // against 0.5. lightHitSpotCone repeats this formula, and the two must change together or
        // the pick no longer matches the drawing.
        double t = std::tan(l->innerFraction * h) * std::cos(h);
        scaledXform(l, float(t), float(t), float(std::cos(h)), &m);
        (void)nodeDrawWire(req, pts, n, kSpotCircleIdx, &m);
    }
    return 0;
}

// Returns 1 when the cursor hits the inner cone of a spot light. The hit also sets
// coneHandleActive, which makes lightDraw use the other highlight colour until
// lightDragSpotFalloff clears it.
int32_t lightHitSpotCone(void* light, View* view, int32_t x, int32_t y) {
    if (nodeGetClassId(light) != kClassLight) return 0;
    LightNode* l = static_cast<LightNode*>(light);
    if (l->kind != kLightSpot) return 0;
    const double h = l->cone / 2.0;
    double t = std::tan(l->innerFraction * h) * std::cos(h);
    PickRecord rec = {};
    rec.view = view;
    rec.cursor[0] = static_cast<int16_t>(x);
    rec.cursor[1] = static_cast<int16_t>(y);
    Mx34 m;
    scaledXform(l, float(t), float(t), float(std::cos(h)), &m);
    viewEyeMatrix(view, &m, &rec.matrix);
    auto tryAt = [&](int a, int b) {
        rec.firstPoint = kSpotPts[a];
        rec.secondPoint = kSpotPts[b];
        // Each segment is tested on its own, so none continues from the one before.
        rec.newPolyline = 1;
        return pickSegment(&rec) != 0;
    };
    bool hit = tryAt(0, 1);
    // Goes round the rim until the first hit; segment 16 returns to point 1 to close the ring.
    for (int i = 1; i <= 16 && !hit; ++i) hit = tryAt(i, i == 16 ? 1 : i + 1);
    if (hit) l->coneHandleActive = 1;
    return hit ? 1 : 0;
}

// Step function of the drag in lightDragSpotFalloff. A step of dx = 100 and dy = -50 adds 0.15 to
// the inner fraction. Without an object argument it acts on the current object.
int32_t lightConeDragStep(void* drag, int32_t dx, int32_t dy, uint32_t keys) {
    (void)keys;
    void* obj = drag ? drag : selGetCurrobj();
    if (nodeGetClassId(obj) != kClassLight) return 0;
    LightNode* l = static_cast<LightNode*>(obj);
    float f = l->innerFraction + static_cast<float>((dx - dy) * 0.001);
    // Written as a negated test so that a NaN fraction is also reset to 0.01.
    if (!(f >= 0.01f)) f = 0.01f;
    if (f > 1.0f) f = 1.0f;
    l->innerFraction = f;
    viewsRedrawObject(obj);
    return 0;
}

void lightDragSpotFalloff(void* tool, int32_t x, int32_t y, uint32_t keys) {
    (void)tool;
    // Fetched once, so the drag and the clearing of the handle flag act on the same object.
    void* cur = selGetCurrobj();
    viewsRedrawObject(cur);
    (void)mouseTrackDrag(x, y, keys, lightConeDragStep, cur, 0);
    if (nodeGetClassId(cur) == kClassLight) static_cast<LightNode*>(cur)->coneHandleActive = 0;
    viewsRedrawCurrent();
}

// Reads and writes both the text and the binary form, in one fixed field order. rc carries the
// first failure through and later steps are skipped, so a failed read may already have changed
// some fields. A change to the layout must be made in all four branches, with a minor version test
// for older chunks.
int32_t lightSerialize(void* obj, ChunkFile* f) {
    LightNode* l = static_cast<LightNode*>(obj);
    const bool write = writing(f);
    const bool txt = f->form == kChunkFormText;
    int32_t rc = objfileBeginChunk(f, chunkTag("Lght"), 0, 4, obj, nodeGetParentRaw(obj));
    // When reading, another version is accepted as long as the chunk is a light; the minor number
    // then decides which fields are expected.
    if (rc == errWrongVersion && !write && f->tag == chunkTag("Lght")) rc = 0;
    if (rc < 0) return rc;
    const int32_t minor = write ? 4 : f->minor;
    rc = objfileIoName(obj, f);
    rc = axesIoPlacement(obj, f, write, rc);
    // Kind and shadows.
    if (rc >= 0 && txt && write) {
        const char* k =
            l->kind == kLightInfinite ? "Infinite" : (l->kind == kLightLocal ? "Local" : "Spot");
        rc = chunkPrintf(f, "\n%s %s", k, (l->shadowBits & 1) ? "Shadows" : "NoShadows");
    } else if (rc >= 0 && txt) {
        // Ten characters at most are scanned, which leaves room for the terminating zero. An
        // unknown kind word leaves the kind unchanged.
        char k[12], s[12];
        rc = chunkScan(f, 2, "\n%10s %10s", k, s);
        if (rc >= 0) {
            if (!std::strcmp(k, "Infinite"))
                l->kind = kLightInfinite;
            else if (!std::strcmp(k, "Local"))
                l->kind = kLightLocal;
            else if (!std::strcmp(k, "Spot"))
                l->kind = kLightSpot;
            l->shadowBits = strcasecmp(s, "Shadows") == 0 ? 1 : 0;
        }
    } else if (rc >= 0) {
        uint16_t v[2] = {l->kind, l->shadowBits};
        rc = write ? strmWrite16(f->stream, v, 2) : strmRead16(f->stream, v, 2);
        if (rc >= 0 && !write) l->kind = v[0], l->shadowBits = v[1];
    }
    // Shadow mode, resolution and sharpness.
    if (rc >= 0 && (l->shadowBits & 1)) {
        if (txt && write) {
            if (l->shadowMode == kShadowRaytraced) {
                rc = chunkPrintf(f, " Raytraced");
            } else {
                rc = chunkPrintf(f, " %s res %d",
                                 l->shadowMode == kShadowFileMap ? "ShadowMap" : "MemoryMap",
                                 l->resolution);
                if (rc >= 0) rc = chunkPrintf(f, " sharp %d", l->sharpness);
            }
        } else if (txt) {
            char w[12];
            rc = chunkScan(f, 1, " %10s", w);
            if (rc >= 0) {
                // Any other word counts as raytraced, and no resolution or sharpness follows it in
                // the text form.
                l->shadowMode = !strcasecmp(w, "ShadowMap")   ? kShadowFileMap
                                : !strcasecmp(w, "MemoryMap") ? kShadowMemoryMap
                                                              : kShadowRaytraced;
                if (l->shadowMode != kShadowRaytraced) {
                    rc = chunkScan(f, 1, " res %hd", &l->resolution);
                    if (rc >= 0 && minor > 3)
                        rc = chunkScan(f, 1, " sharp %hd", &l->sharpness);
                    else if (rc >= 0)
                        l->sharpness = 2;
                }
            }
        } else {
            // Unlike the text form, the binary one stores resolution and sharpness for a raytraced
            // light too.
            uint16_t mode = l->shadowMode;
            int16_t res = l->resolution;
            rc = write ? strmWrite16(f->stream, &mode, 1) : strmRead16(f->stream, &mode, 1);
            if (rc >= 0)
                rc = write ? strmWrite16(f->stream, &res, 1) : strmRead16(f->stream, &res, 1);
            if (rc >= 0 && !write) l->shadowMode = mode, l->resolution = res;
            if (rc >= 0 && (write || minor > 3)) {
                rc = write ? strmWrite16(f->stream, &l->sharpness, 1)
                           : strmRead16(f->stream, &l->sharpness, 1);
            } else if (rc >= 0) {
                // Chunks up to minor version 3 have no sharpness, so the light gets the same
                // default as in lightCreate.
                l->sharpness = 2;
            }
        }
    }
    // Colour, angles and falloff.
    if (rc >= 0 && write) {
        // A spot light asks the animation code for its angle first; 0 means the stored cone is
        // used.
        float cone = l->kind == kLightSpot ? animGetConeAngle(obj) : 0;
        if (cone == 0) cone = l->cone;
        // 1/255 times the intensity, so colour and intensity are stored as one product. Bytes 128,
        // 64, 0 at intensity 1 come back from setColour as 255, 128, 0 at about 0.502: other
        // fields, nearly the same light.
        double k = 0.00392156862745098 * l->intensity;
        double r = l->color[0] * k, g = l->color[1] * k, b = l->color[2] * k;
        double coneDeg = cone * kDeg, innerDeg = l->innerFraction * cone * kDeg;
        if (txt) {
            rc = chunkPrintf(f, "\ncolor %g,%g,%g cone angle %g inner angle %g falloff %d", r, g, b,
                             coneDeg, innerDeg, l->falloff);
        } else {
            float v[5] = {float(r), float(g), float(b), float(coneDeg), float(innerDeg)};
            rc = strmWrite32(f->stream, v, 5);
            if (rc >= 0) rc = strmWrite16(f->stream, &l->falloff, 1);
        }
    } else if (rc >= 0) {
        float v[5] = {0, 0, 0, 0, 0};
        if (txt) {
            int32_t n =
                strmScanf(f->stream, "\ncolor %g,%g,%g cone angle %g inner angle %g falloff %hd",
                          &v[0], &v[1], &v[2], &v[3], &v[4], &l->falloff);
            rc = n >= 5 ? 0 : errRead;  // a missing falloff keeps its value
        } else {
            rc = strmRead32(f->stream, v, 5);
            if (rc >= 0) rc = strmRead16(f->stream, &l->falloff, 1);
        }
        if (rc >= 0) {
            setColour(l, v);
            // The angles are in the chunk for every kind, but only a spot light takes them. The
            // inner angle is stored in degrees and turned back into a fraction: 54 of 60 gives
            // 0.9. A zero cone gives fraction 0 instead of a division by zero.
            if (l->kind == kLightSpot) {
                l->cone = static_cast<float>(v[3] * 0.017453292519944444);
                l->innerFraction = v[3] != 0 ? v[4] / v[3] : 0;
            }
            // The chunk holds no map number, so a light read in file-map mode continues with a
            // memory map.
            if (l->shadowMode & kShadowFileMap) {
                l->shadowMode =
                    static_cast<uint16_t>((l->shadowMode & ~kShadowFileMap) | kShadowMemoryMap);
            } else if ((l->shadowBits & 1) && l->shadowMode == 0) {
                l->shadowMode = kShadowRaytraced;
            }
        }
    }
    // The chunk is closed even after a failure, but the earlier error is the one returned.
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return write ? objfileWriteUnits(obj, f) : 0;
}
