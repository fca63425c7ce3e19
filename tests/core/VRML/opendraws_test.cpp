// Opening a world or a scene in the running program draws it once, when the
// load is over: every view draws each polyhedron one time, whether the
// world comes through VRMLOpenURL (camera set-up, eye fit, lights) or the
// scene through the Load command and its file dialog.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scenelink.h"
#include "core/ui/filecmd.h"
#include "core/ui/stateset.h"
#include "core/view/redraw.h"
#include "core/view/view.h"
#include "tests/core/VRML/browsedrive.h"

namespace {

// Every polyhedron each view's driver draws.
struct Counted {
    // The driver's slots as they stood before counting: the counting functions draw through them,
    // and the destructor puts them back.
    DriverSlots original;
    int32_t polyhedra = 0;
};
// The slot functions receive no pointer of the test's own, so they reach the counts through this
// global. It is set while a Counting lives and null otherwise.
std::map<DriverInstance*, Counted>* gCounts = nullptr;

Counted& countsOf(DrawContext* ctx) {
    return (*gCounts)[ctx->driver];
}
// Counts the call and then lets the driver's own function draw, so the load runs as it would
// without the test.
int32_t countedPolyhedron(DrawContext* ctx, const int32_t* strips, void* p) {
    Counted& c = countsOf(ctx);
    ++c.polyhedra;
    return c.original.drawPolyhedron(ctx, strips, p);
}
int32_t countedPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* p) {
    Counted& c = countsOf(ctx);
    ++c.polyhedra;
    return c.original.drawPolyhedronUnclipped(ctx, strips, p);
}

// Swaps both polyhedron slots of the views' drivers for counting ones during its lifetime. One
// object at a time: the destructor clears the shared gCounts.
class Counting {
  public:
    Counting() {
        gCounts = &counts_;
        for (View* v = viewFirst(); v; v = v->next) {
            if (!v->driver) continue;
            // The slots must be saved before the two lines below replace them. This relies on
            // views not sharing a driver: a second pass would save the counting function as the
            // original, and it would call itself.
            counts_[v->driver].original = v->driver->slots;
            v->driver->slots.drawPolyhedron = countedPolyhedron;
            v->driver->slots.drawPolyhedronUnclipped = countedPolyhedronUnclipped;
        }
    }
    ~Counting() {
        for (auto& [d, c] : counts_) d->slots = c.original;
        gCounts = nullptr;
    }
    // Polyhedra drawn, view by view.
    std::vector<int32_t> drawn() const {
        // The order is that of the driver pointers in the map, not of the view list.
        std::vector<int32_t> n;
        for (const auto& [d, c] : counts_) n.push_back(c.polyhedra);
        return n;
    }

  private:
    std::map<DriverInstance*, Counted> counts_;
};

TEST(OpenDraws, AWorldOrASceneIsDrawnOnceAfterItsLoad) {
    std::string dir = browse::tempRoot() + "/opendraws";
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    std::string run = browse::tempRoot() + "/run";
    std::filesystem::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const std::string world = dir + "/three.wrl", scene = dir + "/three.scn";
    browse::writeFile(world,
                      "#VRML V1.0 ascii\n"
                      "Separator { Cube { } }\n"
                      "Separator { Translation { translation 3 0 0 } Cube { } }\n"
                      "Separator { Translation { translation 6 0 0 } Cube { } }\n");
    std::vector<int32_t> byUrl, byLoad;
    size_t views = 0;
    std::vector<browse::Step> steps = {
        [&] {
            (void)svSet(kStateVRMLLoadInlines, 1);
            for (View* v = viewFirst(); v; v = v->next) views += v->driver != nullptr;
            Counting c;
            EXPECT_EQ(VRMLOpenURL(world.c_str()), 1);
            byUrl = c.drawn();
            return true;
        },
        [&] {
            // Saved before the counter exists, so drawing caused by the save would not be counted.
            EXPECT_EQ(fileSaveSceneTo(scene.c_str()), 0);
            Counting c;
            // The answer has to be waiting before the command below opens the file dialog.
            headlessQueueFileDialogAnswer(scene.c_str(), 1);
            stateSet(1, 16);
            byLoad = c.drawn();
            return true;
        },
    };
    browse::Run program(steps, 60);
    EXPECT_EQ(program.run(), 0);
    EXPECT_FALSE(program.timedOut());
    ASSERT_GT(views, 0u);
    // Three cubes make three polyhedra in a view for one drawing; a second full redraw would give
    // 6, a missed one 0.
    EXPECT_EQ(byUrl, std::vector<int32_t>(views, 3));
    EXPECT_EQ(byLoad, std::vector<int32_t>(views, 3));
    std::filesystem::remove_all(dir);
}

}  // namespace
