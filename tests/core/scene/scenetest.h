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

// Builds a text chunk file from chunk texts made with chunk().
inline std::string chunk(const char* tag, const char* version, int id, int parent,
                         const std::string& body) {
    char head[80];
    std::snprintf(head, sizeof head, "%s V%s Id %d Parent %d Size %8.8d", tag, version, id, parent,
                  static_cast<int>(body.size() + 1));
    return head + body + "\n";
}
inline std::string textFile(const std::string& chunks) {
    return "Brenmoor V00.01ALH             \n" + chunks + "END  V1.00 Id 0 Parent 0 Size        0";
}
// The body of a group chunk at the origin with default axes.
inline std::string sceneGroupBody(const std::string& name) {
    return "\nName " + name +
           "\ncenter 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz axis 0 0 1\nTransform\n1 0 0 0\n0 1 0 "
           "0\n0 0 1 0\n0 0 0 1";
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
