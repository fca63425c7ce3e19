// The class framework's application, document, window and tree code.
#include "platform/mfc/mfc.h"

#include <algorithm>
#include <cstdio>

namespace {

// The most recently constructed application object; it is a plain pointer and owns nothing.
CWinApp* gApp = nullptr;
constexpr LPCSTR kWndClass = "VlxMfcWindow";

LRESULT CALLBACK mfcWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The CWnd address is kept in the window's user data, so each message finds its object without
    // a lookup table.
    CWnd* wnd = CWnd::FromHandle(hwnd);
    // The object is linked here, while CreateWindowEx is still running, so m_hWnd is already set
    // when WindowProc gets WM_NCCREATE and what follows. Messages that come before it go to
    // DefWindowProc.
    if (!wnd && msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        wnd = static_cast<CWnd*>(cs->lpCreateParams);
        wnd->m_hWnd = hwnd;
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
    }
    if (!wnd) return DefWindowProc(hwnd, msg, wParam, lParam);
    const LRESULT result = wnd->WindowProc(msg, wParam, lParam);
    // The link is cut after WindowProc has run, so the handler still has m_hWnd for this last
    // message. The object must therefore outlive that call.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        wnd->m_hWnd = nullptr;
    }
    return result;
}

void registerWndClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = mfcWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Win32 takes a system colour index plus one in place of a brush handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWndClass;
    // The flag is set from the result, so a failed registration is tried again by the next Create.
    registered = RegisterClass(&wc) != 0;
}

}  // namespace

CWinApp* AfxGetApp() {
    return gApp;
}

// ---- windows

CWnd::~CWnd() {
    // A window wrapped with Attach fails the second test and is left standing. For an own window
    // the link is cleared first, so messages sent by DestroyWindow go to DefWindowProc and not to
    // a half-destroyed object.
    if (m_hWnd && FromHandle(m_hWnd) == this) {
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

BOOL CWnd::Create(LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, DWORD exStyle) {
    registerWndClass();
    CREATESTRUCT cs{};
    cs.lpszClass = kWndClass;
    cs.lpszName = windowName;
    cs.style = LONG(style);
    cs.dwExStyle = exStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    if (!PreCreateWindow(cs)) return FALSE;
    // The values come from cs as PreCreateWindow left them, except the class: mfcWndProc serves
    // only kWndClass, so a changed lpszClass has no effect. Passing this is what lets WM_NCCREATE
    // find the object.
    HWND hwnd = CreateWindowEx(cs.dwExStyle, kWndClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, this);
    return hwnd != nullptr;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* out) const {
    // The Win32 call requires the structure's size to be filled in beforehand.
    out->length = sizeof *out;
    return ::GetWindowPlacement(m_hWnd, out);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(m_hWnd, msg, wParam, lParam);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    return reinterpret_cast<CWnd*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

void CView::OnUpdate(CView*, LPARAM) {
    // A view may be updated before its window exists, and in Win32 invalidating a null window
    // means every window.
    if (m_hWnd) Invalidate();
}

// The document keeps a bare pointer and does not own the view.
void CDocument::AddView(CView* view) {
    view->m_pDocument = this;
    m_views.push_back(view);
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint) {
    // A null sender updates every view. OnUpdate must not add views, since that could invalidate
    // this loop's iterators.
    for (CView* v : m_views)
        if (v != sender) v->OnUpdate(sender, hint);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, HWND parent) {
    // Stored before Create, because handlers already run during creation.
    m_resourceId = resourceId;
    return Create("", style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent);
}

// ---- documents

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, std::function<CDocument*()> makeDocument,
                                     std::function<CFrameWnd*()> makeFrame,
                                     std::function<CView*()> makeView)
    : m_resourceId(resourceId),
      m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

// Members go in reverse order of declaration, so the frames and their windows are destroyed before
// the documents.
CMultiDocTemplate::~CMultiDocTemplate() = default;

CFrameWnd* CMultiDocTemplate::CreateNewFrame(CDocument*) {
    // Owns the frame until its window exists; on success ownership passes to the caller.
    std::unique_ptr<CFrameWnd> frame(m_makeFrame());
    if (!frame->LoadFrame(m_resourceId, WS_OVERLAPPEDWINDOW, nullptr)) return nullptr;
    return frame.release();
}

CDocument* CMultiDocTemplate::OpenDocumentFile() {
    std::unique_ptr<CDocument> doc(m_makeDocument());
    if (!doc->OnNewDocument()) return nullptr;
    CFrameWnd* frame = CreateNewFrame(doc.get());
    if (!frame) return nullptr;
    m_frames.emplace_back(frame);
    if (!frame->OnCreateClient(doc.get())) return nullptr;
    m_documents.push_back(std::move(doc));
    // The template keeps ownership; moving the unique_ptr did not change the address the frame was
    // given.
    return m_documents.back().get();
}

// ---- the application

CWinApp::CWinApp(LPCSTR appName) : m_appName(appName), m_profile(m_appName + ".ini") {
    gApp = this;
}

CWinApp::~CWinApp() {
    // A later application object may have taken over gApp, and then it is left alone.
    if (gApp == this) gApp = nullptr;
}

void CWinApp::SetRegistryKey(LPCSTR key) {
    // With key "Key" and application "App" the file becomes "Key-App.ini". Values read or written
    // earlier used "App.ini", so call this first.
    m_profile = std::string(key) + "-" + m_appName + ".ini";
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) const {
    // Negative values are kept: the profile holds them as written.
    char text[32];
    GetPrivateProfileString(section, key, "", text, sizeof text, m_profile.c_str());
    int value = 0;
    // A missing or non-numeric entry gives the default. A stored -5 comes back as UINT 4294967291
    // and is -5 again once cast to int.
    if (std::sscanf(text, "%d", &value) != 1) return UINT(defaultValue);
    return UINT(value);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR key, int value) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileString(section, key, text, m_profile.c_str());
}

void CWinApp::AddDocTemplate(CMultiDocTemplate* tmpl) {
    // The pointer is not owned; the template must live as long as it may be used here.
    m_templates.push_back(tmpl);
}

void CWinApp::OnFileNew() {
    if (!m_templates.empty()) (void)m_templates.front()->OpenDocumentFile();
}

BOOL CWinApp::OnIdle(long) {
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG*) {
    return FALSE;
}

CWaitCursor::CWaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() {
    // Restoring the earlier cursor lets these objects nest: an inner one puts the wait cursor
    // back, the outer one the original.
    SetCursor(m_previous);
}

// ---- tree rows

CTreeCtrl::Row* CTreeCtrl::row(HTREEITEM item) {
    // Item n is m_rows[n - 1]. The size test also refuses TVI_FIRST and TVI_LAST, which are huge
    // as unsigned values.
    if (item == 0 || item > m_rows.size() || !m_rows[item - 1].live) return nullptr;
    return &m_rows[item - 1];
}

const CTreeCtrl::Row* CTreeCtrl::row(HTREEITEM item) const {
    return const_cast<CTreeCtrl*>(this)->row(item);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, HTREEITEM parent, HTREEITEM after,
                                LPARAM data) {
    if (parent != TVI_ROOT && !row(parent)) return 0;
    Row r;
    r.text = text;
    r.image = image;
    r.data = data;
    r.parent = parent;
    r.live = true;
    m_rows.push_back(std::move(r));
    m_shownValid = false;
    const HTREEITEM item = m_rows.size();
    // Taken only after push_back, which may move all rows and leave an earlier reference to
    // children dangling.
    std::vector<HTREEITEM>& list = parent == TVI_ROOT ? m_top : row(parent)->children;
    if (after == TVI_FIRST) {
        list.insert(list.begin(), item);
    } else if (after == TVI_LAST) {
        list.push_back(item);
    } else {
        // With children 1, 2, 3 and after 1, new row 4 gives 1, 4, 2, 3. An after that is not
        // among these siblings puts the row last.
        auto at = std::find(list.begin(), list.end(), after);
        list.insert(at == list.end() ? list.end() : at + 1, item);
    }
    return item;
}

// Marks the row and its whole subtree dead but keeps their slots, so other items keep their
// numbers. The caller must already have taken the item out of its parent's list.
void CTreeCtrl::drop(HTREEITEM item) {
    Row* r = row(item);
    for (HTREEITEM c : r->children) drop(c);
    r->children.clear();
    r->live = false;
    if (m_selected == item) m_selected = 0;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    Row* r = row(item);
    if (!r) return FALSE;
    std::vector<HTREEITEM>& list = r->parent == TVI_ROOT ? m_top : row(r->parent)->children;
    // A live row is always in its parent's list, so the find succeeds.
    list.erase(std::find(list.begin(), list.end(), item));
    drop(item);
    m_shownValid = false;
    return TRUE;
}

// Numbering starts at 1 again, so items held from before must be discarded: they could name new
// rows.
void CTreeCtrl::DeleteAllItems() {
    m_rows.clear();
    m_top.clear();
    m_shown.clear();
    m_shownValid = false;
    m_selected = 0;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
    Row* r = row(item);
    if (!r) return FALSE;
    r->text = text;
    // The list of shown rows holds numbers, not text, so it stays valid and a repaint is enough.
    if (m_hWnd) Invalidate();
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    const Row* r = row(item);
    return r ? r->text : std::string();
}

int CTreeCtrl::GetItemImage(HTREEITEM item) const {
    const Row* r = row(item);
    return r ? r->image : -1;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const {
    const Row* r = row(item);
    return r ? r->data : 0;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    const Row* r = row(item);
    // 0 means either a top-level row or an unknown item.
    return r ? r->parent : 0;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    const std::vector<HTREEITEM>* list = &m_top;
    if (item != TVI_ROOT) {
        const Row* r = row(item);
        if (!r) return 0;
        list = &r->children;
    }
    return list->empty() ? 0 : list->front();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    const Row* r = row(item);
    if (!r) return 0;
    const std::vector<HTREEITEM>& list = r->parent == TVI_ROOT ? m_top : row(r->parent)->children;
    auto at = std::find(list.begin(), list.end(), item);
    return at + 1 < list.end() ? *(at + 1) : 0;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    if (item && !row(item)) return FALSE;
    if (m_selected == item) return TRUE;
    // Set before the callback, so a handler reading GetSelectedItem sees the new row. Selecting 0
    // clears the selection and is reported too.
    m_selected = item;
    if (onSelChanged) onSelChanged(item);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, BOOL expand) {
    Row* r = row(item);
    if (!r) return FALSE;
    // Compared before the assignment below, so repeating the same state keeps the list of shown
    // rows.
    if (r->expanded != (expand != FALSE)) m_shownValid = false;
    r->expanded = expand != FALSE;
    return TRUE;
}

BOOL CTreeCtrl::IsExpanded(HTREEITEM item) const {
    const Row* r = row(item);
    return r && r->expanded;
}

std::vector<HTREEITEM> CTreeCtrl::visibleItems() const {
    return shown();
}

// Rebuilds the list depth first when it is stale. With top rows 1 and 3 and row 2 under 1, it is
// 1, 2, 3 while 1 is expanded and 1, 3 otherwise. The reference's contents change at the next
// rebuild.
const std::vector<HTREEITEM>& CTreeCtrl::shown() const {
    if (m_shownValid) return m_shown;
    m_shown.clear();
    std::function<void(const std::vector<HTREEITEM>&)> walk = [&](const std::vector<HTREEITEM>& l) {
        for (HTREEITEM i : l) {
            m_shown.push_back(i);
            const Row* r = row(i);
            if (r->expanded) walk(r->children);
        }
    };
    walk(m_top);
    m_shownValid = true;
    return m_shown;
}

size_t CTreeCtrl::count() const {
    // Dead slots are skipped: after three inserts and one delete of a childless row this gives 2,
    // though m_rows still has 3 entries.
    return size_t(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.live; }));
}
