// The 3D tool guide: after the user arms it and clicks a control, the
// recorded demonstration of that control is found in the guide index
// "vx3.cth" (entries of a 16-byte header, the control as u16 state and
// bit, the entry's events ending in 1574; one 1569 header after the last
// entry), the user's scene is kept in a file of the user's folder, the
// demonstration plays, and the user is offered the scene back.
//
// Holds: the kept scene file is deleted only when another copy of the
// scene exists (its own file, unchanged); a scene brought back keeps its
// changed mark, so its unsaved changes are still asked about.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"
#include "core/base/io/userfile.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/tutorial.h"
#include "core/ui/tutorial_internal.h"

namespace {
constexpr uint32_t kTitleEmpty = 5090;
constexpr uint32_t kNoEvent = 1564;

void box(uint32_t textId) {
    char title[80], text[256];
    (void)resLoadString(kTitleEmpty, title, sizeof title);
    (void)resLoadString(textId, text, sizeof text);
    (void)msgBoxInfoFmt(title, "%s", text);
}

// Passes over the payload of the current event; -1 for an unknown code.
int32_t skipPayload(FileStream* s, uint32_t code) {
    auto skip = [s](int32_t n) { return strmSeek(s, n, SEEK_CUR); };
    auto counted = [s, &skip](bool withState) {
        uint32_t n = 0;
        int32_t rc = strmRead32(s, &n, 1);
        if (rc < 0) return rc;
        if (n >= 256) return -1;
        if (n == 0) return 0;
        return skip(int32_t(n) + (withState ? 2 : 0));
    };
    switch (code) {
        case kTutState:
        case kTutClick:
        case kTutKey:
            return skip(4);
        case kTutDrag:
        case kTutDragScreen:
        case kTutPointer:
        case kTutMagnet:
            return skip(12);
        case kTutViewInput:
            return skip(16);
        case kTutEnd:
        case kTutEndOfEntry:
            return 0;
        case kTutFileName:
            return counted(true);
        case kTutUnknown:
        case kTutViewClosed:
            return skip(2);
        case kTutControlText: {
            int32_t rc = skip(2);
            if (rc < 0) return rc;
            uint32_t n = 0;
            if ((rc = strmRead32(s, &n, 1)) < 0) return rc;
            if (n >= 256) return -1;
            return n ? skip(int32_t(n)) : 0;
        }
        case kTutCaption:
            return counted(false);
        case kTutViewMoved:
            return skip(6);
        default:
            return -1;
    }
}

// Finds the entry of (state, bit); 0 with the stream at its first event
// and the entry's screen size, -1 when there is none or the index is
// damaged (the box already shown for a damaged one), or the read error.
int32_t findEntry(uint16_t state, uint16_t bit, uint32_t* width, uint32_t* height) {
    FileStream* s = gTutorial->file;
    gTutorial->code = kNoEvent;
    for (;;) {
        if (gTutorial->code == kTutEnd) return 0;  // an entry ended by the index's end
        uint32_t head[4] = {0, 0, 0, 0};
        if (strmRead32(s, head, 1) < 0) return -1;
        if (head[0] == kTutEnd) return -1;  // the end of the index: no entry
        if (strmRead32(s, head + 1, 3) < 0) return -1;
        if (head[0] == kTutMagic && head[1] == 53) {
            gTutorial->oldFormat = 0;
        } else if (head[1] == 250) {
            gTutorial->oldFormat = 1;
        } else {
            box(kStrUnknownReplayVersion);
            return -1;
        }
        uint16_t control[2];
        int32_t rc = strmRead16(s, control, 2);
        if (rc < 0) return rc;
        *width = head[2];
        *height = head[3];
        if (tutorialMapStateIn(control[0]) == state && control[1] == bit) return 0;
        do {
            uint32_t ev[2];
            if ((rc = strmRead32(s, ev, 2)) < 0) return rc;
            gTutorial->code = ev[0];
            if ((rc = skipPayload(s, ev[0])) < 0) {
                if (rc == -1) box(kStrUnknownReplayVersion);
                return rc;
            }
        } while (gTutorial->code != kTutEndOfEntry && gTutorial->code != kTutEnd);
    }
}

// After the demonstration: the user's scene back on Yes; the kept file is
// deleted only when the scene has another copy.
void offerScene(const char* kept, const std::string& sceneName, const char* title, bool changed) {
    if (msgBoxYesNoFmt("Replay finished", "Reload original scene?") == 1) {
        if (fileLoadSceneFile(kept) < 0) (void)msgBoxInfo(kStrError, kStrCannotLoadScene);
        stateSet(kStateSceneFilename, sceneName.empty() ? 0 : atomIntern(sceneName.c_str()));
        appSetTitleText(title);
        if (!sceneName.empty())
            (void)nodeClaimFileName(sceneGetCurrent(), sceneGetCurrent(), sceneName.c_str());
        fileMarkSceneChanged(changed ? 1 : 0);
        (void)fsDelete(kept);
        return;
    }
    if (changed || sceneName.empty()) {
        (void)msgBoxInfoFmt("Replay finished",
                            "Your scene as it was before the demonstration "
                            "is kept in\n%s.",
                            kept);
        return;
    }
    (void)fsDelete(kept);
}

// *told is set when the box already said all there is to say.
int32_t guide(uint16_t state, uint16_t bit, bool* told) {
    char path[kFsPathMax + 8] = "vx3.cth";
    const char* dir = atomGetString(svGet(kStateProgramDir));
    int32_t rc = fsJoinPath(dir ? dir : "", "vx3.cth", path);
    if (rc >= 0) rc = strmOpen(&gTutorial->file, path, "rb");
    if (rc < 0) {
        // The missing index is named, so the user knows what to put where.
        char title[80], text[256];
        (void)resLoadString(kTitleEmpty, title, sizeof title);
        (void)resLoadString(kStrNoDemoHelp, text, sizeof text);
        (void)msgBoxInfoFmt(title, "%s\n%s", text, path);
        *told = true;
        return rc;
    }
    gTutorial->trusted = tutorialIsOwnFile(path) ? 1 : 0;
    uint32_t width = 0, height = 0;
    if ((rc = findEntry(state, bit, &width, &height)) < 0) return rc;
    tutorialCheckScreen(width, height);

    const char* name = atomGetString(svGet(kStateSceneFilename));
    const std::string sceneName = name ? name : "";
    char title[128];
    appGetTitleText(title, sizeof title);
    const bool changed = fileGetSceneFlags() & kSceneChanged;
    char kept[kFsPathMax];
    if (fsUserFilePath("tmptmp99.scn", kUserFileWrite, kept) < 0 || fileWriteScene(kept) < 0) {
        (void)msgBoxInfoFmt("", "Can't save current scene file");
        return errCancelled;
    }
    // The scene is safe in the kept file: the reset's question about it
    // may be answered No without loss.
    fileMarkSceneChanged(0);
    rc = tutorialReplay();
    tutorialRestoreSettings();
    gTutorial->mode = 0;  // playback is over: the questions are the user's
    offerScene(kept, sceneName, title, changed);
    return rc;
}
}  // namespace

int32_t tutorialToolGuide(uint16_t state, uint16_t bit) {
    int32_t rc = tutorialBegin();
    if (rc < 0) return rc;
    bool told = false;
    rc = guide(state, bit, &told);
    if (rc < 0 && rc != errCancelled && !told) box(kStrNoToolHelp);
    tutorialEnd();
    stateSet(kStateInfogroups3, uint16_t(svGet(kStateInfogroups3) & ~0x10));
    return rc;
}
