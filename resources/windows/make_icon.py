#!/usr/bin/env python3
"""Draws the program's icon, cavalith.ico, from the Diamond of the default item graphics file
(resources/graphics_original.txt) in blue colours, its background clear: 16, 24, 32,
48 and 256 pixels, each item pixel a square of whole pixels. Run from anywhere:

    python3 resources/windows/make_icon.py

The icon is committed; the build needs no Python. Only the standard library is used."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GRAPHICS = os.path.join(HERE, "..", "graphics_original.txt")
ICON = os.path.join(HERE, "cavalith.ico")

ITEM = "Diamond"
# Colour slots 0..4 as RGBA: slots 0 and 1 (background) clear, then Blue, LightBlue and Cyan,
# which show on a light and on a dark background alike.
SLOTS = [(0, 0, 0, 0), (0, 0, 0, 0), (0x4B, 0x3D, 0xB7, 255), (0x8D, 0x80, 0xF3, 255),
         (0x8C, 0xD6, 0xDF, 255)]
SIZES = [16, 24, 32, 48, 256]


def read_item(name):
    lines = open(GRAPHICS, encoding="latin-1").read().split("\n")
    for i, line in enumerate(lines):
        if line.rstrip("\r").startswith("[" + name + "]"):
            return [row.rstrip("\r") for row in lines[i + 1:i + 17]]
    raise SystemExit(f"no [{name}] in {GRAPHICS}")


def pixels(rows, size):
    """RGBA rows, top first: the 16 x 16 item scaled by nearest neighbour."""
    return [[SLOTS[int(rows[y * 16 // size][x * 16 // size])] for x in range(size)]
            for y in range(size)]


def png(image):
    size = len(image)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in image)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(image):
    """A 32-bit icon bitmap: header of twice the height, BGRA rows bottom first, AND mask."""
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(image) for p in row)
    stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(image):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def main():
    rows = read_item(ITEM)
    images = [(size, png(pixels(rows, size)) if size >= 256 else dib(pixels(rows, size)))
              for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(ICON, "wb") as f:
        f.write(out)
    print(f"{ICON}: {len(out)} bytes, {', '.join(str(s) for s in SIZES)} pixels")


if __name__ == "__main__":
    main()
