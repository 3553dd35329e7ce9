#!/usr/bin/python3
"""Reads the data files that the server wrote (tests/DataFileSample.cpp) with Python's csv
module and numpy.loadtxt, and checks every number against the same formulas."""
import csv
import sys

import numpy

CHANNELS = 4096


def expected_count(i):
    return (7 * i * i + 3) % 100000 + (4000000000 if i % 5 == 0 else 0)


def main(folder):
    counts = numpy.loadtxt(folder + "/sample.asc", dtype=numpy.uint64)
    assert counts.shape == (CHANNELS,), counts.shape
    for i, c in enumerate(counts):
        assert int(c) == expected_count(i), (i, int(c))

    with open(folder + "/sample.csv", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    assert len(rows) == CHANNELS, len(rows)
    for i, row in enumerate(rows):
        assert len(row) == 2, (i, row)
        assert abs(float(row[0]) - (-2.5 + 0.125 * i)) < 1e-9, (i, row)
        assert int(row[1]) == expected_count(i), (i, row)
    print("ok: %d channels read by numpy.loadtxt and csv" % CHANNELS)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
