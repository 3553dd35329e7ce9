// "SETDISPLAY" on its view: the list of derived spectra, Add, Edit, Delete, Interleaved,
// Delete All, and the apply step that makes the working definitions live.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "Conditions.h"
#include "Dialogs.h"
#include "LayoutQuestion.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "Operations.h"
#include "Settings.h"
#include "SettingsLoader.h"
#include "ShellState.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "StatusRecords.h"
#include "SystemDefinition.h"
#include "WaitInfo.h"

namespace {

constexpr int kMessageMs = 3000;
constexpr uint32_t kFrameBeforeMessage = 1090;
constexpr int kRunButtons[] = {1, IDC_SD_ADDMULTI, IDC_SD_ADDCALC, IDC_SD_ADDTOF, IDC_SD_EDIT,
                               IDC_SD_DELETE, IDC_SD_DELETEALL, IDC_SD_CONDITIONS, IDC_SD_INTERLEAVED};

bool IsInterleavedSum(int s)
{
    return IsTableSlot(s) && (DlgSpecHead[s].active & 0x8F) == 0x85;
}

int Model(int m)
{
    return static_cast<int>(gModuleRecord[std::clamp(m, 0, kMaxModules - 1)].ModelType);
}

// Something names derived slot d by its number: a source of another definition, a condition
// on one of its ROIs, or its rectangular or shaped ROIs.
bool Referenced(int d)
{
    const int base = WorkBase();
    for (int t = base; t < kMaxSpectra; ++t) {
        const SettingData& s = DlgSpecHead[t];
        if ((s.active & ActiveBits::KindMask) == KindNone || t == d) continue;
        const uint32_t low = s.param & 0xFFFF;
        const uint32_t high = s.param >> 16;
        if (!(low & 0x8000) && !(low & 0x100) && DecodeSpecRef(static_cast<uint16_t>(low)) == d) return true;
        if (!(high & 0x8000) && !(high & 0x100) && DecodeSpecRef(static_cast<uint16_t>(high)) == d) return true;
    }
    const int count = std::clamp(ConditionCount, 0, kMaxConditions);
    for (int c = 0; c < count; ++c)
        if ((ConditionTable[c].flags & 0x0F) && static_cast<int>(ConditionTable[c].ref & 0xFFFF) == d) return true;
    return DlgSpecHead[d].roicount > 0 || gSetting[d].roicount > 0 || gSetting[d].proicount > 0;
}

// Moves every definition after the free slot f down by one, with its pending name; false
// (nothing moved) when one of them is named by number somewhere.
bool CloseUp(int f)
{
    bool any = false;
    for (int d = f + 1; d < kMaxSpectra; ++d) {
        if (DlgSpecHead[d].active == 0) continue;
        any = true;
        if (Referenced(d)) return false;
    }
    if (!any) return false;
    for (int d = f; d + 1 < kMaxSpectra; ++d) {
        std::memcpy(&DlgSpecHead[d], &DlgSpecHead[d + 1], kSettingDialogBytes);
        SetPendingName(d, SlotName(d + 1));
    }
    std::memset(&DlgSpecHead[kMaxSpectra - 1], 0, kSettingDialogBytes);
    SetPendingName(kMaxSpectra - 1, "");
    return true;
}

void RebuildList(SpectrumDefView& view, bool closeUp)
{
    if (closeUp) {
        for (int s = WorkBase(); s < WorkUsed(); ++s)
            if (DlgSpecHead[s].active == 0) CloseUp(s);
        // A slot left as a hole keeps the definitions after it in use.
        for (int s = kMaxSpectra - 1; s >= WorkUsed(); --s)
            if (DlgSpecHead[s].active != 0) {
                DlgDefBlock.nused = s + 1;
                break;
            }
    }
    view.ListReset();
    DlgListCount = 0;
    for (int s = WorkBase(); s < WorkUsed(); ++s) ShowSpecDefinition(view, s, 0, 0);
}

// The slots of the three pairs when sums exist: theirs in list order, then free slots.
void ChooseIsumSlots(const std::vector<int>& existing)
{
    std::vector<int> slots = existing;
    for (int s = WorkBase(); s < kMaxSpectra && slots.size() < 3; ++s)
        if (DlgSpecHead[s].active == 0 && std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
    for (int p = 0; p < 3; ++p) DlgIsumSlots[p] = p < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(p)] : -1;
}

// The pairs' slots now in use; a pair that moved into another pair's slot counts once.
int ActiveIsumSlots()
{
    int n = 0;
    for (int p = 0; p < 3; ++p) {
        const int s = DlgIsumSlots[p];
        if (std::find(DlgIsumSlots, DlgIsumSlots + p, s) != DlgIsumSlots + p) continue;
        if (IsTableSlot(s) && DlgSpecHead[s].active != 0) ++n;
    }
    return n;
}

SpectrumDefView::Sub InterleavedTemplate()
{
    return Model(0) == 6 ? SpectrumDefView::Sub::Interleaved4 : SpectrumDefView::Sub::Interleaved3;
}

void Interleaved(SpectrumDefView& view)
{
    std::vector<int> existing;
    for (int p = 0; p < DlgListCount && existing.size() < 3; ++p)
        if (IsInterleavedSum(DlgListMap[p])) existing.push_back(DlgListMap[p]);
    if (existing.empty()) {
        if (FindFreeSpectra() < 0) return;
        if (!view.RunDialog(InterleavedTemplate())) return;
        DlgDefBlock.nused = std::min(WorkUsed() + ActiveIsumSlots(), kMaxSpectra);
        RebuildList(view, false);
        return;
    }
    view.ListSelect(0);
    ChooseIsumSlots(existing);
    if (!view.RunDialog(InterleavedTemplate())) return;
    const int change = ActiveIsumSlots() - static_cast<int>(existing.size());
    DlgDefBlock.nused = std::clamp(WorkUsed() + change, WorkBase(), kMaxSpectra);
    RebuildList(view, true);
}

void AddDefinition(SpectrumDefView& view, SpectrumDefView::Sub sub)
{
    const int slot = FindFreeSpectrum();
    if (slot < 0) return;
    if (!view.RunDialog(sub)) return;
    if (ShowSpecDefinition(view, slot, 0, 0) && slot == DlgDefBlock.nused) ++DlgDefBlock.nused;
}

void EditDefinition(SpectrumDefView& view)
{
    const int position = view.ListSelection();
    if (position < 0 || position >= DlgListCount) return;
    DlgEditSpectrum = DlgListMap[position];
    if (IsInterleavedSum(DlgEditSpectrum)) {
        Interleaved(view);
        return;
    }
    SpectrumDefView::Sub sub;
    switch (DlgSpecHead[DlgEditSpectrum].active & ActiveBits::KindMask) {
    case KindMap: sub = SpectrumDefView::Sub::ListMap; break;
    case KindSum: case KindDif: case KindCop: case KindDll: case KindSweepHistory: sub = SpectrumDefView::Sub::CalcSpec; break;
    case KindTof: sub = SpectrumDefView::Sub::CalcTof; break;
    case KindSca: sub = SpectrumDefView::Sub::ScalerTof; break;
    default: return;
    }
    if (view.RunDialog(sub)) ShowSpecDefinition(view, DlgEditSpectrum, 1, position);
}

void DeleteDefinition(SpectrumDefView& view)
{
    const int position = view.ListSelection();
    if (position < 0 || position >= DlgListCount) return;
    const int slot = DlgListMap[position];
    view.ListDelete(position);
    std::memset(&DlgSpecHead[slot], 0, kSettingDialogBytes);
    if (slot == DlgDefBlock.nused - 1) --DlgDefBlock.nused;
    --DlgListCount;
    for (int p = position; p < DlgListCount; ++p) DlgListMap[p] = DlgListMap[p + 1];
    view.ListSelect(0);
}

bool RefusedWhileAcquiring()
{
    if (!AnyModuleAcquiring()) return false;
    ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
    return true;
}

void WriteSectionEdits()
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        SectionEdit& e = DlgSectionEdits[s];
        if (SpectrumTexts* texts = SpecTexts(s)) {
            if (e.name) std::memcpy(texts->cmline[kCmlineName], e.namebuf, sizeof e.namebuf);
            if (e.unit) std::memcpy(texts->calunit, e.unitbuf, sizeof e.unitbuf);
        }
        if (double* values = SpecValues(s); values && e.cal) {
            values[SpectrumValue::caloff] = e.caloff;
            values[SpectrumValue::calfact] = e.calfact;
        }
    }
}

// A question of the apply step is open: the dialog takes no command meanwhile (the message box
// belongs to the main window, so the dialog's buttons still reach it).
bool gQuestionOpen = false;

// True when applying the definitions of the working copies below `used` (none beyond) may go
// on: the layout they make clears no counts, or the user agreed. Asked before anything changes.
bool DefinitionsAgreed(int used, const char* cause)
{
    struct QuestionTime {
        QuestionTime() { gQuestionOpen = true; }
        ~QuestionTime() { gQuestionOpen = false; }
    } question;
    LayoutPlan plan;
    const auto setting = std::make_unique<SettingData[]>(kMaxSpectra);
    std::copy(std::begin(gSetting), std::end(gSetting), setting.get());
    TAVSetting tav[kMaxModules];
    std::copy(std::begin(gTav), std::end(gTav), std::begin(tav));
    for (int s = WorkBase(); s < kMaxSpectra; ++s) {
        if (s < used) std::memcpy(&setting[s], &DlgSpecHead[s], kSettingDialogBytes);
        else std::memset(&setting[s], 0, kSettingDialogBytes);
    }
    PlanCalcSpectra(setting.get(), tav);
    PlanInputActiveWords(setting.get(), tav, nullptr, gDef.sysdef);
    plan.Step(setting.get(), tav);
    return CountsClearAgreed(CountsCleared(plan), cause, "the definitions");
}

} // namespace

void CopyDefsToDlg()
{
    for (int s = 0; s < kMaxSpectra; ++s) std::memcpy(&DlgSpecHead[s], &gSetting[s], kSettingDialogBytes);
    DlgDefBlock = gDef;
}

int ShowSpecDefinition(SpectrumDefView& view, int slot, int replace, int position)
{
    if (!IsTableSlot(slot)) return 0;
    SettingData& d = DlgSpecHead[slot];
    if ((d.active & ActiveBits::KindMask) == KindNone) {
        d.active = 0;
        return 0;
    }
    uint32_t ydim = 0;
    if ((d.active & ActiveBits::KindMask) == KindMap) {
        // Sources outside the table have no channels.
        const int64_t xrange = WorkRange(DecodeSpecRef(static_cast<uint16_t>(d.param & 0xFFFF)));
        const int64_t yrange = WorkRange(DecodeSpecRef(static_cast<uint16_t>(d.param >> 16)));
        if (xrange < d.xdim) d.xdim = static_cast<int32_t>(std::min<int64_t>(xrange, INT32_MAX));
        if (d.xdim <= 0) {
            d.active = 0;
            return 0;
        }
        int64_t rows = d.range / static_cast<uint32_t>(d.xdim);
        if (yrange < rows) {
            rows = std::min<int64_t>(yrange, static_cast<int64_t>(kMaxCountsChannels) / d.xdim);
            d.range = static_cast<uint32_t>(d.xdim * rows);
        }
        ydim = static_cast<uint32_t>(rows);
    }
    std::string line = SpectrumLine(slot, d, ydim);
    const uint32_t cond = d.active >> ActiveBits::CondShift;
    if (cond > 0 && cond <= kMaxConditions) line += "\t" + std::string(ConditionTable[cond - 1].name, strnlen(ConditionTable[cond - 1].name, 40));
    if (replace == 0) {
        view.ListAdd(line);
        if (DlgListCount < kMaxSpectra) DlgListMap[DlgListCount++] = slot;
    } else {
        view.ListReplace(position, line);
    }
    return 1;
}

int FindFreeSpectrum()
{
    const int base = WorkBase();
    int slot = -1;
    for (int s = base; s < std::min(DlgDefBlock.nused, kMaxSpectra); ++s)
        if (DlgSpecHead[s].active == 0) {
            slot = s;
            break;
        }
    if (slot < 0) {
        if (DlgDefBlock.nused <= base) {
            slot = base;
            DlgDefBlock.nused = base;
        } else if (DlgDefBlock.nused >= kMaxSpectra) {
            ServerMessageBox("No more Spectra possible!", kMbOk);
        } else {
            slot = DlgDefBlock.nused;
        }
    }
    if (gSetting[0].range > 65536) {
        SendFrameCommand(kFrameBeforeMessage);
        ShowWaitInfo(kMessageMs, "Please use a range <= 65536!");
        FrameToFront();
        slot = -1;
    }
    DlgEditSpectrum = slot;
    return slot;
}

int FindFreeSpectra()
{
    const int base = WorkBase();
    int found = 0;
    int slots[3] = {-1, -1, -1};
    const int used = std::max(DlgDefBlock.nused, base);
    for (int s = base; s < std::min(used, kMaxSpectra) && found < 3; ++s)
        if (DlgSpecHead[s].active == 0) slots[found++] = s;
    for (int s = used; found < 3; ++s) slots[found++] = s;
    for (int s : slots)
        if (!IsTableSlot(s) || s < base || DlgSpecHead[s].active != 0) {
            ServerMessageBox("No more Spectra possible!", kMbOk);
            return -1;
        }
    std::copy(slots, slots + 3, DlgIsumSlots);
    return slots[0];
}

void InitSetDisplay(SpectrumDefView& view)
{
    CopyDefsToDlg();
    std::memset(DlgSectionEdits, 0, sizeof DlgSectionEdits);
    view.ListReset();
    DlgListCount = 0;
    for (int s = WorkBase(); s < WorkUsed(); ++s) ShowSpecDefinition(view, s, 0, 0);
    const bool idle = gStatus[std::clamp(DlgModule, 0, kMaxSpectra - 1)].state == 0;
    for (int id : kRunButtons) view.Enable(id, idle);
    view.Show(IDC_SD_ADDTOF, (DlgModSetting[0].sweepmode & 1) && Model(0) != 5);
    const uint32_t mode = gTav[0].sweepmode;
    view.Show(IDC_SD_INTERLEAVED, Model(0) == 6 ? (mode & 0x49) == 0x41 : (mode & 0x4041) == 0x4041);
    DlgSourceModule = std::clamp(DlgSourceModule, 0, ModuleCount() - 1);
    view.Show(IDC_SD_ADDSCALER, gScSetting[DlgSourceModule].scstamp != 0);
}

namespace {

// The apply step; `agreed` when the question was asked already (Delete All asks before it
// clears the definitions).
bool ApplyDefs(SpectrumDefView& view, bool agreed)
{
    // The apply step frees and re-creates sections that a running evaluation fills.
    if (RefusedWhileAcquiring()) return false;
    // An operation: a command that arrives during its question runs after it.
    OperationScope operation(ScopeKind::Operation);
    const int base = WorkBase();
    const int used = WorkUsed();
    // Counts that the new layout clears go only after a question; a run started meanwhile is
    // not re-laid out under.
    if (!agreed && (!DefinitionsAgreed(used, "these spectrum definitions") || RefusedWhileAcquiring())) return false;
    for (int s = 0; s < used; ++s) {
        if (s >= base) {
            std::memcpy(&gSetting[s], &DlgSpecHead[s], kSettingDialogBytes);
        } else if (DlgSectionEdits[s].threshold) {
            // Of a base spectrum only what the definition dialogs changed: a threshold or a
            // pair distance; the rest may have changed while the dialog was open.
            gSetting[s].bitshift = (gSetting[s].bitshift & 0xFFFFu) | (DlgSpecHead[s].bitshift & 0xFFFF0000u);
        }
    }
    gDef.nused = used;
    for (int s = base; s < kDefDataSpectra; ++s) gDef.activewords[s] = DlgSpecHead[s].active;
    WriteSectionEdits();
    std::memset(DlgSectionEdits, 0, sizeof DlgSectionEdits);
    view.ListReset();
    DlgListCount = 0;
    for (int s = used; s < kMaxSpectra; ++s) {
        std::memset(&gSetting[s], 0, kSettingDialogBytes);
        FreeSpectrumMemory(s);
    }
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    AllocSpectra();
    for (int s = 0; s < std::clamp(gDef.nused, 0, kMaxSpectra); ++s) StoreSpectrumSetting(s);
    if (gSections.LayoutChanged.exchange(0, std::memory_order_relaxed)) PostStatusToAll(StatusLayoutChanged);
    PostStatusToAll(StatusMappingChanged);
    TellThresholdsThatArePairDistances(Model(0) == 6);
    return true;
}

} // namespace

bool ApplySpectrumDefs(SpectrumDefView& view)
{
    return ApplyDefs(view, false);
}

void CloseSetDisplay()
{
    hSetDisplayDlg = nullptr;
    gShell.ClientDialogOpen = 0;
    std::memset(DlgSectionEdits, 0, sizeof DlgSectionEdits);
}

int SetDisplayCommand(SpectrumDefView& view, int id)
{
    if (gQuestionOpen) return -1;
    switch (id) {
    case 1:
        if (!ApplySpectrumDefs(view)) return -1;
        CloseSetDisplay();
        return 1;
    case 2:
        CloseSetDisplay();
        return 0;
    case IDC_SD_ADDMULTI: AddDefinition(view, SpectrumDefView::Sub::ListMap); break;
    case IDC_SD_ADDCALC: AddDefinition(view, SpectrumDefView::Sub::CalcSpec); break;
    case IDC_SD_ADDTOF: AddDefinition(view, SpectrumDefView::Sub::CalcTof); break;
    case IDC_SD_ADDSCALER: AddDefinition(view, SpectrumDefView::Sub::ScalerTof); break;
    case IDC_SD_EDIT: EditDefinition(view); break;
    case IDC_SD_DELETE: DeleteDefinition(view); break;
    case IDC_SD_INTERLEAVED: Interleaved(view); break;
    case IDC_SD_DELETEALL: {
        if (RefusedWhileAcquiring()) break;
        OperationScope operation(ScopeKind::Operation);
        if (!DefinitionsAgreed(WorkBase(), "all derived spectra deleted") || RefusedWhileAcquiring()) break;
        view.ListReset();
        // The derived slots go; pending names of base spectra stay for the apply step.
        for (int s = WorkBase(); s < kMaxSpectra; ++s) DlgSectionEdits[s] = {};
        ClearCalcSpectra(0);
        DlgDefBlock = gDef;
        ApplyDefs(view, true);
        break;
    }
    case IDC_SD_CONDITIONS: view.RunDialog(SpectrumDefView::Sub::Conditions); break;
    default: break;
    }
    return -1;
}
