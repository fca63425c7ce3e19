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
    // After the keys of one object changed in the scene: updates only the
    // rows of that object and the spans above them, as a rebuild would.
    // False when that cannot stand for a rebuild (the object has no row, it
    // moved, or rows of objects would come or go); a rebuild must follow.
    bool refreshObject(const vlxSOBJ* o);
    // The first object item of the object, searched from the scene item.
    CRuxItem* findObjectItem(const vlxSOBJ* o) const;
    // True when the rows of these objects and those above them stand where
    // their objects are in the scene (the scene itself not among them).
    bool rowsHold(const std::vector<const vlxSOBJ*>& objects) const;
    // After the keys of these objects changed and their items were updated:
    // refreshes every span below the scene item and updates the scene item;
    // when their rows held before the edit, only what that would still
    // change, without walking the rows of other objects.
    void refreshAbove(const std::vector<const vlxSOBJ*>& objects, bool held);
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
    bool existsNow(const vlxSOBJ* o);
    std::string objectName(vlxSOBJ* o) const;
    void renameFromObject(CRuxItem* item);
    // True when every object item from the item's up to the scene item is
    // a child of its parent item's object in the scene.
    bool chainHolds(const CRuxItem* item) const;
    // The spans of every item above the item, up to the scene item.
    void refreshAncestors(CRuxItem* item);
    // The object items above the item as an update from the scene item
    // meets them: one that fails the filter goes (with the item); the others
    // are renamed and their spans refreshed. False when a row went.
    bool settleAbove(CRuxItem* item);
    // The same from the item itself upwards.
    bool settleFrom(CRuxItem* item);
    std::unique_ptr<CRuxItem> m_root;
    // The scene's objects, indexed once per rebuild (at its first check)
    // for its own checks.
    std::unordered_set<const vlxSOBJ*> m_index;
    bool m_indexed = false;
    // Counts object items made, deleted, or kept under a parent whose
    // object no longer holds theirs: an update that changed it changed the
    // tree's structure.
    unsigned long m_structure = 0;
    // Some object item was kept under a parent whose object no longer holds
    // its object (the last rebuild did not meet it in its new place): until
    // the next rebuild, an edit's rows are not known to be its only rows.
    bool m_displaced = false;
};

// The editor-wide flags of the key-frame editor.
struct RuxFlags {
    bool templateMissing = true;
    bool rebuildPending = false;
    bool shown = false;
    bool skipNextRebuild = false;
};
RuxFlags& ruxFlags();
