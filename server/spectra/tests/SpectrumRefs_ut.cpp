#include <gtest/gtest.h>

#include "ServerState.h"
#include "Settings.h"
#include "SpectrumRefs.h"

namespace {

// Every test starts from the records of a freshly started server and leaves them so.
class SpectrumRefsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetServerState(); }
    void TearDown() override { ResetServerState(); }
};

TEST_F(SpectrumRefsTest, DecodeSpecRef)
{
    gDef.nbase = 16;
    EXPECT_EQ(DecodeSpecRef(0x8003), 3);
    EXPECT_EQ(DecodeSpecRef(0x0103), 0x0103); // a counter source, passed on
    EXPECT_EQ(DecodeSpecRef(0x0003), 16 + 3);
}

TEST_F(SpectrumRefsTest, ModuleOfSpectrumFollowsFirstSources)
{
    gIni.devices = 4;
    gDef.nbase = 32;
    gSetting[40].param = 0x8006;                  // first source: base spectrum 6 of module C
    gSetting[41].param = 40 - 32;                 // derived from derived spectrum 40
    gSetting[42].param = 43 - 32;                 // 42 and 43 name each other
    gSetting[43].param = 42 - 32;
    gSetting[44].param = 0x0101;                  // no spectrum
    EXPECT_EQ(ModuleOfSpectrum(7), 3);
    EXPECT_EQ(ModuleOfSpectrum(40), 2);
    EXPECT_EQ(ModuleOfSpectrum(41), 2);
    EXPECT_EQ(ModuleOfSpectrum(42), 0);
    EXPECT_EQ(ModuleOfSpectrum(44), 0);
    EXPECT_EQ(ModuleOfSpectrum(0), 0);
    gIni.devices = 1;
    EXPECT_EQ(ModuleOfSpectrum(40), 0);
}

} // namespace
