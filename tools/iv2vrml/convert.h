// Open Inventor models to VRML 1.0 text, through Coin3D: every shape's
// triangles in world coordinates become a Separator with its Material
// (DEF'd at a colour's first use, USEd after), a Coordinate3 and an
// IndexedFaceSet. A test and benchmark helper, never part of the program.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <Inventor/SbColor.h>
#include <Inventor/SbLinear.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

namespace iv2vrml {

// Collects the triangles that Coin generates for each shape, then prints them as text. collect()
// applies one callback action to a scene: preShape starts an empty current shape in the Collector,
// triangle() adds to it, and postShape moves it to the finished list. Points are stored once per
// shape, and triangles refers to them by position, three entries per triangle. The index map is
// needed only while points are being added; write() reads the points, triangles and colour alone.
struct Shape {
    std::vector<SbVec3f> points;
    std::map<std::tuple<float, float, float>, int> index;
    std::vector<int> triangles;
    SbColor color;
};

struct Collector {
    std::vector<Shape> shapes;
    Shape current;
};

inline SoCallbackAction::Response preShape(void* data, SoCallbackAction* action, const SoNode*) {
    Collector* c = static_cast<Collector*>(data);
    c->current = Shape{};
    SbColor ambient, diffuse, specular, emission;
    float shininess, transparency;
    // Asks for material 0 only, so a shape with several materials is written in the diffuse colour
    // of its first one.
    action->getMaterial(ambient, diffuse, specular, emission, shininess, transparency, 0);
    c->current.color = diffuse;
    return SoCallbackAction::CONTINUE;
}

inline SoCallbackAction::Response postShape(void* data, SoCallbackAction*, const SoNode*) {
    Collector* c = static_cast<Collector*>(data);
    // A shape that produced no triangles is dropped, so write() never gets an empty point or face
    // list from here. The reset below gives the moved-from member a known state again.
    if (!c->current.triangles.empty()) c->shapes.push_back(std::move(c->current));
    c->current = Shape{};
    return SoCallbackAction::CONTINUE;
}

inline void triangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1,
                     const SoPrimitiveVertex* v2, const SoPrimitiveVertex* v3) {
    Collector* c = static_cast<Collector*>(data);
    // The model matrix holds the transforms gathered down to this shape; applying it here means
    // that no transform nodes need to be written out.
    const SbMatrix& m = action->getModelMatrix();
    for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
        SbVec3f w;
        m.multVecMatrix(v->getPoint(), w);
        // Rounded as they will be written, so equal points share an index.
        char buf[64];
        float x, y, z;
        snprintf(buf, sizeof buf, "%.6g %.6g %.6g", w[0], w[1], w[2]);
        sscanf(buf, "%f %f %f", &x, &y, &z);
        auto key = std::make_tuple(x, y, z);
        auto it = c->current.index.find(key);
        int i;
        if (it == c->current.index.end()) {
            // A new point's index is its position in points, so the size must be taken before the
            // push_back. Two triangles sharing an edge give 4 points and 6 entries in triangles.
            i = static_cast<int>(c->current.points.size());
            c->current.index[key] = i;
            c->current.points.push_back(SbVec3f(x, y, z));
        } else {
            i = it->second;
        }
        c->current.triangles.push_back(i);
    }
}

// The shapes of one model file; false when Coin cannot read it.
inline bool collect(const char* path, std::vector<Shape>* out) {
    SoInput in;
    // TRUE tells Coin that a missing file is acceptable, so it prints no message of its own; the
    // false result reports it.
    if (!in.openFile(path, TRUE)) return false;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root) return false;
    // The graph comes back with no reference held. ref() keeps it alive during the traversal and
    // the matching unref() frees it; the collected shapes are copies and outlive it.
    root->ref();
    Collector c;
    SoCallbackAction action;
    // Registering on the SoShape base type covers its derived shape classes too.
    action.addPreCallback(SoShape::getClassTypeId(), preShape, &c);
    action.addPostCallback(SoShape::getClassTypeId(), postShape, &c);
    action.addTriangleCallback(SoShape::getClassTypeId(), triangle, &c);
    action.apply(root);
    root->unref();
    *out = std::move(c.shapes);
    return true;
}

// VRML 1.0 text of the shapes, the whole set written repeat times side by
// side (each copy moved along x by spacing).
inline std::string write(const std::vector<Shape>& shapes, int repeat = 1, float spacing = 10) {
    std::string s =
        "#VRML V1.0 ascii\n\nSeparator {\n  Info { string \"converted by iv2vrml\" }\n"
        "  ShapeHints { vertexOrdering COUNTERCLOCKWISE }\n";
    char buf[160];
    // Declared outside the repeat loop, so the names span all copies: with two colours, the first
    // copy defines M0 and M1 and later copies only USE them.
    std::map<std::tuple<float, float, float>, int> materials;
    for (int r = 0; r < repeat; ++r) {
        s += "  Separator {\n";
        // Each copy sits in its own Separator, so its offset counts from the origin and does not
        // add up: 0, 10, 20 for a spacing of 10.
        snprintf(buf, sizeof buf, "    Translation { translation %.6g 0 0 }\n", r * spacing);
        s += buf;
        for (const Shape& sh : shapes) {
            s += "    Separator {\n";
            auto key = std::make_tuple(sh.color[0], sh.color[1], sh.color[2]);
            auto it = materials.find(key);
            if (it == materials.end()) {
                int id = static_cast<int>(materials.size());
                materials[key] = id;
                snprintf(buf, sizeof buf,
                         "      DEF M%d Material { diffuseColor %.6g %.6g %.6g }\n", id,
                         sh.color[0], sh.color[1], sh.color[2]);
            } else {
                snprintf(buf, sizeof buf, "      USE M%d\n", it->second);
            }
            s += buf;
            s += "      Coordinate3 { point [\n";
            for (size_t i = 0; i < sh.points.size(); ++i) {
                snprintf(buf, sizeof buf, "        %.6g %.6g %.6g%s\n", sh.points[i][0],
                         sh.points[i][1], sh.points[i][2], i + 1 < sh.points.size() ? "," : "");
                s += buf;
            }
            s += "      ] }\n      IndexedFaceSet { coordIndex [\n";
            // Steps by whole triangles, relying on triangle() adding exactly three indexes per
            // call. The -1 ends each face.
            for (size_t t = 0; t < sh.triangles.size(); t += 3) {
                snprintf(buf, sizeof buf, "        %d, %d, %d, -1%s\n", sh.triangles[t],
                         sh.triangles[t + 1], sh.triangles[t + 2],
                         t + 3 < sh.triangles.size() ? "," : "");
                s += buf;
            }
            s += "      ] }\n    }\n";
        }
        s += "  }\n";
    }
    s += "}\n";
    return s;
}

}  // namespace iv2vrml
