// The track view: spans of object and folder rows, keys of track rows, and
// the selection, drags and clipboard of keys.
#pragma once

#include <vector>

#include "ruxeditor/ruxdoc.h"

// What lies under a point of the track view.
enum RuxHit { kHitNone = 0, kHitSpan = 1, kHitStart = 2, kHitEnd = 3, kHitKey = 4, kHitRow = 10 };

// The result of a hit test: the kind, the row's item and the key.
struct RuxHitResult {
    RuxHit kind = kHitNone;
    CRuxItem* item = nullptr;
    CKeyMarker* key = nullptr;
};

class CTrackView : public CView {
public:
    // The height of a row, the tree's row height.
    int m_rowHeight = 16;
    // The first visible tree row.
    int m_firstRow = 0;
    // The item shown in view row n (from the first visible row), or null.
    CRuxItem* rowItem(int n) const;
    // Sets the centre lines of the visible rows and their markers.
    void placeRows();
    RuxHitResult hitTest(int x, int y) const;
    // Adds every key whose point (enlarged by 4 and 5 pixels) meets the
    // rectangle, on the rows from its top edge to its bottom edge.
    void bandSelect(const RECT& r);
    CRuxEditDoc* doc() const { return static_cast<CRuxEditDoc*>(m_pDocument); }

    // ---- key selection (one list for the whole editor)
    bool isSelected(const CKeyMarker* k) const;
    void select(CKeyMarker* k);
    void deselect(const CKeyMarker* k);
    void clearSelection();
    const std::vector<CKeyMarker*>& selection() const { return m_selected; }

    // ---- mouse on a key: true when a drag of the key starts
    bool keyButtonDown(CKeyMarker* k, bool ctrl);
    // A step of the key drag to the frame under x (the drag object k);
    // shift set unless Shift is held: keys move, else they stretch.
    void keyDragStep(CKeyMarker* k, int x, bool shift);
    void keyDragEnd(CKeyMarker* k);
    // A step of a span drag (kinds 1 to 3) from the previous x to x.
    void spanDragStep(CRuxItem* row, RuxHit kind, int prevX, int x);
    void spanDragEnd(CRuxItem* row);
    // The frames the view scrolls by at x during a drag (0 inside).
    int autoScrollFrames(int x);

    // ---- operations on the selected keys
    void deleteSelected();
    void copySelected(bool cut);
    void paste(CRuxItem* row, float frame);
    bool clipboardEmpty() const { return m_clipEmpty; }

    // Forgets the markers of a model that is being deleted.
    void forgetModel() { m_selected.clear(); }
    // The copied keys go with the view.
    ~CTrackView() override { storeHolder(nullptr); }

private:
    void storeHolder(vlxSOBJ* holder);
    CRuxItem* commonTarget() const;
    std::vector<CKeyMarker*> m_selected;
    vlxSOBJ* m_clip = nullptr;
    bool m_clipEmpty = true;
};
