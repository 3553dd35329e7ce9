// The other process of the library's cross-process tests. It links the import library.
//   roi_peer window <class> <title>   a window of the class ("KORV Server" or "zekframe-KORV")
//                                     that answers the library's notifications as that program
//                                     does and runs the test's calls (RoiPeerProtocol.h)
//   roi_peer stress <display> <common display> <iterations> <seed>
//                                     creates and deletes ROIs as fast as it can, checking
//                                     that nobody takes its slots; exit code PeerStressExit
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "KorvRoi.h"
#include "Messages.h"
#include "RoiPeerProtocol.h"

namespace {

struct Note {
    int code;
    LPARAM param;
    int extra;
};
std::vector<Note> gNotes;
bool gIsFrame;

int EntryId(int slot)
{
    ProiEntry* e = nullptr;
    return GetRoi(slot, &e) ? e->desc.id : -2;
}

// Answers a notification as the program does and records what it saw on arrival:
// 800: the id OpenNewProi returned; 801: whether the table still held the ROI (its slot from
// FindEntry of this process's id); 802: GetRoi of slot 0 (1 while the table is not yet cleared).
void OnNotify(int code, LPARAM param)
{
    const int slot = static_cast<int>(param);
    int extra = 0;
    switch (code) {
    case CmdProiCreated: extra = OpenNewProi(slot); break;
    case CmdProiDeleted:
        extra = FindEntry(EntryId(slot));
        CloseProi(slot);
        break;
    case FrameProisAllDeleted:
        if (gIsFrame) {
            ProiEntry* e = nullptr;
            extra = GetRoi(0, &e);
            CloseAllProis();
        }
        break;
    default: break;
    }
    gNotes.push_back({code, param, extra});
}

LRESULT Run(const PeerRequest& r)
{
    switch (r.op) {
    case PeerCreate:
        return CreateProi(r.display, r.shape, r.npoints, r.nsegments, r.points, r.counts, r.channels, r.xsize);
    case PeerDeleteProi: return DeleteProi(r.a);
    case PeerDeleteRoi: return DeleteRoi(r.a);
    case PeerPointIn: {
        ProiEntry* e = nullptr;
        return GetRoi(r.a, &e) ? PointInProi(e, r.b, r.c) : -1;
    }
    case PeerOpenNew: return OpenNewProi(r.a);
    case PeerEntryId: return EntryId(r.a);
    case PeerNoteCount: return static_cast<LRESULT>(gNotes.size());
    case PeerNoteCode:
    case PeerNoteParam:
    case PeerNoteExtra: {
        if (r.a < 0 || r.a >= static_cast<int>(gNotes.size())) return -1;
        const Note& n = gNotes[static_cast<size_t>(r.a)];
        return r.op == PeerNoteCode ? n.code : r.op == PeerNoteParam ? static_cast<LRESULT>(n.param) : n.extra;
    }
    default: return -1;
    }
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Only the library's notifications: other programs on the desktop (a server's message
        // box sends 1090 to any display frame) must not count here.
        if (LOWORD(wParam) >= FrameProiCreated && LOWORD(wParam) <= 804) OnNotify(LOWORD(wParam), lParam);
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->cbData != sizeof(PeerRequest)) return -1;
        PeerRequest r;
        std::memcpy(&r, data->lpData, sizeof r);
        return Run(r);
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

int WindowMode(const char* className, const char* title)
{
    gIsFrame = std::strcmp(className, kFrameClass) == 0;
    OpenAllProis();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    if (!RegisterClassA(&wc)) return 2;
    if (!CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr))
        return 3;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

int StressMode(int display, int common, int iterations, unsigned seed)
{
    if (display < 0 || display >= kMaxProiDisplays || common < 0 || common >= kMaxProiDisplays) return StressBadArguments;
    OpenAllProis();
    HANDLE ready = CreateSemaphoreA(nullptr, 0, 16, kStressReadyName);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, kStressGoName);
    if (!ready || !go) return StressNoStart;
    ReleaseSemaphore(ready, 1, nullptr);
    const DWORD started = WaitForSingleObject(go, 30000);
    CloseHandle(ready);
    CloseHandle(go);
    if (started != WAIT_OBJECT_0) return StressNoStart;
    std::mt19937 rng(seed);
    std::vector<int> mine;
    const int32_t counts[1] = {4};
    // Each process keeps at most 40 ROIs, so the table (200) and a display (99) always have room.
    constexpr size_t kMaxMine = 40;
    const auto stillMine = [](int handle) { return FindEntry(ProiHandleId(handle)) == ProiHandleSlot(handle); };
    for (int i = 0; i < iterations; ++i) {
        if (rng() % 3 != 0 && mine.size() < kMaxMine) {
            const int d = rng() % 2 ? display : common;
            const int x = static_cast<int>(rng() % 900), y = static_cast<int>(rng() % 900);
            const int32_t pts[8] = {x, y, x + 40, y, x, y + 40, x, y};
            const int h = CreateProi(d, ProiPolygon, 4, 1, pts, counts, 1024 * 1024, 1024);
            if (h == kProiNone) {
                std::fprintf(stderr, "create refused at iteration %d\n", i);
                return StressCreateRefused;
            }
            if (!stillMine(h)) {
                std::fprintf(stderr, "id %d not in slot %d after creation\n", ProiHandleId(h), ProiHandleSlot(h));
                return StressSlotTaken;
            }
            ProiEntry* e = nullptr;
            if (!GetRoi(ProiHandleSlot(h), &e) || PointInProi(e, x + 5, y + 5) != ProiHandleId(h)) {
                std::fprintf(stderr, "point test of id %d failed\n", ProiHandleId(h));
                return StressPointTest;
            }
            mine.push_back(h);
        } else if (!mine.empty()) {
            const size_t k = rng() % mine.size();
            const int h = mine[k];
            if (!stillMine(h)) {
                std::fprintf(stderr, "id %d lost its slot %d\n", ProiHandleId(h), ProiHandleSlot(h));
                return StressSlotTaken;
            }
            DeleteProi(h);
            mine.erase(mine.begin() + static_cast<long>(k));
        }
    }
    for (const int h : mine) {
        if (!stillMine(h)) return StressSlotTaken;
        DeleteProi(h);
    }
    return StressOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "window") == 0) return WindowMode(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "stress") == 0)
        return StressMode(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                          static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)));
    std::fprintf(stderr, "usage: roi_peer window <class> <title> | stress <display> <common> <iterations> <seed>\n");
    return StressBadArguments;
}
