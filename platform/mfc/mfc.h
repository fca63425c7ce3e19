// The least class framework the key-frame editor is written on: an
// application object with its ini profile, documents made by a template
// with their frame and views, windows whose messages reach virtual
// handlers, a tree control and the wait cursor; on the win32 layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

class CObject {
public:
    virtual ~CObject() = default;
};

// A window object over one HWND. Messages of windows made through Create
// reach WindowProc; a wrapped window (Attach) keeps its own procedure.
class CWnd : public CObject {
public:
    HWND m_hWnd = nullptr;

    ~CWnd() override;
    BOOL Create(LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                DWORD exStyle = 0);
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach();
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void Invalidate() { ::InvalidateRect(m_hWnd, nullptr, TRUE); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* out) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Changes the creation values before the window is made.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs) {
        (void)cs;
        return TRUE;
    }
    // The window object of an HWND made through Create, or null.
    static CWnd* FromHandle(HWND hwnd);
};

class CDocument;

// A view of one document.
class CView : public CWnd {
public:
    CDocument* m_pDocument = nullptr;
    virtual void OnUpdate(CView* sender, LPARAM hint);
};

class CDocument : public CObject {
public:
    std::vector<CView*> m_views;
    virtual BOOL OnNewDocument() { return TRUE; }
    void AddView(CView* view);
    void UpdateAllViews(CView* sender, LPARAM hint = 0);
};

class CFrameWnd : public CWnd {
public:
    // Makes the frame window with the style under the parent; the frame's
    // views are made by the template afterwards.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, HWND parent);
    // Makes the frame's views of the document, once the window exists.
    virtual BOOL OnCreateClient(CDocument* doc) {
        (void)doc;
        return TRUE;
    }
    UINT m_resourceId = 0;
};

// Makes a document, its frame and its views on File New.
class CMultiDocTemplate : public CObject {
public:
    CMultiDocTemplate(UINT resourceId, std::function<CDocument*()> makeDocument,
                      std::function<CFrameWnd*()> makeFrame, std::function<CView*()> makeView);
    ~CMultiDocTemplate() override;
    // The new frame of a document; null when it could not be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc);
    CDocument* OpenDocumentFile();
    UINT m_resourceId;
    std::function<CDocument*()> m_makeDocument;
    std::function<CFrameWnd*()> m_makeFrame;
    std::function<CView*()> m_makeView;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    std::vector<std::unique_ptr<CFrameWnd>> m_frames;
};

// The application object of a library: its profile, templates and main
// window, idle processing and message pre-translation.
class CWinApp : public CObject {
public:
    explicit CWinApp(LPCSTR appName);
    ~CWinApp() override;
    // The profile becomes "<key>-<application name>.ini" in the user's
    // configuration folder, beside the program's own ini files.
    void SetRegistryKey(LPCSTR key);
    UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) const;
    BOOL WriteProfileInt(LPCSTR section, LPCSTR key, int value) const;
    const std::string& profileName() const { return m_profile; }
    void AddDocTemplate(CMultiDocTemplate* tmpl);
    void OnFileNew();
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Idle work with the given count; TRUE while more is wanted.
    virtual BOOL OnIdle(long count);
    virtual BOOL PreTranslateMessage(MSG* msg);
    CWnd* m_pMainWnd = nullptr;
    std::vector<CMultiDocTemplate*> m_templates;

private:
    std::string m_appName;
    std::string m_profile;
};

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

// Tree rows: the text, image and data of each, their order, expansion and
// the selected row. Rows are numbered from 1; 0 is "none" and stands for
// the root in InsertItem.
using HTREEITEM = uintptr_t;
constexpr HTREEITEM TVI_ROOT = 0;
constexpr HTREEITEM TVI_FIRST = HTREEITEM(-1);
constexpr HTREEITEM TVI_LAST = HTREEITEM(-2);

class CTreeCtrl : public CWnd {
public:
    HTREEITEM InsertItem(LPCSTR text, int image, HTREEITEM parent, HTREEITEM after, LPARAM data);
    BOOL DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    BOOL SetItemText(HTREEITEM item, LPCSTR text);
    std::string GetItemText(HTREEITEM item) const;
    int GetItemImage(HTREEITEM item) const;
    LPARAM GetItemData(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetRootItem() const { return GetChildItem(TVI_ROOT); }
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const { return m_selected; }
    BOOL Expand(HTREEITEM item, BOOL expand);
    BOOL IsExpanded(HTREEITEM item) const;
    // Rows shown from the top with every ancestor expanded, in order.
    std::vector<HTREEITEM> visibleItems() const;
    // How many rows are shown, and the n-th of them (0 past the last). The
    // list is made again only after rows came, went, opened or closed, so
    // a repaint costs only the rows it shows.
    size_t visibleCount() const { return shown().size(); }
    HTREEITEM visibleAt(size_t n) const {
        const std::vector<HTREEITEM>& rows = shown();
        return n < rows.size() ? rows[n] : 0;
    }
    size_t count() const;
    // Called after the selection changed through SelectItem.
    std::function<void(HTREEITEM)> onSelChanged;

private:
    struct Row {
        std::string text;
        int image = 0;
        LPARAM data = 0;
        HTREEITEM parent = 0;
        std::vector<HTREEITEM> children;
        bool expanded = false;
        bool live = false;
    };
    Row* row(HTREEITEM item);
    const Row* row(HTREEITEM item) const;
    void drop(HTREEITEM item);
    const std::vector<HTREEITEM>& shown() const;
    std::vector<Row> m_rows;
    mutable std::vector<HTREEITEM> m_shown;
    mutable bool m_shownValid = false;
    std::vector<HTREEITEM> m_top;
    HTREEITEM m_selected = 0;
};

// The application object of the module that links this framework.
CWinApp* AfxGetApp();
