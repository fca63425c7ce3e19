// A tutorial played by the real modeler on an X display of its own: the
// tutorial, written here, makes a cube, saves the scene under a name it
// gives the save dialog and quits; the saved file must hold the cube.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/tutorial.h"
#include "tests/common/testtemp.h"

namespace {

// A tutorial file, event by event (little-endian words).
struct Tutorial {
    std::string b;
    Tutorial() { u32(kTutMagic).u32(3).u32(1280).u32(1024); }
    Tutorial& u16(uint16_t v) {
        b.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    Tutorial& u32(uint32_t v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Tutorial& state(uint16_t index, uint16_t value, uint32_t time) {
        return u32(kTutState).u32(time).u16(index).u16(value);
    }
    Tutorial& fileName(const std::string& name) {
        u32(kTutFileName).u32(0).u32(uint32_t(name.size()));
        b += name;
        return u16(0);
    }
};

bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(TutorialRun, TheRealProgramPlaysATutorialToTheEnd) {
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    char t[] = "/tmp/vlxtutXXXXXX";
    const std::string dir = testMkdtemp(t);
    ASSERT_EQ(mkdir((dir + "/home").c_str(), 0700), 0);
    const std::string scene = dir + "/made.scn", script = dir + "/cube.vxn";
    Tutorial tut;
    tut.state(102, 8, 100)  // the cube primitive
        .state(1, 32, 300)  // Save As, answered by the next event
        .fileName(scene)
        .state(1, 512, 500)  // Exit
        .u32(kTutEndOfEntry)
        .u32(0);
    std::ofstream(script, std::ios::binary) << tut.b;
    const std::string cmd = "HOME='" + dir + "/home' TMPDIR='" + dir +
                            "' timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                            VLX_MODELER + " '" + script + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << "the program quits when the tutorial says so";

    // What the tutorial saved: one polyhedron named "Cube", eight corners.
    ASSERT_EQ(atomTableInit(), 0);
    svResetAll();
    void* loaded = nullptr;
    ASSERT_GE(objfileLoadScene(scene.c_str(), &loaded, 0), 0);
    ASSERT_NE(loaded, nullptr);
    int32_t cubes = 0;
    for (void* n = nodeFirstSubobject(loaded); n; n = nodeNextSubobject(n)) {
        if (nodeGetClassId(n) != kClassPolyhedron) continue;
        char name[64] = "";
        (void)nodeGetName(n, name, sizeof name);
        EXPECT_STREQ(name, "Cube");
        EXPECT_EQ(static_cast<Polyhedron*>(n)->vertexCount, 8u);
        ++cubes;
    }
    EXPECT_EQ(cubes, 1);
    (void)nodeDeleteTree(loaded);
    atomTableFree();
    (void)std::system(("rm -rf '" + dir + "'").c_str());
}
