#!/usr/bin/env python3
"""Draws QXConfig's images: the dialog's bitmap (qxconfig.bmp, 164 x 289,
about 109 x 178 dialog units) and the program icon (qxconfig.ico, 32 x 32
and 16 x 16). Run it in this folder to make them again."""
import struct


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def panel(x, y):
    """A column of log lines flowing into a syslog arrow, on a blue field."""
    w, h = 164, 289
    top, bottom = (24, 60, 120), (8, 24, 60)
    t = y / (h - 1)
    colour = tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3))
    if x < 3 or y < 3 or x >= w - 3 or y >= h - 3:
        return (200, 210, 230)
    # Eleven log lines of different lengths.
    lengths = [110, 84, 126, 70, 98, 118, 60, 104, 90, 122, 76]
    for i, n in enumerate(lengths):
        ly = 24 + i * 14
        if ly <= y < ly + 6 and 20 <= x < 20 + n:
            return (230, 236, 245) if i % 4 else (250, 200, 70)
    # An arrow pointing down to the receiver.
    cx = w // 2
    if 190 <= y < 226 and abs(x - cx) <= 7:
        return (90, 200, 120)
    if 226 <= y < 250 and abs(x - cx) <= (250 - y):
        return (90, 200, 120)
    # The receiver: a box.
    if 256 <= y < 274 and 40 <= x < w - 40:
        return (200, 210, 230) if (y in (256, 273) or x in (40, w - 41)) else (40, 80, 150)
    return colour


def icon_pixels(size):
    """RGBA rows, top first: a blue square with three log lines and an arrow."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            s = size / 32.0
            r, g, b, a = 24, 60, 120, 255
            if x < s or y < s or x >= size - s or y >= size - s:
                r, g, b = 200, 210, 230
            for i, n in enumerate((20, 14, 18)):
                ly = int((6 + i * 6) * s)
                if ly <= y < ly + max(1, int(3 * s)) and int(5 * s) <= x < int((5 + n) * s):
                    r, g, b = (250, 200, 70) if i == 0 else (230, 236, 245)
            if y >= int(24 * s) and abs(x - size // 2) <= (size - 2 - y):
                r, g, b = 90, 200, 120
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def ico(sizes):
    images = []
    for size in sizes:
        rows = icon_pixels(size)
        xor = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
        mask_row = ((size + 31) // 32) * 4
        andmask = b"\0" * (mask_row * size)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
        images.append((size, info + bytes(xor) + andmask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


if __name__ == "__main__":
    with open("qxconfig.bmp", "wb") as f:
        f.write(bmp(164, 289, panel))
    with open("qxconfig.ico", "wb") as f:
        f.write(ico((32, 16)))
