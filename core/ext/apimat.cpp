// Materials through the extension interface: creation, copies, the
// material editor, and one getter and setter per property over the core's
// property accessors.
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/node.h"
#include "core/ext/api.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"

namespace {

// Every entry point here turns its handle into a node through this check, so a handle to some
// other kind of object is treated like no material at all: getters give a default or leave the
// buffer alone, setters do nothing.
MaterialNode* mat(vlxMATERIAL* m) {
    void* o = apiObj(m);
    return apiTypeOf(o) == VLX_TYPE_MATERIAL ? static_cast<MaterialNode*>(o) : nullptr;
}

// The defaults of a material made through the interface.
void setDefaults(MaterialNode* m) {
    m->shader = 1;
    m->facet = 1;
    m->alpha = 100;
    m->ior = 50;
    m->texRepeatU = m->texRepeatV = 100;
    m->bumpRepeatU = m->bumpRepeatV = m->bumpAmp = 100;
}

// The value starts at 0 and the result code is dropped, so a 0 may be a real value, a failed read
// or a wrong handle.
int32_t getInt(vlxMATERIAL* m, uint32_t code) {
    MaterialNode* n = mat(m);
    int32_t v = 0;
    if (n) (void)matGetProp(n, code, &v, 0);
    return n ? v : 0;
}
// Integer properties hand matSetProp the value itself, whereas names, floats and structures are
// handed over by address. A new property must use the form that fits its kind.
void setInt(vlxMATERIAL* m, uint32_t code, int32_t v) {
    if (MaterialNode* n = mat(m)) (void)matSetProp(n, code, v, 0);
}
void getFile(vlxMATERIAL* m, uint32_t code, char* buffer, int size) {
    MaterialNode* n = mat(m);
    // Below 2 bytes there is no room for a character and its terminator, so the buffer stays
    // untouched.
    if (!n || !buffer || size < 2) return;
    const char* name = nullptr;
    (void)matGetProp(n, code, &name, 0);
    // The core hands back a pointer to the name, and the text is copied out. A longer name is cut
    // but still terminated: a size of 8 keeps 7 characters. With no name, the buffer keeps its old
    // content, so callers should preset it.
    if (name) std::snprintf(buffer, size_t(size), "%s", name);
}
// A null name is ignored and does not clear the file. The property takes the address of the
// pointer, the mirror of how getFile reads it.
void setFile(vlxMATERIAL* m, uint32_t code, const char* name) {
    MaterialNode* n = mat(m);
    if (n && name) (void)matSetProp(n, code, &name, 0);
}
// Procedural textures: type 1, 2, 3 are properties 14, 15, 16.
uint32_t procCode(int32_t type) {
    // Type 2 gives 13 + 2 = 15. Types such as 0 or 4 give 0, which the callers read as "not
    // procedural".
    return type >= 1 && type <= 3 ? uint32_t(13 + type) : 0;
}

}  // namespace

// The core reads and writes its ProcParams straight through the params member of the public
// structure. The room from there to the structure's end must therefore hold a whole ProcParams, or
// the copy would run past the caller's object.
static_assert(sizeof(vlxPROCTEXTURE) - offsetof(vlxPROCTEXTURE, params) >= sizeof(ProcParams));

extern "C" {

int vlxMaterialCreate(vlxMATERIAL** out) {
    if (!out) return -1;
    MaterialNode* m = nullptr;
    const int32_t rc = matCreate(nullptr, &m);
    if (rc < 0) return rc;
    // Set after matCreate, so these values replace whatever the new node started with.
    setDefaults(m);
    *out = apiHandle<vlxMATERIAL>(m);
    return 0;
}
int vlxMaterialCreateCopy(vlxMATERIAL** out, vlxMATERIAL* material) {
    MaterialNode* src = mat(material);
    if (!out || !src) return -1;
    void* copy = nullptr;
    int32_t rc = nodeDuplicate(src, &copy);
    if (rc < 0) return rc;
    // The script is duplicated on its own and hung under the copy, so the two materials do not
    // share one script.
    if (void* script = animGetScript(src)) {
        void* s = nullptr;
        rc = animScriptDuplicate(script, &s);
        if (rc >= 0 && s) rc = nodeAttachChild(copy, s);
        // Either the whole copy succeeds or none of it is handed out: the new node is deleted and
        // *out is not written.
        if (rc < 0) {
            (void)nodeDeleteTree(copy);
            return rc;
        }
    }
    *out = apiHandle<vlxMATERIAL>(copy);
    return 0;
}
int vlxMaterialCreateCopyActive(vlxMATERIAL** out) {
    if (!out) return -1;
    // The new material has the interface's defaults before the editor's values are put over it.
    // The result of that second step is dropped, so a return of 0 only says that the material was
    // created.
    const int rc = vlxMaterialCreate(out);
    if (rc < 0) return rc;
    (void)matFromEditor(mat(*out));
    return 0;
}
void vlxMaterialDestroy(vlxMATERIAL* material) {
    if (MaterialNode* m = mat(material)) matDelete(m);
}
void vlxMaterialSetActive(vlxMATERIAL* material) {
    MaterialNode* m = mat(material);
    // Tests the handle and not the node, because mat() gives null both for a null handle and for a
    // wrong one. Null clears the edited material; a handle to something else changes nothing.
    if (!material) {
        matEditedClear();
    } else if (m) {
        matToEditor(m);
        matEditedSet(m);
    }
}
vlxMATERIAL* vlxMaterialGetActive(void) {
    return apiHandle<vlxMATERIAL>(matEditedGet());
}
// Does nothing while no material is being edited, so the target keeps its values.
void vlxMaterialCopyActive(vlxMATERIAL* material) {
    MaterialNode* m = mat(material);
    if (m && matEditedGet()) (void)matFromEditor(m);
}
// Wrong or null handles count as unequal, even when both are the same.
int vlxMaterialsAreEqual(vlxMATERIAL* a, vlxMATERIAL* b) {
    MaterialNode* x = mat(a);
    MaterialNode* y = mat(b);
    return x && y && matEqual(x, y);
}
// The id is read as a signed 16-bit number, and -1 stands for a handle that is not a material.
int vlxMaterialGetId(vlxMATERIAL* material) {
    MaterialNode* m = mat(material);
    return m ? static_cast<int16_t>(m->id) : -1;
}

int vlxMaterialGetShadingType(vlxMATERIAL* m) {
    return getInt(m, kMatPropShader);
}
void vlxMaterialGetColor(vlxMATERIAL* m, unsigned char* rgba) {
    if (MaterialNode* n = mat(m); n && rgba) (void)matGetProp(n, kMatPropColor, rgba, 0);
}
void vlxMaterialGetSurfaceProps(vlxMATERIAL* m, float* out3) {
    if (MaterialNode* n = mat(m); n && out3) (void)matGetProp(n, kMatPropSurface, out3, 0);
}
int vlxMaterialGetFacetingType(vlxMATERIAL* m) {
    return getInt(m, kMatPropFacet);
}
float vlxMaterialGetIor(vlxMATERIAL* m) {
    MaterialNode* n = mat(m);
    float v = 0;
    if (n) (void)matGetProp(n, kMatPropIor, &v, 0);
    return v;
}
int vlxMaterialGetTextureType(vlxMATERIAL* m) {
    return getInt(m, kMatPropTexKind);
}
void vlxMaterialGetTextureFilename(vlxMATERIAL* m, char* buffer, int size) {
    getFile(m, kMatPropTexFile, buffer, size);
}
void vlxMaterialGetEnvrFilename(vlxMATERIAL* m, char* buffer, int size) {
    getFile(m, kMatPropEnvFile, buffer, size);
}
void vlxMaterialGetBumpFilename(vlxMATERIAL* m, char* buffer, int size) {
    getFile(m, kMatPropBumpFile, buffer, size);
}
void vlxMaterialGetTextureProps(vlxMATERIAL* m, vlxTEXTURE_PROPS* out) {
    MaterialNode* n = mat(m);
    if (!n || !out) return;
    // Cleared first, so a failed read hands out zeros. Only the low eight flag bits go out: 0x1234
    // would appear as 0x34. The placement's fifth value has no place in this structure and is left
    // out.
    MatPlacement p{};
    (void)matGetProp(n, kMatPropTexPlace, &p, 0);
    *out = {p.offsetU, p.offsetV, p.repeatU, p.repeatV, uint32_t(p.flags & 0xFF)};
}
uint16_t vlxMaterialGetEnvrFlags(vlxMATERIAL* m) {
    MaterialNode* n = mat(m);
    uint16_t v = 0;
    if (n) (void)matGetProp(n, kMatPropEnvFlags, &v, 0);
    return v;
}
// Unlike the texture's placement, this one hands out the fifth value, which holds the bump
// amplitude, and all of the flags.
void vlxMaterialGetBumpProps(vlxMATERIAL* m, vlxBUMP_PROPS* out) {
    MaterialNode* n = mat(m);
    if (!n || !out) return;
    MatPlacement p{};
    (void)matGetProp(n, kMatPropBumpPlace, &p, 0);
    *out = {p.offsetU, p.offsetV, p.repeatU, p.repeatV, p.extra, uint32_t(p.flags)};
}
int vlxMaterialGetAutofacetAngle(vlxMATERIAL* m) {
    return getInt(m, kMatPropAutofacet);
}
void vlxMaterialGetProcTexture(vlxMATERIAL* m, vlxPROCTEXTURE* out) {
    MaterialNode* n = mat(m);
    if (!n || !out) return;
    const int32_t type = vlxMaterialGetTextureType(m);
    const uint32_t code = procCode(type);
    // For a texture that is not procedural, the type becomes 0 and params keep whatever the caller
    // had there. Check type before using them.
    out->type = static_cast<uint16_t>(code ? type : 0);
    if (code) (void)matGetProp(n, code, out->params, 0);
}

void vlxMaterialSetShadingType(vlxMATERIAL* m, int type) {
    setInt(m, kMatPropShader, type);
}
void vlxMaterialSetColor(vlxMATERIAL* m, const unsigned char* rgba) {
    if (MaterialNode* n = mat(m); n && rgba) (void)matSetProp(n, kMatPropColor, rgba, 0);
}
void vlxMaterialSetSurfaceProps(vlxMATERIAL* m, const float* values3) {
    if (MaterialNode* n = mat(m); n && values3) (void)matSetProp(n, kMatPropSurface, values3, 0);
}
void vlxMaterialSetFacetingType(vlxMATERIAL* m, int type) {
    setInt(m, kMatPropFacet, type);
}
void vlxMaterialSetIor(vlxMATERIAL* m, float ior) {
    if (MaterialNode* n = mat(m)) (void)matSetProp(n, kMatPropIor, &ior, 0);
}
void vlxMaterialSetTextureType(vlxMATERIAL* m, int type) {
    setInt(m, kMatPropTexKind, type);
}
void vlxMaterialSetTextureFilename(vlxMATERIAL* m, const char* name) {
    setFile(m, kMatPropTexFile, name);
}
void vlxMaterialSetEnvrFilename(vlxMATERIAL* m, const char* name) {
    setFile(m, kMatPropEnvFile, name);
}
void vlxMaterialSetBumpFilename(vlxMATERIAL* m, const char* name) {
    setFile(m, kMatPropBumpFile, name);
}
void vlxMaterialSetTextureProps(vlxMATERIAL* m, const vlxTEXTURE_PROPS* props) {
    MaterialNode* n = mat(m);
    if (!n || !props) return;
    // The current placement is read first and then partly overwritten, because the whole structure
    // is stored back and the caller's has no field for the fifth value. Starting from zeros alone
    // would wipe it.
    MatPlacement p{};
    (void)matGetProp(n, kMatPropTexPlace, &p, 0);  // keeps the fifth value
    p.offsetU = props->offsetU, p.offsetV = props->offsetV;
    p.repeatU = props->repeatU, p.repeatV = props->repeatV;
    // Replaces the flags as a whole: bits above the low eight end up clear, whatever was stored
    // before.
    p.flags = static_cast<uint16_t>(props->flags & 0xFF);
    (void)matSetProp(n, kMatPropTexPlace, &p, 0);
}
void vlxMaterialSetEnvrFlags(vlxMATERIAL* m, uint16_t flags) {
    if (MaterialNode* n = mat(m)) (void)matSetProp(n, kMatPropEnvFlags, &flags, 0);
}
void vlxMaterialSetBumpProps(vlxMATERIAL* m, const vlxBUMP_PROPS* props) {
    MaterialNode* n = mat(m);
    if (!n || !props) return;
    // No earlier read is needed here, since the public structure supplies all six values. The
    // flags are narrowed to 16 bits.
    const MatPlacement p = {props->offsetU, props->offsetV, props->repeatU, props->repeatV,
                            props->amplitude, static_cast<uint16_t>(props->flags)};
    (void)matSetProp(n, kMatPropBumpPlace, &p, 0);
}
void vlxMaterialSetAutofacetAngle(vlxMATERIAL* m, int degrees) {
    // Angles outside 0 to 120, both ends allowed, are ignored without notice, and the old angle
    // stays.
    if (degrees >= 0 && degrees <= 120) setInt(m, kMatPropAutofacet, degrees);
}
void vlxMaterialSetProcTexture(vlxMATERIAL* m, vlxPROCTEXTURE* texture) {
    MaterialNode* n = mat(m);
    if (!n || !texture) return;
    // The material's own texture type picks the property, not the type in the caller's structure,
    // so call vlxMaterialSetTextureType with 1, 2 or 3 first.
    const int32_t type = vlxMaterialGetTextureType(m);
    const uint32_t code = procCode(type);
    // The caller's type is overwritten with the one used. If the material has type 2 and the
    // structure says 3, it comes back as 2 and the parameters go to property 15. A 0 tells the
    // caller that nothing was stored.
    texture->type = static_cast<uint16_t>(code ? type : 0);
    if (code) (void)matSetProp(n, code, texture->params, 0);
}

}  // extern "C"
