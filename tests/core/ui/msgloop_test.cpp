// Deferred calls run one per idle turn, in order, and calls a call queues
// run after those already waiting.
#include "core/ui/msgloop.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

std::string gOrder;

void callA(int32_t) {
    gOrder += 'A';
    (void)appPostDeferredCall([](int32_t) { gOrder += 'C'; }, 0);
}
void callB(int32_t arg) {
    gOrder += static_cast<char>('0' + arg);
}

TEST(DeferredCalls, RunInOrderOnePerTurn) {
    appResetMessageLoop();
    gOrder.clear();
    ASSERT_NE(appPostDeferredCall(callA, 0), nullptr);
    ASSERT_NE(appPostDeferredCall(callB, 7), nullptr);
    appRunDeferredCall();
    EXPECT_EQ(gOrder, "A");
    appRunDeferredCall();
    EXPECT_EQ(gOrder, "A7");
    appRunDeferredCall();
    EXPECT_EQ(gOrder, "A7C");
    appRunDeferredCall();  // empty: nothing
    EXPECT_EQ(gOrder, "A7C");
}

TEST(DeferredCalls, PumpAndAbortAfterTheLoopEnded) {
    appResetMessageLoop();
    EXPECT_EQ(appPumpMessages(), 0);
    EXPECT_EQ(appCheckAbort(0), 0);
    PostQuitMessage(3);
    EXPECT_EQ(appCheckAbort(0), 1);  // the quit message is consumed
    EXPECT_EQ(appLoopRunning(), 0);
    EXPECT_EQ(appPumpMessages(), 1);
    EXPECT_EQ(appCheckAbort(5005), 1);
    appResetMessageLoop();
}

// Escape or a right double click queued stops a running operation: at
// once without a text, else as the stop box answers.
TEST(DeferredCalls, AbortPollOnEscape) {
    appResetMessageLoop();
    headlessClearMessageBoxes();
    PostMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(appCheckAbort(0), 1);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
    PostMessage(nullptr, WM_RBUTTONDBLCLK, 0, 0);
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(appCheckAbort(5005), 0);
    PostMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    headlessQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(appCheckAbort(5005), 1);
    ASSERT_EQ(headlessMessageBoxCount(), 2u);
    EXPECT_EQ(headlessMessageBoxAt(0)->type & MB_ICONMASK, static_cast<uint32_t>(MB_ICONHAND));
    PostMessage(nullptr, WM_USER, 0, 0);  // anything else is dispatched
    EXPECT_EQ(appCheckAbort(0), 0);
}

}  // namespace
