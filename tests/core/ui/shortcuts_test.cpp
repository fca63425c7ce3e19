// The shortcut table: defaults, reserved and refused keys, replacing keys,
// running commands, key names and the "KeyS" chunk of the shortcut file.
#include "core/ui/shortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/statevars.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

// One call of a state handler, without its third argument.
struct Call {
    uint16_t index, value;
};
// Global because the handler is a plain function with no object to record into. SetUp empties it
// for each test.
std::vector<Call> gCalls;
void recordCall(uint16_t index, uint16_t value, uint16_t) {
    gCalls.push_back({index, value});
}

// These must stay constants: kCtrl | 'Z' has type int, and a braced uint16_t accepts it only when
// the compiler can see that the value fits.
constexpr uint16_t kCtrl = kShortcutCtrl, kAlt = kShortcutAlt, kShift = kShortcutShift;

// Loads the default shortcuts for each test, with a configuration directory of its own so that the
// user's real shortcut file is neither read nor overwritten. TearDown frees the table and drops
// the handlers a test registered.
class Shortcuts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        stateResetHandlers();
        // The tests count message boxes from zero, so those of earlier tests must go.
        headlessClearMessageBoxes();
        gCalls.clear();
        // The test's name is part of the directory name, which keeps a key file written by one
        // test away from the others.
        config_ = std::string(::testing::TempDir()) + "keys_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(config_.c_str(), 0700);
        testRemoveAtExit(config_);
        // Has to be set before shortcutsLoad, which looks for the shortcut file below this
        // directory. The test has written none yet, so the defaults are loaded.
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        keyFile_ = config_ + "/voxlane/voxlane.key";
        ASSERT_EQ(shortcutsLoad(), 0);
    }
    void TearDown() override {
        shortcutsFree();
        stateResetHandlers();
    }
    // The user's shortcut file with one "KeyS" chunk of the given form and
    // version holding these pairs.
    void writeKeyFile(uint16_t form, int16_t major, int16_t minor,
                      const std::vector<uint16_t>& pairs) {
        // The result is ignored because the directory may already exist from an earlier write in
        // the same test.
        mkdir((config_ + "/voxlane").c_str(), 0700);
        ChunkFile f;
        ASSERT_EQ(chunkOpenWrite(&f, keyFile_.c_str(), form), 0);
        f.tag = chunkTag("KeyS");
        f.major = major;
        f.minor = minor;
        f.id = f.parentId = 0;
        f.size = 4;
        ASSERT_EQ(chunkWriteHeader(&f), 0);
        // The binary form holds the pairs as bare 16-bit words, the text form as one decimal
        // number per line.
        if (form == kChunkFormBinary) {
            ASSERT_GE(strmWrite16(f.stream, pairs.data(), static_cast<int32_t>(pairs.size())), 0);
        } else {
            for (uint16_t p : pairs) ASSERT_GE(chunkPrintf(&f, "%u\n", p), 0);
        }
        ASSERT_EQ(chunkEnd(&f), 0);
        ASSERT_EQ(chunkWriteEndAndClose(&f), 0);
    }
    std::string config_, keyFile_;
};

TEST_F(Shortcuts, DefaultTableBindsTheCommandsInOrder) {
    // A command is a state and the value it sets. Unused key slots are 0.
    const struct {
        uint16_t state, value;
        uint16_t keys[3];
    } kCases[] = {
        {70, 1, {kCtrl | 'Z', kAlt | VK_BACK, 0}},
        {70, 4, {kCtrl | 'C', kCtrl | VK_INSERT, 0}},
        {1, 1024, {kCtrl | 'S', 0, 0}},
        {315, 4, {VK_TAB, VK_RIGHT, 0}},
        {36, 0x8000, {VK_SPACE, 0, 0}},
        {3, 1, {'6', 0, 0}},
        {32, 128, {VK_F10, 0, 0}},
    };
    for (const auto& c : kCases) {
        // Packs both numbers into one readable trace: state 70 with value 4 gives 7000004.
        SCOPED_TRACE(c.state * 100000 + c.value);
        uint16_t keys[3];
        int32_t n = shortcutsKeysOf(c.state, c.value, keys);
        // The result counts the keys found, 2 for Ctrl+Z and Alt+Backspace. The loop below
        // compares all three slots, so unused ones must come back as 0 and the order must match
        // the table.
        EXPECT_EQ(n, (c.keys[0] != 0) + (c.keys[1] != 0) + (c.keys[2] != 0));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(keys[i], c.keys[i]);
    }
    const ShortcutEntry* esc = shortcutsFind(VK_ESCAPE);
    ASSERT_NE(esc, nullptr);
    // A reserved key is in the table, but its state of -1 means it runs no command.
    EXPECT_EQ(esc->state, -1);
    EXPECT_EQ(esc->flags, kShortcutFixed);
    EXPECT_EQ(shortcutsFind('Y'), nullptr);
}

TEST_F(Shortcuts, RefusedAndReservedKeysChangeNothing) {
    // Alt+letters belong to the menus, F8-F10 to tutorial recording, and
    // the reserved keys to the system.
    EXPECT_EQ(shortcutAssign(1, 16, kAlt | 'F'), -1);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "This KeyShortcut cannot be used.");
    EXPECT_EQ(shortcutAssignChecked(1, 16, VK_F9), -1);
    ASSERT_EQ(headlessMessageBoxCount(), 2u);
    // rfind with position 0 can match only at the start, so this checks how the text begins.
    EXPECT_EQ(headlessMessageBoxAt(1)->text.rfind("Function keys F8, F9 and F10", 0), 0u);
    EXPECT_EQ(shortcutsFind(VK_F9)->state, 32);
    for (uint16_t k :
         {uint16_t(VK_ESCAPE), uint16_t(VK_F1), uint16_t(kAlt | VK_F4), uint16_t(kCtrl | VK_F1)}) {
        SCOPED_TRACE(k);
        // A reserved key can be neither given to a command nor removed, and its entry stays as it
        // was.
        EXPECT_EQ(shortcutAssign(1, 16, k), -1);
        EXPECT_EQ(shortcutRemoveKey(k), -1);
        EXPECT_EQ(shortcutsFind(k)->state, -1);
    }
    // Alt+F never reaches the table, even when something holds it.
    ASSERT_EQ(shortcutAdd(1, 16, kAlt | 'F', 0), 0);
    stateRegisterHandler(1, 1, recordCall);
    // shortcutAdd accepted the key that shortcutAssign refused above, so the refusal here comes
    // from shortcutsRun itself.
    EXPECT_EQ(shortcutsRun(kAlt | 'F'), 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Shortcuts, ReplacingAKeyAsksAndKeepsTheOtherKeys) {
    // The answer is queued before the call that asks. With No, the key stays with its old command.
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(shortcutAssignChecked(1, 8, kCtrl | 'Z'), -1);
    EXPECT_EQ(shortcutsFind(kCtrl | 'Z')->state, 70);
    headlessQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(shortcutAssignChecked(1, 8, kCtrl | 'Z'), 0);
    EXPECT_EQ(headlessMessageBoxAt(headlessMessageBoxCount() - 1)->text,
              "This KeyShortcut exists.\nDelete existing KeyShortcut?\n");
    uint16_t keys[3];
    // Undo had two keys. Losing Ctrl+Z leaves one, and Alt+Backspace moves up to the first slot.
    EXPECT_EQ(shortcutsKeysOf(70, 1, keys), 1);
    EXPECT_EQ(keys[0], kAlt | VK_BACK);
    EXPECT_EQ(shortcutsFind(kCtrl | 'Z')->state, 1);
    EXPECT_EQ(shortcutsFind(kCtrl | 'Z')->value, 8);
    // A free key is assigned without a question; many keys spill into new
    // blocks and stay findable.
    size_t boxes = headlessMessageBoxCount();
    // Makes 100 different keys. The low part runs from 0x30 to 0x6F for k from 0 to 63, then
    // starts again with bit 11 added for k from 64 to 99. That bit is Alt, so k = 64 gives
    // Ctrl+Alt+Shift+0x30, looked up below.
    for (uint16_t k = 0; k < 100; ++k)
        ASSERT_EQ(shortcutAssignChecked(500, k, kCtrl | kShift | (0x30 + k % 64) | (k / 64) << 11),
                  0);
    EXPECT_EQ(headlessMessageBoxCount(), boxes);
    EXPECT_EQ(shortcutsFind(kCtrl | kShift | kAlt | 0x30)->value, 64);
}

TEST_F(Shortcuts, RunSetsTheStateUnlessTheCommandIsGreyed) {
    stateRegisterHandler(1, 1, recordCall);
    EXPECT_EQ(shortcutsRun(kCtrl | 'S'), 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].value, 1024);
    (void)svDisable(1, 1024);
    // A greyed command still returns 1, so the key counts as handled, but the handler is not
    // called a second time.
    EXPECT_EQ(shortcutsRun(kCtrl | 'S'), 1);
    EXPECT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(shortcutsRun('Y'), 0);
    // A reserved key gives 0, the same as a key with no entry.
    EXPECT_EQ(shortcutsRun(VK_ESCAPE), 0);
    // A toggle entry flips its bit in the state.
    ASSERT_EQ(shortcutAdd(600, 4, 'Y', kShortcutToggle), 0);
    // Bit 1 is set beforehand to show that toggling bit 4 leaves the others alone: 1 becomes 5,
    // then 1 again.
    svSet(600, 1);
    EXPECT_EQ(shortcutsRun('Y'), 1);
    EXPECT_EQ(svGet(600), 5);
    EXPECT_EQ(shortcutsRun('Y'), 1);
    EXPECT_EQ(svGet(600), 1);
}

TEST_F(Shortcuts, KeyNames) {
    const struct {
        uint16_t key;
        // The buffer size includes the closing zero. Size 7 cuts "Ctrl Insert" to the six
        // characters "Ctrl I", and size 1 leaves room for nothing.
        int32_t size;
        const char* name;
    } kCases[] = {
        {kCtrl | 'S', 64, "Ctrl S"}, {kCtrl | kAlt | kShift | VK_F1, 64, "Ctrl Alt Shift F1"},
        {VK_DELETE, 64, "Delete"},   {VK_UP, 64, "Up"},
        {VK_SPACE, 64, "Space"},     {kCtrl | VK_INSERT, 7, "Ctrl I"},
        {kCtrl | 'S', 1, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        char name[64];
        // The result is the length of the text as stored after cutting, not of the full name.
        EXPECT_EQ(shortcutKeyName(c.key, name, c.size), static_cast<int32_t>(strlen(c.name)));
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(Shortcuts, ShortcutFileChunk) {
    // What is written: the file header, one "KeyS" chunk of version 0.1
    // ending in {0, 0}, and END; reserved keys are never written.
    ASSERT_EQ(shortcutsWriteFile(), 0);
    std::ifstream in(keyFile_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_NE(bytes.find("KeyS"), std::string::npos);
    ChunkFile f;
    ASSERT_EQ(chunkOpenRead(&f, keyFile_.c_str()), 0);
    // Finding the chunk fills in the header fields checked below and leaves the stream at the
    // chunk's data.
    ASSERT_EQ(chunkFind(&f, chunkTag("KeyS")), 0);
    EXPECT_EQ(f.form, kChunkFormBinary);
    EXPECT_EQ(f.major, 0);
    EXPECT_EQ(f.minor, 1);
    // A pair is two 16-bit words, so a whole number of pairs is a multiple of four bytes.
    EXPECT_EQ(f.size % 4, 0);
    std::vector<uint16_t> pairs(static_cast<size_t>(f.size / 2));
    ASSERT_GE(strmRead16(f.stream, pairs.data(), static_cast<int32_t>(pairs.size())), 0);
    chunkClose(&f);
    ASSERT_GE(pairs.size(), 2u);
    EXPECT_EQ(pairs[pairs.size() - 2], 0);
    EXPECT_EQ(pairs.back(), 0);
    std::set<std::pair<uint16_t, uint16_t>> written;
    // Stops before the closing {0, 0}: with six words, i takes the values 0 and 2. Each pair is a
    // command id followed by its key.
    for (size_t i = 0; i + 2 < pairs.size(); i += 2) {
        const ShortcutEntry* e = shortcutsFind(pairs[i + 1]);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->flags & kShortcutFixed);
        written.insert({pairs[i], pairs[i + 1]});
    }
    // The default keys, each named by its control's command id.
    EXPECT_TRUE(written.count({1026, uint16_t(kCtrl | 'Z')}));  // Undo
    EXPECT_TRUE(written.count({1000, uint16_t(VK_SPACE)}));     // the object tool
    EXPECT_TRUE(written.count({1154, uint16_t('A')}));          // navigation along X
    // On-off controls give toggle keys.
    EXPECT_TRUE(shortcutsFind('A')->flags & kShortcutToggle);
    EXPECT_FALSE(shortcutsFind(kCtrl | 'Z')->flags & kShortcutToggle);
    EXPECT_EQ(shortcutsReadFile(), 0);

    // Damaged, foreign and text-form files are refused and leave the table.
    const struct {
        // Each file carries the same pairs, so only the form and version differ. Unknown ids are
        // no error: the file reads with 0 and its pairs have no effect.
        const char* what;
        uint16_t form;
        int16_t major, minor;
        int32_t rc;
    } kCases[] = {
        {"text form", kChunkFormText, 0, 1, -1},
        {"newer version", kChunkFormBinary, 0, 2, -13},
        {"other major", kChunkFormBinary, 1, 1, -13},
        {"unknown command ids", kChunkFormBinary, 0, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The pairs try to take over an ordinary key and a reserved one, so the checks below would
        // notice any pair that got through.
        writeKeyFile(c.form, c.major, c.minor, {0x1FFF, kCtrl | 'S', 0x1FFE, VK_ESCAPE, 0, 0});
        EXPECT_EQ(shortcutsReadFile(), c.rc);
        EXPECT_EQ(shortcutsFind(kCtrl | 'S')->value, 1024);
        EXPECT_EQ(shortcutsFind(VK_ESCAPE)->state, -1);
    }
    // A chunk cut short (no {0, 0}) ends at its size.
    writeKeyFile(kChunkFormBinary, 0, 1, {0x1FFF, kCtrl | 'S'});
    // The chunk is one pair, four bytes, so the reader has to stop at the chunk's size without an
    // end marker.
    EXPECT_EQ(shortcutsReadFile(), 0);
    unlink(keyFile_.c_str());
    EXPECT_LT(shortcutsReadFile(), 0);
    // A missing file is an error for shortcutsReadFile but not for shortcutsLoad, which falls back
    // to the defaults.
    ASSERT_EQ(shortcutsLoad(), 0);
    EXPECT_EQ(shortcutsFind(kCtrl | 'S')->value, 1024);
}

}  // namespace
