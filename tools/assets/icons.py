#!/usr/bin/env python3
"""Draws the application icon from the game's own fighter and renders the icon set.

usage: icons.py DIST_DIR RESOURCES_DIR

Writes DIST_DIR/icons/hicolor/NxN/apps/zorvane.png for the usual theme sizes and
DIST_DIR/icons/hicolor/scalable/apps/zorvane.svg (the desktop's icon theme), the 192 and 512 pixel
icons of the web app manifest in DIST_DIR/icons/web/, and RESOURCES_DIR/icon.png, the window icon.
"""
import os
import subprocess
import sys

import sprites
from svgkit import Rng, f, inner, lin, prefix_ids, rad, svg

THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
WEB_SIZES = (192, 512)
WINDOW_SIZE = 128
S = 256  # the drawing's own size


def icon_svg():
    d = [
        rad("sky", [(0, "#24408c"), (0.6, "#101c52"), (1, "#050a26")], 0.5, 0.38, 0.75),
        lin("rim", [(0, "#5fb8ff"), (1, "#1a3a8a")]),
        rad("glow", [(0, "#60d8ff", 0.55), (1, "#1a60ff", 0)]),
    ]
    b = ['<rect x="8" y="8" width="240" height="240" rx="52" fill="url(#sky)" stroke="url(#rim)" stroke-width="6"/>']
    rng = Rng(11)
    for _ in range(16):
        x, y = rng.uni(34, 222), rng.uni(30, 226)
        if 76 < x < 180 and 40 < y < 230:
            continue  # keep the fighter's outline clean
        b.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>' % (
            f(x), f(y), f(rng.uni(1.6, 3.4)), f(rng.uni(0.55, 0.95))))
    b.append('<ellipse cx="128" cy="140" rx="86" ry="96" fill="url(#glow)"/>')
    # two shots ahead of the nose
    shot = prefix_ids(inner(sprites.bullet(1)), "shot_")
    for x in (104, 140):
        b.append('<svg x="%d" y="18" width="12" height="24" viewBox="0 0 10 20">%s</svg>' % (x, shot))
    # the fighter, nose up, filling most of the square
    plane = prefix_ids(inner(sprites.plane(0)), "plane_")
    b.append('<svg x="40" y="44" width="176" height="200" viewBox="0 5 100 114">%s</svg>' % plane)
    return svg(S, S, "\n".join(b), "".join(d))


def render(svg_path, size, png_path):
    os.makedirs(os.path.dirname(png_path), exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), svg_path, "-o", png_path], check=True)


def main():
    dist, resources = sys.argv[1], sys.argv[2]
    hicolor = os.path.join(dist, "icons", "hicolor")
    scalable = os.path.join(hicolor, "scalable", "apps", "zorvane.svg")
    os.makedirs(os.path.dirname(scalable), exist_ok=True)
    with open(scalable, "w") as fh:
        fh.write(icon_svg())
    for n in THEME_SIZES:
        render(scalable, n, os.path.join(hicolor, "%dx%d" % (n, n), "apps", "zorvane.png"))
    for n in WEB_SIZES:
        render(scalable, n, os.path.join(dist, "icons", "web", "zorvane-%d.png" % n))
    render(scalable, WINDOW_SIZE, os.path.join(resources, "icon.png"))


if __name__ == "__main__":
    main()
