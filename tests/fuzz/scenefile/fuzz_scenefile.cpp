// Loads arbitrary bytes as a scene file and as an object file through the
// scene's loaders, over the chunk-file corpus (which holds scenes with
// every node kind of the scene). Every input must give a code, never a
// crash or a leak; the tracks of what loads are evaluated at a few frames,
// and a scene that loads must save again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/texreg.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/testtemp.h"

namespace {
std::string tempPath(const char* pattern) {
    char name[64];
    std::snprintf(name, sizeof name, "%s", pattern);
    int fd = testMkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

// What opening a file in the program does to its tracks: scripts made,
// base values restored, then a few frames evaluated, between and past the
// keys.
void evaluateTracks(void* root) {
    (void)animCreateScriptTree(root);
    (void)animRestoreBaseTree(root);
    for (float t : {0.0f, 1.0f, 7.5f, 30.0f}) (void)animEvaluate(root, t);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = tempPath("/tmp/vlx_fuzz_sceneXXXXXX");
    static std::string out = tempPath("/tmp/vlx_fuzz_scene_outXXXXXX");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    svResetAll();
    atomTableFree();
    if (atomTableInit() < 0) return 0;
    headlessClearMessageBoxes();
    uint32_t blocks0 = 0, bytes0 = 0;
    memGetCounts(&blocks0, &bytes0);
    void* scene = nullptr;
    if (objfileLoadScene(path.c_str(), &scene, 0) >= 0 && scene) {
        evaluateTracks(scene);
        (void)objfileSaveScene(scene, out.c_str(), 1);
        (void)objfileSaveScene(scene, out.c_str(), 0);
    }
    if (scene) (void)nodeDeleteTree(scene);
    void* object = nullptr;
    (void)objfileLoadObject(&object, path.c_str());
    if (object) {
        evaluateTracks(object);
        (void)nodeDeleteTree(object);
    }
    texRegFree();
    // Atom blocks stay until the table goes; start it afresh before counting.
    atomTableFree();
    (void)atomTableInit();
    uint32_t blocks1 = 0, bytes1 = 0;
    memGetCounts(&blocks1, &bytes1);
    if (blocks1 != blocks0) __builtin_trap();  // a tracked block leaked
    return 0;
}
