#!/usr/bin/env python3
"""Draws the program's note icon (a yellow memo sheet with a folded corner,
ruled lines and a red pin) and writes it as a 16-colour .ico holding a 32x32
and a 16x16 image.  Usage: make_note_icon.py OUTPUT.ico"""
import struct
import sys

# The standard 16-colour palette, as (blue, green, red, 0) entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREY, LIGHT_GREY, WHITE = 0, 8, 7, 15
YELLOW, OLIVE, BLUE, RED, DARK_RED = 11, 3, 12, 9, 1
CLEAR = None


def draw(size):
    """Rows top to bottom, each a list of palette indices or CLEAR."""
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]
    left, top = round(3 * s), round(4 * s)
    right, bottom = size - round(3 * s) - 1, size - round(2 * s) - 1
    fold = round(8 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            # The folded corner at the bottom right is cut off the sheet.
            if (right - x) + (bottom - y) < fold:
                continue
            edge = x in (left, right) or y in (top, bottom) or (right - x) + (bottom - y) == fold
            px[y][x] = BLACK if edge else YELLOW
    # The turned-up flap of the fold.
    for y in range(bottom - fold + 1, bottom + 1):
        for x in range(right - fold + 1, right + 1):
            d = (right - x) + (bottom - y)
            if d < fold and x - (right - fold) >= 1 and y - (bottom - fold) >= 1:
                if (x - (right - fold)) + (y - (bottom - fold)) <= fold:
                    px[y][x] = BLACK if (x == right - fold + 1 or y == bottom - fold + 1 or d == fold - 1) else OLIVE
    # Ruled lines.
    step = max(2, round(4 * s))
    for y in range(top + round(8 * s), bottom - 1, step):
        for x in range(left + 2, right - 1):
            if px[y][x] == YELLOW and (right - x) + (bottom - y) > fold + 1:
                px[y][x] = BLUE
    # The pin holding the note, top centre.
    cx, r = (left + right) // 2, max(1, round(3 * s))
    for y in range(top - r, top + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - top) ** 2 <= r * r and 0 <= y < size:
                px[y][x] = RED if (x - cx) + (y - top) < r // 2 + 1 else DARK_RED
    # A drop shadow right and below the sheet.
    for y in range(top + 1, bottom + 2):
        x = right + 1
        if y < size and x < size and px[y][x] is CLEAR and y <= bottom - fold + 1:
            px[y][x] = DARK_GREY
    for x in range(left + 1, right - fold + 2):
        y = bottom + 1
        if y < size and px[y][x] is CLEAR:
            px[y][x] = DARK_GREY
    return px


def icon_image(size):
    px = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor_rows, and_rows = [], []
    for row in reversed(px):  # bitmaps are stored bottom-up
        nibbles = [0 if c is CLEAR else c for c in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor_rows.append(data + b"\0" * (-len(data) % 4))
        bits = 0
        mask = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is CLEAR else 0)
            if i % 8 == 7:
                mask.append(bits)
                bits = 0
        and_rows.append(bytes(mask) + b"\0" * (-len(mask) % 4))
    return header + palette + b"".join(xor_rows) + b"".join(and_rows)


def main():
    images = [(32, icon_image(32)), (16, icon_image(16))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
