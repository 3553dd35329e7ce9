// Data-file keys (save options, formats, file names), run-sequence keys, the main window's
// geometry and the LUM base name with its stack.
#include <algorithm>
#include <cstring>

#include "FileNames.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

constexpr int kMaxAutoincRun = 9999; // run numbers of an auto-incremented sequence
constexpr int kDatfileBytes = sizeof(SpectrumTexts::datfile);
constexpr int kLumnameBytes = sizeof(DatSetting::lumname);

// The format names "asc", "dat" and "csv" stand for 0, 1 and 2; otherwise a number.
bool TakeFormat(const SettingLine& line, int32_t& target)
{
    if (line.arg != kFormatNumber) {
        target = line.arg;
        return true;
    }
    return ScanInt(line.value, target);
}

void RenewLumName(int mode)
{
    MakeAutoIncName(gDat.lumname, mode, 1, gDat, kLumnameBytes);
}

void KeepRunInSequence()
{
    if (gDat.autoinc) gIni.lastrun = std::min(gIni.lastrun, kMaxAutoincRun);
}

} // namespace

int KeySavedata(SettingLine& line)
{
    ScanHex(line.value, gDat.savedata);
    return 0;
}

// "datname=" names the current spectrum's data file and becomes the current data name;
// "datname2=" to "datname8=" name the data files of the module's further inputs.
int KeyDatname(SettingLine& line)
{
    const int input = std::clamp(line.arg, 1, kMaxInputs);
    const int s = input == 1 ? line.index : InputSpectrum(line.module, input - 1);
    if (!IsSpectrum(s)) return 0;
    SpectrumTexts* texts = SpecTexts(s);
    if (texts) CopyText(texts->datfile, sizeof texts->datfile, line.value);
    if (input == 1) {
        const char* name = texts ? texts->datfile : line.value;
        CopyText(gDat.datname, std::min<size_t>(sizeof gDat.datname, kDatfileBytes), name);
    }
    return 0;
}

// The data file of the current spectrum gets the extension of the new format.
int KeyFmt(SettingLine& line)
{
    TakeFormat(line, gDat.fmt);
    if (SpectrumTexts* texts = SpecTexts(line.index)) MakeAutoIncName(texts->datfile, -1, 0, gDat, kDatfileBytes);
    return 0;
}

int KeyLumfmt(SettingLine& line)
{
    TakeFormat(line, gDat.lumfmt);
    RenewLumName(-1);
    return 0;
}

int KeySephead(SettingLine& line)
{
    ScanInt(line.value, gDat.sephead);
    RenewLumName(-1);
    return 0;
}

int KeyAutoinc(SettingLine& line)
{
    ScanInt(line.value, gDat.autoinc);
    RenewLumName(0);
    return 0;
}

int KeySmoothpts(SettingLine& line)
{
    ScanInt(line.value, gDat.smoothpts);
    return 0;
}

// The settings writer puts the main window's geometry into the file of every module; only the
// first module's file places the window.
int KeyWindow(SettingLine& line)
{
    if (line.index != 0) return 0;
    switch (line.arg) {
    case WindowWidth: ScanInt(line.value, gShell.wndwidth); break;
    case WindowHeight: ScanInt(line.value, gShell.wndheight); break;
    case WindowPosX: ScanInt(line.value, gShell.wndposx); break;
    case WindowPosY: ScanInt(line.value, gShell.wndposy); break;
    default: break;
    }
    return 0;
}

int KeyLastrun(SettingLine& line)
{
    if (!ScanInt(line.value, gIni.lastrun)) return 0;
    KeepRunInSequence();
    gIni.RunCounter = RunNumber;
    return 0;
}

int KeyNumruns(SettingLine& line)
{
    int32_t v;
    if (!ScanInt(line.value, v)) return 0;
    gIni.lastrun = v == INT32_MIN ? v : v - 1;
    gIni.RunCounter = 0;
    KeepRunInSequence();
    return 0;
}

int SetLumName(const char* line, int)
{
    static constexpr char kLumname[] = "lumname=";
    if (KeyMatches(line, kLumname)) {
        CopyText(gDat.lumname, sizeof gDat.lumname, line + sizeof kLumname - 1);
        return 0;
    }
    if (KeyMatches(line, "pushname")) {
        gReader.LumNameDepth = std::clamp(gReader.LumNameDepth + 1, 0, kLumNameLevels - 1);
        std::memcpy(gReader.LumNameStack[gReader.LumNameDepth], gDat.lumname, sizeof gDat.lumname);
        return 0;
    }
    if (KeyMatches(line, "popname")) {
        if (gReader.LumNameDepth >= 0 && gReader.LumNameDepth < kLumNameLevels) {
            std::memcpy(gDat.lumname, gReader.LumNameStack[gReader.LumNameDepth], sizeof gDat.lumname);
            --gReader.LumNameDepth;
        }
        return 0;
    }
    return 1;
}

int KeyLumName(SettingLine& line)
{
    return SetLumName(line.text, line.index);
}
