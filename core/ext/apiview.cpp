// Lights, cameras, the scene and the active view through the extension
// interface. Light codes are the interface's own and are converted here.
#include <cmath>
#include <cstring>

#include "core/anim/path.h"
#include "core/base/node.h"
#include "core/base/vector.h"
#include "core/ext/api.h"
#include "core/model/pick.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

// Translates between the interface's small integer codes and the fields of light, scene, view and
// eye nodes. Light calls take a handle and return a neutral value, 0 or -1, when it is not a
// light; scene and view calls look up the current scene or active view afresh each time and do
// nothing useful without one. Light and fog setters only write fields, so the caller must ask for
// a redraw afterwards. View preset 4 is the state in which the eye is linked to a node, and the
// camera calls keep preset and link in step.
constexpr uint16_t kShadowRay = 1, kShadowMap = 2, kShadowMemory = 4;

LightNode* light(vlxLIGHT* l) {
    void* o = apiObj(l);
    return nodeGetClassId(o) == kClassLight ? static_cast<LightNode*>(o) : nullptr;
}
SceneNode* scene() {
    return static_cast<SceneNode*>(sceneGetCurrent());
}
// A view may exist without an eye, so callers have a single null test that covers both cases.
EyeNode* activeEye() {
    View* v = viewActive();
    return v ? v->eye : nullptr;
}
void copyMx(float* out, const Mx34& m) {
    std::memcpy(out, m.m, sizeof m.m);
}

}  // namespace

extern "C" {

int vlxLightCreateInScene(int kind) {
    if (kind == 0) return -4;
    // Code 3 is stored as kind 4 and code 2 as 2; every other nonzero code falls back to kind 1.
    return lightCreateInScene(kind == 3 ? 4 : kind == 2 ? 2 : 1);
}
int vlxLightGetType(vlxLIGHT* l) {
    LightNode* n = light(l);
    if (!n) return 0;
    switch (n->kind) {
        case 1:
            return 1;
        case 2:
            return 2;
        case kLightSpot:
            return 3;
        default:
            return 0;
    }
}
void vlxLightGetColor(vlxLIGHT* l, unsigned char* rgb) {
    if (LightNode* n = light(l); n && rgb) std::memcpy(rgb, n->color, 3);
}
void vlxLightSetColor(vlxLIGHT* l, const unsigned char* rgb) {
    if (LightNode* n = light(l); n && rgb) std::memcpy(n->color, rgb, 3);
}
// -1 marks a handle that is not a light, since 0 is an ordinary intensity.
float vlxLightGetIntensity(vlxLIGHT* l) {
    LightNode* n = light(l);
    return n ? n->intensity : -1.0f;
}
float vlxLightSetIntensity(vlxLIGHT* l, float intensity) {
    LightNode* n = light(l);
    if (!n) return -1.0f;
    n->intensity = intensity;
    return intensity;
}
int vlxLightGetFalloff(vlxLIGHT* l) {
    LightNode* n = light(l);
    // Stored values 0 to 2 are shifted up by one so that 0 can mean no answer: stored 1 reads back
    // as code 2.
    return n && n->falloff >= 0 && n->falloff <= 2 ? n->falloff + 1 : 0;
}
int vlxLightSetFalloff(vlxLIGHT* l, int code) {
    LightNode* n = light(l);
    if (!n || code == 0) return 0;
    // Codes other than 1 and 2 are stored as 2, yet the caller gets its own code back; after
    // setting 7, the getter reports 3.
    n->falloff = static_cast<int16_t>(code == 1 ? 0 : code == 2 ? 1 : 2);
    return code;
}
int vlxLightGetShadType(vlxLIGHT* l) {
    LightNode* n = light(l);
    if (!n) return 0;
    // Ray shadows win if both kinds of bit are set, and either of the two map bits reads as type
    // 2.
    if (n->shadowMode & kShadowRay) return 1;
    if (n->shadowMode & (kShadowMap | kShadowMemory)) return 2;
    return 0;
}
int vlxLightSetShadType(vlxLIGHT* l, int type) {
    LightNode* n = light(l);
    if (!n) return 0;
    // Clears all three shadow bits but keeps the rest of the mode, so exactly one kind is set
    // afterwards. A light with kShadowMemory that is set to type 2 therefore ends up with
    // kShadowMap instead.
    const uint16_t keep = static_cast<uint16_t>(n->shadowMode & ~(kShadowRay | kShadowMap | kShadowMemory));
    if (type == 1 || type == 2) {
        n->shadowBits |= 1;
        n->shadowMode = static_cast<uint16_t>(keep | (type == 1 ? kShadowRay : kShadowMap));
        return type;
    }
    // Any type other than 1 or 2 switches shadows off, in both the enable bit and the mode.
    n->shadowBits &= static_cast<uint16_t>(~1u);
    n->shadowMode = keep;
    return 0;
}
// Bit 0 of resolution holds this flag and the remaining bits hold the shadow map size, so code
// that touches either part must preserve the other.
int vlxLightIsShadImgDep(vlxLIGHT* l) {
    LightNode* n = light(l);
    return n ? (n->resolution & 1) : 0;
}
int vlxLightSetShadImgDep(vlxLIGHT* l, int flag) {
    LightNode* n = light(l);
    if (!n) return 0;
    n->resolution = static_cast<int16_t>(flag ? (n->resolution | 1) : (n->resolution & ~1));
    return flag;
}
int vlxLightGetShmapSize(vlxLIGHT* l) {
    LightNode* n = light(l);
    if (!n) return 0;
    // The flag bit is masked off before comparing: a stored 513 is size 512 with the flag on and
    // gives code 3. Sizes other than 128 and 512 read as code 2.
    const int32_t size = n->resolution & ~1;
    return size == 128 ? 1 : size == 512 ? 3 : 2;
}
int vlxLightSetShmapSize(vlxLIGHT* l, int code) {
    LightNode* n = light(l);
    if (!n || code == 0) return 0;
    // An unknown code changes nothing and returns 2, whatever size is stored.
    if (code < 1 || code > 3) return 2;
    const int32_t size = code == 1 ? 128 : code == 2 ? 256 : 512;
    // Keeps the flag in bit 0: code 1 on a stored 257 gives 128 | 1 = 129.
    n->resolution = static_cast<int16_t>(size | (n->resolution & 1));
    return code;
}
int vlxLightGetShmapSharpness(vlxLIGHT* l) {
    LightNode* n = light(l);
    return n && n->sharpness >= 1 && n->sharpness <= 3 ? n->sharpness : 0;
}
int vlxLightSetShmapSharpness(vlxLIGHT* l, int code) {
    LightNode* n = light(l);
    if (!n || code == 0) return 0;
    n->sharpness = static_cast<int16_t>(code == 1 ? 1 : code == 2 ? 2 : 3);
    return code;
}
float vlxLightGetSpotAngle(vlxLIGHT* l) {
    LightNode* n = light(l);
    return n && n->kind == kLightSpot ? n->cone : -1.0f;
}
float vlxLightSetSpotAngle(vlxLIGHT* l, float angle) {
    LightNode* n = light(l);
    if (!n || n->kind != kLightSpot) return -1.0f;
    // Wraps the angle by the remainder of pi, so 4.0 is stored as about 0.858. The remainder keeps
    // the sign of its input, and the value returned is the one stored, not the one passed.
    n->cone = static_cast<float>(std::fmod(double(angle), 3.14159265359));
    return n->cone;
}
float vlxLightGetSpotRatio(vlxLIGHT* l) {
    LightNode* n = light(l);
    return n && n->kind == kLightSpot ? n->innerFraction : -1.0f;
}
float vlxLightSetSpotRatio(vlxLIGHT* l, float ratio) {
    LightNode* n = light(l);
    // The range test is written as a negated match so that a NaN ratio is refused too.
    if (!n || n->kind != kLightSpot || !(ratio >= 0 && ratio <= 1)) return -1.0f;
    n->innerFraction = ratio;
    return ratio;
}
int vlxCameraCreateInScene(void) {
    return cameraCreateInScene();
}

int vlxSceneAddObject(vlxSOBJ* obj, int makeCurrent) {
    if (!obj) return -4;
    return sceneAddObject(apiObj(obj), makeCurrent ? 1 : 3);
}
int vlxSceneIsFogOn(void) {
    SceneNode* s = scene();
    return s ? s->fogEnable : 0;
}
void vlxSceneSwitchFog(unsigned char on) {
    if (SceneNode* s = scene()) s->fogEnable = on;
}
// The parameters run red, blue, green, while fogColor is stored red, green, blue, hence indices 0,
// 2, 1. The setter uses the same order, and callers must pass their arguments to suit. Any output
// pointer may be null.
void vlxSceneGetFogParms(unsigned char* red, unsigned char* blue, unsigned char* green,
                         uint16_t* fogNear, uint16_t* fogFar, uint16_t* fogMax) {
    SceneNode* s = scene();
    if (!s) return;
    if (red) *red = s->fogColor[0];
    if (blue) *blue = s->fogColor[2];
    if (green) *green = s->fogColor[1];
    if (fogNear) *fogNear = s->fogNear;
    if (fogFar) *fogFar = s->fogFar;
    if (fogMax) *fogMax = s->fogMax;
}
void vlxSceneSetFogParms(unsigned char red, unsigned char blue, unsigned char green,
                         uint16_t fogNear, uint16_t fogFar, uint16_t fogMax) {
    SceneNode* s = scene();
    if (!s) return;
    s->fogColor[0] = red;
    s->fogColor[2] = blue;
    s->fogColor[1] = green;
    s->fogNear = fogNear;
    s->fogFar = fogFar;
    s->fogMax = fogMax;
}
void vlxSceneDraw(void) {
    viewsRedrawScene();
}
void vlxAllViewsRefresh(void) {
    viewsRedrawScene();
}
void vlxAViewRefresh(void) {
    if (View* v = viewActive()) viewRedrawSceneFlags(v, 3);
}

void* vlxAViewGetHwnd(void) {
    View* v = viewActive();
    return v ? static_cast<void*>(v->window) : nullptr;
}
int vlxAViewGetRenderMode(void) {
    View* v = viewActive();
    if (!v || !v->driver) return 0;
    // The code is derived from an exact, case-sensitive match on the driver's name, so a renamed
    // or new driver reports 0 until it is added here.
    const char* name = v->driver->name;
    if (std::strcmp(name, "Wire") == 0) return 1;
    if (std::strcmp(name, "D3D") == 0) return 3;
    if (std::strcmp(name, "ThreeDR") == 0) return 2;
    return 0;
}
int vlxAViewGetViewMode(void) {
    View* v = viewActive();
    return v ? v->preset : 0;
}
int vlxAViewSetViewMode(int mode) {
    View* v = viewActive();
    void* cur = selGetCurrobj();
    // Preset 4 needs a current object to link to, so without a selection it is refused before the
    // view changes.
    if (!v || mode < 0 || mode > 4 || (mode == 4 && !cur)) return 0;
    const int16_t old = v->preset;
    const uint32_t rc = viewSetPreset(v, mode);
    // The old link is removed before a new one is attached, so choosing 4 while already in 4 moves
    // the link to the present selection.
    if (rc && old == 4) (void)eyeLinkDetach(v);
    if (mode == 4) (void)eyeLinkAttach(v, cur);
    return static_cast<int>(rc);
}
int vlxAViewSetCameraMode(vlxGNODE* node) {
    View* v = viewActive();
    void* n = apiObj(node);
    if (!v || apiTypeOf(n) <= 100) return -4;
    // Remembered so that a failed attach can put the view back into the preset it had.
    const int16_t old = v->preset;
    (void)viewSetPreset(v, 4);
    const int32_t rc = eyeLinkAttach(v, n);
    if (rc < 0) (void)viewSetPreset(v, old);
    return rc;
}
void vlxAViewUnsetCameraMode(void) {
    if (View* v = viewActive()) (void)eyeLinkDetach(v);
}
vlxGNODE* vlxAViewGetCameraObj(void) {
    View* v = viewActive();
    // Only preset 4 has a linked node to report; the link is looked up as a child of the eye.
    if (!v || v->preset != 4 || !v->eye) return nullptr;
    auto* link = static_cast<EyeLink*>(nodeFindChild(v->eye, kClassEyeLink));
    return link ? apiHandle<vlxGNODE>(link->target) : nullptr;
}
void vlxAViewGetPosition(float* out3) {
    EyeNode* e = activeEye();
    // The eye's axes array is read in groups of three floats: position at 0, the axis that banking
    // turns at 3, and the viewing direction at 9.
    if (e && out3) std::memcpy(out3, e->head.axes, 3 * sizeof(float));
}
void vlxAViewGetDirection(float* out3) {
    EyeNode* e = activeEye();
    if (e && out3) std::memcpy(out3, e->head.axes + 9, 3 * sizeof(float));
}
float vlxAViewGetBankAngle(void) {
    EyeNode* e = activeEye();
    return e ? eyeGetBank(e) : 0.0f;
}
float vlxAViewGetZoom(void) {
    EyeNode* e = activeEye();
    return e ? e->zoom : 0.0f;
}
void vlxAViewSetView(const float* position, const float* target, int flag) {
    EyeNode* e = activeEye();
    if (e && position && target) eyeLookAt(e, position, target, flag);
}
// Turns the eye from its present bank, so the angle adds to what is already there and is in
// radians. With d = (0,0,1), x = (1,0,0) and a quarter turn, dot is 0 and cross is (0,1,0), so x
// becomes (0,1,0).
void vlxAViewSetBank(float angle) {
    EyeNode* e = activeEye();
    if (!e) return;
    float* x = e->head.axes + 3;
    const float* d = e->head.axes + 9;
    // Rodrigues: x turned about the unit viewing direction d.
    const double c = std::cos(angle), s = std::sin(angle);
    const double dot = double(x[0]) * d[0] + double(x[1]) * d[1] + double(x[2]) * d[2];
    const double cross[3] = {double(d[1]) * x[2] - double(d[2]) * x[1],
                             double(d[2]) * x[0] - double(d[0]) * x[2],
                             double(d[0]) * x[1] - double(d[1]) * x[0]};
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<float>(x[i] * c + cross[i] * s + d[i] * dot * (1 - c));
    (void)mxNormalize3f(r);
    // The new axis and the change bit must both be in place before eyeUpdateOrientation runs,
    // because it works from the eye alone.
    std::memcpy(x, r, sizeof r);
    e->eyeChanges |= 16;
    eyeUpdateOrientation(e);
}
float vlxAViewSetZoom(float zoom) {
    EyeNode* e = activeEye();
    return e ? eyeSetZoom(e, zoom) : 0.0f;
}
float* vlxAViewGetWorld2VportTxmx(float* out12) {
    EyeNode* e = activeEye();
    if (!e || !out12) return nullptr;
    copyMx(out12, e->projection);
    return out12;
}
float* vlxAViewGetWorld2EyeTxmx(float* out12) {
    EyeNode* e = activeEye();
    if (!e || !out12) return nullptr;
    copyMx(out12, e->viewBasis);
    return out12;
}
float* vlxAViewGetEye2WorldTxmx(float* out12) {
    EyeNode* e = activeEye();
    if (!e || !out12) return nullptr;
    copyMx(out12, e->eyeToWorld);
    return out12;
}
void vlxAViewGetMouseRay(int16_t x, int16_t y, float* origin3, float* direction3) {
    View* v = viewActive();
    if (!v || !v->eye) return;
    const int32_t screen[2] = {x, y};
    float ray[6];
    // The six floats are the ray's origin followed by its direction. Only the direction is
    // normalised, and either output may be null.
    eyeScreenToEye(v->eye, v->driver, screen, ray);
    (void)mxNormalize3f(ray + 3);
    if (origin3) std::memcpy(origin3, ray, 3 * sizeof(float));
    if (direction3) std::memcpy(direction3, ray + 3, 3 * sizeof(float));
}
int vlxAViewPickRoot(int16_t x, int16_t y, vlxGNODE** out) {
    View* v = viewActive();
    if (!v) return 0;
    const int32_t point[2] = {x, y};
    // A null result means nothing lies under the point; then out is left as it was.
    void* hit = viewPickTopObject(v, point, nullptr, nullptr);
    if (!hit) return 0;
    if (out) *out = apiHandle<vlxGNODE>(hit);
    return 1;
}
// A polyhedron is searched directly and a group through its tree. A null handle first finds the
// top object under the point and searches that, and any other class is refused. Outputs are
// written only on a hit, and outObj then names the polyhedron that owns the vertex, which can lie
// below the object passed in.
int vlxAViewPickVertex(vlxGNODE* obj, int16_t x, int16_t y, vlxPOLYHEDRON** outObj,
                       int* outVertex) {
    View* v = viewActive();
    if (!v) return 0;
    void* o = apiObj(obj);
    uint32_t vertex = 0;
    void* hitObj = nullptr;
    if (o && nodeGetClassId(o) == kClassPolyhedron) {
        if (pickObjectVertex(static_cast<Polyhedron*>(o), v, x, y, 4, &vertex) < 0) return 0;
        // The direct search reports no object, so the hit is the polyhedron that was passed.
        hitObj = o;
    } else {
        if (!o) {
            const int32_t point[2] = {x, y};
            o = viewPickTopObject(v, point, nullptr, nullptr);
        } else if (nodeGetClassId(o) != kClassGroup) {
            return 0;
        }
        if (!o || pickVertex(o, v, x, y, 4, &vertex, &hitObj) < 0) return 0;
    }
    if (outObj) *outObj = apiHandle<vlxPOLYHEDRON>(hitObj);
    if (outVertex) *outVertex = static_cast<int>(vertex);
    return 1;
}
int vlxAViewPickFace(vlxGNODE* obj, int16_t x, int16_t y, vlxPOLYHEDRON** outObj, int* outFace,
                     float* outDistance) {
    View* v = viewActive();
    if (!v) return 0;
    void* o = apiObj(obj);
    if (!o) {
        const int32_t point[2] = {x, y};
        o = viewPickTopObject(v, point, nullptr, nullptr);
    } else if (nodeGetClassId(o) != kClassPolyhedron && nodeGetClassId(o) != kClassGroup) {
        return 0;
    }
    if (!o) return 0;
    // A face index that is still negative after the search is the sign of a miss; the search's own
    // return value is not used.
    int32_t face = -1;
    float best = 100000.0f;
    void* hit = nullptr;
    (void)pickFaceTree(o, v, x, y, 0, &face, &best, &hit);
    if (face < 0) return 0;
    if (outObj) *outObj = apiHandle<vlxPOLYHEDRON>(hit);
    if (outFace) *outFace = face;
    if (outDistance) *outDistance = best;
    return 1;
}

}  // extern "C"
