/*
 * Checks that a shading context gains arrays as masks ask for them and gives its bytes back when
 * freed, and that the extra floats are those the mask's groups leave over.
 */
#include <gtest/gtest.h>

#include "core/render/geom/shading_context.h"
#include "core/render/geom/vertex.h"
#include "core/render/memory.h"

namespace vlr {
namespace {

TEST(ShadingContext, WidensOnDemand) {
    int64_t before = getBytesCurrent();
    ShadingContext* sc = newShadingContext(32);
    ASSERT_NE(sc, nullptr);
    ASSERT_EQ(shadingContextSetMask(sc, kVarNormal, 6), 0u);
    EXPECT_NE(sc->normal, nullptr);
    EXPECT_EQ(sc->position, nullptr);
    EXPECT_EQ(sc->extraCount, 0);
    int64_t after = getBytesCurrent();
    ASSERT_EQ(shadingContextSetMask(sc, kVarNormal, 6), 0u);
    EXPECT_EQ(getBytesCurrent(), after);  // nothing new
    ASSERT_EQ(shadingContextSetMask(sc, kVarNormal, 10), 0u);
    // Position and normal use 6 of the 10 floats, leaving 4. The next request leaves 2, yet the
    // count stays 4: it grows but does not shrink.
    EXPECT_EQ(sc->extraCount, 4);
    ASSERT_EQ(shadingContextSetMask(sc, kVarNormal, 8), 0u);
    EXPECT_EQ(sc->extraCount, 4);
    ASSERT_EQ(shadingContextSetMask(sc, kVarUV, 5), 0u);
    EXPECT_NE(sc->uv, nullptr);
    for (float* d : sc->uvDerivatives) EXPECT_NE(d, nullptr);
    EXPECT_EQ(sc->varMask, kVarUV);  // the last request replaces the mask
    EXPECT_NE(sc->normal, nullptr);  // arrays stay
    ASSERT_EQ(shadingContextSetMask(sc, 0x1c01000, 3), 0u);
    EXPECT_NE(sc->lightData, nullptr);
    EXPECT_NE(sc->surfaceData, nullptr);
    EXPECT_NE(sc->result, nullptr);
    freeShadingContext(sc);
    EXPECT_EQ(getBytesCurrent(), before);
}

TEST(ShadingContext, ExtraVarCount) {
    EXPECT_EQ(extraVarCount(0, 3), 0);
    EXPECT_EQ(extraVarCount(kVarNormal | kVarUV, 12), 4);
    // Position 3, reflection 3, facing 1, solid 3, colour 4 and bump 6 make 20 of the 22 floats,
    // so 2 are extra.
    EXPECT_EQ(extraVarCount(kVarReflect | kVarFacing | kVarSolid | kVarColor | kVarBump,
                            3 + 3 + 1 + 3 + 4 + 6 + 2),
              2);
}

}  // namespace
}  // namespace vlr
