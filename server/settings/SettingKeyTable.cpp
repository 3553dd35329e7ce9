// The matching order of settings keys and the line interpreter that walks it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "SettingKeys.h"
#include "SettingValues.h"
#include "Settings.h"
#include "SettingsReader.h"

namespace {

using S = KeyStage;

// Keys are compared over their own length, the first match deciding: a key that begins with
// another key must come before it ("fmt=csv" before "fmt=", "calch0=" before "calch").
// Module, data, spectrum, window and report keys take their places between the module heads
// and the section heads, tail keys after the section heads.
constexpr SettingKey kRows[] = {
    {"OK", S::Common, KeyOk, 0},
    {"fastcalib=", S::Common, KeyFastcalib, 0},

    {"devices=", S::Startup, KeyDevices, 0},
    {"fpgafw=", S::Startup, KeyStartupText, TextFpgafw},
    {"drfpgafw=", S::Startup, KeyStartupText, TextDrfpgafw},
    {"tofnum=", S::Startup, KeyTofnum, 0},
    {"speed=", S::Startup, KeySpeed, 0},
    {"watchpriority=", S::Startup, KeyStartupInt, IntWatchpriority},
    {"evalpriority=", S::Startup, KeyStartupInt, IntEvalpriority},
    {"blocksize=", S::Startup, KeyStartupInt, IntBlocksize},
    {"type=", S::Startup, KeyType, 0},
    {"drtype=", S::Startup, KeyStartupList, ListDrtype},
    {"factory=", S::Startup, KeyStartupInt, IntFactory},
    {"testonly=", S::Startup, KeyStartupInt, IntTestonly},
    {"folding=", S::Startup, KeyStartupInt, IntFolding},
    {"lstconv=", S::Startup, KeyStartupInt, IntLstconv},
    {"replver=", S::Startup, KeyStartupInt, IntReplver},
    {"nomessages=", S::Startup, KeyStartupInt, IntNomessages},
    {"updaterate=", S::Startup, KeyUpdaterate, 0},
    {"scupdaterate=", S::Startup, KeyScupdaterate, 0},
    {"extclk=", S::Startup, KeyStartupList, ListExtclk},
    {"ovenosc=", S::Startup, KeyStartupList, ListOvenosc},
    {"evaldll=", S::Startup, KeyEvaldll, 0},
    {"DDR_USE=", S::Startup, KeyStartupList, ListDdrUse},
    {"DDR_2GB=", S::Startup, KeyStartupList, ListDdr2gb},
    {"MIN_RATE=", S::Startup, KeyStartupList, ListMinRate},
    {"TEST_MODE=", S::Startup, KeyStartupList, ListTestMode},
    {"lowpass=", S::Startup, KeyStartupInt, IntLowpass},

    {"[SCALER ", S::Scaler, HeadScaler, 0},

    {"[KORV", S::ModuleHead, HeadModule, 0},
    {"[DUZIR1", S::ModuleHead, HeadModule, 0},
    {"[VEROR", S::ModuleHead, HeadModule, 0},

    {"[CHN", S::SectionHead, HeadInput, 0},
    {"[ADC", S::SectionHead, HeadAdc, 0},
    {"[MAP", S::SectionHead, HeadDerived, 0},
    {"[POS", S::SectionHead, HeadDerived, 0},
    {"[DIF", S::SectionHead, HeadDerived, 0},
    {"[SUM", S::SectionHead, HeadDerived, 0},
    {"[COP", S::SectionHead, HeadDerived, 0},
    {"[SCA", S::SectionHead, HeadDerived, 0},
    {"[SW_", S::SectionHead, HeadDerived, 0},
    {"[TDAT", S::SectionHead, HeadDataBlock, 0},
    {"[DATA", S::SectionHead, HeadDataBlock, 0},
    {"[CDAT", S::SectionHead, HeadDataBlock, 1},
};

constexpr bool StagesInOrder()
{
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i].stage < kRows[i - 1].stage) return false;
    return true;
}
static_assert(StagesInOrder(), "the key table is sorted by stage");

bool StageTakesPart(S stage, int index)
{
    if (stage == S::Common) return true;
    if (stage == S::Startup) return index == kIniIndex;
    if (index == kIniIndex) return false;
    if (stage == S::ScalerSection) return !ScalerSkip;
    return true;
}

bool SkippedInSection(const SettingKey& row)
{
    return SectionSkip && row.stage >= S::Module && row.stage <= S::Report && row.target == KeyTarget::Section;
}

} // namespace

const SettingKey* SettingKeyRows(size_t& count)
{
    count = std::size(kRows);
    return kRows;
}

int ReadSettingLine(const char* text, int* index)
{
    return MatchSettingLine(kRows, std::size(kRows), text, index);
}

int MatchSettingLine(const SettingKey* rows, size_t count, const char* text, int* index)
{
    if (!index) return 0;
    if (*index < kIniIndex || *index >= kMaxSpectra) *index = 0;
    if (text[0] == ';') return 0;
    if (text[0] == '\0') return -1;

    const int devices = std::clamp(gIni.devices, 1, kMaxModules);
    SettingLine line{text, text, *index, *index >= 0 ? *index % devices : 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const SettingKey& row = rows[i];
        if (!StageTakesPart(row.stage, *index) || !KeyMatches(text, row.key)) continue;
        if (row.stage == S::Tail && SectionSkip) return 1;
        if (SkippedInSection(row)) return 0;
        line.value = text + std::strlen(row.key);
        line.arg = row.arg;
        const int result = row.handler(line);
        if (result != kKeyGoOn) return result;
    }
    // Lines of KORV.INI that are no start-up keys are passed over, never run.
    return *index == kIniIndex ? 0 : 1;
}
