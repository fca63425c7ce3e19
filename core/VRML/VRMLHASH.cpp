// The string hash and the keyword table. Holds: a table never owns the
// static keyword records; the bucket of a text is VRMLHashString of it, so
// look-up costs one pass over the text plus a short chain and allocates
// nothing.
#include "core/VRML/VRMLHASH.h"

#include <cstring>

#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/base/mem.h"
#include "core/base/err.h"

// Maps text to integer or pointer values through chained hash buckets, and supplies the keyword
// list that VRMLKeywordHashInit loads into such a table. Records are linked through their own next
// field, so inserting one changes the record itself and it can sit in one table at a time; this
// matters above all for the static keyword entries. Matching is by exact case, which keeps the
// node "Rotation" and the field "rotation" apart as two tokens. A table is created first, then
// filled with static or owned records, searched, and at last freed, which handles owned records,
// static records and node values differently. The closing VRMLTOK_ERROR entry has no text and
// stops the loading loop, so it must stay last.
VRMLHashRecord VRMLKeywordTable[kVRMLKeywordCount + 1] = {
    {VRMLTOK_DEF, "DEF", 0, nullptr},
    {VRMLTOK_USE, "USE", 0, nullptr},
    {VRMLTOK_SIDES, "SIDES", 0, nullptr},
    {VRMLTOK_BOTTOM, "BOTTOM", 0, nullptr},
    {VRMLTOK_ALL, "ALL", 0, nullptr},
    {VRMLTOK_CONE, "Cone", 0, nullptr},
    {VRMLTOK_COORDINATE3, "Coordinate3", 0, nullptr},
    {VRMLTOK_CUBE, "Cube", 0, nullptr},
    {VRMLTOK_CYLINDER, "Cylinder", 0, nullptr},
    {VRMLTOK_DIRECTIONALLIGHT, "DirectionalLight", 0, nullptr},
    {VRMLTOK_INDEXEDFACESET, "IndexedFaceSet", 0, nullptr},
    {VRMLTOK_GROUP, "Group", 0, nullptr},
    {VRMLTOK_INDEXEDLINESET, "IndexedLineSet", 0, nullptr},
    {VRMLTOK_INFO, "Info", 0, nullptr},
    {VRMLTOK_LEVELOFDETAIL, "LOD", 0, nullptr},
    {VRMLTOK_MATERIAL, "Material", 0, nullptr},
    {VRMLTOK_MATERIALBINDING, "MaterialBinding", 0, nullptr},
    {VRMLTOK_MATRIXTRANSFORM, "MatrixTransform", 0, nullptr},
    {VRMLTOK_NORMAL, "Normal", 0, nullptr},
    {VRMLTOK_NORMALBINDING, "NormalBinding", 0, nullptr},
    {VRMLTOK_ORTHOGRAPHICCAMERA, "OrthographicCamera", 0, nullptr},
    {VRMLTOK_PERSPECTIVECAMERA, "PerspectiveCamera", 0, nullptr},
    {VRMLTOK_POINTLIGHT, "PointLight", 0, nullptr},
    {VRMLTOK_POINTSET, "PointSet", 0, nullptr},
    {VRMLTOK_ROTATION, "Rotation", 0, nullptr},
    {VRMLTOK_ROTATION_FIELD, "rotation", 0, nullptr},
    {VRMLTOK_SCALE, "Scale", 0, nullptr},
    {VRMLTOK_SEPARATOR, "Separator", 0, nullptr},
    {VRMLTOK_SHAPEHINTS, "ShapeHints", 0, nullptr},
    {VRMLTOK_SPHERE, "Sphere", 0, nullptr},
    {VRMLTOK_SPOTLIGHT, "SpotLight", 0, nullptr},
    {VRMLTOK_SWITCH, "Switch", 0, nullptr},
    {VRMLTOK_TEXTURE2, "Texture2", 0, nullptr},
    {VRMLTOK_TEXTURE2TRANSFORM, "Texture2Transform", 0, nullptr},
    {VRMLTOK_TEXTURECOORDINATE2, "TextureCoordinate2", 0, nullptr},
    {VRMLTOK_TRANSFORM, "Transform", 0, nullptr},
    {VRMLTOK_TRANSLATION, "Translation", 0, nullptr},
    {VRMLTOK_TRANSLATION_FIELD, "translation", 0, nullptr},
    {VRMLTOK_TRANSFORMSEPARATOR, "TransformSeparator", 0, nullptr},
    {VRMLTOK_WWWANCHOR, "WWWAnchor", 0, nullptr},
    {VRMLTOK_WWWINLINE, "WWWInline", 0, nullptr},
    {VRMLTOK_BRENMOOR_COMBINE, "BRENMOORCombine", 0, nullptr},
    {VRMLTOK_BRENMOOR_VCOLORS, "BRENMOORVertexColors", 0, nullptr},
    {VRMLTOK_BRENMOOR_TEXINFO, "BRENMOORTexInfo", 0, nullptr},
    {VRMLTOK_BRENMOOR_SCENEINFO, "BRENMOORSceneInfo", 0, nullptr},
    {VRMLTOK_BRENMOOR_SETCAMERA, "BRENMOORSetCamera", 0, nullptr},
    {VRMLTOK_BRENMOOR_AUTOINLINE, "BRENMOORAutoInline", 0, nullptr},
    {VRMLTOK_POINTSOUND, "PointSound", 0, nullptr},
    {VRMLTOK_ASCIITEXT, "AsciiText", 0, nullptr},
    {VRMLTOK_TEXT, "Text", 0, nullptr},
    {VRMLTOK_FONTSTYLE, "FontStyle", 0, nullptr},
    {VRMLTOK_TEXTLANGUAGE, "TextLanguage", 0, nullptr},
    {VRMLTOK_BBACKGROUND, "Background", 0, nullptr},
    {VRMLTOK_COLLIDESTYLE, "CollideStyle", 0, nullptr},
    {VRMLTOK_DIRECTEDSOUND, "DirectedSound", 0, nullptr},
    {VRMLTOK_ELEVATIONGRID, "ElevationGrid", 0, nullptr},
    {VRMLTOK_ENVIRONMENT, "Environment", 0, nullptr},
    {VRMLTOK_GENERALCYLINDER, "GeneralCylinder", 0, nullptr},
    {VRMLTOK_NAVIGATIONINFO, "NavigationInfo", 0, nullptr},
    {VRMLTOK_WORLDINFO, "WorldInfo", 0, nullptr},
    {VRMLTOK_PARTS, "parts", 0, nullptr},
    {VRMLTOK_BOTTOMRADIUS, "bottomRadius", 0, nullptr},
    {VRMLTOK_HEIGHT, "height", 0, nullptr},
    {VRMLTOK_HEIGHT, "height", 0, nullptr},
    {VRMLTOK_POINT, "point", 0, nullptr},
    {VRMLTOK_POINT_ENUM, "POINT", 0, nullptr},
    {VRMLTOK_WIDTH, "width", 0, nullptr},
    {VRMLTOK_DEPTH, "depth", 0, nullptr},
    {VRMLTOK_TOP, "TOP", 0, nullptr},
    {VRMLTOK_RADIUS, "radius", 0, nullptr},
    {VRMLTOK_TRUE, "TRUE", 0, nullptr},
    {VRMLTOK_FALSE, "FALSE", 0, nullptr},
    {VRMLTOK_ON, "on", 0, nullptr},
    {VRMLTOK_INTENSITY, "intensity", 0, nullptr},
    {VRMLTOK_COLOR, "color", 0, nullptr},
    {VRMLTOK_DIRECTION, "direction", 0, nullptr},
    {VRMLTOK_COORDINDEX, "coordIndex", 0, nullptr},
    {VRMLTOK_MATERIALINDEX, "materialIndex", 0, nullptr},
    {VRMLTOK_NORMALINDEX, "normalIndex", 0, nullptr},
    {VRMLTOK_TEXTURECOORDINDEX, "textureCoordIndex", 0, nullptr},
    {VRMLTOK_RANGE, "range", 0, nullptr},
    {VRMLTOK_AMBIENTCOLOR, "ambientColor", 0, nullptr},
    {VRMLTOK_DIFFUSECOLOR, "diffuseColor", 0, nullptr},
    {VRMLTOK_SPECULARCOLOR, "specularColor", 0, nullptr},
    {VRMLTOK_EMISSIVECOLOR, "emissiveColor", 0, nullptr},
    {VRMLTOK_SHININESS, "shininess", 0, nullptr},
    {VRMLTOK_TRANSPARENCY, "transparency", 0, nullptr},
    {VRMLTOK_DEFAULT, "DEFAULT", 0, nullptr},
    {VRMLTOK_OVERALL, "OVERALL", 0, nullptr},
    {VRMLTOK_PERPART, "PER_PART", 0, nullptr},
    {VRMLTOK_PERPARTINDEXED, "PER_PART_INDEXED", 0, nullptr},
    {VRMLTOK_PERFACE, "PER_FACE", 0, nullptr},
    {VRMLTOK_PERFACEINDEXED, "PER_FACE_INDEXED", 0, nullptr},
    {VRMLTOK_PERVERTEX, "PER_VERTEX", 0, nullptr},
    {VRMLTOK_PERVERTEXINDEXED, "PER_VERTEX_INDEXED", 0, nullptr},
    {VRMLTOK_VALUE, "value", 0, nullptr},
    {VRMLTOK_MATRIX, "matrix", 0, nullptr},
    {VRMLTOK_VECTOR, "vector", 0, nullptr},
    {VRMLTOK_POSITION, "position", 0, nullptr},
    {VRMLTOK_ORIENTATION, "orientation", 0, nullptr},
    {VRMLTOK_FOCALDISTANCE, "focalDistance", 0, nullptr},
    {VRMLTOK_HEIGHTANGLE, "heightAngle", 0, nullptr},
    {VRMLTOK_LOCATION, "location", 0, nullptr},
    {VRMLTOK_STARTINDEX, "startIndex", 0, nullptr},
    {VRMLTOK_NUMPOINTS, "numPoints", 0, nullptr},
    {VRMLTOK_SCALEFACTOR, "scaleFactor", 0, nullptr},
    {VRMLTOK_RENDERCULLING, "renderCulling", 0, nullptr},
    {VRMLTOK_OFF, "OFF", 0, nullptr},
    {VRMLTOK_AUTO, "AUTO", 0, nullptr},
    {VRMLTOK_VERTEXORDERING, "vertexOrdering", 0, nullptr},
    {VRMLTOK_UNKNOWNORDERING, "UNKNOWN_ORDERING", 0, nullptr},
    {VRMLTOK_CLOCKWISE, "CLOCKWISE", 0, nullptr},
    {VRMLTOK_COUNTERCLOCKWISE, "COUNTERCLOCKWISE", 0, nullptr},
    {VRMLTOK_SHAPETYPE, "shapeType", 0, nullptr},
    {VRMLTOK_UNKNOWNSHAPETYPE, "UNKNOWN_SHAPE_TYPE", 0, nullptr},
    {VRMLTOK_SOLID, "SOLID", 0, nullptr},
    {VRMLTOK_FACETYPE, "faceType", 0, nullptr},
    {VRMLTOK_UNKNOWNFACETYPE, "UNKNOWN_FACE_TYPE", 0, nullptr},
    {VRMLTOK_CONVEX, "CONVEX", 0, nullptr},
    {VRMLTOK_CREASEANGLE, "creaseAngle", 0, nullptr},
    {VRMLTOK_FIELDS, "fields", 0, nullptr},
    {VRMLTOK_DROPOFFRATE, "dropOffRate", 0, nullptr},
    {VRMLTOK_CUTOFFANGLE, "cutOffAngle", 0, nullptr},
    {VRMLTOK_WHICHCHILD, "whichChild", 0, nullptr},
    {VRMLTOK_FILENAME, "filename", 0, nullptr},
    {VRMLTOK_IMAGE, "image", 0, nullptr},
    {VRMLTOK_WRAPS, "wrapS", 0, nullptr},
    {VRMLTOK_WRAPT, "wrapT", 0, nullptr},
    {VRMLTOK_REPEAT, "REPEAT", 0, nullptr},
    {VRMLTOK_CLAMP, "CLAMP", 0, nullptr},
    {VRMLTOK_CENTER, "center", 0, nullptr},
    {VRMLTOK_SCALEORIENTATION, "scaleOrientation", 0, nullptr},
    {VRMLTOK_NAME, "name", 0, nullptr},
    {VRMLTOK_DESCRIPTION, "description", 0, nullptr},
    {VRMLTOK_MAP, "map", 0, nullptr},
    {VRMLTOK_NONE, "NONE", 0, nullptr},
    {VRMLTOK_BBOXSIZE, "bboxSize", 0, nullptr},
    {VRMLTOK_BBOXCENTER, "bboxCenter", 0, nullptr},
    {VRMLTOK_FACECOUNT, "faceCount", 0, nullptr},
    {VRMLTOK_PIECECOUNT, "pieceCount", 0, nullptr},
    {VRMLTOK_BACKGROUND, "background", 0, nullptr},
    {VRMLTOK_BACKGROUNDNAME, "backgroundName", 0, nullptr},
    {VRMLTOK_ENVIRON, "environ", 0, nullptr},
    {VRMLTOK_ENVNAME, "envName", 0, nullptr},
    {VRMLTOK_FOGCOLOR, "fogColor", 0, nullptr},
    {VRMLTOK_FOG, "fog", 0, nullptr},
    {VRMLTOK_FOGNEAR, "fogNear", 0, nullptr},
    {VRMLTOK_FOGFAR, "fogFar", 0, nullptr},
    {VRMLTOK_MINRANGE, "minRange", 0, nullptr},
    {VRMLTOK_MAXRANGE, "maxRange", 0, nullptr},
    {VRMLTOK_NEARDISTANCE, "nearDistance", 0, nullptr},
    {VRMLTOK_FARDISTANCE, "farDistance", 0, nullptr},
    {VRMLTOK_SPACING, "spacing", 0, nullptr},
    {VRMLTOK_JUSTIFICATION, "justification", 0, nullptr},
    {VRMLTOK_LEFT_ENUM, "LEFT", 0, nullptr},
    {VRMLTOK_RIGHT_ENUM, "RIGHT", 0, nullptr},
    {VRMLTOK_CENTER_ENUM, "CENTER", 0, nullptr},
    {VRMLTOK_BEGIN_ENUM, "BEGIN", 0, nullptr},
    {VRMLTOK_END_ENUM, "END", 0, nullptr},
    {VRMLTOK_LR_ENUM, "LR", 0, nullptr},
    {VRMLTOK_RL_ENUM, "RL", 0, nullptr},
    {VRMLTOK_TB_ENUM, "TB", 0, nullptr},
    {VRMLTOK_BT_ENUM, "BT", 0, nullptr},
    {VRMLTOK_SIZE, "size", 0, nullptr},
    {VRMLTOK_FAMILY, "family", 0, nullptr},
    {VRMLTOK_STYLE, "style", 0, nullptr},
    {VRMLTOK_SERIF_ENUM, "SERIF", 0, nullptr},
    {VRMLTOK_SANS_ENUM, "SANS", 0, nullptr},
    {VRMLTOK_TYPEWRITER_ENUM, "TYPEWRITER", 0, nullptr},
    {VRMLTOK_BOLD_ENUM, "BOLD", 0, nullptr},
    {VRMLTOK_ITALIC_ENUM, "ITALIC", 0, nullptr},
    {VRMLTOK_LANGUAGE, "textLanguage", 0, nullptr},
    {VRMLTOK_GROUNDCOLORS, "groundColors", 0, nullptr},
    {VRMLTOK_SKYCOLORS, "skyColors", 0, nullptr},
    {VRMLTOK_SCENERY, "scenery", 0, nullptr},
    {VRMLTOK_COLLIDE, "collide", 0, nullptr},
    {VRMLTOK_PROXY, "proxy", 0, nullptr},
    {VRMLTOK_MINANGLE, "minAngle", 0, nullptr},
    {VRMLTOK_MAXANGLE, "maxAngle", 0, nullptr},
    {VRMLTOK_LOOP, "loop", 0, nullptr},
    {VRMLTOK_START, "start", 0, nullptr},
    {VRMLTOK_PAUSE, "pause", 0, nullptr},
    {VRMLTOK_VPERROW, "verticesPerRow", 0, nullptr},
    {VRMLTOK_VPERCOLUMN, "verticesPerColumn", 0, nullptr},
    {VRMLTOK_GRIDSTEP, "gridStep", 0, nullptr},
    {VRMLTOK_AMBIENTINTENSITY, "ambientIntensity", 0, nullptr},
    {VRMLTOK_ATTENUATION, "attenuation", 0, nullptr},
    {VRMLTOK_FOGTYPE, "fogType", 0, nullptr},
    {VRMLTOK_FOGVISIBILITY, "fogVisibility", 0, nullptr},
    {VRMLTOK_HAZE_ENUM, "HAZE", 0, nullptr},
    {VRMLTOK_FOG_ENUM, "FOG", 0, nullptr},
    {VRMLTOK_SMOKE_ENUM, "SMOKE", 0, nullptr},
    {VRMLTOK_SPINE, "spine", 0, nullptr},
    {VRMLTOK_CROSSSECTION, "crossSection", 0, nullptr},
    {VRMLTOK_PROFILE, "profile", 0, nullptr},
    {VRMLTOK_TWIST, "twist", 0, nullptr},
    {VRMLTOK_TYPE, "type", 0, nullptr},
    {VRMLTOK_SPEED, "speed", 0, nullptr},
    {VRMLTOK_COLLISIONRADIUS, "collisionRadius", 0, nullptr},
    {VRMLTOK_HEADLIGHT, "headlight", 0, nullptr},
    {VRMLTOK_TITLE, "title", 0, nullptr},
    {VRMLTOK_SMALLINFO, "info", 0, nullptr},
    {VRMLTOK_ANCHOR, "Anchor", 0, nullptr},
    {VRMLTOK_INLINE, "Inline", 0, nullptr},
    {VRMLTOK_APPEARANCE, "appearance", 0, nullptr},
    {VRMLTOK_SHAPE, "Shape", 0, nullptr},
    {VRMLTOK_CHILDREN, "children", 0, nullptr},
    {VRMLTOK_PARAMETER, "parameter", 0, nullptr},
    {VRMLTOK_URL, "url", 0, nullptr},
    {VRMLTOK_SOUND, "Sound", 0, nullptr},
    {VRMLTOK_GEOMETRY, "geometry", 0, nullptr},
    {VRMLTOK_AAPPEARANCE, "Appearance", 0, nullptr},
    {VRMLTOK_COORD, "coord", 0, nullptr},
    {VRMLTOK_CCOORDINATE, "Coordinate", 0, nullptr},
    {VRMLTOK__SCALE, "scale", 0, nullptr},
    {VRMLTOK_CCW, "ccw", 0, nullptr},
    {VRMLTOK__SOLID, "solid", 0, nullptr},
    {VRMLTOK__MATERIAL, "material", 0, nullptr},
    {VRMLTOK_VIEWPOINT, "Viewpoint", 0, nullptr},
    {VRMLTOK_FIELDOFVIEW, "fieldOfView", 0, nullptr},
    {VRMLTOK_KEY, "key", 0, nullptr},
    {VRMLTOK_KEYVALUE, "keyValue", 0, nullptr},
    {VRMLTOK_POSITIONINTERPOL, "PositionInterpolator", 0, nullptr},
    {VRMLTOK_ORIENTATIONINTERPOL, "OrientationInterpolator", 0, nullptr},
    {VRMLTOK_TEXCOORDINDEX, "texCoordIndex", 0, nullptr},
    {VRMLTOK_TEXCOORD, "texCoord", 0, nullptr},
    {VRMLTOK_TEXTURECOORDINATE, "TextureCoordinate", 0, nullptr},
    {VRMLTOK__TEXTURETRANSFORM, "textureTransform", 0, nullptr},
    {VRMLTOK_TEXTURE, "texture", 0, nullptr},
    {VRMLTOK_TEXTURETRANSFORM, "TextureTransform", 0, nullptr},
    {VRMLTOK_IMAGETEXTURE, "ImageTexture", 0, nullptr},
    {VRMLTOK_PIXELTEXTURE, "PixelTexture", 0, nullptr},
    {VRMLTOK_CCOLOR, "Color", 0, nullptr},
    {VRMLTOK_SCALARINTERPOL, "ScalarInterpolator", 0, nullptr},
    {VRMLTOK_SFBITMASK, "SFBitMask", 0, nullptr},
    {VRMLTOK_SFBOOL, "SFBool", 0, nullptr},
    {VRMLTOK_SFCOLOR, "SFColor", 0, nullptr},
    {VRMLTOK_SFENUM, "SFEnum", 0, nullptr},
    {VRMLTOK_SFFLOAT, "SFFloat", 0, nullptr},
    {VRMLTOK_SFIMAGE, "SFImage", 0, nullptr},
    {VRMLTOK_SFLONG, "SFLong", 0, nullptr},
    {VRMLTOK_SFMATRIX, "SFMatrix", 0, nullptr},
    {VRMLTOK_SFROTATION, "SFRotation", 0, nullptr},
    {VRMLTOK_SFSTRING, "SFString", 0, nullptr},
    {VRMLTOK_SFVEC2F, "SFVec2f", 0, nullptr},
    {VRMLTOK_SFVEC3F, "SFVec3f", 0, nullptr},
    {VRMLTOK_MFCOLOR, "MFColor", 0, nullptr},
    {VRMLTOK_MFLONG, "MFLong", 0, nullptr},
    {VRMLTOK_MFSTRING, "MFString", 0, nullptr},
    {VRMLTOK_MFVEC2F, "MFVec2f", 0, nullptr},
    {VRMLTOK_MFVEC3F, "MFVec3f", 0, nullptr},
    {VRMLTOK_MFFLOAT, "MFFloat", 0, nullptr},
    {VRMLTOK_SFNODE, "SFNode", 0, nullptr},
    {VRMLTOK_MFNODE, "MFNode", 0, nullptr},
    {VRMLTOK_SFTIME, "SFTime", 0, nullptr},
    {VRMLTOK_ISA, "isA", 0, nullptr},
    {VRMLTOK_STRING, "string", 0, nullptr},
    {VRMLTOK_ERROR, nullptr, 0, nullptr},
};

// Relies on the block coming back zeroed: the heads must start null for the first insert and
// search to end their chains properly, and nodeValues must start at 0 so that plain integers are
// not taken for nodes when the table is freed.
int32_t VRMLHashCreate(VRMLHashTable** out) {
    *out = static_cast<VRMLHashTable*>(memCalloc(sizeof(VRMLHashTable)));
    // On failure *out has already been set to null, so handing it to VRMLHashFree afterwards does
    // nothing.
    return *out ? 0 : errNoMemory;
}

// Links the caller's record in place, without copying the record or its text, so both must outlive
// the table or at least its last use. Nothing is checked for duplicates and nothing can fail,
// hence the constant 0.
int32_t VRMLHashInsert(VRMLHashTable* table, VRMLHashRecord* record) {
    // The bucket must come from the same function that findRecord uses; a different hash here
    // would file records where no search looks.
    uint8_t b = VRMLHashString(record->text);
    // The old next is overwritten without being read. That lets a static record be used again once
    // its former table is freed, but inserting a record that is still linked would cut or cross
    // the chain it is in.
    record->next = table->heads[b];
    // Adding at the front makes the newest record win among equal texts. If "A" is added with 1
    // and then with 2, a search finds 2, while the record holding 1 stays in the chain behind it
    // until the table is freed.
    table->heads[b] = record;
    return 0;
}

namespace {
// Shared search behind VRMLHashLookup and VRMLHashFind, so both agree on which record wins. The
// text must be a terminated string, since it is hashed and then compared with strcmp.
const VRMLHashRecord* findRecord(const VRMLHashTable* table, const char* text) {
    // Different texts can share a bucket, so the full comparison is what decides a match; the hash
    // only narrows the search to one chain.
    for (const VRMLHashRecord* r = table->heads[VRMLHashString(text)]; r; r = r->next)
        if (strcmp(r->text, text) == 0) return r;
    return nullptr;
}
}  // namespace

// Leaves *value alone when the text is unknown and reports nothing, so the caller must store its
// default first. With *value preset to 7, a missing word leaves 7 and "DEF" in a keyword table
// replaces it with VRMLTOK_DEF.
void VRMLHashLookup(const VRMLHashTable* table, const char* text, int32_t* value) {
    // The stored value is an intptr_t and is narrowed to 32 bits here. That suits tokens, but a
    // table holding pointers must be read through VRMLHashFind, which keeps the full width.
    if (const VRMLHashRecord* r = findRecord(table, text)) *value = static_cast<int32_t>(r->value);
}

// Unlike VRMLHashLookup, this tells a missing text from a stored value of any kind, including 0,
// because the result code is separate from the value.
int32_t VRMLHashFind(const VRMLHashTable* table, const char* text, intptr_t* value) {
    const VRMLHashRecord* r = findRecord(table, text);
    // *value is not written on this path, so the caller may read it only after a return of 0.
    if (!r) return -1;
    *value = r->value;
    return 0;
}

// Adds a record that the table itself must free. The text is copied, so the caller's buffer may be
// reused as soon as this returns; an equal text already present is hidden, not replaced.
int32_t VRMLHashAddOwned(VRMLHashTable* table, const char* text, intptr_t value) {
    // Counts the terminator too: "Box" gives 4, so the memcpy below also brings over the closing
    // zero that strcmp needs.
    size_t n = strlen(text) + 1;
    // One block holds the record followed by its text, so a single memFree releases both and there
    // is only one allocation that can fail.
    VRMLHashRecord* r = static_cast<VRMLHashRecord*>(memAlloc(sizeof(VRMLHashRecord) + n));
    // Nothing has been linked yet, so the table is unchanged when memory runs out.
    if (!r) return errNoMemory;
    // r + 1 is the first byte past the record; characters need no alignment, so the text can start
    // right there.
    char* copy = reinterpret_cast<char*>(r + 1);
    memcpy(copy, text, n);
    r->value = value;
    r->text = copy;
    // Set only here, and the reason VRMLHashFree gives this block back. The static keyword entries
    // keep 0, since passing them to memFree would free memory that never came from the allocator.
    r->owned = 1;
    // The insert fills in next, which is why it is not set above. It always returns 0; if it ever
    // gained a failure path, r would have to be freed here.
    return VRMLHashInsert(table, r);
}

// Empties the buckets, frees the table and nulls the caller's pointer, so a second call on the
// same pointer returns at once. Static records survive and keep a stale next, which the next
// insert overwrites.
void VRMLHashFree(VRMLHashTable** table) {
    VRMLHashTable* t = *table;
    if (!t) return;
    // The reference to the bucket slot matters: the inner loop moves the slot itself forward, so
    // each bucket ends up null.
    for (VRMLHashRecord*& head : t->heads) {
        while (VRMLHashRecord* r = head) {
            // The record must be unlinked before anything is released, because next lies inside
            // the block that memFree may give back below. It also means the chain no longer leads
            // to r while its node is being released.
            head = r->next;
            // The flag covers the whole table, so with nodeValues at 1 every stored value has to
            // be a VRMLNode pointer; an integer in such a table would be treated as an address.
            // One release is made per record, so a node stored under two texts is released twice
            // and needs a reference for each.
            if (t->nodeValues == 1) {
                VRMLNode* n = reinterpret_cast<VRMLNode*>(r->value);
                // The address passed is that of a local copy, so any change the call makes to the
                // pointer does not reach the record.
                VRMLNodeRelease(&n);
            }
            // Comes after the node release, since the value is read from this same record.
            if (r->owned) memFree(r);  // the text lies in the same block
        }
    }
    // The bucket heads live in this block, so it can go only after the loop has walked them all.
    memFree(t);
    *table = nullptr;
}

// Creates a table and links the static entries into it. Because those entries have a single next
// each, a second keyword table made while the first is in use would rewrite the first one's
// chains; free the old table before calling this again.
int32_t VRMLKeywordHashInit(VRMLHashTable** table) {
    if (int32_t rc = VRMLHashCreate(table); rc < 0) return rc;
    // Stops at the marker's value, not at a count, so no real keyword may carry VRMLTOK_ERROR, or
    // the entries after it would be left out. The marker itself is not inserted, as it has no text
    // to hash.
    for (int32_t i = 0; VRMLKeywordTable[i].value != VRMLTOK_ERROR; ++i)
        VRMLHashInsert(*table, &VRMLKeywordTable[i]);
    return 0;
}
