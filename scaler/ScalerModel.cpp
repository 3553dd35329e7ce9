#include "ScalerModel.h"

#include <cstdio>
#include <cstring>

#include "ScalerFormat.h"
#include "SpectrumSections.h"

namespace {

// A rate is computed once more than this much scaler time (ms) has passed: in the ratemeter
// at every step of the clock, in the status view about once a second.
constexpr double kRatemeterMinStep = 0.6;
constexpr double kStatusMinStep = 900;
constexpr double kDefaultFullScale = 1000;
constexpr double kFullScaleMin = 1;   // exclusive
constexpr double kFullScaleMax = 5e8; // exclusive
constexpr size_t kEditTextMax = 60;

// value i as the views print it with "%.0lf", grouped.
std::string Counts(double value) { return Grouped(Format("%.0lf", value)); }

std::string Seconds(int64_t ms) { return Format("%.3lf", static_cast<double>(ms) / 1000); }

} // namespace

int ClampModuleCount(int count) { return count < 0 ? 0 : count > kScalerModules ? kScalerModules : count; }

bool ReadScalerValues(const volatile int64_t* words, ScalerValues* out)
{
    using namespace ScalerWord;
    if (words[updating] != 0) return false;
    ScalerValues v;
    for (int i = 0; i < kScalerValues; ++i)
        v.value[i] = static_cast<int64_t>(static_cast<uint64_t>(words[counter + i]) +
                                          static_cast<uint64_t>(words[counteroffset + i]));
    v.time = static_cast<int64_t>(static_cast<uint64_t>(words[clock]) + static_cast<uint64_t>(words[clockoffset]));
    // The server may have begun rewriting while the words were read.
    if (words[updating] != 0) return false;
    *out = v;
    return true;
}

int BarScaler(int32_t scrbar) { return scrbar >= 0 && scrbar < kScalers ? scrbar : 0; }

void CheckBarScalers(ScInfo* info)
{
    for (int32_t& bar : info->scrbar) bar = BarScaler(bar);
}

double FullScale(double scrmax) { return scrmax > 0 ? scrmax : kDefaultFullScale; }

int BarPosition(double rate, double full)
{
    const double percent = rate * 100 / full;
    // Compared as doubles first: a rate far above the full scale does not fit an int.
    if (!(percent > 0)) return 0;
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

bool FullScaleAccepted(double v) { return v > kFullScaleMin && v < kFullScaleMax; }

bool ParseEditDouble(const char* text, double* result)
{
    char copy[kEditTextMax + 1];
    std::strncpy(copy, text, kEditTextMax);
    copy[kEditTextMax] = '\0';
    double v;
    if (std::sscanf(copy, "%lf", &v) != 1) return false;
    *result = v;
    return true;
}

std::string ScalerName(const char (&name)[kScalerNameLen])
{
    return std::string(name, strnlen(name, kScalerNameLen));
}

RatemeterTexts UpdateRatemeterTexts(const ScalerValues* values, bool running, const ScInfo& info,
                                    uint32_t scpresetena, RatemeterHistory* history)
{
    RatemeterTexts t;
    if (!running) t.rates = RateShow::Zero;
    if (!values) return t;

    t.values = true;
    double value[kScalerValues];
    for (int i = 0; i < kScalerValues; ++i) value[i] = static_cast<double>(values->value[i]);
    for (int i = 0; i < kScalers; ++i) {
        // Counters of 2^53 and more lose digits as doubles: shown exactly when marked unsigned.
        t.value[i] = scpresetena >> i & 1
                         ? Grouped(Format("%llu", static_cast<unsigned long long>(values->value[i])))
                         : Counts(value[i]);
    }
    t.realtime = Counts(value[6]);
    t.livetime = Counts(value[7]);
    if (values->time == 0) *history = RatemeterHistory{};
    t.time = Seconds(values->time);

    int scaler[kBars];
    for (int b = 0; b < kBars; ++b) scaler[b] = BarScaler(info.scrbar[b]);
    if (!running) {
        for (int b = 0; b < kBars; ++b) history->last[b] = value[scaler[b]];
        return t;
    }
    const double now = static_cast<double>(values->time);
    const double dt = now - history->time;
    if (!(dt > kRatemeterMinStep)) return t;
    // A counter that went back (an erase with the time running) leaves everything as it was.
    for (int b = 0; b < kBars; ++b)
        if (history->last[b] > value[scaler[b]]) return t;
    t.rates = RateShow::Rates;
    for (int b = 0; b < kBars; ++b) {
        const double cur = value[scaler[b]];
        const double rate = (cur - history->last[b]) * 1000 / dt;
        t.rate[b] = Counts(rate);
        t.position[b] = BarPosition(rate, FullScale(info.scrmax[scaler[b]]));
        history->last[b] = cur;
    }
    history->time = now;
    return t;
}

StatusTexts UpdateStatusTexts(const ScalerValues* values, bool running, StatusHistory* history)
{
    StatusTexts t;
    if (!running) t.rates = RateShow::Zero;
    if (!values) return t;

    t.values = true;
    for (int i = 0; i < kScalers; ++i) t.value[i] = Counts(static_cast<double>(values->value[i]));
    char text[kInt64TextSize];
    FormatInt64(text, values->value[6]);
    t.realtime = Grouped(text);
    FormatInt64(text, values->value[7]);
    t.livetime = Grouped(text);
    if (values->time == 0) *history = StatusHistory{};
    t.time = Seconds(values->time);
    if (!running) return t;

    const double now = static_cast<double>(values->time);
    const double dt = now - history->time;
    if (!(dt > kStatusMinStep)) return t;
    const double value0 = static_cast<double>(values->value[0]);
    t.rates = RateShow::Rates;
    t.rate = Counts((value0 - history->last) * 1000 / dt);
    history->last = value0;
    history->time = now;
    return t;
}
