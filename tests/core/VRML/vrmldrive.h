// Reads a whole VRML document the way the reader's parse step does (an
// "Init-Separator" frames it, steps run to the end of input, into an owner
// group), recording what was built, or building the scene objects, for
// tests, benchmarks and the fuzz target.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLHASH.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLINPT.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/VRML/carray.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/ui/appstate.h"
#include "core/scene/nodes/scenelink.h"

struct VrmlRun {
    int32_t rc = 0;
    int32_t headerRc = 0;
    int32_t steps = 0;
    std::vector<VRMLNode*> built;  // records in build order, one reference each
    std::map<std::string, int>
        occurrences;  // node type name -> items in the file (USE counts its node's kind)
    long points = 0;  // Coordinate3 points of records built first (not by USE)
    double sum[3] = {0, 0, 0};
    void* root = nullptr;  // the owner group and what was built into it
    ~VrmlRun() {
        for (VRMLNode*& n : built) VRMLNodeRelease(&n);
        (void)VRMLTakePendingLights();  // they die with the tree
        if (root) (void)nodeDeleteTree(root);
    }
};

// What the builders do: record the records, nothing, or build the scene.
enum class VrmlBuild { records, nothing, scene };

inline VrmlRun* gVrmlRun = nullptr;

// A stream over bytes in memory (the text must outlive it); strmClose
// frees it like any other.
inline FileStream* vrmlMemStream(const std::string& text) {
    FileStream* fs = static_cast<FileStream*>(memCalloc(sizeof(FileStream)));
    fs->file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    return fs;
}
inline int32_t gVrmlLastBuilt = -1;

inline const char* vrmlKeywordText(int32_t code) {
    for (int32_t i = 0; VRMLKeywordTable[i].value != VRMLTOK_ERROR; ++i)
        if (VRMLKeywordTable[i].value == code) return VRMLKeywordTable[i].text;
    return "?";
}

inline int32_t vrmlRecordBuild(VRMLParseState*, VRMLNode* n) {
    VRMLNodeAddRef(n);
    gVrmlRun->built.push_back(n);
    gVrmlLastBuilt = n->code;
    return 0;
}

// Parses text (header included) into run->root.
inline void vrmlRun(const std::string& text, VrmlRun* run, VrmlBuild mode) {
    static bool init = false;
    if (!init) {
        (void)VRMLParseTableInit();
        init = true;
    }
    bool keep = mode == VrmlBuild::records;
    if (mode == VrmlBuild::scene) {
        VRMLBuildTableInit();
    } else {
        for (VRMLBuilder& b : VRMLBuildTable) b = keep ? vrmlRecordBuild : nullptr;
        VRMLBuildTable[VRMLTOK_INFO] = nullptr;  // Info is read and dropped
    }
    if (groupCreate(&run->root) < 0) {
        run->rc = -2;
        return;
    }
    gVrmlRun = run;
    FileStream* f = vrmlMemStream(text);
    VRMLInputSource* in = nullptr;
    if (VRMLInputSourceCreate(&in, f, "test.wrl", "test.wrl", 1) < 0) {
        run->rc = -2;
        return;
    }
    run->headerRc = VRMLCheckHeader(in);
    if (run->headerRc < 0) {
        run->rc = run->headerRc;
        in->destroy(&in);
        return;
    }
    VRMLParseState* s = static_cast<VRMLParseState*>(memCalloc(sizeof(VRMLParseState)));
    run->rc = VRMLParseStateInit(in, run->root, s);
    VRMLNode* root = nullptr;
    if (run->rc >= 0) run->rc = VRMLNodeCreate(&root, VRMLTOK_SEPARATOR, "Init-Separator");
    if (run->rc >= 0) run->rc = VRMLStateSaveAndPush(s, root);
    if (run->rc >= 0) run->rc = VRMLGroupOpen(s, root);
    if (run->rc >= 0) run->rc = VRMLGroupPush(s, root);
    VRMLNodeRelease(&root);
    // The document's own level of the reader stack, as a world the program
    // reads has: what a nested document (an inline) does to the level
    // below it shows here.
    int32_t base = gVRMLReaderStack.top;
    VRMLReader* self = nullptr;
    if (run->rc >= 0 && VRMLReaderCreate(&self, "test.wrl", nullptr, nullptr, nullptr, 0, 0) >= 0 &&
        VRMLReaderStackPush(self, 0) < 0)
        VRMLReaderFree(&self);
    appSetBusy(0);
    while (run->rc >= 0) {
        int32_t code = 0;
        gVrmlLastBuilt = -1;
        run->rc = VRMLParseStep(s, &code);
        run->steps++;
        if (run->rc < 0 || code == VRMLTOK_EOF) break;
        if (code == VRMLTOK_RCURLY) continue;
        int32_t kind = code == VRMLTOK_USE ? gVrmlLastBuilt : code;
        if (code != VRMLTOK_USE && kind == VRMLTOK_COORDINATE3 && keep && !run->built.empty()) {
            ChunkedArray* pts = run->built.back()->data.coordinate3.point;
            float p[3];
            for (int32_t i = 0; carrGetAt(pts, i, p) == 0; ++i, ++run->points)
                for (int k = 0; k < 3; ++k) run->sum[k] += p[k];
        }
        if (kind >= 0) run->occurrences[vrmlKeywordText(kind)]++;
    }
    // Readers still waiting (for the network) go with their levels.
    while (gVRMLReaderStack.top > base) {
        VRMLReaderStackEntry* e = VRMLReaderStackTop();
        if (e->reader != self) VRMLReaderFree(&e->reader);
        memFreeAndClear(&e->defName);
        VRMLNodeRelease(&e->nodeRecord);
        VRMLReaderStackPop();
    }
    VRMLReaderFree(&self);
    VRMLParseStateFree(&s);
    in->destroy(&in);
    VRMLInlineQueueFree();  // the inlines queued for later go with the document
}

// Parses text recording the records (keep = false: building nothing, for
// benchmarks).
inline void vrmlParseText(const std::string& text, VrmlRun* run, bool keep = true) {
    vrmlRun(text, run, keep ? VrmlBuild::records : VrmlBuild::nothing);
}

// Parses and builds text into the scene objects under run->root.
inline void vrmlBuildText(const std::string& text, VrmlRun* run) {
    vrmlRun(text, run, VrmlBuild::scene);
}
