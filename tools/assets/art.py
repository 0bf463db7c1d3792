#!/usr/bin/env python3
"""Draws every picture of the game as SVG text, renders it, and packs the frame atlas.

usage: art.py OUT_DIR WORK_DIR [CONTACT_SHEET]
"""
import concurrent.futures
import os
import subprocess
import sys

import scenes
import sprites
import ui
from svgkit import f, inner, prefix_ids, svg, text

PAD = 2       # transparent pixels between atlas frames (and around the edge)
ATLAS_W = 1024


def atlas_frames():
    fr = [("plane1.png", sprites.plane(0)), ("plane2.png", sprites.plane(1))]
    fr += [("pb%d.png" % (i + 1), sprites.plane_blowup(i)) for i in range(4)]
    fr += [("word_wuqi.png", lambda tmp: sprites.jump_word("DOUBLE SHOT", 170, 44, "#9ff4ff", "#1a8cff", tmp)),
           ("word_anhei.png", lambda tmp: sprites.jump_word("BOMB", 110, 44, "#ffe07a", "#ff5a1a", tmp))]
    fr += [("zidan1.png", sprites.bullet(1)), ("zidan2.png", sprites.bullet(2))]
    for k in (1, 2, 3):
        fr += [("diji%d_%d.png" % (k, i + 1), sprites.enemy(k, i)) for i in range(2)]
    fr += [("b%d.png" % (i + 1), sprites.enemy_blowup(1, i)) for i in range(5)]
    fr += [("d2b%d.png" % (i + 1), sprites.enemy_blowup(2, i)) for i in range(5)]
    fr += [("d3b%d.png" % (i + 1), sprites.enemy_blowup(3, i)) for i in range(5)]
    fr += [("star.png", sprites.star_frame())]
    sway = [(-5, 0.96), (0, 1.0), (5, 0.96)]
    fr += [("san1.png", sprites.carrier(1, 0)), ("san2.png", sprites.carrier(2, 0))]
    fr += [("zd%d.png" % (i + 1), sprites.carrier(1, t, s)) for i, (t, s) in enumerate(sway)]
    fr += [("an%d.png" % (i + 1), sprites.carrier(2, t, s)) for i, (t, s) in enumerate(sway)]
    fr += [("boom.png", sprites.bomb_button())]
    return fr


def images():
    """Pictures written as files of their own (name, svg or svg-maker, post step)."""
    im = [
        ("logoWord.png", scenes.logo_word),
        ("fight1.png", lambda t: ui.wide_button("CLASSIC BATTLE", 300, 80, ui.ORANGE, False, t, icon="target")),
        ("fight2.png", lambda t: ui.wide_button("CLASSIC BATTLE", 300, 80, ui.ORANGE, True, t, icon="target")),
        ("fight2_1.png", lambda t: ui.wide_button("TIMED BATTLE", 300, 80, ui.CYAN, False, t, icon="clock")),
        ("fight2_2.png", lambda t: ui.wide_button("TIMED BATTLE", 300, 80, ui.CYAN, True, t, icon="clock")),
        ("set1.png", ui.icon_button("gear", False)), ("set2.png", ui.icon_button("gear", True)),
        ("exit1.png", ui.icon_button("power", False)), ("exit2.png", ui.icon_button("power", True)),
        ("share1.png", ui.icon_button("share", False)), ("share2.png", ui.icon_button("share", True)),
        ("setLayerBg.png", ui.settings_panel),
        ("fr_set.png", ui.set_frame()), ("chose_set.png", ui.set_check()),
        ("normalpause.png", ui.pause_face("play")), ("presspause.png", ui.pause_face("bars")),
        ("scorebg.png", ui.score_bar()),
        ("number.png", ui.digit_strip(22, 30, 27, [(0, "#ffffff"), (1, "#bfe8ff")], "#0a1440", 3.5)),
        ("number2.png", ui.digit_strip(32, 44, 36, [(0, "#ffffff"), (0.4, "#ffe27a"), (1, "#ff9a1a")], "#3a1400", 4.5, shift=3)),
        ("number_green.png", ui.digit_strip(32, 44, 36, [(0, "#e8ffe8"), (0.4, "#7aff8a"), (1, "#10b040")], "#032a10", 4.5, shift=3)),
        ("km.png", ui.km_mark()),
        ("gamestore.png", ui.results_panel),
        ("btnback1.png", lambda t: ui.wide_button("MENU", 160, 56, ui.TEAL, False, t, 24)),
        ("btnback2.png", lambda t: ui.wide_button("MENU", 160, 56, ui.TEAL, True, t, 24)),
        ("showshare1.png", lambda t: ui.wide_button("SHARE", 160, 56, ui.VIOLET, False, t, 24)),
        ("showshare2.png", lambda t: ui.wide_button("SHARE", 160, 56, ui.VIOLET, True, t, 24)),
        ("btnwatch1.png", lambda t: ui.wide_button("WATCH", 160, 56, ui.CYAN, False, t, 24)),
        ("btnwatch2.png", lambda t: ui.wide_button("WATCH", 160, 56, ui.CYAN, True, t, 24)),
        ("btnretry1.png", lambda t: ui.wide_button("RETRY", 160, 56, ui.ORANGE, False, t, 24)),
        ("btnretry2.png", lambda t: ui.wide_button("RETRY", 160, 56, ui.ORANGE, True, t, 24)),
        ("btnkeep1.png", lambda t: ui.wide_button("KEEP", 120, 56, ui.VIOLET, False, t, 24)),
        ("btnkeep2.png", lambda t: ui.wide_button("KEEP", 120, 56, ui.VIOLET, True, t, 24)),
        ("rowkeep1.png", lambda t: ui.wide_button("KEEP", 76, 44, ui.VIOLET, False, t, 18)),
        ("rowkeep2.png", lambda t: ui.wide_button("KEEP", 76, 44, ui.VIOLET, True, t, 18)),
        ("btnopen1.png", lambda t: ui.wide_button("OPEN FILE", 200, 52, ui.VIOLET, False, t, 22)),
        ("btnopen2.png", lambda t: ui.wide_button("OPEN FILE", 200, 52, ui.VIOLET, True, t, 22)),
        ("btnbest1.png", lambda t: ui.wide_button("BEST BATTLES", 240, 56, ui.VIOLET, False, t, 24)),
        ("btnbest2.png", lambda t: ui.wide_button("BEST BATTLES", 240, 56, ui.VIOLET, True, t, 24)),
        ("btnreturn1.png", lambda t: ui.wide_button("BACK", 130, 52, ui.TEAL, False, t, 22)),
        ("btnreturn2.png", lambda t: ui.wide_button("BACK", 130, 52, ui.TEAL, True, t, 22)),
        ("historyrow1.png", lambda t: ui.wide_button(" ", 460, 60, ui.ROW, False, t, 22)),
        ("historyrow2.png", lambda t: ui.wide_button(" ", 460, 60, ui.ROW, True, t, 22)),
        ("starPf.png", ui.rating_star(True)), ("starPf_an.png", ui.rating_star(False)),
        # enemy pictures are also separate files, identical to their atlas frames
        ("diji1_1.png", sprites.enemy(1, 0)), ("diji2_1.png", sprites.enemy(2, 0)),
        ("diji3_1.png", sprites.enemy(3, 0)),
    ]
    tall = [("bg1.png", scenes.space_bg(1)), ("bg2.png", scenes.space_bg(2)), ("star1.png", scenes.star_layer())]
    jpgs = [("firstload.jpg", scenes.splash), ("welcomebg.jpg", scenes.welcome_bg())]
    return im, tall, jpgs


def size_of(svg_text):
    head = svg_text[:400]
    w = int(head.split('width="')[1].split('"')[0])
    h = int(head.split('height="')[1].split('"')[0])
    return w, h


def pack(frames):
    """Shelf packing, tallest first; deterministic for a given frame list."""
    order = sorted(range(len(frames)), key=lambda i: (-frames[i][2], -frames[i][1], frames[i][0]))
    x, y, shelf = PAD, PAD, 0
    place = {}
    for i in order:
        name, w, h = frames[i]
        if x + w + PAD > ATLAS_W:
            x, y, shelf = PAD, y + shelf + PAD, 0
        place[name] = (x, y, w, h)
        x += w + PAD
        shelf = max(shelf, h)
    height = y + shelf + PAD
    height = (height + 3) // 4 * 4
    return place, height


def plist(place, W, H):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', '    <dict>', '        <key>frames</key>', '        <dict>']
    for name in sorted(place):
        x, y, w, h = place[name]
        out += ['            <key>%s</key>' % name, '            <dict>',
                '                <key>frame</key>', '                <string>{{%d,%d},{%d,%d}}</string>' % (x, y, w, h),
                '                <key>offset</key>', '                <string>{0,0}</string>',
                '                <key>rotated</key>', '                <false/>',
                '                <key>sourceColorRect</key>', '                <string>{{0,0},{%d,%d}}</string>' % (w, h),
                '                <key>sourceSize</key>', '                <string>{%d,%d}</string>' % (w, h),
                '            </dict>']
    out += ['        </dict>', '        <key>metadata</key>', '        <dict>',
            '            <key>format</key>', '            <integer>2</integer>',
            '            <key>realTextureFileName</key>', '            <string>shoot.png</string>',
            '            <key>size</key>', '            <string>{%d,%d}</string>' % (W, H),
            '            <key>textureFileName</key>', '            <string>shoot.png</string>',
            '        </dict>', '    </dict>', '</plist>', '']
    return "\n".join(out)


def run(cmd):
    subprocess.run(cmd, check=True)


def main():
    out_dir, work = sys.argv[1], sys.argv[2]
    sheet = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(work, exist_ok=True)
    mtmp = os.path.join(work, "measure")
    os.makedirs(mtmp, exist_ok=True)

    def realise(v):
        return v(mtmp) if callable(v) else v

    jobs = []  # (svg path, png path)

    def write(name, text_):
        p = os.path.join(work, name.replace(".png", "").replace(".jpg", "") + ".svg")
        with open(p, "w") as fh:
            fh.write(text_)
        return p

    # atlas
    frames = [(n, realise(v)) for n, v in atlas_frames()]
    sizes = [(n,) + size_of(s) for n, s in frames]
    place, AH = pack(sizes)
    parts = []
    for i, (n, s) in enumerate(frames):
        x, y, w, h = place[n]
        body = prefix_ids(inner(s), "f%d_" % i)
        parts.append('<svg x="%d" y="%d" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>' % (x, y, w, h, w, h, body))
    atlas_svg = svg(ATLAS_W, AH, "\n".join(parts))
    jobs.append((write("shoot_atlas.png", atlas_svg), os.path.join(out_dir, "shoot.png")))
    with open(os.path.join(out_dir, "shoot.plist"), "w") as fh:
        fh.write(plist(place, ATLAS_W, AH))
    # the frames alone, for the contact sheet
    frame_pngs = []
    for n, s in frames:
        p = os.path.join(work, "frames", n)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        jobs.append((write("frame_" + n, s), p))
        frame_pngs.append((n, p))

    im, tall, jpgs = images()
    for n, v in im:
        jobs.append((write(n, realise(v)), os.path.join(out_dir, n)))
    for n, v in tall:
        jobs.append((write(n, realise(v)), os.path.join(work, "tall_" + n)))
    for n, v in jpgs:
        jobs.append((write(n, realise(v)), os.path.join(work, "jpg_" + n.replace(".jpg", ".png"))))

    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as ex:
        list(ex.map(lambda j: run(["rsvg-convert", j[0], "-o", j[1]]), jobs))

    # periodic pictures: rows 1198 and 1199 are copies of rows 0 and 1
    for n, _ in tall:
        src = os.path.join(work, "tall_" + n)
        run(["convert", src, "-crop", "%dx%d+%d+%d" % (scenes.W, scenes.PERIOD, scenes.MARGIN_X, scenes.MARGIN), "+repage",
             "(", "+clone", "-crop", "%dx2+0+0" % scenes.W, "+repage", ")", "-append",
             "-strip", "-define", "png:color-type=6", os.path.join(out_dir, n)])
    for n, _ in jpgs:
        src = os.path.join(work, "jpg_" + n.replace(".jpg", ".png"))
        # Full-resolution colour (no chroma subsampling) at quality 92: the stars and the title's
        # edges stay as drawn, a few levels off at most, at a third of the PNG's size.
        run(["convert", src, "-strip", "-sampling-factor", "4:4:4", "-quality", "92", "jpg:" + os.path.join(out_dir, n)])

    if sheet:
        contact_sheet(out_dir, work, [n for n, _ in im] + [n for n, _ in tall] + [n for n, _ in jpgs], frame_pngs, sheet)


def contact_sheet(out_dir, work, names, frame_pngs, sheet):
    """Every picture and every atlas frame on a dark ground, with its name."""
    cells = [(n, os.path.join(out_dir, n)) for n in names] + [("atlas: " + n, p) for n, p in frame_pngs]
    cmd = ["montage"]
    for label, p in cells:
        cmd += ["-label", label, p]
    cmd += ["-tile", "10x", "-geometry", "200x220>+6+6", "-background", "#1a1a24", "-fill", "#e0e0f0",
            "-pointsize", "12", "-strip", sheet]
    run(cmd)


if __name__ == "__main__":
    main()
