#!/usr/bin/env python3
"""Draws the program's own icon (a closed archive carton with a gold padlock
in front) and writes it as a 32-bit .ico holding 48x48, 32x32 and 16x16
images, each shape sampled 4x4 per pixel for smooth edges.
Usage: make_program_icon.py OUTPUT.ico"""
import struct
import sys

SAMPLES = 4
OUTLINE = (70, 44, 18)
CARTON = (184, 128, 62)
LID = (212, 160, 92)
TAPE = (236, 222, 186)
GOLD = (232, 184, 40)
GOLD_DARK = (150, 108, 10)
STEEL = (96, 104, 116)
KEYHOLE = (40, 30, 10)


def inside(x, y, left, top, right, bottom):
    return left <= x < right and top <= y < bottom


def ring(x, y, cx, cy, outer, inner):
    d = (x - cx) ** 2 + (y - cy) ** 2
    return inner * inner <= d < outer * outer


def colour_at(x, y):
    """The colour at a point of the 32x32 design, or None (transparent).
    Shapes in front come first."""
    # Padlock: body, keyhole, then the shackle above the body.
    if inside(x, y, 15, 18, 29, 29):
        if inside(x, y, 21, 21, 23, 26) or (x - 22) ** 2 + (y - 21.5) ** 2 < 2.2:
            return KEYHOLE
        if not inside(x, y, 16, 19, 28, 28):
            return GOLD_DARK
        return GOLD
    if y < 18 and ring(x, y, 22, 16, 5.5, 3.2):
        return STEEL
    # Carton: lid band, body, the tape down the middle.
    if inside(x, y, 2, 8, 30, 13):
        if not inside(x, y, 3, 9, 29, 12):
            return OUTLINE
        return TAPE if inside(x, y, 13.5, 9, 18.5, 12) else LID
    if inside(x, y, 3, 12, 29, 29):
        if not inside(x, y, 4, 12, 28, 28):
            return OUTLINE
        return TAPE if inside(x, y, 13.5, 12, 18.5, 17) else CARTON
    return None


def pixels(size):
    """Rows top to bottom of (r, g, b, a)."""
    rows = []
    scale = 32.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            hits = []
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) * scale,
                                  (py + (sy + 0.5) / SAMPLES) * scale)
                    if c is not None:
                        hits.append(c)
            if not hits:
                row.append((0, 0, 0, 0))
                continue
            mean = [round(sum(c[i] for c in hits) / len(hits)) for i in range(3)]
            row.append((mean[0], mean[1], mean[2], round(255 * len(hits) / SAMPLES ** 2)))
        rows.append(row)
    return rows


def icon_image(size):
    rows = pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(struct.pack("<BBBB", b, g, r, a)
                      for row in reversed(rows) for (r, g, b, a) in row)  # bottom-up
    mask = b""
    for row in reversed(rows):
        bits = bytearray((size + 7) // 8)
        for i, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits) + b"\0" * (-len(bits) % 4)
    return header + colour + mask


def main():
    images = [(size, icon_image(size)) for size in (48, 32, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
