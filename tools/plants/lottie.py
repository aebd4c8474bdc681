"""Small helpers for writing Lottie documents by hand: numbers, key frames,
compact JSON and a deterministic PNG encoder."""

import json
import struct
import zlib


def num(x, places=3):
    """Round for output; whole values become ints so the JSON stays short."""
    r = round(float(x), places)
    if r == int(r):
        return int(r)
    return r


def nums(seq, places=3):
    return [num(v, places) for v in seq]


def static(value):
    return {"a": 0, "k": value}


# Easing handles. Each is (out_x, out_y, in_x, in_y) for one segment:
# the out handle belongs to the key the segment starts at, the in handle to
# the key it ends at (Lottie stores both on the starting key).
EASE = (0.333, 0.0, 0.667, 1.0)        # ease in and out
EASE_OUT = (0.2, 0.6, 0.4, 1.0)        # quick start, soft landing
EASE_IN = (0.45, 0.0, 0.8, 0.7)        # slow start
SWAY = (0.42, 0.0, 0.58, 1.0)          # symmetric, for rocking


def _handles(ease, dims):
    ox, oy, ix, iy = (num(v) for v in ease)
    if dims is None:
        return {"x": ox, "y": oy}, {"x": ix, "y": iy}
    return ({"x": [ox] * dims, "y": [oy] * dims},
            {"x": [ix] * dims, "y": [iy] * dims})


def animated(keys, ease=EASE, legacy=False, dims=1, spatial=False):
    """keys: list of (frame, value) or (frame, value, ease) in ascending order.

    value is a list (vector properties, or a one-item list holding a shape).
    legacy=True writes the older key layout where every segment carries its
    own end value "e" and the last key holds only its time; otherwise each key
    holds its start value and the next key supplies the end.
    dims is the number of entries in the easing handle arrays (None for the
    plain-number form used by paths and positions).
    spatial=True adds straight-line motion tangents ("to"/"ti") for positions."""
    out = []
    for n, key in enumerate(keys):
        t, value = key[0], key[1]
        seg_ease = key[2] if len(key) > 2 else ease
        last = n == len(keys) - 1
        k = {}
        if not last:
            o, i = _handles(seg_ease, dims)
            k["i"] = i
            k["o"] = o
        k["t"] = num(t)
        if legacy:
            if not last:
                k["s"] = value
                k["e"] = keys[n + 1][1]
        else:
            k["s"] = value
        if spatial and not last:
            k["to"] = [0, 0, 0]
            k["ti"] = [0, 0, 0]
        out.append(k)
    return {"a": 1, "k": out}


def whole_as_int(value):
    """The value with every whole float (2.0) as an int (2), as JSON.stringify spells it: the
    program stores and sends the embedded documents as they stand, in that spelling."""
    if isinstance(value, float) and value.is_integer() and abs(value) < 1e21:
        return int(value)
    if isinstance(value, dict):
        return {key: whole_as_int(item) for key, item in value.items()}
    if isinstance(value, list):
        return [whole_as_int(item) for item in value]
    return value


def dumps(doc):
    """Compact, stable JSON (insertion order is the document order)."""
    return json.dumps(whole_as_int(doc), separators=(",", ":"), ensure_ascii=True, allow_nan=False)


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_indexed(width, height, palette, indices):
    """Encode an 8-bit palette PNG.

    palette: list of (r, g, b, a); indices: bytes, row-major, width*height.
    Only the chunks needed to show the picture are written (no time, no
    text), rows use filter 0 and zlib runs at level 9 with fixed window and
    memory settings, so the same input always gives the same bytes."""
    if len(indices) != width * height:
        raise ValueError("index count does not match the picture size")
    if not 1 <= len(palette) <= 256:
        raise ValueError("palette must hold 1 to 256 colours")
    if max(indices) >= len(palette):
        raise ValueError("index outside the palette")
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += indices[y * width:(y + 1) * width]
    comp = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    idat = comp.compress(bytes(raw)) + comp.flush()
    out = b"\x89PNG\r\n\x1a\n"
    out += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += _chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
    alphas = [c[3] for c in palette]
    while alphas and alphas[-1] == 255:
        alphas.pop()
    if alphas:
        out += _chunk(b"tRNS", bytes(alphas))
    out += _chunk(b"IDAT", idat)
    out += _chunk(b"IEND", b"")
    return out


def png_size(data):
    """(width, height) from a PNG's header; raises ValueError if it is not one."""
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])
