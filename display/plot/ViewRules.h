// The rules of the view settings: what the SCALE, SINGLVIEW and ISOVIEW dialogs take of the
// values their fields read (the fields' tables are the dialogs'), clamp and snap; the scale target of the server's scale commands; the linear/logarithmic
// switch and the raise of a display's count scale. Standard C++; the dialogs (ViewDialogs.h)
// move the controls' texts through these.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// SCALE: the maximum and minimum typed. False, with nothing stored, when either lies outside
// the unsigned (maximum) or signed (minimum) 32-bit range, or the minimum is not below the
// maximum.
bool TakeScaleLimits(double upper, double lower, uint32_t* upperTaken, int32_t* lowerTaken);

// ISOVIEW: precession snapped to 0, 90, 180, 270; tilt clamped to 1..89; height in per cent, at
// most 99, as a fraction.
double SnapPrecession(double degrees);
void TakeIsoValues(double precession, double tilt, double heightPercent, IsoParams* iso);

// SINGLVIEW: the symbol size typed or chosen, taken from 1 to 20.
uint32_t SymbolSizeOf(int64_t typed);
// The pixel modes after a click on one of the four boxes (bit 0, 1, 2 or 3) that left it
// checked or not: "All" excludes the other three, and clearing it leaves the maximum pixel.
uint32_t PixelModesAfterClick(uint32_t modes, uint32_t bit, bool checked);
// The curve style word of the dialog's choices.
uint32_t CurveStyleOf(int type, int symbol, bool errorBars, bool fill);
// The half buttons' labels by the polarity bit of the input's threshold word.
struct HalfLabels {
    const char* low;
    const char* high;
};
HalfLabels HalfButtonLabels(bool polarity);

// The display whose scale the server's commands 154 to 157 set: the last window record that
// shows the spectrum, or -1.
int FindScaleTarget(int spectrum);
// `SetSpectrumAutoscale`, `SetScaleMin`, `SetScaleMax` on the record of the target index (the
// caller looks the target window up again); nothing for a null record.
void SetAutoscale(DisplayRecord* d, int on);
void SetScaleMinOf(DisplayRecord* d, int32_t value);
void SetScaleMaxOf(DisplayRecord* d, int32_t value);

// Steps 1 to 3 of the linear/logarithmic switch on a display (or on the defaults without one).
void ToggleLinLogRecord(DisplayRecord* d);
// Raises the full and visible maximum of a display when its data grew past them.
void RaiseScaleMax(DisplayRecord& d, double newFullMax, double newVisibleMax);
