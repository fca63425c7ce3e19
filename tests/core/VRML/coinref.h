// Geometry as Coin3D sees a world (its triangles and the box of each
// shape) and as our built objects hold it, for the comparisons of the
// parse-and-build harness and of the program's own open path.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"

namespace coinref {

// What a world's shapes come to: triangles, the distinct points of each
// shape (in its own coordinates) summed over the shapes, and the box in
// VRML's world frame.
struct Geometry {
    long triangles = 0;
    long vertices = 0;
    float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
};

using Point = std::tuple<float, float, float>;

struct CoinShapes {
    Geometry* g;
    std::set<Point> points;
};

inline SoCallbackAction::Response coinPre(void* data, SoCallbackAction*, const SoNode*) {
    static_cast<CoinShapes*>(data)->points.clear();
    return SoCallbackAction::CONTINUE;
}
inline SoCallbackAction::Response coinPost(void* data, SoCallbackAction*, const SoNode*) {
    CoinShapes* c = static_cast<CoinShapes*>(data);
    c->g->vertices += static_cast<long>(c->points.size());
    return SoCallbackAction::CONTINUE;
}
inline void coinTriangle(void* data, SoCallbackAction*, const SoPrimitiveVertex* a,
                         const SoPrimitiveVertex* b, const SoPrimitiveVertex* c) {
    CoinShapes* s = static_cast<CoinShapes*>(data);
    s->g->triangles++;
    for (const SoPrimitiveVertex* v : {a, b, c}) {
        const SbVec3f& p = v->getPoint();
        s->points.insert({p[0], p[1], p[2]});
    }
}

// Coin's triangles (SoCallbackAction) and box (SoGetBoundingBoxAction).
inline bool coinGeometry(const std::string& path, Geometry* g) {
    SoInput in;
    if (!in.openFile(path.c_str(), TRUE)) return false;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root) return false;
    root->ref();
    CoinShapes c{g, {}};
    SoCallbackAction action;
    action.addPreCallback(SoShape::getClassTypeId(), coinPre, &c);
    action.addPostCallback(SoShape::getClassTypeId(), coinPost, &c);
    action.addTriangleCallback(SoShape::getClassTypeId(), coinTriangle, &c);
    action.apply(root);
    // Shape by shape: the box of a whole graph joins boxes of different
    // transforms conservatively, one shape's box is exact.
    SoSearchAction search;
    search.setType(SoShape::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    const SoPathList& paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) {
        SoGetBoundingBoxAction box(SbViewportRegion(640, 480));
        box.apply(paths[i]);
        SbBox3f b = box.getBoundingBox();
        if (b.isEmpty()) continue;
        for (int k = 0; k < 3; ++k) {
            g->min[k] = std::min(g->min[k], b.getMin()[k]);
            g->max[k] = std::max(g->max[k], b.getMax()[k]);
        }
    }
    root->unref();
    return true;
}

// Ours, from the built objects: a level-of-detail group counts its finest
// level (switch value 0); a face of n corners and h holes is n - 2 + 2h
// triangles.
inline void ourGeometry(void* node, const Mx34* back, Geometry* g) {
    uint16_t id = nodeGetClassId(node);
    if (id == kClassPolyhedron) {
        Polyhedron* p = static_cast<Polyhedron*>(node);
        std::set<Point> points;
        auto corner = [&](const FaceCorner& k) {
            const float* v = p->vertices + 3 * k.vertex;
            points.insert({v[0], v[1], v[2]});
            float w[3], r[3];
            mxTransformPoint3f(v, w, &p->head.xform);
            mxTransformPoint3f(w, r, back);
            for (int i = 0; i < 3; ++i) g->min[i] = std::min(g->min[i], r[i]);
            for (int i = 0; i < 3; ++i) g->max[i] = std::max(g->max[i], r[i]);
        };
        for (int32_t f = 0; f < p->faceCount; ++f) {
            const PolyFace* face = p->faces[f];
            int32_t n = face->count;
            for (int32_t c = 0; c < face->count; ++c) corner(face->corners[c]);
            for (int32_t h = 0; h < face->holeCount; ++h) {
                n += face->holes[h]->count;
                for (int32_t c = 0; c < face->holes[h]->count; ++c)
                    corner(face->holes[h]->corners[c]);
            }
            g->triangles += n - 2 + 2 * face->holeCount;
        }
        g->vertices += static_cast<long>(points.size());
        return;
    }
    bool lod = id == kClassGroup && (static_cast<GroupNode*>(node)->groupFlags & kGroupLod);
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        if (lod) {
            const float* v = static_cast<float*>(nodeGetAspect(c, kAspectLodSwitch));
            if (!v || *v != 0) continue;
        }
        ourGeometry(c, back, g);
    }
}

}  // namespace coinref
