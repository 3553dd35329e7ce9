// The edit fields of VORLIX's dialogs and what each takes (FieldText.h): one table per dialog,
// which the dialog reads its fields by and its tests enumerate. A field reads its whole text;
// a value the dialog's own rule clamps or snaps (a tilt above 89, a slice position beyond the
// map) lies within the field's limits and is still clamped. The ROI editors' tables are in
// RoiEdit.h, the F-keys' in FileRules.h, the print queue's in PrintSettings.h. Standard C++.
#pragma once

#include <cstdint>
#include <vector>

#include "DisplayRecord.h"
#include "FieldText.h"

// AXIS: the eight number fields, in the order OK reads them, and the setting each one is.
struct AxisField {
    FieldRule rule;
    int32_t AxisParams::*field;
};
extern const AxisField kAxisFields[8];
std::vector<FieldRule> AxisFields();

// SCALE: "Maximal" and "Minimal", whole counts.
std::vector<FieldRule> ScaleFields();
// SINGLVIEW: the symbol size, the threshold and the x dimension of ">> MAP" (0 keeps the
// display's row length) of a display of `channels` channels.
std::vector<FieldRule> SingleViewFields(int64_t channels);
// MAPVIEW: the x dimension (0 keeps the row length).
std::vector<FieldRule> MapViewFields(int64_t channels);
// ISOVIEW: precession, tilt and height (per cent).
std::vector<FieldRule> IsoViewFields();

// SINGLEVAL and SINGLGAUSSFIT: the region, position and FWHM that New Eval and New Fit read, in
// channels of a spectrum of `range` channels.
std::vector<FieldRule> PeakFields(int64_t range);
// Their "Logfile:" field (Save).
std::vector<FieldRule> PeakLogFields();
// PROMPTLOGF: the log file's name.
std::vector<FieldRule> LogNameFields();

// DLGCALIB: a point's channel and value ("<< Add"); the coefficients and the unit (OK, "Save
// as...", "Calibrate" and the axis switch).
std::vector<FieldRule> CalibPointFields();
std::vector<FieldRule> CalibFields();

// CUSTTRANS: the title, the length and the four parameters, named by `labels` (the formula's
// labels from its library; "&" marks removed). The names live until the next call.
std::vector<FieldRule> CustomFields(const char* const labels[4]);

// PALETTE and PALETTE1: red, green and blue.
inline constexpr int kPaletteFirstEdit = 270;
std::vector<FieldRule> PaletteFields();

// COMMENTS: the thirteen lines, named by their labels ("Line n" for an empty label). The names
// live until the next call.
inline constexpr int kCommentTextIds[13] = {551, 558, 568, 576, 585, 1113, 1119, 1123, 1127, 1131, 1134, 1236, 1237};
std::vector<FieldRule> CommentFields(const char* const labels[13]);

// SLICE: the position; a position beyond the slices is taken as the nearest one.
inline constexpr int kSliceEdit = 1272;
std::vector<FieldRule> SliceFields();
