// Region > Edit... on a single view against the server peer, driven as a user would: the list
// sorted by first channel or kept in ROI-number order, Add replacing a line of the same range,
// an upper edge beyond the spectrum cut, Modify, Delete, the write-back the server reads, and
// the notice 199 only when the active ROI changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogDriver_win.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "RoiEditIds.h"
#include "RoiList.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
constexpr char kScenario[] = "[KORV A]\r\nsweepmode=7c3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 flat 10\r\n";

class RectRoiEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.ready);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        for (HWND w : run_->Displays())
            if (DisplayRecord* d = RecordOfWindow(w); d && d->spectrum == 0) d_ = d;
        ASSERT_NE(d_, nullptr);
        SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d_->window), 0);
        // Two ROIs in the server's list: 100..199 and 50..59 (peak 5.5), in that order.
        int32_t index = -1;
        ASSERT_EQ(AddRectRoi(0, 100, 200, &index), AddRoiResult::Added);
        ASSERT_EQ(AddRectRoi(0, 50, 60, &index), AddRoiResult::Added);
        gServer.views[0].valueview[kPeakValueWord + 0] = 0;
        gServer.views[0].valueview[kPeakValueWord + 1] = 5.5;
        gServer.settings[0].roimin = 10;
        gServer.settings[0].roimax = 20;
        d_->selectedRoi = 0;
    }
    // Region > Edit... with the script run against the dialog.
    void Edit(const std::function<void(HWND)>& script)
    {
        DialogDriver driver(script);
        SendMessageA(gFrame.frame, WM_COMMAND, CmdEditRois, 0);
        EXPECT_TRUE(driver.Found());
    }
    std::string Rois()
    {
        peer_.Send("rois 0");
        const std::vector<std::string> log = peer_.Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("rois 0 ", 0) == 0) return it->substr(0, it->find(" sums"));
        return {};
    }
    int Notices()
    {
        PumpFor(200);
        int n = 0;
        for (const std::string& line : peer_.Log()) n += line == "command 199 0";
        return n;
    }
    static void Range(HWND dialog, const char* first, const char* last, const char* peak)
    {
        DialogDriver::Text(dialog, IDC_ROIEDIT_FIRST, first);
        DialogDriver::Text(dialog, IDC_ROIEDIT_LAST, last);
        DialogDriver::Text(dialog, IDC_ROIEDIT_PEAK, peak);
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kScenario};
    std::unique_ptr<FrameRun> run_;
    DisplayRecord* d_ = nullptr;
};

TEST_F(RectRoiEditTest, TheSortedListRenumbersByFirstChannelAndOkWithoutChangesTellsTheServerNothing)
{
    std::vector<std::string> shown;
    std::string caption, lastEdit, number;
    Edit([&](HWND dialog) {
        PumpFor(100); // the posted Add that finds the selected ROI's line
        caption = DialogDriver::Caption(dialog);
        number = DialogDriver::Text(dialog, IDC_ROIEDIT_NUMBER);
        // The same range again replaces the line's peak value; a range beyond the spectrum is cut.
        Range(dialog, "100", "199", "7");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Peak A");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "");
        Range(dialog, "3000", "5000", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        lastEdit = DialogDriver::Text(dialog, IDC_ROIEDIT_LAST);
        // Ranges that do not parse or are empty add nothing.
        Range(dialog, "x", "10", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        Range(dialog, "30", "29", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        shown = DialogDriver::List(dialog, IDC_ROIEDIT_LIST);
        DialogDriver::Ok(dialog);
    });
    EXPECT_EQ(caption, std::string("Rectangular Regions of Interest of ") + d_->title);
    EXPECT_EQ(number, "2") << "ROI 1 (100..199) is the second line once sorted";
    EXPECT_EQ(lastEdit, "4095");
    // The peer keeps ROI names: the "N" form, a name after the fourth tab.
    ASSERT_NE(gServer.namedRoisPresent, 0);
    const std::vector<std::string> expected = {"\t     50\t     59\t5.5\t", "\t    100\t    199\t7\tPeak A",
                                               "\t   3000\t   4095\t0\t"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Rois(), "rois 0 3 0 50:60 100:200 3000:4096");
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 1], 7);
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 0], 5.5);
    const RoiNames* names = static_cast<const RoiNames*>(gServer.roiNameViews[0]);
    EXPECT_STREQ(names->name[1], "Peak A");
    EXPECT_STREQ(names->name[0], "");
    EXPECT_EQ(Notices(), 0) << "the active ROI is unchanged";
}

TEST_F(RectRoiEditTest, TheNumberedListKeepsItsOrderAndAChangedActiveRoiIsPostedOnce)
{
    // A spectrum with a condition shown: the list keeps the ROI numbers.
    gServer.settings[0].active |= 0x10000;
    std::vector<std::string> shown;
    Edit([&](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ROIEDIT_NUMBER), "1");
        // Modify replaces ROI 2 in place; Delete removes the selected ROI 1.
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 1);
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ROIEDIT_FIRST), "50");
        Range(dialog, "40", "69", "2");
        DialogDriver::Click(dialog, IDC_ROIEDIT_MODIFY);
        Range(dialog, "500", "599", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 0);
        DialogDriver::Click(dialog, IDC_ROIEDIT_DELETE);
        shown = DialogDriver::List(dialog, IDC_ROIEDIT_LIST);
        // The last line's range becomes the active ROI.
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 1);
        DialogDriver::Click(dialog, IDC_ROIEDIT_ACTIVE);
        DialogDriver::Ok(dialog);
    });
    const std::vector<std::string> expected = {"\t     40\t     69\t2\t", "\t    500\t    599\t0\t"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Rois(), "rois 0 2 0 40:70 500:600");
    EXPECT_EQ(gServer.settings[0].roimin, 500);
    EXPECT_EQ(gServer.settings[0].roimax, 600);
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 2], 0) << "entries beyond the count are cleared";
    // Cancel writes nothing back.
    Edit([&](HWND dialog) {
        DialogDriver::Click(dialog, IDC_ROIEDIT_CLEAR);
        DialogDriver::Cancel(dialog);
    });
    EXPECT_EQ(Rois(), "rois 0 2 0 40:70 500:600");
    EXPECT_EQ(Notices(), 1);
}

} // namespace
