// What sequential cycles ask of a module's other settings, one row per kind of setting: only the
// sweep mode of sequential cycles (bits 1..3 equal to binary 010) changes anything.
#include <gtest/gtest.h>

#include "CycleRules.h"
#include "SettingsRecords.h"

// The rule function edits both words in place and returns whether either changed, so each row
// gives the words before, the words after and that answer.
TEST(CycleRulesTest, SequentialCyclesTakeTheSweepCounterAndASweepPreset)
{
    using namespace SweepMode;
    constexpr uint32_t starts = PresetEnable::Starts, sweeps = PresetEnable::Sweeps, time = PresetEnable::RealTime;
    const struct {
        const char* name;
        uint32_t sweepmode, prena;
        uint32_t wantMode, wantPrena;
        bool changed;
    } cases[] = {
        {"counter not needed", 0xB084, sweeps, 0xA084, sweeps, true},
        {"starts preset", 0xA084, starts | time, 0xA084, sweeps | time, true},
        {"both presets", SeqCycles, starts | sweeps, SeqCycles, sweeps, true},
        {"as the dialog leaves them", 0xA084, sweeps, 0xA084, sweeps, false},
        {"no sequential cycles", NoSweepCounter | StartEvents, starts, NoSweepCounter | StartEvents, starts, false},
        {"bit 2 with the reference Ch2", SeqCycles | RefInput2 | NoSweepCounter, starts,
         SeqCycles | RefInput2 | NoSweepCounter, starts, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on copies, because the call overwrites its arguments and the table is const.
        uint32_t sweepmode = c.sweepmode, prena = c.prena;
        // In the first row 0xB084 becomes 0xA084, losing only bit 0x1000, which reports a change.
        EXPECT_EQ(ApplySequentialCycleRules(sweepmode, prena), c.changed);
        EXPECT_EQ(sweepmode, c.wantMode);
        EXPECT_EQ(prena, c.wantPrena);
        // The mask 0xE keeps bits 1..3: 0xA084 gives 4, which is sequential cycles, while adding
        // RefInput2 sets another of these bits and no longer matches.
        EXPECT_EQ(SequentialCyclesOn(sweepmode), (c.sweepmode & 0xEu) == SeqCycles);
    }
}
