#!/usr/bin/env python3
"""Draws the tool-window button pictures and writes resources/toolbar_bitmaps.rc.

Each command gets a 24 x 24 picture: a raised button frame and a small
pictogram built from a base figure (roof, low area, detail, object, page,
...) and a modifier (plus, minus, eraser, arrows, ...). The pressed ("_")
and greyed ("+") pictures are derived from it when loaded.

Run: python3 scripts/gen_toolbar_bitmaps.py   (from the repository root)
"""
import os
import sys

N = 24
# Palette letters (see platform/resource.h): '.' face, X black, o white,
# g dark grey, w light grey, r dark red, R red, b dark blue, B light blue,
# G dark green, l light green, y yellow, n brown, m magenta, c cyan, O orange.

FONT = {  # 3 x 5 letters
    'A': ["010", "101", "111", "101", "101"], 'B': ["110", "101", "110", "101", "110"],
    'C': ["011", "100", "100", "100", "011"], 'D': ["110", "101", "101", "101", "110"],
    'E': ["111", "100", "110", "100", "111"], 'F': ["111", "100", "110", "100", "100"],
    'H': ["101", "101", "111", "101", "101"], 'I': ["111", "010", "010", "010", "111"],
    'L': ["100", "100", "100", "100", "111"], 'M': ["101", "111", "111", "101", "101"],
    'N': ["101", "111", "111", "111", "101"], 'P': ["110", "101", "110", "100", "100"],
    'Q': ["010", "101", "101", "111", "011"], 'R': ["110", "101", "110", "101", "101"],
    'S': ["011", "100", "010", "001", "110"], 'T': ["111", "010", "010", "010", "010"],
    'X': ["101", "101", "010", "101", "101"], 'Z': ["111", "001", "010", "100", "111"],
    '3': ["110", "001", "010", "001", "110"], '?': ["110", "001", "010", "000", "010"],
    '$': ["011", "110", "010", "011", "110"], '%': ["101", "001", "010", "100", "101"],
    'i': ["010", "000", "010", "010", "010"], '1': ["010", "110", "010", "010", "111"],
    '2': ["110", "001", "010", "100", "111"], 'V': ["101", "101", "101", "101", "010"],
    'U': ["101", "101", "101", "101", "111"], 'O': ["010", "101", "101", "101", "010"],
}


class Pic:
    def __init__(self):
        self.p = [['.'] * N for _ in range(N)]

    def px(self, x, y, c):
        if 2 <= x < N - 2 and 2 <= y < N - 2:
            self.p[y][x] = c

    def line(self, x0, y0, x1, y1, c, dash=0):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, i = dx + dy, 0
        while True:
            if not dash or (i // dash) % 2 == 0:
                self.px(x0, y0, c)
            i += 1
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, pts, c, closed=True):
        for i in range(len(pts) - (0 if closed else 1)):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
            self.line(x0, y0, x1, y1, c)

    def fillpoly(self, pts, c):
        ys = [y for _, y in pts]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b)) + 1):
                    self.px(x, y, c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.px(x, y, fill)
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c)

    def circle(self, cx, cy, r, c, fill=None, arc=None):
        import math
        if fill:
            for y in range(cy - r, cy + r + 1):
                for x in range(cx - r, cx + r + 1):
                    if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                        self.px(x, y, fill)
        a0, a1 = arc if arc else (0, 360)
        steps = max(16, r * 10)
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.px(int(round(cx + r * math.cos(a))), int(round(cy - r * math.sin(a))), c)

    def text(self, x, y, s, c):
        for ch in s:
            g = FONT[ch]
            for j, row in enumerate(g):
                for i, v in enumerate(row):
                    if v == '1':
                        self.px(x + i, y + j, c)
            x += 4

    def rows(self):
        out = [row[:] for row in self.p]
        for i in range(N):
            out[0][i] = 'o'
            out[i][0] = 'o'
            out[N - 1][i] = 'X'
            out[i][N - 1] = 'X'
        for i in range(1, N - 1):
            out[N - 2][i] = 'g'
            out[i][N - 2] = 'g'
        return [''.join(r) for r in out]


# ---- Base figures -------------------------------------------------------------

def roof(p, x=3, y=3, s=1.0):
    """A hip roof seen from above: outline, ridge and hips."""
    w, h = int(14 * s), int(10 * s)
    p.rect(x, y, x + w, y + h, 'r', fill='O')
    rx0, rx1, ry = x + h // 2, x + w - h // 2, y + h // 2
    p.line(x, y, rx0, ry, 'r')
    p.line(x, y + h, rx0, ry, 'r')
    p.line(x + w, y, rx1, ry, 'r')
    p.line(x + w, y + h, rx1, ry, 'r')
    p.line(rx0, ry, rx1, ry, 'r')


def house(p):
    """A gable roof over a wall, the sign of a roof section."""
    p.fillpoly([(3, 11), (11, 3), (19, 11)], 'R')
    p.poly([(3, 11), (11, 3), (19, 11)], 'r')
    p.rect(5, 11, 17, 19, 'X', fill='w')
    p.rect(10, 14, 12, 19, 'X', fill='n')


def lowarea(p, x=3, y=4, w=14, h=12):
    p.rect(x, y, x + w, y + h, 'b', fill='B')
    for k in range(0, w + h, 4):
        p.line(x + max(0, k - h), y + min(k, h), x + min(k, w), y + max(0, k - w), 'b')


def detail(p, x0=3, y0=16, x1=17, y1=6):
    p.line(x0, y0, x1, y1, 'g')
    p.line(x0, y0 + 1, x1, y1 + 1, 'R')
    p.line(x0 + 1, y0 + 1, x1 + 1, y1 + 1, 'R')


def obj(p, dx=0, dy=0, c='l', edge='G'):
    pts = [(3 + dx, 8 + dy), (9 + dx, 3 + dy), (16 + dx, 6 + dy), (15 + dx, 15 + dy), (6 + dx, 16 + dy)]
    p.fillpoly(pts, c)
    p.poly(pts, edge)


def page(p, x=5, y=3, w=12, h=17, lines=True):
    p.fillpoly([(x, y), (x + w - 4, y), (x + w, y + 4), (x + w, y + h), (x, y + h)], 'o')
    p.poly([(x, y), (x + w - 4, y), (x + w, y + 4), (x + w, y + h), (x, y + h)], 'X')
    p.line(x + w - 4, y, x + w - 4, y + 4, 'X')
    p.line(x + w - 4, y + 4, x + w, y + 4, 'X')
    if lines:
        for k in range(y + 7, y + h - 1, 3):
            p.line(x + 2, k, x + w - 2, k, 'g')


def folder(p, c='y'):
    p.fillpoly([(3, 7), (8, 7), (10, 9), (20, 9), (20, 19), (3, 19)], c)
    p.poly([(3, 7), (8, 7), (10, 9), (20, 9), (20, 19), (3, 19)], 'n')


def disk(p, x=4, y=4):
    p.rect(x, y, x + 15, y + 15, 'X', fill='b')
    p.rect(x + 3, y, x + 12, y + 5, 'X', fill='w')
    p.rect(x + 2, y + 9, x + 13, y + 15, 'X', fill='o')


def header(p):
    page(p, lines=False)
    p.rect(7, 5, 15, 8, 'b', fill='B')
    for k in (11, 14, 17):
        p.line(7, k, 15, k, 'g')


def dxf_sheet(p):
    p.rect(3, 4, 20, 19, 'X', fill='o')
    p.text(6, 6, 'DXF', 'b')
    p.poly([(5, 17), (10, 12), (14, 15), (19, 11)], 'G', closed=False)


def plan_sheet(p):
    p.rect(3, 4, 20, 19, 'X', fill='o')
    p.rect(5, 6, 18, 17, 'g', fill='B')
    p.fillpoly([(5, 17), (10, 10), (14, 14), (18, 8), (18, 17)], 'G')
    p.circle(8, 8, 1, 'y', fill='y')


def printer(p):
    p.rect(6, 3, 17, 9, 'X', fill='o')
    p.rect(3, 9, 20, 16, 'X', fill='w')
    p.rect(6, 14, 17, 20, 'X', fill='o')
    p.px(18, 11, 'l')


def gear(p, cx=11, cy=11, c='g'):
    p.circle(cx, cy, 6, 'X', fill=c)
    for dx, dy in ((0, -8), (0, 8), (-8, 0), (8, 0), (-6, -6), (6, 6), (-6, 6), (6, -6)):
        p.rect(cx + dx // 1 - 1 if dx else cx - 1, cy + dy - 1 if dy else cy - 1,
               cx + dx + 1 if dx else cx + 1, cy + dy + 1 if dy else cy + 1, 'X', fill=c)
    p.circle(cx, cy, 2, 'X', fill='.')


def database(p, c='B'):
    for y in (14, 9, 4):
        p.rect(5, y, 17, y + 5, 'X', fill=c)
        p.line(6, y + 1, 16, y + 1, 'o')


# ---- Modifiers (lower right) ------------------------------------------------------

def plus(p, x=17, y=17, c='G'):
    for d in range(-3, 4):
        p.px(x + d, y, c)
        p.px(x, y + d, c)
        p.px(x + d, y + 1, c)
        p.px(x + 1, y + d, c)


def minus(p, x=17, y=17, c='R'):
    for d in range(-3, 5):
        p.px(x + d, y, c)
        p.px(x + d, y + 1, c)


def cross(p, x=16, y=16, s=4, c='R'):
    for d in range(-s, s + 1):
        p.px(x + d, y + d, c)
        p.px(x + d + 1, y + d, c)
        p.px(x + d, y - d, c)
        p.px(x + d + 1, y - d, c)


def arrow(p, x0, y0, x1, y1, c='X'):
    import math
    p.line(x0, y0, x1, y1, c)
    a = math.atan2(y1 - y0, x1 - x0)
    for da in (2.6, -2.6):
        p.line(x1, y1, int(round(x1 + 4 * math.cos(a + da))), int(round(y1 + 4 * math.sin(a + da))), c)


def move4(p, cx=16, cy=16, c='b'):
    arrow(p, cx, cy, cx + 5, cy, c)
    arrow(p, cx, cy, cx - 5, cy, c)
    arrow(p, cx, cy, cx, cy + 5, c)
    arrow(p, cx, cy, cx, cy - 5, c)


def rotate(p, cx=15, cy=15, r=5, c='b'):
    p.circle(cx, cy, r, c, arc=(90, 360))
    arrow(p, cx - 2, cy - r, cx, cy - r, c)


def handle(p, x, y, c='b'):
    p.rect(x - 2, y - 2, x + 2, y + 2, 'X', fill=c)


def pencil(p, x=12, y=20):
    p.line(x, y, x + 8, y - 8, 'n')
    p.line(x + 1, y, x + 9, y - 8, 'y')
    p.line(x + 1, y + 1, x + 9, y - 7, 'n')
    p.px(x, y + 1, 'X')


def magnifier(p, cx=9, cy=9, r=5, c='X'):
    p.circle(cx, cy, r, c, fill='o')
    for d in range(4):
        p.px(cx + r + d, cy + r + d, 'n')
        p.px(cx + r + d + 1, cy + r + d, 'n')


def chain(p, broken=False):
    p.circle(8, 14, 3, 'g')
    p.circle(15, 9, 3, 'g')
    if not broken:
        p.line(9, 12, 14, 11, 'g')
    else:
        cross(p, 11, 11, 2, 'R')


def updown(p, x=17):
    arrow(p, x, 12, x, 4, 'b')
    arrow(p, x, 12, x, 20, 'b')


def mirror_axis(p, x=11):
    p.line(x, 3, x, 20, 'b', dash=2)


def copy_of(p, draw):
    draw(p, 1)


# ---- The pictures, one per up-state bitmap --------------------------------------------

def ruler(p, x0, y0, x1, y1, c='X'):
    arrow(p, (x0 + x1) // 2, (y0 + y1) // 2, x0, y0, c)
    arrow(p, (x0 + x1) // 2, (y0 + y1) // 2, x1, y1, c)


def small_roof(p):
    roof(p, 3, 3, 0.9)


PICTURES = {}


def pic(name):
    def reg(f):
        PICTURES[name] = f
        return f
    return reg


def simple(name, *steps):
    def f(p):
        for s in steps:
            s(p)
    PICTURES[name] = f


# Main
simple('ICON_ADDROOF', house, plus)
simple('ICON_ORTHO', lambda p: (p.line(5, 18, 18, 18, 'X'), p.line(5, 18, 5, 4, 'X'),
                                 p.rect(5, 14, 9, 18, 'X'), p.text(12, 6, 'L', 'b')))
simple('ICON_SNAP', lambda p: [p.px(x, y, 'X') for x in range(4, 21, 4) for y in range(4, 21, 4)],
       lambda p: (p.rect(10, 10, 14, 14, 'R')))
simple('ICON_ATTACH', lambda p: (p.poly([(4, 18), (10, 6), (18, 10)], 'X', closed=False),
                                  p.circle(10, 6, 2, 'R'), p.fillpoly([(14, 16), (19, 16), (16, 12)], 'R')))
simple('ICON_STRETCH', lambda p: (p.rect(3, 7, 11, 16, 'r', fill='O'), arrow(p, 12, 11, 20, 11, 'b'),
                                   p.line(15, 7, 15, 16, 'g', dash=2)))
simple('ICON_REFPNT', lambda p: (p.circle(11, 11, 6, 'R'), p.line(11, 3, 11, 19, 'X'), p.line(3, 11, 19, 11, 'X')))
simple('ICON_DRAW', small_roof, pencil)
simple('ICON_REDRAW', small_roof, lambda p: rotate(p, 15, 15, 5, 'G'))
simple('ICON_ZOOM', lambda p: (magnifier(p), p.rect(7, 7, 11, 11, 'b')))
simple('ICON_ZOOMCURRENT', lambda p: (magnifier(p), p.fillpoly([(6, 11), (9, 6), (12, 11)], 'R')))
simple('ICON_WINADJ', lambda p: (p.rect(3, 4, 20, 19, 'X', fill='o'), p.rect(3, 4, 20, 7, 'X', fill='b'),
                                  arrow(p, 10, 13, 17, 17, 'R')))
simple('ICON_UNZOOM', lambda p: (magnifier(p), minus(p, 8, 9, 'X')))
simple('ICON_UNDO', lambda p: (p.circle(11, 13, 6, 'b', arc=(-60, 180)), arrow(p, 5, 11, 5, 14, 'b')))
simple('ICON_REDO', lambda p: (p.circle(11, 13, 6, 'b', arc=(0, 240)), arrow(p, 17, 11, 17, 14, 'b')))
simple('ICON_VIEW3D', lambda p: (p.poly([(4, 9), (11, 5), (19, 9), (11, 13)], 'r'), p.line(4, 9, 4, 16, 'X'),
                                  p.line(19, 9, 19, 16, 'X'), p.line(11, 13, 11, 20, 'X'),
                                  p.poly([(4, 16), (11, 20), (19, 16)], 'X', closed=False), p.text(6, 14, '3', 'b')))
simple('ICON_ESTIMATE', small_roof, lambda p: p.text(14, 14, '$', 'G'))
# Add
simple('ICON_DORM', lambda p: roof(p, 2, 4, 1.2), lambda p: (p.rect(8, 14, 14, 19, 'X', fill='R'),
                                                                p.line(8, 14, 11, 11, 'X'), p.line(14, 14, 11, 11, 'X')))
simple('ICON_DUTCHGABLEWIZARD', lambda p: (p.fillpoly([(3, 13), (8, 8), (15, 8), (20, 13)], 'O'),
                                            p.poly([(3, 13), (8, 8), (15, 8), (20, 13)], 'r'),
                                            p.fillpoly([(8, 8), (11, 4), (15, 8)], 'R'), p.rect(5, 13, 18, 19, 'X', fill='w')))
simple('ICON_EAVEEXTENSIONWIZARD', lambda p: (roof(p, 3, 3, 0.9), p.rect(3, 13, 16, 16, 'b', fill='B'),
                                               arrow(p, 10, 17, 10, 21, 'b')))
simple('ICON_CUTOUTWIZARD', lambda p: roof(p, 3, 3, 1.2), lambda p: p.rect(8, 8, 13, 12, 'X', fill='o'),
       lambda p: (p.line(15, 15, 20, 20, 'X'), p.line(20, 15, 15, 20, 'X'), p.circle(15, 20, 1, 'X'), p.circle(20, 20, 1, 'X')))
simple('ICON_ADDLOWAREA', lowarea, plus)
simple('ICON_DTLONEDGE', detail, plus)
# Dimen
simple('ICON_DIMENH', lambda p: (ruler(p, 3, 11, 20, 11), p.line(3, 6, 3, 16, 'X'), p.line(20, 6, 20, 16, 'X')))
simple('ICON_DIMENV', lambda p: (ruler(p, 11, 3, 11, 20), p.line(6, 3, 16, 3, 'X'), p.line(6, 20, 16, 20, 'X')))
simple('ICON_DIMENS', lambda p: (ruler(p, 4, 18, 18, 4), p.line(2, 16, 6, 20, 'X'), p.line(16, 2, 20, 6, 'X')))
simple('ICON_DELDIMEN', lambda p: (ruler(p, 3, 8, 20, 8), p.line(3, 4, 3, 12, 'X'), p.line(20, 4, 20, 12, 'X')), cross)
simple('ICON_CHNGDIMEN', lambda p: (ruler(p, 3, 8, 20, 8), p.line(3, 4, 3, 12, 'X'), p.line(20, 4, 20, 12, 'X'),
                                     p.text(3, 14, '12', 'b')), lambda p: pencil(p, 13, 20))
NOTE = lambda p: (p.rect(3, 3, 16, 14, 'X', fill='y'), p.text(5, 5, 'ABC', 'X'), p.line(5, 11, 14, 11, 'g'))
simple('ICON_ADDNOTE', NOTE, plus)
simple('ICON_DELNOTE', NOTE, cross)
simple('ICON_CHNGNOTE', NOTE, lambda p: pencil(p, 12, 20))
simple('ICON_ADDARROW', lambda p: arrow(p, 4, 18, 14, 6, 'X'), plus)
simple('ICON_DELARROW', lambda p: arrow(p, 4, 18, 14, 6, 'X'), cross)
# Inspect
simple('ICON_INSPECTROOF', small_roof, lambda p: p.text(16, 14, '?', 'b'))
simple('ICON_INSPECTAREAS', lambda p: lowarea(p, 3, 3, 12, 11), lambda p: p.text(16, 14, '?', 'R'))
simple('ICON_INSPECTDTLS', lambda p: detail(p, 3, 14, 15, 4), lambda p: p.text(16, 14, '?', 'b'))
simple('ICON_MEASUREDIST', lambda p: (p.rect(2, 9, 21, 14, 'X', fill='y'),
                                       [p.line(x, 9, x, 11 if x % 4 else 12, 'X') for x in range(4, 21, 2)]))
simple('ICON_MEASURESCALE', lambda p: (p.rect(2, 4, 21, 9, 'X', fill='y'),
                                        [p.line(x, 4, x, 6, 'X') for x in range(4, 21, 3)], p.text(4, 13, '1', 'X'),
                                        p.text(8, 13, '%', 'b'), p.text(13, 13, '2', 'X')))
simple('ICON_INSPECTELEV', lambda p: roof(p, 2, 6, 0.9), lambda p: updown(p, 18))
simple('ICON_HIERARCHY', lambda p: (p.rect(9, 3, 14, 7, 'X', fill='O'), p.rect(3, 15, 8, 19, 'X', fill='O'),
                                     p.rect(15, 15, 20, 19, 'X', fill='O'), p.line(11, 8, 11, 11, 'X'),
                                     p.line(5, 11, 17, 11, 'X'), p.line(5, 11, 5, 14, 'X'), p.line(17, 11, 17, 14, 'X')))
HELPLINE = lambda p: p.line(3, 16, 18, 4, 'm', dash=2)
HELPPNT = lambda p: (p.line(4, 9, 12, 9, 'm'), p.line(8, 5, 8, 13, 'm'), p.circle(8, 9, 2, 'm'))
simple('ICON_ADDHELPLINE', HELPLINE, plus)
simple('ICON_DELHELPLINE', HELPLINE, cross)
simple('ICON_ADDHELPPNT', HELPPNT, plus)
simple('ICON_DELHELPPNT', HELPPNT, cross)
# Chg Roof
R = lambda p: roof(p, 3, 4, 1.0)
simple('ICON_PAROOF', R, lambda p: (handle(p, 17, 14), arrow(p, 17, 14, 20, 19, 'b')))
simple('ICON_APROOF', R, lambda p: handle(p, 10, 14, 'l'), lambda p: plus(p, 18, 18))
simple('ICON_RPROOF', R, lambda p: handle(p, 17, 14, 'R'), lambda p: minus(p, 16, 19))
simple('ICON_MOVEROOF', lambda p: roof(p, 2, 2, 0.8), lambda p: move4(p, 16, 16))
simple('ICON_ROTATEROOF', lambda p: roof(p, 2, 2, 0.8), lambda p: rotate(p))
simple('ICON_EXPAND', lambda p: (p.rect(2, 2, 21, 21, 'b'), roof(p, 6, 7, 0.8), arrow(p, 5, 5, 3, 3, 'b'),
                                  arrow(p, 18, 18, 20, 20, 'b')))
simple('ICON_COPYROOF', lambda p: roof(p, 2, 2, 0.8), lambda p: roof(p, 8, 10, 0.8))
simple('ICON_MIRRORROOF', lambda p: (p.fillpoly([(3, 5), (9, 5), (9, 17)], 'O'), p.poly([(3, 5), (9, 5), (9, 17)], 'r'),
                                      p.fillpoly([(19, 5), (13, 5), (13, 17)], 'w'), p.poly([(19, 5), (13, 5), (13, 17)], 'r')),
       mirror_axis)
simple('ICON_RENAMEROOF', lambda p: roof(p, 3, 2, 0.9), lambda p: (p.rect(3, 14, 18, 20, 'X', fill='o'), p.text(5, 15, 'AB', 'b')))
simple('ICON_ROOFHEIGHT', lambda p: roof(p, 2, 8, 0.8), lambda p: updown(p, 18), lambda p: p.line(2, 4, 13, 4, 'g', dash=2))
simple('ICON_CONSEC', lambda p: roof(p, 2, 2, 0.6), lambda p: roof(p, 12, 12, 0.6), lambda p: p.line(8, 8, 16, 15, 'G'))
simple('ICON_DISCONSEC', lambda p: roof(p, 2, 2, 0.6), lambda p: roof(p, 12, 12, 0.6), lambda p: cross(p, 17, 6, 3))
simple('ICON_CONNECTMULTIPLESECTIONS', lambda p: (roof(p, 2, 2, 0.5), roof(p, 13, 2, 0.5), roof(p, 8, 14, 0.5),
                                                   p.line(6, 6, 12, 17, 'G'), p.line(17, 6, 12, 17, 'G')))
simple('ICON_CONNECTALLSECTIONS', lambda p: (roof(p, 2, 2, 0.5), roof(p, 13, 2, 0.5), roof(p, 2, 14, 0.5),
                                              roof(p, 13, 14, 0.5), p.line(6, 6, 17, 17, 'G'), p.line(17, 6, 6, 17, 'G')))
simple('ICON_DISCONNECTALLSECTIONS', lambda p: (roof(p, 2, 2, 0.5), roof(p, 13, 2, 0.5), roof(p, 2, 14, 0.5),
                                                 roof(p, 13, 14, 0.5)), lambda p: cross(p, 11, 11, 3))
simple('ICON_CHNGHIER', lambda p: (p.rect(9, 3, 14, 7, 'X', fill='O'), p.rect(3, 15, 8, 19, 'X', fill='O'),
                                    p.line(11, 8, 6, 14, 'X')), lambda p: rotate(p, 16, 15, 4, 'b'))
simple('ICON_MATCHEDGE', lambda p: (p.rect(3, 4, 10, 18, 'r', fill='O'), p.rect(13, 6, 20, 18, 'r', fill='O'),
                                     arrow(p, 17, 12, 12, 12, 'b'), p.line(11, 3, 11, 20, 'b', dash=2)))
# Chg Area
A = lambda p: lowarea(p, 3, 3, 13, 12)
simple('ICON_PAAREA', A, lambda p: (handle(p, 16, 15), arrow(p, 16, 15, 20, 20, 'X')))
simple('ICON_EAAREA', A, lambda p: (p.line(3, 15, 16, 15, 'R'), p.line(3, 16, 16, 16, 'R'), arrow(p, 9, 16, 9, 21, 'X')))
simple('ICON_APAREA', A, lambda p: handle(p, 9, 15, 'l'), lambda p: plus(p, 18, 18))
simple('ICON_RPAREA', A, lambda p: handle(p, 16, 15, 'R'), lambda p: minus(p, 16, 19))
simple('ICON_EDGEANGLE', lambda p: (p.line(3, 18, 18, 18, 'X'), p.line(3, 18, 18, 8, 'b'), p.line(4, 18, 19, 8, 'b'),
                                     p.circle(3, 18, 8, 'R', arc=(0, 34))))
simple('ICON_ALLANGLE', lambda p: (p.line(3, 18, 20, 18, 'X'), p.line(3, 18, 20, 13, 'b'), p.line(3, 18, 18, 8, 'b'),
                                    p.line(3, 18, 13, 4, 'b'), p.circle(3, 18, 9, 'R', arc=(0, 55))))
simple('ICON_OFFSET', lambda p: ([p.rect(x, 4, x + 3, 19, 'g', fill='w') for x in (5, 10, 15)],
                                  arrow(p, 3, 11, 8, 11, 'R')))
simple('ICON_TILEOFFSET', lambda p: ([p.rect(x + (3 if y % 8 else 0), y, x + 5 + (3 if y % 8 else 0), y + 3, 'n', fill='O')
                                      for x in (2, 8, 14) for y in (4, 8, 12, 16)]))
simple('ICON_EDGETOGGLE', A, lambda p: (p.line(3, 3, 16, 3, 'w'), p.line(3, 3, 16, 3, 'g', dash=1),
                                        p.circle(18, 17, 3, 'X', fill='l')))
# Chg Dtl
D = lambda p: detail(p, 3, 17, 16, 5)
simple('ICON_PADETAIL', D, lambda p: (handle(p, 16, 6), arrow(p, 16, 6, 20, 11, 'b')))
simple('ICON_MOVEDETAIL', lambda p: detail(p, 3, 12, 11, 4), lambda p: move4(p, 16, 16))
simple('ICON_COPYDETAIL', lambda p: detail(p, 3, 12, 11, 4), lambda p: detail(p, 10, 19, 18, 11))
simple('ICON_DTLMAT', D, lambda p: (p.rect(13, 13, 20, 20, 'X', fill='n'), p.line(14, 16, 19, 16, 'O')))
# Erase
simple('ICON_ERASEROOF', R, lambda p: cross(p))
simple('ICON_ERASEDETAIL', D, lambda p: cross(p))
simple('ICON_ERASEALL', lambda p: (roof(p, 2, 2, 0.6), lowarea(p, 12, 3, 8, 6), detail(p, 3, 19, 11, 14)),
       lambda p: cross(p, 11, 11, 8))
simple('ICON_ERASEMULTROOF', lambda p: (roof(p, 2, 2, 0.6), roof(p, 11, 5, 0.6), roof(p, 4, 11, 0.6)),
       lambda p: cross(p, 16, 16, 4))
# File
simple('ICON_OPENPROJECT', folder, lambda p: arrow(p, 14, 17, 14, 11, 'b'))
simple('ICON_SAVEPROJECT', disk)
simple('ICON_SAVEPROJECTAS', lambda p: disk(p, 3, 3), lambda p: pencil(p, 12, 20))
simple('ICON_DELETEPROJECT', folder, lambda p: cross(p, 13, 14, 4))
simple('ICON_BACKUPPROJECT', lambda p: disk(p, 2, 2), lambda p: disk(p, 7, 7))
simple('ICON_SEARCHFORPROJECT', folder, lambda p: magnifier(p, 10, 11, 4))
# Project
simple('ICON_TITLE', lambda p: page(p, lines=False), lambda p: (p.rect(7, 13, 15, 18, 'X', fill='B'), p.text(8, 6, 'T', 'X')))
simple('ICON_HEADERVALUES', header, lambda p: p.text(12, 14, '1', 'R'))
simple('ICON_HEADERNOTES', header, lambda p: p.rect(11, 13, 18, 20, 'X', fill='y'))
simple('ICON_HEADERLAYOUT', header, lambda p: (p.rect(7, 11, 10, 18, 'b'), p.rect(12, 11, 15, 18, 'b')))
simple('ICON_RESETHEADER', header, lambda p: rotate(p, 15, 15, 4, 'G'))
simple('ICON_DEFAULTS', small_roof, lambda p: (p.rect(12, 12, 20, 20, 'X', fill='o'), p.text(14, 14, 'D', 'b')))
simple('ICON_COPYDEFAULTS', lambda p: (p.rect(3, 3, 11, 11, 'X', fill='o'), p.text(5, 5, 'D', 'b'),
                                        p.rect(12, 12, 20, 20, 'X', fill='o'), p.text(14, 14, 'D', 'b'),
                                        arrow(p, 9, 14, 12, 11, 'R')))
simple('ICON_SECTIONSUMMARY', lambda p: (p.rect(3, 3, 20, 20, 'X', fill='o'), p.rect(3, 3, 20, 6, 'X', fill='B'),
                                          [p.line(4, y, 19, y, 'g') for y in (10, 14, 18)], p.line(10, 6, 10, 20, 'g')))
simple('ICON_EXTRAS', lambda p: page(p), lambda p: (p.text(12, 14, '$', 'G'), plus(p, 9, 17)))
simple('ICON_LISTROOFSECTIONS', lambda p: ([roof(p, 3, y, 0.25) for y in (4, 10, 16)],
                                           [p.line(9, y + 1, 19, y + 1, 'X') for y in (4, 10, 16)]))
# DXF / Plan
simple('ICON_IMPORTDXF', dxf_sheet, lambda p: arrow(p, 20, 2, 14, 8, 'R'))
simple('ICON_MOVEDXF', dxf_sheet, lambda p: move4(p, 16, 15, 'R'))
simple('ICON_DXFPROPS', dxf_sheet, lambda p: (p.rect(13, 13, 20, 20, 'X', fill='o'), p.text(16, 14, 'i', 'b')))
simple('ICON_CLOSEDXF', dxf_sheet, cross)
simple('ICON_IMPORTPLAN', plan_sheet, lambda p: arrow(p, 20, 2, 14, 8, 'R'))
simple('ICON_MOVEPLAN', plan_sheet, lambda p: move4(p, 14, 13, 'R'))
simple('ICON_PLANPROPERTIES', plan_sheet, lambda p: (p.rect(13, 13, 20, 20, 'X', fill='o'), p.text(16, 14, 'i', 'b')))
simple('ICON_CLOSEPLAN', plan_sheet, cross)
# Output
simple('ICON_REPORTS', lambda p: page(p), lambda p: (p.rect(12, 14, 13, 19, 'b', fill='b'), p.rect(15, 11, 16, 19, 'R', fill='R')))
simple('ICON_EXPORTREPORT', lambda p: page(p, 3, 3), lambda p: arrow(p, 11, 17, 21, 17, 'R'))
simple('ICON_PLOT', printer)
simple('ICON_EXPORTPANELS', lambda p: ([p.rect(x, 3, x + 3, 14, 'g', fill='w') for x in (3, 7, 11)],
                                        arrow(p, 8, 18, 20, 18, 'R')))
simple('ICON_TOCLIPBOARD', lambda p: (p.rect(4, 4, 18, 20, 'X', fill='n'), p.rect(6, 7, 16, 18, 'X', fill='o'),
                                       p.rect(8, 2, 14, 5, 'X', fill='w'), roof(p, 7, 10, 0.5)))
# Setup
simple('ICON_SUMATERIALS', database)
simple('ICON_IMPORTMATERIALS', lambda p: database(p, 'l'), lambda p: arrow(p, 21, 10, 14, 10, 'R'))
simple('ICON_EXPORTMATERIALS', lambda p: database(p, 'c'), lambda p: arrow(p, 14, 17, 21, 17, 'R'))
simple('ICON_SUHEADERNOTES', lambda p: (page(p, 3, 3, 11, 15, lines=False), p.rect(5, 5, 11, 7, 'b', fill='B')),
       lambda p: (p.rect(11, 12, 18, 19, 'X', fill='y'), gear_small(p)))
simple('ICON_SUHEADERLAYOUT', lambda p: (page(p, 3, 3, 11, 15, lines=False), p.rect(5, 5, 11, 7, 'b', fill='B'),
                                          p.rect(5, 10, 7, 15, 'b'), p.rect(9, 10, 11, 15, 'b')), lambda p: gear_small(p))
simple('ICON_TBE', lambda p: (p.rect(2, 4, 21, 19, 'X', fill='o'), p.rect(12, 13, 21, 19, 'X', fill='B'),
                               p.line(12, 16, 21, 16, 'X'), p.line(16, 13, 16, 19, 'X')), lambda p: pencil(p, 4, 13))
simple('ICON_QUOTETEMPLATE', lambda p: page(p), lambda p: (p.text(7, 5, 'Q', 'b'), p.text(12, 13, '$', 'G')))
simple('ICON_SUDEFAULTS', lambda p: (page(p, 3, 3, 11, 15), p.text(5, 5, 'D', 'b')), lambda p: gear_small(p))
simple('ICON_SETTINGS', lambda p: gear(p))
# Help
simple('ICON_HELP', lambda p: (p.rect(4, 3, 18, 20, 'X', fill='b'), p.rect(6, 3, 18, 18, 'X', fill='B'),
                                p.text(10, 8, '?', 'o')))
simple('ICON_ROOFCALCULATOR', lambda p: (p.rect(4, 2, 19, 21, 'X', fill='g'), p.rect(6, 4, 17, 8, 'X', fill='l'),
                                          [p.rect(x, y, x + 2, y + 2, 'X', fill='o') for x in (6, 10, 14) for y in (11, 15)],
                                          p.fillpoly([(7, 8), (11, 5), (15, 8)], 'R')))
simple('ICON_ABOUT', lambda p: (p.circle(11, 11, 8, 'b', fill='o'), p.rect(10, 9, 12, 16, 'b', fill='b'),
                                 p.rect(10, 5, 12, 7, 'b', fill='b')))
simple('ICON_CHECKFORUPDATES', lambda p: (p.circle(10, 11, 7, 'b', fill='B'), p.line(3, 11, 17, 11, 'b'),
                                           p.line(10, 4, 10, 18, 'b'), p.circle(10, 11, 3, 'b', arc=(90, 270))),
       lambda p: arrow(p, 18, 21, 18, 13, 'G'))
# Objects
simple('ICON_OBJECTS_ADD', obj, plus)
simple('ICON_OBJECTS_ERASE', obj, cross)
simple('ICON_OBJECTS_PROPERTIES', obj, lambda p: (p.rect(13, 13, 20, 20, 'X', fill='o'), p.text(16, 14, 'i', 'b')))
simple('ICON_OBJECTS_ADJUSTPOINT', obj, lambda p: (handle(p, 15, 15), arrow(p, 15, 15, 20, 20, 'b')))
simple('ICON_OBJECTS_ADDPOINT', obj, lambda p: handle(p, 10, 15, 'y'), lambda p: plus(p, 18, 18))
simple('ICON_OBJECTS_REMOVEPOINT', obj, lambda p: handle(p, 15, 15, 'R'), lambda p: minus(p, 16, 19))
simple('ICON_OBJECTS_MOVE', lambda p: obj(p, -1, -1), lambda p: move4(p, 16, 16))
simple('ICON_OBJECTS_ROTATE', lambda p: obj(p, -1, -1), lambda p: rotate(p))
simple('ICON_OBJECTS_COPY', lambda p: obj(p, -1, -1, 'G', 'X'), lambda p: obj(p, 4, 4))
simple('ICON_OBJECTS_MIRROR', lambda p: (p.fillpoly([(3, 6), (9, 4), (9, 18), (5, 16)], 'l'),
                                          p.fillpoly([(19, 6), (13, 4), (13, 18), (17, 16)], 'w'),
                                          p.poly([(3, 6), (9, 4), (9, 18), (5, 16)], 'G'),
                                          p.poly([(19, 6), (13, 4), (13, 18), (17, 16)], 'G')), mirror_axis)
simple('ICON_OBJECTS_IMPORT', lambda p: obj(p, -1, 2), lambda p: (p.rect(12, 2, 20, 10, 'X', fill='o'),
                                                                    p.text(13, 4, 'X', 'b'), arrow(p, 16, 11, 12, 15, 'R')))
simple('ICON_OBJECTS_SETUPTEMPLATES', lambda p: obj(p, -1, -1), lambda p: gear_small(p))


def gear_small(p, cx=17, cy=17):
    p.circle(cx, cy, 3, 'X', fill='g')
    for dx, dy in ((0, -4), (0, 4), (-4, 0), (4, 0)):
        p.px(cx + dx, cy + dy, 'X')
    p.px(cx, cy, '.')


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, 'resources', 'toolbar_bitmaps.rc')
    seen = {}
    lines = ['// Made by scripts/gen_toolbar_bitmaps.py: do not edit by hand.',
             '// The tool-window buttons, 24 x 24: the up picture, pressed ("_") and',
             '// greyed ("+") derived from it.', '']
    for name, draw in PICTURES.items():
        p = Pic()
        draw(p)
        rows = p.rows()
        key = '\n'.join(rows)
        if key in seen:
            sys.exit('%s looks like %s' % (name, seen[key]))
        seen[key] = name
        lines.append('%s BITMAP' % name)
        lines.append('BEGIN')
        lines.extend('  "%s"' % r for r in rows)
        lines.append('END')
        lines.append('"%s_" BITMAP PRESSED %s' % (name, name))
        lines.append('"%s+" BITMAP GREYED %s' % (name, name))
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print('%d pictures written to %s' % (len(PICTURES), out))


if __name__ == '__main__':
    main()
