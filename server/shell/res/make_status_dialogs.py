#!/usr/bin/env python3
"""Writes the status dialog templates of the server, server/shell/StatusDlg.rc, and the ids the
dialog procedure uses, server/shell/StatusDlgIds.h, from the one table below (run by hand; both
files are committed, korv.rc includes the templates). With --check it writes nothing and fails
when a committed file differs from what it would write.

Every template is a child dialog with border, without caption, in "MS Sans Serif" 7: the blocks
of the modules (state, time, sweeps, starts), module A's data name, and one group box per row
("A1", "B1", "A2" ... in spectrum order; in the four-module templates the inputs of the module
chosen in the combo box 1171, in the groups 1407 to 1414). The full forms have "Fifofull:"
lines; the forms whose names end in "1", and "STATUS4DLG", have not."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SHELL = os.path.join(HERE, '..')

# Per module A..D: state, time, sweeps, starts, starts label, data name.
MODULE_FIELDS = {
    'state': (123, 482, 483, 484),
    'time': (104, 452, 453, 454),
    'sweeps': (128, 462, 463, 464),
    'starts': (496, 497, 498, 500),
    'startslabel': (506, 507, 508, 509),
    'dataname': (1172, 422, 423, 424),
}
# Per row 0..23: Fifofull, Total, ROI, Rate.
ROWS = (
    (383, 140, 121, 124), (384, 412, 442, 492), (385, 413, 443, 493), (386, 414, 444, 494),
    (387, 521, 515, 512), (388, 541, 553, 559), (630, 542, 554, 560), (631, 543, 555, 561),
    (632, 522, 518, 514), (633, 544, 556, 563), (634, 545, 557, 564), (635, 546, 558, 565),
    (636, 579, 581, 580), (637, 585, 587, 586), (638, 589, 592, 591), (639, 594, 596, 595),
    (640, 629, 620, 601), (641, 622, 626, 624), (607, 1404, 1406, 1405), (608, 1470, 1403, 1402),
    (609, 602, 604, 603), (610, 617, 619, 618), (611, 614, 616, 615), (613, 605, 612, 606),
)
C_NAMES = {'state': 'State', 'time': 'Time', 'sweeps': 'Sweeps', 'starts': 'Starts',
           'startslabel': 'StartsLabel', 'dataname': 'DataName'}
MODULE_COMBO = 1171
CHANNEL_GROUPS = tuple(range(1407, 1415))

# Template: (modules, rows, Fifofull lines, four-module form).
TEMPLATES = {}
for n in range(1, 9):
    TEMPLATES[f'STATUS{n}DLG'] = (1, n, n != 4, False)
    if n != 4:
        TEMPLATES[f'STATUS{n}DLG1'] = (1, n, False, False)
TEMPLATES.update({
    'STATUS2X2DLG': (2, 4, True, False),
    'STATUS16DLG': (2, 16, True, False),
    'STATUS16DLG1': (2, 16, False, False),
    'STATUS3X2DLG': (3, 6, True, False),
    'STATUS24DLG': (3, 24, True, False),
    'STATUS24DLG1': (3, 24, False, False),
    'STATUSM2DLG': (4, 2, True, True),
    'STATUSMDLG': (4, 8, True, True),
})

COLUMN = 84   # width of a module block and of a row group
LINE = 10
LABEL = 32


def columns(modules, rows, four):
    if four:
        return 4
    if modules > 1:
        return modules
    return rows if rows <= 4 else 4


def module_block(m, x, y, four):
    f = {k: v[m] for k, v in MODULE_FIELDS.items()}
    letter = 'ABCD'[m]
    out = [f'    GROUPBOX        "{letter}", -1, {x}, {y}, {COLUMN - 4}, {4 * LINE + 14}']
    yy = y + 11
    for label, field, label_id in (('Status:', 'state', -1), ('Time:', 'time', -1),
                                   ('Sweeps:', 'sweeps', -1), ('Starts:', 'starts', f['startslabel'])):
        out.append(f'    LTEXT           "{label}", {label_id}, {x + 4}, {yy}, {LABEL - 4}, 8')
        out.append(f'    LTEXT           "", {f[field]}, {x + LABEL}, {yy}, {COLUMN - LABEL - 8}, 8')
        yy += LINE
    return out


def row_group(r, x, y, caption, group_id, fifo):
    ids = ROWS[r]
    lines = (('Fifofull:', ids[0]),) if fifo else ()
    lines += (('Total:', ids[1]), ('ROI:', ids[2]), ('Rate:', ids[3]))
    out = [f'    GROUPBOX        "{caption}", {group_id}, {x}, {y}, {COLUMN - 4}, {len(lines) * LINE + 14}']
    yy = y + 11
    for label, cid in lines:
        out.append(f'    LTEXT           "{label}", -1, {x + 4}, {yy}, {LABEL - 4}, 8')
        out.append(f'    RTEXT           "", {cid}, {x + LABEL}, {yy}, {COLUMN - LABEL - 10}, 8')
        yy += LINE
    return out, len(lines) * LINE + 18


def template(name, modules, rows, fifo, four):
    cols = columns(modules, rows, four)
    body = []
    y = 4
    for m in range(modules):
        body += module_block(m, 4 + m * COLUMN, y, four)
    y += 4 * LINE + 18
    for m in range(modules):
        body.append(f'    LTEXT           "", {MODULE_FIELDS["dataname"][m]}, {4 + m * COLUMN}, {y}, {COLUMN - 4}, 8')
    y += LINE + 4
    if four:
        body.append(f'    LTEXT           "Module:", -1, 4, {y + 2}, 30, 8')
        body.append(f'    COMBOBOX        {MODULE_COMBO}, 36, {y}, 40, 60, CBS_DROPDOWNLIST | WS_VSCROLL')
        y += 18
    height = 0
    for r in range(rows):
        x = 4 + (r % cols) * COLUMN
        yy = y + (r // cols) * (height or 0)
        caption = f'{"ABCD"[r % modules]}{r // modules + 1}' if not four else f'A{r + 1}'
        group_id = CHANNEL_GROUPS[r] if four else -1
        lines, height = row_group(r, x, yy, caption, group_id, fifo)
        body += lines
    y += ((rows + cols - 1) // cols) * height + 2
    width = 4 + max(cols, modules) * COLUMN
    head = [
        f'{name} DIALOG 0, 0, {width}, {y}',
        'STYLE DS_SETFONT | WS_CHILD | WS_BORDER',
        'FONT 7, "MS Sans Serif"',
        'BEGIN',
    ]
    return '\n'.join(head + body + ['END', ''])


def rc_text():
    out = ['// The status dialog templates, written by server/shell/res/make_status_dialogs.py: do not edit.', '']
    for name, spec in TEMPLATES.items():
        out.append(template(name, *spec))
    return '\n'.join(out)


def header_text():
    def row(values):
        return '{' + ', '.join(str(v) for v in values) + '}'
    names = ', '.join(f'"{n}"' for n in TEMPLATES)
    return '\n'.join([
        '// The ids of the status dialog, written by server/shell/res/make_status_dialogs.py: do not edit.',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        'inline constexpr int kStatusRows = 24;',
        '// Per row: Fifofull, Total, ROI, Rate.',
        'inline constexpr uint16_t kStatusRowIds[kStatusRows][4] = {',
        ',\n'.join('    ' + row(r) for r in ROWS),
        '};',
        '// Per module A..D.',
        *[f'inline constexpr uint16_t kStatus{C_NAMES[k]}Ids[4] = {row(v)};' for k, v in MODULE_FIELDS.items()],
        f'inline constexpr uint16_t kStatusModuleCombo = {MODULE_COMBO};',
        f'inline constexpr uint16_t kStatusChannelGroup0 = {CHANNEL_GROUPS[0]}; // .. {CHANNEL_GROUPS[-1]}',
        '// Every template the script writes.',
        f'inline constexpr const char* kStatusTemplates[] = {{{names}}};',
        '',
    ])


def main():
    files = {os.path.join(SHELL, 'StatusDlg.rc'): rc_text(), os.path.join(SHELL, 'StatusDlgIds.h'): header_text()}
    if '--check' in sys.argv[1:]:
        stale = [p for p, text in files.items() if not os.path.exists(p) or open(p, newline='').read() != text]
        for p in stale:
            print(f'{os.path.relpath(p, SHELL)} differs from make_status_dialogs.py: run it again')
        return 1 if stale else 0
    for path, text in files.items():
        with open(path, 'w', newline='\n') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
