// "SCALERSETTINGS" under Wine: its template as the dialog's table lists it, and the dialog run
// modally on this thread while a second thread drives it as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DataLib.h"
#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "ModuleRecord.h"
#include "ScalerDlg.h"
#include "ScalerDlgIds.h"
#include "ScalerDlgModel.h"
#include "ServerState.h"
#include "Settings.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

TEST(ScalerDlgTemplate, IdsKindsAndTexts)
{
    // The ids are written as numbers, not through the IDC_ constants, so renumbering a control
    // means changing this table too. Lists and edit fields carry no caption, hence nullptr; 1 and
    // 2 are IDOK and IDCANCEL.
    const std::vector<Control> controls = {
        {939, Kind::Static, "&Module:"}, {1171, Kind::List, nullptr},
        {396, Kind::Check, "&Polarity active High"}, {455, Kind::Check, "&Polarity active High"},
        {916, Kind::Edit, nullptr}, {915, Kind::List, nullptr}, {928, Kind::Check, "&Enable counting"},
        {680, Kind::Button, "Set &All"}, {919, Kind::Check, "P&reset:"}, {920, Kind::Edit, nullptr},
        {921, Kind::Check, "5 ns &Timer"}, {456, Kind::Check, "&Count Polarity Rising edge"},
        {926, Kind::Check, "Count gated with G&O"}, {918, Kind::Check, "E&xtern Clear Enable"},
        {925, Kind::Check, "Common Gate &Use "}, {1465, Kind::Radio, "Up/Dn"}, {1466, Kind::Radio, "Gate"},
        {922, Kind::Check, "&Individual Gate Enable "}, {457, Kind::Check, "Individual Gate Polarity active &High"},
        {123, Kind::Radio, "Status &Window"}, {124, Kind::Radio, "Ratemeter"},
        {907, Kind::Check, "Realtime preset (ms):"}, {908, Kind::Edit, nullptr},
        {909, Kind::Check, "Livetime preset (ms):"}, {910, Kind::Edit, nullptr},
        {940, Kind::Check, "&Scaler 1 in data word"}, {941, Kind::Check, "&Scaler 1 and 2 in data word"},
        {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"},
    };
    CheckTemplate("SCALERSETTINGS", "Scaler Settings", controls, {"Scaler &Name:", "Sca&ler:"});
}

TEST(ScalerDlgWindow, DrivenAsAUserAndConfirmed)
{
    ResetServerState();
    gIni.devices = 2;
    // 0x360 keeps the two data-word boxes shown; with 0x35F they would be hidden and the clicks on
    // them below would fail.
    gModuleRecord[0].RegisterShadow[3] = 0x360;
    // Bit 28 offers the Up/Dn choice; without it the choice is hidden and the up/down bits are
    // cleared.
    gModuleRecord[0].Capabilities = 1u << 28;
    gRovud.SetScSetting = [](const ScSetting*, int m) { Log("SetScSetting", m); return 1; };
    bool seen = false;
    // The driver has to exist before DialogBoxParamA, which blocks this thread until the dialog
    // ends.
    DialogDriver driver([&](HWND d) {
        EXPECT_EQ(D::ComboEntries(d, IDC_SC_MODULE), (std::vector<std::string>{"A", "B"}));
        EXPECT_TRUE(D::Visible(d, IDC_SC_UPDN));
        EXPECT_TRUE(D::Click(d, IDC_SC_STAMP12));
        EXPECT_TRUE(D::Click(d, IDC_SC_STAMP1));
        EXPECT_FALSE(D::Checked(d, IDC_SC_STAMP12));
        EXPECT_TRUE(D::Click(d, IDC_SC_UPDN));
        EXPECT_EQ(D::Text(d, IDC_SC_IND_GATE), "Up-Down Count&ing Enable    ");
        // Position 5 is counter 6, which has a preset in place of the individual gate; the name
        // typed below therefore lands in scname[5].
        D::Pick(d, IDC_SC_COUNTER, 5);
        EXPECT_TRUE(D::Visible(d, IDC_SC_PRESET));
        EXPECT_FALSE(D::Visible(d, IDC_SC_IND_GATE));
        EXPECT_TRUE(D::Click(d, IDC_SC_ENABLE));
        D::Text(d, IDC_SC_NAME, "Monitor");
        // Set before OK, because this thread reads it as soon as the modal call returns.
        seen = true;
        D::Ok(d);
    });
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "SCALERSETTINGS", nullptr, ScalerSettingsDlgProc, 0), IDOK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(gScSetting[0].scarm, 63u);
    // The number of the highest counter armed: mask 63 has bits 0 to 5 set, which gives 6.
    EXPECT_EQ(gScSetting[0].scalnum, 6u);
    // STAMP12 first made this 2; the click on STAMP1 then replaced it with 1.
    EXPECT_EQ(gScSetting[0].scstamp, 1u);
    // Bit 8 is up/down counting for counter 1, shown when Up/Dn was clicked; its individual gate,
    // bit 0, was never ticked.
    EXPECT_EQ(gScSetting[0].scgateena, 0x100u);
    EXPECT_STREQ(gScSetting[0].scname[5], "Monitor");
    EXPECT_EQ(LogCount("StartRatemeter"), 1);
    // OK sends the settings of both modules, although only module A was edited.
    EXPECT_EQ(LogCount("SetScSetting 1"), 1);
    ResetServerState();
}

} // namespace
