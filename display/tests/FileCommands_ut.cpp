// The programmable commands and the file commands against the server peer: what the server
// receives, in which order, with which data setting; the file dialogs answered through the
// modal seam; the control files and option files written.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ColorCommands.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "FileCommands.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "ModalUi.h"
#include "Options.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
constexpr char kScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\ncmline1=Peak\r\n;@fill 0 peaks 10 2000:1000:30\r\n";

// Answers the file dialogs with the queued names and filters (an empty name cancels) and every
// message box with OK; records what each request showed.
class FileDialogs {
public:
    struct Seen {
        int kind;
        std::string title;
        std::string proposed;
        std::string firstFilter;
        DWORD filterIndex;
        std::string initialDir;
        DWORD flags;
    };
    struct Answer {
        std::string name;
        DWORD filter;
    };
    FileDialogs() { SetModalUiHook(Hook, this); }
    ~FileDialogs() { SetModalUiHook(nullptr, nullptr); }
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;

    std::vector<Seen> seen;
    std::vector<Answer> answers;
    std::vector<std::string> messages;
    // What happens while the next file dialog is open (the frame goes on handling messages).
    std::function<void()> meanwhile;

private:
    static INT_PTR Hook(const ModalUiRequest* r, void* context)
    {
        auto* self = static_cast<FileDialogs*>(context);
        if (r->kind == ModalMessageBox) {
            self->messages.push_back(r->text ? r->text : "");
            return IDOK;
        }
        if (r->kind != ModalOpenFile && r->kind != ModalSaveFile) return FALSE;
        if (self->meanwhile) {
            const std::function<void()> meanwhile = std::move(self->meanwhile);
            self->meanwhile = nullptr;
            meanwhile();
        }
        OPENFILENAMEA* ofn = r->ofn;
        self->seen.push_back({r->kind, ofn->lpstrTitle ? ofn->lpstrTitle : "", ofn->lpstrFile,
                              ofn->lpstrFilter ? ofn->lpstrFilter : "", ofn->nFilterIndex,
                              ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "", ofn->Flags});
        if (self->answers.empty()) return FALSE;
        const Answer a = self->answers.front();
        self->answers.erase(self->answers.begin());
        if (a.name.empty()) return FALSE;
        std::strncpy(ofn->lpstrFile, a.name.c_str(), ofn->nMaxFile - 1);
        ofn->nFilterIndex = a.filter;
        return TRUE;
    }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileCommandsTest : public ::testing::Test {
protected:
    // The peer's commands from the `from`th on, once `count` of them arrived (or the time is up).
    std::vector<std::string> CommandsFrom(size_t from, size_t count)
    {
        PumpUntil([&] { return peer_->Commands().size() >= from + count; }, 3000);
        const std::vector<std::string> all = peer_->Commands();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
    void Command(UINT id, LPARAM lParam = 0) { SendMessageA(gFrame.frame, WM_COMMAND, id, lParam); }
    DatSetting StoredDat()
    {
        DatSetting dat{};
        gFrame.rovud.GetDatSetting(&dat);
        return dat;
    }
    void StoreDat(const DatSetting& dat) { gFrame.rovud.StoreDatSetting(&dat); }

    WorkFolder folder_{"", kIni};
    FileDialogs ui_;
    std::unique_ptr<ServerPeer> peer_ = std::make_unique<ServerPeer>(kScenario);
};

TEST_F(FileCommandsTest, FunctionKeysSendTheirTextsAndTheDialogEditsThem)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    size_t from = peer_->Commands().size();
    // Ctrl+F3 with the initial texts.
    Command(1041);
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 1123 0"}));
    EXPECT_STREQ(StoredDat().cmdtext, "run f3.ctl");

    // The dialog from another thread: F3 and F1 edited, Confirm Start cleared, OK. F1 longer
    // than the 38 characters a field takes is refused with its name, nothing taken and the
    // dialog open; cut to 38 it is taken.
    gOptions.confirmstart = 1;
    bool stayedOpen = false;
    std::thread answer([&stayedOpen] {
        const HWND dialog = WaitForDialog("Programmable Commands");
        if (!dialog) return;
        char text[40] = {};
        GetDlgItemTextA(dialog, 1224, text, sizeof text);
        SetDlgItemTextA(dialog, 1215, text[0] == 'r' ? "run mine.ctl" : "wrong start texts");
        SetDlgItemTextA(dialog, 1213, std::string(50, 'x').c_str());
        SendMessageA(GetDlgItem(dialog, 970), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog) && gOptions.fkeys[2] == std::string("run f3.ctl") &&
                     gOptions.confirmstart == 1;
        SetDlgItemTextA(dialog, 1213, std::string(38, 'x').c_str());
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Command(165);
    answer.join();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back().rfind("F1: \"" + std::string(40, 'x') + "...\" is not a name of 0 to 38 characters", 0), 0u) << ui_.messages.back();
    EXPECT_STREQ(gOptions.fkeys[2], "run mine.ctl");
    EXPECT_EQ(std::string(gOptions.fkeys[0]), std::string(38, 'x'));
    EXPECT_STREQ(gOptions.fkeys[11], "run f12.ctl");
    EXPECT_EQ(gOptions.confirmstart, 0);
    from = peer_->Commands().size();
    Command(1041);
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 1123 0"}));
    EXPECT_STREQ(StoredDat().cmdtext, "run mine.ctl");
}

TEST_F(FileCommandsTest, LoadAndAddAskTheServerAndTheBaseNameComesBackOnStatus162)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DatSetting dat = StoredDat();
    std::strcpy(dat.lumname, "C:\\runs\\base");
    StoreDat(dat);

    // A control file goes to the server as the base name, kind 1.
    size_t from = peer_->Commands().size();
    ui_.answers = {{"C:\\setups\\setup.ctl", 1}};
    Command(115);
    ASSERT_EQ(ui_.seen.size(), 1u);
    EXPECT_EQ(ui_.seen[0].kind, ModalOpenFile);
    EXPECT_EQ(ui_.seen[0].title, "Load data");
    EXPECT_EQ(ui_.seen[0].proposed, "*.LUM");
    EXPECT_EQ(ui_.seen[0].firstFilter, "LUM Files (*.LUM)");
    EXPECT_EQ(ui_.seen[0].filterIndex, 1u);
    EXPECT_TRUE(ui_.seen[0].flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 155 65536"}));
    EXPECT_STREQ(StoredDat().lumname, "C:\\setups\\setup.ctl");
    // The server's 162 after the load brings the base name back.
    peer_->Send("notify 162");
    EXPECT_TRUE(PumpUntil([] { return std::strcmp(gServer.dat.lumname, "C:\\runs\\base") == 0; }, 3000));
    EXPECT_EQ(gFileCommands.controlFileLoaded, 0);

    // Add a spectrum file to the active display's spectrum: kind 0.
    DisplayRecord* d = GetActiveDisplay();
    ASSERT_NE(d, nullptr);
    from = peer_->Commands().size();
    ui_.answers = {{"run.QD", 1}};
    Command(151);
    ASSERT_EQ(ui_.seen.size(), 2u);
    EXPECT_EQ(ui_.seen[1].title, "Add data to Peak (1)");
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 234 0"}));
    EXPECT_STREQ(StoredDat().datname, "run.QD");

    // A data file of the KORV family (".SPE" included) is loaded for the spectra in use, kind 2.
    from = peer_->Commands().size();
    ui_.answers = {{"old.SPE", 1}};
    const int32_t fmt = StoredDat().fmt;
    Command(115);
    const int inUse = gServer.compact.spectraInUse;
    EXPECT_EQ(CommandsFrom(from, 2),
              (std::vector<std::string>{"command 139 0", "command 155 " + std::to_string((2 << 16) | inUse)}));
    EXPECT_EQ(StoredDat().fmt, fmt);

    // Cancelled: nothing. While acquiring: the message and nothing else.
    from = peer_->Commands().size();
    ui_.answers = {{"", 1}};
    Command(115);
    peer_->Send("status 0 1");
    const size_t dialogs = ui_.seen.size();
    Command(115);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Halt the acquisition first!"});
    EXPECT_EQ(ui_.seen.size(), dialogs);
    peer_->Send("status 0 0");
    Command(CmdServerToFront);
    PumpFor(200);
    EXPECT_EQ(CommandsFrom(from, 0), std::vector<std::string>{});
}

TEST_F(FileCommandsTest, SaveAsAndSaveLumAsProposeNamesAndSendTheRequests)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord* d = GetActiveDisplay();
    ASSERT_NE(d, nullptr);
    auto* texts = static_cast<SpectrumTexts*>(gServer.views[0].textview);
    ASSERT_NE(texts, nullptr);
    std::strcpy(texts->datfile, "c:\\data\\run7.asc");
    DatSetting dat = StoredDat();
    dat.sephead = 1;
    dat.fmt = 0;
    dat.lumfmt = 1;
    std::strcpy(dat.lumname, "base");
    StoreDat(dat);

    size_t from = peer_->Commands().size();
    ui_.answers = {{"out.csv", 3}};
    Command(123);
    ASSERT_EQ(ui_.seen.size(), 1u);
    EXPECT_EQ(ui_.seen[0].kind, ModalSaveFile);
    EXPECT_EQ(ui_.seen[0].proposed, "c:\\data\\run7.ASC");
    EXPECT_EQ(ui_.seen[0].title, "Save Data of Peak (1) As");
    EXPECT_EQ(ui_.seen[0].firstFilter, "ASCII Files (*.ASC)");
    EXPECT_EQ(ui_.seen[0].filterIndex, 1u);
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 151 0"}));
    EXPECT_EQ(StoredDat().fmt, 2);
    EXPECT_STREQ(StoredDat().datname, "out.csv");

    // Cancel sends nothing.
    from = peer_->Commands().size();
    ui_.answers = {{"", 1}};
    Command(123);
    Command(CmdServerToFront);
    PumpFor(200);
    EXPECT_EQ(CommandsFrom(from, 0), std::vector<std::string>{});

    ui_.answers = {{"new.lum", 3}};
    Command(170);
    ASSERT_EQ(ui_.seen.size(), 3u);
    EXPECT_EQ(ui_.seen[2].proposed, "base");
    EXPECT_EQ(ui_.seen[2].title, "Save LUM Data of base As");
    EXPECT_EQ(ui_.seen[2].filterIndex, 2u);
    EXPECT_EQ(ui_.seen[2].firstFilter, "ASCII (*.LUM)");
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 0", "command 151 65536"}));
    EXPECT_EQ(StoredDat().lumfmt, 2);
    EXPECT_STREQ(StoredDat().lumname, "new.lum");
}

// Save As keeps the display by its window across the dialog: when another display closes
// meanwhile and the last moves into its place, the request names the display's new index; when
// the display itself closes, nothing is asked of the server.
TEST_F(FileCommandsTest, SaveAsFindsItsDisplayAgainAfterTheDialog)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const HWND source = GetActiveDisplay()->window;
    uint8_t params[20] = {};
    const int32_t channels = 100;
    std::memcpy(params, &channels, sizeof channels);
    ASSERT_EQ(OpenCustomDisplay(source, 5, params, "First"), 1);
    const HWND first = run.Displays().back();
    ASSERT_EQ(OpenCustomDisplay(source, 5, params, "Second"), 1);
    const HWND second = run.Displays().back();
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
    const DisplayRecord* d = RecordOfWindow(second);
    ASSERT_EQ(GetActiveDisplay(), d);
    const int before = d->displayIndex;
    const std::string title = WindowText(second);
    const int spectrum = d->spectrum;

    size_t from = peer_->Commands().size();
    ui_.answers = {{"derived.asc", 1}};
    ui_.meanwhile = [&] { SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first), 0); };
    Command(123);
    ASSERT_EQ(ui_.seen.size(), 1u);
    const int now = RecordOfWindow(second)->displayIndex;
    ASSERT_EQ(now, before - 1);
    const std::string save = "command 151 " + std::to_string((100 + now) << 16 | spectrum);
    EXPECT_EQ(CommandsFrom(from, 2), (std::vector<std::string>{"command 139 " + std::to_string(spectrum), save}));
    EXPECT_EQ(std::string(StoredDat().cmdtext), title);

    from = peer_->Commands().size();
    ui_.answers = {{"gone.asc", 1}};
    ui_.meanwhile = [&] { SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(second), 0); };
    Command(123);
    ASSERT_EQ(ui_.seen.size(), 2u);
    Command(CmdServerToFront);
    PumpFor(200);
    EXPECT_EQ(CommandsFrom(from, 0), std::vector<std::string>{});
}

TEST_F(FileCommandsTest, ControlFilesAndOptionFiles)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord* d = GetActiveDisplay();
    ASSERT_NE(d, nullptr);
    const std::string dir = folder_.path() + "\\";
    // The calibration of spectrum 0 with two points; the dialog starts in the start folder and
    // proposes the remembered name; the extension becomes ".CTL".
    gServer.settings[0].caluse = 1;
    gServer.settings[0].calpoints = 2;
    double* values = gServer.views[0].valueview;
    ASSERT_NE(values, nullptr);
    values[SpectrumValue::calch] = 10;
    values[SpectrumValue::calch + 1] = 20;
    values[SpectrumValue::calvl] = 100;
    values[SpectrumValue::calvl + 1] = 200;
    values[SpectrumValue::calfact] = 10;
    ui_.answers = {{dir + "cal.txt", 1}};
    EXPECT_EQ(SaveCalibCtl(0), 1);
    ASSERT_EQ(ui_.seen.size(), 1u);
    EXPECT_EQ(ui_.seen[0].proposed, "CALIB.CTL");
    EXPECT_EQ(ui_.seen[0].title, "Save Control commands for ADC1");
    EXPECT_EQ(ui_.seen[0].firstFilter, "Control Files (*.CTL)");
    EXPECT_EQ(ui_.seen[0].initialDir, gOptions.startDir);
    EXPECT_EQ(ReadText(dir + "cal.CTL"),
              "[ADC1]\r\ncaluse=1 \r\ncalch00=10.00\r\ncalvl00=100.000000\r\ncalch01=20.00\r\ncalvl01=200.000000\r\n"
              "caloff=0.000000\r\ncalfact=10.000000\r\ncalfact2=0\r\ncalfact3=0\r\ncalunit=nsec\r\n");
    // A file that cannot be created: the message, and 0. Its extension, already ".CTL" in
    // other letters, stays as typed.
    ui_.answers = {{dir + "missing\\cal.ctl", 1}};
    EXPECT_EQ(SaveCalibCtl(0), 0);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Cannot open file " + dir + "missing\\cal.ctl for saving!"});
    ui_.answers = {{"", 1}};
    EXPECT_EQ(SaveCalibCtl(0), 0);

    // The ROIs of the display's spectrum.
    auto* rois = static_cast<RoiPairs*>(gServer.views[0].roiview);
    ASSERT_NE(rois, nullptr);
    rois->pair[0] = {100, 200};
    rois->pair[1] = {0, 0};
    rois->pair[2] = {300, 400};
    values[SpectrumValue::peak] = 150;
    gServer.settings[0].roicount = 3;
    ui_.answers = {{dir + "rois", 1}};
    EXPECT_EQ(SaveRoiCtl(*d), 1);
    EXPECT_EQ(ui_.seen.back().proposed, "ROI.CTL");
    EXPECT_EQ(ReadText(dir + "rois.CTL"), "[ADC1]\r\nroi=100 200\r\npeak=150.000000\r\nroi=300 400\r\n");

    // Options Save As, then Open of that file restores the options and the tool bar.
    gOptions.updaterate = 700;
    gOptions.userToolCount = 3;
    ui_.answers = {{dir + "mine.txt", 1}};
    Command(103);
    EXPECT_EQ(ui_.seen.back().proposed, "VORLIX.CFG");
    EXPECT_EQ(ui_.seen.back().firstFilter, "Setup Files (*.CFG)");
    EXPECT_NE(ReadText(dir + "mine.CFG").find("/updaterate=700\r\n"), std::string::npos);
    gOptions.updaterate = 2000;
    gOptions.userToolCount = 24;
    ASSERT_EQ(ToolPosition(gOptions.userTools[3]), 3);
    ui_.answers = {{dir + "mine.CFG", 1}};
    Command(101);
    EXPECT_EQ(ui_.seen.back().proposed, "*.CFG");
    EXPECT_EQ(gOptions.updaterate, 700);
    EXPECT_EQ(gOptions.userToolCount, 3);
    // The tool bar holds the three tools of the list now.
    EXPECT_EQ(ToolPosition(gOptions.userTools[2]), 2);
    EXPECT_EQ(ToolPosition(gOptions.userTools[3]), -1);
    EXPECT_TRUE(IsWindow(gFrame.toolbar));
    // Cancelled, the tool bar is built anew from the list all the same.
    gOptions.userToolCount = 5;
    ui_.answers = {{"", 1}};
    Command(101);
    EXPECT_EQ(ToolPosition(gOptions.userTools[4]), 4);
    EXPECT_TRUE(IsWindow(gFrame.toolbar));
}

TEST_F(FileCommandsTest, ColourFilesChosenByTheUserAreWrittenAndRetrieved)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const std::string dir = folder_.path() + "\\";
    ui_.answers = {{dir + "saved.COL", 1}};
    SaveColorsAs(gFrame.frame, gColors);
    ASSERT_EQ(ui_.seen.size(), 1u);
    EXPECT_EQ(ui_.seen[0].firstFilter, "Color Files (*.COL)");
    EXPECT_NE(ReadText(dir + "saved.COL").find("colors="), std::string::npos);
    // Retrieve Colors (166) reads it back over a changed table.
    const uint32_t data = gColors.S[15];
    gColors.S[15] = data == 1 ? 2 : 1;
    ui_.answers = {{dir + "saved.COL", 1}};
    SendMessageA(gFrame.frame, WM_COMMAND, 166, 0);
    EXPECT_EQ(ui_.seen.back().title, "Load Colors");
    EXPECT_EQ(gColors.S[15], data);
    EXPECT_EQ(std::string(gColors.ColorFileName), dir + "saved.COL");
    // A file the reader rejects: message 32, the table unchanged.
    folder_.Write("bad.COL", "colors=17\n");
    gColors.S[15] = data == 1 ? 2 : 1;
    ui_.answers = {{dir + "bad.COL", 1}};
    SendMessageA(gFrame.frame, WM_COMMAND, 166, 0);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Error reading color information file '" + dir + "bad.COL'!"});
    EXPECT_NE(gColors.S[15], data);
    EXPECT_EQ(std::string(gColors.ColorFileName), dir + "saved.COL");
    // A name that cannot be written: message 31.
    ui_.answers = {{dir + "missing\\x.COL", 1}};
    SaveColorsAs(gFrame.frame, gColors);
    EXPECT_EQ(ui_.messages.back(), "Error writing color information file '" + dir + "missing\\x.COL'!");
}

} // namespace
