// Window bars and the menu model; see windbar.h. The bar has no windows
// yet (its title text is kept); the menu model is complete.
#include "core/ui/windbar.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"
#include "core/ui/menubar.h"
#include "core/ui/shell_internal.h"
#include "core/ui/stateset.h"

struct WindBar {
    HWND owner;
    int32_t withMenu;
    char title[256];
};

// One menu: at most 25 items, each a command (flags 8 check mark, 16
// toggle), a submenu (flag 1) or a separator (flag 2), mirrored in a system
// menu.
struct MenuModel {
    struct Item {
        std::string text;
        uint16_t flags, id, state, value;
        MenuModel* sub;
    };
    HMENU menu;
    std::vector<Item> items;
};

namespace {
int32_t gGhost = 0;
HMENU gRootMenu = nullptr;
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
        if (gRootMenu) {
            while (GetMenuItemCount(gRootMenu) > 0) RemoveMenu(gRootMenu, 0, MF_BYPOSITION);
            DestroyMenu(gRootMenu);
        }
        gRootMenu = nullptr;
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

namespace {
constexpr size_t kMenuItemsMax = 25;
uint16_t gNextCommandId = 1;
int32_t gMenuDirty = 0;

void refreshModel(MenuModel* m) {
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuModel::Item& it = m->items[i];
        if (it.flags & 1) {
            refreshModel(it.sub);
            continue;
        }
        if (it.flags & 2) continue;
        const auto st = static_cast<int16_t>(it.state);
        const auto pos = static_cast<UINT>(i);
        EnableMenuItem(m->menu, pos,
                       MF_BYPOSITION | (svIsDisabled(st, it.value) ? MF_GRAYED : MF_ENABLED));
        if (it.flags & 8)
            CheckMenuItem(m->menu, pos,
                          MF_BYPOSITION | ((svGet(st) & it.value) ? MF_CHECKED : MF_UNCHECKED));
    }
}

const MenuModel::Item* findCommand(const MenuModel* m, uint16_t id) {
    for (const MenuModel::Item& it : m->items) {
        if (it.flags & 1) {
            if (const MenuModel::Item* f = findCommand(it.sub, id)) return f;
        } else if (!(it.flags & 2) && it.id == id) {
            return &it;
        }
    }
    return nullptr;
}
}  // namespace

MenuModel* menuModelCreate() {
    auto* m = new MenuModel;
    m->menu = CreatePopupMenu();
    return m;
}
void menuModelDestroy(MenuModel* model) {
    if (!model) return;
    for (MenuModel::Item& i : model->items) menuModelDestroy(i.sub);
    // The submenus' handles went with them; the menu itself holds no more.
    while (GetMenuItemCount(model->menu) > 0) RemoveMenu(model->menu, 0, MF_BYPOSITION);
    DestroyMenu(model->menu);
    delete model;
}
int32_t menuAddItem(MenuModel* model, const char* text, uint16_t flags, uint16_t state,
                    uint16_t value) {
    if (!model || model->items.size() >= kMenuItemsMax) return 0;
    const uint16_t id = gNextCommandId;
    if (!AppendMenu(model->menu, MF_STRING, id, text ? text : "")) return 0;
    gNextCommandId += 1;
    model->items.push_back(
        {text ? text : "", static_cast<uint16_t>(flags & ~3), id, state, value, nullptr});
    gMenuDirty = 1;
    return 1;
}
int32_t menuAddSubmenu(MenuModel* model, const char* text, MenuModel* submodel) {
    if (!model || !submodel || model->items.size() >= kMenuItemsMax) return 0;
    if (!AppendMenu(model->menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submodel->menu),
                    text ? text : ""))
        return 0;
    model->items.push_back({text ? text : "", 1, 0, 0, 0, submodel});
    return 1;
}
int32_t menuAddSeparator(MenuModel* model) {
    if (!model || model->items.size() >= kMenuItemsMax) return 0;
    if (!AppendMenu(model->menu, MF_SEPARATOR, 0, nullptr)) return 0;
    model->items.push_back({"", 2, 0, 0, 0, nullptr});
    return 1;
}
int32_t menuRootAddSubmenu(MenuModel* submodel, const char* text) {
    if (!gRootMenu) gRootMenu = CreateMenu();
    AppendMenu(gRootMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(submodel ? submodel->menu : nullptr),
               text ? text : "");
    gRoot.push_back({submodel, text ? text : ""});
    gMenuDirty = 1;
    return 1;
}
void menuMarkDirty() {
    shellCallCountsMutable()->menuDirty += 1;
    gMenuDirty = 1;
}
void menuRefreshIfDirty() {
    if (!gMenuDirty) return;
    for (RootEntry& e : gRoot) refreshModel(e.model);
    gMenuDirty = 0;
}
int32_t menuRunCommand(uint16_t id) {
    for (RootEntry& e : gRoot)
        if (const MenuModel::Item* it = findCommand(e.model, id)) {
            const auto st = static_cast<int16_t>(it->state);
            if (it->flags & 16)
                stateSet(it->state, static_cast<uint16_t>(svGet(st) ^ it->value));
            else
                stateSet(it->state, it->value);
            return 1;
        }
    return 0;
}
HMENU menuSystemMenu(const MenuModel* model) {
    return model ? model->menu : nullptr;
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
    if (state) *state = it.flags & 1 ? 0xFFFF : it.state;
    if (value) *value = it.value;
}
uint16_t menuModelItemId(const MenuModel* model, int32_t i) {
    return model->items[static_cast<size_t>(i)].id;
}
