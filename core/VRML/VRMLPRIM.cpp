// Spheres, cylinders, cones and cubes: the core's primitives, turned into
// VRML's frame (y up, axis of revolution along y), textured as VRML 1.0
// textures them and given the state's materials. Spheres, cylinders and
// cones are level-of-detail groups of several resolutions; a cube is one
// polyhedron.
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLGEOM.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLSTATE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {

// Sets the autofacet angle of the first material of a polyhedron.
void autofacet(Polyhedron* p, int32_t degrees) {
    // The count and null tests make this a no-op on a polyhedron without a first material. It
    // therefore has to run after materials(), and only entry 0 is changed, even when there are
    // several materials.
    if (p->materials.count > 0 && p->materials.entries[0].material)
        (void)matSetProp(static_cast<MaterialNode*>(p->materials.entries[0].material),
                         kMatPropAutofacet, degrees, kMatPropEnd);
}

// VRMLBuildMaterials fills p's materials from the state for the given number of parts. The index
// table it returns is not used here and is freed at once, on failure too.
int32_t materials(VRMLParseState* s, Polyhedron* p, int32_t parts, int32_t code) {
    uint32_t* table = nullptr;
    int32_t count = 0;
    int32_t rc = VRMLBuildMaterials(s, p, parts, code, &table, &count);
    memFree(table);
    // Every face starts on material 0. A shape with materials per part must assign them after this
    // call, as roundShape does for its caps, or they would be reset.
    for (int32_t f = 0; f < p->faceCount; ++f) p->faces[f]->material = 0;
    return rc;
}

// Runs the levels of a primitive inside its level-of-detail group.
template <class Level>
int32_t lodShape(VRMLParseState* s, VRMLNode* n, int32_t levels, Level level) {
    // Cleared first, so that a node built before does not keep its old pointer if opening the
    // group fails.
    n->object = nullptr;
    if (int32_t rc = VRMLLodOpen(s, n); rc < 0) return rc;
    // While the group is pushed, the levels attach beneath it. The flag remembers whether the push
    // succeeded, because only then may it be popped.
    int32_t rc = VRMLGroupPush(s, n);
    bool pushed = rc >= 0;
    for (int32_t i = 0; rc >= 0 && i < levels; ++i) {
        Polyhedron* p = nullptr;
        // level must store its polyhedron in p as soon as it exists, even if a later step fails,
        // since the cleanup below can delete only what it was given.
        rc = level(i, &p);
        if (rc >= 0) rc = polyhInitMaterialsTree(p);
        // Until it is attached, a level belongs to this loop and is deleted by itself. Once
        // attached, it goes with the group.
        if (rc >= 0) {
            VRMLAttachObjectTo(s, p);
        } else if (p) {
            (void)nodeDeleteTree(p);
        }
    }
    // The group leaves the stack before it may be deleted, so the stack does not keep a pointer to
    // a dead node. The delete then drops the levels already attached and clears n->object.
    if (pushed) VRMLGroupPop(s);
    if (rc < 0) (void)nodeDeleteAndClear(&n->object);
    return rc;
}

}  // namespace

// ---- sphere

int32_t VRMLBuildSphere(VRMLParseState* s, VRMLNode* n) {
    // Both tables are indexed by level, coarsest first: level 0 is 5 by 5 with switch value 50,
    // level 4 is 20 by 20 with 0. They must stay the same length as the level count passed to
    // lodShape.
    static const int32_t kRes[5] = {5, 8, 12, 15, 20};
    static const float kSwitch[5] = {50, 30, 12, 4, 0};
    float radius = n->data.sphere.radius;
    return lodShape(s, n, 5, [&](int32_t i, Polyhedron** out) -> int32_t {
        Polyhedron* p = primCreateSphere(kRes[i], kRes[i], radius);
        if (!p) return errNoMemory;
        *out = p;
        p->lodSwitch = kSwitch[i];
        VRMLSetObjectName(p, n->name, 0);
        const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
        Mx34 rz, rx, m;
        // As mxMakeRotMx3f turns clockwise, the z turn followed by the x turn takes x to -z, y to
        // -x and z to y. That is the mapping VRMLMakeCylinderLevel writes out by hand; swapping
        // the two turns would give another one.
        mxMakeRotMx3f(nullptr, z, -kVRMLHalfPi, &rz, nullptr);
        mxMakeRotMx3f(nullptr, x, kVRMLHalfPi, &rx, nullptr);
        mxCompose3f(&rz, &rx, &m);
        VRMLPlaceObjectWith(s, p, &m);
        if (int32_t rc = materials(s, p, 1, VRMLTOK_SPHERE); rc < 0) return rc;
        VRMLTransformUvs(s, p);
        if (i == 0) autofacet(p, 45);
        return 0;
    });
}

// ---- cylinder and cone

namespace {

int32_t VRMLMakeCylinderLevel(VRMLParseState* s, int32_t sides, int32_t rings, float switchValue,
                              float radiusA, float radiusB, float height, int32_t parts,
                              Polyhedron** out) {
    Polyhedron* p = primCreateCylinder(sides, rings, radiusA, radiusB, height, parts, 0);
    if (!p) return errNoMemory;
    *out = p;
    p->lodSwitch = switchValue;
    // The vertices are turned in place, so x, y and z are read before any is overwritten. The
    // mapping is a pure rotation without mirroring, so the winding of the faces stays valid.
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float* v = p->vertices + 3 * i;
        float x = v[0], y = v[1], z = v[2];
        v[0] = -y, v[1] = z, v[2] = -x;
    }
    // The vertices have moved, so a box computed from their old positions no longer holds.
    p->head.flags &= ~kNodeBoxValid;
    int32_t caps = ((parts & kPrimTop) ? 1 : 0) + ((parts & kPrimBottom) ? 1 : 0);
    // The caps are the last faces of the primitive, so the walk goes backwards from the end. The
    // side test on the normal's y relies on the vertices being turned already.
    for (int32_t k = 0; k < caps && k < p->faceCount; ++k) {
        PolyFace* f = p->faces[p->faceCount - 1 - k];
        float nrm[3];
        faceNormal(p->vertices, f, nrm);
        bool down = nrm[1] < 0;
        const float centre[3] = {nrm[0], (down ? -height : height) / 2, nrm[2]};
        const float dir[3] = {0, 0, down ? -1.0f : 1.0f};
        float extent = 2 * (down ? radiusA : radiusB);
        if (int32_t rc = VRMLCapUv(f, p, dir, centre, extent, extent); rc < 0) return rc;
    }
    // Unless all three low bits of parts are set, a part may be missing and the inside can show,
    // so the faces become two-sided.
    if (parts != 7)
        for (int32_t f = 0; f < p->faceCount; ++f) p->faces[f]->flags |= kFaceTwoSided;
    VRMLTransformUvs(s, p);
    return 0;
}

int32_t roundShape(VRMLParseState* s, VRMLNode* n, bool cone) {
    int32_t sides = s->sides, rings = s->rings;
    // With 20 sides and 1 ring, the levels get 5, 10, 15 and 20 sides and 1, 1, 2 and 2 rings. The
    // divisions round down.
    const int32_t kSides[4] = {sides / 4, sides / 2, 3 * sides / 4, sides};
    const int32_t kRings[4] = {rings, rings, rings + 1, rings + 1};
    static const float kSwitch[4] = {32, 20, 8, 0};
    // A cone is a cylinder with one radius of 0.0002 instead of 0, which keeps that ring from
    // collapsing into a single point.
    float a = cone ? 0.0002f : n->data.cylinder.radius;
    float b = cone ? n->data.cone.bottomRadius : n->data.cylinder.radius;
    float h = cone ? n->data.cone.height : n->data.cylinder.height;
    int32_t parts = cone ? n->data.cone.parts : n->data.cylinder.parts;
    return lodShape(s, n, 4, [&](int32_t i, Polyhedron** out) -> int32_t {
        if (int32_t rc =
                VRMLMakeCylinderLevel(s, kSides[i], kRings[i], kSwitch[i], a, b, h, parts, out);
            rc < 0)
            return rc;
        Polyhedron* p = *out;
        VRMLSetObjectName(p, n->name, 0);
        VRMLPlaceObject(s, p);
        if (int32_t rc = materials(s, p, cone ? 2 : 3, cone ? VRMLTOK_CONE : VRMLTOK_CYLINDER);
            rc < 0)
            return rc;
        // With 20 sides, level 0 has 5 side facets that meet at 72 degrees, above 45 but below 80.
        // Level 1 has 10, which meet at 36 degrees, so 45 is enough from there on.
        autofacet(p, i == 0 ? 80 : 45);
        int32_t bnd = s->traversal.materialBinding;
        int32_t k = p->materials.count;
        // A k of 0 is excluded because it is the divisor below. The modulo wraps when there are
        // fewer materials than parts: with 2 materials, a cylinder's bottom gets 2 % 2 = 0 and its
        // top gets 1.
        if ((bnd == VRMLTOK_PERPART || bnd == VRMLTOK_PERPARTINDEXED) && k > 0) {
            // The caps are the last faces: the bottom last, the top before it.
            int32_t f = p->faceCount;
            // f steps back only when the bottom exists, so without one the top is correctly found
            // at the very last face.
            if ((parts & kPrimBottom) && f > 0)
                p->faces[--f]->material = static_cast<uint16_t>((cone ? 1 : 2) % k);
            if ((parts & kPrimTop) && f > 0 && !cone)
                p->faces[--f]->material = static_cast<uint16_t>(1 % k);
        }
        return 0;
    });
}

}  // namespace

int32_t VRMLBuildCylinder(VRMLParseState* s, VRMLNode* n) {
    return roundShape(s, n, false);
}

int32_t VRMLBuildCone(VRMLParseState* s, VRMLNode* n) {
    return roundShape(s, n, true);
}

// ---- cube

namespace {

// The box of a Cube at one level: its faces get planar texture coordinates
// by their normals, then the state's texture transform.
int32_t VRMLMakeBoxLevel(VRMLParseState* s, int32_t subdivisions, float switchValue, float width,
                         float height, float depth, Polyhedron** out) {
    Polyhedron* p = primCreateCube(subdivisions, width, depth, height);
    *out = p;
    // A null p has already gone out through *out, which tells VRMLBuildCube that there is nothing
    // to delete.
    if (!p) return errNoMemory;
    p->lodSwitch = switchValue;
    int32_t rc = 0;
    const float origin[3] = {0, 0, 0};
    for (int32_t f = 0; f < p->faceCount && rc >= 0; ++f) {
        float nrm[3];
        faceNormal(p->vertices, p->faces[f], nrm);
        // The extents are the sizes the face spans: along x (width), y
        // (height) and z (depth) as the primitive lies in VRML's frame.
        float dir[3] = {0, 1, 0}, eu, ev;
        // For a width of 2, height of 3 and depth of 4, a face across x spans 4 by 3, one across z
        // spans 2 by 3, and the top and bottom span 2 by 4.
        if (nrm[0] != 0) {
            eu = depth, ev = height;
        } else if (nrm[2] != 0) {
            eu = width, ev = height;
        } else {
            // Here y runs along the normal and cannot give a direction within the face, so z is
            // used, with opposite signs for top and bottom.
            dir[1] = 0;
            dir[2] = nrm[1] == 1 ? 1.0f : -1.0f;
            eu = width, ev = depth;
        }
        rc = VRMLCapUv(p->faces[f], p, dir, origin, eu, ev);
    }
    if (rc >= 0) VRMLTransformUvs(s, p);
    return rc;
}

}  // namespace

int32_t VRMLBuildCube(VRMLParseState* s, VRMLNode* n) {
    n->object = nullptr;
    const auto& d = n->data.cube;
    Polyhedron* p = nullptr;
    int32_t rc = VRMLMakeBoxLevel(s, 1, 42, d.width, d.height, d.depth, &p);
    if (!p) return rc;
    if (rc >= 0) {
        VRMLSetObjectName(p, n->name, 0);
        VRMLPlaceObject(s, p);
        rc = materials(s, p, 6, VRMLTOK_CUBE);
    }
    if (rc >= 0) rc = polyhInitMaterialsTree(p);
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    // Set only after every step has succeeded, so a failed build leaves the node with a null
    // object.
    n->object = p;
    return 0;
}
