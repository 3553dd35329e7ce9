// The edit dialog driven as a user would: a second thread finds the dialog, types into its
// fields, presses its buttons and reads its lists while EditProi runs the modal loop here.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "DialogDriver_win.h"
#include "Messages.h"
#include "RoiTestSupport_win.h"
#include "resource.h"

namespace {

using Lines = std::vector<std::string>;

// The edit dialog's point: its x and y typed, then one of its point buttons pressed.
struct D : DialogDriver {
    // Both fields are filled before the press, so the button's command works on this x and y. The
    // button decides what becomes of them: change, add or next segment.
    static void Point(HWND d, const char* x, const char* y, int button)
    {
        Text(d, IDC_PROI_X, x);
        Text(d, IDC_PROI_Y, y);
        Click(d, button);
    }
};

class RoiEditDialogTest : public ProiTest {
protected:
    // The order is smallest x, largest y, largest x, smallest y, so y runs upward and the second
    // value exceeds the fourth.
    static constexpr ProiRect kLimits{0, 1023, 1023, 0};
};

TEST_F(RoiEditDialogTest, EditAPointOfAnExistingRoi)
{
    NotifyRecorder server(kServerClass);
    CreateTriangle(0, 10, 10);
    // Two triangles in one ROI, each closed by repeating its first point: 8 points, split 4 and 4.
    // It is the second ROI of display 0 and so gets number 101.
    const int h101 = Create(0, ProiPolygon, {{100, 100}, {150, 100}, {100, 150}, {100, 100},
                                             {300, 300}, {350, 300}, {300, 350}, {300, 300}}, {4, 4});
    CreateTriangle(0, 500, 500);
    const int other = CreateTriangle(1, 10, 10);
    std::string caption, x, y;
    Lines rois, points, after;
    // -2 is neither a list index nor the -1 of an empty selection, so a value that was never read
    // cannot pass for either.
    int roiSel = -2;
    int result = 0;
    {
        // The driver has to exist before EditProi, which keeps this thread until the dialog
        // closes. What its lambda fills is declared outside the block and so outlives the driver's
        // thread.
        DialogDriver driver([&](HWND d) {
            caption = D::Caption(d);
            rois = D::List(d, IDC_PROI_ROILIST);
            roiSel = D::Selection(d, IDC_PROI_ROILIST);
            points = D::List(d, IDC_PROI_POINTLIST);
            x = D::Text(d, IDC_PROI_X);
            y = D::Text(d, IDC_PROI_Y);
            D::Select(d, IDC_PROI_POINTLIST, 4);
            D::Point(d, "320", "305", IDC_PROI_CHANGE);
            after = D::List(d, IDC_PROI_POINTLIST);
            D::Click(d, IDOK);
        });
        result = api_.EditProi(nullptr, 0, "Spectrum A", h101, &kLimits);
        // Without the dialog the captured values would still be their initial ones, and the
        // comparisons below would say nothing.
        ASSERT_TRUE(driver.Found());
    }
    EXPECT_EQ(caption, "Edit Polygonal Regions of Interest of Spectrum A");
    // A line holds the ROI number in four digits and the shape in two; two spaces between them
    // mark a ROI that was loaded, one space a new entry.
    EXPECT_EQ(rois, (Lines{"0100  03", "0101  03", "0102  03"}));
    EXPECT_EQ(roiSel, 1);
    EXPECT_EQ(points, (Lines{"00\t(0100,0100)", "00\t(0150,0100)", "00\t(0100,0150)", "01\t(0300,0300)",
                             "01\t(0350,0300)", "01\t(0300,0350)"}));
    EXPECT_EQ(x, "100");
    EXPECT_EQ(y, "100");
    EXPECT_EQ(after[4], "01\t(0320,0305)");

    // The ROI was deleted and created again under its number; the server heard of both.
    ASSERT_NE(result, kProiNone);
    EXPECT_EQ(ProiHandleId(result), 101);
    ASSERT_EQ(server.notes.size(), 2u);
    EXPECT_EQ(server.notes[0].code, CmdProiDeleted);
    EXPECT_EQ(server.notes[0].param, ProiHandleSlot(h101));
    EXPECT_EQ(server.notes[1].code, CmdProiCreated);
    EXPECT_EQ(server.notes[1].param, ProiHandleSlot(result));
    const ProiEntry* e = Entry(result);
    // Three listed points per polygon become four again when the closing points are put back.
    ASSERT_EQ(e->desc.points, 8);
    EXPECT_EQ(e->pointsview[4].x, 300);
    EXPECT_EQ(e->pointsview[5].x, 320);
    EXPECT_EQ(e->pointsview[5].y, 305);
    EXPECT_EQ(e->countsview[1], 4);
    // The first triangle was not edited and must still answer with the ROI's number.
    EXPECT_EQ(PointIn(result, 105, 105), 101);
    EXPECT_EQ(api_.FindEntry(200), ProiHandleSlot(other)); // display 1 untouched
}

TEST_F(RoiEditDialogTest, NewPolygonsCircleAndPieAreCreatedOnSaveAs)
{
    NotifyRecorder server(kServerClass);
    // Wider than kLimits, which would pull an x of 12000 down to 1023.
    const ProiRect limits{0, 20000, 20000, 0};
    Lines rois, points, combo;
    int result = 0;
    {
        DialogDriver driver([&](HWND d) {
            // With nothing selected, the first "Add" makes a polygon entry.
            SendDlgItemMessageA(d, IDC_PROI_TYPE, CB_SETCURSEL, 0, 0);
            D::Point(d, "12000", "12000", IDC_PROI_ADD);
            D::Point(d, "12100", "12000", IDC_PROI_ADD);
            D::Point(d, "12000", "12100", IDC_PROI_ADD);
            // Starts the second polygon: this point and the ones added after it carry label 01.
            D::Point(d, "12200", "12200", IDC_PROI_NEXTSEG);
            D::Point(d, "12300", "12200", IDC_PROI_ADD);
            D::Point(d, "12200", "12300", IDC_PROI_ADD);
            points = D::List(d, IDC_PROI_POINTLIST);
            // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so the polygon being edited keeps
            // its shape and the new type first counts at the next click.
            SendDlgItemMessageA(d, IDC_PROI_TYPE, CB_SETCURSEL, 3, 0);
            D::Click(d, IDC_PROI_NEWROI); // a pie: four points, the first three count
            D::Point(d, "1000", "1000", IDC_PROI_ADD);
            D::Point(d, "1050", "1010", IDC_PROI_ADD);
            D::Point(d, "950", "1040", IDC_PROI_ADD);
            D::Point(d, "0", "0", IDC_PROI_ADD);
            SendDlgItemMessageA(d, IDC_PROI_TYPE, CB_SETCURSEL, 1, 0);
            D::Click(d, IDC_PROI_NEWROI); // a circle with a single point is not created
            D::Point(d, "5", "5", IDC_PROI_ADD);
            rois = D::List(d, IDC_PROI_ROILIST);
            // The selected entry decides which handle EditProi returns. Without this step the
            // circle, added last, would still be selected.
            D::Select(d, IDC_PROI_ROILIST, 0);
            D::Click(d, IDC_PROI_SAVEAS);
        });
        // Display 2 numbers its ROIs from 300, and kProiNone opens the dialog with nothing
        // selected.
        result = api_.EditProi(nullptr, 2, nullptr, kProiNone, &limits);
        ASSERT_TRUE(driver.Found());
    }
    EXPECT_EQ(points, (Lines{"00\t(12000,12000)", "00\t(12100,12000)", "00\t(12000,12100)", "01\t(12200,12200)",
                             "01\t(12300,12200)", "01\t(12200,12300)"}));
    EXPECT_EQ(rois, (Lines{"0300 03", "0301 06", "0302 04"}));
    ASSERT_NE(result, kProiNone);
    EXPECT_EQ(ProiHandleId(result), 300);
    const ProiEntry* poly = Entry(result);
    ASSERT_EQ(poly->desc.segments, 2);
    EXPECT_EQ(poly->countsview[0], 4);
    EXPECT_EQ(poly->countsview[1], 4);
    EXPECT_EQ(PointIn(result, 12010, 12010), 300);
    EXPECT_EQ(PointIn(result, 12210, 12210), 300);
    // Between the two triangles: 12150 + 12150 = 24300 lies beyond the first one's slanted side,
    // where x + y is 24100, and the second begins at 12200.
    EXPECT_EQ(PointIn(result, 12150, 12150), 0);
    const int pie = api_.FindEntry(301);
    ASSERT_GE(pie, 0);
    ProiEntry* e = nullptr;
    ASSERT_EQ(api_.GetRoi(pie, &e), 1);
    EXPECT_EQ(e->desc.shape, ProiPie);
    EXPECT_EQ(e->desc.points, 3);
    // Polygon and pie; the circle had a list line but never became a ROI.
    EXPECT_EQ(api_.GetRoiCnt(2), 2);
    // 800 for each ROI created, then the posted request to save the display's ROIs.
    PumpMessages(100);
    ASSERT_EQ(server.notes.size(), 3u);
    EXPECT_EQ(server.notes[0].code, CmdProiCreated);
    EXPECT_EQ(server.notes[2].code, CmdSaveProis);
    EXPECT_EQ(server.notes[2].param, 2);
}

TEST_F(RoiEditDialogTest, CancelChangesNothing)
{
    NotifyRecorder server(kServerClass);
    const int h100 = CreateTriangle(0);
    CreateTriangle(0, 200, 200);
    ProiNameRecord names[64] = {};
    // The index is the ROI's number within its display, so this names ROI 101.
    std::strcpy(names[1], "Second");
    int result = 0;
    {
        DialogDriver driver([&](HWND d) {
            D::Point(d, "7", "7", IDC_PROI_CHANGE);
            D::Select(d, IDC_PROI_ROILIST, 1);
            D::Click(d, IDC_PROI_CLEAR);
            // With ROI 101's line cleared, the new entry takes index 1 again, so names[1] is the
            // record that would show a name stored too early.
            D::Click(d, IDC_PROI_NEWROI);
            D::Text(d, IDC_PROI_NAME, "Other");
            D::Click(d, IDC_PROI_MODIFY);
            D::Click(d, IDCANCEL);
        });
        result = api_.EditProiN(nullptr, 0, "S", h100, &kLimits, names);
        ASSERT_TRUE(driver.Found());
    }
    // Cancel hands back the handle that was passed in, whatever was selected or cleared meanwhile.
    EXPECT_EQ(result, h100);
    EXPECT_TRUE(server.notes.empty());
    EXPECT_EQ(api_.GetRoiCnt(0), 2);
    EXPECT_EQ(Entry(h100)->pointsview[0].x, 10);
    EXPECT_STREQ(names[1], "Second");
    EXPECT_STREQ(names[0], "");
}

TEST_F(RoiEditDialogTest, NamesModeShowsAndStoresNames)
{
    for (int i = 0; i < 4; ++i) CreateTriangle(0, 10 + 50 * i, 10);
    ProiNameRecord names[64] = {};
    std::strcpy(names[3], "Beam");
    std::strcpy(names[2], "Stale");
    Lines rois, renamed;
    std::string shownName;
    {
        DialogDriver driver([&](HWND d) {
            rois = D::List(d, IDC_PROI_ROILIST);
            D::Select(d, IDC_PROI_ROILIST, 3);
            shownName = D::Text(d, IDC_PROI_NAME);
            D::Select(d, IDC_PROI_ROILIST, 1);
            D::Text(d, IDC_PROI_NAME, "Gate");
            // Modify puts the typed name on the selected line; the caller's array gets it with OK.
            D::Click(d, IDC_PROI_MODIFY);
            D::Select(d, IDC_PROI_ROILIST, 2);
            // An empty name is a valid entry and erases the stored one, here "Stale".
            D::Text(d, IDC_PROI_NAME, "");
            D::Click(d, IDC_PROI_MODIFY);
            renamed = D::List(d, IDC_PROI_ROILIST);
            D::Click(d, IDOK);
        });
        api_.EditProiN(nullptr, 0, "S", kProiNone, &kLimits, names);
        ASSERT_TRUE(driver.Found());
    }
    // In names mode the tab is there even when the name is empty.
    EXPECT_EQ(rois, (Lines{"0100  03\t", "0101  03\t", "0102  03\tStale", "0103  03\tBeam"}));
    EXPECT_EQ(shownName, "Beam");
    EXPECT_EQ(renamed[1], "0101  03\tGate");
    EXPECT_STREQ(names[1], "Gate");
    EXPECT_STREQ(names[2], "");
    EXPECT_STREQ(names[3], "Beam");
    EXPECT_EQ(api_.GetRoiCnt(0), 4);
}

} // namespace
