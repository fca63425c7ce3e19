// Undo and redo: the 15-record limit, the redo stack, the UndoType filter,
// and the greyed bits of state 70.
#include "core/base/stateids.h"
#include "core/model/undo.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/statevars.h"
#include "tests/core/base/testnodes.h"

namespace {
// Drives the undo and redo stacks with a recording handler and checks which records stay, move, or
// are refused. Each record carries an integer tag as its payload, and the handler logs that tag
// with every operation, so records can be told apart and calls followed. gQuery is the handler's
// answer to queries and so steers what undoStep and redoStep accept. The fixture empties the
// stacks before each test, and again afterwards before it deletes the nodes that own the records.
struct Log {
    std::vector<std::pair<int32_t, int32_t>> calls;  // (tag, op)
};
Log gLog;

// The payload holds a tag; the query answer comes from a global.
int32_t gQuery = 0;
int32_t handler(UndoRecord* r, int32_t op, void* data) {
    int32_t* tag = static_cast<int32_t*>(undoPayload(r));
    // At the store step the payload does not hold the tag yet, so it is filled in before the tag
    // is read for the log.
    if (op == kUndoStore) *tag = *static_cast<int32_t*>(data);
    gLog.calls.push_back({*tag, op});
    return op == kUndoQuery ? gQuery : 0;
}
int32_t failingStore(UndoRecord*, int32_t op, void*) {
    // Only the store step fails, which lets a test check that undoPush hands the error back and
    // keeps no record.
    return op == kUndoStore ? -5 : 0;
}

int32_t tagOf(UndoRecord* r) {
    return *static_cast<int32_t*>(undoPayload(r));
}

class UndoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        undoClearAll();
        gLog.calls.clear();
        gQuery = 0;
        // The class decides how a record is filtered: pushes on the class 4 node count as object
        // actions, those on the class 2 node as view actions.
        obj = testNodeNew(4);
        eye = testNodeNew(2);
    }
    void TearDown() override {
        undoClearAll();
        nodeDeleteTree(obj);
        nodeDeleteTree(eye);
    }
    void push(void* owner, int32_t tag) {
        // The handler copies the tag during the store step, so the address of a parameter is
        // enough. A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(undoPush(owner, handler, &tag, sizeof tag), 0);
    }
    bool undoGrey() { return svIsDisabled(kStateEditCommands, 0x1) != 0; }
    bool redoGrey() { return svIsDisabled(kStateEditCommands, 0x2) != 0; }
    TestNode* obj = nullptr;
    TestNode* eye = nullptr;
};

TEST_F(UndoTest, HistoryKeepsFifteenRecords) {
    for (int i = 1; i <= 20; ++i) push(obj, i);
    EXPECT_EQ(undoRecordCount(), 15);
    std::vector<int32_t> freed;
    for (auto [tag, op] : gLog.calls)
        if (op == kUndoFree) freed.push_back(tag);
    // Twenty pushes with fifteen kept free the five oldest, in the order they were pushed.
    EXPECT_EQ(freed, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tagOf(undoStackHead()), 20);
    // The records are attributes of their object.
    EXPECT_EQ(nodeFindChild(obj, kClassUndoRecord), undoStackHead());
}

// The handler allows redo only while none of its steps is applied, so that
// a fresh push has nothing to redo.
TEST_F(UndoTest, UndoRedoMoveBetweenTheStacks) {
    gQuery = kUndoRedoOnlyUnapplied;
    EXPECT_TRUE(undoGrey());
    push(obj, 1);
    EXPECT_FALSE(undoGrey());
    EXPECT_TRUE(redoGrey());
    EXPECT_EQ(undoStep(0), 1);  // report only
    EXPECT_EQ(redoStep(0), 0);
    gLog.calls.clear();
    EXPECT_EQ(undoStep(1), 1);
    // Queries are logged too, so this also shows that the handler is not called again after the
    // undo itself.
    EXPECT_EQ(gLog.calls.back(), std::make_pair(1, kUndoUndo));
    EXPECT_EQ(undoStackHead(), nullptr);
    EXPECT_EQ(tagOf(redoStackHead()), 1);
    EXPECT_TRUE(undoGrey());
    EXPECT_FALSE(redoGrey());
    EXPECT_EQ(undoStep(1), 0);
    EXPECT_EQ(redoStep(1), 1);
    EXPECT_EQ(gLog.calls.back(), std::make_pair(1, kUndoRedo));
    EXPECT_EQ(tagOf(undoStackHead()), 1);
    EXPECT_FALSE(undoGrey());
}

TEST_F(UndoTest, PushDropsTheRedoStack) {
    push(obj, 1);
    ASSERT_EQ(undoStep(1), 1);
    push(obj, 2);
    EXPECT_EQ(redoStackHead(), nullptr);
    EXPECT_TRUE(redoGrey());
    EXPECT_EQ(undoRecordCount(), 1);
}

TEST_F(UndoTest, UndoTypeFiltersObjectAndViewActions) {
    push(obj, 1);  // object action
    push(eye, 2);  // view action on top
    // Type 2 passes over the view record and finds tag 1. Type 8 depends on nav: 0 finds the
    // object record, 1 the view record. Types 1 and 4 give tag 2, the top of the stack.
    const struct {
        uint16_t type, nav;
        int32_t top;
    } kCases[] = {{1, 0, 2}, {2, 0, 1}, {4, 0, 2}, {8, 0, 1}, {8, 1, 2}};
    for (const auto& c : kCases) {
        // Type and nav are packed into one number, so 81 stands for type 8 with nav 1.
        SCOPED_TRACE(c.type * 10 + c.nav);
        svSet(kStateUndoType, c.type);
        svSet(kStateEyeModes, c.nav);
        EXPECT_EQ(tagOf(undoTopRecord(undoStackHead())), c.top);
    }
    svSet(kStateUndoType, 2);
    svSet(kStateEyeModes, 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(tagOf(redoStackHead()), 1);
    EXPECT_EQ(tagOf(undoStackHead()), 2);  // the view action stays
    EXPECT_TRUE(undoGrey());               // and is not accepted
}

TEST_F(UndoTest, WithoutQueryFlagsRedoRepeatsTheTopRecord) {
    push(obj, 1);
    // The redo stack is empty, so the top undo record is applied once more and its steps go from 1
    // to 2. The undo below takes back one step, and the record would leave the stack only at 0.
    EXPECT_EQ(redoStep(1), 1);
    EXPECT_EQ(undoStackHead()->steps, 2);
    EXPECT_EQ(undoStackHead()->stepLimit, 2);
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(undoStackHead()->steps, 1);  // still on the undo stack
}

TEST_F(UndoTest, QueryFlagsRefuse) {
    push(obj, 1);
    gQuery = kUndoNoUndo;
    EXPECT_EQ(undoStep(1), 0);
    gQuery = 0;
    ASSERT_EQ(undoStep(1), 1);
    gQuery = kUndoNoRedo;
    EXPECT_EQ(redoStep(1), 0);
    gQuery = kUndoRedoOnlyUnapplied;
    EXPECT_EQ(redoStep(1), 1);  // steps are 0 now
    EXPECT_EQ(redoStep(1), 0);  // a step is applied again
    EXPECT_TRUE(redoGrey());
}

TEST_F(UndoTest, DeletingTheOwnerRemovesItsRecords) {
    push(obj, 1);
    nodeDeleteTree(obj);
    // TearDown deletes obj, so a new node has to take the place of the deleted one.
    obj = testNodeNew(4);
    EXPECT_EQ(undoStackHead(), nullptr);
    EXPECT_EQ(undoRecordCount(), 0);
    EXPECT_TRUE(undoGrey());
}

TEST_F(UndoTest, FailingStoreAndClearAll) {
    int32_t tag = 1;
    EXPECT_EQ(undoPush(obj, failingStore, &tag, 4), -5);
    EXPECT_EQ(undoRecordCount(), 0);
    EXPECT_EQ(nodeFindChild(obj, kClassUndoRecord), nullptr);
    EXPECT_EQ(undoPush(obj, nullptr, &tag, 4), -3);
    push(obj, 1);
    push(obj, 2);
    // This puts one record on each stack, so the clear has both to empty.
    undoStep(1);
    undoClearAll();
    EXPECT_EQ(undoStep(0), 0);
    EXPECT_EQ(redoStep(0), 0);
    EXPECT_EQ(svGetDisabled(kStateEditCommands) & 0x3, 0x3);
}

TEST_F(UndoTest, DropHandler) {
    push(obj, 1);
    int32_t tag = 2;
    // A second record with a different handler shows that undoDropHandler removes by handler and
    // leaves the rest alone.
    ASSERT_EQ(undoPush(
                  obj, [](UndoRecord*, int32_t, void*) -> int32_t { return 0; }, &tag, 4),
              0);
    undoDropHandler(handler);
    EXPECT_EQ(undoRecordCount(), 1);
    EXPECT_NE(undoStackHead()->handler, handler);
}
}  // namespace
