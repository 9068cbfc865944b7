#!/usr/bin/python3
"""Draws the program's own pictures into <out>/icon/map.png (the window icon),
<out>/module/navigation.png (the navigation page's icon) and the simulation
toolbar's buttons under <out>/png/, with the drawing helpers of
make_pictures.py. Usage: make_app_pictures.py <out dir>"""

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


DARK = (50, 60, 70, 255)


def play(p):
    p.fill_polygon([(10, 7), (10, 25), (25, 16)], DARK)


def pause(p):
    p.fill_rect(9, 8, 14, 24, DARK)
    p.fill_rect(18, 8, 23, 24, DARK)


def stop(p):
    p.fill_rect(9, 9, 23, 23, DARK)


def double_arrow(forward):
    def draw(p):
        if forward:
            p.fill_polygon([(5, 8), (5, 24), (16, 16)], DARK)
            p.fill_polygon([(15, 8), (15, 24), (26, 16)], DARK)
        else:
            p.fill_polygon([(27, 8), (27, 24), (16, 16)], DARK)
            p.fill_polygon([(17, 8), (17, 24), (6, 16)], DARK)
    return draw


def toolbar_button(draw):
    p = mp.Picture(32, 32)
    draw(p)
    return p


def pictures():
    icon = mp.Picture(48, 48)
    folded_map(icon)
    return {
        os.path.join("icon", "map.png"): icon,
        os.path.join("module", "navigation.png"): mp.button((230, 130, 30, 255), mp.compass),
        os.path.join("png", "simu_play.png"): toolbar_button(play),
        os.path.join("png", "simu_pause.png"): toolbar_button(pause),
        os.path.join("png", "simu_stop.png"): toolbar_button(stop),
        os.path.join("png", "speed_up.png"): toolbar_button(double_arrow(True)),
        os.path.join("png", "speed_down.png"): toolbar_button(double_arrow(False)),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_app_pictures.py <out dir>")
    mp.write_pictures(sys.argv[1], pictures())


if __name__ == "__main__":
    main()
