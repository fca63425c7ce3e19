// The key-frame editor's application object, document template, frame
// window and views.
#pragma once

#include <memory>
#include <string>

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
    // A command of the context menu, the tool bar or the keyboard on a
    // row; false when the id is not one of the row commands.
    bool rowCommand(UINT id, CRuxItem* row);

    // ---- the window
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnUpdate(CView* sender, LPARAM hint) override;
    static constexpr int kRowHeight = 16;
    static constexpr int kIndent = 16;
    // The first row shown at the top, counted among the visible rows.
    int m_firstRow = 0;
    // The visible row at client y, or 0.
    HTREEITEM rowAt(int y) const;
    // The client rectangle of a visible row; false when it is not shown.
    bool rowRect(HTREEITEM row, RECT* out) const;
    void scrollTo(int firstRow);
    // Starts editing the row's label in place (when the row allows it).
    void editLabel(CRuxItem* item);
    void finishLabelEdit(bool keep);
    HWND m_editBox = nullptr;
    CRuxItem* m_editItem = nullptr;
    // Drag and drop of rows.
    HTREEITEM m_pressRow = 0;
    POINT m_pressAt{};
    HTREEITEM m_dragRow = 0;
    HTREEITEM m_dropRow = 0;
    int m_dragTicks = 0;
    void dragTimer();
    void endDrag(bool drop);

private:
    void paint(HDC dc);
    void layoutScroll();
    void toggle(HTREEITEM row);
    void contextMenu(HTREEITEM row, POINT client);
    int depthOf(HTREEITEM row) const;
};

// The pane left of the ruler: the header of the object tree.
class CObjRuler : public CView {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The tool bar: its buttons and the frame-number box.
// The small window of a tool tip: its text on the tip colour.
class CRuxTipWnd : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::string m_text;
};

class CRuxToolBar : public CWnd {
public:
    ~CRuxToolBar() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The command of the button under client x; 0 for a separator or none.
    UINT commandAt(int x) const;
    // The left edge of a command's button; -1 when there is none.
    int buttonLeft(UINT id) const;
    // The mouse over the point (client pixels, or outside the bar): the
    // status bar shows the fly-by help of the button under it, and its tool
    // tip shows after a short rest there.
    void hoverAt(int x, int y);
    // Shows the tool tip of the button under the mouse now; hides it.
    void showTip();
    void hideTip();
    HWND m_frameBox = nullptr;
    HWND m_frame = nullptr;
    UINT m_pressed = 0;
    UINT m_hover = 0;
    std::unique_ptr<CRuxTipWnd> m_tip;
    static constexpr int kHeight = 28;
    static constexpr UINT kTipDelay = 500;
};

// The status bar: the message pane, the time and the two status numbers.
class CRuxStatusBar : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Sets the texts of the panes; repaints when one changed.
    void setTexts(const std::string& time, int first, int second);
    // The message pane's text: a button's fly-by help while the mouse is on it.
    void setMessage(const std::string& text);
    std::string m_message;
    std::string m_time = "Time: 00:00:00.00";
    std::string m_first = "0";
    std::string m_second = "0";
    static constexpr int kHeight = 20;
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
    // Routes a command: the active view first, then the frame.
    void onCommand(UINT id);
    // The tree's selected row, or null.
    CRuxItem* selectedRow() const;
    // Time navigation and key recording on the selected row (commands
    // 32812, 32813, 32816, 32815, 32834, 32840, 32839).
    void timeCommand(UINT id);
    // Enter in the frame box with the text typed.
    void frameBoxEnter(const std::string& text);
    // Increase (32786) and decrease (32787) ruler.
    void zoomCommand(UINT id);
    void playCommand();
    void expandAllCommand();
    // The frame box shows the text as its one entry.
    void setFrameText(const std::string& text);
    // The command of a key with the state of Ctrl and Shift, or 0.
    static UINT accelerator(UINT vk, bool ctrl, bool shift);
    // The status panes from the document's status values (idle time).
    void updateStatus();
    // The panes in their places for the client size.
    void layout();
    // The frame box's one entry.
    std::string m_frameText = "0";
    CRuxEditDoc* m_doc = nullptr;
    std::unique_ptr<CObjTreeView> m_treeView;
    std::unique_ptr<CTrackView> m_trackView;
    std::unique_ptr<CRulerBar> m_ruler;
    std::unique_ptr<CObjRuler> m_header;
    std::unique_ptr<CRuxToolBar> m_toolBar;
    std::unique_ptr<CRuxStatusBar> m_statusBar;
    // The view that gets commands first: the tree or the track view.
    CView* m_activeView = nullptr;
    // The width of the splitter's left column; the divider being dragged.
    int m_treeWidth = 180;
    bool m_sizing = false;
    bool m_expandAll = true;
    static constexpr int kRulerHeight = 17;
    static constexpr int kDivider = 4;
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
    BOOL OnIdle(long count) override;
    // The editor's accelerators: the key becomes the frame's command.
    BOOL PreTranslateMessage(MSG* msg) override;
    CRuxDocTemplate* m_template = nullptr;
    // The core's main view window, kept when the frame is made.
    CWnd m_mainView;
};

CRuxApp* ruxApp();

// ---- painting a bar

// The paint of a bar or header: the client filled with a system colour, the
// GUI font chosen and text drawn transparent in a system colour; the font is
// put back and the paint ended when it goes.
class RuxBarPaint {
public:
    RuxBarPaint(HWND wnd, int fillColour, int textColour);
    ~RuxBarPaint();
    RuxBarPaint(const RuxBarPaint&) = delete;
    RuxBarPaint& operator=(const RuxBarPaint&) = delete;
    HDC dc() const { return m_dc; }
    const RECT& client() const { return m_client; }

private:
    HWND m_wnd;
    PAINTSTRUCT m_ps{};
    HDC m_dc;
    RECT m_client{};
    HGDIOBJ m_oldFont;
};

// ---- the editor's own resources

// The module holding the editor's pictures and texts: libRuxEditor.so. Null
// where the editor's code runs without it (the test programs take the code
// as an archive); its windows then draw plain shapes in place of pictures.
HMODULE ruxResources();
// A picture of the editor's resources (kept for the process), or null.
HBITMAP ruxBitmap(int id);
// Draws a picture at (x, y): its source rectangle from (sx, sy), w x h,
// with the raster operation.
void ruxDrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int sx, int sy, int w, int h, DWORD rop);
// The fly-by help and the tool tip of a command: its string, split at the
// line feed; both empty when the editor's string table has none.
struct RuxCommandTexts {
    std::string flyBy;
    std::string tip;
};
RuxCommandTexts ruxCommandTexts(UINT id);
// The resource ids of the row icons, by image number.
inline constexpr int kRuxIconIds[15] = {146, 145, 180, 186, 182, 189, 184, 183,
                                        187, 181, 188, 190, 198, 197, 199};

// The frame's style: an overlapped window with caption, system menu,
// sizing border and the minimise and maximise boxes.
constexpr DWORD kRuxFrameStyle = 0xCF8000;
