/*
 * Plays the server for a real korvscal.exe: the constructor sets up environment, store and shared
 * counter blocks, Start launches the program and finds its window, and the remaining calls drive
 * that window by messages with a time limit. Counter words lie in shared memory and are visible to
 * the program at once, whereas the setting and info records are the test's own copies until
 * StoreSettings or StoreInfos writes them. Calls that name a control look the view up again
 * through View, so they still work after the program has exchanged it.
 */
#include "ScalerTestServer_win.h"

#include <commctrl.h>

#include <cstdio>

#include "Messages.h"
#include "RovudBind.h"
#include "SpectrumSections.h"

using rovud_test::ChildProcess;

namespace {

constexpr char kProgram[] = "korvscal.exe";
constexpr DWORD kStartMs = 20000;
constexpr UINT kSendMs = 10000;

std::string ProgramPath() { return rovud_test::ProgramFolder() + "\\" + kProgram; }

} // namespace

// Each early return leaves ready_ false, so a test has to check Ready before anything else; Word
// would otherwise use a null block. What was opened up to then is released by the destructor.
ScalerTestServer::ScalerTestServer(int modules, int blocks)
{
    // Every program the test starts answers message boxes at once and records them.
    uiLog_ = rovud_test::TempFileName("scaler_ui");
    SetEnvironmentVariableA("KORV_UI_AUTO", "1");
    SetEnvironmentVariableA("KORV_UI_LOG", uiLog_.c_str());
    rovud_test::UseFreshStore();
    library_ = LoadRovud(&api_);
    if (!library_) return;
    for (int m = 0; m < blocks; ++m) {
        char name[32];
        std::snprintf(name, sizeof name, kScalerSectionFmt, m);
        // CreateFileMapping also succeeds for a name that exists and reports this only through the
        // last error, which is therefore cleared first. A block that someone else holds is
        // refused, as its contents would not be the test's alone.
        SetLastError(0);
        mappings_[m] = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kScalerSectionBytes, name);
        if (!mappings_[m] || GetLastError() == ERROR_ALREADY_EXISTS) return;
        blocks_[m] = static_cast<volatile int64_t*>(MapViewOfFile(mappings_[m], FILE_MAP_WRITE, 0, 0, 0));
        if (!blocks_[m]) return;
    }
    CDefData def{};
    def.nmodules = modules;
    if (!api_.StoreCDefData(&def)) return;
    for (int m = 0; m < modules && m < 4; ++m) {
        ScSetting& s = setting_[m];
        s.scupdaterate = 60000; // no refresh but the test's own, unless a test asks for one
        s.scrunning = 1;
        for (int i = 0; i < 6; ++i) std::snprintf(s.scname[i], sizeof s.scname[i], "SCALER %c%d", 'A' + m, i + 1);
        for (int b = 0; b < 4; ++b) info_[m].scrbar[b] = b;
    }
    StoreSettings();
    StoreInfos();
    ready_ = true;
}

ScalerTestServer::~ScalerTestServer()
{
    // A program still running is asked to close first, so that it can end in its own way; the time
    // limits keep a hanging one from blocking the test run.
    if (window_ && process_ && process_->ExitCode() == STILL_ACTIVE) {
        DWORD_PTR r;
        SendMessageTimeoutA(window_, WM_COMMAND, ScalerClose, 0, SMTO_ABORTIFHUNG, kSendMs, &r);
        process_->Wait(5000);
    }
    process_.reset(); // terminates a ratemeter that did not end
    for (int m = 3; m >= 0; --m) {
        if (blocks_[m]) UnmapViewOfFile(const_cast<int64_t*>(blocks_[m]));
        if (mappings_[m]) CloseHandle(mappings_[m]);
    }
    if (library_) FreeLibrary(library_);
    DeleteFileA(uiLog_.c_str());
}

void ScalerTestServer::SetCounter(int module, int counter, int64_t value)
{
    Word(module, ScalerWord::counter + counter) = value;
    Word(module, ScalerWord::counteroffset + counter) = 0;
}

void ScalerTestServer::SetTime(int module, int64_t ms)
{
    Word(module, ScalerWord::clock) = ms;
    Word(module, ScalerWord::clockoffset) = 0;
}

void ScalerTestServer::StoreSettings()
{
    for (int m = 0; m < 4; ++m) api_.SetScSetting(&setting_[m], m);
}

void ScalerTestServer::StoreInfos()
{
    for (int m = 0; m < 4; ++m) api_.SetScInfo(&info_[m], m);
}

ScInfo ScalerTestServer::StoredInfo(int module) const
{
    ScInfo info{};
    api_.GetScInfo(&info, module);
    return info;
}

bool ScalerTestServer::Start()
{
    window_ = nullptr;
    process_ = std::make_unique<ChildProcess>();
    if (!process_->Start(ProgramPath(), "")) return false;
    const DWORD end = GetTickCount() + kStartMs;
    while (!(window_ = FindWindowA(kScalerClass, nullptr))) {
        // A program that ends before showing its window stops the wait at once instead of using up
        // the whole time.
        if (static_cast<LONG>(end - GetTickCount()) <= 0 || process_->ExitCode() != STILL_ACTIVE) return false;
        Sleep(10);
    }
    // The window exists before its view: wait until the program reads its messages.
    DWORD_PTR r;
    // WM_NULL does nothing in the receiver, but the call returns only when the program's window
    // thread handles messages again, which is after it has built the view.
    return SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, kStartMs, &r) != 0;
}

DWORD ScalerTestServer::WaitExit(DWORD ms)
{
    if (!process_) return 0xFFFFFFFF;
    process_->Wait(ms);
    return process_->ExitCode();
}

int ScalerTestServer::RunAnother(const std::string& folder)
{
    std::string program = ProgramPath();
    char previous[MAX_PATH] = {};
    if (!folder.empty()) {
        program = folder + "\\" + kProgram;
        if (!CopyFileA(ProgramPath().c_str(), program.c_str(), FALSE)) return -1;
        GetCurrentDirectoryA(sizeof previous, previous);
        // The new process inherits the current directory, so it is changed just for the start and
        // put back before the wait, whether or not the start succeeded.
        SetCurrentDirectoryA(folder.c_str());
    }
    ChildProcess other;
    const bool started = other.Start(program, "");
    if (!folder.empty()) SetCurrentDirectoryA(previous);
    if (!started || !other.Wait(kStartMs)) return -1;
    return static_cast<int>(other.ExitCode());
}

// "#32770" is the window class Windows gives to dialogs.
HWND ScalerTestServer::View() const { return window_ ? FindWindowExA(window_, nullptr, "#32770", nullptr) : nullptr; }

bool ScalerTestServer::Command(unsigned id)
{
    DWORD_PTR r;
    return SendMessageTimeoutA(window_, WM_COMMAND, id, 0, SMTO_ABORTIFHUNG, kSendMs, &r) != 0;
}

// Windows copies the text of WM_GETTEXT between processes, so the local buffer can be passed. At
// most 127 characters come back, and a missing control or a timeout reads as an empty text.
std::string ScalerTestServer::Text(int control) const
{
    char text[128] = {};
    DWORD_PTR r;
    SendMessageTimeoutA(GetDlgItem(View(), control), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, kSendMs, &r);
    return text;
}

void ScalerTestServer::Type(int control, const char* text) const
{
    DWORD_PTR r;
    SendMessageTimeoutA(GetDlgItem(View(), control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        kSendMs, &r);
}

int ScalerTestServer::BarPosition(int control) const
{
    DWORD_PTR r = 0;
    SendMessageTimeoutA(GetDlgItem(View(), control), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kSendMs, &r);
    return static_cast<int>(r);
}

int ScalerTestServer::ComboSelection(int control) const
{
    DWORD_PTR r = 0;
    SendMessageTimeoutA(GetDlgItem(View(), control), CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kSendMs, &r);
    return static_cast<int>(r);
}

void ScalerTestServer::Choose(int combo, int index) const
{
    HWND view = View();
    HWND box = GetDlgItem(view, combo);
    DWORD_PTR r;
    SendMessageTimeoutA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, kSendMs, &r);
    // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE that a user's choice would cause is
    // sent to the view by hand; without it the program would not learn of the change.
    SendMessageTimeoutA(view, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box),
                        SMTO_ABORTIFHUNG, kSendMs, &r);
}

bool ScalerTestServer::Visible(int control) const { return IsWindowVisible(GetDlgItem(View(), control)) != 0; }

SIZE ScalerTestServer::ViewSize() const
{
    RECT r{};
    GetWindowRect(View(), &r);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE ScalerTestServer::ClientSize() const
{
    RECT r{};
    GetClientRect(window_, &r);
    // A client rectangle begins at 0, 0, so right and bottom are already its width and height.
    return {r.right, r.bottom};
}

POINT ScalerTestServer::WindowPosition() const
{
    RECT r{};
    GetWindowRect(window_, &r);
    return {r.left, r.top};
}

std::string ScalerTestServer::UiLog() const { return rovud_test::ReadWholeFile(uiLog_); }
