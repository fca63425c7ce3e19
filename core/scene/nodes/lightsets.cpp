// The default light sets an empty scene receives, chosen by state 474, and
// the state's handler that replaces a scene's lights by a chosen set.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/xformtree.h"
#include "core/view/sceneview.h"

namespace {
// In either reading the colour runs from 0 to 1 and addLight scales it to bytes. A direction may
// have any length, because axesFromDirection normalises it.
struct LightSpec {
    float v[3];  // direction, or position for local lights
    float color[3];
};
constexpr uint32_t kTextReplaceLights = 5084;
constexpr LightSpec kWhite[4] = {{{1, 1, -1}, {0.85f, 0.85f, 0.85f}},
                                 {{-1, -1, -1}, {0.8f, 0.8f, 0.8f}},
                                 {{0, 1, 1}, {0.6f, 0.6f, 0.6f}},
                                 {{1, -1, 0}, {0.7f, 0.7f, 0.7f}}};
constexpr LightSpec kVrml[2] = {{{1, 1, -1}, {0.85f, 0.85f, 0.85f}},
                                {{1, -1, 0}, {0.7f, 0.7f, 0.7f}}};
constexpr LightSpec kColoured[3] = {{{4.827f, -1.121f, 4.089f}, {1.0f, 0.65f, 0.38f}},
                                    {{-3.631f, -5.116f, 3.046f}, {0.01f, 0.7f, 1.0f}},
                                    {{1.226f, 5.39f, 2.93f}, {0.8f, 0.8f, 0.8f}}};
// The nine floats are the x, y and z axes in that order, the layout head.axes has from index 3 on,
// so they can be copied across three at a time.
struct DaySpec {
    float axes[9];
    float color[3];
};
constexpr DaySpec kDaylight[3] = {
    {{0.99639f, 0.07497f, -0.03983f, 0.08488f, -0.88515f, 0.45751f, -0.00096f, -0.45924f,
      -0.88831f},
     {0.64f, 0.64f, 0.5f}},
    {{-0.9974f, -0.06232f, 0.03634f, 0.07202f, -0.88976f, 0.45071f, 0.00424f, 0.45215f, 0.89193f},
     {0.18f, 0.23f, 0.35f}},
    {{0.99739f, 0.06232f, -0.03634f, 0.07202f, -0.88976f, 0.45071f, -0.00425f, -0.45215f,
      -0.89193f},
     {0.93f, 0.93f, 0.73f}}};

// Transform = rotation whose columns are the axes, translation 0.
void xformFromAxes(LightNode* l) {
    // Elements 0 to 2 of axes are the position and are left out here. Row r of the matrix takes
    // component r of the x, y and z axes. Call this after any change to the axes, since nothing
    // here keeps the two in step.
    const float* a = l->head.axes;
    for (int r = 0; r < 3; ++r) {
        l->head.xform.m[4 * r] = a[3 + r];
        l->head.xform.m[4 * r + 1] = a[6 + r];
        l->head.xform.m[4 * r + 2] = a[9 + r];
        l->head.xform.m[4 * r + 3] = 0;
    }
}

// Builds a right-handed frame round the direction: y is z cross up, x is y cross z. For (1, 1,
// -1), y comes out as (0.707, -0.707, 0). The direction must not be parallel to (0, 0, 1), or the
// first product is zero and y has no direction; the table entries all have an x or y part.
void axesFromDirection(LightNode* l, const float* d) {
    float* a = l->head.axes;
    float z[3] = {d[0], d[1], d[2]};
    mxNormalize3f(z);
    const float up[3] = {0, 0, 1};
    float y[3], x[3];
    mxXProdVec3f(z, up, y);
    mxNormalize3f(y);
    mxXProdVec3f(y, z, x);
    std::memcpy(a + 3, x, sizeof x);
    std::memcpy(a + 6, y, sizeof y);
    std::memcpy(a + 9, z, sizeof z);
    xformFromAxes(l);
}

// The light is on the scene's chain when this returns but has no parent yet; the caller sets it up
// and then hands it to place. *out is written on success alone.
int32_t addLight(void* scene, uint16_t kind, const float* color, LightNode** out) {
    void* obj = nullptr;
    int32_t rc = lightCreate(&obj, scene);
    if (rc < 0) return rc;
    LightNode* l = static_cast<LightNode*>(obj);
    l->kind = kind;
    l->shadowMode = kShadowRaytraced;
    // The cast truncates: 0.85 becomes 216 (from 216.75) and 1.0 becomes 255. A component above 1
    // would not fit the byte.
    for (int i = 0; i < 3; ++i) l->color[i] = static_cast<uint8_t>(color[i] * 255.0f);
    char name[32];
    (void)resLoadString(kind == kLightInfinite ? 8248 : 8249, name, sizeof name);
    (void)nodeSetName(obj, name, 0);
    *out = l;
    return 0;
}

// Gives the finished light its parent. Outside the current scene a light that cannot be attached
// is deleted, so it does not stay behind without a parent.
int32_t place(void* scene, LightNode* l) {
    if (scene == sceneGetCurrent()) return sceneAddObject(l, 0);
    int32_t rc = nodeAttachChild(scene, l);
    if (rc < 0) (void)nodeDeleteTree(l);
    return rc;
}
}  // namespace

// A null scene, or one that already has a light, returns 0 unchanged, so repeated calls add
// nothing. The first failure ends the loop and is returned; lights placed before it stay.
int32_t sceneCreateDefaultLights(void* scene) {
    SceneNode* s = static_cast<SceneNode*>(scene);
    if (!s || s->lightChain) return 0;
    uint16_t v = svGet(kStateDefaultLight);
    // Bit 4 means no lights, but for the current scene alone; another scene gets the three
    // coloured local lights instead.
    if ((v & 4) && scene != sceneGetCurrent()) v = 2;
    int32_t rc = 0;
    LightNode* l = nullptr;
    // The bits are tested in a fixed order, 1, 8, 2, then 16, so a value of 3 gives the white set.
    if (v & 1 || v & 8) {
        const LightSpec* set = (v & 1) ? kWhite : kVrml;
        int32_t n = (v & 1) ? 4 : 2;
        for (int32_t i = 0; i < n && rc >= 0; ++i) {
            rc = addLight(scene, kLightInfinite, set[i].color, &l);
            if (rc >= 0) {
                axesFromDirection(l, set[i].v);
                l->intensity = 1.0f;
                rc = place(scene, l);
            }
        }
    } else if (v & 2) {
        for (int32_t i = 0; i < 3 && rc >= 0; ++i) {
            rc = addLight(scene, kLightLocal, kColoured[i].color, &l);
            if (rc >= 0) {
                l->intensity = 1.3f;
                l->falloff = 1;
                TransformRecord r;
                xformInit(&r);
                xformTranslate(&r, kColoured[i].v, nullptr);
                (void)nodeApplyXformTree(l, &r, 3);
                rc = place(scene, l);
            }
        }
    } else if (v & 16) {
        for (int32_t i = 0; i < 3 && rc >= 0; ++i) {
            rc = addLight(scene, kLightInfinite, kDaylight[i].color, &l);
            if (rc >= 0) {
                for (int32_t k = 0; k < 3; ++k) {
                    std::memcpy(l->head.axes + 3 + 3 * k, kDaylight[i].axes + 3 * k,
                                3 * sizeof(float));
                    // The table is rounded to five decimals, so the axes are brought back to unit
                    // length before the matrix is made from them.
                    mxNormalize3f(l->head.axes + 3 + 3 * k);
                }
                xformFromAxes(l);
                l->intensity = 1.0f;
                // Just the third light casts shadows. addLight sets a shadow mode on the others
                // too, but lightFormatRenderAttrs ignores it while bit 0 is clear.
                if (i == 2) l->shadowBits |= 1;
                rc = place(scene, l);
            }
        }
    }
    return rc;
}

// Answering No returns at once, before the svSet and the redraw below. A scene without lights is
// not asked about.
void lightResetSceneLights(uint16_t, uint16_t value, uint16_t) {
    auto* s = static_cast<SceneNode*>(sceneGetCurrent());
    if (s && s->lightChain) {
        if (!msgBoxYesNo(0, kTextReplaceLights)) return;
        // A selected light is deselected first, so that the selection does not point at a node the
        // loop below deletes.
        void* current = selGetCurrobj();
        if (current && nodeGetClassId(current) == kClassLight) (void)selSetCurrobj(nullptr, 3, 0);
        while (s->lightChain) (void)nodeDeleteTree(s->lightChain);
    }
    (void)svSet(kStateDefaultLight, value);
    // The new value has to be stored before this call, which reads it back from the state. The
    // chain is empty by now, so the call does not return early.
    if (s) (void)sceneCreateDefaultLights(s);
    (void)animRuxEditorReset();
    viewsRedrawScene();
}
