// Region > Edit... on a single view against the server peer, driven as a user would: the list
// sorted by first channel or kept in ROI-number order, Add replacing a line of the same range,
// an upper edge beyond the spectrum cut, Modify, Delete, the write-back the server reads, and
// the notice 199 only when the active ROI changed.
#include <gtest/gtest.h>

#include <array>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../roi/resource.h"
#include "DialogDriver_win.h"
#include "DisplayRecord.h"
#include "FieldSlips.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "FrameLibraries.h"
#include "InProcessServer.h"
#include "ModalUi.h"
#include "RoiEdit.h"
#include "RoiEditIds.h"
#include "RoiList.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
// The range of 4096 makes 4095 the last channel, the value that the sorted-list test expects an
// upper edge of 5000 to be cut to.
constexpr char kScenario[] = "[KORV A]\r\nsweepmode=7c3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 flat 10\r\n";

// Which column title stands above each value of a list line as the list box draws it: the
// values are the runs of text pixels of the line (a gap of more than 3 pixels parts them), each
// matched to the nearest word of the titles above the list (static texts, each word placed by
// the text's font and alignment).
std::vector<std::string> TitlesOverLine(HWND dialog, int line)
{
    const HWND list = GetDlgItem(dialog, IDC_ROIEDIT_LIST);
    RECT listRect{};
    GetWindowRect(list, &listRect);
    struct Word {
        std::string text;
        double centre; // screen x
    };
    std::vector<Word> words;
    // The screen's device context serves only to measure text. All positions are kept in screen
    // pixels, so that titles and list values, which lie in different windows, can be compared.
    HDC screen = GetDC(nullptr);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = {}, text[128] = {};
        GetClassNameA(c, cls, sizeof cls);
        RECT r{};
        GetWindowRect(c, &r);
        // A title is a static text whose bottom edge lies between 30 pixels above and 2 pixels
        // below the list's top and which overlaps the list sideways. Labels elsewhere in the
        // dialog would otherwise be taken for column titles.
        if (_stricmp(cls, "Static") != 0 || r.bottom > listRect.top + 2 || r.bottom < listRect.top - 30 ||
            r.right < listRect.left || r.left > listRect.right)
            continue;
        GetWindowTextA(c, text, sizeof text);
        HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)));
        const std::string all = text;
        // Width in pixels of the first n characters in the selected font. The centre of a word is
        // the text's start plus the mean of the widths up to its two ends: with widths 40 and 70
        // it lies 55 pixels in.
        const auto width = [&](size_t n) {
            SIZE size{};
            GetTextExtentPoint32A(screen, all.c_str(), static_cast<int>(n), &size);
            return static_cast<double>(size.cx);
        };
        const LONG align = GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK;
        const double start = align == SS_RIGHT ? r.right - width(all.size())
                           : align == SS_CENTER ? (r.left + r.right - width(all.size())) / 2.0
                                                : r.left;
        for (size_t i = 0; i < all.size();) {
            if (all[i] == ' ') {
                ++i;
                continue;
            }
            // The last word has no blank after it; find then gives npos, which min brings down to
            // the text's length.
            const size_t end = std::min(all.find(' ', i), all.size());
            words.push_back({all.substr(i, end - i), start + (width(i) + width(end)) / 2});
            i = end;
        }
        SelectObject(screen, old);
    }
    ReleaseDC(nullptr, screen);
    // The line's pixels as the list box shows them, no line selected.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // RDW_UPDATENOW has the list painted before the call returns, so the copy below doesn't pick
    // up a line still drawn as selected.
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
    const int w = item.right - item.left, h = item.bottom - item.top;
    HDC listDC = GetDC(list);
    const Pixels p = Drawn(w, h, [&](HDC dc) { BitBlt(dc, 0, 0, w, h, listDC, item.left, item.top, SRCCOPY); });
    ReleaseDC(list, listDC);
    // Whether column x holds text: one pixel whose red, green and blue add up to less than 384,
    // half of the 768 range, is enough. White gives 765 and black 0. A selection's dark background
    // could count as text too, which is why the selection is removed first.
    const auto dark = [&](int x) {
        for (int y = 0; y < h; ++y) {
            const uint32_t c = p.at(x, y);
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 384) return true;
        }
        return false;
    };
    std::vector<std::string> titles;
    // The item's rectangle is in the list's client coordinates, while the words' centres are in
    // screen coordinates.
    POINT origin{item.left, item.top};
    ClientToScreen(list, &origin);
    for (int x = 0; x < w;) {
        if (!dark(x)) {
            ++x;
            continue;
        }
        int end = x + 1, gap = 0;
        // Extends the run over short gaps. With text up to pixel 12 and again from 16, the gap of
        // 3 is bridged; text from 17 on leaves a gap of 4 and starts a new value. The end stays
        // just behind the last dark column, so the trailing gap doesn't shift the centre.
        for (int k = x + 1; k < w && gap <= 3; ++k) {
            if (dark(k)) {
                end = k + 1;
                gap = 0;
            } else {
                ++gap;
            }
        }
        const double centre = origin.x + (x + end) / 2.0;
        // On equal distance the word found first stays. Without any title above the list the value
        // gets "?", which matches no expected title.
        const Word* nearest = nullptr;
        for (const Word& word : words)
            if (!nearest || std::fabs(word.centre - centre) < std::fabs(nearest->centre - centre)) nearest = &word;
        titles.push_back(nearest ? nearest->text : "?");
        x = end;
    }
    return titles;
}

// Fixture for the one-dimensional dialog. The members are built in declaration order and destroyed
// in reverse: the folder comes before the peer, whose constructor writes its files into the
// current folder, and the frame run ends before the peer it works with.
class RectRoiEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.ready);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        // Looks for the display of spectrum 0. The tests read their results from entry 0 of the
        // server's views and settings, so the edited display must belong to it.
        for (HWND w : run_->Displays())
            if (DisplayRecord* d = RecordOfWindow(w); d && d->spectrum == 0) d_ = d;
        ASSERT_NE(d_, nullptr);
        SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d_->window), 0);
        // Two ROIs in the server's list: 100..199 and 50..59 (peak 5.5), in that order.
        int32_t index = -1;
        // The end is exclusive here and in the server's list, but the dialog shows the last
        // channel itself: 100 and 200 appear as 100 and 199.
        ASSERT_EQ(AddRectRoi(0, 100, 200, &index), AddRoiResult::Added);
        ASSERT_EQ(AddRectRoi(0, 50, 60, &index), AddRoiResult::Added);
        gServer.views[0].valueview[kPeakValueWord + 0] = 0;
        gServer.views[0].valueview[kPeakValueWord + 1] = 5.5;
        // The active ROI, also with an exclusive end, is set to a range that neither ROI has. A
        // test can thus tell whether OK left it alone or wrote a new one.
        gServer.settings[0].roimin = 10;
        gServer.settings[0].roimax = 20;
        d_->selectedRoi = 0;
    }
    // Region > Edit... with the script run against the dialog.
    void Edit(const std::function<void(HWND)>& script)
    {
        // The driver must exist before the command is sent, since SendMessageA returns only when
        // the command has been handled, dialog included. Each script therefore has to close the
        // dialog itself, and what it captured by reference is complete once Edit returns.
        DialogDriver driver(script);
        SendMessageA(gFrame.frame, WM_COMMAND, CmdEditRois, 0);
        EXPECT_TRUE(driver.Found());
    }
    // The answer reads "rois", the spectrum, the number of rectangular ROIs, the number of shaped
    // ones and then first:end for each rectangular ROI. "rois 0 2 0 40:70 500:600" is two
    // rectangular ROIs, no shaped one, with exclusive ends.
    std::string Rois() { return peer_.Rois(0); }
    // Counts the notices in the whole log since the peer started, not since the last call. A later
    // check that expects the same number thus proves that nothing was sent in between. The pumping
    // gives a posted command time to reach the log.
    int Notices()
    {
        PumpFor(200);
        int n = 0;
        for (const std::string& line : peer_.Log()) n += line == "command 199 0";
        return n;
    }
    // Only fills the edits; nothing enters the list until a button is clicked. The name isn't
    // touched, so a script that needs another name sets it separately.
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

// The server's order is 100..199, then 50..59. Sorting swaps them, and the write-back must move
// each peak value and name together with its range, which the checks on indices 0 and 1 prove.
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
        // Emptied so that the next line doesn't take over "Peak A"; the expected list has no name
        // there.
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "");
        Range(dialog, "3000", "5000", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        // Read straight after Add, because the cut value stands in the edit only until the next
        // Range call overwrites it.
        lastEdit = DialogDriver::Text(dialog, IDC_ROIEDIT_LAST);
        // Ranges that do not parse or are empty add nothing.
        Range(dialog, "x", "10", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        // With the inclusive last channel 29 the exclusive end would be 30, equal to the first
        // channel: a range of no channels.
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
    // Each line is a tab before every field, the two channels padded to seven characters, the peak
    // and the name. Without a name the tab before it remains, so the strings end in a tab.
    const std::vector<std::string> expected = {"\t     50\t     59\t5.5\t", "\t    100\t    199\t7\tPeak A",
                                               "\t   3000\t   4095\t0\t"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Rois(), "rois 0 3 0 50:60 100:200 3000:4096");
    // ROI 100..199 is now index 1 and holds the new peak 7. The 5.5 of ROI 50..59 has moved from
    // index 1 to index 0.
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 1], 7);
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 0], 5.5);
    const RoiNames* names = static_cast<const RoiNames*>(gServer.roiNameViews[0]);
    EXPECT_STREQ(names->name[1], "Peak A");
    EXPECT_STREQ(names->name[0], "");
    EXPECT_EQ(Notices(), 0) << "the active ROI is unchanged";
}

// An empty name draws no pixels, so such a line yields three values and the named one four. The
// expected titles are therefore cut to the number of values found.
TEST_F(RectRoiEditTest, EveryValueOfTheListStandsUnderItsTitle)
{
    std::vector<std::vector<std::string>> shown;
    Edit([&](HWND dialog) {
        // The third line mixes a four-digit range with a long peak value, so that columns of
        // different text widths are checked against the same titles.
        Range(dialog, "3000", "4095", "1234.5");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Wide");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        // Measured while the dialog is still open, since the titles and values are read from its
        // windows and pixels.
        for (int line = 0; line < 3; ++line) shown.push_back(TitlesOverLine(dialog, line));
        DialogDriver::Cancel(dialog);
    });
    // Two lines without a name, one with.
    const std::vector<std::string> titles = {"First", "Last", "Peak", "Name"};
    int named = 0;
    for (const std::vector<std::string>& line : shown) {
        named += line.size() == 4;
        ASSERT_GE(line.size(), 3u);
        EXPECT_EQ(line, std::vector<std::string>(titles.begin(), titles.begin() + static_cast<long>(line.size())));
    }
    // Makes sure that the Name column was really checked: if the name weren't drawn, all lines
    // would still pass with three titles.
    EXPECT_EQ(named, 1);
}

TEST_F(RectRoiEditTest, TheNumberedListKeepsItsOrderAndAChangedActiveRoiIsPostedOnce)
{
    // A spectrum with a condition shown: the list keeps the ROI numbers.
    gServer.settings[0].active |= 0x10000;
    std::vector<std::string> shown;
    Edit([&](HWND dialog) {
        // The selected ROI 100..199 keeps number 1 here, whereas the sorted list shows it as 2.
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ROIEDIT_NUMBER), "1");
        // Modify replaces ROI 2 in place; Delete removes the selected ROI 1.
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 1);
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ROIEDIT_FIRST), "50");
        // The new first channel 40 lies below the 100 of the line above. A sorted list would move
        // the line up; here it has to stay second.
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
    // The button took over 500..599 from the selected line; the settings hold it with an exclusive
    // end, hence 600.
    EXPECT_EQ(gServer.settings[0].roimin, 500);
    EXPECT_EQ(gServer.settings[0].roimax, 600);
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 2], 0) << "entries beyond the count are cleared";
    // Cancel writes nothing back.
    Edit([&](HWND dialog) {
        // Clear empties only the dialog's own list. The server's ROIs and the count of notices
        // must be the same afterwards as before.
        DialogDriver::Click(dialog, IDC_ROIEDIT_CLEAR);
        DialogDriver::Cancel(dialog);
    });
    EXPECT_EQ(Rois(), "rois 0 2 0 40:70 500:600");
    EXPECT_EQ(Notices(), 1);
}

TEST_F(RectRoiEditTest, SaveAsWritesTheListBackAndAsAControlFileAndTheDialogStaysOpen)
{
    // The path has no extension; the file read back below is "rois.CTL", so the extension is added
    // on saving.
    ui_.fileAnswer = folder_.path() + "\\rois";
    bool stillOpen = false;
    Edit([&](HWND dialog) {
        // Lets the Add posted at opening run while the edits still hold the selected ROI's range,
        // before the script puts its own values there.
        PumpFor(100);
        Range(dialog, "700", "799", "3");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Late");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        DialogDriver::Text(dialog, IDC_ROIEDIT_MIN, "30");
        DialogDriver::Text(dialog, IDC_ROIEDIT_MAX, "899");
        DialogDriver::Click(dialog, IDC_ROIEDIT_SAVEAS);
        // Taken before OK, which closes the dialog in any case.
        stillOpen = IsWindowVisible(dialog) != FALSE;
        DialogDriver::Ok(dialog);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Rois(), "rois 0 3 0 50:60 100:200 700:800");
    // Opened in binary mode so that the carriage returns stay in the text and can be compared.
    std::ifstream file(folder_.path() + "\\rois.CTL", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // A "roi" line carries first channel and exclusive end, with a name after the semicolon. A
    // "peak" line with six decimals follows only where the value isn't zero, so ROI 100..199 has
    // none.
    EXPECT_EQ(text.str(), "[ADC1]\r\nroi=50 60\r\npeak=5.500000\r\nroi=100 200\r\nroi=700 800 ;Late\r\npeak=3.000000\r\n");
    // The active ROI changed with "Save as": OK tells the server once all the same.
    EXPECT_EQ(gServer.settings[0].roimin, 30);
    EXPECT_EQ(gServer.settings[0].roimax, 900);
    EXPECT_EQ(Notices(), 1);
}

// The 64 x 64 map of the peer, whose displays edit rectangles and shaped ROIs.
constexpr char kMapScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\nxdim=64\r\n;@fill 0 ramp 1\r\n";

// Fixture for the map dialogs. Its 4096 channels form 64 rows of 64 columns, and a point's channel
// is row * 64 + column. A rectangular ROI is stored as the channel of its first corner and one
// past the channel of its last corner.
class MapRoiEditTest : public ::testing::Test {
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
        d_->viewKind = ViewMap;
    }
    void Edit(const std::function<void(HWND)>& script)
    {
        DialogDriver driver(script);
        SendMessageA(gFrame.frame, WM_COMMAND, CmdEditRois, 0);
        EXPECT_TRUE(driver.Found());
    }
    std::string Rois() { return peer_.Rois(0); }
    // Counts the recorded message boxes with exactly this title and text over the whole test, so
    // the expected number grows from one dialog to the next.
    int Questions()
    {
        return static_cast<int>(std::count(ui_.requests.begin(), ui_.requests.end(),
                                           std::to_string(ModalMessageBox) + "|VORLIX|Create or edit a polygonal ROI?"));
    }
    // The two channel edits serve as x1 and x2 here, both inclusive. The arguments go columns
    // first, while the list shows rows first: 30, 63, 2, 3 is listed as 2, 3, 30, 63.
    static void Rect(HWND dialog, const char* x1, const char* x2, const char* y1, const char* y2, const char* peak)
    {
        DialogDriver::Text(dialog, IDC_ROIEDIT_FIRST, x1);
        DialogDriver::Text(dialog, IDC_ROIEDIT_LAST, x2);
        DialogDriver::Text(dialog, IDC_ROIEDIT_Y1, y1);
        DialogDriver::Text(dialog, IDC_ROIEDIT_Y2, y2);
        DialogDriver::Text(dialog, IDC_ROIEDIT_PEAK, peak);
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    ServerPeer peer_{kMapScenario};
    std::unique_ptr<FrameRun> run_;
    DisplayRecord* d_ = nullptr;
};

TEST_F(MapRoiEditTest, TheRectangleDialogListsRowsAndColumnsAndWritesTheLinearRangesBack)
{
    // Columns 10..20 of rows 5..8, and a pair beyond the spectrum that is left out.
    int32_t index = -1;
    // The corners are 5 * 64 + 10 = 330 and 8 * 64 + 20 = 532, stored with the exclusive end 533.
    // The dialog has to split them back into columns 10 and 20 and rows 5 and 8.
    ASSERT_EQ(AddRectRoi(0, 10 + 5 * 64, 20 + 8 * 64 + 1, &index), AddRoiResult::Added);
    ASSERT_EQ(AddRectRoi(0, 4000, 5000, &index), AddRoiResult::Added);
    d_->selectedRoi = 0;
    d_->selectedShapeRoi = 0; // a rectangular ROI selected: no question
    std::string caption, number, x2Cut;
    std::vector<std::string> beforeDelete, edits;
    Edit([&](HWND dialog) {
        caption = DialogDriver::Caption(dialog);
        number = DialogDriver::Text(dialog, IDC_ROIEDIT_NUMBER);
        for (int id : {IDC_ROIEDIT_FIRST, IDC_ROIEDIT_LAST, IDC_ROIEDIT_Y1, IDC_ROIEDIT_Y2})
            edits.push_back(DialogDriver::Text(dialog, id));
        // A new rectangle whose x2 lies beyond the last column: cut to 63.
        Rect(dialog, "30", "100", "2", "3", "4");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Box");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        x2Cut = DialogDriver::Text(dialog, IDC_ROIEDIT_LAST);
        // The first rectangle again replaces its line in place; empty ones add nothing.
        Rect(dialog, "10", "20", "5", "8", "7");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        // A single point counts as empty although both edges are inclusive. A single row is
        // accepted, as columns 0..63 of row 10 show further down.
        Rect(dialog, "5", "5", "1", "1", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        Rect(dialog, "1", "5", "9", "2", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        beforeDelete = DialogDriver::List(dialog, IDC_ROIEDIT_LIST);
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 0);
        DialogDriver::Click(dialog, IDC_ROIEDIT_DELETE);
        DialogDriver::Select(dialog, IDC_ROIEDIT_LIST, 0);
        DialogDriver::Ok(dialog);
    });
    EXPECT_EQ(caption, std::string("Edit rectangular Regions of Interest of ") + d_->title);
    EXPECT_EQ(number, "1");
    EXPECT_EQ(edits, (std::vector<std::string>{"10", "20", "5", "8"}));
    EXPECT_EQ(x2Cut, "63");
    // The lines keep the order in which they were added: the rectangle starting at row 5 stands
    // before the one starting at row 2.
    const std::vector<std::string> expected = {"\t      5\t      8\t     10\t     20\t7\t",
                                               "\t      2\t      3\t     30\t     63\t4\tBox"};
    EXPECT_EQ(beforeDelete, expected);
    // One ROI left: row 2 column 30 to row 3 column 63; the entry it replaced beyond is cleared.
    EXPECT_EQ(Rois(), "rois 0 1 0 158:256");
    // In the line above, 158 is 2 * 64 + 30 and 256 is 3 * 64 + 63 + 1. Pair 1 held 4000..5000
    // before, so zeros show that the write-back also clears what lies beyond the new count.
    const RoiPair second = static_cast<const RoiPairs*>(gServer.views[0].roiview)->pair[1];
    EXPECT_EQ(second.first, 0u);
    EXPECT_EQ(second.end, 0u);
    EXPECT_EQ(gServer.views[0].valueview[kPeakValueWord + 0], 4);
    EXPECT_STREQ(static_cast<const RoiNames*>(gServer.roiNameViews[0])->name[0], "Box");
    // The selected rectangle is the display's region now.
    EXPECT_EQ(d_->rubberChannels[0], 30);
    // The region is stored as x1, y1, x2, y2, an order different from both the edits and the list.
    EXPECT_EQ(d_->rubberChannels[1], 2);
    EXPECT_EQ(d_->rubberChannels[2], 63);
    EXPECT_EQ(d_->rubberChannels[3], 3);
    EXPECT_EQ(Questions(), 0);
    // "Save as": written back, saved as a control file, and the dialog closes.
    ui_.fileAnswer = folder_.path() + "\\rects";
    Edit([&](HWND dialog) {
        // One full row: 10 * 64 = 640 up to the exclusive end 10 * 64 + 63 + 1 = 704.
        Rect(dialog, "0", "63", "10", "10", "0");
        DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Row");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        // No OK follows: unlike the one-dimensional dialog, this one closes on "Save as", and
        // WaitGone checks that.
        DialogDriver::Click(dialog, IDC_ROIEDIT_SAVEAS);
        EXPECT_TRUE(DialogDriver::WaitGone(dialog));
    });
    EXPECT_EQ(Rois(), "rois 0 2 0 158:256 640:704");
    std::ifstream file(folder_.path() + "\\rects.CTL", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "[ADC1]\r\nroi=158 256 ;Box\r\npeak=4.000000\r\nroi=640 704 ;Row\r\n");
}

// Every edit of the rectangle dialog's table, every slip, and rectangles that make no ROI: "Add"
// adds nothing and says why, naming the field and what it takes; the list stays as it was.
TEST_F(MapRoiEditTest, EveryEditOfTheRectangleDialogRefusesEverySlipWithAMessage)
{
    d_->selectedRoi = 0;
    d_->selectedShapeRoi = 0;
    std::vector<std::string> lists;
    std::vector<std::string> expected;
    Edit([&](HWND dialog) {
        for (const FieldRule& rule : RoiRectEditFields(0)) {
            for (const std::string& slip : FieldSlips(rule)) {
                // A blank peak isn't tried, so no message is demanded for it. Blank coordinates
                // are.
                if (rule.id == IDC_ROIEDIT_PEAK && slip.find_first_not_of(' ') == std::string::npos) continue;
                // Every round starts from a valid rectangle, so the field overwritten next is the
                // only one that can cause the refusal.
                Rect(dialog, "1", "5", "2", "3", "0");
                DialogDriver::Text(dialog, rule.id, slip.c_str());
                DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
                lists.push_back(std::to_string(DialogDriver::List(dialog, IDC_ROIEDIT_LIST).size()));
                // The message starts with the field's name, then quotes the slip or says "An empty
                // field" when it is empty or blank, and ends with what the field takes.
                expected.push_back(std::string(rule.name) + ": " +
                                   (slip.find_first_not_of(' ') == std::string::npos ? "An empty field" : "\"" + slip + "\"") +
                                   " is not " + FieldAccepts(rule));
            }
        }
        // These values are valid field by field but make no ROI together: a single point, and rows
        // running from 9 down to 2.
        for (const auto& r : {std::array<const char*, 4>{"5", "5", "1", "1"}, std::array<const char*, 4>{"1", "5", "9", "2"}}) {
            Rect(dialog, r[0], r[1], r[2], r[3], "0");
            DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
            lists.push_back(std::to_string(DialogDriver::List(dialog, IDC_ROIEDIT_LIST).size()));
            expected.push_back(kEmptyRoiRect);
        }
        DialogDriver::Cancel(dialog);
    });
    EXPECT_EQ(lists, std::vector<std::string>(expected.size(), "0"));
    std::vector<std::string> shown;
    // A request reads kind, title and text, parted by bars. The search from index 2 skips the
    // first bar, which stands at index 1 when the kind is one digit, and finds the one before the
    // text.
    for (const std::string& r : ui_.requests)
        if (r.rfind(std::to_string(ModalMessageBox) + "|VORLIX|", 0) == 0) shown.push_back(r.substr(r.find('|', 2) + 1));
    // One message per refused Add, in the same order. The sizes must agree before the two lists
    // are compared by index. Only the beginning is compared, so a message may go on after the
    // expected words.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(shown[k].rfind(expected[k], 0), 0u) << shown[k];
}

TEST_F(MapRoiEditTest, ShapedRoisGoToTheLibrarysEditorWhenSelectedOrAskedFor)
{
    ASSERT_TRUE(ProiLoaded());
    // Five x, y pairs; the last repeats the first and closes the outline. The next array holds
    // that number of points.
    const int32_t square[] = {10, 10, 20, 10, 20, 20, 10, 20, 10, 10};
    const int32_t five[] = {5};
    ASSERT_GE(gFrame.proi.CreateProi(0, 3, 5, 1, square, five, 4096, 64), 0x10000);
    PumpFor(100);
    // Nothing selected: the question; No opens the rectangle dialog.
    d_->selectedShapeRoi = -1;
    ui_.answer = IDNO;
    std::string caption;
    Edit([&](HWND dialog) {
        caption = DialogDriver::Caption(dialog);
        DialogDriver::Cancel(dialog);
    });
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(caption.rfind("Edit rectangular Regions of Interest of ", 0), 0u) << caption;
    // Yes opens the library's editor with the spectrum's shaped ROIs and their names.
    d_->selectedShapeRoi = -1;
    ui_.answer = IDYES;
    std::vector<std::string> listed;
    Edit([&](HWND dialog) {
        caption = DialogDriver::Caption(dialog);
        listed = DialogDriver::List(dialog, IDC_PROI_ROILIST);
        DialogDriver::Select(dialog, IDC_PROI_ROILIST, 0);
        DialogDriver::Text(dialog, IDC_PROI_NAME, "Square");
        DialogDriver::Click(dialog, IDC_PROI_MODIFY);
        DialogDriver::Ok(dialog);
    });
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(caption, std::string("Edit Polygonal Regions of Interest of ") + d_->title);
    EXPECT_EQ(listed.size(), 1u);
    // The upper word of the handle splits at 100: its remainder selects the name entry, counted
    // from 128. An upper word of 100 would give 1 and the remainder 0, thus entry 128.
    const int32_t handle = d_->selectedShapeRoi;
    ASSERT_GE(handle, 0x10000) << "the editor's selected ROI becomes the display's";
    EXPECT_EQ((handle >> 16) / 100, 1);
    EXPECT_STREQ(static_cast<const RoiNames*>(gServer.roiNameViews[0])->name[128 + (handle >> 16) % 100], "Square");
    EXPECT_EQ(Rois(), "rois 0 0 1");
    // An x projection of the shaped ROI, which goes with its ROI.
    SendMessageA(gFrame.frame, WM_COMMAND, 1080, 0);
    const auto projections = [&] {
        int n = 0;
        for (HWND w : run_->Displays())
            if (DisplayRecord* p = RecordOfWindow(w); p && p->derivedKind == DerivedKind::XProjection) ++n;
        return n;
    };
    ASSERT_EQ(projections(), 1);
    // The command edits the active display, and the new projection may have become active, so the
    // map is activated again.
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d_->window), 0);
    // A shaped ROI selected: no question; clearing every ROI in the editor leaves none.
    Edit([&](HWND dialog) {
        DialogDriver::Click(dialog, IDC_PROI_CLEARALL);
        DialogDriver::Ok(dialog);
    });
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(gFrame.proi.GetRoiCnt(0), 0);
    EXPECT_LT(d_->selectedShapeRoi, 0x10000) << "no shaped ROI selected";
    // The projection was made from the shaped ROI and has to disappear with it when the editor
    // clears the list.
    EXPECT_EQ(projections(), 0);
    EXPECT_EQ(Rois(), "rois 0 0 0");
}

TEST_F(MapRoiEditTest, WithoutNamesTheRectangleDialogHasNoNameAndLeavesTheNameSectionAlone)
{
    // Written straight into the entry that the new ROI with index 0 would use, so any write to the
    // names would show.
    std::snprintf(static_cast<RoiNames*>(gServer.roiNameViews[0])->name[0], kRoiNameLen, "kept");
    gServer.namedRoisPresent = 0;
    d_->selectedShapeRoi = 0;
    bool nameControl = true;
    std::vector<std::string> shown;
    Edit([&](HWND dialog) {
        nameControl = GetDlgItem(dialog, IDC_ROIEDIT_NAME) != nullptr;
        Rect(dialog, "1", "2", "0", "0", "0");
        DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
        shown = DialogDriver::List(dialog, IDC_ROIEDIT_LIST);
        DialogDriver::Ok(dialog);
    });
    // The flag lies in the global server data and is put back as soon as the dialog has closed.
    gServer.namedRoisPresent = 1;
    EXPECT_FALSE(nameControl);
    // Without names the line ends after the peak, with no closing tab.
    EXPECT_EQ(shown, std::vector<std::string>{"\t      0\t      0\t      1\t      2\t0"});
    EXPECT_EQ(Rois(), "rois 0 1 0 1:3");
    EXPECT_STREQ(static_cast<const RoiNames*>(gServer.roiNameViews[0])->name[0], "kept");
}

TEST_F(MapRoiEditTest, EveryValueOfTheRectangleListStandsUnderItsTitle)
{
    struct Case {
        const char* label;
        bool names;
        std::vector<std::string> titles;
    };
    // Titles in the order of a line's values, rows before columns. Both lines get a name in the
    // first case, so every line must show the full set.
    const Case cases[] = {
        {"with names", true, {"y1", "y2", "x1", "x2", "Peak", "Name"}},
        {"without names", false, {"y1", "y2", "x1", "x2", "Peak"}},
    };
    for (const Case& c : cases) {
        gServer.namedRoisPresent = c.names ? 1 : 0;
        d_->selectedShapeRoi = 0;
        std::vector<std::vector<std::string>> shown;
        Edit([&](HWND dialog) {
            // Small and wide values: columns 3..63 of rows 5..8, and 10..20 of rows 40..63.
            Rect(dialog, "3", "63", "5", "8", "7");
            // Without names the dialog has no name control to fill.
            if (c.names) DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Box");
            DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
            Rect(dialog, "10", "20", "40", "63", "1234.5");
            if (c.names) DialogDriver::Text(dialog, IDC_ROIEDIT_NAME, "Wide");
            DialogDriver::Click(dialog, IDC_ROIEDIT_ADD);
            for (int line = 0; line < 2; ++line) shown.push_back(TitlesOverLine(dialog, line));
            // Cancel keeps the rectangles from the server, so the second case also starts with an
            // empty list and its lines are again 0 and 1.
            DialogDriver::Cancel(dialog);
        });
        for (const std::vector<std::string>& line : shown) EXPECT_EQ(line, c.titles) << c.label;
    }
    gServer.namedRoisPresent = 1;
}

} // namespace
