#!/usr/bin/env python3
"""Draws the application icon, kestrova-icon.png (256 x 256, 8-bit RGBA).

Run it from anywhere: python3 src/app/make_icon.py. It needs only the
Python standard library. The drawing: a rounded square in the program's dark
window colour with a soft orange-to-amber gradient ring (the accent colours),
a red recording dot in its middle and a small play triangle cut into the dot.
Every pixel is sampled 4 x 4 times so the edges are smooth.
"""
import math
import os
import struct
import zlib

SIZE = 256
SAMPLES = 4


def rounded_square(x, y, inset, radius):
    lo, hi = inset, SIZE - inset
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and lo <= x <= hi and lo <= y <= hi


def in_triangle(x, y):
    # A play triangle pointing right, centred on the dot.
    ax, ay, bx, by, cx, cy = 112, 98, 112, 158, 160, 128
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def sample(x, y):
    if not rounded_square(x, y, 8, 56):
        return (0, 0, 0, 0)
    r = math.hypot(x - 128, y - 128)
    if 78 <= r <= 96:
        t = (1 - math.cos(math.atan2(y - 128, x - 128) + math.pi / 4)) / 2
        return (255, int(0x8a + (0xb8 - 0x8a) * t), int(0x5c + (0x6c - 0x5c) * t), 255)
    if r <= 62:
        if in_triangle(x, y):
            return (0xf8, 0xf8, 0xf2, 255)
        return (0xff, 0x55, 0x55, 255)
    return (0x1e, 0x1f, 0x29, 255)


def main():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            a = acc[3] / (SAMPLES * SAMPLES)
            if acc[3]:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kestrova-icon.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
