// The analysis dialogs driven in-process against the test's server stand-in: SINGLEVAL,
// SINGLGAUSSFIT, LOGFILEOPTIONS, PROMPTLOGF, DLGCALIB and CUSTTRANS, and command 158.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "AnalysisState.h"
#include "ColorTable.h"
#include "CustomTransform.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "FitLog.h"
#include "Geometry.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "PeakEval.h"
#include "Redraw.h"
#include "ServerData.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=1\r\n";

// The tests rely on the shape that PeakCounts gives: peaks at channels 1000 and 3000 with a sigma
// of 20, which is where the expected widths of 20 * 2.35482 come from.
FixtureLayout OneSpectrum(size_t channels = 6000)
{
    FixtureLayout l;
    l.nbase = 2;
    l.nused = 2;
    l.spectra = {{0, static_cast<uint32_t>(channels), 1, 0, "Peaks", PeakCounts(channels)}};
    return l;
}

std::string Text(HWND dialog, int id)
{
    // The zeroed buffer makes a control without text read as an empty string; longer texts are cut
    // to 255 characters.
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// atof stops at the first character that is not part of a number, so an empty or wordy field reads
// as 0.
double Number(HWND dialog, int id)
{
    return std::atof(Text(dialog, id).c_str());
}

void SetItemText(HWND dialog, int id, double value)
{
    char text[64];
    // Seventeen significant digits carry a double through the text unchanged, while whole numbers
    // stay short: 511 is typed as "511".
    std::snprintf(text, sizeof text, "%.17g", value);
    SetDlgItemTextA(dialog, id, text);
}

// The control's own visibility (the dialogs run hidden in the test).
bool Shown(HWND dialog, int id)
{
    // IsWindowVisible would also ask for visible parents and so report false for each control of a
    // hidden dialog; the style bit tells what the procedure chose.
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Sends the notification straight to the dialog procedure and returns when it has been handled.
// The button itself is not pressed, so this does not change its check mark; tests that need a
// checked button set it with CheckDlgButton or CheckRadioButton.
void Click(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string ReadFile(const char* name)
{
    // Binary mode keeps the "\r\n" that some checks search for. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AnalysisDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _putenv("KORV_UI_AUTO=1"); // no log viewer is started
        ResetAnalysisState();
        // The spectrum is published before the frame starts, so that the start-up finds it and
        // opens its window.
        server_.Publish(OneSpectrum());
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        // Display indices count the base displays first, then the windows, so baseCount is the
        // index of the first window.
        display_ = DisplayAt(gDisplays.baseCount);
        ASSERT_NE(display_, nullptr);
        std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "DATA.TXT");
    }
    void TearDown() override
    {
        // A calibration dialog left open by a failed test goes while the frame is still running;
        // the state that holds its handle is reset last.
        if (HWND d = static_cast<HWND>(gCalibWork.dialog)) DestroyWindow(d);
        run_.reset();
        ResetAnalysisState();
    }
    // A modal dialog's procedure run modeless, so that the test can drive it.
    HWND Open(const char* name, DLGPROC proc, LPARAM lParam = 0)
    {
        // No modal loop runs here, so the call returns at once and the test sends the clicks
        // itself. The caller destroys the dialog, also after OK or Cancel.
        HWND dialog = CreateDialogParamA(gFrame.instance, name, gFrame.frame, proc, lParam);
        EXPECT_NE(dialog, nullptr) << name;
        return dialog;
    }

    // Members are built from top to bottom and destroyed in reverse, so the folder with its ini
    // file exists before the server and the frame, and outlasts both.
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    InProcessServer server_;
    std::unique_ptr<FrameRun> run_;
    DisplayRecord* display_ = nullptr;
};

TEST_F(AnalysisDialogsTest, GaussFitDialogFitsTheRegionAndCutsATypedOneTo600Channels)
{
    SetPeakRegion(*display_, 940, 1060, true);
    // The fit runs before the dialog opens, which then shows the region and the results from
    // gPeakEval.
    ASSERT_EQ(FitRoiGauss(), 1);
    HWND dialog = Open("SINGLGAUSSFIT", SinglGaussFitDlgProc);
    EXPECT_EQ(gPeakEval.lastFitResult, 2);
    EXPECT_NEAR(Number(dialog, IDC_PEAK_POSITION), 1000.0, 0.01);
    EXPECT_NEAR(Number(dialog, IDC_PEAK_FWHM), 20 * 2.35482, 0.1);
    EXPECT_EQ(Text(dialog, IDC_PEAK_FIRST), "940");
    // The region is set with its last channel, 1060, but kept and shown with an exclusive end,
    // hence 1061.
    EXPECT_EQ(Text(dialog, IDC_PEAK_END), "1061");
    // A find position of 1 means that exactly one character, the iteration count, stands before
    // the text.
    EXPECT_EQ(Text(dialog, IDC_PEAK_ITERATIONS).find(" Iterations, Q = "), 1u);
    EXPECT_EQ(Text(dialog, IDC_PEAK_AREA).rfind("Area: ", 0), 0u);
    // rfind with position 0 tests for a prefix; \xB1 is the plus-minus sign in the Windows Western
    // code page.
    EXPECT_EQ(Text(dialog, IDC_PEAK_POS_ERROR).rfind("\xB1 ", 0), 0u);
    // A typed region of 1000 channels is cut to 600, and shown cut.
    SetDlgItemTextA(dialog, IDC_PEAK_FIRST, "700");
    SetDlgItemTextA(dialog, IDC_PEAK_END, "1700");
    // The start is kept and the end moves: 700 + 600 = 1300.
    Click(dialog, IDC_PEAK_NEW);
    EXPECT_EQ(Text(dialog, IDC_PEAK_END), "1300");
    EXPECT_EQ(gPeakEval.endChannel, 1300);
    // A field that does not take its text is named and nothing is taken: the region stays.
    SetDlgItemTextA(dialog, IDC_PEAK_FIRST, "x");
    SetDlgItemTextA(dialog, IDC_PEAK_END, "-5");
    Click(dialog, IDC_PEAK_NEW);
    ASSERT_FALSE(ui_.requests.empty());
    // Both fields are bad, and the message names the first of them.
    EXPECT_EQ(ui_.requests.back().rfind("1|VORLIX|Range a: \"x\" is not ", 0), 0u) << ui_.requests.back();
    EXPECT_EQ(gPeakEval.firstChannel, 700);
    EXPECT_EQ(gPeakEval.endChannel, 1300);
    // A valid region is typed again, so that the next refusal can come from the width alone.
    SetDlgItemTextA(dialog, IDC_PEAK_FIRST, "700");
    SetDlgItemTextA(dialog, IDC_PEAK_END, "1300");
    // A fixed width below 0.2 channels: "Peak too narrow!".
    Click(dialog, IDC_PEAK_FIX_WIDTH);
    EXPECT_EQ(gPeakEval.fixWidth, 1u);
    SetDlgItemTextA(dialog, IDC_PEAK_FWHM, "0.1");
    Click(dialog, IDC_PEAK_NEW);
    ASSERT_FALSE(ui_.requests.empty());
    EXPECT_EQ(ui_.requests.back(), "1|VORLIX|Peak too narrow!");
    // Save writes one fit line to the log named in the dialog.
    SetDlgItemTextA(dialog, IDC_PEAK_LOGFILE, "FIT.TXT");
    Click(dialog, IDC_PEAK_SAVE);
    EXPECT_STREQ(gOptions.logfile, "FIT.TXT");
    // Saving a fit leaves the Evaluation option off, whereas saving from the evaluation dialog
    // turns it on.
    EXPECT_FALSE(gOptions.lfoptions & static_cast<int32_t>(LogOptionBits::Evaluation));
    // The log line carries the exclusive end too, 1300 for channels 700 to 1299.
    EXPECT_NE(ReadFile("FIT.TXT").find("    700     1300\t"), std::string::npos);
    DestroyWindow(dialog);
}

TEST_F(AnalysisDialogsTest, EvaluationDialogShowsWidthsAndArea)
{
    SetPeakRegion(*display_, 2900, 3100, false);
    ASSERT_EQ(EvalRoi(), 1);
    HWND dialog = Open("SINGLEVAL", SinglEvalDlgProc);
    EXPECT_EQ(Text(dialog, IDC_PEAK_POSITION), "3000");
    EXPECT_NEAR(Number(dialog, IDC_PEAK_FWHM), 20 * 2.35482, 1.0);
    // A Gaussian is 4.29193 sigma wide at a tenth of its height, here about 85.8 channels, and
    // 2.35482 sigma at half height, about 47.1; the ratio is about 1.82.
    EXPECT_NEAR(Number(dialog, IDC_PEAK_FWTM), 20 * 4.29193, 1.0);
    EXPECT_NEAR(Number(dialog, IDC_PEAK_RATIO), 4.29193 / 2.35482, 0.03);
    // The area of a Gaussian is height * sigma * sqrt(2 pi): 1500 * 20 * 2.5066 is about 75200
    // counts.
    EXPECT_NEAR(gPeakEval.area, 1500 * 20 * 2.5066, 200);
    EXPECT_EQ(Text(dialog, IDC_PEAK_AREA).rfind("Area: ", 0), 0u);
    EXPECT_FALSE(Shown(dialog, IDC_PEAK_CAL_POSITION)); // not calibrated
    EXPECT_EQ(Text(dialog, IDC_PEAK_LOGFILE), "DATA.TXT");
    Click(dialog, IDC_PEAK_SAVE);
    EXPECT_TRUE(gOptions.lfoptions & static_cast<int32_t>(LogOptionBits::Evaluation));
    EXPECT_NE(ReadFile("DATA.TXT").find("   2900     3101\t"), std::string::npos);
    DestroyWindow(dialog);
}

// Counts pixels in the overlay colour around the peak. Each half starts from a count of zero, so
// the pixels found afterwards belong to the overlay just drawn.
TEST_F(AnalysisDialogsTest, OverlaysAppearInThePixelsAfterAFitAndAnEvaluation)
{
    ShowWindow(display_->window, SW_SHOWMAXIMIZED);
    PumpFor(100);
    const uint32_t overlay = PixelOf(gColors.RGB[gColors.S[SItem::FittedFunction]]);
    const DisplayRegion& f = display_->full;
    const auto marked = [&] {
        const Pixels p = ReadClient(display_->window);
        // Around the peak at 1000 of the display's 6000 channels.
        const int x = f.xPixStart + 1000 * f.xPixels / 6000;
        // The right edge is exclusive, so 41 columns centred on the peak are searched. At 1200
        // pixels that is about 100 channels to each side, more than the 60 of the region.
        return p.Count(overlay, x - 20, f.yPixStart, x + 21, f.yPixStart + f.yPixels);
    };
    ASSERT_EQ(marked(), 0);
    SetPeakRegion(*display_, 940, 1060, true);
    ASSERT_EQ(FitRoiGauss(), 1);
    HWND dialog = Open("SINGLGAUSSFIT", SinglGaussFitDlgProc);
    EXPECT_GT(marked(), 0); // the fitted curve
    DestroyWindow(dialog);
    // The redraw does not bring the fitted curve back, which clears the way for the evaluation
    // marks.
    RedrawDisplay(*display_, 0);
    PaintDisplay(*display_);
    ASSERT_EQ(marked(), 0); // drawn once
    SetPeakRegion(*display_, 940, 1060, false);
    ASSERT_EQ(EvalRoi(), 1);
    dialog = Open("SINGLEVAL", SinglEvalDlgProc);
    EXPECT_GT(marked(), 0); // the evaluation marks
    DestroyWindow(dialog);
}

TEST_F(AnalysisDialogsTest, FitRoisShowsOnlyALogThatCouldBeWritten)
{
    ASSERT_NE(GetActiveDisplay(), nullptr);
    // The folder does not exist, so opening the log fails. The single request expected below is
    // the error message, with no viewer started after it.
    std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "no\\such\\folder\\LOG.TXT");
    ui_.requests.clear();
    SendMessageA(gFrame.frame, WM_COMMAND, 144, 0);
    ASSERT_EQ(ui_.requests.size(), 1u);
    EXPECT_NE(ui_.requests[0].find("Cannot open file no\\such\\folder\\LOG.TXT for saving!"), std::string::npos);
    std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "DATA.TXT");
    ui_.requests.clear();
    SendMessageA(gFrame.frame, WM_COMMAND, 144, 0);
    // Comparing the whole list also proves that no error was reported along with the viewer.
    EXPECT_EQ(ui_.requests, std::vector<std::string>{"6||NOTEPAD.EXE \"DATA.TXT\""});
    // The file is new, so it begins with the header line.
    EXPECT_EQ(ReadFile("DATA.TXT").rfind("Filename\t", 0), 0u);
}

TEST_F(AnalysisDialogsTest, LogfileOptionsWorkOnACopy)
{
    // The Evaluation bit is off at the start, which is why the FWTM box is hidden until the
    // evaluation box is clicked.
    gOptions.lfoptions = 0xff | static_cast<int32_t>(LogOptionBits::AcqTime);
    HWND dialog = Open("LOGFILEOPTIONS", LogfileOptionsDlgProc);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1187), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOG_FIT), BST_CHECKED);
    EXPECT_FALSE(Shown(dialog, IDC_LOG_FWTM));
    Click(dialog, 1187);         // Filename off
    Click(dialog, 953);          // ROI number on
    Click(dialog, IDC_LOG_EVAL);
    EXPECT_TRUE(Shown(dialog, IDC_LOG_FWTM));
    Click(dialog, IDCANCEL);
    // The clicks changed just the dialog's copy, so Cancel leaves the stored options as they were.
    EXPECT_EQ(gOptions.lfoptions, 0xff | static_cast<int32_t>(LogOptionBits::AcqTime));
    DestroyWindow(dialog);
    dialog = Open("LOGFILEOPTIONS", LogfileOptionsDlgProc);
    Click(dialog, 1187);
    Click(dialog, 953);
    Click(dialog, IDC_LOG_EVAL);
    Click(dialog, IDOK);
    // Bit 22 is cleared when the dialog opens.
    EXPECT_EQ(static_cast<uint32_t>(gOptions.lfoptions),
              (0xfeu | LogOptionBits::RoiNumber | LogOptionBits::Evaluation));
    DestroyWindow(dialog);
    // "Print Header" stores the copy and writes the header at once.
    dialog = Open("LOGFILEOPTIONS", LogfileOptionsDlgProc);
    Click(dialog, IDC_LOG_PRINT_HEADER);
    // With Filename off and the ROI number on, the header now begins with the ROI column instead.
    EXPECT_EQ(ReadFile("DATA.TXT").rfind("ROI \t", 0), 0u);
    DestroyWindow(dialog);
}

TEST_F(AnalysisDialogsTest, PromptTakesTheNameAndTheOverwriteChoice)
{
    HWND dialog = Open("PROMPTLOGF", PromptLogfDlgProc);
    EXPECT_EQ(Text(dialog, IDC_LOG_NAME), "DATA.TXT");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOG_APPEND), BST_CHECKED);
    SetDlgItemTextA(dialog, IDC_LOG_NAME, "RUN2.TXT");
    // This sets the buttons without a click notification, so the procedure has to read the choice
    // from them when OK comes.
    CheckRadioButton(dialog, IDC_LOG_APPEND, IDC_LOG_OVERWRITE, IDC_LOG_OVERWRITE);
    Click(dialog, IDOK);
    EXPECT_STREQ(gOptions.logfile, "RUN2.TXT");
    EXPECT_TRUE(gOptions.lfoptions & static_cast<int32_t>(LogOptionBits::Overwrite));
    DestroyWindow(dialog);
}

TEST_F(AnalysisDialogsTest, CalibrationDialogFitsPointsAndStoresThem)
{
    CalibrationDlg(gFrame.frame, display_);
    HWND dialog = static_cast<HWND>(gCalibWork.dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), "Calibration of Peaks");
    // A second call while the dialog is open must leave the same window in gCalibWork.
    CalibrationDlg(gFrame.frame, display_); // one at a time
    EXPECT_EQ(static_cast<HWND>(gCalibWork.dialog), dialog);
    // The channels are deliberately out of order, so that the later checks can tell whether the
    // points are kept as entered.
    const double points[3][2] = {{1000, 511}, {3000, 1533}, {2000, 1021}};
    for (const auto& p : points) {
        SetItemText(dialog, IDC_CAL_CHANNEL, p[0]);
        SetItemText(dialog, IDC_CAL_VALUE, p[1]);
        Click(dialog, IDC_CAL_ADD);
    }
    // The C library reads "nan" as a number, so a check that merely asks whether the text parses
    // would let it through; the list must stay at three points.
    SetDlgItemTextA(dialog, IDC_CAL_CHANNEL, "nan");
    Click(dialog, IDC_CAL_ADD); // refused
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCOUNT, 0, 0), 3);
    Click(dialog, IDC_CAL_CALIBRATE);
    // A straight line with equal weights has slope 1022 / 2000 = 0.511 and passes through the
    // means 2000 and 1021.67, which gives an offset of about -0.33, within the tolerance of 1.
    EXPECT_NEAR(Number(dialog, IDC_CAL_P1), 0.511, 1e-3);
    EXPECT_NEAR(Number(dialog, IDC_CAL_P0), 0.0, 1.0);
    EXPECT_EQ(Text(dialog, IDC_CAL_E0).rfind("\xB1 ", 0), 0u);
    EXPECT_FALSE(Shown(dialog, IDC_CAL_E2));
    CheckDlgButton(dialog, IDC_CAL_USE, BST_CHECKED);
    SetDlgItemTextA(dialog, IDC_CAL_UNIT, "keV");
    // "Save as..." publishes the calibration, writes it as a control file and keeps the dialog.
    const std::string saved = folder_.path() + "\\cal";
    // The answer ends in .txt, yet the file is looked for as .CTL: the dialog replaces the
    // extension.
    ui_.fileAnswer = saved + ".txt";
    Click(dialog, IDC_CAL_SAVE_AS);
    EXPECT_EQ(static_cast<HWND>(gCalibWork.dialog), dialog);
    const std::string ctl = ReadFile((saved + ".CTL").c_str());
    // The points are numbered from 00 in the file, so calch02 is the third one entered, channel
    // 2000.
    for (const char* line : {"caluse=1 \r\n", "calch02=2000.00\r\ncalvl02=1021.000000\r\n", "calunit=keV\r\n"})
        EXPECT_NE(ctl.find(line), std::string::npos) << line << " in " << ctl;
    Click(dialog, IDOK);
    EXPECT_EQ(gCalibWork.dialog, nullptr);
    EXPECT_EQ(gServer.settings[0].caluse, 1);
    EXPECT_EQ(gServer.settings[0].calpoints, 3);
    const double* v = gServer.views[0].valueview;
    EXPECT_NEAR(v[SpectrumValue::calfact], 0.511, 1e-3);
    // Slot 1 holds 3000, the second point entered: the points are stored in order of entry, not
    // sorted by channel.
    EXPECT_DOUBLE_EQ(v[SpectrumValue::calch + 1], 3000);
    EXPECT_STREQ(static_cast<const SpectrumTexts*>(gServer.views[0].textview)->calunit, "keV");
    // A 17th point is refused.
    CalibrationDlg(gFrame.frame, display_);
    dialog = static_cast<HWND>(gCalibWork.dialog);
    // Twenty additions pass the limit of 16 whether or not the three stored points are already in
    // the list.
    for (int i = 0; i < 20; ++i) {
        SetItemText(dialog, IDC_CAL_CHANNEL, i);
        SetItemText(dialog, IDC_CAL_VALUE, 2.0 * i);
        Click(dialog, IDC_CAL_ADD);
    }
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCOUNT, 0, 0), 16);
    Click(dialog, IDCANCEL);
    // Cancel discards the full list; the server keeps the three points of the earlier OK.
    EXPECT_EQ(gServer.settings[0].calpoints, 3);
}

TEST_F(AnalysisDialogsTest, CustomTransformsWithTheLibrary)
{
    ASSERT_NE(gCustom.library, nullptr);
    ASSERT_EQ(gCustom.count, 6);
    // CUSTTRANS for the spectrum display: formula 2 (background subtracted), Create.
    CustTransDlg(gFrame.frame, display_);
    HWND dialog = static_cast<HWND>(gCustom.dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, IDC_CUST_CREATE), "&Create");
    // The list index starts at 0, so 1 selects formula 2. CB_SETCURSEL does not notify the parent,
    // so CBN_SELCHANGE has to be sent by hand.
    SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CUST_FORMULA, CBN_SELCHANGE), 0);
    EXPECT_EQ(Text(dialog, IDC_CUST_LABEL1), "&Background B:");
    SetDlgItemTextA(dialog, IDC_CUST_PARAM1, "25");
    // Changing the formula keeps the values typed for the previous one.
    SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, 2, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CUST_FORMULA, CBN_SELCHANGE), 0);
    SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CUST_FORMULA, CBN_SELCHANGE), 0);
    EXPECT_EQ(Text(dialog, IDC_CUST_PARAM1), "25");
    SetDlgItemTextA(dialog, IDC_CUST_LENGTH, "5000");
    // The new window is appended, so its display index will be baseCount plus this count.
    const int before = gDisplays.windowCount;
    Click(dialog, IDC_CUST_CREATE);
    EXPECT_EQ(gCustom.dialog, nullptr);
    ASSERT_EQ(gDisplays.windowCount, before + 1);
    DisplayRecord* custom = DisplayAt(gDisplays.baseCount + before);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->derivedKind, 0x200);
    // The typed length of 5000 channels ends at channel 4999.
    EXPECT_EQ(custom->full.xLast, 4999);
    const uint32_t* counts = gServer.views[0].countsview;
    int32_t value = 0;
    ASSERT_TRUE(CustomValue(*custom, 3000, 0, &value));
    // The count is made signed before the subtraction, as the display's values can be negative;
    // unsigned arithmetic would wrap.
    EXPECT_EQ(value, static_cast<int32_t>(counts[3000]) - 25);
    // Opened for a custom display of that formula: "&Set" changes it in place.
    CustTransDlg(gFrame.frame, custom);
    dialog = static_cast<HWND>(gCustom.dialog);
    EXPECT_EQ(Text(dialog, IDC_CUST_CREATE), "&Set");
    // An existing custom display keeps its length, so the field is disabled and the parameters
    // alone can change.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CUST_LENGTH)));
    SetDlgItemTextA(dialog, IDC_CUST_PARAM1, "5");
    Click(dialog, IDC_CUST_CREATE);
    EXPECT_EQ(gDisplays.windowCount, before + 1);
    ASSERT_TRUE(CustomValue(*custom, 3000, 0, &value));
    EXPECT_EQ(value, static_cast<int32_t>(counts[3000]) - 5);
    // The value request and the curve read the display through the formula.
    EXPECT_EQ(SendMessageA(gFrame.frame, gFrame.valueMessage, custom->displayIndex, 3000),
              static_cast<LRESULT>(counts[3000] - 5));
    EXPECT_EQ(GetDisplayValue(*custom, 1000), static_cast<double>(counts[1000]) - 5);
    // A background above the lowest count (20) gives -37 there: both lower values go to -47.
    CustTransDlg(gFrame.frame, custom);
    dialog = static_cast<HWND>(gCustom.dialog);
    SetDlgItemTextA(dialog, IDC_CUST_PARAM1, "57");
    Click(dialog, IDC_CUST_CREATE);
    // The lowest value is 20 - 57 = -37, and the limit is set 10 below it.
    EXPECT_EQ(custom->full.lower, -47);
    EXPECT_EQ(custom->view.lower, -47);

    // Command 158: the Fourier transform of 4096 of the 6000 channels, shown in half.
    SendMessageA(gFrame.frame, WM_COMMAND, CmdAutoCustTrans, 100);
    ASSERT_EQ(gDisplays.windowCount, before + 2);
    DisplayRecord* fourier = DisplayAt(gDisplays.baseCount + before + 1);
    EXPECT_EQ(fourier->derivedKind, 0x600);
    // 4096 is the largest power of two within 6000 channels; half of it, 2048, is what the display
    // shows.
    EXPECT_EQ(fourier->full.xCount, 2048);
    EXPECT_EQ(CustomParamsOf(*fourier).length, 4096);
    double sum = 0;
    // The zero-frequency term of a Fourier transform is the plain sum of its inputs, so channel 0
    // can be checked without computing a transform here.
    for (int i = 0; i < 4096; ++i) sum += counts[i];
    ASSERT_TRUE(CustomValue(*fourier, 0, 0, &value));
    EXPECT_NEAR(value, sum, 1.0);
    // Without the library: no dialog, and 158 does nothing.
    FreeCustomFormDll();
    CustTransDlg(gFrame.frame, display_);
    EXPECT_EQ(gCustom.dialog, nullptr);
    SendMessageA(gFrame.frame, WM_COMMAND, CmdAutoCustTrans, 100);
    EXPECT_EQ(gDisplays.windowCount, before + 2);
}

} // namespace
