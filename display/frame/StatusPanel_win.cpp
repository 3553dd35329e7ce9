// The status panel: a modeless dialog docked left of the displays that shows the state of every
// module and the totals of the spectra. Its template comes from the family's rule; a template
// the program lacks leaves the program without a panel.
#include "StatusPanel_win.h"

#include <commctrl.h>

#include <algorithm>

#include "DeviceFamily.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Options.h"
#include "ServerData.h"

namespace {

// The panel's controls as its rules see them.
class PanelWindow final : public PanelControls {
public:
    explicit PanelWindow(HWND panel) : panel_(panel) {}
    // A text the control already shows is not written again: the timer writes every line on
    // each tick, and a written text repaints its control.
    void SetText(int id, const std::string& text) override
    {
        // The text is read back into 128 bytes, so at most 127 characters arrive. A count of 127
        // may mean a cut text, which is why it never counts as equal and the control is written
        // again.
        char shown[128];
        const UINT n = GetDlgItemTextA(panel_, id, shown, sizeof shown);
        if (n < sizeof shown - 1 && text == std::string(shown, n)) return;
        SetDlgItemTextA(panel_, id, text.c_str());
    }
    void Show(int id, bool on) override
    {
        // A template need not have every control the rules address; an id it lacks is skipped
        // here.
        if (HWND w = GetDlgItem(panel_, id)) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
    }
    void Check(int id, bool on) override { CheckDlgButton(panel_, id, on ? BST_CHECKED : BST_UNCHECKED); }
    void InitGauge(int id) override
    {
        SendDlgItemMessageA(panel_, id, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendDlgItemMessageA(panel_, id, PBM_SETPOS, 0, 0);
    }
    void SetGauge(int id, int position) override { SendDlgItemMessageA(panel_, id, PBM_SETPOS, position, 0); }
    // The old entries go first, so a second filling does not append to them. CB_SETCURSEL with -1
    // clears the selection, and as it sends no CBN_SELCHANGE, filling a box does not run
    // OnModuleCombo.
    void FillCombo(int id, const std::vector<std::string>& entries, int selected) override
    {
        SendDlgItemMessageA(panel_, id, CB_RESETCONTENT, 0, 0);
        for (const std::string& e : entries)
            SendDlgItemMessageA(panel_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        SendDlgItemMessageA(panel_, id, CB_SETCURSEL, selected, 0);
    }

private:
    HWND panel_;
};

// The panel keeps the width its template gave it; only the height follows the frame. With a client
// bottom of 600, no tool bar and a status bar of 20, the top is 24 and the height 580 - 24 = 556.
// A frame too low for the panel gives height 0, not a negative one.
void Dock(HWND panel)
{
    // At the left of the frame's client area, below the tool bar, above the status bar.
    RECT client{}, own{};
    GetClientRect(gFrame.frame, &client);
    GetWindowRect(panel, &own);
    const int top = 24 + ((gOptions.toolbar & 1) ? ToolbarRows() * kToolbarRowHeight : 0);
    const int bottom = client.bottom - (gOptions.statusbar ? gFrame.statusBarHeight : 0);
    MoveWindow(panel, 0, top, own.right - own.left, std::max(bottom - top, 0), TRUE);
}

void OnIdButton(PanelWindow& c, int block)
{
    const int m = PanelModuleOfBlock(block);
    // A block without a module, or a library without LedBlink, ends the click here, before the
    // settings are read and the caption is written.
    if (m < 0 || !gFrame.rovud.LedBlink) return;
    KORV_ROVUD(LedBlink, m);
    KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
    ShowUnitNumber(c, block, m);
}

// A module chosen in one of the combo boxes: the module of the entry.
void OnModuleCombo(HWND panel, int combo)
{
    // The entry's position is the index into PanelComboModules, so the box must have been filled
    // in that same order. With modules 1 and 3 listed, entry 1 means module 3. CB_GETCURSEL gives
    // -1 when nothing is selected, and the range test drops that.
    const LRESULT entry = SendDlgItemMessageA(panel, combo, CB_GETCURSEL, 0, 0);
    const std::vector<int> modules = PanelComboModules(combo);
    if (entry < 0 || entry >= static_cast<LRESULT>(modules.size())) return;
    const int m = modules[static_cast<size_t>(entry)];
    PanelWindow c(panel);
    // The settings are read before the selection below, so that the newly shown module is drawn
    // from fresh values.
    if (gOptions.family != FamilyKorv) KORV_ROVUD(GetTAVSetting, &gServer.tav[m], m);
    if (combo == kModuleCombo) SelectPanelModule(c, m);
    else SelectPanelModule2(c, m);
}

} // namespace

PanelFacts CurrentPanelFacts()
{
    PanelFacts f{};
    f.family = gOptions.family;
    f.statusbox = gOptions.statusbox;
    f.modules = PanelModules();
    f.baseSpectra = gServer.compact.baseSpectra;
    // LUM3 and RIVOS have only the compact definition with its 16 active words.
    const bool compact = gOptions.family == FamilyLum3 || gOptions.family == FamilyRivos;
    const uint32_t* active = compact ? gServer.compact.activeWords : gServer.def.activewords;
    // The count from the server is held within the array chosen above, 16 words or
    // kDefDataSpectra, before it bounds the loops.
    const int base = std::clamp(gServer.compact.baseSpectra, 0, compact ? 16 : kDefDataSpectra);
    // The last active spectrum wins: active words at 0 and 5 give 6, and none active leaves 0.
    for (int s = 0; s < base; ++s)
        if (active[s] != 0) f.highestActive = s + 1;
    // The test against base comes first, so a word beyond the base spectra counts as inactive and
    // is not read.
    for (int k = 0; k < 8; ++k) f.active[k] = k < base && active[k] != 0;
    // The server does not publish the input counts: a count of 0 is taken as the base spectra
    // shared over the modules (the largest input count of the interleaved numbering).
    for (int m = 0; m < 4; ++m)
        f.inputs[m] = gServer.cdef.inputcount[m] > 0 ? gServer.cdef.inputcount[m] : gServer.def.nbase / f.modules;
    f.activeEnd = gServer.cdef.def.nactivebase;
    f.defWord0 = gServer.cdef.def.reserved0;
    f.baseSlots = gServer.cdef.def.nbaseslots;
    f.furtherOfModule0 = gServer.cdef.furtherspectra[0];
    // Every module is counted once, as scaler or as analyzer; a single module with the Extended
    // bit is enough to set f.extended.
    for (int m = 0; m < std::min(f.modules, kModuleRecords); ++m) {
        if (gServer.tav[m].sweepmode & PanelBits::ScalerMode) ++f.scalerModules;
        else ++f.analyzerModules;
        f.extended = f.extended || (gServer.tav[m].memmode & PanelBits::Extended);
    }
    f.module0Bit17 = gServer.tav[0].sweepmode & (1u << 17);
    return f;
}

// The old panel goes first and select mode is cleared, so each early return leaves no panel and
// select mode 0.
void CreateStatusPanel()
{
    DestroyStatusPanel();
    gPanel.selectMode = 0;
    const PanelTemplate t = ChooseStatusPanel(CurrentPanelFacts());
    if (t.name.empty() || !FindResourceA(gFrame.instance, t.name.c_str(), RT_DIALOG)) return;
    // Set before the dialog is created: CreateDialogParamA runs WM_INITDIALOG, and with it
    // InitStatusPanel, before it returns.
    gPanel.selectMode = t.selectMode ? 1 : 0;
    // Registers the common control classes; a template with a progress bar could not be created
    // without them.
    InitCommonControls();
    gFrame.statusPanel = CreateDialogParamA(gFrame.instance, t.name.c_str(), gFrame.frame, StatusPanelDlgProc, 0);
    if (!gFrame.statusPanel) return;
    RECT r{};
    GetClientRect(gFrame.frame, &r);
    // The frame gets its unchanged client size as a WM_SIZE. It is sent, not posted, so the frame
    // has handled it before the lines below are filled.
    SendMessageA(gFrame.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    PanelWindow c(gFrame.statusPanel);
    ShowListFileName(c);
    // Only as many spectra as there are modules get their lines here; ApplyStatusPanelMode then
    // adds the active ones, and RefreshStatusPanel writes all of them.
    for (int s = 0; s < std::min(PanelModules(), kMaxModules); ++s) ShowSpectrumStatus(c, s);
}

void DestroyStatusPanel()
{
    if (gFrame.statusPanel) DestroyWindow(gFrame.statusPanel);
    // The refresh functions take a null handle as "no panel" and return at once.
    gFrame.statusPanel = nullptr;
}

INT_PTR CALLBACK StatusPanelDlgProc(HWND panel, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // gFrame.statusPanel is not assigned yet at this point, so the docking and the first
        // filling work on the handle passed in.
        Dock(panel);
        PanelWindow c(panel);
        InitStatusPanel(c);
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        PanelWindow c(panel);
        if (const int block = PanelIdButtonBlock(id); block >= 0) {
            OnIdButton(c, block);
            return TRUE;
        }
        if (PutBackIndicator(c, id)) return TRUE;
        // A combo box also reports opening, closing and focus through WM_COMMAND; only a changed
        // selection, and only in select mode, chooses a module.
        if ((id == kModuleCombo || id == kModuleCombo2) && HIWORD(wParam) == CBN_SELCHANGE && gPanel.selectMode) {
            OnModuleCombo(panel, id);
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
    if (!panel) return;
    PanelWindow c(panel);
    ShowSpectrumStatus(c, s);
}

void ShowModuleStatus(HWND panel, int m)
{
    if (!panel) return;
    PanelWindow c(panel);
    ShowModuleStatus(c, m);
}

void ShowListFileName(HWND panel)
{
    if (!panel) return;
    PanelWindow c(panel);
    ShowListFileName(c);
}

void RefreshStatusPanel()
{
    if (!gFrame.statusPanel) return;
    PanelWindow c(gFrame.statusPanel);
    ShowListFileName(c);
    ShowAllSpectra(c);
}

void RefreshModuleLines()
{
    if (!gFrame.statusPanel) return;
    PanelWindow c(gFrame.statusPanel);
    ShowModuleLines(c);
}

// Choosing the mode already set does nothing, so the panel is not rebuilt. A caller that has
// changed gOptions.statusbox itself must use ApplyStatusPanelMode, which has no such test.
void SetStatusPanelMode(int mode)
{
    if (gOptions.statusbox == mode) return;
    gOptions.statusbox = mode;
    ApplyStatusPanelMode();
}

void ApplyStatusPanelMode()
{
    const int mode = gOptions.statusbox;
    HMENU menu = GetMenu(gFrame.frame);
    // The index of an item is its mode, so comparing i with mode checks exactly one of the three.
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
        // CreateStatusPanel may leave no panel, when no template fits or the creation fails.
        if (gFrame.statusPanel) {
            PanelWindow c(gFrame.statusPanel);
            ShowActiveSpectra(c);
        }
    }
    // Posted, so that in mode 0 the tiling comes after the WM_SIZE posted above.
    PostMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

// True means the command was one of the panel's, even when there is no panel to refresh.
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
