/*
 * Lets tests look at windows, wait for them and answer their dialogs. The pixel readers paint or
 * copy into a screen-format bitmap through Drawn, and ReadSelected turns bitmaps into plain
 * 0x00RRGGBB values, the form PixelOf gives colours for comparison. Texts are caught by drawing
 * into a metafile and walking its records. Process-wide state is borrowed by two objects,
 * WorkFolder for the current directory and ModalRecorder for the modal hook, and their destructors
 * give it up again.
 */
#include "DisplayTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ModalUi.h"
#include "RovudTestSupport.h"

namespace vorlix_test {

// The index becomes a double before the subtraction, as an unsigned one would wrap below the peak.
// The sum is cut to a whole number: channel 1000 holds 520, and channel 1020, one sigma away, 20 +
// 303.27 = 323.
std::vector<uint32_t> PeakCounts(size_t n)
{
    std::vector<uint32_t> c(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = (static_cast<double>(i) - 1000) / 20, b = (static_cast<double>(i) - 3000) / 20;
        c[i] = static_cast<uint32_t>(20 + 500 * std::exp(-a * a / 2) + 1500 * std::exp(-b * b / 2));
    }
    return c;
}

// The rectangle is cut to the image, so one lying outside it or turned inside out counts 0.
int Pixels::Count(uint32_t color, int x0, int y0, int x1, int y1) const
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) n += at(x, y) == color;
    return n;
}

POINT Pixels::Topmost(uint32_t color, int x0, int y0, int x1, int y1) const
{
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            if (at(x, y) == color) return {x, y};
    // With no match y is y1, just below the rectangle.
    return {-1, y1};
}

// Swaps red and blue: the colour value 0x00A0FF becomes the pixel 0xFFA000. A flag in the top byte
// is dropped.
uint32_t PixelOf(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

namespace {

// GetDIBits needs a bitmap that is not selected into a DC, so callers deselect it first. At 32
// bits a pixel the rows have no padding and fill `data` exactly.
Pixels ReadSelected(HDC dc, HBITMAP bitmap, int width, int height)
{
    Pixels p;
    p.width = width;
    p.height = height;
    p.data.resize(static_cast<size_t>(width) * height);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, height, p.data.data(), &bi, DIB_RGB_COLORS);
    // The fourth byte of a 32-bit pixel carries no colour and may hold anything; cleared, it
    // cannot spoil comparisons.
    for (uint32_t& v : p.data) v &= 0xFFFFFF;
    return p;
}

// Every text record of a metafile (ANSI or wide; the texts drawn are ASCII).
int CALLBACK TextRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM out)
{
    auto* drawn = reinterpret_cast<std::vector<DrawnText>*>(out);
    if (record->iType == EMR_EXTTEXTOUTA || record->iType == EMR_EXTTEXTOUTW) {
        // ANSI and wide records share this layout. offString counts bytes from the record's start,
        // so the wide cast comes after it is added.
        const auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
        const char* base = reinterpret_cast<const char*>(record);
        std::string text;
        for (DWORD i = 0; i < t->emrtext.nChars; ++i)
            text += record->iType == EMR_EXTTEXTOUTA
                        ? base[t->emrtext.offString + i]
                        : static_cast<char>(reinterpret_cast<const wchar_t*>(base + t->emrtext.offString)[i]);
        drawn->push_back({t->emrtext.ptlReference.x, t->emrtext.ptlReference.y, text});
    }
    // A nonzero result keeps the enumeration going.
    return 1;
}

} // namespace

Pixels Drawn(int width, int height, const std::function<void(HDC)>& draw)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    SelectObject(dc, old);
    Pixels p = ReadSelected(dc, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return p;
}

Pixels ReadClient(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return Drawn(r.right, r.bottom, [&](HDC dc) { PrintWindow(window, dc, PW_CLIENTONLY); });
}

Pixels ReadWindowDc(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    // Copies what is on the window without asking it to paint, unlike ReadClient.
    return Drawn(r.right, r.bottom, [&](HDC dc) {
        HDC source = GetDC(window);
        BitBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    });
}

Pixels ReadBitmap(HBITMAP bitmap)
{
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    HDC screen = GetDC(nullptr);
    Pixels p = ReadSelected(screen, bitmap, bm.bmWidth, bm.bmHeight);
    ReleaseDC(nullptr, screen);
    return p;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message is swallowed, so the wait goes on to its condition or its time limit.
            if (m.message == WM_QUIT) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps. `done` gets a last look
        // after the time is up.
        if (GetTickCount() - start > timeoutMs) return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

HWND WaitForDialog(const char* title)
{
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !(dialog && IsWindowVisible(dialog)); ++i, Sleep(10))
        dialog = FindWindowA("#32770", title);
    // Checked again because the loop may end on its count, with a last find it has not tested.
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

WorkFolder::WorkFolder(const std::string& cfg, const std::string& korvIni)
{
    namespace fs = std::filesystem;
    // The counter keeps several folders of one process apart.
    static std::atomic<int> counter{0};
    previous_ = fs::current_path().string();
    char name[80];
    std::snprintf(name, sizeof name, "vorlix_%lu_%d", static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    const fs::path p = fs::temp_directory_path() / name;
    // Process ids come back under Wine: what a killed test left under this name goes first.
    std::error_code stale;
    fs::remove_all(p, stale);
    fs::create_directories(p);
    path_ = p.string();
    std::error_code error;
    // With an error code a missing VORLIX.COL does not throw.
    fs::copy_file(fs::path(rovud_test::ProgramFolder()) / "VORLIX.COL", p / "VORLIX.COL",
                  fs::copy_options::overwrite_existing, error);
    fs::current_path(p);
    if (!cfg.empty()) Write("VORLIX.CFG", cfg);
    if (!korvIni.empty()) Write("KORV.INI", korvIni);
}

WorkFolder::~WorkFolder()
{
    std::error_code error;
    // Leaves the folder first, since Windows does not remove a process's current directory.
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}

void WorkFolder::Write(const char* name, const std::string& text) const
{
    // Binary mode keeps the line ends of `text` as given.
    std::ofstream f(std::filesystem::path(path_) / name, std::ios::binary);
    f << text;
}

namespace {

INT_PTR Record(const ModalUiRequest* r, void* context)
{
    auto* self = static_cast<ModalRecorder*>(context);
    self->requests.push_back(std::to_string(r->kind) + "|" + (r->caption ? r->caption : "") + "|" +
                             (r->text ? r->text : ""));
    if (r->kind == ModalMessageBox) return self->answer;
    if ((r->kind != ModalOpenFile && r->kind != ModalSaveFile) || self->fileAnswer.empty()) return FALSE;
    std::strncpy(r->ofn->lpstrFile, self->fileAnswer.c_str(), r->ofn->nMaxFile - 1);
    // Used up, so a further file dialog is cancelled unless the test sets a new name.
    self->fileAnswer.clear();
    return TRUE;
}

} // namespace

ModalRecorder::ModalRecorder(int a) : answer(a)
{
    // The hook keeps this object's address until the destructor clears it, so one recorder should
    // live at a time.
    SetModalUiHook(Record, this);
}

ModalRecorder::~ModalRecorder()
{
    SetModalUiHook(nullptr, nullptr);
}

std::vector<DrawnText> TextsDrawn(const std::function<void(HDC)>& draw)
{
    HDC screen = GetDC(nullptr);
    HDC meta = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    draw(meta);
    HENHMETAFILE file = CloseEnhMetaFile(meta);
    std::vector<DrawnText> drawn;
    // With no DC the records are handed to TextRecord without being played anywhere.
    EnumEnhMetaFile(nullptr, file, TextRecord, &drawn, nullptr);
    DeleteEnhMetaFile(file);
    return drawn;
}

} // namespace vorlix_test
