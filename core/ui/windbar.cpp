// Window bars and the menu model (least form); see windbar.h. The menu
// model keeps its items so that the menus the main windows build can be
// checked; nothing draws them yet.
#include "core/ui/windbar.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"

struct WindBar {
    HWND owner;
    int32_t withMenu;
    char title[256];
};

struct MenuModel {
    struct Item {
        std::string text;
        uint16_t flags, state, value;
        MenuModel* sub;
    };
    std::vector<Item> items;
};

namespace {
int32_t gGhost = 0;
struct RootEntry {
    MenuModel* model;
    std::string text;
};
std::vector<RootEntry> gRoot;
}  // namespace

WindBar* windBarCreate(HWND owner, int32_t withMenu, void*) {
    auto* b = new WindBar{};
    b->owner = owner;
    b->withMenu = withMenu;
    return b;
}
void windBarDestroy(WindBar* bar) {
    if (bar && bar->withMenu) {
        for (RootEntry& e : gRoot) menuModelDestroy(e.model);
        gRoot.clear();
    }
    delete bar;
}
void windBarSetActive(WindBar*, int32_t) {}
void windBarEnable(WindBar*, int32_t, int32_t) {}
void windBarLayout(WindBar*, int32_t) {}
HWND windBarMenuWindow(const WindBar*) {
    return nullptr;
}
HWND windBarTitleWindow(const WindBar*) {
    return nullptr;
}
void windBarGetTitle(const WindBar* bar, char* buffer, int32_t size) {
    if (!buffer || size < 1) return;
    buffer[0] = 0;
    if (bar) strCopyBounded(bar->title, buffer, size);
}
void windBarSetTitle(WindBar* bar, const char* text) {
    if (bar) strCopyBounded(text ? text : "", bar->title, static_cast<int32_t>(sizeof bar->title));
}
int32_t windBarIsTop(const WindBar*) {
    return (svGet(0) & 0x4) ? 1 : 0;
}
int32_t windBarTitleHeight(const WindBar*) {
    return 0;
}
HWND windBarWindow(const WindBar*) {
    return nullptr;
}
void maxMinSetGhost(int32_t on) {
    gGhost = on;
}
int32_t maxMinGetGhost() {
    return gGhost;
}

MenuModel* menuModelCreate() {
    return new MenuModel;
}
void menuModelDestroy(MenuModel* model) {
    if (!model) return;
    for (MenuModel::Item& i : model->items) menuModelDestroy(i.sub);
    delete model;
}
int32_t menuAddItem(MenuModel* model, const char* text, uint16_t flags, uint16_t state,
                    uint16_t value) {
    if (!model) return 0;
    model->items.push_back({text ? text : "", flags, state, value, nullptr});
    return 1;
}
int32_t menuAddSubmenu(MenuModel* model, const char* text, MenuModel* submodel) {
    if (!model) return 0;
    model->items.push_back({text ? text : "", 0, 0xFFFF, 0, submodel});
    return 1;
}
int32_t menuAddSeparator(MenuModel* model) {
    if (!model) return 0;
    model->items.push_back({"", 0x800, 0, 0, nullptr});
    return 1;
}
int32_t menuRootAddSubmenu(MenuModel* submodel, const char* text) {
    gRoot.push_back({submodel, text ? text : ""});
    return 1;
}
int32_t menuRootCount() {
    return static_cast<int32_t>(gRoot.size());
}
const MenuModel* menuRootAt(int32_t index, const char** text) {
    if (index < 0 || index >= menuRootCount()) return nullptr;
    if (text) *text = gRoot[static_cast<size_t>(index)].text.c_str();
    return gRoot[static_cast<size_t>(index)].model;
}
int32_t menuModelItemCount(const MenuModel* model) {
    return model ? static_cast<int32_t>(model->items.size()) : 0;
}
void menuModelItem(const MenuModel* model, int32_t i, const char** text, uint16_t* flags,
                   uint16_t* state, uint16_t* value) {
    const MenuModel::Item& it = model->items[static_cast<size_t>(i)];
    if (text) *text = it.text.c_str();
    if (flags) *flags = it.flags;
    if (state) *state = it.state;
    if (value) *value = it.value;
}
