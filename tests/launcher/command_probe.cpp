// modeler with a command feeder for the desktop tests: the same start-up
// and resources as modeler; a timer looks for "$HOME/commands" and runs
// each of its lines "state value" through the state setter, as the
// program's icons and menus do, then renames the file "commands.done".
// A line "? state" writes the state's value, "@ name" the panel's screen
// rectangle and dock code, to "$HOME/answers" (one line each). "# name"
// writes a line per control of the open panel (kind letter, state, value,
// screen rectangle, popup item count) and "h" the help bar's text. "b"
// writes the screen rectangle of the window bar's minimise-maximise-close
// buttons, then one line per title of its menu row; "t" the title bar's
// text (the scene's name). "v name state" writes the values of the panel's
// popup of that state in list order. "i" writes 1 while the program is
// busy (a render runs; the probe's lines then run inside it), else 0. "! id"
// runs the option dialog of a command id, as a file reader or writer does
// before it reads or writes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/winmain.h"
#include "core/base/statevars.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "core/ui/optdlg.h"
#include "core/ui/panels.h"
#include "core/ui/statusbar.h"
#include "core/ui/stateset.h"
#include "core/ui/windbar.h"

namespace {

std::string homeFile(const char* name) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/" + name;
}

template <typename Item>
void writeRect(FILE* out, char kind, unsigned state, unsigned value, const ControlBox* box,
               const Item* c, int count) {
    POINT a = {c->x0, c->y0}, b = {c->x1, c->y1};
    boxPointToScreen(box, &a);
    boxPointToScreen(box, &b);
    std::fprintf(out, "%c %u %u %ld %ld %ld %ld %d\n", kind, state, value, long(a.x), long(a.y),
                 long(b.x), long(b.y), count);
}

// The controls of an open panel, icon items first.
void writeControls(FILE* out, const char* name) {
    PanelEntry* e = panelFindByName(name);
    const ControlBox* box = e ? e->box : nullptr;
    if (!box) return;
    for (const IconItem* i = box->icons; i; i = i->next)
        writeRect(out, 'I', i->state, i->value, box, i, 0);
    for (const CtlHead* c = box->controls; c; c = c->next) {
        switch (c->kind) {
            case 4:
                writeRect(out, 'S', static_cast<const Slider*>(c)->state, 0, box, c, 0);
                break;
            case 5: {
                const auto* p = static_cast<const CtlPopup*>(c);
                writeRect(out, 'U', p->state, 0, box, c, p->count);
                break;
            }
            case 6:
                writeRect(out, 'N', static_cast<const NumField*>(c)->state, 0, box, c, 0);
                break;
            case 2:
                writeRect(out, 'B', static_cast<const CtlButton*>(c)->state,
                          static_cast<const CtlButton*>(c)->value, box, c, 0);
                break;
            default:
                writeRect(out, 'C', 0, 0, box, c, 0);
                break;
        }
    }
}

// The values of an open panel's popup of that state, one a line, in the
// order its list shows them.
void writePopupValues(FILE* out, const char* name, unsigned state) {
    PanelEntry* e = panelFindByName(name);
    const ControlBox* box = e ? e->box : nullptr;
    for (const CtlHead* c = box ? box->controls : nullptr; c; c = c->next) {
        if (c->kind != 5) continue;
        const auto* p = static_cast<const CtlPopup*>(c);
        if (p->state != state) continue;
        for (int32_t i = 0; i < p->count; ++i) std::fprintf(out, "%u\n", p->items[i].value);
        return;
    }
}

void writeScreenRect(FILE* out, const RECT& r) {
    std::fprintf(out, "%ld %ld %ld %ld\n", long(r.left), long(r.top), long(r.right),
                 long(r.bottom));
}

// The window bar of the application window: its buttons, then its titles.
void writeWindowBar(FILE* out) {
    const MainWindowRecord* r = appGetMainRecord();
    WindBar* bar = r ? r->windowBar : nullptr;
    RECT buttons = {0, 0, 0, 0};
    if (HWND w = windBarWindow(bar))
        EnumChildWindows(
            w,
            [](HWND child, LPARAM arg) -> BOOL {
                char cls[64] = "";
                GetClassName(child, cls, sizeof cls);
                if (std::string(cls) == "BrenmoorMaxMinBarClass")
                    GetWindowRect(child, reinterpret_cast<RECT*>(arg));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&buttons));
    writeScreenRect(out, buttons);
    HWND menuBar = windBarMenuWindow(bar);
    HMENU row = menuBar ? GetMenu(menuBar) : nullptr;
    for (int i = 0; row && i < GetMenuItemCount(row); ++i) {
        RECT t = {0, 0, 0, 0};
        if (GetMenuItemRect(menuBar, row, static_cast<UINT>(i), &t)) writeScreenRect(out, t);
    }
}

void CALLBACK feed(HWND, UINT, UINT_PTR, DWORD) {
    const std::string path = homeFile("commands");
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, f)) lines.push_back(line);
    std::fclose(f);
    (void)std::rename(path.c_str(), homeFile("commands.run").c_str());
    FILE* answers = std::fopen(homeFile("answers").c_str(), "w");
    for (const std::string& l : lines) {
        unsigned state = 0, value = 0;
        char name[128] = "";
        if (std::sscanf(l.c_str(), "? %u", &state) == 1) {
            if (answers) std::fprintf(answers, "%u\n", svGet(int16_t(state)));
        } else if (std::sscanf(l.c_str(), "@ %127s", name) == 1) {
            PanelEntry* e = panelFindByName(name);
            RECT r = {0, 0, 0, 0};
            if (e && e->box) GetWindowRect(e->box->window, &r);
            if (answers)
                std::fprintf(answers, "%ld %ld %ld %ld %d\n", long(r.left), long(r.top),
                             long(r.right), long(r.bottom), e && e->box ? dockCodeOf(e->box) : 1);
        } else if (std::sscanf(l.c_str(), "# %127s", name) == 1) {
            if (answers) writeControls(answers, name);
        } else if (std::sscanf(l.c_str(), "v %127s %u", name, &state) == 2) {
            if (answers) writePopupValues(answers, name, state);
        } else if (std::sscanf(l.c_str(), "! %u", &state) == 1) {
            const int32_t rc = optDlgRun(uint16_t(state));
            svFlush(1);
            if (answers) std::fprintf(answers, "%d\n", int(rc));
        } else if (l.rfind("b", 0) == 0) {
            if (answers) writeWindowBar(answers);
        } else if (l.rfind("t", 0) == 0) {
            char title[256];
            appGetTitleText(title, sizeof title);
            if (answers) std::fprintf(answers, "%s\n", title);
        } else if (l.rfind("i", 0) == 0) {
            if (answers) std::fprintf(answers, "%d\n", int(appIsBusy()));
        } else if (l.rfind("h", 0) == 0) {
            const char* t = statusCurrentText();
            if (answers) std::fprintf(answers, "%s\n", t ? t : "");
        } else if (std::sscanf(l.c_str(), "%u %u", &state, &value) == 2) {
            stateSet(uint16_t(state), uint16_t(value));
            svFlush(1);
        }
    }
    if (answers) std::fclose(answers);
    (void)std::rename(homeFile("commands.run").c_str(), homeFile("commands.done").c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd) {
    (void)SetTimer(nullptr, 0, 100, feed);
    return vlx_WinMain(instance, prevInstance, cmdLine, showCmd);
}
