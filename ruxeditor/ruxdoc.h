// The editor's document: a tree of items mirroring the animated objects of
// the live scene and their tracks, the display filter and the time line.
// Everything comes from the scene through the exported interface.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/mfc/mfc.h"
#include "vlxapi.h"

enum RuxItemKind { kRuxObject = 1, kRuxFolder = 2, kRuxTrack = 3 };

class CRuxItem;

// One key of a track item.
class CKeyMarker : public CObject {
public:
    CRuxItem* track = nullptr;
    int y = 0;
    float time = 0;
};

// One tree row.
class CRuxItem : public CObject {
public:
    std::string name;
    int kind = kRuxObject;
    CRuxItem* parent = nullptr;
    std::vector<std::unique_ptr<CRuxItem>> children;
    std::vector<std::unique_ptr<CKeyMarker>> keys;
    HTREEITEM row = 0;
    float spanStart = 0;
    float spanEnd = 0;
    vlxSOBJ* obj = nullptr;
    // The API object type of objects, the API attribute type of tracks.
    int type = 0;
    int depth = 0;
    int y = 0;

    CRuxItem* child(const vlxSOBJ* o, int kindOf) const;
    CRuxItem* track(int attr) const;
    CRuxItem* folder() const;
    // The nearest object item at or above this one (the root excluded).
    CRuxItem* objectItem();
    // The object that owns this row's keys: a track's folder object.
    vlxSOBJ* keyObject() const;
};

// The display filter ("Filter" section of the profile).
struct RuxFilter {
    int objDisplay = 0;
    int showTracks = 1;
    int lights = 0;
    int cameras = 0;
    int plugins = 0;
    int axes = 0;
};

class CRuxEditDoc : public CDocument {
public:
    CRuxEditDoc();
    ~CRuxEditDoc() override;

    // ---- time line
    static constexpr int kOrigin = 8;
    float zoom = 3;
    int hScroll = 0;
    int vScroll = 0;
    int startFrame = 0;
    int endFrame = 150;
    int curFrame = 0;
    float baseRate = 30;
    int rulerLength = 0;
    int lengthFrames = 0;
    int status[2] = {0, 0};

    RuxFilter filter;
    // The rows the items are shown in (the object tree view's control).
    CTreeCtrl* tree = nullptr;
    // Told after a sync: the frame box and the ruler follow the frames.
    std::function<void()> onSynced;
    // Told of every key marker before it is deleted.
    std::function<void(const CKeyMarker*)> onMarkerGone;

    CRuxItem* root() const { return m_root.get(); }
    CRuxItem* sceneItem() const;

    void rebuild();
    void deleteModel();
    void syncFromScene();
    void commitFromRuler();
    void computeRulerLength();
    void setZoom(float z);
    void statusFromItem(const CRuxItem* item);
    void statusFromPoint(int x);

    int frameToPixel(float frame) const;
    int pixelToFrame(int x) const;
    int snapPixel(int x) const;

    bool passesFilter(vlxSOBJ* o) const;
    void updateItem(CRuxItem* item, int budget);
    // Updates the nearest object item at or above the item.
    void updateObjectOf(CRuxItem* item, int budget);
    void refreshSpans(CRuxItem* item, int flags);
    // False (and the stale object item deleted) when the item's object is
    // no longer in the scene.
    bool objectExists(CRuxItem* item);
    void deleteItem(CRuxItem* item);
    void selectCurrent();
    // Every object of the scene, walked now.
    static bool inScene(const vlxSOBJ* o);

    void loadFilter();
    void saveFilter() const;
    static const char* defaultName(int apiType);
    static int rowImage(const CRuxItem* item);
    // True while the editor itself selects a row.
    bool selecting = false;

private:
    CRuxItem* makeItem(CRuxItem* parent, std::string name, int kind, vlxSOBJ* o, int type,
                       bool first);
    void ensureRow(CRuxItem* item, bool first);
    void updateTracks(CRuxItem* item);
    void refreshOne(CRuxItem* item);
    void dropMarkers(const CRuxItem* item);
    void reconcile();
    bool existsNow(const vlxSOBJ* o) const;
    std::string objectName(vlxSOBJ* o) const;
    std::unique_ptr<CRuxItem> m_root;
    // The scene's objects, indexed once per rebuild for its own checks.
    std::unordered_set<const vlxSOBJ*> m_index;
    bool m_indexed = false;
};

// The editor-wide flags of the key-frame editor.
struct RuxFlags {
    bool templateMissing = true;
    bool rebuildPending = false;
    bool shown = false;
    bool skipNextRebuild = false;
};
RuxFlags& ruxFlags();
