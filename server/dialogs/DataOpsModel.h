// The Data Operations dialog "LDATADLG" without its window: the working copy of the data-file
// settings, the three choices (the LUM file, a selected spectrum, a new spectrum), and the
// operations on spectrum data it runs. The dialog procedure (DataOpsDlg_win.cpp) gives a view
// of the real controls, the tests a record of them. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DlgControls.h"
#include "FieldText.h"
#include "SettingsRecords.h"

class DataOpsView : public DlgControls {
public:
    // The owner of the file dialog (the dialog's window; null in tests).
    virtual void* Owner() const = 0;
    // "REPLAYDLG" run modally over this one: its end code, or -1 when it could not run.
    virtual int RunReplayDialog() = 0;
    // The main menu's replay item 40002 unchecked and the main window redrawn.
    virtual void ReplayMenuOff() = 0;
};

// The working copy of DatSetting, and the spectrum of the single-spectrum operations.
extern DatSetting DlgDatSetting;
extern int32_t DlgDataSpectrum;
// The spectra combo: position to spectrum slot.
extern std::vector<int> DataSpectrumMap;

// The choices (gReader.LoadKind, which the data loader reads).
inline constexpr int kChoiceSelected = 0;
inline constexpr int kChoiceLum = 1;
inline constexpr int kChoiceNew = 2;

// The smoothing points kept in 2..21.
int ClampSmoothPoints(int points);
// A name that ends in ".ctl" or ".set" (any case): a control or settings file.
bool IsControlFileName(const std::string& name);
// The slot "New Spectra" loads into: the first from module count + 1 upward whose live active
// word is 0; -1 when every slot up to 63 is in use.
int FreeSpectrumSlot();

// The opening (WM_INITDIALOG's steps but the handle).
void OpenDataView(DataOpsView& view);
// FillDataDlg's steps, ReadDataDlg's (false when "New Spectra" found no free slot: the message
// is shown and the slot is not chosen), ReadDataDlgFile's and HideLumControls'.
void FillDataView(DataOpsView& view);
bool ReadDataDlg(DataOpsView& view);
void ReadDataDlgFile(DataOpsView& view);
void HideLumControls(DataOpsView& view);
// A WM_COMMAND: the dialog's end code, or -1 while it stays open.
int DataCommand(DataOpsView& view, int id, int notification);
// The dialog's edit fields and what each takes (the name's by the file chosen).
std::vector<FieldRule> DataOpsFields();
// The dialog closed: hDataDlg and ClientDialogOpen cleared.
void CloseDataDlg();
