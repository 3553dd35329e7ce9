// Generated fixtures of the fit tests: a Gaussian on a sloped background with Poisson-like noise
// fixed by a seed, and calibration points with a small scatter. The generator is our own (no
// library distribution), so the reference script reads exactly these numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct PeakFixture {
    int32_t firstChannel;
    std::vector<uint32_t> counts; // the region's points, index 0 = firstChannel
};

// Counts b0 + b1 x + h exp(-(c - mu)^2 / 2 s^2), each with noise of about its square root.
inline PeakFixture MakePeak(uint32_t seed, int32_t first, int n, double b0, double b1, double h, double mu, double s)
{
    std::mt19937 rng(seed);
    PeakFixture f{first, {}};
    for (int k = 0; k < n; ++k) {
        const double c = first + k;
        const double z = (c - mu) / s;
        const double mean = b0 + b1 * k + h * std::exp(-z * z / 2);
        // Sum of 12 uniforms - 6: near-normal, deterministic from the raw generator output.
        double g = -6.0;
        for (int i = 0; i < 12; ++i) g += static_cast<double>(rng()) / 4294967296.0;
        const double v = std::round(mean + g * std::sqrt(mean));
        f.counts.push_back(v > 0 ? static_cast<uint32_t>(v) : 0u);
    }
    return f;
}

struct CalibFixture {
    int kind;
    std::vector<double> x, y;
};

inline CalibFixture MakeCalib(uint32_t seed, int kind, int n)
{
    std::mt19937 rng(seed);
    CalibFixture f{kind, {}, {}};
    for (int i = 0; i < n; ++i) {
        const double x = 100.0 + 350.0 * i + static_cast<double>(rng() % 97);
        const double noise = (static_cast<double>(rng()) / 4294967296.0 - 0.5) * 0.4;
        double y = 0;
        switch (kind) {
        case 0: y = 12.5 + 0.75 * x; break;
        case 1: y = 12.5 + 0.75 * x + 2.0e-5 * x * x; break;
        case 2: y = 12.5 + 0.75 * x + 2.0e-5 * x * x + 3.0e-9 * x * x * x; break;
        default: {
            const double q = (x - 40.0) / 55.0;
            y = q * q;
        }
        }
        f.x.push_back(x);
        f.y.push_back(y * (1 + noise * 1e-3) + noise);
    }
    return f;
}
