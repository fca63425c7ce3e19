// Property, transform, light and camera builders. Holds: property nodes
// replace what the traversal state holds (arrays by reference, never
// copied); transform nodes multiply the model or texture stack with the
// node's matrix applied first; angles arrive negated (the reader stores
// them so) and mxMakeRotMx3f turns clockwise seen from the axis tip, so
// the two together turn as VRML does.
#include <cmath>
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLGEOM.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"

namespace {

// Three rows of four: the diagonal sits at 0, 5 and 10, the translation at 3, 7 and 11. The
// helpers below index by this layout.
constexpr Mx34 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};

// The new reference is taken before the old one is released. If the slot already holds the same
// array, the reverse order could free it in between.
void replaceArray(ChunkedArray** slot, ChunkedArray* with) {
    carrAddRef(with);
    carrRelease(slot);
    *slot = with;
}

Mx34 translation(const float* v) {
    Mx34 m = kIdentity;
    m.m[3] = v[0], m.m[7] = v[1], m.m[11] = v[2];
    return m;
}

// Scale by f about centre, along the world axes.
Mx34 scaleAbout(const float* centre, const float* f) {
    Mx34 m = kIdentity;
    for (int r = 0; r < 3; ++r) {
        m.m[5 * r] = f[r];
        // This offset keeps the centre fixed. With centre 2 and factor 3 it is 2 - 6 = -4, and the
        // centre maps to 3 * 2 - 4 = 2.
        m.m[4 * r + 3] = centre[r] - f[r] * centre[r];
    }
    return m;
}

// m = step after m.
void then(Mx34* m, const Mx34& step) {
    // The result is built in a separate matrix because m is also an input of the composition.
    Mx34 out;
    mxCompose3f(m, &step, &out);
    *m = out;
}

// The rotation record of a field: axis (normalised in a copy) and the
// stored angle; false when it turns nothing.
bool rotationOf(const float* r, const float* centre, Mx34* out) {
    float axis[3] = {r[0], r[1], r[2]};
    // On false, out is left unwritten, so callers must test the result before using the matrix. A
    // zero-length axis counts as no turn, just like a zero angle.
    if (r[3] == 0 || mxNormalize3f(axis) == 0) return false;
    mxMakeRotMx3f(centre, axis, r[3], out, nullptr);
    return true;
}

}  // namespace

// ---- properties

int32_t VRMLBuildCoordinate3(VRMLParseState* s, VRMLNode* n) {
    // The state and the node now share one array, so a later change to its contents would show
    // through both.
    replaceArray(&s->traversal.coords, n->data.coordinate3.point);
    return 0;
}

int32_t VRMLBuildTextureCoordinate2(VRMLParseState* s, VRMLNode* n) {
    replaceArray(&s->traversal.texCoords, n->data.textureCoordinate2.point);
    return 0;
}

int32_t VRMLBuildMaterial(VRMLParseState* s, VRMLNode* n) {
    // All six arrays are replaced together, so nothing of an earlier material remains in effect.
    VRMLTraversal& t = s->traversal;
    replaceArray(&t.ambient, n->data.material.ambient);
    replaceArray(&t.diffuse, n->data.material.diffuse);
    replaceArray(&t.specular, n->data.material.specular);
    replaceArray(&t.emissive, n->data.material.emissive);
    replaceArray(&t.shininess, n->data.material.shininess);
    replaceArray(&t.transparency, n->data.material.transparency);
    return 0;
}

int32_t VRMLBuildMaterialBinding(VRMLParseState* s, VRMLNode* n) {
    // roundShape reads this when it decides whether the caps get materials of their own.
    s->traversal.materialBinding = n->data.binding.value;
    return 0;
}

int32_t VRMLBuildShapeHints(VRMLParseState* s, VRMLNode* n) {
    s->traversal.vertexOrdering = n->data.shapeHints.vertexOrdering;
    s->traversal.shapeType = n->data.shapeHints.shapeType;
    s->traversal.faceType = n->data.shapeHints.faceType;
    s->traversal.creaseAngle = n->data.shapeHints.creaseAngle;
    return 0;
}

int32_t VRMLBuildFontStyle(VRMLParseState* s, VRMLNode* n) {
    s->traversal.font.size = n->data.fontStyle.size;
    s->traversal.font.family = static_cast<uint16_t>(n->data.fontStyle.family);
    s->traversal.font.style = n->data.fontStyle.style;
    return 0;
}

int32_t VRMLBuildTexture2Transform(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.texture2Transform;
    // Without a centre or a turn, offset and scale go into the placement record and the texture
    // matrix is not touched. Other cases take the matrix route below.
    if (d.center[0] == 0 && d.center[1] == 0 && d.rotation == 0) {
        VRMLTexPlacement& p = s->traversal.placement;
        p.offsetU = d.translation[0], p.offsetV = d.translation[1];
        p.scaleU = d.scaleFactor[0], p.scaleV = d.scaleFactor[1];
        return 0;
    }
    const float c[3] = {d.center[0], d.center[1], 0};
    const float f[3] = {d.scaleFactor[0], d.scaleFactor[1], 1};
    const float z[3] = {0, 0, 1};
    const float t[3] = {d.translation[0], d.translation[1], 0};
    // Scale, then turn, both about the centre, then move. With centre 0.5, scale 2, no turn and a
    // shift of 0.1, a u of 1 becomes 1.5 and then 1.6.
    Mx34 m = scaleAbout(c, f), r;
    mxMakeRotMx3f(c, z, d.rotation, &r, nullptr);
    then(&m, r);
    then(&m, translation(t));
    VRMLTexXformMultiply(s, &m);
    return 0;
}

// ---- transforms

int32_t VRMLBuildRotation(VRMLParseState* s, VRMLNode* n) {
    Mx34 r;
    if (rotationOf(n->data.rotation.rotation, nullptr, &r)) VRMLXformMultiply(s, &r);
    return 0;
}

int32_t VRMLBuildTransform(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.transform;
    Mx34 m = kIdentity, r;
    const float* so = d.scaleOrientation;
    // The scale acts along tilted axes: turn back by the scale orientation, scale, turn forward
    // again. With a quarter turn about z and factors 2, 1, 1, the stretch ends up along y instead
    // of x.
    const float soBack[4] = {so[0], so[1], so[2], -so[3]};
    bool oriented = rotationOf(soBack, d.center, &r);
    if (oriented) then(&m, r);
    then(&m, scaleAbout(d.center, d.scaleFactor));
    // This call refills r with the forward turn. It succeeds whenever the reversed one did, as
    // both have the same axis and their angles are zero together, so the pair stays balanced.
    if (oriented && rotationOf(so, d.center, &r)) then(&m, r);
    // The node's own rotation follows the finished scale, and the translation comes last so that
    // it is neither scaled nor turned.
    if (rotationOf(d.rotation, d.center, &r)) then(&m, r);
    then(&m, translation(d.translation));
    VRMLXformMultiply(s, &m);
    return 0;
}

int32_t VRMLBuildMatrixTransform(VRMLParseState* s, VRMLNode* n) {
    Mx34 m;
    // A raw copy, so the node's matrix must already be stored in the row layout of Mx34.
    memcpy(&m, &n->data.matrixTransform.matrix, sizeof m);
    VRMLXformMultiply(s, &m);
    return 0;
}

int32_t VRMLBuildScale(VRMLParseState* s, VRMLNode* n) {
    const float origin[3] = {0, 0, 0};
    Mx34 m = scaleAbout(origin, n->data.scale.scaleFactor);
    VRMLXformMultiply(s, &m);
    return 0;
}

int32_t VRMLBuildTranslation(VRMLParseState* s, VRMLNode* n) {
    Mx34 m = translation(n->data.translation.translation);
    VRMLXformMultiply(s, &m);
    return 0;
}

// ---- lights and cameras

int32_t VRMLBuildLight(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.light;
    n->object = nullptr;
    // A light that is switched off counts as success with a null object, so callers must not take
    // 0 as a promise that n->object is set.
    if (!d.on) return 0;
    void* obj = nullptr;
    if (int32_t rc = lightCreate(&obj, nullptr); rc < 0) return rc;
    LightNode* l = static_cast<LightNode*>(obj);
    l->intensity = d.intensity;
    for (int k = 0; k < 3; ++k) {
        float c = d.color[k] * 255.0f;
        // Clamped before the cast, since a value outside 0 to 255 does not fit the byte. Fractions
        // are cut off: 0.5 gives 127.5 and is stored as 127.
        l->color[k] = static_cast<uint8_t>(c <= 0 ? 0 : c >= 255 ? 255 : c);
    }
    // A direction turned from +z, right-handed.
    auto towards = [&](const float* dir, Mx34* out) {
        float z[3] = {0, 0, 1}, to[3] = {dir[0], dir[1], dir[2]}, axis[3];
        // A zero direction has no angle to +z, so the light keeps its default heading.
        if (mxMagnitude3f(to) == 0) return (void)(*out = kIdentity);
        float angle = mxAngleBtwVecs3f(z, to, axis);
        mxMakeRotMx3f(nullptr, axis, angle, out, nullptr);
    };
    Mx34 m;
    switch (n->code) {
        case VRMLTOK_POINTLIGHT:
            l->kind = kLightLocal;
            l->shadowMode = kShadowRaytraced;
            m = translation(d.location);
            VRMLPlaceObjectWith(s, l, &m);
            break;
        case VRMLTOK_DIRECTIONALLIGHT:
            l->kind = kLightInfinite;
            l->shadowMode = kShadowRaytraced;
            towards(d.direction, &m);
            VRMLPlaceObjectWith(s, l, &m);
            break;
        // Any code other than the two above is built as a spot light, so a new kind of light needs
        // its own case.
        default:  // SpotLight
            l->kind = kLightSpot;
            l->shadowMode = kShadowMemoryMap;
            l->cone = d.cutOffAngle;
            // The drop-off is inverted: a rate of 0.25 gives an inner fraction of 0.75.
            l->innerFraction = 1 - d.dropOffRate;
            towards(d.direction, &m);
            // The turn comes before the move; the other way round, the location itself would be
            // swung about the origin.
            then(&m, translation(d.location));
            // With the axis conversion, as every other light.
            VRMLPlaceObjectWith(s, l, &m);
            break;
    }
    VRMLSetObjectName(l, n->name, 0);
    VRMLPendingLightAdd(l);
    n->object = l;
    return 0;
}

int32_t VRMLBuildCamera(VRMLParseState* s, VRMLNode* n) {
    const auto& d = n->data.camera;
    n->object = nullptr;
    void* obj = nullptr;
    if (int32_t rc = cameraCreate(&obj); rc < 0) return rc;
    CameraNode* cam = static_cast<CameraNode*>(obj);
    // Numbers run from 0 to 7 and then repeat, so the ninth camera is 0 again and the number does
    // not identify a camera uniquely.
    cam->number = static_cast<uint16_t>(s->cameraCounter % 8);
    s->cameraCounter++;
    VRMLSetObjectName(cam, n->name, 0);

    Mx34 model, rot;
    float scale[6];
    VRMLXformCurrent(s, &model);
    mxUnMatrix3f(&model, &rot, scale);
    TransformRecord r;
    xformInit(&r);
    // Only the first scale factor of the model matrix is used, so an uneven model scale reaches
    // the camera as one factor.
    xformScale(&r, nullptr, nullptr, 7, scale[0]);
    (void)nodeApplyXformTree(cam, &r, 3);
    // A narrower view gives a larger factor: a height angle of 90 degrees gives 1 / (2.5 * 1) =
    // 0.4, one of 45 degrees about 0.97. A zero angle would divide by zero and falls back to 1.
    float half = d.heightAngle / 2;
    float zoom = std::tan(half) != 0 ? 1 / (2.5f * std::tan(half)) : 1;
    xformInit(&r);
    // The zoom works along the camera's own axes, so it has to happen before they are turned
    // below.
    xformScale(&r, nullptr, cam->head.axes + 3, 4, zoom);
    (void)nodeApplyXformTree(cam, &r, 3);

    // F: the camera's own turn, its orientation and position, then the
    // model matrix.
    const float y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    Mx34 f, step;
    // These two clockwise quarter turns by negative angles take x to -z, the direction in which a
    // VRML camera looks by default, and z to y, which is up in VRML.
    mxMakeRotMx3f(nullptr, y, -kVRMLHalfPi, &f, nullptr);
    mxMakeRotMx3f(nullptr, z, -kVRMLHalfPi, &step, nullptr);
    then(&f, step);
    if (rotationOf(d.orientation, nullptr, &step)) then(&f, step);
    then(&f, translation(d.position));
    then(&f, model);
    float origin[3];
    // The position is taken from f now, because the rotation split off below has its translation
    // set to zero.
    mxGetMxTranslation3f(&f, origin);

    Mx34 fRot;
    // The scale from this split is dropped, since the camera has already been scaled above.
    mxUnMatrix3f(&f, &fRot, scale);
    const float zero[3] = {0, 0, 0};
    mxSetMxTranslation3f(&fRot, zero);
    // A pure turn: the camera applies turns to its frame, general
    // matrices not.
    xformInit(&r);
    xformSetMatrix(&r, &fRot);
    // Set after xformSetMatrix, so it overrides whatever kind that call leaves in the record.
    r.kind = kXformRotate;
    (void)nodeApplyXformTree(cam, &r, 3);
    float turned[9];
    mxRotateAxes3f(&fRot, cam->head.axes + 3, turned);
    // head.axes holds the origin in its first three floats and the three axis vectors in the next
    // nine. Both parts are written by hand here to match the new frame.
    memcpy(cam->head.axes + 3, turned, sizeof turned);

    xformInit(&r);
    xformTranslate(&r, origin, nullptr);
    (void)nodeApplyXformTree(cam, &r, 3);
    memcpy(cam->head.axes, origin, sizeof origin);

    xformInit(&r);
    // This quarter turn follows the move, so it acts on the camera as placed and not just on its
    // heading.
    xformRotate(&r, nullptr, x, -kVRMLHalfPi);
    (void)nodeApplyXformTree(cam, &r, 3);

    carrAppend(s->traversal.cameras, &obj);
    // The append's outcome is read from the array's failed flag. On failure the camera is deleted
    // and n->object stays null.
    if (s->traversal.cameras->failed) {
        (void)nodeDeleteTree(obj);
        return errNoMemory;
    }
    n->object = cam;
    return 0;
}
