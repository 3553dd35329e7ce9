// One report of an impossible state: a condition that no input can make true, only a fault of
// our own (an internal caller passing a module or spectrum index it was meant to check).
//
//     if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
//
// The macro is true when the condition holds. Release builds then log the condition with its
// file and line on stderr (the server goes on, refusing the call); debug builds (NDEBUG not
// defined) stop at once in the debugger. Input from outside (files, command lines, other
// processes, exported functions) is refused without this report: it is not a fault of ours.
#pragma once

#include <cstdint>

[[gnu::cold]] void KorvReportImpossible(const char* condition, const char* file, int line);

// How many impossible states were reported since the start (tests check that one was).
uint64_t KorvReportCount();

#define KORV_REPORT_IF(cond) \
    (__builtin_expect(static_cast<bool>(cond), 0) ? (KorvReportImpossible(#cond, __FILE__, __LINE__), true) : false)
