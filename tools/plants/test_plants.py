"""Tests for the plant generator and its checker.

    /usr/bin/python3 -m unittest discover -s tools/plants -p 'test_*.py'
"""

import base64
import copy
import json
import os
import struct
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check_plants  # noqa: E402
import lottie  # noqa: E402

try:
    import cairo
    from PIL import Image
    HAVE_ART = cairo is not None
except ImportError:
    HAVE_ART = False

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "plants"))
NAMES = ("peace-lily.json", "snake-plant.json")


def load(name):
    with open(os.path.join(ASSETS, name), encoding="utf-8") as f:
        return f.read()


def comp(doc, cid):
    return next(a for a in doc["assets"] if a["id"] == cid)


def layer(doc, cid, name):
    return next(l for l in comp(doc, cid)["layers"] if l["nm"] == name)


def lily_layer(doc, ref):
    return next(l for l in doc["layers"] if l["refId"] == ref)


def png_chunks(data):
    out, pos = [], 8
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        out.append((data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]))
        pos += 12 + n
    return out


class CommittedDocuments(unittest.TestCase):
    def test_pass_the_check(self):
        for name in NAMES:
            with self.subTest(name=name):
                self.assertEqual(check_plants.check_file(os.path.join(ASSETS, name)), [])

    @unittest.skipUnless(HAVE_ART, "needs python3-cairo and python3-pil")
    def test_match_a_fresh_run_of_the_generator(self):
        # also proves the output does not depend on the run (the committed
        # files came from an earlier process)
        import make_plants
        fresh = make_plants.documents()
        for name in NAMES:
            with self.subTest(name=name):
                self.assertEqual(fresh[name], load(name), "regenerate with tools/plants/make-plants")


def _set_scale_end(doc, ref, t):
    lily_layer(doc, ref)["ks"]["s"]["k"][-1]["t"] = t


def _swap_pictures(doc):
    a, b = doc["assets"][0], doc["assets"][1]
    a["p"], b["p"] = b["p"], a["p"]


def _leaf_rotation(doc, ref, index, value):
    keys = lily_layer(doc, ref)["ks"]["r"]["k"]
    keys[index]["s"] = [value]
    if index > 0:
        keys[index - 1]["e"] = [value]


def _set_leaf_rest(doc, value):
    keys = lily_layer(doc, "image_1")["ks"]["r"]["k"]
    keys[-2]["e"] = [value]
    keys[-1]["s"] = [value]


def _stem_full_at(doc, t):
    lily_layer(doc, "image_4")["ks"]["s"]["k"][-1]["t"] = t


def _leaf_early(doc):
    keys = lily_layer(doc, "image_2")["ks"]["s"]["k"]
    keys[0]["e"] = [30, 30, 100]
    keys[1]["s"] = [30, 30, 100]


LILY_FAULTS = [
    ("frame rate", lambda d: d.update(fr=25), "'fr'"),
    ("out point", lambda d: d.update(op=143), "'op'"),
    ("no markers", lambda d: d.pop("markers"), "markers"),
    ("no ddd", lambda d: d.pop("ddd"), "'ddd'"),
    ("no metadata", lambda d: d.pop("meta"), "'meta'"),
    ("pictures swapped", _swap_pictures, "picture is 59x66"),
    ("picture not a PNG", lambda d: d["assets"][3].update(
        p=check_plants.PNG_URI + base64.b64encode(b"GIF89a" + bytes(40)).decode()), "not a PNG"),
    ("linked picture", lambda d: d["assets"][2].update(e=0), "embedded"),
    ("extra asset field", lambda d: d["assets"][2].update(nm="x"), "has fields"),
    ("order reversed", lambda d: d["layers"].reverse(), "layer order"),
    ("shape layer", lambda d: d["layers"][2].update(ty=4), "6 image layers"),
    ("leaf grows late", lambda d: _set_scale_end(d, "image_0", 100), "95 or 96"),
    ("leaf shows early", _leaf_early, "until frame 48"),
    ("leaf rocks too far", lambda d: _leaf_rotation(d, "image_3", 1, 20), "beyond 16"),
    ("leaf never settles", lambda d: _set_leaf_rest(d, 2), "rest at 0"),
    ("stem too slow", lambda d: _stem_full_at(d, 60), "frame 48"),
    ("pot moves", lambda d: lily_layer(d, "image_5")["ks"].update(
        r={"a": 1, "k": [{"t": 0, "s": [0], "e": [5], "i": {"x": [1], "y": [1]},
                          "o": {"x": [0], "y": [0]}}, {"t": 10}]}), "pot must not"),
    ("key past the end", lambda d: lily_layer(d, "image_2")["ks"]["r"]["k"][-1].update(t=150),
     "outside 0..143"),
]


def _drop_stroke(doc):
    group = layer(doc, "comp_pot_group", "soil")["shapes"][0]
    group["it"] = [it for it in group["it"] if it["ty"] != "st"]


def _static_stroke(doc):
    group = layer(doc, "comp_pot_group", "band")["shapes"][0]
    stroke = next(it for it in group["it"] if it["ty"] == "st")
    stroke["w"] = {"a": 0, "k": 9}


def _leaf_path_keys(doc):
    return layer(doc, "comp_leaves", "middle")["shapes"][0]["it"][0]["ks"]["k"]


def _drop_vertex(doc):
    shape = _leaf_path_keys(doc)[2]["s"][0]
    for key in ("i", "o", "v"):
        shape[key].pop()


def _retime(doc, old, new):
    for k in layer(doc, "comp_leaves", "left")["ks"]["r"]["k"]:
        if k["t"] == old:
            k["t"] = new


def _sway(doc, t, value):
    for k in layer(doc, "comp_leaves", "right")["ks"]["r"]["k"]:
        if k["t"] == t:
            k["s"] = [value]


def _pot_stays(doc):
    keys = layer(doc, "comp_plant", "pot group")["ks"]["p"]["k"]
    keys[-1]["s"] = list(keys[0]["s"])


def _no_easing(doc):
    del _leaf_path_keys(doc)[1]["o"]


def _late_growth(doc):
    keys = _leaf_path_keys(doc)
    keys.append(dict(keys[-1], t=369))


SNAKE_FAULTS = [
    ("markers", lambda d: d.update(markers=[]), "no 'markers'"),
    ("top-level ddd", lambda d: d.update(ddd=0), "top-level 'ddd'"),
    ("out point", lambda d: d.update(op=429), "'op'"),
    ("frame rate", lambda d: d.update(fr=30), "'fr'"),
    ("two top layers", lambda d: d["layers"].append(copy.deepcopy(d["layers"][0])),
     "one top-level"),
    ("missing stroke", _drop_stroke, "'st' items"),
    ("static stroke width", _static_stroke, "not key-framed"),
    ("parenting", lambda d: layer(d, "comp_leaves", "left").update(parent=1), "parenting"),
    ("matte", lambda d: layer(d, "comp_leaves", "left").update(tt=1), "mattes"),
    ("3D layer", lambda d: layer(d, "comp_pot", "rim").update(ddd=1), "3D"),
    ("expression", lambda d: layer(d, "comp_pot", "rim")["ks"]["o"].update(x="value"),
     "expression"),
    ("stray key time", lambda d: _retime(d, 369, 370), "key frame times"),
    ("sway too wide", lambda d: _sway(d, 429, 3), "sway at 429"),
    ("outline loses a vertex", _drop_vertex, "differing vertex counts"),
    ("pot group stays put", _pot_stays, "move down"),
    ("key without easing", _no_easing, "no easing handles"),
    ("growth after 309", _late_growth, "after frame 309"),
]


class CheckerFindsFaults(unittest.TestCase):
    def run_table(self, name, table):
        base = json.loads(load(name))
        check = check_plants.CHECKS[name]
        self.assertEqual(check(copy.deepcopy(base)), [])
        for label, mutate, expected in table:
            with self.subTest(fault=label):
                doc = copy.deepcopy(base)
                mutate(doc)
                problems = check(doc)
                self.assertTrue(any(expected in p for p in problems),
                                "%r not reported; got %s" % (expected, problems))

    def test_peace_lily_faults(self):
        self.run_table("peace-lily.json", LILY_FAULTS)

    def test_snake_plant_faults(self):
        self.run_table("snake-plant.json", SNAKE_FAULTS)

    def test_whitespace_and_size(self):
        doc = json.loads(load("peace-lily.json"))
        cases = [
            ("pretty", json.dumps(doc, indent=1), "not compact"),
            ("trailing newline", lottie.dumps(doc) + "\n", "not compact"),
            ("bloated", lottie.dumps(dict(doc, meta={"d": "x" * 20000})), "compact size"),
            ("whole number as a float", lottie.dumps(doc).replace('"fr":24', '"fr":24.0', 1), "with a fraction"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "peace-lily.json")
            for label, text, expected in cases:
                with self.subTest(case=label):
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    problems = check_plants.check_file(path)
                    self.assertTrue(any(expected in p for p in problems), problems)


class Encoding(unittest.TestCase):
    def test_palette_png_round_trip(self):
        palette = [(0, 0, 0, 0), (200, 10, 20, 128), (1, 2, 3, 255), (40, 50, 60, 255)]
        indices = bytes([0, 1, 2, 3, 3, 2, 1, 0, 1])
        data = lottie.png_indexed(3, 3, palette, indices)
        self.assertEqual(lottie.png_size(data), (3, 3))
        chunks = png_chunks(data)
        self.assertEqual([c[0] for c in chunks], [b"IHDR", b"PLTE", b"tRNS", b"IDAT", b"IEND"])
        ihdr = dict(chunks)[b"IHDR"]
        self.assertEqual(ihdr[8:10], b"\x08\x03")           # 8-bit, indexed
        self.assertEqual(dict(chunks)[b"PLTE"], bytes(sum((list(c[:3]) for c in palette), [])))
        self.assertEqual(dict(chunks)[b"tRNS"], bytes([0, 128]))  # opaque tail dropped
        raw = zlib.decompress(dict(chunks)[b"IDAT"])
        rows = [raw[r * 4:(r + 1) * 4] for r in range(3)]
        self.assertEqual([r[0] for r in rows], [0, 0, 0])   # no row filters
        self.assertEqual(b"".join(r[1:] for r in rows), indices)

    def test_png_rejects_bad_input(self):
        cases = [
            ("short", 2, 2, [(0, 0, 0, 255)], bytes(3)),
            ("index past palette", 1, 1, [(0, 0, 0, 255)], bytes([1])),
            ("empty palette", 1, 1, [], bytes([0])),
        ]
        for label, w, h, pal, idx in cases:
            with self.subTest(case=label):
                with self.assertRaises(ValueError):
                    lottie.png_indexed(w, h, pal, idx)

    def test_png_size_rejects_other_data(self):
        for data in (b"", b"\x89PNG\r\n\x1a\n" + bytes(16), b"GIF89a" + bytes(30)):
            with self.subTest(data=data[:8]):
                with self.assertRaises(ValueError):
                    lottie.png_size(data)

    def test_numbers(self):
        for value, places, want in [(1.0, 3, 1), (0.12345, 3, 0.123), (-0.0004, 3, 0),
                                    (2.5, 0, 2), (199.996, 2, 200), (-3.14159, 1, -3.1)]:
            with self.subTest(value=value):
                got = lottie.num(value, places)
                self.assertEqual(got, want)
                self.assertEqual(json.dumps(got), json.dumps(want))  # no "1.0" or "-0.0"

    def test_key_layouts(self):
        keys = [(0, [0]), (10, [5]), (20, [1])]
        legacy = lottie.animated(keys, legacy=True)["k"]
        modern = lottie.animated(keys)["k"]
        self.assertEqual([k["t"] for k in legacy], [0, 10, 20])
        self.assertEqual([(k["s"], k["e"]) for k in legacy[:-1]], [([0], [5]), ([5], [1])])
        self.assertEqual(legacy[-1], {"t": 20})
        self.assertEqual([k["s"] for k in modern], [[0], [5], [1]])
        for k in legacy[:-1] + modern[:-1]:
            self.assertEqual(set(k["i"]) | set(k["o"]), {"x", "y"})
        self.assertNotIn("i", modern[-1])
        spatial = lottie.animated([(0, [1, 2, 0]), (5, [3, 4, 0])], dims=None, spatial=True)["k"]
        self.assertEqual(spatial[0]["o"], {"x": lottie.EASE[0], "y": lottie.EASE[1]})
        self.assertIn("to", spatial[0])
        self.assertNotIn("to", spatial[1])


@unittest.skipUnless(HAVE_ART, "needs python3-cairo and python3-pil")
class Pictures(unittest.TestCase):
    def test_palette_reduction_keeps_colour_and_clear_background(self):
        import io
        from raster import canvas, to_png
        surf, ctx = canvas(40, 30)
        ctx.set_source_rgba(0.8, 0.2, 0.1, 1.0)     # opaque red square
        ctx.rectangle(5, 5, 12, 12)
        ctx.fill()
        ctx.set_source_rgba(0.1, 0.3, 0.9, 0.5)     # half-clear blue square
        ctx.rectangle(22, 8, 10, 10)
        ctx.fill()
        img = Image.open(io.BytesIO(to_png(surf, 16))).convert("RGBA")
        self.assertEqual(img.size, (40, 30))
        cases = [((1, 1), (0, 0, 0, 0)), ((10, 10), (204, 51, 26, 255)),
                 ((26, 12), (26, 77, 230, 128))]
        for (x, y), want in cases:
            with self.subTest(pixel=(x, y)):
                got = img.getpixel((x, y))
                self.assertTrue(all(abs(a - b) <= 3 for a, b in zip(got, want)), got)


if __name__ == "__main__":
    unittest.main()
