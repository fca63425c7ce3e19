// System metrics and colours: one fixed look (the classic grey 3D scheme),
// so that layouts and pixels are the same on every machine.
#include "platform/win32/user/user_internal.h"
#include "platform/win32/user/input.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The order is that of the COLOR_ indexes in user.h, so entries cannot be moved or inserted
// freely: COLOR_BTNFACE is 15 and picks the sixteenth entry, the button face. The bound 25 is
// repeated in the two lookups below and in the brush cache, and has to change with them.
constexpr COLORREF kSysColors[25] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // background
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(223, 223, 223),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
};

// Starts out null and is filled on first use by GetSysColorBrush. The handles are shared between
// callers, so a caller must not delete one: the cache would go on handing it out.
HBRUSH gSysBrushes[25];

}  // namespace

int GetSystemMetrics(int index) {
    // These sizes stand if inputScreenSize leaves its arguments untouched.
    int32_t sw = 1280, sh = 1024;
    inputScreenSize(&sw, &sh);
    switch (index) {
        case SM_CXSCREEN:
            return sw;
        case SM_CYSCREEN:
            return sh;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
            return 16;
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 16;
        case SM_CYCAPTION:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 19;
        case SM_CXFULLSCREEN:
            return sw;
        case SM_CYFULLSCREEN:
            // The height without one caption of 19 pixels: 1024 gives 1005.
            return sh - 19;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return 18;
        case SM_CYSMCAPTION:
            return 15;
        case SM_CXSMSIZE:
        case SM_CYSMSIZE:
            return 13;
        case SM_CXMENUSIZE:
        case SM_CYMENUSIZE:
            return 18;
        case SM_CXMINTRACK:
            return 112;
        case SM_CYMINTRACK:
            return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CXMAXIMIZED:
            // A maximized window is larger than the screen by a 4 pixel sizing frame on both
            // sides, so 1280 gives 1288 and the frame falls outside the visible area.
            return sw + 8;
        case SM_CYMAXIMIZED:
            return sh + 8;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK:
            return 13;
        case SM_CMOUSEBUTTONS:
            return 3;
        case SM_SWAPBUTTON:
            return 0;
        default:
            // An index without a case yields 0, which a caller cannot tell from a real zero such
            // as that of SM_SWAPBUTTON.
            return 0;
    }
}

DWORD GetSysColor(int index) {
    // An index outside the table gives 0, the same value as black.
    if (index < 0 || index >= 25) return 0;
    return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= 25) return nullptr;
    // A brush is created once per index. If creation returns null, nothing is cached and the next
    // call tries again.
    if (!gSysBrushes[index]) gSysBrushes[index] = CreateSolidBrush(kSysColors[index]);
    return gSysBrushes[index];
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID data, UINT) {
    // The work area is the whole screen, with no strip kept for a task bar. Other actions return
    // FALSE and leave data untouched.
    if (action == SPI_GETWORKAREA && data) {
        *static_cast<RECT*>(data) = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                     GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    return FALSE;
}

// The argument is either a string, changed in place, or a single character carried in the pointer
// value itself: 0x61 ('a') comes back as 0x41 ('A'). The resource test must come first, since such
// a value cannot be dereferenced.
LPSTR CharUpper(LPSTR text) {
    if (IS_INTRESOURCE(text))
        return reinterpret_cast<LPSTR>(
            toupper(static_cast<int>(reinterpret_cast<uintptr_t>(text))));
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a signed char above 0x7F would become.
    for (char* p = text; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}
LPSTR CharLower(LPSTR text) {
    if (IS_INTRESOURCE(text))
        return reinterpret_cast<LPSTR>(
            tolower(static_cast<int>(reinterpret_cast<uintptr_t>(text))));
    for (char* p = text; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}
LPSTR CharNext(LPCSTR text) {
    // Stays on the terminator, so a loop cannot step past the end of the string. A step is one
    // byte.
    return const_cast<LPSTR>(*text ? text + 1 : text);
}
LPSTR CharPrev(LPCSTR start, LPCSTR text) {
    // Stops at start, so stepping back from the first character returns that character.
    return const_cast<LPSTR>(text > start ? text - 1 : start);
}
BOOL IsCharAlpha(CHAR ch) {
    // isalpha may return any non-zero value; the comparison reduces it to 0 or 1.
    return isalpha(static_cast<unsigned char>(ch)) != 0;
}
BOOL IsCharAlphaNumeric(CHAR ch) {
    return isalnum(static_cast<unsigned char>(ch)) != 0;
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    // The system's limit: 1024 characters.
    va_list ap;
    va_start(ap, format);
    // The size counts the terminator, hence 1025. It is a limit, not the size of the caller's
    // buffer, which must be large enough for the formatted text.
    int n = vsnprintf(buffer, 1025, format, ap);
    va_end(ap);
    // vsnprintf reports the length the full text would have had, so 3000 is cut to the 1024
    // characters actually stored. An error, reported as a negative number, becomes 0.
    return n < 0 ? 0 : (n > 1024 ? 1024 : n);
}
