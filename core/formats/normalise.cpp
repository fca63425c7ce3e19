// Import normalising; see normalise.h. The measuring and the scaling of
// fmtScaleToFit are two passes over the whole tree, so the fitting factor
// is global to the tree, not per object. Vertex mode touches polyhedra
// only; in placement mode the centring shift and the offset move every
// node reached, groups included.
#include "core/base/stringids.h"
#include "core/formats/normalise.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/scene/poly/polyh.h"

namespace {
// The position in this array is the unit number taken by unitsPerMeter, and fmtScaleToFit uses the
// same numbers plus one. Moving or inserting a value therefore changes the meaning of every size
// index after it.
constexpr float kUnits[9] = {1000.0f,    100.0f,     1.0f,           0.001f,    39.370079f,
                             3.2808399f, 1.0936133f, 0.00062137120f, 2834.6458f};

// Callback for treeWalk. The argument has to be the std::vector<void*> that nodesOf passes in,
// since the cast is unchecked.
int32_t collect(void* node, void* arg) {
    static_cast<std::vector<void*>*>(arg)->push_back(node);
    return 0;
}

// Flattens the work into a list so that a caller can pass over the same nodes twice without
// walking again. A null root gives an empty list; without kFmtWalkTree the list holds just the
// root.
std::vector<void*> nodesOf(void* root, uint16_t flags) {
    std::vector<void*> nodes;
    if (!root) return nodes;
    if (flags & kFmtWalkTree) {
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = collect;
        req.argument = &nodes;
        req.mode = kWalkAll;
        (void)treeWalk(root, &req);
    } else {
        nodes.push_back(root);
    }
    return nodes;
}

// Works as a filter: a node of another class gives null, and the loops below skip it.
Polyhedron* asPolyh(void* node) {
    return nodeGetClassId(node) == kClassPolyhedron ? static_cast<Polyhedron*>(node) : nullptr;
}

// Callers test the result for null and leave out the transform step for such a node.
Mx34* placementOf(void* node) {
    return static_cast<Mx34*>(nodeGetAspect(node, kAspectXform));
}
float* positionOf(void* node) {
    return static_cast<float*>(nodeGetAspect(node, kAspectAxes));
}

// Has to accompany direct writes to the vertex array: it drops the valid mark of the box and flags
// the geometry as changed.
void markMoved(Polyhedron* p) {
    p->head.flags &= ~kNodeBoxValid;
    p->head.flags |= kNodeGeometryChanged;
}

// The vertex as placed: through the placement transform in placement mode.
void placed(const float* v, Mx34* m, float* out) {
    // A null transform means the raw vertex, which covers both vertex mode and a polyhedron that
    // has no transform.
    if (m) {
        mxTransformPoint3f(v, out, m);
    } else {
        std::memcpy(out, v, 3 * sizeof(float));
    }
}
}  // namespace

// Numbers outside 0 to 8 give 1, so dividing by the result is possible for any input.
float unitsPerMeter(int32_t unit) {
    return unit >= 0 && unit < 9 ? kUnits[unit] : 1.0f;
}

// In placement mode a polyhedron's vertices stay untouched and nothing is marked as changed;
// otherwise nodes that are not polyhedra are passed over.
int32_t fmtOffsetTree(void* root, uint16_t flags, const float* vector) {
    for (void* node : nodesOf(root, flags)) {
        if (flags & kFmtPlacement) {
            if (float* pos = positionOf(node)) {
                for (int i = 0; i < 3; ++i) pos[i] += vector[i];
            }
            // Position and transform are held separately, so both receive the same vector to stay
            // in step.
            if (Mx34* m = placementOf(node)) mxAddMxTranslation3f(m, vector);
            continue;
        }
        Polyhedron* p = asPolyh(node);
        if (!p) continue;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            for (int i = 0; i < 3; ++i) p->vertices[3 * v + i] += vector[i];
        }
        markMoved(p);
    }
    return 1;
}

// Fitting needs the largest coordinate of the whole tree, so one pass measures and a second
// scales; a unit index needs the second pass only. In both modes just the polyhedra are scaled.
int32_t fmtScaleToFit(const char* title, void* root, uint16_t flags, uint16_t sizeIndex,
                      float target, float* extentsOut) {
    char question[256];
    (void)resLoadString(kStrScaleToFit, question, sizeof question);
    // Cleared ahead of the early returns, so a declined or empty scaling leaves zeros for the
    // caller.
    if (extentsOut) extentsOut[0] = extentsOut[1] = extentsOut[2] = 0.0f;
    if ((flags & kFmtAskFirst) && !msgBoxYesNoFmt(title ? title : "", "%s", question)) return 0;
    if (sizeIndex >= kFmtSizeNone) return 0;
    // Zero serves as the mark for fitting, as no unit yields it. Size index 1 becomes unit 0, so
    // the factor is 1 / 1000 = 0.001.
    const float factor = sizeIndex == kFmtSizeFit ? 0.0f : 1.0f / unitsPerMeter(sizeIndex - 1);
    const bool placement = flags & kFmtPlacement;
    std::vector<void*> nodes = nodesOf(root, flags);

    float maximum = 0.0f;
    if (factor == 0.0f) {
        for (void* node : nodes) {
            Polyhedron* p = asPolyh(node);
            if (!p) continue;
            Mx34* m = placement ? placementOf(node) : nullptr;
            for (uint32_t v = 0; v < p->vertexCount; ++v) {
                float q[3];
                placed(p->vertices + 3 * v, m, q);
                // The measure is the distance from the origin along an axis, not the width of the
                // box. std::fmax also ignores a NaN coordinate when the other operand is a number.
                for (float c : q) maximum = std::fmax(maximum, std::fabs(c));
            }
        }
        // Everything at the origin (or nothing at all): no size to fit.
        if (!(maximum > 0.0f)) return 0;
    }

    for (void* node : nodes) {
        Polyhedron* p = asPolyh(node);
        if (!p) continue;
        if (!placement) {
            for (uint32_t v = 0; v < p->vertexCount; ++v) {
                float* c = p->vertices + 3 * v;
                for (int i = 0; i < 3; ++i) {
                    // With a maximum of 4 and a target of 1, a coordinate of 2 becomes 0.5 and the
                    // largest becomes 1, so the target is the half size about the origin.
                    c[i] = factor != 0.0f ? c[i] * factor : c[i] / maximum * target;
                    if (extentsOut) extentsOut[i] = std::fmax(extentsOut[i], std::fabs(c[i]));
                }
            }
            markMoved(p);
            continue;
        }
        Mx34* m = placementOf(node);
        if (!m) continue;
        Mx34 scale;
        const float s = factor != 0.0f ? factor : target / maximum;
        mxMakeScaleMx3f(nullptr, nullptr, 7, s, &scale, nullptr);
        mxComposeInPlace3f(m, &scale);
        if (!extentsOut) continue;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            float q[3];
            // The transform already includes the scale here, so the extents describe the result.
            placed(p->vertices + 3 * v, m, q);
            for (int i = 0; i < 3; ++i) extentsOut[i] = std::fmax(extentsOut[i], std::fabs(q[i]));
        }
    }
    if (extentsOut) {
        // Twice the largest distance from the origin equals the full extent when the tree is
        // centred there.
        for (int i = 0; i < 3; ++i) extentsOut[i] *= 2.0f;
    }
    return 1;
}

// The box is built from face corners, so a vertex that no face uses has no influence on the
// centre, though it is moved along with the others in vertex mode.
int32_t fmtCenterTree(void* root, uint16_t flags) {
    const bool placement = flags & kFmtPlacement;
    std::vector<void*> nodes = nodesOf(root, flags);
    BBox6 box;
    bboxInit(&box);
    for (void* node : nodes) {
        Polyhedron* p = asPolyh(node);
        if (!p) continue;
        Mx34* m = placement ? placementOf(node) : nullptr;
        for (int32_t f = 0; f < p->faceCount; ++f) {
            const PolyFace* face = p->faces[f];
            for (int16_t c = 0; c < face->count; ++c) {
                uint32_t v = face->corners[c].vertex;
                // A corner may hold an index beyond the vertex array; it is left out of the box
                // rather than read.
                if (v >= p->vertexCount) continue;
                float q[3];
                placed(p->vertices + 3 * v, m, q);
                bboxExtendPoints(q, box.min, box.max, 1);
            }
        }
        markMoved(p);
    }
    float centre[3];
    // A box from -1 to 5 on one axis gives -1 + 6 * 0.5 = 2.
    for (int i = 0; i < 3; ++i) centre[i] = box.min[i] + (box.max[i] - box.min[i]) * 0.5f;
    for (void* node : nodes) {
        if (placement) {
            if (float* pos = positionOf(node)) pos[0] = pos[1] = pos[2] = 0.0f;
            if (Mx34* m = placementOf(node)) mxSubMxTranslation3f(m, centre);
            continue;
        }
        Polyhedron* p = asPolyh(node);
        if (!p) continue;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            for (int i = 0; i < 3; ++i) p->vertices[3 * v + i] -= centre[i];
        }
    }
    return 0;
}

// Unlike fmtCenterTree this ignores placements and measures every vertex, whether a face uses it
// or not. It makes two walks, since the centre is known only after the first has ended.
void fmtCentreVertices(void* tree) {
    auto each = [tree](auto f) {
        // A lambda cannot name itself, so it receives itself as a parameter in order to recurse
        // into the subobjects.
        auto walk = [&f](auto& self, void* node) -> void {
            if (nodeGetClassId(node) == kClassPolyhedron) f(static_cast<Polyhedron*>(node));
            for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) self(self, c);
        };
        walk(walk, tree);
    };
    // Starting limits are inverted so that the first vertex replaces both. With no vertices they
    // remain, but then the second walk has nothing to move.
    float lo[3] = {8e18f, 8e18f, 8e18f}, hi[3] = {-8e18f, -8e18f, -8e18f};
    each([&](Polyhedron* p) {
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::fmin(lo[i], p->vertices[3 * v + i]);
                hi[i] = std::fmax(hi[i], p->vertices[3 * v + i]);
            }
        }
    });
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = lo[i] + std::fabs(hi[i] - lo[i]) * 0.5f;
    each([&](Polyhedron* p) {
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            for (int i = 0; i < 3; ++i) p->vertices[3 * v + i] -= c[i];
        polyhMarkGeomChange(p);
    });
}
