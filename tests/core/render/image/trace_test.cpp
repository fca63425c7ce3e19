// Ray-traced reflection and refraction against POV-Ray 3.7: a mirror and a
// glass sphere over a checker floor beside a red and a green sphere. The
// reflected red sphere and the refracted green one must appear where
// POV-Ray puts them: inside each traced sphere's disk, the pixels of the
// object's colour in both images overlap (intersection over union), and the
// whole images agree to a PSNR of at least 25 dB.
#include <gtest/gtest.h>

#include <cstdlib>

#include "trace_scene.h"

namespace vlr {
namespace {

using povscene::Picture;

tracescene::Scene mirrorAndGlass() {
    tracescene::Scene s;
    s.balls = {
        {{-330, 0, 300}, 210, tracescene::kMirror, {0, 0, 0}},
        {{280, -20, 0}, 190, tracescene::kGlass, {0, 0, 0}},
        {{-40, -60, -100}, 130, tracescene::kMatte, {0.9f, 0.15f, 0.1f}},
        {{330, 40, 900}, 230, tracescene::kMatte, {0.1f, 0.8f, 0.2f}},
    };
    return s;
}

double psnr(const Picture& a, const Picture& b) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k, ++n) {
            const double d = static_cast<double>(a.rgba[i + k]) - b.rgba[i + k];
            se += d * d;
        }
    const double mse = se / static_cast<double>(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixel (x, y) lies inside the screen disk of ball b (camera of the scene).
bool inDisk(const tracescene::Scene& s, const tracescene::Ball& b, int x, int y) {
    const double f = s.height / 2.0 / std::tan(s.fov * M_PI / 360.0);
    const double z = b.c[2] + s.eye;
    const double cx = s.width / 2.0 + b.c[0] / z * f, cy = s.height / 2.0 - b.c[1] / z * f;
    const double r = b.r / z * f * 0.97;  // a little inside the rim
    return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) < r * r;
}

// Intersection over union of the pixels of a dominant colour channel
// (0 red, 1 green) inside ball b's disk.
double overlap(const tracescene::Scene& s, const tracescene::Ball& b, const Picture& p,
               const Picture& q, int channel) {
    auto hue = [&](const Picture& img, int x, int y) {
        const uint8_t* px = &img.rgba[(static_cast<size_t>(y) * img.w + x) * 4];
        const int c = px[channel], o1 = px[(channel + 1) % 3], o2 = px[(channel + 2) % 3];
        return c > 40 && c > 2 * o1 && c > 2 * o2;
    };
    int both = 0, either = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (!inDisk(s, b, x, y)) continue;
            const bool a = hue(p, x, y), c = hue(q, x, y);
            both += a && c;
            either += a || c;
        }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

TEST(TraceImage, MirrorAndGlassMatchPovRay) {
    if (std::system("command -v povray > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray is not installed";
    const tracescene::Scene s = mirrorAndGlass();
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/core/render/image";
    Picture ours;
    ASSERT_EQ(tracescene::render(s, &ours), 0u);
    for (size_t i = 3; i < ours.rgba.size(); i += 4) ours.rgba[i] = 255;
    ASSERT_TRUE(povscene::writeTarga(dir + "/trace.tga", ours));
    ASSERT_TRUE(tracescene::writePov(s, dir + "/trace.pov"));
    const std::string cmd = "cd '" + dir +
                            "' && povray -D -A +FT +W320 +H240 File_Gamma=1.0 +Itrace.pov "
                            "+Otrace_pov.tga > trace.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/trace.log";
    Picture ref;
    ASSERT_TRUE(povscene::readTarga(dir + "/trace_pov.tga", &ref));
    const double db = psnr(ours, ref);
    const double reflected = overlap(s, s.balls[0], ours, ref, 0);
    const double refracted = overlap(s, s.balls[1], ours, ref, 1);
    RecordProperty("psnr_db", std::to_string(db));
    RecordProperty("reflected_iou", std::to_string(reflected));
    RecordProperty("refracted_iou", std::to_string(refracted));
    std::printf("trace: PSNR %.2f dB, reflected red IoU %.3f, refracted green IoU %.3f\n", db,
                reflected, refracted);
    EXPECT_GE(db, 25.0);
    EXPECT_GE(reflected, 0.8);
    EXPECT_GE(refracted, 0.8);
}

}  // namespace
}  // namespace vlr
