// Render outputs by file name, numbered frame files, the frame loop over
// frames, fields and motion-blur passes, and the render-to-file command
// with its settings, read back by ImageMagick.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/xform.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/regiontool.h"
#include "core/renderfront/renderarea.h"
#include "core/renderfront/rendercmd.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/msgbox_internal.h"
#include "core/ui/stateset.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

// The shell hooks installed in SetUp capture nothing, so they take their answers from these
// globals and count their calls in them. SetUp resets them for each test.
uint16_t gDialogAnswer = 1;
int32_t gYesNoAnswer = 1, gYesNoAsked = 0;
uint16_t gDialogsRun = 0;
// The Escape key arrives once this file exists (the renderer polls too).
std::string gAbortOnceWritten;

// Renders a lit cube through a recording driver, with the shell's dialogs, questions and abort
// check replaced by hooks that the test controls. Tests get an options record from record, open
// and render it themselves, and hand it to done.
class RenderOutput : public RenderTest {
  protected:
    ShellServices saved{};
    void SetUp() override {
        RenderTest::SetUp();
        saved = *shellCurrent();
        // Starts from a copy of the current services, so those not replaced below keep working;
        // the untouched copy in saved is what TearDown puts back.
        ShellServices t = saved;
        t.optDlgRun = [](uint16_t) {
            ++gDialogsRun;
            return gDialogAnswer;
        };
        t.msgBoxYesNo = [](uint32_t, uint32_t) {
            ++gYesNoAsked;
            return gYesNoAnswer;
        };
        // Polled while rendering: it reports an abort once the named file exists, which ties the
        // key press to a known frame instead of to timing. An empty name means no abort.
        t.appCheckAbort = [](uint32_t) {
            struct stat st;
            return int32_t(!gAbortOnceWritten.empty() &&
                           stat(gAbortOnceWritten.c_str(), &st) == 0);
        };
        shellInstall(&t);
        gDialogAnswer = 1, gYesNoAnswer = 1, gYesNoAsked = 0;
        gAbortOnceWritten.clear();
        gDialogsRun = 0;
        Polyhedron* cube = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1.5f)));
        addMaterial(cube, material(1, 250, 200, 40));
        eyeUpdateProjection(driver, eye);
        // The views redraw after a loop: the recording driver ignores it.
        drv.base.slots.selectCommand = [](DriverInstance*, int32_t, void*) {};
        drv.base.slots.runCommand = [](DriverInstance*) { return int32_t(0); };
        (void)svSet(kStateRenderDepth, 1);
    }
    void TearDown() override {
        // The original services return before the base fixture is torn down, the reverse of the
        // order in SetUp.
        shellInstall(&saved);
        RenderTest::TearDown();
    }
    // Makes the directory if needed and returns its path. The result of mkdir is ignored, so
    // asking twice for the same name is fine.
    std::string dir(const char* name) {
        const std::string d = tempDir() + "/" + name;
        (void)mkdir(d.c_str(), 0700);
        return d;
    }
    // Builds options for a small picture without opening the output. The caller owns the record
    // and passes it to done, which also releases the file name interned here.
    RenderOutputOptions* record(const std::string& file, int32_t w = 16, int32_t h = 12) {
        RenderOutputOptions* o = renderOptionsCreate();
        EXPECT_NE(o, nullptr);
        o->view = view;
        o->width = w, o->height = h;
        o->antiAlias = 1;
        o->file = atomIntern(file.c_str());
        return o;
    }
    void done(RenderOutputOptions* o) {
        (void)renderOutputClose(o);
        // The name has to be released before the record that holds it is freed.
        atomRelease(o->file);
        renderOptionsFree(o);
    }
};

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// What ImageMagick reads: "WxH" of the file, empty when it cannot.
std::string identify(const std::string& p) {
    const std::string cmd = "identify -format '%wx%h' '" + p + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return {};
    char buf[64] = "";
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    return std::string(buf, n);
}

TEST_F(RenderOutput, TheExtensionChoosesTheOutputInAnyCase) {
    // Result -170 stands for an extension with no output and leaves the type 0; -8 is a cancelled
    // dialog, which leaves the type set but the output closed. TIM opens even when the dialog
    // answer is 0.
    const struct {
        const char* file;
        uint16_t dialog;
        int32_t result;
        uint16_t type;
    } kCases[] = {
        {"FRAME.TGA", 1, 0, kOutTarga}, {"a.bmp", 1, 0, kOutBitmap}, {"a.Dib", 1, 0, kOutBitmap},
        {"a.jpg", 1, 0, kOutJpeg},      {"a.tim", 0, 0, kOutTim},    {"shot.png", 1, -170, 0},
        {"noext", 1, -170, 0},          {"a.tga", 0, -8, kOutTarga}, {"a.jpg", 0, -8, kOutJpeg},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        gDialogAnswer = c.dialog;
        RenderOutputOptions* o = record(tempDir() + "/" + c.file);
        EXPECT_EQ(renderOutputOpen(o), c.result);
        EXPECT_EQ(o->outputType, c.type);
        EXPECT_EQ(o->outputOpen, c.result == 0 ? 1 : 0);
        done(o);
    }
    // A Targa depth code other than 32 or 24 bits is refused like a cancel.
    (void)svSet(kStateRenderDepth, 4);
    RenderOutputOptions* o = record(tempDir() + "/deep.tga");
    EXPECT_EQ(renderOutputOpen(o), -8);
    done(o);
}

TEST_F(RenderOutput, FrameNamesCarryFourDigitsBeforeTheExtension) {
    const uint16_t file = atomIntern("/some/dir/shot.tga");
    // Four digits are a minimum: 7 becomes 0007, while 12345 keeps its five digits.
    const uint16_t n7 = renderFrameName(file, 7), n12345 = renderFrameName(file, 12345);
    EXPECT_STREQ(atomGetString(n7), "/some/dir/shot0007.tga");
    EXPECT_STREQ(atomGetString(n12345), "/some/dir/shot12345.tga");
    atomRelease(n7), atomRelease(n12345), atomRelease(file);
}

TEST_F(RenderOutput, ARangeWritesNumberedTargaFilesThatImageMagickReads) {
    // The same range is written twice. Option bit 0x200 switches the number in the file name from
    // the frame to a running index.
    for (const bool byIndex : {false, true}) {
        SCOPED_TRACE(byIndex ? "numbered by index" : "numbered by frame");
        const std::string d = dir(byIndex ? "byindex" : "byframe");
        (void)svSet(kStateRenderOptions, byIndex ? 0x200 : 0);
        RenderOutputOptions* o = record(d + "/shot.tga");
        ASSERT_EQ(renderOutputOpen(o), 0);
        // Frames 0 to 10 at step 2 are 0, 2, 4, 6, 8 and 10, which gives the six frames checked
        // below.
        o->frameRange = 1, o->firstFrame = 0, o->lastFrame = 10, o->frameStep16 = 2;
        EXPECT_EQ(renderAnimation(o), 0);
        EXPECT_EQ(o->framesDone, 6);
        for (int32_t i = 0; i <= 10; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/shot%4.4d.tga", i);
            // By index the files are 0000 to 0005; by frame they are the even numbers 0000 to
            // 0010. Checking the gaps as well catches files written under a wrong number.
            const bool expected = byIndex ? i <= 5 : i % 2 == 0;
            EXPECT_EQ(exists(d + name), expected) << name;
            if (expected) {
                EXPECT_EQ(identify(d + name), "16x12") << name;
            }
        }
        // The plain name serves only as a pattern when a range is rendered to stills.
        EXPECT_FALSE(exists(d + "/shot.tga"));
        done(o);
    }
}

TEST_F(RenderOutput, FieldsAndPassesMultiplyTheRenders) {
    // Fields: 12 renders for frames 0-10 at step 2, a frame every second one.
    (void)svSet(kStateFieldRenderFlags, 1);
    RenderOutputOptions* o = record(dir("fields") + "/f.tga");
    ASSERT_EQ(renderOutputOpen(o), 0);
    o->frameRange = 1, o->lastFrame = 10, o->frameStep16 = 2;
    EXPECT_EQ(renderAnimation(o), 0);
    // Six frames with two fields each make 12 renders, but framesDone counts only complete frames.
    EXPECT_EQ(o->renderCount, 12);
    EXPECT_EQ(o->rendersDone, 12);
    EXPECT_EQ(o->framesDone, 6);
    done(o);
    (void)svSet(kStateFieldRenderFlags, 0);

    // Four motion-blur passes a frame, one file a frame.
    (void)svSet(kStateMotionBlurFlags, 2);
    (void)svSet(kStateMotionBlurFrames, 4);
    (void)svSet(kStateMotionBlurLength, atomIntern("0.5"));
    const std::string d = dir("blur");
    o = record(d + "/b.tga");
    ASSERT_EQ(renderOutputOpen(o), 0);
    // With motion blur on, opening the output provides the buffer that gathers the passes of a
    // frame.
    ASSERT_NE(o->accumulation, nullptr);
    o->frameRange = 1, o->lastFrame = 2, o->frameStep16 = 1;
    EXPECT_EQ(renderAnimation(o), 0);
    EXPECT_EQ(o->passCount, 4);
    // Frames 0 to 2 with four passes each make 3 * 4 = 12 renders, joined into three files.
    EXPECT_EQ(o->rendersDone, 12);
    EXPECT_EQ(o->framesDone, 3);
    for (const char* f : {"/b0000.tga", "/b0001.tga", "/b0002.tga"})
        EXPECT_EQ(identify(d + f), "16x12") << f;
    (void)renderOutputClose(o);
    // The close drops the accumulation buffer and clears its pointer. done then closes the same
    // record again, so closing must tolerate an output that is already closed.
    EXPECT_EQ(o->accumulation, nullptr);
    done(o);
}

TEST_F(RenderOutput, AnAbortKeepsTheFramesWrittenBeforeIt) {
    const std::string d = dir("abort");
    RenderOutputOptions* o = record(d + "/a.tga");
    ASSERT_EQ(renderOutputOpen(o), 0);
    o->frameRange = 1, o->lastFrame = 9, o->frameStep16 = 1;
    gAbortOnceWritten = d + "/a0002.tga";  // Escape during frame 3
    // An abort is not an error to the caller: the loop stops and still returns 0.
    EXPECT_EQ(renderAnimation(o), 0);
    for (int32_t i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/a%4.4d.tga", i);
        // Files 0 to 2 were finished before the abort showed. Frame 3 was under way, so neither it
        // nor frame 4 may leave a file.
        EXPECT_EQ(exists(d + name), i < 3) << name;
    }
    // Ends the simulated key press before the output is closed.
    gAbortOnceWritten.clear();
    done(o);
}

// What a program we did not write reads from a file: ffprobe's fields, or
// ImageMagick's pixels (rows from the top, red, green, blue).
std::string readCommand(const std::string& cmd, size_t limit = 256) {
    FILE* f = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!f) return {};
    std::string out(limit, '\0');
    const size_t n = fread(out.data(), 1, limit, f);
    pclose(f);
    out.resize(n);
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}
// Returns width, height, rate and frame count as one comma-separated line. The count comes from
// decoding the stream, not from a header field.
std::string probeVideo(const std::string& file) {
    return readCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                       file + "'");
}
// Returns raw RGB with three bytes per pixel, so the caller passes width * height * 3 as the size.
// -auto-orient turns files stored from the bottom up, so that rows start at the top.
std::string magickPixels(const std::string& file, size_t bytes) {
    return readCommand("convert '" + file + "' -auto-orient -alpha off -depth 8 rgb:-", bytes);
}

void bindVideoModules() {
    // The strings are static because the two globals keep only pointers to their characters, which
    // must outlive this call.
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
}

TEST_F(RenderOutput, MovieFilesOfARangeReadByFfprobe) {
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    bindVideoModules();
    // Frames 0-10 at step 2: six frames; the AVI plays at 30 / 2 frames/s.
    const struct {
        const char* file;
        const char* probed;
        const char* frames;
    } kCases[] = {{"/clip.avi", "16,12,15/1,", "6"},
                  {"/clip.flc", "16,12,", "7"}};  // with the ring frame back to the first
    const std::string d = dir("movies");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        RenderOutputOptions* o = record(d + c.file);
        ASSERT_EQ(renderOutputOpen(o), 0);
        o->frameRange = 1, o->firstFrame = 0, o->lastFrame = 10, o->frameStep16 = 2;
        EXPECT_EQ(renderAnimation(o), 0);
        EXPECT_EQ(o->framesDone, 6);
        // The movie has to be closed before another program reads it, so the options are finished
        // first.
        done(o);
        const std::string got = probeVideo(d + c.file);
        // Only the start is compared, because the FLC case leaves the frame rate open; the frame
        // count is checked apart as the last field.
        EXPECT_EQ(got.substr(0, std::strlen(c.probed)), c.probed) << got;
        EXPECT_EQ(got.substr(got.rfind(',') + 1), c.frames) << got;
    }
}

TEST_F(RenderOutput, StillsOfEachPictureKindReadByImageMagick) {
    const std::string d = dir("stills");
    for (const char* name : {"/still.tga", "/still.bmp", "/still.jpg"}) {
        SCOPED_TRACE(name);
        RenderOutputOptions* o = record(d + name);
        ASSERT_EQ(renderOutputOpen(o), 0);
        EXPECT_EQ(renderFrameToFile(o, scene(), 0, 0), 0);
        done(o);
        EXPECT_EQ(identify(d + name), "16x12");
        // The lit cube in the middle, the background at the corner.
        const std::string px = magickPixels(d + name, 16 * 12 * 3);
        ASSERT_EQ(px.size(), size_t(16 * 12 * 3));
        const auto* corner = reinterpret_cast<const uint8_t*>(&px[0]);
        // Row 6, column 8 is the middle of a 16 x 12 picture, at byte 3 * (6 * 16 + 8) = 312.
        const auto* middle = reinterpret_cast<const uint8_t*>(&px[3 * (6 * 16 + 8)]);
        // Compares the red channel only. A gap of more than 40 levels tells the cube from the
        // background and leaves room for JPEG loss.
        EXPECT_GT(std::abs(int(middle[0]) - int(corner[0])), 40);
    }
}

TEST_F(RenderOutput, AFrameOfAnAnimationEqualsASingleRenderAtItsTime) {
    // A second cube moves from inside the first one 10 units along x by frame 10.
    Polyhedron* cube = primCreateCube(1, 1, 1, 1);
    ASSERT_NE(cube, nullptr);
    addToScene(cube);
    addMaterial(cube, material(1, 40, 90, 250));
    (void)svSet(kStatePlayMode, 2);
    (void)svSet(kStateAnimOptions, 0x8);  // keys made by edits
    // The script tree has to exist before a key can be stored, so it is made ahead of the move.
    ASSERT_EQ(animCreateScriptTree(scene()), 0);
    (void)animSetActiveTime(10, 0);
    const float by[3] = {10, 0, 0};
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, by, nullptr);
    (void)nodeApplyXformTree(cube, &r, 3);
    ASSERT_GE(animAutoKey(cube, kFtMove), 0);
    (void)animSetActiveTime(0, 0);

    const std::string d = dir("anim");
    RenderOutputOptions* o = record(d + "/a.tga", 32, 24);
    ASSERT_EQ(renderOutputOpen(o), 0);
    o->frameRange = 1, o->firstFrame = 0, o->lastFrame = 5, o->frameStep16 = 1;
    EXPECT_EQ(renderAnimation(o), 0);
    done(o);

    (void)animRestoreBaseTree(scene());
    (void)animEvaluate(scene(), 3.0f);
    // The loop has left the scene at some animated state, so the base tree was restored and
    // evaluated at frame 3 before this single render.
    o = record(d + "/single.tga", 32, 24);
    ASSERT_EQ(renderOutputOpen(o), 0);
    EXPECT_EQ(renderFrameToFile(o, scene(), 0, 0), 0);
    done(o);

    const size_t bytes = 32 * 24 * 3;
    const std::string single = magickPixels(d + "/single.tga", bytes);
    // Checked first because two failed reads would both give empty strings and compare as equal.
    ASSERT_EQ(single.size(), bytes);
    EXPECT_TRUE(magickPixels(d + "/a0003.tga", bytes) == single) << "frame 3, exactly";
    // Frames 0 and 5 must differ from frame 3; otherwise a cube that never moved would pass the
    // equality above.
    EXPECT_FALSE(magickPixels(d + "/a0000.tga", bytes) == single) << "the cube moved";
    EXPECT_FALSE(magickPixels(d + "/a0005.tga", bytes) == single) << "the cube moved";
}

}  // namespace

namespace {

// Adds the render state handlers, so that stateSet has its side effects here: clamping sizes,
// swapping file names and toggling the tool. Tests use svSet where they only want to place a
// value.
class RenderCommand : public RenderOutput {
  protected:
    void SetUp() override {
        RenderOutput::SetUp();
        renderRegisterStateHandlers();
    }
    void TearDown() override {
        stateResetHandlers();
        RenderOutput::TearDown();
    }
};

TEST_F(RenderCommand, RenderSizesAreKeptWithinTwoTo8192) {
    const struct {
        uint16_t asked, stored;
    } kCases[] = {{0, 2}, {1, 2}, {2, 2}, {500, 500}, {8192, 8192}, {10000, 8192}};
    // Each value goes to both width and height: 0 and 1 rise to 2, 10000 falls to 8192, and values
    // between are kept.
    for (const auto& c : kCases) {
        stateSet(kStateRenderWidth, c.asked);
        stateSet(kStateRenderHeight, c.asked);
        EXPECT_EQ(svGet(kStateRenderWidth), c.stored) << c.asked;
        EXPECT_EQ(svGet(kStateRenderHeight), c.stored) << c.asked;
    }
    // The scene's anti-aliasing word follows state 441 only with bit 16 of 446.
    stateSet(kStateRenderAA, 3);
    // The value 3 is stored in the state, but the scene keeps 1 until the option bit is set.
    EXPECT_EQ(scene()->renderAA, 1);
    stateSet(kStateRenderOptions, 0x10);
    // Setting bit 0x10 brings the value stored earlier into the scene without setting it again.
    EXPECT_EQ(scene()->renderAA, 3);
}

TEST_F(RenderCommand, TheBackgroundImageOffAndOnRestoresItsFile) {
    stateSet(kStateShowBack, 0x3);
    stateSet(kStateBackgroundFilename, atomIntern("/pictures/sky.tga"));
    // Setting a file name turns on its option bit by itself.
    EXPECT_EQ(svGet(kStateRenderOptions) & 0x1, 0x1);
    EXPECT_EQ(svGet(kStateShowBack), 0) << "a new file hides the old picture in every view";
    stateSet(kStateRenderOptions, uint16_t(svGet(kStateRenderOptions) & ~0x1));
    // Clearing the bit empties the name and moves it to the old-name state, from which setting the
    // bit again brings it back.
    EXPECT_EQ(svGet(kStateBackgroundFilename), 0);
    EXPECT_STREQ(atomGetString(svGet(kStateOldBackgroundName)), "/pictures/sky.tga");
    stateSet(kStateRenderOptions, uint16_t(svGet(kStateRenderOptions) | 0x1));
    EXPECT_STREQ(atomGetString(svGet(kStateBackgroundFilename)), "/pictures/sky.tga");

    // The environment likewise, with the ".e2d" bit following the name.
    stateSet(kStateGlobalEnvName, atomIntern("/pictures/room.E2D"));
    // Bit 0x4 says an environment is in use and bit 0x8 follows the ".e2d" extension, matched in
    // any case.
    EXPECT_EQ(svGet(kStateRenderOptions) & 0xC, 0xC);
    stateSet(kStateRenderOptions, uint16_t(svGet(kStateRenderOptions) & ~0x4));
    EXPECT_EQ(svGet(kStateGlobalEnvName), 0);
    stateSet(kStateRenderOptions, uint16_t(svGet(kStateRenderOptions) | 0x4));
    EXPECT_STREQ(atomGetString(svGet(kStateGlobalEnvName)), "/pictures/room.E2D");
    stateSet(kStateGlobalEnvName, atomIntern("/pictures/room.tga"));
    // A name with another extension clears bit 0x8 but leaves the environment on, so 0x4 remains
    // of 0xC.
    EXPECT_EQ(svGet(kStateRenderOptions) & 0xC, 0x4);
}

TEST_F(RenderCommand, TheCommandRendersTheSizeOfTheSettings) {
    // Resolution 32 looks up the preset, and the unknown preset 77 gives 640x480, the same as
    // preset 9. Resolution 2 takes the width and height states, here 40 and 30.
    const struct {
        uint16_t resolution, preset, width, height;
        const char* size;
    } kCases[] = {
        {32, 9, 0, 0, "640x480"},   {32, 13, 0, 0, "256x192"}, {32, 77, 0, 0, "640x480"},
        {32, 4, 0, 0, "320x200"},   {16, 0, 0, 0, "256x192"},  {2, 0, 40, 30, "40x30"},
        {1, 0, 0, 0, "64x48"},  // the view's size
    };
    const std::string d = dir("command");
    int32_t n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        // The running number gives each case its own file, so a render that wrote nothing cannot
        // pass on the file of an earlier case of the same size.
        const std::string file = d + "/size" + std::to_string(n++) + ".tga";
        (void)svSet(kStateRenderFilename, atomIntern(file.c_str()));
        (void)svSet(kStateRenderFrame, 1);
        (void)svSet(kStateRenderResolution, c.resolution);
        (void)svSet(kStateRenderResPresets, c.preset);
        (void)svSet(kStateRenderWidth, c.width);
        (void)svSet(kStateRenderHeight, c.height);
        renderToFileCommand(view, nullptr);
        EXPECT_EQ(identify(file), c.size);
    }
    EXPECT_STREQ(atomGetString(svGet(kStateRenderViewSize)), "64x48");
}

TEST_F(RenderCommand, NothingIsRenderedWithoutAFileOrAfterNo) {
    const int32_t before = msgBoxLastShown()->count;
    // No file name has been set yet, so the command stops at the message.
    renderToFileCommand(view, nullptr);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
    EXPECT_STREQ(msgBoxLastShown()->text, "No output file specified.");

    // A TIM file at 24 bits asks for 15; No leaves nothing written.
    const std::string file = dir("refused") + "/deep.tim";
    (void)svSet(kStateRenderFilename, atomIntern(file.c_str()));
    (void)svSet(kStateRenderFrame, 1);
    (void)svSet(kStateRenderDepth, 2);
    gYesNoAnswer = 0;
    renderToFileCommand(view, nullptr);
    // The question is asked once for the command, and the answer 0 ends it before a file is
    // created.
    EXPECT_EQ(gYesNoAsked, 1);
    EXPECT_FALSE(exists(file));
    // Yes renders it at 15 bits.
    gYesNoAnswer = 1;
    renderToFileCommand(view, nullptr);
    EXPECT_TRUE(exists(file));

    // A cancelled settings dialog does nothing at all.
    const std::string other = dir("refused") + "/other.tga";
    (void)svSet(kStateRenderFilename, atomIntern(other.c_str()));
    // From here the settings dialog reports a cancel, which must stop the command even though the
    // file name is valid.
    gDialogAnswer = 0;
    renderToFileCommand(view, nullptr);
    EXPECT_FALSE(exists(other));
}

}  // namespace

namespace {

// Drives the region tool with mouse events and measures which pixels of the recording driver
// changed. Tests that drag more than once clear drv.px in between, since touched cannot tell old
// pixels from new ones.
class RegionTool : public RenderCommand {
  protected:
    void SetUp() override {
        RenderCommand::SetUp();
        view->id = 1;  // the main view
    }
    // Drags from (x0, y0) to (x1, y1) and lets go with the key flags.
    void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, intptr_t keys = 0) {
        EXPECT_EQ(renderRegionToolEvent(nullptr, kToolActivate, 0, 0, 0), 1);
        EXPECT_EQ(renderRegionToolMouse(nullptr, x0, y0, 0), 1);
        // The halfway step passes flag 2, as while the button is held. The last step passes the
        // caller's keys without it, which ends the drag; 8 stands for Ctrl and sends the band to
        // the file.
        EXPECT_EQ(renderRegionToolEvent(nullptr, kToolHover, (x0 + x1) / 2, (y0 + y1) / 2, 2), 1);
        EXPECT_EQ(renderRegionToolEvent(nullptr, kToolHover, x1, y1, keys), 1);
    }
    // The box of the pixels the render touched (the driver starts cleared to 0
    // and the render leaves the background's alpha).
    IRect touched() {
        // Starts as an inside-out box that any touched pixel corrects. The right and bottom edges
        // lie one past the last pixel, and x1 stays -1 when nothing was drawn.
        IRect r{32767, 32767, -1, -1};
        for (int32_t y = 0; y < driver->height; ++y)
            for (int32_t x = 0; x < driver->width; ++x)
                if (std::memcmp(drv.at(x, y), "\0\0\0\0", 4) != 0) {
                    r.x0 = std::min<int16_t>(r.x0, int16_t(x));
                    r.y0 = std::min<int16_t>(r.y0, int16_t(y));
                    r.x1 = std::max<int16_t>(r.x1, int16_t(x + 1));
                    r.y1 = std::max<int16_t>(r.y1, int16_t(y + 1));
                }
        return r;
    }
};

TEST_F(RegionTool, TheBandRendersWithinTheViewOnly) {
    drag(10, 10, 10, 30);  // no width
    EXPECT_EQ(touched().x1, -1) << "a band without width renders nothing";
    EXPECT_EQ(renderRegionToolMouse(nullptr, 12, 12, 0), 1);
    // Press and release at the same point must end the band; otherwise the next drag would begin
    // with one still open.
    EXPECT_EQ(renderRegionToolMouse(nullptr, 12, 12, 0), 1);  // a click ends it
    EXPECT_EQ(touched().x1, -1) << "a click without a drag renders nothing";

    drag(40, 30, 500, 400);  // past the right and bottom edges
    IRect r = touched();
    EXPECT_EQ(r.x0, 40);
    EXPECT_EQ(r.y0, 30);
    // The band asked for 500 x 400 but is cut to the view, so its far edges equal the driver's
    // size.
    EXPECT_EQ(r.x1, driver->width);
    EXPECT_EQ(r.y1, driver->height);

    drv.px.assign(drv.px.size(), 0);
    drag(20, 16, -30, -40);  // towards negative coordinates
    r = touched();
    // Dragging up and left swaps the corners: the start (20, 16) becomes the far edge, and the
    // negative end is cut to 0.
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 20);
    EXPECT_EQ(r.y1, 16);
}

TEST_F(RegionTool, APortionToAFileHoldsThePixelsTheBandShows) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    bindVideoModules();
    // A second cube up and to the left, so that no picture is its own mirror.
    Polyhedron* small = addToScene(makePolyhedron(cubeShape(-2.0f, 0, 1.5f, 0.6f)));
    addMaterial(small, material(1, 40, 90, 250));
    const std::string d = dir("regionfile");
    (void)svSet(kStateRenderFrame, 1);
    for (const char* name : {"/part.avi", "/part.tga"}) {
        SCOPED_TRACE(name);
        drv.px.assign(drv.px.size(), 0);
        (void)svSet(kStateRenderFilename, atomIntern((d + name).c_str()));
        // The band is 40 - 8 = 32 pixels wide and 30 - 8 = 22 high, which is the size of the file
        // expected below.
        drag(8, 8, 40, 30, 8);
        const std::string part = readCommand("ffmpeg -v error -i '" + d + name +
                                                 "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                                             32 * 22 * 3);
        ASSERT_EQ(part.size(), size_t(32 * 22 * 3));
        // wrong counts pixels that differ from the view. lit counts pixels unlike the first one,
        // so a blank file matching a blank view does not pass.
        int wrong = 0, lit = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 32; ++x) {
                // The file starts at the band's own corner, so its pixel (x, y) is compared with
                // view pixel (x + 8, y + 8).
                wrong += std::memcmp(&part[size_t(3 * (y * 32 + x))], drv.at(x + 8, y + 8), 3) != 0;
                lit += part.compare(size_t(3 * (y * 32 + x)), 3, part, 0, 3) != 0;
            }
        EXPECT_EQ(wrong, 0) << "the band's pixels, from its own top left corner";
        EXPECT_GT(lit, 20) << "the cubes are in the portion";
    }
}

// The band renders exactly the pixels a render of the whole view puts there.
TEST_F(RegionTool, ABandShowsThePixelsOfTheWholeRender) {
    Polyhedron* small = addToScene(makePolyhedron(cubeShape(-2.0f, 0, 1.5f, 0.6f)));
    addMaterial(small, material(1, 40, 90, 250));
    ASSERT_EQ(renderRegion(view, 0), 0);
    // Copied before the pixels are cleared, since the band is drawn into the same buffer.
    const std::vector<uint8_t> whole = drv.px;
    drv.px.assign(drv.px.size(), 0);
    drag(8, 8, 40, 30);
    // Three bytes per pixel are compared, leaving out alpha; the whole picture is addressed with
    // the view's width of 64 and four bytes a pixel.
    int wrong = 0;
    for (int y = 8; y < 30; ++y)
        for (int x = 8; x < 40; ++x)
            wrong += std::memcmp(drv.at(x, y), &whole[(size_t(y) * 64 + x) * 4], 3) != 0;
    EXPECT_EQ(wrong, 0);
}

// Renders of the whole view to Targa (plain and run-length), bitmap and
// JPEG files, and a band's Targa, read by ImageMagick as the view shows
// them while they render: a small blue cube high on the left makes every
// flip and shift show. Targa files name their bottom-left origin, which
// ImageMagick applies only when asked to (-auto-orient); ffmpeg always.
TEST_F(RegionTool, FilesOfTheWholeViewAndOfABandReadAsTheViewShowsThem) {
    Polyhedron* small = addToScene(makePolyhedron(cubeShape(-2.0f, 0, 1.5f, 0.6f)));
    addMaterial(small, material(1, 40, 90, 250));
    // The mean difference per channel of a w x h picture (rows from the top)
    // from the view's pixels from (x0, y0).
    auto meanError = [this](const std::string& px, int w, int h, int x0, int y0) {
        // Data of the wrong size counts as 255, the largest possible mean, so a missing or cut
        // file exceeds each limit used here.
        if (px.size() != size_t(w * h * 3)) return 255.0;
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    sum += std::abs(uint8_t(px[size_t(3 * (y * w + x) + k)]) -
                                    drv.at(x + x0, y + y0)[k]);
        return sum / (w * h * 3);
    };
    const std::string d = dir("upright");
    (void)svSet(kStateRenderFrame, 1);
    (void)svSet(kStateRenderResolution, 1);  // the view's size
    (void)svSet(kStateJPEGQuality, 95);
    const struct {
        const char* file;
        // Value 1 selects the run-length Targa; the bitmap and JPEG cases leave it 0.
        uint16_t targaFlags;
        double error;  // JPEG loses a little
    } kCases[] = {
        {"/whole.tga", 0, 0}, {"/packed.tga", 1, 0}, {"/whole.bmp", 0, 0}, {"/whole.jpg", 0, 4.5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        drv.px.assign(drv.px.size(), 0);
        (void)svSet(kStateRenderFilename, atomIntern((d + c.file).c_str()));
        (void)svSet(kStateTargaFlags, c.targaFlags);
        renderToFileCommand(view, nullptr);
        // The view itself the right way up: the blue cube in its upper half.
        int blueAbove = 0, blueBelow = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = drv.at(x, y);
                // The small cube's material is 40, 90, 250, so high blue with low red picks out
                // its pixels and leaves out the orange cube.
                if (p[2] > 200 && p[0] < 100) ++(y < 24 ? blueAbove : blueBelow);
            }
        EXPECT_GT(blueAbove, 20);
        // No blue may appear in the lower half, or the view was drawn upside down or shifted.
        EXPECT_EQ(blueBelow, 0);
        EXPECT_LE(meanError(magickPixels(d + c.file, 64 * 48 * 3), 64, 48, 0, 0), c.error);
        // Only the run-length case has nonzero flags, so ffmpeg's second opinion covers that file
        // alone and is left out where ffmpeg is missing.
        if (c.targaFlags && std::system("ffmpeg -version >/dev/null 2>&1") == 0) {
            const std::string px = readCommand(
                "ffmpeg -v error -i '" + d + c.file + "' -f rawvideo -pix_fmt rgb24 -", 64 * 48 * 3);
            EXPECT_EQ(meanError(px, 64, 48, 0, 0), 0) << "ffmpeg reads the same";
        }
    }
    EXPECT_EQ(readCommand("identify -format '%[orientation]' '" + d + "/whole.tga'"),
              "BottomLeft");

    (void)svSet(kStateTargaFlags, 0);
    (void)svSet(kStateRenderFilename, atomIntern((d + "/band.tga").c_str()));
    // Cleared again, because the view still holds the last whole render and the band is compared
    // with what this drag draws.
    drv.px.assign(drv.px.size(), 0);
    drag(8, 8, 40, 30, 8);  // Ctrl: to the file
    EXPECT_EQ(meanError(magickPixels(d + "/band.tga", 32 * 22 * 3), 32, 22, 8, 8), 0);
}

TEST_F(RegionTool, CtrlRendersToTheFileAndTheCommandTogglesTheTool) {
    const std::string file = dir("region") + "/part.tga";
    (void)svSet(kStateRenderFilename, atomIntern(file.c_str()));
    (void)svSet(kStateRenderFrame, 1);
    drag(8, 8, 40, 30, 8);
    // SetUp cleared the counter, so the two dialogs counted here both come from this one drag.
    EXPECT_EQ(gDialogsRun, 2u) << "the render-to-file and Targa settings";
    EXPECT_EQ(identify(file), "32x22") << "the file holds the portion";

    // Setting the same command bit twice first starts the tool, with id 0x9b and the bit left set,
    // and then stops it and clears the bit.
    stateSet(kStateRenderCommand, 0x1000);
    EXPECT_EQ(mtoolGetActiveId(), 0x9b);
    EXPECT_EQ(svGet(kStateRenderCommand) & 0x1000, 0x1000);
    stateSet(kStateRenderCommand, 0x1000);
    EXPECT_EQ(svGet(kStateRenderCommand) & 0x1000, 0);
}

}  // namespace
