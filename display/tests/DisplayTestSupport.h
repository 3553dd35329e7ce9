// What the display program's Windows tests share: pixels read back from windows and bitmaps,
// a message pump, a working folder with the program's files, and the frame run in-process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorlix_test {

// Pixels as 0x00RRGGBB, row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
    // How many pixels of the rectangle [x0, x1) x [y0, y1) have the colour.
    int Count(uint32_t color, int x0, int y0, int x1, int y1) const;
    // The first pixel of the colour in the rectangle, row by row from the top (x -1 when none).
    POINT Topmost(uint32_t color, int x0, int y0, int x1, int y1) const;
};

// The colour a 0x00BBGGRR colour value (palette flag ignored) has in Pixels.
uint32_t PixelOf(COLORREF color);
// The pixels of a width x height bitmap of the screen's format after `draw` painted into it.
Pixels Drawn(int width, int height, const std::function<void(HDC)>& draw);
// A window's client area as the window paints it for PrintWindow (WM_PRINTCLIENT).
Pixels ReadClient(HWND window);
// A window's client area as its DC holds it now, with what was drawn into it outside a paint.
Pixels ReadWindowDc(HWND window);
// A bitmap's pixels.
Pixels ReadBitmap(HBITMAP bitmap);

// A text that a drawing wrote, with its reference point.
struct DrawnText {
    int x, y;
    std::string text;
};
// The texts `draw` writes into the DC it is given: a metafile, recorded in place of a window's.
std::vector<DrawnText> TextsDrawn(const std::function<void(HDC)>& draw);

// Counts of n channels: peaks at 1000 (sigma 20, height 500) and 3000 (sigma 20, height 1500)
// on 20 counts.
std::vector<uint32_t> PeakCounts(size_t n);

// Dispatches this thread's messages until `done` holds or the time is up; the last `done`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpFor(DWORD ms);
// For a thread that answers a modal dialog: the dialog of that title once it is visible (its
// controls are filled then), or null after 5 s.
HWND WaitForDialog(const char* title);

// A fresh folder as the current directory with the program's files: VORLIX.COL copied from the
// program's folder, and VORLIX.CFG and KORV.INI written from the given texts (none when empty).
class WorkFolder {
public:
    WorkFolder(const std::string& cfg, const std::string& korvIni);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }
    void Write(const char* name, const std::string& text) const;

private:
    std::string previous_;
    std::string path_;
};

// Answers every modal request of this process (message boxes with `answer`) and records them
// as "kind|caption|text".
class ModalRecorder {
public:
    explicit ModalRecorder(int answer = IDOK);
    ~ModalRecorder();
    std::vector<std::string> requests;
    int answer;
    std::string fileAnswer; // the name the next file dialog returns; empty: it is cancelled
};

} // namespace vorlix_test
