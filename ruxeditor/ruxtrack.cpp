// The track view's key selection, drags and clipboard.
#include "ruxeditor/ruxtrack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The last time a key can be dragged to; it also serves as the starting value when the lowest time
// is searched.
constexpr float kMaxTime = 10000;

// The object item of a marker's track.
CRuxItem* ownerOf(const CKeyMarker* k) {
    return k->track->objectItem();
}

// Limits delta d so that t + d stays within 0 to 10000.
float allowedDelta(float t, float d) {
    // Returns the part of d that can be used: t = 3 with d = -5 gives -3, and t = 9998 with d = 5
    // gives 2.
    return std::clamp(t + d, 0.0f, kMaxTime) - t;
}

}  // namespace

CRuxItem* CTrackView::rowItem(int n) const {
    const CTreeCtrl* tree = doc()->tree;
    // Rows outside the tree give null, so hitTest() can pass the row number of any point below the
    // top edge.
    if (!tree || n < 0 || m_firstRow + n < 0) return nullptr;
    const HTREEITEM row = tree->visibleAt(size_t(m_firstRow + n));
    return row ? reinterpret_cast<CRuxItem*>(tree->GetItemData(row)) : nullptr;
}

void CTrackView::placeRows() {
    const CTreeCtrl* tree = doc()->tree;
    if (!tree) return;
    const std::vector<HTREEITEM> rows = tree->visibleItems();
    // Rows scrolled off above m_firstRow keep their old y. With a row height of 16, the third row
    // on the screen gets 2 * 16 + 8 = 40. The keys copy the value because repaintKey() reads it
    // from the marker alone.
    for (size_t i = size_t(m_firstRow); i < rows.size(); ++i) {
        auto* item = reinterpret_cast<CRuxItem*>(tree->GetItemData(rows[i]));
        item->y = int(i - size_t(m_firstRow)) * m_rowHeight + m_rowHeight / 2;
        for (const auto& k : item->keys) k->y = item->y;
    }
}

RuxHitResult CTrackView::hitTest(int x, int y) const {
    RuxHitResult hit;
    // Without this test a small negative y would divide to 0 and hit the first row.
    if (y < 0) return hit;
    CRuxItem* item = rowItem(y / m_rowHeight);
    if (!item) return hit;
    hit.item = item;
    hit.kind = kHitRow;
    const CRuxEditDoc* d = doc();
    // From here x counts from the start of the scrolled content, as frameToPixel() does; y stays
    // relative to the view.
    x += d->hScroll;
    const int cy = (y / m_rowHeight) * m_rowHeight + m_rowHeight / 2;
    // The reach of 4 by 5 pixels is that of the diamonds and handles paint() draws, so it must
    // change together with kReachX and kReachY.
    auto near = [&](int px) { return std::abs(x - px) <= 4 && std::abs(y - cy) <= 5; };
    if (item->kind == kRuxTrack) {
        // The loop runs on after a match, so of several overlapping keys the last one is hit,
        // which is also the one painted on top. With no match the kind stays kHitRow.
        for (const auto& k : item->keys)
            if (near(d->frameToPixel(k->time))) {
                hit.kind = kHitKey;
                hit.key = k.get();
            }
        return hit;
    }
    // A span from 0 to 0 means that the row has no span, and the result stays kHitRow.
    if (item->spanStart == 0 && item->spanEnd == 0) return hit;
    // The start handle is tested before the end handle, so it wins when a short span makes them
    // overlap. A point away from the span gives kHitNone, but with item still set: callers must
    // look at the kind as well as the item.
    const int xs = d->frameToPixel(item->spanStart), xe = d->frameToPixel(item->spanEnd);
    if (near(xs))
        hit.kind = kHitStart;
    else if (near(xe))
        hit.kind = kHitEnd;
    else if (x >= xs - 4 && x <= xe + 4 && std::abs(y - cy) <= 5)
        hit.kind = kHitSpan;
    else
        hit.kind = kHitNone;
    return hit;
}

void CTrackView::bandSelect(const RECT& r) {
    const CRuxEditDoc* d = doc();
    const CTreeCtrl* tree = d->tree;
    if (!tree) return;
    const int count = int(tree->visibleCount());
    // The rectangle is in view coordinates. With a row height of 16, a band from y = 20 to 50
    // covers the second to the fourth row on the screen.
    const int first = m_firstRow + int(r.top) / m_rowHeight;
    if (r.top < 0 || first >= count) return;
    int last = m_firstRow + int(r.bottom) / m_rowHeight;
    if (last >= count) last = count - 1;
    const int left = int(r.left) + d->hScroll, right = int(r.right) + d->hScroll;
    for (int n = first; n <= last; ++n) {
        auto* item = reinterpret_cast<CRuxItem*>(tree->GetItemData(tree->visibleAt(size_t(n))));
        const int cy = (n - m_firstRow) * m_rowHeight + m_rowHeight / 2;
        // Touching a row is not enough; the band must reach the height of its keys. In a band that
        // ends at y = 50, the fourth row has its centre at 56, and 56 - 5 = 51 lies below the
        // band, so its keys are left out.
        if (cy + 5 < r.top || cy - 5 > r.bottom) continue;
        for (const auto& k : item->keys) {
            const int px = d->frameToPixel(k->time);
            if (px + 4 >= left && px - 4 <= right) select(k.get());
        }
    }
}

bool CTrackView::isSelected(const CKeyMarker* k) const {
    return std::find(m_selected.begin(), m_selected.end(), k) != m_selected.end();
}

void CTrackView::select(CKeyMarker* k) {
    // Keeps the list free of duplicates, which deselect() and the drag loops can rely on. The
    // pointers do not own the markers.
    if (!isSelected(k)) m_selected.push_back(k);
}

void CTrackView::deselect(const CKeyMarker* k) {
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), k), m_selected.end());
}

void CTrackView::markerGone(const CKeyMarker* k) {
    // Must run for a marker before its memory goes, since the selection, the drag and the pending
    // press hold plain pointers to it.
    deselect(k);
    if (m_dragKey == k) m_dragKey = nullptr;
    if (m_pressKey == k) m_pressKey = nullptr;
}

void CTrackView::clearSelection() {
    m_selected.clear();
    if (m_hWnd) Invalidate();
}

bool CTrackView::keyButtonDown(CKeyMarker* k, bool ctrl) {
    // Without Ctrl, a press on a selected key keeps the whole selection, so the group can be
    // dragged; a press on another key replaces the selection. With Ctrl the key is toggled, and
    // taking it out starts no drag.
    if (!ctrl) {
        if (!isSelected(k)) {
            clearSelection();
            select(k);
        }
        return true;
    }
    if (isSelected(k)) {
        deselect(k);
        return false;
    }
    select(k);
    return true;
}

int CTrackView::autoScrollFrames(int x) {
    if (!m_hWnd) return 0;
    RECT r{};
    GetClientRect(m_hWnd, &r);
    const int width = int(r.right - r.left);
    int s = 0;
    if (x > width - 8)
        s = x - (width - 8);
    else if (x < 8)
        s = x - 8;
    if (s == 0) return 0;
    CRuxEditDoc* d = doc();
    scrollTo(std::max(0, d->hScroll + s));
    return int(std::floor(float(s) / d->zoom + 0.5f));
}

void CTrackView::keyDragStep(CKeyMarker* k, int x, bool shift) {
    CRuxEditDoc* d = doc();
    // The scroll comes first, so that x is turned into a frame at the new scroll position.
    const int e = autoScrollFrames(x);
    float delta = float(d->pixelToFrame(x)) - k->time;
    // Takes the scrolled distance when it points the same way as the mouse and is at least as
    // long: delta 3 with e = 5 becomes 5, and delta -2 with e = -4 becomes -4.
    if ((delta > 0 && e >= delta) || (delta <= 0 && e <= delta)) delta = float(e);
    std::vector<CRuxItem*> tracks;
    for (CKeyMarker* m : m_selected)
        if (std::find(tracks.begin(), tracks.end(), m->track) == tracks.end())
            tracks.push_back(m->track);
    for (CRuxItem* t : tracks) d->refreshSpans(t, 5);
    // All keys move by one common distance, the allowed one nearest to zero, so their spacing
    // survives at the limits. For keys at 2 and 6 and a delta of -5, the allowed values are -2 and
    // -5, and both move by -2.
    float common = delta > 0 ? kMaxTime : -kMaxTime;
    float low = kMaxTime, high = 0;
    for (const CKeyMarker* m : m_selected) {
        const float a = allowedDelta(m->time, delta);
        common = delta > 0 ? std::min(common, a) : std::max(common, a);
        low = std::min(low, m->time);
        high = std::max(high, m->time);
    }
    if (m_selected.empty() || common == 0) return;
    // The times are read before the first key moves: each move refreshes
    // its own track, which renews that track's markers.
    std::vector<std::pair<CKeyMarker*, float>> moves;
    for (CKeyMarker* m : m_selected) moves.emplace_back(m, m->time);
    for (auto& [m, t] : moves) {
        CRuxItem* track = m->track;
        vlxSOBJ* o = track->keyObject();
        if (shift) {
            vlxSobjShiftFrame(o, track->type, t, t + common, 1);
        } else {
            // Only keys at the earliest or latest selected time get the folder's span limits; the
            // others pass -1. Comparing floats exactly works because low and high are copies of
            // these same times.
            const CRuxItem* folder = track->parent;
            const float lo = t == low ? folder->spanStart : -1;
            const float hi = t == high ? folder->spanEnd : -1;
            vlxSobjStretchFrame(o, track->type, lo, t, t + common, hi);
        }
        d->refreshSpans(track, 1);
    }
    for (CRuxItem* t : tracks) d->refreshSpans(t, 5);
    if (m_hWnd) Invalidate();
}

void CTrackView::keyDragEnd(CKeyMarker* k) {
    doc()->refreshSpans(k->track, 7);
    if (m_hWnd) Invalidate();
}

void CTrackView::spanDragStep(CRuxItem* row, RuxHit kind, int prevX, int x) {
    CRuxEditDoc* d = doc();
    const int e = autoScrollFrames(x);
    // Both positions are turned into frames before subtracting, so the steps of a drag add up to
    // the whole distance without rounding drift.
    float delta = float(d->pixelToFrame(x) - d->pixelToFrame(prevX));
    if ((delta > 0 && e >= delta) || (delta <= 0 && e <= delta)) delta = float(e);
    const float start = row->spanStart, end = row->spanEnd;
    // Object rows use the calls for the whole object tree, folder rows those for the single
    // object; track rows have no span to drag.
    const bool objectRow = row->kind == kRuxObject;
    if (row->kind == kRuxTrack) return;
    switch (kind) {
    case kHitSpan:
        // The shift stops at frame 0: a start of 3 with a delta of -5 is moved by -3. The two
        // handle cases limit their own edge in the same way.
        if (start + delta < 0) delta = -start;
        if (objectRow)
            vlxSobjTreeShiftFrame(row->obj, 0, start, start + delta, 0);
        else
            vlxSobjShiftFrame(row->obj, 0, start, start + delta, 0);
        d->refreshSpans(row, 7);
        break;
    case kHitStart:
        if (start + delta < 0) delta = -start;
        if (objectRow)
            vlxSobjTreeStretchFrame(row->obj, 0, start, start, start + delta, end);
        else
            vlxSobjStretchFrame(row->obj, 0, start, start, start + delta, end);
        break;
    case kHitEnd:
        if (end + delta < 0) delta = -end;
        if (objectRow)
            vlxSobjTreeStretchFrame(row->obj, 0, start, end, end + delta, end);
        else
            vlxSobjStretchFrame(row->obj, 0, start, end, end + delta, end);
        break;
    default: return;
    }
    if (m_hWnd) Invalidate();
}

void CTrackView::spanDragEnd(CRuxItem* row) {
    CRuxEditDoc* d = doc();
    d->refreshSpans(row, 7);
    d->syncFromScene();
    if (m_hWnd) Invalidate();
}

// ---- operations on the selected keys

void CTrackView::storeHolder(vlxSOBJ* holder) {
    // The view owns the holder: the previous one is deleted, and null empties the clipboard. A
    // copy that yields no holder therefore also discards the earlier contents.
    if (m_clip) vlxSobjDelete(m_clip);
    m_clip = holder;
    m_clipEmpty = holder == nullptr;
}

CRuxItem* CTrackView::commonTarget() const {
    // Needs a selection that is not empty. The target climbs from the first key's track until it
    // contains the tracks of all selected keys: one track gives that track, two tracks of one
    // folder give the folder. Null means they share no ancestor.
    CRuxItem* target = m_selected.front()->track;
    auto below = [](const CRuxItem* i, const CRuxItem* top) {
        for (; i; i = i->parent)
            if (i == top) return true;
        return false;
    };
    for (const CKeyMarker* m : m_selected)
        while (target && !below(m->track, target)) target = target->parent;
    return target;
}

void CTrackView::deleteSelected() {
    CRuxEditDoc* d = doc();
    // The owners are kept by object: updating one may delete another's item
    // (an ancestor that no longer passes the filter).
    std::vector<const vlxSOBJ*> owners;
    for (const CKeyMarker* m : m_selected) {
        if (m->track->kind != kRuxTrack) continue;
        // Equal start and end times cut just the key's own time, and the null holder leaves the
        // clipboard as it was.
        vlxSobjCutAnim(m->track->keyObject(), m->track->type, m->time, m->time, nullptr);
        CRuxItem* o = ownerOf(m);
        if (o && std::find(owners.begin(), owners.end(), o->obj) == owners.end())
            owners.push_back(o->obj);
    }
    // The selection is emptied before the updates, which can delete markers and rows.
    clearSelection();
    // Asked before the rows change, because refreshAbove() needs the earlier state after the
    // updates.
    const bool held = d->rowsHold(owners);
    for (const vlxSOBJ* o : owners)
        if (CRuxItem* i = d->findObjectItem(o)) d->updateObjectOf(i, 2);
    d->refreshAbove(owners, held);
    d->syncFromScene();
    d->UpdateAllViews(nullptr);
}

void CTrackView::copySelected(bool cut) {
    if (m_selected.empty()) return;
    CRuxEditDoc* d = doc();
    // The whole range from the earliest to the latest selected time is taken from the common
    // target, not the single keys. With keys at 10 and 30 selected in one track, the call covers
    // 10 to 30, including what lies between.
    float low = kMaxTime, high = 0;
    for (const CKeyMarker* m : m_selected) {
        low = std::min(low, m->time);
        high = std::max(high, m->time);
    }
    // The target is worked out before a cut clears the selection it is derived from.
    CRuxItem* target = commonTarget();
    if (!target || !d->objectExists(target)) return;
    if (cut) clearSelection();
    vlxSOBJ* holder = nullptr;
    if (target->kind == kRuxObject) {
        if (cut)
            vlxSobjTreeCutAnim(target->obj, 0, low, high, &holder);
        else
            vlxSobjTreeCopyAnim(target->obj, 0, low, high, &holder);
    } else {
        const int a = target->kind == kRuxTrack ? target->type : 0;
        if (cut)
            vlxSobjCutAnim(target->keyObject(), a, low, high, &holder);
        else
            vlxSobjCopyAnim(target->keyObject(), a, low, high, &holder);
    }
    storeHolder(holder);
    // Only a cut changes the scene, so a plain copy refreshes nothing.
    if (cut) {
        d->refreshSpans(target, 7);
        d->updateObjectOf(target, 2);
        d->UpdateAllViews(nullptr);
    }
}

void CTrackView::paste(CRuxItem* row, float frame) {
    CRuxEditDoc* d = doc();
    // The selection is cleared even when nothing can be pasted. The holder stays in m_clip
    // afterwards, so it can be pasted again.
    clearSelection();
    if (m_clipEmpty || !row || !d->objectExists(row)) return;
    if (row->kind == kRuxObject)
        vlxSobjTreePasteAnim(row->obj, 0, frame, m_clip);
    else
        vlxSobjPasteAnim(row->keyObject(), row->kind == kRuxTrack ? row->type : 0, frame, m_clip);
    d->refreshSpans(row, 7);
    d->updateObjectOf(row, 2);
    d->syncFromScene();
    d->UpdateAllViews(nullptr);
}
