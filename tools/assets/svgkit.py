"""Small helpers for writing SVG pictures as text and rendering them with rsvg-convert.

Everything here is deterministic: the random source is a fixed LCG, numbers are printed with a
fixed precision, and rendering goes through rsvg-convert, which writes no timestamps.
"""
import math
import os
import re
import subprocess

FONT = "DejaVu Sans"


class Rng:
    """A tiny linear congruential generator, so the art never depends on a library's random."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0

    def uni(self, a, b):
        return a + (b - a) * self.next()

    def pick(self, seq):
        return seq[int(self.next() * len(seq)) % len(seq)]


def f(v):
    """Fixed-precision number for SVG text."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in points)


def svg(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n'
            % (w, h, w, h, defs, body))


def lin(id_, stops, x1=0, y1=0, x2=0, y2=1, units=None):
    u = ' gradientUnits="userSpaceOnUse"' if units else ""
    s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a))
                for o, c, a in _stops(stops))
    return '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>' % (
        id_, f(x1), f(y1), f(x2), f(y2), u, s)


def rad(id_, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
    u = ' gradientUnits="userSpaceOnUse"' if units else ""
    fxy = ""
    if fx is not None:
        fxy = ' fx="%s" fy="%s"' % (f(fx), f(fy))
    s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a))
                for o, c, a in _stops(stops))
    return '<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>' % (
        id_, f(cx), f(cy), f(r), fxy, u, s)


def _stops(stops):
    for st in stops:
        if len(st) == 2:
            yield st[0], st[1], 1
        else:
            yield st


def blur(id_, sd, pad=1.0):
    p = int(pad * 100)
    return ('<filter id="%s" x="-%d%%" y="-%d%%" width="%d%%" height="%d%%">'
            '<feGaussianBlur stdDeviation="%s"/></filter>' % (id_, p, p, 100 + 2 * p, 100 + 2 * p, f(sd)))


def mirror_x(points, w):
    return [(w - x, y) for x, y in points]


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def text(x, y, s, size, fill="#fff", stroke=None, sw=0, anchor="middle", weight="bold", extra="",
         sx=1.0):
    """Bold sans text; sx condenses it horizontally around x (to fit a box)."""
    st = ""
    if stroke:
        st = ' stroke="%s" stroke-width="%s" stroke-linejoin="round" paint-order="stroke"' % (stroke, f(sw))
    x0 = 0
    if sx != 1.0 and anchor != "start":
        # rsvg misplaces anchored text under a non-uniform scale: anchor at the start instead,
        # using the width that fit() measured
        wd = _measure_cache[(s, size, weight)]
        x0 = -wd / 2.0 if anchor == "middle" else -wd
        anchor = "start"
    t = ('<text x="%s" y="0" font-family="%s" font-weight="%s" font-size="%s" text-anchor="%s" '
         'fill="%s"%s%s>%s</text>' % (f(x0), FONT, weight, f(size), anchor, fill, st, extra, esc(s)))
    return '<g transform="translate(%s,%s) scale(%s,1)">%s</g>' % (f(x), f(y), f(sx), t)


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


_measure_cache = {}


def measure(s, size, tmpdir, weight="bold"):
    """Width in pixels of the inked text, measured by rendering it once."""
    key = (s, size, weight)
    if key in _measure_cache:
        return _measure_cache[key]
    w = int(size * len(s) + 40)
    h = int(size * 2)
    body = ('<text x="10" y="%s" font-family="%s" font-weight="%s" font-size="%s" fill="#fff">%s</text>'
            % (f(size * 1.4), FONT, weight, f(size), esc(s)))
    path = os.path.join(tmpdir, "measure.svg")
    with open(path, "w") as fh:
        fh.write(svg(w, h, body))
    png = os.path.join(tmpdir, "measure.png")
    subprocess.run(["rsvg-convert", path, "-o", png], check=True)
    out = subprocess.run(["convert", png, "-alpha", "extract", "-trim", "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True).stdout.strip()
    _measure_cache[key] = int(out)
    return _measure_cache[key]


def fit(s, size, maxw, tmpdir, weight="bold"):
    """Horizontal scale that makes the text at most maxw wide."""
    w = measure(s, size, tmpdir, weight)
    return min(1.0, maxw / float(w))


def prefix_ids(svg_text, pfx):
    """Makes the ids of one picture unique before it is nested in a bigger one."""
    svg_text = re.sub(r'id="([^"]+)"', lambda m: 'id="%s%s"' % (pfx, m.group(1)), svg_text)
    svg_text = re.sub(r'url\(#([^)]+)\)', lambda m: 'url(#%s%s)' % (pfx, m.group(1)), svg_text)
    svg_text = re.sub(r'href="#([^"]+)"', lambda m: 'href="#%s%s"' % (pfx, m.group(1)), svg_text)
    return svg_text


def inner(svg_text):
    """The <defs> and body of a picture written by svg(), for nesting."""
    start = svg_text.index(">") + 1
    end = svg_text.rindex("</svg>")
    return svg_text[start:end]


def render(svg_path, png_path):
    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)
