#!/usr/bin/python3
"""Draws the pictures of the 2D map view (textures and on-map buttons) as PNG
files into <out>/png/. Standard library only; the same input gives the same
bytes. Usage: make_pictures.py <out dir>"""

import math
import os
import struct
import sys
import zlib

# A 3 x 5 pixel font for the numbers on signs and waypoint markers.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "001", "001", "001"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
    "-": ["000", "000", "111", "000", "000"],
}

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
BLACK = (20, 20, 20, 255)
RED = (220, 30, 30, 255)


class Picture:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill_rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def fill_circle(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def fill_polygon(self, pts, c):
        """Even-odd fill, sampled at pixel centres."""
        n = len(pts)
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 < b:
                        self.px[y][x] = c

    def text(self, s, cx, cy, scale, c):
        """Centred text of the small font, scale pixels per font pixel."""
        width = (4 * len(s) - 1) * scale
        x = int(round(cx - width / 2))
        y = int(round(cy - 5 * scale / 2))
        for ch in s:
            for row, bits in enumerate(DIGITS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.fill_rect(x + col * scale, y + row * scale,
                                       x + (col + 1) * scale, y + (row + 1) * scale, c)
            x += 4 * scale

    def png(self):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def car(body):
    """A car seen from above, its nose at the top."""
    p = Picture(30, 34)
    p.fill_polygon([(15, 0), (27, 10), (27, 33), (3, 33), (3, 10)], body)
    p.fill_rect(7, 9, 23, 14, (200, 230, 255, 255))   # windscreen
    p.fill_rect(7, 26, 23, 29, (200, 230, 255, 255))  # rear window
    return p


def pin(colour, w=40, h=54):
    """A map pin whose point is the bottom centre."""
    p = Picture(w, h)
    r = w / 2 - 2
    p.fill_circle(w / 2, r + 2, r, colour)
    p.fill_polygon([(w / 2 - r * 0.7, r + 2 + r * 0.7), (w / 2 + r * 0.7, r + 2 + r * 0.7), (w / 2, h)], colour)
    p.fill_circle(w / 2, r + 2, r * 0.4, WHITE)
    return p


def disc(colour, size=32, label=None, label_colour=WHITE):
    p = Picture(size, size)
    p.fill_circle(size / 2, size / 2, size / 2 - 1, colour)
    if label is not None:
        p.text(label, size / 2, size / 2, max(1, size // 14), label_colour)
    return p


def speed_sign(label):
    p = Picture(48, 48)
    p.fill_circle(24, 24, 23, RED)
    p.fill_circle(24, 24, 18, WHITE)
    p.text(label, 24, 24, 3 if len(label) < 3 else 2, BLACK)
    return p


def arrow(colour, size=32):
    p = Picture(size, size)
    s = size
    p.fill_polygon([(s / 2, 1), (s - 3, s / 2), (s * 0.65, s / 2), (s * 0.65, s - 2),
                    (s * 0.35, s - 2), (s * 0.35, s / 2), (3, s / 2)], colour)
    return p


def button(background, draw):
    p = Picture(32, 32)
    p.fill_circle(16, 16, 15, background)
    draw(p)
    return p


def house(p):
    p.fill_polygon([(16, 6), (26, 15), (6, 15)], WHITE)
    p.fill_rect(9, 15, 23, 25, WHITE)
    p.fill_rect(14, 19, 18, 25, (60, 120, 200, 255))


def magnifier(p):
    p.fill_circle(14, 14, 7, WHITE)
    p.fill_circle(14, 14, 4, (60, 160, 90, 255))
    p.fill_polygon([(18, 19), (20, 17), (26, 23), (24, 25)], WHITE)


def compass(p):
    p.fill_polygon([(16, 5), (24, 26), (16, 21), (8, 26)], WHITE)


def globe(p):
    p.fill_circle(16, 16, 9, WHITE)
    p.fill_rect(7, 15, 25, 17, (40, 140, 210, 255))
    p.fill_rect(15, 7, 17, 25, (40, 140, 210, 255))


def tick():
    p = Picture(48, 48)
    p.fill_circle(24, 24, 23, (40, 170, 70, 255))
    p.fill_polygon([(11, 25), (16, 20), (21, 26), (33, 13), (38, 18), (21, 35)], WHITE)
    return p


def cross():
    p = Picture(48, 48)
    p.fill_circle(24, 24, 23, (200, 50, 50, 255))
    p.fill_polygon([(13, 17), (17, 13), (35, 31), (31, 35)], WHITE)
    p.fill_polygon([(31, 13), (35, 17), (17, 35), (13, 31)], WHITE)
    return p


def traffic_light():
    p = Picture(20, 48)
    p.fill_rect(2, 0, 18, 48, BLACK)
    p.fill_circle(10, 9, 6, RED)
    p.fill_circle(10, 24, 6, (240, 190, 20, 255))
    p.fill_circle(10, 39, 6, (40, 190, 70, 255))
    return p


def sign_light():
    p = Picture(40, 40)
    p.fill_polygon([(20, 1), (39, 37), (1, 37)], RED)
    p.fill_polygon([(20, 9), (33, 33), (7, 33)], WHITE)
    p.fill_rect(17, 14, 23, 32, BLACK)
    p.fill_circle(20, 17, 2, RED)
    p.fill_circle(20, 23, 2, (240, 190, 20, 255))
    p.fill_circle(20, 29, 2, (40, 190, 70, 255))
    return p


def pictures():
    out = {
        "car.png": car((20, 90, 220, 255)),
        "Car_red.png": button((250, 250, 250, 255), lambda p: p.fill_polygon(
            [(16, 4), (24, 11), (24, 28), (8, 28), (8, 11)], RED)),
        "icondest.png": pin((210, 40, 40, 255)),
        "iconstart.png": pin((40, 160, 60, 255)),
        "marker-inside-pink.png": pin((240, 100, 170, 255), 28, 38),
        "direction.png": arrow((250, 250, 250, 255)),
        "Stopline.png": Picture(32, 8, WHITE),
        "sign_empty.png": disc((40, 90, 200, 255), 32),
        "sign_light.png": sign_light(),
        "landmark_trafficlight.png": traffic_light(),
        "home.png": button((60, 120, 200, 255), house),
        "search_map.png": button((60, 160, 90, 255), magnifier),
        "navigation.png": button((230, 130, 30, 255), compass),
        "browser.png": button((40, 140, 210, 255), globe),
        "confrim.png": tick(),
        "cancel.png": cross(),
        "Speedlimit_ng.png": speed_sign("-"),
    }
    for i in range(1, 10):
        out["iconbp%d.png" % i] = disc((240, 150, 30, 255), 35, str(i))
    circles = {"Blue": (40, 90, 220), "Green": (40, 170, 70), "Grey": (140, 140, 140),
               "Orange": (240, 150, 30), "Red": (220, 40, 40), "Yellow": (240, 210, 40)}
    for name, rgb in circles.items():
        out["Circle_%s.png" % name] = disc(rgb + (255,), 24)
    for speed in [5] + list(range(10, 130, 10)):
        out["Speedlimit_%d.png" % speed] = speed_sign(str(speed))
    return out


def write_pictures(folder, named):
    """Writes each picture as PNG under folder by its relative name (folders
    made); a file that already holds the same bytes is left alone."""
    for name, picture in sorted(named.items()):
        data = picture.png()
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py <out dir>")
    write_pictures(os.path.join(sys.argv[1], "png"), pictures())


if __name__ == "__main__":
    main()
