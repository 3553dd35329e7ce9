// The Data Operations dialog without a window, on a recorded view of its controls, driven as a
// user would over a server whose spectra live in plain-memory sections: the opening state, the
// three choices, and the operations on real files in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstring>

#include "DataFileFixture.h"
#include "DataOpsIds.h"
#include "DataOpsModel.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "FileNames.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "ShellState.h"

namespace {

// Win32 button ids and notification codes as plain numbers, since this file does not itself
// include windows.h. DataCommand gets the control's id and one of the three notification codes.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kClicked = 0;
constexpr int kSelChange = 1;
constexpr int kEditChange = 0x300;

// Adds the user's side to the recorded controls. A user action first writes the new state into c
// and then sends the notification, the order in which Windows changes a control and tells its
// dialog; the rules then read the state back through the view.
class FakeView final : public FakeControls<DataOpsView> {
public:
    void* Owner() const override { return nullptr; }
    // Stands in for the modal replay dialog. With replayKeeps false it acts as a user who leaves
    // replay off: gReplay.use is cleared and 0 returned. Otherwise gReplay.use stays as the rules
    // set it and 1 is returned.
    int RunReplayDialog() override
    {
        ++replayRuns;
        if (!replayKeeps) gReplay.use = 0;
        return replayKeeps ? 1 : 0;
    }
    void ReplayMenuOff() override { ++menuOff; }

    // Hands back DataCommand's result, which the tests read as 1 for closed by the command, 0 for
    // cancelled and -1 for still open. No control changes and visibility is not checked, so a
    // hidden button can be pressed too.
    int Press(int id) { return DataCommand(*this, id, kClicked); }
    // For check boxes: the mark is flipped before the command goes out, as an automatic check box
    // does it. A hidden control fails the test, but the click still goes through.
    int Click(int id)
    {
        EXPECT_TRUE(Get(id).shown) << "control " << id;
        c[id].checked = !c[id].checked;
        return DataCommand(*this, id, kClicked);
    }
    // Rewrites all three radio marks, so that exactly one is set, as a radio group would keep
    // them.
    void Choose(int radio)
    {
        for (int id : {IDC_DATA_LUM, IDC_DATA_SELECTED, IDC_DATA_NEW}) c[id].checked = id == radio;
        DataCommand(*this, radio, kClicked);
    }
    // Sends the change notification after the text is in place. Tests that write c[id].text
    // directly leave the notification out and so rely on the rules reading the control when a
    // command arrives.
    void Type(int id, const std::string& text)
    {
        c[id].text = text;
        DataCommand(*this, id, kEditChange);
    }
    // The position is taken as given; unlike Select it is not checked against the number of
    // entries.
    void Pick(int id, int position)
    {
        c[id].selection = position;
        DataCommand(*this, id, kSelChange);
    }
    bool Shown(int id) const { return Get(id).shown; }

    bool replayKeeps = true;
    int replayRuns = 0;
    int menuOff = 0;
};

// Runs each test with dir_ as the current folder and with the dialog's global state reset. The
// usual order in a test is Fill, Open, then SelectSpectrum or Choose, then Press.
class DataOpsTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        home_ = std::filesystem::current_path();
        // The dialog uses names without a folder, such as spec2.qd, so they must resolve inside
        // the test's own folder.
        std::filesystem::current_path(dir_);
        gModuleRecord[0].Absent = 1;
        // What the dialog keeps from one opening to the next starts as in a new server.
        gReader.LoadKind = kChoiceSelected;
        DlgDataSpectrum = 0;
        LumRestorePending = 0;
        SavedLumName[0] = '\0';
    }
    // The hook is a global and would otherwise stay set for the next test. The current folder is
    // left before the base class cleans up, because Windows does not delete a folder that is a
    // process's current one.
    void TearDown() override
    {
        AskFileNameHook = nullptr;
        std::filesystem::current_path(home_);
        DataFileTest::TearDown();
    }
    // Starts from a new view, so marks, texts and counters of an earlier opening are gone.
    // hDataDlg then marks the dialog as open, and the log is cleared last so that later counts
    // hold only what happened after the opening.
    void Open()
    {
        view_ = FakeView{};
        OpenDataView(view_);
        hDataDlg = &view_;
        DoubleLog().clear();
    }
    // Spectrum s filled with a ramp, its data-file name set.
    void Fill(int s, uint32_t first, uint32_t step)
    {
        SetCounts(s, Ramp(gSections.MappedChannels[s], first, step));
        SetDatfile(s, "spec" + std::to_string(s) + ".asc");
    }
    // The list position is not the spectrum number, so it is looked up in DataSpectrumMap. The
    // ASSERTs end only this helper and not the calling test; the last one confirms that the dialog
    // took the choice.
    void SelectSpectrum(int s)
    {
        view_.Choose(IDC_DATA_SELECTED);
        const auto it = std::find(DataSpectrumMap.begin(), DataSpectrumMap.end(), s);
        ASSERT_NE(it, DataSpectrumMap.end()) << s;
        view_.Pick(IDC_DATA_SPECTRA, static_cast<int>(it - DataSpectrumMap.begin()));
        ASSERT_EQ(DlgDataSpectrum, s);
    }

    FakeView view_;
    std::filesystem::path home_;
};

// Shown together for a selected spectrum and hidden for the LUM file. The choice of a new spectrum
// hides several of them as well.
const int kSingleControls[] = {IDC_DATA_PTS_LABEL, IDC_DATA_POINTS, IDC_DATA_SMOOTH, IDC_DATA_SPECTRA, IDC_DATA_SPECTRA_LABEL};
// The counterpart: shown for the LUM file, hidden for a selected spectrum.
const int kLumControls[] = {IDC_DATA_SAVEHALT, IDC_DATA_LISTFILE, IDC_DATA_LISTMODE, IDC_DATA_AUTOINC};

TEST_F(DataOpsTest, OpeningState)
{
    CopyText(gDat.lumname, sizeof gDat.lumname, "RUN7");
    gDat.savedata = SaveFlags::ListFile;
    gDat.lumfmt = 1;
    gDat.smoothpts = 5;
    gIni.streamstatus = 2;
    // Whatever choice was kept, the dialog is expected to open on the LUM file.
    gReader.LoadKind = 0;
    gIni.replver = 0;
    Open();
    EXPECT_EQ(gReader.LoadKind, kChoiceLum);
    EXPECT_TRUE(view_.Checked(IDC_DATA_LUM));
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "RUN7.lum") << "the LUM name normalised";
    EXPECT_STREQ(DlgDatSetting.lumname, "RUN7.lum");
    EXPECT_STREQ(gDat.lumname, "RUN7") << "only the working copy";
    for (int id : kSingleControls) EXPECT_FALSE(view_.Shown(id)) << id;
    EXPECT_FALSE(view_.Shown(IDC_DATA_SEPHEAD));
    for (int id : kLumControls) EXPECT_TRUE(view_.Shown(id)) << id;
    EXPECT_FALSE(view_.Shown(IDC_DATA_REPLAY)) << "no replay without replver";
    EXPECT_TRUE(view_.Checked(IDC_DATA_LISTFILE));
    EXPECT_FALSE(view_.Checked(IDC_DATA_SAVEHALT));
    // lumfmt is the position in the format list: 1 selects Binary in ASCII, Binary, CSV.
    EXPECT_EQ(view_.Selection(IDC_DATA_FORMAT), 1);
    EXPECT_EQ(view_.Text(IDC_DATA_POINTS), "5");
    EXPECT_EQ(view_.Selection(IDC_DATA_STATUS), 2);
    EXPECT_EQ(view_.Get(IDC_DATA_FORMAT).entries, (std::vector<std::string>{"ASCII", "Binary", "CSV"}));

    // "ASC (2D)" only for sequential cycles; the list-data status only from firmware 3.61 on.
    gTav[0].sweepmode = (gTav[0].sweepmode & ~14u) | SweepMode::SeqCycles;
    gModuleRecord[0].Absent = 0;
    // The minor version holds its two digits as hex digits, so 3.61 is {3, 0x61}. The last two
    // rows need major and minor compared together: 2.99 has the larger minor but is too old, 4.0
    // has the smaller one and is new enough.
    const struct {
        uint8_t major, minor;
        bool shown;
    } firmware[] = {{3, 0x60, false}, {3, 0x61, true}, {2, 0x99, false}, {4, 0, true}};
    for (const auto& f : firmware) {
        gModuleRecord[0].FwMajor = f.major;
        gModuleRecord[0].FwMinor = f.minor;
        // Opened again for each version, so that the opening works with the version just set.
        Open();
        EXPECT_EQ(view_.Shown(IDC_DATA_STATUS), f.shown) << int(f.major) << "." << int(f.minor);
        EXPECT_EQ(view_.Shown(IDC_DATA_STATUS_LABEL), f.shown);
    }
    EXPECT_EQ(view_.Get(IDC_DATA_FORMAT).entries.back(), "ASC (2D)");
}

TEST_F(DataOpsTest, ChoicesShowTheirControlsAndKeepTheLumFields)
{
    CopyText(gDat.lumname, sizeof gDat.lumname, "RUN7");
    Fill(2, 1, 1);
    Open();
    // Written without a notification: the name and the mark have to be picked up from the controls
    // when the choice changes, or they would be lost with the LUM controls.
    view_.c[IDC_DATA_NAME].text = "OTHER";
    view_.c[IDC_DATA_AUTOINC].checked = true;
    view_.Choose(IDC_DATA_SELECTED);
    EXPECT_EQ(gReader.LoadKind, kChoiceSelected);
    for (int id : kSingleControls) EXPECT_TRUE(view_.Shown(id)) << id;
    for (int id : kLumControls) EXPECT_FALSE(view_.Shown(id)) << id;
    EXPECT_TRUE(view_.Shown(IDC_DATA_SEPHEAD));
    EXPECT_STREQ(DlgDatSetting.lumname, "OTHER") << "kept when the LUM controls go";
    EXPECT_EQ(DlgDatSetting.autoinc, 1);

    SelectSpectrum(2);
    // autoinc was just kept as 1, so the number is widened to three digits: spec2.asc is shown as
    // spec002.qd. Without auto-increment the same name becomes spec2.qd.
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "spec002.qd") << "its data-file name, normalised with auto-increment";

    view_.Choose(IDC_DATA_NEW);
    EXPECT_EQ(gReader.LoadKind, kChoiceNew);
    for (int id : {IDC_DATA_SPECTRA, IDC_DATA_SAVE, IDC_DATA_SMOOTH, IDC_DATA_ERASE, IDC_DATA_POINTS}) EXPECT_FALSE(view_.Shown(id)) << id;
    EXPECT_TRUE(view_.Shown(IDC_DATA_LOAD));

    view_.Choose(IDC_DATA_LUM);
    EXPECT_EQ(gReader.LoadKind, kChoiceLum);
    // OTHER has no number of its own and starts at 000. It was kept as typed and is normalised
    // only now that it is shown again.
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "OTHER000.lum") << "the kept name, with its run number now";
    EXPECT_TRUE(view_.Checked(IDC_DATA_AUTOINC));
    for (int id : kLumControls) EXPECT_TRUE(view_.Shown(id)) << id;
    for (int id : kSingleControls) EXPECT_FALSE(view_.Shown(id)) << id;

    // Smoothing points are taken in 2..21; other texts change nothing (OK refuses them).
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, int>>{{"21", 21}, {"2", 2}, {"7", 7}, {"x", 7}, {"30", 7}, {"1", 7}}) {
        view_.Type(IDC_DATA_POINTS, typed);
        // The order of the pairs matters: x, 30 and 1 expect the 7 taken just before them.
        EXPECT_EQ(DlgDatSetting.smoothpts, kept) << typed;
    }
}

TEST_F(DataOpsTest, SaveLoadAddSubtractSmoothAndErase)
{
    const uint32_t channels = gSections.MappedChannels[2];
    // Counts 10, 12, 14 and so on, which the saved file holds as the reference for every later
    // step.
    Fill(2, 10, 2);
    Open();
    SelectSpectrum(2);
    EXPECT_EQ(view_.Press(IDC_DATA_SAVE), 1) << "Save closes the dialog";
    EXPECT_EQ(hDataDlg, nullptr);
    // The data-file name was set as spec2.asc; the dialog normalises it, so the file on disk is
    // spec2.qd.
    EXPECT_TRUE(std::filesystem::exists("spec2.qd"));
    EXPECT_EQ(CountLogged("StoreDatSetting"), 0) << "without storing";

    // Load: the file's counts come back.
    SetCounts(2, std::vector<uint32_t>(channels, 0));
    Open();
    // Needed after each Open, since the dialog opens on the LUM choice and the commands would act
    // on the LUM file.
    SelectSpectrum(2);
    EXPECT_EQ(view_.Press(IDC_DATA_LOAD), 1);
    EXPECT_EQ(Counts(2), Ramp(channels, 10, 2));

    // Add and subtract stay open; the history reaches the comment lines.
    Open();
    SelectSpectrum(2);
    EXPECT_EQ(view_.Press(IDC_DATA_ADD), -1);
    // Channel by channel 10+10, 12+12, 14+14 gives 20, 24, 28: a ramp from 20 in steps of 4.
    EXPECT_EQ(Counts(2), Ramp(channels, 20, 4));
    EXPECT_EQ(view_.Press(IDC_DATA_ADD), -1);
    EXPECT_EQ(view_.Press(IDC_DATA_SUB), -1);
    // The second add and the subtract cancel out, so the counts are those after the first add,
    // while the history still lists all three operations after the loaded name.
    EXPECT_EQ(Counts(2), Ramp(channels, 20, 4));
    EXPECT_STREQ(SpecTexts(2)->cmline[9], "spec2+spec2+spec2-spec2");
    // An add or subtract of a file that is not there: the message, and neither the counts nor
    // the history change.
    view_.Type(IDC_DATA_NAME, "none.asc");
    DoubleLog().clear();
    EXPECT_EQ(view_.Press(IDC_DATA_ADD), -1);
    EXPECT_EQ(view_.Press(IDC_DATA_SUB), -1);
    EXPECT_EQ(CountLogged("ServerMessageBox File none"), 2);
    EXPECT_EQ(Counts(2), Ramp(channels, 20, 4));
    EXPECT_STREQ(SpecTexts(2)->cmline[9], "spec2+spec2+spec2-spec2");
    view_.Type(IDC_DATA_NAME, "spec2.asc");

    // Smooth with the points of the edit; a flat spectrum stays flat.
    SetCounts(2, std::vector<uint32_t>(channels, 8));
    // Each channel holds 8, the ends included, so a result that took in zeros from beyond the
    // spectrum would show.
    view_.Type(IDC_DATA_POINTS, "3");
    EXPECT_EQ(view_.Press(IDC_DATA_SMOOTH), -1);
    EXPECT_EQ(Counts(2), std::vector<uint32_t>(channels, 8));
    EXPECT_EQ(gDat.smoothpts, 3) << "committed";

    // Erase clears the spectrum and the remembered names.
    DoubleLog().clear();
    EXPECT_EQ(view_.Press(IDC_DATA_ERASE), -1);
    EXPECT_EQ(Counts(2), std::vector<uint32_t>(channels, 0));
    EXPECT_EQ(CommentHistory[0], '\0');
    EXPECT_EQ(DataShortName[0], '\0');
    EXPECT_GE(LogCount("PostStatusToAll 162 0"), 1);
}

TEST_F(DataOpsTest, LumSaveLoadAndEraseOfSystemOne)
{
    const uint32_t channels = gSections.MappedChannels[1];
    // The ramps start at 1, 2 and 3, so spectra exchanged on saving or loading would be noticed.
    for (int s : {0, 1, 2}) Fill(s, s + 1u, 3);
    CopyText(gDat.lumname, sizeof gDat.lumname, "all");
    // No Choose is needed: the opening gives the LUM choice although SetUp leaves LoadKind at
    // kChoiceSelected.
    Open();
    EXPECT_EQ(view_.Press(IDC_DATA_SAVE), 1);
    ASSERT_TRUE(std::filesystem::exists("all.lum"));
    EXPECT_NE(ReadFile(Path("all.lum")).find("[TDAT1"), std::string::npos) << "the spectra are in it";

    Open();
    // Erasing first makes the load below prove itself, since the counts can then come only from
    // the file. The dialog stays open, so the LUM choice and name still hold for that load.
    EXPECT_EQ(view_.Press(IDC_DATA_ERASE), -1) << "erases system 1";
    for (int s : {0, 1, 2}) EXPECT_EQ(Counts(s), std::vector<uint32_t>(channels, 0)) << s;

    EXPECT_EQ(view_.Press(IDC_DATA_LOAD), 1);
    for (int s : {0, 1, 2}) EXPECT_EQ(Counts(s), Ramp(channels, s + 1u, 3)) << s;
}

TEST_F(DataOpsTest, AControlFileGoesToTheMainWindowAndTheLumNameComesBack)
{
    CopyText(gDat.lumname, sizeof gDat.lumname, "RUN7.lum");
    // Mixed case in the extensions, which have to be recognised regardless of it.
    for (const char* name : {"setup.CTL", "setup.Set"}) {
        Open();
        view_.c[IDC_DATA_NAME].text = name;
        EXPECT_EQ(view_.Press(IDC_DATA_LOAD), 1);
        // The choice is in the high word and the spectrum in the low word: 1 * 65536 + 0 = 65536.
        EXPECT_EQ(LogCount("PostMainCommand 155 65536"), 1) << "choice 1, spectrum 0";
        EXPECT_EQ(LumRestorePending, 1u);
        EXPECT_STREQ(SavedLumName, "RUN7.lum");
        // For the time of the load the control file's name takes the place of the LUM name, which
        // waits in SavedLumName.
        EXPECT_STREQ(gDat.lumname, name);
        EXPECT_EQ(CountLogged("ServerMessageBox"), 0) << "never loaded as data";
        RestoreLumFileName(); // what the main window's 155 does after the load
        EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    }
}

// A load, add or subtract of a LUM file that is not there or cannot be read whole: the message,
// the counts as they were, and the LUM base name is not the failed file's, neither in the server
// nor for the clients (whose Save offers it).
TEST_F(DataOpsTest, AFailedLoadKeepsTheLumName)
{
    for (int s : {0, 1, 2}) Fill(s, s + 1u, 3);
    const std::vector<uint32_t> before = Counts(1);
    CopyText(gDat.lumname, sizeof gDat.lumname, "RUN7.lum");
    WriteFile("EMPTY.lum", ""); // in the dialog's current folder
    // Static because the lambda below captures nothing and can still reach a static variable. It
    // is assigned separately since a static keeps its value if the test is run again.
    static std::string published;
    published = "RUN7.lum";
    gRovud.StoreDatSetting = [](const DatSetting* d) {
        published = d->lumname;
        return 1;
    };
    // One file that does not exist and one that exists but is empty. Both are typed without
    // extension, and the message names them with .lum.
    for (const char* name : {"nosuch", "EMPTY"}) {
        for (int id : {IDC_DATA_LOAD, IDC_DATA_ADD, IDC_DATA_SUB}) {
            SCOPED_TRACE(testing::Message() << name << " " << id);
            Open();
            view_.Type(IDC_DATA_NAME, name);
            view_.Press(id);
            EXPECT_EQ(CountLogged("ServerMessageBox File " + std::string(name) + ".lum"), 1);
            EXPECT_EQ(Counts(1), before);
            EXPECT_STREQ(gDat.lumname, "RUN7.lum");
            // Holds if nothing was published and also if the settings went out with the old name;
            // only the failed file's name would break it.
            EXPECT_EQ(published, "RUN7.lum");
            // Ends the round in either case, whether or not the command left the dialog open, so
            // that the next Open starts afresh.
            CloseDataDlg();
        }
    }
}

// The same for a spectrum's file: the spectrum keeps its data-file name, so that its next save
// does not go to the file that could not be read.
TEST_F(DataOpsTest, AFailedLoadKeepsTheSpectrumsDataFileName)
{
    Fill(2, 1, 1);
    // Named .qd although EMPTY.asc is typed below, because the dialog turns the typed extension
    // into .qd before it looks for the file.
    WriteFile("EMPTY.qd", "");
    for (const char* name : {"nosuch.asc", "EMPTY.asc"}) {
        for (int id : {IDC_DATA_LOAD, IDC_DATA_ADD, IDC_DATA_SUB}) {
            SCOPED_TRACE(testing::Message() << name << " " << id);
            Open();
            SelectSpectrum(2);
            view_.Type(IDC_DATA_NAME, name);
            // Only messages of the command itself are to be counted, not any from selecting or
            // typing.
            DoubleLog().clear();
            view_.Press(id);
            EXPECT_EQ(CountLogged("ServerMessageBox File "), 1);
            EXPECT_STREQ(SpecTexts(2)->datfile, "spec2.asc");
            CloseDataDlg();
        }
    }
}

TEST_F(DataOpsTest, BrowsePicksTheFormatByExtension)
{
    Fill(2, 1, 1);
    Open();
    SelectSpectrum(2);
    view_.Select(IDC_DATA_FORMAT, 0);
    // What the file dialog hands back; null plays a cancelled dialog. Static so that the hook,
    // which captures nothing, can read it.
    static const char* chosen = nullptr;
    AskFileNameHook = [](bool, int, char* name, const char*) {
        if (!chosen) return 0;
        std::strcpy(name, chosen);
        return 1;
    };
    chosen = nullptr;
    view_.Press(IDC_DATA_BROWSE);
    EXPECT_EQ(LogCount("AskOpenFileName 40"), 1);
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "spec2.qd") << "a cancelled dialog changes nothing";
    chosen = "old.SPE";
    view_.Press(IDC_DATA_BROWSE);
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "old.SPE");
    // The extension decides, whatever its case: .SPE moves the format from position 0 to 2.
    EXPECT_EQ(view_.Selection(IDC_DATA_FORMAT), 2) << "CSV";
    chosen = "other.asc";
    // The previous file left position 2, so the format is put back to ASCII before the .asc file
    // is chosen.
    view_.Select(IDC_DATA_FORMAT, 0);
    view_.Press(IDC_DATA_BROWSE);
    EXPECT_EQ(view_.Selection(IDC_DATA_FORMAT), 0);

    view_.Choose(IDC_DATA_LUM);
    DlgDatSetting.lumfmt = 1;
    chosen = "runs.ctl";
    view_.Press(IDC_DATA_BROWSE);
    EXPECT_EQ(LogCount("AskOpenFileName 51"), 1) << "the LUM filters, the format preselected";
    // A control file's name gets no .lum, unlike other names under the LUM choice.
    EXPECT_EQ(view_.Text(IDC_DATA_NAME), "runs.ctl") << "shown as it is";
}

TEST_F(DataOpsTest, NewSpectraTakeTheFirstFreeSlotAboveTheModuleCount)
{
    Fill(2, 5, 1);
    Open();
    SelectSpectrum(2);
    // Writes spec2.qd, the file that both loads below ask for as spec2.
    view_.Press(IDC_DATA_SAVE);
    // The slot is worked out by the expected rule and not written as a number, so it follows the
    // fixture's module count. This must happen before the load, which makes the slot active. Slots
    // up to and including ModuleCount() do not qualify even if free.
    int expected = -1;
    for (int s = ModuleCount() + 1; s < kMaxSpectra && expected < 0; ++s)
        if (gSetting[s].active == 0) expected = s;
    ASSERT_GT(expected, 0);

    Open();
    view_.Choose(IDC_DATA_NEW);
    view_.c[IDC_DATA_NAME].text = "spec2";
    EXPECT_EQ(view_.Press(IDC_DATA_LOAD), 1);
    EXPECT_EQ(DlgDataSpectrum, expected);
    // The new spectrum becomes the selected one, so that later operations go to it and do not
    // create another.
    EXPECT_EQ(gReader.LoadKind, kChoiceSelected) << "the choice afterwards";
    EXPECT_NE(gSetting[expected].active, 0u);
    ASSERT_NE(SpecCounts(expected), nullptr);
    EXPECT_EQ(Counts(expected), Ramp(gSections.MappedChannels[2], 5, 1));

    // A full table: refused, nothing loaded, spectrum 63 untouched.
    for (int s = 0; s < kMaxSpectra; ++s)
        if (gSetting[s].active == 0) gSetting[s].active = 7;
    // Copied after the table was filled, so the comparison of all bytes sees only what the refused
    // load would change.
    const SettingData last = gSetting[63];
    Open();
    view_.Choose(IDC_DATA_NEW);
    view_.c[IDC_DATA_NAME].text = "spec2";
    EXPECT_EQ(view_.Press(IDC_DATA_LOAD), -1) << "the dialog stays open";
    EXPECT_EQ(LogCount("ServerMessageBox No more Spectra possible! 0"), 1);
    EXPECT_EQ(std::memcmp(&gSetting[63], &last, sizeof last), 0);
    EXPECT_EQ(CountLogged("LoadSettingsFile"), 0);
}

TEST_F(DataOpsTest, OkStoresAndCancelKeepsWhatOperationsCommitted)
{
    FakeRovud& rovud = InstallFakeRovud();
    CopyText(gDat.lumname, sizeof gDat.lumname, "RUN7");
    Open();
    // These three changes live in the dialog until OK; the checks after it look for each of them
    // in the server's own settings.
    view_.Click(IDC_DATA_SAVEHALT);
    view_.Click(IDC_DATA_CALIBR);
    view_.Pick(IDC_DATA_STATUS, 3);
    // Set here so that the test can see OK clear it again.
    gShell.ClientDialogOpen = 1;
    EXPECT_EQ(view_.Press(kOk), 1);
    EXPECT_EQ(gDat.savedata & SaveFlags::SaveAtEnd, SaveFlags::SaveAtEnd);
    EXPECT_EQ(gDat.dataopts & 1u, 1u);
    EXPECT_EQ(gIni.streamstatus, 3);
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
    ASSERT_FALSE(rovud.calls.empty());
    EXPECT_EQ(rovud.calls.back(), "StoreDatSetting");
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
    EXPECT_EQ(hDataDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);

    Open();
    rovud.calls.clear();
    // Sets the mark, so a Cancel that stored the fields would show up as the ListFile bit in
    // savedata.
    view_.Click(IDC_DATA_LISTFILE);
    EXPECT_EQ(view_.Press(kCancel), 0);
    EXPECT_EQ(gDat.savedata & SaveFlags::ListFile, 0u);
    EXPECT_TRUE(CallsStartingWith("StoreDatSetting").empty());

    // A name too long for its field: the message, and the old name stays.
    Open();
    // Two characters above the limit of 246 that the message states.
    view_.c[IDC_DATA_NAME].text = std::string(248, 'x');
    EXPECT_EQ(view_.Press(IDC_DATA_SAVESETT), -1);
    ASSERT_FALSE(DoubleLog().empty());
    // Open cleared the log, so entry 0 is the first thing the refused command did.
    EXPECT_EQ(DoubleLog()[0].rfind("ShowWaitInfo LUM file name: \"xxx", 0), 0u) << DoubleLog()[0];
    EXPECT_NE(DoubleLog()[0].find("is not a name of 0 to 246 characters"), std::string::npos) << DoubleLog()[0];
    EXPECT_STREQ(gDat.lumname, "RUN7.lum");
}

TEST_F(DataOpsTest, ReplayCheck)
{
    FakeRovud& rovud = InstallFakeRovud();
    gIni.replver = 1;
    Open();
    EXPECT_TRUE(view_.Shown(IDC_DATA_REPLAY));
    // The click sets the mark, but the replay dialog comes back with replay off, so the mark has
    // to be taken away again.
    view_.replayKeeps = false;
    EXPECT_EQ(view_.Click(IDC_DATA_REPLAY), -1) << "replay left off: the dialog stays";
    EXPECT_FALSE(view_.Checked(IDC_DATA_REPLAY));
    view_.replayKeeps = true;
    EXPECT_EQ(view_.Click(IDC_DATA_REPLAY), 1) << "replay in use: the dialog closes";
    EXPECT_EQ(view_.replayRuns, 2);
    EXPECT_EQ(gReplay.use, 1);
    // The total over both clicks, the one that left replay off included.
    EXPECT_EQ(CallsStartingWith("StoreReplaySetting").size(), 2u);

    rovud.calls.clear();
    Open();
    EXPECT_TRUE(view_.Checked(IDC_DATA_REPLAY));
    // The mark was set by the opening because replay is in use, so this click takes it away:
    // replay is switched off and the dialog stays open.
    EXPECT_EQ(view_.Click(IDC_DATA_REPLAY), -1);
    EXPECT_EQ(gReplay.use, 0);
    EXPECT_EQ(view_.menuOff, 1) << "menu item 40002 unchecked";
    EXPECT_EQ(CallsStartingWith("StoreReplaySetting").size(), 1u);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
}

} // namespace

// Every field of the dialog's table, every slip, with a data file and with the LUM file: each
// command that takes the fields is refused with the field named and selected, and no setting,
// spectrum or file changes.
TEST_F(DataOpsTest, EveryFieldRefusesEverySlipForEveryCommandThatTakesIt)
{
    Fill(2, 10, 2);
    const std::vector<uint32_t> counts = Counts(2);
    for (const bool lum : {false, true}) {
        SCOPED_TRACE(lum ? "LUM" : "data file");
        Open();
        if (lum) view_.Choose(IDC_DATA_LUM);
        else SelectSpectrum(2);
        for (const FieldRule& rule : DataOpsFields()) {
            // A field that is hidden or disabled under the current choice is left out, as a user
            // could not type into it.
            if (!view_.Usable(rule.id)) continue;
            SCOPED_TRACE(rule.name);
            // Kept to be typed back after the slips, so that one field at a time is wrong.
            // Otherwise the refusals for the next field could still name this one.
            const std::string shown = view_.Text(rule.id);
            for (const std::string& slip : FieldSlips(rule)) {
                SCOPED_TRACE("\"" + slip + "\"");
                view_.Type(rule.id, slip);
                for (int command : {kOk, IDC_DATA_SAVESETT, IDC_DATA_SAVE, IDC_DATA_LOAD, IDC_DATA_ADD, IDC_DATA_SUB,
                                    IDC_DATA_SMOOTH}) {
                    const DatSetting before = gDat;
                    // No field counts as selected before the command, so the id that ExpectRefusal
                    // gets was set by this refusal.
                    view_.focus = 0;
                    DoubleLog().clear();
                    // A refusal leaves the dialog open, which is why one Open serves all fields,
                    // slips and commands of a choice.
                    EXPECT_EQ(DataCommand(view_, command, kClicked), -1) << command;
                    ExpectRefusal(rule, view_.focus);
                    EXPECT_EQ(std::memcmp(&before, &gDat, sizeof gDat), 0) << command;
                    EXPECT_EQ(Counts(2), counts) << command;
                }
            }
            view_.Type(rule.id, shown);
        }
    }
    // Save was among the commands each time; a single one carried out for spectrum 2 under its own
    // name would have left this file.
    EXPECT_FALSE(std::filesystem::exists("spec2.qd"));
}
