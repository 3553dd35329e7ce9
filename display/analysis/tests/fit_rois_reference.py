#!/usr/bin/python3
"""Checks the Fit-ROIs log that VORLIX.EXE wrote for the server peer's FITROIS against scipy.

Arguments: the log and the counts (one per line) that vorlix_fitrois_peer_ut left in the
program folder. Each data line's ROI range is fitted with scipy.optimize.curve_fit (a Gaussian
on a linear background, Poisson weights, absolute_sigma=True); the position, the FWHM and the
area of the log must equal scipy's within the printed precision."""
import sys

import numpy as np
from scipy.optimize import curve_fit

FWHM_PER_SIGMA = 2.35482004503


def fit(counts, first, end):
    y = counts[first:end]
    n = end - first
    x = np.arange(n, dtype=float)
    background = min(y[:5])
    slope = (min(counts[max(first + 1, end - 4):end + 1]) - background) / n
    net = y - (slope * x + background)
    s0, s1, s2 = net.sum(), (net * x).sum(), (net * x * x).sum()
    mean = s1 / s0
    start = [background, slope, counts[int(first + mean)] - (mean * slope + background), first + mean,
             np.sqrt(abs(s2 / s0 - mean * mean))]

    def model(x, p0, p1, p2, p3, p4):
        z = (first + x - p3) / p4
        return p2 * np.exp(-z * z / 2) + p1 * x + p0

    sigma = np.where(y > 0, np.sqrt(y), 1.0)
    popt, _ = curve_fit(model, x, y, p0=start, sigma=sigma, absolute_sigma=True, xtol=1e-14, ftol=1e-14, gtol=1e-14)
    return popt


def main():
    lines = open(sys.argv[1], encoding='latin-1').read().splitlines()
    counts = np.array([float(v) for v in open(sys.argv[2]).read().split()])
    ok, checked = True, 0
    for line in lines[1:]:
        f = line.split('\t')
        first, end = (int(v) for v in f[1].split())
        pos = float(f[3].split('\xb1')[0])
        area = float(f[4].split('\xb1')[0])
        fwhm = float(f[6].split('\xb1')[0])
        p = fit(counts, first, end)
        expected = {'position': (pos, p[3], 0.0015), 'FWHM': (fwhm, abs(p[4]) * FWHM_PER_SIGMA, 0.0015),
                    'area': (area, p[2] * abs(p[4]) * np.sqrt(2 * np.pi), 1.0)}
        for what, (logged, reference, tolerance) in expected.items():
            if abs(logged - reference) > tolerance:
                print(f"MISMATCH ROI {first}..{end} {what}: log {logged} scipy {reference}")
                ok = False
        checked += 1
    print(f"{checked} ROI lines compared")
    return 0 if ok and checked == 2 else 1


if __name__ == '__main__':
    sys.exit(main())
