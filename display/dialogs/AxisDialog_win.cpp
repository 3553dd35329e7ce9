// The AXIS dialog: grid, ticks, frame and font of a display's axes, or of the template for new
// displays when none is active.
#include "ViewDialogs.h"

#include <algorithm>

#include "Axes.h"
#include "FileCommands.h"
#include "Options.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "ViewDialogCommon_win.h"
#include "ViewRules.h"

namespace {

struct AxisDialogState {
    DisplayTarget display;
    AxisParams copy;
    int32_t fontAtStart;
};
AxisDialogState gAxisDialog{};

// The check boxes and the switch each one stands for.
constexpr struct {
    int id;
    int32_t AxisParams::*field;
} kAxisChecks[] = {
    {301, &AxisParams::xbGrid},       {302, &AxisParams::ybGrid},  {325, &AxisParams::xbTickTop},
    {336, &AxisParams::xbTickBottom}, {927, &AxisParams::xcaluse}, {334, &AxisParams::ybTickLeft},
    {326, &AxisParams::ybTickRight},  {928, &AxisParams::ycaluse},
};
const char* const kGridStyles[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};

void FillStyles(HWND dialog, int id, int32_t style)
{
    FillCombo(dialog, id, {kGridStyles[0], kGridStyles[1], kGridStyles[2], kGridStyles[3], kGridStyles[4]},
              std::clamp(style, 0, 4));
}

void ShowAxisDialog(HWND dialog, DisplayRecord* d)
{
    gAxisDialog = {DisplayTarget(d), d ? d->axis : gOptions.axisTemplate, gOptions.fontsize};
    const AxisParams& a = gAxisDialog.copy;
    for (const AxisField& n : kAxisFields) SetItemInt(dialog, n.rule.id, a.*n.field);
    for (const auto& c : kAxisChecks) Check(dialog, c.id, a.*c.field);
    Check(dialog, 305, gOptions.maximized);
    FillCombo(dialog, 328, {"none", "Rectangular", "L-shape"}, std::clamp(a.FrameStyle, 0, 2));
    FillStyles(dialog, 304, a.xGridStyle);
    FillStyles(dialog, 309, a.yGridStyle);
    FillCombo(dialog, 329, {"Small", "Large"}, gOptions.fontsize >= 20 ? 1 : 0);
}

// What OK and Save Config share: the numbers read and checked, the switches, styles and font
// taken, the template and the display set and redrawn; false, with the field named and
// nothing taken, when a number field does not take its text.
bool ApplyAxisDialog(HWND dialog)
{
    if (!FieldsTaken(dialog, AxisFields())) return false;
    AxisParams a = gAxisDialog.copy;
    for (const AxisField& n : kAxisFields) {
        double v = 0;
        ItemNumber(dialog, n.rule, &v);
        a.*n.field = static_cast<int32_t>(v);
    }
    for (const auto& c : kAxisChecks) a.*c.field = Checked(dialog, c.id);
    a.FrameStyle = Selection(dialog, 328);
    a.xGridStyle = Selection(dialog, 304);
    a.yGridStyle = Selection(dialog, 309);
    gOptions.maximized = Checked(dialog, 305);
    gAxisDialog.copy = a;
    // The template keeps only the settings; the computed layout stays the display's.
    gOptions.axisTemplate = a;
    gOptions.fontsize = Selection(dialog, 329) * 12 + 8;
    if (gOptions.fontsize != gAxisDialog.fontAtStart) {
        RecreateTextFonts();
        gAxisDialog.fontAtStart = gOptions.fontsize;
    }
    if (DisplayRecord* d = gAxisDialog.display.Record()) {
        d->axis = a;
        CalcAxisLabels(d->windowDC, *d, true, true, false);
        LayoutDisplay(*d);
        RedrawDisplay(*d, 2);
    }
    return true;
}

INT_PTR AxisCommand(HWND dialog, int id)
{
    switch (id) {
    case IDOK:
        if (!ApplyAxisDialog(dialog)) return TRUE;
        SendDlgItemMessageA(dialog, 304, CB_RESETCONTENT, 0, 0);
        SendDlgItemMessageA(dialog, 309, CB_RESETCONTENT, 0, 0);
        return EndWith(dialog, 1);
    case 3:
        if (ApplyAxisDialog(dialog)) SaveConfigAsCmd();
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK AxisDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewDialogMessage({ShowAxisDialog, gAxisDialog.display, AxisCommand, nullptr}, dialog, msg, wParam, lParam);
}
