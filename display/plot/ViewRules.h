// The rules of the view settings: what the SCALE, SINGLVIEW, ISOVIEW and AXIS dialogs accept,
// clamp and snap; the scale target of the server's scale commands; the linear/logarithmic
// switch and the raise of a display's count scale. Standard C++; the dialogs (ViewDialogs.h)
// move the controls' texts through these.
#pragma once

#include <cstdint>

#include "DisplayRecord.h"

// SCALE: the typed maximum and minimum ("%lf" of the first 9 characters). False, with
// nothing stored, when either does not read as a number, lies outside the unsigned (maximum)
// or signed (minimum) 32-bit range, or the minimum is not below the maximum.
bool ReadScaleLimits(const char* maxText, const char* minText, uint32_t* upper, int32_t* lower);

// ISOVIEW: precession snapped to 0, 90, 180, 270; tilt clamped to 1..89; height read from its
// first three characters in per cent, at most 99, as a fraction. A text that does not read as a
// number leaves its value as it was.
double SnapPrecession(double degrees);
void ReadIsoValues(const char* precessionText, const char* tiltText, const char* heightText, IsoParams* iso);

// SINGLVIEW: the symbol size typed or chosen ("%d", 1..20; unreadable keeps `current`).
uint32_t ReadSymbolSize(const char* text, uint32_t current);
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

// AXIS: a number field read as an unsigned number within 0 .. limit; false when it is not.
bool ReadAxisField(const char* text, int32_t limit, int32_t* value);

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
