/*
 * Gives the tests windows, a second process and a geometric model to hold the ROI library against.
 * SetUp loads and binds the DLL and TearDown empties and unloads it, so a pointer from SharedTable
 * must not be used after the test. A recorder's window procedure finds its object through the
 * window's user data and receives posted commands while PumpMessages dispatches them. A peer is
 * started, found with WaitWindow and then driven with Call, which needs the window that WaitWindow
 * stored. ClassifyPoint works from the points alone and asks the library nothing.
 */
#include "RoiTestSupport_win.h"

#include <cmath>
#include <cstring>

#include "ChildJob_win.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Clamping t to 0..1 makes an end point the nearest one beyond the segment's ends. For
// (0,0)-(10,0) and the point (13,4), t is 1.3, becomes 1, and the distance is hypot(3, 4) = 5. A
// segment of no length keeps t at 0 instead of dividing by zero.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double Radius(ProiPoint c, ProiPoint rim)
{
    // Cut to a whole number: a rim 3 across and 3 down gives 4, not 4.24.
    return std::trunc(std::hypot(double(rim.x) - c.x, double(rim.y) - c.y));
}

// Both limits count as outline: with r 10 and margin 2, distances from 8 to 12 give 0.
int Band(double d, double r, double margin) { return d < r - margin ? 1 : d > r + margin ? -1 : 0; }

int ClassifyPie(const std::vector<ProiPoint>& p, double x, double y, double margin)
{
    // The centre lies one row above p[0], while the radius and both angles are measured from p[0]
    // itself.
    const double cx = p[0].x, cy = p[0].y - 1.0;
    const double r = Radius(p[0], p[1]);
    const double a = std::atan2(p[1].y - p[0].y, double(p[1].x) - p[0].x);
    const double b = std::atan2(p[2].y - p[0].y, double(p[2].x) - p[0].x);
    // The two added turns keep fmod's argument positive. From 170 to -170 degrees the difference
    // is -340, plus 720 is 380, which leaves a sweep of 20.
    double sweep = std::fmod(b - a + 2 * kTwoPi, kTwoPi);
    // Equal angles mean the full circle, not an empty sector.
    if (sweep <= 0) sweep = kTwoPi;
    const double d = std::hypot(x - cx, y - cy);
    const int band = Band(d, r, margin);
    if (band <= 0) return band;
    const auto ray = [&](double angle) {
        return SegmentDistance(x, y, cx, cy, cx + r * std::cos(angle), cy + r * std::sin(angle));
    };
    // A full circle has no straight edges, so the two rays count as outline only for a real
    // sector.
    if (sweep < kTwoPi && std::min(ray(a), ray(b)) <= margin) return 0;
    const double rel = std::fmod(std::atan2(y - cy, x - cx) - a + 2 * kTwoPi, kTwoPi);
    return rel < sweep ? 1 : -1;
}

// Even-odd rule over all rings together, so a ring inside another cuts a hole. Edges join
// neighbouring points only: each ring must repeat its first point at the end, as CreateTriangle
// does with four points for three corners.
int ClassifyPolygons(const std::vector<ProiPoint>& p, const std::vector<int32_t>& counts, double x, double y,
                     double margin)
{
    bool inside = false;
    size_t first = 0;
    for (const int32_t n : counts) {
        for (size_t i = first; i + 1 < first + static_cast<size_t>(n); ++i) {
            const double ax = p[i].x, ay = p[i].y, bx = p[i + 1].x, by = p[i + 1].y;
            if (SegmentDistance(x, y, ax, ay, bx, by) <= margin) return 0;
            // One end must lie above y and the other not, so a vertex shared by two edges is not
            // counted twice and a horizontal edge never reaches the division.
            if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
        }
        first += static_cast<size_t>(n);
    }
    return inside ? 1 : -1;
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        auto* r = reinterpret_cast<NotifyRecorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (r) {
            const int code = LOWORD(wParam);
            // onNote runs before the note is appended, so it does not yet find its own note in the
            // list.
            r->notes.push_back({code, lParam, r->onNote ? r->onNote(code, lParam) : 0});
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

} // namespace

void ProiTest::SetUp()
{
    module_ = LoadProi(&api_);
    ASSERT_NE(module_, nullptr) << "KORVROI.DLL not found";
    ASSERT_EQ(BindProi(module_, &api_), 24);
    api_.DeleteAllProis();
}

void ProiTest::TearDown()
{
    // GoogleTest runs TearDown even when SetUp failed, and then there may be no module.
    if (!module_) return;
    api_.DeleteAllProis();
    FreeLibrary(module_);
}

int ProiTest::Create(int display, int shape, const std::vector<ProiPoint>& points, const std::vector<int32_t>& counts)
{
    // The points go over as a plain run of int32 values, so ProiPoint must stay a packed x, y
    // pair.
    return api_.CreateProi(display, shape, static_cast<int>(points.size()), static_cast<int>(counts.size()),
                           reinterpret_cast<const int32_t*>(points.data()), counts.data(), 1024 * 1024, 1024);
}

int ProiTest::CreateTriangle(int display, int x, int y)
{
    return Create(display, ProiPolygon, {{x, y}, {x + 20, y}, {x, y + 20}, {x, y}}, {4});
}

ProiEntry* ProiTest::Entry(int handle)
{
    ProiEntry* e = nullptr;
    return api_.GetRoi(ProiHandleSlot(handle), &e) ? e : nullptr;
}

int ProiTest::PointIn(int handle, int x, int y)
{
    ProiEntry* e = Entry(handle);
    return e ? api_.PointInProi(e, x, y) : -1;
}

ProiTable* SharedTable(HMODULE module)
{
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
        if (std::strncmp(reinterpret_cast<const char*>(section[i].Name), "korvproi", 8) == 0)
            return reinterpret_cast<ProiTable*>(base + section[i].VirtualAddress);
    return nullptr;
}

NotifyRecorder::NotifyRecorder(const char* className)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc); // fails harmlessly when a recorder registered it before
    hwnd_ = CreateWindowA(className, className, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
    // RecorderProc drops commands that arrive before this pointer is set.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifyRecorder::~NotifyRecorder()
{
    // DestroyWindow works only on the thread that created the window, so a recorder must end on
    // that thread.
    if (hwnd_) DestroyWindow(hwnd_);
}

void PumpMessages(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // unused
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

PeerProcess::PeerProcess(const std::string& arguments)
{
    const std::string exe = ProgramFolder() + "roi_peer.exe";
    std::string command = "\"" + exe + "\" " + arguments;
    StartEndingWithThisProcess(exe.c_str(), command, info_);
}

PeerProcess::~PeerProcess()
{
    Kill();
    if (info_.hThread) CloseHandle(info_.hThread);
    if (info_.hProcess) CloseHandle(info_.hProcess);
}

HWND PeerProcess::WaitWindow(const char* className, const char* title, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    while (!(window_ = FindWindowA(className, title))) {
        // The signed difference survives the tick counter's wrap to zero. A peer that has ended,
        // or never started, ends the wait at once.
        if (static_cast<LONG>(end - GetTickCount()) <= 0 || WaitExit(0) != STILL_ACTIVE) return nullptr;
        Sleep(20);
    }
    return window_;
}

LRESULT PeerProcess::Call(const PeerRequest& request)
{
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(request.op), sizeof request, const_cast<PeerRequest*>(&request)};
    DWORD_PTR result = 0;
    // -999 stands for no window, a failed send or no answer within 30 seconds.
    if (!window_ || !SendMessageTimeoutA(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                         30000, &result))
        return -999;
    // Through int, so that a negative answer keeps its sign in 64 bits: 0xFFFFFFFF comes back as
    // -1.
    return static_cast<LRESULT>(static_cast<int>(result));
}

LRESULT PeerProcess::Call(PeerOp op, int a, int b, int c)
{
    PeerRequest r{};
    r.op = op;
    r.a = a;
    r.b = b;
    r.c = c;
    return Call(r);
}

DWORD PeerProcess::WaitExit(DWORD ms)
{
    if (!info_.hProcess) return 0xFFFFFFFF;
    WaitForSingleObject(info_.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

void PeerProcess::Kill()
{
    if (info_.hProcess && WaitExit(0) == STILL_ACTIVE) {
        TerminateProcess(info_.hProcess, 1);
        // TerminateProcess returns before the process is gone, hence the wait.
        WaitForSingleObject(info_.hProcess, 10000);
    }
}

int ClassifyPoint(int shape, const std::vector<ProiPoint>& p, const std::vector<int32_t>& counts, int x, int y,
                  double margin)
{
    switch (shape) {
    case ProiCircle:
        return Band(std::hypot(x - double(p[0].x), y - (p[0].y - 1.0)), Radius(p[0], p[1]), margin);
    case ProiAnnulus: {
        const double d = std::hypot(x - double(p[0].x), y - (p[0].y - 1.0));
        const double r1 = Radius(p[0], p[1]), r2 = Radius(p[0], p[2]);
        // The two rim points may come in either order.
        const double outer = std::max(r1, r2), inner = std::min(r1, r2);
        if (d > inner + margin && d < outer - margin) return 1;
        if (d < inner - margin || d > outer + margin) return -1;
        return 0;
    }
    case ProiPie: return ClassifyPie(p, x, y, margin);
    default: return ClassifyPolygons(p, counts, x, y, margin);
    }
}
