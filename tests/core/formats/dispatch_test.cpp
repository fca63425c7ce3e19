// Import by signature and extension, export by extension, and the VRML
// check of the scene-open commands.
#include <string>

#include "core/scene/nodes/scenelink.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "core/scene/nodes/scene.h"
#include "tests/core/formats/formatstest.h"

// The option dialogs of the imports run for real: headless, a dialog with
// no idle hook is confirmed at once; cancelling takes a hook that presses
// Cancel in the dialog that is up.
namespace {
// Writes small hand-made files, passes them to the importer and the VRML check, tries file names
// on the exporter, and judges each case by the result code, the returned tree or the number of
// message boxes. The idle hook pressCancel turns down the dialog that is up: it walks the
// top-level windows and posts Cancel to each that has such a button. Because the press is posted
// and not sent, the dialog takes it from its message queue after the walk. DispatchTest removes
// the hook after each test; with none set, the option dialogs are confirmed at once.
void pressCancel(void*) {
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            if (GetDlgItem(w, IDCANCEL)) PostMessage(w, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        },
        0);
}
}  // namespace

namespace {
class DispatchTest : public FormatsTest {
  protected:
    void TearDown() override { headlessSetIdleHook(nullptr, nullptr); }
};

// A literal with its zero bytes.
#define BYTES(text) std::string(text, sizeof(text) - 1)

const std::string kObjBody = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Each case is told apart by what the reader it reaches makes of it.
TEST_F(DispatchTest, SignaturesAndExtensions) {
    // The code tells which reader took the file: text under x.txt that starts with MM ends in
    // errEndOfFile, where unknown text gives errBadFormat, so its first bytes decided and not its
    // extension.
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"Wavefront by its first vertex", "x.dat", kObjBody, 0},
        {"Wavefront by a group line", "x.dat", "g box\n" + kObjBody, 0},
        {"Wavefront by the extension", "x.OBJ", "# comment\n" + kObjBody, 0},
        {"Videoscape", "x.dat", "3DG1 3\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 15\n", 0},
        {"3DS ASCII by \"Ambi\"", "x.dat", "Ambient light color: Red=0.3\n", errBadInput},
        {"3DS ASCII by the extension", "x.asc", "Named object: \"A\"\nCamera\n", errBadInput},
        {"3DS binary by \"MM\", even as text", "x.txt", "MM this is text, really", errEndOfFile},
        {"3DS binary by \"==\"", "x.txt", BYTES("==\x06\0\0\0"), errBadInput},
        {"PostScript that paints nothing", "x.ps", "%!PS-Adobe-3.0\n", errBadInput},
        {"RSD", "x.rsd", "@RSD940102\n", errRead},  // ends before NTEX
        {"DXF", "x.txt", "  0\nSECTION\n", errBadInput},
        {"DXF by seven bytes", "x.txt", "0.5 SECTIONS\n", errBadInput},
        {"an IFF form of images", "x.iff", BYTES("FORM\0\0\0\x04ILBM"), errRead},
        {"a second-generation LightWave form", "x.lwo", BYTES("FORM\0\0\0\x04LWO2"), errRead},
        {"a newer native object", "x.sob", "BREASOBJVERS0003\n", errWrongVersion},
        {"a native object of another form", "x.sob", "BREXSOBJVERS0001\n", errRead},
        {"fewer than four bytes", "x.obj", "v ", errRead},
        {"short text that matches nothing", "x.txt", "hello there\n", errRead},
        {"a first token that the file ends in", "x.txt", "abcdefgh", errEndOfFile},
        {"nothing known", "x.txt", "nothing to see in this file\n", errBadFormat},
        {"a VRML world", "x.wrl", "#VRML V1.0 ascii\n", errGeneric},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Not null at the start, so a null after a failure shows that the import cleared it.
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes(c.name, c.bytes, &tree), c.rc);
        if (c.rc == 0) {
            // On success the tree belongs to the caller, who has to delete it.
            EXPECT_EQ(nodeGetClassId(tree), kClassPolyhedron);
            (void)nodeDeleteTree(tree);
        } else {
            EXPECT_EQ(tree, nullptr);
        }
    }
    void* tree = reinterpret_cast<void*>(1);
    EXPECT_EQ(fmtImportFile(&tree, fmtTempPath("not-there.obj").c_str()), errFileNotFound);
    EXPECT_EQ(tree, nullptr);
}

TEST_F(DispatchTest, CancellingTheOptionsReadsNothing) {
    // Without the hook the headless dialog would be confirmed and the reading would start.
    headlessSetIdleHook(pressCancel, nullptr);
    // The first three hold the same contents that gave 0, 0 and errBadInput in the test above, so
    // errCancelled here shows that the dialog comes before the reader's verdict.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"c.obj", kObjBody},
        {"c.geo", "3DG1 3\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 15\n"},
        {"c.asc", "Ambient light color: Red=0.3\n"},
        {"c.3ds", BYTES("MM\x06\0\0\0")},
        {"c.lwo", BYTES("FORM\0\0\0\x04LWOB")},
        {"c.iob", BYTES("FORM\0\0\0\x04TDDD")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes(c.name, c.bytes, &tree), errCancelled);
        EXPECT_EQ(tree, nullptr);
    }
}

TEST_F(DispatchTest, ExportsByExtension) {
    // The dot in dir.v2/model belongs to the folder, so that name has no extension; .3ds is
    // recognised on import but is no export format.
    const struct {
        const char* path;
        int32_t rc;
    } kCases[] = {
        {"model", errBadFormat},
        {"model.3ds", errBadFormat},
        {"dir.v2/model", errBadFormat},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        // A null node will do, because each of these names is refused for its extension.
        EXPECT_EQ(fmtExportFile(nullptr, fmtTempPath(c.path).c_str(), 0), c.rc);
    }
}

TEST_F(DispatchTest, VrmlCheck) {
    // Code and box count are needed together: #VRMX passes the four-byte check and fails in the
    // world reader with no box, while solid x fails the check with one, and both give errRead.
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
        size_t boxes;
    } kCases[] = {
        // What passes the check goes to the world reader, which reads the
        // world or refuses the header without a box.
        {"a world", "#VRML V1.0 ascii\n", 0, 0},
        {"four bytes only are compared", "#VRMX", errRead, 0},
        {"gzip of any content", "\x1F\x8Bxyz", errRead, 0},
        {"neither", "solid x\n", errRead, 1},
        {"too short", "#V", errRead, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        headlessClearMessageBoxes();
        std::string path = fmtTempPath("world.wrl");
        fmtWriteFile(path, c.bytes);
        EXPECT_EQ(fmtOpenVrmlFile(path.c_str()), c.rc);
        EXPECT_EQ(headlessMessageBoxCount(), c.boxes);
    }
    EXPECT_EQ(fmtOpenVrmlFile(fmtTempPath("none.wrl").c_str()), errFileNotFound);
}

// An import only returns a tree; a failed one leaves the scene untouched.
TEST_F(DispatchTest, AFailedImportLeavesTheSceneAsItWas) {
    void* scene = nullptr;
    ASSERT_EQ(sceneCreate(&scene), 0);
    auto count = [&] {
        int32_t n = 0;
        for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) ++n;
        return n;
    };
    const int32_t before = count();
    void* tree = nullptr;
    // The vertex line reads well and the x in the face line does not, so the import fails partway
    // through the file.
    EXPECT_EQ(importBytes("bad.obj", "v 0 0 0\nf 1 2 x\n", &tree), errBadInput);
    // The first chunk announces 64 bytes, but the file ends after 12.
    EXPECT_EQ(importBytes("cut.3ds", BYTES("MM\x40\0\0\0\x3D\x3D\x30\0\0\0"), &tree), errEndOfFile);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(count(), before);
    (void)nodeDeleteTree(scene);
}
}  // namespace
