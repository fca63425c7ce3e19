// VRML node records: the field values of one parsed node, with the
// reader's defaults where the file gave none. Builders turn a record into
// scene objects; DEF keeps it for USE; a DEF'd group keeps its children.
#pragma once

#include <cstdint>

#include "core/VRML/VRMLSTATE.h"

struct ChunkedArray;
struct VRMLParseState;

struct VRMLGroupData {
    ChunkedArray* children;  // VRMLNode* each
};

union VRMLNodeData {
    struct {
        uint16_t parts;
        float bottomRadius, height;
    } cone;
    struct {
        ChunkedArray* point;
    } coordinate3;
    struct {
        float width, height, depth;
    } cube;
    struct {
        uint16_t parts;
        float radius, height;
    } cylinder;
    // DirectionalLight, PointLight and SpotLight
    struct {
        uint16_t on;
        float intensity;
        float color[3];
        float direction[3];
        float location[3];
        float dropOffRate, cutOffAngle;
    } light;
    struct {
        ChunkedArray* coordIndex;
        ChunkedArray* materialIndex;
        ChunkedArray* normalIndex;
        ChunkedArray* textureCoordIndex;
        int32_t faceCount;
    } faceSet;
    VRMLGroupData group;  // Group, TransformSeparator
    struct {
        VRMLGroupData g;
        ChunkedArray* range;
        float center[3];
    } lod;
    struct {
        ChunkedArray* ambient;
        ChunkedArray* diffuse;
        ChunkedArray* specular;
        ChunkedArray* emissive;
        ChunkedArray* shininess;
        ChunkedArray* transparency;
    } material;
    struct {
        int32_t value;
    } binding;
    struct {
        VRMLMatrix matrix;
    } matrixTransform;
    struct {
        float position[3];
        float orientation[4];
        float focalDistance, heightAngle, nearDistance, farDistance;
    } camera;
    struct {
        float rotation[4];
    } rotation;  // axis, then the angle negated
    struct {
        float scaleFactor[3];
    } scale;
    // Separator and WWWAnchor
    struct {
        VRMLGroupData g;
        uint16_t saved;
        VRMLTraversal state;
        char* name;
        char* description;
        int32_t map;
    } separator;
    struct {
        int32_t vertexOrdering, shapeType, faceType;
        float creaseAngle;
    } shapeHints;
    struct {
        float radius;
    } sphere;
    struct {
        VRMLGroupData g;
        int32_t whichChild;
        int32_t childrenSeen;  // the direct children read so far
    } switchNode;
    struct {
        char* filename;
        int32_t width, height, components;
        ChunkedArray* pixels;
        int32_t wrapS, wrapT;
    } texture2;
    struct {
        float translation[2];
        float rotation;
        float scaleFactor[2];
        float center[2];
    } texture2Transform;
    struct {
        ChunkedArray* point;
    } textureCoordinate2;
    struct {
        float translation[3];
        float rotation[4];
        float scaleFactor[3];
        float scaleOrientation[4];
        float center[3];
    } transform;
    struct {
        float translation[3];
    } translation;
    struct {
        char* name;
        float bboxSize[3];
        float bboxCenter[3];
    } inlineNode;  // WWWInline, BRENMOORAutoInline
    struct {
        int32_t faceCount, pieceCount;
    } combine;
    struct {
        ChunkedArray* color;
    } vertexColors;
    struct {
        float translation[2];
        float scaleFactor[2];
    } texInfo;
    struct {
        uint16_t fog;
        int32_t fogNear, fogFar;
        float fogColor[3];
        float environ[3];
        float background[3];
        char* envName;
        char* backgroundName;
    } sceneInfo;
    struct {
        char* name;
    } setCamera;
    struct {
        char* name;
        char* description;
        float intensity;
        float location[3];
        float minRange, maxRange;
        uint16_t loop;
    } pointSound;
    // AsciiText and Text
    struct {
        ChunkedArray* string;
        float spacing;
        int32_t justification;
        int32_t direction;
    } text;
    struct {
        float size;
        int32_t family;
        uint16_t style;
    } fontStyle;
    struct {
        float skyColors[3];
    } background;
};

struct VRMLNode {
    VRMLNodeData data;
    int32_t code;
    uint8_t defFlag;
    char* name;
    int32_t references;
    void* object;  // the scene object a builder made, not owned
};

// 0, or -2 (the record is freed, *out null).
[[nodiscard]] int32_t VRMLNodeCreate(VRMLNode** out, int32_t code, const char* defName);
void VRMLNodeAddRef(VRMLNode* node);
void VRMLNodeRelease(VRMLNode** var);
// The children list of a group record, or null for other kinds.
[[nodiscard]] ChunkedArray* VRMLNodeChildren(VRMLNode* node);

// The parse handlers, one per handled node code: (state, DEF name or null,
// out record). Each returns 0 or a negative code.
using VRMLParseHandler = int32_t (*)(VRMLParseState* s, const char* defName, VRMLNode** out);
struct VRMLParseTableEntry {
    int32_t code;
    VRMLParseHandler handler;
};
inline constexpr int32_t kVRMLParseTableSize = 40;
extern const VRMLParseTableEntry VRMLParseTable[kVRMLParseTableSize + 1];
