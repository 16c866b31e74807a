#!/usr/bin/env python3
"""Draws the Launcher's own pictures (standard library only) into this folder.

    launcher/resources/make-pictures.py

- panel.png        800 x 460: the panel; pure white (255, 255, 255) is
                   see-through, so the rounded corners are white.
- acquisition.png, analysis.png, studydesk.png
                   800 x 200: one program button in four 200 x 200 looks side
                   by side (normal, hover, pressed, disabled).
- quit.png         320 x 80: the quit button in the same four looks.
The files are committed; run this again only to change a picture.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 3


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
    corners = [inside(x + 0.01, y + 0.01), inside(x + 0.99, y + 0.01), inside(x + 0.01, y + 0.99),
               inside(x + 0.99, y + 0.99)]
    if all(corners):
        return 1.0
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                hits += 1
    if hits == 0 and not any(corners):
        return 0.0
    return hits / (SAMPLES * SAMPLES)


def blend(dst, colour, alpha):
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


def ring(cx, cy, r0, r1, gap_from=None, gap_to=None):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not r0 * r0 <= d <= r1 * r1:
            return False
        if gap_from is None:
            return True
        angle = math.degrees(math.atan2(cx - x, cy - y))  # 0 straight up
        return not gap_from <= angle <= gap_to
    return inside


def segment(p, q, half_width):
    def inside(x, y):
        dx, dy = q[0] - p[0], q[1] - p[1]
        t = max(0.0, min(1.0, ((x - p[0]) * dx + (y - p[1]) * dy) / (dx * dx + dy * dy)))
        return (x - p[0] - t * dx) ** 2 + (y - p[1] - t * dy) ** 2 <= half_width * half_width
    return inside


def polyline(points, half_width):
    parts = [segment(points[i], points[i + 1], half_width) for i in range(len(points) - 1)]
    return lambda x, y: any(part(x, y) for part in parts)


def paint(pixels, width, height, box, inside, colour):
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


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def panel():
    width, height = 800, 460
    pixels = [(255, 255, 255, 255)] * (width * height)
    plate = rounded_rect(3, 3, 797, 457, 26)
    paint(pixels, width, height, (0, 0, width, height), plate, (110, 140, 160))
    paint(pixels, width, height, (0, 0, width, height), rounded_rect(5, 5, 795, 455, 24),
          vertical((246, 249, 252), (214, 228, 238), 5, 420))
    # The footer band.
    paint(pixels, width, height, (0, 414, width, height),
          lambda x, y: y >= 418 and rounded_rect(5, 5, 795, 455, 24)(x, y), vertical((70, 92, 108), (48, 66, 80), 418, 455))
    # A faint sleep wave across the middle.
    wave = [(x, 330 + 14 * math.sin(x / 42.0) * math.exp(-((x - 400) / 330.0) ** 2)) for x in range(30, 771, 6)]
    paint(pixels, width, height, (20, 300, 780, 360), polyline(wave, 1.6), (150, 185, 205))
    return png_bytes(width, height, pixels)


LOOKS = [  # tile colour change per look: normal, hover, pressed, disabled
    ("normal", 0.0), ("hover", 0.25), ("pressed", -0.2), ("disabled", None)]


def tile_colours(base, look):
    name, amount = look
    if amount is None:
        grey = round(sum(base) / 3 * 0.4 + 150)
        return (grey, grey, grey), (grey - 30, grey - 30, grey - 30), (235, 235, 235)
    if amount >= 0:
        top = mix(base, (255, 255, 255), 0.35 + amount)
    else:
        top = mix(base, (0, 0, 0), -amount)
    bottom = mix(base, (0, 0, 0), 0.15 - min(0.0, amount))
    return top, bottom, (255, 255, 255)


def module_button(base, icon):
    size = 200
    width, height = size * 4, size
    pixels = [(0, 0, 0, 0)] * (width * height)
    for i, look in enumerate(LOOKS):
        left = i * size
        shift = 3 if look[0] == "pressed" else 0
        top, bottom, ink = tile_colours(base, look)
        box = (left, 0, left + size, size)
        paint(pixels, width, height, box, rounded_rect(left + 12 + shift, 12 + shift, left + 190, 190, 28),
              (0, 0, 0, 40))  # shadow
        paint(pixels, width, height, box, rounded_rect(left + 8 + shift, 8 + shift, left + 186 + shift, 186 + shift, 28),
              vertical(top, bottom, 8, 186))
        paint(pixels, width, height, box,
              rounded_rect(left + 16 + shift, 14 + shift, left + 178 + shift, 70 + shift, 22), (255, 255, 255, 45))
        icon(pixels, width, height, left + shift, shift, ink)
    return png_bytes(width, height, pixels)


def icon_acquisition(pixels, width, height, left, top, ink):
    # A recording trace over a baseline.
    points = [(left + 40, top + 100), (left + 70, top + 100), (left + 82, top + 70), (left + 96, top + 138),
              (left + 110, top + 52), (left + 122, top + 118), (left + 132, top + 100), (left + 160, top + 100)]
    paint(pixels, width, height, (left, top, left + 200, top + 200), polyline(points, 5.5), ink)
    paint(pixels, width, height, (left, top, left + 200, top + 200), circle(left + 160, top + 100, 9), ink)


def icon_analysis(pixels, width, height, left, top, ink):
    # Bars and a magnifier.
    for i, h in enumerate((50, 80, 35, 65)):
        x = left + 44 + i * 26
        paint(pixels, width, height, (x, top + 60, x + 20, top + 150),
              rounded_rect(x, top + 146 - h, x + 18, top + 146, 4), ink)
    paint(pixels, width, height, (left + 100, top + 40, left + 170, top + 110),
          ring(left + 132, top + 72, 17, 25), ink)
    paint(pixels, width, height, (left + 140, top + 80, left + 175, top + 115),
          segment((left + 150, top + 90), (left + 166, top + 106), 6), ink)


def icon_studydesk(pixels, width, height, left, top, ink):
    # A folder with a card in it.
    paint(pixels, width, height, (left, top, left + 200, top + 200), rounded_rect(left + 40, top + 58, left + 96, top + 84, 8),
          ink)
    paint(pixels, width, height, (left, top, left + 200, top + 200), rounded_rect(left + 40, top + 70, left + 160, top + 146, 10),
          ink)
    paint(pixels, width, height, (left, top, left + 200, top + 200),
          rounded_rect(left + 56, top + 90, left + 144, top + 100, 4), (0, 0, 0, 60))
    paint(pixels, width, height, (left, top, left + 200, top + 200),
          rounded_rect(left + 56, top + 110, left + 124, top + 120, 4), (0, 0, 0, 60))


def quit_button():
    size = 80
    width, height = size * 4, size
    pixels = [(0, 0, 0, 0)] * (width * height)
    base = (190, 70, 60)
    for i, look in enumerate(LOOKS):
        left = i * size
        shift = 2 if look[0] == "pressed" else 0
        top, bottom, ink = tile_colours(base, look)
        box = (left, 0, left + size, size)
        paint(pixels, width, height, box, circle(left + 41 + shift, 41 + shift, 35), (0, 0, 0, 50))
        paint(pixels, width, height, box, circle(left + 39 + shift, 39 + shift, 35), vertical(top, bottom, 4, 74))
        cx, cy = left + 39 + shift, 39 + shift
        paint(pixels, width, height, box, ring(cx, cy, 14, 19.5, -32, 32), ink)
        paint(pixels, width, height, box, segment((cx, cy - 24), (cx, cy - 6), 3), ink)
    return png_bytes(width, height, pixels)


def main():
    pictures = (("panel.png", panel),
                ("acquisition.png", lambda: module_button((30, 140, 150), icon_acquisition)),
                ("analysis.png", lambda: module_button((50, 105, 185), icon_analysis)),
                ("studydesk.png", lambda: module_button((215, 130, 40), icon_studydesk)),
                ("quit.png", quit_button))
    for name, draw in pictures:
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(draw())


if __name__ == "__main__":
    main()
