// The editor frame's commands: time navigation, key recording, the frame
// box and the ruler's zoom.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"

namespace {

void noObjectSelected(HWND owner) {
    MessageBox(owner, "No object selected!", "Keyframe Editor", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CRuxItem* CRuxEditFrame::selectedRow() const {
    if (!m_doc || !m_doc->tree) return nullptr;
    const HTREEITEM r = m_doc->tree->GetSelectedItem();
    return r ? reinterpret_cast<CRuxItem*>(m_doc->tree->GetItemData(r)) : nullptr;
}

void CRuxEditFrame::timeCommand(UINT id) {
    CRuxItem* row = selectedRow();
    if (!row) {
        noObjectSelected(m_hWnd);
        return;
    }
    const float q = float(std::atoi(m_frameText.c_str()));
    vlxSOBJ* o = row->keyObject();
    const int a = row->kind == kRuxTrack ? row->type : 0;
    const bool objectRow = row->kind == kRuxObject;
    auto toEnd = [&] {
        float first = 0, last = 0;
        if (!objectRow) return vlxSobjGetLastTime(o, a);
        vlxSobjTreeGetMinMaxTime(o, &first, &last);
        return last;
    };
    float t = q;
    bool recorded = false;
    switch (id) {
    case kCmdReturnToStart: t = vlxSobjGetFirstTime(o, a); break;
    case kCmdPrevKey:
        if (q < 1)
            t = toEnd();
        else
            t = objectRow ? vlxSobjTreeGetPrevTime(o, a, q - 0.5f) : vlxSobjGetPrevTime(o, a, q - 0.5f);
        break;
    case kCmdNextKey:
        t = objectRow ? vlxSobjTreeGetNextTime(o, a, q + 0.5f) : vlxSobjGetNextTime(o, a, q + 0.5f);
        break;
    case kCmdAdvanceToEnd: t = toEnd(); break;
    case kCmdRecordKey:
        if (vlxSobjSetFrame(o, a) < 0)
            MessageBox(m_hWnd, "Error creating new frame!", "Keyframe Editor",
                       MB_OK | MB_ICONEXCLAMATION);
        recorded = true;
        break;
    case kCmdPrevFrame: t = float(int(q - 1)); break;
    case kCmdNextFrame: t = float(int(q + 1)); break;
    default: return;
    }
    int frame = int(std::floor(t + 0.5f));
    if (frame < 0) frame = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%d", frame);
    m_frameText = text;
    vlxAnimSetActiveTime(float(frame));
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

void CRuxEditFrame::frameBoxEnter(const std::string& text) {
    m_frameText = text;
    const char* s = text.c_str();
    while (*s == ' ') ++s;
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

void CRuxEditFrame::zoomCommand(UINT id) {
    if (id == kCmdIncreaseRuler && m_doc->zoom < 30) m_doc->setZoom(m_doc->zoom + 1);
    if (id == kCmdDecreaseRuler && m_doc->zoom > 1) m_doc->setZoom(m_doc->zoom - 1);
    m_doc->UpdateAllViews(nullptr);
}
