/*
 * Holds the module records and copies them as raw bytes, with clearing done as a copy from an
 * empty record.
 */
#include "ModuleRecord.h"

#include <cstring>
#include <type_traits>

ModuleRecord gModuleRecord[kMaxModules];

// The bytewise copy runs no destructors, so no member may own a resource.
static_assert(std::is_trivially_destructible_v<ModuleRecord>);

void ClearModuleRecord(ModuleRecord& rec)
{
    CopyModuleRecord(rec, ModuleRecord{});
}

void CopyModuleRecord(ModuleRecord& to, const ModuleRecord& from)
{
    // memcpy must not be given overlapping source and destination.
    if (&to == &from) return;
    // Copy field groups around the atomics; the atomics are copied by value.
    const uint32_t stopped = from.ModuleStopped.load(std::memory_order_relaxed);
    const uint32_t finalRead = from.FinalReadPending.load(std::memory_order_relaxed);
    const uint32_t stopRetry = from.StopRetry.load(std::memory_order_relaxed);
    // Pointers are copied as they are: afterwards both records name the same ListFileStream.
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(ModuleRecord));
    to.ModuleStopped.store(stopped, std::memory_order_relaxed);
    to.FinalReadPending.store(finalRead, std::memory_order_relaxed);
    to.StopRetry.store(stopRetry, std::memory_order_relaxed);
}
