"""The flying things: the fighter, the three enemy kinds, explosions, bullets, carriers, stars."""
import math

from svgkit import Rng, blur, f, fit, lin, mirror_x, pts, rad, star_points, svg, text


# ---------------------------------------------------------------- player fighter (100 x 124)

def plane_parts(p, flame):
    """defs and body of the fighter in a 100 x 124 box, nose at the top; flame 0 or 1."""
    d = [
        lin(p + "hull", [(0, "#ffffff"), (0.55, "#d8f4ff"), (1, "#7fc8ee")], 0, 0, 1, 0),
        lin(p + "wing", [(0, "#f4fbff"), (1, "#8fb8d8")], 0, 0, 0, 1),
        lin(p + "glass", [(0, "#d8ffff"), (0.4, "#38e0ff"), (1, "#0b4fb0")], 0, 0, 0, 1),
        rad(p + "fl", [(0, "#ffffff"), (0.25, "#fff2a0"), (0.6, "#ff9a1a"), (1, "#ff4a00", 0)],
            0.5, 0.15, 0.85),
        rad(p + "glow", [(0, "#ffb040", 0.8), (1, "#ff6000", 0)]),
        blur(p + "soft", 2.2),
    ]
    b = []
    # engine glow and flames, under the hull
    L = 20 if flame == 0 else 13
    wdt = 5.5 if flame == 0 else 7
    b.append('<ellipse cx="50" cy="%s" rx="%s" ry="%s" fill="url(#%sglow)"/>' % (
        f(106 + L * 0.4), f(16 if flame == 0 else 19), f(L * 0.7 + 4), p))
    for cx in (45, 55):
        b.append('<path d="M%s,102 Q%s,%s %s,%s Q%s,%s %s,102 Z" fill="url(#%sfl)" filter="url(#%ssoft)"/>' % (
            f(cx - wdt), f(cx - wdt * 0.8), f(104 + L * 0.5), f(cx), f(104 + L),
            f(cx + wdt * 0.8), f(104 + L * 0.5), f(cx + wdt), p, p))
        b.append('<path d="M%s,102 Q%s,%s %s,%s Q%s,%s %s,102 Z" fill="#fffbe0"/>' % (
            f(cx - 2.2), f(cx - 2), f(104 + L * 0.3), f(cx), f(103 + L * 0.6),
            f(cx + 2), f(104 + L * 0.3), f(cx + 2.2)))
    outline = ' stroke="#1c3a66" stroke-width="1.6" stroke-linejoin="round"'
    # wings
    wing = [(41, 46), (6, 80), (4, 92), (40, 88)]
    for poly in (wing, mirror_x(wing, 100)):
        b.append('<polygon points="%s" fill="url(#%swing)"%s/>' % (pts(poly), p, outline))
    # wing stripes and tip cannons
    for sgn in (1, -1):
        def X(x):
            return x if sgn == 1 else 100 - x
        b.append('<polygon points="%s" fill="#22b8f0"/>' % pts([(X(30), 59), (X(10), 79), (X(10), 84), (X(30), 68)]))
        b.append('<polygon points="%s" fill="#ff7a1a"/>' % pts([(X(8), 86), (X(26), 84), (X(26), 88), (X(7), 90)]))
        b.append('<rect x="%s" y="66" width="3.4" height="22" rx="1.2" fill="#e8f4ff"%s/>' % (f(X(6.3) - (0 if sgn == 1 else 3.4)), outline))
    # tail fins
    fin = [(42, 84), (28, 104), (43, 100)]
    for poly in (fin, mirror_x(fin, 100)):
        b.append('<polygon points="%s" fill="#cfe6f8"%s/>' % (pts(poly), outline))
    # canards
    can = [(42, 32), (31, 44), (42, 44)]
    for poly in (can, mirror_x(can, 100)):
        b.append('<polygon points="%s" fill="#e6f6ff"%s/>' % (pts(poly), outline))
    # nozzles
    for cx in (45, 55):
        b.append('<rect x="%s" y="97" width="8" height="7" rx="1.5" fill="#4a5a70"%s/>' % (f(cx - 4), outline))
    # hull
    b.append('<path d="M50,3 C56,13 59.5,27 60,44 L61,92 L57,102 L43,102 L39,92 L40,44 C40.5,27 44,13 50,3 Z" '
             'fill="url(#%shull)"%s/>' % (p, outline))
    b.append('<path d="M50,50 L50,96" stroke="#8ab4d4" stroke-width="1.2"/>')
    b.append('<path d="M44,70 L56,70 M43,82 L57,82" stroke="#9cc2de" stroke-width="1"/>')
    b.append('<path d="M50,6 C53,12 55,18 55.5,24 L44.5,24 C45,18 47,12 50,6 Z" fill="#ff6a1a" opacity="0.9"/>')
    # cockpit
    b.append('<ellipse cx="50" cy="36" rx="6.2" ry="12" fill="url(#%sglass)" stroke="#0e2a55" stroke-width="1.4"/>' % p)
    b.append('<ellipse cx="48" cy="31" rx="1.8" ry="5" fill="#ffffff" opacity="0.85"/>')
    return "".join(d), "".join(b)


def plane(flame):
    d, b = plane_parts("", flame)
    return svg(100, 124, b, d)


# ---------------------------------------------------------------- explosions

EXPLO = [
    # stage: (core colour stops) -- from a white flash to grey smoke
    [(0, "#ffffff"), (0.35, "#fffbd0"), (0.7, "#ffe040", 0.9), (1, "#ff9000", 0)],
    [(0, "#fffde8"), (0.3, "#ffe23a"), (0.65, "#ff9a10", 0.95), (1, "#ff5000", 0)],
    [(0, "#ffe070"), (0.35, "#ff8a10"), (0.7, "#e83a08", 0.9), (1, "#901000", 0)],
    [(0, "#ff9a30", 0.9), (0.3, "#c83010", 0.85), (0.7, "#4a2420", 0.75), (1, "#2a1a1a", 0)],
    [(0, "#6a6470", 0.55), (0.6, "#4a4654", 0.4), (1, "#2a2830", 0)],
]


def explo_defs(p):
    d = [rad("%sx%d" % (p, i), st) for i, st in enumerate(EXPLO)]
    d.append(rad(p + "flash", [(0, "#ffffff", 0.95), (0.4, "#fff6c0", 0.7), (1, "#ffd040", 0)]))
    d.append(rad(p + "ember", [(0, "#fff6b0"), (1, "#ff7000", 0)]))
    return "".join(d)


def blast(p, cx, cy, r, stage, seed, puffs=7):
    """A ball of fire (stage 0..4) made of overlapping puffs, centred at (cx, cy), radius about r."""
    rng = Rng(seed)
    grow = [0.55, 0.8, 0.95, 1.0, 1.05][stage]
    out = []
    if stage <= 1:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%sflash)"/>' % (f(cx), f(cy), f(r * (1.1 if stage == 0 else 1.0)), p))
    for i in range(puffs):
        a = rng.uni(0, 2 * math.pi)
        dist = rng.uni(0.1, 0.45) * r * grow
        pr = rng.uni(0.4, 0.6) * r * grow
        x = cx + dist * math.cos(a)
        y = cy + dist * math.sin(a) - (stage * 0.04 * r if stage >= 3 else 0)
        out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%sx%d)"/>' % (f(x), f(y), f(pr), p, stage))
    if stage in (2, 3):
        # flying embers and debris
        for i in range(6 if stage == 2 else 4):
            a = rng.uni(0, 2 * math.pi)
            dist = r * rng.uni(0.75, 0.95)
            x = cx + dist * math.cos(a)
            y = cy + dist * math.sin(a)
            if i % 2 == 0:
                # a glowing spark
                out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%sember)"/>' % (f(x), f(y), f(r * 0.1), p))
                out.append('<circle cx="%s" cy="%s" r="%s" fill="#fffbe0"/>' % (f(x), f(y), f(r * 0.03)))
            else:
                # a dark shard flung out
                s_ = r * 0.07
                out.append('<polygon points="%s" fill="#3a2a2a" transform="rotate(%s %s %s)"/>' % (
                    pts([(x - s_, y + s_ * 0.6), (x + s_ * 1.2, y), (x - s_ * 0.4, y - s_)]), f(a * 57.3), f(x), f(y)))
    if stage == 0:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="0.9"/>' % (f(cx), f(cy), f(r * 0.22)))
    return "".join(out)


def plane_blowup(i):
    """pb1..pb4: the fighter breaking up (100 x 124)."""
    d, b = plane_parts("", 0)
    d += explo_defs("")
    out = []
    if i == 0:
        out.append(b)
        out.append(blast("", 38, 60, 22, 0, 11, 5))
        out.append(blast("", 64, 84, 18, 1, 12, 5))
    elif i == 1:
        out.append('<g opacity="0.85" transform="rotate(-14 30 80) translate(-6 4)">'
                   '<clipPath id="lh"><rect x="0" y="0" width="50" height="124"/></clipPath>'
                   '<g clip-path="url(#lh)">%s</g></g>' % b)
        out.append('<g opacity="0.85" transform="rotate(16 70 80) translate(6 6)">'
                   '<clipPath id="rh"><rect x="50" y="0" width="50" height="124"/></clipPath>'
                   '<g clip-path="url(#rh)">%s</g></g>' % b)
        out.append(blast("", 50, 64, 34, 1, 21, 8))
    elif i == 2:
        out.append(blast("", 50, 62, 46, 2, 31, 10))
    else:
        out.append(blast("", 50, 58, 46, 3, 41, 8))
        out.append(blast("", 46, 50, 40, 4, 42, 6))
    return svg(100, 124, "".join(out), d)


# ---------------------------------------------------------------- enemies (pointing down)

def enemy1_parts(p, frame):
    d = [
        lin(p + "h", [(0, "#ff6a5a"), (0.5, "#e0283a"), (1, "#7a0c1c")], 0, 0, 1, 0),
        lin(p + "w", [(0, "#c81e30"), (1, "#ff5a4a")], 0, 0, 0, 1),
        rad(p + "ex", [(0, "#fff0a0"), (0.5, "#ff9020", 0.8), (1, "#ff3000", 0)]),
        rad(p + "gl", [(0, "#fff6b0"), (0.5, "#ffc020"), (1, "#a05000")]),
    ]
    ol = ' stroke="#3a0610" stroke-width="1.4" stroke-linejoin="round"'
    b = []
    L = 9 if frame == 0 else 6
    for cx in (26, 34):
        b.append('<ellipse cx="%d" cy="%s" rx="3.6" ry="%s" fill="url(#%sex)"/>' % (cx, f(6 - L * 0.4), f(L * 0.7), p))
    wing = [(25, 9), (2, 21), (1, 31), (9, 33), (25, 28)]
    for poly in (wing, mirror_x(wing, 60)):
        b.append('<polygon points="%s" fill="url(#%sw)"%s/>' % (pts(poly), p, ol))
    for sgn in (1, -1):
        X = (lambda x: x) if sgn == 1 else (lambda x: 60 - x)
        b.append('<polygon points="%s" fill="#2a0810"/>' % pts([(X(4), 28), (X(14), 26), (X(14), 30), (X(5), 31)]))
        b.append('<rect x="%s" y="26" width="2.6" height="14" rx="1" fill="#5a1020"%s/>' % (f(X(11.3) - (0 if sgn == 1 else 2.6)), ol))
    b.append('<path d="M30,45 C26,39 24,29 24,17 L26.5,4 L33.5,4 L36,17 C36,29 34,39 30,45 Z" fill="url(#%sh)"%s/>' % (p, ol))
    b.append('<path d="M30,8 L30,22" stroke="#ff9a8a" stroke-width="1"/>')
    b.append('<ellipse cx="30" cy="30" rx="3.6" ry="6.5" fill="url(#%sgl)" stroke="#3a0610" stroke-width="1.2"/>' % p)
    lamp = "#ffffff" if frame == 0 else "#ff5050"
    b.append('<circle cx="3" cy="30" r="1.6" fill="%s"/><circle cx="57" cy="30" r="1.6" fill="%s"/>' % (lamp, lamp))
    return "".join(d), "".join(b)


def enemy2_parts(p, frame):
    d = [
        lin(p + "h", [(0, "#8dff9e"), (0.45, "#2fbf5a"), (1, "#0e5a2a")], 0, 0, 1, 0),
        lin(p + "w", [(0, "#1f8a40"), (1, "#5ae07a")], 0, 0, 0, 1),
        lin(p + "pod", [(0, "#bfffc8"), (0.5, "#3ac060"), (1, "#145c2c")], 0, 0, 1, 0),
        rad(p + "ex", [(0, "#f0ffd0"), (0.5, "#a0ff40", 0.8), (1, "#20c000", 0)]),
        rad(p + "gl", [(0, "#fff8c0"), (0.5, "#ffb020"), (1, "#8a4000")]),
    ]
    ol = ' stroke="#06280f" stroke-width="1.6" stroke-linejoin="round"'
    b = []
    L = 14 if frame == 0 else 9
    for cx in (13, 45, 77):
        b.append('<ellipse cx="%d" cy="%s" rx="5" ry="%s" fill="url(#%sex)"/>' % (cx, f(10 - L * 0.45), f(L * 0.75), p))
    wing = [(31, 32), (4, 56), (3, 76), (14, 80), (31, 68)]
    for poly in (wing, mirror_x(wing, 90)):
        b.append('<polygon points="%s" fill="url(#%sw)"%s/>' % (pts(poly), p, ol))
    for x in (7, 73):
        b.append('<rect x="%d" y="12" width="12" height="54" rx="5" fill="url(#%spod)"%s/>' % (x, p, ol))
        b.append('<rect x="%d" y="62" width="4" height="22" rx="1.5" fill="#0e3a1c"%s/>' % (x + 4, ol))
        b.append('<rect x="%d" y="22" width="12" height="4" fill="#ffd040" opacity="0.9"/>' % x)
    b.append('<path d="M45,108 L36,92 L30,60 L30,22 L36,8 L54,8 L60,22 L60,60 L54,92 Z" fill="url(#%sh)"%s/>' % (p, ol))
    b.append('<path d="M36,40 L54,40 M35,52 L55,52 M45,14 L45,34" stroke="#0e5a2a" stroke-width="1.3"/>')
    b.append('<polygon points="38,30 52,30 50,36 40,36" fill="#0e3a1c"/>')
    b.append('<path d="M45,100 L39,88 L39,72 L51,72 L51,88 Z" fill="url(#%sgl)" stroke="#06280f" stroke-width="1.4"/>' % p)
    b.append('<path d="M42,76 L42,86" stroke="#fff" stroke-width="1.6" opacity="0.7"/>')
    lamp = "#ffffff" if frame == 0 else "#60ff80"
    b.append('<circle cx="5" cy="74" r="2.2" fill="%s"/><circle cx="85" cy="74" r="2.2" fill="%s"/>' % (lamp, lamp))
    return "".join(d), "".join(b)


def enemy3_parts(p, frame):
    d = [
        lin(p + "h", [(0, "#c59bff"), (0.45, "#7a3cd6"), (1, "#2e1266")], 0, 0, 1, 0),
        lin(p + "w", [(0, "#4a1f9a"), (1, "#9a6af0")], 0, 0, 0, 1),
        lin(p + "arm", [(0, "#d8c0ff"), (0.5, "#7a4ad0"), (1, "#301470")], 0, 0, 1, 0),
        rad(p + "ex", [(0, "#ffe8ff"), (0.45, "#ff60e0", 0.85), (1, "#8000ff", 0)]),
        rad(p + "core", [(0, "#ffffff"), (0.3, "#ffb0f4"), (0.7, "#ff30c8"), (1, "#6a0080")]),
        rad(p + "halo", [(0, "#ff60e0", 0.7), (1, "#ff30c8", 0)]),
    ]
    ol = ' stroke="#160632" stroke-width="2" stroke-linejoin="round"'
    b = []
    L = 22 if frame == 0 else 14
    for cx in (62, 85, 108):
        b.append('<ellipse cx="%d" cy="%s" rx="8" ry="%s" fill="url(#%sex)"/>' % (cx, f(18 - L * 0.45), f(L * 0.8), p))
    for cx in (22, 148):
        b.append('<ellipse cx="%d" cy="%s" rx="6" ry="%s" fill="url(#%sex)"/>' % (cx, f(98 - L * 0.4), f(L * 0.6), p))
    wing = [(54, 62), (6, 110), (3, 176), (22, 196), (54, 178)]
    for poly in (wing, mirror_x(wing, 170)):
        b.append('<polygon points="%s" fill="url(#%sw)"%s/>' % (pts(poly), p, ol))
    # wing cannons
    for x in (14, 144):
        b.append('<rect x="%d" y="96" width="16" height="92" rx="6" fill="url(#%sarm)"%s/>' % (x, p, ol))
        b.append('<rect x="%d" y="184" width="8" height="30" rx="2" fill="#1e0a44"%s/>' % (x + 4, ol))
        for yy in (112, 130, 148):
            b.append('<rect x="%d" y="%d" width="16" height="3" fill="#1e0a44" opacity="0.7"/>' % (x, yy))
    # wing panels
    for sgn in (1, -1):
        X = (lambda x: x) if sgn == 1 else (lambda x: 170 - x)
        b.append('<polygon points="%s" fill="#2e1266" opacity="0.8"/>' % pts([(X(36), 120), (X(50), 110), (X(50), 160), (X(36), 166)]))
        b.append('<polygon points="%s" fill="#ffd040"/>' % pts([(X(6), 170), (X(14), 176), (X(14), 182), (X(5), 176)]))
    # hull
    b.append('<path d="M85,248 L64,222 L52,160 L50,62 L60,18 L110,18 L120,62 L118,160 L106,222 Z" fill="url(#%sh)"%s/>' % (p, ol))
    b.append('<path d="M62,40 L108,40 M58,70 L112,70 M58,170 L112,170 M62,200 L108,200" stroke="#2e1266" stroke-width="2"/>')
    b.append('<path d="M85,20 L85,60 M85,176 L85,236" stroke="#d8c0ff" stroke-width="1.5" opacity="0.7"/>')
    # bridge and nose gun
    b.append('<rect x="79" y="226" width="12" height="22" rx="3" fill="#1e0a44"/>')
    b.append('<path d="M72,206 L98,206 L92,226 L78,226 Z" fill="#1e0a44"/>')
    b.append('<path d="M76,210 L94,210 L90,222 L80,222 Z" fill="#ffd040" opacity="%s"/>' % ("0.95" if frame == 0 else "0.6"))
    # core
    rr = 26 if frame == 0 else 23
    b.append('<circle cx="85" cy="120" r="%d" fill="url(#%shalo)"/>' % (rr + 14, p))
    b.append('<circle cx="85" cy="120" r="%d" fill="#1e0a44"/>' % (rr + 5))
    b.append('<circle cx="85" cy="120" r="%d" fill="url(#%score)"/>' % (rr, p))
    b.append('<ellipse cx="78" cy="111" rx="6" ry="4" fill="#ffffff" opacity="0.7"/>')
    lamp = "#ffffff" if frame == 0 else "#ff60e0"
    for x, y in ((8, 112), (162, 112), (60, 24), (110, 24)):
        b.append('<circle cx="%d" cy="%d" r="2.6" fill="%s"/>' % (x, y, lamp))
    return "".join(d), "".join(b)


ENEMY = {1: (enemy1_parts, 60, 46), 2: (enemy2_parts, 90, 110), 3: (enemy3_parts, 170, 250)}


def enemy(kind, frame):
    parts, w, h = ENEMY[kind]
    d, b = parts("", frame)
    return svg(w, h, b, d)


def enemy_blowup(kind, i):
    """The kind's explosion, frames 0..4: flash on the hull, fireball, burning wreck, smoke."""
    parts, w, h = ENEMY[kind]
    d, b = parts("", 0)
    d += explo_defs("")
    cx, cy = w / 2.0, h / 2.0
    r = min(w, h) / 2.0 * (1.25 if kind == 1 else 1.0)
    s = kind * 100 + i
    out = []
    if kind == 3:
        spots = [(cx, cy - 10, 1.0), (cx - 45, cy + 30, 0.55), (cx + 45, cy + 30, 0.55), (cx, cy + 80, 0.5), (cx, cy - 80, 0.45)]
    elif kind == 2:
        spots = [(cx, cy, 1.0), (cx - 22, cy + 16, 0.5), (cx + 22, cy - 14, 0.5)]
    else:
        spots = [(cx, cy, 1.0)]
    if i == 0:
        out.append(b)
        out.append(blast("", cx, cy, r * 0.8, 0, s, 5))
    elif i == 1:
        out.append('<g opacity="0.7">%s</g>' % b)
        for k, (x, y, sc) in enumerate(spots):
            out.append(blast("", x, y, r * sc * 0.95, 1, s * 7 + k, 6))
    else:
        stage = i
        for k, (x, y, sc) in enumerate(spots):
            out.append(blast("", x, y, r * sc * (0.95 if k == 0 else 0.85), stage, s * 7 + k, 7))
    return svg(w, h, "".join(out), d)


# ---------------------------------------------------------------- bullets

def bullet(kind):
    if kind == 1:
        w, h = 10, 20
        d = lin("g", [(0, "#ffffff"), (0.3, "#c8ffff"), (0.7, "#30d8ff"), (1, "#2070ff", 0)])
        d += rad("hal", [(0, "#60e8ff", 0.8), (1, "#20a0ff", 0)])
        b = ('<ellipse cx="5" cy="10" rx="5" ry="10" fill="url(#hal)"/>'
             '<rect x="2.5" y="1" width="5" height="18" rx="2.5" fill="url(#g)"/>'
             '<rect x="3.8" y="2" width="2.4" height="10" rx="1.2" fill="#ffffff"/>')
    else:
        w, h = 12, 20
        d = lin("g", [(0, "#ffffff"), (0.3, "#ffd0ff"), (0.7, "#ff40d0"), (1, "#a020ff", 0)])
        d += rad("hal", [(0, "#ff70e0", 0.85), (1, "#c020ff", 0)])
        b = ('<ellipse cx="6" cy="10" rx="6" ry="10" fill="url(#hal)"/>'
             '<path d="M6,1 L9.5,6 L8,19 L4,19 L2.5,6 Z" fill="url(#g)"/>'
             '<rect x="4.8" y="3" width="2.4" height="9" rx="1.2" fill="#ffffff"/>')
    return svg(w, h, b, d)


# ---------------------------------------------------------------- carriers (60 x 80)

def carrier(kind, tilt, squash=1.0):
    """A parachute over a crate; kind 1 double shot (cyan), 2 bomb (red)."""
    if kind == 1:
        c1, c2, c3 = "#8ff4ff", "#20b8f0", "#0a5aa0"
    else:
        c1, c2, c3 = "#ffc880", "#ff6a2a", "#a0200a"
    d = [
        lin("can", [(0, c1), (0.6, c2), (1, c3)]),
        lin("crate", [(0, "#f0d8a0"), (1, "#a0743a")]),
        rad("glow", [(0, "#ffffff", 0.5), (1, "#ffffff", 0)]),
    ]
    b = []
    b.append('<g transform="rotate(%s 30 20)">' % f(tilt))
    rx = 25 * squash
    # canopy: a dome with scalloped hem
    hem_y = 30
    dome = "M%s,%s A%s,22 0 0 1 %s,%s" % (f(30 - rx), f(hem_y), f(rx), f(30 + rx), f(hem_y))
    n = 4
    seg = 2 * rx / n
    for i in range(n):
        x0 = 30 + rx - i * seg
        dome += " Q%s,%s %s,%s" % (f(x0 - seg / 2), f(hem_y - 5), f(x0 - seg), f(hem_y))
    dome += " Z"
    b.append('<path d="%s" fill="url(#can)" stroke="#0a1a30" stroke-width="1.5" stroke-linejoin="round"/>' % dome)
    # gores
    for i in range(1, n):
        x = 30 - rx + i * seg
        b.append('<path d="M30,%s Q%s,%s %s,%s" stroke="#ffffff" stroke-opacity="0.45" stroke-width="1.2" fill="none"/>' % (
            f(hem_y - 22 + 1), f((x + 30) / 2), f(hem_y - 16), f(x), f(hem_y - 4)))
    b.append('<ellipse cx="%s" cy="15" rx="%s" ry="6" fill="url(#glow)"/>' % (f(30 - rx * 0.35), f(rx * 0.4)))
    # strings
    for x0, x1 in ((30 - rx + 1, 17), (30 - rx / 2, 23), (30 + rx / 2, 37), (30 + rx - 1, 43)):
        b.append('<line x1="%s" y1="%s" x2="%s" y2="50" stroke="#e8eef8" stroke-width="1" opacity="0.9"/>' % (
            f(x0), f(hem_y), f(x1)))
    # crate
    b.append('<rect x="15" y="48" width="30" height="28" rx="4" fill="url(#crate)" stroke="#3a2408" stroke-width="1.6"/>')
    b.append('<rect x="18" y="51" width="24" height="22" rx="3" fill="#2a1c10"/>')
    if kind == 1:
        for x in (25, 35):
            b.append('<path d="M%s,53 L%s,58 L%s,70 L%s,70 L%s,58 Z" fill="#7ff0ff" stroke="#0a4a80" stroke-width="0.8"/>' % (
                f(x), f(x + 3), f(x + 2.5), f(x - 2.5), f(x - 3)))
            b.append('<rect x="%s" y="56" width="1.4" height="8" fill="#ffffff"/>' % f(x - 0.7))
    else:
        b.append('<circle cx="29" cy="64" r="7.5" fill="#1a1a24" stroke="#ff6a2a" stroke-width="1.2"/>')
        b.append('<circle cx="26.5" cy="61.5" r="2.2" fill="#ffffff" opacity="0.6"/>')
        b.append('<rect x="31" y="54.5" width="5" height="4" rx="1" transform="rotate(35 33.5 56.5)" fill="#808898"/>')
        b.append('<path d="M35,54 Q38,51 37,49" stroke="#d0c0a0" stroke-width="1.2" fill="none"/>')
        b.append('<circle cx="37" cy="49.5" r="2.4" fill="#ffe060"/><circle cx="37" cy="49.5" r="1" fill="#fff"/>')
    b.append('</g>')
    return svg(60, 80, "".join(b), "".join(d))


# ---------------------------------------------------------------- small things

def gold_star(size, lit=True, p=""):
    c = size / 2.0
    if lit:
        d = lin(p + "s", [(0, "#fffbd0"), (0.45, "#ffd23a"), (1, "#e08a00")])
        d += rad(p + "h", [(0, "#fff0a0", 0.7), (1, "#ffb000", 0)])
        stroke = "#7a4200"
    else:
        # Unlit, yet plain to see on the dark panel: a slate star with a pale rim.
        d = lin(p + "s", [(0, "#6a7594"), (1, "#343c58")])
        d += rad(p + "h", [(0, "#000000", 0), (1, "#000000", 0)])
        stroke = "#b4c0de"
    b = '<circle cx="%s" cy="%s" r="%s" fill="url(#%sh)"/>' % (f(c), f(c), f(c), p)
    b += '<polygon points="%s" fill="url(#%ss)" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (
        pts(star_points(c, c * 1.06, c * 0.9, c * 0.38)), p, stroke, f(size / (20.0 if lit else 12.0)))
    if lit:
        b += '<polygon points="%s" fill="#ffffff" opacity="0.55"/>' % pts(star_points(c - size * 0.08, c * 0.92, c * 0.3, c * 0.12))
    return d, b


def star_frame():
    d, b = gold_star(24, True)
    return svg(24, 24, b, d)


def bomb_button():
    """boom.png: a bomb on a round button (64 x 56)."""
    d = [
        rad("ring", [(0, "#ff9a4a"), (0.8, "#c8301a"), (1, "#6a0a0a")], 0.5, 0.35, 0.7),
        rad("face", [(0, "#3a2a4a"), (1, "#120a1a")], 0.45, 0.35, 0.7),
        rad("bomb", [(0, "#8a8aa0"), (0.4, "#3a3a4a"), (1, "#0a0a10")], 0.35, 0.3, 0.7),
        rad("spark", [(0, "#ffffff"), (0.4, "#ffe060"), (1, "#ff6000", 0)]),
    ]
    b = ['<circle cx="32" cy="30" r="25" fill="#000000" opacity="0.4"/>',
         '<circle cx="32" cy="28" r="25" fill="url(#ring)" stroke="#2a0404" stroke-width="1.5"/>',
         '<circle cx="32" cy="28" r="19" fill="url(#face)"/>',
         '<circle cx="30" cy="31" r="11" fill="url(#bomb)" stroke="#000" stroke-width="1"/>',
         '<rect x="34" y="17" width="7" height="6" rx="1.5" transform="rotate(40 37.5 20)" fill="#9aa0b0" stroke="#202028" stroke-width="0.8"/>',
         '<path d="M39,17 Q42,12 46,13" stroke="#e0d0a0" stroke-width="1.6" fill="none"/>',
         '<circle cx="46" cy="13" r="6" fill="url(#spark)"/>',
         '<circle cx="26" cy="27" r="3" fill="#ffffff" opacity="0.55"/>',
         '<path d="M14,16 A20,20 0 0 1 30,8" stroke="#ffffff" stroke-opacity="0.5" stroke-width="2.5" fill="none" stroke-linecap="round"/>']
    return svg(64, 56, "".join(b), "".join(d))


def jump_word(s, w, h, c1, c2, tmp):
    d = lin("g", [(0, "#ffffff"), (0.45, c1), (1, c2)])
    size = 30
    sx = fit(s, size, w - 10, tmp)
    b = text(w / 2.0, h / 2.0 + size * 0.36, s, size, "url(#g)", "#0a1030", 5, sx=sx)
    return svg(w, h, b, d)
