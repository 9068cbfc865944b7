#!/usr/bin/python3
"""Draws the program's own pictures into <out>/icon/map.png (the window icon)
and <out>/module/navigation.png (the navigation page's icon), with the
drawing helpers of make_pictures.py. Usage: make_app_pictures.py <out dir>"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures as mp  # noqa: E402


def folded_map(p):
    """A folded map: three panels with a red route across."""
    colours = [(90, 170, 90, 255), (120, 200, 120, 255), (90, 170, 90, 255)]
    w = p.w // 3
    for i, c in enumerate(colours):
        p.fill_rect(i * w + 4, 8, (i + 1) * w + 4, p.h - 8, c)
    for x in range(8, p.w - 8):
        y = p.h // 2 + int(8 * ((x // 6) % 2 * 2 - 1) * 0.5)
        p.fill_rect(x, y - 1, x + 1, y + 2, mp.RED)


def pictures():
    icon = mp.Picture(48, 48)
    folded_map(icon)
    return {
        os.path.join("icon", "map.png"): icon,
        os.path.join("module", "navigation.png"): mp.button((230, 130, 30, 255), mp.compass),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_app_pictures.py <out dir>")
    for name, picture in sorted(pictures().items()):
        path = os.path.join(sys.argv[1], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = picture.png()
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
