#!/usr/bin/env python3
"""Draws the display program's image resources (run by hand; the files are committed):
tool bitmaps 820 + n for the 67 tools (24 x 24, a labelled plate), the cursor marker images
104 (OR) and 105 (AND), and the icons WEPWIN and 51."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# A 3 x 5 pixel font: one string of 15 characters per glyph, rows from the top.
FONT = {
    'A': '.#.#.####.##.#', 'B': '##.#.###.#.###.', 'C': '.###..#..#...##', 'D': '##.#.##.##.###.',
    'E': '####..##.#..###', 'F': '####..##.#..#..', 'G': '.###..#.##.#.##', 'H': '#.##.####.##.#',
    'I': '###.#..#..#.###', 'K': '#.##.###.#.##.#', 'L': '#..#..#..#..###', 'M': '#.####.##.##.#',
    'N': '###.##.##.##.#', 'O': '.#.#.##.##.#.#.', 'P': '##.#.###.#..#..', 'R': '##.#.###.#.##.#',
    'S': '.###...#...###.', 'T': '###.#..#..#..#.', 'V': '#.##.##.##.#.#.', 'W': '#.##.##.#####.#',
    'X': '#.##.#.#.#.##.#', 'Y': '#.##.#.#..#..#.', 'Z': '###..#.#.#..###', 'U': '#.##.##.##.####',
    '0': '####.##.##.####', '1': '.#.##..#..#.###', '2': '###..####..####', '3': '###..####..####',
    '4': '#.##.####..#..#', '5': '####..###..####', '6': '####..####.####', '7': '###..#..#..#..#',
    '8': '####.#####.####', '9': '####.####..####', '>': '#...#...#.#.#..', '<': '..#.#.#...#...#',
    '|': '.#..#..#..#..#.', '[': '##.#..#..#..##.', ']': '.##..#..#..#.##', '+': '....#.###.#....',
    '-': '......###......', '.': '.............#.',
}
# Glyph strings shorter than 15 characters are padded from a 3-wide grid.
for k, v in list(FONT.items()):
    FONT[k] = (v + '.' * 15)[:15]

LABELS = ['|', 'NL', 'NEW', 'TIL', 'CAS', 'Z+', 'BK', 'Z-', 'HOM', 'CR', 'DEL', 'X', 'Y', '[]',
          'COL', 'VW', 'AX', 'SC', 'CAL', 'LOG', 'CMT', 'HW', 'FIT', '>', '||', '>>', 'ER', 'DAT',
          'SYS', 'S2', 'H2', 'C2', 'E2', 'S3', 'H3', 'C3', 'E3', 'S4', 'H4', 'C4', 'E4',
          'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
          'SPC', 'ISO', 'R>', '<R', 'PRN', 'RPL', 'SLC', 'PLY', 'CIR', 'RNG', 'PIE', 'XP', 'YP', 'EV']
assert len(LABELS) == 67

# Plate colours by tool group (R, G, B).
def plate(tool):
    if tool < 2:
        return (160, 160, 160)
    if tool <= 13:
        return (90, 140, 210)    # windows, regions, shapes
    if tool <= 22:
        return (120, 180, 120)   # views and settings
    if tool <= 40:
        return (210, 120, 90) if tool not in (27, 28) else (150, 120, 200)  # acquisition
    if tool <= 52:
        return (200, 180, 80)    # function keys
    return (100, 170, 190)       # the rest


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b'\0' * (row - width * 3)
        data += line
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def tool_pixel(tool):
    text = LABELS[tool]
    glyph_w = 4 * len(text) - 1
    x0 = (24 - glyph_w) // 2
    y0 = 7
    lit = set()
    for i, ch in enumerate(text):
        g = FONT[ch]
        for r in range(5):
            for c in range(3):
                if g[r * 3 + c] == '#':
                    lit.add((x0 + 4 * i + c, y0 + r * 2))
                    lit.add((x0 + 4 * i + c, y0 + r * 2 + 1))
    base = plate(tool)

    def pixel(x, y):
        if x >= 22 or y >= 19:
            return (192, 192, 192)    # only the top-left 22 x 19 reach the tool bar
        if (x, y) in lit:
            return (0, 0, 0)
        if x in (1, 20) or y in (1, 17):
            return tuple(c // 2 for c in base)
        if 1 < x < 20 and 1 < y < 17:
            return base
        return (192, 192, 192)
    return pixel


def marker_or(x, y):
    # White in columns 7-9 of rows 5-29 and columns 7-8 of row 30, black elsewhere.
    if (7 <= x <= 9 and 5 <= y <= 29) or (7 <= x <= 8 and y == 30):
        return (255, 255, 255)
    return (0, 0, 0)


def marker_and(x, y):
    # Red in columns 7-8 of rows 6-30, white elsewhere.
    if 7 <= x <= 8 and 6 <= y <= 30:
        return (255, 0, 0)
    return (255, 255, 255)


def icon(size, draw):
    """A 32-bit icon file with one image."""
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = draw(x, y)
            pixels += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = b'\0' * (mask_row * size)
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + bytes(pixels) + mask
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


def frame_icon(x, y):
    # A window with a spectrum curve.
    if x in (2, 29) or y in (3, 28) or (y == 8 and 2 <= x <= 29):
        return (0, 0, 128, 255)
    if 2 < x < 29 and 3 < y < 8:
        return (0, 0, 160, 255)
    if 2 < x < 29 and 8 < y < 28:
        peak = 26 - int(15 * 2.718 ** (-((x - 16) / 3.5) ** 2)) - (x % 3 == 0)
        return (200, 0, 0, 255) if y >= peak else (255, 255, 255, 255)
    return (0, 0, 0, 0)


def child_icon(x, y):
    if x in (4, 27) or y in (4, 27):
        return (0, 96, 0, 255)
    if 4 < x < 27 and 4 < y < 27:
        return (0, 160, 0, 255) if y > 27 - (x - 4) else (255, 255, 255, 255)
    return (0, 0, 0, 0)


def main():
    for tool in range(67):
        with open(os.path.join(HERE, 'tool%02d.bmp' % tool), 'wb') as f:
            f.write(bmp24(24, 24, tool_pixel(tool)))
    with open(os.path.join(HERE, 'marker_or.bmp'), 'wb') as f:
        f.write(bmp24(16, 32, marker_or))
    with open(os.path.join(HERE, 'marker_and.bmp'), 'wb') as f:
        f.write(bmp24(16, 32, marker_and))
    with open(os.path.join(HERE, 'vorlix.ico'), 'wb') as f:
        f.write(icon(32, frame_icon))
    with open(os.path.join(HERE, 'display.ico'), 'wb') as f:
        f.write(icon(32, child_icon))


if __name__ == '__main__':
    main()
