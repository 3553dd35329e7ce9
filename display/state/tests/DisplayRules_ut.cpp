// Base records, single and MAP views, the compact definition copy.
#include <gtest/gtest.h>

#include <cstring>

#include "DisplayFixture.h"
#include "DisplayRules.h"

namespace {

class DisplayRulesTest : public DisplayFixture {
protected:
    DisplayRecord Base(int index, int s)
    {
        DisplayRecord d{};
        publish_ = FillBaseRecord(d, index, s);
        return d;
    }
    void Texts(int s, const char* name)
    {
        texts_[s] = SpectrumTexts{};
        std::memcpy(texts_[s].cmline[kCmlineName], name, std::min<size_t>(std::strlen(name), 60));
        gServer.views[s].textview = &texts_[s];
        gServer.bytes[s].text = sizeof(SpectrumTexts);
    }
    uint32_t publish_ = 0;
    SpectrumTexts texts_[kMaxSpectra];
};

TEST_F(DisplayRulesTest, CompactCopyTakesTheCountsTheFirstActiveWordsAndSystemNumbers)
{
    DefData full{};
    uint32_t words[sizeof full / 4];
    for (uint32_t i = 0; i < sizeof full / 4; ++i) words[i] = 1000 + i;
    std::memcpy(&full, words, sizeof full);
    DefDataCompact c{};
    CopyDefDataCompact(&c, &full);
    EXPECT_EQ(c.baseSpectra, 1000);
    EXPECT_EQ(c.spectraInUse, 1001);
    EXPECT_EQ(c.systemCount, 1002);
    EXPECT_EQ(c.systemWord, 1004u);
    EXPECT_EQ(c.activeWords[0], 1005u);
    EXPECT_EQ(c.activeWords[15], 1020u);
    EXPECT_EQ(c.systemNumbers[0], 1061u);
    EXPECT_EQ(c.systemNumbers[15], 1076u);
}

TEST_F(DisplayRulesTest, BaseRecordTitlesAreTheNameOrTheFamilysDefault)
{
    gServer.compact.baseSpectra = 16;
    SetSpectrum(9, std::vector<uint32_t>(64));
    Texts(9, "Stop 2 of B");
    EXPECT_STREQ(Base(3, 9).title, "Stop 2 of B");
    // A name of 60 bytes without terminator is cut to 59.
    Texts(9, std::string(60, 'N').c_str());
    EXPECT_EQ(std::string(Base(3, 9).title), std::string(59, 'N'));
    Texts(9, "");
    EXPECT_STREQ(Base(3, 9).title, "ZM_B2");
    gServer.views[9].textview = nullptr;
    EXPECT_STREQ(Base(3, 9).title, "ZM_B2");
    struct Case {
        const char* device;
        const char* title;
    };
    gServer.cdef.def.nbaseslots = 8;
    for (const Case& c : {Case{"PELN", "ZM_B4"}, Case{"LUM4", "ADC2"}, Case{"LUM3", "ADC4"}, Case{"NUBIS", "ADC4"}}) {
        ParseOptionLine((std::string("/device=") + c.device).c_str());
        EXPECT_STREQ(Base(3, 9).title, c.title) << c.device;
    }
}

TEST_F(DisplayRulesTest, BaseRecordOfAPlainSpectrum)
{
    gServer.compact.baseSpectra = 8;
    gOptions.autoscale = 0;
    SetSpectrum(2, std::vector<uint32_t>(1024));
    const DisplayRecord d = Base(5, 2);
    EXPECT_EQ(publish_, 1024u);
    EXPECT_EQ(d.displayIndex, 5);
    EXPECT_EQ(d.sourceDisplay, 5);
    EXPECT_EQ(d.channels, 1024);
    EXPECT_EQ(d.viewKind, ViewSingle);
    EXPECT_EQ(d.full.xFirst, 0);
    EXPECT_EQ(d.full.xLast, 1023);
    EXPECT_EQ(d.full.xCount, 1024);
    EXPECT_DOUBLE_EQ(d.full.upper, 4.0);
    EXPECT_DOUBLE_EQ(d.full.span, 5.0);
    EXPECT_EQ(d.scale.autoscale, 0);
    EXPECT_EQ(d.scale.scalegrow, 1);
    EXPECT_EQ(d.scale.scaletype, kScaleLinear);
    EXPECT_EQ(d.scopeStep, 1);
    EXPECT_EQ(d.selectedShapeRoi, -1);
    EXPECT_EQ(d.nextRow, 65535);
    EXPECT_EQ(d.cursorHotspot[0], 6);
    EXPECT_EQ(d.cursorHotspot[1], 30);
    EXPECT_EQ(0, std::memcmp(&d.view, &d.full, sizeof d.full));
}

TEST_F(DisplayRulesTest, ARecordNeverCountsMoreChannelsThanItsView)
{
    // The setting says 4096 channels, the section holds 1000 (re-created smaller).
    gServer.compact.baseSpectra = 1;
    SetSpectrum(0, std::vector<uint32_t>(1000), 4096);
    const DisplayRecord d = Base(0, 0);
    EXPECT_EQ(d.channels, 1000);
    EXPECT_EQ(d.full.xLast, 999);
}

TEST_F(DisplayRulesTest, KorvBaseSpectraFollowModuleZerosSweepMode)
{
    gServer.compact.baseSpectra = 4;
    SetSpectrum(1, std::vector<uint32_t>(64 * 65 / 2), 64);
    struct Case {
        uint32_t sweepmode;
        int32_t cycles;
        uint32_t active;
        uint16_t view;
        int32_t rowLength;
        int32_t channels;
        int32_t rows;
        uint32_t publish;
    };
    const Case cases[] = {
        {0x0, 1, 1, ViewSingle, 0, 64, 1, 64},
        {0x6, 1, 1, ViewMap, 64, 64 * 65 / 2, 32, 64},     // triangle of time differences
        {0x4, 4, 1, ViewMap, 16, 64, 4, 64},               // sequential cycles as rows
        {0x4, 1, 1, ViewSingle, 0, 64, 1, 64},             // one cycle: no rows
        {0x0, 2, 1 | 1u << 11, ViewMap, 32, 64, 2, 64},    // pulse width by edge
        {0x0, 1, 3, ViewSingle, 32, 64, 1, 32},            // two halves: published at half range
    };
    for (const Case& c : cases) {
        gServer.tav[0].sweepmode = c.sweepmode;
        gServer.tav[0].cycles = c.cycles;
        gServer.settings[1].active = c.active;
        gServer.settings[1].xdim = 0;
        const DisplayRecord d = Base(0, 1);
        SCOPED_TRACE(c.sweepmode);
        EXPECT_EQ(d.viewKind, c.view);
        EXPECT_EQ(d.rowLength, c.rowLength);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(publish_, c.publish);
        if (c.view == ViewMap) {
            EXPECT_EQ(d.full.yCount, c.rows);
        }
    }
}

TEST_F(DisplayRulesTest, DerivedMapsTakeTheirShifts)
{
    gServer.compact.baseSpectra = 8;
    SetSpectrum(0, std::vector<uint32_t>(1024));
    SetSpectrum(1, std::vector<uint32_t>(256));
    SetSpectrum(8, std::vector<uint32_t>(64 * 32));
    SettingData& map = gServer.settings[8];
    map.active = KindMap;
    map.xdim = 64;
    map.param = 0x8000u | (0x8001u << 16); // x source spectrum 0, y source spectrum 1
    DisplayRecord d = Base(2, 8);
    EXPECT_EQ(d.viewKind, ViewMap);
    EXPECT_EQ(d.rowLength, 64);
    EXPECT_EQ(d.full.xCount, 64);
    EXPECT_EQ(d.full.yCount, 32);
    EXPECT_EQ(map.PlanXShift, 4u); // 64 -> 1024 in four doublings
    EXPECT_EQ(map.PlanYShift, 3u); // 32 rows -> 256 in three
    // A copy read again from a server that has not run yet carries 0 there: derived again.
    map.PlanXShift = map.PlanYShift = 0;
    DeriveMapShifts(8);
    EXPECT_EQ(map.PlanXShift, 4u);
    EXPECT_EQ(map.PlanYShift, 3u);
    map.active = KindMap | ActiveBits::MapKeepX | ActiveBits::MapKeepY | 0x2500;
    d = Base(2, 8);
    EXPECT_EQ(map.PlanXShift, 5u);
    EXPECT_EQ(map.PlanYShift, 2u);
    // Source references that name no spectrum (a derived slot past 63, a special source): no
    // range to reach, no shift.
    map.active = KindMap;
    map.param = 0x00FFu | (0x0150u << 16);
    d = Base(2, 8);
    EXPECT_EQ(map.PlanXShift, 0u);
    EXPECT_EQ(map.PlanYShift, 0u);
    // Kind 11 with an x dimension equal to the range stays a single view.
    map.active = KindMap2;
    map.xdim = 0;
    d = Base(2, 8);
    EXPECT_EQ(d.viewKind, ViewSingle);
    EXPECT_EQ(map.xdim, 64 * 32);
}

TEST_F(DisplayRulesTest, NubisInputsEndWhereTheirThresholdOffsetLimitsThem)
{
    ParseOptionLine("/device=NUBIS");
    gServer.compact.baseSpectra = 4;
    gServer.cdef.def.nbaseslots = 2;
    gServer.cdef.def.nmodules = 1;
    gServer.cdef.furtherspectra[0] = 2;
    SetSpectrum(2, std::vector<uint32_t>(4096)); // the first further spectrum of module 0 (j = 0)
    struct Case {
        uint32_t threshold;  // high half: t of input 0 (module word 8)
        uint32_t polarity;   // module word 16
        int32_t last;
    };
    const Case cases[] = {
        {5535, 0, (65535 - 5535) >> 4},        // 4096 channels: four doublings to 65536
        {60000, 1u << 16, (65535 - 5535) >> 4}, // inverted: 65535 - 60000
        {20000, 0, 4095},                      // 20000 or more: no limit
        {0, 0, 4095},                          // (65535 - 0) >> 4 lies beyond the range
    };
    for (const Case& c : cases) {
        gServer.tav[0].vdac[1] = c.threshold << 16;
        gServer.tav[0].periods = c.polarity;
        const DisplayRecord d = Base(0, 2);
        EXPECT_EQ(d.full.xLast, c.last) << c.threshold;
        EXPECT_EQ(d.full.xCount, c.last - 2 + 1);
    }
    // A module whose sweep word has bits 12-15 keeps the whole range.
    gServer.tav[0].vdac[1] = 5535u << 16;
    gServer.tav[0].sweepmode = 0x1000;
    EXPECT_EQ(Base(0, 2).full.xLast, 4095);
}

TEST_F(DisplayRulesTest, MapViewBitmapsKeepTheirSideAndCellLimits)
{
    struct Case {
        int32_t rowLength;
        int32_t channels;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {40000, 40000 * 1000, 10000, 1000}, // width halved for the side limit, once more for the cells
        {8192, 8192 * 4096, 4096, 4096},    // exactly 16777216 cells is allowed
        {256, 256 * 256, 256, 256},
        {0, 300, 1, 300},                   // no row length: one column of all channels
        {100, 50, 100, 1},                  // fewer channels than a row: one row
    };
    for (const Case& c : cases) {
        DisplayRecord d{};
        d.rowLength = c.rowLength;
        d.channels = c.channels;
        d.scaleScroll = reinterpret_cast<WindowHandle>(uintptr_t{0x1234});
        gSeamFake.roiCount = 3;
        InitMapView(d);
        SCOPED_TRACE(c.rowLength);
        EXPECT_EQ(d.mapView.width, c.width);
        EXPECT_EQ(d.mapView.height, c.height);
        EXPECT_EQ(d.viewKind, ViewMap);
        EXPECT_EQ(d.drawKind, 2);
        EXPECT_EQ(d.full.xLast, std::max(c.rowLength, 1) - 1);
        EXPECT_EQ(gServer.settings[0].proicount, 3u);
        EXPECT_EQ(gSeamFake.hidden.back(), d.scaleScroll);
    }
    // A vector graph type draws at plot size.
    DisplayRecord d{};
    d.rowLength = 64;
    d.channels = 4096;
    d.full.xPixels = 300;
    d.full.yPixels = 200;
    gOptions.mapTemplate.graphType = MapVectorDot;
    InitMapView(d);
    EXPECT_EQ(d.drawKind, 1);
    EXPECT_EQ(d.mapView.width, 300);
    EXPECT_EQ(d.mapView.height, 200);
}

TEST_F(DisplayRulesTest, SingleViewOfAHalfKeepsTheHalf)
{
    SetSpectrum(3, std::vector<uint32_t>(2048));
    DisplayRecord d{};
    d.spectrum = 3;
    d.viewKind = ViewMap;
    d.derivedKind = DerivedKind::SecondHalf | 0x100;
    InitSingleView(d);
    EXPECT_EQ(d.viewKind, ViewSingle);
    EXPECT_EQ(d.derivedKind, DerivedKind::SecondHalf);
    EXPECT_EQ(d.full.xCount, 1024);
    EXPECT_EQ(d.scale.colsctype, 2);
    d.derivedKind = DerivedKind::XSlice;
    InitSingleView(d);
    EXPECT_EQ(d.derivedKind, DerivedKind::Plain);
    EXPECT_EQ(d.full.xCount, 2048);
    EXPECT_EQ(d.view.xLast, 2047);
}

TEST_F(DisplayRulesTest, ScopeDisplaysAreNubisInputsWithoutScalerMode)
{
    DisplayRecord d{};
    d.spectrum = 1;
    gServer.cdef.def.nbaseslots = 4;
    gServer.cdef.def.nmodules = 2;
    EXPECT_EQ(IsScopeDisplay(&d), 0); // KORV
    ParseOptionLine("/device=NUBIS");
    EXPECT_EQ(IsScopeDisplay(&d), 1);
    gServer.tav[1].sweepmode = 0x10000;
    EXPECT_EQ(IsScopeDisplay(&d), 0);
    d.spectrum = 4;
    EXPECT_EQ(IsScopeDisplay(&d), 0);
    EXPECT_EQ(IsScopeDisplay(nullptr), 0);
}

} // namespace
