/* The extension interface of Voxlane: what extension modules (".vlx") and
 * the key-frame editor call in the core library to read and change the live
 * scene, and the four entry points every module exports.
 *
 * Conventions. Integer results are 0 or positive on success and negative on
 * failure; -4 answers a null object, a null required output or an object of
 * the wrong kind. Boolean queries answer 0 for bad input, handle results
 * null. No call shows a message of its own. Every array handed out stays
 * owned by its object; arrays handed to the polyhedron setters must come
 * from vlxMalloc, vlxCalloc or vlxRealloc and become the polyhedron's.
 *
 * Matrices are 12 floats (3x4, row-major, translation in elements 3, 7, 11;
 * p' = M p + t); boxes are 6 floats (min x, y, z, max x, y, z); vectors 3 or
 * 2 floats. Times are frame numbers; a key lies at a time within 0.1.
 *
 * Plain C99; also compiles as C++. Call only from the main thread. */
#ifndef VLXAPI_H
#define VLXAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* In C++ each handle is a type of its own, so a vlxLIGHT* does not pass for a vlxCAMERA* or a
   vlxSOBJ* without a cast. The assignment operator is only declared here: handles are meant to be
   passed as pointers, not copied by value. */
#define VLX_HANDLE(name)                       \
    struct name {                              \
        name& operator=(const name& other);    \
    };
#else
/* In C the type stays incomplete, so sizeof and copies by value do not compile and only pointers
   can be used. */
#define VLX_HANDLE(name) typedef struct name name;
#endif

/* Handles: the address of the object itself. A handle owns nothing and dies
 * with its object. */
VLX_HANDLE(vlxSOBJ)          /* any object with an API object type */
VLX_HANDLE(vlxMATERIAL)
VLX_HANDLE(vlxSCENE)
VLX_HANDLE(vlxPLUGIN_FILTER)
VLX_HANDLE(vlxPHYS_WIND)
VLX_HANDLE(vlxMATRECT)
VLX_HANDLE(vlxAXES)
VLX_HANDLE(vlxGNODE)         /* API type above 100 */
VLX_HANDLE(vlxCAMERA)
VLX_HANDLE(vlxLIGHT)
VLX_HANDLE(vlxJOINT)
VLX_HANDLE(vlxNAIL)
VLX_HANDLE(vlxLATTICE)
VLX_HANDLE(vlxPATH)
VLX_HANDLE(vlxMNODE)         /* API type above 200 */
VLX_HANDLE(vlxPOLYHEDRON)
VLX_HANDLE(vlxGROUP)
VLX_HANDLE(vlxLODGROUP)
VLX_HANDLE(vlxMBALLOBJ)
VLX_HANDLE(vlxSADEF)
VLX_HANDLE(vlxIKGROUP)
VLX_HANDLE(vlxKEYFRAME)      /* a key */
#undef VLX_HANDLE

#ifdef __cplusplus
extern "C" {
#endif

/* API object types. */
enum {
    /* The numbers carry the class of the object: above 100 is a vlxGNODE, above 200 also a
       vlxMNODE. A light (102) is thus a GNODE but no MNODE, while a group (202) is both. */
    VLX_TYPE_NONE = 0,
    VLX_TYPE_MATERIAL = 1,
    VLX_TYPE_SCENE = 2,
    VLX_TYPE_PLUGIN_FILTER = 3,
    VLX_TYPE_PHYS_WIND = 4,
    VLX_TYPE_MATRECT = 5,
    /* Lies below 100, so axes are an object but not a GNODE. */
    VLX_TYPE_AXES = 51,
    VLX_TYPE_CAMERA = 101,
    VLX_TYPE_LIGHT = 102,
    VLX_TYPE_JOINT = 103,
    VLX_TYPE_NAIL = 104,
    VLX_TYPE_LATTICE = 105,
    VLX_TYPE_PATH = 106,
    VLX_TYPE_POLYHEDRON = 201,
    VLX_TYPE_GROUP = 202,
    VLX_TYPE_LODGROUP = 203,
    VLX_TYPE_MBALLOBJ = 204,
    VLX_TYPE_SADEF = 205,
    VLX_TYPE_IKGROUP = 206
};

/* API attribute types (animated properties); 0 stands for every one. */
enum {
    VLX_ATTR_ALL = 0,
    VLX_ATTR_LOOK = 1,
    VLX_ATTR_ROTATE = 2,
    VLX_ATTR_MOVE = 3,
    VLX_ATTR_SCALE = 4,
    VLX_ATTR_DEFORM = 5,
    VLX_ATTR_MATRECT = 6,
    VLX_ATTR_COLOR = 7,
    VLX_ATTR_SURFACE = 8,
    VLX_ATTR_BUMP = 9,
    VLX_ATTR_TEXTURE = 10,
    VLX_ATTR_PROCTEXTURE = 11,
    VLX_ATTR_ENVIRONMENT = 12,
    VLX_ATTR_AUTOFACETANGLE = 13,
    VLX_ATTR_LIGHTCOLOR = 14,
    VLX_ATTR_BACKGROUND = 15,
    VLX_ATTR_GLOBALENV = 16,
    VLX_ATTR_FOG = 17,
    VLX_ATTR_RAYTRACE = 18,
    VLX_ATTR_PLUGINFILTER = 19,
    VLX_ATTR_NAIL = 20,
    VLX_ATTR_JOINT = 21,
    VLX_ATTR_KINEMATICS = 22,
    VLX_ATTR_VERTEX = 23,
    VLX_ATTR_INVISIBLE = 24,
    /* Types 25 to 40, sixteen in all, are set aside for attributes that extension modules add. */
    VLX_ATTR_EXTENSION_FIRST = 25,
    VLX_ATTR_EXTENSION_LAST = 40
};

/* Field codes of a key data description (a sequence of uint16_t). Every
 * field wider than one byte starts on an even offset. */
enum {
    /* Three floats are written as 9, 9, 9, 0, 0, which is 12 bytes of data. A byte followed by a
       float is 4, 0, 1, 9, 0, 0: the skip of one byte puts the float at offset 2. */
    VLX_DESC_SKIP = 0, /* followed by a byte count; a count of 0 ends */
    VLX_DESC_S8 = 1,
    VLX_DESC_S16 = 2,
    VLX_DESC_S32 = 3,
    VLX_DESC_U8 = 4,
    VLX_DESC_U16 = 5,
    VLX_DESC_U32 = 6,
    VLX_DESC_F64 = 7,
    VLX_DESC_DOUBLE = 8,
    VLX_DESC_F32 = 9
};

/* A face corner and a face of a polyhedron, as the core keeps them. */
typedef struct vlxFACECORNER {
    uint32_t vertex;
    uint32_t uv;
    /* A face index, so it goes stale when faces are reordered, inserted or removed. */
    uint32_t neighbour;              /* index of the neighbouring face */
    unsigned char red, green, blue;
    unsigned char alpha;             /* non-zero: the corner carries a colour */
} vlxFACECORNER;

typedef struct vlxHOLE {
    /* A signed 16-bit count: a ring has at most 32767 corners. */
    int16_t count;
    vlxFACECORNER* corners;
    uint32_t spare;
} vlxHOLE;

typedef struct vlxFACE {
    int16_t count;
    vlxFACECORNER* corners;
    /* One byte of flags and one byte of hole count, so a face can have at most 255 holes. */
    unsigned char flags;
    unsigned char holeCount;
    /* A table of holeCount pointers, each to a hole record of its own, not an array of records. */
    vlxHOLE** holes;
    /* One byte per index, so the three corners must be among the first 256 even when the face has
       more. */
    unsigned char normalCorners[3];  /* indices into corners */
    /* The index to pass to vlxPolyhGetMaterial to get the face's material. */
    uint16_t material;               /* index into the face-material table */
} vlxFACE;

/* Material records. */
typedef struct vlxTEXTURE_PROPS {
    float offsetU, offsetV;
    float repeatU, repeatV;
    uint32_t flags;                  /* low byte: the texture flags */
} vlxTEXTURE_PROPS;

typedef struct vlxBUMP_PROPS {
    float offsetU, offsetV;
    float repeatU, repeatV;
    float amplitude;
    uint32_t flags;                  /* low 16 bits: the bump flags */
} vlxBUMP_PROPS;

/* type 1 wood, 2 marble, 3 granite; params: the core's record of the type
 * (colours, floats and counts, 4-byte aligned). */
typedef struct vlxPROCTEXTURE {
    uint16_t type;
    /* Fills the gap after type, so that params starts at offset 4 as its alignment asks. */
    uint16_t pad;
    /* 56 bytes of raw storage. Colours and counts lie in it as they are, so copy them out by
       bytes; reading such an element as a float gives a meaningless number. */
    float params[14];
} vlxPROCTEXTURE;

/* The block a module fills in vlxGetData: only the last two fields are
 * read, the resource ids (in the module) of its button bitmap and of its
 * help text. */
typedef struct vlxEXTENSION_DATA {
    /* Keeps bitmapId at byte 96 and helpId at byte 98. Changing this size would move both fields
       away from where the core reads them. */
    unsigned char reserved[96];
    uint16_t bitmapId;
    uint16_t helpId;
} vlxEXTENSION_DATA;

/* The callbacks of an extension attribute type, called by its tracks with
 * the object, the API attribute type and (the last three) the time. */
typedef struct vlxATTR_CALLBACKS {
    /* takeBase and restoreBase are a pair: what the first saves from the object, the second must
       be able to put back in full. All five callbacks also get the attribute type, so one set of
       functions can serve several types. */
    int (*takeBase)(vlxSOBJ* obj, int type);               /* base := object state */
    int (*restoreBase)(vlxSOBJ* obj, int type);            /* object state := base */
    int (*setKey)(vlxSOBJ* obj, int type, float time);     /* record a key */
    /* Since this takes the place of the core's removal, a key that the callback does not remove
       stays in the track. */
    int (*unsetKey)(vlxSOBJ* obj, int type, float time);   /* replaces the core's removal */
    int (*apply)(vlxSOBJ* obj, int type, float time);      /* value at the time */
} vlxATTR_CALLBACKS;

/* Carries no arguments, so the handler has to ask for the new state itself, for example with
   vlxGetCurrentSelection or vlxAnimGetActiveTime. */
typedef void (*vlxNOTIFY)(void);
/* Declared but not defined here: a module can only pass the pointer along. */
typedef struct vlxMTOOL vlxMTOOL;
typedef int (*vlxMTOOL_MOUSE)(vlxMTOOL* tool, int x, int y, unsigned flags);
/* The last argument has the type intptr_t, which is wide enough to carry a pointer. */
typedef int (*vlxMTOOL_EVENT)(vlxMTOOL* tool, int message, int x, int y, intptr_t argument);

/* ---- Kinds, walk, version and memory ---------------------------------- */
int vlxSobjGetType(vlxSOBJ* obj);
int vlxIsSobj(vlxSOBJ* obj);
int vlxIsGNode(vlxSOBJ* obj);
int vlxIsMNode(vlxSOBJ* obj);
int vlxIsSelectable(vlxSOBJ* obj);
vlxSCENE* vlxGetScene(void);
/* Start of a walk through the scene: take this node, then vlxGNodeGetNext until it answers null,
   going down with vlxGNodeGetFirstChild. */
vlxGNODE* vlxSceneGetFirstNode(vlxSCENE* scene);
vlxSOBJ* vlxSobjGetFirstChild(vlxSOBJ* obj);
vlxSOBJ* vlxSobjGetLastChild(vlxSOBJ* obj);
vlxSOBJ* vlxSobjGetNext(vlxSOBJ* obj);
vlxSOBJ* vlxSobjGetPrev(vlxSOBJ* obj);
vlxGNODE* vlxGNodeGetFirstChild(vlxGNODE* node);
vlxGNODE* vlxGNodeGetNext(vlxGNODE* node);
vlxGNODE* vlxGNodeGetPrev(vlxGNODE* node);
/* The parent comes back as a plain object, so test it with vlxIsGNode before casting it to a node. */
vlxSOBJ* vlxGNodeGetParent(vlxGNODE* node);
vlxGNODE* vlxGNodeGetRoot(vlxGNODE* node);
int vlxIsGNodeInScene(vlxGNODE* node);
int vlxIsGNodeSubobj(vlxGNODE* root, vlxGNODE* node);
uint16_t* vlxGetVxVersionNbrs(uint16_t* version, uint16_t* build);
void* vlxGetMainViewHwnd(void);
void vlxPrintScene(void);
/* A module may have a C runtime with a heap of its own, so a block from here must go back through
   vlxFree and not through the module's free. A block handed to a polyhedron setter is no longer
   the module's to release. */
void* vlxMalloc(size_t size);
void* vlxCalloc(size_t count, size_t size);
void* vlxRealloc(void* block, size_t size);
void vlxFree(void* block);

/* ---- Nodes: names, geometry, visibility, selection, glue -------------- */
int vlxGNodeGetName(vlxGNODE* node, char* buffer, int size);
int vlxGNodeSetName(vlxGNODE* node, const char* name);
/* The result is only a status; the copy arrives through out, which must not be null. */
int vlxGNodeCopy(vlxGNODE* node, vlxGNODE** out);
/* The handle is dead afterwards. When deleting during a walk, fetch the next object first. */
void vlxSobjDelete(vlxSOBJ* obj);
/* The digit at the end of a buffer's name is the number of floats it must hold: out3 a vector,
   out9 an orientation, out12 a matrix. */
float* vlxGNodeGetAxesPosition(vlxGNODE* node, float* out3);
float* vlxGNodeGetLocation(vlxGNODE* node, float* out3);
float* vlxGNodeGetAxesOrientation(vlxGNODE* node, float* out9);
float* vlxGNodeGetPureTransform(vlxGNODE* node, float* out12);
float* vlxGNodeGetTransform(vlxGNODE* node, float* out12);
/* Three angles in degrees, the x, y and z that vlxGNodeSetRotation takes separately. */
float* vlxGNodeGetRotation(vlxGNODE* node, float* degrees3);
float* vlxGNodeGetSize(vlxGNODE* node, float* out3);
/* The minimum corner comes first: a cube of side 2 around the origin gives -1, -1, -1, 1, 1, 1. */
int vlxGNodeGetBBox(vlxGNODE* node, float* box6);
int vlxGNodeSetLocation(vlxGNODE* node, const float* point);
int vlxGNodeSetRotation(vlxGNODE* node, float x, float y, float z);
int vlxGNodeSetSize(vlxGNODE* node, float x, float y, float z);
/* Takes a displacement, where vlxGNodeSetLocation takes the point to go to. */
int vlxGNodeTranslate(vlxGNODE* node, const float* vector, int ownAxes);
int vlxGNodeRotate(vlxGNODE* node, const float* point, const float* axis, float angle, int mode);
int vlxGNodeScale(vlxGNODE* node, float x, float y, float z, int mode);
int vlxGNodeScaleUniform(vlxGNODE* node, float factor, int mode);
int vlxMNodeIsVisible(vlxMNODE* node);
int vlxMNodeSetVisible(vlxMNODE* node);
int vlxMNodeSetInvisible(vlxMNODE* node);
int vlxMNodeAreAxesVisible(vlxMNODE* node);
int vlxMNodeSetAxesPosition(vlxMNODE* node, const float* point);
int vlxMNodeSetAxesOrientation(vlxMNODE* node, const float* orientation9);
int vlxCurrobjToggleAxes(void);
/* The vlxCurrobj calls take no handle and work on the current object, so a null answer here means
   that they have nothing to work on. */
vlxSOBJ* vlxGetCurrentSelection(void);
int vlxIsSelected(vlxSOBJ* obj);
int vlxSelectSobj(vlxSOBJ* obj, int mode, int add);
int vlxSelectDown(void);
int vlxSelectUp(void);
int vlxSelectNext(void);
int vlxSelectPrev(void);
int vlxCurrobjReplace(vlxGNODE* node, int flag);
int vlxCurrobjCopy(void);
int vlxCurrobjDraw(void);
int vlxGNodeDraw(vlxGNODE* node);
int vlxCurrobjPhrender(void);
vlxGNODE* vlxGroupNewWithCurrobj(vlxGNODE* node);
vlxGNODE* vlxGroupAtCurrobj(vlxGNODE* node);
vlxGNODE* vlxGroupRemoveCurrobj(void);

/* ---- Polyhedra, faces, primitives ------------------------------------- */
int vlxPolyhGetNbrVxs(vlxPOLYHEDRON* p);
/* Three floats per vertex, vertex i starting at element 3 * i, with the count from
   vlxPolyhGetNbrVxs. The array is the polyhedron's own, so do not free it, and fetch it again
   after vlxPolyhSetVxs. */
float* vlxPolyhGetVxArray(vlxPOLYHEDRON* p);
float* vlxPolyhGetVxTxmx(vlxPOLYHEDRON* p, float* out12);
int vlxPolyhGetNbrFaces(vlxPOLYHEDRON* p);
/* A table of pointers, one per face, with vlxPolyhGetNbrFaces entries; the table and the faces
   stay the polyhedron's. */
vlxFACE** vlxPolyhGetFaceptrArray(vlxPOLYHEDRON* p);
int vlxPolyhGetNbrUV(vlxPOLYHEDRON* p);
/* Two floats per entry, so entry i starts at element 2 * i. */
float* vlxPolyhGetUVArray(vlxPOLYHEDRON* p);
/* Needs the polyhedron as well as the face, because the corners hold only vertex indices and no
   coordinates. */
void vlxPolyhGetFaceNormal(vlxPOLYHEDRON* p, const vlxFACE* face, float* out3);
/* The result is written into a material the caller already has, so make one first with
   vlxMaterialCreate. */
int vlxPolyhGetMaterial(vlxPOLYHEDRON* p, uint16_t index, vlxMATERIAL* material);
/* Takes over the array, which must hold 3 * count floats: 8 vertices need 96 bytes. A static or
   stack array must not be passed, and the caller must not free the block afterwards. */
int vlxPolyhSetVxs(vlxPOLYHEDRON* p, int count, float* vertices);
/* The pointer table comes under the same ownership rule as the vertex array, so it must be
   allocated with the vlx functions too. */
int vlxPolyhSetFaces(vlxPOLYHEDRON* p, int count, vlxFACE** faces);
/* Returns nothing, so a caller cannot learn from it that the input was refused. */
void vlxPolyhSetUVArray(vlxPOLYHEDRON* p, int count, float* uvs);
int vlxPolyhSetVxTxmx(vlxPOLYHEDRON* p, const float* matrix12);
/* The four mark calls tell the core what was altered after a module has written straight into the
   polyhedron's arrays: all geometry, a single vertex, the topology or the materials. */
int vlxPolyhMarkGeomChange(vlxPOLYHEDRON* p);
int vlxPolyhMarkVertexChange(vlxPOLYHEDRON* p, int vertex);
int vlxPolyhMarkTopologyChange(vlxPOLYHEDRON* p);
int vlxPolyhMarkMaterialChange(vlxPOLYHEDRON* p);
int vlxPolyhCreate(vlxPOLYHEDRON** out);
int vlxPolyhClear(vlxPOLYHEDRON* p);
int vlxPolyhTessellate(vlxPOLYHEDRON* p);
int vlxPolyhComputeFaceAdjacency(vlxPOLYHEDRON* p);
int vlxPolyhInitializeMaterials(vlxPOLYHEDRON* p);
int vlxPolyhPaint(vlxPOLYHEDRON* p, vlxMATERIAL* material);
int vlxPolyhPaintFace(vlxPOLYHEDRON* p, int face, vlxMATERIAL* material, int patch);
/* The colour is four bytes, in the order red, green, blue, alpha. */
int vlxPolyhPaintVertex(vlxPOLYHEDRON* p, int vertex, const unsigned char* rgba);
int vlxPolyhPhrenderFace(vlxPOLYHEDRON* p, int face);
vlxFACE* vlxFaceAlloc(void);
/* For faces the caller still owns; a face that has been handed to a polyhedron belongs to it. */
void vlxFaceDelete(vlxFACE* face);
/* The destination comes first and the source last, the reverse of vlxGNodeCopy and vlxFrameCopy. */
int vlxFaceCopy(vlxFACE** out, const vlxFACE* source);
vlxPOLYHEDRON* vlxCreateSphere(int longitudes, int latitudes, float radius);
/* A null answer means that nothing was made, so test it before passing the handle on. */
vlxPOLYHEDRON* vlxCreateCylinder(int sides, int rings, float radius1, float radius2, float height);
vlxPOLYHEDRON* vlxCreateCone(int sides, int rings, float radius, float height);
vlxPOLYHEDRON* vlxCreateCube(int subdivisions, float sizeX, float sizeY, float sizeZ);
vlxPOLYHEDRON* vlxCreateTorus(int rings, int sides, float radius);
vlxPOLYHEDRON* vlxCreatePlane(int subdivisionsU, int subdivisionsV);

/* ---- Materials --------------------------------------------------------- */
int vlxMaterialCreate(vlxMATERIAL** out);
int vlxMaterialCreateCopy(vlxMATERIAL** out, vlxMATERIAL* material);
int vlxMaterialCreateCopyActive(vlxMATERIAL** out);
/* Ends the life of a material made with one of the create calls; the pointer must not be used
   afterwards. */
void vlxMaterialDestroy(vlxMATERIAL* material);
void vlxMaterialSetActive(vlxMATERIAL* material);
vlxMATERIAL* vlxMaterialGetActive(void);
void vlxMaterialCopyActive(vlxMATERIAL* material);
int vlxMaterialsAreEqual(vlxMATERIAL* a, vlxMATERIAL* b);
int vlxMaterialGetId(vlxMATERIAL* material);
int vlxMaterialGetShadingType(vlxMATERIAL* m);
/* Writes four bytes, while vlxLightGetColor writes three. A three-byte buffer is too small here. */
void vlxMaterialGetColor(vlxMATERIAL* m, unsigned char* rgba);
void vlxMaterialGetSurfaceProps(vlxMATERIAL* m, float* out3);
int vlxMaterialGetFacetingType(vlxMATERIAL* m);
float vlxMaterialGetIor(vlxMATERIAL* m);
int vlxMaterialGetTextureType(vlxMATERIAL* m);
/* size is the room in buffer in bytes; the call has no result that would report a bad handle. */
void vlxMaterialGetTextureFilename(vlxMATERIAL* m, char* buffer, int size);
void vlxMaterialGetEnvrFilename(vlxMATERIAL* m, char* buffer, int size);
void vlxMaterialGetBumpFilename(vlxMATERIAL* m, char* buffer, int size);
void vlxMaterialGetTextureProps(vlxMATERIAL* m, vlxTEXTURE_PROPS* out);
uint16_t vlxMaterialGetEnvrFlags(vlxMATERIAL* m);
void vlxMaterialGetBumpProps(vlxMATERIAL* m, vlxBUMP_PROPS* out);
int vlxMaterialGetAutofacetAngle(vlxMATERIAL* m);
void vlxMaterialGetProcTexture(vlxMATERIAL* m, vlxPROCTEXTURE* out);
void vlxMaterialSetShadingType(vlxMATERIAL* m, int type);
void vlxMaterialSetColor(vlxMATERIAL* m, const unsigned char* rgba);
void vlxMaterialSetSurfaceProps(vlxMATERIAL* m, const float* values3);
void vlxMaterialSetFacetingType(vlxMATERIAL* m, int type);
void vlxMaterialSetIor(vlxMATERIAL* m, float ior);
void vlxMaterialSetTextureType(vlxMATERIAL* m, int type);
void vlxMaterialSetTextureFilename(vlxMATERIAL* m, const char* name);
void vlxMaterialSetEnvrFilename(vlxMATERIAL* m, const char* name);
void vlxMaterialSetBumpFilename(vlxMATERIAL* m, const char* name);
/* Replaces the whole record. To change one field, such as repeatU, read the record with
   vlxMaterialGetTextureProps, alter the field and hand it back; otherwise the other fields are
   overwritten with whatever the record holds. */
void vlxMaterialSetTextureProps(vlxMATERIAL* m, const vlxTEXTURE_PROPS* props);
void vlxMaterialSetEnvrFlags(vlxMATERIAL* m, uint16_t flags);
void vlxMaterialSetBumpProps(vlxMATERIAL* m, const vlxBUMP_PROPS* props);
void vlxMaterialSetAutofacetAngle(vlxMATERIAL* m, int degrees);
/* The record is not const, unlike those of the texture and bump setters, so pass a writable copy
   rather than a constant. */
void vlxMaterialSetProcTexture(vlxMATERIAL* m, vlxPROCTEXTURE* texture);

/* ---- Lights, cameras, scene, active view ------------------------------ */
int vlxLightCreateInScene(int kind);
int vlxLightGetType(vlxLIGHT* l);
/* Three bytes without alpha, in contrast to the material colours. */
void vlxLightGetColor(vlxLIGHT* l, unsigned char* rgb);
void vlxLightSetColor(vlxLIGHT* l, const unsigned char* rgb);
float vlxLightGetIntensity(vlxLIGHT* l);
float vlxLightSetIntensity(vlxLIGHT* l, float intensity);
int vlxLightGetFalloff(vlxLIGHT* l);
int vlxLightSetFalloff(vlxLIGHT* l, int code);
int vlxLightGetShadType(vlxLIGHT* l);
int vlxLightSetShadType(vlxLIGHT* l, int type);
int vlxLightIsShadImgDep(vlxLIGHT* l);
int vlxLightSetShadImgDep(vlxLIGHT* l, int flag);
int vlxLightGetShmapSize(vlxLIGHT* l);
int vlxLightSetShmapSize(vlxLIGHT* l, int code);
int vlxLightGetShmapSharpness(vlxLIGHT* l);
int vlxLightSetShmapSharpness(vlxLIGHT* l, int code);
float vlxLightGetSpotAngle(vlxLIGHT* l);
float vlxLightSetSpotAngle(vlxLIGHT* l, float angle);
float vlxLightGetSpotRatio(vlxLIGHT* l);
float vlxLightSetSpotRatio(vlxLIGHT* l, float ratio);
int vlxCameraCreateInScene(void);
int vlxSceneAddObject(vlxSOBJ* obj, int makeCurrent);
int vlxSceneIsFogOn(void);
void vlxSceneSwitchFog(unsigned char on);
/* Mind the order: red, blue, green. All three pointers have the same type, so the compiler does
   not notice when green and blue are swapped. */
void vlxSceneGetFogParms(unsigned char* red, unsigned char* blue, unsigned char* green,
                         uint16_t* fogNear, uint16_t* fogFar, uint16_t* fogMax);
/* The same order as in the getter: a colour with red 255, green 128 and blue 0 is passed as 255,
   0, 128. */
void vlxSceneSetFogParms(unsigned char red, unsigned char blue, unsigned char green,
                         uint16_t fogNear, uint16_t fogFar, uint16_t fogMax);
void vlxSceneDraw(void);
void vlxAllViewsRefresh(void);
void vlxAViewRefresh(void);
void* vlxAViewGetHwnd(void);
int vlxAViewGetRenderMode(void);
int vlxAViewGetViewMode(void);
int vlxAViewSetViewMode(int mode);
int vlxAViewSetCameraMode(vlxGNODE* node);
void vlxAViewUnsetCameraMode(void);
/* Null when no camera object is given, so test the result before using it as a node. */
vlxGNODE* vlxAViewGetCameraObj(void);
void vlxAViewGetPosition(float* out3);
void vlxAViewGetDirection(float* out3);
float vlxAViewGetBankAngle(void);
float vlxAViewGetZoom(void);
void vlxAViewSetView(const float* position, const float* target, int flag);
void vlxAViewSetBank(float angle);
float vlxAViewSetZoom(float zoom);
float* vlxAViewGetWorld2VportTxmx(float* out12);
float* vlxAViewGetWorld2EyeTxmx(float* out12);
/* Goes the opposite way to vlxAViewGetWorld2EyeTxmx: a point sent through one and then the other
   returns to its place, apart from rounding. */
float* vlxAViewGetEye2WorldTxmx(float* out12);
/* Points on the ray are origin + s * direction. The coordinates are 16-bit, so an int position
   outside -32768 to 32767 is cut off on the way in. */
void vlxAViewGetMouseRay(int16_t x, int16_t y, float* origin3, float* direction3);
int vlxAViewPickRoot(int16_t x, int16_t y, vlxGNODE** out);
/* The vertex number belongs to the polyhedron returned in outObj, which need not be the object
   passed in, so use the two together. */
int vlxAViewPickVertex(vlxGNODE* obj, int16_t x, int16_t y, vlxPOLYHEDRON** outObj, int* outVertex);
int vlxAViewPickFace(vlxGNODE* obj, int16_t x, int16_t y, vlxPOLYHEDRON** outObj, int* outFace,
                     float* outDistance);

/* ---- Animation: time, playback, scripts, keys, key editing ------------ */
int vlxAnimSetActiveTime(float time);
/* The first argument has no effect; only the frame number counts. */
void vlxAnimSetActiveFrame(int ignored, float frame);
float vlxAnimGetActiveTime(void);
void vlxAnimSetPlayRanges(float start, float end);
void vlxAnimGetPlayRanges(float* start, float* end);
void vlxAnimSetPlayMode(int mode);
int vlxAnimGetPlayMode(void);
int vlxAnimPlay(void);
/* Times are frame numbers, so this rate turns them into seconds: at 30 frames a second, frame 60
   lies at 2 seconds. */
float vlxAnimGetBaseFramerate(void);
int vlxSobjCreateScript(vlxSOBJ* obj);
int vlxGNodeCreateScript(vlxGNODE* node);
int vlxSobjTreeCreateScript(vlxSOBJ* obj);
int vlxGNodeCreateScriptTree(vlxGNODE* node);
int vlxSobjDeleteScript(vlxSOBJ* obj);
int vlxGNodeDeleteScript(vlxGNODE* node);
int vlxSobjTreeDeleteScript(vlxSOBJ* obj);
int vlxGNodeDeleteScriptTree(vlxGNODE* node);
/* The target comes first and the source second; swapped arguments still compile, as both have the
   same type. */
int vlxSobjCopyScript(vlxSOBJ* target, vlxSOBJ* source);
int vlxGNodeCopyScript(vlxGNODE* target, vlxGNODE* source);
int vlxSobjEmptyScript(vlxSOBJ* obj);
int vlxSobjTreeEmptyScript(vlxSOBJ* obj);
int vlxSobjSetFrame(vlxSOBJ* obj, int type);
int vlxGNodeSetFrame(vlxGNODE* node, int type);
/* Type 0 stands for every attribute, so a 0 passed by mistake reaches all of them and not none. */
int vlxSobjUnsetFrame(vlxSOBJ* obj, int type);
int vlxGNodeUnsetFrame(vlxGNODE* node, int type);
float vlxSobjGetFirstTime(vlxSOBJ* obj, int type);
float vlxSobjGetLastTime(vlxSOBJ* obj, int type);
float vlxSobjGetNextTime(vlxSOBJ* obj, int type, float time);
float vlxSobjGetPrevTime(vlxSOBJ* obj, int type, float time);
float vlxSobjTreeGetNextTime(vlxSOBJ* obj, int type, float time);
float vlxSobjTreeGetPrevTime(vlxSOBJ* obj, int type, float time);
/* Both ends come back through pointers, and the result tells whether they can be used; a negative
   value means that they cannot. */
int vlxSobjGetMinMaxTime(vlxSOBJ* obj, float* first, float* last);
int vlxSobjTreeGetMinMaxTime(vlxSOBJ* obj, float* first, float* last);
int vlxSobjReverseAnim(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjTreeReverseAnim(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjRepeatAnim(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjTreeRepeatAnim(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjReverseRepeatAnim(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjTreeReverseRepeatAnim(vlxSOBJ* obj, int type, float from, float to);
/* A key counts as lying at a time within 0.1: for time 12 a key at 12.05 is already there, while
   one at 12.2 is a different key. */
int vlxSobjAddFrame(vlxSOBJ* obj, int type, float time);
int vlxSobjTreeAddFrame(vlxSOBJ* obj, int type, float time);
/* holder receives a handle to the copied keys, to be passed later to vlxSobjPasteAnim. The tree
   form has a paste call of its own, vlxSobjTreePasteAnim. */
int vlxSobjCopyAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder);
int vlxSobjTreeCopyAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder);
int vlxSobjCutAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder);
int vlxSobjTreeCutAnim(vlxSOBJ* obj, int type, float from, float to, vlxSOBJ** holder);
int vlxSobjPasteAnim(vlxSOBJ* obj, int type, float time, vlxSOBJ* holder);
int vlxSobjTreePasteAnim(vlxSOBJ* obj, int type, float time, vlxSOBJ* holder);
/* time names the key to move and newTime the place it goes to; both are frame numbers, not a
   distance. */
int vlxSobjShiftFrame(vlxSOBJ* obj, int type, float time, float newTime, int flag);
int vlxSobjTreeShiftFrame(vlxSOBJ* obj, int type, float time, float newTime, int flag);
int vlxSobjStretchFrame(vlxSOBJ* obj, int type, float low, float oldTime, float newTime, float high);
int vlxSobjTreeStretchFrame(vlxSOBJ* obj, int type, float low, float oldTime, float newTime,
                            float high);
int vlxSobjCopyFrame(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjTreeCopyFrame(vlxSOBJ* obj, int type, float from, float to);
int vlxSobjRoundTimes(vlxSOBJ* obj, int type);
int vlxSobjTreeRoundTimes(vlxSOBJ* obj, int type);

/* ---- Keys, segments, attributes --------------------------------------- */
int vlxFrameCreate(vlxKEYFRAME** out, int type);
int vlxFrameDelete(vlxKEYFRAME* key);
/* Here the source comes first and the output second, and vlxFrameCreate takes its output first. */
int vlxFrameCopy(vlxKEYFRAME* key, vlxKEYFRAME** out);
int vlxFrameGetType(vlxKEYFRAME* key);
/* The text is the core's: do not change or free it. */
const char* vlxAnimGetTypeName(int type);
float vlxFrameGetTime(vlxKEYFRAME* key);
/* The order is continuity, tension, bias, not the tension, continuity, bias in which these spline
   parameters are often listed. */
int vlxFrameGetSplineParameters(vlxKEYFRAME* key, float* continuity, float* tension, float* bias);
int vlxFrameSetSplineParameters(vlxKEYFRAME* key, float continuity, float tension, float bias);
/* First step in reading a key: ask for the length, provide a buffer of that size, read the field
   layout from vlxFrameGetDataDescription, then call vlxFrameGetData. */
int vlxFrameGetDataLength(vlxKEYFRAME* key);
/* Hands out a pointer to constant codes, ended by a skip with count 0; the caller neither writes
   to it nor frees it. */
int vlxFrameGetDataDescription(vlxKEYFRAME* key, const uint16_t** out);
int vlxFrameGetData(vlxKEYFRAME* key, void* buffer, int size);
int vlxFrameSetData(vlxKEYFRAME* key, const void* buffer, int size);
vlxKEYFRAME* vlxSobjGetFirstFrame(vlxSOBJ* obj, int type, uint32_t segment);
vlxKEYFRAME* vlxSobjGetLastFrame(vlxSOBJ* obj, int type, uint32_t segment);
/* The 0.1 tolerance applies here, so the key found can have a slightly different time;
   vlxFrameGetTime gives the exact one. */
vlxKEYFRAME* vlxSobjGetFrame(vlxSOBJ* obj, int type, uint32_t segment, float time);
vlxKEYFRAME* vlxSobjGetLeftFrame(vlxSOBJ* obj, int type, uint32_t segment, float time);
vlxKEYFRAME* vlxFrameGetNextFrame(vlxKEYFRAME* key);
vlxKEYFRAME* vlxFrameGetPrevFrame(vlxKEYFRAME* key);
int vlxSobjGetInterpolatedData(vlxSOBJ* obj, int type, uint32_t segment, float time, void* buffer,
                               int size);
/* A key from vlxFrameCreate has only a type; the object, the segment and the time are given here. */
int vlxSobjInsertFrame(vlxSOBJ* obj, vlxKEYFRAME* key, uint32_t segment, float time);
int vlxFrameRemove(vlxKEYFRAME* key);
/* The result is signed, but the calls that take a segment want it unsigned. Test for a negative
   value first: -4 would arrive there as 4294967292. */
int vlxSobjGetFirstSegment(vlxSOBJ* obj, int type);
int vlxSobjGetNextSegment(vlxSOBJ* obj, int type, uint32_t segment);
int vlxSobjAddAttribute(vlxSOBJ* obj, int type);
int vlxSobjGetFirstAttribute(vlxSOBJ* obj);
/* Takes the type last returned, starting with that of vlxSobjGetFirstAttribute, so no separate
   position has to be kept. */
int vlxSobjGetNextAttribute(vlxSOBJ* obj, int type);
int vlxSobjHasAttribute(vlxSOBJ* obj, int type);
/* Gives the size of the buffer needed by vlxSobjGetAttrData and vlxSobjSetAttrData. */
int vlxSobjGetAttrDataLength(vlxSOBJ* obj, int type);
int vlxSobjGetAttrData(vlxSOBJ* obj, int type, void* buffer, int size);
int vlxSobjSetAttrData(vlxSOBJ* obj, int type, const void* buffer, int size);
/* The description uses the VLX_DESC codes and has to match the data it describes: for three floats
   that is 12 bytes, coded 9, 9, 9 and the closing 0, 0. */
int vlxAnimCreateAttribute(int extension, const char* name, const vlxATTR_CALLBACKS* callbacks,
                           int attrDataLength, const uint16_t* description, int descriptionLength);

/* ---- Vectors, matrices, boxes ----------------------------------------- */
float vlxMagnitude3f(const float* v);
float vlxMagnitude2f(const float* v);
/* Works in place and overwrites v; vlxGetNormalized3f leaves its input alone and writes to out. */
float vlxNormalize3f(float* v);
float vlxNormalize2f(float* v);
float vlxGetNormalized3f(float* out, const float* v);
float vlxGetNormalized2f(float* out, const float* v);
float* vlxAddScalar3f(float* v, float s);
float* vlxMulScalar3f(float* v, float s);
/* The result goes into the first argument: a = (1, 2, 3) and b = (1, 0, 0) leave (2, 2, 3) in a.
   Copy a first if the old value is still needed. */
float* vlxAddVec3f(float* a, const float* b);
float* vlxSubVec3f(float* a, const float* b);
float vlxDProdVec3f(const float* a, const float* b);
/* The order of the factors matters: x cross y gives z, y cross x gives -z. */
float* vlxXProdVec3f(float* out, const float* a, const float* b);
/* Neither input vector is const, so pass copies if their values are needed afterwards. */
float vlxAngleBtwVecs3f(float* a, float* b, float* axis);
float vlxDistanceToPoint3f(const float* a, const float* b);
float vlxDistanceToLine3f(const float* point, const float* linePoint, const float* direction);
float vlxDistanceToPlane3f(const float* point, const float* normal, const float* planePoint);
float* vlxXProdMx3f(float* out, const float* a, const float* b);
/* A matrix that flattens an axis, such as one with a scale of 0, has no inverse, so look at the
   result before using out. */
int vlxInvertMx3f(float* out, const float* m);
float* vlxMakeMxFromXZO3f(const float* x, const float* z, const float* origin, float* out,
                          float* inverse);
/* Turning about a centre other than the origin leaves a translation in the matrix: a half turn
   about the z axis through (1, 0, 0) has 2, 0, 0 in elements 3, 7 and 11. */
float* vlxMakeRotMx3f(const float* centre, const float* axis, float angle, float* out,
                      float* inverse);
/* Has no centre, so the axis runs through the origin and the translation is zero. */
float* vlxMakePureRotMx3f(const float* axis, float angle, float* out, float* inverse);
float* vlxGetMxTranslation3f(float* out, const float* m);
/* The translation calls deal with elements 3, 7 and 11, not with the last three of the array. */
float* vlxSetMxTranslation3f(float* m, const float* v);
float* vlxAddMxTranslation3f(float* m, const float* v);
float* vlxSubMxTranslation3f(float* m, const float* v);
int vlxUnMatrix3f(const float* m, float* out, float* factors6);
/* For points: with no rotation and a translation of (5, 0, 0), the point (1, 0, 0) becomes (6, 0,
   0). Both arrays hold 3 * count floats. */
int vlxTransformVecs3f(int count, float* out, const float* in, const float* m);
/* For directions, which a translation must not move: under the same matrix (1, 0, 0) stays (1, 0,
   0). */
void vlxRotateVecs3f(int count, float* out, const float* in, const float* m);
void vlxRotateAxes3f(float* out9, const float* in9, const float* m);
void vlxBBoxInit(float* box6);
/* On each axis the overlap runs from the larger minimum to the smaller maximum: 0 to 4 and 3 to 9
   give 3 to 4. Boxes can also lie apart, so check the result before using out6. */
int vlxBBoxIntersection(float* out6, const float* a6, const float* b6);

/* ---- The extension manager -------------------------------------------- */
vlxNOTIFY vlxSelectionChangedCB(int extension, vlxNOTIFY fn);
vlxNOTIFY vlxActiveTimeChangedCB(int extension, vlxNOTIFY fn);
/* extension is the number the module received in vlxGetData, so a module has to keep it for the
   manager calls. */
int vlxMtoolInstall(int extension, vlxMTOOL_MOUSE mouse, vlxMTOOL_EVENT event);
/* Counterpart of vlxMtoolInstall. The installed callbacks are code inside the module, so they must
   not stay installed once the module can be unloaded. */
void vlxMtoolRemove(int extension);
int vlxForceLeftClick(int extension);
void vlxPanelOpen(int panel);
void vlxPanelClose(int panel);

/* ---- Entry points every module exports -------------------------------- */
int vlxGetData(vlxEXTENSION_DATA* data, int extension); /* -1 refuses */
/* With a result of 0 the extension does not stay active, which suits a command that does its work
   within the click. */
int vlxOnLeftClick(void);    /* non-zero keeps the extension active */
void vlxDeactivate(void);
void vlxOnRightClick(void);

#ifdef __cplusplus
}
#endif

#endif /* VLXAPI_H */
