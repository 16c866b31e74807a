#!/usr/bin/env python3
"""Draws SuiteCommon's own pictures (standard library only) into this folder.

    suitecommon/resources/make-pictures.py

- pngbutton.png  400 x 50: one button face in four states side by side
                 (normal, hover, pressed, disabled) for CMyPngButton.
- wait.gif       37 x 37, 16 frames: the wait window's spinner.
- patient-info.png, patient-find.png  32 x 32 window icons of the patient
                 entry and search dialogs.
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
    """Source-over of an opaque colour with coverage alpha onto an RGBA pixel."""
    if alpha <= 0:
        return dst
    da = dst[3] / 255.0
    out_a = alpha + da * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0)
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


def paint(pixels, width, box, inside, colour):
    x0, y0, x1, y1 = box
    for y in range(max(0, int(y0)), int(math.ceil(y1))):
        for x in range(max(0, int(x0)), min(width, int(math.ceil(x1)))):
            a = coverage(inside, x, y)
            if a > 0:
                pixels[y * width + x] = blend(pixels[y * width + x], colour, a)


def button_faces():
    width, height, state = 400, 50, 100
    pixels = [(0, 0, 0, 0)] * (width * height)
    faces = [  # border, fill
        ((96, 112, 136), (224, 230, 238)),   # normal
        ((48, 112, 192), (191, 217, 245)),   # hover
        ((24, 64, 128), (111, 160, 216)),    # pressed
        ((176, 176, 176), (238, 238, 238)),  # disabled
    ]
    for i, (border, fill) in enumerate(faces):
        left = i * state
        paint(pixels, width, (left, 0, left + state, height),
              rounded_rect(left + 2, 2, left + state - 2, height - 2, 8), border)
        paint(pixels, width, (left, 0, left + state, height),
              rounded_rect(left + 4, 4, left + state - 4, height - 4, 6), fill)
    return png_bytes(width, height, pixels)


def person(pixels, size, colour, dx=0.0, scale=1.0):
    s = size * scale
    paint(pixels, size, (0, 0, size, size), circle(dx + s * 0.5, s * 0.3, s * 0.2), colour)
    paint(pixels, size, (0, 0, size, size),
          lambda x, y: y <= s * 0.95 and ((x - dx - s * 0.5) / (s * 0.38)) ** 2
          + ((y - s * 0.95) / (s * 0.42)) ** 2 <= 1, colour)


def icon_info():
    size = 32
    pixels = [(0, 0, 0, 0)] * (size * size)
    paint(pixels, size, (0, 0, size, size), rounded_rect(1, 1, 31, 31, 5), (40, 96, 168))
    person(pixels, size, (255, 255, 255), 2.5, 0.84)
    return png_bytes(size, size, pixels)


def icon_find():
    size = 32
    pixels = [(0, 0, 0, 0)] * (size * size)
    person(pixels, size, (40, 96, 168), -3.0, 0.9)
    paint(pixels, size, (0, 0, size, size), circle(21, 20, 7.5), (64, 64, 64))
    paint(pixels, size, (0, 0, size, size), circle(21, 20, 5.0), (210, 232, 250))
    paint(pixels, size, (0, 0, size, size),
          lambda x, y: abs((x - y) - 1) <= 2.0 and 25.5 <= x <= 31 and 24.5 <= y <= 30, (64, 64, 64))
    return png_bytes(size, size, pixels)


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {}
    next_code = end + 1
    width = min_code_size + 1
    emit(clear, width)
    prefix = None
    for value in indices:
        key = (prefix, value)
        if prefix is None:
            prefix = value
            continue
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            if next_code == (1 << width) and width < 12:
                width += 1
            next_code += 1
        else:
            emit(clear, width)
            table = {}
            next_code = end + 1
            width = min_code_size + 1
        prefix = value
    if prefix is not None:
        emit(prefix, width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def spinner_gif():
    size, frames, dots = 37, 16, 12
    # Palette: 0 transparent (white), 1..15 from light grey to the dark blue.
    dark, light = (32, 80, 150), (225, 230, 238)
    palette = [(255, 255, 255)]
    for i in range(1, 16):
        t = (i - 1) / 14
        palette.append(tuple(round(light[c] + (dark[c] - light[c]) * t) for c in range(3)))
    palette += [(0, 0, 0)] * (16 - len(palette))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF3, 0, 0))
    for colour in palette:
        data.extend(colour)
    data.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")  # loop for ever
    centre, ring, radius = size / 2, 12.5, 3.2
    for f in range(frames):
        index = [0] * (size * size)
        head = f / frames * 2 * math.pi
        for d in range(dots):
            angle = d / dots * 2 * math.pi
            behind = (head - angle) % (2 * math.pi) / (2 * math.pi)  # 0 = the head dot
            level = max(1, round(15 - behind * 14))
            cx = centre + ring * math.sin(angle)
            cy = centre - ring * math.cos(angle)
            inside = circle(cx, cy, radius)
            for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
                for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                    if 0 <= x < size and 0 <= y < size and coverage(inside, x, y) >= 0.5:
                        index[y * size + x] = level
        # 60 ms a frame, transparent index 0, frames replace each other.
        data.extend(b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", 6) + b"\x00\x00")
        data.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0))
        data.append(4)
        data.extend(lzw_encode(index, 4))
    data.append(0x3B)
    return bytes(data)


def main():
    outputs = {
        "pngbutton.png": button_faces(),
        "wait.gif": spinner_gif(),
        "patient-info.png": icon_info(),
        "patient-find.png": icon_find(),
    }
    for name, content in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(content)
        print(name, len(content))


if __name__ == "__main__":
    main()
