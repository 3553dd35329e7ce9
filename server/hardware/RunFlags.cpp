/*
 * Defines the words through which threads signal each other, and a decode lock for each module.
 * The flags start at zero as statics, and ClearRunFlags puts them back between runs of the
 * program's logic. Its relaxed stores order no other memory, so seeing a flag change does not
 * prove that other data is up to date.
 */
#include "RunFlags.h"

std::atomic<uint32_t> ReadoutStop[kMaxModules];
std::atomic<uint32_t> ReadoutDone[kMaxModules];
std::atomic<uint32_t> StartStopBusy;
std::atomic<uint32_t> ModulePrepared[kMaxModules];
std::atomic<uint32_t> TriggerWait;
std::atomic<uint32_t> GoStartActive;
std::atomic<uint32_t> TempReadRequest[kMaxModules];
std::atomic<uint32_t> ScalerReadRequest[kMaxModules];
std::atomic<uint32_t> CalibBusy;
std::atomic<double> RealTimeLimit[kMaxModules];
std::atomic<uint32_t> GoLineLevel;
std::atomic<uint32_t> GoLineStopped;
std::atomic<uint32_t> StopClaim[kMaxModules];
std::atomic<uint32_t> TriggerPollPending;
std::atomic<uint32_t> GoLineEdgePending;
std::atomic<uint64_t> TriggerPollCount;
std::atomic<uint32_t> ModuleProgramCount[kMaxModules];
std::atomic<uint32_t> ReadoutGeneration[kMaxModules];

std::timed_mutex& DecodeLock(int module)
{
    // Built on the first call, so it does not depend on the initialisation order of other files.
    // An index out of range shares module 0's lock.
    static std::timed_mutex locks[kMaxModules];
    return locks[module >= 0 && module < kMaxModules ? module : 0];
}

void ClearRunFlags()
{
    // The stores are separate: a thread running meanwhile can see some flags cleared and others
    // not yet.
    constexpr auto relaxed = std::memory_order_relaxed;
    for (int m = 0; m < kMaxModules; ++m) {
        ReadoutStop[m].store(0, relaxed);
        ReadoutDone[m].store(0, relaxed);
        ModulePrepared[m].store(0, relaxed);
        TempReadRequest[m].store(0, relaxed);
        ScalerReadRequest[m].store(0, relaxed);
        RealTimeLimit[m].store(0.0, relaxed);
        StopClaim[m].store(0, relaxed);
        ReadoutGeneration[m].store(0, relaxed);
    }
    for (std::atomic<uint32_t>* flag : {&StartStopBusy, &TriggerWait, &GoStartActive, &CalibBusy, &GoLineLevel, &GoLineStopped,
                                          &TriggerPollPending, &GoLineEdgePending})
        flag->store(0, relaxed);
    TriggerPollCount.store(0, relaxed);
}
