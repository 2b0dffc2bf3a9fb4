#!/usr/bin/env python3
"""Writes the font fuzz target's seeds into fuzz/corpus/font/: a TrueType font of three outline
glyphs (A, V, g) with a kerning pair, and a BDF bitmap font of the same letters at 14 pixels.
Both are small, so that the fuzzer mutates every table they hold."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "font")

# Each glyph: one closed contour of on-curve points (font units, em 1000), and its advance.
GLYPHS = [
    ([], 500),                                                 # .notdef: no outline
    ([(0, 0), (250, 700), (500, 0)], 560),                     # A
    ([(0, 700), (500, 700), (250, 0)], 560),                   # V
    ([(50, -200), (50, 450), (450, 450), (450, -200)], 520),   # g
]
CHARACTERS = {0x41: 1, 0x56: 2, 0x67: 3}


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def glyph_bytes(points):
    if not points:
        return b""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    data = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    data += struct.pack(">HH", len(points) - 1, 0)
    data += bytes([0x01] * len(points))  # on curve, two-byte deltas
    last = 0
    for x in xs:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        data += struct.pack(">h", y - last)
        last = y
    return data + b"\0" * (len(data) % 2)


def cmap_table():
    codes = sorted(CHARACTERS) + [0xFFFF]
    count = len(codes)
    ends = b"".join(struct.pack(">H", c) for c in codes)
    starts = ends
    deltas = b"".join(struct.pack(">h", (CHARACTERS.get(c, 1) - c) if c != 0xFFFF else 1) for c in codes)
    offsets = b"\0\0" * count
    search = 2 * 2 ** (count.bit_length() - 1)
    body = struct.pack(">HHHH", count * 2, search, count.bit_length() - 1, count * 2 - search)
    body += ends + b"\0\0" + starts + deltas + offsets
    subtable = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable


def font_bytes():
    glyf = b""
    loca = []
    for points, _ in GLYPHS:
        loca.append(len(glyf) // 2)
        glyf += glyph_bytes(points)
    loca.append(len(glyf) // 2)
    tables = {
        b"cmap": cmap_table(),
        b"glyf": glyf,
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -200, 500, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhh" "Hhhh" "hhh" "hhhh" "hH", 0x10000, 800, -200, 0,
                             560, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0, len(GLYPHS)),
        b"hmtx": b"".join(struct.pack(">Hh", advance, 0) for _, advance in GLYPHS),
        b"kern": struct.pack(">HH" "HHH" "HHHH" "HHh", 0, 1, 0, 20, 1, 1, 6, 0, 0, 1, 2, -80),
        b"loca": b"".join(struct.pack(">H", offset) for offset in loca),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, len(GLYPHS), 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    count = len(tables)
    search = 16 * 2 ** (count.bit_length() - 1)
    header = struct.pack(">IHHHH", 0x10000, count, search, count.bit_length() - 1, count * 16 - search)
    offset = len(header) + 16 * count
    directory = b""
    data = b""
    for tag in sorted(tables):
        table = tables[tag]
        directory += tag + struct.pack(">III", checksum(table), offset + len(data), len(table))
        data += table + b"\0" * (-len(table) % 4)
    return header + directory + data


BDF = """STARTFONT 2.1
FONT -inarow-seed-medium-r-normal--14-140-72-72-c-80-iso10646-1
SIZE 14 72 72
FONTBOUNDINGBOX 7 14 0 -3
STARTPROPERTIES 4
PIXEL_SIZE 14
FONT_ASCENT 11
FONT_DESCENT 3
DEFAULT_CHAR 65
ENDPROPERTIES
CHARS 3
STARTCHAR A
ENCODING 65
SWIDTH 571 0
DWIDTH 8 0
BBX 7 7 0 0
BITMAP
10
28
44
82
FE
82
82
ENDCHAR
STARTCHAR V
ENCODING 86
SWIDTH 571 0
DWIDTH 8 0
BBX 7 7 0 0
BITMAP
82
82
44
44
28
28
10
ENDCHAR
STARTCHAR g
ENCODING 103
SWIDTH 500 0
DWIDTH 7 0
BBX 5 8 0 -3
BITMAP
78
88
88
78
08
08
88
70
ENDCHAR
ENDFONT
"""

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "three_glyphs.ttf"), "wb") as out:
        out.write(font_bytes())
    with open(os.path.join(OUT, "three_glyphs.bdf"), "w") as out:
        out.write(BDF)
