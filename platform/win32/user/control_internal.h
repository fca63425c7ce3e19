// Helpers shared by the standard controls.
#pragma once

#include "platform/win32/user/user_internal.h"

HFONT ctlFont(Window* w);
void ctlNotify(HWND hwnd, WORD code);
// The background brush the parent chooses (WM_CTLCOLOR*), text and
// background colours set on dc.
HBRUSH ctlColors(HWND hwnd, HDC dc, UINT msg);
template <class T>
T* ctlState(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w ? static_cast<T*>(w->control) : nullptr;
}
template <class T>
T* ctlAttach(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = new T();
    w->control = s;
    w->freeControl = [](void* p) { delete static_cast<T*>(p); };
    return s;
}
LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dialogClassProc(HWND, UINT, WPARAM, LPARAM);
void scrollDraw(HDC dc, RECT r, bool vert, const ScrollState& s);
// Which part of a scroll bar a point along it hits: SB_LINEUP, SB_PAGEUP,
// SB_THUMBTRACK (the thumb), SB_PAGEDOWN or SB_LINEDOWN.
int scrollPart(int at, int len, int thick, const ScrollState& s);

// Items of a list box or combo box.
struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
};
struct ListData {
    std::vector<ListItem> items;
    int32_t sel = -1;
    bool sorted = false;
    bool hasStrings = true;
    // Adds in sorted place when sorted; returns the index.
    int32_t add(const char* text, ULONG_PTR data);
    int32_t insert(int32_t at, const char* text, ULONG_PTR data);
    int32_t find(int32_t after, const char* text, bool exact) const;
    // Copies item i's text (its data word when the list keeps no strings)
    // to dest; returns the length copied, or -1 for a bad index or no dest.
    LRESULT copyText(WPARAM i, LPARAM dest) const;
    // Length of item i's text, or -1 for a bad index.
    LRESULT textLength(WPARAM i) const;
};
// Draws one item of a list (owner-drawn ones through WM_DRAWITEM to
// notifyTo with the given control type and id).
void listDrawItem(HWND list, HDC dc, const ListData& d, int32_t index, RECT r, bool selected,
                  bool focus, HWND notifyTo, UINT ctlType, UINT ctlId, bool ownerDraw);
