// The time ruler above the track view: the play range between the start
// and end markers and the current-frame marker, and the object tree's
// header beside it.
#pragma once

#include <algorithm>

#include "ruxeditor/ruxdoc.h"

// A marker: its x in ruler pixels and the range it is kept in.
struct RuxSprite {
    int x = 0;
    int low = 0;
    int high = 0;
    void moveTo(int to) { x = std::clamp(to, low, high); }
};

class CRulerBar : public CView {
public:
    enum Marker { kCurrent = 0, kEnd = 1, kStart = 2 };
    CRuxEditDoc* doc() const { return static_cast<CRuxEditDoc*>(m_pDocument); }
    // Frames between numbers at the zoom.
    static int labelStep(int zoom);
    // Places the markers at their frames and clamps them to the ruler.
    void layout();
    // A click away from the markers at x (ruler pixels); Ctrl moves the end
    // marker, Shift the start marker, else the current frame moves.
    void clickAt(int x, bool ctrl, bool shift);
    // The dragged marker follows x; the current frame scrubs the scene.
    void dragTo(Marker m, int x);
    // Frames from the markers into the document and the core.
    void commit();
    RuxSprite m_sprites[3];

    // ---- the window
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paint(HDC dc);
    // The marker under the point (ruler client pixels), or -1.
    int markerAt(int x, int y) const;
    // The client rectangle of a marker.
    RECT markerRect(int m) const;
    static constexpr int kHeight = 17;
    int m_dragging = -1;
    int m_ticks = 0;

private:
    void xorLine(int x);
    void endDrag(int x);
    int m_lineX = -1;
};
