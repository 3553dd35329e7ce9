/*
 * Plays the server's part inside the test's own process and runs the display frame against it.
 * InProcessServer keeps named shared-memory sections alive and stores setting records through the
 * library's function table, while FrameRun starts the frame and takes it down again. FrameRun
 * works on process-wide globals, so two must not live at once. Each FrameRun resets those globals
 * at both ends, which keeps one test's displays out of the next.
 */
#include "InProcessServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DisplayRecord.h"
#include "DisplayState.h"
#include "Frame.h"
#include "Messages.h"
#include "PlotState.h"
#include "Program.h"
#include "RovudBind.h"
#include "SpectrumSections.h"

namespace vorlix_test {

namespace {

LRESULT CALLBACK ServerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

InProcessServer::InProcessServer()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ServerWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kServerClass;
    RegisterClassA(&wc);
    window = CreateWindowA(kServerClass, kServerClass, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                           wc.hInstance, nullptr);
    library_ = LoadRovud(&api);
}

InProcessServer::~InProcessServer()
{
    CloseSections();
    // A window class cannot be unregistered while a window of it exists, so the window goes first.
    if (window) DestroyWindow(window);
    UnregisterClassA(kServerClass, GetModuleHandleA(nullptr));
    if (library_) FreeLibrary(library_);
}

InProcessServer::Section InProcessServer::Create(const char* format, int slot, size_t bytes)
{
    char name[64];
    std::snprintf(name, sizeof name, format, slot);
    // If a section of this name is still open, Windows returns that one with its old size and
    // contents, which is why Publish closes the earlier sections first.
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes), name);
    void* v = h ? MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    // A failed section is recorded too, with null members that CloseSections skips; callers must
    // test view before writing.
    sections_.push_back({h, v});
    return sections_.back();
}

void InProcessServer::CloseSections()
{
    for (Section& s : sections_) {
        if (s.view) UnmapViewOfFile(s.view);
        if (s.mapping) CloseHandle(s.mapping);
    }
    sections_.clear();
    // These pointers lead into the views just unmapped, so a pointer obtained from Counts must not
    // be used after this.
    counts_.clear();
}

// Gives null for a slot published without counts or whose section could not be mapped.
uint32_t* InProcessServer::Counts(int slot)
{
    for (auto& [s, view] : counts_)
        if (s == slot) return view;
    return nullptr;
}

void InProcessServer::Publish(const FixtureLayout& layout)
{
    CloseSections();
    DefData def{};
    def.nbase = layout.nbase;
    def.nused = layout.nused;
    def.nsystems = layout.systems;
    CDefData cdef{};
    cdef.nbaseslots = layout.baseSlots;
    cdef.nmodules = layout.modules;
    // Every slot is blanked before the layout's own are filled, so a smaller layout leaves no
    // settings of a previous one behind.
    for (int s = 0; s < kMaxSpectra; ++s) {
        SettingData set{};
        api.StoreSettingData(&set, s);
        StatusData status{};
        api.StoreStatusData(&status, s);
    }
    for (const FixtureSpectrum& f : layout.spectra) {
        SettingData set{};
        set.range = f.range;
        set.active = f.active;
        set.xdim = f.xdim;
        api.StoreSettingData(&set, f.slot);
        // The arrays in def cover only the first kDefDataSpectra slots; a higher slot gets its
        // setting record and sections alone.
        if (f.slot < kDefDataSpectra) {
            def.activewords[f.slot] = f.active;
            def.sysnums[f.slot] = f.active & ActiveBits::SystemMask;
        }
        if (!f.counts.empty()) {
            Section c = Create(kCountsSectionFmt, f.slot, f.counts.size() * sizeof(uint32_t));
            if (c.view) {
                std::memcpy(c.view, f.counts.data(), f.counts.size() * sizeof(uint32_t));
                counts_.emplace_back(f.slot, static_cast<uint32_t*>(c.view));
            }
        }
        Create(kRoiSectionFmt, f.slot, kRoiSectionBytes);
        Create(kValueSectionFmt, f.slot, kValueSectionBytes);
        Section t = Create(kTextSectionFmt, f.slot, TextSectionBytes(f.slot));
        if (t.view) {
            auto* texts = static_cast<SpectrumTexts*>(t.view);
            std::snprintf(texts->cmline[kCmlineName], sizeof texts->cmline[kCmlineName], "%s", f.name.c_str());
        }
    }
    for (int i : layout.roiNameSlots) Create(kRoiNameSectionFmt, i, kRoiNameSectionBytes);
    TAVSetting tav{};
    tav.sweepmode = layout.sweepmode;
    tav.cycles = layout.cycles;
    // At least one record is stored and at most six: 0 modules store record 0, 8 modules store
    // records 0 to 5.
    for (int m = 0; m < std::max(layout.modules, 1) && m < 6; ++m) api.StoreTAVSetting(&tav, m);
    DatSetting dat{};
    api.StoreDatSetting(&dat);
    ReplaySetting replay{};
    api.StoreReplaySetting(&replay);
    api.StoreDefData(&def);
    api.StoreCDefData(&cdef);
}

FrameRun::FrameRun(const char* commandLine, int show)
{
    ResetDisplayState();
    ResetPlotState();
    ResetFrameState();
    gFrame.instance = GetModuleHandleA(nullptr);
    InitOptions(commandLine);
    // InitInstance is skipped when the classes cannot be registered, and started is then false.
    started = RegisterClasses() && InitInstance(commandLine, show);
}

FrameRun::~FrameRun()
{
    // Closed as the user closes it, so that every section view is released.
    if (gFrame.frame && IsWindow(gFrame.frame)) SendMessageA(gFrame.frame, WM_CLOSE, 0, 0);
    DisconnectServerData();
    // FrameDestroy posted WM_QUIT; it must not end a later message loop of the test.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message != WM_QUIT) DispatchMessageA(&m);
    }
    // Deleted only after the queue is drained, since a dispatched message may still look up a
    // record.
    for (DisplayRecord*& r : gDisplays.records) {
        delete r;
        r = nullptr;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The frame's class name is read here, before ResetFrameState; unregistering lets a later
    // FrameRun register the same names.
    const char* classes[] = {gFrame.frameClass, "qevclient", "qevchild", "StatClass"};
    for (const char* name : classes) UnregisterClassA(name, instance);
    ResetDisplayState();
    ResetPlotState();
    ResetFrameState();
}

std::vector<HWND> FrameRun::Displays() const
{
    std::vector<HWND> out;
    // Windows follow the base records: with baseCount 3 and windowCount 2, indexes 3 and 4 are
    // read. Empty records are skipped.
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i)
        if (const DisplayRecord* d = DisplayAt(i)) out.push_back(d->window);
    return out;
}

std::string WindowText(HWND window)
{
    // Titles longer than 255 characters are cut.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

} // namespace vorlix_test
