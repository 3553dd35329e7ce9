// The reference clock, the PLL and the calibration pulses against the simulated modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DeviceFunctions.h"
#include "Doubles.h"
#include "HardwareFixture.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "RefClock.h"
#include "Settings.h"

class RefClockTest : public HardwareTest {
protected:
    // The module opened and identified, its shadow read; nothing set up yet.
    void Open(const std::string& config, int configured = 1)
    {
        Simulate(config, configured);
        OpenModules();
        int found = 0;
        for (int m = 0; m < configured; ++m) {
            IdentifyModule(m, &found);
            RefreshRegisterShadow(m);
            ReadUnitNumber(m);
        }
        Mark();
        DoubleLog().clear();
    }
    // Reference bits 2-3 written to 0x8008, in order.
    std::vector<int> References(int m = 0) const
    {
        std::vector<int> out;
        for (uint16_t v : Values(m, 0x08)) out.push_back(v & 0x0C);
        return out;
    }
    bool Measured(int reference) const
    {
        for (uint16_t v : Values(0, 0x08))
            if ((v & 0x1C) == (0x10 | reference)) return true;
        return false;
    }
};

TEST_F(RefClockTest, ThePllReferenceWordCarriesTheFrequency)
{
    for (const auto& [mhz, word] : {std::pair{10, 0x0029}, {100, 0x0191}, {20, 0x0051}}) {
        SCOPED_TRACE(mhz);
        Open("devices=1\n");
        SetupPll(0, mhz);
        ASSERT_FALSE(Values(0, 0x33).empty());
        EXPECT_EQ(Values(0, 0x34)[0], 0x06);
        EXPECT_EQ(Values(0, 0x33)[0], word);
        // The control value, with the PLL reset pulse between.
        EXPECT_EQ(Values(0, 0x05), (std::vector<uint16_t>{0x00A8, 0x00B8, 0x00A8}));
    }
}

// The internal references: the oven oscillator measured once; when it does not give 10 MHz it
// is switched off for good and the internal oscillator used.
TEST_F(RefClockTest, TheOvenOscillatorIsUsedWhenItGivesTenMegahertz)
{
    const struct {
        const char* config;
        int ovenosc;
        uint16_t copy;     // reference bits and clock in use
        int ovenAfter;
        uint32_t absent;
    } cases[] = {
        {"devices=1\n", 1, 0x0A, 1, 0},
        {"devices=1\novenmhz=9\n", 1, 0x05, 0, 1},
        {"devices=1\noven=0\n", 0, 0x05, 0, 1},
        {"devices=1\n", 0, 0x05, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " ovenosc " + std::to_string(c.ovenosc));
        ResetHardwareState();
        gModule[0].ovenosc = c.ovenosc;
        Open(c.config);
        SetupRefClock(0, 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(Measured(8)) << "the oven measured";
        EXPECT_EQ(gModuleRecord[0].RefClockCopy & 0x0F, c.copy);
        EXPECT_EQ(gModule[0].ovenosc, c.ovenAfter);
        EXPECT_EQ(gHardware.OvenOscAbsent[0], c.absent);
        EXPECT_EQ(Values(0, 0x33).front(), 0x0029) << "10 MHz";
        // Once found missing, the oven is not measured again.
        Mark();
        SetupRefClock(0, 1);
        EXPECT_EQ(Measured(8), c.absent == 0);
    }
}

TEST_F(RefClockTest, AnExternalClockSelectedAndLockedAtStartIsKept)
{
    gTav[0].extclk = 1;
    Open("devices=1\nrefclock=0x0D\nextclk=10\n");
    SetupRefClock(0, 0);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(gTav[0].extclk, 1u);
    EXPECT_EQ(gModuleRecord[0].RefClockCopy, 0x0D);
}

TEST_F(RefClockTest, AnExternalClockThatLostItsLockAtStartFallsBackToTheInternalClock)
{
    gTav[0].extclk = 1;
    Open("devices=1\nrefclock=0x0D\nlockedatopen=0\nunit=31\n");
    SetupRefClock(0, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Module #31 not locked to external clock, switched back to internal clock"});
    EXPECT_EQ(Logged("SendFrameCommand").size(), 1u);
    EXPECT_EQ(gTav[0].extclk, 0u);
    EXPECT_EQ(References(), std::vector<int>{8}) << "the oven, as ovenosc= says";
}

// An external clock asked for: measured, accepted from 4.9 to 160 MHz and the PLL set to it,
// else taken as 10 MHz; a clock the PLL does not lock to is given up for the internal one.
TEST_F(RefClockTest, AnExternalClockIsMeasuredAndLockedOrGivenUp)
{
    const char* connect = "Please connect now the external Clock Signal\nto the Ref Clock BNC-connector of module #100";
    const struct {
        const char* mhz;
        uint16_t pllWord;
        std::vector<std::string> boxes;
        bool kept;
    } cases[] = {
        {"20", 0x0051, {connect, "External Clock Signal with 20 MHz detected, switching to external 20 MHz"}, true},
        {"4.9", 0x0015, {connect, "External Clock Signal with 4.9 MHz detected, switching to external 5 MHz"}, true},
        {"160", 0x0281, {connect, "External Clock Signal with 160 MHz detected, switching to external 160 MHz"}, true},
        {"4.85", 0x0029,
         {connect, "Could not measure external Clock, assuming 10 MHz", "setup PLL failed: 125 MHz PLL not locked!",
          "status0 = 4000, not all PLL frequencies locked!\nnot locked: PLL, Timing System Clocks\nswitching back to "
          "internal clock\nPlease remove external clock signal"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        gTav[0].extclk = 1;
        gModule[0].ovenosc = 1;
        Open(std::string("devices=1\nextclk=") + c.mhz + "\n");
        SetupRefClock(0, 1);
        const auto words = Values(0, 0x33);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.front(), c.pllWord);
        auto boxes = Boxes();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(gTav[0].extclk, c.kept ? 1u : 0u);
        EXPECT_EQ(gModuleRecord[0].RefClockCopy & 0x0C, c.kept ? 0x0C : 0x08);
    }
}

TEST_F(RefClockTest, NoMessagesLeavesOutTheRequestToConnectTheClock)
{
    gIni.nomessages = 1;
    gTav[0].extclk = 1;
    Open("devices=1\nextclk=20\n");
    SetupRefClock(0, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "External Clock Signal with 20 MHz detected, switching to external 20 MHz"});
}

// A PLL that locks only when programmed a second time is retried once; one that never locks
// makes the oven give way to the internal oscillator, which is named as not locked either.
TEST_F(RefClockTest, APllThatDoesNotLockIsRetriedAndTheOvenGivenUp)
{
    gModule[0].ovenosc = 1;
    gModule[1].ovenosc = 1;
    Open("devices=2\npllfail=retry\n[device1]\nunit=7\n", 2);
    SetupRefClock(1, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"device B (#7): setup PLL failed: 125 MHz PLL not locked!"});
    EXPECT_EQ(gModuleRecord[1].RefClockCopy & 0x0F, 0x0A);

    DoubleLog().clear();
    Open("devices=1\npllfail=never\n");
    SetupRefClock(0, 0);
    const std::string notLocked = "status0 = 4000, not all PLL frequencies locked!\nnot locked: PLL, Timing System Clocks";
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "setup PLL failed: 125 MHz PLL not locked!"), 4);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                        notLocked + "\nswitching to standard internal clock,\noven oscillator not used"),
              boxes.end());
    EXPECT_EQ(boxes.back(), notLocked);
    EXPECT_EQ(gModule[0].ovenosc, 0);
    EXPECT_EQ(References(), (std::vector<int>{8, 8, 8, 8, 4})) << "the measurement, the oven, the internal one";
}

TEST_F(RefClockTest, AnSpiThatNeverReportsReadyCompletesAfterItsMessage)
{
    Open("devices=1\nspipolls=-1\n");
    EXPECT_EQ(SetupPll(0, 10), gModuleRecord[0].RegisterShadow[6]);
    EXPECT_EQ(Boxes(), std::vector<std::string>(3, "still waiting for PLL_SPI_READY"));
    EXPECT_EQ(Values(0, 0x30), (std::vector<uint16_t>{1, 0, 1, 0, 1, 0})) << "each transfer ended";
}

// The pulses on the inputs: -1 V on every DAC, a strobe, +1 V, a strobe.
TEST_F(RefClockTest, CalibrationPulsesDriveEveryDacAndStrobe)
{
    Open("devices=1\n");
    gModuleRecord[0].DacCtrlCopy = 0x8123;
    EnableCalPulses(0);
    EXPECT_EQ(Values(0, 0x08).back() & 0xC0, 0xC0);
    EXPECT_EQ(Values(0, 0x0B), std::vector<uint16_t>{0x0123});
    Mark();
    PulseDacTrain(0, 3);
    std::vector<uint16_t> codes;
    for (uint16_t v : Values(0, 0x38)) codes.push_back(v >> 4);
    ASSERT_EQ(codes.size(), 3u * 16);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(codes[i], 3048);
        EXPECT_EQ(codes[8 + i], 1048);
    }
    const auto strobes = Values(0, 0x0B);
    EXPECT_EQ(std::count(strobes.begin(), strobes.end(), 0x8123), 6);
    Mark();
    DisableCalPulses(0);
    EXPECT_EQ(Values(0, 0x08).back() & 0xC0, 0);
    EXPECT_EQ(Values(0, 0x0B), std::vector<uint16_t>{0x8123});
}
