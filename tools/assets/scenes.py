"""Full-screen pictures: the scrolling space backgrounds, the star layer, the menu and splash art, the title."""
import math

from svgkit import Rng, blur, f, fit, lin, pts, rad, star_points, svg, text
from sprites import plane_parts

W = 540
PERIOD = 1198  # two copies stacked with 2 points of overlap must join: rows repeat every 1198
NEBULA = ["#5a2a9a", "#1e3a9a", "#0f5a8a", "#8a1a7a", "#3a1a8a", "#14508a"]


def soft(colour, peak):
    """Radial stops that fall to nothing with zero slope at the rim, so no edge shows."""
    return [(t, colour, peak * (1 - t * t) ** 3) for t in (0, 0.15, 0.3, 0.45, 0.6, 0.72, 0.84, 0.93, 1)]


def nebula_defs(p=""):
    d = []
    for i, c in enumerate(NEBULA):
        d.append(rad("%sn%d" % (p, i), soft(c, 0.5)))
    d.append(rad(p + "dark", soft("#02030a", 0.6)))
    d.append(rad(p + "sg", [(0, "#ffffff", 0.9), (0.25, "#cfe0ff", 0.35), (1, "#9ab8ff", 0)]))
    return "".join(d)


def blob(p, x, y, rx, ry, rot, i, period=None):
    """A soft nebula ellipse; with a period it is drawn with its wrap-around copies."""
    out = []
    offs = (-period, 0, period) if period else (0,)
    for o in offs:
        out.append('<ellipse cx="0" cy="0" rx="%s" ry="%s" fill="url(#%s)" transform="translate(%s,%s) rotate(%s)"/>' % (
            f(rx), f(ry), ("%sn%d" % (p, i)) if i >= 0 else p + "dark", f(x), f(y + o), f(rot)))
    return "".join(out)


def nebula_field(p, seed_edge, seed_mid, n_edge=7, n_mid=9):
    """Blobs near the seam come from seed_edge (shared by bg1 and bg2), the others from seed_mid."""
    out = []
    r = Rng(seed_edge)
    for k in range(n_edge):
        y = r.uni(-160, 160)
        out.append(blob(p, r.uni(-40, W + 40), y, r.uni(140, 300), r.uni(80, 170), r.uni(-40, 40),
                        r.pick(range(len(NEBULA))), PERIOD))
    r = Rng(seed_mid)
    for k in range(n_mid):
        # kept well away from the seam so both variants meet the same edge content
        # (every point of a blob lies within its rx of the centre: rows 0..259 and 939..1197 only
        # ever hold edge blobs)
        y = r.uni(480, PERIOD - 480)
        out.append(blob(p, r.uni(-20, W + 20), y, r.uni(130, 220), r.uni(70, 150), r.uni(-50, 50),
                        r.pick(range(len(NEBULA)))))
    for k in range(3):
        out.append(blob(p, r.uni(0, W), r.uni(460, PERIOD - 460), r.uni(100, 200), r.uni(40, 90), r.uni(-30, 30), -1))
    return "".join(out)


def dust(seed, n, period, rmin=0.4, rmax=1.0, amin=0.25, amax=0.7):
    r = Rng(seed)
    out = []
    cols = ["#ffffff", "#cfe0ff", "#ffe8c8", "#bfd0ff"]
    for k in range(n):
        x, y = r.uni(0, W), r.uni(0, period)
        rr = r.uni(rmin, rmax)
        a = r.uni(amin, amax)
        c = r.pick(cols)
        for o in (-period, 0, period):
            yy = y + o
            if -4 < yy < period + 6:
                out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="%s"/>' % (f(x), f(yy), f(rr), c, f(a)))
    return "".join(out)


MARGIN = 200  # rendered above and below the period and cropped away, so the haze blur has no edge
MARGIN_X = 100  # likewise at the sides, so the haze does not fade towards the screen edges


def periodic(body, defs):
    """A picture of one period with margins of content all round, cropped away by the build."""
    return svg(W + 2 * MARGIN_X, PERIOD + 2 * MARGIN,
               '<g transform="translate(%d,%d)">%s</g>' % (MARGIN_X, MARGIN, body), defs)


def space_bg(variant):
    """bg1 / bg2: periodic deep space. The build crops the margins and appends rows 0-1 to reach 1200."""
    h = PERIOD
    d = nebula_defs() + ('<filter id="haze" filterUnits="userSpaceOnUse" x="-200" y="%d" width="940" height="%d">'
                         '<feGaussianBlur stdDeviation="16"/></filter>' % (-2 * MARGIN, h + 4 * MARGIN))
    b = ['<rect x="%d" y="%d" width="%d" height="%d" fill="#060a1e"/>' % (-MARGIN_X, -MARGIN, W + 2 * MARGIN_X, h + 2 * MARGIN)]
    b.append('<g filter="url(#haze)">%s</g>' % nebula_field("", 1001, 2001 if variant == 1 else 2002))
    b.append(dust(3001, 260, h))
    # one landmark in the middle band, where the two variants may differ
    if variant == 1:
        pd, pb = planet("bp", 440, 610, 30, "#9fd0ff", "#2a3a7a", "#7fc8ff")
    else:
        pd, pb = galaxy("bg", 120, 640)
    d += pd
    b.append('<g opacity="0.85">%s</g>' % pb)
    return periodic("".join(b), d)


def galaxy(p, cx, cy):
    """A far spiral galaxy: a bright core, a soft disc and two blurred arms, tilted."""
    d = rad(p + "core", [(0, "#fff8e8", 0.95), (0.3, "#ffd8a0", 0.5), (1, "#ff9a60", 0)])
    d += rad(p + "disc", soft("#8aa8ff", 0.4))
    d += blur(p + "ab", 3.5)
    b = ['<g transform="translate(%s,%s) rotate(-25) scale(1,0.42)">' % (f(cx), f(cy))]
    b.append('<circle cx="0" cy="0" r="78" fill="url(#%sdisc)"/>' % p)
    for k in (0, 1):
        pts_ = []
        for i in range(40):
            t = i / 39.0
            a = k * math.pi + t * 3.4
            r = 10 + 62 * t
            pts_.append((r * math.cos(a), r * math.sin(a)))
        b.append('<polyline points="%s" fill="none" stroke="#c8d8ff" stroke-width="9" stroke-opacity="0.45" '
                 'stroke-linecap="round" filter="url(#%sab)"/>' % (pts(pts_), p))
    b.append('<circle cx="0" cy="0" r="26" fill="url(#%score)"/>' % p)
    b.append('</g>')
    return d, "".join(b)


def star_layer():
    """star1: transparent, periodic stars: many small points and a few glowing sparkles."""
    h = PERIOD
    d = nebula_defs()
    b = [dust(4001, 150, h, 0.7, 1.5, 0.55, 1.0)]
    r = Rng(4002)
    for k in range(22):
        x, y = r.uni(10, W - 10), r.uni(0, h)
        s = r.uni(5, 11)
        for o in (-h, 0, h):
            yy = y + o
            if -20 < yy < h + 20:
                b.append(sparkle(x, yy, s))
    return periodic("".join(b), d)


def sparkle(x, y, s, p=""):
    return ('<circle cx="%s" cy="%s" r="%s" fill="url(#%ssg)"/>'
            '<path d="M%s,%s L%s,%s M%s,%s L%s,%s" stroke="#ffffff" stroke-width="%s" stroke-linecap="round" opacity="0.85"/>'
            '<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>') % (
        f(x), f(y), f(s), p,
        f(x - s), f(y), f(x + s), f(y), f(x), f(y - s), f(x), f(y + s), f(s * 0.12),
        f(x), f(y), f(s * 0.18))


def title_word(s, w, h, size, tmp, p=""):
    """defs and body of the bold, metallic title word centred in w x h."""
    d = [lin(p + "tg", [(0, "#ffffff"), (0.45, "#a8f4ff"), (0.55, "#3ab8ff"), (1, "#1a4ad8")]),
         lin(p + "sw", [(0, "#ff4a00", 0), (0.3, "#ff9a2a"), (0.7, "#ffe07a"), (1, "#ffe07a", 0)], 0, 0, 1, 0),
         blur(p + "tb", 6)]
    sx = fit(s, size, w - 30, tmp)
    y = h / 2.0 + size * 0.33
    b = [text(w / 2.0, y, s, size, "#3ac8ff", "#3ac8ff", 8, sx=sx).replace("<g ", '<g opacity="0.7" filter="url(#%stb)" ' % p, 1),
         text(w / 2.0, y, s, size, "url(#%stg)" % p, "#081040", 7, sx=sx),
         '<path d="M%s,%s L%s,%s L%s,%s Z" fill="url(#%ssw)"/>' % (f(30), f(y + 10), f(w - 30), f(y + 6), f(w - 40), f(y + 14), p)]
    return "".join(d), "".join(b)


def logo_word(tmp):
    w, h = 440, 120
    d, b = title_word("Zorvane", w, h, 92, tmp)
    return svg(w, h, b, d)


def planet(p, cx, cy, r, c1, c2, rim, rings=False):
    d = [rad(p + "pl", [(0, c1), (0.7, c2), (1, "#05060f")], 0.35, 0.3, 0.85),
         rad(p + "at", [(0.86, rim, 0), (0.93, rim, 0.55), (1, rim, 0)])]
    b = ['<circle cx="%s" cy="%s" r="%s" fill="url(#%sat)"/>' % (f(cx), f(cy), f(r * 1.08), p),
         '<circle cx="%s" cy="%s" r="%s" fill="url(#%spl)"/>' % (f(cx), f(cy), f(r), p)]
    if rings:
        ring = ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="%s" opacity="%s" '
                'transform="rotate(-18 %s %s)"/>')
        b.append(ring % (f(cx), f(cy), f(r * 1.9), f(r * 0.45), "#d8c8ff", f(r * 0.18), "0.55", f(cx), f(cy)))
        b.append(ring % (f(cx), f(cy), f(r * 1.6), f(r * 0.37), "#ffffff", f(r * 0.05), "0.5", f(cx), f(cy)))
        # the near half of the planet in front of the ring
        b.append('<clipPath id="%sfr"><rect x="%s" y="%s" width="%s" height="%s" transform="rotate(-18 %s %s)"/></clipPath>' % (
            p, f(cx - r * 2), f(cy), f(r * 4), f(r * 2), f(cx), f(cy)))
        b.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%spl)" clip-path="url(#%sfr)"/>' % (f(cx), f(cy), f(r), p, p))
    return "".join(d), "".join(b)


def space_backdrop(h, seed, p=""):
    d = nebula_defs(p) + lin(p + "sky", [(0, "#03050f"), (0.5, "#0a0f2a"), (1, "#120a2a")])
    b = ['<rect width="%d" height="%d" fill="url(#%ssky)"/>' % (W, h, p)]
    d += ('<filter id="%shaze" filterUnits="userSpaceOnUse" x="-200" y="-200" width="940" height="%d">'
          '<feGaussianBlur stdDeviation="16"/></filter>' % (p, h + 400))
    r = Rng(seed)
    neb = []
    for k in range(12):
        neb.append(blob(p, r.uni(-20, W + 20), r.uni(0, h), r.uni(140, 300), r.uni(70, 160), r.uni(-50, 50),
                        r.pick(range(len(NEBULA)))))
    b.append('<g filter="url(#%shaze)">%s</g>' % (p, "".join(neb)))
    b.append(dust(seed + 1, 320, h, 0.4, 1.3, 0.3, 0.9))
    r = Rng(seed + 2)
    for k in range(14):
        b.append(sparkle(r.uni(10, W - 10), r.uni(10, h - 10), r.uni(4, 9), p))
    return d, "".join(b)


def welcome_bg():
    """Menu background, drawn from its lower-left corner: the lower 960 rows hold what matters."""
    h = 1200
    d, b = space_backdrop(h, 5001)
    d2, b2 = planet("ring", 445, 640, 42, "#e0a0ff", "#5a2a9a", "#d8a0ff", rings=True)
    d3, b3 = planet("moon", 80, 330, 26, "#c8e0ff", "#3a5a8a", "#9fd8ff")
    # a large world along the bottom edge, behind the buttons
    d4, b4 = planet("world", 270, 1820, 720, "#2a7ad8", "#0a1a4a", "#5ae0ff")
    glow = rad("hz", [(0, "#3ab8ff", 0.35), (1, "#3ab8ff", 0)])
    b5 = '<ellipse cx="270" cy="1110" rx="420" ry="120" fill="url(#hz)"/>'
    # city lights on the night side
    r = Rng(5101)
    lights = []
    for k in range(90):
        a = r.uni(-0.5, 0.5)
        dd = r.uni(6, 90)
        x = 270 + (720 - dd) * math.sin(a)
        y = 1820 - (720 - dd) * math.cos(a)
        if y < 1200:
            lights.append('<circle cx="%s" cy="%s" r="%s" fill="#ffd27a" opacity="%s"/>' % (
                f(x), f(y), f(r.uni(0.6, 1.4)), f(r.uni(0.3, 0.8))))
    return svg(W, h, b + b2 + b3 + b5 + b4 + "".join(lights), d + d2 + d3 + d4 + glow)


def splash(tmp):
    """firstload: centred on the window; rows 120..1080 show on a 960-point screen, rows 240..960
    on a tablet's 720, so everything drawn over the backdrop lies within those."""
    h = 1200
    d, b = space_backdrop(h, 6001)
    td, tb = title_word("ZORVANE", 500, 140, 96, tmp, "t")
    pd, pb = plane_parts("pl", 0)
    glow = rad("pg", [(0, "#ff9a2a", 0.45), (0.5, "#3a6aff", 0.18), (1, "#3a6aff", 0)])
    out = [b,
           '<ellipse cx="270" cy="640" rx="260" ry="300" fill="url(#pg)"/>',
           '<g transform="translate(20,290)">%s</g>' % tb,
           '<g transform="translate(160,500) scale(2.2)">%s</g>' % pb,
           text(270, 470, "GALACTIC  SHOOTER", 24, "#cfe8ff", "#081040", 3),
           text(270, 905, "THE ZORVANE PROJECT", 20, "#8fb0e0", weight="bold"),
           '<path d="M160,921 L380,921" stroke="#5ab8ff" stroke-width="1.5" opacity="0.5"/>']
    return svg(W, h, "".join(out), d + td + pd + glow)
