#!/usr/bin/env python3
"""Small PNG reader/writer for our icons (8-bit RGBA, non-interlaced only).

As a command:  png_chunks.py strip FILE...
rewrites each file in place with only its critical chunks (IHDR, PLTE, IDAT,
IEND), dropping the background, text, time and other ancillary chunks that
renderers like to add. The image data itself is left byte for byte as it was.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_chunks(data):
    """[(type, body)] of a PNG, checking the signature and every CRC."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG signature")
    chunks, pos = [], len(SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("chunk header runs past the end")
        length, kind = struct.unpack_from(">I4s", data, pos)
        end = pos + 8 + length
        if end + 4 > len(data):
            raise ValueError(f"chunk {kind.decode('latin-1')} runs past the end")
        body = data[pos + 8:end]
        if zlib.crc32(kind + body) != struct.unpack_from(">I", data, end)[0]:
            raise ValueError(f"bad CRC in chunk {kind.decode('latin-1')}")
        chunks.append((kind.decode("latin-1"), body))
        pos = end + 4
    if not chunks or chunks[0][0] != "IHDR" or chunks[-1][0] != "IEND":
        raise ValueError("chunks must run from IHDR to IEND")
    return chunks


def write_chunks(chunks):
    out = bytearray(SIGNATURE)
    for kind, body in chunks:
        raw = kind.encode("latin-1")
        out += struct.pack(">I", len(body)) + raw + body + struct.pack(">I", zlib.crc32(raw + body))
    return bytes(out)


def header(chunks):
    """(width, height, bit depth, colour type, interlace) from IHDR."""
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    return width, height, depth, colour, interlace


def rgba_rows(chunks):
    """Decoded pixels of an 8-bit RGBA non-interlaced PNG: a list of rows of bytes."""
    width, height, depth, colour, interlace = header(chunks)
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("only 8-bit RGBA, non-interlaced, is decoded here")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == "IDAT"))
    stride, bpp = width * 4, 4
    if len(raw) != height * (stride + 1):
        raise ValueError("image data has the wrong length")
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown row filter {kind}")
        rows.append(bytes(line))
        prev = line
    return rows


def encode(width, height, colour, rows):
    """A minimal 8-bit PNG (colour type 6 or 2) from rows of pixel bytes, unfiltered."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    idat = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    return write_chunks([("IHDR", ihdr), ("IDAT", idat), ("IEND", b"")])


def strip(data):
    return write_chunks([(kind, body) for kind, body in read_chunks(data) if kind[0].isupper()])


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] != "strip":
        sys.exit("usage: png_chunks.py strip FILE...")
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        with open(name, "wb") as f:
            f.write(strip(data))
