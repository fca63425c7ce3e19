// "userDef": hands the shading of a surface to a procedure the application
// registered by name in the render context. The user's flags say which
// fields it reads or changes; it may change only the colour and the normal.
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/procs/user_procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

// Passes each sample of a shading run through a callback found by name, using one flat record that
// is filled before the call and read back after it. Declaring must come first: it looks up the
// callback's record and turns its flags into the variables the renderer has to supply. Preparing
// then lets the callback build its own handle from the surface's text, and shading hands that
// handle over with every sample. The flags travel both ways, telling the callback what was filled
// in and telling the shader what was changed. Destroying releases the handle before the text it
// was built from.
struct UserShadeRecord {
    float colour[8];
    float position[3];
    float normal[3];
    float reflection[3];
    float uv[2];
    float solidCoord[3];
    float bumpV[3];
    float bumpU[3];
    uint32_t flags;
};

namespace {

// One bit per group of record fields; the same bits serve in the registered flags and in
// UserShadeRecord::flags.
constexpr uint32_t kUserColour = 1, kUserPosition = 2, kUserNormal = 4, kUserReflection = 8,
                   kUserUV = 16, kUserSolid = 32, kUserBump = 64;

struct UserDefData {
    char name[64];
    // Set by udDeclare; while it is null, preparing and shading do nothing and report success.
    UserProcRecord* record;
    char* text;
    // Written by the callback's init and passed back unread to its shade and release.
    void* handle;
    uint32_t flags;
};

constexpr ParamSpec kParams[] = {
    {"name", 25, kLinkValue, static_cast<int32_t>(offsetof(UserDefData, name))},
};

UserDefData* data(ProcInstance* p) {
    return procData<UserDefData>(p);
}

RenderStatus udCreate(ProcInstance* p) {
    return procBuild(p, sizeof(UserDefData), kParams, 1);
}

RenderStatus udDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    UserDefData* d = data(p);
    *type = kResultColourArray;
    if (d->name[0] == '\0') return rsInfoMissing;
    const ShadingView* v = procView(p);
    if (v == nullptr || v->context == nullptr) return rsNullDescriptor;
    UserProcRecord* rec = nullptr;
    if (RenderStatus rc = findUserProc(v->context, d->name, &rec); rc != 0) return rc;
    const uint32_t f = rec->flags;
    uint32_t m = 0;
    if (f & kUserPosition) m |= 0x1000;
    if (f & kUserNormal) m |= 0x2000;
    if (f & kUserReflection) m |= 0x4000;
    if (f & kUserUV) m |= 0x10000;
    if (f & kUserSolid) m |= 0x20000;
    // The bump bit also asks for 0x8000 and 0x4000, the facing and reflection bits that udShade
    // tests after a normal changes.
    if (f & kUserBump) m |= 0x80000 | 0x8000 | 0x4000;
    // Asking for one or more geometry fields adds 0x200, per-sample colour. The colour bit alone
    // adds nothing, since that field is taken from the result buffer.
    if (m) m |= 0x200;
    *mask |= m | 0x1000 | 0x400;
    d->flags = f & 0xFF;
    d->record = rec;
    return 0;
}

RenderStatus udPrepare(ProcInstance* p, uint32_t) {
    UserDefData* d = data(p);
    if (d->record == nullptr || d->record->init == nullptr) return 0;
    // The text is copied on the first prepare and reused later; a surface without text gives init
    // an empty string.
    if (d->text == nullptr && p->dirEntry && p->dirEntry->text) {
        const size_t n = std::strlen(p->dirEntry->text) + 1;
        d->text = static_cast<char*>(procAlloc(n));
        if (d->text == nullptr) return rsNoMemory;
        std::memcpy(d->text, p->dirEntry->text, n);
    }
    return d->record->init(d->text ? d->text : "", &d->handle);
}

RenderStatus udShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    UserDefData* d = data(p);
    auto* o = static_cast<float*>(out);
    if (d->record == nullptr || d->record->shade == nullptr) return 0;
    const uint32_t f = d->flags;
    bool newNormals = false;
    for (int32_t i = 0; i < n; ++i) {
        UserShadeRecord u;
        // Fields that were not asked for, or whose context array is null, reach the callback as
        // zeros.
        std::memset(&u, 0, sizeof u);
        auto take = [&](float* dst, const float* src, int k) {
            if (src) std::memcpy(dst, src + k * i, k * sizeof(float));
        };
        if (f & kUserColour) std::memcpy(u.colour, o + 8 * i, sizeof u.colour);
        if (f & kUserPosition) take(u.position, sc->position, 3);
        if (f & kUserNormal) take(u.normal, sc->normal, 3);
        if (f & kUserReflection) take(u.reflection, sc->reflection, 3);
        if (f & kUserUV) take(u.uv, sc->uv, 2);
        if (f & kUserSolid) take(u.solidCoord, sc->solidCoord, 3);
        if (f & kUserBump) {
            take(u.bumpV, sc->bumpV, 3);
            take(u.bumpU, sc->bumpU, 3);
        }
        u.flags = f;
        if (RenderStatus rc = d->record->shade(d->handle, &u); rc != 0) return rc;
        // The callback must leave in flags just the bits of what it changed. A position,
        // reflection, uv or solid bit that is still set, even one that came in as a request, ends
        // the run with an error; earlier samples keep their results.
        if (u.flags & (kUserPosition | kUserReflection | kUserUV | kUserSolid))
            return rsUserDefError | rsReadOnlyField;
        if (u.flags & kUserColour) std::memcpy(o + 8 * i, u.colour, sizeof u.colour);
        if ((u.flags & kUserNormal) && sc->normal) {
            std::memcpy(sc->normal + 3 * i, u.normal, 3 * sizeof(float));
            newNormals = true;
        }
    }
    // Facing and reflection depend on the normal, so they are worked out again for the whole run
    // once one or more normals were replaced.
    if (newNormals && (sc->varMask & (0x4000 | 0x8000))) {
        const ShadingView* v = sc->viewRef;
        const bool perspective = v && v->perspective == 1;
        for (int32_t i = 0; i < n; ++i) {
            float E[3] = {0, 0, 1};
            // With perspective the view direction is the normalised position, otherwise (0, 0, 1).
            // If normalising fails, a zero direction gives a zero reflection.
            if (perspective && normalizeVector(sc->position + 3 * i, E) != 0)
                E[0] = E[1] = E[2] = 0;
            const float* N = sc->normal + 3 * i;
            const float dd = N[0] * E[0] + N[1] * E[1] + N[2] * E[2];
            if ((sc->varMask & 0x8000) && sc->facing) sc->facing[i] = -dd;
            // The direction is mirrored when the normal faces against it: E = (0, 0, 1) and N =
            // (0, 0, -1) give dd = -1, facing 1 and reflection (0, 0, -1). With dd at or above 0
            // the direction is kept unmirrored.
            if ((sc->varMask & 0x4000) && sc->reflection)
                for (int k = 0; k < 3; ++k)
                    sc->reflection[3 * i + k] = dd >= 0 ? E[k] : E[k] - 2 * dd * N[k];
        }
    }
    return 0;
}

RenderStatus udDestroy(ProcInstance* p) {
    UserDefData* d = data(p);
    // Release runs first because init was given the address of text, which the handle may still
    // refer to.
    if (d && d->record && d->record->release && d->handle)
        if (RenderStatus rc = d->record->release(d->handle); rc != 0) return rc;
    if (d) procFree(d->text);
    return procRelease(p);
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = udCreate;
    s.declare = udDeclare;
    s.prepare = udPrepare;
    s.destroy = udDestroy;
    s.shade = udShade;
    return s;
}

}  // namespace

const ProcSlots kUserDefSlots = makeSlots();

}  // namespace vlr
