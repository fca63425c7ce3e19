// The font dialog; see fontdlg.h.
#include "core/ui/fontdlg.h"

#include <cstring>

#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "core/ui/resource.h"

// Lets the dialog edit a copy of the font, so the caller's LOGFONT is written only after OK. The
// screen DC has to stay valid while the dialog runs and is released once it returns.
void dlgChooseFont(LOGFONT* font) {
    LOGFONT working = *font;
    CHOOSEFONT cf;
    std::memset(&cf, 0, sizeof cf);
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = appGetMainWindow();
    cf.hDC = GetDC(nullptr);
    cf.lpLogFont = &working;
    cf.hInstance = resGetModule();
    cf.Flags = CF_TTONLY | CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS;
    appEnableInput(0);
    BOOL ok = ChooseFont(&cf);
    appEnableInput(1);
    ReleaseDC(nullptr, cf.hDC);
    if (ok) *font = working;
}
