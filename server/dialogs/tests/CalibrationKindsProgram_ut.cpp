// The two kinds of calibration in korv.exe under Wine with a simulated model 6 module (80 ps,
// first channel 1 at 5.12 ns): a user's calibration (50 + 0.5 x channel keV, set by a control
// file on A1 or A2) and the clock's time calibration of every other input (offset the first
// channel's time, factor the bin width, in nsec). Through a first-channel and a bin-width change
// in "KORV Settings", the settings file saved at the close and a restart, and a restart on a
// settings file saved under another clock or with another bin width: the user's calibration
// stays as it was, the clock's follows, and no spectrum takes another's.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "HardwDlgIds.h"
#include "ProgramDialogs.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kNone = -1;

// One spectrum's calibration as another process reads it.
struct Calibration {
    double caloff = 0, calfact = 0;
    int32_t caluse = -1;
    std::string unit;
    bool operator==(const Calibration&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Calibration& c)
{
    return out << c.caloff << " + " << c.calfact << " x channel " << c.unit << ", caluse " << c.caluse;
}

std::string UnitOf(int s)
{
    char name[32];
    std::snprintf(name, sizeof name, kTextSectionFmt, s);
    std::string unit;
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!map) return unit;
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, sizeof(SpectrumTexts))) {
        const auto* texts = static_cast<const SpectrumTexts*>(view);
        unit.assign(texts->calunit, strnlen(texts->calunit, sizeof texts->calunit));
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return unit;
}

// The calibrations of A1..A8: values and unit from their sections, the kind from the published
// setting; empty when a section or the data-exchange library cannot be read.
std::vector<Calibration> Calibrations(const ServerProcess& server)
{
    std::vector<Calibration> out;
    SetEnvironmentVariableA("ROVUD_STORE", server.Store().c_str());
    RovudApi api{};
    HMODULE library = LoadRovud(&api);
    SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    if (!library) return out;
    for (int s = 0; s < kInputs; ++s) {
        const std::vector<double> values = SpectrumValuesOf(s);
        SettingData setting{};
        if (values.empty() || !api.GetSettingData || api.GetSettingData(&setting, s) == 0) {
            out.clear();
            break;
        }
        out.push_back({values[SpectrumValue::caloff], values[SpectrumValue::calfact], setting.caluse, UnitOf(s)});
    }
    FreeLibrary(library);
    return out;
}

// A control file that calibrates spectrum `user` as 50 + 0.5 x channel keV.
std::string UserCalibration(int user)
{
    return "[CHN" + std::to_string(user + 1) + "]\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n";
}

// The inputs as they must stand: `user` with its calibration, every other input with the
// clock's time calibration `caloff` + `calfact` x channel nsec and its use as `before` had it
// (not in use, as built in, when `before` is empty).
std::string Check(const std::vector<Calibration>& now, int user, double caloff, double calfact,
                  const std::vector<Calibration>& before = {})
{
    if (now.size() != kInputs) return "the calibrations cannot be read";
    std::string faults;
    for (int s = 0; s < kInputs; ++s) {
        const Calibration& c = now[static_cast<size_t>(s)];
        Calibration want{caloff, calfact, before.empty() ? 0 : before[static_cast<size_t>(s)].caluse, "nsec"};
        if (s == user) want = {50, 0.5, 1, "keV"};
        const bool same = std::abs(c.caloff - want.caloff) < 1e-9 && std::abs(c.calfact - want.calfact) < 1e-12;
        if (!same || c.caluse != want.caluse || c.unit != want.unit) {
            std::ostringstream text;
            text << "A" << s + 1 << ": " << c << ", not " << want << "\n";
            faults += text.str();
        }
    }
    return faults;
}

// "KORV Settings" opened, changed by `change` and committed with OK; false when it did not
// open or close.
template <typename F>
bool CommitSettings(const ServerProcess& server, F change)
{
    const HWND dialog = OpenSettings(server, kStartMs);
    if (!dialog) return false;
    change(dialog);
    PostClick(dialog, IDOK);
    return WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs);
}

void TypeDelay(HWND dialog, const char* ns)
{
    SendDlgItemMessageA(dialog, IDC_HW_DELAY, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ns));
}

void PickBinWidth(HWND dialog, int position)
{
    SendDlgItemMessageA(dialog, IDC_HW_BINWIDTH, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_HW_BINWIDTH, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_HW_BINWIDTH)));
}

const char* UserName(int user)
{
    return user == kNone ? "no user's calibration" : user == 0 ? "a user's calibration on A1" : "a user's calibration on A2";
}

} // namespace

// A first-channel change (100 ns: 20 x 5.12 ns = 102.4 ns) and then a bin-width change (4 bins:
// 0.32 ns) in "KORV Settings", the settings saved at the close, and the server started again
// on them: the user's calibration stays, every other input's offset and factor follow, each
// keeping its own use; after the restart every calibration is what it was before the close.
TEST(CalibrationKindsProgram, KorvSettingsMoveOnlyTheClocksCalibrationsAndARestartKeepsBoth)
{
    for (const int user : {kNone, 0, 1}) {
        SCOPED_TRACE(UserName(user));
        ServerRun run;
        run.uiAnswer = "6"; // "Save Settings ?": Yes
        if (user != kNone) {
            run.files = {{"calib.ctl", UserCalibration(user)}};
            run.arguments = "/run=calib.ctl";
        }
        std::vector<Calibration> closed;
        std::string saved;
        {
            ServerProcess server(run);
            HWND main = server.WaitForStartup(kStartMs);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return Check(Calibrations(server), user, 5.12, 0.08).empty(); }, kWaitMs))
                << Check(Calibrations(server), user, 5.12, 0.08);

            ASSERT_TRUE(CommitSettings(server, [](HWND d) { TypeDelay(d, "100"); }));
            ASSERT_TRUE(WaitUntil([&] { return Check(Calibrations(server), user, 102.4, 0.08).empty(); }, kWaitMs))
                << "first channel 100 ns\n" << Check(Calibrations(server), user, 102.4, 0.08);

            ASSERT_TRUE(CommitSettings(server, [](HWND d) { PickBinWidth(d, 2); }));
            ASSERT_TRUE(WaitUntil([&] { return Check(Calibrations(server), user, 102.4, 0.32).empty(); }, kWaitMs))
                << "bin width 4\n" << Check(Calibrations(server), user, 102.4, 0.32);

            closed = Calibrations(server);
            PostMessageA(main, WM_CLOSE, 0, 0);
            ASSERT_TRUE(server.WaitExit(kWaitMs));
            saved = ReadWholeFile(server.Folder() + "VEROR.set");
        }
        ASSERT_NE(saved.find("fstchan=20"), std::string::npos) << saved;

        run.files = {{"VEROR.set", saved}};
        run.arguments.clear();
        run.uiAnswer = "7";
        ServerProcess server(run);
        HWND main = server.WaitForStartup(kStartMs);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(Calibrations(server), closed);
        EXPECT_EQ(Check(Calibrations(server), user, 102.4, 0.32, closed), "");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(server.WaitExit(kWaitMs));
    }
}

// The start-up derives the clock's calibration of every input from the settings in force,
// whatever the settings file holds: a file with only a bin width and a first channel gives
// every input 100 x 5.12 ns and 4 bins of 0.08 ns, not A1 alone (whose time calibration the
// keys put in use).
TEST(CalibrationKindsProgram, AFileWithABinWidthAndAFirstChannelCalibratesEveryInput)
{
    ServerRun run;
    run.uiAnswer = "7";
    run.files = {{"VEROR.set", "[CHN1]\r\nbitshift=2\r\nfstchan=100\r\n"}};
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);
    std::vector<Calibration> uses(kInputs, Calibration{0, 0, 0, ""});
    uses[0].caluse = 1; // the keys put the first spectrum's time calibration in use
    EXPECT_EQ(Check(Calibrations(server), kNone, 512, 0.32, uses), "");
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}

// The time base switched to 100 ps in "KORV Settings" (10 GHz: first channel 1 at 6.4 ns, bins
// of 0.1 ns): every input that holds the clock's calibration follows, the user's stays. The
// settings saved then are loaded by a server started at 80 ps (the file's 100 ps bit taken
// out, as in a file saved under the other clock): every such input has the new clock's
// calibration (5.12 ns, 0.08 ns) at once, the user's stays.
TEST(CalibrationKindsProgram, ATimeBaseChangeAndAFileSavedUnderAnotherClock)
{
    for (const int user : {kNone, 0, 1}) {
        SCOPED_TRACE(UserName(user));
        ServerRun run;
        run.uiAnswer = "6"; // "Save Settings ?": Yes
        if (user != kNone) {
            run.files = {{"calib.ctl", UserCalibration(user)}};
            run.arguments = "/run=calib.ctl";
        }
        std::string saved;
        {
            ServerProcess server(run);
            HWND main = server.WaitForStartup(kStartMs);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return Check(Calibrations(server), user, 5.12, 0.08).empty(); }, kWaitMs))
                << Check(Calibrations(server), user, 5.12, 0.08);
            ASSERT_TRUE(CommitSettings(server, [](HWND d) {
                SendDlgItemMessageA(d, IDC_HW_80PS, BM_SETCHECK, BST_UNCHECKED, 0);
                SendDlgItemMessageA(d, IDC_HW_100PS, BM_SETCHECK, BST_CHECKED, 0);
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_HW_100PS, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_HW_100PS)));
            }));
            ASSERT_TRUE(WaitUntil([&] { return Check(Calibrations(server), user, 6.4, 0.1).empty(); }, kWaitMs))
                << "100 ps\n" << Check(Calibrations(server), user, 6.4, 0.1);
            PostMessageA(main, WM_CLOSE, 0, 0);
            ASSERT_TRUE(server.WaitExit(kWaitMs));
            saved = ReadWholeFile(server.Folder() + "VEROR.set");
        }
        const size_t mode = saved.find("sweepmode=400b080");
        ASSERT_NE(mode, std::string::npos) << saved;
        saved.replace(mode, 17, "sweepmode=b080");
        ASSERT_NE(saved.find("calfact=0.100000"), std::string::npos) << saved;

        run.files = {{"VEROR.set", saved}};
        run.arguments.clear();
        run.uiAnswer = "7";
        ServerProcess server(run);
        HWND main = server.WaitForStartup(kStartMs);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(Check(Calibrations(server), user, 5.12, 0.08), "");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(server.WaitExit(kWaitMs));
    }
}
