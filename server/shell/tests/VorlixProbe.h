// The display program VORLIX.EXE read from outside, as the system tests of the programs together
// read it: the values it answers ("KORVGetval"), what it drew ("VORLIXDrawn", from its own plot
// bitmaps) and what it reads out at a channel ("VORLIXReadout"), all sent to its frame window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawnReport.h"
#include "Messages.h"
#include "ServerTestKit.h"

class Vorlix {
public:
    explicit Vorlix(HWND frame)
        : frame_(frame), getval_(RegisterWindowMessageA(kGetvalMessageName)),
          drawn_(RegisterWindowMessageA(kDrawnMessageName)), readout_(RegisterWindowMessageA(kReadoutMessageName))
    {
    }
    // The value of display d at a channel (-1: its channel count); -1 without an answer.
    int64_t Value(int d, int channel) const { return Ask(getval_, d, channel, true); }
    // A plot's width or height (kDrawnPlotWidth, kDrawnPlotHeight), or the height of the curve
    // drawn in one of its columns; -1 without a plot or an answer.
    int64_t Drawn(int d, intptr_t column) const { return Ask(drawn_, d, column, false); }
    // The calibrated position that display d reads out at a channel, in thousandths of its unit;
    // kReadoutNone without a calibration shown there, or without an answer.
    int64_t Readout(int d, int channel) const
    {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(frame_, readout_, static_cast<WPARAM>(d), channel, SMTO_ABORTIFHUNG, 5000, &result))
            return kReadoutNone;
        return static_cast<int64_t>(static_cast<LRESULT>(result));
    }
    std::vector<int64_t> DrawnColumns(int d) const
    {
        std::vector<int64_t> heights;
        const int64_t width = Drawn(d, kDrawnPlotWidth);
        for (int64_t x = 0; x < width; ++x) heights.push_back(Drawn(d, static_cast<intptr_t>(x)));
        return heights;
    }

private:
    int64_t Ask(UINT message, int d, intptr_t lParam, bool unsignedAnswer) const
    {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(frame_, message, static_cast<WPARAM>(d), lParam, SMTO_ABORTIFHUNG, 5000, &result))
            return -1;
        return unsignedAnswer ? static_cast<int64_t>(static_cast<uint32_t>(result))
                              : static_cast<int64_t>(static_cast<LRESULT>(result));
    }
    HWND frame_;
    UINT getval_;
    UINT drawn_;
    UINT readout_;
};

// A text of VORLIX's status panel (the dialog among its frame's children): the control's text
// as WM_GETTEXT gives it across the processes; empty without the panel, the control or an
// answer.
inline std::string PanelText(HWND frame, int id)
{
    HWND panel = FindWindowExA(frame, nullptr, "#32770", nullptr);
    HWND control = panel ? GetDlgItem(panel, id) : nullptr;
    char text[128] = {};
    DWORD_PTR n = 0;
    if (!control || !SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                         SMTO_ABORTIFHUNG, 5000, &n))
        return "";
    return text;
}

// VORLIX started by the server, once it shows the input spectra of one module (the eighth of
// them with the built-in 4096 channels); null when it did not come in the time.
inline HWND WaitForVorlix(ProgramOfWindow& display, int timeoutMs)
{
    HWND frame = display.Wait(timeoutMs);
    if (!frame) return nullptr;
    const Vorlix vorlix(frame);
    return WaitUntil([&] { return vorlix.Value(7, -1) == 4096; }, timeoutMs) ? frame : nullptr;
}
