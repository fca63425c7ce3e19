// The editor frame's commands: their routing and accelerators, time
// navigation, key recording, the frame box, playing, the ruler's zoom;
// the splitter's panes in their places.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

void noObjectSelected(HWND owner) {
    MessageBox(owner, "No object selected!", "Keyframe Editor", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Each tree row carries its CRuxItem pointer as item data, so the selection leads straight back to
// the model. Null means no document, no tree control or no selected row, and callers must test for
// it.
CRuxItem* CRuxEditFrame::selectedRow() const {
    if (!m_doc || !m_doc->tree) return nullptr;
    const HTREEITEM r = m_doc->tree->GetSelectedItem();
    return r ? reinterpret_cast<CRuxItem*>(m_doc->tree->GetItemData(r)) : nullptr;
}

// Every time command starts from the frame written in the box, not from curFrame. The switch turns
// it into a target time t; the common tail rounds that, shows it and hands it to the core. An id
// outside the switch returns before anything changes.
void CRuxEditFrame::timeCommand(UINT id) {
    CRuxItem* row = selectedRow();
    if (!row) {
        noObjectSelected(m_hWnd);
        return;
    }
    // objectExists deletes the stale object item when it answers false, so the row must not be
    // touched after that.
    if (!m_doc->objectExists(row)) return;
    // What the box shows now, typed or set.
    if (HWND box = m_toolBar ? m_toolBar->m_frameBox : nullptr) {
        char text[16] = "";
        GetWindowText(box, text, sizeof text);
        m_frameText = text;
    }
    // atoi gives 0 for an empty box or text without a leading number, so such input counts as
    // frame 0.
    const float q = float(std::atoi(m_frameText.c_str()));
    vlxSOBJ* o = row->keyObject();
    // Only track rows name an attribute. For objects and folders it stays 0, and the calls below
    // get the row's key object with that 0.
    const int a = row->kind == kRuxTrack ? row->type : 0;
    const bool objectRow = row->kind == kRuxObject;
    // The last key time: an object row takes the maximum over the tree of its object, a folder or
    // track row just that of its own keys.
    auto toEnd = [&] {
        float first = 0, last = 0;
        if (!objectRow) return vlxSobjGetLastTime(o, a);
        vlxSobjTreeGetMinMaxTime(o, &first, &last);
        return last;
    };
    // Recording a key leaves t alone, so the frame in the box stays the target.
    float t = q;
    bool recorded = false;
    switch (id) {
    case kCmdReturnToStart: t = vlxSobjGetFirstTime(o, a); break;
    case kCmdPrevKey:
        // Before frame 1 there is nothing earlier to step to, so the command wraps round to the
        // last key.
        if (q < 1)
            t = toEnd();
        else
            t = objectRow ? vlxSobjTreeGetPrevTime(o, a, q - 0.5f) : vlxSobjGetPrevTime(o, a, q - 0.5f);
        break;
    case kCmdNextKey:
        // The search begins half a frame past the box. With 10 shown it starts at 10.5, so a key
        // at 10.3, which also rounds to 10, lies behind the start and cannot hold the command in
        // place. The previous-key search mirrors this with 9.5.
        t = objectRow ? vlxSobjTreeGetNextTime(o, a, q + 0.5f) : vlxSobjGetNextTime(o, a, q + 0.5f);
        break;
    case kCmdAdvanceToEnd: t = toEnd(); break;
    case kCmdRecordKey: {
        const int rc = vlxSobjSetFrame(o, a);
        if (rc < 0)
            MessageBox(m_hWnd, "Error creating new frame!", "Keyframe Editor",
                       MB_OK | MB_ICONEXCLAMATION);
        recorded = true;
        break;
    }
    // From frame 0 this gives -1, which the clamp after the switch turns back into 0.
    case kCmdPrevFrame: t = float(int(q - 1)); break;
    case kCmdNextFrame: t = float(int(q + 1)); break;
    default: return;
    }
    // Rounds to the nearest whole frame: 12.4 becomes 12 and 12.5 becomes 13. Keys may lie between
    // frames, but the box shows whole ones.
    int frame = int(std::floor(t + 0.5f));
    if (frame < 0) frame = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%d", frame);
    setFrameText(text);
    vlxAnimSetActiveTime(float(frame));
    // A new key changes the model, so the document is synced and the row's object updated. Plain
    // navigation changes only the current time, and redrawing the views is enough.
    if (recorded) {
        m_doc->syncFromScene();
        m_doc->updateObjectOf(row, 2);
    } else {
        m_doc->curFrame = int(vlxAnimGetActiveTime());
        m_doc->UpdateAllViews(nullptr);
    }
    m_doc->status[0] = frame;
    m_doc->status[1] = 0;
}

// A leading sign makes the number relative to the current frame. At frame 20, "+5" goes to 25,
// "-5" to 15 and "5" to 5, so a negative frame cannot be typed as such. The status line takes the
// time the core reports back, not the number asked for.
void CRuxEditFrame::frameBoxEnter(const std::string& text) {
    setFrameText(text);
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    // The sign is skipped before atoi, and abs drops a second one: "+-5" still moves five frames
    // forward.
    const int n = std::abs(std::atoi(*s == '+' || *s == '-' ? s + 1 : s));
    int frame = n;
    if (*s == '+') frame = m_doc->curFrame + n;
    if (*s == '-') frame = m_doc->curFrame - n;
    vlxAnimSetActiveTime(float(frame));
    m_doc->status[0] = int(vlxAnimGetActiveTime());
    m_doc->status[1] = 0;
    m_doc->syncFromScene();
    m_doc->UpdateAllViews(nullptr);
}

// Whole zooms move in steps of one and stay within 1 to 30. The ruler divides by the zoom as an
// integer, so it must not fall below 1. The ruler is laid out after setZoom because its marker
// positions depend on the new value.
void CRuxEditFrame::zoomCommand(UINT id) {
    if (id == kCmdIncreaseRuler && m_doc->zoom < 30) m_doc->setZoom(m_doc->zoom + 1);
    if (id == kCmdDecreaseRuler && m_doc->zoom > 1) m_doc->setZoom(m_doc->zoom - 1);
    if (m_ruler) m_ruler->layout();
    m_doc->UpdateAllViews(nullptr);
}

void CRuxEditFrame::playCommand() {
    const CRuxItem* row = selectedRow();
    // The play mode is borrowed: it is saved here and put back after playing, so the core's
    // setting survives the command. Without a selection the current object plays.
    const int mode = vlxAnimGetPlayMode();
    // 1 plays the current object, 2 the whole scene.
    vlxAnimSetPlayMode(row && row == m_doc->sceneItem() ? 2 : 1);
    vlxAnimPlay();
    vlxAnimSetPlayMode(mode);
    // Playing can move the active time, so the frame is read back before the box, the ruler and
    // the tracks are refreshed.
    m_doc->curFrame = int(vlxAnimGetActiveTime());
    setFrameText(std::to_string(m_doc->curFrame));
    m_ruler->layout();
    if (m_trackView->m_hWnd) m_trackView->Invalidate();
}

// Works as a toggle: m_expandAll holds what the next call will do, and is flipped before the walk.
void CRuxEditFrame::expandAllCommand() {
    CTreeCtrl& tree = m_treeView->m_tree;
    const bool open = m_expandAll;
    m_expandAll = !m_expandAll;
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM r) {
        // Objects at depth 0 and 1 are updated before they are expanded, so rows the update adds
        // are there for Expand and for the child loop below.
        if (open)
            if (CRuxItem* item = CObjTreeView::itemOf(tree, r);
                item && item->kind == kRuxObject && item->depth < 2)
                m_doc->updateObjectOf(item, 2);
        tree.Expand(r, open);
        for (HTREEITEM c = tree.GetChildItem(r); c; c = tree.GetNextSiblingItem(c)) walk(c);
    };
    for (HTREEITEM r = tree.GetRootItem(); r; r = tree.GetNextSiblingItem(r)) walk(r);
    m_treeView->OnUpdate(nullptr, 0);
    if (m_trackView->m_hWnd) m_trackView->Invalidate();
}

// Commands are offered in a fixed order: first to the track view when it is the active pane, then
// to the frame's own commands, last to the selected tree row. An id the track view declines, such
// as paste, can therefore still be handled here.
void CRuxEditFrame::onCommand(UINT id) {
    if (!m_doc) return;
    if (m_activeView == m_trackView.get() && m_trackView->onCommand(id)) return;
    switch (id) {
    case kCmdRefresh:
        // The model is dropped first, so the rebuild finds no old items to keep.
        m_doc->deleteModel();
        ruxFlags().skipNextRebuild = true;
        m_doc->rebuild();
        return;
    case kCmdFilter: (void)ruxFilterDialog(m_hWnd, m_doc); return;
    case kCmdIncreaseRuler:
    case kCmdDecreaseRuler: zoomCommand(id); return;
    case kCmdExpandAll: expandAllCommand(); return;
    case kCmdPlay: playCommand(); return;
    case kCmdReturnToStart:
    case kCmdPrevKey:
    case kCmdNextKey:
    case kCmdAdvanceToEnd:
    case kCmdRecordKey:
    case kCmdPrevFrame:
    case kCmdNextFrame: timeCommand(id); return;
    case kCmdPaste:
        // An empty clipboard ends the command silently, even when no row is selected.
        if (m_trackView->clipboardEmpty()) return;
        if (CRuxItem* row = selectedRow())
            m_trackView->paste(row, float(m_doc->curFrame));
        else
            noObjectSelected(m_hWnd);
        return;
    case kCmdNextPane:
    case kCmdPrevPane:
        // With only two panes, next and previous are the same move.
        SetFocus(m_activeView == m_trackView.get() ? m_treeView->m_hWnd : m_trackView->m_hWnd);
        return;
    default: break;
    }
    CRuxItem* row = selectedRow();
    switch (id) {
    case kCmdCopy:
    case kCmdDuplicate:
    case kCmdRender:
    case kCmdRename:
    case kCmdRepeat:
    case kCmdReverse:
    case kCmdReverseRepeat:
    case kCmdDelete:
    case kCmdClear:
        if (!row) {
            noObjectSelected(m_hWnd);
            return;
        }
        (void)m_treeView->rowCommand(id, row);
        return;
    default: return;
    }
}

// Both modifiers must match exactly: F6 and Shift+F6 are separate entries, and Ctrl+Shift+C finds
// none. Letters are given as capitals because their virtual-key codes equal those characters. 0
// means the key is no accelerator.
UINT CRuxEditFrame::accelerator(UINT vk, bool ctrl, bool shift) {
    struct Key {
        UINT vk;
        bool ctrl, shift;
        UINT id;
    };
    static constexpr Key kKeys[] = {
        {'C', true, false, kCmdDuplicate},     {'F', true, false, kCmdFilter},
        {'N', true, false, kCmdRender},        {'P', true, false, kCmdPlay},
        {'R', true, false, kCmdRecordKey},     {'V', true, false, kCmdPaste},
        {'X', true, false, kCmdCut},           {VK_HOME, true, false, kCmdReturnToStart},
        {VK_END, true, false, kCmdAdvanceToEnd}, {VK_LEFT, true, false, kCmdPrevKey},
        {VK_RIGHT, true, false, kCmdNextKey},  {VK_LEFT, false, true, kCmdPrevFrame},
        {VK_RIGHT, false, true, kCmdNextFrame}, {VK_F2, false, false, kCmdRename},
        {VK_F5, false, false, kCmdRefresh},    {VK_F6, false, false, kCmdNextPane},
        {VK_F6, false, true, kCmdPrevPane}};
    for (const Key& k : kKeys)
        if (k.vk == vk && k.ctrl == ctrl && k.shift == shift) return k.id;
    return 0;
}

// Stacks the tool bar, the header and ruler, the tree and tracks, and the status bar. It does
// nothing until the frame and tool bar windows exist.
void CRuxEditFrame::layout() {
    if (!m_hWnd || !m_toolBar || !m_toolBar->m_hWnd) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = int(client.right), h = int(client.bottom);
    const int top = CRuxToolBar::kHeight, bottom = std::max(top, h - CRuxStatusBar::kHeight);
    // Leaves at least 10 pixels on either side of the divider while the window is wide enough. The
    // inner max keeps the upper bound from dropping below 10, since std::clamp is undefined with
    // crossed bounds. The result is stored, so a tree narrowed by a small window stays narrow.
    m_treeWidth = std::clamp(m_treeWidth, 10, std::max(10, w - kDivider - 10));
    const int right = m_treeWidth + kDivider;
    const int rows = std::max(0, bottom - top - kRulerHeight);
    MoveWindow(m_toolBar->m_hWnd, 0, 0, w, CRuxToolBar::kHeight, TRUE);
    MoveWindow(m_statusBar->m_hWnd, 0, bottom, w, CRuxStatusBar::kHeight, TRUE);
    MoveWindow(m_header->m_hWnd, 0, top, m_treeWidth, kRulerHeight, TRUE);
    MoveWindow(m_ruler->m_hWnd, right, top, std::max(0, w - right), kRulerHeight, TRUE);
    MoveWindow(m_treeView->m_hWnd, 0, top + kRulerHeight, m_treeWidth, rows, TRUE);
    MoveWindow(m_trackView->m_hWnd, right, top + kRulerHeight, std::max(0, w - right), rows, TRUE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- the application's idle time and accelerators

BOOL CRuxApp::OnIdle(long count) {
    // The count restarts at 0 for each idle period, so the status is updated once per period;
    // FALSE asks for no further idle calls.
    if (count == 0)
        if (CRuxEditFrame* f = frame()) f->updateStatus();
    return FALSE;
}

BOOL CRuxApp::PreTranslateMessage(MSG* msg) {
    CRuxEditFrame* f = frame();
    if (!f || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // GetKeyState sets the high bit of a short while a key is down, which makes the value
    // negative.
    const UINT id = CRuxEditFrame::accelerator(UINT(msg->wParam), GetKeyState(VK_CONTROL) < 0,
                                               GetKeyState(VK_SHIFT) < 0);
    if (!id) return FALSE;
    // SendMessage returns after the command has run; TRUE then keeps the key from being dispatched
    // to the focused window too.
    SendMessage(f->m_hWnd, WM_COMMAND, id, 0);
    return TRUE;
}
