// The server peer: a program that plays the acquisition server for the display program's tests.
// It runs the server's own start-up steps and settings code (KORV.INI, the built-in defaults, a
// settings file as the scenario, the spectrum layout, the shared sections, the system definition
// and the publication through ROVUD.DLL), so that every section and record the display sees is
// exactly the server's. It has no modules: it fills the counts itself from patterns.
//
//   vorlix_server_peer.exe <scenario> <log> [<device>]
//
// With a device string of another family ("LUM3", "RIVOS", "PELN", "RIZEV", "LUM4", "NUBIS") it
// plays that family's server: its window has the family's server title, its sections the
// family's device name, its notices the family's status message, and LUM3 and RIVOS get the
// definition in their compact form. The directives def, cdef, tav and mstatus below then set the
// records such a server publishes beyond ours, on the published copies only.
//
// The scenario is module A's settings file of the server ("<name>A.set"; the server reads
// "<name>B.set" and so on for the other modules). Comment lines ";@<directive>" of these files
// are the peer's own (the server's reader passes over them); they run after the settings are
// applied, module A's file first.
// A test sends further directives as text with WM_COPYDATA; the answer is the directive's value.
//   fill <s> flat <v>                              every channel v
//   fill <s> ramp <step>                           channel i holds i * step
//   fill <s> peaks <bg> <channel>:<height>:<sigma> ...   Gaussian peaks on a flat background
//   fill <s> map <x>:<y>:<height>:<sigma>          a two-parameter peak (x dimension of spectrum s)
//   set <s> <channel> <v>                          one channel
//   status <k> <state> [<maxval>] [<field>=<v> ...]  status record k, stored (LUM3 and RIVOS: k 0
//                                                  is the system record, spectrum s is s + 1);
//                                                  fields realtime, fifofull, totalsum, roisum,
//                                                  roirate, sweeps, starts, spare
//   asked <k> <state> [<maxval>] [<field>=<v> ...]   as status, but the record is published
//                                                  only when a client asks for the status
//                                                  (GetStatus), a moment after the request: the
//                                                  server publishes its sums when asked
//   value <s> <slot> <v>                           slot of spectrum s's values section
//   def <field> <v>                                the published definition: nbase, nused,
//                                                  active<s>
//   cdef <field> <v>                               the published CDefData with the words beyond
//                                                  it: word0, activeend, baseslots, modules,
//                                                  further<m>, inputs<m>
//   tav <m> <field> <v>                            module m's published TAVSetting: sweepmode,
//                                                  memmode, extclk, unitnumber, cycles
//   mstatus <m> <state> <time> [<v16> <v24> <v32> <v40> <v48>]  module m's MStatusData, stored
//   notify <code> [<lParam>]                       the family's status message ("KORVStatus")
//                                                  posted to all top-level windows
//   load <file>                                    the server's settings loading with that file as
//                                                  module A's: a new layout (160, 139, 162), then
//                                                  the files' ";@" lines
//   getval <display> <channel>                     GetSVal of ROVUD.DLL, as the server asks
//   frame <id> <lParam>                            WM_COMMAND to the display frame, as the server
//                                                  sends its commands
//   calib <s>                                      spectrum s's calibration as the server reads
//                                                  it: caluse of the stored setting (the answer),
//                                                  logged with the points and coefficients of its
//                                                  values section as "calib <s> <caluse> <points>
//                                                  <caloff> <calfact> <calfact2>"
//   ask <id> <lParam>                              WM_COMMAND to the display frame, answered: the
//                                                  frame's result is the directive's value
//   rois <s>                                       spectrum s's ROIs as the server reads them, logged
//                                                  as "rois <s> <count> <shaped count> <first>:<end>
//                                                  ... sums <value 192> <value 193>"; the answer is
//                                                  the stored count
//   view <s>                                       spectrum s's view word as the server reads it
//                                                  from the store (the answer), logged as
//                                                  "view <s> <viewword> <xdim>"
// The log holds "ready" once the start-up is done, every WM_COMMAND as "command <id> <lParam>",
// and "error <line>" for a directive it does not understand (answer -1).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DataLib.h"
#include "Defaults.h"
#include "DeviceFamily.h"
#include "Evaluation.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsLoader.h"
#include "SettingsReader.h"
#include "ServerPeerSections.h"
#include "SpectrumMemory.h"

namespace {

FILE* gLog = nullptr;
// The device family the peer plays.
int gFamily = FamilyKorv;

bool CompactFamily()
{
    return gFamily == FamilyLum3 || gFamily == FamilyRivos;
}

void LogLine(const std::string& line)
{
    if (!gLog) return;
    std::fprintf(gLog, "%s\n", line.c_str());
    std::fflush(gLog);
}

// The spectrum's counts view and its channels, or null when s names none.
uint32_t* CountsOf(int s, uint64_t* channels)
{
    if (s < 0 || s >= kMaxSpectra || !SpecCounts(s)) return nullptr;
    *channels = gSections.MappedChannels[s];
    return SpecCounts(s);
}

uint32_t Saturated(double v)
{
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// "a:b:c[:d]" as numbers.
std::vector<double> Fields(const std::string& word)
{
    std::vector<double> out;
    std::stringstream in(word);
    for (std::string part; std::getline(in, part, ':');) out.push_back(std::atof(part.c_str()));
    return out;
}

double Gauss(double d, double sigma)
{
    return sigma > 0 ? std::exp(-d * d / (2 * sigma * sigma)) : (d == 0 ? 1.0 : 0.0);
}

bool Fill(int s, const std::string& kind, std::istream& args)
{
    uint64_t n = 0;
    uint32_t* c = CountsOf(s, &n);
    if (!c) return false;
    if (kind == "flat" || kind == "ramp") {
        double v = 0;
        if (!(args >> v)) return false;
        for (uint64_t i = 0; i < n; ++i) c[i] = Saturated(kind == "flat" ? v : v * static_cast<double>(i));
        return true;
    }
    if (kind == "peaks") {
        double background = 0;
        if (!(args >> background)) return false;
        std::vector<std::vector<double>> peaks;
        for (std::string word; args >> word;) {
            peaks.push_back(Fields(word));
            if (peaks.back().size() != 3) return false;
        }
        for (uint64_t i = 0; i < n; ++i) {
            double v = background;
            for (const auto& p : peaks) v += p[1] * Gauss(static_cast<double>(i) - p[0], p[2]);
            c[i] = Saturated(v);
        }
        return true;
    }
    if (kind == "map") {
        std::string word;
        const int64_t xdim = gSetting[s].xdim;
        if (!(args >> word) || xdim <= 0) return false;
        const std::vector<double> p = Fields(word);
        if (p.size() != 4) return false;
        for (uint64_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(static_cast<int64_t>(i) % xdim);
            const double y = static_cast<double>(static_cast<int64_t>(i) / xdim);
            c[i] = Saturated(p[2] * Gauss(x - p[0], p[3]) * Gauss(y - p[1], p[3]));
        }
        return true;
    }
    return false;
}

void PublishStatus()
{
    for (int s = 0; s < kMaxSpectra; ++s) gRovud.StoreStatusData(&gStatus[s], s);
}

// LUM3 and RIVOS: their library hands out the definition in its compact form, the first five
// words, then the active words and the system numbers of the first 16 spectra.
void PublishFamilyDefinition()
{
    if (!CompactFamily()) return;
    uint32_t full[sizeof(DefData) / 4];
    std::memcpy(full, &gDef, sizeof full);
    uint32_t compact[sizeof(DefData) / 4] = {};
    std::memcpy(compact, full, 21 * 4);
    std::memcpy(compact + 21, full + offsetof(DefData, sysnums) / 4, 16 * 4);
    DefData record;
    std::memcpy(&record, compact, sizeof record);
    gRovud.StoreDefData(&record);
}

void PostFamilyStatus(uint32_t code, intptr_t lParam)
{
    if (gFamily == FamilyKorv) {
        PostStatusToAll(code, lParam);
        return;
    }
    static const UINT message = RegisterWindowMessageA(FamilyRow(gFamily).statusMessage);
    PostMessageA(HWND_BROADCAST, message, code, lParam);
}

// A number of a directive: decimal, or hexadecimal with "0x".
bool Number(const std::string& text, double* v)
{
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    *v = hex ? static_cast<double>(std::strtoull(text.c_str(), &end, 16)) : std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

// "<name><index>" as the name and its index 0..count-1.
bool Indexed(const std::string& word, const char* name, int count, int* index)
{
    const size_t n = std::strlen(name);
    if (word.compare(0, n, name) != 0 || word.size() == n) return false;
    *index = std::atoi(word.c_str() + n);
    return *index >= 0 && *index < count && word.find_first_not_of("0123456789", n) == std::string::npos;
}

// The status record fields by name.
double* StatusField(StatusData& st, const std::string& name)
{
    struct Row {
        const char* name;
        double StatusData::*field;
    };
    static constexpr Row kRows[] = {{"realtime", &StatusData::realtime}, {"fifofull", &StatusData::fifofull},
                                    {"totalsum", &StatusData::totalsum}, {"roisum", &StatusData::roisum},
                                    {"roirate", &StatusData::roirate},   {"sweeps", &StatusData::sweeps},
                                    {"starts", &StatusData::starts},     {"spare", &StatusData::spare}};
    for (const Row& r : kRows)
        if (name == r.name) return &(st.*r.field);
    return nullptr;
}

// The records of "asked", published at the next status request.
StatusData gAskedStatus[kMaxSpectra];
bool gAsked[kMaxSpectra];
// How long after a status request the asked records are published (ms).
constexpr UINT kAskedDelayMs = 300;
constexpr UINT_PTR kAskedTimer = 1;

// "status" (published now) or "asked" (at the next status request).
bool SetStatus(std::istream& in, bool asked)
{
    int k = -1;
    uint32_t state = 0;
    if (!(in >> k >> state) || k < 0 || k >= kMaxSpectra) return false;
    StatusData st = gStatus[k];
    st.state = state;
    for (std::string word; in >> word;) {
        const size_t eq = word.find('=');
        double v = 0;
        if (eq == std::string::npos) {
            if (!Number(word, &v)) return false;
            st.maxval = static_cast<uint32_t>(v);
            continue;
        }
        double* field = StatusField(st, word.substr(0, eq));
        if (!field || !Number(word.substr(eq + 1), &v)) return false;
        *field = v;
    }
    if (asked) {
        gAskedStatus[k] = st;
        gAsked[k] = true;
        return true;
    }
    gStatus[k] = st;
    gRovud.StoreStatusData(&gStatus[k], k);
    return true;
}

void PublishAskedStatus()
{
    for (int k = 0; k < kMaxSpectra; ++k) {
        if (!gAsked[k]) continue;
        gStatus[k] = gAskedStatus[k];
        gRovud.StoreStatusData(&gStatus[k], k);
        gAsked[k] = false;
    }
}

// The published definition (the compact form for LUM3 and RIVOS) with one word changed.
bool SetDefinition(const std::string& field, double v)
{
    DefData record{};
    if (!gRovud.GetDefData(&record)) return false;
    uint32_t words[sizeof(DefData) / 4];
    std::memcpy(words, &record, sizeof words);
    int s = 0;
    if (field == "nbase") words[0] = static_cast<uint32_t>(v);
    else if (field == "nused") words[1] = static_cast<uint32_t>(v);
    else if (Indexed(field, "active", CompactFamily() ? 16 : kDefDataSpectra, &s)) words[5 + s] = static_cast<uint32_t>(v);
    else return false;
    std::memcpy(&record, words, sizeof record);
    return gRovud.StoreDefData(&record) != 0;
}

bool SetCDefinition(const std::string& field, double v)
{
    CDefDataClient record{};
    if (!gRovud.GetCDefData(&record)) return false;
    const int32_t value = static_cast<int32_t>(v);
    int m = 0;
    if (field == "word0") record.def.reserved0 = value;
    else if (field == "activeend") record.def.nactivebase = value;
    else if (field == "baseslots") record.def.nbaseslots = value;
    else if (field == "modules") record.def.nmodules = value;
    else if (Indexed(field, "further", 6, &m)) record.furtherspectra[m] = value;
    else if (Indexed(field, "inputs", 4, &m)) record.inputcount[m] = value;
    else return false;
    return gRovud.StoreCDefDataClient(&record) != 0;
}

bool SetModuleSetting(int m, const std::string& field, double v)
{
    TAVSetting record{};
    if (!gRovud.GetTAVSetting(&record, m)) return false;
    const uint32_t value = static_cast<uint32_t>(v);
    if (field == "sweepmode") record.sweepmode = value;
    else if (field == "memmode") record.memmode = value;
    else if (field == "extclk") record.extclk = static_cast<int32_t>(value);
    else if (field == "unitnumber") record.unitnumber = value;
    else if (field == "cycles") record.cycles = static_cast<int32_t>(value);
    else return false;
    return gRovud.StoreTAVSetting(&record, m) != 0;
}

bool SetModuleStatus(std::istream& in)
{
    int m = -1;
    MStatusData record{};
    if (!(in >> m >> record.state >> record.time)) return false;
    for (double& v : record.values)
        if (!(in >> v)) break;
    return gRovud.StoreMStatusData(&record, m) != 0;
}

void RunScenarioFiles();

// Runs one directive; its answer, -1 when it is not understood.
LRESULT Directive(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    int s = -1;
    if (verb == "fill") {
        std::string kind;
        if (in >> s >> kind && Fill(s, kind, in)) return 0;
    } else if (verb == "set") {
        uint64_t channel = 0, n = 0;
        double v = 0;
        if (in >> s >> channel >> v) {
            uint32_t* c = CountsOf(s, &n);
            if (c && channel < n) {
                c[channel] = Saturated(v);
                return 0;
            }
        }
    } else if (verb == "status" || verb == "asked") {
        if (SetStatus(in, verb == "asked")) return 0;
    } else if (verb == "value") {
        int slot = -1;
        double v = 0;
        if (in >> s >> slot >> v && s >= 0 && s < kMaxSpectra && SpecValues(s) && slot >= 0 &&
            slot < SpectrumValue::Count) {
            SpecValues(s)[slot] = v;
            return 0;
        }
    } else if (verb == "def" || verb == "cdef") {
        std::string field, value;
        double v = 0;
        if (in >> field >> value && Number(value, &v) &&
            (verb == "def" ? SetDefinition(field, v) : SetCDefinition(field, v)))
            return 0;
    } else if (verb == "tav") {
        int m = -1;
        std::string field, value;
        double v = 0;
        if (in >> m >> field >> value && Number(value, &v) && SetModuleSetting(m, field, v)) return 0;
    } else if (verb == "mstatus") {
        if (SetModuleStatus(in)) return 0;
    } else if (verb == "notify") {
        uint32_t code = 0;
        long long lParam = 0;
        if (in >> code) {
            in >> lParam;
            PostFamilyStatus(code, static_cast<intptr_t>(lParam));
            return 0;
        }
    } else if (verb == "load") {
        std::string file;
        if (in >> file) {
            // The server's loading of a settings file: the layout follows it, with 160 to the
            // display before the first section goes, then 139 and 162.
            SetSettingsFileName(file.c_str());
            LoadStartupSettings();
            PublishStatus();
            PublishFamilyDefinition();
            RunScenarioFiles();
            return 0;
        }
    } else if (verb == "frame") {
        uint32_t id = 0;
        long long lParam = 0;
        if (in >> id >> lParam) {
            SendFrameCommand(id, static_cast<intptr_t>(lParam));
            return 0;
        }
    } else if (verb == "ask") {
        // The frame's answer to the WM_COMMAND is the directive's value.
        uint32_t id = 0;
        long long lParam = 0;
        HWND frame = FindWindowA(kFrameClass, nullptr);
        if (in >> id >> lParam && frame) {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(frame, WM_COMMAND, id, static_cast<LPARAM>(lParam), SMTO_ABORTIFHUNG, 5000, &result);
            return static_cast<LRESULT>(result);
        }
    } else if (verb == "rois") {
        // Spectrum s's ROIs as the server sees them: the count and shaped count of the stored
        // setting (the answer is the count), the pairs in use and the sums of the first pair.
        if (in >> s && s >= 0 && s < kMaxSpectra && gRovud.GetExtSettingData && SpecRois(s)) {
            SettingData stored{};
            gRovud.GetExtSettingData(&stored, s);
            std::string text = "rois " + std::to_string(s) + " " + std::to_string(stored.roicount) + " " +
                               std::to_string(stored.proicount);
            const int32_t n = std::clamp(stored.roicount, 0, kMaxRois);
            for (int32_t i = 0; i < n; ++i)
                text += " " + std::to_string(SpecRois(s)->pair[i].first) + ":" + std::to_string(SpecRois(s)->pair[i].end);
            if (const double* v = SpecValues(s)) {
                char sums[80];
                std::snprintf(sums, sizeof sums, " sums %.17g %.17g", v[192], v[193]);
                text += sums;
            }
            LogLine(text);
            return stored.roicount;
        }
    } else if (verb == "calib") {
        if (in >> s && s >= 0 && s < kMaxSpectra && gRovud.GetExtSettingData) {
            SettingData stored{};
            gRovud.GetExtSettingData(&stored, s);
            const double* v = SpecValues(s);
            char text[200];
            std::snprintf(text, sizeof text, "calib %d %d %d %.9g %.9g %.9g", s, stored.caluse, stored.calpoints,
                          v ? v[SpectrumValue::caloff] : 0.0, v ? v[SpectrumValue::calfact] : 0.0,
                          v ? v[SpectrumValue::calfact2] : 0.0);
            LogLine(text);
            return stored.caluse;
        }
    } else if (verb == "view") {
        if (in >> s && s >= 0 && s < kMaxSpectra && gRovud.GetExtSettingData) {
            SettingData stored{};
            gRovud.GetExtSettingData(&stored, s);
            LogLine("view " + std::to_string(s) + " " + std::to_string(stored.viewword) + " " +
                    std::to_string(stored.xdim));
            return static_cast<LRESULT>(stored.viewword);
        }
    } else if (verb == "getval") {
        int display = 0, channel = 0;
        if (in >> display >> channel) return gRovud.GetSVal(display, channel);
    }
    LogLine("error " + line);
    return -1;
}

void RunScenarioLines(const std::string& file)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return; // as for the server, a module without a file of its own
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, f)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind(";@", 0) == 0) Directive(line.substr(2));
    }
    std::fclose(f);
}

// The directives of every module's settings file.
void RunScenarioFiles()
{
    for (int m = 0; m < ModuleCount(); ++m) RunScenarioLines(SettingsFileName[m]);
}

LRESULT CALLBACK PeerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        LogLine("command " + std::to_string(id) + " " + std::to_string(static_cast<long long>(lParam)));
        // A client stored the settings of a spectrum: the server takes them back.
        if (id == CmdNewSetting && lParam >= 0 && lParam < kMaxSpectra)
            gRovud.GetSettingData(&gSetting[lParam], static_cast<int>(lParam));
        if (id == CmdGetStatus) SetTimer(hwnd, kAskedTimer, kAskedDelayMs, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kAskedTimer) {
            KillTimer(hwnd, kAskedTimer);
            PublishAskedStatus();
        }
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || !data->lpData) return -1;
        const std::string line(static_cast<const char*>(data->lpData),
                               strnlen(static_cast<const char*>(data->lpData), data->cbData));
        return Directive(line);
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// The server's start-up steps that make the records and sections.
int Start(HINSTANCE instance, const std::string& scenario)
{
    InitStartupValues();
    gDef.nbase = kMaxInputs;
    gDef.nused = kMaxInputs;
    gDef.nsystems = 1;
    gDef.sysdef = 0;
    LoadSettingsFile(kIniFileName, kIniIndex);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PeerWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kServerClass;
    if (!RegisterClassA(&wc)) return 2;
    // The family's server is found by its title; the class stays ours, the one ROVUD.DLL relays to.
    if (!CreateWindowA(kServerClass, FamilyRow(gFamily).serverTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                       nullptr, instance, nullptr))
        return 2;
    if (LoadDataDll() != 0) return 3;
    if (CreateSharedSections() != 1) return 4;
    InitDefaults();
    SetSettingsFileName(scenario.c_str());
    LoadStartupSettings();
    gSections.LayoutChanged = 0;
    PublishStatus();
    PublishFamilyDefinition();
    RunScenarioFiles();
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (__argc < 3) return 1;
    gLog = std::fopen(__argv[2], "ab");
    if (__argc > 3) {
        gFamily = MatchDeviceFamily(__argv[3]);
        if (gFamily < 0) {
            LogLine(std::string("failed device ") + __argv[3]);
            return 5;
        }
        SetSectionDevice(FamilyRow(gFamily).device);
    }
    const int failed = Start(instance, __argv[1]);
    if (failed) {
        LogLine("failed " + std::to_string(failed));
        return failed;
    }
    LogLine("ready");
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    for (int s = std::clamp(gDef.nbase, 0, kMaxSpectra) - 1; s >= 0; --s) FreeSpectrumMemory(s);
    CloseSharedSections();
    FreeDataDll();
    LogLine("ended");
    if (gLog) std::fclose(gLog);
    return 0;
}
