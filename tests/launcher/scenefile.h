// Scene files that the session tests open in the real modeler, written
// through the scene code: a new scene, the objects a test puts into it,
// the file saved and, when asked, one object named as its selection; an
// object of a scene read back found by its name.
// Include after GoogleTest, as session.h.
#pragma once

#include <string>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "tests/launcher/session.h"

// fill puts the objects into the new scene and says whether it could (when
// not, no file is written); selected, when given, is the object the scene
// has current.
template <typename F>
bool writeSceneFile(const std::string& path, F fill, const std::string& selected = "") {
    svResetAll();
    if (atomTableInit() < 0) return false;
    void* s = nullptr;
    if (sceneCreate(&s) < 0) return false;
    if (!fill(s)) {
        (void)nodeDeleteTree(s);
        return false;
    }
    const bool ok = objfileSaveScene(s, path.c_str(), 1) == 0;
    (void)nodeDeleteTree(s);
    return ok && (selected.empty() || selectInFile(path, selected));
}

// The object under parent by its name; names are kept with their copy
// number ("Base,1").
inline void* childNamed(void* parent, const char* name) {
    for (void* n = nodeFirstSubobject(parent); n; n = nodeNextSubobject(n)) {
        char got[64] = "";
        (void)nodeGetName(n, got, sizeof got);
        const std::string full = got;
        if (full.substr(0, full.find(',')) == name) return n;
    }
    return nullptr;
}
