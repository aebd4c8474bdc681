"""The peace lily: six flat-shaded pictures (pot, stem, four leaves) that the
document scales and rocks into a growing plant.

Drawing order, back to front: pot (image 5), stem (image 4), leaves 3, 2, 1
and 0. The stem grows over frames 0-48, the leaves unfurl over 48-96, then
the grown plant sways and settles by frame 143."""

import base64
import math

import cairo

from lottie import EASE, EASE_OUT, SWAY, animated, nums, static
from raster import canvas, fill_poly, hexrgb, poly, quad, quad_tangent, stroke_poly, to_png

SCENE = 500
FPS = 24
OUT_POINT = 144
LAST = OUT_POINT - 1

POT_SIZE = (128, 158)
STEM_SIZE = (39, 116)
LEAF_SIZES = {0: (112, 126), 1: (59, 66), 2: (141, 160), 3: (98, 49)}

# Where things sit in the scene.
POT_CENTRE = (250, 372)            # pot picture centre
STEM_FOOT = (19.5, 114)            # stem picture point planted in the soil
STEM_AT = (250, 311)               # ...and where that point sits in the scene

# Pot colours (terracotta).
POT = {
    "shadow": (0.16, 0.09, 0.06, 0.2),
    "body": "#c56a42",
    "body_light": "#d8835a",
    "body_shine": "#e6a077",
    "body_mid": "#b35c37",
    "body_dark": "#9c4d2d",
    "under_rim": "#8e4428",
    "fleck": "#a85732",
    "rim": "#d27a4e",
    "rim_light": "#e2946a",
    "rim_mid": "#c06a42",
    "rim_dark": "#ad5b37",
    "lip": "#eaa77c",
    "inner": "#9a4b2b",
    "soil": "#4a2f22",
    "soil_dark": "#35211a",
    "pebble": "#6b4a38",
    "line": "#6e3320",
}

GREEN = {
    "line": "#123a20",
    "dark": "#1b4a29",
    "dark_rib": "#25593a",
    "main": "#256034",
    "main_rib": "#347543",
    "gloss": "#3d8046",
    "shine": "#6eaa62",
    "vein": "#1a4828",
    "rib": "#9cc77a",
    "stalk": "#3f7d3b",
    "stalk_dark": "#2c6130",
    "stalk_light": "#6fa453",
}

YOUNG = dict(GREEN, dark="#2c6a35", dark_rib="#347a3e", main="#3a8443", main_rib="#4a944f",
             gloss="#56a052", shine="#8cc474", rib="#b8dc92")

# The flower: a white hood (spathe) around a cream spike (spadix).
BLOOM = {
    "white": "#fbfcf5",
    "shade": "#dde5d3",
    "deep": "#c3d0b8",
    "base": "#a9c68c",
    "crease": "#d3dcc8",
    "vein": "#e8ede0",
    "line": "#5b7254",
    "spadix": "#f3e8b4",
    "spadix_light": "#fdf8e0",
    "spadix_dark": "#dccb8a",
    "spadix_dot": "#cdb86e",
    "spadix_line": "#8f8450",
}


# ---------------------------------------------------------------- pictures

def _lcg(seed):
    """Tiny fixed pseudo-random sequence, so flecks land in the same
    places on every run and every machine."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state / 0x7FFFFFFF


def _ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def draw_pot():
    w, h = POT_SIZE
    surf, ctx = canvas(w, h)
    cx = w / 2
    line = hexrgb(POT["line"])

    # floor shadow
    _ellipse(ctx, cx + 5, 150.5, 60, 6.5)
    ctx.set_source_rgba(*POT["shadow"])
    ctx.fill()

    top, bottom, corner = 36, 146, 7

    def half(y):
        f = (y - top) / (bottom - top)
        return 52.5 - 14 * f + 1.5 * math.sin(math.pi * f)

    ys = [top + (bottom - corner - top) * k / 24 for k in range(25)]
    right = [(cx + half(y), y) for y in ys]
    left = [(cx - half(y), y) for y in ys]
    hb = half(bottom)
    arc_r = [(cx + hb - corner + corner * math.cos(a * math.pi / 12),
              bottom - corner + corner * math.sin(a * math.pi / 12)) for a in range(7)]
    arc_l = [(cx - hb + corner - corner * math.cos(a * math.pi / 12),
              bottom - corner + corner * math.sin(a * math.pi / 12)) for a in range(6, -1, -1)]
    body = right + arc_r + arc_l + left[::-1]

    def across(f0, f1):
        """A vertical strip of the body between two shares of its width."""
        a = [(cx - half(y) + 2 * half(y) * f0, y) for y in ys + [bottom]]
        b = [(cx - half(y) + 2 * half(y) * f1, y) for y in ys + [bottom]]
        return a + b[::-1]

    fill_poly(ctx, body, POT["body"])
    ctx.save()
    poly(ctx, body)
    ctx.clip()
    fill_poly(ctx, across(0.0, 0.08), POT["body_dark"])
    fill_poly(ctx, across(0.13, 0.27), POT["body_light"])
    fill_poly(ctx, across(0.17, 0.21), POT["body_shine"])
    fill_poly(ctx, across(0.68, 0.84), POT["body_mid"])
    fill_poly(ctx, across(0.84, 1.0), POT["body_dark"])
    # shadow cast by the rim
    fill_poly(ctx, [(0, top), (w, top), (w, top + 6), (cx, top + 9), (0, top + 6)],
              POT["under_rim"])
    # fired-clay flecks
    rnd = _lcg(7)
    for _ in range(46):
        x = 12 + next(rnd) * (w - 24)
        y = top + 10 + next(rnd) * (bottom - top - 16)
        if abs(x - cx) > half(y) - 4:
            continue
        _ellipse(ctx, x, y, 0.9, 0.7)
        ctx.set_source_rgba(*hexrgb(POT["fleck"]))
        ctx.fill()
    ctx.restore()
    stroke_poly(ctx, body, line, 1.2)

    # rim band
    def rim_path():
        r = 5
        x0, y0, x1, y1 = 4, 13, w - 4, 39
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y0)
        ctx.line_to(x1, y1 - r)
        ctx.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
        ctx.line_to(x0 + r, y1)
        ctx.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
        ctx.close_path()

    rim_path()
    ctx.set_source_rgba(*hexrgb(POT["rim"]))
    ctx.fill()
    ctx.save()
    rim_path()
    ctx.clip()
    fill_poly(ctx, [(0, 10), (9, 10), (9, 40), (0, 40)], POT["rim_dark"])
    fill_poly(ctx, [(14, 10), (30, 10), (30, 40), (14, 40)], POT["rim_light"])
    fill_poly(ctx, [(19, 10), (23, 10), (23, 40), (19, 40)], POT["body_shine"])
    fill_poly(ctx, [(88, 10), (108, 10), (108, 40), (88, 40)], POT["rim_mid"])
    fill_poly(ctx, [(108, 10), (w, 10), (w, 40), (108, 40)], POT["rim_dark"])
    fill_poly(ctx, [(0, 35), (w, 35), (w, 40), (0, 40)], POT["rim_dark"])
    ctx.restore()
    rim_path()
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(*line)
    ctx.stroke()

    # lip, the inner wall and the soil
    _ellipse(ctx, cx, 13, w / 2 - 4, 8)
    ctx.set_source_rgba(*hexrgb(POT["lip"]))
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.set_line_width(1.2)
    ctx.stroke()
    _ellipse(ctx, cx, 13.5, w / 2 - 10, 6)
    ctx.set_source_rgba(*hexrgb(POT["inner"]))
    ctx.fill()
    _ellipse(ctx, cx, 15, w / 2 - 12, 4.8)
    ctx.set_source_rgba(*hexrgb(POT["soil"]))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    _ellipse(ctx, cx, 11.8, w / 2 - 14, 3.2)
    ctx.set_source_rgba(*hexrgb(POT["soil_dark"]))
    ctx.fill()
    rnd = _lcg(11)
    for _ in range(22):
        x = cx + (next(rnd) - 0.5) * (w - 30)
        y = 12.5 + next(rnd) * 6
        _ellipse(ctx, x, y, 1.3, 0.8)
        ctx.set_source_rgba(*hexrgb(POT["pebble"]))
        ctx.fill()
    ctx.restore()
    return surf


# Stalks of the stem picture: foot, bend control, top, width at the foot.
STALKS = {
    "left": ((16.5, 116), (15, 52), (6, 13), 6.0),
    "right": ((22.5, 116), (25, 70), (33, 42), 6.0),
    "middle": ((19.5, 116), (20.5, 50), (20, 4), 6.5),
}


def stalk_top(name):
    return STALKS[name][2]


def draw_stem():
    w, h = STEM_SIZE
    surf, ctx = canvas(w, h)
    for name in ("left", "right", "middle"):
        f, c, t, wd = STALKS[name]
        left, right, mid = [], [], []
        for k in range(25):
            s = k / 24
            px, py = quad(f, c, t, s)
            dx, dy = quad_tangent(f, c, t, s)
            half = wd / 2 * (1 - 0.4 * s)
            left.append((px - dy * half, py + dx * half))
            right.append((px + dy * half, py - dx * half))
            mid.append((px + dy * half * 0.2, py - dx * half * 0.2))
        outline = left + right[::-1]
        fill_poly(ctx, outline, GREEN["stalk"])
        fill_poly(ctx, right + mid[::-1], GREEN["stalk_dark"])
        # rolled bud at the top: shows while the stem grows on its own
        dx, dy = quad_tangent(f, c, t, 1.0)
        bud = [(t[0] - dx * 5 - dy * 2.4, t[1] - dy * 5 + dx * 2.4),
               (t[0] - dy * 2.2, t[1] + dx * 2.2),
               (t[0] + dx * 4.5, t[1] + dy * 4.5),
               (t[0] + dy * 2.2, t[1] - dx * 2.2),
               (t[0] - dx * 5 + dy * 2.4, t[1] - dy * 5 - dx * 2.4)]
        stroke_poly(ctx, outline, GREEN["line"], 0.9)
        fill_poly(ctx, bud, GREEN["stalk_light"])
        stroke_poly(ctx, bud, GREEN["line"], 0.8)
    # two young rolled shoots at the foot, leaning out
    for f, c, t in (((15.5, h), (9, h - 22), (3.5, h - 44)),
                    ((23.5, h), (30, h - 18), (35.5, h - 36))):
        left, right = [], []
        for k in range(17):
            s = k / 16
            px, py = quad(f, c, t, s)
            dx, dy = quad_tangent(f, c, t, s)
            half = 3.2 * math.sin(math.pi * (0.15 + 0.85 * s)) ** 0.6 * (1 - s) ** 0.35
            left.append((px - dy * half, py + dx * half))
            right.append((px + dy * half, py - dx * half))
        outline = left + right[::-1]
        fill_poly(ctx, outline, GREEN["stalk_light"])
        fill_poly(ctx, right + [quad(f, c, t, 1 - k / 16) for k in range(17)], GREEN["stalk"])
        stroke_poly(ctx, outline, GREEN["line"], 0.8)
    # sheath where the stalks leave the soil
    sheath = [(12.5, h), (13.5, h - 12), (19.5, h - 22), (25.5, h - 12), (26.5, h)]
    fill_poly(ctx, sheath, GREEN["stalk_light"])
    fill_poly(ctx, [(19.5, h - 22), (25.5, h - 12), (26.5, h), (20.5, h)], GREEN["stalk"])
    stroke_poly(ctx, sheath, GREEN["line"], 0.9, close=False)
    return surf


def leaf_shape(base, tip, halfw, bend, peak=0.8, left_w=1.0, right_w=1.0, n=40):
    """Outline of a lance-shaped blade along a curved midrib from base to tip.
    Returns (midrib control, left edge, right edge) with points base->tip."""
    mx, my = (base[0] + tip[0]) / 2, (base[1] + tip[1]) / 2
    length = math.hypot(tip[0] - base[0], tip[1] - base[1])
    nx, ny = -(tip[1] - base[1]) / length, (tip[0] - base[0]) / length
    ctrl = (mx + nx * bend * length, my + ny * bend * length)
    left, right = [], []
    for k in range(n + 1):
        s = k / n
        px, py = quad(base, ctrl, tip, s)
        dx, dy = quad_tangent(base, ctrl, tip, s)
        # rounded base, widest a little below the middle, drawn-out tip
        width = halfw * math.sin(math.pi * s ** peak) ** 0.7 * (1 - 0.35 * s ** 3)
        left.append((px + dy * width * left_w, py - dx * width * left_w))
        right.append((px - dy * width * right_w, py + dx * width * right_w))
    return ctrl, left, right


def _check_inside(points, size, name, margin=1.0):
    w, h = size
    for x, y in points:
        if not (margin <= x <= w - margin and margin <= y <= h - margin):
            raise ValueError("%s: point (%.1f, %.1f) outside its %dx%d picture"
                             % (name, x, y, w, h))


def _ribbon(f, c, t, w0, w1, n=24):
    """Left and right edges of a band of tapering width along a quadratic."""
    left, right = [], []
    for k in range(n + 1):
        s = k / n
        px, py = quad(f, c, t, s)
        dx, dy = quad_tangent(f, c, t, s)
        half = (w0 + (w1 - w0) * s) / 2
        left.append((px + dy * half, py - dx * half))
        right.append((px - dy * half, py + dx * half))
    return left, right


def draw_flower_stalk(ctx, foot, knee, base, width=2.6):
    """The thin green stalk that carries the flower, drawn behind the leaf."""
    left, right = _ribbon(foot, knee, base, width + 0.8, width)
    fill_poly(ctx, left + right[::-1], GREEN["stalk"])
    mid = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in zip(left, right)]
    fill_poly(ctx, right + mid[::-1], GREEN["stalk_dark"])
    stroke_poly(ctx, left + right[::-1], GREEN["line"], 0.8)


def draw_spathe(ctx, base, tip, halfw, bend=0.0, spadix=0.46, shade_side="right"):
    """A white pointed oval hood around a cream spike, opening from `base`
    (where the stalk ends) to the drawn-out `tip`."""
    mx, my = (base[0] + tip[0]) / 2, (base[1] + tip[1]) / 2
    length = math.hypot(tip[0] - base[0], tip[1] - base[1])
    nx, ny = -(tip[1] - base[1]) / length, (tip[0] - base[0]) / length
    ctrl = (mx + nx * bend * length, my + ny * bend * length)
    n = 40
    axis, left, right = [], [], []
    for k in range(n + 1):
        s = k / n
        px, py = quad(base, ctrl, tip, s)
        dx, dy = quad_tangent(base, ctrl, tip, s)
        # narrow neck, broad oval body, pointed tip
        width = halfw * math.sin(math.pi * s ** 0.8) ** (0.55 + 1.1 * s ** 2)
        axis.append((px, py))
        left.append((px + dy * width, py - dx * width))
        right.append((px - dy * width, py + dx * width))
    outline = left + right[::-1]
    lit, shaded = (left, right) if shade_side == "right" else (right, left)

    fill_poly(ctx, outline, BLOOM["white"])
    ctx.save()
    poly(ctx, outline)
    ctx.clip()
    # the far half turns away from the light
    a, e = axis[n // 2], shaded[n // 2]
    grad = cairo.LinearGradient(a[0], a[1], e[0], e[1])
    grad.add_color_stop_rgba(0.0, *hexrgb(BLOOM["shade"], 0.0))
    grad.add_color_stop_rgba(0.55, *hexrgb(BLOOM["shade"], 0.75))
    grad.add_color_stop_rgba(1.0, *hexrgb(BLOOM["deep"]))
    poly(ctx, axis + shaded[::-1])
    ctx.set_source(grad)
    ctx.fill()
    # a soft rim of shade along the lit edge too, so the hood looks cupped
    e = lit[n // 2]
    grad = cairo.LinearGradient(a[0], a[1], e[0], e[1])
    grad.add_color_stop_rgba(0.0, *hexrgb(BLOOM["shade"], 0.0))
    grad.add_color_stop_rgba(0.75, *hexrgb(BLOOM["shade"], 0.0))
    grad.add_color_stop_rgba(1.0, *hexrgb(BLOOM["shade"], 0.9))
    poly(ctx, axis + lit[::-1])
    ctx.set_source(grad)
    ctx.fill()
    # green where the hood meets the stalk
    e = axis[n * 3 // 10]
    grad = cairo.LinearGradient(base[0], base[1], e[0], e[1])
    grad.add_color_stop_rgba(0.0, *hexrgb(BLOOM["base"]))
    grad.add_color_stop_rgba(1.0, *hexrgb(BLOOM["base"], 0.0))
    poly(ctx, outline)
    ctx.set_source(grad)
    ctx.fill()
    # fine veins running to the tip, and the crease down the middle
    for f in (0.45, 0.78):
        for side in (left, right):
            pts = [(ax[0] + (sd[0] - ax[0]) * f * math.sin(math.pi * k / n) ** 0.3,
                    ax[1] + (sd[1] - ax[1]) * f * math.sin(math.pi * k / n) ** 0.3)
                   for k, (ax, sd) in enumerate(zip(axis, side)) if 2 <= k <= n - 3]
            stroke_poly(ctx, pts, BLOOM["vein"] if side is lit else BLOOM["crease"], 0.7, close=False)
    stroke_poly(ctx, axis[3:n - 3], BLOOM["crease"], 1.0, close=False)
    ctx.restore()
    stroke_poly(ctx, outline, BLOOM["line"], 1.15)

    # the spike stands in front of the hood, from just above the neck
    k0, k1 = int(0.1 * n), int(spadix * n)
    sp_base, sp_tip = axis[k0], axis[k1]
    sp_ctrl = axis[(k0 + k1) // 2]
    half = max(2.6, halfw * 0.2)
    sl, sr = [], []
    m = 16
    for k in range(m + 1):
        s = k / m
        px, py = quad(sp_base, sp_ctrl, sp_tip, s)
        dx, dy = quad_tangent(sp_base, sp_ctrl, sp_tip, s)
        w = half * (0.8 + 0.2 * math.sin(math.pi * s)) * (1 - s ** 6) ** 0.5
        sl.append((px + dy * w, py - dx * w))
        sr.append((px - dy * w, py + dx * w))
    spike = sl + sr[::-1]
    # its shadow on the hood
    fill_poly(ctx, [(x + 1.2, y + 0.6) for x, y in spike], hexrgb(BLOOM["deep"], 0.6))
    fill_poly(ctx, spike, BLOOM["spadix"])
    sh, li = (sr, sl) if shade_side == "right" else (sl, sr)
    mid = [quad(sp_base, sp_ctrl, sp_tip, k / m) for k in range(m + 1)]
    fill_poly(ctx, sh + mid[::-1], BLOOM["spadix_dark"])
    glint = [((a[0] * 3 + b[0]) / 4, (a[1] * 3 + b[1]) / 4) for a, b in zip(li, mid)]
    stroke_poly(ctx, glint[2:m - 2], BLOOM["spadix_light"], 1.0, close=False)
    ctx.save()
    poly(ctx, spike)
    ctx.clip()
    rnd = _lcg(5)
    for k in range(2, m - 1, 2):
        f = next(rnd) * 0.6 + 0.2
        x = mid[k][0] + (li[k][0] - mid[k][0]) * (f - 0.5) * 1.6
        y = mid[k][1] + (li[k][1] - mid[k][1]) * (f - 0.5) * 1.6
        _ellipse(ctx, x, y, 0.55, 0.55)
        ctx.set_source_rgba(*hexrgb(BLOOM["spadix_dot"]))
        ctx.fill()
    ctx.restore()
    stroke_poly(ctx, spike, BLOOM["spadix_line"], 0.6)
    return outline + spike


def draw_leaf(name, size, anchor, base, tip, halfw, bend, peak=0.8, palette=GREEN,
              veins=7, dark_side="right", rib_w=2.0, left_w=1.0, right_w=1.0, flower=None):
    w, h = size
    surf, ctx = canvas(w, h)
    ctrl, left, right = leaf_shape(base, tip, halfw, bend, peak, left_w, right_w)
    n = len(left) - 1
    rib = [quad(base, ctrl, tip, k / n) for k in range(n + 1)]
    outline = left + right[::-1]
    _check_inside(outline + [anchor], size, name)
    if flower:
        draw_flower_stalk(ctx, flower["foot"], flower["knee"], flower["base"])

    # stalk from the anchor, meeting the midrib along its direction
    dx, dy = quad_tangent(base, ctrl, tip, 0.0)
    reach = math.hypot(base[0] - anchor[0], base[1] - anchor[1])
    pc = (base[0] - dx * reach * 0.5, base[1] - dy * reach * 0.5)
    join = quad(base, ctrl, tip, 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in ((4.6, palette["line"]), (2.8, GREEN["stalk"])):
        ctx.move_to(*anchor)
        ctx.curve_to(pc[0], pc[1], pc[0], pc[1], *base)
        ctx.line_to(*join)
        ctx.set_line_width(width)
        ctx.set_source_rgba(*hexrgb(colour))
        ctx.stroke()

    lit, shaded = (left, right) if dark_side == "right" else (right, left)
    # each half shades from the midrib to its edge: a soft sheen across the
    # lit half, a deepening fold on the other
    mid = n * 2 // 5
    r0 = rib[mid]
    for half_pts, inner, outer in ((lit, palette["main_rib"], palette["main"]),
                                   (shaded, palette["dark_rib"], palette["dark"])):
        e = half_pts[mid]
        grad = cairo.LinearGradient(r0[0], r0[1], e[0], e[1])
        grad.add_color_stop_rgba(0.0, *hexrgb(inner))
        grad.add_color_stop_rgba(1.0, *hexrgb(outer))
        poly(ctx, rib + half_pts[::-1])
        ctx.set_source(grad)
        ctx.fill()
    ctx.save()
    poly(ctx, outline)
    ctx.clip()
    # glossy band on the lit half
    band_out, band_in = [], []
    for k in range(n + 1):
        s = k / n
        if 0.1 <= s <= 0.85:
            env = math.sin(math.pi * (s - 0.1) / 0.75)
            r, e = rib[k], lit[k]
            a, b = 0.3 + 0.38 * env, 0.3 - 0.02 * env
            band_out.append((r[0] + (e[0] - r[0]) * a, r[1] + (e[1] - r[1]) * a))
            band_in.append((r[0] + (e[0] - r[0]) * b, r[1] + (e[1] - r[1]) * b))
    fill_poly(ctx, band_out + band_in[::-1], palette["gloss"])
    m = len(band_out)
    lo, hi = int(0.22 * m), int(0.55 * m)
    shine = band_out[lo:hi]
    inner = [((a[0] * 2 + b[0]) / 3, (a[1] * 2 + b[1]) / 3)
             for a, b in zip(band_out[lo:hi], band_in[lo:hi])]
    if len(shine) > 2:
        fill_poly(ctx, shine + inner[::-1], palette["shine"])
    # side veins sweeping towards the tip: grooves on the lit half, fine
    # light lines on the shaded half
    for v in range(veins):
        s0 = 0.1 + v * (0.68 / max(1, veins - 1))
        for side, colour in ((lit, palette["vein"]), (shaded, palette["main"])):
            k0 = int(s0 * n)
            k1 = min(n, k0 + int(0.24 * n))
            c = side[min(n, k0 + int(0.07 * n))]
            e = side[k1]
            ctx.move_to(*rib[k0])
            ctx.curve_to(c[0], c[1], c[0], c[1], e[0], e[1])
            ctx.set_line_width(0.9)
            ctx.set_source_rgba(*hexrgb(colour))
            ctx.stroke()
    ctx.restore()
    # midrib, tapering to the tip
    rl, rr = [], []
    for k in range(n + 1):
        s = k / n
        if s > 0.92:
            break
        px, py = rib[k]
        dx, dy = quad_tangent(base, ctrl, tip, s)
        half = rib_w / 2 * (1 - s)
        rl.append((px + dy * half, py - dx * half))
        rr.append((px - dy * half, py + dx * half))
    fill_poly(ctx, rl + rr[::-1], palette["rib"])
    stroke_poly(ctx, outline, palette["line"], 1.1)
    if flower:
        bloom = draw_spathe(ctx, flower["base"], flower["tip"], flower["halfw"],
                            flower.get("bend", 0.0), flower.get("spadix", 0.46),
                            flower.get("shade_side", "right"))
        _check_inside(bloom, size, name + " flower")
    return surf


# Leaf pictures: anchor (the stalk end, where the leaf is pinned and turns),
# blade base and tip, half width, midrib bend (+ bows to the left of the
# base->tip direction). The two big leaves each carry a flower in their
# picture: its stalk (foot, knee, base) runs up behind the blade, and the
# hood (base to tip, half width) stands clear above it, so it opens and
# sways with the leaf.
LEAVES = {
    2: dict(anchor=(130, 157), base=(118, 134), tip=(22, 5), halfw=37, bend=-0.1,
            dark_side="right",
            flower=dict(foot=(129, 152), knee=(135, 104), base=(120, 68), tip=(108, 3),
                        halfw=19, bend=0.05, spadix=0.5)),
    0: dict(anchor=(5, 123), base=(17, 104), tip=(107, 6), halfw=29, bend=0.09,
            dark_side="left",
            flower=dict(foot=(6, 118), knee=(5, 82), base=(21, 57), tip=(31, 8),
                        halfw=13.5, bend=-0.06, spadix=0.48, shade_side="left")),
    1: dict(anchor=(20, 64), base=(22, 52), tip=(44, 3), halfw=10, bend=0.1,
            palette=YOUNG, veins=3, dark_side="left", rib_w=1.4, right_w=0.55),
    3: dict(anchor=(3, 36), base=(15, 19), tip=(95, 35), halfw=12.5, bend=0.18,
            veins=5, dark_side="right"),
}


def _stem_to_scene(p):
    return (STEM_AT[0] - STEM_FOOT[0] + p[0], STEM_AT[1] - STEM_FOOT[1] + p[1])


# Where each leaf's anchor sits in the scene: on top of a stalk, and the low
# leaf beside the foot of the stem.
LEAF_AT = {
    2: _stem_to_scene(stalk_top("left")),
    0: _stem_to_scene(stalk_top("right")),
    1: _stem_to_scene(stalk_top("middle")),
    3: _stem_to_scene((25, 100)),
}

# Rocking: angle (degrees, clockwise) on frames 48, 72, 96, 120, 143.
ROCK_FRAMES = (48, 72, 96, 120, LAST)
ROCK = {
    2: (16, -5, 3.5, -1.5, 0),
    0: (-14, 6, -3, 1.5, 0),
    1: (-8, 5, -3.5, 2, 0),
    3: (-16, 7, -4, 2, 0),
}
# Unfurling: scale (x, y) at frame 72, and the frame each leaf is fully open.
UNFURL = {
    3: ((45, 80), 95),
    2: ((40, 70), 96),
    1: ((30, 75), 95),
    0: ((42, 72), 96),
}


# ---------------------------------------------------------------- document

def _png_uri(surf, colours):
    return "data:image/png;base64," + base64.b64encode(to_png(surf, colours)).decode("ascii")


def pictures():
    """Image id -> (surface, palette size)."""
    out = {5: (draw_pot(), 128), 4: (draw_stem(), 96)}
    for k, shape in LEAVES.items():
        out[k] = (draw_leaf("leaf %d" % k, LEAF_SIZES[k], **shape), 176 if k in (0, 2) else 96)
    return out


def _layer(ind, name, image, ks):
    return {
        "ddd": 0, "ind": ind, "ty": 2, "nm": name, "refId": "image_%d" % image,
        "sr": 1, "ks": ks, "ao": 0, "ip": 0, "op": OUT_POINT, "st": 0, "bm": 0,
    }


def _ks(anchor, position, rotation=None, scale=None):
    return {
        "o": static(100),
        "r": rotation if rotation is not None else static(0),
        "p": static(nums([position[0], position[1], 0])),
        "a": static(nums([anchor[0], anchor[1], 0])),
        "s": scale if scale is not None else static([100, 100, 100]),
    }


def build():
    """The document, ready for compact JSON."""
    pics = pictures()
    assets = []
    for i in range(6):
        surf, colours = pics[i]
        assets.append({"id": "image_%d" % i, "w": surf.get_width(), "h": surf.get_height(),
                       "u": "", "p": _png_uri(surf, colours), "e": 1})

    layers = []
    for n, k in enumerate((0, 1, 2, 3)):
        x72, end = UNFURL[k]
        scale = animated([(0, [0, 0, 100]), (48, [0, 0, 100]),
                          (72, [x72[0], x72[1], 100]), (end, [100, 100, 100])],
                         ease=EASE, legacy=True, dims=3)
        rot = animated([(t, [a]) for t, a in zip(ROCK_FRAMES, ROCK[k])],
                       ease=SWAY, legacy=True)
        layers.append(_layer(n + 1, "leaf %d" % k, k,
                             _ks(LEAVES[k]["anchor"], LEAF_AT[k], rot, scale)))
    stem_scale = animated([(0, [0, 0, 100]), (48, [100, 100, 100])],
                          ease=EASE_OUT, legacy=True, dims=3)
    layers.append(_layer(5, "stem", 4, _ks(STEM_FOOT, STEM_AT, scale=stem_scale)))
    layers.append(_layer(6, "pot", 5, _ks((POT_SIZE[0] / 2, POT_SIZE[1] / 2), POT_CENTRE)))

    doc = {
        "v": "4.8.0",
        "meta": {"g": "Budtick plant generator", "a": "Budtick",
                 "d": "Peace lily growing in a terracotta pot", "k": "plant, peace lily"},
        "fr": FPS, "ip": 0, "op": OUT_POINT, "w": SCENE, "h": SCENE,
        "nm": "peace-lily", "ddd": 0,
        "assets": assets,
        "layers": layers,
        "markers": [],
    }
    return doc
