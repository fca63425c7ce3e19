// Shared helpers of the scene tests: a fresh state store and atom table per
// test, temporary files, and the message boxes the headless layer showed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/base/io/iotest.h"
#include "tests/common/testtemp.h"

inline std::string sceneTempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlxsceneXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir;
}
inline std::string sceneTempPath(const std::string& name) {
    return sceneTempDir() + "/" + name;
}

inline void sceneWriteFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(ioWriteFile(path, bytes)) << path;
}

inline std::string sceneReadFile(const std::string& path) {
    return ioReadFile(path);
}

inline int32_t boxesShown() {
    return static_cast<int32_t>(headlessMessageBoxCount());
}
inline const HeadlessMessageBox* lastBox() {
    size_t n = headlessMessageBoxCount();
    return n ? headlessMessageBoxAt(n - 1) : nullptr;
}

// Every test starts with empty state variables and a fresh atom table.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(28, atomIntern(sceneTempDir().c_str()));
    }
};
