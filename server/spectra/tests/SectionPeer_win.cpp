// A second process for the shared-section tests: it plays the display program's part.
//   section_peer read <result file> <spectrum>...
//       maps "KORV_CM_1" and "KORV_S0_<spectrum>" by name and writes what it finds;
//   section_peer frame <result file> <spectrum>
//       opens a window of the display frame's class and writes one line per "KORVStatus" it
//       gets: at 160 whether the old counts section is still there, at 139 the new one's size;
//       it ends after 162 (or after 20 s).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Messages.h"
#include "SpectrumSections.h"

namespace {

std::string gLines;
int gSpectrum;
UINT gStatusMessage;

// Maps a section by name: its view and size, or null.
struct Opened {
    HANDLE map = nullptr;
    const uint8_t* view = nullptr;
    size_t bytes = 0;
    ~Opened()
    {
        if (view) UnmapViewOfFile(view);
        if (map) CloseHandle(map);
    }
};

bool Open(const std::string& name, Opened& out)
{
    out.map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
    if (!out.map) return false;
    out.view = static_cast<const uint8_t*>(MapViewOfFile(out.map, FILE_MAP_WRITE, 0, 0, 0));
    if (!out.view) return false;
    MEMORY_BASIC_INFORMATION info;
    VirtualQuery(out.view, &info, sizeof info);
    out.bytes = info.RegionSize;
    return true;
}

std::string CountsName(int s)
{
    return "KORV_S0_" + std::to_string(s);
}

void Add(const std::string& line)
{
    gLines += line + "\n";
}

int Read(int argc, char** argv)
{
    Opened texts;
    if (Open("KORV_CM_1", texts)) {
        const SpectrumTexts* t = reinterpret_cast<const SpectrumTexts*>(texts.view);
        Add("name " + std::string(t->cmline[kCmlineName]) + " " + t->datfile);
    } else {
        Add("name missing");
    }
    for (int i = 3; i < argc; ++i) {
        const int s = std::atoi(argv[i]);
        Opened counts;
        if (!Open(CountsName(s), counts)) {
            Add("S0_" + std::to_string(s) + " missing");
            continue;
        }
        unsigned long long sum = 0;
        const uint32_t* c = reinterpret_cast<const uint32_t*>(counts.view);
        for (size_t k = 0; k < counts.bytes / 4; ++k) sum += c[k];
        Add("S0_" + std::to_string(s) + " " + std::to_string(counts.bytes) + " " + std::to_string(sum));
    }
    return 0;
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == gStatusMessage) {
        Opened counts;
        const bool there = Open(CountsName(gSpectrum), counts);
        const uint32_t* c = reinterpret_cast<const uint32_t*>(counts.view);
        if (wParam == StatusSectionsGoing)
            Add(there ? "160 " + std::to_string(c[1]) : "160 missing");
        else if (wParam == StatusLayoutChanged)
            Add(there ? "139 " + std::to_string(counts.bytes) + " " + std::to_string(c[1]) : "139 missing");
        else if (wParam == StatusChanged) {
            Add("162");
            PostQuitMessage(0);
        }
        return 0;
    }
    if (message == WM_TIMER) {
        Add("timeout");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Frame()
{
    gStatusMessage = RegisterWindowMessageA(kStatusMessageName);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    HWND window = CreateWindowA(kFrameClass, "peer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!window) return 2;
    SetTimer(window, 1, 20000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(window);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 1;
    const std::string mode = argv[1];
    int rc = 1;
    if (mode == "read") {
        rc = Read(argc, argv);
    } else if (mode == "frame" && argc >= 4) {
        gSpectrum = std::atoi(argv[3]);
        rc = Frame();
    }
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 3;
    std::fputs(gLines.c_str(), f);
    std::fclose(f);
    return rc;
}
