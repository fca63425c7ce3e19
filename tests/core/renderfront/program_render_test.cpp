// What the program itself renders, checked against POV-Ray: the whole
// program runs in the test process, headless; scenes are made as a user
// makes them (a new scene with its default lights and the strip's
// primitives, a scene file, a VRML world, an imported object), rendered by
// the render command into the main view's memory surface, and written out
// with their own lights, materials, camera and objects as POV-Ray input
// (povwrite.h). The two pictures agree to a PSNR of at least 30 dB over
// the objects, and their silhouettes agree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/app/appmain.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/appglobals.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/stateset.h"
#include "core/view/drivers/wire/surface.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/scene/nodes/camera.h"
#include <cstring>
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/core/renderfront/povwrite.h"

namespace {

constexpr uint16_t kStateRenderCommand = 437, kRenderCurrentInView1 = 0x1,
                   kRenderSceneInView1 = 0x2;
constexpr uint16_t kStatePrimitive = 102;
constexpr uint16_t kSphere = 1, kCone = 4, kCube = 8;

struct Picture {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    const uint8_t* at(int32_t x, int32_t y) const { return &rgb[3 * (size_t(y) * w + x)]; }
};

std::string workDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlx_povpeer_XXXXXX";
        return std::string(mkdtemp(t));
    }();
    return dir;
}

std::string artifacts() {
    const std::string d = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(d.c_str(), 0755);
    return d;
}

void writePpm(const std::string& path, const Picture& p) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", p.w, p.h);
        std::fwrite(p.rgb.data(), 1, p.rgb.size(), f);
        std::fclose(f);
    }
}

// Uncompressed or run-length true-colour Targa, as POV-Ray writes it.
bool readTarga(const std::string& path, Picture* p) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    for (int c; (c = std::fgetc(f)) != EOF;) d.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    if (d.size() < 18) return false;
    const int type = d[2], bytes = d[16] / 8;
    p->w = d[12] | d[13] << 8;
    p->h = d[14] | d[15] << 8;
    const bool top = d[17] & 0x20;
    if ((type != 2 && type != 10) || (bytes != 3 && bytes != 4)) return false;
    std::vector<uint8_t> px;
    size_t at = 18 + d[0];
    const size_t n = size_t(p->w) * p->h;
    auto take = [&](size_t i) {
        px.push_back(d[i + 2]);
        px.push_back(d[i + 1]);
        px.push_back(d[i]);
    };
    while (px.size() < 3 * n) {
        if (type == 2) {
            if (at + bytes > d.size()) return false;
            take(at);
            at += bytes;
            continue;
        }
        if (at >= d.size()) return false;
        const int head = d[at++], count = (head & 0x7F) + 1;
        if (head & 0x80) {
            if (at + bytes > d.size()) return false;
            for (int i = 0; i < count; ++i) take(at);
            at += bytes;
        } else {
            for (int i = 0; i < count; ++i, at += bytes) {
                if (at + bytes > d.size()) return false;
                take(at);
            }
        }
    }
    p->rgb.assign(3 * n, 0);
    for (int32_t y = 0; y < p->h; ++y) {
        const int32_t from = top ? y : p->h - 1 - y;
        std::copy_n(&px[3 * size_t(from) * p->w], 3 * size_t(p->w), &p->rgb[3 * size_t(y) * p->w]);
    }
    return true;
}

// The main view's pixels as the render left them.
Picture mainViewPixels() {
    Picture p;
    View* v = viewFindById(1);
    if (!v || !v->driver) return p;
    auto* wire = reinterpret_cast<WireDriver*>(v->driver);
    p.w = v->driver->width, p.h = v->driver->height;
    PixelSurface* out = dibCreate24(int16_t(p.w), int16_t(p.h));
    dibBlit(out, 0, 0, int16_t(p.w), int16_t(p.h), wire->backBuffer, 0, 0, 0xCC0020);
    p.rgb.resize(3 * size_t(p.w) * p.h);
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x) {
            const uint8_t* s = dibGetBits(out) + (p.h - 1 - y) * out->stride + 3 * x;
            uint8_t* d = &p.rgb[3 * (size_t(y) * p.w + x)];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    dibDestroy(out);
    return p;
}

// The live scene rendered by POV-Ray with the main view's camera and size.
bool renderPeer(const std::string& name, int32_t w, int32_t h, Picture* out) {
    const std::string dir = workDir();
    View* v = viewFindById(1);
    if (!v || !povwrite::writeScene(dir + "/" + name + ".pov",
                                    static_cast<SceneNode*>(*sceneLiveHolder()), v->eye, w, h))
        return false;
    const std::string cmd = "cd '" + dir + "' && povray -D -A +FT +W" + std::to_string(w) + " +H" +
                            std::to_string(h) + " File_Gamma=1.0 +I" + name + ".pov +O" + name +
                            ".tga > " + name + ".log 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    return readTarga(dir + "/" + name + ".tga", out);
}

struct Comparison {
    double psnr = 0;
    int32_t both = 0, onlyOne = 0;
};

bool isBackground(const uint8_t* p, const uint8_t* bg) {
    return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) <= 3;
}

// PSNR over the pixels both pictures cover with an object; the pixels only
// one of them covers are counted apart (the silhouettes' agreement).
Comparison compare(const Picture& a, const Picture& b, const uint8_t* bg) {
    Comparison c;
    double se = 0;
    for (int32_t y = 0; y < a.h; ++y)
        for (int32_t x = 0; x < a.w; ++x) {
            const bool inA = !isBackground(a.at(x, y), bg), inB = !isBackground(b.at(x, y), bg);
            if (inA != inB) ++c.onlyOne;
            if (!(inA && inB)) continue;
            ++c.both;
            for (int k = 0; k < 3; ++k) {
                const double d = double(a.at(x, y)[k]) - b.at(x, y)[k];
                se += d * d;
            }
        }
    const double mse = c.both ? se / (3.0 * c.both) : 0;
    c.psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    return c;
}

// Renders the live scene with the render command and with POV-Ray, keeps
// both pictures beside the test logs, and compares them.
Comparison renderBoth(const std::string& name) {
    stateSet(kStateRenderCommand, kRenderSceneInView1);
    const Picture ours = mainViewPixels();
    Picture peer;
    EXPECT_GT(ours.w, 0);
    EXPECT_TRUE(renderPeer(name, ours.w, ours.h, &peer)) << "see " << workDir() << "/" << name
                                                         << ".log";
    writePpm(artifacts() + "/peer_" + name + "_ours.ppm", ours);
    writePpm(artifacts() + "/peer_" + name + "_povray.ppm", peer);
    if (peer.w != ours.w || peer.h != ours.h) return {};
    const uint8_t* bg = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
    const Comparison c = compare(ours, peer, bg);
    std::printf("%s: PSNR %.2f dB over %d pixels, %d covered by one only\n", name.c_str(), c.psnr,
                c.both, c.onlyOne);
    return c;
}

// The strip gives a new primitive the material editor's material: grey
// phong at start-up, not the black flat one that rendered as a silhouette.
void expectLitMaterial() {
    auto* p = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->materials.count, 1);
    auto* m = static_cast<MaterialNode*>(p->materials.entries[0].material);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, kShaderPhong);
    EXPECT_EQ(m->red, 210);
}

// Luminance quantiles over the pixels of a picture that are not background.
std::vector<int32_t> quantiles(const Picture& p, const uint8_t* bg) {
    std::vector<int32_t> lum;
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x) {
            const uint8_t* c = p.at(x, y);
            if (!isBackground(c, bg)) lum.push_back((299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000);
        }
    std::sort(lum.begin(), lum.end());
    std::vector<int32_t> q;
    for (int32_t k : {10, 50, 90}) q.push_back(lum.empty() ? 0 : lum[lum.size() * k / 100]);
    return q;
}

void writeText(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// A torus of 48 x 24 quads as a Wavefront file, without normals.
std::string torusObj() {
    std::string t = "# torus\n";
    char line[96];
    const int32_t n = 48, m = 24;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < m; ++j) {
            const double u = 2 * M_PI * i / n, v = 2 * M_PI * j / m;
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", (1.5 + 0.5 * std::cos(v)) * std::cos(u),
                          (1.5 + 0.5 * std::cos(v)) * std::sin(u), 0.5 * std::sin(v));
            t += line;
        }
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < m; ++j) {
            auto at = [&](int32_t a, int32_t b) { return (a % n) * m + (b % m) + 1; };
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", at(i, j), at(i + 1, j), at(i + 1, j + 1),
                          at(i, j + 1));
            t += line;
        }
    return t;
}

void moveCurrent(float x, float y, float z) {
    void* obj = selGetCurrobj();
    ASSERT_NE(obj, nullptr);
    TransformRecord r;
    xformInit(&r);
    const float v[3] = {x, y, z};
    xformTranslate(&r, v, nullptr);
    ASSERT_GE(nodeApplyXformTree(obj, &r, 3), 0);
}

// One run of the program with steps taken when its loop is idle; the frame
// is closed after the last.
class ProgramRun {
  public:
    explicit ProgramRun(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    int32_t run() {
        headlessSetIdleHook(&ProgramRun::idle, this);
        std::string line;
        HINSTANCE self = GetModuleHandle(nullptr);
        static bool first = true;
        const int32_t code = appMain(self, first ? nullptr : self, line.data(), SW_SHOW);
        first = false;
        headlessSetIdleHook(nullptr, nullptr);
        return code;
    }

  private:
    static void idle(void* context) {
        auto* r = static_cast<ProgramRun*>(context);
        // A step's own modal loops wait here too: the next step waits for
        // this one, and a dialog the step opened (an import's options) is
        // confirmed as a user would, with its OK button.
        if (r->inStep_) {
            const std::vector<HWND> shown = headlessDisplayStack();
            if (!shown.empty() && shown[0] != appGetTopWindow())
                PostMessage(shown[0], WM_COMMAND, IDOK, 0);
            return;
        }
        ++r->turns_;
        if (r->next_ < r->steps_.size()) {
            r->inStep_ = true;
            r->steps_[r->next_++]();
            r->inStep_ = false;
            // Nothing to save: closing asks no question. Nothing current:
            // a current object outlives the run in the marker code and
            // the next run in this process would meet it freed.
            if (r->next_ == r->steps_.size()) {
                fileMarkSceneChanged(0);
                (void)selSetCurrobj(nullptr, 3, 0);
            }
        } else if (r->turns_ < 400) {
            if (HWND top = appGetTopWindow()) PostMessage(top, WM_CLOSE, 0, 0);
        } else {
            PostQuitMessage(99);
        }
    }
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    int32_t turns_ = 0;
    bool inStep_ = false;
};

class ProgramSession : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessClearMessageBoxes();
        config_ = workDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(config_.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (!std::getenv("VLX_KEEP_PEER")) (void)std::system(("rm -rf '" + workDir() + "'").c_str());
    }
    std::string config_;
};

class ProgramRender : public ProgramSession {
  protected:
    void SetUp() override {
        if (std::system("command -v povray > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "povray is not installed";
        ProgramSession::SetUp();
    }
};

// A scene file without lights opens with the white light set. After a
// scene with a blue background a new scene's render settings are
// its own: the states the render panel shows hold the new background, and
// the render command paints that background; a colour set on the panel is
// the one the next render paints.
TEST_F(ProgramSession, ANewScenesRenderSettingsReachThePanelsStates) {
    uint16_t loaded[3] = {}, fresh[3] = {}, scene[3] = {};
    uint8_t painted[3] = {}, edited[3] = {};
    uint16_t world[3] = {}, worldState[3] = {};
    int32_t loadedLights = 0;
    ProgramRun run({[&] {
        ASSERT_EQ(fileLoadSceneFile(VLX_SOURCE_DIR "/tests/launcher/fixtures/cube.scn"), 1);
        for (int k = 0; k < 3; ++k) loaded[k] = svGet(static_cast<int16_t>(408 + k));
        // Read without lights, it has the white set.
        for (LightNode* l = static_cast<SceneNode*>(*sceneLiveHolder())->lightChain; l;
             l = l->next)
            loadedLights += l->kind == kLightInfinite ? 1 : 100;
        // Its default lights are no change to save: New asks nothing.
        ASSERT_EQ(fileNewScene(), 0);
        for (int k = 0; k < 3; ++k) fresh[k] = svGet(static_cast<int16_t>(408 + k));
        const uint8_t* bg = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
        for (int k = 0; k < 3; ++k) scene[k] = bg[k];
        stateSet(kStateRenderCommand, kRenderSceneInView1);
        const Picture p = mainViewPixels();
        ASSERT_GT(p.w, 0);
        for (int k = 0; k < 3; ++k) painted[k] = p.at(1, 1)[k];
        stateSet(408, 250);
        stateSet(410, 10);
        stateSet(kStateRenderCommand, kRenderSceneInView1);
        const Picture q = mainViewPixels();
        for (int k = 0; k < 3; ++k) edited[k] = q.at(1, 1)[k];
        // A world read after the blue scene shows its own settings too.
        ASSERT_EQ(fileLoadSceneFile(VLX_SOURCE_DIR "/tests/launcher/fixtures/cube.scn"), 1);
        writeText(workDir() + "/plain.wrl", "#VRML V1.0 ascii\nSeparator { Sphere { } }\n");
        ASSERT_EQ(fileLoadSceneFile((workDir() + "/plain.wrl").c_str()), 1);
        const uint8_t* w = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
        for (int k = 0; k < 3; ++k) {
            world[k] = w[k];
            worldState[k] = svGet(static_cast<int16_t>(408 + k));
        }
        fileMarkSceneChanged(0);
    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(loadedLights, 4);
    EXPECT_EQ(loaded[0], 20);
    EXPECT_EQ(loaded[2], 160);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fresh[k], scene[k]) << "channel " << k;
        EXPECT_EQ(painted[k], scene[k]) << "channel " << k;
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(worldState[k], world[k]) << "world, channel " << k;
    EXPECT_EQ(edited[0], 250);
    EXPECT_EQ(edited[1], scene[1]);
    EXPECT_EQ(edited[2], 10);
}

// Files whose polyhedra carry no material chunk (the faces name slot 0 of
// an empty table), opened as a user opens them: each polyhedron has a
// material once it is loaded, and the render command draws the objects,
// with no box, instead of failing on the missing surface list. The
// every-kind scene's three lights stand at its cube's centre, inside it:
// the cube is drawn, but dark.
TEST_F(ProgramSession, FilesWithoutMaterialsRender) {
    const std::string corpus = VLX_SOURCE_DIR "/tests/fuzz/chunkfile/corpus/";
    auto importInto = [](const std::string& path) {
        ASSERT_EQ(fileNewScene(), 0);
        headlessQueueFileDialogAnswer(path.c_str(), 0);
        ASSERT_EQ(fileLoadObject(1), 1);
    };
    auto openScene = [](const std::string& path) {
        ASSERT_EQ(fileLoadSceneFile(path.c_str()), 1);
    };
    const struct {
        const char* name;
        std::function<void()> open;
        int32_t spread;  // least luminance spread over the objects
    } kCases[] = {
        {"torus_text.qob", [&] { importInto(corpus + "torus_text.qob"); }, 40},
        {"lattice_binary.qob", [&] { importInto(corpus + "lattice_binary.qob"); }, 40},
        {"scene_every_kind_text.scn", [&] { openScene(corpus + "scene_every_kind_text.scn"); }, 0},
        {"scene_every_kind_binary.scn", [&] { openScene(corpus + "scene_every_kind_binary.scn"); },
         0},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        int32_t bare = -1, covered = 0;
        std::string boxes;
        std::vector<int32_t> lum;
        ProgramRun run({k.open, [&] {
                            bare = 0;
                            std::function<void(void*)> count = [&](void* n) {
                                if (nodeGetClassId(n) == kClassPolyhedron) {
                                    const auto* p = static_cast<Polyhedron*>(n);
                                    if (p->materials.count < 1 || !p->materials.entries[0].material)
                                        ++bare;
                                }
                                for (void* s = nodeFirstSubobject(n); s; s = nodeNextSubobject(s))
                                    count(s);
                            };
                            count(*sceneLiveHolder());
                            headlessClearMessageBoxes();
                            stateSet(kStateRenderCommand, kRenderSceneInView1);
                            for (size_t i = 0; i < headlessMessageBoxCount(); ++i)
                                if (const HeadlessMessageBox* b = headlessMessageBoxAt(i))
                                    boxes += b->caption + ": " + b->text + "\n";
                            const Picture shown = mainViewPixels();
                            writePpm(artifacts() + "/bare_" + std::string(k.name) + ".ppm", shown);
                            const uint8_t* bg = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
                            for (int32_t y = 0; y < shown.h; ++y)
                                for (int32_t x = 0; x < shown.w; ++x)
                                    covered += !isBackground(shown.at(x, y), bg);
                            lum = quantiles(shown, bg);
                        }});
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(bare, 0) << "polyhedra without a material";
        EXPECT_EQ(boxes, "");
        EXPECT_GT(covered, 2000) << "the objects are drawn";
        ASSERT_EQ(lum.size(), 3u);
        EXPECT_GE(lum[2] - lum[0], k.spread) << "the objects are shaded";
    }
}

// A camera flying a path with the main view looking through it: at frame
// 0 and at frame 100 the render shows the cube where the view's own
// projection of the camera's eye at that frame puts its centre, and the
// cube has moved across the picture between them.
TEST_F(ProgramSession, ARenderThroughACameraFlyingAPathFollowsThePath) {
    struct Frame {
        double centroid[2] = {0, 0};
        int32_t projected[2] = {0, 0};
        int32_t covered = 0;
        float eye[3] = {0, 0, 0}, camera[3] = {0, 0, 0};
    } frames[2];
    ProgramRun run({[&] {
        ASSERT_EQ(fileNewScene(), 0);
        stateSet(237, 0);
        stateSet(kStatePrimitive, kCube);
        auto* cube = static_cast<Polyhedron*>(selGetCurrobj());
        ASSERT_NE(cube, nullptr);
        // The cube's middle and size in the world.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (uint32_t i = 0; i < cube->vertexCount; ++i) {
            float w[3];
            mxTransformPoint3f(cube->vertices + 3 * size_t{i}, w, &cube->head.xform);
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], w[k]), hi[k] = std::max(hi[k], w[k]);
        }
        float mid[3], size = 0;
        for (int k = 0; k < 3; ++k) mid[k] = 0.5f * (lo[k] + hi[k]), size = std::max(size, hi[k] - lo[k]);
        ASSERT_GT(size, 0);
        View* v = viewFindById(1);
        ASSERT_NE(v, nullptr);
        // The camera in front of the cube, looking at it, framed as the
        // view frames it.
        void* cam = nullptr;
        ASSERT_EQ(cameraCreate(&cam), 0);
        ASSERT_EQ(nodeAttachChild(*sceneLiveHolder(), cam), 0);
        const float from[3] = {mid[0] - 1.5f * size, mid[1] - 8 * size, mid[2] + 2 * size};
        eyeInit(v->eye, from, mid, 2.0f);
        std::memcpy(nodeGetAspect(cam, kAspectAxes), v->eye->head.axes, 12 * sizeof(float));
        ASSERT_GE(animCreateScript(cam), 0);
        AnimTrack* move = nullptr;
        ASSERT_GE(animAddTrack(cam, kFtMove, &move), 0);
        ASSERT_GE(animTrackSetKey(move, cam, 0), 0);
        TransformRecord r;
        xformInit(&r);
        const float along[3] = {3 * size, 0, 0};
        xformTranslate(&r, along, nullptr);
        ASSERT_GE(nodeApplyXformTree(cam, &r, 3), 0);
        ASSERT_GE(animTrackSetKey(move, cam, 100), 0);
        ASSERT_EQ(eyeLinkAttach(v, cam), 0);
        (void)selSetCurrobj(cam, 3, 0);  // the frame is set for the current object
        for (int32_t i = 0; i < 2; ++i) {
            Frame& f = frames[i];
            stateSet(kStateCurrentFrame, static_cast<uint16_t>(100 * i));
            std::memcpy(f.eye, v->eye->head.axes, sizeof f.eye);
            std::memcpy(f.camera, nodeGetAspect(cam, kAspectAxes), sizeof f.camera);
            stateSet(kStateRenderCommand, kRenderSceneInView1);
            const Picture shown = mainViewPixels();
            writePpm(artifacts() + "/flying_camera_" + std::to_string(100 * i) + ".ppm", shown);
            const uint8_t* bg = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
            for (int32_t y = 0; y < shown.h; ++y)
                for (int32_t x = 0; x < shown.w; ++x)
                    if (!isBackground(shown.at(x, y), bg)) {
                        ++f.covered;
                        f.centroid[0] += x;
                        f.centroid[1] += y;
                    }
            if (f.covered)
                for (double& c : f.centroid) c /= f.covered;
            LineContext lc = {};
            viewSelectLineRoutines(&lc, v->driver, v->eye);
            Mx34 m;
            viewEyeMatrix(v, &kMxIdentity, &m);
            viewProjectPoints(&lc, &m, f.projected, mid, 1);
        }
    }});
    EXPECT_EQ(run.run(), 0);
    for (const Frame& f : frames) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.eye[k], f.camera[k], 1e-3f) << "the eye rides the camera";
        EXPECT_GT(f.covered, 500);
        EXPECT_NEAR(f.centroid[0], f.projected[0], 4);
        EXPECT_NEAR(f.centroid[1], f.projected[1], 4);
    }
    EXPECT_GT(frames[1].camera[0] - frames[0].camera[0], 0);
    EXPECT_LT(frames[1].centroid[0], frames[0].centroid[0] - 20) << "the camera moved right";
}

// A new scene, its default lights and the strip's sphere, cube and cone
// in the material editor's grey (its highlight off, which POV-Ray's and
// our highlight models would tell apart). The objects stand low, where
// every light is more than 1000 units away: nearer, the falloff stops at
// full strength, which POV-Ray's fading cannot follow.
TEST_F(ProgramRender, TheStripsPrimitivesUnderTheNewScenesLightsMatchPovRay) {
    Comparison c;
    uint16_t lights = 0;
    std::vector<int32_t> current;
    ProgramRun run({[&] {
                        ASSERT_EQ(fileNewScene(), 0);
                        for (LightNode* l = static_cast<SceneNode*>(*sceneLiveHolder())->lightChain;
                             l; l = l->next)
                            ++lights;
                        stateSet(237, 0);
                        stateSet(kStatePrimitive, kSphere);
                        expectLitMaterial();
                        // Render Current Object shades the sphere, not a disc:
                        // the middle of the view, where it stands.
                        stateSet(kStateRenderCommand, kRenderCurrentInView1);
                        const Picture all = mainViewPixels();
                        Picture middle;
                        middle.w = middle.h = 60;
                        for (int32_t y = 0; y < 60; ++y)
                            for (int32_t x = 0; x < 60; ++x) {
                                const uint8_t* px = all.at(all.w / 2 - 30 + x, all.h / 2 - 50 + y);
                                middle.rgb.insert(middle.rgb.end(), px, px + 3);
                            }
                        current = quantiles(
                            middle, static_cast<SceneNode*>(*sceneLiveHolder())->bgColor);
                        moveCurrent(-2.2f, 0.5f, -3);
                        stateSet(kStatePrimitive, kCube);
                        expectLitMaterial();
                        moveCurrent(0.2f, 0, -3);
                        stateSet(kStatePrimitive, kCone);
                        moveCurrent(2.2f, 0.8f, -3);
                    },
                    [&] { c = renderBoth("primitives"); }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(lights, 3u) << "the coloured light set";
    ASSERT_EQ(current.size(), 3u);
    EXPECT_GT(current[2] - current[0], 40) << "the current sphere is shaded";
    EXPECT_GT(c.both, 2000);
    EXPECT_GE(c.psnr, 30.0);
    EXPECT_LT(c.onlyOne, c.both / 20);
}

// A cube under one point light, the light made with the light command
// after the default lights were deleted: its faces are lit differently, as
// POV-Ray lights them, not one flat colour.
TEST_F(ProgramRender, ACubeUnderOnePointLightHasFacesAsPovRaysDiffer) {
    Comparison c;
    std::vector<int32_t> ours, peer;
    ProgramRun run({[&] {
                        ASSERT_EQ(fileNewScene(), 0);
                        auto* scene = static_cast<SceneNode*>(*sceneLiveHolder());
                        while (scene->lightChain) (void)nodeDeleteTree(scene->lightChain);
                        ASSERT_EQ(static_cast<SceneNode*>(*sceneLiveHolder())->lightChain, nullptr);
                        ASSERT_GE(lightCreateInScene(kLightLocal), 0);
                        moveCurrent(-3, -5, 4);
                        stateSet(237, 0);
                        stateSet(kStatePrimitive, kCube);
                        expectLitMaterial();
                    },
                    [&] {
                        c = renderBoth("cube_point_light");
                        const uint8_t* bg = static_cast<SceneNode*>(*sceneLiveHolder())->bgColor;
                        ours = quantiles(mainViewPixels(), bg);
                        Picture pov;
                        if (readTarga(workDir() + "/cube_point_light.tga", &pov))
                            peer = quantiles(pov, bg);
                    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_GE(c.psnr, 30.0);
    EXPECT_GT(c.both, 2000);
    EXPECT_LT(c.onlyOne, c.both / 20);
    ASSERT_EQ(ours.size(), 3u);
    ASSERT_EQ(peer.size(), 3u);
    EXPECT_GT(ours[2] - ours[0], 40) << "the faces differ";
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], peer[k], 6) << "quantile " << k;
}

// A scene file, a VRML world with its own point light and an imported
// object, each as the program's open commands leave it.
TEST_F(ProgramRender, FilesTheProgramOpensMatchPovRay) {
    const std::string dir = workDir();
    writeText(dir + "/lit.wrl",
              "#VRML V1.0 ascii\n"
              "Separator {\n"
              "  PointLight { location 3 5 4 intensity 1 color 1 1 1 }\n"
              "  Material { diffuseColor 0.9 0.5 0.2 ambientColor 0.2 0.2 0.2 }\n"
              "  Translation { translation -1.4 0 0 }\n"
              "  Sphere { radius 1 }\n"
              "  Translation { translation 2.8 0 0 }\n"
              "  Material { diffuseColor 0.3 0.6 0.9 ambientColor 0.2 0.2 0.2 }\n"
              "  Cube { width 1.5 height 1.5 depth 1.5 }\n"
              "}\n");
    writeText(dir + "/torus.obj", torusObj());
    const struct {
        const char* name;
        std::function<void()> open;
    } kCases[] = {
        {"scene_file",
         [] { ASSERT_EQ(fileLoadSceneFile(VLX_SOURCE_DIR "/tests/launcher/fixtures/cube.scn"), 1); }},
        {"vrml_world", [&] { ASSERT_EQ(fileLoadSceneFile((dir + "/lit.wrl").c_str()), 1); }},
        {"imported_object",
         [&] {
             ASSERT_EQ(fileNewScene(), 0);
             headlessQueueFileDialogAnswer((dir + "/torus.obj").c_str(), 0);
             ASSERT_EQ(fileLoadObject(1), 1);
             // The reader's grey has a highlight, whose model POV-Ray's
             // does not share: it goes, as the material editor would take
             // it away. Then the object shrinks and moves down, out of the
             // lights' full-strength reach.
             auto* p = static_cast<Polyhedron*>(selGetCurrobj());
             ASSERT_NE(p, nullptr);
             ASSERT_EQ(nodeGetClassId(p), kClassPolyhedron);
             auto* m = static_cast<MaterialNode*>(p->materials.entries[0].material);
             EXPECT_EQ(m->shader, kShaderPhong);
             const float surface[3] = {0.25f, 0, 0};
             ASSERT_GE(matSetProp(m, kMatPropSurface, surface, kMatPropEnd), 0);
             TransformRecord r;
             xformInit(&r);
             xformScale(&r, nullptr, nullptr, 7, 0.35f);
             ASSERT_GE(nodeApplyXformTree(p, &r, 3), 0);
             moveCurrent(0, 0, -2 - p->head.xform.m[11]);
         }},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        Comparison c;
        ProgramRun run({k.open, [&] { c = renderBoth(k.name); }});
        EXPECT_EQ(run.run(), 0);
        EXPECT_GT(c.both, 2000);
        EXPECT_GE(c.psnr, 30.0);
        EXPECT_LT(c.onlyOne, c.both / 20);
    }
}

}  // namespace
