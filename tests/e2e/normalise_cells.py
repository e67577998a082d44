#!/usr/bin/env python3
"""Prints the live cells of a pattern as sorted "x y" lines, moved so that the
smallest x and the smallest y are 0. Reads run-length text (as the peer writes
it) or the cell-list format (8-byte records of little-endian x and y)."""
import re
import struct
import sys


def rle_cells(text):
    cells = []
    body = []
    for line in text.splitlines():
        s = line.strip()
        if not s or s.startswith('#') or re.match(r'^x\s*=', s):
            continue
        body.append(s)
    x = y = 0
    for count, tag in re.findall(r'(\d*)([a-zA-Z.$!])', ''.join(body)):
        n = int(count) if count else 1
        if tag == '!':
            break
        if tag == '$':
            y += n
            x = 0
        elif tag in 'b.':
            x += n
        else:
            cells.extend((x + i, y) for i in range(n))
            x += n
    return cells


def cell_list(data):
    if len(data) % 8:
        sys.exit('cell list length is not a multiple of 8')
    return [struct.unpack_from('<ii', data, i) for i in range(0, len(data), 8)]


def main():
    data = open(sys.argv[1], 'rb').read()
    try:
        text = data.decode('ascii')
        is_text = all(c.isprintable() or c in '\r\n\t' for c in text)
    except UnicodeDecodeError:
        is_text = False
    cells = rle_cells(text) if is_text and data else cell_list(data)
    if len(set(cells)) != len(cells):
        sys.exit('a cell appears twice')
    if cells:
        mx = min(c[0] for c in cells)
        my = min(c[1] for c in cells)
        cells = sorted((c[0] - mx, c[1] - my) for c in cells)
    sys.stdout.write(''.join(f'{x} {y}\n' for x, y in cells))


main()
