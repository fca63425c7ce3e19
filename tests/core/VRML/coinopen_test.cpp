// Worlds opened the way a user opens them (VRMLOpenURL, as the URL field
// and the file commands call it, then the scene install) in the running
// program, against Coin3D reading the same file: the installed scene's
// shapes come to Coin's triangles, points and box. A world with an inline
// is compared with Coin reading it with the inline's text in its place, so
// that faults of the install and of the inlines show here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/VRML/NETHTTP.h"
#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "tests/core/VRML/browsedrive.h"
#include "tests/core/VRML/coinref.h"

// Coin3D keeps its type system until exit; it is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libCoin\nleak:userInit\nleak:libfontconfig\n";
}

namespace {

using coinref::Geometry;

struct Case {
    std::string world;  // what the program opens
    std::string coin;   // what Coin reads: the same world, inlines in place
    bool exact;         // the tessellation is the file's (no round shapes)
    Geometry ours;
    bool opened = false;
};

std::string body(const std::string& world) {
    return world.substr(world.find('\n') + 1);
}

TEST(CoinOpen, WorldsOpenedByTheProgramAgreeWithCoin) {
    SoDB::init();
    std::string dir = browse::tempRoot() + "/coinopen";
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    std::string run = browse::tempRoot() + "/run";
    std::filesystem::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::vector<Case> cases;
    // Debian's Inventor models, converted by our iv2vrml tool on Coin.
    int n = 0;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator("/usr/share/inventor/data/models")) {
        if (e.path().extension() != ".iv") continue;
        std::string out = dir + "/m" + std::to_string(n++) + ".wrl";
        std::string cmd =
            std::string(IV2VRML_PATH) + " -r 1 " + out + " " + e.path().string() + " 2>/dev/null";
        if (system(cmd.c_str()) != 0) continue;  // a model Coin itself cannot read
        cases.push_back({out, out, true, {}});
    }
    EXPECT_GE(cases.size(), 40u);
    // Worlds of our own: an inline moved by its group, a failing inline, a
    // Switch, a face set without its closing -1, and lights.
    const std::string kHeader = "#VRML V1.0 ascii\n";
    const std::string part = kHeader +
                             "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 1 ] }\n"
                             " IndexedFaceSet { coordIndex [ 0, 1, 2, 3 ] }\n"
                             " Translation { translation 0 3 0 } Cube { depth 4 } }\n";
    browse::writeFile(dir + "/part.wrl", part);
    const struct {
        const char* name;
        std::string world, coin;
    } kOwn[] = {
        {"inline",
         "Separator { Transform { translation 5 0 0 rotation 0 1 0 0.7 }\n"
         " WWWInline { name \"part.wrl\" } Cube { width 2 } }\n",
         "Separator { Transform { translation 5 0 0 rotation 0 1 0 0.7 }\n Separator { " +
             body(part) + " } Cube { width 2 } }\n"},
        {"failing inline", "Separator { WWWInline { name \"missing.wrl\" } Cube { height 3 } }\n",
         "Separator { Cube { height 3 } }\n"},
        {"switch",
         "Switch { whichChild 1 DEF A Cube { } DEF B Separator { Translation { translation 0 0 "
         "9 } Cube { width 5 } } }\nTranslation { translation 2 0 0 } USE A\n",
         ""},
        {"open face set",
         "Coordinate3 { point [ 0 0 0, 2 0 0, 2 2 0, 0 2 0 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3 ] }\n",
         ""},
        {"lights", "PointLight { location 1 2 3 } SpotLight { } Cube { width 3 }\n", ""},
    };
    for (const auto& w : kOwn) {
        std::string index = std::to_string(&w - kOwn);
        std::string path = dir + "/own" + index + ".wrl";
        std::string coinPath = dir + "/coin" + index + ".wrl";
        browse::writeFile(path, kHeader + w.world);
        browse::writeFile(coinPath, kHeader + (w.coin.empty() ? w.world : w.coin));
        cases.push_back({path, coinPath, true, {}});
    }
    Mx34 back;
    (void)mxInvertMx3f(VRMLAxisConversion(), &back);
    std::vector<browse::Step> steps;
    for (Case& c : cases) {
        steps.push_back([&c] {
            (void)svSet(502, 1);
            c.opened = VRMLOpenURL(c.world.c_str()) == 1;
            return true;
        });
        steps.push_back([&c, &back] {
            if (gVRMLReaderStack.top >= 0 || netDownloadCount() > 0 || VRMLBrowse()->loading)
                return false;
            coinref::ourGeometry(sceneGetCurrent(), &back, &c.ours);
            return true;
        });
    }
    browse::Run program(steps, 120);
    EXPECT_EQ(program.run(), 0);
    EXPECT_FALSE(program.timedOut());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        EXPECT_TRUE(c.opened);
        Geometry coin;
        ASSERT_TRUE(coinref::coinGeometry(c.coin, &coin));
        if (c.exact) {
            EXPECT_EQ(c.ours.triangles, coin.triangles);
            EXPECT_EQ(c.ours.vertices, coin.vertices);
        }
        EXPECT_GT(c.ours.triangles, 0);
        for (int k = 0; k < 3; ++k) {
            float size = std::max(1.0f, coin.max[k] - coin.min[k]);
            EXPECT_NEAR(c.ours.min[k], coin.min[k], 1e-4 * size) << k;
            EXPECT_NEAR(c.ours.max[k], coin.max[k], 1e-4 * size) << k;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
