// What the ratemeter shows, computed from a module's counter block and its records: values,
// times, rates and bar positions with their rate histories. Standard C++; the views
// (ScalerViews_win.cpp) write the texts into their controls.
#pragma once

#include <cstdint>
#include <string>

#include "SettingsRecords.h"

inline constexpr int kScalerModules = 4; // modules A..D
inline constexpr int kScalers = 6;
inline constexpr int kBars = 4;
inline constexpr int kScalerValues = 8;  // the six counters, real time and live time
inline constexpr int kScalerNameLen = sizeof ScSetting{}.scname[0];

// The library's module count as the program indexes its tables with it: 0..4.
int ClampModuleCount(int count);

// One module's values: value i = word i + word 10 + i of its block (i = 6 real time, 7 live
// time, ms), time = word 8 + word 18 (the scaler time, ms). Sums wrap as the 64-bit words do.
struct ScalerValues {
    int64_t value[kScalerValues];
    int64_t time;
};
// Reads a counter block word by word, without a lock. False, with nothing read, while the
// server rewrites the block (word 19 set before or after the read).
bool ReadScalerValues(const volatile int64_t* words, ScalerValues* out);

// The scaler that a bar shows: `scrbar` comes from the shared store, and anything outside
// 0..5 is taken as 0.
int BarScaler(int32_t scrbar);
// Every bar of the record taken through BarScaler.
void CheckBarScalers(ScInfo* info);
// A bar's full scale in counts per second: `scrmax`, or 1000 when it is not above 0.
double FullScale(double scrmax);
// The bar position for a rate: percent of the full scale, 0..100.
int BarPosition(double rate, double full);
// Whether a typed full scale is taken: 1 < v < 5e8.
bool FullScaleAccepted(double v);
// Reads the text of a "Max:" edit as "%lf" does; false when it holds no number.
bool ParseEditDouble(const char* text, double* result);
// A scaler name: 60 bytes that need not end in a NUL.
std::string ScalerName(const char (&name)[kScalerNameLen]);

// The ratemeter's rate history of one module: each bar's last value and the scaler time of
// the last rate computation (ms). Cleared when the ratemeter opens and whenever the time
// reads 0.
struct RatemeterHistory {
    double last[kBars];
    double time;
};
// The status view's history of one module: scaler 1's last value and the time of its last
// rate (ms). Cleared only by a time of 0.
struct StatusHistory {
    double last;
    double time;
};

// What a refresh does to the rate texts (and the ratemeter's bars).
enum class RateShow {
    Keep,  // left as they are
    Zero,  // "0", bars at 0: the module is not running
    Rates, // the new rates and positions
};

struct RatemeterTexts {
    bool values = false; // value and time texts to show; false while the block is rewritten
    std::string value[kScalers];
    std::string realtime;
    std::string livetime;
    std::string time;
    RateShow rates = RateShow::Keep;
    std::string rate[kBars];
    int position[kBars] = {};
};
// One refresh of the ratemeter's module. `values` is null while its block is rewritten;
// `scpresetena` bit i prints value i as an unsigned integer.
RatemeterTexts UpdateRatemeterTexts(const ScalerValues* values, bool running, const ScInfo& info,
                                    uint32_t scpresetena, RatemeterHistory* history);

struct StatusTexts {
    bool values = false;
    std::string value[kScalers];
    std::string realtime;
    std::string livetime;
    std::string time;
    RateShow rates = RateShow::Keep;
    std::string rate; // "Rate #01"
};
// One refresh of a module's block of the status view.
StatusTexts UpdateStatusTexts(const ScalerValues* values, bool running, StatusHistory* history);
