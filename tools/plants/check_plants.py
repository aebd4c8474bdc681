"""Validates the plant animation documents against the figures the timer
relies on: top-level fields, layer kinds and counts, embedded picture sizes
(read from the PNG headers), key-frame times and the growth/bloom split.

    check_plants.py [DIR]      (default: assets/plants of this tree)

Exits 1 and lists every problem found, or prints a one-line summary per
document. Needs nothing beyond the Python standard library."""

import base64
import json
import os
import struct
import sys

from lottie import whole_as_int

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "plants"))

PNG_URI = "data:image/png;base64,"

LILY_IMAGES = {  # id -> (w, h)
    "image_0": (112, 126), "image_1": (59, 66), "image_2": (141, 160),
    "image_3": (98, 49), "image_4": (39, 116), "image_5": (128, 158),
}
# layers[] runs front to back
LILY_ORDER = ["image_0", "image_1", "image_2", "image_3", "image_4", "image_5"]
LILY_LEAVES = LILY_ORDER[:4]

SNAKE_KEY_TIMES = {0, 9, 69, 129, 249, 309, 369, 429, 477}

# compact sizes in bytes: (low, high)
SIZE_RANGE = {"peace-lily.json": (22000, 38000), "snake-plant.json": (45000, 68000)}


def png_header_size(data):
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])


def check_compact(text):
    """The file must be the compact form of its own content."""
    try:
        doc = json.loads(text)
    except ValueError as e:
        return ["not JSON: %s" % e]
    if json.dumps(doc, separators=(",", ":"), ensure_ascii=False) != text:
        return ["not compact JSON (whitespace or escapes outside the compact form)"]
    if json.dumps(whole_as_int(doc), separators=(",", ":"), ensure_ascii=False) != text:
        return ["a whole number written with a fraction (2.0 where the program writes 2)"]
    return []


def _top(doc, want, problems):
    for key, value in want.items():
        if key not in doc:
            problems.append("missing top-level %r" % key)
        elif doc[key] != value or type(doc[key]) is not type(value):
            problems.append("top-level %r is %r, want %r" % (key, doc[key], value))
    if not isinstance(doc.get("meta"), dict):
        problems.append("top-level 'meta' must be an object")


def _keys(prop):
    """Key frames of an animated property, [] when static."""
    if not isinstance(prop, dict) or prop.get("a") != 1:
        return []
    return prop.get("k", [])


def _has_easing(key):
    i, o = key.get("i"), key.get("o")
    return isinstance(i, dict) and isinstance(o, dict) and "x" in i and "y" in i \
        and "x" in o and "y" in o


def _first(v):
    return v[0] if isinstance(v, list) else v


# ------------------------------------------------------------ peace lily

def _legacy_values(keys):
    """(t, value) pairs from keys written with start/end values."""
    out = []
    for n, k in enumerate(keys):
        if n < len(keys) - 1:
            out.append((k["t"], k["s"]))
        else:
            prev = keys[n - 1] if n else {}
            out.append((k["t"], k.get("s", prev.get("e"))))
    return out


def check_peace_lily(doc):
    p = []
    _top(doc, {"v": "4.8.0", "fr": 24, "ip": 0, "op": 144, "w": 500, "h": 500, "ddd": 0}, p)
    if doc.get("markers") != []:
        p.append("'markers' must be an empty list")

    assets = doc.get("assets", [])
    by_id = {}
    if len(assets) != 6:
        p.append("want 6 image assets, found %d" % len(assets))
    for a in assets:
        aid = a.get("id")
        by_id[aid] = a
        if set(a) != {"id", "w", "h", "u", "p", "e"}:
            p.append("asset %r has fields %s" % (aid, sorted(a)))
        if aid not in LILY_IMAGES:
            p.append("unexpected asset %r" % aid)
            continue
        want = LILY_IMAGES[aid]
        if (a.get("w"), a.get("h")) != want:
            p.append("asset %s declares %sx%s, want %dx%d" % (aid, a.get("w"), a.get("h"), *want))
        if a.get("u") != "" or a.get("e") != 1:
            p.append("asset %s must be embedded (u '', e 1)" % aid)
        uri = a.get("p", "")
        if not isinstance(uri, str) or not uri.startswith(PNG_URI):
            p.append("asset %s is not a PNG data URI" % aid)
            continue
        try:
            size = png_header_size(base64.b64decode(uri[len(PNG_URI):], validate=True))
        except ValueError as e:
            p.append("asset %s: %s" % (aid, e))
            continue
        if size != want:
            p.append("asset %s picture is %dx%d, want %dx%d" % (aid, *size, *want))

    layers = doc.get("layers", [])
    if [l.get("ty") for l in layers] != [2] * 6:
        p.append("want 6 image layers (ty 2), found kinds %s" % [l.get("ty") for l in layers])
        return p
    refs = [l.get("refId") for l in layers]
    if refs != LILY_ORDER:
        p.append("layer order (front to back) is %s, want %s" % (refs, LILY_ORDER))
        return p
    ks = {l["refId"]: l.get("ks", {}) for l in layers}

    pot = ks["image_5"]
    if any(_keys(v) for v in pot.values()):
        p.append("the pot must not be animated")

    stem = _legacy_values(_keys(ks["image_4"].get("s")))
    if not stem or stem[0][0] != 0 or _first(stem[0][1]) != 0:
        p.append("stem scale must start at 0 on frame 0")
    elif stem[-1][0] != 48 or stem[-1][1][:2] != [100, 100]:
        p.append("stem scale must reach 100 on frame 48, keys %s" % stem)

    for ref in LILY_LEAVES:
        scale = _legacy_values(_keys(ks[ref].get("s")))
        if not scale:
            p.append("%s scale is not animated" % ref)
            continue
        early = [v for t, v in scale if t <= 48]
        if not early or early[0] is None or any(v is None or v[:2] != [0, 0] for v in early) \
                or not any(t == 48 for t, _ in scale):
            p.append("%s must stay at 0%% until frame 48" % ref)
        end_t, end_v = scale[-1]
        if end_t not in (95, 96) or end_v is None or end_v[:2] != [100, 100]:
            p.append("%s must reach 100%% on frame 95 or 96, last key %s" % (ref, scale[-1]))
        rot = _legacy_values(_keys(ks[ref].get("r")))
        if len(rot) < 3:
            p.append("%s does not rock" % ref)
            continue
        angles = [_first(v) for _, v in rot]
        if any(a is None or abs(a) > 16 for a in angles):
            p.append("%s rocks beyond 16 degrees: %s" % (ref, angles))
        if rot[-1][0] != 143 or angles[-1] != 0:
            p.append("%s must come to rest at 0 on frame 143, last key %s" % (ref, rot[-1]))
        gaps = [b[0] - a[0] for a, b in zip(rot, rot[1:])]
        if any(not 18 <= g <= 30 for g in gaps):
            p.append("%s rotation keys are not about 24 frames apart: %s" % (ref, gaps))
    for ref, props in ks.items():
        for name, prop in props.items():
            keys = _keys(prop)
            for n, k in enumerate(keys):
                if not 0 <= k.get("t", -1) <= 143:
                    p.append("%s %s key outside 0..143: %s" % (ref, name, k.get("t")))
                if n < len(keys) - 1 and not (_has_easing(k) and "s" in k and "e" in k):
                    p.append("%s %s key %s lacks easing or start/end values" % (ref, name, k.get("t")))
            scale_done = name == "s" and keys and keys[-1]["t"] > 96
            if scale_done:
                p.append("%s is still growing after frame 96" % ref)
    return p


# ------------------------------------------------------------ snake plant

FORBIDDEN_LAYER_KEYS = {"masksProperties": "masks", "hasMask": "masks", "tt": "mattes",
                        "td": "mattes", "ef": "effects", "parent": "parenting"}


def _walk_props(obj, path, visit):
    """Calls visit(path, prop) for every property object ({"a":.., "k":..})."""
    if isinstance(obj, dict):
        if "a" in obj and "k" in obj:
            visit(path, obj)
        for key, value in obj.items():
            _walk_props(value, path + (key,), visit)
    elif isinstance(obj, list):
        for n, value in enumerate(obj):
            _walk_props(value, path + (n,), visit)


def _shape_items(items, out):
    for it in items:
        out.append(it)
        if it.get("ty") == "gr":
            _shape_items(it.get("it", []), out)


def check_snake_plant(doc):
    p = []
    _top(doc, {"v": "5.7.0", "fr": 60, "ip": 0, "op": 429.3, "w": 500, "h": 500}, p)
    if "markers" in doc:
        p.append("there must be no 'markers'")
    if "ddd" in doc:
        p.append("there must be no top-level 'ddd'")

    top = doc.get("layers", [])
    if [l.get("ty") for l in top] != [0]:
        p.append("want one top-level precomposition layer, found kinds %s"
                 % [l.get("ty") for l in top])
    assets = doc.get("assets", [])
    comps = {a.get("id"): a for a in assets if "layers" in a}
    if len(assets) != 4 or len(comps) != 4:
        p.append("want 4 precomposition assets and nothing else, found %d assets" % len(assets))

    layers = list(top) + [l for a in assets for l in a.get("layers", [])]
    kinds = [l.get("ty") for l in layers]
    if kinds.count(0) != 4 or kinds.count(4) != 14 or len(kinds) != 18:
        p.append("want 4 precomposition and 14 shape layers, found kinds %s" % kinds)
    for l in layers:
        name = l.get("nm", "?")
        if l.get("ddd", 0) != 0:
            p.append("layer %s is 3D" % name)
        for key, what in FORBIDDEN_LAYER_KEYS.items():
            if key in l and l[key] not in (False, 0, []):
                p.append("layer %s has %s" % (name, what))
        if l.get("ty") == 0 and l.get("refId") not in comps:
            p.append("layer %s shows unknown composition %r" % (name, l.get("refId")))

    items = []
    for l in layers:
        _shape_items(l.get("shapes", []), items)
    counts = {}
    for it in items:
        counts[it.get("ty")] = counts.get(it.get("ty"), 0) + 1
    want = {"sh": 14, "fl": 10, "st": 4}
    for ty, n in want.items():
        if counts.get(ty, 0) != n:
            p.append("want %d %r items, found %d" % (n, ty, counts.get(ty, 0)))
    extra = set(counts) - set(want) - {"gr", "tr"}
    if extra:
        p.append("unexpected shape items %s" % sorted(extra))
    for it in items:
        if it.get("ty") == "st" and not _keys(it.get("w")):
            p.append("a stroke's width is not key-framed")

    times = set()
    problems = []

    def visit(path, prop):
        if "x" in prop:
            problems.append("expression at %s" % "/".join(map(str, path)))
        keys = _keys(prop)
        for n, k in enumerate(keys):
            times.add(k.get("t"))
            if n < len(keys) - 1 and not _has_easing(k):
                problems.append("key at %s on %s has no easing handles"
                                % (k.get("t"), "/".join(map(str, path))))
            if "s" not in k:
                problems.append("key at %s on %s has no value" % (k.get("t"), "/".join(map(str, path))))
        if keys and path[-1] == "ks" and len(path) >= 2:
            counts = {len(k["s"][0]["v"]) for k in keys if "s" in k}
            if len(counts) != 1:
                problems.append("path keys with differing vertex counts at %s" % "/".join(map(str, path)))
            if max(k["t"] for k in keys) > 309:
                problems.append("a leaf outline still changes after frame 309")

    _walk_props(doc, (), visit)
    p += problems
    if times != SNAKE_KEY_TIMES:
        p.append("key frame times are %s, want %s" % (sorted(times), sorted(SNAKE_KEY_TIMES)))

    # leaf group: eight animated outlines with moving anchors and positions,
    # swaying 1-2 degrees after 309
    leaf_comps = [a for a in comps.values()
                  if len(a["layers"]) == 8 and all(l.get("ty") == 4 for l in a["layers"])]
    if len(leaf_comps) != 1:
        p.append("want one composition of eight leaf shapes")
    else:
        for l in leaf_comps[0]["layers"]:
            name = l.get("nm", "?")
            ks = l.get("ks", {})
            shapes = []
            _shape_items(l.get("shapes", []), shapes)
            if not any(s.get("ty") == "sh" and _keys(s.get("ks")) for s in shapes):
                p.append("leaf %s outline is not animated" % name)
            if not _keys(ks.get("a")) or not _keys(ks.get("p")):
                p.append("leaf %s anchor and position must move" % name)
            rot = {k["t"]: _first(k["s"]) for k in _keys(ks.get("r"))}
            for t in (369, 429):
                if t not in rot or not 1 <= abs(rot[t]) <= 2:
                    p.append("leaf %s sway at %d is %s, want 1-2 degrees" % (name, t, rot.get(t)))
            if any(t < 309 and v != 0 for t, v in rot.items()):
                p.append("leaf %s sways before 309" % name)
    # pot group: four stroked lines and a precomposition of the two-part pot,
    # moving down the scene until 309
    pot_groups = [a for a in comps.values()
                  if sorted(l.get("ty") for l in a["layers"]) == [0, 4, 4, 4, 4]]
    if len(pot_groups) != 1:
        p.append("want one pot group of four lines and the pot")
    else:
        gid = pot_groups[0]["id"]
        holders = [l for l in layers if l.get("refId") == gid]
        pos = _keys(holders[0].get("ks", {}).get("p")) if holders else []
        if len(pos) < 2 or not pos[-1]["s"][1] > pos[0]["s"][1] or pos[-1]["t"] != 309:
            p.append("the pot group must move down the scene until 309")
        inner = [l for l in pot_groups[0]["layers"] if l.get("ty") == 0]
        pot = comps.get(inner[0].get("refId")) if inner else None
        if not pot or len(pot["layers"]) != 2:
            p.append("the pot must be a two-part composition")
    return p


CHECKS = {"peace-lily.json": check_peace_lily, "snake-plant.json": check_snake_plant}


def check_file(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    problems = check_compact(text)
    if problems:
        return problems
    name = os.path.basename(path)
    problems = CHECKS[name](json.loads(text))
    low, high = SIZE_RANGE[name]
    if not low <= len(text.encode("utf-8")) <= high:
        problems.append("compact size %d bytes outside %d..%d" % (len(text), low, high))
    return problems


def main(argv):
    folder = argv[1] if len(argv) > 1 else DEFAULT_DIR
    failed = False
    for name in CHECKS:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print("%s: missing" % path)
            failed = True
            continue
        problems = check_file(path)
        for line in problems:
            print("%s: %s" % (name, line))
        if problems:
            failed = True
        else:
            print("%s: ok (%d bytes)" % (name, os.path.getsize(path)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
