// Line lists: blocks of thirty segments, newest block first.
#include "core/view/linelist.h"

#include <gtest/gtest.h>

namespace {
// Segments 0 to 29 fill one block; segment 30 opens another, which becomes the head and links to
// the full one. Freeing also nulls the caller's head.
TEST(LineListTest, ThirtyFirstSegmentMakesANewBlockDrawnFirst) {
    LineList* head = nullptr;
    for (int i = 0; i < 31; ++i) {
        float s[6] = {float(i), 0, 0, float(i), 1, 0};
        lineListAdd(&head, s);
    }
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->count, 1u);
    EXPECT_EQ(head->seg[0][0], 30);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->count, 30u);
    lineListFree(&head);
    EXPECT_EQ(head, nullptr);
}
}  // namespace
