// The control ids of the views as tables, from the rows of resource.h that the templates are
// built from.
#pragma once

#include "resource.h"

// One module's block: the controls of its six names and values, its "Rate #01", "Time (s):",
// "Realtime (ms):" and "Livetime (ms):" values.
struct ScalerBlockIds {
    int name[6];
    int value[6];
    int rate;
    int time;
    int realtime;
    int livetime;
};
inline constexpr ScalerBlockIds kScalerBlockIds[4] = {
    {SCALER_BLOCK_A}, {SCALER_BLOCK_B}, {SCALER_BLOCK_C}, {SCALER_BLOCK_D}};

// One bar of the ratemeter: its scaler combo, progress bar, "Max:" edit and rate text.
struct RatemeterBarIds {
    int combo;
    int bar;
    int max;
    int rate;
};
inline constexpr RatemeterBarIds kRatemeterBarIds[4] = {
    {RATEMETER_BAR_1}, {RATEMETER_BAR_2}, {RATEMETER_BAR_3}, {RATEMETER_BAR_4}};

namespace scaler_ids {
constexpr int kBlockIds = 16;
constexpr int BlockId(const ScalerBlockIds& b, int i)
{
    return i < 6 ? b.name[i] : i < 12 ? b.value[i - 6] : i == 12 ? b.rate : i == 13 ? b.time
         : i == 14 ? b.realtime : b.livetime;
}
static_assert(sizeof(ScalerBlockIds) == kBlockIds * sizeof(int), "a row has every id of a block");

constexpr bool Distinct(const int* ids, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (ids[i] == ids[j]) return false;
    return true;
}

// Every id of the four status blocks, and of the ratemeter (block A without its rate, the
// module combo and label, the bars), is used once in its template.
constexpr bool StatusIdsDistinct()
{
    int ids[4 * kBlockIds] = {};
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < kBlockIds; ++i) ids[b * kBlockIds + i] = BlockId(kScalerBlockIds[b], i);
    return Distinct(ids, 4 * kBlockIds);
}
constexpr bool RatemeterIdsDistinct()
{
    const ScalerBlockIds& a = kScalerBlockIds[0];
    int ids[kBlockIds - 1 + 2 + 4 * 4] = {};
    int n = 0;
    for (int i = 0; i < 6; ++i) ids[n++] = a.name[i];
    for (int i = 0; i < 6; ++i) ids[n++] = a.value[i];
    ids[n++] = a.time;
    ids[n++] = a.realtime;
    ids[n++] = a.livetime;
    ids[n++] = IDC_RM_MODULE;
    ids[n++] = IDC_RM_MODULE_LABEL;
    for (const RatemeterBarIds& bar : kRatemeterBarIds) {
        ids[n++] = bar.combo;
        ids[n++] = bar.bar;
        ids[n++] = bar.max;
        ids[n++] = bar.rate;
    }
    return Distinct(ids, n);
}
static_assert(StatusIdsDistinct());
static_assert(RatemeterIdsDistinct());
} // namespace scaler_ids
