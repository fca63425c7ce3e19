// The key-frame editor's application object, document template, frame
// window and views.
#pragma once

#include <memory>

#include "platform/mfc/mfc.h"
#include "ruxeditor/ruxdoc.h"
#include "ruxeditor/ruxruler.h"
#include "ruxeditor/ruxtrack.h"

// The object tree's pane: the rows of the document's items.
class CObjTreeView : public CView {
public:
    CTreeCtrl m_tree;
    CRuxEditDoc* doc() const { return static_cast<CRuxEditDoc*>(m_pDocument); }
    static CRuxItem* itemOf(const CTreeCtrl& tree, HTREEITEM row);
    // Selecting a row selects its object in the core.
    void selectionChanged(HTREEITEM row);
    void rowExpanded(CRuxItem* item);
    bool beginLabelEdit(CRuxItem* item);
    void endLabelEdit(CRuxItem* item, const char* text);
    // Glues the dragged row's object beside the drop row's, or ungroups it
    // on the scene row; false (with a beep) when the drop is refused.
    bool joinRows(CRuxItem* dragged, CRuxItem* target);
    // Selects the object in the core, its top-level object first.
    void selectInCore(vlxSOBJ* o);
};

class CRuxEditFrame : public CFrameWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(CDocument* doc) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Stores the normal placement in the profile and hides the window.
    void storeAndHide();
    // Hides and then restores the window.
    void showEditor();

    // ---- commands
    // The tree's selected row, or null.
    CRuxItem* selectedRow() const;
    // Time navigation and key recording on the selected row (commands
    // 32812, 32813, 32816, 32815, 32834, 32840, 32839).
    void timeCommand(UINT id);
    // Enter in the frame box with the text typed.
    void frameBoxEnter(const std::string& text);
    // Increase (32786) and decrease (32787) ruler.
    void zoomCommand(UINT id);
    // The frame box's one entry.
    std::string m_frameText = "0";
    CRuxEditDoc* m_doc = nullptr;
    std::unique_ptr<CObjTreeView> m_treeView;
    std::unique_ptr<CTrackView> m_trackView;
    std::unique_ptr<CRulerBar> m_ruler;
};

class CRuxDocTemplate : public CMultiDocTemplate {
public:
    CRuxDocTemplate();
    CFrameWnd* CreateNewFrame(CDocument* doc) override;
};

class CRuxApp : public CWinApp {
public:
    CRuxApp();
    ~CRuxApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    CRuxEditFrame* frame() const;
    CRuxEditDoc* document() const;
    CRuxDocTemplate* m_template = nullptr;
    // The core's main view window, kept when the frame is made.
    CWnd m_mainView;
};

CRuxApp* ruxApp();

// The frame's style: an overlapped window with caption, system menu,
// sizing border and the minimise and maximise boxes.
constexpr DWORD kRuxFrameStyle = 0xCF8000;
