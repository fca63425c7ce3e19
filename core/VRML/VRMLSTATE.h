// The parse state of one VRML document: the current token, the input, the
// DEF table, the open groups and the traversal state the builders use.
// Shared by the lexer, the parser, the node handlers and the builders.
#pragma once

#include <cstdint>

struct ChunkedArray;
struct VRMLHashTable;
struct VRMLInputSource;
struct VRMLNode;

inline constexpr int32_t kVRMLTokenTextSize = 1024;

struct VRMLTokenRecord {
    uint32_t kind;
    union {
        int32_t i;  // VRMLTOK_LONG
        float f;    // VRMLTOK_FLOAT
        char text[kVRMLTokenTextSize];
    } value;
};

struct VRMLMatrix {  // 3x4, row-major, points as columns
    float m[12];
};

struct VRMLMatrixStack {
    VRMLMatrix* items;
    int32_t depth;
    int32_t capacity;
};

struct VRMLTexPlacement {
    float offsetU, offsetV, scaleU, scaleV;
    uint32_t zero;
    uint32_t flags;  // 259 at the start
};

// The properties a Separator saves and restores. Arrays are shared by
// reference: saving adds a reference, restoring releases the current ones.
struct VRMLTraversal {
    ChunkedArray* coords;     // vec3
    ChunkedArray* texCoords;  // vec2, or none
    ChunkedArray* ambient;
    ChunkedArray* diffuse;
    ChunkedArray* specular;
    ChunkedArray* emissive;
    ChunkedArray* shininess;
    ChunkedArray* transparency;
    ChunkedArray* cameras;       // cameras created (pointers)
    ChunkedArray* vertexColors;  // or none
    int32_t materialBinding;
    int32_t vertexOrdering;
    int32_t shapeType;
    int32_t faceType;
    float creaseAngle;
    char* textureFile;  // owned, or none
    VRMLTexPlacement placement;
    struct {
        float size;
        uint16_t family;
        uint16_t style;
    } font;
};

struct VRMLOpenGroup {
    VRMLNode* record;  // null for the owner group
    void* group;       // the scene group receiving children
};

struct VRMLParseState {
    uint16_t sides, rings;
    VRMLTokenRecord token;
    VRMLInputSource* input;
    VRMLHashTable* keywords;
    VRMLHashTable* defTable;
    int32_t cameraCounter;
    int32_t line;
    uint16_t rootOpen;
    char* cameraToSelect;
    VRMLHashTable* fieldDecls;
    uint32_t flagMask;
    void* ownerGroup;
    int32_t defDepth;
    VRMLMatrixStack modelStack;
    VRMLMatrixStack textureStack;
    VRMLTraversal traversal;
    VRMLOpenGroup* groups;
    int32_t groupCount;
    int32_t groupCapacity;
    ChunkedArray* defChildren;
    // Ours besides: while a child that a Switch does not choose is read,
    // the open-group count at that Switch (0 otherwise); nothing is built
    // then, but its DEFs are defined for later USE.
    int32_t hiddenFrom;
    struct {
        uint32_t fog;
        float fogColor[3];
        int32_t fogNear, fogFar;
        float environColor[3];
        char* environName;
        float backgroundColor[3];
        char* backgroundName;
    } sceneInfo;
};
