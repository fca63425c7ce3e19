// The reader of one document: start the request, open the file, parse one
// node per step, finish. Holds: a reader has at most one step pending; a
// reader that waits for a download or for a nested document has none,
// while its stack entry keeps the step it resumes with; only the reader on
// top of the stack is ever continued; a nested document that fails (an
// inline, a texture) ends alone and the world goes on without it, while a
// failure of the world itself or a stop unwinds the whole stack, so no
// half-built world is ever installed.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "core/VRML/DDELINK.h"
#include "core/VRML/NETHTTP.h"
#include "core/VRML/NETINET.h"
#include "core/VRML/VRMLBILD.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLHIST.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLINPT.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/VRML/VRMLNODE.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/VRMLTOKS.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/standins/vrml.h"
#include "core/view/sceneview.h"
#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/net/cache.h"
#include "core/net/gunzip.h"
#include "core/net/url.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"

namespace {

int32_t copyText(const char* text, char** out) {
    *out = nullptr;
    if (!text) return 0;
    void* p = nullptr;
    if (memDup(text, &p, strlen(text) + 1) < 0) return errNoMemory;
    *out = static_cast<char*>(p);
    return 0;
}

int32_t replaceText(char** var, const char* text) {
    char* copy = nullptr;
    if (int32_t rc = copyText(text, &copy); rc < 0) return rc;
    memFree(*var);
    *var = copy;
    return 0;
}

void endChain(VRMLReader* r) {
    r->nextStep = nullptr;
    appSetBusy(0);
}

// A reader of the background queue is on no stack level.
bool onTop(const VRMLReader* r) {
    const VRMLReaderStackEntry* top = VRMLReaderStackTop();
    return top && top->reader == r;
}

void popIfTop(const VRMLReader* r) {
    if (onTop(r)) VRMLReaderStackPop();
}

// The step ends here for good: the stack level goes.
void handedElsewhere(VRMLReader* r) {
    endChain(r);
    popIfTop(r);
}

bool endsWith(const char* name, const char* ending) {
    size_t n = strlen(name), e = strlen(ending);
    return n >= e && strcasecmp(name + n - e, ending) == 0;
}

// A local name goes to the web browser as a "file:///" URL.
int32_t toBrowser(const char* name) {
    if (!name) return -1;
    size_t n = strlen(name) + 16;
    char* url = static_cast<char*>(memAlloc(n));
    if (!url) return errNoMemory;
    if (VRMLIsLocalPath(name))
        netMakeFileUrl(name, url);
    else
        snprintf(url, n, "%s", name);
    int32_t ok = ddeOpenUrlInBrowser(url, "");
    memFree(url);
    return ok ? 0 : -1;
}

// A URL that begins with a scheme of its own ("smb:", "x-app:"; a single
// letter is a drive).
bool foreignScheme(const char* url) {
    size_t n = 0;
    while (isalnum(static_cast<unsigned char>(url[n])) || url[n] == '+' || url[n] == '-' ||
           url[n] == '.')
        ++n;
    return n >= 2 && url[n] == ':' && isalpha(static_cast<unsigned char>(url[0]));
}

void notAWorld(const char* url) {
    VRMLMessageText("VRML Error", "The inline %s is not a VRML world: it is skipped.", url);
}

void deleteDecompressed(VRMLReader* r) {
    if (r->url && VRMLIsCompressedName(r->url) && r->localFile) (void)unlink(r->localFile);
}

void showProgress(VRMLReader* r) {
    VRMLBrowseState* b = VRMLBrowse();
    if (r->state && r->state->line >= b->progressMark + 500) {
        b->progressMark += 500;
        statusShowMessageFloats(kStrParsingLines, static_cast<float>(b->progressMark), 0);
    }
}

bool inlineDone(const VRMLReader* r) {
    return r->inlineRecord &&
           (r->inlineRecord->flags & (kInlineLoaded | kInlinePlaced | kInlineCancelled));
}

// The document ends: only the document's own root Separator may still be
// open (groups[0] is the owner, groups[1] the root); the root is closed.
int32_t closeAtEnd(VRMLParseState* s, const char* url) {
    if (s->groupCount > 2) {
        VRMLShowParseError(static_cast<int32_t>(s->input->line), url ? url : "",
                           "The world ends inside an open group.");
        return -1;
    }
    VRMLNode* rec = VRMLCurrentGroupRecord(s);
    if (s->groupCount == 2 && rec && rec->code == VRMLTOK_SEPARATOR) {
        VRMLNode* closed = nullptr;
        int32_t rc = VRMLCloseGroup(s, &closed);
        VRMLNodeRelease(&closed);
        VRMLGroupPop(s);
        return rc;
    }
    return 0;
}

bool documentComplete(VRMLReader* r, int32_t code) {
    return r->state->groupCount <= 1 || code == VRMLTOK_EOF || inlineDone(r);
}

// Completes the node of the entry that waited for a nested document, as
// the parse step would have.
void completeWaitingNode(VRMLReaderStackEntry* e) {
    VRMLParseState* s = e->reader->state;
    VRMLNode* n = e->nodeRecord;
    int32_t rc = 0;
    if (n) {
        if (s->defDepth > 0)
            if (VRMLNode* g = VRMLCurrentGroupRecord(s)) rc = VRMLGroupAddChild(g, n);
        if (rc >= 0 && n->object) VRMLAttachObject(s, n);
        if (rc >= 0 && e->defFlagToken == VRMLTOK_DEF && e->defName)
            rc = VRMLDefRegister(s, n, e->defName);
        VRMLNodeRelease(&e->nodeRecord);
    }
    memFreeAndClear(&e->defName);
    e->nodeRecord = nullptr;
    e->nodeSlot = nullptr;
    e->defFlagToken = VRMLTOK_ERROR;
    (void)rc;
}

// Runs the steps of the reader whose entry is at level; 1 when it waits
// (for a download or a nested document), else 0 or the failure.
int32_t runAtLevel(VRMLReader* r, int32_t level, int32_t* result) {
    int32_t rc = 0;
    while (r->nextStep) {
        rc = r->nextStep(r);
        if (rc < 0) break;
    }
    *result = rc;
    return rc >= 0 && gVRMLReaderStack.top >= level ? 1 : 0;
}

// After a nested document completed: the waiting entry's reader goes on.
void resumeWaiting(int32_t result) {
    VRMLReaderStackEntry* top = VRMLReaderStackTop();
    if (!top) return;
    VRMLReader* w = top->reader;
    if (w->state &&
        (w->state->groupCount <= 1 || w->state->token.kind == VRMLTOK_EOF || inlineDone(w)))
        top->resume = VRMLReaderFinish;
    showProgress(w);
    if (top->kind == 0)
        VRMLAsyncFinishToplevel(result);
    else if (top->kind == 1)
        VRMLAsyncFinishInline(result);
}

// An inline whose document could not be had is named once, unless its
// reader has already said why.
void reportInlineFailure(const VRMLReader* r) {
    if (VRMLMessageCount() != r->messagesAtStart) return;
    const char* url = r->inlineRecord && r->inlineRecord->url ? r->inlineRecord->url : r->url;
    VRMLMessageText("VRML Error",
                    "Could not read the inline world %s: the world is shown without it.",
                    url ? url : "");
}

void toplevelEnd(VRMLReader* r, int32_t result) {
    VRMLBrowseState* b = VRMLBrowse();
    b->stop = 0;
    b->loading = 0;
    viewsFlushTextures();
    if (result == 0 && (VRMLIsWrlName(b->currentUrl) || VRMLIsGzipName(b->currentUrl)))
        (void)VRMLHistoryAdd(VRMLHistoryGet(), b->currentUrl);
    stateSet(kStateUrlField, atomIntern(b->currentUrl));
    b->currentUrl[0] = 0;
    if (result == 0) {
        if (void* scene = sceneGetCurrent()) (void)sceneCreateDefaultLights(scene);
        VRMLRedrawViews();
        statusShowMessage(0);
    } else if (r) {
        VRMLCacheDrop(nullptr, r->localFile);
    }
    VRMLRedrawIfPending();
    VRMLReaderFree(&r);
    appSceneSwitching = 0;
    fileMarkSceneChanged(0);
    VRMLUpdateNavButtons();
}

}  // namespace

// ---- life of a reader

int32_t VRMLReaderCreate(VRMLReader** out, const char* url, const char* localFile,
                         VRMLParseState* owner, VRMLInlineRecord* record, uint16_t install,
                         int32_t kind) {
    *out = nullptr;
    appSetBusy(1);
    VRMLCacheReset();
    auto* r = static_cast<VRMLReader*>(memCalloc(sizeof(VRMLReader)));
    int32_t rc = r ? 0 : errNoMemory;
    if (rc >= 0 && url && strncmp(url, "file:///", 8) == 0 &&
        (VRMLIsWrlName(url) || VRMLIsCompressedName(url))) {
        r->url = static_cast<char*>(memAlloc(strlen(url) + 9));
        if (r->url)
            netFileUrlToPath(url, r->url);
        else
            rc = errNoMemory;
    } else if (rc >= 0) {
        rc = copyText(url, &r->url);
    }
    if (rc >= 0) rc = copyText(localFile, &r->localFile);
    if (rc < 0) {
        if (r) {
            memFree(r->url);
            memFree(r->localFile);
            memFree(r);
        }
        statusShowMessage(0);
        appSetBusy(0);
        return errNoMemory;
    }
    r->ownerState = owner;
    r->inlineRecord = record;
    r->install = install;
    r->kind = static_cast<int16_t>(kind);
    r->cacheSlot = -1;
    r->resultFlags = 0;
    r->messagesAtStart = VRMLMessageCount();
    if (record) {
        record->flags |= kInlineLoading;
        VRMLInlineAddRef(record);
    }
    r->nextStep = VRMLReaderStartRequest;
    *out = r;
    return 0;
}

int32_t VRMLReaderDone(const VRMLReader* reader) {
    return reader->nextStep ? 0 : 1;
}

void VRMLReaderDestroy(VRMLReader* r) {
    if (!r->ownerState && r->state) VRMLParseStateFree(&r->state);
    r->state = nullptr;
    if (r->inlineRecord) {
        r->inlineRecord->flags =
            static_cast<uint16_t>((r->inlineRecord->flags | kInlineLoaded) & ~kInlineLoading);
        void* rec = r->inlineRecord;
        VRMLInlineRelease(&rec, 0);
        r->inlineRecord = nullptr;
    }
    memFreeAndClear(&r->url);
    memFreeAndClear(&r->localFile);
    if (r->input) r->input->destroy(&r->input);
    r->input = nullptr;
    (void)nodeDeleteAndClear(&r->rootGroup);
    if (r->kind == 0 && r->cacheSlot >= 0) VRMLCacheRelease(r->cacheSlot);
    r->cacheSlot = -1;
    (void)strmCloseAndClear(&r->downloadStream);
}

void VRMLReaderFree(VRMLReader** var) {
    if (!var || !*var) return;
    VRMLReaderDestroy(*var);
    memFree(*var);
    *var = nullptr;
}

int32_t VRMLReaderRunSteps(VRMLReader* r) {
    int32_t rc = 0;
    while (r->nextStep && rc >= 0) rc = r->nextStep(r);
    return rc;
}

// ---- step 1: where the document comes from

int32_t VRMLReaderStartRequest(VRMLReader* r) {
    int32_t rc = 0;
    const char* url = r->url ? r->url : "";
    r->nextStep = nullptr;
    if (r->localFile) {
        r->nextStep = VRMLReaderOpen;
        return 0;
    }
    bool world = VRMLIsWrlName(url) || VRMLIsCompressedName(url);
    bool remote = VRMLIsRemotePath(url);
    if (!remote && world) {
        if (url[0] == '.') {
            const char* dir = atomGetString(svGet(kStateProgramDir));
            size_t n = strlen(dir) + strlen(url) + 1;
            r->localFile = static_cast<char*>(memAlloc(n));
            if (!r->localFile) return endChain(r), errNoMemory;
            snprintf(r->localFile, n, "%s%s", dir, strlen(url) >= 2 ? url + 2 : "");
        } else if ((rc = copyText(url, &r->localFile)) < 0) {
            return endChain(r), rc;
        }
        r->nextStep = VRMLReaderOpen;
        return 0;
    }
    // A scene file replaces the scene only when the user opens it, never as
    // what a world names for itself.
    if (!remote && VRMLIsScnName(url) && !r->inlineRecord && r->kind == 0) {
        rc = objfileLoadScene(url, sceneLiveHolder(), 0);
        if (rc >= 0) {
            (void)copyText(url, &r->localFile);
            handedElsewhere(r);
            // Drawn at the end of the load, after the eye fit and the lights.
            VRMLBrowse()->redrawPending = 1;
            return rc;
        }
        endChain(r);
        statusShowMessage(0);
        return rc;
    }
    if (r->kind == 1 && endsWith(url, ".png")) {
        r->resultFlags |= static_cast<uint16_t>(VRMLIsPngName(url));
        handedElsewhere(r);
        return 0;
    }
    int16_t scheme = netUrlScheme(url);
    bool mine = r->kind == 0 ? world : VRMLIsKnownFileName(url) != 0;
    // Only http, ftp and file URLs are fetched; the others are the web
    // browser's, as is every document the world browser does not read.
    bool fileUrl = strncasecmp(url, "file:", 5) == 0;
    if (!mine || (scheme == netSchemeOther && !fileUrl) ||
        ((r->inlineRecord || r->kind == 1) && scheme == netSchemeNone && foreignScheme(url))) {
        appSetBusy(0);
        if (r->inlineRecord || r->kind == 1) {
            // Only a click hands a URL to the web browser: what a world
            // names for itself is skipped.
            if (r->inlineRecord) notAWorld(url);
            endChain(r);
            return -1;
        }
        rc = toBrowser(url);
        handedElsewhere(r);
        return rc;
    }
    if (fileUrl) {
        // A file URL of an image names a local file.
        r->localFile = static_cast<char*>(memAlloc(strlen(url) + 9));
        if (!r->localFile) return endChain(r), errNoMemory;
        netFileUrlToPath(url, r->localFile);
        r->nextStep = r->kind == 1 ? VRMLReaderFinish : VRMLReaderOpen;
        return 0;
    }
    int32_t slot = -1;
    if (const char* hit = VRMLCacheFind(url, &slot)) {
        (void)VRMLCacheUse(hit);
        if ((rc = copyText(hit, &r->localFile)) < 0) return endChain(r), rc;
        r->nextStep = r->kind == 1 ? VRMLReaderFinish : VRMLReaderOpen;
        return 0;
    }
    rc = VRMLTempFileName(url, r->kind, &r->localFile, &r->cacheSlot);
    if (rc >= 0 && strmOpen(&r->downloadStream, r->localFile, "wb") < 0) rc = -1;
    if (rc < 0) {
        endChain(r);
        statusShowMessage(0);
        return rc;
    }
    char domain[256];
    netSyncHttpDomain(domain, sizeof domain);
    bool syncHttp = scheme == netSchemeHttp && domain[0] && strstr(url, domain);
    if (scheme == netSchemeFtp || syncHttp) {
        (void)strmCloseAndClear(&r->downloadStream);
        char sch[kUrlPartSize], user[kUrlPartSize], pass[kUrlPartSize], host[kUrlPartSize],
            path[kUrlPartSize];
        uint16_t port = 0;
        netSplitUrl(url, sch, user, pass, host, &port, path);
        netHostWithPort(host, port);
        int32_t ok = scheme == netSchemeFtp
                         ? netFtpDownload(host, user, pass, path, r->localFile, url)
                         : netHttpDownload(host, path, r->localFile, url);
        r->nextStep = r->kind == 1 ? VRMLReaderFinish : VRMLReaderOpen;
        if (ok) {
            (void)VRMLCacheMarkComplete(r->localFile);
            return 0;
        }
        VRMLCacheDrop(nullptr, r->localFile);
        // A transfer that removed what it wrote (its box has said why)
        // leaves nothing to open.
        if (access(r->localFile, F_OK) != 0) {
            endChain(r);
            statusShowMessage(0);
            return -1;
        }
        return 0;
    }
    if (!onTop(r)) {
        // A background inline waits for the network on the stack, where the
        // download's end finds it.
        if (VRMLReaderStackPush(r, 1) < 0) {
            endChain(r);
            return -1;
        }
        VRMLInlineQueueHandOff(r);
    }
    if (netStartDownload(url, r) < 0) {
        endChain(r);
        statusShowMessage(0);
        return -1;
    }
    appSetBusy(0);
    r->nextStep = nullptr;
    if (VRMLReaderStackEntry* top = VRMLReaderStackTop())
        top->resume = top->kind == 2 ? VRMLReaderFinish : VRMLReaderOpen;
    return 0;
}

// ---- step 2: open the file

int32_t VRMLReaderOpen(VRMLReader* r) {
    r->nextStep = nullptr;
    const char* url = r->url ? r->url : "";
    FileStream* stream = nullptr;
    auto fail = [&](int32_t rc) {
        statusShowMessage(0);
        appSetBusy(0);
        if (r->input) {
            r->input->destroy(&r->input);
            r->input = nullptr;
        } else {
            (void)strmCloseAndClear(&stream);
        }
        return rc;
    };
    if (VRMLIsCompressedName(url)) {
        statusShowMessageString(kStrUncompressing, url);
        const char* out = gunzipToTempFile(r->localFile);
        if (!out) {
            VRMLMessageBox(kStrDecompressionError, kStrCannotUncompress,
                           url);  // "Could not uncompress file %s"
            return fail(-1);
        }
        if (replaceText(&r->localFile, out) < 0) return fail(errNoMemory);
    }
    if (int32_t rc = strmOpen(&stream, r->localFile, "rb"); rc < 0) {
        VRMLMessageBox(kStrVrmlError, kStrCannotOpen, r->localFile);  // "Could not open %s"
        return fail(rc);
    }
    if (r->kind == 0 && VRMLIsCompressedName(url)) {
        char head[17] = "";
        bool world =
            strmRead(stream, head, 16) >= 0 && strncasecmp(head, "#VRML V1.0 ascii", 16) == 0;
        if (!world && r->inlineRecord) {
            notAWorld(url);
            return fail(-1);
        }
        if (!world) {
            // Not a world: the browser shows what the file holds.
            (void)strmCloseAndClear(&stream);
            appSetBusy(0);
            int32_t rc = toBrowser(r->localFile);
            popIfTop(r);
            return rc;
        }
    }
    if (int32_t rc = VRMLInputSourceCreate(&r->input, stream, url, r->localFile, 1); rc < 0)
        return fail(rc);
    if (int32_t rc = VRMLCheckHeader(r->input); rc < 0) return fail(rc);
    int32_t rc = 0;
    if (!r->ownerState) {
        r->state = static_cast<VRMLParseState*>(memCalloc(sizeof(VRMLParseState)));
        if (!r->state) return fail(errNoMemory);
        rc = VRMLParseStateInit(r->input, nullptr, r->state);
    } else {
        r->state = r->ownerState;
        rc = VRMLParseStateReset(r->input, r->state, nullptr);
    }
    if (rc >= 0) rc = groupCreate(&r->rootGroup);
    if (rc < 0) return fail(rc);
    nodeHeader(r->rootGroup)->xform = *VRMLAxisConversion();
    r->state->rootOpen = 0;
    r->state->groups[0].group = r->rootGroup;
    VRMLBrowse()->progressMark = 0;
    VRMLNode* root = nullptr;
    rc = VRMLNodeCreate(&root, VRMLTOK_SEPARATOR, "Init-Separator");
    if (rc >= 0) rc = VRMLStateSaveAndPush(r->state, root);
    if (rc >= 0) rc = VRMLGroupOpen(r->state, root);
    if (rc >= 0) rc = VRMLGroupPush(r->state, root);
    VRMLNodeRelease(&root);
    if (rc < 0) return fail(rc);
    r->nextStep = VRMLReaderParse;
    return 0;
}

// ---- step 3: one node

int32_t VRMLReaderParse(VRMLReader* r) {
    VRMLReaderStackEntry* top = VRMLReaderStackTop();
    if (top) top->resume = VRMLReaderParse;
    int32_t depth = gVRMLReaderStack.top;
    int32_t code = 0;
    int32_t rc = VRMLParseStep(r->state, &code);
    if (gVRMLReaderStack.top > depth) {
        r->nextStep = nullptr;  // suspended until the nested reader completes
        return rc;
    }
    if (top) top->resume = nullptr;
    if (rc >= 0 && code == VRMLTOK_EOF) rc = closeAtEnd(r->state, r->url);
    if (rc < 0) {
        statusShowMessage(0);
        appSetBusy(0);
        r->nextStep = nullptr;
        deleteDecompressed(r);
        return rc;
    }
    if (documentComplete(r, code)) {
        r->nextStep = VRMLReaderFinish;
        deleteDecompressed(r);
    }
    showProgress(r);
    return 0;
}

// ---- step 4: the document is read

int32_t VRMLReaderFinish(VRMLReader* r) {
    int32_t rc = 0;
    if (r->kind == 0) {
        if (r->install) {
            uint16_t mode = svGet(kStateWorldMode);
            rc = VRMLSceneReplace();
            if (rc >= 0) (void)VRMLSceneApplyInfo(r->state);
            stateSet(kStateWorldMode, mode);
        }
        if (rc >= 0 && !r->inlineRecord) {
            rc = VRMLMoveRootToScene(r->state, r->rootGroup);
        } else if (rc >= 0) {
            VRMLInlineRecord* rec = r->inlineRecord;
            rec->flags = static_cast<uint16_t>((rec->flags | kInlineLoaded) & ~kInlineLoading);
            rec->content = r->rootGroup;
            r->rootGroup = nullptr;
            if (VRMLLoadMode() & 4) VRMLRedrawObject(selGetCurrobj());
            void* var = rec;
            VRMLInlineRelease(&var, 0);
            r->inlineRecord = nullptr;
        }
        if (rc >= 0 && r->install) rc = VRMLSetupCamera(r->state);
    }
    r->nextStep = nullptr;
    statusShowMessage(0);
    appSetBusy(0);
    bool top = onTop(r);
    VRMLReaderDestroy(r);
    if (rc == 0 && top) VRMLReaderStackPop();
    return rc;
}

// ---- continuing after a download or a nested document

void VRMLAsyncFinishToplevel(int32_t result) {
    VRMLReaderStackEntry* e = VRMLReaderStackTop();
    if (!e) return;
    VRMLReader* r = e->reader;
    int32_t level = gVRMLReaderStack.top;
    if (result >= 0) {
        r->nextStep = e->resume;
        if (r->url) snprintf(VRMLBrowse()->currentUrl, kVRMLUrlBufferSize, "%s", r->url);
        if (runAtLevel(r, level, &result)) return;  // suspended again
    }
    // The lights of a world that failed die with its tree.
    if (result < 0 && gVRMLReaderStack.top >= level) VRMLReaderStackPop();
    toplevelEnd(r, result < 0 ? result : 0);
}

void VRMLInlineReportFailure(const VRMLReader* reader) {
    if (reader) reportInlineFailure(reader);
}

void VRMLInlineReaderFailed(VRMLReader* reader, int32_t level) {
    reportInlineFailure(reader);
    VRMLCacheReset();
    bool freed = false;
    while (gVRMLReaderStack.top >= level) {
        // These levels' steps have all returned: what their entries hold is
        // theirs. The level below still runs the builder that asked.
        VRMLReaderStackEntry* e = VRMLReaderStackTop();
        VRMLReader* r = e->reader;
        memFreeAndClear(&e->defName);
        VRMLNodeRelease(&e->nodeRecord);
        if (void* g = e->inlineGroup) {
            e->inlineGroup = nullptr;
            (void)nodeDeleteTree(g);
        }
        if (r == reader) freed = true;
        VRMLReaderFree(&r);
        VRMLReaderStackPop();
    }
    if (!freed) VRMLReaderFree(&reader);
}

void VRMLAsyncFinishInline(int32_t result) {
    VRMLReaderStackEntry* e = VRMLReaderStackTop();
    if (!e) return;
    VRMLReader* r = e->reader;
    int32_t level = gVRMLReaderStack.top;
    if (result >= 0) {
        r->nextStep = e->resume;
        if (runAtLevel(r, level, &result)) return;
    }
    if (result < 0 && VRMLBrowse()->stop) return VRMLCleanupReaderStack();
    if (result < 0) {
        // The world goes on without this inline.
        VRMLInlineReaderFailed(r, level);
    } else {
        VRMLReaderFree(&r);
    }
    VRMLReaderStackEntry* w = VRMLReaderStackTop();
    if (!w) {
        VRMLInlineQueueBackgroundDone();  // a background inline: its group places it
        return;
    }
    if (result < 0) {
        if (void* g = w->inlineGroup) {
            w->inlineGroup = nullptr;
            if (w->nodeRecord) w->nodeRecord->object = nullptr;
            (void)nodeDeleteTree(g);
        }
        completeWaitingNode(w);
        resumeWaiting(0);
        return;
    }
    if (auto* g = static_cast<GroupNode*>(w->inlineGroup)) {
        if (auto* rec = static_cast<VRMLInlineRecord*>(g->inlineRecord)) {
            (void)VRMLInlinePlace(rec, rec->target);
            VRMLInlineRelease(&g->inlineRecord, 1);
        }
        g->groupFlags |= kGroupInlinePlaced;
        if (w->nodeRecord) w->nodeRecord->object = g;
        w->inlineGroup = nullptr;
    }
    completeWaitingNode(w);
    resumeWaiting(0);
}

void VRMLAsyncFinishTexture2(int32_t result) {
    VRMLReaderStackEntry* e = VRMLReaderStackTop();
    if (!e) return;
    VRMLReader* r = e->reader;
    int32_t level = gVRMLReaderStack.top;
    if (result >= 0) {
        r->nextStep = e->resume;
        if (runAtLevel(r, level, &result)) return;
    }
    if (result < 0 && VRMLBrowse()->stop) return VRMLCleanupReaderStack();
    // An image that could not be had leaves the placeholder; the world
    // goes on.
    if (gVRMLReaderStack.top >= level) VRMLReaderStackPop();
    VRMLReaderFree(&r);
    VRMLReaderStackEntry* w = VRMLReaderStackTop();
    if (!w) return;
    VRMLTraversal& t = w->reader->state->traversal;
    const char* hit = t.textureFile ? VRMLCacheFind(t.textureFile, nullptr) : nullptr;
    (void)replaceText(&t.textureFile, hit ? hit : kVRMLNoTexture);
    completeWaitingNode(w);
    resumeWaiting(0);
}

void VRMLCleanupReaderStack() {
    VRMLReaderStackEntry* top = VRMLReaderStackTop();
    if (!top) return;
    if (gVRMLReaderStack.top > 0 || top->kind != 0) {
        VRMLCacheReset();
        VRMLReader* r = top->reader;
        memFreeAndClear(&top->defName);
        VRMLNodeRelease(&top->nodeRecord);
        VRMLReaderFree(&r);
        VRMLReaderStackPop();
        top = VRMLReaderStackTop();
        if (!top) {
            VRMLInlineQueueBackgroundDone();
            return;
        }
    }
    // The level below waited for the one that failed.
    if (top->nodeRecord) VRMLNodeRelease(&top->nodeRecord);
    memFreeAndClear(&top->defName);
    if (top->kind == 0)
        VRMLAsyncFinishToplevel(-1);
    else if (top->kind == 1)
        VRMLCleanupReaderStack();  // that level goes too
}
