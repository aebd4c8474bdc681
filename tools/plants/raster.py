"""Drawing and palette reduction for the picture-based plant."""

import math

import cairo
from PIL import Image

from lottie import png_indexed


def hexrgb(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def canvas(w, h):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_GOOD)
    return surf, ctx


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def fill_poly(ctx, pts, colour):
    poly(ctx, pts)
    ctx.set_source_rgba(*hexrgb(colour) if isinstance(colour, str) else colour)
    ctx.fill()


def stroke_poly(ctx, pts, colour, width, close=True):
    poly(ctx, pts, close=close)
    ctx.set_line_width(width)
    ctx.set_source_rgba(*hexrgb(colour) if isinstance(colour, str) else colour)
    ctx.stroke()


def quad(p0, c, p1, t):
    u = 1 - t
    return (u * u * p0[0] + 2 * u * t * c[0] + t * t * p1[0],
            u * u * p0[1] + 2 * u * t * c[1] + t * t * p1[1])


def quad_tangent(p0, c, p1, t):
    dx = 2 * (1 - t) * (c[0] - p0[0]) + 2 * t * (p1[0] - c[0])
    dy = 2 * (1 - t) * (c[1] - p0[1]) + 2 * t * (p1[1] - c[1])
    n = math.hypot(dx, dy) or 1.0
    return dx / n, dy / n


def to_png(surf, colours):
    """Reduce the drawing to at most `colours` palette entries and encode it.

    libimagequant (built into Debian's Pillow) picks the palette; it is
    deterministic for the same pixels and settings. Palette entries are sorted
    so the translucent ones come first, which keeps the transparency chunk
    short."""
    w, h = surf.get_width(), surf.get_height()
    surf.flush()
    img = Image.frombuffer("RGBA", (w, h), bytes(surf.get_data()), "raw", "BGRa",
                           surf.get_stride(), 1)
    # Fully transparent pixels carry no colour; make them all the same.
    px = img.load()
    for y in range(h):
        for x in range(w):
            if px[x, y][3] < 8:
                px[x, y] = (0, 0, 0, 0)
    q = img.quantize(colors=colours, method=Image.Quantize.LIBIMAGEQUANT,
                     dither=Image.Dither.NONE)
    pal = q.getpalette(rawmode="RGBA")
    idx = q.tobytes()
    used = sorted(set(idx))
    entries = [tuple(pal[4 * i:4 * i + 4]) for i in used]
    order = sorted(range(len(used)), key=lambda k: (entries[k][3], entries[k]))
    remap = bytearray(256)
    palette = []
    for new, k in enumerate(order):
        remap[used[k]] = new
        palette.append(entries[k])
    # Snap near-opaque and near-clear entries so they need no alpha byte.
    palette = [(r, g, b, 255 if a > 247 else (0 if a < 8 else a)) for r, g, b, a in palette]
    palette = [(0, 0, 0, 0) if a == 0 else (r, g, b, a) for r, g, b, a in palette]
    return png_indexed(w, h, palette, bytes(remap[i] for i in idx))
