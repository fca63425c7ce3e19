/*
 * Checks the parameter and buffer storage of a procedure instance: the shape of the list, its
 * memory cost, saving and restoring values, and running a parameter that has no link. Storage has
 * to be initialised with a count before a slot can be defined, and defined before it is set or
 * read. Bare instances that skip the first step show the failure codes.
 */
#include <gtest/gtest.h>

#include "core/render/procs/params.h"
#include "procs_fixture.h"

namespace vlr {
namespace {

struct Instance {
    ProcInstance* p = procNewInstance(nullptr);
    // Parameters and buffers are freed while the instance still exists, because both calls reach
    // them through p.
    ~Instance() {
        shdrIntFreeParams(p);
        shdrIntFreeBuffers(p);
        p->obj.destroy(&p->obj);
    }
};

TEST(ParamInterface, ListShapeAndStorage) {
    Instance in;
    ASSERT_EQ(shdrIntInitParams(in.p, 2), 0u);
    // Two entries are added behind the two asked for, then one with a null name ends the list, so
    // a count of 2 fills indexes 0 to 4.
    EXPECT_STREQ(in.p->params[2].name, "before");
    EXPECT_EQ(in.p->params[2].linkKind, kLinkBefore);
    EXPECT_STREQ(in.p->params[3].name, "after");
    EXPECT_EQ(in.p->params[3].linkKind, kLinkAfter);
    EXPECT_EQ(in.p->params[4].name, nullptr);
    int64_t before = getBytesCurrent();
    ASSERT_EQ(shdrIntDefineParam(in.p, 0, "points", 29, kLinkBefore), 0u);
    EXPECT_EQ(getBytesCurrent() - before, static_cast<int64_t>(384 + sizeof(ParamHolder)));
    ASSERT_EQ(shdrIntDefineParam(in.p, 1, "gain", 6, kLinkValue), 0u);
    EXPECT_EQ(paramTypeSize(3), 0u);
    EXPECT_EQ(paramTypeSize(34), 32u);
    ProcInstance* bare = procNewInstance(nullptr);
    EXPECT_EQ(shdrIntDefineParam(bare, 0, "x", 6, 1), rsFailure);
    EXPECT_EQ(shdrIntDefineBuffer(bare, 0, 4, 1), rsFailure);
    bare->obj.destroy(&bare->obj);
}

TEST(ParamInterface, PushPopRestoresValues) {
    Instance in;
    ASSERT_EQ(shdrIntInitParams(in.p, 2), 0u);
    ASSERT_EQ(shdrIntDefineParam(in.p, 0, "level", 4, kLinkBefore), 0u);
    ASSERT_EQ(shdrIntDefineParam(in.p, 1, "plain", 6, kLinkValue), 0u);
    ASSERT_EQ(shdrIntInitBuffers(in.p, 1), 0u);
    ASSERT_EQ(shdrIntDefineBuffer(in.p, 0, 4, 1), 0u);
    paramSet32(in.p, 0, 11);
    bufferSet32(in.p, 0, 5);
    // The push keeps 11 as the saved value, so the 99 written later goes to the new top and
    // disappears with the pop. The buffer goes through the same steps with 5 and 6.
    ASSERT_EQ(pushParams(in.p), 0u);
    ASSERT_EQ(pushBuffer(&in.p->workBuffers[0]), 0u);
    paramSet32(in.p, 0, 99);
    bufferSet32(in.p, 0, 6);
    EXPECT_EQ(paramGet32(in.p, 0), 99);
    EXPECT_EQ(popParams(in.p), 0);
    EXPECT_EQ(popBuffers(in.p), 0);
    EXPECT_EQ(paramGet32(in.p, 0), 11);
    EXPECT_EQ(bufferGet32(in.p, 0), 5);
    // The plain value was never pushed: this pop takes its only holder.
    EXPECT_EQ(popParams(in.p), 0);
    // With that holder gone there is nothing left to take, which the pop reports as 1.
    EXPECT_EQ(popParams(in.p), 1);
}

TEST(ParamInterface, ExecLinkWithoutALinkLeavesStorage) {
    Instance in;
    ASSERT_EQ(shdrIntInitParams(in.p, 1), 0u);
    ASSERT_EQ(shdrIntDefineParam(in.p, 0, "c", 34, kLinkOnDemand), 0u);
    float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    paramSetColour(in.p, 0, c);
    EXPECT_EQ(execLink(in.p, nullptr, 0, 32), 0u);
    float got[8];
    paramGetColour(in.p, 0, got);
    // The last of the eight floats shows that the whole 32-byte value survived the call.
    EXPECT_EQ(got[7], 8);
    ProcInstance* bare = procNewInstance(nullptr);
    EXPECT_EQ(execLink(bare, nullptr, 0, 1), rsLinkFailure);
    bare->obj.destroy(&bare->obj);
}

}  // namespace
}  // namespace vlr
