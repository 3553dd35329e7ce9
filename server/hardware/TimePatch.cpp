/*
 * Measures the longest time value of a sweep and maps it, together with the tag, sweep counter and
 * scaler settings, to a format code. SelectTimePatch first decides whether the counter formats
 * apply and then leaves the whole choice to SelectScalerTimePatch; otherwise it walks the limits
 * from short to long. Some branches change the caller's tagbits or range on the way, so both paths
 * call Store last, with the final setting. An invalid module is left untouched.
 */
#include "TimePatch.h"

#include <cmath>

#include "Evaluation.h"
#include "HardwareCommon.h"
#include "TimeBase.h"
#include "WordFormats.h"

namespace {

constexpr int64_t kSweepCounterLimit = 1024;         // 0x1c, 0x15, 0x31/0x35
constexpr int64_t kTag16Limit = 65536;               // 0x11
constexpr int64_t kWord32Limit = 67108864;           // 2^26: 0x18 / 0x9
constexpr int64_t kNoCounter32Limit = 1048576;       // 2^20: 0x18
constexpr int64_t kTag8Limit = 16777216;             // 2^24: 0xd
constexpr int64_t kTag8ClampLimit = 68719476736;     // 2^36: 0xd with the 30-bit clamp
constexpr int64_t kScaler24Limit = 262144;           // 2^18: 0x21/0x29
constexpr int64_t kScaler36Limit = 1073741824;       // 2^30: 0x25/0x2d

bool HasCounters(int m) { return (gModuleRecord[m].Capabilities & (1u << 27)) != 0; }

// The time value as a signed 64-bit number (values above 2^63 - 1 count as the largest).
int64_t Signed(uint64_t v) { return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v); }

void Store(int m, uint16_t code, TAVSetting& setting)
{
    gModuleRecord[m].time_patch = code;
    SetDataFormat(m, code, &setting);
}

} // namespace

int32_t RoundToInt(double x)
{
    // NaN is the one value unequal to itself; it gives 0.
    if (!(x == x)) return 0;
    const double r = x >= 0 ? x + 0.5 : x - 0.5;
    // The limits come before the cast, because converting a double outside the int range is
    // undefined. The cast truncates: 2.5 became 3.0 and gives 3, -2.5 became -3.0 and gives -3.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

void ClampRangeToTimeField(int64_t t, int bits, int module, SettingData& spectrum)
{
    if (!ValidModule(module)) return;
    // A shift that reaches the width of the value gives 0.
    const int power = bits - gModule[module].speed;
    // The first time value that does not fit: 30 bits at speed 6 leave 2^24. The cap of 2^62 keeps
    // the signed comparison below valid.
    const uint64_t limit = power <= 0 ? 1 : power >= 63 ? (1ull << 62) : 1ull << power;
    if (t < static_cast<int64_t>(limit)) return;
    const uint32_t shift = spectrum.bitshift & 0xFFFF;
    uint64_t r = shift >= 64 ? 0 : (limit >> shift);
    // Back from time to channels, the reverse of MaxTimeValue at speed 6: limit 2^24 with shift 10
    // gives 2^14 x 64 = 1048576. The product saturates instead of wrapping.
    r = r > (UINT64_MAX >> 6) ? UINT64_MAX : r * 64;
    if (gTav[module].sweepmode & SweepMode::Folded) r /= gTav[module].periods ? gTav[module].periods : 1;
    if (spectrum.range > r) {
        spectrum.range = static_cast<uint32_t>(r);
        gModule[module].lstchan = static_cast<int64_t>(limit - 1);
    }
}

void SelectScalerTimePatch(int module, TAVSetting& setting, SettingData& spectrum)
{
    if (!ValidModule(module)) return;
    const uint32_t stamp = gScSetting[module].scstamp;
    // Bit 1 wins when both are set: scstamp 3 with t = 200000 gives 0x21. Above 2^30 the code
    // stays 0x1 and the range is not lowered.
    const bool two = (stamp & 2) != 0, one = !two && (stamp & 1);
    uint16_t code = 0x1;
    const int64_t t = Signed(MaxTimeValue(module, setting, spectrum));
    if (two || one) {
        if (t <= kSweepCounterLimit) code = two ? 0x31 : 0x35;
        else if (t <= kScaler24Limit) code = two ? 0x21 : 0x29;
        else if (t <= kScaler36Limit) code = two ? 0x25 : 0x2d;
    }
    // The counter-field values of the chosen format, from the word-format table.
    WordFormat f{};
    if (code != 0x1 && WordFormatFor(code, gModule[module].speed, &f)) {
        ModuleRecord& rec = gModuleRecord[module];
        rec.SMask = f.SMask();
        rec.S1Mask = f.S1Mask();
        rec.S2Mask = f.S2Mask();
        rec.S2Shift = f.S2Shift();
    }
    Store(module, code, setting);
}

void SelectTimePatch(int module, TAVSetting& setting, SettingData& spectrum)
{
    if (!ValidModule(module)) return;
    // 1., 2.
    uint16_t code = 0x1;
    const ScSetting& sc = gScSetting[module];
    // An absent module counts as having counters. Both scstamp and scarm must be nonzero.
    if ((gModuleRecord[module].Absent || HasCounters(module)) && sc.scstamp && sc.scarm) {
        SelectScalerTimePatch(module, setting, spectrum);
        return;
    }
    // 3. The largest time value of the sweep.
    const uint32_t mode = setting.sweepmode;
    const int64_t t = (mode & SweepMode::TimeDiff) ? gModule[module].lstchan : Signed(MaxTimeValue(module, setting, spectrum));
    const bool n = (mode & SweepMode::NoSweepCounter) != 0;
    const bool tags = (mode & SweepMode::TagBits) != 0;
    if (mode & SweepMode::Endless) {
        // 4. Endless mode: 42 time bits with six or more tag bits.
        if (tags && setting.tagbits >= 6) {
            code = 0x5;
            // At speed 6 the limit is 2^36 and MaxTimeValue gives 2^36 - 1 here, so nothing is
            // lowered; at speed 7 the limit is 2^35 and the range is checked.
            ClampRangeToTimeField(t, 42, module, spectrum);
        }
    } else if (!tags) {
        // 5. Without tag bits: the narrowest format that holds the time and the sweep counter.
        if (t <= kSweepCounterLimit && !n) {
            code = 0x1c;
        } else if (t <= kWord32Limit) {
            // Unlike the other limits this one is exclusive: t = 1048576 without a sweep counter
            // already takes 0x9.
            code = n && t < kNoCounter32Limit ? 0x18 : 0x9;
        } else if (!n) {
            code = 0x9;
            ClampRangeToTimeField(t, 38, module, spectrum);
        } else {
            code = 0x1;
            ClampRangeToTimeField(t, 53, module, spectrum);
        }
    } else {
        // 6. With tag bits: the narrowest format that holds time and tags.
        if (t <= kSweepCounterLimit) {
            code = 0x15;
        } else if (t <= kTag16Limit) {
            code = 0x11;
        } else if (t <= kTag8Limit) {
            if (setting.tagbits <= 8) {
                code = 0xd;
            } else if (n) {
                code = 0x5;
            } else {
                // The sweep counter is kept at the cost of tags: with t = 100000, 12 tag bits
                // become 8.
                setting.tagbits = 8;
                code = 0xd;
            }
        } else if (t <= kTag8ClampLimit) {
            if (n) {
                code = 0x5;
            } else {
                setting.tagbits = 8;
                code = 0xd;
                // Beyond 2^36 no branch applies: the code stays 0x1, with tagbits and range
                // unchanged.
                ClampRangeToTimeField(t, 30, module, spectrum);
            }
        }
    }
    // 7. The format stored.
    Store(module, code, setting);
}

void UpdateTimePatch(int module, TAVSetting& setting, SettingData& spectrum)
{
    SelectTimePatch(module, setting, spectrum);
}
