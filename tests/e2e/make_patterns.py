#!/usr/bin/env python3
"""Writes the large patterns of the clipboard window test.

make_patterns.py scattered N FILE: N isolated cells as a cell list (8-byte
records of little-endian x and y), one on every other row, 10 to 63 columns in.
make_patterns.py rows BYTES FILE: run-length text of about BYTES bytes, rows of
20 cells three columns apart, at position (0, 0)."""
import array
import sys


def scattered(n, path):
    cells = array.array('i')
    s = 1
    for i in range(n):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        cells.append(10 + (s >> 16) % 54)
        cells.append(2 * i)
    if sys.byteorder != 'little':
        cells.byteswap()
    with open(path, 'wb') as f:
        cells.tofile(f)


def rows(size, path):
    row = '3bo' * 20 + '$\n'
    count = size // len(row)
    with open(path, 'w') as f:
        f.write('#N rows\n#CXRLE Pos=0,0\nx = 80, y = %d, rule = B3/S23\n' % count)
        f.write(row * (count - 1))
        f.write('3bo' * 20 + '!\n')


if __name__ == '__main__':
    kind, amount, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    {'scattered': scattered, 'rows': rows}[kind](amount, out)
