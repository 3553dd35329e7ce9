#!/usr/bin/env python3
"""Writes the status panel templates of every device family, display/StatusPanels.rc, and the
control ids the panel's rules use, display/frame/StatusPanelIds.h, from the one table below (run
by hand; both files are committed and VORLIX.rc includes the templates). With --check it writes
nothing and fails when a committed file differs from what it would write.

A panel is a child dialog without caption: the module combo box, the module blocks (one per
module, or the chosen module's in select mode), the input lines, the spectrum lines of the
further spectra (LUM4, NUBIS) or of the spectra (LUM3, RIVOS, beside their system block), and the
list-file name. The "L" variants are the same panels in a larger font; the NUBIS "X" variants
have the extended module value in every block. Several families share the "TAVTAT" templates of
one to six inputs and of two and three modules: the LUM4 module values and input flags of those
stand below the list-file name, where the panel hides them for the other families."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DISPLAY = os.path.join(HERE, '..')
RC_PATH = os.path.join(DISPLAY, 'StatusPanels.rc')
IDS_PATH = os.path.join(DISPLAY, 'frame', 'StatusPanelIds.h')

BLOCKS = 4
# Module blocks 0..3 ("A".."D" where every module has its block): (field, ids); 0 where the block
# has no such field.
BLOCK_IDS = {
    'state':       (512, 1147, 553, 782),
    'idButton':    (1332, 1330, 1331, 1378),
    'caption':     (1322, 1323, 1324, 1377),
    'time':        (593, 1429, 1430, 1439),
    'sweeps':      (531, 1336, 1329, 1335),
    'starts':      (1334, 1328, 1333, 1382),
    'gauge':       (1293, 1299, 1304, 1375),
    'fifoCaption': (1294, 1379, 1372, 1374),
    'temperature': (379, 412, 416, 421),
    'dataLost':    (381, 420, 405, 406),
    'clock':       (1297, 1320, 1307, 1397),
    'usb':         (382, 415, 418, 0),
    'dataLength':  (383, 413, 419, 402),
    'tempCaption': (2600, 1309, 2602, 2603),
    'ext':         (610, 619, 746, 747),
    'lum4Label':   (2615, 2625, 2635, 2645),
}
# LUM4: the module status values at bytes 16, 24, 32, 40 and 48 of MStatusData, per block.
LUM4_VALUES = tuple(tuple(2610 + 10 * b + k for k in range(5)) for b in range(BLOCKS))
# NUBIS: the three further module values, per block.
NUBIS_VALUES = tuple(tuple(2650 + 10 * b + k for k in range(3)) for b in range(BLOCKS))
# LUM4 input flags A and B of blocks 0 and 1.
LUM4_FLAGS = ((408, 409), (410, 411))

# Input lines 0..23: button, total, ROI sum, ROI rate (the first eight are the KORV lines).
INPUT_LINES = tuple(
    (b, t, s, r) for b, t, s, r in zip(
        (1193, 1195, 762, 763, 764, 765, 766, 767) + tuple(range(2300, 2316)),
        (513, 543, 571, 1105, 517, 545, 573, 1106) + tuple(range(2320, 2336)),
        (516, 547, 579, 1110, 519, 552, 581, 1125) + tuple(range(2340, 2356)),
        (527, 546, 575, 1107, 529, 549, 577, 1109) + tuple(range(2360, 2376))))
# Spectrum lines 0..15, one id per field; the buttons of the first eight are the further-spectrum
# buttons 768..775.
LINE_FIELDS = ('button', 'state', 'realtime', 'fifofull', 'total', 'roiSum', 'rate', 'starts', 'sweeps',
               'further')
SPECTRUM_LINES = tuple(
    {'button': (768 + i if i < 8 else 2380 + i), 'state': 2570 + i, 'realtime': 2410 + i, 'fifofull': 2430 + i,
     'total': 2450 + i, 'roiSum': 2470 + i, 'rate': 2490 + i, 'starts': 2510 + i, 'sweeps': 2530 + i,
     'further': 2550 + i} for i in range(16))
# The system record of LUM3 and RIVOS.
SYSTEM_IDS = {'state': 512, 'realtime': 510, 'time': 593, 'total': 594, 'roiSum': 595, 'rate': 596, 'sweeps': 597}
MODULE_COMBO = 1352
MODULE_COMBO2 = 1371
LIST_FILE = 520

# The widths of the number fields, in dialog units. Each holds the widest number of its kind
# whole in the panel's font (8 point: 1.5 pixels per unit across, digits 6 pixels wide), with a
# little room to spare: counts (totals, ROI sums) up to "9,999,999,999", rates up to
# "9,999,999" and "9999999.00", times and starts up to "999999.999" (and "1,000,000").
COUNT_WIDTH = 48
RATE_WIDTH = 34
TIME_WIDTH = 40
# Spectrum line fields by family, with caption and width.
FIELD_LOOK = {'state': ('', 18), 'realtime': ('Real', TIME_WIDTH), 'fifofull': ('FIFO', TIME_WIDTH),
              'total': ('Total', COUNT_WIDTH), 'roiSum': ('ROI', COUNT_WIDTH), 'rate': ('Rate', TIME_WIDTH),
              'starts': ('Starts', TIME_WIDTH), 'sweeps': ('Sweeps', TIME_WIDTH), 'further': ('Value', TIME_WIDTH)}
LUM3_FIELDS = ('realtime', 'fifofull', 'total', 'roiSum', 'rate', 'sweeps')
RIVOS_FIELDS = ('state', 'realtime', 'fifofull', 'total', 'roiSum', 'rate', 'sweeps', 'starts')
LUM4_FIELDS = ('realtime', 'fifofull', 'total', 'roiSum', 'rate', 'starts')
NUBIS_FIELDS = ('sweeps', 'realtime', 'fifofull', 'total', 'roiSum', 'rate', 'further', 'starts')


class Panel:
    """One template: `blocks` module blocks (block indices), `inputs` input lines, `lines`
    spectrum lines with `fields`, and the parts a family adds."""

    def __init__(self, blocks=(), inputs=0, lines=0, fields=(), combo=True, combo2=False, system=None,
                 lum4=None, nubis=False, ext=False, line_buttons=True):
        self.blocks = tuple(blocks)
        self.inputs = inputs
        self.lines = lines
        self.fields = fields
        self.combo = combo
        self.combo2 = combo2
        self.system = system        # 'LUM3' or 'RIVOS'
        self.lum4 = lum4            # 'block': values and flags in the blocks, 'bottom': below the list file
        self.nubis = nubis
        self.ext = ext
        self.line_buttons = line_buttons


def modules(n):
    return tuple(range(n))


TEMPLATES = {}
# KORV; one to six inputs and the two- and three-module panels of twelve and eighteen inputs serve
# PELN, RIZEV and LUM4 too.
for n in range(1, 9):
    TEMPLATES[f'TAVTAT{n}'] = Panel(modules(1), n, lum4='bottom' if n <= 6 else None)
TEMPLATES.update({
    'TAVTAT2X2': Panel(modules(2), 4), 'TAVTAT16': Panel(modules(2), 16),
    'TAVTAT2X3': Panel(modules(3), 6), 'TAVTAT24': Panel(modules(3), 24),
    'TAVTATM4': Panel(modules(4), 4), 'TAVTATM': Panel(modules(4), 8),
    'TAVTAT12': Panel(modules(2), 12, lum4='bottom'), 'TAVTAT18': Panel(modules(3), 18, lum4='bottom'),
})
# LUM4: six inputs and 2, 4 or 8 further spectra; further spectra alone.
for n in (2, 4, 8):
    TEMPLATES[f'TAVTAT6A{n}'] = Panel(modules(1), 6, n, LUM4_FIELDS, lum4='block')
    TEMPLATES[f'TAVTATA{n}'] = Panel(modules(1), 0, n, LUM4_FIELDS, lum4='block')
TEMPLATES['TAVTATA2X4'] = Panel(modules(2), 0, 8, LUM4_FIELDS, lum4='block')
TEMPLATES['TAVTATA16'] = Panel(modules(2), 0, 16, LUM4_FIELDS, lum4='block')
# LUM3 and RIVOS: the system record and one line per spectrum.
for n in (2, 4, 8, 12, 16):
    TEMPLATES[f'STATUS{n}DLG'] = Panel((), 0, n, LUM3_FIELDS, combo=False, system='LUM3', line_buttons=False)
    TEMPLATES[f'RVSTAT{n}DLG'] = Panel((), 0, n, RIVOS_FIELDS, combo=False, system='RIVOS', line_buttons=False)
# NUBIS: scaler modules show their two inputs, analyzer modules their further spectra; in select
# mode the first view (block 0) holds the chosen scaler module, the second (block 1) the chosen
# analyzer module.
NUBIS = {
    'TAVTATTAV1': Panel(modules(1), 1), 'TAVTATTAV2': Panel(modules(1), 2),
    'TAVTATTAV4': Panel(modules(2), 4), 'TAVTATTAV6': Panel(modules(4), 8),
    'TAVTATZOB1': Panel(modules(1), 0, 1, NUBIS_FIELDS), 'TAVTATZOB2': Panel(modules(1), 0, 2, NUBIS_FIELDS),
    'TAVTATZOB4': Panel(modules(1), 0, 4, NUBIS_FIELDS), 'TAVTATZOB8': Panel(modules(2), 0, 8, NUBIS_FIELDS),
    'TAVTATZOB12': Panel(modules(3), 0, 12, NUBIS_FIELDS), 'TAVTATZOB16': Panel(modules(4), 0, 16, NUBIS_FIELDS),
    'TAVTATZMM': Panel((0, 1), 2, 8, NUBIS_FIELDS, combo2=True),
    'TAVTATTAVM': Panel((0,), 2),
    'TAVTATZOBM': Panel((1,), 0, 8, NUBIS_FIELDS, combo=False, combo2=True),
}
for name, p in NUBIS.items():
    p.nubis = True
    TEMPLATES[name] = p
    TEMPLATES[name + 'X'] = Panel(p.blocks, p.inputs, p.lines, p.fields, p.combo, p.combo2, nubis=True, ext=True)

# An input line: its button, total, ROI sum and rate.
INPUT_LINE = 20 + COUNT_WIDTH + 2 + COUNT_WIDTH + 2 + RATE_WIDTH
BLOCK = INPUT_LINE  # the width of a module block and of a column of input lines
COLUMN = BLOCK + 8  # from one block or column to the next
ROW = 10


def rows_of(items, columns):
    return (len(items) + columns - 1) // columns


class Layout:
    def __init__(self):
        self.out = []

    def add(self, kind, text, cid, x, y, w, h, extra=''):
        if kind in ('COMBOBOX',):
            self.out.append(f'    COMBOBOX        {cid}, {x}, {y}, {w}, {h}, {extra}')
        elif kind == 'CONTROL':
            self.out.append(f'    CONTROL         "{text}", {cid}, {extra}, {x}, {y}, {w}, {h}')
        else:
            self.out.append(f'    {kind:<15} "{text}", {cid}, {x}, {y}, {w}, {h}')


def lum4_rows(lay, b, x, y, labelled):
    """The five LUM4 module values of block b and, for blocks 0 and 1, its two input flags; below
    the list-file name `labelled` with the block's letter (in a block, which may show any module
    in select mode, without)."""
    if labelled:
        lay.add('LTEXT', 'ABCD'[b] + ':', BLOCK_IDS['lum4Label'][b], x, y, 10, 8)
    step = (BLOCK - 10) // 3
    for k, cid in enumerate(LUM4_VALUES[b]):
        lay.add('RTEXT', '', cid, x + 10 + (k % 3) * step, y + (k // 3) * ROW, step - 2, 8)
    y += 2 * ROW
    if b < 2:
        lay.add('AUTOCHECKBOX', 'In A', LUM4_FLAGS[b][0], x, y, 40, 8)
        lay.add('AUTOCHECKBOX', 'In B', LUM4_FLAGS[b][1], x + 50, y, 40, 8)
        y += ROW
    return y


def module_block(lay, p, b, x, y):
    ids = {k: v[b] for k, v in BLOCK_IDS.items()}
    lay.add('LTEXT', f'Module {"ABCD"[b]}', ids['caption'], x, y, 50, 8)
    lay.add('LTEXT', '', ids['state'], x + 52, y, 50, 8)
    lay.add('PUSHBUTTON', 'ID', ids['idButton'], x + BLOCK - 22, y - 1, 22, 10)
    y += ROW
    for label, field in (('Time:', 'time'), ('Sweeps:', 'sweeps'), ('Starts:', 'starts')):
        lay.add('LTEXT', label, -1, x, y, 34, 8)
        lay.add('RTEXT', '', ids[field], x + 34, y, BLOCK - 34, 8)
        y += ROW
    lay.add('LTEXT', 'FIFO:', ids['fifoCaption'], x, y, 44, 8)
    lay.add('CONTROL', '', ids['gauge'], x + 46, y, BLOCK - 46, 8, '"msctls_progress32", WS_BORDER')
    y += ROW
    lay.add('LTEXT', 'Temp:', ids['tempCaption'], x, y, 24, 8)
    lay.add('RTEXT', '', ids['temperature'], x + 24, y, 30, 8)
    lay.add('AUTOCHECKBOX', 'Lost', ids['dataLost'], x + BLOCK - 46, y, 46, 8)
    y += ROW
    lay.add('LTEXT', '', ids['clock'], x, y, 36, 8)
    if ids['usb']:
        lay.add('LTEXT', '', ids['usb'], x + 38, y, 30, 8)
    lay.add('RTEXT', '', ids['dataLength'], x + BLOCK - 38, y, 38, 8)
    y += ROW
    if p.ext:
        lay.add('LTEXT', 'Ext:', -1, x, y, 34, 8)
        lay.add('RTEXT', '', ids['ext'], x + 34, y, BLOCK - 34, 8)
        y += ROW
    if p.nubis:
        step = (BLOCK + 2) // 3
        for k, cid in enumerate(NUBIS_VALUES[b]):
            lay.add('RTEXT', '', cid, x + k * step, y, step - 2, 8)
        y += ROW
    if p.lum4 == 'block':
        y = lum4_rows(lay, b, x, y, False)
    return y + 4


def input_lines(lay, p, x, y, columns):
    per = rows_of(range(p.inputs), columns)
    lay.add('LTEXT', 'Total / ROI / Rate', -1, x, y, BLOCK, 8)
    y += ROW
    for i in range(p.inputs):
        button, total, roi, rate = INPUT_LINES[i]
        xx = x + (i // per) * COLUMN
        yy = y + (i % per) * (ROW + 2)
        lay.add('PUSHBUTTON', f'A{i + 1}', button, xx, yy, 18, 10)
        lay.add('RTEXT', '', total, xx + 20, yy + 1, COUNT_WIDTH, 8)
        lay.add('RTEXT', '', roi, xx + 22 + COUNT_WIDTH, yy + 1, COUNT_WIDTH, 8)
        lay.add('RTEXT', '', rate, xx + 24 + 2 * COUNT_WIDTH, yy + 1, RATE_WIDTH, 8)
    return y + per * (ROW + 2) + 2


def line_width(p):
    return 20 + sum(FIELD_LOOK[f][1] + 2 for f in p.fields)


def spectrum_lines(lay, p, x, y):
    xx = x + 20
    for f in p.fields:
        caption, width = FIELD_LOOK[f]
        lay.add('RTEXT', caption, -1, xx, y, width, 8)
        xx += width + 2
    y += ROW
    for i in range(p.lines):
        ids = SPECTRUM_LINES[i]
        if p.line_buttons:
            lay.add('PUSHBUTTON', f'a_{i + 1}' if i < 8 else str(i + 1), ids['button'], x, y, 18, 10)
        else:
            lay.add('LTEXT', f'ADC{i + 1}', ids['button'], x, y + 1, 18, 8)
        xx = x + 20
        for f in p.fields:
            lay.add('RTEXT', '', ids[f], xx, y + 1, FIELD_LOOK[f][1], 8)
            xx += FIELD_LOOK[f][1] + 2
        y += ROW + 1
    return y + 2


def system_block(lay, p, x, y):
    lay.add('LTEXT', 'System', -1, x, y, 40, 8)
    rows = (('Realtime:', 'realtime'), ('Time:', 'time'), ('Total:', 'total'), ('ROI:', 'roiSum'),
            ('Rate:', 'rate'), ('Sweeps:', 'sweeps')) if p.system == 'LUM3' else (('Time:', 'time'),)
    if p.system == 'LUM3':
        lay.add('LTEXT', '', SYSTEM_IDS['state'], x + 42, y, 50, 8)
    y += ROW
    for label, field in rows:
        lay.add('LTEXT', label, -1, x, y, 40, 8)
        lay.add('RTEXT', '', SYSTEM_IDS[field], x + 42, y, BLOCK - 42, 8)
        y += ROW
    return y + 4


def template(name, p, large):
    """The dialog `name` (its \"L\" and \"X\" already in it)."""
    lay = Layout()
    block_columns = 1 if len(p.blocks) <= 2 else 2
    input_columns = 1 if p.inputs <= 8 else 2
    columns = max(block_columns, input_columns)
    width = max(columns * COLUMN, line_width(p) if p.lines else 0) + 8
    x, y = 4, 4
    if p.combo:
        lay.add('COMBOBOX', '', MODULE_COMBO, x, y, 40, 60, 'CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP')
        y += 16
    if p.system:
        y = system_block(lay, p, x, y)
    first_view = [b for b in p.blocks if not (p.combo2 and b == 1)]
    for row in range(rows_of(first_view, block_columns)):
        y = max(module_block(lay, p, b, x + k * COLUMN, y)
                for k, b in enumerate(first_view[row * block_columns:(row + 1) * block_columns]))
    if p.inputs:
        y = input_lines(lay, p, x, y, input_columns)
    if p.combo2:
        lay.add('COMBOBOX', '', MODULE_COMBO2, x, y, 40, 60, 'CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP')
        y += 16
        y = module_block(lay, p, 1, x, y)
    if p.lines:
        y = spectrum_lines(lay, p, x, y)
    lay.add('LTEXT', '', LIST_FILE, x, y + 2, width - 8, 8)
    y += ROW + 4
    if p.lum4 == 'bottom':
        for b in p.blocks:
            y = lum4_rows(lay, b, x, y, True)
    font = '10, "MS Sans Serif"' if large else '8, "MS Sans Serif"'
    head = [
        f'{name} DIALOG 0, 0, {width}, {y}',
        'STYLE DS_SETFONT | DS_3DLOOK | WS_CHILD | WS_VISIBLE | WS_BORDER',
        f'FONT {font}',
        'BEGIN',
    ]
    return '\n'.join(head + lay.out + ['END', ''])


def template_forms():
    """Every template in resource order as (dialog name, panel, large): each with its "L" form,
    a NUBIS panel also with "X" after it."""
    forms = []
    for name, p in TEMPLATES.items():
        if p.ext:
            continue
        forms += [(name, p, False), (name + 'L', p, True)]
        if p.nubis:
            x = TEMPLATES[name + 'X']
            forms += [(name + 'X', x, False), (name + 'LX', x, True)]
    return forms


def template_names():
    return [name for name, _, _ in template_forms()]


def rc_text():
    out = ['// The status panels of every device family, written by display/res/make_panels.py: do not edit.', '']
    out += [template(name, p, large) for name, p, large in template_forms()]
    return '\n'.join(out)


def header_text():
    def row(values):
        return '{' + ', '.join(str(v) for v in values) + '}'
    block_fields = list(BLOCK_IDS)
    blocks = []
    for b in range(BLOCKS):
        values = [BLOCK_IDS[f][b] for f in block_fields] + [row(LUM4_VALUES[b]), row(NUBIS_VALUES[b])]
        blocks.append('    ' + row(values))
    lines = ['    ' + row(SPECTRUM_LINES[i][f] for f in LINE_FIELDS) for i in range(16)]
    return '\n'.join([
        '// The ids of the status panels, written by display/res/make_panels.py: do not edit.',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        '// A module block; 0 where the block has no such field.',
        'struct PanelBlockIds {',
        '    uint16_t ' + ', '.join(block_fields) + ';',
        '    uint16_t lum4Values[5];  // MStatusData bytes 16, 24, 32, 40, 48 (LUM4)',
        '    uint16_t nubisValues[3]; // the further module values (NUBIS)',
        '};',
        f'inline constexpr int kPanelBlocks = {BLOCKS};',
        'inline constexpr PanelBlockIds kPanelBlockIds[kPanelBlocks] = {',
        ',\n'.join(blocks),
        '};',
        '',
        '// Input lines: button, total, ROI sum, ROI rate.',
        'struct InputLineIds {',
        '    uint16_t button, total, roiSum, roiRate;',
        '};',
        f'inline constexpr int kInputLines = {len(INPUT_LINES)};',
        'inline constexpr InputLineIds kInputLineIds[kInputLines] = {',
        ',\n'.join('    ' + row(r) for r in INPUT_LINES),
        '};',
        '',
        '// Spectrum lines of the further spectra (LUM4, NUBIS) and of the spectra (LUM3, RIVOS).',
        'struct SpectrumLineIds {',
        '    uint16_t ' + ', '.join(LINE_FIELDS) + ';',
        '};',
        f'inline constexpr int kSpectrumLines = {len(SPECTRUM_LINES)};',
        'inline constexpr SpectrumLineIds kSpectrumLineIds[kSpectrumLines] = {',
        ',\n'.join(lines),
        '};',
        '',
        '// The system record of LUM3 and RIVOS.',
        'struct SystemIds {',
        '    uint16_t ' + ', '.join(SYSTEM_IDS) + ';',
        '};',
        f'inline constexpr SystemIds kSystemIds = {row(SYSTEM_IDS.values())};',
        '// LUM4 input flags A and B of blocks 0 and 1.',
        f'inline constexpr uint16_t kLum4FlagIds[2][2] = {{{row(LUM4_FLAGS[0])}, {row(LUM4_FLAGS[1])}}};',
        f'inline constexpr uint16_t kModuleCombo = {MODULE_COMBO};',
        f'inline constexpr uint16_t kModuleCombo2 = {MODULE_COMBO2};',
        f'inline constexpr uint16_t kListFileField = {LIST_FILE};',
        '// Every template the script writes.',
        'inline constexpr const char* kPanelTemplates[] = {',
        ',\n'.join('    ' + ', '.join(f'"{n}"' for n in chunk)
                   for chunk in (template_names()[i:i + 6] for i in range(0, len(template_names()), 6))),
        '};',
        '',
    ])


def main():
    files = {RC_PATH: rc_text(), IDS_PATH: header_text()}
    if '--check' in sys.argv[1:]:
        stale = [p for p, text in files.items() if not os.path.exists(p) or open(p, newline='').read() != text]
        for p in stale:
            print(f'{os.path.relpath(p, DISPLAY)} differs from make_panels.py: run it again')
        return 1 if stale else 0
    for path, text in files.items():
        with open(path, 'w', newline='\n') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
