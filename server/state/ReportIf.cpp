/*
 * Counts each reported impossible state and prints it to stderr, then traps in debug builds.
 */
#include "ReportIf.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<uint64_t> gReports{0};

} // namespace

void KorvReportImpossible(const char* condition, const char* file, int line)
{
    // Relaxed order suffices: the count guards no other data, and concurrent reports still each
    // add one.
    gReports.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "korv: impossible state (%s) at %s:%d\n", condition, file, line);
    std::fflush(stderr);
#ifndef NDEBUG
    __builtin_trap();
#endif
}

uint64_t KorvReportCount()
{
    return gReports.load(std::memory_order_relaxed);
}
