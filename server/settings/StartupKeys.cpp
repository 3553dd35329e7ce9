// The keys of KORV.INI: the installation settings of the server, read once at start-up.
#include <algorithm>
#include <cstring>

#include "EvalDll.h"
#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "ModuleRegisters.h"

namespace {

constexpr int kMinModelType = 4;
constexpr int kMaxModelType = 6;
constexpr int kMinUpdateRate = 10;  // ms
constexpr int kMaxSpeedSel = 3;     // speed codes 3..6 from 0..3; anything else is code 7
constexpr int kFastestSpeedCode = 7;
constexpr size_t kEvalDllChars = 59;

// The list values of a line, one per module, "A" first; only as many as there are modules now.
int ScanModuleList(const SettingLine& line, int32_t (&values)[kMaxModules])
{
    // The module count is asked anew for each line: with two modules, "4,8,8" gives only 4 and 8.
    // The result is how many values were read, and callers must not use entries of the array past
    // it.
    const int devices = ModuleCount();
    return ScanIntList(line.value, values, devices);
}

// Turns the code in a line's arg into the field it sets. An unlisted code gives null, which
// KeyStartupInt takes as nothing to store, so a new integer key needs its case here.
int32_t* StartupIntTarget(int which)
{
    switch (which) {
    case IntWatchpriority: return &gIni.watchpriority;
    case IntEvalpriority: return &gIni.evalpriority;
    case IntBlocksize: return &gIni.blocksize;
    case IntFactory: return &gIni.factory;
    case IntTestonly: return &gIni.testonly;
    case IntFolding: return &gIni.folding;
    case IntLstconv: return &gIni.lstconv;
    case IntReplver: return &gIni.replver;
    case IntNomessages: return &gIni.nomessages;
    case IntLowpass: return &gIni.lowpass;
    default: return nullptr;
    }
}

// The module index m must be valid even for an unlisted code, because gModule[m] is bound before
// the switch. The external clock is kept in gTav, the other values in the module record.
int32_t* StartupListTarget(int which, int m)
{
    ModuleValues& v = gModule[m];
    switch (which) {
    case ListDrtype: return &v.drtype;
    case ListExtclk: return &gTav[m].extclk;
    case ListOvenosc: return &v.ovenosc;
    case ListDdrUse: return &v.DDR_USE;
    case ListDdr2gb: return &v.DDR_2GB;
    case ListMinRate: return &v.MIN_RATE;
    case ListTestMode: return &v.TEST_MODE;
    default: return nullptr;
    }
}

} // namespace

// Accepts the line and changes nothing.
int KeyOk(SettingLine&)
{
    return 0;
}

int KeyFastcalib(SettingLine& line)
{
    ScanInt(line.value, gIni.fastcalib);
    return 0;
}

// A value that does not scan leaves the device count and both values derived from it as they were.
int KeyDevices(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) {
        gIni.devices = std::clamp(v, 1, kMaxModules);
        gCDef.nmodules = ModuleCount();
        // Starts from the full number of inputs per module, so 3 modules give 24 input spectra;
        // KeyTofnum replaces this once the real input counts are read.
        gDef.nbase = ModuleCount() * kMaxInputs;
    }
    return 0;
}

int KeyStartupText(SettingLine& line)
{
    // Any arg other than TextFpgafw ends up in drfpgafw.
    if (line.arg == TextFpgafw) CopyText(gIni.fpgafw, sizeof gIni.fpgafw, line.value);
    else CopyText(gIni.drfpgafw, sizeof gIni.drfpgafw, line.value);
    return 0;
}

int KeyStartupInt(SettingLine& line)
{
    if (int32_t* target = StartupIntTarget(line.arg)) ScanInt(line.value, *target);
    return 0;
}

// Modules past the end of a short list keep the values they had.
int KeyStartupList(SettingLine& line)
{
    int32_t values[kMaxModules];
    const int n = ScanModuleList(line, values);
    for (int m = 0; m < n; ++m)
        if (int32_t* target = StartupListTarget(line.arg, m)) *target = values[m];
    return 0;
}

// The input count of a module indexes its input spectra: it is kept to 1..8.
int KeyTofnum(SettingLine& line)
{
    int32_t values[kMaxModules];
    const int n = ScanModuleList(line, values);
    // A two-input model gets 2 whatever the list says. The type is taken as it stands now, so a
    // type line has to come before this one to count here.
    for (int m = 0; m < n; ++m)
        gModule[m].tofnum = gModule[m].type == kTwoInputModel ? 2 : std::clamp(values[m], 1, kMaxInputs);
    if (n == 0) return 0;
    const int devices = ModuleCount();
    int largest = 0;
    int sum = 0;
    // Goes over all modules, not just the n listed ones, since modules that the line left out
    // still have inputs to count.
    for (int m = 0; m < devices; ++m) {
        largest = std::max(largest, gModule[m].tofnum);
        sum += gModule[m].tofnum;
    }
    // Input spectra are interleaved by module (spectrum s belongs to module s % devices), so each
    // module needs as many slots as the largest one. Counts of 4 and 8 on two modules give nbase
    // 16, while the sum is 12.
    gDef.nbase = largest * devices;
    gCDef.nbaseslots = gDef.nbase;
    gReader.sntofs0 = gDef.nbase;
    gReader.InputCountSum = sum;
    return 0;
}

// speedsel keeps the number as written and speed gets the code derived from it: 2 becomes 5, while
// -1 or 9 becomes 7.
int KeySpeed(SettingLine& line)
{
    int32_t values[kMaxModules];
    const int n = ScanModuleList(line, values);
    for (int m = 0; m < n; ++m) {
        gModule[m].speedsel = values[m];
        gModule[m].speed = values[m] >= 0 && values[m] <= kMaxSpeedSel ? values[m] + 3 : kFastestSpeedCode;
    }
    return 0;
}

// The model type selects the word formats, decoders and section heads of a module: it is kept
// to the models that exist (4..6).
int KeyType(SettingLine& line)
{
    int32_t values[kMaxModules];
    const int n = ScanModuleList(line, values);
    for (int m = 0; m < n; ++m) gModule[m].type = std::clamp(values[m], kMinModelType, kMaxModelType);
    return 0;
}

int KeyUpdaterate(SettingLine& line)
{
    int32_t v;
    // Only the lower end is bounded: 3 becomes 10, and 500 stays 500.
    if (ScanInt(line.value, v)) gIni.updaterate = std::max(v, kMinUpdateRate);
    return 0;
}

int KeyScupdaterate(SettingLine& line)
{
    int32_t v;
    if (ScanInt(line.value, v)) gScSetting[0].scupdaterate = static_cast<uint32_t>(v);
    return 0;
}

int KeyEvaldll(SettingLine& line)
{
    // Room for 59 characters, the four of ".dll" and the terminator, 64 bytes in all, so the
    // strcat below cannot run over.
    static_assert(sizeof gIni.evaldll >= kEvalDllChars + sizeof ".dll");
    CopyText(gIni.evaldll, kEvalDllChars + 1, line.value);
    // Cuts at the last dot, so that "calc" and "calc.dll" both end up as "calc.dll".
    if (char* dot = std::strrchr(gIni.evaldll, '.')) *dot = '\0';
    std::strcat(gIni.evaldll, ".dll");
    // The name is complete before the library is exchanged, and the old library is released before
    // the load.
    FreeEvalDll();
    LoadEvalDll();
    return 0;
}
