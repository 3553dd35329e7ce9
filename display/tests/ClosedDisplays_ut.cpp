// Displays that close while the frame works on them inside a loop of its own: the view, scale,
// axis and ROI dialogs, the question before the ROI editors and a live map drawing, while the
// server's notices 160 and 139 and Close All arrive. Nothing is written to the closed display,
// nothing applied to a display that opened since, nothing reaches the options or the server.
// These programs take their display records from the guarded store: a record used after its
// release ends the program with a report, whatever the test then checks.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "DialogDriver_win.h"
#include "DisplayRecord.h"
#include "DisplaySeam.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "FrameLibraries.h"
#include "InProcessServer.h"
#include "ModalUi.h"
#include "Options.h"
#include "RecordStore.h"
#include "Redraw.h"
#include "RoiEditIds.h"
#include "RoiList.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "UpdateState.h"
#include "ViewDialogs.h"

namespace {

using namespace vorlix_test;
using D = DialogDriver;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
// A 64 x 64 map whose channel i holds i: shown as a single view, a MAP or an isometric view.
constexpr char kMapScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\ncmline1=Map\r\n;@fill 0 ramp 1\r\n";

// How the display goes while the dialog is open: the server's "KORVStatus" 160 (its sections
// go) or 139 (a new layout: every display closes and the spectra open anew), or Close All.
enum class Closer { Status160, Status139, CloseAll };

void Close(Closer closer)
{
    // Sent from the dialog's driver thread: the frame handles it inside the dialog's loop.
    if (closer == Closer::CloseAll)
        SendMessageA(gFrame.frame, WM_COMMAND, CmdCloseAll, 0);
    else
        SendMessageA(gFrame.frame, gFrame.statusMessage, closer == Closer::Status160 ? 160 : 139, 0);
}

class ClosedDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.ready);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        ASSERT_EQ(run_->Displays().size(), 1u);
        window_ = run_->Displays()[0];
        d_ = RecordOfWindow(window_);
        ASSERT_NE(d_, nullptr);
        // Two ROIs in the server's list, as every ROI dialog lists them.
        int32_t index = -1;
        ASSERT_EQ(AddRectRoi(0, 100, 200, &index), AddRoiResult::Added);
        ASSERT_EQ(AddRectRoi(0, 50, 60, &index), AddRoiResult::Added);
        SeamPublishSetting(0);
        d_->selectedRoi = 0;
        d_->rowLength = 64;
    }
    void Show(ViewKind view)
    {
        if (view != ViewSingle) SwitchSingleToMap(*d_);
        if (view == ViewIso) SwitchMapToIso(*d_);
        ASSERT_EQ(d_->viewKind, view);
    }
    std::string Rois() { return peer_.Rois(0); }
    // The server's notices of a changed active ROI (WM_COMMAND 199).
    int ActiveRoiNotices()
    {
        PumpFor(200);
        const std::vector<std::string> commands = peer_.Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), "command 199 0"));
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kMapScenario};
    std::unique_ptr<FrameRun> run_;
    HWND window_ = nullptr;
    DisplayRecord* d_ = nullptr;
};

struct DialogCase {
    const char* name;
    const char* caption; // the start of the dialog's caption
    UINT command;
    ViewKind view;
    bool condition;      // a spectrum with a condition shown: the numbered ROI list
    Closer closer;
    void (*edit)(HWND);  // what the user changes before the display goes
    // The change found in a display record, and in the options (what OK would apply there).
    bool (*applied)(const DisplayRecord&);
    bool (*appliedToOptions)();
};

bool Never(const DisplayRecord&)
{
    return false;
}

bool NeverToOptions()
{
    return false;
}

const DialogCase kDialogCases[] = {
    {"SingleViewAfter139", "Single Display Options", 1013, ViewSingle, false, Closer::Status139,
     [](HWND d) { D::Text(d, 503, "8"); },
     [](const DisplayRecord& r) { return r.symbolSize == 8; }, [] { return gOptions.sgraphsize == 8; }},
    {"SingleViewAfter160", "Single Display Options", 1013, ViewSingle, false, Closer::Status160,
     [](HWND d) { D::Text(d, 503, "8"); },
     [](const DisplayRecord& r) { return r.symbolSize == 8; }, [] { return gOptions.sgraphsize == 8; }},
    {"MapViewAfter139", "MAP View", 1013, ViewMap, false, Closer::Status139,
     [](HWND d) { D::Pick(d, 1244, MapVectorContour); },
     [](const DisplayRecord& r) { return r.viewKind == ViewMap && r.mapView.graphType == MapVectorContour; },
     [] { return gOptions.mapTemplate.graphType == MapVectorContour; }},
    {"IsoViewAfterCloseAll", "Isometric View", 1013, ViewIso, false, Closer::CloseAll,
     [](HWND d) { D::Pick(d, 1253, 0); }, // "spline"; the template draws histograms
     [](const DisplayRecord& r) { return r.viewKind == ViewIso && (r.iso.style & 3) == 0; },
     [] { return (gOptions.isoTemplate.style & 3) == 0; }},
    {"ScaleAfter139", "Scale Parameters", 1015, ViewSingle, false, Closer::Status139,
     [](HWND d) {
         D::Text(d, 504, "77");
         if (D::Checked(d, 509)) D::Click(d, 509);
     },
     [](const DisplayRecord& r) { return r.view.upper == 77 || r.scale.autoscale == 0; },
     [] { return gOptions.autoscale == 0; }},
    {"AxisAfter160", "Axis Parameters", 1014, ViewSingle, false, Closer::Status160,
     [](HWND d) { D::Text(d, 315, "42"); },
     [](const DisplayRecord& r) { return r.axis.xTickSize == 42; },
     [] { return gOptions.axisTemplate.xTickSize == 42; }},
    {"SortedRoiListAfter139", "Rectangular Regions of Interest of ", CmdEditRois, ViewSingle, false,
     Closer::Status139, [](HWND d) { D::Click(d, IDC_ROIEDIT_CLEAR); }, Never, NeverToOptions},
    {"NumberedRoiListAfterCloseAll", "Rectangular Regions of Interest of ", CmdEditRois, ViewSingle, true,
     Closer::CloseAll, [](HWND d) { D::Click(d, IDC_ROIEDIT_CLEAR); }, Never, NeverToOptions},
    {"RectangleRoiListAfter160", "Edit rectangular Regions of Interest of ", CmdEditRois, ViewMap, false,
     Closer::Status160, [](HWND d) { D::Click(d, IDC_ROIEDIT_CLEAR); }, Never, NeverToOptions},
};

// The case by its name in the names of the tests.
void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosedDialogDisplayTest : public ClosedDisplayTest, public ::testing::WithParamInterface<DialogCase> {};

} // namespace

// The dialog with its display closed while it is open, then OK: the dialog ends and applies
// nothing, to no display, the options or the server's ROIs.
TEST_P(ClosedDialogDisplayTest, OkAppliesNothing)
{
    const DialogCase& c = GetParam();
    const std::string rois = Rois();
    ASSERT_EQ(rois, "rois 0 2 0 100:200 50:60");
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window_), 0);
    Show(c.view);
    if (c.view != ViewSingle) d_->selectedShapeRoi = 0; // a rectangular ROI: no question
    if (c.condition) gServer.settings[0].active |= 0x10000;
    ASSERT_FALSE(c.applied(*d_));
    ASSERT_FALSE(c.appliedToOptions());
    std::string caption;
    bool closedWhileOpen = false, ended = false;
    {
        DialogDriver driver([&](HWND dialog) {
            caption = D::Caption(dialog);
            c.edit(dialog);
            Close(c.closer);
            closedWhileOpen = !IsWindow(window_);
            D::Ok(dialog);
            ended = D::WaitGone(dialog, 5000);
        });
        SendMessageA(gFrame.frame, WM_COMMAND, c.command, 0);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(caption.rfind(c.caption, 0), 0u) << caption;
    EXPECT_TRUE(closedWhileOpen);
    EXPECT_TRUE(ended) << "OK ends the dialog";
    EXPECT_TRUE(IsWindow(gFrame.frame));
    // After 139 the spectrum has a display again, a new one: it is left as it opened.
    EXPECT_EQ(run_->Displays().size(), c.closer == Closer::Status139 ? 1u : 0u);
    for (HWND w : run_->Displays()) {
        const DisplayRecord* d = RecordOfWindow(w);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(c.applied(*d));
    }
    EXPECT_FALSE(c.appliedToOptions());
    EXPECT_EQ(Rois(), rois);
    EXPECT_EQ(ActiveRoiNotices(), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ClosedDialogDisplayTest, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// The question before the ROI editors of a MAP view ("Create or edit a polygonal ROI?") runs a
// loop of its own: Close All answered meanwhile leaves no editor to open.
TEST_F(ClosedDisplayTest, TheQuestionBeforeTheRoiEditorsOpensNoneForAClosedDisplay)
{
    ASSERT_TRUE(ProiLoaded());
    Show(ViewMap);
    d_->selectedShapeRoi = -1;
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window_), 0);
    int questions = 0;
    SetModalUiHook(
        [](const ModalUiRequest* request, void* context) -> INT_PTR {
            if (request->kind != ModalMessageBox) return FALSE;
            ++*static_cast<int*>(context);
            SendMessageA(gFrame.frame, WM_COMMAND, CmdCloseAll, 0);
            return IDNO;
        },
        &questions);
    SendMessageA(gFrame.frame, WM_COMMAND, CmdEditRois, 0);
    SetModalUiHook(nullptr, nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(run_->Displays().empty());
    EXPECT_EQ(DialogDriver::WaitForDialog("Edit rectangular Regions of Interest of Map (1)", 200), nullptr);
    EXPECT_EQ(Rois(), "rois 0 2 0 100:200 50:60");
}

// A live MAP drawing yields to waiting messages between its rows; a "KORVStatus" 160 that the
// server sent meanwhile is left to the message loop, never handled under the record being
// drawn.
TEST_F(ClosedDisplayTest, ALiveMapDrawingLeavesASentNoticeToTheMessageLoop)
{
    gOptions.mapTemplate.graphType = MapVectorDot;
    Show(ViewMap);
    ASSERT_EQ(d_->mapView.graphType, MapVectorDot);
    std::atomic<bool> answered{false};
    std::thread server([&] {
        SendMessageA(gFrame.frame, gFrame.statusMessage, 160, 0);
        answered = true;
    });
    // The notice waits for the frame's thread before the drawing begins.
    const ULONGLONG until = GetTickCount64() + 5000;
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount64() < until) Sleep(5);
    const int32_t live = gUpdate.liveUpdate;
    gUpdate.liveUpdate = 1;
    d_->fullRedraw = 1;
    d_->nextRow = 65535;
    RedrawDisplay(*d_, 3);
    EXPECT_FALSE(answered) << "the drawing handled no message";
    EXPECT_TRUE(IsWindow(window_));
    PumpUntil([&] { return answered.load(); }, 5000);
    gUpdate.liveUpdate = live;
    server.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(run_->Displays().empty());
}

// The store these programs take their records from: a released record's place can be neither
// read nor written and is never handed out again; a write through it ends the program with the
// guard's report.
TEST(DisplayRecordGuard, AReleasedRecordFaultsOnAnyAccessAndIsNeverHandedOutAgain)
{
    if (const char* setting = std::getenv("KORV_RECORD_GUARD"); setting && std::strcmp(setting, "0") == 0)
        GTEST_SKIP() << "the guard is off";
    DisplayRecord* d = NewDisplayRecord();
    ASSERT_NE(d, nullptr);
    d->spectrum = 5;
    ReleaseDisplayRecord(d);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(VirtualQuery(d, &info, sizeof info), 0u);
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
    DisplayRecord* next = NewDisplayRecord();
    EXPECT_NE(next, d);
    EXPECT_EQ(next->spectrum, 0) << "a new record is zeroed";
    ReleaseDisplayRecord(next);
    EXPECT_EXIT(d->spectrum = 6, ::testing::ExitedWithCode(3), "written after it was released");
}
