// The COMMENTS dialog, the display titles and the SLICE dialog against the server peer.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "TextDialogs.h"

namespace {

using namespace vorlix_test;

// Drives the Comments and slice dialogs of a running display frame against a server peer that
// serves one 64 x 64 map, and checks window titles, display records and the server's shared data.
// Each test first requires the peer to be ready and only then starts the frame. Commands are sent
// synchronously, so the Comments test answers its dialog from a second thread, while the slice
// test gets control back with the dialog open and works it from the same thread.
constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// A 64 x 64 map whose channel i holds i.
constexpr char kMapScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n";

class TextDialogsTest : public ::testing::Test {
protected:
    void Command(UINT id) { SendMessageA(gFrame.frame, WM_COMMAND, id, 0); }
    // Asks the peer for one channel by the display index in the window's record. A window without
    // a record gives -100, which no expected count here equals.
    LRESULT Value(HWND display, int channel)
    {
        const DisplayRecord* d = RecordOfWindow(display);
        return d ? peer_.Send("getval " + std::to_string(d->displayIndex) + " " + std::to_string(channel)) : -100;
    }

    // Members are built in this order and destroyed in reverse, so the work folder exists before
    // the peer starts and outlives it.
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kMapScenario};
};

TEST_F(TextDialogsTest, CommentsLandInTheSpectrumsTextsAndRenewTheTitles)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    const HWND display = run.Displays()[0];
    bool stayedOpen = false;
    // The thread has to run before the command is sent: that call does not return until the dialog
    // closes. If no dialog appears, stayedOpen stays false and the test fails below.
    std::thread answer([&stayedOpen] {
        const HWND dialog = WaitForDialog("Comments");
        if (!dialog) return;
        char name[64] = {};
        GetDlgItemTextA(dialog, 558, name, sizeof name);
        // A line longer than the 59 characters a line holds is refused, named, and nothing is
        // stored; the dialog stays open.
        SetDlgItemTextA(dialog, 551, std::string(65, 'c').c_str());
        // The name read from the dialog is checked indirectly: anything but "Map" stores another
        // text, which the later comparison with "Renamed" catches.
        SetDlgItemTextA(dialog, 558, std::string(name) == "Map" ? "Renamed" : "wrong name line");
        SetDlgItemTextA(dialog, 1237, "last line");
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        // Each text line takes 60 bytes, so offset 60 is the second line. It must still hold the
        // old name although the dialog already shows the new one.
        stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog) &&
                     std::string(static_cast<const char*>(gServer.views[0].textview) + 60) == name;
        // Only the refused line is corrected; the other two edits are still in the dialog and are
        // stored by this second OK.
        SetDlgItemTextA(dialog, 551, std::string(59, 'c').c_str());
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Command(1018);
    answer.join();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(ui_.requests.empty());
    EXPECT_NE(ui_.requests.back().find(": \"" + std::string(40, 'c') + "...\" is not a name of 0 to 59 characters"),
              std::string::npos)
        << ui_.requests.back();
    const char* texts = static_cast<const char*>(gServer.views[0].textview);
    ASSERT_NE(texts, nullptr);
    // Comparing all 60 bytes includes the terminator: 59 characters fill the line without running
    // into the name at offset 60.
    EXPECT_EQ(std::string(texts, 60), std::string(59, 'c') + '\0');
    EXPECT_STREQ(texts + 60, "Renamed");
    // 960 = 16 * 60, the start of the seventeenth line.
    EXPECT_STREQ(texts + 960, "last line");
    EXPECT_EQ(WindowText(display), "Renamed (1)");
    // The server's 222 renews the titles from the name lines.
    std::strcpy(static_cast<char*>(gServer.views[0].textview) + 60, "Again");
    peer_.Send("notify 222");
    EXPECT_TRUE(PumpUntil([&] { return WindowText(display) == "Again (1)"; }, 3000)) << WindowText(display);
}

TEST_F(TextDialogsTest, TheSliceDialogCreatesASliceAndMovesIt)
{
    ASSERT_TRUE(peer_.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    Command(1075);
    const HWND dialog = gFrame.sliceDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 1273)), "&Create");
    EXPECT_EQ(gSliceDialog.kind, 2);
    // 4096 channels in rows of 64 give 64 positions, 0 to 63.
    EXPECT_EQ(gSliceDialog.count, 64);
    // A second command opens no second dialog.
    Command(1075);
    EXPECT_EQ(gFrame.sliceDialog, dialog);

    SetDlgItemTextA(dialog, 1272, "5");
    SendMessageA(dialog, WM_COMMAND, 1273, 0);
    ASSERT_EQ(run.Displays().size(), 2u);
    const HWND slice = gSliceDialog.target;
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(RecordOfWindow(slice)->derivedKind, 2);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 1273)), "&Set");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1270)));
    // The ramp makes each count its own channel number, so point 3 of the slice at y = 5 reads map
    // channel 64 * 5 + 3 = 323.
    EXPECT_EQ(Value(slice, 3), 64 * 5 + 3);

    // Scrolling moves the slice and its title; the ends hold.
    const HWND bar = GetDlgItem(dialog, 1275);
    SendMessageA(dialog, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
    // One page is 16 rows here: 5 + 16 = 21.
    EXPECT_EQ(RecordOfWindow(slice)->derivedParam, 21);
    EXPECT_EQ(Value(slice, 3), 64 * 21 + 3);
    const std::string title = WindowText(slice);
    EXPECT_EQ(title.substr(title.size() - 4), "y=21") << title;
    EXPECT_EQ(WindowText(GetDlgItem(dialog, 1272)), "21");
    // Entries outside the map are clamped rather than refused: -5 becomes 0, and 99 below becomes
    // 63, the last row.
    SetDlgItemTextA(dialog, 1272, "-5");
    SendMessageA(dialog, WM_COMMAND, 1273, 0);
    EXPECT_EQ(RecordOfWindow(slice)->derivedParam, 0);
    SendMessageA(dialog, WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(RecordOfWindow(slice)->derivedParam, 0);
    SetDlgItemTextA(dialog, 1272, "99");
    SendMessageA(dialog, WM_COMMAND, 1273, 0);
    EXPECT_EQ(RecordOfWindow(slice)->derivedParam, 63);

    // A closed target is no target; the dialog's close keeps its place in the options.
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(slice), 0);
    SendMessageA(dialog, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
    RECT frame{};
    GetWindowRect(gFrame.frame, &frame);
    // Placing the dialog relative to the frame's corner makes the expected offsets 40 and 50
    // independent of where the frame stands on the screen.
    SetWindowPos(dialog, nullptr, frame.left + 40, frame.top + 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(gFrame.sliceDialog, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(gOptions.slicexpos, 40);
    EXPECT_EQ(gOptions.sliceypos, 50);
}

} // namespace
