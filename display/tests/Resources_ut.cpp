// VORLIX.EXE loaded as a data file: its menus item by item, its accelerators, its string table
// and its images, against the lists the frame and the tool bar expect.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "RovudTestSupport.h"
#include "ToolTable.h"

namespace {

// Checks the resources of the built program without running it. The fixture loads the executable
// afresh for each test and hands its module handle to the Win32 resource functions. Menus and
// accelerators are flattened into text, so that one comparison covers items, commands and order at
// once. Strings and tool pictures are looked up by numbers derived from the tool table, which ties
// that table to the resource ids. The two marker images are compared pixel by pixel.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = rovud_test::ProgramFolder() + "\\VORLIX.exe";
        // Loading as a data file maps the image for resource access but runs no entry point and
        // resolves no imports, so the program's libraries need not be present.
        module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // A fatal failure in SetUp skips the test body, so the tests can use the handle without
        // checking it again.
        ASSERT_NE(module_, nullptr) << path;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the handle is still null.
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

// One line per item: its text and command, "-" for a separator, a submenu's items indented.
void Outline(HMENU menu, const std::string& indent, std::string* out)
{
    // On failure the count is -1: the loop does not run and the outline stays as it was, which
    // shows up as a mismatch in the caller.
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[80] = {};
        MENUITEMINFOA info{};
        // The structure is set up anew for each item because the call writes to it: cch goes in as
        // the buffer size and comes back as the text length. Reusing it would cut the next item's
        // text short.
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        // TRUE looks the item up by position. Separators and submenus have no command id to find
        // them by.
        GetMenuItemInfoA(menu, i, TRUE, &info);
        // Separators are tested first, as they have neither text nor a command worth listing.
        if (info.fType & MFT_SEPARATOR) {
            *out += indent + "-\n";
        } else if (info.hSubMenu) {
            *out += indent + text + "\n";
            // Two more spaces per level: the shapes under Region > Shape come out with four, as
            // the expected text has them.
            Outline(info.hSubMenu, indent + "  ", out);
        } else {
            *out += indent + text + " " + std::to_string(info.wID) + "\n";
        }
    }
}

std::string Expected(bool single, bool replay)
{
    // The text must match the outline byte for byte, with ampersands, dots and indentation, and a
    // line feed after each item.
    std::string m;
    m += "&File\n  &Load... 115\n  A&dd... 151\n";
    m += single ? "  Save Display &As... 123\n" : "  Save &As... 123\n";
    m += "  Save &LUM As... 170\n  -\n  &New Display 1000\n  &Open All 121\n  Close &All 4003\n"
         "  &Compare... 1212\n  -\n  &Print... 1055\n  S&etup Printer... 148\n  -\n  E&xit 125\n";
    m += "&Window\n  &Tile 1001\n  &Cascade 1002\n  Arrange &Icons 4001\n";
    m += "&Region\n  &Zoom 1003\n  &Back 1004\n  Zoom &Out 1005\n  &Home 1006\n  -\n  &Shape\n"
         "    &X-slice 1009\n    &Y-slice 1010\n    &Rectangle 1011\n";
    // The non-rectangular shapes belong to the variants with a single Action menu.
    if (single) m += "    &Polygone 1076\n    &Circle 1077\n    &Annular 1078\n    P&ie 1079\n";
    m += "  &Edit... 119\n  &Create 1007\n  &Delete 1008\n  Delete A&ll 177\n  -\n  &X-Projection 1080\n"
         "  &Y-Projection 1081\n  -\n  &Fit... 1020\n  E&val... 1082\n  Fit &ROIs 144\n  &Auto Calib 152\n";
    m += "&Options\n  &Colors... 1012\n  R&etrieve Colors... 166\n  -\n  &Display... 1013\n  A&xis... 1014\n"
         "  Sca&le Parameters... 1015\n  Cali&bration... 1016\n  Co&mments... 1018\n  Sl&ice... 1075\n  -\n"
         "  &Hardware Settings... 1019\n  Da&ta... 1025\n  S&ystem... 1026\n  S&pectra... 1051\n";
    if (replay) m += "  &Replay... 1074\n";
    m += "  -\n  Function &Keys... 165\n  &Tool Bar... 1063\n  &Status Bar 1062\n  Status &Window\n"
         "    &Large 173\n    &Small 174\n    &None 175\n  &Fit ROIs Output... 176\n  -\n  &Open... 101\n"
         "  Save &As... 103\n";
    // The four commands of an action menu are consecutive from its base: 1027 gives Start 1027,
    // Halt 1028, Continue 1029 and Erase 1030.
    const auto action = [](const char* title, int base) {
        return std::string(title) + "\n  &Start " + std::to_string(base) + "\n  &Halt " + std::to_string(base + 1) +
               "\n  &Continue " + std::to_string(base + 2) + "\n  &Erase " + std::to_string(base + 3) + "\n";
    };
    // The bases are not evenly spaced: 1025 and 1026, which follow the first menu's 1021 to 1024,
    // are Data and System under Options.
    if (single)
        m += action("&Action", 1021);
    else
        m += action("&Action1", 1021) + action("Action&2", 1027) + action("Action&3", 1031) + action("Action&4", 1035);
    m += "&?\n  &About VORLIX... 5002\n  &Help Index 150\n";
    return m;
}

TEST_F(ResourcesTest, TheFourMenusItemByItem)
{
    struct Case {
        const char* name;
        bool single;
        bool replay;
    };
    for (const Case& c : {Case{"IDM4JIBR", false, true}, Case{"IDM4JIB", false, false}, Case{"IDMWEPR", true, true},
                          Case{"IDMWEP", true, false}}) {
        HMENU menu = LoadMenuA(module_, c.name);
        ASSERT_NE(menu, nullptr) << c.name;
        std::string outline;
        Outline(menu, "", &outline);
        // A non-fatal check, so the menu is still destroyed and the remaining variants are still
        // compared.
        EXPECT_EQ(outline, Expected(c.single, c.replay)) << c.name;
        // A menu loaded but not attached to a window must be freed by its owner; this frees its
        // submenus too.
        DestroyMenu(menu);
    }
}

TEST_F(ResourcesTest, Accelerators)
{
    HACCEL table = LoadAcceleratorsA(module_, "IDWEPWACC");
    ASSERT_NE(table, nullptr);
    ACCEL entries[32];
    // Room for 32 entries where 14 are expected, so surplus entries are copied as well and make
    // the comparison fail.
    const int n = CopyAcceleratorTableA(table, entries, 32);
    std::vector<std::string> got;
    // Each entry reads flags/key/command, with FNOINVERT masked out so that it cannot cause a
    // mismatch. Ctrl+F1 becomes 9/112/1039.
    for (int i = 0; i < n; ++i)
        got.push_back(std::to_string(entries[i].fVirt & ~FNOINVERT) + "/" + std::to_string(entries[i].key) + "/" +
                      std::to_string(entries[i].cmd));
    std::vector<std::string> expected = {std::to_string(FVIRTKEY) + "/" + std::to_string(VK_F1) + "/5001",
                                         std::to_string(FVIRTKEY | FSHIFT) + "/" + std::to_string(VK_F1) + "/5003"};
    // Ctrl+F1 to Ctrl+F12 map to consecutive commands: k = 11 gives key 123 and command 1050. The
    // vectors are compared in order, so the table must list them this way.
    for (int k = 0; k < 12; ++k)
        expected.push_back(std::to_string(FVIRTKEY | FCONTROL) + "/" + std::to_string(VK_F1 + k) + "/" +
                           std::to_string(1039 + k));
    EXPECT_EQ(got, expected);
}

std::string String(HMODULE module, UINT id)
{
    // A missing string yields an empty text, which the checks below rely on. Texts beyond 299
    // characters would be cut.
    char text[300] = {};
    LoadStringA(module, id, text, sizeof text);
    return text;
}

TEST_F(ResourcesTest, StringTable)
{
    // Only the ids listed here are compared; further strings in the table do not fail the test.
    const std::pair<UINT, const char*> texts[] = {
        {18, "VORLIX"},
        {24, "VORLIX - "},
        {25, "Cannot print %s!"},
        {26, "Can't load library '%s'!"},
        {27, "Please start %s Server program first!"},
        {28, "No Data for VORLIX! (Check Server)"},
        {29, "Memory Allocation Error!"},
        {30, "No more Displays possible!"},
        {31, "Error writing color information file '%s'!"},
        {32, "Error reading color information file '%s'!"},
        {37, "Maximal scale value must be greater than minimal"},
        {38, "Halt the acquisition first!"},
        {39, "The color is not possible as desktop or display color!"},
        {40, "To change 'Display Element' color\npress 'Display' button!"},
        {41, "GLIDEX.DLL not found!"},
        {4008, "Printer Initialization Error!"},
        {4009, "Can't create Meta File!"},
        {4010, "No printer is installed!"},
        {4019, "Erasing memory..."},
        {4023, "Are you sure to erase all spectra?"},
        {4025, "Are you sure to continue the acquisition?"},
        {4026, "Are you sure to erase all spectra of system %d\nand start a new measurement?"},
        {4027, "Are you sure to erase all spectra of system %d?"},
        {11000, "Open display"}, {11001, "Tile all displays"}, {11002, "Cascade all displays"},
        {11003, "Zoom in"}, {11004, "Restore last region"}, {11005, "Zoom out"}, {11006, "Restore full region"},
        {11007, "Create new ROI"}, {11008, "Delete selected ROI"}, {11009, "x-slice"}, {11010, "y-slice"},
        {11011, "Rectangular region"}, {11012, "Set colors"}, {11013, "Display options"}, {11014, "Axis options"},
        {11015, "Scale options"}, {11016, "Calibration"}, {11017, "Toggle lin/log"}, {11018, "Enter comments"},
        {11019, "Range, Preset..."}, {11020, "Gaussian fit"}, {11021, "Start"}, {11022, "Stop"},
        {11023, "Continue"}, {11024, "Erase"}, {11025, "Data operations"}, {11026, "System options"},
        {11027, "Start 2"}, {11030, "Erase 2"}, {11031, "Start 3"}, {11034, "Erase 3"}, {11035, "Start 4"},
        {11038, "Erase 4"}, {11039, "F1 Program"}, {11050, "F12 Program"}, {11051, "Spectra"},
        {11052, "Toggle Map-Iso view"}, {11053, "Rotate right"}, {11054, "Rotate left"}, {11055, "Prints"},
        {11074, "Replay Settings"}, {11075, "Slice"}, {11076, "Polygonal ROI"}, {11077, "Circular ROI"},
        {11078, "Annular ROI"}, {11079, "Pie ROI"}, {11080, "X Projection"}, {11081, "Y Projection"},
        {11082, "Peak Evaluation"},
    };
    for (auto [id, text] : texts) EXPECT_EQ(String(module_, id), text) << id;
    // Every tool has a help text and a status-bar text.
    for (int t = 2; t < kToolTableSize; ++t) {
        // The same command number serves twice: as it stands for the status-bar text, and offset
        // by the base for the help text.
        const int command = kToolTable[t].command;
        EXPECT_FALSE(String(module_, kToolHelpStringBase + command).empty()) << command;
        EXPECT_FALSE(String(module_, command).empty()) << command;
    }
}

TEST_F(ResourcesTest, IconsToolPicturesAndTheCursorMarker)
{
    EXPECT_NE(LoadImageA(module_, "WEPWIN", IMAGE_ICON, 0, 0, 0), nullptr);
    EXPECT_NE(LoadImageA(module_, MAKEINTRESOURCEA(51), IMAGE_ICON, 0, 0, 0), nullptr);
    for (int t = 0; t < kToolTableSize; ++t) {
        // Pictures are numbered by position in the tool table, entry 0 being 820. Inserting or
        // reordering tools therefore means renumbering the bitmaps.
        HBITMAP b = LoadBitmapA(module_, MAKEINTRESOURCEA(820 + t));
        ASSERT_NE(b, nullptr) << t;
        BITMAP bm{};
        GetObjectA(b, sizeof bm, &bm);
        // 24 x 24 is a minimum; larger pictures pass.
        EXPECT_GE(bm.bmWidth, 24);
        EXPECT_GE(bm.bmHeight, 24);
        DeleteObject(b);
    }
    // The OR image: white in columns 7-9 of rows 5-29 and 7-8 of row 30; the AND image: red in
    // columns 7-8 of rows 6-30, white elsewhere.
    const auto pixels = [&](int id) {
        HBITMAP b = LoadBitmapA(module_, MAKEINTRESOURCEA(id));
        std::vector<uint32_t> p(16 * 32);
        BITMAPINFO bi{};
        // The negative height asks for rows from the top down, and 32 bits per pixel leave no row
        // padding, so pixel (x, y) is at y * 16 + x.
        bi.bmiHeader = {sizeof bi.bmiHeader, 16, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(nullptr);
        GetDIBits(screen, b, 0, 32, p.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DeleteObject(b);
        // The top byte of a BI_RGB pixel carries no colour. Without it a value reads 0xRRGGBB, so
        // red is 0xFF0000.
        for (uint32_t& v : p) v &= 0xFFFFFF;
        return p;
    };
    const std::vector<uint32_t> orImage = pixels(104), andImage = pixels(105);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            // Row 30 is one column narrower: (9, 29) is white, (9, 30) is not.
            const bool white = (x >= 7 && x <= 9 && y >= 5 && y <= 29) || (x >= 7 && x <= 8 && y == 30);
            const bool red = x >= 7 && x <= 8 && y >= 6 && y <= 30;
            EXPECT_EQ(orImage[y * 16 + x], white ? 0xFFFFFFu : 0u) << x << "," << y;
            // The two shapes differ at the edges: (7, 5) is white in both images, while (7, 30),
            // index 487, is white in the OR image and red in this one.
            EXPECT_EQ(andImage[y * 16 + x], red ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
        }
}

} // namespace
