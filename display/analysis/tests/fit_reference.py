#!/usr/bin/python3
"""Checks the display program's fit engine against scipy and numpy on the same data.

Runs the dump program given as the first argument, fits each of its data sets independently
(scipy.optimize.curve_fit with Poisson weights and absolute_sigma=True for peaks; numpy.polyfit
with its covariance, scaled like the engine by the reduced chi-square, for the polynomial
calibrations; curve_fit with relative errors for the square law) and compares values, errors and
the reduced chi-square to 1e-6 relative."""
import subprocess
import sys

import numpy as np
from scipy.optimize import curve_fit

TOL = 1e-6


def close(a, b, what):
    scale = max(abs(a), abs(b), 1e-12)
    if abs(a - b) / scale > TOL:
        print(f"MISMATCH {what}: engine {a!r} reference {b!r}")
        return False
    return True


def check_peak(words):
    first, n = int(words[0]), int(words[1])
    counts = np.array([float(w) for w in words[2:2 + n]])
    rest = [float(w) for w in words[2 + n:]]
    values, errors, chi2 = rest[0:5], rest[5:10], rest[10]
    x = np.arange(n, dtype=float)

    def model(x, p0, p1, p2, p3, p4):
        z = (first + x - p3) / p4
        return p2 * np.exp(-z * z / 2) + p1 * x + p0

    sigma = np.where(counts > 0, np.sqrt(counts), 1.0)
    popt, pcov = curve_fit(model, x, counts, p0=values, sigma=sigma, absolute_sigma=True,
                           xtol=1e-14, ftol=1e-14, gtol=1e-14)
    red = np.sum(((counts - model(x, *popt)) / sigma) ** 2) / (n - 5)
    ok = all(close(values[k], popt[k], f"peak@{first} p{k}") for k in range(5))
    ok &= all(close(errors[k], np.sqrt(pcov[k][k]), f"peak@{first} error p{k}") for k in range(5))
    ok &= close(chi2, red, f"peak@{first} chi2")
    return ok


def check_calib(words):
    kind, n = int(words[0]), int(words[1])
    xs = np.array([float(w) for w in words[2:2 + n]])
    ys = np.array([float(w) for w in words[2 + n:2 + 2 * n]])
    rest = [float(w) for w in words[2 + 2 * n:]]
    npar = 2 if kind == 3 else kind + 2
    values, errors, chi2 = rest[0:npar], rest[npar:2 * npar], rest[2 * npar]
    if kind < 3:
        coef, cov = np.polyfit(xs, ys, kind + 1, cov='unscaled')
        popt = coef[::-1]
        perr = np.sqrt(np.diag(cov))[::-1]
        resid = ys - np.polyval(coef, xs)
        red = np.sum(resid ** 2) / (n - npar)
        perr = perr * np.sqrt(red)
    else:
        def model(x, p0, p1):
            return ((x - p0) / p1) ** 2
        popt, pcov = curve_fit(model, xs, ys, p0=values, xtol=1e-15, ftol=1e-15, gtol=1e-15)
        perr = np.sqrt(np.diag(pcov))
        red = np.sum((ys - model(xs, *popt)) ** 2) / (n - npar)
    ok = all(close(values[k], popt[k], f"calib{kind} p{k}") for k in range(npar))
    ok &= all(close(errors[k], perr[k], f"calib{kind} error p{k}") for k in range(npar))
    ok &= close(chi2, red, f"calib{kind} chi2")
    return ok


def main():
    out = subprocess.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout
    ok, sets = True, 0
    for line in out.splitlines():
        words = line.split()
        if words[0] == 'peak':
            ok &= check_peak(words[1:])
        elif words[0] == 'calib':
            ok &= check_calib(words[1:])
        sets += 1
    print(f"{sets} data sets compared")
    return 0 if ok and sets == 7 else 1


if __name__ == '__main__':
    sys.exit(main())
