// The condition dialogs under Wine: the test's thread runs "SETCONDITION" modally while a
// second thread sets the controls and presses the buttons of it and of the dialogs it opens.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "ConditionDialogs.h"
#include "DialogDriver_win.h"
#include "ConditionDlgIds.h"
#include "Conditions.h"
#include "RoiFixture.h"

namespace {

// The index counts from 0, so the condition list shows this spectrum as 12.
constexpr int kSum = 11; // display name "SUM"

using D = DialogDriver;

HWND WaitFor(const char* caption)
{
    return D::WaitForDialog(caption);
}

// Posts the click instead of sending it. A button that opens a modal dialog does not return from
// its handler until that dialog closes, so a sent click would block the driver thread that has to
// fill the new dialog in.
void Post(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<std::string> ListLines(HWND dialog)
{
    std::vector<std::string> lines;
    const LRESULT n = SendDlgItemMessageA(dialog, IDC_COND_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[512] = {};
        SendDlgItemMessageA(dialog, IDC_COND_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
    }
    return lines;
}

// SUM gets two ROIs and A1 none. An ROI's end is exclusive: the one from 10 to 20 is listed as
// (10...19).
class ConditionDialogTest : public RoiTest {
protected:
    void SetUp() override
    {
        RoiTest::SetUp();
        Use(0, 1, 1000, 0, "A1");
        Use(kSum, KindSum, 1000, 0, "SUM");
        Rois(kSum, {{10, 20, "peak"}, {30, 40, "mine"}});
    }
    // "SETCONDITION" on this thread while `drive` runs on a second one; the dialog's result.
    INT_PTR Run(std::function<void(HWND)> drive)
    {
        std::thread driver([&] {
            HWND dialog = WaitFor("Conditions");
            if (!dialog) return;
            drive(dialog);
            D::WaitGone(dialog);
        });
        // The modal loop on this thread also serves the messages that the driver sends. The join
        // comes before the return because the driver writes to the test's locals by reference, and
        // the test reads them next.
        const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "SETCONDITION", nullptr, SetConditionDlgProc, 0);
        driver.join();
        return result;
    }
    // The low 16 bits of ref hold the spectrum index and the bits above them the ROI number,
    // counted from 1: ROI 1 of SUM is 0x1000B.
    static ConditionDef RectCondition(int roi, const char* name, const char* roiname)
    {
        ConditionDef c{};
        c.flags = CondRect;
        c.ref = kSum | (roi << 16);
        std::strcpy(c.name, name);
        std::strcpy(c.roiname, roiname);
        return c;
    }
};

TEST_F(ConditionDialogTest, AddCombineDeleteAndOk)
{
    ConditionTable[0] = RectCondition(1, "c1", "peak");
    ConditionCount = 1;
    std::vector<std::string> before, afterAdd, afterDelete;
    std::string defaultName, combinedName;
    const INT_PTR result = Run([&](HWND d) {
        before = ListLines(d);
        Post(d, IDC_COND_ADD);
        HWND roi = WaitFor("ROI Condition");
        D::Pick(roi, IDC_COND_SPECTRUM, 1); // A1, SUM
        // Position 1 is the second ROI, "mine", for which the dialog proposes the name SUM_2.
        D::Pick(roi, IDC_COND_ROI, 1);
        defaultName = D::Text(roi, IDC_COND_NAME);
        Post(roi, IDOK);
        D::WaitGone(roi);
        Post(d, IDC_COND_COMBINE);
        HWND combine = WaitFor("Combine Conditions");
        // In this dialog the same two control ids pick conditions: positions 0 and 1 are the first
        // and the second condition.
        D::Pick(combine, IDC_COND_SPECTRUM, 0);
        D::Pick(combine, IDC_COND_ROI, 1);
        SendMessageA(GetDlgItem(combine, IDC_COND_AND), BM_CLICK, 0, 0);
        combinedName = D::Text(combine, IDC_COND_NAME);
        Post(combine, IDOK);
        D::WaitGone(combine);
        afterAdd = ListLines(d);
        SendDlgItemMessageA(d, IDC_COND_LIST, LB_SETCURSEL, 0, 0);
        // Delete is sent, not posted: the call returns after the dialog has handled it, so the
        // next line reads the list as it stands after the deletion.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_COND_DELETE, BN_CLICKED), 0);
        afterDelete = ListLines(d);
        Post(d, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(before, std::vector<std::string>{"1\t12 SUM        \t1 (10...19)\tc1         \tpeak"});
    EXPECT_EQ(defaultName, "SUM_2");
    EXPECT_EQ(combinedName, "(1*2)");
    const std::vector<std::string> added = {
        "1\t12 SUM        \t1 (10...19)\tc1         \tpeak",
        "2\t12 SUM        \t2 (30...39)\tSUM_2         \tmine",
        "3\t            \t            \t         \t(1*2)",
    };
    EXPECT_EQ(afterAdd, added);
    // The combination keeps naming indexes 0 and 1.
    const std::vector<std::string> deleted = {
        "1\t12 SUM        \t2 (30...39)\tSUM_2         \tmine",
        "2\t            \t            \t         \t(1*2)",
    };
    EXPECT_EQ(afterDelete, deleted);
    EXPECT_EQ(ConditionCount, 2);
    EXPECT_EQ(ConditionTable[0].ref, kSum | (2u << 16));
    EXPECT_EQ(ConditionTable[1].flags, static_cast<uint32_t>(CondAnd));
    // For a combination, ref holds two condition indexes from 0, the first in the low half and the
    // second in the high half; the list shows them from 1 as (1*2).
    EXPECT_EQ(ConditionTable[1].ref, 0u | (1u << 16));
}

TEST_F(ConditionDialogTest, ADuplicateRoiNameIsRefusedAndDeleteAllStaysAfterCancel)
{
    ConditionTable[0] = RectCondition(2, "c1", "mine");
    ConditionCount = 1;
    std::string refusedName;
    const INT_PTR result = Run([&](HWND d) {
        SendDlgItemMessageA(d, IDC_COND_LIST, LB_SETCURSEL, 0, 0);
        Post(d, IDC_COND_EDIT);
        HWND roi = WaitFor("ROI Condition");
        SetDlgItemTextA(roi, IDC_COND_ROINAME, "peak");
        // "peak" already belongs to the first ROI of SUM. Sending OK makes sure the refusal is
        // over before the name is read, and the dialog is still open for the Cancel that follows.
        SendMessageA(roi, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        refusedName = Name(kSum, 1);
        Post(roi, IDCANCEL);
        D::WaitGone(roi);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_COND_DELETEALL, BN_CLICKED), 0);
        Post(d, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refusedName, "mine");
    EXPECT_EQ(Name(kSum, 1), "mine");
    EXPECT_EQ(Notices(), (std::vector<std::pair<int, std::string>>{{3000, "Please chose a unique ROI name!"}}));
    EXPECT_EQ(ConditionCount, 0);
}

TEST_F(ConditionDialogTest, TheSixtyFifthConditionGivesItsMessage)
{
    for (int i = 0; i < kMaxConditions; ++i) ConditionTable[i] = RectCondition(1, "c", "peak");
    ConditionCount = kMaxConditions;
    const INT_PTR result = Run([&](HWND d) {
        // Add can be sent here because a full table brings a message, logged by the double, and no
        // ROI dialog. If one opened, this call would wait for it to close.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_COND_ADD, BN_CLICKED), 0);
        Post(d, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(std::find(DoubleLog().begin(), DoubleLog().end(), "ServerMessageBox No more Conditions possible! 0"),
              DoubleLog().end());
    EXPECT_EQ(ConditionCount, kMaxConditions);
}

} // namespace
