#!/usr/bin/env python3
"""Draws the installer icon (a red rounded square with a white play mark) and
writes it as app/lumora.ico with PNG-compressed 16, 32, 48 and 256 px images.
Standard library only; run it again after changing the drawing."""
import os
import struct
import zlib


def pixel(size, x, y):
    """RGBA of one pixel, drawn with 4x4 supersampling."""
    acc = [0.0, 0.0, 0.0, 0.0]
    n = 4
    r = size * 0.22
    for sy in range(n):
        for sx in range(n):
            px = (x + (sx + 0.5) / n) / size
            py = (y + (sy + 0.5) / n) / size
            X, Y = px * size, py * size
            # rounded square
            cx = min(max(X, r), size - r)
            cy = min(max(Y, r), size - r)
            inside = (X - cx) ** 2 + (Y - cy) ** 2 <= r * r
            if not inside:
                continue
            col = (255, 75, 75)
            # play triangle
            tx, ty = px - 0.38, py - 0.5
            if tx >= 0 and tx <= 0.32 and abs(ty) <= 0.25 * (1 - tx / 0.32):
                col = (255, 255, 255)
            acc[0] += col[0]
            acc[1] += col[1]
            acc[2] += col[2]
            acc[3] += 255
    k = n * n
    a = acc[3] / k
    if a == 0:
        return (0, 0, 0, 0)
    return (int(acc[0] / (acc[3] / 255)), int(acc[1] / (acc[3] / 255)), int(acc[2] / (acc[3] / 255)), int(a))


def png(size):
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(size, x, y)) for x in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    sizes = [16, 32, 48, 256]
    images = [png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(os.path.join(os.path.dirname(__file__), "lumora.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
