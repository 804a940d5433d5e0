#!/usr/bin/env python3
"""Writes kestrel.ico beside this script: one 48x48 16-colour image that shows
the lettering ".NET" in black on a transparent ground.

The colour bitmap is all colour 0 (black); the shape lives in the AND mask
alone, so the icon looks the same on any background.  Run it again after
changing the letters and commit the .ico with it:

    python3 Src/resources/make-icon.py [--preview] [OUTPUT]

OUTPUT (default: kestrel.ico beside this script) is where the icon goes; the
tests make one in the build tree and compare the programs' icon with it.
"""
import os
import struct
import sys

SIZE = 48
BPP = 4
XOR_ROW = SIZE * BPP // 8  # 24 bytes, already a multiple of 4
AND_ROW = (SIZE + 31) // 32 * 4  # 1 bit a pixel, rows padded to 32 bits: 8 bytes

# The standard 16-colour palette (as RGB; stored as B, G, R, 0).
PALETTE = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
]

# Letter cap height and stroke, in pixels; rows counted from the top.
TOP, HEIGHT, STROKE = 15, 18, 3


def lettering():
    """The set of opaque pixels (x, y), y from the top."""
    on = set()

    def box(x0, y0, w, h):
        on.update((x, y) for x in range(x0, x0 + w) for y in range(y0, y0 + h))

    bottom = TOP + HEIGHT - STROKE
    # "."
    box(3, bottom, STROKE, STROKE)
    # "N": two stems and a diagonal band from top left to bottom right
    n0, n1 = 8, 19
    box(n0, TOP, STROKE, HEIGHT)
    box(n1 - STROKE + 1, TOP, STROKE, HEIGHT)
    for r in range(HEIGHT):
        x = n0 + round(r * (n1 - n0 - STROKE + 1) / (HEIGHT - 1))
        box(x, TOP + r, STROKE, 1)
    # "E"
    e0, ew = 22, 10
    box(e0, TOP, STROKE, HEIGHT)
    box(e0, TOP, ew, STROKE)
    box(e0, TOP + (HEIGHT - STROKE) // 2, ew - 1, STROKE)
    box(e0, bottom, ew, STROKE)
    # "T"
    t0, tw = 34, 12
    box(t0, TOP, tw, STROKE)
    box(t0 + (tw - 4) // 2, TOP, 4, HEIGHT)
    return on


def image(on):
    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # biSize
        SIZE,  # biWidth
        SIZE * 2,  # biHeight: colour bitmap and mask together
        1,  # biPlanes
        BPP,  # biBitCount
        0,  # biCompression: BI_RGB
        XOR_ROW * SIZE,  # biSizeImage: the colour bitmap
        0,
        0,  # resolution: none given
        16,  # biClrUsed
        0,  # biClrImportant
    )
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in PALETTE)
    colour = bytes(XOR_ROW * SIZE)  # every pixel colour 0
    mask = bytearray()
    for y in reversed(range(SIZE)):  # DIB rows run bottom-up
        row = bytearray(AND_ROW)
        for x in range(SIZE):
            if (x, y) not in on:  # a set bit is transparent
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + palette + colour + bytes(mask)


def main():
    on = lettering()
    bits = image(on)
    assert len(bits) == 1640, len(bits)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, BPP, len(bits), 6 + 16)
    paths = [arg for arg in sys.argv[1:] if arg != "--preview"]
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kestrel.ico")
    path = paths[0] if paths else beside
    with open(path, "wb") as f:
        f.write(directory + entry + bits)
    if "--preview" in sys.argv[1:]:
        for y in range(SIZE):
            print("".join("#" if (x, y) in on else "." for x in range(SIZE)))


if __name__ == "__main__":
    main()
