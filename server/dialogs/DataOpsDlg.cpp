// The Data Operations dialog on its view: the data-file settings of the LUM file and of single
// spectra, and the save, load, add, subtract, smooth and erase of spectrum data.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DataFiles.h"
#include "DataLib.h"
#include "DataOpsIds.h"
#include "DataOpsModel.h"
#include "DialogFields.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "FileDialogs.h"
#include "FileNames.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "ShellState.h"
#include "Smoothing.h"
#include "SpectrumMemory.h"
#include "StatusDialog.h"

DatSetting DlgDatSetting;
int32_t DlgDataSpectrum;
std::vector<int> DataSpectrumMap;

namespace {

constexpr int kMinSmooth = 2;
constexpr int kMaxSmooth = 21;
constexpr size_t kLumNameChars = 250;
constexpr size_t kDataNameChars = 80;
constexpr size_t kBrowseChars = 255;
constexpr size_t kPointsChars = 35;
constexpr int kDataNameBytes = 100; // a spectrum's data-file name
constexpr int kFirstStatusRecordsFw = 0x361;
constexpr uint32_t kCalibratedAdd = 1u << 0;
constexpr uint32_t kSaveKindBits = 0xF0;
constexpr int kQdFilter = 40;
constexpr int kLumFilter = 50;

// The extension (from its '.') equal to `ext` (lower case) in any case.
bool ExtensionIs(const std::string& extension, const char* ext)
{
    if (extension.size() != std::strlen(ext)) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != ext[i]) return false;
    }
    return true;
}

int& Choice()
{
    return gReader.LoadKind;
}

int Spectrum()
{
    DlgDataSpectrum = std::clamp(DlgDataSpectrum, 0, kMaxSpectra - 1);
    return DlgDataSpectrum;
}

bool ReplayAvailable()
{
    return gIni.replver != 0;
}

void Show(DataOpsView& view, std::initializer_list<int> ids, bool on)
{
    for (int id : ids) view.Show(id, on);
}

std::string DataName(int s)
{
    const SpectrumTexts* texts = SpecTexts(s);
    return texts ? std::string(texts->datfile, strnlen(texts->datfile, sizeof texts->datfile)) : std::string();
}

std::string SpectrumLabel(int s)
{
    const SpectrumTexts* texts = SpecTexts(s);
    const std::string name = texts ? std::string(texts->cmline[kCmlineName], strnlen(texts->cmline[kCmlineName], 60)) : "";
    return name.empty() ? std::to_string(s) : name;
}

void Copy(char* to, size_t size, const std::string& from)
{
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The name normalised in a buffer of `size` bytes (kind 1 LUM, 0 a spectrum's). False after
// "Please use a shorter filename!": the name is too long for its field and is not taken.
bool Normalised(const std::string& text, int kind, int size, std::string& name)
{
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    Copy(buffer.data(), buffer.size(), text);
    const bool fits = strnlen(buffer.data(), buffer.size()) <= static_cast<size_t>(size - 10);
    NameIsSettingsFile = 0;
    MakeAutoIncName(buffer.data(), 0, kind, DlgDatSetting, size);
    if (!fits) return false;
    name.assign(buffer.data());
    return true;
}

void SelectFormat(DataOpsView& view, int32_t format)
{
    view.Select(IDC_DATA_FORMAT, format);
}

void ReadFormat(DataOpsView& view, int32_t& format)
{
    const int position = view.Selection(IDC_DATA_FORMAT);
    if (position >= 0) format = position;
}

void ReadPoints(DataOpsView& view)
{
    double points = 0;
    const std::vector<FieldRule> fields = DataOpsFields();
    if (ReadFieldNumber(*FieldRuleOf(fields, IDC_DATA_POINTS), view.Text(IDC_DATA_POINTS).substr(0, kPointsChars), points))
        DlgDatSetting.smoothpts = static_cast<int>(points);
}

// The LUM fields from the controls; the name normalised and shown.
void ReadLumFields(DataOpsView& view)
{
    ReadFormat(view, DlgDatSetting.lumfmt);
    std::string name;
    if (Normalised(view.Text(IDC_DATA_NAME).substr(0, kLumNameChars), 1, sizeof DlgDatSetting.lumname, name))
        Copy(DlgDatSetting.lumname, sizeof DlgDatSetting.lumname, name);
    DlgDatSetting.autoinc = view.Checked(IDC_DATA_AUTOINC) ? 1 : 0;
    DlgDatSetting.savedata &= ~kSaveKindBits;
    view.SetText(IDC_DATA_NAME, DlgDatSetting.lumname);
}

void FillSpectra(DataOpsView& view)
{
    DataSpectrumMap.clear();
    std::vector<std::string> entries;
    const int used = std::clamp(gDef.nused, 0, kMaxSpectra);
    for (int s = 0; s < used; ++s) {
        if (!(gSetting[s].active & 0xFF)) continue;
        DataSpectrumMap.push_back(s);
        entries.push_back(SpectrumLabel(s));
    }
    view.Fill(IDC_DATA_SPECTRA, entries);
    const auto it = std::find(DataSpectrumMap.begin(), DataSpectrumMap.end(), Spectrum());
    view.Select(IDC_DATA_SPECTRA, it == DataSpectrumMap.end() ? -1 : static_cast<int>(it - DataSpectrumMap.begin()));
}

// Copies the working copy into the live record after reading the controls; false when "New
// Spectra" found no slot (the rest is committed all the same).
bool Commit(DataOpsView& view)
{
    const bool slot = ReadDataDlg(view);
    gDat = DlgDatSetting;
    return slot;
}

int Close(int code)
{
    CloseDataDlg();
    return code;
}

std::string LumName()
{
    return std::string(gDat.lumname, strnlen(gDat.lumname, sizeof gDat.lumname));
}

// A load, add or subtract that did nothing (the file not there, or not whole) leaves the LUM
// base name as it was: the name of a file that could not be read is no name to save under.
void KeepLumNameUnlessDone(bool done, const std::string& before)
{
    if (done || LumName() == before) return;
    Copy(gDat.lumname, sizeof gDat.lumname, before);
    // The name read for the load was published: the clients and the status dialog read it anew.
    if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, 0);
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
}

// The spectra's data-file names before a load, add or subtract: one that did nothing puts back
// the name the dialog gave the spectrum for it, as it keeps the LUM name, so that a later save
// does not write to the file that could not be read.
class DataNames {
public:
    DataNames()
    {
        for (int s = 0; s < kMaxSpectra; ++s) names_[s] = DataName(s);
    }
    void KeepUnlessDone(bool done) const
    {
        if (done) return;
        for (int s = 0; s < kMaxSpectra; ++s) {
            SpectrumTexts* texts = SpecTexts(s);
            if (texts && DataName(s) != names_[s]) Copy(texts->datfile, sizeof texts->datfile, names_[s]);
        }
    }

private:
    std::string names_[kMaxSpectra];
};

int Load(DataOpsView& view)
{
    const std::string before = LumName();
    const DataNames names;
    if (!Commit(view)) return -1;
    const int choice = Choice();
    if (choice == kChoiceLum) {
        if (IsControlFileName(gDat.lumname)) {
            // The main window runs the file (155) and afterwards puts this LUM name back.
            Copy(SavedLumName, sizeof SavedLumName, before);
            LumRestorePending = LumSetAside;
            PostMainCommand(CmdLoadData, (static_cast<intptr_t>(choice) << 16) | Spectrum());
            return Close(1);
        }
        KeepLumNameUnlessDone(LoadSpectrumData(0, NameIsSettingsFile ? 1 : 0, 0, kChoiceLum), before);
    } else {
        const bool done = LoadSpectrumData(Spectrum(), NameIsSettingsFile ? 1 : 0, 0, choice);
        KeepLumNameUnlessDone(done, before);
        names.KeepUnlessDone(done);
        Choice() = kChoiceSelected;
    }
    return Close(1);
}

// Add (sign 1) or subtract (-1) the file; the history of the spectrum's comment follows.
void AddOrSubtract(DataOpsView& view, int sign)
{
    const std::string before = LumName();
    const DataNames names;
    if (!Commit(view)) return;
    const int op = (DlgDatSetting.dataopts & kCalibratedAdd) ? 2 : 1;
    const int spectrum = Choice() == kChoiceLum ? 0 : Spectrum();
    const bool done = LoadSpectrumData(Spectrum(), 0, sign * op, Choice());
    if (done) SplitComment(spectrum, sign);
    KeepLumNameUnlessDone(done, before);
    names.KeepUnlessDone(done);
}

void Erase()
{
    if (Choice() == kChoiceLum)
        EraseSystemSpectra(1);
    else
        EraseSpectrum(Spectrum());
    CommentHistory[0] = '\0';
    DataShortName[0] = '\0';
    PostStatusToAll(StatusChanged);
}

void Browse(DataOpsView& view)
{
    char name[kFileDialogNameChars] = {};
    if (Choice() != kChoiceLum) {
        Copy(name, sizeof name, view.Text(IDC_DATA_NAME).substr(0, kBrowseChars));
        if (!AskOpenFileName(view.Owner(), kQdFilter, name, "Browse QD files")) return;
        view.SetText(IDC_DATA_NAME, name);
        const char* part = FilePart(name);
        if (const char* dot = std::strrchr(part, '.')) {
            if (ExtensionIs(dot, ".spe")) SelectFormat(view, 2);
            return;
        }
        ReadDataDlgFile(view);
        return;
    }
    Copy(name, sizeof name, DlgDatSetting.lumname);
    if (!AskOpenFileName(view.Owner(), kLumFilter + std::clamp(DlgDatSetting.lumfmt, 0, 9), name, "Browse LUM files"))
        return;
    view.SetText(IDC_DATA_NAME, name);
    if (IsControlFileName(name)) return;
    ReadDataDlgFile(view);
}

int Replay(DataOpsView& view)
{
    if (!ReplayAvailable()) return -1;
    int code = -1;
    if (view.Checked(IDC_DATA_REPLAY)) {
        SetReplayOn(true);
        // A dialog that could not run leaves replay off.
        if (view.RunReplayDialog() < 0) SetReplayOn(false);
        view.Check(IDC_DATA_REPLAY, ReplayOn());
        if (ReplayOn()) code = 1;
    } else {
        SetReplayOn(false);
        view.ReplayMenuOff();
    }
    if (gRovud.StoreReplaySetting) gRovud.StoreReplaySetting(&gReplay);
    PostStatusToAll(StatusChanged);
    return code >= 0 ? Close(code) : -1;
}

void ChooseLum(DataOpsView& view)
{
    if (Choice() != kChoiceLum) {
        DlgDatSetting.sephead = view.Checked(IDC_DATA_SEPHEAD) ? 1 : 0;
        ReadFormat(view, DlgDatSetting.fmt);
        ReadPoints(view);
    }
    Choice() = kChoiceLum;
    Show(view, {IDC_DATA_AUTOINC, IDC_DATA_ERASE, IDC_DATA_SAVE, IDC_DATA_SAVEHALT, IDC_DATA_LISTMODE, IDC_DATA_LISTFILE}, true);
    view.Show(IDC_DATA_REPLAY, ReplayAvailable());
    Show(view, {IDC_DATA_PTS_LABEL, IDC_DATA_POINTS, IDC_DATA_SMOOTH, IDC_DATA_SPECTRA, IDC_DATA_SPECTRA_LABEL, IDC_DATA_SEPHEAD}, false);
    MakeDataShortName(-1);
    FillDataView(view);
    ReadDataDlgFile(view);
}

void ChooseSelected(DataOpsView& view)
{
    if (Choice() == kChoiceLum) HideLumControls(view);
    Choice() = kChoiceSelected;
    Show(view, {IDC_DATA_PTS_LABEL, IDC_DATA_POINTS, IDC_DATA_SMOOTH, IDC_DATA_SPECTRA, IDC_DATA_SPECTRA_LABEL, IDC_DATA_ERASE, IDC_DATA_SAVE}, true);
    MakeDataShortName(Spectrum());
    FillDataView(view);
    ReadDataDlgFile(view);
}

void ChooseNew(DataOpsView& view)
{
    if (Choice() == kChoiceLum) HideLumControls(view);
    Show(view, {IDC_DATA_SPECTRA, IDC_DATA_SPECTRA_LABEL, IDC_DATA_SAVE, IDC_DATA_PTS_LABEL, IDC_DATA_POINTS, IDC_DATA_SMOOTH, IDC_DATA_ERASE}, false);
    Choice() = kChoiceNew;
}

void PickSpectrum(DataOpsView& view)
{
    const int position = view.Selection(IDC_DATA_SPECTRA);
    if (position < 0 || position >= static_cast<int>(DataSpectrumMap.size())) return;
    DlgDataSpectrum = DataSpectrumMap[static_cast<size_t>(position)];
    view.SetText(IDC_DATA_NAME, DataName(Spectrum()));
    MakeDataShortName(Spectrum());
    ReadDataDlgFile(view);
}

} // namespace

int ClampSmoothPoints(int points)
{
    return std::clamp(points, kMinSmooth, kMaxSmooth);
}

bool IsControlFileName(const std::string& name)
{
    const std::string part = FilePart(name.c_str());
    const size_t dot = part.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = part.substr(dot);
    return ExtensionIs(ext, ".ctl") || ExtensionIs(ext, ".set");
}

int FreeSpectrumSlot()
{
    for (int s = ModuleCount() + 1; s < kMaxSpectra; ++s)
        if (gSetting[s].active == 0) return s;
    return -1;
}

void OpenDataView(DataOpsView& view)
{
    // 1. Replay only where the server offers it; the working copy of the data settings.
    view.Show(IDC_DATA_REPLAY, ReplayAvailable());
    DlgDatSetting = gDat;
    // 2. The formats; the 2D ASCII format only in sequential-cycles mode.
    std::vector<std::string> formats = {"ASCII", "Binary", "CSV"};
    if ((gTav[0].sweepmode & 14) == SweepMode::SeqCycles) formats.push_back("ASC (2D)");
    view.Fill(IDC_DATA_FORMAT, formats);
    // 3. The status stream's intervals.
    view.Fill(IDC_DATA_STATUS, {"None", "every 10 ms", "every 100 ms", "every 1000 ms"});
    view.Select(IDC_DATA_STATUS, gIni.streamstatus);
    const ModuleRecord& a = gModuleRecord[0];
    const bool oldFirmware = !a.Absent && ((a.FwMajor << 8) | a.FwMinor) < kFirstStatusRecordsFw;
    Show(view, {IDC_DATA_STATUS_LABEL, IDC_DATA_STATUS}, !oldFirmware);
    // 4. The spectra and the add options.
    FillSpectra(view);
    view.Check(IDC_DATA_CALIBR, (DlgDatSetting.dataopts & kCalibratedAdd) != 0);
    view.Check(IDC_DATA_SEPHEAD, DlgDatSetting.sephead != 0);
    // 5. The LUM file chosen first.
    Choice() = kChoiceLum;
    FillDataView(view);
    Show(view, {IDC_DATA_PTS_LABEL, IDC_DATA_POINTS, IDC_DATA_SMOOTH, IDC_DATA_SPECTRA, IDC_DATA_SPECTRA_LABEL, IDC_DATA_SEPHEAD}, false);
    // 6. The short data name.
    MakeDataShortName(-1);
    view.Check(IDC_DATA_LUM, true);
    view.Check(IDC_DATA_SELECTED, false);
    view.Check(IDC_DATA_NEW, false);
    std::string name;
    if (Normalised(DlgDatSetting.lumname, 1, sizeof DlgDatSetting.lumname, name))
        Copy(DlgDatSetting.lumname, sizeof DlgDatSetting.lumname, name);
    view.SetText(IDC_DATA_NAME, DlgDatSetting.lumname);
}

void FillDataView(DataOpsView& view)
{
    if (ReplayAvailable()) view.Check(IDC_DATA_REPLAY, ReplayOn());
    // The points the smoothing takes (a stored value outside 2..21 is taken as its nearest end).
    view.SetText(IDC_DATA_POINTS, std::to_string(ClampSmoothPoints(DlgDatSetting.smoothpts)));
    if (Choice() == kChoiceLum) {
        view.Check(IDC_DATA_AUTOINC, DlgDatSetting.autoinc != 0);
        view.Check(IDC_DATA_SAVEHALT, (DlgDatSetting.savedata & SaveFlags::SaveAtEnd) != 0);
        view.Check(IDC_DATA_LISTFILE, (DlgDatSetting.savedata & SaveFlags::ListFile) != 0);
        view.SetText(IDC_DATA_NAME, std::string(DlgDatSetting.lumname, strnlen(DlgDatSetting.lumname, sizeof DlgDatSetting.lumname)));
        SelectFormat(view, DlgDatSetting.lumfmt);
    } else {
        view.SetText(IDC_DATA_NAME, DataName(Spectrum()));
        view.Check(IDC_DATA_SEPHEAD, DlgDatSetting.sephead != 0);
        SelectFormat(view, DlgDatSetting.fmt);
    }
}

bool ReadDataDlg(DataOpsView& view)
{
    bool slotFound = true;
    // 1. The status stream's interval.
    const int interval = view.Selection(IDC_DATA_STATUS);
    if (interval >= 0) gIni.streamstatus = interval;
    // 2. A data file: its header option, format and spectrum.
    if (Choice() != kChoiceLum) {
        DlgDatSetting.sephead = view.Checked(IDC_DATA_SEPHEAD) ? 1 : 0;
        ReadFormat(view, DlgDatSetting.fmt);
        ReadPoints(view);
        if (Choice() == kChoiceNew) {
            // A full table loads nothing: spectrum 63's counts and name stay.
            const int slot = FreeSpectrumSlot();
            if (slot < 0) {
                ServerMessageBox("No more Spectra possible!", kMbOk);
                slotFound = false;
            } else {
                // The loader's reader puts the file's spectrum head at the in-use count and
                // raises it past that: raised to the slot only, the head's definition and the
                // data land in the same spectrum.
                DlgDataSpectrum = slot;
                if (gDef.nused < slot) gDef.nused = slot;
            }
        }
        if (slotFound) {
            std::string name;
            if (Normalised(view.Text(IDC_DATA_NAME).substr(0, kDataNameChars), 0, kDataNameBytes, name)) {
                if (SpectrumTexts* texts = SpecTexts(Spectrum())) Copy(texts->datfile, sizeof texts->datfile, name);
            }
            view.SetText(IDC_DATA_NAME, DataName(Spectrum()));
        }
    } else {
        // 3. A LUM file: its name fields.
        ReadLumFields(view);
    }
    // 4. The calibrated add.
    if (view.Checked(IDC_DATA_CALIBR))
        DlgDatSetting.dataopts |= kCalibratedAdd;
    else
        DlgDatSetting.dataopts &= ~kCalibratedAdd;
    return slotFound;
}

void ReadDataDlgFile(DataOpsView& view)
{
    if (Choice() == kChoiceLum) {
        ReadLumFields(view);
        return;
    }
    DlgDatSetting.sephead = view.Checked(IDC_DATA_SEPHEAD) ? 1 : 0;
    ReadFormat(view, DlgDatSetting.fmt);
    ReadPoints(view);
    // Only shown: the spectrum's data-file name stays.
    std::string name;
    if (Normalised(view.Text(IDC_DATA_NAME).substr(0, kDataNameChars), 0, kDataNameBytes, name))
        view.SetText(IDC_DATA_NAME, name);
}

void HideLumControls(DataOpsView& view)
{
    ReadFormat(view, DlgDatSetting.lumfmt);
    Copy(DlgDatSetting.lumname, sizeof DlgDatSetting.lumname, view.Text(IDC_DATA_NAME).substr(0, kLumNameChars));
    DlgDatSetting.autoinc = view.Checked(IDC_DATA_AUTOINC) ? 1 : 0;
    Show(view, {IDC_DATA_SAVEHALT, IDC_DATA_LISTFILE, IDC_DATA_REPLAY, IDC_DATA_LISTMODE, IDC_DATA_AUTOINC}, false);
    view.Show(IDC_DATA_SEPHEAD, true);
}

void CloseDataDlg()
{
    hDataDlg = nullptr;
    gShell.ClientDialogOpen = 0;
}

std::vector<FieldRule> DataOpsFields()
{
    // A LUM name of the base name's bytes less the room its numbering takes; a spectrum's
    // data-file name of the characters the name field keeps. Neither takes what no file name
    // may hold.
    constexpr const char* kNotInNames = "*?\"<>|";
    const double lumChars = std::min<double>(kLumNameChars, sizeof DlgDatSetting.lumname - 10);
    return {{IDC_DATA_NAME, Choice() == kChoiceLum ? "LUM file name" : "Data file name", FieldKind::Name, 0,
             Choice() == kChoiceLum ? lumChars : static_cast<double>(kDataNameChars), nullptr, kNotInNames},
            {IDC_DATA_POINTS, "Pts", FieldKind::Whole, kMinSmooth, kMaxSmooth, nullptr, nullptr}};
}

int DataCommand(DataOpsView& view, int id, int notification)
{
    constexpr int kClicked = 0;     // BN_CLICKED
    constexpr int kEditChange = 0x300; // EN_CHANGE
    constexpr int kSelChange = 1;   // CBN_SELCHANGE
    // The commands that take the name and the points: a field that holds a text it does not
    // take is named, and nothing is done.
    switch (id) {
    case 1: case IDC_DATA_SAVESETT: case IDC_DATA_SAVE: case IDC_DATA_LOAD: case IDC_DATA_ADD: case IDC_DATA_SUB:
    case IDC_DATA_SMOOTH:
        if (!FieldsTaken(view, DataOpsFields())) return -1;
        break;
    default:
        break;
    }
    switch (id) {
    case 1:
        Commit(view);
        if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
        PostStatusToAll(StatusChanged);
        return Close(1);
    case 2:
        return Close(0);
    case IDC_DATA_SAVESETT:
        Commit(view);
        SaveAllSettings();
        return -1;
    case IDC_DATA_SAVEHALT:
        if (notification == kClicked) DlgDatSetting.savedata ^= SaveFlags::SaveAtEnd;
        return -1;
    case IDC_DATA_LISTFILE:
        if (notification == kClicked) DlgDatSetting.savedata ^= SaveFlags::ListFile;
        return -1;
    case IDC_DATA_SAVE:
        Commit(view);
        if (Choice() == kChoiceSelected)
            SaveSpectrumData(Spectrum(), 0, 0);
        else
            SaveSpectrumData(0, 1, 0);
        return Close(1);
    case IDC_DATA_LOAD:
        return Load(view);
    case IDC_DATA_ADD:
        AddOrSubtract(view, 1);
        return -1;
    case IDC_DATA_SUB:
        AddOrSubtract(view, -1);
        return -1;
    case IDC_DATA_SMOOTH:
        if (Commit(view)) SmoothSpectrum(Spectrum(), static_cast<uint32_t>(ClampSmoothPoints(DlgDatSetting.smoothpts)));
        return -1;
    case IDC_DATA_ERASE:
        Erase();
        return -1;
    case IDC_DATA_POINTS:
        if (notification == kEditChange) ReadPoints(view);
        return -1;
    case IDC_DATA_SPECTRA:
        if (notification == kSelChange) PickSpectrum(view);
        return -1;
    case IDC_DATA_FORMAT:
        if (notification == kSelChange) ReadDataDlgFile(view);
        return -1;
    case IDC_DATA_SEPHEAD:
        if (notification == kClicked) ReadDataDlgFile(view);
        return -1;
    case IDC_DATA_BROWSE:
        Browse(view);
        return -1;
    case IDC_DATA_REPLAY:
        return notification == kClicked ? Replay(view) : -1;
    case IDC_DATA_LUM:
        if (notification == kClicked) ChooseLum(view);
        return -1;
    case IDC_DATA_SELECTED:
        if (notification == kClicked) ChooseSelected(view);
        return -1;
    case IDC_DATA_NEW:
        if (notification == kClicked) ChooseNew(view);
        return -1;
    default:
        return -1;
    }
}
