// The engine's result volumes against Blender's exact Boolean on the same
// operands: both operands of every case are written as OBJ files, one
// Blender run applies its Boolean modifier to each pair and prints the
// volumes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/spawn.h"
#include "tests/common/testtemp.h"
#include "tests/core/scene/boolean/boolfixture.h"

namespace {
constexpr char kBlender[] = "/usr/bin/blender";

struct Case {
    const char* name;
    // Factories rather than meshes, because boolEngineRun leaves its result in a, so each of the
    // three operations needs fresh operands.
    std::function<Polyhedron*()> a, b;
};

Polyhedron* sphere(float r, float x, float y, float z, int n = 24) {
    return boolOperand(primCreateSphere(n, n * 2 / 3, r), x, y, z);
}

// The boxes are given by two opposite corners. The offset cubes overlap in 1.3 * 1.55 * 1.7 =
// 3.4255, so their union should come to 16 - 3.4255 = 12.5745. In the last pair the operands share
// only part of the plane z = 2, which leaves nothing for the intersection.
const Case kCases[] = {
    {"offset cubes", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 0.3f, 2.7f, 2.45f, 2.3f); }},
    {"cube and sphere", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return sphere(1.1f, 1.83f, 1.71f, 1.62f); }},
    {"B inside A", [] { return boolBox(0, 0, 0, 4, 4, 4); },
     [] { return boolBox(1.1f, 1.2f, 1.3f, 2.1f, 2.2f, 2.3f); }},
    {"coplanar faces, agreeing normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 0, 2.7f, 2.45f, 2); }},
    {"coplanar bottoms, turned B", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolTurnedBox(1.1f, 1.2f, 0, 2.9f, 2.6f, 1.4f, 27, 2, 1.9f); }},
    {"coplanar faces, opposite normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 2, 2.7f, 2.45f, 3); }},
};

// The faces as OBJ polygons, counter-clockwise seen from outside (ours run
// clockwise); positions as exact as a float prints.
void writeObj(const Polyhedron* p, const std::string& path) {
    std::ofstream out(path);
    char line[128];
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        // Nine significant digits bring a float back exactly when it is read again.
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p->vertices[3 * v], p->vertices[3 * v + 1],
                      p->vertices[3 * v + 2]);
        out << line;
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        out << 'f';
        // OBJ numbers vertices from 1. The loop tests c before lowering it, so it runs from count
        // - 1 down to 0.
        for (int16_t c = f->count; c-- > 0;) out << ' ' << f->corners[c].vertex + 1;
        out << '\n';
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BoolEngineAgainstBlender, VolumesOfTheExactBoolean) {
    if (access(kBlender, X_OK) != 0) GTEST_SKIP() << "blender is not installed";
    char pattern[] = "/tmp/vlx-blender-XXXXXX";
    ASSERT_NE(testMkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(mkdir((dir + "/home").c_str(), 0700), 0);
    // Both lists are indexed by the op code passed to boolEngineRun, so their order has to match
    // its numbering.
    const char* blenderOp[3] = {"UNION", "INTERSECT", "DIFFERENCE"};
    const char* opName[3] = {"union", "intersection", "subtraction"};

    BoolPrecision = 0.0005f;
    std::vector<std::string> names;
    std::vector<double> ours;
    std::ofstream jobs(dir + "/jobs.txt");
    for (const Case& c : kCases) {
        for (int op = 0; op < 3; ++op) {
            const std::string name = std::string(c.name) + " " + opName[op];
            // The number of names so far is also the job's line in jobs.txt counted from 0, and
            // later the index at which both volumes are compared.
            const std::string stem = dir + "/" + std::to_string(names.size());
            Polyhedron* a = c.a();
            Polyhedron* b = c.b();
            ASSERT_TRUE(a && b) << name;
            // Both operands are written before the run, which replaces a by the result.
            writeObj(a, stem + "a.obj");
            writeObj(b, stem + "b.obj");
            jobs << stem << "a.obj " << stem << "b.obj " << blenderOp[op] << '\n';
            headlessClearMessageBoxes();
            int32_t rc = boolEngineRun(a, &b, op);
            // 1: nothing is left (solids that only touch).
            EXPECT_TRUE(rc == 0 || rc == 1) << name << ": " << rc;
            EXPECT_EQ(headlessMessageBoxAt(0), nullptr) << name;
            if (rc == 0) {
                EXPECT_EQ(boolResultFault(a, 1e-6f), "") << name;
            }
            names.push_back(name);
            // NAN stands for a failed run and makes the later comparison fail too, since it is
            // near no number.
            ours.push_back(rc == 0 ? boolMeshVolume(a) : rc == 1 ? 0.0 : NAN);
            // The run takes the address of b and may clear it, so b is freed only if still set.
            if (b) (void)nodeDeleteTree(b);
            (void)nodeDeleteTree(a);
        }
    }
    // Closing writes out what is still buffered before Blender reads the list.
    jobs.close();

    const std::string outPath = dir + "/out.txt";
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    pid_t pid = testSpawn({kBlender, "-b", "--factory-startup", "--python",
                           std::string(VLX_SOURCE_DIR) + "/tests/core/scene/boolean/boolblender.py", "--",
                           dir + "/jobs.txt"},
                          {"HOME=" + dir + "/home", "PATH=/usr/bin:/bin"}, out, out);
    // The parent has no further use for the descriptor; it reads the log through its path once the
    // child has ended.
    close(out);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string log = readAll(outPath);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    std::map<size_t, double> theirs;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        size_t job = 0;
        double v = 0;
        // Blender's other output fails this pattern and is passed over; a job missing from the log
        // shows in the count below.
        if (std::sscanf(line.c_str(), "VOLUME %zu %lf", &job, &v) == 2) theirs[job] = v;
    }
    ASSERT_EQ(theirs.size(), names.size()) << log;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        double want = theirs[i];
        // The absolute part serves the empty results, where a share of 0 would allow no deviation;
        // a volume of 8 allows about 8e-6.
        EXPECT_NEAR(ours[i], want, 1e-6 * std::fabs(want) + 1e-9);
    }
}
}  // namespace
