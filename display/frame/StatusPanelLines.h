// The status panel's rules on its controls: the initialisation, the lines of every device family,
// the module values, the labels and the module selection. Standard C++ on a view of the panel's
// controls: the panel window gives the real ones (StatusPanel_win.cpp), the tests a record.
//
// Module blocks: without select mode block m shows module m (blocks A..D). In select mode the
// KORV panel still has a block per module and shows the chosen module's inputs; the LUM4 and
// NUBIS panels show the chosen module in block 0 and (NUBIS) the chosen analyzer module in
// block 1, the second view.
//
// Lines: the input lines (total, ROI sum, ROI rate) hold the input spectra; the spectrum lines
// hold the further spectra (LUM4, NUBIS) or, beside the system record, the spectra of LUM3 and
// RIVOS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ServerData.h"

class PanelControls {
public:
    virtual ~PanelControls() = default;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual void Show(int id, bool on) = 0;
    virtual void Check(int id, bool on) = 0;
    virtual void InitGauge(int id) = 0;  // range 0..100, at 0
    virtual void SetGauge(int id, int position) = 0;
    // The entries of a combo box and the one selected (-1 none).
    virtual void FillCombo(int id, const std::vector<std::string>& entries, int selected) = 0;
};

struct StatusPanelState {
    int32_t selectMode;       // 1: one module's inputs at a time, chosen in combo 1352
    int32_t selectedModule;
    int32_t selectedModule2;  // NUBIS: the module of the second view (combo 1371)
    // The states last shown, per module: a click on these check boxes puts them back.
    int32_t dataLost[kModuleRecords];
    int32_t flagA[kModuleRecords];  // LUM4 input flags
    int32_t flagB[kModuleRecords];
};
extern StatusPanelState gPanel;

// The modules the panel shows: the module count of CDefData (KORV at most 4); PELN from the
// base spectra (a module per six inputs, as its module records are read); 1 for LUM3 and RIVOS,
// whose panels show the system record.
int PanelModules();
// The status records whose lines the panel shows: the base spectra; LUM3 and RIVOS one more, the
// system record 0 before them.
int PanelStatusRecords();
// The module a block shows, -1 for none.
int PanelModuleOfBlock(int block);
// The modules listed in combo 1352 (NUBIS: the scaler modules) or 1371 (NUBIS: the others).
std::vector<int> PanelComboModules(int combo);
// The block whose ID button `id` is, -1 for another control.
int PanelIdButtonBlock(int id);

// The dialog start after the docking: module choice, gauges, labels and every shown module's
// hardware fields, captions and stored states.
void InitStatusPanel(PanelControls& c);
// The lines of spectrum s (LUM3, RIVOS: of status record s, 0 the system record).
void ShowSpectrumStatus(PanelControls& c, int s);
// The temperature of module m (NUBIS: and its three further values) in the block that shows it.
void ShowModuleStatus(PanelControls& c, int m);
void ShowInputLabels(PanelControls& c, int m);
void ShowFurtherLabels(PanelControls& c, int m);
// The list-file name and the FIFO and clock captions of every shown module.
void ShowListFileName(PanelControls& c);
// "#%d" with the module's unit number in the block's caption, when it is not 0.
void ShowUnitNumber(PanelControls& c, int block, int m);
// Every line of the panel (ShowSpectrumStatus of every status record).
void ShowAllSpectra(PanelControls& c);
// The lines of every base spectrum whose active word is not 0 (LUM3, RIVOS: and the system record).
void ShowActiveSpectra(PanelControls& c);
// Command 145: the module lines after a temperature update.
void ShowModuleLines(PanelControls& c);
// The module chosen in combo 1352 (its TAVSetting read again by the caller) and in combo 1371.
void SelectPanelModule(PanelControls& c, int m);
void SelectPanelModule2(PanelControls& c, int m);
// A click on an indicator check box puts back its stored state; false for another control.
bool PutBackIndicator(PanelControls& c, int id);
