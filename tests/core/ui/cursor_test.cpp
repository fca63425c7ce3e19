// Cursors: named tool cursors, the demonstration lock, the wait cursor.
#include "core/ui/cursor.h"

#include <gtest/gtest.h>

#include "core/ui/mainwin.h"
#include "platform/win32/win32.h"

namespace {
TEST(CursorTest, LockOfTheDemonstrationCursor) {
    appRegisterWindowClasses(GetModuleHandle(nullptr));
    cursorSetNamed(15);
    EXPECT_EQ(cursorToolNumber(), 15);
    // The lock shows in the return value: 1 while cursor 15 is named, 0 once it is released below.
    EXPECT_EQ(cursorOnSetCursor(), 1);  // locked: the tool cursor is set
    cursorSetNamed(13);
    EXPECT_EQ(cursorToolNumber(), 15);  // ignored while locked
    // Zero gets through the lock that just ignored 13, and it also ends it, so the later request
    // for 6 takes effect.
    cursorSetNamed(0);
    EXPECT_EQ(cursorToolNumber(), 0);
    EXPECT_EQ(cursorToolHandle(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(cursorOnSetCursor(), 0);
    cursorSetNamed(6);
    EXPECT_EQ(cursorToolHandle(), LoadCursor(nullptr, IDC_IBEAM));
    cursorSetNamed(19);  // no such cursor: refused
    EXPECT_EQ(cursorToolNumber(), 6);
}

TEST(CursorTest, NamedCursorsComeFromTheResources) {
    appRegisterWindowClasses(GetModuleHandle(nullptr));
    cursorSetNamed(4);
    EXPECT_EQ(cursorToolNumber(), 4);
    EXPECT_NE(cursorToolHandle(), nullptr);
    EXPECT_NE(cursorToolHandle(), LoadCursor(nullptr, IDC_ARROW));
    // No fixture resets the named cursor between tests, so it is put back to the arrow here.
    cursorSetNamed(0);
}

TEST(CursorTest, WaitCursorWins) {
    cursorSetNamed(0);
    cursorBeginWait();
    EXPECT_EQ(cursorWaitHandle(), LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), cursorWaitHandle());
    // With tool cursor 0 the wait cursor is already showing through GetCursor, and the handler
    // still reports 0.
    EXPECT_EQ(cursorOnSetCursor(), 0);
    cursorEndWait();
    EXPECT_EQ(cursorWaitHandle(), nullptr);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}
}  // namespace
