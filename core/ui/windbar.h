// Window bars (the program's own title bar, menu bar and minimise, maximise
// and close buttons along a window's edge) and the menu model, as the main
// windows use them.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct WindBar;
struct MenuModel;

// The bar of an owner window (withMenu: menu bar and button bar too); null
// when it cannot be made.
[[nodiscard]] WindBar* windBarCreate(HWND owner, int32_t withMenu, void* mainRecord);
void windBarDestroy(WindBar* bar);
void windBarSetActive(WindBar* bar, int32_t active);
// whole: the bar window, else only the menu bar window.
void windBarEnable(WindBar* bar, int32_t enable, int32_t whole);
void windBarLayout(WindBar* bar, int32_t full);
// The window of the bar's menu bar, or null.
[[nodiscard]] HWND windBarMenuWindow(const WindBar* bar);
// The title bar's text.
void windBarGetTitle(const WindBar* bar, char* buffer, int32_t size);
void windBarSetTitle(WindBar* bar, const char* text);
// The title bar window, activated by Alt+Space; null without one.
[[nodiscard]] HWND windBarTitleWindow(const WindBar* bar);
// 1 when the bar sits at the top of its window (Settings bit 0x4).
[[nodiscard]] int32_t windBarIsTop(const WindBar* bar);
// The height of its title strip (0 while the bar has no windows).
[[nodiscard]] int32_t windBarTitleHeight(const WindBar* bar);
// The bar's window, or null.
[[nodiscard]] HWND windBarWindow(const WindBar* bar);
// 1 when the top flag changed (the bar is laid out again).
int32_t windBarSetTop(WindBar* bar, int32_t top);
// Pixels kept free at the right end (view toolbars, the button bar).
void windBarSetReserved(WindBar* bar, int32_t width);
// The bar whose window this is, or null.
[[nodiscard]] WindBar* windBarOfWindow(HWND window);
// The width of the bar's minimise-maximise-close group (0 without one).
[[nodiscard]] int32_t windBarButtonsWidth(const WindBar* bar);
// While on, the maximise button shows greyed and does nothing.
void maxMinSetGhost(int32_t on);
[[nodiscard]] int32_t maxMinGetGhost();

[[nodiscard]] MenuModel* menuModelCreate();
void menuModelDestroy(MenuModel* model);
// Each gives 1, or 0 when the model is full.
int32_t menuAddItem(MenuModel* model, const char* text, uint16_t flags, uint16_t state,
                    uint16_t value);
int32_t menuAddSubmenu(MenuModel* model, const char* text, MenuModel* submodel);
int32_t menuAddSeparator(MenuModel* model);
// Adds a menu to the menu row of the application window.
int32_t menuRootAddSubmenu(MenuModel* submodel, const char* text);
// The menus of the row, in order (for the shell's own checks).
[[nodiscard]] int32_t menuRootCount();
[[nodiscard]] const MenuModel* menuRootAt(int32_t index, const char** text);
[[nodiscard]] int32_t menuModelItemCount(const MenuModel* model);
// Item i: its text, flags (1 submenu, 2 separator; commands 8 check mark,
// 16 toggle), state and value (a submenu has state 0xFFFF), and its
// command id (0 for submenus and separators).
void menuModelItem(const MenuModel* model, int32_t i, const char** text, uint16_t* flags,
                   uint16_t* state, uint16_t* value);
[[nodiscard]] uint16_t menuModelItemId(const MenuModel* model, int32_t i);
[[nodiscard]] HMENU menuSystemMenu(const MenuModel* model);
// Greys and checks the items from the state store when a flush marked
// the menus dirty.
void menuRefreshIfDirty();
// Runs the command with that id (toggle items XOR their value); 1 when
// one has it.
int32_t menuRunCommand(uint16_t id);
