// Opening a custom-transformed display window: the common opening sequence of the display
// windows with the custom kind's fields.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Autoscale.h"
#include "CustomTransform.h"
#include "DisplayRules.h"
#include "DisplayWindows.h"
#include "FrameCommands.h"
#include "Frame.h"
#include "ServerData.h"
#include "TextLines.h"
#include "resource.h"

// Opens the next free display slot as a copy of the source's base display, then overwrites the
// fields that a transformed view needs before the window is created. Returns 1 when the window is
// open and 0 for an unknown source or a transform outside 0 to 14.
int OpenCustomDisplay(HWND sourceWindow, int transform, const uint8_t (&params)[20], const char* name)
{
    DisplayRecord* source = RecordOfWindow(sourceWindow);
    if (!source || transform < 0 || transform > 14) return 0;
    // Copies sizeof p bytes, so CustomFormParams must not grow beyond the 20 bytes of params.
    CustomFormParams p;
    std::memcpy(&p, params, sizeof p);
    // Channels: the parameter record's length within the spectrum's range, halved for the
    // Fourier transform; a display of no channels is refused.
    int64_t n = std::min<int64_t>(p.length, SpectrumChannels(source->spectrum));
    // A length of 8192 gives 4096 channels here; a length of 1 gives 0 and is refused by the next
    // test.
    if (transform == kAutoTransformIndex) n /= 2;
    if (n < 1) return 0;
    const int idx = gDisplays.baseCount + gDisplays.windowCount;
    if (idx >= kMaxDisplays) {
        ResMessageBox(MB_ICONINFORMATION, IDS_NO_MORE_DISPLAYS);
        return 0;
    }
    const DisplayRecord* base = DisplayAt(source->sourceDisplay);
    if (!base || !AllocDisplayRecord(idx)) return 0;
    DisplayRecord& d = *gDisplays.records[idx];
    d = *base;
    // The record copy also took over the base display's bitmap handles; they are cleared so that
    // two displays do not hold the same ones.
    d.plotBitmap = nullptr;
    d.dataBitmap = nullptr;
    char title[41];
    CopyBounded(title, sizeof title, base->title, sizeof base->title);
    std::snprintf(d.title, sizeof d.title, "%s (%s)", title, name ? name : "");
    ++gDisplays.windowCount;
    gDisplays.totalCount = idx + 1;
    d.displayIndex = idx;

    SetCustomParams(d, p);
    // The record keeps the spectrum's channel count (what the formula may read); the region
    // covers the transform's n channels.
    const auto count = static_cast<int32_t>(n);
    d.viewKind = ViewSingle;
    // Stored one higher, so transform 0 still leaves a non-zero value in the formula bits.
    d.derivedKind = static_cast<uint16_t>((transform + 1) << DerivedKind::FormulaShift);
    d.selectedShapeRoi = -1;
    d.nextRow = 65535;
    d.drawKind = 1;
    d.scale.autoscale = 1;
    d.scale.scalegrow = 1;
    d.scale.scaletype = 1;
    d.scale.colsctype = gOptions.colsctype;
    // A family start beyond the data is pulled back: 5000 with 4096 channels becomes 4095, which
    // leaves xCount at 1.
    const int32_t first = std::clamp<int32_t>(CurrentFamily().firstChannel, 0, count - 1);
    d.full.xFirst = first;
    d.full.xLast = count - 1;
    d.full.xCount = count - first;
    d.full.yFirst = d.full.yLast = 0;
    d.full.yCount = 1;
    d.full.lower = 0;
    d.full.upper = 4.0;
    d.full.span = 5.0;
    d.fullRedraw = 1;
    d.view = d.back = d.full;
    d.curveStyle = static_cast<CurveStyle>(gOptions.sgraphtype);
    d.symbolSize = static_cast<uint32_t>(gOptions.sgraphsize);
    d.pixelModes = static_cast<PixelModes>(gOptions.sgraphmnmx + 2);
    if (count > 1000000 && (d.pixelModes & PixelMode::All)) d.pixelModes = PixelMode::Max | PixelMode::Min;
    d.compareOn = 0;
    d.compareList[0] = idx;
    d.compareList[1] = -1;
    d.regShape = gOptions.regshape;

    CreateDisplayDCs(d);
    gDisplays.creatingIndex = idx;
    AutoscaleDisplays(idx, idx + 1);
    CreateCursorMarker(d);
    d.axis = gOptions.axisTemplate;
    // Read and reset together, so the requested style applies to this one window.
    const DWORD style = gServer.nextWindowStyle;
    gServer.nextWindowStyle = 0;
    HWND window = CreateMDIWindowA(kDisplayClass, d.title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, gFrame.mdiClient, gFrame.instance, 0);
    // Creating the window runs message handlers before the call returns, so the record is looked
    // up again instead of trusting d.
    DisplayRecord* opened = DisplayAt(idx);
    if (!window || !opened) return 0;
    opened->window = window;
    CreateScaleScrollBar(*opened);
    CreateXScrollBar(*opened);
    CreateYScrollBar(*opened);
    return 1;
}
