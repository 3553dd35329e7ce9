// GLIDEX.DLL stand-in: the spin control "microscroll" (two arrows, up and down). The class is
// registered as a global class while the library is loaded.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kClass[] = "microscroll";
constexpr UINT kGetRange = WM_USER + 4;    // answers min | max << 16
constexpr UINT kSetPosition = WM_USER + 5; // wParam: the position
constexpr UINT_PTR kRepeatTimer = 1;

HINSTANCE gModule;

// State of one window, owned through the window's extra bytes from WM_CREATE to WM_DESTROY. Parse,
// Step and kSetPosition keep position within min and max.
struct Spin {
    int min = 0;
    int max = 255;
    int repeatMs = 50; // the third number of the creation text: the repeat interval while held
    int position = 0;
    int pressed = 0;   // SB_LINEUP or SB_LINEDOWN while the button is held, else -1
};

// Gives null before WM_CREATE has stored the pointer and after WM_DESTROY has cleared it, which is
// why handlers test the result.
Spin* SpinOf(HWND w)
{
    return reinterpret_cast<Spin*>(GetWindowLongPtrA(w, 0));
}

// "min,max,repeat": numbers that do not read keep their defaults; max below min is min.
void Parse(Spin& s, const char* text)
{
    if (!text) return;
    int v[3] = {s.min, s.max, s.repeatMs};
    const char* p = text;
    for (int i = 0; i < 3 && *p; ++i) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // An empty field moves no further and keeps its default: ",100" gives 0 to 100 with a
        // repeat of 50.
        if (end != p) v[i] = static_cast<int>(std::clamp<long>(n, -32768, 32767));
        p = end;
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    s.min = v[0];
    // "10,5" becomes the range 10 to 10, so the clamps elsewhere get ordered limits.
    s.max = std::max(v[0], v[1]);
    s.repeatMs = std::clamp(v[2], 10, 1000);
    s.position = s.min;
}

void Notify(HWND w, int code)
{
    const Spin* s = SpinOf(w);
    // The position travels as 16 bits in the high word, so -5 arrives as 0xFFFB and the parent
    // must read it as signed. SendMessage returns only after the parent has handled it.
    SendMessageA(GetParent(w), WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(s->position)),
                 reinterpret_cast<LPARAM>(w));
}

// One step of the held arrow, then the parent is told.
void Step(HWND w)
{
    Spin* s = SpinOf(w);
    // Stops at the limit without wrapping; the parent is told even when the position did not
    // change.
    if (s->pressed == SB_LINEUP) s->position = std::min(s->position + 1, s->max);
    else s->position = std::max(s->position - 1, s->min);
    InvalidateRect(w, nullptr, FALSE);
    Notify(w, s->pressed);
}

void Paint(HWND w)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r{};
    GetClientRect(w, &r);
    const Spin* s = SpinOf(w);
    RECT up{r.left, r.top, r.right, (r.top + r.bottom) / 2};
    RECT down{r.left, up.bottom, r.right, r.bottom};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (s && s->pressed == SB_LINEUP ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (s && s->pressed == SB_LINEDOWN ? DFCS_PUSHED : 0));
    EndPaint(w, &ps);
}

LRESULT CALLBACK SpinProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        auto* s = new Spin;
        // The default 0 equals SB_LINEUP and would draw the up arrow as held.
        s->pressed = -1;
        Parse(*s, reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName);
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
        return 0;
    }
    case WM_DESTROY:
        KillTimer(w, kRepeatTimer);
        delete SpinOf(w);
        // Clearing the pointer makes later messages see null instead of freed memory.
        SetWindowLongPtrA(w, 0, 0);
        return 0;
    case kGetRange: {
        const Spin* s = SpinOf(w);
        // The WORD casts stop a negative min from spilling into the upper half: -1 and 5 give
        // 0x0005FFFF.
        return s ? static_cast<LRESULT>(static_cast<WORD>(s->min) | (static_cast<DWORD>(static_cast<WORD>(s->max)) << 16))
                 : 0;
    }
    case kSetPosition:
        if (Spin* s = SpinOf(w)) {
            // The parent gets no message for a position set this way.
            s->position = std::clamp(static_cast<int>(wParam), s->min, s->max);
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        Spin* s = SpinOf(w);
        if (!s) return 0;
        RECT r{};
        GetClientRect(w, &r);
        s->pressed = static_cast<short>(HIWORD(lParam)) < (r.top + r.bottom) / 2 ? SB_LINEUP : SB_LINEDOWN;
        // With the capture, the release reaches this window even when the mouse has left it.
        SetCapture(w);
        Step(w);
        // The first repeat waits four intervals, 200 ms by default, so a short click makes a
        // single step.
        SetTimer(w, kRepeatTimer, static_cast<UINT>(s->repeatMs * 4), nullptr);
        return 0;
    }
    case WM_TIMER:
        // A timer message already queued can arrive after the release; pressed is then -1 and it
        // is ignored.
        if (Spin* s = SpinOf(w); s && s->pressed >= 0) {
            // Reusing the timer id replaces the long first delay with the normal interval.
            SetTimer(w, kRepeatTimer, static_cast<UINT>(s->repeatMs), nullptr);
            Step(w);
        }
        return 0;
    case WM_LBUTTONUP: {
        Spin* s = SpinOf(w);
        if (!s || s->pressed < 0) return 0;
        KillTimer(w, kRepeatTimer);
        s->pressed = -1;
        ReleaseCapture();
        InvalidateRect(w, nullptr, FALSE);
        Notify(w, SB_ENDSCROLL);
        return 0;
    }
    case WM_PAINT:
        Paint(w);
        return 0;
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = instance;
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = SpinProc;
        // Room for the Spin pointer that SpinOf reads.
        wc.cbWndExtra = sizeof(void*);
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClass;
        // Returning FALSE when registration fails makes loading the library fail too.
        return RegisterClassA(&wc) != 0;
    }
    // The window procedure lives in this library, so the class must not outlast it.
    if (reason == DLL_PROCESS_DETACH) UnregisterClassA(kClass, gModule);
    return TRUE;
}
