// The readout lines and axis labels of a display of the server peer's calibrated spectrum, as
// itself and as a MAP, at the sizes of tiled windows: every text the readout draws lies whole
// inside the window, measured with the font it is drawn in.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <iterator>
#include <vector>

#include "Axes.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=0\r\n";
constexpr char kScenario[] = "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\ncaloff=0.5\r\ncalfact=0.08\r\n"
                             "caluse=1\r\ncalunit=nsec\r\ncmline2=Time of flight\r\n"
                             ";@fill 0 peaks 3000 2000:1000000:30\r\n";

using Drawn = DrawnText;

// What `draw` writes into the display, recorded in a metafile in place of the window's DC.
std::vector<Drawn> TextsOf(DisplayRecord& d, void (*draw)(DisplayRecord&))
{
    const HDC saved = d.windowDC;
    std::vector<Drawn> drawn = TextsDrawn([&](HDC meta) {
        d.windowDC = meta;
        draw(d);
    });
    d.windowDC = saved;
    return drawn;
}

struct Size {
    int width, height;
};

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, message, wParam, lParam);
}

// The sizes of the windows that VORLIX's own tiling (Window > Tile, and the tiling after
// OPENALL) gives `n` displays in this frame: the display and n - 1 plain MDI children beside
// it, tiled as the frame tiles.
std::vector<Size> TileSizes(HWND display, int n)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ReadoutTileProbe";
    RegisterClassA(&wc);
    std::vector<HWND> probes;
    for (int k = 1; k < n; ++k) {
        MDICREATESTRUCTA mc{};
        mc.szClass = "ReadoutTileProbe";
        mc.szTitle = "probe";
        mc.hOwner = wc.hInstance;
        mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
        probes.push_back(reinterpret_cast<HWND>(SendMessageA(gFrame.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc))));
    }
    SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    std::vector<Size> sizes;
    probes.push_back(display);
    for (HWND w : probes) {
        RECT r{};
        GetWindowRect(w, &r);
        const Size size{r.right - r.left, r.bottom - r.top};
        bool known = false;
        for (const Size& k : sizes) known = known || (k.width == size.width && k.height == size.height);
        if (!known) sizes.push_back(size);
    }
    probes.pop_back();
    for (HWND w : probes) SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    return sizes;
}

TEST(ReadoutPlacement, EveryReadoutTextLiesWhollyInsideItsDisplayAtEveryWidth)
{
    WorkFolder folder{"", kIni};
    ModalRecorder ui;
    ServerPeer peer{kScenario};
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    const HWND window = run.Displays()[0];
    SendMessageA(gFrame.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    struct Readout {
        const char* name;
        void (*draw)(DisplayRecord&);
    };
    const Readout readouts[] = {
        {"header", DrawDisplayHeader}, {"counts", DrawCountsLine}, {"cursor", DrawCursorLine},
        {"calibrated cursor", DrawCursorCalibLine}, {"ROI sums", DrawRoiSums}, {"region", DrawRegionLine},
        {"axis labels",
         [](DisplayRecord& d) {
             // In the text font, as the display's texts draw them.
             HGDIOBJ old = SelectObject(d.windowDC, gFonts.TextFont);
             DrawAxisLabels(d.windowDC, d, true, true, d.viewKind == ViewIso);
             SelectObject(d.windowDC, old);
         }},
    };
    // Windows of one to four tiles side by side on a 1280 x 1024 screen, one to four high, and
    // narrower, down to the smallest tiles of VORLIX's own tiling of 16 to 18 displays; the
    // spectrum as itself (with a ROI) and as a MAP of 64 x 64.
    std::vector<Size> tiles = {Size{1280, 480}, Size{900, 480}, Size{640, 480}, Size{640, 256},
                               Size{480, 340},  Size{420, 256}, Size{1280, 256}};
    // The frame as VORLIX starts on a screen of 1280 x 1024: maximized.
    ShowWindow(gFrame.frame, SW_MAXIMIZE);
    PumpFor(50);
    for (int n = 16; n <= 18; ++n)
        for (const Size& size : TileSizes(window, n)) tiles.push_back(size);
    SendMessageA(gFrame.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    for (const bool map : {false, true}) {
        if (map) {
            std::thread options([] {
                if (HWND dialog = WaitForDialog("Single Display Options")) {
                    SetDlgItemTextA(dialog, 1245, "64");
                    SendMessageA(GetDlgItem(dialog, 3), BM_CLICK, 0, 0);
                }
            });
            SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
            SendMessageA(gFrame.frame, WM_COMMAND, 1013, 0);
            options.join();
            ASSERT_EQ(RecordOfWindow(window)->viewKind, ViewMap);
        }
        for (const Size& tile : tiles) {
            const int width = tile.width;
            SetWindowPos(window, nullptr, 0, 0, width, tile.height, SWP_NOZORDER | SWP_NOACTIVATE);
            PumpFor(50);
            DisplayRecord* d = RecordOfWindow(window);
            ASSERT_NE(d, nullptr);
            RECT client{};
            GetClientRect(window, &client);
            // A ROI over the peak, selected; the cursor on the peak; a region over most channels.
            if (!map && gServer.settings[0].roicount == 0) {
                d->regShape = 0;
                d->rubberRect[0] = d->full.xPixStart + d->full.xPixels / 40;
                d->rubberRect[2] = d->full.xPixStart + d->full.xPixels * 39 / 40;
                d->rubberRect[1] = d->full.yPixStart + 2;
                d->rubberRect[3] = d->full.yPixStart + d->full.yPixels - 3;
                d->rubberFlags |= 2;
                SendMessageA(gFrame.frame, WM_COMMAND, 1007, 0);
                ASSERT_EQ(gServer.settings[0].roicount, 1);
            }
            d->selectedRoi = map ? -1 : 0;
            MoveCursor(*d, map ? 31 : 2001, map ? 40 : 0, 0);
            d->rubberFlags |= 2;
            d->regShape = 0;
            d->rubberChannels[0] = map ? 3 : 52;
            d->rubberChannels[1] = map ? 5 : 0;
            d->rubberChannels[2] = map ? 60 : 4068;
            d->rubberChannels[3] = map ? 61 : 0;
            d->anchorValue = 0;
            d->rubberValue = 1000603;
            HDC dc = GetDC(window);
            HGDIOBJ old = SelectObject(dc, gFonts.TextFont);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            for (const Readout& r : readouts) {
                const std::vector<Drawn> drawn = TextsOf(*d, r.draw);
                // Down to 420 x 256 every readout has room; in the smallest tiles a text that has
                // none is left out whole.
                const bool roomy = &tile - tiles.data() < 7;
                if (roomy && (!map || r.draw != DrawRoiSums)) {
                    EXPECT_FALSE(drawn.empty()) << width << " " << r.name;
                }
                // The axis labels of one row do not cover each other (the x title is written in
                // the label font).
                if (r.draw == readouts[std::size(readouts) - 1].draw) {
                    const auto span = [&](const Drawn& t) {
                        const std::string shown = t.text.substr(0, t.text.find_last_not_of(' ') + 1);
                        HGDIOBJ font = SelectObject(dc, shown == "Time of flight" ? gFonts.LabelFont : gFonts.TextFont);
                        SIZE size{};
                        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
                        SelectObject(dc, font);
                        return std::pair{t.x, t.x + size.cx};
                    };
                    for (size_t i = 0; i < drawn.size(); ++i)
                        for (size_t j = i + 1; j < drawn.size(); ++j) {
                            if (drawn[i].y != drawn[j].y) continue;
                            const auto [a0, a1] = span(drawn[i]);
                            const auto [b0, b1] = span(drawn[j]);
                            EXPECT_TRUE(a1 <= b0 || b1 <= a0) << (map ? "map " : "") << width << "x" << tile.height
                                                              << ": \"" << drawn[i].text << "\" and \""
                                                              << drawn[j].text << "\"";
                        }
                }
                for (const Drawn& t : drawn) {
                    const size_t end = t.text.find_last_not_of(' ');
                    if (end == std::string::npos) continue;
                    const std::string shown = t.text.substr(0, end + 1);
                    SIZE size{};
                    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
                    SCOPED_TRACE(std::string(map ? "map " : "") + std::to_string(width) + "x" +
                                 std::to_string(tile.height) + " " + r.name + ": \"" + shown + "\"");
                    EXPECT_GE(t.x, 0);
                    EXPECT_LE(t.x + size.cx, client.right);
                    EXPECT_LE(t.y + tm.tmHeight, client.bottom);
                }
            }
            SelectObject(dc, old);
            ReleaseDC(window, dc);
        }
    }
}

} // namespace
