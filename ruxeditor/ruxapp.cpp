// The editor's application object, its template and frame, and the exports
// the core calls.
#include "ruxeditor/ruxapp.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

#include "ruxeditor/ruxexports.h"

namespace {

// Starts the application object on first use and turns the core's four exported calls into work on
// one document and its frame. The first RuxEditor call with a non-zero mode builds the template,
// and OnFileNew then leads to the frame and its panes; later calls show or hide that same window.
// RuxEditorRefresh rebuilds the rows at once while the editor is shown, and otherwise leaves a
// mark that the next RuxEditor(1) acts on. These calls share ruxFlags(), so hiding, showing and
// rebuilding have to keep its shown and rebuildPending values true to the window. At exit the
// object tree is taken apart in a fixed order, without touching the windows.
constexpr int kDefaultWidth = 530;
constexpr int kDefaultHeight = 240;

}  // namespace

CRuxApp* ruxApp() {
    // The initialiser runs once, on the first call, and InitInstance runs inside it. InitInstance
    // must therefore not call ruxApp() itself, as that would re-enter the initialisation of the
    // same static.
    static CRuxApp* app = [] {
        static CRuxApp theApp;
        theApp.InitInstance();
        return &theApp;
    }();
    return app;
}

// ---- resources

HMODULE ruxResources() {
    // Looked up once; a null result is kept as well, so a later load of the module is not noticed.
    static HMODULE module = GetModuleHandle("libRuxEditor.so");
    return module;
}

HBITMAP ruxBitmap(int id) {
    // Kept for the process and never torn down: the pictures may be drawn
    // until the very end, after static destructors have run.
    static auto* loaded = new std::map<int, HBITMAP>;
    auto at = loaded->find(id);
    // A null entry counts as found, so an id without a picture is looked up only once.
    if (at != loaded->end()) return at->second;
    HMODULE m = ruxResources();
    HBITMAP b = m ? LoadBitmap(m, MAKEINTRESOURCE(id)) : nullptr;
    (*loaded)[id] = b;
    return b;
}

void ruxDrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int sx, int sy, int w, int h, DWORD rop) {
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(dc, x, y, w, h, mem, sx, sy, rop);
    // The bitmap comes from a shared cache, so it is taken out of the memory DC before that DC is
    // deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

RuxCommandTexts ruxCommandTexts(UINT id) {
    RuxCommandTexts out;
    HMODULE m = ruxResources();
    char text[256] = "";
    if (!m || LoadString(m, id, text, sizeof text) <= 0) return out;
    const std::string all = text;
    // "Cut the keys\nCut" gives the fly-by help "Cut the keys" and the tip "Cut". Without a line
    // feed, cut is npos, substr takes the whole text and the tip stays empty.
    const size_t cut = all.find('\n');
    out.flyBy = all.substr(0, cut);
    if (cut != std::string::npos) out.tip = all.substr(cut + 1);
    return out;
}

// ---- frame

BOOL CRuxEditFrame::PreCreateWindow(CREATESTRUCT& cs) {
    const CRuxApp* app = ruxApp();
    auto get = [&](LPCSTR key, int def) { return int(app->GetProfileInt("WinPosSize", key, def)); };
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = get("HorizPos", 30), y = get("VertPos", 30);
    int w = get("Width", kDefaultWidth), h = get("Height", kDefaultHeight);
    // A stored size of zero or less falls back to the default, and a size larger than the screen
    // is cut down to it. The screen tests are skipped when the metric is 0, otherwise every width
    // would be cut to nothing.
    if (w <= 0) w = kDefaultWidth;
    if (h <= 0) h = kDefaultHeight;
    if (screenW > 0 && w > screenW) w = screenW;
    if (screenH > 0 && h > screenH) h = screenH;
    // Only the top left corner has to lie on the screen: with a width of 1920, x = 1900 is kept,
    // while -5 and 1920 both become 0.
    if (x < 0 || (screenW > 0 && x >= screenW)) x = 0;
    if (y < 0 || (screenH > 0 && y >= screenH)) y = 0;
    cs.x = x;
    cs.y = y;
    cs.cx = w;
    cs.cy = h;
    cs.hMenu = nullptr;
    cs.lpszName = "Keyframe Editor";
    return TRUE;
}

BOOL CRuxEditFrame::OnCreateClient(CDocument* doc) {
    // The cast holds because the template's document factory makes only CRuxEditDoc objects.
    m_doc = static_cast<CRuxEditDoc*>(doc);
    m_treeView = std::make_unique<CObjTreeView>();
    m_doc->AddView(m_treeView.get());
    m_doc->tree = &m_treeView->m_tree;
    // The callbacks set here hold plain pointers to the frame and its views, so they must not be
    // called once the frame is gone.
    m_treeView->m_tree.onSelChanged = [view = m_treeView.get()](HTREEITEM row) {
        view->selectionChanged(row);
    };
    m_trackView = std::make_unique<CTrackView>();
    m_doc->AddView(m_trackView.get());
    m_ruler = std::make_unique<CRulerBar>();
    m_doc->AddView(m_ruler.get());
    m_header = std::make_unique<CObjRuler>();
    m_doc->AddView(m_header.get());
    // The text is made from curFrame at the time of the call. The callback is set before the tool
    // bar exists; setFrameText copes with that by keeping the text and leaving the box alone.
    m_doc->onSynced = [this] {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_doc->curFrame);
        setFrameText(text);
        m_ruler->layout();
    };
    m_doc->onMarkerGone = [view = m_trackView.get()](const CKeyMarker* k) {
        view->markerGone(k);
    };
    // The panes: the tool bar, the splitter's four panes, the status bar.
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    m_toolBar = std::make_unique<CRuxToolBar>();
    m_toolBar->m_frame = m_hWnd;
    m_statusBar = std::make_unique<CRuxStatusBar>();
    // Without a window the views, bars and callbacks still exist, but no child windows are made.
    // The sizes given to Create are placeholders until layout() places the panes.
    if (m_hWnd) {
        m_toolBar->Create("", kChild, 0, 0, 10, CRuxToolBar::kHeight, m_hWnd);
        m_statusBar->Create("", kChild, 0, 0, 10, CRuxStatusBar::kHeight, m_hWnd);
        m_header->Create("", kChild, 0, 0, m_treeWidth, kRulerHeight, m_hWnd);
        m_ruler->Create("", kChild, 0, 0, 10, kRulerHeight, m_hWnd);
        m_treeView->Create("", kChild | WS_VSCROLL, 0, 0, m_treeWidth, 50, m_hWnd);
        m_trackView->Create("", kChild | WS_HSCROLL, 0, 0, 10, 50, m_hWnd);
        // The tree control and its view share one window handle, which is why ExitInstance
        // detaches both.
        m_treeView->m_tree.Attach(m_treeView->m_hWnd);
        m_activeView = m_treeView.get();
        layout();
    }
    return TRUE;
}

void CRuxEditFrame::storeAndHide() {
    if (!m_hWnd) return;
    WINDOWPLACEMENT wp{};
    if (GetWindowPlacement(&wp)) {
        // The normal position is the restored one, so hiding a maximised or minimised editor still
        // stores its ordinary size.
        const RECT& r = wp.rcNormalPosition;
        const CRuxApp* app = ruxApp();
        // Every scene switch hides the editor, and a write rewrites the
        // profile file: only a value that differs from the stored one is
        // written (a missing one reads as a different value).
        auto store = [&](LPCSTR key, int value) {
            // The default passed in differs from the value in its lowest bit: for 530 it is 531. A
            // missing key thus never compares equal and gets written.
            if (int(app->GetProfileInt("WinPosSize", key, value ^ 1)) != value)
                app->WriteProfileInt("WinPosSize", key, value);
        };
        store("HorizPos", int(r.left));
        store("VertPos", int(r.top));
        store("Width", int(r.right - r.left));
        store("Height", int(r.bottom - r.top));
    }
    // The placement is read before the window is hidden. The flag is cleared even if the window
    // was already hidden, so that a refresh from now on is only marked as pending.
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
    ruxFlags().shown = false;
}

void CRuxEditFrame::showEditor() {
    // SW_RESTORE also brings a minimised window back to its normal size.
    ShowWindow(SW_HIDE);
    ShowWindow(SW_RESTORE);
    ruxFlags().shown = true;
}

LRESULT CRuxEditFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        // Closing only hides the editor; its windows live on.
        storeAndHide();
        return 0;
    }
    // A zero lParam marks a command from a menu, a key or the tool bar, which sends 0 on purpose.
    // Notifications from controls carry the control's handle there and go on to the base class.
    if (msg == WM_COMMAND && lParam == 0) {
        onCommand(LOWORD(wParam));
        return 0;
    }
    if (msg == WM_SIZE) layout();
    // The coordinates go through short to keep their sign: during a captured drag the mouse may be
    // left of the window, and 0xFFFB must read as -5, not 65531.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        // The column divider of the splitter, below the ruler's row.
        const int x = int(short(LOWORD(lParam))), y = int(short(HIWORD(lParam)));
        const int splitterY = y - CRuxToolBar::kHeight;
        // With the starting tree width of 180 the divider takes x from 180 to 183, and y from 54
        // down (28 + 17 + 8, exclusive).
        const bool onDivider = splitterY > kRulerHeight + 8 && x >= m_treeWidth &&
                               x < m_treeWidth + kDivider;
        if (msg == WM_LBUTTONDOWN && onDivider) {
            m_sizing = true;
            // The capture keeps the moves and the button release coming here when the mouse leaves
            // the window.
            SetCapture(m_hWnd);
            return 0;
        }
        if (msg == WM_MOUSEMOVE && m_sizing) {
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            // In a client 530 wide the column may range from 10 to 516. The inner max keeps the
            // upper limit from falling below 10 in a tiny window, as std::clamp requires.
            m_treeWidth = std::clamp(x, 10, std::max(10, int(client.right) - kDivider - 10));
            layout();
            return 0;
        }
        if (msg == WM_LBUTTONUP && m_sizing) {
            m_sizing = false;
            ReleaseCapture();
            return 0;
        }
        if (msg == WM_MOUSEMOVE && onDivider) SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---- template

CRuxDocTemplate::CRuxDocTemplate()
    : CMultiDocTemplate(
          1, [] { return new CRuxEditDoc; }, [] { return new CRuxEditFrame; },
          [] { return new CObjTreeView; }) {}

CFrameWnd* CRuxDocTemplate::CreateNewFrame(CDocument*) {
    std::unique_ptr<CFrameWnd> frame(m_makeFrame());
    CRuxApp* app = ruxApp();
    // Attached before LoadFrame, which needs this handle as the frame's parent.
    app->m_mainView.Attach(static_cast<HWND>(vlxGetMainViewHwnd()));
    // On failure the unique_ptr deletes the frame and m_pMainWnd is left as it was. On success the
    // frame is recorded for CRuxApp::frame(), and ownership passes to the caller.
    if (!frame->LoadFrame(m_resourceId, kRuxFrameStyle, app->m_mainView.m_hWnd)) return nullptr;
    app->m_pMainWnd = frame.get();
    return frame.release();
}

// ---- application

CRuxApp::CRuxApp() : CWinApp("RuxEditor") {}

CRuxApp::~CRuxApp() {
    ExitInstance();
}

BOOL CRuxApp::InitInstance() {
    SetRegistryKey("Brenmoor");
    return TRUE;
}

int CRuxApp::ExitInstance() {
    // The windows go with the process: only the objects are deleted here.
    if (m_template) {
        // The frames (and the tree inside them) go before the documents:
        // a document's model must not reach back into its tree then.
        for (auto& d : m_template->m_documents) static_cast<CRuxEditDoc*>(d.get())->tree = nullptr;
        // Detached objects no longer hold a handle, so deleting them leaves the windows alone.
        // Panes may be null when OnCreateClient did not run.
        for (auto& f : m_template->m_frames) {
            auto* frame = static_cast<CRuxEditFrame*>(f.get());
            for (CWnd* pane : std::initializer_list<CWnd*>{
                     frame->m_treeView.get(), frame->m_trackView.get(), frame->m_ruler.get(),
                     frame->m_header.get(), frame->m_toolBar.get(), frame->m_statusBar.get()})
                if (pane) (void)pane->Detach();
            if (frame->m_treeView) (void)frame->m_treeView->m_tree.Detach();
            (void)frame->Detach();
        }
        delete m_template;
        // Cleared so that a second run, such as the one from the destructor after an explicit
        // call, skips this block.
        m_template = nullptr;
    }
    m_templates.clear();
    m_pMainWnd = nullptr;
    (void)m_mainView.Detach();
    return 0;
}

CRuxEditFrame* CRuxApp::frame() const {
    // Null until CreateNewFrame has succeeded; callers test for it.
    return static_cast<CRuxEditFrame*>(m_pMainWnd);
}

CRuxEditDoc* CRuxApp::document() const {
    if (!m_template || m_template->m_documents.empty()) return nullptr;
    return static_cast<CRuxEditDoc*>(m_template->m_documents.front().get());
}

// ---- exports

namespace {

void rebuildWithWait(CRuxEditDoc* doc) {
    CWaitCursor wait;
    // Set before the rebuild: it allows RuxEditorRefresh to try updating just one named object
    // from here on.
    ruxFlags().skipNextRebuild = true;
    doc->rebuild();
    // Cleared last, so a rebuild that throws stays pending.
    ruxFlags().rebuildPending = false;
}

bool frameActiveAndShown(const CRuxApp* app) {
    const CRuxEditFrame* f = app->frame();
    return f && f->m_hWnd && GetActiveWindow() == f->m_hWnd && ruxFlags().shown;
}

}  // namespace

extern "C" int32_t RuxEditor(int32_t mode) {
    try {
        CRuxApp* app = ruxApp();
        RuxFlags& flags = ruxFlags();
        // Mode 0 before any other call builds nothing. The flag is cleared ahead of OnFileNew, so
        // the template is added only once.
        if (flags.templateMissing && mode != 0) {
            app->m_template = new CRuxDocTemplate;
            app->AddDocTemplate(app->m_template);
            flags.templateMissing = false;
            app->OnFileNew();
        }
        // Fetched after the block above, since that is what creates them on the first call.
        CRuxEditFrame* frame = app->frame();
        CRuxEditDoc* doc = app->document();
        switch (mode) {
        // Mode 0 also lets go of the core's main view handle; mode 2 does the same hiding and
        // deleting but keeps it.
        case 0:
            if (frame) frame->storeAndHide();
            if (doc) doc->deleteModel();
            // Set here too, because storeAndHide returns early when the frame has no window.
            flags.shown = false;
            (void)app->m_mainView.Detach();
            break;
        case 1:
            if (!doc || !frame) return 0;
            // Changes that arrived while hidden force a fresh model. Otherwise a model is built
            // only when there is none, as after mode 0 or 2, and existing rows are shown as they
            // are.
            if (flags.rebuildPending) {
                doc->deleteModel();
                rebuildWithWait(doc);
            } else if (!doc->root()) {
                rebuildWithWait(doc);
            }
            frame->showEditor();
            break;
        case 2:
            if (frame) frame->storeAndHide();
            if (doc) doc->deleteModel();
            flags.shown = false;
            break;
        default: break;
        }
        return 1;
    } catch (const std::exception&) {
        // An exception must not pass through the C interface into the core; 0 reports the failure.
        return 0;
    }
}

extern "C" int32_t RuxEditorRefresh(void* obj) {
    try {
        CRuxApp* app = ruxApp();
        RuxFlags& flags = ruxFlags();
        CRuxEditFrame* frame = app->frame();
        if (frame && frame->m_hWnd) {
            WINDOWPLACEMENT wp{};
            frame->GetWindowPlacement(&wp);
            // The window can be minimised or hidden without going through storeAndHide, so the
            // flag is brought into line with its real state first.
            if (!frame->IsWindowVisible() || wp.showCmd == SW_SHOWMINIMIZED ||
                wp.showCmd == SW_SHOWNOACTIVATE)
                flags.shown = false;
        }
        CRuxEditDoc* doc = app->document();
        if (!frame || !flags.shown || !doc) {
            // Nothing is rebuilt for an editor nobody sees; 1 is still returned, as the work is
            // only put off.
            flags.rebuildPending = true;
            return 1;
        }
        CWaitCursor wait;
        flags.rebuildPending = false;
        // A named object (the core names the one whose keys the engine
        // set): its own rows are updated when that is all a rebuild would
        // change.
        const auto* named = static_cast<const vlxSOBJ*>(obj);
        // The tests run left to right: refreshObject is tried only for a named object after a
        // first full build, and a false result falls back to the full rebuild. A null obj means a
        // full rebuild.
        if (!named || !flags.skipNextRebuild || !doc->refreshObject(named)) doc->rebuild();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

extern "C" void RUXIdle() {
    try {
        CRuxApp* app = ruxApp();
        if (!frameActiveAndShown(app)) return;
        // OnIdle is called with a rising count until it returns zero, so an OnIdle that never does
        // would hang the core here.
        for (long n = 0; app->OnIdle(n); ++n) {
        }
    } catch (const std::exception&) {
    }
}

extern "C" int32_t RUXPreTranslateMessage(MSG* message) {
    try {
        CRuxApp* app = ruxApp();
        // While another window is active the key is left to the core.
        if (!frameActiveAndShown(app)) return 0;
        return app->PreTranslateMessage(message) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
