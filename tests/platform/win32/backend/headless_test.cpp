// The back-end seam: the tests run on the headless table, whose slots are
// all filled, and the table the environment chooses.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/backend/backend.h"

TEST(Backends, TestsRunOnTheCompleteHeadlessTable) {
    const DisplayBackend* be = backendCurrent();
    ASSERT_NE(be, nullptr);
    EXPECT_STREQ(be->name, "headless");
    EXPECT_EQ(be, backendHeadless());
    const void* const* slots = reinterpret_cast<const void* const*>(be);
    for (size_t i = 1; i < sizeof(DisplayBackend) / sizeof(void*); ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    const DisplayBackend* x = backendX11();
    const void* const* xs = reinterpret_cast<const void* const*>(x);
    for (size_t i = 1; i < sizeof(DisplayBackend) / sizeof(void*); ++i)
        EXPECT_NE(xs[i], nullptr) << "slot " << i;
    EXPECT_EQ(be->eventFd(), -1);
    int32_t w, h;
    backendScreenSize(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
}
