// The resources of the program: the four menus item by item, the choice of the class menu and
// the window classes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Messages.h"
#include "Settings.h"
#include "ShellWin.h"

namespace {

// One expected menu entry; a popup carries its own entries in items, so a whole menu is a tree of
// these.
struct Item {
    std::string text;
    UINT id; // 0 for a popup
    std::vector<Item> items;
};

// The File popup of the replay menus. Besides the extra Replay entry, its first two entries stand
// in the opposite order to the plain one, and the comparison goes by position.
const std::vector<Item> kFileRepl = {{"&VORLIX", 40001, {}}, {"&Data...", 1103, {}}, {"&Replay...", 40002, {}},
                                     {"&About...", 1104, {}}, {"E&xit", 1102, {}}};
const std::vector<Item> kFilePlain = {{"&Data...", 1103, {}}, {"&VORLIX", 40001, {}}, {"&About...", 1104, {}},
                                      {"E&xit", 1102, {}}};
// The Settings popup of the menus for several systems: Hardware comes before System here, the
// reverse of the single-system menus.
const std::vector<Item> kSettings4 = {{"&Hardware...", 1105, {}}, {"&System...", 1106, {}},
                                      {"&Remote Mode...", 1107, {}}};

// The four entries of an action popup, in menu order. With blanks set, Start and Halt end in a
// space, which counts in the text comparison.
std::vector<Item> Actions(const char* title, UINT start, UINT halt, UINT cont, UINT erase, bool blanks)
{
    return {{blanks ? "&Start " : "&Start", start, {}}, {blanks ? "&Halt " : "&Halt", halt, {}},
            {"&Continue", cont, {}}, {"&Erase", erase, {}}};
}

// System 1 shares its command ids and trailing blanks with the single Action popup of the other
// menus; systems 2 to 4 have ids of their own. The Erase ids follow no sequence, so they are
// spelled out.
std::vector<Item> SystemMenus()
{
    return {{"Action &1", 0, Actions("", 109, 137, 106, 154, true)},
            {"Action &2", 0, Actions("", 1114, 1115, 1116, 1164, false)},
            {"Action &3", 0, Actions("", 1117, 1118, 1119, 1109, false)},
            {"Action &4", 0, Actions("", 1120, 1121, 1122, 1110, false)}};
}

// Builds the expected bar for a menu name: File, Settings and one Action popup for REPLMENU and
// WWEPMENU, which makes 3 entries, or File, Settings and four Action popups for the other names,
// which makes 6.
std::vector<Item> Menu(const char* name)
{
    const std::string n = name;
    std::vector<Item> bar;
    if (n == "REPLMENU" || n == "WWEPMENU") {
        bar.push_back({"&File", 0, n == "REPLMENU" ? kFileRepl : kFilePlain});
        std::vector<Item> settings = {{"&System...", 1106, {}}, {"&Hardware...", 1105, {}}};
        // Added between Hardware and Remote Mode, so the position matters as much as the
        // condition.
        if (n == "REPLMENU") settings.push_back({"&Map Spectra...", 1108, {}});
        settings.push_back({"&Remote Mode...", 1107, {}});
        bar.push_back({"&Settings", 0, settings});
        bar.push_back({"&Action", 0, Actions("", 109, 137, 106, 154, true)});
    } else {
        bar.push_back({"&File", 0, n == "REPL4MENU" ? kFileRepl : kFilePlain});
        bar.push_back({"&Settings", 0, kSettings4});
        for (const Item& i : SystemMenus()) bar.push_back(i);
    }
    return bar;
}

// Compares one menu level by position and calls itself for each popup. The where text grows with
// the depth, as in "REPL4MENU > Action &2", so a failure names its place.
void ExpectMenu(HMENU menu, const std::vector<Item>& expected, const std::string& where)
{
    // An equal count rules out additional entries, separators included, and keeps every position
    // below valid. A failure here leaves this level only; the caller goes on with its next entry.
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size())) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(text, expected[i].text) << where << " item " << i;
        HMENU sub = GetSubMenu(menu, static_cast<int>(i));
        if (expected[i].id == 0) {
            ASSERT_NE(sub, nullptr) << where << " " << expected[i].text;
            ExpectMenu(sub, expected[i].items, where + " > " + expected[i].text);
        } else {
            // GetMenuItemID gives -1 for an entry that opens a popup, so a popup in place of a
            // command fails here too.
            EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), expected[i].id) << where << " " << expected[i].text;
        }
    }
}

} // namespace

TEST(ServerMenus, EveryMenuHasTheItemsTextsAndIdsOfTheCommandTable)
{
    for (const char* name : {"REPLMENU", "WWEPMENU", "REPL4MENU", "WEP4MENU"}) {
        HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), name);
        ASSERT_NE(menu, nullptr) << name;
        ExpectMenu(menu, Menu(name), name);
        // A menu loaded without being attached to a window is not freed by the system until the
        // process ends.
        DestroyMenu(menu);
    }
}

TEST(ServerMenus, TheModuleCountAndTheReplayOptionChooseTheClassMenu)
{
    // More than one module selects a menu with four Action popups, and any nonzero replver a
    // replay one: 3 modules with replver 7 give REPL4MENU.
    const struct {
        int devices, replver;
        const char* menu;
    } cases[] = {{1, 1, "REPLMENU"}, {1, 0, "WWEPMENU"}, {2, 1, "REPL4MENU"}, {4, 0, "WEP4MENU"}, {3, 7, "REPL4MENU"}};
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (const auto& c : cases) {
        // Each case starts from the startup values; the two settings must be in place before the
        // registration reads them.
        InitStartupValues();
        gIni.devices = c.devices;
        gIni.replver = c.replver;
        ASSERT_TRUE(RegisterServerClasses(instance));
        WNDCLASSA main = {}, dde = {};
        ASSERT_TRUE(GetClassInfoA(instance, kServerClass, &main));
        ASSERT_TRUE(GetClassInfoA(instance, kServerDdeClass, &dde));
        EXPECT_STREQ(main.lpszMenuName, c.menu);
        EXPECT_EQ(main.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(main.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        EXPECT_NE(main.hIcon, nullptr);
        EXPECT_EQ(dde.lpszMenuName, nullptr);
        // The window gets the class menu and the title of its class.
        HWND window = CreateMainWindow(instance);
        ASSERT_NE(window, nullptr);
        char title[32];
        GetWindowTextA(window, title, sizeof title);
        EXPECT_STREQ(title, kServerClass);
        EXPECT_EQ(GetMenuItemCount(GetMenu(window)), c.devices > 1 ? 6 : 3);
        // The mask ignores further style bits and asks only that all those of an overlapped window
        // are there.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
                  static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
        DestroyWindow(window);
        MSG msg;
        // Destroying the main window posts WM_QUIT, which would otherwise end the next message
        // loop on this thread.
        PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // A class can be unregistered only once its windows are gone, and the next case has to
        // register it anew to get its own menu.
        UnregisterClassA(kServerClass, instance);
        UnregisterClassA(kServerDdeClass, instance);
    }
}
