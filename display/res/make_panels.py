#!/usr/bin/env python3
"""Writes the KORV status panel templates, display/StatusPanels.rc (run by hand; the file is
committed and VORLIX.rc includes it). One field table per module block and per input line;
each template is a column of module blocks, the input lines and the list-file name. The "L"
variants are the same panels with a larger font."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Module blocks A..D: (field, control id); None where the module has no such field.
MODULE_IDS = {
    'state':       (512, 1147, 553, 782),
    'id':          (1332, 1330, 1331, 1378),
    'caption':     (1322, 1323, 1324, 1377),
    'time':        (593, 1429, 1430, 1439),
    'sweeps':      (531, 1336, 1329, 1335),
    'starts':      (1334, 1328, 1333, 1382),
    'gauge':       (1293, 1299, 1304, 1375),
    'fifocaption': (1294, 1379, 1372, 1374),
    'temperature': (379, 412, 416, 421),
    'datalost':    (381, 420, 405, 406),
    'clock':       (1297, 1320, 1307, 1397),
    'usb':         (382, 415, 418, None),
    'datalength':  (383, 413, 419, 402),
}
INPUT_BUTTONS = (1193, 1195, 762, 763, 764, 765, 766, 767)
INPUT_TOTALS = (513, 543, 571, 1105, 517, 545, 573, 1106)
INPUT_ROISUMS = (516, 547, 579, 1110, 519, 552, 581, 1125)
INPUT_ROIRATES = (527, 546, 575, 1107, 529, 549, 577, 1109)
LIST_FILE = 520
MODULE_COMBO = 1352

# Template: (modules shown, input lines).
TEMPLATES = {
    'TAVTAT1': (1, 1), 'TAVTAT2': (1, 2), 'TAVTAT3': (1, 3), 'TAVTAT4': (1, 4),
    'TAVTAT5': (1, 5), 'TAVTAT6': (1, 6), 'TAVTAT7': (1, 7), 'TAVTAT8': (1, 8),
    'TAVTAT2X2': (2, 4), 'TAVTAT16': (2, 8), 'TAVTAT2X3': (3, 6), 'TAVTAT24': (3, 8),
    'TAVTATM4': (4, 4), 'TAVTATM': (4, 8),
}

WIDTH = 116
ROW = 10


def module_block(m, y):
    ids = {k: v[m] for k, v in MODULE_IDS.items()}
    letter = 'ABCD'[m]
    lines = [
        f'    LTEXT           "Module {letter}", {ids["caption"]}, 4, {y}, 50, 8',
        f'    PUSHBUTTON      "ID", {ids["id"]}, 86, {y - 1}, 26, 10',
        f'    LTEXT           "", {ids["state"]}, 56, {y}, 28, 8',
    ]
    y += ROW
    for label, field in (('Time:', 'time'), ('Sweeps:', 'sweeps'), ('Starts:', 'starts')):
        lines.append(f'    LTEXT           "{label}", -1, 4, {y}, 34, 8')
        lines.append(f'    RTEXT           "", {ids[field]}, 38, {y}, 74, 8')
        y += ROW
    lines.append(f'    LTEXT           "FIFO:", {ids["fifocaption"]}, 4, {y}, 40, 8')
    lines.append(f'    CONTROL         "", {ids["gauge"]}, "msctls_progress32", WS_BORDER, 46, {y}, 66, 8')
    y += ROW
    lines.append(f'    LTEXT           "Temp:", -1, 4, {y}, 24, 8')
    lines.append(f'    RTEXT           "", {ids["temperature"]}, 28, {y}, 30, 8')
    lines.append(f'    AUTOCHECKBOX    "Lost", {ids["datalost"]}, 66, {y}, 46, 8')
    y += ROW
    lines.append(f'    LTEXT           "", {ids["clock"]}, 4, {y}, 36, 8')
    if ids['usb']:
        lines.append(f'    LTEXT           "", {ids["usb"]}, 42, {y}, 30, 8')
    lines.append(f'    RTEXT           "", {ids["datalength"]}, 74, {y}, 38, 8')
    y += ROW + 4
    return lines, y


def template(name, modules, inputs, large):
    body = []
    y = 4
    body.append(f'    COMBOBOX        {MODULE_COMBO}, 4, {y}, 40, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP')
    y += 16
    for m in range(modules):
        lines, y = module_block(m, y)
        body += lines
    body.append(f'    LTEXT           "Total / ROI / Rate", -1, 4, {y}, 108, 8')
    y += ROW
    for i in range(inputs):
        body.append(f'    PUSHBUTTON      "{"A" if i < 8 else ""}{i + 1}", {INPUT_BUTTONS[i]}, 4, {y}, 18, 10')
        body.append(f'    RTEXT           "", {INPUT_TOTALS[i]}, 24, {y + 1}, 30, 8')
        body.append(f'    RTEXT           "", {INPUT_ROISUMS[i]}, 56, {y + 1}, 28, 8')
        body.append(f'    RTEXT           "", {INPUT_ROIRATES[i]}, 86, {y + 1}, 26, 8')
        y += ROW + 2
    y += 2
    body.append(f'    LTEXT           "", {LIST_FILE}, 4, {y}, 108, 8')
    y += ROW + 2
    font = '10, "MS Sans Serif"' if large else '8, "MS Sans Serif"'
    head = [
        f'{name}{"L" if large else ""} DIALOG 0, 0, {WIDTH}, {y}',
        'STYLE DS_SETFONT | DS_3DLOOK | WS_CHILD | WS_VISIBLE | WS_BORDER',
        f'FONT {font}',
        'BEGIN',
    ]
    return '\n'.join(head + body + ['END', ''])


def main():
    out = ['// The KORV status panels, written by display/res/make_panels.py: do not edit.', '']
    for name, (modules, inputs) in TEMPLATES.items():
        for large in (False, True):
            out.append(template(name, modules, inputs, large))
    with open(os.path.join(HERE, '..', 'StatusPanels.rc'), 'w', newline='\n') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
