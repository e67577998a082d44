#!/usr/bin/env python3
"""The field window's picture worked out on its own from a cell-list file, for
the window tests of the zoomed-out view. It follows the view through Fit, wheel
clicks and middle-button drags, and compares every pixel of the window with a
screenshot (raw RGB).

usage: field_picture.py CELLS SHOT.rgb WIDTH STEP...
  fit                 the nearest zoom level showing every cell, centred on them
  wheel X Y CLICKS    wheel clicks at pointer (X, Y); negative away from the user (zoom in)
  drag X0 Y0 X1 Y1    middle button pressed at (X0, Y0), released at (X1, Y1)
  all-inside          every live cell must lie inside the window
Prints the level and the number of wrong pixels; exit 1 when any is wrong."""
import struct
import sys

PLANE = 1 << 32
TABLE = [1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 20]
RED, CYAN, BLUE, GREY = (170, 0, 0), (85, 255, 255), (0, 0, 170), (170, 170, 170)


def read_cells(path):
    data = open(path, 'rb').read()
    return [struct.unpack_from('<ii', data, i) for i in range(0, len(data) - 7, 8)]


def smallest_span(values):
    """Start and length of the smallest wrapped interval holding all values."""
    v = sorted(set(x % PLANE for x in values))
    gaps = [((v[(i + 1) % len(v)] - v[i]) % PLANE or PLANE, i) for i in range(len(v))]
    widest, after = max(gaps)
    return v[(after + 1) % len(v)], PLANE - widest + 1


class View:
    def __init__(self):
        self.level, self.ox, self.oy = 5, 0, 0

    def shift(self):
        return 1 - self.level if self.level < 1 else 0

    def size(self):
        return 1 if self.level < 1 else TABLE[self.level - 1]

    def per_side(self):
        return min(420, PLANE >> self.shift()) if self.level < 1 else 420 // self.size()

    def cells_across(self):
        return self.per_side() << self.shift()

    def column(self, pixel):
        return min((pixel - 20) // self.size() + 1, self.per_side())

    def first_cell(self, origin, column):
        return (origin + 1 + ((column - 1) << self.shift())) % PLANE

    def fit(self, cells):
        (sx, lx), (sy, ly) = smallest_span([c[0] for c in cells]), smallest_span([c[1] for c in cells])
        longer = max(lx, ly)
        self.level = 12
        while self.level > -23 and self.cells_across() < longer:
            self.level -= 1
        spare = lambda length: (self.cells_across() - length) // 2 if self.cells_across() > length else 0
        self.ox = (sx - 1 - spare(lx)) % PLANE
        self.oy = (sy - 1 - spare(ly)) % PLANE

    def wheel(self, x, y, clicks):
        ax, ay = self.first_cell(self.ox, self.column(x)), self.first_cell(self.oy, self.column(y))
        self.level = max(-23, min(12, self.level - clicks))
        self.ox = (ax - self.first_cell(0, self.column(x))) % PLANE
        self.oy = (ay - self.first_cell(0, self.column(y))) % PLANE

    def drag(self, x0, y0, x1, y1):
        self.ox = (self.ox - ((self.column(x1) - self.column(x0)) << self.shift())) % PLANE
        self.oy = (self.oy - ((self.column(y1) - self.column(y0)) << self.shift())) % PLANE

    def window_cell(self, x, y):
        """Window column and row (from 0) of a plane cell, or None outside."""
        c = ((x - self.ox - 1) % PLANE) >> self.shift()
        r = ((y - self.oy - 1) % PLANE) >> self.shift()
        n = self.per_side()
        return (c, r) if c < n and r < n else None


def main():
    cells_path, shot, width = sys.argv[1], sys.argv[2], int(sys.argv[3])
    steps = sys.argv[4:]
    cells = read_cells(cells_path)
    view = View()
    all_inside = False
    while steps:
        op = steps.pop(0)
        if op == 'fit':
            view.fit(cells)
        elif op == 'wheel':
            view.wheel(int(steps[0]), int(steps[1]), int(steps[2]))
            steps = steps[3:]
        elif op == 'all-inside':
            all_inside = True
        elif op == 'drag':
            view.drag(*(int(s) for s in steps[:4]))
            steps = steps[4:]
        else:
            sys.exit('unknown step ' + op)
    lit, outside = set(), 0
    for x, y in cells:
        w = view.window_cell(x, y)
        if w is None:
            outside += 1
        else:
            lit.add(w)
    rgb = open(shot, 'rb').read()
    at = lambda px, py: tuple(rgb[(py * width + px) * 3:(py * width + px) * 3 + 3])
    s, n = view.size(), view.per_side()
    wrong = box = 0
    # The middle pixel of each window cell (every pixel below one pixel a cell).
    for r in range(n):
        for c in range(n):
            px, py = 20 + c * s + s // 2, 20 + r * s + s // 2
            got = at(px, py)
            if got == BLUE:  # the cursor box
                box += 1
                continue
            want = RED if (c, r) in lit else CYAN
            if got != want:
                if wrong < 5:
                    print('window cell (%d, %d) at (%d, %d): %s, expected %s' % (c + 1, r + 1, px, py, got, want))
                wrong += 1
    print('level %d origin %d %d: %d cells lit, %d outside, %d wrong, %d under the box'
          % (view.level, view.ox - (PLANE if view.ox >= PLANE // 2 else 0),
             view.oy - (PLANE if view.oy >= PLANE // 2 else 0), len(lit), outside, wrong, box))
    sys.exit(1 if wrong or box > 9 or not lit or (all_inside and outside) else 0)


if __name__ == '__main__':
    main()
