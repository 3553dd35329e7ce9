#!/usr/bin/python3
"""Renders the print test's job with Ghostscript (pnggray, at the printer's resolution) and checks
that the dark frame lines of every figure lie where the zone layout put the figure.

  print_frames_check.py <folder of korv_print.frames>

korv_print.frames, written by PrintTest.JobToThePostScriptPrinterPrintsEveryPage:
  the job's file (a Windows path)
  x and y pixels per inch, x and y offset of the printable area
  per figure: page left top width height, the widths of the horizontal and the vertical frame
  lines, the frame style (1 rectangular, 2 the left and bottom lines only)
Figure rectangles are in printer pixels on the printable area; the frame lies just outside them.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

TOLERANCE = 2  # pixels at the rendering resolution
DARK = 128     # grey levels below this are ink
LINE = 0.9     # share of dark pixels along a side that makes it a line


def read_png(path):
    """An 8-bit grey PNG (what pnggray writes) as a height x width array."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, chunks = 8, []
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 0, 0):
                raise ValueError(f"{path}: not 8-bit grey without interlace")
        elif kind == b"IDAT":
            chunks.append(body)
    raw = np.frombuffer(zlib.decompress(b"".join(chunks)), np.uint8).reshape(height, width + 1)
    image = np.zeros((height, width), np.uint8)
    above = np.zeros(width, np.int64)
    for y in range(height):
        kind, line = raw[y, 0], raw[y, 1:].astype(np.int64)
        if kind == 0:
            row = line
        elif kind == 1:  # Sub: a running sum along the row
            row = np.cumsum(line) & 0xFF
        elif kind == 2:  # Up
            row = (line + above) & 0xFF
        else:  # Average and Paeth depend on the pixel to the left: pixel by pixel
            up, cur, left, upleft = above.tolist(), line.tolist(), 0, 0
            for x in range(width):
                if kind == 3:
                    cur[x] = (cur[x] + (left + up[x]) // 2) & 0xFF
                else:
                    p = left + up[x] - upleft
                    pa, pb, pc = abs(p - left), abs(p - up[x]), abs(p - upleft)
                    pred = left if pa <= pb and pa <= pc else up[x] if pb <= pc else upleft
                    cur[x] = (cur[x] + pred) & 0xFF
                left, upleft = cur[x], up[x]
            row = np.array(cur, np.int64)
        image[y] = row
        above = row
    return image


def outermost_line(share, start, stop):
    """The first index from start towards stop (inclusive) whose share of ink makes a line."""
    step = 1 if stop >= start else -1
    for i in range(start, stop + step, step):
        if 0 <= i < len(share) and share[i] >= LINE:
            return i
    return None


def check_figure(ink, fig, xoff, yoff):
    """Faults of one figure's frame: each drawn side's outer edge where the layout puts it."""
    page, left, top, width, height, wx, wy, style = fig
    left, top = left + xoff, top + yoff
    if style == 0:
        return [f"page {page}, figure at ({fig[1]}, {fig[2]}): its display draws no frame"]
    faults = []
    # The middle of each side, clear of the corners and of the tick marks near them.
    rows = slice(top + height // 10, top + height - height // 10)
    cols = slice(left + width // 10, left + width - width // 10)
    columns = ink[rows, :].mean(axis=0)
    lines = ink[:, cols].mean(axis=1)
    margin = TOLERANCE + 6
    sides = [("left", columns, left - wy, -1), ("bottom", lines, top + height + wx - 1, +1)]
    if style == 1:
        sides += [("right", columns, left + width + wy - 1, +1), ("top", lines, top - wx, -1)]
    for name, share, edge, outward in sides:
        # From beyond the expected outer edge inwards: the first line found is the outer edge.
        found = outermost_line(share, edge + outward * margin, edge - outward * max(wx, wy))
        if found is None or abs(found - edge) > TOLERANCE:
            faults.append(f"page {page}, figure at ({fig[1]}, {fig[2]}) {width} x {height}: "
                          f"{name} frame line at {found}, expected at {edge}")
    return faults


def main():
    folder = sys.argv[1]
    listing = os.path.join(folder, "korv_print.frames")
    if not os.path.isfile(listing):
        print(f"no {listing}: the print job did not run")
        return 1
    lines = [l.rstrip("\r\n") for l in open(listing) if l.strip()]
    job = lines[0]
    if job[:2].upper() == "Z:":
        job = job[2:]
    job = job.replace("\\", "/")
    xdpi, ydpi, xoff, yoff = map(int, lines[1].split())
    figures = [tuple(map(int, l.split())) for l in lines[2:]]
    if not os.path.isfile(job) or os.path.getsize(job) == 0:
        print(f"no PostScript in {job}")
        return 1
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", f"-r{xdpi}x{ydpi}",
                        "-sOutputFile=" + os.path.join(work, "page%d.png"), job], check=True)
        pages = len([n for n in os.listdir(work) if n.endswith(".png")])
        expected = max(f[0] for f in figures)
        if pages != expected:
            print(f"{pages} pages rendered, {expected} expected")
            return 1
        faults = []
        for page in range(1, pages + 1):
            ink = read_png(os.path.join(work, f"page{page}.png")) < DARK
            for fig in figures:
                if fig[0] == page:
                    faults += check_figure(ink, fig, xoff, yoff)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(figures)} figures on {pages} pages framed where the zones put them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
