// The threshold dialog "Input Thresholds and ROI Presets" without its window: the threshold
// words, the id tables of its rows, the sampling enables, the scroll arithmetic, and its
// opening, commands and commit on a view of the controls (the dialog procedure gives the real
// controls, the tests a record of them). Works on the working copies of DlgModule.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "DacDlgIds.h"
#include "DlgControls.h"
#include "FieldText.h"

// Bits of a threshold word (vdac0..vdac7).
namespace ThresholdWord {
inline constexpr uint32_t Code = 0xFFF;        // DAC code of the threshold
inline constexpr uint32_t CodeBits = 0x3FFF;   // where a code is stored: bits 12-13 cleared with it
inline constexpr int EdgeShift = 14;
inline constexpr uint32_t Edge = 3u << EdgeShift; // 0 falling, 1 rising, 2 both edges, 3 both + CFT
inline constexpr uint32_t StartRising = 1u << 16; // word 0 only: "Start with rising edge"
inline constexpr uint32_t OverThreshold = 1u << 17; // pulse-width mode: over (1) or under (0) threshold
inline constexpr uint32_t LowWord = 0xFFFF;    // code and edge
} // namespace ThresholdWord

// The code of the level "Fast NIM" (-0.3 V).
inline constexpr uint32_t NimDacCode = 2348;
// Codes that the scroll bars reach; bar position = 4095 - code.
inline constexpr int kDacScrollMinCode = 548;
inline constexpr int kDacScrollMaxCode = 3048;
inline constexpr int kDacScrollMin = 1047;
inline constexpr int kDacScrollMax = 3547;
inline constexpr int kThresholdWords = 8;

// The controls of one threshold word's row.
struct DacWordIds {
    int check, edit, bar, level, edge, pulse;
};
// The controls of one input spectrum's ROI preset row, with its prena bit.
struct DacInputIds {
    int check, prenaBit, count, roimin, roimax, cftlow, cfthigh;
};
// The rows of DacDlgIds.h, which the templates are made from, in word and input order.
#define DAC_WORD_ROW(k, check, edit, bar, level, edge, pulse) {check, edit, bar, level, edge, pulse},
inline constexpr DacWordIds kDacWordIds[] = {
    DAC_APPLY(DAC_WORD_ROW, DAC_WORD_0) DAC_APPLY(DAC_WORD_ROW, DAC_WORD_1) DAC_APPLY(DAC_WORD_ROW, DAC_WORD_2)
    DAC_APPLY(DAC_WORD_ROW, DAC_WORD_3) DAC_APPLY(DAC_WORD_ROW, DAC_WORD_4) DAC_APPLY(DAC_WORD_ROW, DAC_WORD_5)
    DAC_APPLY(DAC_WORD_ROW, DAC_WORD_6) DAC_APPLY(DAC_WORD_ROW, DAC_WORD_7)};
#undef DAC_WORD_ROW
#define DAC_INPUT_ROW(i, check, bit, count, low, high, cft, width) {check, bit, count, low, high, cft, width},
inline constexpr DacInputIds kDacInputIds[] = {
    DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_0) DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_1) DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_2)
    DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_3) DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_4) DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_5)
    DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_6) DAC_APPLY(DAC_INPUT_ROW, DAC_INPUT_7)};
#undef DAC_INPUT_ROW
static_assert(std::size(kDacWordIds) == kThresholdWords && std::size(kDacInputIds) == kThresholdWords);

// The controls as the rules see them, with the scroll bars.
class DacView : public DlgControls {
public:
    virtual void SetScrollRange(int id, int min, int max) = 0;
    virtual void SetScrollPos(int id, int position) = 0;
};

// Scroll requests (the WM_HSCROLL codes).
enum DacScrollRequest { kLineLeft = 0, kLineRight = 1, kPageLeft = 2, kPageRight = 3, kThumbTrack = 5 };

// The template of a module: "DACDLGCFT"n (models 4, 5) or "DACADLGCFT"n (model 6), n the input
// count, 8 for a count outside 1..7.
std::string DacTemplateName(int model, int inputs);
// The template of module m by its model and input count.
std::string DacTemplateOf(int module);
// The sampling enables of sweepmode (bit k-1 stop input k, bit 7 start or "CH 8"), and sweepmode
// with its sampling bits taken from them.
uint32_t InputEnableOf(int model, uint32_t sweepmode);
uint32_t SweepmodeWithInputEnable(int model, uint32_t sweepmode, uint32_t inputEnable);
// A code moved by a scroll request (thumb: the bar position), clamped to 548..3048.
int ScrolledDacCode(int code, int request, int thumb);
// The CFT edits: false (value unchanged) for text that is no number or a value outside
// 0.003 < v < 256 (time, in units of 1/256) or 2..65535 (width).
bool CftLowFromText(const std::string& text, uint32_t& cftlow);
bool CftHighFromText(const std::string& text, uint32_t& cfthigh);

// The dialog's rules.
void InitDacView(DacView& view); // WM_INITDIALOG, hDacDlg aside
void FillDacDialog(DacView& view);
void ShowDacInput(DacView& view, bool withLevel, int edit, int bar, int level, int edge, uint32_t word);
void SyncStartEdge(DacView& view);
// A WM_COMMAND of a control other than OK, Cancel and Apply; true when handled.
bool DacCommand(DacView& view, int id, int notification);
// WM_HSCROLL of the scroll bar `bar`.
void DacScroll(DacView& view, int bar, int request, int thumb);
// OK and Apply: the sampling, threshold and count edits into the copies and the live records,
// and the module's DACs programmed.
bool CommitDac(DacView& view);
// The dialog's edit fields and what each takes: every row's, whether the template has it or not.
std::vector<FieldRule> DacFields();
