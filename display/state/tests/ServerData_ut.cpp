// Spectrum numbering over the modules, and the reads of a value slot against the mapped section.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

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

// A slot is read only where the section mapped for the spectrum holds all of it; everything else
// (a negative or far slot, a section mapped in part, no view, a spectrum outside the records)
// reads 0.
TEST_F(ServerDataTest, AValueSlotIsReadOnlyInsideTheMappedSection)
{
    std::vector<double> values(SpectrumValue::Count);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 1000.0 + static_cast<double>(i);
    const int s = 3;
    gServer.views[s].valueview = values.data();
    gServer.bytes[s].values = 15 * sizeof(double); // slots 0..14 mapped
    const struct {
        int spectrum;
        int slot;
        double value;
    } cases[] = {
        {s, 0, 1000.0},  {s, 14, 1014.0}, {s, 15, 0.0}, {s, -1, 0.0}, {s, INT_MAX, 0.0},
        {-1, 0, 0.0},    {kMaxSpectra, 0, 0.0}, {s + 1, 0, 0.0}, // no view mapped there
    };
    for (const auto& c : cases) EXPECT_EQ(ValueAt(c.spectrum, c.slot), c.value) << c.spectrum << " " << c.slot;
    gServer.bytes[s].values = kValueSectionBytes;
    EXPECT_EQ(ValueAt(s, SpectrumValue::Count - 1), 1000.0 + SpectrumValue::Count - 1);
    gServer.views[s].valueview = nullptr;
    EXPECT_EQ(ValueAt(s, 0), 0.0);
}

} // namespace
