// libFuzzer target: node names and paths (nameParse, nodeFindByPath) and
// the expression evaluator of numeric fields, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/atom.h"
#include "core/base/expr.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "platform/win32/backend/headless.h"

namespace {
NodeClassRecord gClass = {};

// The first call sets up gClass. A set destroy pointer marks that as done, so later calls go
// straight to nodeCreate. Gives null when creation fails; otherwise the caller has the node to
// attach or delete.
void* makeNode(const char* name, uint16_t number) {
    if (!gClass.base.destroy) {
        nodeClassInit(&gClass, 8);
        gClass.base.aspect = nodeAspectStandard;
    }
    void* n = nullptr;
    if (nodeCreate(&n, &gClass, sizeof(NodeHeader)) < 0) return nullptr;
    (void)nodeSetName(n, name, number);
    return n;
}

// Built on the first call and kept for later runs, which only look paths up in it. The static root
// keeps it reachable, so the leak checker does not report it.
void* tree() {
    static void* root = nullptr;
    if (!root) {
        setenv("VOXLANE_HEADLESS", "1", 1);
        root = makeNode("Root", 0);
        void* g = makeNode("Group", 1);
        nodeAttachChild(root, g);
        nodeAttachChild(g, makeNode("Cube", 2));
        nodeAttachChild(g, makeNode("", 3));
    }
    return root;
}
}  // namespace

// The window layer keeps its standard cursors for the life of the process;
// they are not this target's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:userRegisterControls\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A zero byte in the input ends the text early, since the calls below take c_str(). One input
    // byte gives an empty text.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte picks the half: 4 runs the name functions, 5 the expression evaluator.
    if (data[0] % 2 == 0) {
        void* found = nullptr;
        (void)nodeFindByPath(tree(), &found, text.c_str());
        char buf[kNameTextBuffer];
        // ref points into buf, so buf has to live until nameFormat is done.
        NodeNameRef ref = {buf, 0, 0, nullptr};
        (void)nameParse(text.c_str(), &ref);
        char out[64];
        (void)nameFormat(&ref, out, sizeof out);
        void* n = makeNode(nullptr, 0);
        if (n) {
            AtomHandle a = 0;
            (void)atomTableInit();
            a = atomIntern(text.c_str());
            (void)nodeSetNameText(n, a);
            atomRelease(a);
            atomTableFree();
            (void)nodeDeleteTree(n);
        }
    } else {
        ExprContext ctx;
        if (exprPrepare(&ctx, text.c_str()) == 0) {
            float v = 0;
            (void)exprEvaluate(&ctx, &v);
        }
        headlessClearMessageBoxes();
    }
    return 0;
}
