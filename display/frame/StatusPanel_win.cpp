// The status panel: a modeless dialog docked left of the displays that shows the state of every
// module and the totals of the input spectra. The KORV family has templates; a family whose
// template is missing gets no panel.
#include "StatusPanel_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceFamily.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Options.h"
#include "ServerData.h"
#include "TextLines.h"

StatusPanelState gPanel;

namespace {

void SetText(HWND panel, int id, const char* text)
{
    if (id) SetDlgItemTextA(panel, id, text);
}

void SetNumber(HWND panel, int id, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetText(panel, id, text);
}

void ShowField(HWND panel, int id, bool show)
{
    if (HWND w = id ? GetDlgItem(panel, id) : nullptr) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

int PanelModules()
{
    return std::clamp(ClampedModules(), 0, 4);
}

const double* ValuesOf(int s)
{
    if (s < 0 || s >= kMaxSpectra || gServer.bytes[s].values < kValueSectionBytes) return nullptr;
    return gServer.views[s].valueview;
}

double ValueSlot(int s, int slot)
{
    const double* v = ValuesOf(s);
    return v ? v[slot] : 0.0;
}

uint32_t MemoryWord(int m)
{
    return m >= 0 && m < kModuleRecords ? gServer.tav[m].memmode : 0;
}

const StatusData& StatusOf(int s)
{
    static const StatusData kNone{};
    return s >= 0 && s < kMaxSpectra ? gServer.status[s] : kNone;
}

// The unit number in the module caption, when the module has one.
void ShowUnitNumber(HWND panel, int m)
{
    if (m < 0 || m >= 4) return;
    const uint32_t unit = gServer.tav[m].unitnumber;
    if (unit == 0) return;
    char text[24];
    std::snprintf(text, sizeof text, "#%u", unit);
    SetText(panel, kKorvModuleIds[m].caption, text);
}

// FIFO caption and clock of a present module.
void ShowModuleCaptions(HWND panel, int m)
{
    const KorvModuleIds& ids = kKorvModuleIds[m];
    const uint32_t memory = MemoryWord(m);
    if (!(memory & 8u)) return;
    SetText(panel, ids.fifoCaption, KorvFifoCaption(static_cast<int>(memory & 7u)));
    const double status15 = ValueSlot(m, SpectrumValue::monitor15);
    const uint32_t bits = status15 >= 0 && status15 < 4294967296.0 ? static_cast<uint32_t>(status15) : 0;
    if (gServer.tav[m].extclk != 0) {
        SetText(panel, ids.clock, "Ext. Clk");
        ShowField(panel, ids.clock, true);
    } else if (bits & (1u << 8)) {
        SetText(panel, ids.clock, "Oven Osc");
        ShowField(panel, ids.clock, true);
    } else {
        ShowField(panel, ids.clock, false);
    }
}

void ShowGauge(HWND panel, int m)
{
    const int position = KorvFifoGauge(ValueSlot(m, SpectrumValue::monitor17), static_cast<int>(MemoryWord(m) & 7u));
    if (position >= 0) SendDlgItemMessageA(panel, kKorvModuleIds[m].gauge, PBM_SETPOS, position, 0);
}

uint32_t StatusBits(int m)
{
    const double v = ValueSlot(m, SpectrumValue::monitor15);
    return v >= 0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0;
}

// A KORV module block from the status record of the module's first spectrum m.
void ShowKorvModule(HWND panel, int m, bool withState, bool dataLostAlways)
{
    const KorvModuleIds& ids = kKorvModuleIds[m];
    const StatusData& st = StatusOf(m);
    if (withState) {
        SetText(panel, ids.state, KorvStateText(st.state));
        // With one module the panel has no ID button at all.
        ShowField(panel, ids.idButton, st.state != 1 && PanelModules() >= 2);
    }
    SetNumber(panel, ids.time, "%.3lf", st.realtime);
    SetText(panel, ids.sweeps, Thousands(st.sweeps).c_str());
    SetText(panel, ids.starts, Thousands(st.starts).c_str());
    const uint32_t memory = MemoryWord(m);
    char text[16];
    std::snprintf(text, sizeof text, "%u", 2u * ((memory >> 4) & 3u) + 2u);
    SetText(panel, ids.dataLength, text);
    const uint32_t bits = StatusBits(m);
    if (dataLostAlways || (bits & 3u) == 2u) {
        gPanel.dataLost[m] = (bits >> 13) & 1u;
        CheckDlgButton(panel, ids.dataLost, gPanel.dataLost[m] ? BST_CHECKED : BST_UNCHECKED);
    }
    ShowGauge(panel, m);
}

void ShowUsb(HWND panel, int m)
{
    char text[16];
    std::snprintf(text, sizeof text, "USB%u", (MemoryWord(m) >> 2) & 3u);
    SetText(panel, kKorvModuleIds[m].usb, text);
}

void ShowInputLine(HWND panel, int line, int s)
{
    if (line < 0 || line >= 8) return;
    const StatusData& st = StatusOf(s);
    SetText(panel, kInputTotals[line], Thousands(st.totalsum).c_str());
    SetText(panel, kInputRoiSums[line], Thousands(st.roisum).c_str());
    SetText(panel, kInputRoiRates[line], Thousands(st.roirate).c_str());
}

void KorvSpectrumStatus(HWND panel, int s)
{
    const int M = std::max(PanelModules(), 1);
    if (!gPanel.selectMode) {
        if (s == 0) {
            ShowKorvModule(panel, 0, true, true);
            ShowUsb(panel, 0);
            ShowInputLine(panel, 0, 0);
        } else if (s <= 2 && s < M) {
            ShowKorvModule(panel, s, false, false);
            if (s == 2) ShowUsb(panel, 2);
        }
        if (s >= 1 && s < gServer.compact.baseSpectra) ShowInputLine(panel, s, s);
        return;
    }
    const int m = s % M, i = s / M;
    if (s < M) ShowKorvModule(panel, m, true, true);
    if (m == gPanel.selectedModule) ShowInputLine(panel, i, s);
}

void InitPanel(HWND panel)
{
    // Docked at the left of the frame's client area, below the tool bar, above the status bar.
    RECT client{}, own{};
    GetClientRect(gFrame.frame, &client);
    GetWindowRect(panel, &own);
    const int top = 24 + ((gOptions.toolbar & 1) ? ToolbarRows() * kToolbarRowHeight : 0);
    const int bottom = client.bottom - (gOptions.statusbar ? gFrame.statusBarHeight : 0);
    MoveWindow(panel, 0, top, own.right - own.left, std::max(bottom - top, 0), TRUE);
    const int M = PanelModules();
    if (M < 2) {
        ShowField(panel, kModuleCombo, false);
        ShowField(panel, kKorvModuleIds[0].idButton, false);
        ShowField(panel, kKorvModuleIds[0].caption, false);
    }
    if (gPanel.selectMode) {
        for (int m = 0; m < M; ++m) {
            const char letter[2] = {static_cast<char>('A' + m), 0};
            SendDlgItemMessageA(panel, kModuleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter));
        }
        if (gPanel.selectedModule < 0 || gPanel.selectedModule >= M) gPanel.selectedModule = 0;
        SendDlgItemMessageA(panel, kModuleCombo, CB_SETCURSEL, gPanel.selectedModule, 0);
    }
    for (int m = 0; m < 4; ++m) {
        SendDlgItemMessageA(panel, kKorvModuleIds[m].gauge, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendDlgItemMessageA(panel, kKorvModuleIds[m].gauge, PBM_SETPOS, 0, 0);
    }
    if (gPanel.selectMode) {
        ShowInputLabels(panel, gPanel.selectedModule);
    } else {
        for (int m = 0; m < 4; ++m) {
            ShowField(panel, kKorvModuleIds[m].temperature, false);
            ShowField(panel, kKorvModuleIds[m].usb, false);
        }
    }
    for (int m = 0; m < std::max(M, 1); ++m) {
        ShowUnitNumber(panel, m);
        ShowModuleCaptions(panel, m);
        CheckDlgButton(panel, kKorvModuleIds[m].dataLost, gPanel.dataLost[m] ? BST_CHECKED : BST_UNCHECKED);
    }
}

void OnIdButton(HWND panel, int m)
{
    if (m < 0 || m >= PanelModules() || !gFrame.rovud.LedBlink) return;
    KORV_ROVUD(LedBlink, m);
    KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
    ShowUnitNumber(panel, m);
}

} // namespace

PanelFacts CurrentPanelFacts()
{
    PanelFacts f{};
    f.family = gOptions.family;
    f.statusbox = gOptions.statusbox;
    f.modules = ClampedModules();
    f.baseSpectra = gServer.compact.baseSpectra;
    const int base = std::clamp(gServer.compact.baseSpectra, 0, kDefDataSpectra);
    for (int s = 0; s < base; ++s)
        if (gServer.def.activewords[s] != 0) f.highestActive = s + 1;
    for (int k = 0; k < 8; ++k) f.active[k] = k < base && gServer.def.activewords[k] != 0;
    // The server does not publish the input counts: a count of 0 is taken as the base spectra
    // shared over the modules (the largest input count of the interleaved numbering).
    const int modules = std::max(f.modules, 1);
    for (int m = 0; m < 4; ++m)
        f.inputs[m] = gServer.cdef.inputcount[m] > 0 ? gServer.cdef.inputcount[m] : gServer.def.nbase / modules;
    f.activeEnd = gServer.cdef.def.nactivebase;
    f.defWord0 = gServer.cdef.def.reserved0;
    f.baseSlots = gServer.cdef.def.nbaseslots;
    f.furtherOfModule0 = gServer.cdef.furtherspectra[0];
    for (int m = 0; m < std::min(f.modules, kModuleRecords); ++m) {
        const uint32_t sweep = gServer.tav[m].sweepmode;
        if (sweep & ((1u << 16) | (1u << 17))) ++f.scalerModules;
        else ++f.analyzerModules;
        f.extended = f.extended || (gServer.tav[m].memmode & (1u << 7));
    }
    f.module0Bit17 = gServer.tav[0].sweepmode & (1u << 17);
    return f;
}

void CreateStatusPanel()
{
    DestroyStatusPanel();
    gPanel.selectMode = 0;
    const PanelTemplate t = ChooseStatusPanel(CurrentPanelFacts());
    if (t.name.empty() || !FindResourceA(gFrame.instance, t.name.c_str(), RT_DIALOG)) return;
    gPanel.selectMode = t.selectMode ? 1 : 0;
    InitCommonControls();
    gFrame.statusPanel = CreateDialogParamA(gFrame.instance, t.name.c_str(), gFrame.frame, StatusPanelDlgProc, 0);
    if (!gFrame.statusPanel) return;
    RECT r{};
    GetClientRect(gFrame.frame, &r);
    SendMessageA(gFrame.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    ShowListFileName(gFrame.statusPanel);
    for (int s = 0; s < std::min(PanelModules(), 4); ++s) ShowSpectrumStatus(gFrame.statusPanel, s);
}

void DestroyStatusPanel()
{
    if (gFrame.statusPanel) DestroyWindow(gFrame.statusPanel);
    gFrame.statusPanel = nullptr;
}

INT_PTR CALLBACK StatusPanelDlgProc(HWND panel, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitPanel(panel);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        for (int m = 0; m < 4; ++m)
            if (id == kKorvModuleIds[m].idButton) {
                OnIdButton(panel, m);
                return TRUE;
            }
        for (int m = 0; m < 4; ++m)
            if (id == kKorvModuleIds[m].dataLost) {
                // An indicator: a click puts back the shown state.
                CheckDlgButton(panel, id, gPanel.dataLost[m] ? BST_CHECKED : BST_UNCHECKED);
                return TRUE;
            }
        if (id == kModuleCombo && HIWORD(wParam) == CBN_SELCHANGE && gPanel.selectMode) {
            const LRESULT chosen = SendDlgItemMessageA(panel, kModuleCombo, CB_GETCURSEL, 0, 0);
            if (chosen >= 0 && chosen < PanelModules()) gPanel.selectedModule = static_cast<int32_t>(chosen);
            ShowInputLabels(panel, gPanel.selectedModule);
            for (int s = 0; s < std::clamp(gServer.compact.baseSpectra, 0, kMaxSpectra); ++s)
                ShowSpectrumStatus(panel, s);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void ShowSpectrumStatus(HWND panel, int s)
{
    if (!panel || s < 0 || s >= kMaxSpectra) return;
    // Only the KORV family has panels.
    if (gOptions.family == FamilyKorv) KorvSpectrumStatus(panel, s);
}

void ShowModuleStatus(HWND panel, int m)
{
    if (!panel || m < 0 || m >= 4) return;
    SetNumber(panel, kKorvModuleIds[m].temperature, "%7.1lf", ValueSlot(m, SpectrumValue::temperature));
}

void ShowInputLabels(HWND panel, int m)
{
    for (int i = 0; i < 8; ++i) {
        const std::string label = InputLabel(m, i);
        if (!label.empty()) SetText(panel, kInputButtons[i], label.c_str());
    }
}

void ShowFurtherLabels(HWND panel, int m)
{
    if (m < 0 || m > 5) return;
    for (int i = 0; i < 8; ++i) {
        char label[8];
        std::snprintf(label, sizeof label, "%c_%d", 'a' + m, i + 1);
        SetText(panel, kFurtherButtons[i], label);
    }
}

void ShowListFileName(HWND panel)
{
    if (!panel) return;
    char name[sizeof DatSetting{}.lumname];
    CopyBounded(name, sizeof name, gServer.dat.lumname, sizeof gServer.dat.lumname);
    SetText(panel, kListFileField, name);
    for (int m = 0; m < PanelModules(); ++m) ShowModuleCaptions(panel, m);
}

void RefreshStatusPanel()
{
    if (!gFrame.statusPanel) return;
    ShowListFileName(gFrame.statusPanel);
    for (int s = 0; s < std::clamp(gServer.compact.baseSpectra, 0, kMaxSpectra); ++s)
        ShowSpectrumStatus(gFrame.statusPanel, s);
}

void RefreshModuleLines()
{
    HWND panel = gFrame.statusPanel;
    if (!panel) return;
    const int m = ClampedModules();
    const int family = gOptions.family;
    ShowModuleStatus(panel, 0);
    if (family == FamilyLum4 || family == FamilyNubis || family == FamilyKorv) {
        for (int k = 1; k < std::min(m, 4); ++k) ShowModuleStatus(panel, k);
    } else {
        for (int k = 1; k <= 2; ++k)
            if (m > k && (gServer.tav[k].memmode & 1u)) ShowModuleStatus(panel, k);
    }
}

void SetStatusPanelMode(int mode)
{
    if (gOptions.statusbox == mode) return;
    gOptions.statusbox = mode;
    HMENU menu = GetMenu(gFrame.frame);
    static constexpr UINT kItems[3] = {kCmdStatusNone, kCmdStatusSmall, kCmdStatusLarge};
    for (int i = 0; i < 3; ++i)
        CheckMenuItem(menu, kItems[i], MF_BYCOMMAND | (i == mode ? MF_CHECKED : MF_UNCHECKED));
    DrawMenuBar(gFrame.frame);
    if (mode == 0) {
        DestroyStatusPanel();
        RECT r{};
        GetClientRect(gFrame.frame, &r);
        PostMessageA(gFrame.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    } else {
        CreateStatusPanel();
        const int base = std::clamp(gServer.compact.baseSpectra, 0, kDefDataSpectra);
        for (int s = 0; s < base; ++s)
            if (gServer.def.activewords[s] != 0) ShowSpectrumStatus(gFrame.statusPanel, s);
    }
    PostMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

bool StatusPanelCommand(UINT id)
{
    switch (id) {
    case 145: RefreshModuleLines(); return true;
    case kCmdStatusLarge: SetStatusPanelMode(2); return true;
    case kCmdStatusSmall: SetStatusPanelMode(1); return true;
    case kCmdStatusNone: SetStatusPanelMode(0); return true;
    default: return false;
    }
}
