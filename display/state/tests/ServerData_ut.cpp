// Spectrum numbering over the modules.
#include <gtest/gtest.h>

#include "DisplayFixture.h"

namespace {

class ServerDataTest : public DisplayFixture {};

TEST_F(ServerDataTest, SpectraBelowTheBaseSlotsInterleaveAndLaterOnesFormBlocks)
{
    gServer.cdef.def.nmodules = 3;
    gServer.cdef.def.nbaseslots = 12;
    gServer.cdef.furtherspectra[0] = 2;
    gServer.cdef.furtherspectra[1] = 0;
    gServer.cdef.furtherspectra[2] = 3;
    const int modules[] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 2, 2, 2};
    const int inModule[] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 0, 1, 2};
    for (int s = 0; s < 17; ++s) {
        EXPECT_EQ(SpectrumModule(s), modules[s]) << s;
        EXPECT_EQ(SpectrumInModule(s), inModule[s]) << s;
    }
    gServer.cdef.def.nmodules = 99; // a bad record: kept to the module records
    EXPECT_EQ(ClampedModules(), kModuleRecords);
    gServer.compact.baseSpectra = 100;
    EXPECT_EQ(ClampedBaseSpectra(), kMaxSpectra);
}

} // namespace
