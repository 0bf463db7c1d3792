#!/usr/bin/env python3
"""Draws the application icon from the game's own fighter and renders the icon set.

usage: icons.py DIST_DIR RESOURCES_DIR

Writes DIST_DIR/icons/hicolor/NxN/apps/zorvane.png for the usual theme sizes and
DIST_DIR/icons/hicolor/scalable/apps/zorvane.svg (the desktop's icon theme), the 192 and 512 pixel
icons of the web app manifest and its maskable 512 pixel one in DIST_DIR/icons/web/, and RESOURCES_DIR/icon.png, the window icon.
"""
import os
import subprocess
import sys

import sprites
from svgkit import Rng, f, inner, lin, prefix_ids, rad, svg

THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
WEB_SIZES = (192, 512)
WINDOW_SIZE = 128
MASKABLE_SIZE = 512
S = 256  # the drawing's own size


def icon_svg(maskable=False):
    """The icon: the fighter, nose up, under two shots, on a night sky. The maskable one fills the
    whole square with the sky (the system cuts its own shape out of it) and keeps the fighter inside
    the centred circle of 80 % of the side that every such shape contains."""
    d = [
        rad("sky", [(0, "#24408c"), (0.6, "#101c52"), (1, "#050a26")], 0.5, 0.38, 0.75),
        lin("rim", [(0, "#5fb8ff"), (1, "#1a3a8a")]),
        rad("glow", [(0, "#60d8ff", 0.55), (1, "#1a60ff", 0)]),
    ]
    if maskable:
        b = ['<rect width="256" height="256" fill="url(#sky)"/>']
        # drawn smaller about the centre: the fighter and the shots within 102 of it
        k = 0.8
    else:
        b = ['<rect x="8" y="8" width="240" height="240" rx="52" fill="url(#sky)" stroke="url(#rim)" stroke-width="6"/>']
        k = 1.0
    # (x, y) of the square drawing at scale k about the centre
    at = lambda x, y: (128 + (x - 128) * k, 128 + (y - 128) * k)
    rng = Rng(11)
    for _ in range(16):
        x, y = rng.uni(34, 222), rng.uni(30, 226)
        if 76 < x < 180 and 40 < y < 230:
            continue  # keep the fighter's outline clean
        b.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>' % (
            f(x), f(y), f(rng.uni(1.6, 3.4)), f(rng.uni(0.55, 0.95))))
    gx, gy = at(128, 140)
    b.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#glow)"/>' % (f(gx), f(gy), f(86 * k), f(96 * k)))
    # two shots ahead of the nose
    shot = prefix_ids(inner(sprites.bullet(1)), "shot_")
    for x in (104, 140):
        sx, sy = at(x, 18)
        b.append('<svg x="%s" y="%s" width="%s" height="%s" viewBox="0 0 10 20">%s</svg>' % (
            f(sx), f(sy), f(12 * k), f(24 * k), shot))
    # the fighter, nose up, filling most of the square
    plane = prefix_ids(inner(sprites.plane(0)), "plane_")
    px, py = at(40, 44)
    b.append('<svg x="%s" y="%s" width="%s" height="%s" viewBox="0 5 100 114">%s</svg>' % (
        f(px), f(py), f(176 * k), f(200 * k), plane))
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
    maskable = os.path.join(dist, "icons", "web", "zorvane-maskable.svg")
    with open(maskable, "w") as fh:
        fh.write(icon_svg(maskable=True))
    render(maskable, MASKABLE_SIZE, os.path.join(dist, "icons", "web", "zorvane-maskable-%d.png" % MASKABLE_SIZE))
    os.remove(maskable)
    render(scalable, WINDOW_SIZE, os.path.join(resources, "icon.png"))


if __name__ == "__main__":
    main()
