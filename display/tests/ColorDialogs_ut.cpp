// The COLORS and PALETTE1 dialogs driven by a test, and Options > Colors (1012) applying the
// colours to the open displays.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "ColorDialogs.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// Input 1: 1024 channels of 100 counts each.
constexpr char kFlatScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=1024\r\ncmline1=Flat\r\n;@fill 0 flat 100\r\n";

constexpr int kPaletteList = 202, kMapList = 204, kItemList = 207, kPaletteMode = 242, kSave = 245;
// Button kFirstButton + n stands for palette index n: 2117 gives an item colour 17, and in palette
// mode 2105 opens the editor of colour 5.
constexpr int kUpperHalf = 1243, kFirstButton = 2100;

// CB_SETCURSEL moves the selection without sending CBN_SELCHANGE, so the notification is sent by
// hand; without it the dialog would not react to the new position. The index counts from 0.
void Select(HWND dialog, int list, int index)
{
    SendDlgItemMessageA(dialog, list, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
}

// SendMessageA returns once the dialog's thread has handled the command, so its effects can be
// read on the next line. A command that opens another modal dialog has to be posted instead, or
// the caller would be stuck until that dialog closes.
void Command(HWND dialog, int id, int code = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int Count(HWND dialog, int list)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETCOUNT, 0, 0));
}

// A null window gives an empty string, since the buffer starts zeroed.
std::string ClassOf(HWND w)
{
    char name[64] = {};
    if (w) GetClassNameA(w, name, sizeof name);
    return name;
}

class ColorDialogsTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so the library name that one test replaces does not carry
    // over into the next.
    void TearDown() override { gPaletteLibraryName = "GLIDEX.DLL"; }
    // Options > Colors with `drive` answering the dialog on a thread of its own.
    template <typename F>
    void RunColors(F drive)
    {
        // The command sent below does not return while the dialog is open, so a second thread has
        // to answer it. `drive` must close the dialog with OK or Cancel. If no dialog shows up
        // within 5 s, `drive` is skipped and the test's locals keep their starting values.
        std::thread answer([&] {
            const HWND dialog = WaitForDialog("Colors");
            if (dialog) drive(dialog);
        });
        SendMessageA(gFrame.frame, WM_COMMAND, CmdColors, 0);
        // After the join, the values `drive` wrote through its references can be checked on the
        // test's thread.
        answer.join();
    }
    // The colour of the display's plot pixels that are not the background.
    int PlotPixels(HWND display, uint32_t color)
    {
        const DisplayRecord* d = RecordOfWindow(display);
        // A window without a record gives -1, which fails both a check for more than 0 pixels and
        // one for exactly 0.
        if (!d) return -1;
        const Pixels p = ReadClient(display);
        const DisplayRegion& f = d->full;
        return p.Count(PixelOf(color), f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels, f.yPixStart + f.yPixels);
    }

    // Members are built in this order and destroyed in reverse: the current directory is already
    // the fresh folder when the peer starts, and the folder is removed last, after the peer and
    // the dialog hook are gone.
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kFlatScenario};
};

TEST_F(ColorDialogsTest, AnItemColourChosenInColorsIsDrawnInTheOpenDisplays)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    const HWND display = run.Displays()[0];
    ASSERT_EQ(gColors.colors, 64); // the program's VORLIX.COL
    // S holds palette indices and RGB the colours, so an item's colour takes two lookups. Index 17
    // is to replace the one in S[15].
    const uint32_t before = gColors.RGB[gColors.S[15]], chosen = gColors.RGB[17];
    ASSERT_NE(before & 0xFFFFFF, chosen & 0xFFFFFF);
    // Counted before the dialog too, so that the reversed counts at the end prove a change.
    EXPECT_GT(PlotPixels(display, before), 0);
    EXPECT_EQ(PlotPixels(display, chosen), 0);

    int items = 0, maps = 0;
    bool upperShown = true;
    RunColors([&](HWND dialog) {
        items = Count(dialog, kItemList);
        maps = Count(dialog, kMapList);
        upperShown = IsWindowVisible(GetDlgItem(dialog, kUpperHalf));
        // List position 2 is the item stored in S[15], so the click on button 2117 must leave 17
        // there.
        Select(dialog, kItemList, 2); // "Single spectrum data"
        Command(dialog, kFirstButton + 17);
        // A button beyond the palette takes no click.
        Select(dialog, kItemList, 3);
        // Button 2200 would be index 100, while this palette has indices 0 to 63.
        Command(dialog, kFirstButton + 100);
        Command(dialog, IDOK);
    });
    // The item list has 24 fixed entries plus one for each map colour, here 48. The map list has
    // one entry fewer than the palette has colours: 64 - 1 = 63.
    EXPECT_EQ(items, 24 + 48);
    EXPECT_EQ(maps, 63);
    EXPECT_FALSE(upperShown);
    EXPECT_EQ(gColors.S[15], 17u);
    EXPECT_EQ(gColors.S[0], 0u);
    const DisplayRecord* d = RecordOfWindow(display);
    ASSERT_NE(d, nullptr);
    // The display record has a colour index of its own, which OK has to renew along with gColors.
    EXPECT_EQ(d->segColors[0], 17);
    PumpFor(100);
    EXPECT_GT(PlotPixels(display, chosen), 0);
    EXPECT_EQ(PlotPixels(display, before), 0);
    EXPECT_TRUE(ui_.requests.empty());
}

TEST_F(ColorDialogsTest, ASmallerPaletteDropsIndicesOutsideItAndCancelKeepsTheLiveTable)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    // A 16-colour palette has indices 0 to 15, so 16 is the first one outside it and the value a
    // test for "above 16" would miss; 40 is well outside.
    gColors.S[4] = 16;  // kept by "above 16", but no colour of 16
    gColors.S[3] = 40;
    gColors.M[5] = 16;  // kept by "above mapcol" once mapcol is 16
    // The same edge for the map indices: mapcol falls to 16 with the palette, so this 16 must
    // become 0, while the 9 in M[6] is in range and stays.
    gColors.M[6] = 9;
    // Set in the live table before the dialog opens, as the working copy takes the name from
    // there. The missing folder makes the save fail.
    std::snprintf(gColors.ColorFileName, sizeof gColors.ColorFileName, "no\\such\\folder\\X.COL");
    ColorTable seen{};
    int maps = 0, items = 0;
    std::vector<std::string> saveMessages;
    RunColors([&](HWND dialog) {
        Select(dialog, kPaletteList, 0); // 16 colours
        // Copied while the dialog is open and before the next selection changes mapcol. Select has
        // returned by now, so the dialog's thread is done with the change.
        seen = WorkingColors;
        maps = Count(dialog, kMapList);
        items = Count(dialog, kItemList);
        Select(dialog, kMapList, 11); // twelve map colours
        seen.mapcol = WorkingColors.mapcol;
        // Packs two counts into one number: 40 entries with 16 map colours, then 37 with 13, give
        // 40 * 1000 + 37 = 40037.
        items = items * 1000 + Count(dialog, kItemList);
        // "&Save" to a file that cannot be created says so.
        Command(dialog, kSave);
        // Taken before Cancel, so that the message is known to come from Save.
        saveMessages = ui_.requests;
        Command(dialog, IDCANCEL);
    });
    EXPECT_EQ(seen.colors, 16);
    EXPECT_EQ(seen.S[4], 0u);
    EXPECT_EQ(seen.S[3], 0u);
    EXPECT_EQ(seen.M[5], 0u);
    EXPECT_EQ(seen.M[6], 9u);
    for (int i = 16; i < 256; ++i) EXPECT_EQ(seen.RGB[i], 0u) << i;
    EXPECT_EQ(maps, 15);
    // Position 11 of the map list gives mapcol 13, two more than the position.
    EXPECT_EQ(seen.mapcol, 13);
    EXPECT_EQ(items, (24 + 16) * 1000 + 24 + 13);
    ASSERT_EQ(saveMessages.size(), 1u);
    EXPECT_NE(saveMessages[0].find("Cannot open file no\\such\\folder\\X.COL for saving!"), std::string::npos)
        << saveMessages[0];
    // Cancel: the live table as it was.
    EXPECT_EQ(gColors.colors, 64);
    // The out-of-range values planted above are still here: dropping indices touched the working
    // copy alone.
    EXPECT_EQ(gColors.S[4], 16u);
    EXPECT_EQ(gColors.M[5], 16u);
    EXPECT_EQ(SaveWorkingColors(), 0);
}

TEST_F(ColorDialogsTest, RetrieveAndSaveAsWorkOnTheWorkingCopy)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    std::string small = "[palette]\ncolors=32\nmapcol=8\n[colors]\n";
    // Writes greys as decimal values: RGB1=65793 is 0x010101 and RGB31=2039583 is 0x1F1F1F.
    for (int i = 0; i < 32; ++i) small += "RGB" + std::to_string(i) + "=" + std::to_string(0x010101 * i) + "\n";
    small += "[indices]\nS15=3\n";
    folder_.Write("SMALL.COL", small);
    folder_.Write("BAD.COL", "[palette]\ncolors=512\n");
    int palette = -1, maps = 0, items = 0;
    ColorTable afterGood{}, afterBad{};
    RunColors([&](HWND dialog) {
        // The recorder hands out fileAnswer once and then clears it, so each file command below
        // needs its name set first.
        ui_.fileAnswer = "SMALL.COL";
        Command(dialog, 247);
        afterGood = WorkingColors;
        palette = static_cast<int>(SendDlgItemMessageA(dialog, kPaletteList, CB_GETCURSEL, 0, 0));
        maps = Count(dialog, kMapList);
        items = Count(dialog, kItemList);
        // A file the reader rejects: message 32 and the working copy as it was.
        ui_.fileAnswer = "BAD.COL";
        Command(dialog, 247);
        afterBad = WorkingColors;
        ui_.fileAnswer = "OUT.COL";
        Command(dialog, 246);
        Command(dialog, IDCANCEL);
    });
    EXPECT_EQ(afterGood.colors, 32);
    EXPECT_EQ(afterGood.S[15], 3u);
    EXPECT_STREQ(afterGood.ColorFileName, "SMALL.COL");
    // Position 0 is the palette of 16 colours and position 1 the one of 32.
    EXPECT_EQ(palette, 1);
    EXPECT_EQ(maps, 31);
    EXPECT_EQ(items, 24 + 8);
    EXPECT_EQ(afterBad.colors, 32);
    EXPECT_EQ(afterBad.mapcol, 8);
    std::vector<std::string> messages;
    // Each record starts with its kind, so this keeps the message box and passes over the file
    // dialogs.
    for (const std::string& r : ui_.requests)
        if (r[0] == '1') messages.push_back(r);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Error reading color information file 'BAD.COL'!"), std::string::npos) << messages[0];
    // Save As wrote the working copy; Cancel left the live table.
    ColorTable written{};
    gColorState.ScreenColors = 256;
    ASSERT_EQ(ReadColorFile("OUT.COL", written), 1);
    EXPECT_EQ(written.colors, 32);
    EXPECT_EQ(written.S[15], 3u);
    EXPECT_EQ(gColors.colors, 64);
}

TEST_F(ColorDialogsTest, ThePaletteDialogEditsAColourWithTheSpinControls)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    // A colour value has red in its lowest byte: 0x00A0FF is red 255, green 160, blue 0, the texts
    // expected in the three fields.
    ASSERT_EQ(gColors.RGB[5] & 0xFFFFFF, 0x00A0FFu);
    std::string spinClass, red, green, blue, afterLineDown, afterLineUp, range;
    bool libraryWhileOpen = false, openAfterRefusal = false;
    size_t messagesBefore = 0;
    RunColors([&](HWND dialog) {
        // CheckRadioButton sets the marks without notifying the dialog; the command after it does
        // that.
        CheckRadioButton(dialog, 241, kPaletteMode, kPaletteMode);
        Command(dialog, kPaletteMode);
        // The item list in palette mode points to the colour buttons.
        Command(dialog, kItemList, CBN_SETFOCUS);
        messagesBefore = ui_.requests.size();
        // Posted, because the click opens a modal dialog and a sent message would not return
        // before it closes, leaving nobody to drive it.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFirstButton + 5, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFirstButton + 5)));
        const HWND palette = WaitForDialog("Physical Color Selection");
        if (!palette) {
            // Colors has to be closed even when the palette dialog did not appear, or RunColors
            // would wait without end.
            Command(dialog, IDCANCEL);
            return;
        }
        libraryWhileOpen = GetModuleHandleA("GLIDEX.DLL") != nullptr;
        const HWND spinRed = GetDlgItem(palette, 273);
        spinClass = ClassOf(spinRed);
        const LRESULT r = SendMessageA(spinRed, WM_USER + 4, 0, 0);
        // The answer packs the range into one value, the low end in the low word and the high end
        // in the high word, which reads "0,255".
        range = std::to_string(LOWORD(r)) + "," + std::to_string(HIWORD(r));
        red = WindowText(GetDlgItem(palette, 270));
        green = WindowText(GetDlgItem(palette, 271));
        blue = WindowText(GetDlgItem(palette, 272));
        // A line down from the field's 255 gives 254, a line up from 160 gives 161.
        SendMessageA(palette, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(spinRed));
        afterLineDown = WindowText(GetDlgItem(palette, 270));
        SendMessageA(palette, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 1), reinterpret_cast<LPARAM>(GetDlgItem(palette, 274)));
        afterLineUp = WindowText(GetDlgItem(palette, 271));
        // OK with a red field that is no number and a blue one beyond 255: each is named in
        // turn, the dialog staying open, until every field takes its text.
        SendMessageA(palette, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(palette, 272)), TRUE);
        SetDlgItemTextA(palette, 272, "300");
        SendMessageA(palette, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(palette, 270)), TRUE);
        SetDlgItemTextA(palette, 270, "x");
        // This OK stops at the red "x" and says nothing yet of the blue 300; the next one, with
        // red corrected, names blue.
        Command(palette, IDOK);
        openAfterRefusal = IsWindow(palette) && IsWindowVisible(palette);
        SetDlgItemTextA(palette, 270, "254");
        Command(palette, IDOK);
        openAfterRefusal = openAfterRefusal && IsWindow(palette) && IsWindowVisible(palette);
        // Typed into the focused blue field, 44 goes to the spin control and the colour.
        SendMessageA(palette, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(palette, 272)), TRUE);
        SetDlgItemTextA(palette, 272, "44");
        Command(palette, IDOK);
        // OK ends the dialog's loop, but its window is destroyed a little later on the other
        // thread; Colors is answered once it is gone.
        PumpUntil([&] { return !IsWindow(palette); }, 3000);
        Command(dialog, IDOK);
    });
    EXPECT_TRUE(libraryWhileOpen);
    EXPECT_EQ(spinClass, "microscroll");
    EXPECT_EQ(range, "0,255");
    EXPECT_EQ(red, "255");
    EXPECT_EQ(green, "160");
    EXPECT_EQ(blue, "0");
    EXPECT_EQ(afterLineDown, "254");
    EXPECT_EQ(afterLineUp, "161");
    // In 0x2CA1FE blue 0x2C is the typed 44, green 0xA1 the 161 after the line up, and red 0xFE
    // the 254.
    EXPECT_EQ(gColors.RGB[5] & 0xFFFFFF, 0x2CA1FEu);
    // The library is freed with the dialog; message 40 came first and no other.
    EXPECT_EQ(GetModuleHandleA("GLIDEX.DLL"), nullptr);
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(nullptr, "microscroll", &wc));
    ASSERT_EQ(messagesBefore, 1u);
    EXPECT_NE(ui_.requests[0].find("To change 'Display Element' color\npress 'Display' button!"), std::string::npos);
    EXPECT_TRUE(openAfterRefusal);
    // The hint about display elements, then one refusal for red and one for blue, in the order of
    // the OK clicks.
    ASSERT_EQ(ui_.requests.size(), 3u);
    EXPECT_NE(ui_.requests[1].find("|Red: \"x\" is not a whole number from 0 to 255."), std::string::npos) << ui_.requests[1];
    EXPECT_NE(ui_.requests[2].find("|Blue: \"300\" is not a whole number from 0 to 255."), std::string::npos)
        << ui_.requests[2];
}

TEST_F(ColorDialogsTest, WithoutTheSpinLibraryThePaletteDialogKeepsItsFields)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    gPaletteLibraryName = "NOGLIDEX.DLL";
    // Both start opposite to what is expected, so a dialog that does not appear fails the checks.
    bool fields = false, spins = true;
    std::string green;
    RunColors([&](HWND dialog) {
        CheckRadioButton(dialog, 241, kPaletteMode, kPaletteMode);
        Command(dialog, kPaletteMode);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFirstButton + 5, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFirstButton + 5)));
        const HWND palette = WaitForDialog("Physical Color Selection");
        if (palette) {
            fields = GetDlgItem(palette, 270) && GetDlgItem(palette, 271) && GetDlgItem(palette, 272);
            spins = GetDlgItem(palette, 273) || GetDlgItem(palette, 274) || GetDlgItem(palette, 275);
            SendMessageA(palette, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(palette, 271)), TRUE);
            SetDlgItemTextA(palette, 271, "16");
            green = WindowText(GetDlgItem(palette, 271));
            Command(palette, IDOK);
            PumpUntil([&] { return !IsWindow(palette); }, 3000);
        }
        Command(dialog, IDOK);
    });
    EXPECT_TRUE(fields);
    EXPECT_FALSE(spins);
    EXPECT_EQ(green, "16");
    // Green 16 is 0x10; red 255 and blue 0 are unchanged from 0x00A0FF.
    EXPECT_EQ(gColors.RGB[5] & 0xFFFFFF, 0x0010FFu);
    ASSERT_EQ(ui_.requests.size(), 1u);
    // The searched text is also the end of "NOGLIDEX.DLL not found!", so a message with the name
    // set above matches too.
    EXPECT_NE(ui_.requests[0].find("GLIDEX.DLL not found!"), std::string::npos) << ui_.requests[0];
}

} // namespace
