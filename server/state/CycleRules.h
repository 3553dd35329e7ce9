// What sequential cycles ask of a module's other settings. The module settings dialog applies
// it when sequential cycles are switched on, and every start and continue applies it to the
// settings it finds, however they were set (dialog, control file, settings file, command).
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Sequential cycles: sweepmode bits 1..3 equal to binary 010.
bool SequentialCyclesOn(uint32_t sweepmode);

// With sequential cycles: the data carry the sweep counter, from which the decoders take the
// cycle of every event (sweepmode bit 12, "sweep counter in data not needed", cleared), and a
// starts preset becomes a sweep preset of the same count (prena bit 4 cleared, bit 2 set): the
// run over all cycles ends only by the module's sweep preset. Without sequential cycles nothing
// changes. True when something was changed.
bool ApplySequentialCycleRules(uint32_t& sweepmode, uint32_t& prena);

// The blocks (cycles) that tag bits lay out: tagbits + 2 one-hot, 1 hidden, 2^tagbits binary
// (tagbits taken as 0..16).
int32_t TagRangeCycles(const TAVSetting& setting);

// With tag bits on (sweepmode bit 8) every tag value has a block of its own: cycles becomes the
// tag range, as the module settings dialog sets it, however the tags were set (dialog, control
// file, settings file, command). Tag bits switched off (`wasTagged` and bit 8 clear now) leave
// one block, unless sequential cycles count the blocks. True when cycles changed.
bool ApplyTagCycleRule(TAVSetting& setting, bool wasTagged);
