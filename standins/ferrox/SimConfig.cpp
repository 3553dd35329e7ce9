/*
 * Turns configuration text into settings for kMaxDevices devices plus a list of error texts. A
 * first pass sorts the lines into global ones and ones per device section; a second applies the
 * global lines to a device and then its section's lines, so that a section overrides a global
 * value wherever the two stand. Keys are looked up in a table of setters, which check a value and
 * store it. A bad line adds an error and parsing goes on, so the caller gets a full result and has
 * to look at the errors itself.
 */
#include "SimConfig.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace ferrox {
namespace {

// Also takes off the carriage return that a line with Windows line ends keeps. The casts matter
// because isspace must not be given a negative char. Text of nothing but spaces gives an empty
// string, as b runs up to e.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// For keys, section names and choice words. Other values, such as file names, are stored in the
// case they were written in.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Base 0 lets the prefix choose: 16, 0x10 and 020 give the same number. On failure the output
// stays as it was.
bool ParseInt(const std::string& v, long long* out)
{
    if (v.empty()) return false;
    // A successful strtoll does not clear errno, so an old error would otherwise count as an
    // overflow here.
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(v.c_str(), &end, 0);
    // The number must reach the end of the text: "12ms" stops at the m and is refused.
    if (errno || !end || *end) return false;
    *out = x;
    return true;
}

// Same rules as ParseInt, with fractions and exponents: "2.5e6" is taken, "2.5 MHz" is not.
bool ParseDouble(const std::string& v, double* out)
{
    if (v.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double x = std::strtod(v.c_str(), &end);
    if (errno || !end || *end) return false;
    *out = x;
    return true;
}

// Empty items are kept, so that a missing number is noticed by the parser of the item instead of
// moving the later ones up.
std::vector<std::string> SplitList(const std::string& v)
{
    std::vector<std::string> out;
    size_t pos = 0;
    // The bound includes the end: after the last comma of "1," pos equals the size, and one more
    // round adds the empty second item. Empty text gives one empty item for the same reason.
    while (pos <= v.size()) {
        size_t comma = v.find(',', pos);
        if (comma == std::string::npos) comma = v.size();
        out.push_back(Trim(v.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    return out;
}

// The range is checked on the wide number before the cast, so 300 for a limit of 255 is refused
// and not cut to 44. The limits must fit T. On failure the output is unchanged.
template <typename T>
bool IntInRange(const std::string& v, long long lo, long long hi, T* out)
{
    long long x;
    if (!ParseInt(v, &x) || x < lo || x > hi) return false;
    *out = static_cast<T>(x);
    return true;
}

// Takes the numbers 0 and 1; words such as "true" or "yes" are refused.
bool Bool(const std::string& v, bool* out)
{
    long long x;
    if (!ParseInt(v, &x) || (x != 0 && x != 1)) return false;
    *out = x != 0;
    return true;
}

// Fills n entries. For n = 8, "5" gives eight times 5, "5,2" gives 5, 2 and six zeros, and nine
// values are refused.
bool DoubleList(const std::string& v, double* out, size_t n)
{
    std::vector<std::string> parts = SplitList(v);
    if (parts.empty() || parts.size() > n) return false;
    // Values are gathered here first, so a bad item late in the list leaves the output untouched.
    // The callers' n of 3, 6 and 8 fit; a larger list than 64 would need more room.
    double tmp[64];
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseDouble(parts[i], &tmp[i])) return false;
    // A single value holds for every entry.
    for (size_t i = 0; i < n; ++i) out[i] = parts.size() == 1 ? tmp[0] : (i < parts.size() ? tmp[i] : 0.0);
    return true;
}

// The value is lowered before the comparison, so the names in the list must be written in lower
// case. An unknown word leaves the output as it was.
template <typename E>
bool Enum(const std::string& v, std::initializer_list<std::pair<const char*, E>> names, E* out)
{
    std::string l = Lower(v);
    for (const auto& n : names)
        if (l == n.first) {
            *out = n.second;
            return true;
        }
    return false;
}

using Setter = bool (*)(DeviceConfig&, const std::string&);

// One row per device key; global lines apply them to every device.
const std::map<std::string, Setter>& DeviceKeys()
{
    // Built at the first call and shared afterwards. Keys must be in lower case, because the
    // parser lowers a line's key before the lookup. A setter returns false to have the line
    // reported, which does not promise an unchanged field: fwid, for one, keeps the first 15
    // characters of a text that is too long.
    static const std::map<std::string, Setter> keys = {
        {"model", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 255, &d.model); }},
        {"board", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFF, &d.board); }},
        {"firmware", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFF, &d.firmware); }},
        {"fwid", [](DeviceConfig& d, const std::string& v) { d.fwid = v.substr(0, 15); return v.size() <= 15; }},
        {"gpifid", [](DeviceConfig& d, const std::string& v) { d.gpifid = v.substr(0, 15); return v.size() <= 15; }},
        {"gpifstatus", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, -1000, 1000, &d.gpifStatus); }},
        {"caps", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFFFFFFLL, &d.caps); }},
        {"caps2", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFFFFFFLL, &d.caps2); }},
        {"options", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFFFFFFLL, &d.options); }},
        {"mintransfer", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 20, &d.minTransfer); }},
        {"devword24", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFFFFFFLL, &d.devWord24); }},
        {"devword28", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFFFFFFLL, &d.devWord28); }},
        {"ddr", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.ddr); }},
        {"ddrsize", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 1, 5, &d.ddrSizeCode); }},
        {"ddrbytes", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 4096, 1LL << 31, &d.ddrBytes); }},
        {"fifowords", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 64, 1LL << 26, &d.internalWords); }},
        {"unit", [](DeviceConfig& d, const std::string& v) {
             // One number holds for the three entries, so "7" gives 7, 7, 7; three numbers set
             // them one by one.
             std::vector<std::string> p = SplitList(v);
             if (p.size() != 1 && p.size() != 3) return false;
             for (size_t i = 0; i < 3; ++i)
                 if (!IntInRange(p[p.size() == 1 ? 0 : i], 0, 0xFFFF, &d.unit[i])) return false;
             // Reached when the three entries are good. Without this mark ParseSimConfig puts its
             // default in.
             d.unitSet = true;
             return true;
         }},
        {"dacoffsets", [](DeviceConfig& d, const std::string& v) {
             // Needs the full eight; a single value is not spread over the channels as DoubleList
             // would do.
             std::vector<std::string> p = SplitList(v);
             if (p.size() != 8) return false;
             // The elements must exist before the loop writes into them.
             d.dacOffsets.assign(8, 0);
             for (size_t i = 0; i < 8; ++i)
                 if (!IntInRange(p[i], -32768, 32767, &d.dacOffsets[i])) return false;
             return true;
         }},
        {"eeprom", [](DeviceConfig& d, const std::string& v) { d.eepromFile = v; return true; }},
        {"oven", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.oven); }},
        {"ovenmhz", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.ovenMHz) && d.ovenMHz >= 0; }},
        {"extclk", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.extMHz) && d.extMHz >= 0; }},
        {"refclock", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0xFFFF, &d.refClockInit); }},
        {"lockedatopen", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.lockedAtOpen); }},
        {"skew", [](DeviceConfig& d, const std::string& v) {
             double s[8];
             if (!DoubleList(v, s, 8)) return false;
             // The cast cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2.
             for (int i = 0; i < 8; ++i) d.skew[i] = static_cast<int>(s[i]);
             return true;
         }},
        {"calresult", [](DeviceConfig& d, const std::string& v) {
             std::vector<std::string> p = SplitList(v);
             if (p.size() != 4) return false;
             for (size_t i = 0; i < 4; ++i)
                 if (!IntInRange(p[i], 0, 0xFFFF, &d.calResult[i])) return false;
             // Set last, so a list with a bad entry does not raise the mark.
             d.calResultSet = true;
             return true;
         }},
        {"calms", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 60000, &d.calMs); }},
        {"caloutcome", [](DeviceConfig& d, const std::string& v) {
             return Enum(v, {{"done", CalOutcome::Done}, {"error", CalOutcome::Error}, {"never", CalOutcome::Never}}, &d.calOutcome);
         }},
        {"rate", [](DeviceConfig& d, const std::string& v) {
             // The assignment is also the result, true.
             if (Lower(v) == "max") return d.rateMax = true;
             // Lets a number take back an earlier "max", for instance a global rate=max followed
             // by rate=5000 in a section.
             d.rateMax = false;
             return ParseDouble(v, &d.rate) && d.rate >= 0 && d.rate <= 1e9;
         }},
        {"events", [](DeviceConfig& d, const std::string& v) { return DoubleList(v, d.events, 8); }},
        {"counts", [](DeviceConfig& d, const std::string& v) {
             return Enum(v, {{"poisson", CountMode::Poisson}, {"fixed", CountMode::Fixed}}, &d.counts);
         }},
        {"times", [](DeviceConfig& d, const std::string& v) {
             return Enum(v, {{"uniform", TimeMode::Uniform}, {"peaks", TimeMode::Peaks}, {"pattern", TimeMode::Pattern}}, &d.times);
         }},
        {"peaks", [](DeviceConfig& d, const std::string& v) {
             // Built in a list of its own, so the peaks in force are replaced only by a complete
             // and valid list.
             std::vector<std::string> p = SplitList(v);
             std::vector<double> out;
             for (const std::string& s : p) {
                 double x;
                 if (!ParseDouble(s, &x) || x < 0) return false;
                 out.push_back(x);
             }
             if (out.empty() || out.size() > 8) return false;
             d.peaks = out;
             return true;
         }},
        {"peakwidth", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.peakWidth) && d.peakWidth >= 0; }},
        {"tags", [](DeviceConfig& d, const std::string& v) {
             std::string l = Lower(v);
             // The test is for a prefix; the number starts after its six characters, so
             // "fixed:0x12" gives the value 0x12.
             if (l.rfind("fixed:", 0) == 0) {
                 d.tags = TagMode::Fixed;
                 return IntInRange(l.substr(6), 0, 0xFFFF, &d.tagValue);
             }
             return Enum(v, {{"random", TagMode::Random}, {"sweep", TagMode::Sweep}}, &d.tags);
         }},
        {"seed", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 0x7FFFFFFFFFFFFFFFLL, &d.seed); }},
        {"fast", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.fast); }},
        {"fastthreads", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 1, 8, &d.fastThreads); }},
        {"swstartonly", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.swStartOnly); }},
        {"pulseheight", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 4095, &d.pulseHeight); }},
        {"deadfraction", [](DeviceConfig& d, const std::string& v) {
             return ParseDouble(v, &d.deadFraction) && d.deadFraction >= 0 && d.deadFraction < 1;
         }},
        {"scalerrate", [](DeviceConfig& d, const std::string& v) { return DoubleList(v, d.scalerRate, 6); }},
        {"scalerevents", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.scalerEvents); }},
        {"testrate", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.testRate) && d.testRate >= 0; }},
        {"streamstatusms", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 1, 100000, &d.streamStatusMs); }},
        {"source", [](DeviceConfig& d, const std::string& v) { d.sourceFile = v; return true; }},
        {"sourcerate", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.sourceRate) && d.sourceRate >= 0; }},
        {"sourceloop", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.sourceLoop); }},
        {"fpgatemp", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.fpgaTemp); }},
        {"boardtemp", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.boardTemp); }},
        {"tempdrift", [](DeviceConfig& d, const std::string& v) { return ParseDouble(v, &d.tempDrift); }},
        {"extvolts", [](DeviceConfig& d, const std::string& v) { return DoubleList(v, d.extVolts, 3); }},
        {"loopback", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.loopback); }},
        {"idlewaitms", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 5000, &d.idleWaitMs); }},
        {"measurems", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 5, &d.measureMs); }},
        {"resetreadyms", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1000, &d.resetReadyMs); }},
        {"ddrresetms", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 5000, &d.ddrResetMs); }},
        {"openerror", [](DeviceConfig& d, const std::string& v) {
             // A value other than 0 is what SimBus::Open returns in place of opening the device.
             long long x;
             if (!ParseInt(v, &x) || (x != 0 && x != -1 && x != -2 && x != -20)) return false;
             d.openError = static_cast<int>(x);
             return true;
         }},
        {"requirefpga", [](DeviceConfig& d, const std::string& v) { return Bool(v, &d.requireFpgaFile); }},
        {"pllfail", [](DeviceConfig& d, const std::string& v) {
             return Enum(v, {{"none", PllFail::None}, {"never", PllFail::Never}, {"retry", PllFail::OnlyOnRetry}}, &d.pllFail);
         }},
        {"ddrfail", [](DeviceConfig& d, const std::string& v) {
             return Enum(v, {{"none", DdrFail::None}, {"reopen", DdrFail::UntilReopen}, {"reset", DdrFail::UntilReset},
                             {"never", DdrFail::Never}}, &d.ddrFail);
         }},
        {"spipolls", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, -1, 100000, &d.spiPolls); }},
        {"reademptyevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.readEmptyEvery); }},
        {"readshortevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.readShortEvery); }},
        {"readrotateevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.readRotateEvery); }},
        {"readerrorevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.readErrorEvery); }},
        {"bulkerrorevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.bulkErrorEvery); }},
        {"writeerrorevery", [](DeviceConfig& d, const std::string& v) { return IntInRange(v, 0, 1 << 30, &d.writeErrorEvery); }},
    };
    return keys;
}

// "adc<n>=volts" sets FPGA monitor channel n.
bool SetAdcKey(DeviceConfig& d, const std::string& key, const std::string& v)
{
    // The length test makes sure that something follows "adc": adc12=0.95 sets entry 12 to 0.95. A
    // key that is unknown altogether ends here as well, so it is reported in the same way as a bad
    // value.
    if (key.size() < 4 || key.compare(0, 3, "adc") != 0) return false;
    long long ch;
    double volts;
    // Channel and voltage are both checked before anything is stored.
    if (!ParseInt(key.substr(3), &ch) || ch < 0 || ch > 63 || !ParseDouble(v, &volts) || volts < 0) return false;
    d.adcVolts[ch] = volts;
    return true;
}

} // namespace

// Settings that no line names keep the initial values of their struct, apart from the unit
// numbers, which are filled in at the end.
SimConfig ParseSimConfig(const std::string& text)
{
    SimConfig cfg;
    // Lines are collected per section first so that global lines hold for every device
    // wherever they stand relative to the sections.
    std::vector<std::pair<std::string, std::string>> global;
    std::vector<std::pair<std::string, std::string>> section[kMaxDevices];
    // -1 stands for the global lines before the first section, -2 for an unknown section, and 0
    // upwards for a device.
    int current = -1;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a line feed ends at the end of the text; pos then moves past it and
        // the loop stops.
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the line in the text.
        ++lineNo;
        // A comment takes a whole line. A ';' or '#' behind a value is part of that value.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // One character cannot be both brackets, so the line has at least two and the size - 2
        // below cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
            // Assumed unknown until a name fits. Settings below such a heading are then dropped
            // instead of going to the device before it.
            current = -2;
            // Two spellings name the same device: [b] and [device1] both give 1. Since they reach
            // up to 3, section needs at least four entries.
            if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'd') current = name[0] - 'a';
            if (name.size() == 7 && name.compare(0, 6, "device") == 0 && name[6] >= '0' && name[6] <= '3')
                current = name[6] - '0';
            if (current == -2) cfg.errors.push_back("line " + std::to_string(lineNo) + ": unknown section " + line);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            cfg.errors.push_back("line " + std::to_string(lineNo) + ": no '=': " + line);
            continue;
        }
        // Split at the first '=', so the value may hold further ones.
        std::pair<std::string, std::string> kv{Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1))};
        if (current == -1) global.push_back(kv);
        else if (current >= 0) section[current].push_back(kv);
    }

    // These two keys concern the whole simulation and are taken from the global lines. Inside a
    // section they match no setter and are reported as errors.
    for (const auto& [key, value] : global) {
        if (key == "devices") {
            // A bad count is reported and the initial one stays.
            if (!IntInRange(value, 0, kMaxDevices, &cfg.devices)) cfg.errors.push_back("devices=" + value);
        } else if (key == "control") {
            if (value.empty() || value.size() > 100) cfg.errors.push_back("control=" + value);
            else cfg.controlName = value;
        }
    }
    // The table is asked first; a key it does not hold gets a last chance as an adc key.
    auto apply = [&](DeviceConfig& d, const std::string& key, const std::string& value) {
        auto it = DeviceKeys().find(key);
        bool ok = it != DeviceKeys().end() ? it->second(d, value) : SetAdcKey(d, key, value);
        return ok;
    };
    // Runs over all kMaxDevices entries, whatever the configured count, so mistakes in the section
    // of an unused device are reported too.
    for (int m = 0; m < kMaxDevices; ++m) {
        DeviceConfig& d = cfg.dev[m];
        // Lines are applied in the order of the text, so the last of several lines with the same
        // key wins.
        for (const auto& [key, value] : global) {
            if (key == "devices" || key == "control") continue;
            // The global lines are the same for each device, so their errors are noted for device
            // 0 alone; otherwise one mistake would be listed kMaxDevices times.
            if (!apply(d, key, value) && m == 0) cfg.errors.push_back(key + "=" + value);
        }
        for (const auto& [key, value] : section[m])
            if (!apply(d, key, value)) cfg.errors.push_back("[device" + std::to_string(m) + "] " + key + "=" + value);
        // Gives devices without a unit setting distinct numbers: device 0 gets 100 in its three
        // entries, device 2 gets 102.
        if (!d.unitSet) d.unit[0] = d.unit[1] = d.unit[2] = static_cast<uint16_t>(100 + m);
    }
    return cfg;
}

} // namespace ferrox
