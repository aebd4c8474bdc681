"""The snake plant: vector leaves rising from a ceramic pot.

Layout of the document:

  plant (precomposition layer, the only top-level layer)
    pot group (precomposition layer): highlight, band, pot, soil, shadow
      pot (precomposition layer): rim, body
    leaves (precomposition layer): eight leaf shapes

Each banded leaf is drawn as two shapes: a light "under" leaf (its colour
shows as the pale edge and the cross bands) and a dark leaf on top, inset
from the edge and notched from alternate sides where the bands run. Two
plain leaves stand behind them.

Timeline (60 frames a second): sprouting 9-69, growing on to full height by
249, spreading until 309 while the pot group slides down to make room; after
309 the leaves sway a degree or two each way."""

import math

from lottie import SWAY, animated, num, nums, static

SCENE = 500
FPS = 60
OUT_POINT = 429.3
LAYER_END = 480                      # layers outlive the last key (477)

GROWTH_KEYS = (0, 9, 69, 129, 249, 309)
LEAF_KEYS = GROWTH_KEYS[1:]          # leaves wait under the soil until 9
SWAY_KEYS = (309, 369, 429, 477)

# How far the pot group (and with it the leaf bases) sits above its final
# place at each growth key. At frame 0 the empty pot is in the middle.
DROP = {0: -150, 9: -150, 69: -132, 129: -88, 249: -16, 309: 0}

SOIL_Y = 346                         # leaf bases, just under the soil line


def rgb(h):
    h = h.lstrip("#")
    return [num(int(h[i:i + 2], 16) / 255.0) for i in (0, 2, 4)]


POT = {
    "body": "#6d8ea8",
    "rim": "#86a7bf",
    "band": "#f2e8d5",
    "soil": "#4b3427",
    "shadow": "#1c1410",
}

# --------------------------------------------------------------- geometry


def _bezier_handles(points, corners):
    """Catmull-Rom style handles; vertices flagged as corners get none."""
    n = len(points)
    ins, outs = [], []
    for k in range(n):
        if corners[k]:
            ins.append((0.0, 0.0))
            outs.append((0.0, 0.0))
            continue
        a = points[(k - 1) % n]
        b = points[(k + 1) % n]
        tx, ty = (b[0] - a[0]) / 6.0, (b[1] - a[1]) / 6.0
        outs.append((tx, ty))
        ins.append((-tx, -ty))
    return ins, outs


def path_value(points, corners):
    ins, outs = _bezier_handles(points, corners)
    return {
        "i": [nums(p, 1) for p in ins],
        "o": [nums(p, 1) for p in outs],
        "v": [nums(p, 1) for p in points],
        "c": True,
    }


# Sword-shaped outline: half width (as a share of the widest) along the leaf.
PROFILE = ((0.0, 0.55), (0.12, 0.78), (0.3, 0.95), (0.55, 1.0), (0.72, 0.9),
           (0.85, 0.62), (0.94, 0.3), (1.0, 0.0))


def profile(s):
    for (s0, w0), (s1, w1) in zip(PROFILE, PROFILE[1:]):
        if s <= s1:
            f = (s - s0) / (s1 - s0)
            f = f * f * (3 - 2 * f)
            return w0 + (w1 - w0) * f
    return 0.0


class Spine:
    """The leaf's centre line: a quadratic curve from the base, leaning by
    `angle` degrees from upright, bowed sideways by `bend` of its length."""

    def __init__(self, base, angle, height, bend):
        a = math.radians(angle)
        self.p0 = base
        self.p2 = (base[0] + height * math.sin(a), base[1] - height * math.cos(a))
        mx, my = (self.p0[0] + self.p2[0]) / 2, (self.p0[1] + self.p2[1]) / 2
        self.c = (mx + math.cos(a) * bend * height, my + math.sin(a) * bend * height)
        self.height = height

    def at(self, s):
        u = 1 - s
        return (u * u * self.p0[0] + 2 * u * s * self.c[0] + s * s * self.p2[0],
                u * u * self.p0[1] + 2 * u * s * self.c[1] + s * s * self.p2[1])

    def side(self, s):
        """Unit vector to the leaf's right (screen right for an upright leaf)."""
        dx = 2 * (1 - s) * (self.c[0] - self.p0[0]) + 2 * s * (self.p2[0] - self.c[0])
        dy = 2 * (1 - s) * (self.c[1] - self.p0[1]) + 2 * s * (self.p2[1] - self.c[1])
        n = math.hypot(dx, dy) or 1.0
        return -dy / n, dx / n

    def point(self, s, offset):
        x, y = self.at(s)
        nx, ny = self.side(s)
        return (x + nx * offset, y + ny * offset)


EDGE_S = (0.12, 0.3, 0.5, 0.68, 0.82, 0.92)     # where plain edges get a vertex


def under_outline(spine, width):
    """The full leaf: left edge up, sharp tip, right edge down."""
    pts, corners = [], []
    for s in (0.0,) + EDGE_S:
        pts.append(spine.point(s, -width * profile(s)))
        corners.append(s == 0.0)
    pts.append(spine.at(1.0))
    corners.append(True)
    for s in reversed((0.0,) + EDGE_S):
        pts.append(spine.point(s, width * profile(s)))
        corners.append(s == 0.0)
    return pts, corners


# Stations across a band, from the edge it enters by: share of its reach,
# rise of its centre line (a chevron, highest near the midrib), share of its
# thickness, and which way the wave nudges its lower and upper edges there.
BAND_STATIONS = (
    (0.0, 0.0, 1.0, 0, 0),
    (0.33, 0.7, 0.85, 1, 0),
    (0.61, 1.0, 0.7, 0, -1),
    (0.85, 0.55, 0.45, 0, 0),
)


def top_outline(spine, width, edge, bands, band_depth):
    """The dark leaf: inset by `edge` px, with a notch for each band.

    bands: (centre s, half thickness px, side -1 left / +1 right, reach 0..1,
    wave px). A notch enters from its side, runs across as a chevron and ends
    in a point `reach` of the way over. band_depth (0..1) scales the notches;
    at 0 they close up, which is how sprouts start."""
    h = max(spine.height, 1.0)

    def half(s):
        return max(0.0, width * profile(s) - edge)

    tip_s = 1.0 - min(0.12, 2.6 * edge / h)
    sides = {}
    for side in (-1, 1):
        ev = [(s, None) for s in EDGE_S]
        for b in bands:
            if b[2] == side:
                ev = [e for e in ev if abs(e[0] - b[0]) > 0.07]
                ev.append((b[0], b))
        ev.sort(key=lambda e: e[0])
        seq = [(0.0, 0.0, True)]          # (s, inward px, corner)
        for s, b in ev:
            if b is None:
                seq.append((s, 0.0, False))
                continue
            centre, thick, _, reach, wave = b
            rise = 12.0 * band_depth / h   # chevron height, px -> s
            th = 1.5 * thick * band_depth / h
            wv = wave * band_depth / h
            across = 2 * half(centre)
            lower, upper = [], []
            for share, lift, thickness, low_wave, up_wave in BAND_STATIONS:
                u_px = across * reach * share
                mid = centre + rise * lift
                lower.append((mid - th * thickness + wv * low_wave, u_px, share == 0.0))
                upper.append((mid + th * thickness + wv * up_wave, u_px, share == 0.0))
            end = (centre + rise * 0.4, across * reach, True)
            seq += lower + [end] + upper[::-1]
        sides[side] = seq

    pts, corners = [], []
    for s, inward, corner in sides[-1]:
        pts.append(spine.point(s, -half(s) + inward))
        corners.append(corner)
    pts.append(spine.at(tip_s))
    corners.append(True)
    for s, inward, corner in reversed(sides[1]):
        pts.append(spine.point(s, half(s) - inward))
        corners.append(corner)
    return pts, corners


# --------------------------------------------------------------- leaves

# Each leaf: base x offset from the middle, lean (deg) when grown and after
# spreading, height, widest half width, bow, growth share at frames 69 and
# 129, colours, bands, sway (deg at 369 and 429).
LEAVES = [
    dict(name="back left", x=-14, lean=(-8, -16), height=262, width=17, bend=-0.05,
         grow=(0.18, 0.6), colour="#3b6e48", sway=(1.5, -1.2)),
    dict(name="back right", x=16, lean=(10, 19), height=246, width=17, bend=0.06,
         grow=(0.12, 0.55), colour="#3f744a", sway=(-1.2, 1.6)),
    dict(name="left", x=-24, lean=(-19, -31), height=214, width=23, bend=-0.07,
         grow=(0.1, 0.5), under="#a9c275", colour="#2b6339", sway=(2.0, -1.5),
         bands=((0.19, 4, 1, 0.85, 1), (0.35, 5, -1, 0.9, -0.5), (0.52, 4, 1, 0.85, 0.8),
                (0.68, 3.5, -1, 0.8, 0.5))),
    dict(name="right", x=22, lean=(17, 29), height=226, width=23, bend=0.08,
         grow=(0.14, 0.52), under="#a9c275", colour="#285d36", sway=(-1.8, 1.3),
         bands=((0.17, 4, -1, 0.85, 0.8), (0.33, 5, 1, 0.9, -0.6), (0.5, 4, -1, 0.85, 1),
                (0.66, 3.5, 1, 0.8, 0.5))),
    dict(name="middle", x=2, lean=(-3, -5), height=298, width=25, bend=0.04,
         grow=(0.28, 0.72), under="#b4c97a", colour="#2e6a3c", sway=(1.2, -1.8),
         bands=((0.15, 4, 1, 0.85, 1), (0.28, 5, -1, 0.9, -0.6), (0.41, 4.5, 1, 0.85, 0.8),
                (0.54, 4.5, -1, 0.9, -0.8), (0.67, 4, 1, 0.85, 0.6), (0.79, 3, -1, 0.75, 0.5))),
]


def _leaf_state(leaf, t):
    """(growth 0..1, spread 0..1) of a leaf at a growth key."""
    g69, g129 = leaf["grow"]
    return {0: (0.0, 0.0), 9: (0.0, 0.0), 69: (g69, 0.0), 129: (g129, 0.0),
            249: (1.0, 0.0), 309: (1.0, 1.0)}[t]


def _spine(leaf, g, spread):
    base_x = SCENE / 2 + leaf["x"] * (1 + 0.35 * spread)
    lean = leaf["lean"][0] + (leaf["lean"][1] - leaf["lean"][0]) * spread
    # young shoots stand straighter
    lean *= 0.55 + 0.45 * g
    bend = leaf["bend"] * (1 + 0.8 * spread)
    return Spine((base_x, SOIL_Y), lean, leaf["height"] * g, bend), base_x


def _leaf_layers(leaf):
    """One or two (name, colour, path keys, base keys) tuples for a leaf."""
    under_keys, top_keys, base_keys = [], [], []
    for t in LEAF_KEYS:
        g, spread = _leaf_state(leaf, t)
        spine, base_x = _spine(leaf, g, spread)
        # shoots come up as narrow spikes and broaden as they lengthen
        width = leaf["width"] * (0.25 + 0.75 * g ** 1.5) * (1 if g > 0 else 0)
        base_keys.append((t, base_x))
        if "under" in leaf:
            under_keys.append((t, under_outline(spine, width)))
            depth = max(0.0, min(1.0, (g - 0.4) / 0.4))
            top_keys.append((t, top_outline(spine, width, 2.6 * g, leaf["bands"], depth)))
        else:
            top_keys.append((t, under_outline(spine, width)))
    out = []
    if under_keys:
        out.append((leaf["name"] + " edge", leaf["under"], under_keys, base_keys))
    out.append((leaf["name"], leaf["colour"], top_keys, base_keys))
    return out


def _shape_layer(ind, name, shapes, ks):
    return {"ddd": 0, "ind": ind, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0,
            "shapes": shapes, "ip": 0, "op": LAYER_END, "st": 0, "bm": 0}


def _group(name, items):
    return {"ty": "gr", "nm": name, "it": items + [{
        "ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]),
        "r": static(0), "o": static(100), "sk": static(0), "sa": static(0), "nm": "Transform"}]}


def _fill(colour, opacity=100):
    return {"ty": "fl", "c": static(rgb(colour) + [1]), "o": static(opacity), "r": 1, "bm": 0,
            "nm": "Fill"}


def _stroke(colour, width_keys, opacity=100, cap=2):
    return {"ty": "st", "c": static(rgb(colour) + [1]), "o": static(opacity),
            "w": animated([(t, [w]) for t, w in width_keys]), "lc": cap, "lj": 2, "ml": 4,
            "bm": 0, "nm": "Stroke"}


def _ks(anchor, position, rotation=None):
    return {"o": static(100), "r": rotation or static(0), "p": position, "a": anchor,
            "s": static([100, 100, 100])}


def leaf_comp():
    layers = []
    entries = []
    for leaf in LEAVES:
        for entry in _leaf_layers(leaf):
            entries.append((leaf, entry))
    # front-most first
    for ind, (leaf, (name, colour, keys, base_keys)) in enumerate(reversed(entries), 1):
        path = animated([(t, [path_value(*shape)]) for t, shape in keys], dims=None)
        anchor = animated([(t, [num(x, 2), SOIL_Y, 0]) for t, x in base_keys],
                          dims=None, spatial=True)
        position = animated([(t, [num(x, 2), num(SOIL_Y + DROP[t], 2), 0])
                             for t, x in base_keys], dims=None, spatial=True)
        a369, a429 = leaf["sway"]
        rotation = animated([(t, [a]) for t, a in zip(SWAY_KEYS, (0, a369, a429, 0))],
                            ease=SWAY)
        shapes = [_group(name, [{"ty": "sh", "nm": "Outline", "ks": path}, _fill(colour)])]
        layers.append(_shape_layer(ind, name, shapes, _ks(anchor, position, rotation)))
    return layers


# --------------------------------------------------------------- pot

RIM = (160, 338, 340, 367)          # left, top, right, bottom
BODY_TOP, BODY_BOTTOM = 362, 462
BODY_TOP_HALF, BODY_BOTTOM_HALF = 80, 60
CORNER = 12
# The right side of the body as a cubic: start, out handle, in handle, end
# (handles relative to their points). The left side mirrors it.
SIDE = ((SCENE / 2 + BODY_TOP_HALF, BODY_TOP), (-4, 30),
        (8, -30), (SCENE / 2 + BODY_BOTTOM_HALF, BODY_BOTTOM - CORNER))


def _cubic(p0, c1, c2, p3, t):
    u = 1 - t
    return tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                 for a, b, c, d in zip(p0, c1, c2, p3))


def body_half(y):
    """Half width of the pot body at height y (on its drawn outline)."""
    p0, o, i, p3 = SIDE
    c1 = (p0[0] + o[0], p0[1] + o[1])
    c2 = (p3[0] + i[0], p3[1] + i[1])
    lo, hi = 0.0, 1.0
    for _ in range(40):
        mid = (lo + hi) / 2
        if _cubic(p0, c1, c2, p3, mid)[1] < y:
            lo = mid
        else:
            hi = mid
    return _cubic(p0, c1, c2, p3, lo)[0] - SCENE / 2


def _static_path(points, ins, outs, closed=True):
    return static({"i": [nums(p, 2) for p in ins], "o": [nums(p, 2) for p in outs],
                   "v": [nums(p, 1) for p in points], "c": closed})


def _open_path(points, ins, outs):
    return _static_path(points, ins, outs, closed=False)


def pot_comp():
    cx = SCENE // 2
    l, t, r, b = RIM
    k = 8  # corner radius
    q = 0.5523 * k
    rim_pts = [(l, t), (r, t), (r, b - k), (r - k, b), (l + k, b), (l, b - k)]
    rim_in = [(0, 0), (0, 0), (0, 0), (q, 0), (0, 0), (0, q)]
    rim_out = [(0, 0), (0, 0), (0, q), (0, 0), (-q, 0), (0, 0)]
    (x0, y0), (ox, oy), (ix, iy), (x3, y3) = SIDE
    kb = CORNER
    q = 0.5523 * kb
    bottom = y3 + kb
    body_pts = [(2 * cx - x0, y0), (x0, y0), (x3, y3), (x3 - kb, bottom),
                (2 * cx - x3 + kb, bottom), (2 * cx - x3, y3)]
    body_in = [(-ox, oy), (0, 0), (ix, iy), (q, 0), (0, 0), (0, q)]
    body_out = [(0, 0), (ox, oy), (0, q), (0, 0), (-q, 0), (-ix, iy)]
    rim = _shape_layer(1, "rim", [_group("rim", [
        {"ty": "sh", "nm": "Outline", "ks": _static_path(rim_pts, rim_in, rim_out)},
        _fill(POT["rim"])])], _ks(static([cx, 400, 0]), static([cx, 400, 0])))
    body = _shape_layer(2, "body", [_group("body", [
        {"ty": "sh", "nm": "Outline", "ks": _static_path(body_pts, body_in, body_out)},
        _fill(POT["body"])])], _ks(static([cx, 400, 0]), static([cx, 400, 0])))
    return [rim, body]


def pot_group_comp():
    cx = SCENE // 2
    y_band = 392
    hb = body_half(y_band) - 3
    band = _open_path([(cx - hb, y_band - 1), (cx + hb, y_band - 1)],
                      [(0, 0), (-hb * 0.6, 5)], [(hb * 0.6, 5), (0, 0)])
    highlight = _open_path([(cx - 60, 378), (cx - 50, 440)], [(0, 0), (-1, -20)],
                           [(-2, 22), (0, 0)])
    soil = _open_path([(cx - 74, 341), (cx + 74, 341)], [(0, 0), (34, -7)],
                      [(34, -7), (0, 0)])
    shadow = _open_path([(cx - 62, 466), (cx + 62, 466)], [(0, 0), (0, 0)], [(0, 0), (0, 0)])
    ctr = static([cx, 400, 0])

    def line(ind, name, path, colour, widths, opacity=100, cap=2):
        return _shape_layer(ind, name, [_group(name, [
            {"ty": "sh", "nm": "Line", "ks": path},
            _stroke(colour, widths, opacity, cap)])], _ks(ctr, ctr))

    pot_layer = {"ddd": 0, "ind": 3, "ty": 0, "nm": "pot", "refId": "comp_pot", "sr": 1,
                 "ks": _ks(static([cx, cx, 0]), static([cx, cx, 0])), "ao": 0,
                 "w": SCENE, "h": SCENE, "ip": 0, "op": LAYER_END, "st": 0, "bm": 0}
    return [
        line(1, "highlight", highlight, "#ffffff", [(0, 10), (129, 10), (309, 8)], 20),
        line(2, "band", band, POT["band"], [(0, 9), (309, 9)], 100, 1),
        pot_layer,
        line(4, "soil", soil, POT["soil"], [(0, 12), (9, 12), (69, 16), (309, 18)]),
        line(5, "shadow", shadow, POT["shadow"], [(0, 9), (129, 10), (309, 12)], 14),
    ]


# --------------------------------------------------------------- document


def _precomp_layer(ind, name, ref, position):
    c = SCENE // 2
    return {"ddd": 0, "ind": ind, "ty": 0, "nm": name, "refId": ref, "sr": 1,
            "ks": _ks(static([c, c, 0]), position), "ao": 0, "w": SCENE, "h": SCENE,
            "ip": 0, "op": LAYER_END, "st": 0, "bm": 0}


def build():
    c = SCENE // 2
    drop = animated([(t, [c, num(c + DROP[t], 2), 0]) for t in GROWTH_KEYS],
                    dims=None, spatial=True)
    plant = [
        _precomp_layer(1, "pot group", "comp_pot_group", drop),
        _precomp_layer(2, "leaves", "comp_leaves", static([c, c, 0])),
    ]
    assets = [
        {"id": "comp_plant", "nm": "plant", "layers": plant},
        {"id": "comp_pot_group", "nm": "pot group", "layers": pot_group_comp()},
        {"id": "comp_pot", "nm": "pot", "layers": pot_comp()},
        {"id": "comp_leaves", "nm": "leaves", "layers": leaf_comp()},
    ]
    return {
        "v": "5.7.0",
        "meta": {"g": "Budtick plant generator", "a": "Budtick",
                 "d": "Snake plant growing in a ceramic pot", "k": "plant, snake plant"},
        "fr": FPS, "ip": 0, "op": OUT_POINT, "w": SCENE, "h": SCENE, "nm": "snake-plant",
        "assets": assets,
        "layers": [_precomp_layer(1, "plant", "comp_plant", static([c, c, 0]))],
    }
