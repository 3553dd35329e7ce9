/*
 * Keeps the formula library's parameters and texts in gCustom and runs its formulas on custom
 * displays. FillCustomForms sets the count that CustomFormulaIndex and AutoTransformAvailable rely
 * on, so it comes first. CustomValue and CustomError take the formula number and parameters from
 * the display record and hand the library the spectrum's counts with a channel limit.
 */
#include "CustomTransform.h"

#include <algorithm>
#include <cstring>

#include "ServerData.h"

CustomFormState gCustom;

namespace {

void CopyText(char* out, size_t size, const char* text)
{
    out[0] = '\0';
    if (!text) return;
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

int FillCustomForms()
{
    gCustom.count = 0;
    if (!gCustom.GetCustomForm) return 0;
    for (int i = 0; i < kMaxCustomForms; ++i) {
        CustomFormParams p{};
        CustomFormDesc desc{};
        // The first refused index ends the list, so the filled entries have no gaps and count is
        // the last index plus 1.
        if (!gCustom.GetCustomForm(i, &p, &desc)) break;
        CustomFormEntry& e = gCustom.forms[i];
        e.defaults = e.work = p;
        CopyText(e.description, sizeof e.description, desc.description);
        CopyText(e.title, sizeof e.title, desc.title);
        for (int k = 0; k < 4; ++k) CopyText(e.label[k], sizeof e.label[k], desc.label[k]);
        gCustom.count = i + 1;
    }
    return gCustom.count;
}

int CustomFormulaIndex(const DisplayRecord& d)
{
    // Bits 8-11 hold the index plus 1: 0x300 gives number 3 and index 2, while 0 means no formula.
    const int number = (d.derivedKind & DerivedKind::FormulaMask) >> DerivedKind::FormulaShift;
    if (number == 0 || number > gCustom.count) return -1;
    return number - 1;
}

CustomFormParams CustomParamsOf(const DisplayRecord& d)
{
    static_assert(sizeof(CustomFormParams) == sizeof(DisplayRecord{}.customParams));
    CustomFormParams p;
    std::memcpy(&p, d.customParams, sizeof p);
    return p;
}

void SetCustomParams(DisplayRecord& d, const CustomFormParams& p)
{
    std::memcpy(d.customParams, &p, sizeof p);
}

int32_t CustomChannelLimit(const DisplayRecord& d)
{
    const int64_t n = std::min<int64_t>(d.channels, MappedChannels(d.spectrum));
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX));
}

bool CustomValue(const DisplayRecord& d, int64_t channel, int32_t raw, int32_t* value)
{
    *value = 0;
    const int number = (d.derivedKind & DerivedKind::FormulaMask) >> DerivedKind::FormulaShift;
    if (!gCustom.CalcForm || number == 0 || channel < 0 || channel > INT32_MAX) return false;
    const int32_t n = CustomChannelLimit(d);
    // With nothing readable the library gets a null pointer together with a limit of 0.
    const uint32_t* counts = n > 0 ? gServer.views[d.spectrum].countsview : nullptr;
    const CustomFormParams p = CustomParamsOf(d);
    *value = raw;
    // value is both input and output: it enters holding raw.
    gCustom.CalcForm(number, &p, counts, static_cast<int>(channel), value, counts ? n : 0);
    return true;
}

bool CustomError(const DisplayRecord& d, int64_t channel, int32_t value, double* error)
{
    *error = 0.0;
    const int number = (d.derivedKind & DerivedKind::FormulaMask) >> DerivedKind::FormulaShift;
    if (!gCustom.CalcErr || number == 0 || channel < 0 || channel > INT32_MAX) return false;
    const int32_t n = CustomChannelLimit(d);
    const uint32_t* counts = n > 0 ? gServer.views[d.spectrum].countsview : nullptr;
    const CustomFormParams p = CustomParamsOf(d);
    gCustom.CalcErr(number, &p, counts, static_cast<int>(channel), value, error, counts ? n : 0);
    return true;
}

int32_t AutoTransformLength(int64_t channels)
{
    // 20000 channels skip 32768 and give 16384.
    for (int32_t length = 32768; length >= 4096; length /= 2)
        if (length <= channels) return length;
    return 0;
}

bool AutoTransformAvailable()
{
    return gCustom.library && gCustom.count > kAutoTransformIndex;
}
