"""Buttons, panels, digit strips and the heads-up display pieces."""
import math

from svgkit import blur, f, fit, lin, pts, rad, svg, text
from sprites import gold_star

# button colour sets: (top, bottom, rim, text shadow)
ORANGE = ("#ffc24a", "#e8541a", "#fff0b0", "#5a1800")
CYAN = ("#5ae4ff", "#1a5ae0", "#d0f8ff", "#06205a")
VIOLET = ("#b08aff", "#5a2ad0", "#e8dcff", "#1e0a50")
TEAL = ("#5af0c8", "#10907a", "#d0fff0", "#03382e")
ROW = ("#34448a", "#18205a", "#7a94ff", "#050a24")
GOLD = ("#ffe27a", "#c08a10", "#fff6c8", "#4a2e00")


def darker(hexc, k):
    r, g, b = int(hexc[1:3], 16), int(hexc[3:5], 16), int(hexc[5:7], 16)
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def button_icon(kind, cx, cy, shadow):
    """A small white emblem for the left end of a battle button: crosshair or stopwatch."""
    out = []
    for col, wd in ((shadow, 6.5), ("#ffffff", 3)):
        if kind == "target":
            out.append('<circle cx="%s" cy="%s" r="12" fill="none" stroke="%s" stroke-width="%s"/>' % (f(cx), f(cy), col, f(wd)))
            out.append('<path d="M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
                f(cx), f(cy - 17), f(cx), f(cy - 7), f(cx), f(cy + 7), f(cx), f(cy + 17),
                f(cx - 17), f(cy), f(cx - 7), f(cy), f(cx + 7), f(cy), f(cx + 17), f(cy), col, f(wd)))
        else:
            out.append('<circle cx="%s" cy="%s" r="12" fill="none" stroke="%s" stroke-width="%s"/>' % (f(cx), f(cy + 2), col, f(wd)))
            out.append('<path d="M%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
                f(cx), f(cy + 2), f(cx), f(cy - 5), f(cx), f(cy + 2), f(cx + 5), f(cy + 5),
                f(cx - 3), f(cy - 14), f(cx + 3), f(cy - 14), col, f(wd)))
    out.append('<circle cx="%s" cy="%s" r="2.2" fill="#ffffff"/>' % (f(cx), f(cy + (0 if kind == "target" else 2))))
    return "".join(out)


def wide_button(label, w, h, colours, pressed, tmp, size=None, icon=None):
    """A rounded, glossy button with a bold word; pressed is darker, sunk by 4 px, glowing rim."""
    top, bot, rim, shadow = colours
    if pressed:
        top, bot = darker(top, 0.72), darker(bot, 0.72)
    r = h * 0.28
    dy = 4 if pressed else 0
    bh = h - 8
    d = [lin("face", [(0, top), (1, bot)]),
         lin("gloss", [(0, "#ffffff", 0.55), (1, "#ffffff", 0.05)]),
         blur("gl", 3)]
    b = []
    if not pressed:
        b.append('<rect x="3" y="7" width="%s" height="%s" rx="%s" fill="#000000" opacity="0.45"/>' % (f(w - 6), f(bh), f(r)))
    else:
        b.append('<rect x="3" y="%s" width="%s" height="%s" rx="%s" fill="%s" opacity="0.9" filter="url(#gl)"/>' % (
            f(3 + dy), f(w - 6), f(bh - 2), f(r), rim))
    b.append('<rect x="3" y="%s" width="%s" height="%s" rx="%s" fill="url(#face)" stroke="%s" stroke-width="3"/>' % (
        f(2 + dy), f(w - 6), f(bh), f(r), rim if not pressed else darker(rim, 0.85)))
    b.append('<rect x="9" y="%s" width="%s" height="%s" rx="%s" fill="url(#gloss)"/>' % (
        f(6 + dy), f(w - 18), f(bh * 0.42), f(r * 0.7)))
    size = size or h * 0.36
    left = 18
    if icon:
        b.append(button_icon(icon, 38, 2 + dy + bh / 2.0, shadow))
        left = 62
    sx = fit(label, size, w - left - 18, tmp)
    b.append(text((left + w - 18) / 2.0, 2 + dy + bh / 2.0 + size * 0.36, label, size, "#ffffff", shadow, 4.5, sx=sx))
    return svg(w, h, "".join(b), "".join(d))


def gear_path(cx, cy, R, r, teeth):
    pts_ = []
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        step = 2 * math.pi / teeth
        for frac, rr in ((0.0, r), (0.12, R), (0.38, R), (0.5, r)):
            a = a0 + step * frac
            pts_.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        # valley
        a = a0 + step * 0.75
        pts_.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + " L".join("%s,%s" % (f(x), f(y)) for x, y in pts_) + " Z"


def icon_button(icon, pressed):
    """80 x 80 round button with a white icon (gear, power or share)."""
    w = h = 80
    dy = 3 if pressed else 0
    k = 0.7 if pressed else 1.0
    d = [rad("face", [(0, darker("#3a6ad8", k)), (0.7, darker("#1a2a78", k)), (1, darker("#0c1240", k))], 0.5, 0.3, 0.75),
         lin("rim", [(0, "#bff4ff"), (1, "#2a8ce0")]),
         lin("gloss", [(0, "#ffffff", 0.5), (1, "#ffffff", 0)]),
         blur("gl", 3)]
    cx, cy = 40, 37 + dy
    b = []
    if not pressed:
        b.append('<circle cx="40" cy="42" r="33" fill="#000" opacity="0.45"/>')
    else:
        b.append('<circle cx="%s" cy="%s" r="35" fill="#7fe8ff" opacity="0.8" filter="url(#gl)"/>' % (f(cx), f(cy)))
    b.append('<circle cx="%s" cy="%s" r="33" fill="url(#face)" stroke="url(#rim)" stroke-width="3.5"/>' % (f(cx), f(cy)))
    b.append('<ellipse cx="%s" cy="%s" rx="22" ry="12" fill="url(#gloss)"/>' % (f(cx), f(cy - 16)))
    ic = "#ffffff" if not pressed else "#c8f4ff"
    if icon == "gear":
        b.append('<path d="%s" fill="%s" stroke="#0a1a4a" stroke-width="1.5" stroke-linejoin="round"/>' % (gear_path(cx, cy, 20, 14.5, 8), ic))
        b.append('<circle cx="%s" cy="%s" r="6.5" fill="%s" stroke="#0a1a4a" stroke-width="1.5"/>' % (f(cx), f(cy), darker("#1a2a78", k)))
    elif icon == "power":
        r = 15
        a0, a1 = math.radians(35), math.radians(325)
        x0, y0 = cx + r * math.sin(a0), cy - r * math.cos(a0)
        x1, y1 = cx + r * math.sin(a1), cy - r * math.cos(a1)
        for col, wd in (("#0a1a4a", 9), (ic, 5.5)):
            b.append('<path d="M%s,%s A%d,%d 0 1 1 %s,%s" stroke="%s" stroke-width="%s" fill="none" stroke-linecap="round"/>' % (
                f(x0), f(y0), r, r, f(x1), f(y1), col, f(wd)))
            b.append('<path d="M%s,%s L%s,%s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
                f(cx), f(cy - 20), f(cx), f(cy - 4), col, f(wd)))
    else:  # share: three linked nodes
        n = [(cx - 12, cy), (cx + 11, cy - 12), (cx + 11, cy + 12)]
        for col, wd in (("#0a1a4a", 7), (ic, 3.5)):
            b.append('<path d="M%s,%s L%s,%s M%s,%s L%s,%s" stroke="%s" stroke-width="%s"/>' % (
                f(n[0][0]), f(n[0][1]), f(n[1][0]), f(n[1][1]), f(n[0][0]), f(n[0][1]), f(n[2][0]), f(n[2][1]), col, f(wd)))
        for x, y in n:
            b.append('<circle cx="%s" cy="%s" r="6.5" fill="%s" stroke="#0a1a4a" stroke-width="1.8"/>' % (f(x), f(y), ic))
    return svg(w, h, "".join(b), "".join(d))


def panel_frame(w, h, r, title_band=0, p=""):
    """defs and body of an opaque dark panel with a glowing cyan rim (panels are modal: nothing shows through)."""
    d = [lin(p + "pf", [(0, "#1a2660"), (1, "#0a0f2e")]),
         lin(p + "pr", [(0, "#8ff0ff"), (0.5, "#3a8cff"), (1, "#8a5aff")]),
         lin(p + "band", [(0, "#3a6ae8"), (1, "#1a2a90")]),
         blur(p + "pg", 4)]
    b = ['<rect x="5" y="5" width="%s" height="%s" rx="%s" fill="none" stroke="#40c0ff" stroke-width="6" opacity="0.6" filter="url(#%spg)"/>' % (
        f(w - 10), f(h - 10), f(r), p),
         '<rect x="5" y="5" width="%s" height="%s" rx="%s" fill="url(#%spf)" stroke="url(#%spr)" stroke-width="3"/>' % (
        f(w - 10), f(h - 10), f(r), p, p)]
    if title_band:
        b.append('<clipPath id="%sclip"><rect x="6.5" y="6.5" width="%s" height="%s" rx="%s"/></clipPath>' % (
            p, f(w - 13), f(h - 13), f(r - 1.5)))
        b.append('<rect x="0" y="0" width="%s" height="%s" fill="url(#%sband)" clip-path="url(#%sclip)"/>' % (f(w), f(title_band), p, p))
        b.append('<rect x="0" y="%s" width="%s" height="3" fill="#8ff0ff" opacity="0.8" clip-path="url(#%sclip)"/>' % (
            f(title_band), f(w), p))
        b.append('<rect x="16" y="12" width="%s" height="%s" rx="%s" fill="#ffffff" opacity="0.12"/>' % (
            f(w - 32), f(title_band * 0.35), f(r * 0.6)))
    return "".join(d), "".join(b)


def settings_panel(tmp):
    w, h = 480, 300
    d, b = panel_frame(w, h, 22, 0)

    def Y(y):  # the game's coordinates are from the bottom
        return h - y
    out = [b]
    out.append(text(w / 2.0, 52, "SETTINGS", 34, "#ffffff", "#0a1440", 5))
    out.append('<rect x="40" y="66" width="400" height="2" fill="#5ab8ff" opacity="0.6"/>')
    out.append(text(335, Y(170) + 8, "ON", 20, "#7fffb0", "#06301a", 3))
    out.append(text(415, Y(170) + 8, "OFF", 20, "#ff9a9a", "#3a0a0a", 3))
    for y, label in ((130, "Music"), (90, "Sound effects")):
        sx = fit(label, 26, 250, tmp)
        out.append(text(34, Y(y) + 9, label, 26, "#e8f4ff", "#0a1440", 4, anchor="start", sx=sx))
        out.append('<rect x="34" y="%s" width="250" height="1.5" fill="#5ab8ff" opacity="0.25"/>' % f(Y(y) + 20))
    out.append(text(w / 2.0, Y(26), "tap outside to close", 16, "#8fa8d8", weight="normal"))
    return svg(w, h, "".join(out), d)


def set_frame():
    w, h = 64, 32
    d = lin("g", [(0, "#2a3a80", 0.7), (1, "#0a1030", 0.7)])
    b = ('<rect x="2" y="2" width="60" height="28" rx="9" fill="url(#g)" stroke="#8ff0ff" stroke-width="2.5"/>'
         '<rect x="6" y="5" width="52" height="8" rx="4" fill="#ffffff" opacity="0.12"/>')
    return svg(w, h, b, d)


def set_check():
    w, h = 56, 26
    d = lin("g", [(0, "#9affb0"), (1, "#18b848")]) + blur("gl", 1.5)
    b = ('<rect x="1.5" y="1.5" width="53" height="23" rx="7.5" fill="url(#g)" stroke="#eaffea" stroke-width="1.5"/>'
         '<path d="M18,13.5 L25,20 L38,6.5" stroke="#06401a" stroke-width="6" fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
         '<path d="M18,13.5 L25,20 L38,6.5" stroke="#ffffff" stroke-width="3.2" fill="none" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(w, h, b, d)


def pause_face(kind):
    """normalpause (a play triangle, shown while paused) or presspause (two bars, while running)."""
    d = [rad("face", [(0, "#3a5ad8", 0.95), (1, "#0c1450", 0.95)], 0.5, 0.3, 0.75),
         lin("rim", [(0, "#bff4ff"), (1, "#2a8ce0")])]
    b = ['<circle cx="24" cy="24" r="21.5" fill="url(#face)" stroke="url(#rim)" stroke-width="3"/>',
         '<ellipse cx="24" cy="14" rx="13" ry="6" fill="#ffffff" opacity="0.22"/>']
    if kind == "play":
        b.append('<polygon points="19,14 34,24 19,34" fill="#ffffff" stroke="#0a1a4a" stroke-width="1.5" stroke-linejoin="round"/>')
    else:
        b.append('<rect x="16" y="14" width="6" height="20" rx="1.5" fill="#ffffff" stroke="#0a1a4a" stroke-width="1.3"/>')
        b.append('<rect x="26" y="14" width="6" height="20" rx="1.5" fill="#ffffff" stroke="#0a1a4a" stroke-width="1.3"/>')
    return svg(48, 48, "".join(b), "".join(d))


def score_bar():
    w, h = 260, 56
    d = lin("g", [(0, "#101a50", 0.72), (1, "#060a24", 0.72)], 0, 0, 1, 0) + lin("r", [(0, "#8ff0ff", 0.9), (1, "#3a6aff", 0.3)], 0, 0, 1, 0)
    b = ('<rect x="2" y="2" width="256" height="52" rx="26" fill="url(#g)" stroke="url(#r)" stroke-width="2.5"/>'
         '<rect x="30" y="6" width="200" height="12" rx="6" fill="#ffffff" opacity="0.08"/>')
    return svg(w, h, b, d)


def digit_strip(cw, ch, size, fill_stops, stroke, sw, p="", shift=0):
    """Ten equal cells '0'..'9'; `shift` moves each glyph right inside its cell (the results panel's
    result row starts right under the last rating star, so its digits keep clear of it)."""
    d = lin(p + "dg", fill_stops)
    b = []
    for i in range(10):
        cx = cw * i + cw / 2.0 + shift
        b.append(text(cx, ch / 2.0 + size * 0.36, str(i), size, "url(#%sdg)" % p, stroke, sw))
    return svg(cw * 10, ch, "".join(b), d)


def km_mark():
    """The unit after the distance. The game places it by the number's unscaled width while the number
    is drawn 1.4 times larger, so the mark keeps 14 transparent points on its left: up to four digits
    the number never runs into it."""
    d = lin("g", [(0, "#ffffff"), (1, "#9fe8ff")])
    return svg(58, 26, text(36, 20, "km", 22, "url(#g)", "#0a1440", 3.5), d)


def results_panel(tmp):
    w, h = 500, 560
    band = 118
    d, b = panel_frame(w, h, 26, band)
    d += lin("gt", [(0, "#ffffff"), (0.5, "#ffe27a"), (1, "#ff9a2a")])
    d += lin("slot", [(0, "#000000", 0.25), (1, "#000000", 0.1)])
    out = [b]
    out.append(text(w / 2.0, 78, "GAME OVER", 50, "url(#gt)", "#2a0a00", 7))
    # one quiet inner field where the game writes the numbers, the captions and the stars
    out.append('<rect x="24" y="138" width="452" height="362" rx="18" fill="url(#slot)" stroke="#5ab8ff" stroke-opacity="0.22" stroke-width="1.5"/>')
    # decorative corner chevrons at the bottom
    out.append('<path d="M40,520 L80,520 M420,520 L460,520" stroke="#5ab8ff" stroke-width="3" stroke-linecap="round" opacity="0.6"/>')
    out.append('<path d="M110,522 L390,522" stroke="#5ab8ff" stroke-width="1.5" opacity="0.3"/>')
    for x in (230, 250, 270):
        out.append('<circle cx="%d" cy="522" r="3.5" fill="#8ff0ff" opacity="0.7"/>' % x)
    return svg(w, h, "".join(out), d)


def rating_star(lit):
    d, b = gold_star(30, lit)
    return svg(30, 30, b, d)
