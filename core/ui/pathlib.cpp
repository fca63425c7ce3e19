// The path library; see pathlib.h.
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/peditops.h"
#include "core/anim/path.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/pathlib.h"

#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/pathtool.h"
#include "core/model/contour.h"
#include "core/model/sceneadd.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/fsutil.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/standins/pointedit.h"
#include "core/ui/filedlg.h"
#include "core/ui/libstrip.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"

namespace {

constexpr uint32_t kTagPath = chunkTag("Path");
// The tag is padded with a space to the four characters that a chunk tag has.
constexpr uint32_t kTagEnd = chunkTag("END ");
// The size handed to nodeGetName, and so the least room that a buffer passed to pathLibGetName
// must have.
constexpr int32_t kNameSize = 33;

// The node that owns the library: its subobjects are the paths, and a path's index is its place
// among them. Null until the library is opened or read from a file.
void* gRoot = nullptr;
bool gChanged = false;  // paths removed or renamed since the last load, save or new

// Walks the list from the first path, counting from 0. A negative index, an index past the end or
// a closed library gives null, so callers can pass a selection without checking it.
void* pathAt(int32_t index) {
    if (!gRoot || index < 0) return nullptr;
    void* p = nodeFirstSubobject(gRoot);
    for (int32_t i = 0; p && i < index; ++i) p = nodeNextSubobject(p);
    return p;
}

// Tool-group bits (state 36) and point-edit modes (state 100) that choose
// what is added.
constexpr uint16_t kToolPath = 0x800;
constexpr uint16_t kToolSplinePolygon = 0x1000;
constexpr uint16_t kPeditSweeps = 0x20 | 0x40 | 0x100;  // Sweep, Tip, Macro/Sweep
constexpr uint16_t kPeditContext = 0x1;
constexpr uint16_t kPeditFaces = 0x8;
constexpr uint16_t kPeditMacroSweep = 0x100;
// The frame types a spline polygon's path is given: move, rotate, scale.
constexpr uint16_t kSplineTracks[] = {3, 2, 4};

// A new unattached path named with the string, holding a copy of source's
// animation script when it has one; null when it cannot be made.
void* newPath(uint32_t nameId, void* source) {
    void* p = nullptr;
    if (pathCreate(&p, nullptr) < 0 || !p) return nullptr;
    char text[kNameTextBuffer];
    (void)resLoadString(nameId, text, sizeof text);
    // If either step fails the node is deleted and p becomes null, so the caller never gets a
    // half-made path.
    if (nodeSetName(p, text, 0) < 0 || animCopyScript(source, p) < 0)
        (void)nodeDeleteAndClearRaw(&p);
    return p;
}

// The path of a spline polygon: its script, with move, rotate and scale
// tracks; null when it cannot be made.
void* splinePath(void* object) {
    void* p = newPath(8280, object);  // "Path"
    // The copy brings no script when the object has none, and the tracks below need one to be
    // added to.
    if (p && !animGetScript(p)) {
        void* script = nullptr;
        if (animScriptCreate(p, &script) < 0) (void)nodeDeleteAndClearRaw(&p);
    }
    // A failure sets p to null, and the remaining turns then do nothing.
    for (uint16_t type : kSplineTracks) {
        AnimTrack* t = nullptr;
        if (p && animAddTrack(p, type, &t) < 0) (void)nodeDeleteAndClearRaw(&p);
    }
    return p;
}

void stateHandler(uint16_t state, uint16_t value, uint16_t old) {
    pathLibStateSet(state, value, old);
}
void renameHandler(uint16_t, uint16_t value, uint16_t) {
    pathLibRename(value);
}
void commandHandler(uint16_t, uint16_t value, uint16_t) {
    pathLibCommand(value);
}

}  // namespace

// Can be called repeatedly: once a root exists, the call keeps the library and its selection as
// they are.
int32_t pathLibOpen() {
    (void)stateRegisterHandler(84, 84, stateHandler);
    (void)stateRegisterHandler(85, 85, renameHandler);
    (void)stateRegisterHandler(86, 86, commandHandler);
    (void)stateRegisterHandler(87, 88, stateHandler);
    if (gRoot) return 0;
    svSet(kStatePathSelected, 0);
    svSet(kStatePathFirst, 0);
    // The library starts as an empty root. When the default file can be read, pathLibReadFile
    // replaces this root; when it cannot, the empty library stays and opening still succeeds.
    if (pathCreate(&gRoot, nullptr) < 0 || !gRoot) return errNoMemory;
    (void)pathLibLoadDefault();
    return 0;
}

void pathLibClose() {
    if (gRoot) (void)nodeDeleteAndClearRaw(&gRoot);
    gChanged = false;
}

void* pathLibRoot() {
    return gRoot;
}

// The local handle is a reference of its own, either added to the one in the state variable or
// newly interned, and it is released at the end. A file that is not found is no error and gives 0.
int32_t pathLibLoadDefault() {
    AtomHandle name = svGet(kStatePathLibName) ? atomAddRef(svGet(kStatePathLibName)) : 0;
    if (!name) {
        char text[64];
        (void)resLoadString(kStrDefaultPathLib, text, sizeof text);
        name = atomIntern(text);
    }
    int32_t rc = 0;
    if (fsLocate(&name) == 0) {
        rc = pathLibReadFile(atomGetString(name));
        // The state variable gets a second reference, since the local one is released below.
        if (rc >= 0) stateSet(kStatePathLibName, atomAddRef(name));
    }
    if (name) atomRelease(name);
    return rc;
}

int32_t pathLibCount() {
    int32_t n = 0;
    for (void* p = gRoot ? nodeFirstSubobject(gRoot) : nullptr; p; p = nodeNextSubobject(p)) ++n;
    return n;
}

void* pathLibGetSelected() {
    // The cast turns a stored 65535 back into -1, the selection of an empty library, for which
    // pathAt gives null.
    return pathAt(static_cast<int16_t>(svGet(kStatePathSelected)));
}

int32_t pathLibGetName(int32_t index, char* buffer) {
    void* p = pathAt(index);
    if (!p) {
        if (buffer) buffer[0] = 0;
        return -1;
    }
    int32_t n = nodeGetName(p, buffer, kNameSize);
    // A path without a readable name gives 0, so a negative result always means that there is no
    // path at the index.
    return n < 0 ? 0 : n;
}

// The path tool is asked first, then the spline polygon tool, and the point-edit sweeps only when
// neither is on. If nothing can be made, the last path is still selected.
void pathLibAddCurrent() {
    const uint16_t tools = svGet(kStateTool);
    void* current = selGetCurrobj();
    void* path = nullptr;
    if (tools & kToolPath) {
        path = newPath(8279, current);  // "Anim"
    } else if (!(tools & kToolSplinePolygon)) {
        if ((svGet(kStatePEditMode) & kPeditSweeps) && current)
            if (void* record = peditFindAnimatedRecord(current))
                path = newPath(8281, record);  // "Macro"
    } else if (current) {
        path = splinePath(current);
    }
    // Attaching makes the name unique among the library's paths.
    if (path && gRoot && nodeAttachChild(gRoot, path) >= 0) {
        // From here the root owns the path; in the other branch it is still ours and is deleted.
        gChanged = true;
    } else if (path) {
        (void)nodeDeleteAndClearRaw(&path);
    }
    const int32_t count = pathLibCount();
    svSet(kStatePathSelected, static_cast<uint16_t>(count - 1));
    // Keeps the new path among the four from the first shown one. With 7 paths and first 0, first
    // becomes 3, covering 3 to 6; with 3 paths the limit is -1 and first stays.
    if (static_cast<int16_t>(svGet(kStatePathFirst)) < count - 4)
        svSet(kStatePathFirst, static_cast<uint16_t>(count - 4));
    pathListInvalidate(-1);
}

// State 84 carries commands and returns before the value is stored; the other states end in the
// svSet at the bottom.
void pathLibStateSet(uint16_t state, uint16_t value, uint16_t old) {
    if (state == 84) {
        if (value == 1) {
            pathLibAddCurrent();
        } else if (value == 2) {
            if (void* p = pathLibGetSelected()) {
                (void)nodeDeleteAndClearRaw(&p);
                gChanged = true;
            }
            pathListInvalidate(-1);
            // The index stays the same but now belongs to the path that followed the deleted one,
            // so the selection is set again to bring its name up to date.
            stateSet(kStatePathSelected, svGet(kStatePathSelected));
        } else if (value == 4 || value == 8) {
            // The same value a second time closes the list: 4 after 0 sets bit 0x4, 4 after 4
            // clears it. Going from 4 to 8 only changes the list's mode and leaves it open.
            if (!(old & value)) {
                svSet(kStatePathLibList, value);
                stateSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) | 0x4));
            } else {
                svSet(kStatePathLibList, 0);
                stateSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) & ~0x4));
            }
        }
        return;
    }
    if (state == 87) {
        char name[kNameSize];
        AtomHandle prev = svGet(kStatePathLibRename);
        if (pathLibGetName(static_cast<int16_t>(value), name) >= 0) {
            svEnable(kStatePathLibRename, 0xFFFF);
            svSet(kStatePathLibRename, atomIntern(name));
        } else {
            (void)svDisable(kStatePathLibRename, 0xFFFF);
            svSet(kStatePathLibRename, 0);
        }
        // Released last, after the new name is interned and stored, so an atom with the same text
        // is not dropped in between.
        if (prev) atomRelease(prev);
    }
    svSet(static_cast<int16_t>(state), value);
}

// Takes over the caller's reference to the atom and releases it on every way through, even when no
// path is selected.
void pathLibRename(AtomHandle atom) {
    void* p = pathLibGetSelected();
    const char* text = atomGetString(atom);
    if (p && text) {
        char parsed[kNameTextBuffer];
        NodeNameRef ref = {parsed, 0, 0, nullptr};
        if (nameParse(text, &ref) > 0 && nodeSetName(p, ref.text, ref.number) >= 0) gChanged = true;
        pathListInvalidate(-1);
    }
    if (atom) atomRelease(atom);
    // Setting the selection again makes the name field show the name the path really has, also
    // when the text was refused.
    stateSet(kStatePathSelected, svGet(kStatePathSelected));
}

// Reads into a separate root and replaces the library only when the whole file has been read, so a
// bad file leaves the present paths as they were.
int32_t pathLibReadFile(const char* path) {
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path);
    if (rc >= 0) rc = chunkFind(&f, kTagPath);
    while (rc >= 0 && f.tag != kTagEnd) {
        (void)objfileReadChunk(&f);
        // Moves to the chunk's recorded end, so a chunk that was not read, or only in part, does
        // not upset the next header.
        if (f.endPos > 0 && (rc = strmSeek(f.stream, f.endPos, 0)) < 0) break;
        rc = chunkReadHeader(&f);
    }
    void* root = f.root;
    (void)chunkClose(&f);
    // A failure after some chunks leaves a partial tree, which is deleted here. A file that reads
    // well but yields no root counts as bad input.
    if (rc < 0 || !root) {
        if (root) (void)nodeDeleteAndClearRaw(&root);
        return rc < 0 ? rc : errBadInput;
    }
    pathLibClose();
    gRoot = root;
    gChanged = false;
    pathListInvalidate(-1);
    stateSet(kStatePathSelected, 0);
    return 0;
}

int32_t pathLibWriteFile(const char* path, uint16_t form) {
    if (!gRoot) return errNotFound;
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path, form);
    if (rc >= 0) {
        f.root = gRoot;
        rc = nodeSerialize(gRoot, &f);
    }
    if (rc >= 0) rc = objfileWriteChildren(gRoot, &f);
    // The end chunk is written only after the root and all its children succeeded, and this call
    // also closes the file; the failure path closes it separately.
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    (void)chunkClose(&f);
    return rc;
}

int32_t pathLibReset() {
    if (!gRoot) {
        (void)pathLibOpen();
    } else {
        while (void* p = nodeFirstSubobject(gRoot)) {
            // Without this break a path that cannot be deleted would be found first again and the
            // loop would not end.
            if (nodeDeleteAndClearRaw(&p) < 0) break;
        }
    }
    gChanged = false;
    pathListInvalidate(-1);
    stateSet(kStatePathSelected, 0);
    stateSet(kStatePathLibName, 0);
    return 0;
}

// A negative answer is cancel, 0 is no, and a positive one saves. A save that fails or is
// cancelled counts as cancel, so the caller keeps the unsaved paths.
int32_t pathLibConfirmDrop() {
    if (!gChanged) return 0;
    const int32_t answer = msgBoxYesNoCancelFmt(
        "Path Library", "The path library has unsaved changes.\nSave it first?");
    if (answer < 0) return errCancelled;
    if (answer == 0) return 0;
    return pathLibSave() < 0 ? errCancelled : 0;
}

int32_t pathLibLoad() {
    if (pathLibConfirmDrop() < 0) return 0;
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 9, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    if (pathLibReadFile(atomGetString(rec.chosen)) >= 0) {
        // The dialog's reference to the chosen name passes to the state variable here; on failure
        // it is released instead.
        stateSet(kStatePathLibName, rec.chosen);
    } else {
        (void)msgBoxInfo(kStrError, kStrCannotLoadPathLib);
        atomRelease(rec.chosen);
    }
    (void)pathLibOpen();
    stateSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) | 0x4));
    stateSet(kStatePathFirst, 0);
    return 0;
}

int32_t pathLibSave() {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 9, 0);
    if (fileDlgSave(&rec) != 0 || !rec.chosen) return errCancelled;
    int32_t rc = pathLibWriteFile(atomGetString(rec.chosen), kChunkFormBinary);
    if (rc < 0) {
        (void)msgBoxInfo(kStrError, kStrCannotSavePathLib);
        atomRelease(rec.chosen);
        return rc;
    }
    stateSet(kStatePathLibName, rec.chosen);
    // Cleared only after the file has been written, so a failed save is still asked about later.
    gChanged = false;
    return 0;
}

void pathLibCommand(uint16_t value) {
    if (value == 1) {
        (void)pathLibLoad();
    } else if (value == 2 || value == 4) {
        (void)pathLibSave();
    } else if (value == 16384) {
        if (pathLibConfirmDrop() >= 0) (void)pathLibReset();
    }
}

// The point-edit modes come before the tools, so a path is swept even while the path tool is on.
void pathLibApply() {
    void* path = pathLibGetSelected();
    if (!path) return;
    void* obj = selGetCurrobj();
    const uint16_t pedit = svGet(kStatePEditMode);
    const uint16_t tools = svGet(kStateTool);
    if (pedit & (kPeditContext | kPeditFaces)) {
        peditSweepAlongPath(path, 0);
        // Changes the mode after the first sweep, so applying again takes the branch below and
        // passes 1 instead of 0.
        stateSet(kStatePEditMode, kPeditMacroSweep);
    } else if (pedit & kPeditMacroSweep) {
        peditSweepAlongPath(path, 1);
    } else if (tools & kToolSplinePolygon) {
        pathApplyToObject(path, obj);
        viewsRedrawCurrent();
    } else if (tools & kToolPath) {
        pathApplyToObject(path, obj);
        if (obj) {
            (void)animRestoreBaseTree(obj);
            (void)animEvaluate(obj, 0);
            viewsRedrawCurrent();
            animSyncTimeToObject(obj, 0);
        }
    } else {
        // A flat object of the path's outline, made on a path node of its
        // own that goes again.
        void* tmp = nullptr;
        void* script = nullptr;
        AnimTrack* move = nullptr;
        // The chain stops at the first failure, and the delete at the end removes whatever part of
        // the temporary node was made.
        if (pathCreate(&tmp, nullptr) >= 0 && animScriptCreate(tmp, &script) >= 0 &&
            animAddTrack(tmp, 3, &move) >= 0) {
            pathApplyToObject(path, tmp);
            Contour* c = pathSplineToContour(tmp);
            Polyhedron* poly = nullptr;
            if (c && contourListToPolyh(&poly, &c, nullptr, nullptr) >= 0 && poly)
                (void)sceneAddObject(poly, 3);
            // The conversion was given the address of c and may have changed it, so c is tested
            // again before it is freed.
            if (c) contourListFree(c);
        }
        if (tmp) (void)nodeDeleteTree(tmp);
    }
    pathListInvalidate(-1);
}
