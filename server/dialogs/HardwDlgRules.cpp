// The value rules of the module settings dialog: the sync source lists, the time edits and the
// tag range. No control is touched here.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "HardwDlgModel.h"
#include "Settings.h"
#include "SettingValues.h"
#include "TimeBase.h"

namespace {

// The PLL value of a 10 GHz clock: its divided sync frequencies differ from the 12.5 GHz ones.
constexpr uint32_t kPll10GHz = 2000000;

// Maps a code to its label by ascending ranges, so the order of the tests matters: each one relies
// on the smaller codes having returned already. Codes are expected in 0..63; a negative one would
// index before kFixed.
std::string CodeText(int code, int model, uint32_t pllValue)
{
    static const char* const kFixed[] = {"0", "10 MHz", "100 MHz", "200 MHz"};
    static const char* const kRun[] = {"START-OF-SWEEP", "ARMED", "Sweep-ON", "WINDOW", "HOLD OFF", "EOS DEADTIME"};
    char text[32];
    if (code < 4) return kFixed[code];
    if (code == 4) return pllValue == kPll10GHz ? "156.25 MHz" : "195.3125 MHz";
    if (code == 5) return pllValue == kPll10GHz ? "312.5 MHz" : "390.625 MHz";
    if (code == 6) return "PLL Ref Clock";
    if (code <= 14) {
        // Without a start input the stops begin one code earlier: 7..14 give STOP1..STOP8 here,
        // while the other models get START at 7 and STOP1..STOP7 at 8..14.
        if (model == kModelNoStart) {
            std::snprintf(text, sizeof text, "STOP%d", code - 6);
            return text;
        }
        if (code == 7) return "START";
        std::snprintf(text, sizeof text, "STOP%d", code - 7);
        return text;
    }
    if (code == 15) return "GO";
    if (code <= 21) return kRun[code - 16];
    // Codes 22..51 become TIME[0]..TIME[29], and 52..63 become SWEEP[0]..SWEEP[11].
    if (code <= 51) std::snprintf(text, sizeof text, "TIME[%d]", code - 22);
    else std::snprintf(text, sizeof text, "SWEEP[%d]", code - 52);
    return text;
}

} // namespace

std::vector<std::string> SyncSourceList(int model, uint32_t pllValue)
{
    std::vector<std::string> list;
    if (model == kModelTwoInputs) {
        // The translated code ends the loop, not the position: position 57 gives code 63, so this
        // list has 58 entries. Positions 7 and 8 are named here because CodeText would call their
        // codes 8 and 11 STOP1 and STOP4.
        for (int p = 0; SyncCodeOfPosition(model, p) < kSyncCodes; ++p)
            list.push_back(p == 7 ? "START" : p == 8 ? "STOP1" : CodeText(SyncCodeOfPosition(model, p), model, pllValue));
        return list;
    }
    for (int code = 0; code < kSyncCodes; ++code) list.push_back(CodeText(code, model, pllValue));
    return list;
}

int SyncCodeOfPosition(int model, int position)
{
    if (model != kModelTwoInputs || position < 7) return position;
    if (position == 7) return 8;
    if (position == 8) return 11;
    return position + 6;
}

// Inverse of SyncCodeOfPosition for the codes it yields. For the two-input model several codes
// share an entry: 7 and 8 both show position 7, and 9..14 all show position 8, so reading the
// position back gives 8 or 11. Code 15 becomes position 9.
int SyncPositionOfCode(int model, int code)
{
    if (model != kModelTwoInputs || code < 8) return code;
    if (code == 8) return 7;
    if (code <= 14) return 8;
    return code - 6;
}

double TimeUnit64(uint32_t pllValue)
{
    if (pllValue == 0) return 0.0;
    return 6.4 * (1e10 / PllValueToFreq(pllValue));
}

// Takes the leading number and ignores what follows it, so "12abc" gives 12. Values outside 32
// bits are clamped: "3000000000" gives 2147483647.
bool ParseIntText(const std::string& text, int32_t& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return false;
    if (v > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    else if (v < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    else value = static_cast<int32_t>(v);
    return true;
}

bool ParseDoubleText(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // No NaN or infinity reaches a record.
    if (end == begin || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool FstchanFromNs(double ns, double unit, double& fstchan)
{
    if (!(unit > 0.0) || !std::isfinite(ns)) return false;
    // Rounds to the nearest whole unit: 100 ns at 6.4 ns is 15.625, stored as 16.
    fstchan = std::floor(std::max(ns, 0.0) / unit + 0.5);
    return true;
}

bool HoldAfterFromNs(double ns, double unit, double& holdafter)
{
    if (!(unit > 0.0) || !std::isfinite(ns)) return false;
    // The unit count wraps at 2^32; the result is then turned back into ns, so 100 ns at a 6.4 ns
    // unit becomes 102.4.
    const double units = std::fmod(std::floor(std::max(ns, 0.0) / unit + 0.5), 4294967296.0);
    holdafter = unit * units;
    return true;
}

bool LstchanFromSeconds(double seconds, double unit, int64_t& lstchan)
{
    if (!(unit > 0.0) || !std::isfinite(seconds)) return false;
    // The limit is compared while the value is still a double, which keeps the cast in range. At
    // 6.4 ns, 1 s is 156250000 units and the limit of 2^36 units is about 439.8 s.
    const double v = std::floor(std::max(seconds, 0.0) * 1e9 / unit + 0.5);
    // The module's time counter has 36 bits here: a longer sweep is an endless one.
    lstchan = v >= 68719476736.0 ? kMaxLstchan : static_cast<int64_t>(v);
    return true;
}

std::string SetupNameOf(const char* moduleAFile)
{
    std::string name = moduleAFile ? moduleAFile : "";
    if (name.size() == 9 && KeyMatches(name.c_str(), "VEROR.set")) return "KORV";
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    // Cuts at the last dot and drops the character before it, so "TESTA.set" gives "TEST"; a name
    // starting with its only dot gives an empty string.
    return name.substr(0, dot > 0 ? dot - 1 : 0);
}
