// What the readout saw of each module, counted by the readout threads and the data-block
// handler alike; kept apart from the threads so that the handler links without them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Readout.h"

ReadoutCounters gReadoutCounters[kMaxModules];

uint64_t ReadoutClockNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

namespace {
// The counters in the order of the report line, with their names there.
struct CounterField {
    const char* name;
    std::atomic<uint64_t> ReadoutCounters::*field;
};
constexpr CounterField kCounterFields[] = {
    {"blocks", &ReadoutCounters::Blocks},
    {"bytes", &ReadoutCounters::Bytes},
    {"failed_reads", &ReadoutCounters::FailedReads},
    {"partial_bytes", &ReadoutCounters::PartialBytes},
    {"read_ns", &ReadoutCounters::ReadNs},
    {"status_ns", &ReadoutCounters::StatusNs},
    {"free_wait_ns", &ReadoutCounters::FreeWaitNs},
    {"watch_ns", &ReadoutCounters::WatchNs},
    {"watch_cpu_ns", &ReadoutCounters::WatchCpuNs},
    {"list_ns", &ReadoutCounters::ListNs},
    {"eval_ns", &ReadoutCounters::EvalNs},
    {"filled_wait_ns", &ReadoutCounters::FilledWaitNs},
    {"write_ns", &ReadoutCounters::WriteNs},
    {"write_cpu_ns", &ReadoutCounters::WriteCpuNs},
    {"pause_ms", &ReadoutCounters::PauseMs},
};
std::mutex gReportLock;
} // namespace

void ResetReadoutCounters(int module)
{
    if (module < 0 || module >= kMaxModules) return;
    for (const CounterField& f : kCounterFields) (gReadoutCounters[module].*f.field).store(0, std::memory_order_relaxed);
}

void ReportReadoutCounters(int module)
{
    const char* path = std::getenv("KORV_READOUT_LOG");
    if (!path || !*path || module < 0 || module >= kMaxModules) return;
    // The Buffer Write threads of several modules end together: one line at a time.
    std::lock_guard<std::mutex> hold(gReportLock);
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fprintf(f, "module=%c", 'A' + module);
    for (const CounterField& c : kCounterFields)
        std::fprintf(f, " %s=%llu", c.name,
                     static_cast<unsigned long long>((gReadoutCounters[module].*c.field).load(std::memory_order_relaxed)));
    std::fputc('\n', f);
    std::fclose(f);
}
