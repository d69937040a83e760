#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws Dorvane's program icon and writes it as a Windows .ico file, or one
size of it as a PNG file (the desktop's icon theme on Linux).

    make_icon.py OUTPUT.ico
    make_icon.py --png SIZE OUTPUT.png

The picture is a body-worn recorder seen from the front: a rounded dark
body, a round lens and a red recording light. It is drawn at each size the
shell asks for (16, 24, 32, 48 and 256 pixels), smoothed by sampling each
pixel 4 x 4 times, and stored as 32-bit images with an alpha channel (plus the
1-bit mask that older readers want); the 256-pixel one as PNG, as Windows
keeps its large icons. Only the standard library is used.
"""

import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4

BODY = (0x2B, 0x3A, 0x4A)
BODY_EDGE = (0x1B, 0x25, 0x30)
LENS_RING = (0x9F, 0xB8, 0xCC)
LENS = (0x10, 0x16, 0x1E)
LENS_GLINT = (0x6F, 0xA8, 0xDC)
LIGHT = (0xE5, 0x39, 0x35)
CLIP = (0x55, 0x66, 0x77)


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(x, y):
    """The colour at a point of the unit square, or None where it is clear."""
    if inside_circle(x, y, 0.5, 0.42, 0.10):
        return LENS_GLINT if inside_circle(x, y, 0.465, 0.385, 0.035) else LENS
    if inside_circle(x, y, 0.5, 0.42, 0.17):
        return LENS_RING
    if inside_circle(x, y, 0.685, 0.225, 0.05):
        return LIGHT
    if inside_rounded_rect(x, y, 0.19, 0.09, 0.81, 0.93, 0.11):
        if not inside_rounded_rect(x, y, 0.225, 0.125, 0.775, 0.895, 0.08):
            return BODY_EDGE
        # Two grille lines below the lens.
        if 0.33 <= x <= 0.67 and (0.70 <= y <= 0.725 or 0.77 <= y <= 0.795):
            return BODY_EDGE
        return BODY
    if inside_rounded_rect(x, y, 0.40, 0.02, 0.60, 0.12, 0.03):
        return CLIP
    return None


def draw(size):
    """Rows of (b, g, r, a), top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                r, g, b = (round(t / covered) for t in total)
                row.append((b, g, r, round(255 * covered / (SAMPLES * SAMPLES))))
        rows.append(row)
    return rows


def dib(size):
    """One icon image: BITMAPINFOHEADER, 32-bit colours bottom-up, AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes(channel for pixel in row for channel in pixel) for row in reversed(rows))
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colours + bytes(mask)


def png(size):
    """One icon image as a PNG file: 8-bit RGBA, not interlaced."""
    rows = draw(size)
    raw = b"".join(b"\0" + bytes(c for b, g, r, a in row for c in (r, g, b, a)) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as f:
            f.write(png(int(sys.argv[2])))
        return
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico | make_icon.py --png SIZE OUTPUT.png")
    images = [png(size) if size >= 256 else dib(size) for size in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        edge = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
