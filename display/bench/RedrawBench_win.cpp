// Redraw benchmark of the display program (run under Wine, not a test): RedrawDisplay mode 1
// and PaintDisplay of single views of 4096, 65536 and 1048576 channels in a plot about 1000
// pixels wide, of eight displays of 65536 channels together, and of one display of 65536
// channels overlaid with 14 compared displays (maximum columns, every channel, every channel with
// symbols), while an acquisition runs; and a 1024 x 1024 map in each MAP graph type, complete in
// one drawing at the default update period and cut and resumed at "/updaterate=200", and an
// isometric view of it in colour and in one colour.
// Usage: vorlix_bench.exe [repetitions [map]]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayRules.h"
#include "DisplayState.h"
#include "DisplayWindows.h"
#include "Options.h"
#include "PlotState.h"
#include "Redraw.h"
#include "ServerData.h"
#include "UpdateState.h"

namespace {

// The peaks sit at fixed fractions of the length, so the shape is the same for every n and only
// its width in channels grows: a peak falls to 1/e after n/300 channels, about 14 of 4096 and 218
// of 65536. The seed changes only the noise of 0 to 29 counts.
std::vector<uint32_t> Spectrum(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> c(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n);
        double v = 200 * std::exp(-3 * x);
        for (double peak : {0.1, 0.37, 0.62, 0.81}) v += 5000 * std::exp(-std::pow((x - peak) * 300, 2));
        c[i] = static_cast<uint32_t>(v) + random() % 30;
    }
    return c;
}

// Owns the counts that gServer.views points into. A vector in use by a view must not be resized or
// replaced without setting the view's pointer again.
std::vector<std::vector<uint32_t>> gCounts(kMaxSpectra);

// The assignment may replace the old buffer, so the view pointer is taken after it. The size is in
// bytes: 65536 channels give 262144.
void SetSpectrum(int s, size_t channels)
{
    gCounts[s] = Spectrum(channels, static_cast<unsigned>(s));
    gServer.views[s].countsview = gCounts[s].data();
    gServer.bytes[s].counts = channels * sizeof(uint32_t);
    gServer.settings[s].range = static_cast<uint32_t>(channels);
    gServer.settings[s].active = 1;
}

// A display window of spectrum s whose plot is about 1000 pixels wide.
DisplayRecord* Open(int index, int s, int y)
{
    // The record is entered in the table and has its window and DCs before layout and drawing. The
    // first full drawing, mode 0, happens here and so stays out of the times that Refresh
    // measures. The caller gives the record back through Close.
    auto* d = new DisplayRecord{};
    gDisplays.records[index] = d;
    FillBaseRecord(*d, index, s);
    d->window = CreateWindowA("VorlixBench", "bench", WS_POPUP | WS_VISIBLE, 0, y, 1112, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    d->windowDC = GetDC(d->window);
    d->metrics[0] = 5;
    d->metrics[1] = 5;
    d->metrics[2] = 90;
    d->metrics[3] = 70;
    d->curveStyle = CurveSpline;
    d->pixelModes = PixelMode::Max;
    CreateDisplayDCs(*d);
    LayoutDisplay(*d);
    RedrawDisplay(*d, 0);
    return d;
}

// The table slot is cleared while displayIndex can still be read, before the record is deleted, so
// gDisplays keeps no dangling pointer. The isoWork memory is not freed here; a caller that drew an
// isometric view must do that first.
void Close(DisplayRecord* d)
{
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(d->dataBitmap), static_cast<HGDIOBJ>(d->plotBitmap)})
        if (o) DeleteObject(o);
    DeleteDC(d->dataDC);
    DeleteDC(d->plotDC);
    DestroyWindow(d->window);
    gDisplays.records[d->displayIndex] = nullptr;
    delete d;
}

// Seconds of the performance counter; only the difference of two calls has a meaning.
double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Milliseconds per timer refresh of all given displays (mode 1 redraw and paint each).
double Refresh(const std::vector<DisplayRecord*>& displays, int repetitions)
{
    // Counts grow between refreshes, as during a measurement.
    const double start = Seconds();
    for (int r = 0; r < repetitions; ++r) {
        for (DisplayRecord* d : displays) {
            // The stride moves the changed channel about the spectrum: with 4096 channels, round 0
            // changes channel 0 and round 1 channel 3823 (7919 - 4096). Only the spectra of the
            // displays passed in grow, not those overlaid on them.
            gCounts[d->spectrum][(r * 7919) % gCounts[d->spectrum].size()] += 3;
            RedrawDisplay(*d, 1);
            PaintDisplay(*d);
        }
        // GDI may batch its calls; without the flush, drawing still queued would be missing from
        // the measured time.
        GdiFlush();
    }
    // The mean is per round over the whole group, not per display: eight displays taking 800 ms in
    // 20 rounds give 40 ms.
    return (Seconds() - start) * 1000.0 / repetitions;
}

// Each p serves both axes, so the map has three peaks, all on the diagonal, over a background
// falling from the origin. A peak drops to 1/e at 0.05 of the side, about 51 cells of 1024.
std::vector<uint32_t> Map(int side)
{
    std::mt19937 random(7);
    std::vector<uint32_t> c(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double u = static_cast<double>(x) / side, v = static_cast<double>(y) / side;
            double n = 20 * std::exp(-2 * (u + v));
            for (double p : {0.2, 0.45, 0.7}) n += 3000 * std::exp(-(std::pow(u - p, 2) + std::pow(v - p, 2)) * 400);
            // Cells are stored row by row: x = 3, y = 2 with side 1024 is index 2051.
            c[static_cast<size_t>(y) * side + x] = static_cast<uint32_t>(n) + random() % 5;
        }
    return c;
}

// A MAP display of spectrum s (a square map) in a window of about 1000 x 1000 pixels.
DisplayRecord* OpenMap(int index, int s, int side, int32_t graphType)
{
    auto* d = new DisplayRecord{};
    gDisplays.records[index] = d;
    FillBaseRecord(*d, index, s);
    d->window = CreateWindowA("VorlixBench", "map", WS_POPUP | WS_VISIBLE, 0, 0, 1112, 1112, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    d->windowDC = GetDC(d->window);
    d->metrics[0] = 5;
    d->metrics[1] = 5;
    d->metrics[2] = 90;
    d->metrics[3] = 90;
    CreateDisplayDCs(*d);
    d->rowLength = side;
    // The graph type goes into the option template, so this has to precede InitMapView.
    gOptions.mapTemplate.graphType = graphType;
    InitMapView(*d);
    LayoutDisplay(*d);
    if (graphType != 0) {
        // The plot's pixel size is read only after LayoutDisplay has run.
        d->mapView.width = d->full.xPixels;
        d->mapView.height = d->full.yPixels;
    }
    // A fixed upper limit of 4000 replaces autoscaling; the highest cells of Map reach only a
    // little over 3000.
    d->scale.autoscale = 0;
    d->scale.colsctype = 0;
    d->full.upper = d->view.upper = 4000;
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number; the minimum of 1 keeps Refresh from dividing by
    // zero.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VorlixBench";
    RegisterClassA(&wc);
    ResetDisplayState();
    ResetPlotState();
    ParseOptionLine("/device=KORV");
    SetOptionDefaults();
    DetectScreenColors();
    SetDefaultColors(nullptr);
    ReadColorFile("VORLIX.COL", gColors);
    BuildLogPalette(nullptr, gColors);
    CreateTextFonts();
    gServer.connected = 1;
    gServer.compact.baseSpectra = 16;
    // Both flags stay set for all the curve measurements and are cleared before the maps.
    gUpdate.liveUpdate = gUpdate.runningAtTick = 1;

    // "map" as the second argument runs the maps only.
    const bool mapsOnly = argc > 2 && std::strcmp(argv[2], "map") == 0;
    if (!mapsOnly) {
        std::printf("VORLIX redraw benchmark: RedrawDisplay mode 1 + PaintDisplay, %d repetitions\n", repetitions);
        const size_t sizes[] = {4096, 65536, 1048576};
        for (size_t i = 0; i < 3; ++i) {
            SetSpectrum(static_cast<int>(i), sizes[i]);
            DisplayRecord* d = Open(16 + static_cast<int>(i), static_cast<int>(i), 0);
            const double ms = Refresh({d}, repetitions);
            std::printf("  one display of %7zu channels, plot %d x %d pixels: %8.3f ms\n", sizes[i], d->full.xPixels,
                        d->full.yPixels, ms);
            Close(d);
        }
        std::vector<DisplayRecord*> eight;
        for (int s = 0; s < 8; ++s) {
            // Spectra 8 to 15 go to display slots 24 to 31, each window 20 pixels below the one
            // before.
            SetSpectrum(8 + s, 65536);
            eight.push_back(Open(24 + s, 8 + s, 20 * s));
        }
        const double ms = Refresh(eight, repetitions);
        std::printf("  eight displays of   65536 channels together:        %8.3f ms (aim: below 200 ms)\n", ms);
        for (DisplayRecord* d : eight) Close(d);
        // One display with 14 compared displays of 65536 channels (maximum columns).
        std::vector<DisplayRecord*> compared;
        for (int s = 0; s < 15; ++s) {
            SetSpectrum(32 + s, 65536);
            compared.push_back(Open(40 + s, 32 + s, 0));
        }
        // The entries hold display slots, not spectrum numbers: 41 to 54 for spectra 33 to 46. The
        // compared displays must therefore stay open until the last overlay is timed.
        for (int s = 1; s < 15; ++s) compared[0]->compareList[s] = 40 + s;
        // Only the first display is refreshed, so the time is that of one plot with its 14
        // overlays.
        const double overlay = Refresh({compared[0]}, repetitions);
        std::printf("  one of   65536 channels with 14 compared displays:  %8.3f ms (aim: below 200 ms)\n", overlay);
        // The same in the all-channels mode, then with symbols (filled circles of the default size)
        // on every curve.
        for (DisplayRecord* d : compared) d->pixelModes = PixelMode::All;
        const double all = Refresh({compared[0]}, repetitions);
        std::printf("  the same, every channel drawn (all channels):       %8.3f ms (aim: below 200 ms)\n", all);
        for (DisplayRecord* d : compared) d->curveStyle = CurveSpline | kCurveFill | (1u << kCurveSymbolShift);
        const double symbols = Refresh({compared[0]}, repetitions);
        std::printf("  the same with symbols:                              %8.3f ms (aim: below 200 ms)\n", symbols);
        for (DisplayRecord* d : compared) Close(d);
    }

    const int side = 1024;
    gCounts[60] = Map(side);
    gServer.views[60].countsview = gCounts[60].data();
    gServer.bytes[60].counts = gCounts[60].size() * sizeof(uint32_t);
    gServer.settings[60].range = static_cast<uint32_t>(gCounts[60].size());
    gServer.settings[60].active = 1;
    gUpdate.liveUpdate = gUpdate.runningAtTick = 0; // nothing to yield to: whole drawings
    const char* names[] = {"bitmap dot", "vector dot", "bitmap contour", "vector contour"};
    for (int32_t type = 0; type < 4; ++type) {
        // Set again for each type, because the bitmap dot pass leaves the rate at 200.
        gOptions.updaterate = 2000;
        DisplayRecord* d = OpenMap(60, 60, side, type);
        // The clock starts after OpenMap, which keeps window creation and layout out of the time.
        const double start = Seconds();
        RedrawDisplay(*d, 3);
        GdiFlush();
        const double ms = (Seconds() - start) * 1000.0;
        std::printf("  map %d x %d, %-14s plot %d x %d: one drawing %8.1f ms, %s\n", side, side, names[type],
                    d->full.xPixels, d->full.yPixels, ms, d->updatePending ? "cut" : "complete");
        if (type == 0) {
            gOptions.updaterate = 200;
            const double begin = Seconds();
            RedrawDisplay(*d, 3);
            // Counts the mode 3 drawing above; the loop then goes on in mode 1 for as long as the
            // record reports a pending update. The limit of 10000 ends the run if a map never
            // completes.
            int ticks = 1;
            double longest = (Seconds() - begin) * 1000.0;
            while (d->updatePending && ticks < 10000) {
                const double t = Seconds();
                RedrawDisplay(*d, 1);
                longest = std::max(longest, (Seconds() - t) * 1000.0);
                ++ticks;
            }
            std::printf("  the same at /updaterate=200: %d drawings, the longest %.1f ms, %s\n", ticks, longest,
                        d->updatePending ? "not complete" : "complete");
        }
        Close(d);
    }
    // The two styles differ only in bit 0x80, the one the printed line tests for monochrome.
    for (uint32_t style : {0x41u, 0xC1u}) {
        DisplayRecord* d = OpenMap(60, 60, side, 0);
        d->viewKind = ViewIso;
        // The defaults overwrite the whole iso block, so style and restart have to be set after
        // them.
        d->iso = kIsoDefaults;
        d->iso.style = style;
        d->iso.restart = 1;
        // OpenMap laid the window out before viewKind was changed, hence a second layout.
        LayoutDisplay(*d);
        const double start = Seconds();
        RedrawDisplay(*d, 3);
        GdiFlush();
        std::printf("  isometric view of the map, %s, hidden, plot %d x %d: %8.1f ms\n",
                    style & 0x80 ? "monochrome" : "colour    ", d->full.xPixels, d->full.yPixels,
                    (Seconds() - start) * 1000.0);
        // Must come before Close, which deletes the record and with it the only pointer used here
        // to free this memory.
        if (d->isoWork) GlobalFree(d->isoWork);
        Close(d);
    }
    // The shared colours and fonts go last, when every display has been closed.
    DeleteColorObjects();
    DeleteTextFonts();
    return 0;
}
