/*
 * Checks how a light is classified at set-up and what it costs while sampling. A fake light counts
 * the calls to its slots in gCalls; lightSetup turns it into a record, and sampleLights then runs
 * over those records through the renderer's shading context. The counters are cleared between the
 * two steps, so each phase is measured alone. A second test makes the light's prepare slot fail
 * and checks the report, the record count and the reference count.
 */
#include <gtest/gtest.h>

#include "core/render/geom/shading_context.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/lights.h"
#include "renderer_fixture.h"

namespace vlr {
namespace {

struct Calls {
    int direction = 0, shade = 0, prepare = 0;
    uint16_t properties = 0;
};
Calls gCalls;

RenderStatus lightDir(ProcInstance*, ShadingContext*, float* dir, int32_t count) {
    ++gCalls.direction;
    // Three floats per sample, here the unit vector along +z.
    for (int32_t i = 0; i < count; ++i) dir[3 * i] = 0, dir[3 * i + 1] = 0, dir[3 * i + 2] = 1;
    return 0;
}
RenderStatus lightShade(ProcInstance*, ShadingContext*, void* out, int32_t count) {
    ++gCalls.shade;
    auto* c = static_cast<float*>(out);
    for (int32_t i = 0; i < 4 * count; ++i) c[i] = 0.5f;
    return 0;
}
RenderStatus lightPrepare(ProcInstance*, uint32_t) {
    ++gCalls.prepare;
    return 0;
}
RenderStatus lightProps(ProcInstance*, uint16_t* flags) {
    *flags = gCalls.properties;
    return 0;
}

// The default slots go in first so that the four counting slots replace them and not the reverse.
// The tests pass the same mask to lightSetup.
ProcInstance* light(uint32_t mask) {
    ProcInstance* p = procNewInstance(nullptr);
    procDefaultSlots(&p->slots);
    p->slots.lightDirection = lightDir;
    p->slots.shade = lightShade;
    p->slots.prepare = lightPrepare;
    p->slots.lightProperties = lightProps;
    p->requirementMask = mask;
    return p;
}

TEST(Lights, ConstantVaryingAndAmbientLights) {
    test::Scene s;
    float id[16];
    matrixIdentity(id);
    const struct {
        const char* what;
        uint32_t mask;
        uint16_t properties;
        int setupDir, setupShade;  // calls during set-up
        int runDir, runShade;      // calls per sampled run
        uint16_t sampleFlags;
    } kCases[] = {
        {"constant", 0, 0, 1, 1, 0, 0, 0},
        {"ambient", 0x100, 0, 0, 1, 0, 0, kLightNoDirection},
        {"per sample", 0x200, 0, 0, 0, 1, 1, 0},
        {"shadowed becomes per sample", 0, 1, 0, 0, 1, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gCalls = Calls{};
        gCalls.properties = c.properties;
        ProcInstance* p = light(c.mask);
        // The test's own reference keeps p readable after the array has let go of it.
        libHold(&p->obj);
        LightArray* a = lightArrayCreate(1);
        ASSERT_EQ(lightSetup(s.r, a, p, c.mask, id, id), 0u);
        ASSERT_EQ(a->count, 1);
        EXPECT_EQ(a->records[0].sampleFlags, c.sampleFlags);
        EXPECT_EQ(gCalls.prepare, 1);
        EXPECT_EQ(gCalls.direction, c.setupDir);
        EXPECT_EQ(gCalls.shade, c.setupShade);
        if (c.setupShade) {
            // Index 127 is the fourth component of sample 31, the last one, so a set-up that
            // filled only the first sample would fail here.
            EXPECT_EQ(a->records[0].colours[4 * 31 + 3], 0.5f);  // all 32 samples
        }
        // Set-up has already read properties, so clearing it together with the counters does no
        // harm.
        gCalls = Calls{};
        s.r->shadingContext->lights = a->records;
        s.r->shadingContext->lightCount = a->count;
        ASSERT_EQ(sampleLights(s.r->shadingContext, 4, 8), 0u);
        EXPECT_EQ(gCalls.direction, c.runDir);
        EXPECT_EQ(gCalls.shade, c.runShade);
        // A light that failed stops the loop.
        p->stateFlags |= kProcFailed;
        // This holds for the constant and ambient cases too, where sampling calls no slot.
        EXPECT_EQ(sampleLights(s.r->shadingContext, 0, 1), rsLinkFailure);
        // The shading context outlives the array, so its borrowed pointer is cleared before the
        // records go.
        s.r->shadingContext->lights = nullptr;
        s.r->shadingContext->lightCount = 0;
        libRelease(&a->obj);
        libRelease(&p->obj);
    }
}

RenderStatus failingPrepare(ProcInstance*, uint32_t) {
    return rsInvalidVector;
}

TEST(Lights, AFailingLightIsReportedAndLeftOut) {
    test::Scene s;
    float id[16];
    matrixIdentity(id);
    ProcInstance* p = light(0);
    p->slots.prepare = failingPrepare;
    libHold(&p->obj);
    LightArray* a = lightArrayCreate(1);
    // The status stays 0: a failing light reaches the caller through the error callback and the
    // flag on the instance.
    ASSERT_EQ(lightSetup(s.r, a, p, 0, id, id), 0u);
    EXPECT_EQ(a->count, 0);
    EXPECT_TRUE(p->stateFlags & kProcFailed);
    EXPECT_EQ(p->obj.refCount, 1);  // the record's reference was dropped
    ASSERT_EQ(test::Log::errors().size(), 1u);
    EXPECT_EQ(test::Log::errors()[0], rsLightError | rsInvalidVector);
    libRelease(&a->obj);
    libRelease(&p->obj);
}

}  // namespace
}  // namespace vlr
