// Node records and the parse handlers of the 40 node kinds the reader
// handles. Holds: a record is created with its kind's defaults and lists;
// a record lives while references remain (the step, the DEF table, a
// group's children list, the open-group stack); fields are described by a
// table per kind, so every handler runs the same loop: a field of the kind
// reads its value, "fields" is skipped, anything else goes to
// VRMLReadField.
#include "core/VRML/VRMLNODE.h"

#include <cstddef>
#include <cstring>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/mem.h"

namespace {

// Shares the negative range with the codes passed up from the token readers, so one rc < 0 test in
// parseNode catches a bad value and a failed read alike.
constexpr int32_t kSyntax = -1;
constexpr int32_t kPerBlock = 256;
// 45 degrees in radians; the default for both a light's cut-off angle and a camera's height angle.
constexpr float kQuarterPi = 0.785398f;

// How a field's value is read and what lies at its offset. The choice fixes the storage type:
// boolean, parts and fontStyle write 16 bits, lng and enumeration 32 bits, text stores a char
// pointer, and the mf kinds and coordIndex expect a ChunkedArray pointer that makeLists has
// already filled in. The skip kinds and info store nothing.
enum class T : uint8_t {
    flt,
    vec2,
    vec3,
    boolean,
    lng,
    text,
    enumeration,
    parts,
    fontStyle,
    rotation,
    angle,
    matrix,
    mfVec3,
    mfVec2,
    mfLong,
    coordIndex,
    mfFloat,
    mfString,
    mfVec3Tilde,
    mfFloatTilde,
    skipToken,
    skipVec3,
    skipMFFloat,
    image,
    info,
};

// One row of a kind's field table. The type and the offset must agree with the member they
// describe, since readValue casts the address without a check and a wrong pair would write over
// neighbouring data.
struct Field {
    int32_t token;
    T type;
    uint16_t offset;
    const int32_t* set;  // allowed codes of an enumeration, ending in 13
};

// Offsets count from the start of the data part, not of the record, which is the base that at()
// adds them to. They are narrowed to 16 bits.
#define OFF(member) static_cast<uint16_t>(offsetof(VRMLNodeData, member))

// The search in readValue stops at VRMLTOK_ERROR, so the closing 13 in these sets has to stay
// equal to that token; otherwise the search would run past the end of the array.
constexpr int32_t kBindings[] = {102, 103, 104, 105, 106, 107, 108, 109, 13};
constexpr int32_t kOrderings[] = {125, 126, 127, 13};
constexpr int32_t kShapeTypes[] = {129, 130, 13};
constexpr int32_t kFaceTypes[] = {132, 133, 13};
constexpr int32_t kWraps[] = {VRMLTOK_REPEAT, VRMLTOK_CLAMP, 13};
constexpr int32_t kMaps[] = {VRMLTOK_NONE, VRMLTOK_POINT_ENUM, 13};
constexpr int32_t kAsciiJust[] = {VRMLTOK_LEFT_ENUM, VRMLTOK_RIGHT_ENUM, VRMLTOK_CENTER_ENUM, 13};
constexpr int32_t kTextJust[] = {VRMLTOK_CENTER_ENUM, VRMLTOK_BEGIN_ENUM, VRMLTOK_END_ENUM, 13};
constexpr int32_t kDirections[] = {VRMLTOK_LR_ENUM, VRMLTOK_RL_ENUM, VRMLTOK_TB_ENUM,
                                   VRMLTOK_BT_ENUM, 13};
constexpr int32_t kFamilies[] = {VRMLTOK_SERIF_ENUM, VRMLTOK_SANS_ENUM, VRMLTOK_TYPEWRITER_ENUM,
                                 13};

// Closes each field table. An error token in the input meets this row too, but parseNode takes it
// as "not found" and hands the token to VRMLReadField.
constexpr Field kEnd = {VRMLTOK_ERROR, T::flt, 0, nullptr};

const Field kCone[] = {{VRMLTOK_PARTS, T::parts, OFF(cone.parts), nullptr},
                       {VRMLTOK_BOTTOMRADIUS, T::flt, OFF(cone.bottomRadius), nullptr},
                       {VRMLTOK_HEIGHT, T::flt, OFF(cone.height), nullptr},
                       kEnd};
const Field kCoordinate3[] = {{VRMLTOK_POINT, T::mfVec3, OFF(coordinate3.point), nullptr}, kEnd};
const Field kCube[] = {{VRMLTOK_WIDTH, T::flt, OFF(cube.width), nullptr},
                       {VRMLTOK_HEIGHT, T::flt, OFF(cube.height), nullptr},
                       {VRMLTOK_DEPTH, T::flt, OFF(cube.depth), nullptr},
                       kEnd};
const Field kCylinder[] = {{VRMLTOK_PARTS, T::parts, OFF(cylinder.parts), nullptr},
                           {VRMLTOK_RADIUS, T::flt, OFF(cylinder.radius), nullptr},
                           {VRMLTOK_HEIGHT, T::flt, OFF(cylinder.height), nullptr},
                           kEnd};
// Expands to three rows without a comma after the last, so the user writes the comma. It works for
// the three light kinds because they all keep their values in data.light.
#define LIGHT_COMMON                                                  \
    {VRMLTOK_ON, T::boolean, OFF(light.on), nullptr},                 \
        {VRMLTOK_INTENSITY, T::flt, OFF(light.intensity), nullptr}, { \
        VRMLTOK_COLOR, T::vec3, OFF(light.color), nullptr             \
    }
const Field kDirectionalLight[] = {
    LIGHT_COMMON, {VRMLTOK_DIRECTION, T::vec3, OFF(light.direction), nullptr}, kEnd};
const Field kPointLight[] = {
    LIGHT_COMMON, {VRMLTOK_LOCATION, T::vec3, OFF(light.location), nullptr}, kEnd};
const Field kSpotLight[] = {LIGHT_COMMON,
                            {VRMLTOK_LOCATION, T::vec3, OFF(light.location), nullptr},
                            {VRMLTOK_DIRECTION, T::vec3, OFF(light.direction), nullptr},
                            {VRMLTOK_DROPOFFRATE, T::flt, OFF(light.dropOffRate), nullptr},
                            {VRMLTOK_CUTOFFANGLE, T::flt, OFF(light.cutOffAngle), nullptr},
                            kEnd};
// coordIndex has its own type because its reader is also given faceCount and the marker -1; the
// other three index lists are read without either.
const Field kFaceSet[] = {
    {VRMLTOK_COORDINDEX, T::coordIndex, OFF(faceSet.coordIndex), nullptr},
    {VRMLTOK_MATERIALINDEX, T::mfLong, OFF(faceSet.materialIndex), nullptr},
    {VRMLTOK_NORMALINDEX, T::mfLong, OFF(faceSet.normalIndex), nullptr},
    {VRMLTOK_TEXTURECOORDINDEX, T::mfLong, OFF(faceSet.textureCoordIndex), nullptr},
    kEnd};
// For Group and TransformSeparator: with no row to match, whatever stands before the first child
// goes to the "fields" skipper or to VRMLReadField.
const Field kNoFields[] = {kEnd};
// The offset is a filler, as the info type steps over the value without storing it.
const Field kInfo[] = {{VRMLTOK_STRING, T::info, 0, nullptr}, kEnd};
const Field kLod[] = {{VRMLTOK_RANGE, T::mfFloat, OFF(lod.range), nullptr},
                      {VRMLTOK_CENTER, T::vec3, OFF(lod.center), nullptr},
                      kEnd};
// The Tilde types let a "~" stand in place of a value; the list then stays as makeLists left it.
const Field kMaterial[] = {
    {VRMLTOK_AMBIENTCOLOR, T::mfVec3Tilde, OFF(material.ambient), nullptr},
    {VRMLTOK_DIFFUSECOLOR, T::mfVec3Tilde, OFF(material.diffuse), nullptr},
    {VRMLTOK_SPECULARCOLOR, T::mfVec3Tilde, OFF(material.specular), nullptr},
    {VRMLTOK_EMISSIVECOLOR, T::mfVec3Tilde, OFF(material.emissive), nullptr},
    {VRMLTOK_SHININESS, T::mfFloatTilde, OFF(material.shininess), nullptr},
    {VRMLTOK_TRANSPARENCY, T::mfFloatTilde, OFF(material.transparency), nullptr},
    kEnd};
const Field kMaterialBinding[] = {{VRMLTOK_VALUE, T::enumeration, OFF(binding.value), kBindings},
                                  kEnd};
const Field kMatrixTransform[] = {{VRMLTOK_MATRIX, T::matrix, OFF(matrixTransform.matrix), nullptr},
                                  kEnd};
// The orientation angle changes sign on reading, while heightAngle is a plain float and keeps the
// sign it has in the file.
const Field kCamera[] = {{VRMLTOK_POSITION, T::vec3, OFF(camera.position), nullptr},
                         {VRMLTOK_ORIENTATION, T::rotation, OFF(camera.orientation), nullptr},
                         {VRMLTOK_FOCALDISTANCE, T::flt, OFF(camera.focalDistance), nullptr},
                         {VRMLTOK_HEIGHTANGLE, T::flt, OFF(camera.heightAngle), nullptr},
                         {VRMLTOK_NEARDISTANCE, T::flt, OFF(camera.nearDistance), nullptr},
                         {VRMLTOK_FARDISTANCE, T::flt, OFF(camera.farDistance), nullptr},
                         kEnd};
const Field kRotation[] = {{VRMLTOK_ROTATION_FIELD, T::rotation, OFF(rotation.rotation), nullptr},
                           kEnd};
const Field kScale[] = {{VRMLTOK_SCALEFACTOR, T::vec3, OFF(scale.scaleFactor), nullptr}, kEnd};
// The value is stepped over as a single token and leaves no trace in the record.
const Field kSeparator[] = {{VRMLTOK_RENDERCULLING, T::skipToken, 0, nullptr}, kEnd};
const Field kShapeHints[] = {
    {VRMLTOK_VERTEXORDERING, T::enumeration, OFF(shapeHints.vertexOrdering), kOrderings},
    {VRMLTOK_SHAPETYPE, T::enumeration, OFF(shapeHints.shapeType), kShapeTypes},
    {VRMLTOK_FACETYPE, T::enumeration, OFF(shapeHints.faceType), kFaceTypes},
    {VRMLTOK_CREASEANGLE, T::flt, OFF(shapeHints.creaseAngle), nullptr},
    kEnd};
const Field kSphere[] = {{VRMLTOK_RADIUS, T::flt, OFF(sphere.radius), nullptr}, kEnd};
const Field kSwitch[] = {{VRMLTOK_WHICHCHILD, T::lng, OFF(switchNode.whichChild), nullptr}, kEnd};
// The image row needs no offset: readImage writes width, height, components and pixels straight
// into data.texture2.
const Field kTexture2[] = {{VRMLTOK_FILENAME, T::text, OFF(texture2.filename), nullptr},
                           {VRMLTOK_IMAGE, T::image, 0, nullptr},
                           {VRMLTOK_WRAPS, T::enumeration, OFF(texture2.wrapS), kWraps},
                           {VRMLTOK_WRAPT, T::enumeration, OFF(texture2.wrapT), kWraps},
                           kEnd};
// The rotation here is a single angle, not an axis with an angle as in Transform, although both
// use the same field token; the table of the kind decides which is read.
const Field kTexture2Transform[] = {
    {VRMLTOK_TRANSLATION_FIELD, T::vec2, OFF(texture2Transform.translation), nullptr},
    {VRMLTOK_ROTATION_FIELD, T::angle, OFF(texture2Transform.rotation), nullptr},
    {VRMLTOK_SCALEFACTOR, T::vec2, OFF(texture2Transform.scaleFactor), nullptr},
    {VRMLTOK_CENTER, T::vec2, OFF(texture2Transform.center), nullptr},
    kEnd};
const Field kTextureCoordinate2[] = {
    {VRMLTOK_POINT, T::mfVec2, OFF(textureCoordinate2.point), nullptr}, kEnd};
const Field kTransform[] = {
    {VRMLTOK_TRANSLATION_FIELD, T::vec3, OFF(transform.translation), nullptr},
    {VRMLTOK_ROTATION_FIELD, T::rotation, OFF(transform.rotation), nullptr},
    {VRMLTOK_SCALEFACTOR, T::vec3, OFF(transform.scaleFactor), nullptr},
    {VRMLTOK_SCALEORIENTATION, T::rotation, OFF(transform.scaleOrientation), nullptr},
    {VRMLTOK_CENTER, T::vec3, OFF(transform.center), nullptr},
    kEnd};
const Field kTranslation[] = {
    {VRMLTOK_TRANSLATION_FIELD, T::vec3, OFF(translation.translation), nullptr}, kEnd};
// An anchor keeps its values in the same data layout as a Separator, which lets freeRecord release
// both in one case.
const Field kAnchor[] = {{VRMLTOK_NAME, T::text, OFF(separator.name), nullptr},
                         {VRMLTOK_DESCRIPTION, T::text, OFF(separator.description), nullptr},
                         {VRMLTOK_MAP, T::enumeration, OFF(separator.map), kMaps},
                         kEnd};
const Field kInline[] = {{VRMLTOK_NAME, T::text, OFF(inlineNode.name), nullptr},
                         {VRMLTOK_BBOXSIZE, T::vec3, OFF(inlineNode.bboxSize), nullptr},
                         {VRMLTOK_BBOXCENTER, T::vec3, OFF(inlineNode.bboxCenter), nullptr},
                         kEnd};
const Field kCombine[] = {{VRMLTOK_FACECOUNT, T::lng, OFF(combine.faceCount), nullptr},
                          {VRMLTOK_PIECECOUNT, T::lng, OFF(combine.pieceCount), nullptr},
                          kEnd};
const Field kVertexColors[] = {{VRMLTOK_COLOR, T::mfLong, OFF(vertexColors.color), nullptr}, kEnd};
const Field kTexInfo[] = {{VRMLTOK_TRANSLATION_FIELD, T::vec2, OFF(texInfo.translation), nullptr},
                          {VRMLTOK_SCALEFACTOR, T::vec2, OFF(texInfo.scaleFactor), nullptr},
                          kEnd};
const Field kSceneInfo[] = {
    {VRMLTOK_FOG, T::boolean, OFF(sceneInfo.fog), nullptr},
    {VRMLTOK_FOGNEAR, T::lng, OFF(sceneInfo.fogNear), nullptr},
    {VRMLTOK_FOGFAR, T::lng, OFF(sceneInfo.fogFar), nullptr},
    {VRMLTOK_FOGCOLOR, T::vec3, OFF(sceneInfo.fogColor), nullptr},
    {VRMLTOK_ENVIRON, T::vec3, OFF(sceneInfo.environ), nullptr},
    {VRMLTOK_BACKGROUND, T::vec3, OFF(sceneInfo.background), nullptr},
    {VRMLTOK_ENVNAME, T::text, OFF(sceneInfo.envName), nullptr},
    {VRMLTOK_BACKGROUNDNAME, T::text, OFF(sceneInfo.backgroundName), nullptr},
    kEnd};
const Field kSetCamera[] = {{VRMLTOK_NAME, T::text, OFF(setCamera.name), nullptr}, kEnd};
// The box size and centre are accepted but dropped. Their floats still have to be consumed, or the
// next turn of the field loop would meet a number where a field name belongs.
const Field kAutoInline[] = {{VRMLTOK_NAME, T::text, OFF(inlineNode.name), nullptr},
                             {VRMLTOK_BBOXSIZE, T::skipVec3, 0, nullptr},
                             {VRMLTOK_BBOXCENTER, T::skipVec3, 0, nullptr},
                             kEnd};
const Field kPointSound[] = {{VRMLTOK_NAME, T::text, OFF(pointSound.name), nullptr},
                             {VRMLTOK_DESCRIPTION, T::text, OFF(pointSound.description), nullptr},
                             {VRMLTOK_INTENSITY, T::flt, OFF(pointSound.intensity), nullptr},
                             {VRMLTOK_LOCATION, T::vec3, OFF(pointSound.location), nullptr},
                             {VRMLTOK_MINRANGE, T::flt, OFF(pointSound.minRange), nullptr},
                             {VRMLTOK_MAXRANGE, T::flt, OFF(pointSound.maxRange), nullptr},
                             {VRMLTOK_LOOP, T::boolean, OFF(pointSound.loop), nullptr},
                             kEnd};
// Shares data.text with Text but allows other justification words: LEFT is accepted here and is a
// syntax error in a Text node, BEGIN the other way round.
const Field kAsciiText[] = {
    {VRMLTOK_STRING, T::mfString, OFF(text.string), nullptr},
    {VRMLTOK_SPACING, T::flt, OFF(text.spacing), nullptr},
    {VRMLTOK_JUSTIFICATION, T::enumeration, OFF(text.justification), kAsciiJust},
    {VRMLTOK_WIDTH, T::skipMFFloat, 0, nullptr},
    kEnd};
const Field kText[] = {{VRMLTOK_STRING, T::mfString, OFF(text.string), nullptr},
                       {VRMLTOK_SPACING, T::flt, OFF(text.spacing), nullptr},
                       {VRMLTOK_DIRECTION, T::enumeration, OFF(text.direction), kDirections},
                       {VRMLTOK_JUSTIFICATION, T::enumeration, OFF(text.justification), kTextJust},
                       {VRMLTOK_WIDTH, T::skipMFFloat, 0, nullptr},
                       kEnd};
const Field kFontStyle[] = {{VRMLTOK_SIZE, T::flt, OFF(fontStyle.size), nullptr},
                            {VRMLTOK_FAMILY, T::enumeration, OFF(fontStyle.family), kFamilies},
                            {VRMLTOK_STYLE, T::fontStyle, OFF(fontStyle.style), nullptr},
                            kEnd};
const Field kBackground[] = {{VRMLTOK_SKYCOLORS, T::vec3, OFF(background.skyColors), nullptr},
                             kEnd};

// Address of a field inside the data part, seen as a V. Nothing checks V against the member, so
// the caller must derive it from the row's type.
template <class V>
V* at(VRMLNode* n, uint16_t offset) {
    return reinterpret_cast<V*>(reinterpret_cast<uint8_t*>(&n->data) + offset);
}

// Stops at the first number that cannot be read; the floats before it are already stored by then.
// parseNode discards the record on an error, so a half-filled vector is not kept.
int32_t readFloats(VRMLParseState* s, float* f, int n) {
    for (int i = 0; i < n; ++i)
        if (int32_t rc = VRMLExpectFloat(s, &f[i]); rc < 0) return rc;
    return 0;
}

// Reads width, height and component count, then one integer for each pixel whatever the component
// count. "2 2 1" is followed by four integers; "0 0 0" by none, which succeeds with an empty pixel
// list.
int32_t readImage(VRMLParseState* s, VRMLNode* n) {
    auto& t = n->data.texture2;
    int32_t rc = VRMLExpectToken(s, VRMLTOK_LONG, &t.width);
    if (rc >= 0) rc = VRMLExpectToken(s, VRMLTOK_LONG, &t.height);
    if (rc >= 0) rc = VRMLExpectToken(s, VRMLTOK_LONG, &t.components);
    if (rc < 0) return rc;
    // A negative size or a component count other than 0 to 4 is no image
    // (two negative sizes would otherwise multiply into a pixel count).
    if (t.width < 0 || t.height < 0 || t.components < 0 || t.components > 4) return kSyntax;
    // Start the list over, so that a second image field in the same node does not add its pixels
    // to those of the first.
    carrRewind(t.pixels);
    // Pixels are appended as they are read: an absurd size in the file
    // costs nothing until the pixels are really there.
    int64_t count = static_cast<int64_t>(t.width) * t.height;
    // The count is 64 bits wide because two valid 32-bit sizes can multiply past 32 bits: 65536 by
    // 65536 would wrap to 0 and the pixels would be left unread.
    for (int64_t i = 0; i < count; ++i) {
        int32_t px = 0;
        // Ends the loop as soon as the numbers run out, however large the announced count is.
        if (int32_t e = VRMLExpectToken(s, VRMLTOK_LONG, &px); e < 0) return e;
        carrAppend(t.pixels, &px);
        // An append reports running out of memory through the list's failed flag, so the flag is
        // looked at after each pixel rather than once at the end.
        if (t.pixels->failed) return errNoMemory;
    }
    return 0;
}

// Called with the field name already consumed, so the current token is the first of the value. On
// success the token after the value must be current, because parseNode goes straight on to look up
// the next field. A negative result makes parseNode drop the whole record.
int32_t readValue(VRMLParseState* s, VRMLNode* n, const Field& f) {
    switch (f.type) {
        case T::flt:
            return VRMLExpectFloat(s, at<float>(n, f.offset));
        case T::vec2:
            return readFloats(s, at<float>(n, f.offset), 2);
        case T::vec3:
            return readFloats(s, at<float>(n, f.offset), 3);
        case T::boolean:
            // The destination is 16 bits wide, unlike the integer fields below, so the member must
            // be a uint16_t.
            return VRMLExpectToken(s, kVRMLWantBool, at<uint16_t>(n, f.offset));
        case T::lng:
            return VRMLExpectToken(s, VRMLTOK_LONG, at<int32_t>(n, f.offset));
        case T::text:
            // The string ends up in the record, and freeRecord has to free it for each kind that
            // has a text field.
            return VRMLExpectText(s, at<char*>(n, f.offset));
        // The token code itself is the stored value: "wrapS CLAMP" leaves VRMLTOK_CLAMP in wrapS.
        // Defaults are set with the same codes, so users of the record compare against tokens.
        case T::enumeration: {
            int32_t k = static_cast<int32_t>(s->token.kind);
            for (const int32_t* v = f.set; *v != VRMLTOK_ERROR; ++v)
                if (*v == k) {
                    *at<int32_t>(n, f.offset) = k;
                    // The token is consumed only after a match; a word outside the set stays
                    // current and the field fails as a syntax error.
                    VRMLAdvance(s);
                    return 0;
                }
            return kSyntax;
        }
        case T::parts:
            // Cone and cylinder share this reader, and the node code tells it which of them it is
            // reading for.
            return VRMLReadPartsMask(s, at<uint16_t>(n, f.offset), n->code);
        case T::fontStyle:
            return VRMLReadFontStyleMask(s, at<uint16_t>(n, f.offset));
        // Axis and angle, with the angle stored in the opposite sense to the file: "0 1 0 1.57"
        // becomes 0 1 0 -1.57. Code that uses a stored rotation must expect this sign.
        case T::rotation: {
            float* r = at<float>(n, f.offset);
            int32_t rc = readFloats(s, r, 4);
            // Done before the result is looked at; after a failed read the value no longer
            // matters, as the record is released.
            r[3] = -r[3];
            return rc;
        }
        // The single-number form of a rotation, with the same change of sign.
        case T::angle: {
            float* a = at<float>(n, f.offset);
            int32_t rc = VRMLExpectFloat(s, a);
            *a = -*a;
            return rc;
        }
        // All 16 numbers go to a local array first, so the stored matrix is replaced only once the
        // whole value has been read.
        case T::matrix: {
            float m[16];
            if (int32_t rc = readFloats(s, m, 16); rc < 0) return rc;
            // Written row by row with the translation in the last row; stored
            // with points as columns.
            float* out = at<float>(n, f.offset);
            // Turns the 4 by 4 input into 3 rows of 4. Input numbers 12, 13 and 14, the
            // translation, land in out[3], out[7] and out[11]; numbers 3, 7, 11 and 15, the last
            // column of the file's matrix, are dropped.
            for (int r = 0; r < 3; ++r) {
                out[4 * r + 0] = m[r];
                out[4 * r + 1] = m[4 + r];
                out[4 * r + 2] = m[8 + r];
                out[4 * r + 3] = m[12 + r];
            }
            return 0;
        }
        case T::mfVec3:
            return VRMLReadMFVec3f(s, *at<ChunkedArray*>(n, f.offset));
        case T::mfVec2:
            return VRMLReadMFVec2f(s, *at<ChunkedArray*>(n, f.offset));
        case T::mfLong:
            return VRMLReadMFLong(s, *at<ChunkedArray*>(n, f.offset), nullptr, 0);
        case T::coordIndex:
            // The count goes into the face set next to the list, with -1 given as the value to
            // count by.
            return VRMLReadMFLong(s, *at<ChunkedArray*>(n, f.offset), &n->data.faceSet.faceCount,
                                  -1);
        case T::mfFloat:
            return VRMLReadMFFloat(s, *at<ChunkedArray*>(n, f.offset));
        case T::mfString:
            return VRMLReadMFString(s, *at<ChunkedArray*>(n, f.offset));
        case T::mfVec3Tilde:
        case T::mfFloatTilde:
            // A "~" is consumed and the list left alone, so the defaults survive: diffuse keeps
            // its one colour of 0.8 0.8 0.8, and transparency stays empty.
            if (s->token.kind == VRMLTOK_TILDE) {
                VRMLAdvance(s);
                return 0;
            }
            return f.type == T::mfVec3Tilde ? VRMLReadMFVec3f(s, *at<ChunkedArray*>(n, f.offset))
                                            : VRMLReadMFFloat(s, *at<ChunkedArray*>(n, f.offset));
        // Exactly one token is passed over, whatever its kind, so this type fits only fields whose
        // value is a single word or number.
        case T::skipToken:
            VRMLAdvance(s);
            return 0;
        // The floats land in a local array and are forgotten, but a malformed vector still counts
        // as an error.
        case T::skipVec3: {
            float v[3];
            return readFloats(s, v, 3);
        }
        case T::skipMFFloat:
            // No list is given, as the record has no member for these widths.
            return VRMLReadMFFloat(s, nullptr);
        case T::image:
            return readImage(s, n);
        case T::info:
            VRMLAdvance(s);
            return 0;  // the token after "string"
    }
    // Reached only by a type value outside the enumeration, since each case above returns.
    return kSyntax;
}

// The kinds that hold children. The same six must have a children list in makeLists and a
// releaseChildren call in freeRecord; a new group kind also needs its opening step in openGroup.
bool isGroupKind(int32_t code) {
    return code == VRMLTOK_GROUP || code == VRMLTOK_SEPARATOR ||
           code == VRMLTOK_TRANSFORMSEPARATOR || code == VRMLTOK_LEVELOFDETAIL ||
           code == VRMLTOK_WWWANCHOR || code == VRMLTOK_SWITCH;
}

// Group handlers stop at the first child: what their kind does on opening.
int32_t openGroup(VRMLParseState* s, VRMLNode* n) {
    // Where something is pushed before the group opens, a failed open pops it again, so that the
    // stacks are balanced when parseNode releases the record and reports the error.
    switch (n->code) {
        case VRMLTOK_GROUP:
            return VRMLGroupOpen(s, n);
        case VRMLTOK_SEPARATOR: {
            // The state is saved before the group opens and is put back if the opening fails. If
            // the saving itself fails there is nothing to undo.
            if (int32_t rc = VRMLStateSaveAndPush(s, n); rc < 0) return rc;
            int32_t rc = VRMLGroupOpen(s, n);
            if (rc < 0) VRMLStateRestore(s, n);
            return rc;
        }
        case VRMLTOK_TRANSFORMSEPARATOR: {
            // Only the transform is pushed here; unlike a Separator, no traversal state is saved
            // in the record.
            if (int32_t rc = VRMLTransformPush(s); rc < 0) return rc;
            int32_t rc = VRMLGroupOpen(s, n);
            if (rc < 0) VRMLTransformPop(s);
            return rc;
        }
        case VRMLTOK_WWWANCHOR: {
            if (int32_t rc = VRMLStateSaveAndPush(s, n); rc < 0) return rc;
            s->rootOpen = 1;
            int32_t rc = VRMLGroupOpen(s, n);
            if (rc < 0) VRMLStateRestore(s, n);
            return rc;
        }
        case VRMLTOK_LEVELOFDETAIL: {
            int32_t rc = VRMLLodOpen(s, n);
            // Counted only after the level has opened, so a failed open leaves the depth as it
            // was.
            if (rc >= 0) s->defDepth++;
            return rc;
        }
        default:
            return 0;  // Switch: no scene object of its own
    }
}

// The loop every handler follows.
int32_t parseNode(VRMLParseState* s, const char* defName, VRMLNode** out, int32_t code,
                  const Field* fields) {
    *out = nullptr;
    VRMLNode* n = nullptr;
    // The record is made before any field is read, so its defaults and lists are in place and each
    // field found simply overwrites or fills its own part.
    int32_t rc = VRMLNodeCreate(&n, code, defName);
    if (rc < 0) return rc;
    bool group = isGroupKind(code);
    int32_t end = 0;
    // Expects the token after the opening brace to be current. Fields may come in any order and
    // may repeat; for plain values the last one wins.
    while (s->token.kind != VRMLTOK_RCURLY) {
        const Field* f = fields;
        while (f->token != VRMLTOK_ERROR && f->token != static_cast<int32_t>(s->token.kind)) ++f;
        if (f->token != VRMLTOK_ERROR) {
            // Step over the field name, so that readValue starts on the value.
            VRMLAdvance(s);
            rc = readValue(s, n, *f);
        } else if (s->token.kind == VRMLTOK_FIELDS) {
            rc = VRMLSkipFieldDecls(s);
        } else {
            // A group passes a flag that tells it when its own fields are over and a child begins.
            // Other kinds pass null, as nothing but fields may stand in their braces.
            rc = VRMLReadField(s, group ? &end : nullptr);
        }
        if (rc < 0 || (group && end)) break;
    }
    if (rc < 0) {
        // This is the sole reference at this point, so the record is freed along with whatever the
        // fields read so far have stored.
        VRMLNodeRelease(&n);
        return rc;
    }
    // A group returns here with its closing brace unread, even when it is empty: the children and
    // the "}" are left to the caller, and the node is handed over open.
    if (group) {
        rc = openGroup(s, n);
        if (rc < 0) {
            VRMLNodeRelease(&n);
            return rc;
        }
        *out = n;
        return 0;
    }
    // Consumed before the node is built, because the builder may start another reader and this
    // call then returns at once; the token stream must already stand behind the node when reading
    // resumes.
    VRMLAdvance(s);  // "}"
    if (code == VRMLTOK_TEXTURE2 || code == VRMLTOK_WWWINLINE) {
        // The builder may push a reader for the image or the world; its
        // completion then finishes this node from the stack entry.
        VRMLReaderStackEntry* top = VRMLReaderStackTop();
        // The depth before the build. A greater one afterwards is the sign that a reader was
        // pushed, which the result code alone does not tell.
        int32_t depth = gVRMLReaderStack.top;
        if (top) {
            // The entry gets both the record and the caller's slot, so that the completion can
            // deliver the node where this call would have put it.
            top->nodeRecord = n;
            top->nodeSlot = out;
        }
        rc = VRMLBuildNode(s, n);
        // With depth 1 before and 2 after, the node now belongs to the waiting stack entry: it
        // must not be released here, and the caller's slot stays null until the completion fills
        // it.
        if (gVRMLReaderStack.top > depth) return rc;
        // Nothing was pushed, so this call finishes the node itself. Leaving the pointers in the
        // entry would let a later completion act on a record that may be gone by then.
        if (top) top->nodeRecord = nullptr, top->nodeSlot = nullptr;
    } else {
        rc = VRMLBuildNode(s, n);
    }
    // A failed build takes the record with it; the caller sees a null slot and a negative code.
    if (rc < 0) {
        VRMLNodeRelease(&n);
        return rc;
    }
    // Applies only when the Texture2Transform is the very next token after the closing brace. Its
    // tokens are dropped up to and including the first "}", so no record is made for it; the end
    // of the file stops the skipping as well.
    if (code == VRMLTOK_BRENMOOR_TEXINFO && s->token.kind == VRMLTOK_TEXTURE2TRANSFORM) {
        // The TexInfo values stand in for the Texture2Transform after it.
        while (s->token.kind != VRMLTOK_RCURLY && s->token.kind != VRMLTOK_EOF) VRMLAdvance(s);
        VRMLAdvance(s);
    }
    *out = n;
    return 0;
}

// Gives each kind a function of the same signature, so that VRMLParseTable can hold them as plain
// pointers. The code selects the layout inside the node data, so it must go with a field table
// written for that layout.
#define HANDLER(Name, code, fields)                                           \
    int32_t VRMLParse##Name(VRMLParseState* s, const char* d, VRMLNode** o) { \
        return parseNode(s, d, o, code, fields);                              \
    }

}  // namespace

// These stand outside the unnamed namespace to be visible to other sources. A new kind takes a
// line here and a row in VRMLParseTable before its closing entry, plus cases in makeLists,
// setDefaults and freeRecord if it has lists, non-zero defaults or owned strings.
HANDLER(Cone, VRMLTOK_CONE, kCone)
HANDLER(Coordinate3, VRMLTOK_COORDINATE3, kCoordinate3)
HANDLER(Cube, VRMLTOK_CUBE, kCube)
HANDLER(Cylinder, VRMLTOK_CYLINDER, kCylinder)
HANDLER(DirectionalLight, VRMLTOK_DIRECTIONALLIGHT, kDirectionalLight)
HANDLER(IndexedFaceSet, VRMLTOK_INDEXEDFACESET, kFaceSet)
HANDLER(Group, VRMLTOK_GROUP, kNoFields)
HANDLER(Info, VRMLTOK_INFO, kInfo)
HANDLER(LOD, VRMLTOK_LEVELOFDETAIL, kLod)
HANDLER(Material, VRMLTOK_MATERIAL, kMaterial)
HANDLER(MaterialBinding, VRMLTOK_MATERIALBINDING, kMaterialBinding)
HANDLER(MatrixTransform, VRMLTOK_MATRIXTRANSFORM, kMatrixTransform)
HANDLER(PerspectiveCamera, VRMLTOK_PERSPECTIVECAMERA, kCamera)
HANDLER(PointLight, VRMLTOK_POINTLIGHT, kPointLight)
HANDLER(Rotation, VRMLTOK_ROTATION, kRotation)
HANDLER(Scale, VRMLTOK_SCALE, kScale)
HANDLER(Separator, VRMLTOK_SEPARATOR, kSeparator)
HANDLER(ShapeHints, VRMLTOK_SHAPEHINTS, kShapeHints)
HANDLER(Sphere, VRMLTOK_SPHERE, kSphere)
HANDLER(SpotLight, VRMLTOK_SPOTLIGHT, kSpotLight)
HANDLER(Switch, VRMLTOK_SWITCH, kSwitch)
HANDLER(Texture2, VRMLTOK_TEXTURE2, kTexture2)
HANDLER(Texture2Transform, VRMLTOK_TEXTURE2TRANSFORM, kTexture2Transform)
HANDLER(TextureCoordinate2, VRMLTOK_TEXTURECOORDINATE2, kTextureCoordinate2)
HANDLER(Transform, VRMLTOK_TRANSFORM, kTransform)
HANDLER(Translation, VRMLTOK_TRANSLATION, kTranslation)
HANDLER(TransformSeparator, VRMLTOK_TRANSFORMSEPARATOR, kNoFields)
HANDLER(WWWAnchor, VRMLTOK_WWWANCHOR, kAnchor)
HANDLER(WWWInline, VRMLTOK_WWWINLINE, kInline)
HANDLER(Combine, VRMLTOK_BRENMOOR_COMBINE, kCombine)
HANDLER(VertexColors, VRMLTOK_BRENMOOR_VCOLORS, kVertexColors)
HANDLER(TexInfo, VRMLTOK_BRENMOOR_TEXINFO, kTexInfo)
HANDLER(SceneInfo, VRMLTOK_BRENMOOR_SCENEINFO, kSceneInfo)
HANDLER(SetCamera, VRMLTOK_BRENMOOR_SETCAMERA, kSetCamera)
HANDLER(AutoInline, VRMLTOK_BRENMOOR_AUTOINLINE, kAutoInline)
HANDLER(PointSound, VRMLTOK_POINTSOUND, kPointSound)
HANDLER(AsciiText, VRMLTOK_ASCIITEXT, kAsciiText)
HANDLER(Text, VRMLTOK_TEXT, kText)
HANDLER(FontStyle, VRMLTOK_FONTSTYLE, kFontStyle)
HANDLER(Background, VRMLTOK_BBACKGROUND, kBackground)

const VRMLParseTableEntry VRMLParseTable[kVRMLParseTableSize + 1] = {
    {VRMLTOK_CONE, VRMLParseCone},
    {VRMLTOK_COORDINATE3, VRMLParseCoordinate3},
    {VRMLTOK_CUBE, VRMLParseCube},
    {VRMLTOK_CYLINDER, VRMLParseCylinder},
    {VRMLTOK_DIRECTIONALLIGHT, VRMLParseDirectionalLight},
    {VRMLTOK_INDEXEDFACESET, VRMLParseIndexedFaceSet},
    {VRMLTOK_GROUP, VRMLParseGroup},
    {VRMLTOK_INFO, VRMLParseInfo},
    {VRMLTOK_LEVELOFDETAIL, VRMLParseLOD},
    {VRMLTOK_MATERIAL, VRMLParseMaterial},
    {VRMLTOK_MATERIALBINDING, VRMLParseMaterialBinding},
    {VRMLTOK_MATRIXTRANSFORM, VRMLParseMatrixTransform},
    {VRMLTOK_PERSPECTIVECAMERA, VRMLParsePerspectiveCamera},
    {VRMLTOK_POINTLIGHT, VRMLParsePointLight},
    {VRMLTOK_ROTATION, VRMLParseRotation},
    {VRMLTOK_SCALE, VRMLParseScale},
    {VRMLTOK_SEPARATOR, VRMLParseSeparator},
    {VRMLTOK_SHAPEHINTS, VRMLParseShapeHints},
    {VRMLTOK_SPHERE, VRMLParseSphere},
    {VRMLTOK_SPOTLIGHT, VRMLParseSpotLight},
    {VRMLTOK_SWITCH, VRMLParseSwitch},
    {VRMLTOK_TEXTURE2, VRMLParseTexture2},
    {VRMLTOK_TEXTURE2TRANSFORM, VRMLParseTexture2Transform},
    {VRMLTOK_TEXTURECOORDINATE2, VRMLParseTextureCoordinate2},
    {VRMLTOK_TRANSFORM, VRMLParseTransform},
    {VRMLTOK_TRANSLATION, VRMLParseTranslation},
    {VRMLTOK_TRANSFORMSEPARATOR, VRMLParseTransformSeparator},
    {VRMLTOK_WWWANCHOR, VRMLParseWWWAnchor},
    {VRMLTOK_WWWINLINE, VRMLParseWWWInline},
    {VRMLTOK_BRENMOOR_COMBINE, VRMLParseCombine},
    {VRMLTOK_BRENMOOR_VCOLORS, VRMLParseVertexColors},
    {VRMLTOK_BRENMOOR_TEXINFO, VRMLParseTexInfo},
    {VRMLTOK_BRENMOOR_SCENEINFO, VRMLParseSceneInfo},
    {VRMLTOK_BRENMOOR_SETCAMERA, VRMLParseSetCamera},
    {VRMLTOK_BRENMOOR_AUTOINLINE, VRMLParseAutoInline},
    {VRMLTOK_POINTSOUND, VRMLParsePointSound},
    {VRMLTOK_ASCIITEXT, VRMLParseAsciiText},
    {VRMLTOK_TEXT, VRMLParseText},
    {VRMLTOK_FONTSTYLE, VRMLParseFontStyle},
    {VRMLTOK_BBACKGROUND, VRMLParseBackground},
    {VRMLTOK_ERROR, nullptr},
};

// ---- records

namespace {

// The name of a node without DEF. Kinds that are not listed give null, and their records then have
// no name at all. The literals are never stored in a record: VRMLNodeCreate copies them, since
// freeRecord frees the name.
const char* defaultName(int32_t code) {
    switch (code) {
        case VRMLTOK_CONE:
            return "Cone";
        case VRMLTOK_CUBE:
            return "Cube";
        case VRMLTOK_CYLINDER:
            return "Cylinder";
        case VRMLTOK_DIRECTIONALLIGHT:
            return "DirectionalLight";
        case VRMLTOK_INDEXEDFACESET:
            return "Shape";
        case VRMLTOK_GROUP:
            return "Group";
        case VRMLTOK_LEVELOFDETAIL:
            return "LOD";
        case VRMLTOK_PERSPECTIVECAMERA:
            return "camera";
        case VRMLTOK_POINTLIGHT:
            return "PointLight";
        case VRMLTOK_SEPARATOR:
            return "Separator";
        case VRMLTOK_SPHERE:
            return "Sphere";
        case VRMLTOK_SPOTLIGHT:
            return "SpotLight";
        case VRMLTOK_SWITCH:
            return "Switch";
        case VRMLTOK_WWWANCHOR:
            return "WWWAnchor";
        case VRMLTOK_BRENMOOR_COMBINE:
            // Deliberately the same name as for an IndexedFaceSet, so names do not identify a
            // kind; the code does.
            return "Shape";
        case VRMLTOK_ASCIITEXT:
            return "AsciiText";
        case VRMLTOK_TEXT:
            return "Text";
        default:
            return nullptr;
    }
}

// Every group kind's data begins with its children list.
static_assert(offsetof(VRMLNodeData, lod.g) == 0 && offsetof(VRMLNodeData, separator.g) == 0 &&
              offsetof(VRMLNodeData, switchNode.g) == 0);

// Touches three floats only. Used on a rotation it sets the axis and leaves the fourth float, the
// angle, at the zero the record was created with.
void set3(float* v, float x, float y, float z) {
    v[0] = x, v[1] = y, v[2] = z;
}

// The lists of a kind, each with its one default element where it has one.
int32_t makeLists(VRMLNode* n) {
    VRMLNodeData& d = n->data;
    // First elements of the lists below. An unset material field therefore reads as a list of one
    // value, not as an empty list.
    const float amb[3] = {0.2f, 0.2f, 0.2f}, dif[3] = {0.8f, 0.8f, 0.8f}, zero[3] = {0, 0, 0};
    const float shin = 0.2f, range0 = 0.0f;
    auto list = [](ChunkedArray** a, int32_t size, const void* first) -> int32_t {
        // On a failure the lists made so far stay in the record, and VRMLNodeCreate releases them
        // together with it.
        if (int32_t rc = carrCreate(a, size, kPerBlock); rc < 0) return rc;
        if (first) carrAppend(*a, first);
        return 0;
    };
    // Starts at 0 so that the chains below run in order and stop at the first list that cannot be
    // made.
    int32_t rc = 0;
    switch (n->code) {
        case VRMLTOK_COORDINATE3:
            // Element sizes are in bytes: 12 for three floats, 8 for two floats, 4 for one integer
            // or float. They must match what the list readers append.
            return list(&d.coordinate3.point, 12, nullptr);
        case VRMLTOK_TEXTURECOORDINATE2:
            return list(&d.textureCoordinate2.point, 8, nullptr);
        case VRMLTOK_BRENMOOR_VCOLORS:
            return list(&d.vertexColors.color, 4, nullptr);
        case VRMLTOK_INDEXEDFACESET:
            if (rc >= 0) rc = list(&d.faceSet.coordIndex, 4, nullptr);
            if (rc >= 0) rc = list(&d.faceSet.materialIndex, 4, nullptr);
            if (rc >= 0) rc = list(&d.faceSet.normalIndex, 4, nullptr);
            if (rc >= 0) rc = list(&d.faceSet.textureCoordIndex, 4, nullptr);
            return rc;
        case VRMLTOK_LEVELOFDETAIL:
            // A LOD without a range field has one range of 0.
            if (rc >= 0) rc = list(&d.lod.range, 4, &range0);
            if (rc >= 0) rc = list(&d.lod.g.children, sizeof(VRMLNode*), nullptr);
            return rc;
        case VRMLTOK_GROUP:
        case VRMLTOK_SEPARATOR:
        case VRMLTOK_TRANSFORMSEPARATOR:
        case VRMLTOK_SWITCH:
        case VRMLTOK_WWWANCHOR:
            // One line serves five kinds because the data of each begins with the children list,
            // as asserted above.
            return list(&d.group.children, sizeof(VRMLNode*), nullptr);
        case VRMLTOK_MATERIAL:
            if (rc >= 0) rc = list(&d.material.ambient, 12, amb);
            if (rc >= 0) rc = list(&d.material.diffuse, 12, dif);
            if (rc >= 0) rc = list(&d.material.specular, 12, zero);
            if (rc >= 0) rc = list(&d.material.emissive, 12, zero);
            if (rc >= 0) rc = list(&d.material.shininess, 4, &shin);
            // The one material list without a default element: an unset transparency is an empty
            // list, which users of the record have to allow for.
            if (rc >= 0) rc = list(&d.material.transparency, 4, nullptr);
            return rc;
        case VRMLTOK_TEXTURE2:
            return list(&d.texture2.pixels, 4, nullptr);
        case VRMLTOK_ASCIITEXT:
        case VRMLTOK_TEXT:
            return list(&d.text.string, sizeof(char*), nullptr);
        default:
            return 0;
    }
}

// Lists just the defaults that are not zero, relying on the zeroed memory of a new record. It runs
// after makeLists, so a kind that owns lists must be set member by member; assigning its whole
// struct would wipe the list pointers. The whole-struct assignments below are for kinds without
// lists.
void setDefaults(VRMLNode* n) {
    VRMLNodeData& d = n->data;
    switch (n->code) {
        case VRMLTOK_CONE:
            // Filled in the order the members are declared, so reordering the struct would
            // silently move these defaults to other members.
            d.cone = {7, 1, 2};
            break;
        case VRMLTOK_CUBE:
            d.cube = {2, 2, 2};
            break;
        case VRMLTOK_CYLINDER:
            d.cylinder = {7, 1, 2};
            break;
        case VRMLTOK_DIRECTIONALLIGHT:
        case VRMLTOK_POINTLIGHT:
        case VRMLTOK_SPOTLIGHT:
            // One set for all three kinds of light; a kind without a location or a cut-off angle
            // just carries the unused value. The drop-off rate stays 0.
            d.light.on = 1;
            d.light.intensity = 1;
            set3(d.light.color, 1, 1, 1);
            set3(d.light.direction, 0, 0, -1);
            set3(d.light.location, 0, 0, 1);
            d.light.cutOffAngle = kQuarterPi;
            break;
        case VRMLTOK_MATERIALBINDING:
            d.binding.value = VRMLTOK_DEFAULT;
            break;
        case VRMLTOK_MATRIXTRANSFORM:
            // The identity as 3 rows of 4, the same layout that readValue stores, with the
            // translation in the fourth column at 0.
            d.matrixTransform.matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
            break;
        case VRMLTOK_PERSPECTIVECAMERA:
            set3(d.camera.position, 0, 0, 1);
            // Axis z with an angle of 0, meaning no turn. The axis is still given so that it is
            // never a zero vector.
            set3(d.camera.orientation, 0, 0, 1);
            d.camera.focalDistance = 5;
            d.camera.heightAngle = kQuarterPi;
            d.camera.nearDistance = 1;
            d.camera.farDistance = 10;
            break;
        case VRMLTOK_ROTATION:
            set3(d.rotation.rotation, 0, 0, 1);
            break;
        case VRMLTOK_SCALE:
            set3(d.scale.scaleFactor, 1, 1, 1);
            break;
        case VRMLTOK_SHAPEHINTS:
            // The crease angle is in radians; 0.5 is about 28.6 degrees.
            d.shapeHints = {VRMLTOK_COUNTERCLOCKWISE, VRMLTOK_SOLID, VRMLTOK_CONVEX, 0.5f};
            break;
        case VRMLTOK_SPHERE:
            d.sphere.radius = 1;
            break;
        case VRMLTOK_TEXTURE2:
            d.texture2.wrapS = d.texture2.wrapT = VRMLTOK_REPEAT;
            break;
        case VRMLTOK_TEXTURE2TRANSFORM:
            d.texture2Transform.scaleFactor[0] = d.texture2Transform.scaleFactor[1] = 1;
            break;
        case VRMLTOK_TRANSFORM:
            // Both rotations get a valid axis and an angle of 0, and translation and centre stay
            // 0, so an empty Transform changes nothing.
            set3(d.transform.rotation, 0, 0, 1);
            set3(d.transform.scaleFactor, 1, 1, 1);
            set3(d.transform.scaleOrientation, 0, 0, 1);
            break;
        case VRMLTOK_WWWANCHOR:
            d.separator.map = VRMLTOK_NONE;
            break;
        case VRMLTOK_BRENMOOR_TEXINFO:
            d.texInfo.scaleFactor[0] = d.texInfo.scaleFactor[1] = 1;
            break;
        case VRMLTOK_BRENMOOR_SCENEINFO:
            // Fog itself stays off through the zeroed flag; the distances and the colour matter
            // once a file turns it on.
            d.sceneInfo.fogNear = 1;
            d.sceneInfo.fogFar = 500;
            set3(d.sceneInfo.fogColor, 0.5f, 0.5f, 0.5f);
            set3(d.sceneInfo.background, 0.5f, 0.5f, 0.5f);
            break;
        case VRMLTOK_POINTSOUND:
            d.pointSound.intensity = 1;
            d.pointSound.minRange = d.pointSound.maxRange = 10;
            break;
        case VRMLTOK_ASCIITEXT:
            // Set member by member because the string list of the same struct already exists by
            // now.
            d.text.spacing = 1;
            d.text.justification = VRMLTOK_LEFT_ENUM;
            break;
        case VRMLTOK_TEXT:
            d.text.spacing = 1;
            d.text.direction = VRMLTOK_LR_ENUM;
            d.text.justification = VRMLTOK_BEGIN_ENUM;
            break;
        case VRMLTOK_FONTSTYLE:
            d.fontStyle.size = 10;
            d.fontStyle.family = VRMLTOK_SERIF_ENUM;
            break;
        case VRMLTOK_BBACKGROUND:
            set3(d.background.skyColors, 0.5f, 0.5f, 0.5f);
            break;
        default:
            break;
    }
}

// The children list of a dying group record: each child that loses its
// last reference is linked onto the dying chain (through its object word,
// which a dying record no longer needs), so nesting of any depth is freed
// without recursion.
void releaseChildren(ChunkedArray** list, VRMLNode** dying) {
    // The list is missing when the record's creation failed before it was made.
    if (!*list) return;
    VRMLNode* child = nullptr;
    // Ends at the first index the list does not have. Each entry holds one reference, so a child
    // that is still in the DEF table or in another group merely loses one: with 2 references it
    // drops to 1 and lives on.
    for (int32_t i = 0; carrGetAt(*list, i, &child) == 0; ++i)
        if (child && --child->references <= 0) {
            child->object = *dying;
            *dying = child;
        }
    // The list goes last, after its entries have been read; the children on the chain no longer
    // need it.
    carrRelease(list);
}

// Frees what a record without references owns, then the record.
void freeRecord(VRMLNode* n, VRMLNode** dying) {
    VRMLNodeData& d = n->data;
    memFree(n->name);
    // The counterpart of makeLists and of the text fields: whatever a kind owns must be given up
    // here. It also runs on a record whose creation failed halfway, where some lists are still
    // null.
    switch (n->code) {
        case VRMLTOK_COORDINATE3:
            carrRelease(&d.coordinate3.point);
            break;
        case VRMLTOK_TEXTURECOORDINATE2:
            carrRelease(&d.textureCoordinate2.point);
            break;
        case VRMLTOK_BRENMOOR_VCOLORS:
            carrRelease(&d.vertexColors.color);
            break;
        case VRMLTOK_INDEXEDFACESET:
            carrRelease(&d.faceSet.coordIndex);
            carrRelease(&d.faceSet.materialIndex);
            carrRelease(&d.faceSet.normalIndex);
            carrRelease(&d.faceSet.textureCoordIndex);
            break;
        case VRMLTOK_GROUP:
        case VRMLTOK_TRANSFORMSEPARATOR:
            releaseChildren(&d.group.children, dying);
            break;
        case VRMLTOK_SWITCH:
            releaseChildren(&d.switchNode.g.children, dying);
            break;
        case VRMLTOK_LEVELOFDETAIL:
            releaseChildren(&d.lod.g.children, dying);
            carrRelease(&d.lod.range);
            break;
        case VRMLTOK_SEPARATOR:
        case VRMLTOK_WWWANCHOR:
            releaseChildren(&d.separator.g.children, dying);
            // The saved state exists only once the node has been opened, so the flag decides; a
            // record dropped while its fields were being read has none.
            if (d.separator.saved) VRMLTraversalRelease(&d.separator.state);
            memFree(d.separator.name);
            memFree(d.separator.description);
            break;
        case VRMLTOK_MATERIAL:
            carrRelease(&d.material.ambient);
            carrRelease(&d.material.diffuse);
            carrRelease(&d.material.specular);
            carrRelease(&d.material.emissive);
            carrRelease(&d.material.shininess);
            carrRelease(&d.material.transparency);
            break;
        case VRMLTOK_TEXTURE2:
            carrRelease(&d.texture2.pixels);
            memFree(d.texture2.filename);
            break;
        case VRMLTOK_WWWINLINE:
        case VRMLTOK_BRENMOOR_AUTOINLINE:
            memFree(d.inlineNode.name);
            break;
        case VRMLTOK_POINTSOUND:
            memFree(d.pointSound.name);
            memFree(d.pointSound.description);
            break;
        case VRMLTOK_BRENMOOR_SCENEINFO:
            memFree(d.sceneInfo.envName);
            memFree(d.sceneInfo.backgroundName);
            break;
        case VRMLTOK_BRENMOOR_SETCAMERA:
            memFree(d.setCamera.name);
            break;
        case VRMLTOK_ASCIITEXT:
        case VRMLTOK_TEXT:
            // The strings are freed while the list that points to them still exists. The test
            // covers a record whose list was never made.
            if (d.text.string) VRMLFreeStrings(d.text.string);
            carrRelease(&d.text.string);
            break;
        default:
            break;
    }
    // The record goes last. Its chain link is lost with it, which is why VRMLNodeRelease takes the
    // next record before calling here.
    memFree(n);
}

}  // namespace

// Null for a kind without children, whose data would otherwise be misread as a list pointer. The
// list stays the property of the record, so the caller must not release it.
ChunkedArray* VRMLNodeChildren(VRMLNode* n) {
    return isGroupKind(n->code) ? n->data.group.children : nullptr;
}

// The caller owns the one reference of the new record. On failure the slot is null and the result
// is errNoMemory, whichever step failed.
int32_t VRMLNodeCreate(VRMLNode** out, int32_t code, const char* defName) {
    *out = nullptr;
    // Zeroed memory is required, not just convenient: setDefaults leaves out zero values, and the
    // release of a half-made record relies on untouched pointers being null.
    VRMLNode* n = static_cast<VRMLNode*>(memCalloc(sizeof(VRMLNode)));
    if (!n) return errNoMemory;
    n->code = code;
    // Set before the first step that can fail, so that the release on the error path brings the
    // count from 1 to 0 and frees the record.
    n->references = 1;
    // A DEF name takes precedence over the kind's default name.
    const char* name = defName ? defName : defaultName(code);
    int32_t rc = 0;
    if (name) {
        void* copy = nullptr;
        // The extra byte takes the terminating zero.
        rc = memDup(name, &copy, strlen(name) + 1);
        n->name = static_cast<char*>(copy);
    }
    if (rc >= 0) rc = makeLists(n);
    if (rc < 0) {
        // Frees the name and the lists that were made up to the failure.
        VRMLNodeRelease(&n);
        return errNoMemory;
    }
    // Comes last, as nothing after it can fail.
    setDefaults(n);
    *out = n;
    return 0;
}

void VRMLNodeAddRef(VRMLNode* n) {
    if (n) n->references++;
}

// Gives up the reference held in a variable and clears the variable, so it cannot be used or
// released twice. The record dies with its last reference.
void VRMLNodeRelease(VRMLNode** var) {
    if (!var || !*var) return;
    VRMLNode* n = *var;
    *var = nullptr;
    if (--n->references > 0) return;
    // From here on the object word is the link of the dying chain. Without this the loop would
    // take the node's own object for the next record and free it.
    n->object = nullptr;
    VRMLNode* dying = n;
    // Say A holds B and D, and B holds C, each with one reference. Freeing A puts B and then D on
    // the chain; D goes next, then B, which adds C, and C ends it. The call depth stays the same
    // however deep the nesting is.
    while (dying) {
        VRMLNode* d = dying;
        // Taken before freeRecord, which frees d and may put d's own children in front of what is
        // left of the chain.
        dying = static_cast<VRMLNode*>(d->object);
        freeRecord(d, &dying);
    }
}
