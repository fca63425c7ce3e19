// The track view: spans of object and folder rows, keys of track rows, and
// the selection, drags and clipboard of keys.
#pragma once

#include <vector>

#include "platform/win32/win32.h"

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
    const vlxSOBJ* clipboard() const { return m_clip; }

    // A marker is deleted: out of the selection and the drag.
    void markerGone(const CKeyMarker* k);
    // Forgets the markers of a model that is being deleted.
    void forgetModel() { m_selected.clear(); }
    // The copied keys and the drawing tools go with the view.
    ~CTrackView() override {
        storeHolder(nullptr);
        dropTools();
    }

    // ---- the window
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Paints the visible rows into dc (client coordinates; the horizontal
    // scroll is applied here).
    void paint(HDC dc);
    // A command of the view; false when the view leaves it to the frame.
    bool onCommand(UINT id);
    // Scrolls to the horizontal position; the ruler follows.
    void scrollTo(int pos);
    void setScrollSizes();
    // The XOR line of the current frame through the whole view.
    void drawTimeLine(HDC dc);
    // Repaints the area of a key and the band of a row.
    void repaintKey(const CKeyMarker* k);
    void repaintRow(const CRuxItem* item);
    // True while the ruler drags one of its markers.
    bool m_rulerDragging = false;
    // The x of the ruler's drag line over the view, -1 when none is drawn.
    int m_rulerLine = -1;
    // The point of the last right click, snapped, that menu commands use.
    POINT m_menuPoint{};

private:
    void makeTools();
    void dropTools();
    void buttonDown(int x, int y, UINT keys);
    void mouseMove(int x, int y, UINT keys);
    void buttonUp(int x, int y, UINT keys);
    void rightDown(int x, int y);
    void dragStep(int x, UINT keys);
    void dragLines(bool draw);
    void afterEdit(CRuxItem* row);
    void wholeSpan(CRuxItem* row, bool cut);
    void deleteAt(const RuxHitResult& hit);
    // Drawing tools.
    HPEN m_barPen = nullptr;
    HPEN m_framePen = nullptr;
    HPEN m_greenPen = nullptr;
    HBRUSH m_faceBrush = nullptr;
    HBRUSH m_textBrush = nullptr;
    HBRUSH m_shadowBrush = nullptr;
    HBRUSH m_windowBrush = nullptr;
    // Drag state: a row's item (kinds 1 to 3) or a key (kind 4).
    CRuxItem* m_dragRow = nullptr;
    CKeyMarker* m_dragKey = nullptr;
    RuxHit m_dragKind = kHitNone;
    POINT m_last{};
    std::vector<int> m_lines;
    // A press on a key without Ctrl that may end without a drag.
    CKeyMarker* m_pressKey = nullptr;
    // The rubber band: its corner and the rectangle last drawn.
    bool m_banding = false;
    POINT m_bandFrom{};
    RECT m_band{};

    void storeHolder(vlxSOBJ* holder);
    CRuxItem* commonTarget() const;
    std::vector<CKeyMarker*> m_selected;
    vlxSOBJ* m_clip = nullptr;
    bool m_clipEmpty = true;
};
