#!/usr/bin/env python3
"""Draws the floating titration panel's own pictures (standard library only)
into this folder.

    titration/resources/make-pictures.py

- panel-single.png  180 x 180: the single-level background, hovered state in
                    rows 0-89, normal state from row 91.
- panel-bilevel.png 180 x 360: the bi-level background, hovered state from
                    row 0, normal state from row 184 (both 176 rows tall).
- buttons.png       180 x 90 overlay: the raise and lower buttons, which the
                    panel draws over the hit bands at x 92-106.
- display.png       180 x 90 overlay: the pressure gauge and the well behind
                    the digits.
The files are committed; run this again only to change a picture.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # supersampling per axis for smooth edges


def png_bytes(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(rgba[y * width + x])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def coverage(inside, x, y):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def blend(dst, colour, alpha):
    """Source-over of a colour (RGB or RGBA) with coverage alpha onto an RGBA pixel."""
    if len(colour) == 4:
        alpha *= colour[3] / 255.0
    if alpha <= 0:
        return dst
    da = dst[3] / 255.0
    out_a = alpha + da * (1 - alpha)
    rgb = [round((colour[i] * alpha + dst[i] * da * (1 - alpha)) / out_a) for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], round(out_a * 255))


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def segment(p, q, half_width):
    def inside(x, y):
        dx, dy = q[0] - p[0], q[1] - p[1]
        t = max(0.0, min(1.0, ((x - p[0]) * dx + (y - p[1]) * dy) / (dx * dx + dy * dy)))
        return (x - p[0] - t * dx) ** 2 + (y - p[1] - t * dy) ** 2 <= half_width * half_width
    return inside


def paint(pixels, width, height, box, inside, colour):
    """colour: an RGB(A) tuple or a function of the row giving one."""
    x0, y0, x1, y1 = box
    for y in range(max(0, int(y0)), min(height, int(math.ceil(y1)))):
        c = colour(y) if callable(colour) else colour
        for x in range(max(0, int(x0)), min(width, int(math.ceil(x1)))):
            a = coverage(inside, x, y)
            if a > 0:
                pixels[y * width + x] = blend(pixels[y * width + x], c, a)


def vertical(top, bottom, y0, y1):
    def colour(y):
        t = min(1.0, max(0.0, (y - y0) / max(1.0, y1 - y0)))
        return tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(len(top)))
    return colour


def face(pixels, width, height, top, rows, hovered):
    """One state of a background: a rounded glass plate of the given height."""
    bottom = top + rows
    border = (70, 110, 170) if hovered else (96, 122, 160)
    light = (250, 252, 255, 240) if hovered else (236, 241, 248, 225)
    dark = (206, 224, 246, 240) if hovered else (196, 208, 226, 225)
    paint(pixels, width, height, (0, top, width, bottom), rounded_rect(2, top + 2, width - 2, bottom - 2, 12),
          border)
    paint(pixels, width, height, (0, top, width, bottom), rounded_rect(3.5, top + 3.5, width - 3.5, bottom - 3.5, 10.5),
          vertical(light, dark, top, bottom))
    # A soft highlight along the top edge.
    paint(pixels, width, height, (0, top, width, top + 20), rounded_rect(6, top + 5, width - 6, top + 18, 7),
          (255, 255, 255, 70))


def background_single():
    width, height = 180, 180
    pixels = [(0, 0, 0, 0)] * (width * height)
    face(pixels, width, height, 0, 90, True)
    face(pixels, width, height, 91, 89, False)
    return png_bytes(width, height, pixels)


def background_bilevel():
    width, height = 180, 360
    pixels = [(0, 0, 0, 0)] * (width * height)
    for top, hovered in ((0, True), (184, False)):
        face(pixels, width, height, top, 176, hovered)
        # The line between the EPAP and the IPAP half.
        paint(pixels, width, height, (0, top + 86, width, top + 90),
              lambda x, y, t=top: 12 <= x <= width - 12 and t + 87.5 <= y <= t + 88.5, (120, 140, 175, 160))
    return png_bytes(width, height, pixels)


def buttons():
    width, height = 180, 90
    pixels = [(0, 0, 0, 0)] * (width * height)
    for top, up in ((30, True), (53, False)):
        paint(pixels, width, height, (90, top - 2, 109, top + 17), rounded_rect(91.5, top - 0.5, 106.5, top + 14.5, 3),
              (60, 100, 160))
        paint(pixels, width, height, (90, top - 2, 109, top + 17), rounded_rect(92.5, top + 0.5, 105.5, top + 13.5, 2.5),
              vertical((120, 170, 235), (40, 95, 180), top, top + 14))
        if up:
            arrow = triangle((99, top + 3), (103.5, top + 10.5), (94.5, top + 10.5))
        else:
            arrow = triangle((94.5, top + 3.5), (103.5, top + 3.5), (99, top + 11))
        paint(pixels, width, height, (90, top, 109, top + 15), arrow, (255, 255, 255))
    return png_bytes(width, height, pixels)


def display():
    width, height = 180, 90
    pixels = [(0, 0, 0, 0)] * (width * height)
    # The gauge: a dial with ticks and a needle.
    cx, cy, r = 50, 48, 27
    paint(pixels, width, height, (20, 18, 80, 78), circle(cx, cy, r), (70, 100, 150))
    paint(pixels, width, height, (20, 18, 80, 78), circle(cx, cy, r - 2.5), vertical((255, 255, 255), (222, 232, 246), 20, 76))
    for i in range(9):
        angle = math.radians(225 - i * 270 / 8)
        p = (cx + (r - 5) * math.cos(angle), cy - (r - 5) * math.sin(angle))
        q = (cx + (r - 10) * math.cos(angle), cy - (r - 10) * math.sin(angle))
        paint(pixels, width, height, (20, 18, 80, 78), segment(p, q, 1.0), (60, 80, 120))
    for i in range(40):
        angle = math.radians(-45 + i * 60 / 40)
        paint(pixels, width, height, (20, 18, 80, 78),
              circle(cx + (r - 7) * math.cos(angle), cy - (r - 7) * math.sin(angle), 1.3), (215, 60, 60))
    needle = math.radians(110)
    paint(pixels, width, height, (20, 18, 80, 78),
          segment((cx, cy), (cx + (r - 9) * math.cos(needle), cy - (r - 9) * math.sin(needle)), 1.5), (200, 40, 40))
    paint(pixels, width, height, (20, 18, 80, 78), circle(cx, cy, 3.5), (60, 80, 120))
    # The well behind the digits.
    paint(pixels, width, height, (106, 22, 178, 64), rounded_rect(108, 24, 175, 62, 7), (110, 130, 165, 200))
    paint(pixels, width, height, (106, 22, 178, 64), rounded_rect(109.5, 25.5, 173.5, 60.5, 5.5),
          vertical((255, 255, 255, 235), (236, 242, 250, 235), 25, 61))
    return png_bytes(width, height, pixels)


def main():
    for name, draw in (("panel-single.png", background_single), ("panel-bilevel.png", background_bilevel),
                       ("buttons.png", buttons), ("display.png", display)):
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(draw())


if __name__ == "__main__":
    main()
