// Random numbers of the simulated modules. Each sweep draws from its own generator, seeded from
// the configured seed, the device and the sweep's number, so that a sweep's content never
// depends on when or by which thread it was made.
#pragma once

#include <cmath>
#include <cstdint>

namespace ferrox {

inline uint64_t SplitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The part of a sweep's seed that stays for the whole life of a device.
inline uint64_t DeviceSeed(uint64_t seed, int device) { return SplitMix(seed ^ (uint64_t(device + 1) * 0xA24BAED4963EE407ull)); }

// xorshift64*: one multiply per draw, plenty for event times.
struct Rng {
    uint64_t s;
    static Rng ForSweep(uint64_t deviceSeed, uint64_t sweep) { return Rng{SplitMix(deviceSeed ^ sweep) | 1}; }
    // One draw as its parts, for code that draws several states ahead: the next state, and
    // the number, unit value or bounded value a state gives.
    static uint64_t Step(uint64_t x)
    {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x;
    }
    static uint64_t Output(uint64_t x) { return x * 0x2545F4914F6CDD1Dull; }
    static double UnitOf(uint64_t out) { return double(out >> 11) * (1.0 / 9007199254740992.0); }
    static uint64_t BelowOf(uint64_t out, uint64_t n) { return uint64_t((unsigned __int128)out * n >> 64); }

    uint64_t Next()
    {
        s = Step(s);
        return Output(s);
    }
    double Unit() { return UnitOf(Next()); }
    uint64_t Below(uint64_t n) { return n ? BelowOf(Next(), n) : 0; }
    // A standard normal deviate from four uniforms, drawn in this order (the sum is rounded
    // step by step, so the order is part of the result).
    double Normal()
    {
        double a = Unit();
        double b = Unit();
        double c = Unit();
        double d = Unit();
        return (a + b + c + d - 2.0) * 1.7320508075688772;
    }
    // Poisson by multiplication of uniforms; a normal approximation for large means.
    // `limit` is exp(-mean).
    unsigned Poisson(double mean, double limit)
    {
        if (mean <= 0) return 0;
        if (mean > 30) {
            double k = std::floor(mean + std::sqrt(mean) * Normal() + 0.5);
            return k < 0 ? 0u : static_cast<unsigned>(k);
        }
        double p = Unit();
        unsigned k = 0;
        while (p > limit) {
            ++k;
            p *= Unit();
        }
        return k;
    }
};

} // namespace ferrox
