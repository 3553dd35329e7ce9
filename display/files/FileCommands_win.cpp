/*
 * Carries out the file commands and the F-key commands: each asks the user through a dialog, then
 * passes the choice to the server or writes a file itself. Commands for data files share
 * gServer.dat and keep one order: read the setting, change some fields, publish it, then send the
 * request. Control files are written here from text built by the file rules, and option files go
 * through the option functions. FileCommand maps the menu ids to these functions, and
 * gFileCommands keeps names and choices between calls.
 */
#include "FileCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "DeviceFamily.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "ModalUi.h"
#include "Options.h"
#include "ServerData.h"
#include "StatusPanel_win.h"
#include "TextLines.h"
#include "resource.h"

FileCommandState gFileCommands;

namespace {

constexpr UINT kServerRunCommandText = 1123; // the server runs the data setting's command text
constexpr int kFcmdsConfirm = 970;
constexpr int kOpenDisplayList = 1136;

// Gives null instead of an empty string, so that the dialog is passed no folder at all when none
// is set.
const char* StartDir()
{
    return gOptions.startDir[0] ? gOptions.startDir : nullptr;
}

// The buffer `file` is both the proposed name and the result. The code picks the filter group by
// its tens and the preselected filter by its units: 42 opens group 4 with the third filter.
int ChooseFile(bool save, HWND owner, int code, char* file, const char* title, const char* initialDir)
{
    const std::string filters = FilterString(code, gOptions.family, !save);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The string holds zeros between its parts, so its data is passed as it is; the local must
    // live until the dialog returns. An unknown code gives an empty string and so no filters.
    ofn.lpstrFilter = filters.empty() ? nullptr : filters.data();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndexOf(code));
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileNameBytes;
    ofn.lpstrInitialDir = initialDir;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_HIDEREADONLY | (save ? 0 : OFN_FILEMUSTEXIST);
    // The dialog reads the buffer as its initial name, so it must end within its size.
    file[kFileNameBytes - 1] = '\0';
    // At least 1 on OK, because 0 means Cancel and the callers use the filter less 1 as the format
    // number.
    if (save) return UiGetSaveFileName(&ofn) ? static_cast<int>(std::max<DWORD>(ofn.nFilterIndex, 1)) : 0;
    return UiGetOpenFileName(&ofn) ? 1 : 0;
}

// Posts instead of sending, so the caller does not wait for the server, and does nothing when the
// server's window is gone.
void PostToServer(UINT id)
{
    if (gFrame.server && IsWindow(gFrame.server)) PostMessageA(gFrame.server, WM_COMMAND, id, 0);
}

// Called before a command changes single fields: the whole record is stored back afterwards, so
// the other fields have to be current.
void ReadDatSetting()
{
    KORV_ROVUD(GetDatSetting, &gServer.dat);
}

// Store, announce, and prepare the server for a data request.
void PublishDatSetting(int spectrum)
{
    KORV_ROVUD(StoreDatSetting, &gServer.dat);
    KORV_ROVUD(NewSetting, spectrum);
    KORV_ROVUD0(NewData);
}

bool WriteControlFile(const char* name, const std::string& text)
{
    TextFile file(name, "w");
    // Closing is part of the test, since buffered text may fail to reach the disk only then. The
    // && order keeps fputs from running on a file that did not open.
    const bool ok = file && std::fputs(text.c_str(), file.get()) >= 0 && file.Close();
    if (!ok) {
        char message[kFileNameBytes + 40];
        std::snprintf(message, sizeof message, "Cannot open file %s for saving!", name);
        ShowFrameMessage(message, MB_OK | MB_ICONEXCLAMATION);
    }
    return ok;
}

// The remembered control-file name through the save dialog, with ".CTL"; false on Cancel.
bool ChooseControlFile(char (&name)[kFileNameBytes], int spectrum)
{
    char title[64];
    std::snprintf(title, sizeof title, "Save Control commands for ADC%d", spectrum + 1);
    // The dialog edits the remembered name in place, so the next save proposes the name chosen
    // last.
    if (!ChooseSaveFile(gFrame.frame, 10, name, title, StartDir()) || !name[0]) return false;
    CopyBounded(name, sizeof name, WithExtension(name, ".CTL").c_str());
    return true;
}

// The copy has room for kTitleBytes characters and a terminator, so a title that fills its field
// keeps its last character.
std::string DisplayTitle(const DisplayRecord& d)
{
    char title[kTitleBytes + 1];
    CopyBounded(title, sizeof title, d.title, kTitleBytes);
    return title;
}

void FillOpenDisplayList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kOpenDisplayList);
    const INT tabs[2] = {10, 40};
    SendMessageA(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    for (int i = 0; i < gDisplays.baseCount; ++i) {
        const DisplayRecord* d = DisplayAt(i);
        if (!d) continue;
        // Keeps a record's spectrum number within the settings array before it is used as an
        // index.
        const int s = std::clamp(d->spectrum, 0, kMaxSpectra - 1);
        const uint32_t kind = gServer.settings[s].active & 0xFu;
        char line[128];
        const std::string title = DisplayTitle(*d);
        // Kinds 3 and 11 are listed with two dimensions. The last indexes count from 0, so 99 and
        // 49 are shown as 100x50.
        if (kind == 3 || kind == 11)
            std::snprintf(line, sizeof line, "\t%dx%d\t%s", d->full.xLast + 1, d->full.yLast + 1, title.c_str());
        else
            std::snprintf(line, sizeof line, "\t%d\t%s", d->full.xLast + 1, title.c_str());
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // Matches the line selected above, so OK without a click opens the first spectrum.
    gFileCommands.chosenSpectrum = 0;
}

} // namespace

void ResetFileCommands()
{
    gFileCommands = FileCommandState{};
}

int ChooseOpenFile(HWND owner, int code, char* file, const char* title, const char* initialDir)
{
    return ChooseFile(false, owner, code, file, title, initialDir);
}

int ChooseSaveFile(HWND owner, int code, char* file, const char* title, const char* initialDir)
{
    return ChooseFile(true, owner, code, file, title, initialDir);
}

// Puts the key's text into the shared setting and then tells the server to run it. The posted
// message carries only an id, so the text must be stored before it is posted. A number outside
// 1..kFunctionKeys does nothing.
void ExecProgCmd(int n)
{
    if (n < 1 || n > kFunctionKeys) return;
    ReadDatSetting();
    CopyBounded(gServer.dat.cmdtext, sizeof gServer.dat.cmdtext, gOptions.fkeys[n - 1], kFunctionKeyBytes);
    KORV_ROVUD(StoreDatSetting, &gServer.dat);
    KORV_ROVUD(NewSetting, 0);
    PostToServer(kServerRunCommandText);
}

INT_PTR CALLBACK FcmdsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        for (int i = 0; i < kFunctionKeys; ++i) {
            char text[kFunctionKeyBytes];
            CopyBounded(text, sizeof text, gOptions.fkeys[i], kFunctionKeyBytes);
            // The limit agrees with the smaller buffer that IDOK reads into. It restrains typing,
            // not text set by the program.
            SendDlgItemMessageA(dialog, kFcmdsFirstEdit + i, EM_LIMITTEXT, kFunctionKeyBytes - 2, 0);
            SetDlgItemTextA(dialog, kFcmdsFirstEdit + i, text);
        }
        CheckDlgButton(dialog, kFcmdsConfirm, gOptions.confirmstart ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // When the fields are not accepted the dialog stays open and gOptions is unchanged.
            if (!FieldsTaken(dialog, FcmdsFields())) return TRUE;
            for (int i = 0; i < kFunctionKeys; ++i) {
                // At most 38 characters of each field.
                char text[kFunctionKeyBytes - 1] = {};
                GetDlgItemTextA(dialog, kFcmdsFirstEdit + i, text, sizeof text);
                CopyBounded(gOptions.fkeys[i], kFunctionKeyBytes, text);
            }
            gOptions.confirmstart = IsDlgButtonChecked(dialog, kFcmdsConfirm) == BST_CHECKED ? 1 : 0;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK OpenDisplayDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        FillOpenDisplayList(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kOpenDisplayList: {
            const int code = HIWORD(wParam);
            if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return FALSE;
            const LRESULT line = SendDlgItemMessageA(dialog, kOpenDisplayList, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 when no line is selected; the earlier choice then stays.
            if (line >= 0) gFileCommands.chosenSpectrum = static_cast<int32_t>(line);
            if (code == LBN_DBLCLK) EndDialog(dialog, 1);
            return TRUE;
        }
        // OK ends with 1 and the chosen line kept: a result of the line itself would make the
        // first spectrum look like Cancel.
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

void OpenDisplayCmd()
{
    const int bases = gDisplays.baseCount;
    if (bases <= 0) return;
    // With a single base spectrum there is nothing to choose, so it opens without the dialog.
    if (bases == 1) {
        OpenSpectrumDisplay(0);
        return;
    }
    INT_PTR result = 0;
    {
        // Lives in its own block so that the pause ends before the chosen display is opened.
        SuspendUpdates pause;
        result = DialogBoxParamA(gFrame.instance, "OPENDISPLAY", gFrame.frame, OpenDisplayDlgProc, 0);
    }
    const int chosen = gFileCommands.chosenSpectrum;
    // A failed dialog returns 0 or -1, so 1 alone counts as OK. The choice is tested against the
    // count again because it may have changed while the dialog ran.
    if (result == 1 && chosen >= 0 && chosen < gDisplays.baseCount) OpenSpectrumDisplay(chosen);
}

// Adding needs an active display; loading without one goes to spectrum 0. The spectrum and title
// are copied first, because the display may close during the dialog's message loop and its record
// is not read afterwards.
void LoadDataCmd(DisplayRecord* active, bool add)
{
    if (add && !active) return;
    const int s = active ? active->spectrum : 0;
    const std::string displayTitle = active ? DisplayTitle(*active) : std::string();
    StatusData status{};
    KORV_ROVUD(GetStatusData, &status, 0);
    // Bit 0 of the state refuses the command before a file is chosen, with the message to halt
    // first.
    if (status.state & 1u) {
        ResMessageBox(MB_OK | MB_ICONINFORMATION, IDS_HALT_FIRST);
        return;
    }
    const int family = gOptions.family;
    // Both codes preselect the LUM filter; group 7 offers *.SET as the config files where group 5
    // offers *.CNF.
    const int code = family == FamilyPeln || family == FamilyRizev || family == FamilyLum4 ? 70 : 50;
    char title[kTitleBytes + 32] = "Load data";
    if (add) std::snprintf(title, sizeof title, "Add data to %s", displayTitle.c_str());
    char file[kFileNameBytes] = "*.LUM";
    if (ChooseOpenFile(gFrame.frame, code, file, title) && file[0]) LoadDataFile(file, s, add);
}

void LoadDataFile(const char* file, int spectrum, bool add)
{
    const DataFileRequest r = ClassifyDataFile(file, add, gOptions.family, spectrum, gServer.compact.spectraInUse);
    ReadDatSetting();
    DatSetting& dat = gServer.dat;
    // A format of -1 means that the file's extension does not decide it, and the setting's own
    // format stays.
    if (r.fmt >= 0) dat.fmt = r.fmt;
    if (r.baseName) {
        // The old base name must be saved before the next line overwrites it; RestoreBaseName
        // needs it after a control file.
        CopyBounded(gFileCommands.savedBaseName, sizeof gFileCommands.savedBaseName, dat.lumname, sizeof dat.lumname);
        CopyBounded(dat.lumname, sizeof dat.lumname, file);
    } else {
        CopyBounded(dat.datname, sizeof dat.datname, file);
    }
    if (r.controlFile) gFileCommands.controlFileLoaded = 1;
    // Published before the request, because the request passes only a spectrum and a kind, while
    // the file name travels in the setting.
    PublishDatSetting(spectrum);
    if (add)
        KORV_ROVUD(AddData, r.spectrum, r.kind);
    else
        KORV_ROVUD(LoadData, r.spectrum, r.kind);
}

void RestoreBaseName()
{
    if (!gFileCommands.controlFileLoaded) return;
    CopyBounded(gServer.dat.lumname, sizeof gServer.dat.lumname, gFileCommands.savedBaseName,
                sizeof gFileCommands.savedBaseName);
    KORV_ROVUD0(NewData);
    // With the flag cleared, a repeated call returns at once instead of putting an old name over a
    // newer one.
    gFileCommands.controlFileLoaded = 0;
}

void SaveDataAsCmd(DisplayRecord& d)
{
    // The window handle outlasts the dialog as a key to look the display up again; `d` itself is
    // not read after it.
    const HWND window = d.window;
    const std::string displayTitle = DisplayTitle(d);
    const SpectrumTexts* texts = TextsOf(d.spectrum);
    ReadDatSetting();
    const SaveProposal proposal = ProposeDataSaveName(texts ? texts->datfile : "", sizeof SpectrumTexts{}.datfile,
                                                      d.derivedKind != 0 ? d.displayIndex : -1, gServer.dat,
                                                      gOptions.family);
    char file[kFileNameBytes];
    CopyBounded(file, sizeof file, proposal.name.c_str());
    char title[kTitleBytes + 32];
    std::snprintf(title, sizeof title, "Save Data of %s As", displayTitle.c_str());
    const int filter = ChooseSaveFile(gFrame.frame, proposal.code, file, title);
    if (!filter || !file[0]) return;
    // The dialog ran a message loop: the display may be gone, or have moved to another index
    // when a display before it closed.
    const DisplayRecord* again = RecordOfWindow(window);
    if (!again) return;
    const int s = again->spectrum;
    DatSetting& dat = gServer.dat;
    // Filters count from 1 and formats from 0: the second filter is format 1.
    dat.fmt = filter - 1;
    CopyBounded(dat.datname, sizeof dat.datname, file);
    int mode = 0;
    // A derived display sends its title in the command text and 100 plus its index as the mode, so
    // index 3 gives 103. The index is the one found after the dialog; other displays use mode 0.
    if (again->derivedKind != 0) {
        CopyBounded(dat.cmdtext, sizeof dat.cmdtext, displayTitle.c_str());
        mode = 100 + again->displayIndex;
    }
    PublishDatSetting(s);
    KORV_ROVUD(SaveData, s, mode);
}

void SaveLumDataAsCmd()
{
    ReadDatSetting();
    DatSetting& dat = gServer.dat;
    char file[kFileNameBytes];
    CopyBounded(file, sizeof file, dat.lumname, sizeof dat.lumname);
    char title[kFileNameBytes + 32];
    std::snprintf(title, sizeof title, "Save LUM Data of %s As", file);
    // Group 6 is opened at the current format: format 2 gives code 62, the third filter, and 3 - 1
    // gives 2 again below. A negative format counts as 0.
    const int filter = ChooseSaveFile(gFrame.frame, std::max(dat.lumfmt, 0) + 60, file, title);
    if (!filter || !file[0]) return;
    dat.lumfmt = filter - 1;
    CopyBounded(dat.lumname, sizeof dat.lumname, file);
    PublishDatSetting(0);
    KORV_ROVUD(SaveData, 0, 1);
}

int SaveCalibCtl(int s)
{
    if (!IsSpectrum(s)) return 0;
    if (!ChooseControlFile(gFileCommands.calibCtlName, s)) return 0;
    // Stands in for a spectrum without a value section, so the file is still written, with zeros.
    static const double kNoValues[SpectrumValue::Count] = {};
    const double* values = ValuesOf(s);
    const SpectrumTexts* texts = TextsOf(s);
    const std::string text = CalibCtlText(s, gServer.settings[s], values ? values : kNoValues,
                                          texts ? texts->calunit : "", sizeof SpectrumTexts{}.calunit);
    return WriteControlFile(gFileCommands.calibCtlName, text) ? 1 : 0;
}

int SaveRoiCtl(const DisplayRecord& d)
{
    const int s = d.spectrum;
    if (!IsSpectrum(s)) return 0;
    const HWND window = d.window;
    const std::string title = DisplayTitle(d);
    if (!ChooseControlFile(gFileCommands.roiCtlName, s)) return 0;
    // Nothing is written when the display closed during the dialog. From here on `d` is not read;
    // the source uses the copies taken before.
    if (window && !RecordOfWindow(window)) return 0;
    RoiCtlSource source{};
    source.spectrum = s;
    // Base spectra get -1, which RoiCtlText writes as an ADC head; others pass the low four bits
    // of their activity word.
    source.headKind = s < gServer.compact.baseSpectra ? -1 : static_cast<int32_t>(gServer.settings[s].active & 0xFu);
    // Derived spectra are numbered from the ADC count: with 16 ADCs, spectrum 18 is number 2.
    source.derivedNumber = s - gOptions.adcnum;
    source.title = title.c_str();
    source.titleBytes = title.size();
    source.roiCount = gServer.settings[s].roicount;
    // A section smaller than the whole list counts as no list, and RoiCtlText then writes a head
    // without ROI lines. The names below follow the same rule.
    source.pairs =
        gServer.bytes[s].roi >= sizeof(RoiPairs) ? static_cast<const RoiPairs*>(gServer.views[s].roiview) : nullptr;
    source.values = ValuesOf(s);
    if (gServer.namedRoisPresent && gServer.roiNameBytes[s] >= sizeof(RoiNames))
        source.names = static_cast<const RoiNames*>(gServer.roiNameViews[s]);
    return WriteControlFile(gFileCommands.roiCtlName, RoiCtlText(source)) ? 1 : 0;
}

void LoadConfigCmd()
{
    char file[kFileNameBytes] = "*.CFG";
    if (ChooseOpenFile(gFrame.frame, 0, file, nullptr, StartDir()) && file[0]) LoadOptionFile(file);
}

void SaveConfigAsCmd()
{
    char file[kFileNameBytes] = "VORLIX.CFG";
    if (!ChooseSaveFile(gFrame.frame, 0, file, nullptr, StartDir()) || !file[0]) return;
    SaveOptionFile(WithExtension(file, ".CFG").c_str());
}

bool FileCommand(HWND frame, UINT id, LPARAM)
{
    DisplayRecord* active = GetActiveDisplay();
    switch (id) {
    case 101: {
        // Remembered before the load, which may replace the options, to tell whether the status
        // window has to change.
        const int32_t statusbox = gOptions.statusbox;
        LoadConfigCmd();
        // A file that asks for another status window: made (or removed) and the displays laid
        // out beside it.
        if (gOptions.statusbox != statusbox) ApplyStatusPanelMode();
        // Also after Cancel: the tool bar from the tool list.
        DestroyClientToolbar();
        gFrame.toolbar = CreateClientToolbar(gOptions.userToolCount);
        ShowToolbar();
        // Asked anew, not taken from `active`, which was fetched before the dialog and the load.
        UpdateViewButtons(GetActiveDisplay());
        return true;
    }
    case 103: SaveConfigAsCmd(); return true;
    case 115: LoadDataCmd(active, false); return true;
    case 151: LoadDataCmd(active, true); return true;
    case 123:
        if (active) SaveDataAsCmd(*active);
        return true;
    case 165: {
        SuspendUpdates pause;
        DialogBoxParamA(gFrame.instance, "FCMDS", frame, FcmdsDlgProc, 0);
        return true;
    }
    case 170: SaveLumDataAsCmd(); return true;
    case 1000: OpenDisplayCmd(); return true;
    default:
        if (id >= 1039 && id <= 1050) {
            // Ids 1039 to 1050 become commands 1 to 12: 1039 - 1038 = 1.
            ExecProgCmd(static_cast<int>(id) - 1038);
            return true;
        }
        return false;
    }
}
