#!/usr/bin/env python3
"""Makes the bitmaps of the grid's windowless cells at build time: the check-box image strips
(20024 new 3-D look, 20025 old 3-D look, 20026 flat and print), the radio-button frames (20019) and
the drop-down arrow (20028, and 20211 disabled).

Every image is a 16-colour bitmap in the standard palette. The cells recolour some entries when
they load them: the check boxes black, red, green and silver (window text, window, window frame,
button face), the others the four button colours (black, grey, silver, white).

Usage: make_cell_bitmaps.py OUTPUT_DIRECTORY
Not for: drawing cells; this only writes the resources they draw from.
"""
import os
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, SILVER, GREY, RED, GREEN, WHITE = 0, 7, 8, 9, 10, 15

BOX = 13  # one check-box frame is BOX by BOX pixels


def write_bmp(path, pixels):
    """A bottom-up 4-bit BMP file of a list of rows (top row first) of palette indexes."""
    height, width = len(pixels), len(pixels[0])
    stride = ((width * 4 + 31) // 32) * 4
    bits = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        bits += line
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + table + bytes(bits))


def canvas(width, height, index):
    return [[index] * width for _ in range(height)]


# The tick: for each of its seven columns the row its three pixels start at.
TICK = [2, 3, 4, 3, 2, 1, 0]


def check_frame(look, frame):
    """One 13-by-13 frame: 0 unchecked, 1 checked, 2 and 3 the same greyed, 4 undetermined."""
    inside = SILVER if frame >= 2 else RED
    f = canvas(BOX, BOX, inside)
    last = BOX - 1
    if look == "flat":
        for i in range(BOX):
            f[0][i] = f[last][i] = f[i][0] = f[i][last] = GREEN
    else:
        outer_light = WHITE
        inner_dark = BLACK if look == "new" else GREY
        for i in range(BOX):
            f[0][i] = f[i][0] = GREY
            f[last][i] = f[i][last] = outer_light
        for i in range(1, last):
            f[1][i] = f[i][1] = inner_dark
            f[last - 1][i] = f[i][last - 1] = SILVER
        f[last - 1][1] = f[1][last - 1] = SILVER
    if frame in (1, 3, 4):
        ink = GREY if frame == 4 else BLACK
        for c, top in enumerate(TICK):
            for k in range(3):
                f[3 + top + k][3 + c] = ink
    return f


def check_strip(look):
    frames = [check_frame(look, n) for n in range(5)]
    return [sum((frames[n][y] for n in range(5)), []) for y in range(BOX)]


def radio_frame(selected):
    """One 14-by-13 frame: a 3-D button of 12 pixels across, with its dot when selected."""
    f = canvas(14, 13, SILVER)
    for y in range(12):
        for x in range(12):
            d = ((x + 0.5 - 6) ** 2 + (y + 0.5 - 6) ** 2) ** 0.5
            top_left = x + y < 11
            if d > 6:
                continue
            if d > 5:
                index = GREY if top_left else WHITE
            elif d > 4:
                index = BLACK if top_left else SILVER
            elif selected and d <= 2:
                index = BLACK
            else:
                index = WHITE
            f[y][x] = index
    return f


def radio_grid():
    """70 by 39: three rows of five frames; the 3-D buttons are the second row's first two."""
    rows = []
    for row in range(3):
        frames = [radio_frame(selected=(col % 2 == 1)) for col in range(5)]
        rows += [sum((frames[n][y] for n in range(5)), []) for y in range(13)]
    return rows


def arrow(disabled):
    """The drop-down button's arrow: a triangle pointing down, grey with a white shadow when disabled."""
    f = canvas(9, 6, SILVER)
    for row, width in enumerate((7, 5, 3, 1)):
        start = (7 - width) // 2
        for x in range(start, start + width):
            if disabled:
                f[row + 2][x + 2] = WHITE
            f[row + 1][x + 1] = GREY if disabled else BLACK
    return f


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "check_20024.bmp"), check_strip("new"))
    write_bmp(os.path.join(out, "check_20025.bmp"), check_strip("old"))
    write_bmp(os.path.join(out, "check_20026.bmp"), check_strip("flat"))
    write_bmp(os.path.join(out, "radio_20019.bmp"), radio_grid())
    write_bmp(os.path.join(out, "arrow_20028.bmp"), arrow(False))
    write_bmp(os.path.join(out, "arrow_20211.bmp"), arrow(True))


if __name__ == "__main__":
    main()
