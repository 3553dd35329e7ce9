/*
 * Computes one output channel at a time from a spectrum's counts, by one of six numbered formulas,
 * and limits each result to 32 signed bits. FormulaValue counts formulas from 1, while the
 * functions for defaults take an index from 0, so index 0 belongs to formula 1. Two pieces of
 * state outlive a call: the current defaults and the last Fourier transform, and ResetFormulas
 * restores both.
 */
#include "Formulas.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace {

struct Formula {
    const char* description;
    const char* title;
    const char* label[4];
    CustomFormParams defaults;
};

// Parameter meanings are in README.md.
constexpr Formula kFormulas[kFormulaCount] = {
    {"Counts times F / D", "Scaled copy", {"&Factor F:", "&Divisor D:", "", ""}, {4096, 2, 1, 0, 0}},
    {"Counts minus a constant background B (can be negative)", "Background subtracted",
     {"&Background B:", "", "", ""}, {4096, 10, 0, 0, 0}},
    {"Sum of the W channels from the channel on", "Moving sum", {"&Width W:", "", "", ""}, {4096, 4, 0, 0, 0}},
    {"Count of the next channel minus the count of the channel", "Difference of neighbours", {"", "", "", ""},
     {4096, 0, 0, 0, 0}},
    {"Counts shifted up by S channels", "Shifted copy", {"&Shift S:", "", "", ""}, {4096, 16, 0, 0, 0}},
    {"Magnitude of the discrete Fourier transform of the first Length channels", "Frequency spectrum",
     {"", "", "", ""}, {4096, 0, 0, 0, 0}},
};

// These are the values in force, while kFormulas keeps the built-in ones. A further formula needs
// an entry here as well as a table row and a case in FormulaValue.
CustomFormParams gDefaults[kFormulaCount] = {kFormulas[0].defaults, kFormulas[1].defaults, kFormulas[2].defaults,
                                             kFormulas[3].defaults, kFormulas[4].defaults, kFormulas[5].defaults};

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested first so that
// the cast always fits.
int32_t Clamp32(double v)
{
    if (!(v > INT32_MIN)) return INT32_MIN; // also NaN
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(std::llround(v));
}

// Channels outside the spectrum and a null array count as 0, so formulas may reach past either
// end. The signed 64-bit result lets differences go negative.
int64_t Count(const uint32_t* counts, int64_t channel, int channels)
{
    return counts && channel >= 0 && channel < channels ? counts[channel] : 0;
}

// The transform of formula 6, kept while its input is unchanged: computed when channel 0 is
// asked for (the program's first request) unless the counts and parameters are the same.
struct FourierCache {
    bool valid = false;
    CustomFormParams params{};
    // Only compared, never read through, so it may outlive the array it points to.
    const uint32_t* counts = nullptr;
    int channels = 0;
    // Reveals new counts written into the same array, which the pointer alone cannot show.
    uint64_t hash = 0;
    std::vector<int32_t> magnitude;
};
FourierCache gFourier;

uint64_t HashCounts(const uint32_t* counts, int n)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        h ^= counts[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Needs n of at least 1, which FourierValue ensures.
void Transform(const uint32_t* counts, int n, std::vector<int32_t>* out)
{
    std::vector<std::complex<double>> a(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) a[i] = static_cast<double>(counts[i]);
    const double pi = std::acos(-1.0);
    // True for powers of two: 4096 & 4095 is 0. Other lengths take the direct sum below, whose
    // work grows with n squared.
    if ((n & (n - 1)) == 0) {
        // Radix-2: bit-reversed order, then the butterflies.
        for (int i = 1, j = 0; i < n; ++i) {
            int bit = n >> 1;
            // Adds 1 to j from the top bit downwards: for n = 8, j runs 4, 2, 6 while i runs 1, 2,
            // 3.
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            // Without i < j each pair would be swapped twice and end up where it began.
            if (i < j) std::swap(a[i], a[j]);
        }
        for (int len = 2; len <= n; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -2 * pi / len);
            for (int i = 0; i < n; i += len) {
                std::complex<double> wk = 1.0;
                for (int k = 0; k < len / 2; ++k) {
                    const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                    wk *= w;
                }
            }
        }
    } else {
        // The sums need the untouched input while a is being overwritten.
        std::vector<std::complex<double>> x = a;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i) sum += x[i] * std::polar(1.0, -2 * pi * static_cast<double>(k) * i / n);
            a[k] = sum;
        }
    }
    out->resize(static_cast<size_t>(n));
    // Not divided by n: counts 1, 2, 3, 4 give 10, 3, 2, 3.
    for (int k = 0; k < n; ++k) (*out)[k] = Clamp32(std::abs(a[k]));
}

int32_t FourierValue(const CustomFormParams& p, const uint32_t* counts, int channel, int channels)
{
    const int n = counts ? std::min(p.length, channels) : 0;
    if (n < 1 || channel < 0 || channel >= n) return 0;
    const bool same = gFourier.valid && std::memcmp(&gFourier.params, &p, sizeof p) == 0 &&
                      gFourier.counts == counts && gFourier.channels == channels;
    // Other channels reuse the stored result without hashing, so counts changed midway show from
    // the next request for channel 0.
    if (channel == 0 || !same) {
        const uint64_t hash = HashCounts(counts, n);
        if (!same || hash != gFourier.hash) {
            Transform(counts, n, &gFourier.magnitude);
            gFourier = FourierCache{true, p, counts, channels, hash, std::move(gFourier.magnitude)};
        }
    }
    return gFourier.magnitude[static_cast<size_t>(channel)];
}

} // namespace

// On refusal neither output is touched. The texts are string literals that the caller must not
// free.
bool FormulaDefaults(int index, CustomFormParams* params, CustomFormDesc* desc)
{
    if (index < 0 || index >= kFormulaCount || !params || !desc) return false;
    const Formula& f = kFormulas[index];
    *params = gDefaults[index];
    // The program copies the texts; it never writes into them.
    desc->description = const_cast<char*>(f.description);
    desc->title = const_cast<char*>(f.title);
    for (int k = 0; k < 4; ++k) desc->label[k] = const_cast<char*>(f.label[k]);
    return true;
}

bool SaveFormulaDefaults(int index, const CustomFormParams* params)
{
    if (index < 0 || index >= kFormulaCount || !params) return false;
    // Stored as given; FormulaValue bounds the divisor and the width when it uses them.
    gDefaults[index] = *params;
    return true;
}

bool FormulaValue(int formula, const CustomFormParams& p, const uint32_t* counts, int channel, int channels,
                  int32_t* value)
{
    *value = 0;
    const int64_t c = channel;
    switch (formula) {
    case 1: {
        // A divisor below 1 acts as 1. The division is between integers, so 7 * 1 / 2 gives 3, and
        // even the largest product fits in 64 bits.
        const int64_t d = std::max(1, p.param2);
        *value = Clamp32(static_cast<double>(Count(counts, c, channels) * p.param1 / d));
        return true;
    }
    case 2: *value = Clamp32(static_cast<double>(Count(counts, c, channels) - p.param1)); return true;
    case 3: {
        const int64_t w = std::clamp(p.param1, 1, 1024);
        int64_t sum = 0;
        // Past the last channel zeros are added: with 4096 channels and width 4, channel 4094 sums
        // two counts.
        for (int64_t k = c; k < c + w; ++k) sum += Count(counts, k, channels);
        *value = Clamp32(static_cast<double>(sum));
        return true;
    }
    case 4:
        *value = c + 1 < channels ? Clamp32(static_cast<double>(Count(counts, c + 1, channels) - Count(counts, c, channels)))
                                  : 0;
        return true;
    // With a shift of 16, channel 20 shows channel 4 and channels 0 to 15 show 0; a negative shift
    // moves the counts down.
    case 5: *value = Clamp32(static_cast<double>(Count(counts, c - p.param1, channels))); return true;
    case 6: *value = FourierValue(p, counts, channel, channels); return true;
    default: return false;
    }
}

void ResetFormulas()
{
    for (int i = 0; i < kFormulaCount; ++i) gDefaults[i] = kFormulas[i].defaults;
    gFourier = FourierCache{};
}
