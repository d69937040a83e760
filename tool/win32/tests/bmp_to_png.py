#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Turns a picture of the screenshot helper (24-bit bottom-up BMP) into a PNG
and checks that it shows something:

    bmp_to_png.py IN.bmp OUT.png

Exit code 1 when the BMP is not one the helper writes or the picture is
all but blank (fewer than 16 colours). Only the standard library is used.
"""

import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bits != 24 or compression != 0 or width <= 0 or height <= 0:
        raise ValueError("not a 24-bit bottom-up BMP")
    stride = (width * 3 + 3) & ~3
    if len(data) < offset + stride * height:
        raise ValueError("the pixels are cut short")
    rows = []
    for y in range(height - 1, -1, -1):
        start = offset + y * stride
        bgr = data[start:start + width * 3]
        rows.append(bytes(c for i in range(0, len(bgr), 3) for c in (bgr[i + 2], bgr[i + 1], bgr[i])))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bmp_to_png.py IN.bmp OUT.png")
    try:
        width, height, rows = read_bmp(sys.argv[1])
    except (OSError, ValueError) as error:
        print(f"bmp_to_png: {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    colours = {row[i:i + 3] for row in rows for i in range(0, len(row), 3)}
    write_png(sys.argv[2], width, height, rows)
    print(f"{sys.argv[2]}: {width}x{height}, {len(colours)} colours")
    if len(colours) < 16:
        print(f"bmp_to_png: {sys.argv[2]} is all but blank", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
