#!/usr/bin/env python3
"""Draws the analysis rule sheet's tree icons (standard library only).

    suitecommon/rules/resources/make-rule-icons.py

rule-icons.png  128 x 16: eight 16-pixel icons side by side on magenta (the
transparent colour): 0 sleep, 1 eye / SpO2, 2 breathing, 3 arousal / bad data,
4 snore, 5 leg movement, 6 heart / notes, 7 bad data.
The file is committed; run this again only to change a picture.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255, 255)


def png_bytes(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(rgba[y * width + x])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def shapes(index):
    """The test (x, y inside 0..16) and colour of icon `index`."""
    c = 7.5
    if index == 0:  # a crescent moon
        return (lambda x, y: (x - c) ** 2 + (y - c) ** 2 < 36 and (x - 10) ** 2 + (y - 5.5) ** 2 > 25), (40, 60, 160)
    if index == 1:  # an eye
        return (lambda x, y: ((x - c) / 7) ** 2 + ((y - c) / 4) ** 2 < 1 and not (x - c) ** 2 + (y - c) ** 2 < 3), (0, 120, 160)
    if index == 2:  # two lungs
        return (lambda x, y: ((x - 4.5) / 3) ** 2 + ((y - 8.5) / 6) ** 2 < 1 or ((x - 10.5) / 3) ** 2 + ((y - 8.5) / 6) ** 2 < 1), (200, 80, 80)
    if index == 3:  # a flash
        return (lambda x, y: abs((x - c) - (c - y) * 0.5) < 2.2 and 1 < y < 15), (230, 170, 0)
    if index == 4:  # a wave
        return (lambda x, y: abs(y - (c + 4 * math.sin(x / 2.4))) < 1.6), (0, 150, 80)
    if index == 5:  # a leg
        return (lambda x, y: (5 < x < 9 and 1 < y < 13) or (5 < x < 13 and 11 < y < 15)), (120, 90, 60)
    if index == 6:  # a heart
        return (lambda x, y: (x - 5) ** 2 + (y - 6) ** 2 < 10 or (x - 10) ** 2 + (y - 6) ** 2 < 10 or
                (y > 6 and abs(x - c) < (14 - y) * 0.9)), (210, 30, 60)
    return (lambda x, y: abs(x - y) < 1.6 or abs(x + y - 15) < 1.6), (200, 0, 0)  # a cross


def main():
    width, height = 128, 16
    pixels = [MAGENTA] * (width * height)
    for index in range(8):
        inside, colour = shapes(index)
        for y in range(16):
            for x in range(16):
                if inside(x + 0.5, y + 0.5):
                    pixels[y * width + index * 16 + x] = colour + (255,)
    with open(os.path.join(HERE, "rule-icons.png"), "wb") as out:
        out.write(png_bytes(width, height, pixels))


if __name__ == "__main__":
    main()
