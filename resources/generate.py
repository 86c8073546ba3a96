#!/usr/bin/env python3
"""Draws Kelvora LITE's resources and writes them beside this script.

Run by hand after changing a picture (python3 resources/generate.py); the
build embeds the program's resources and installs the desktop icons, all
kept in the repository:

  chg.bmp chg1.bmp chg2.bmp   Change button: normal, pressed, focused (4 bpp)
  don.bmp don1.bmp don2.bmp   Cancel button: normal, pressed, focused (8 bpp)
  hlp.bmp hlp1.bmp            Help button: normal, pressed (4 bpp)
  kelvora.ico                 the program's icon: a 32 x 32 key, 16 colours, and
                              the desktop icons' PNG images beside it
  names.tbl                   the name table that finds the pictures by name
  icons/NxN/kelvora-lite.png  the desktop icon at 16, 32, 48, 64, 128, 256 px
  icons/kelvora-lite.svg      the desktop icon, scalable

The desktop icons draw the icon resource's key: at 16 and 32 pixels as the
same pixels (32: exactly the resource's), from 48 pixels up from the key's
outline as geometry, with smooth edges, a shaded face and the blade's groove.
The SVG holds the same geometry.

python3 resources/generate.py --out DIR writes the files under DIR instead
(the tests compare them with the committed ones).

Every button picture is 63 x 39 pixels, an uncompressed bottom-up device-independent
bitmap in a .bmp file (the build drops the 14-byte file header).

The name table is a run of records, all numbers little-endian WORDs:

  length   bytes in the record, these six and the name's zero included
  type     resource type of the entry (2: a bitmap)
  id       the numeric resource id the name stands for
  name     the name in upper case, zero-terminated

A record of length 0, or the end of the resource, ends the table.

Only the Python standard library is used.
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 63, 39

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
FACE = (192, 192, 192)
DARK_GREY = (128, 128, 128)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
DARK_BLUE = (0, 0, 128)

# The sixteen colours of a 4-bit display; every colour drawn below is one of
# them, so the 4-bit pictures need no dithering.
PALETTE_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette_256():
    """The sixteen colours, then a 6 x 6 x 6 colour cube, then a grey ramp."""
    colours = list(PALETTE_16)
    levels = [0, 51, 102, 153, 204, 255]
    colours += [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(8 + 10 * i,) * 3 for i in range(256 - len(colours))]
    return colours


# ---------------------------------------------------------------------------
# A canvas of RGB triples, row 0 at the top.

class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y, colour)

    def vline(self, x, y0, y1, colour):
        for y in range(y0, y1 + 1):
            self.set(x, y, colour)

    def frame(self, colour):
        self.hline(0, self.width - 1, 0, colour)
        self.hline(0, self.width - 1, self.height - 1, colour)
        self.vline(0, 0, self.height - 1, colour)
        self.vline(self.width - 1, 0, self.height - 1, colour)


def parse_shape(rows):
    """The set of (x, y) marked '#' in a picture drawn as text rows."""
    return {(x, y) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch == "#"}


def edge_of(shape):
    """The pixels just outside a shape, its eight neighbours included."""
    edge = set()
    for x, y in shape:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p not in shape:
                    edge.add(p)
    return edge


def draw_shape(canvas, shape, x0, y0, colour):
    for x, y in shape:
        canvas.set(x0 + x, y0 + y, colour)


# ---------------------------------------------------------------------------
# Symbols

KEY = parse_shape([
    "..###.........",
    ".#####........",
    "##...#########",
    "##...#########",
    "##...##..##.##",
    ".#####...##.##",
    "..###.........",
])

CROSS = parse_shape([
    "##.......##",
    "###.....###",
    ".###...###.",
    "..###.###..",
    "...#####...",
    "....###....",
    "...#####...",
    "..###.###..",
    ".###...###.",
    "###.....###",
    "##.......##",
])

QUESTION = parse_shape([
    "..####...",
    ".######..",
    "###..###.",
    "##....##.",
    ".....###.",
    "....###..",
    "...###...",
    "...##....",
    "...##....",
    ".........",
    "...##....",
    "...##....",
])


def draw_key(canvas, x0, y0):
    """A yellow key with a black outline and a dark-grey drop shadow."""
    outlined = KEY | edge_of(KEY)
    draw_shape(canvas, outlined, x0 + 2, y0 + 2, DARK_GREY)
    draw_shape(canvas, edge_of(KEY), x0, y0, BLACK)
    draw_shape(canvas, KEY, x0, y0, YELLOW)


def draw_cross(canvas, x0, y0):
    draw_shape(canvas, CROSS, x0, y0, RED)


def draw_question(canvas, x0, y0):
    """A cyan question mark edged in dark blue."""
    draw_shape(canvas, edge_of(QUESTION), x0, y0, DARK_BLUE)
    draw_shape(canvas, QUESTION, x0, y0, CYAN)


# ---------------------------------------------------------------------------
# A small bold font for the three captions. Capitals and ascenders are seven
# rows high; small letters start two rows lower; g and p go two rows below.

GLYPHS = {
    "C": (0, [".###.", "##.##", "##...", "##...", "##...", "##.##", ".###."]),
    "H": (0, ["##.##", "##.##", "##.##", "#####", "##.##", "##.##", "##.##"]),
    "h": (0, ["##...", "##...", "####.", "##.##", "##.##", "##.##", "##.##"]),
    "l": (0, ["##", "##", "##", "##", "##", "##", "##"]),
    "a": (2, [".###.", "...##", ".####", "##.##", ".####"]),
    "c": (2, [".###.", "##.##", "##...", "##.##", ".###."]),
    "e": (2, [".###.", "##.##", "#####", "##...", ".###."]),
    "n": (2, ["####.", "##.##", "##.##", "##.##", "##.##"]),
    "g": (2, [".####", "##.##", "##.##", "##.##", ".####", "...##", ".###."]),
    "p": (2, ["####.", "##.##", "##.##", "##.##", "####.", "##...", "##..."]),
}


def text_width(text):
    return sum(len(GLYPHS[ch][1][0]) for ch in text) + len(text) - 1


def draw_text(canvas, text, x0, y0, colour):
    x = x0
    for ch in text:
        top, rows = GLYPHS[ch]
        draw_shape(canvas, parse_shape(rows), x, y0 + top, colour)
        x += len(rows[0]) + 1


# ---------------------------------------------------------------------------
# Button faces

SYMBOL_LEFT = 4      # left edge of the symbol area
CAPTION_LEFT = 22    # the caption is centred between these two columns
CAPTION_RIGHT = 58
CAPTION_TOP = 15     # top row of capitals; the text spans nine rows

BUTTONS = {
    "chg": ("Change", draw_key, 1, 16),
    "don": ("Cancel", draw_cross, 5, 14),
    "hlp": ("Help", draw_question, 7, 13),
}


def draw_raised(canvas, outline):
    """Outline, a two-pixel white highlight at the top and left, a two-pixel
    dark-grey shadow at the bottom and right, stepped at the corners."""
    w, h = canvas.width, canvas.height
    canvas.frame(outline)
    canvas.hline(1, w - 3, 1, WHITE)
    canvas.hline(1, w - 4, 2, WHITE)
    canvas.vline(1, 1, h - 3, WHITE)
    canvas.vline(2, 1, h - 4, WHITE)
    canvas.hline(1, w - 2, h - 2, DARK_GREY)
    canvas.hline(2, w - 2, h - 3, DARK_GREY)
    canvas.vline(w - 2, 1, h - 2, DARK_GREY)
    canvas.vline(w - 3, 2, h - 2, DARK_GREY)


def draw_sunken(canvas):
    """Black outline and a one-pixel dark-grey line along the top and left."""
    canvas.frame(BLACK)
    canvas.hline(1, canvas.width - 2, 1, DARK_GREY)
    canvas.vline(1, 1, canvas.height - 2, DARK_GREY)


def button_picture(kind, state):
    """state: 'normal', 'pressed' or 'focused'."""
    caption, draw_symbol, symbol_dx, symbol_top = BUTTONS[kind]
    canvas = Canvas(WIDTH, HEIGHT, FACE)
    if state == "pressed":
        draw_sunken(canvas)
        shift = 2
    else:
        draw_raised(canvas, RED if state == "focused" else BLACK)
        if state == "focused":
            canvas.hline(1, WIDTH - 2, HEIGHT - 2, RED)
            canvas.vline(WIDTH - 2, 1, HEIGHT - 2, RED)
        shift = 0
    draw_symbol(canvas, SYMBOL_LEFT + symbol_dx + shift, symbol_top + shift)
    left = CAPTION_LEFT + (CAPTION_RIGHT - CAPTION_LEFT + 1 - text_width(caption)) // 2
    draw_text(canvas, caption, left + shift, CAPTION_TOP + shift, BLACK)
    return canvas


# ---------------------------------------------------------------------------
# File formats

def row_stride(width, bit_count):
    return (width * bit_count + 31) // 32 * 4


def pack_indices(indices, bit_count):
    """One bottom-up row's palette indices as bytes, padded to 32 bits."""
    out = bytearray()
    if bit_count == 8:
        out += bytes(indices)
    elif bit_count == 4:
        padded = indices + [0] * (len(indices) % 2)
        out += bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
    elif bit_count == 1:
        for i in range(0, len(indices), 8):
            byte = 0
            for j, bit in enumerate(indices[i:i + 8]):
                byte |= bit << (7 - j)
            out.append(byte)
    stride = row_stride(len(indices), bit_count)
    return bytes(out) + bytes(stride - len(out))


def info_header(width, height, bit_count, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, image_size, 0, 0, colours, 0)


def palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)


def colour_bits(canvas, palette, bit_count):
    index = {}
    for i, colour in enumerate(palette):
        index.setdefault(colour, i)
    rows = reversed(canvas.pixels)   # bottom-up
    return b"".join(pack_indices([index[p] for p in row], bit_count) for row in rows)


def bmp_file(canvas, palette, bit_count):
    bits = colour_bits(canvas, palette, bit_count)
    dib = info_header(canvas.width, canvas.height, bit_count, len(palette), len(bits)) + palette_bytes(palette) + bits
    offset = 14 + 40 + 4 * len(palette)
    return struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, offset) + dib


def ico_file(canvas, transparent, pngs):
    """An .ico whose first image is the program's own, as Windows 3.x drew
    it: 4-bit colour bits and a 1-bit mask, 1 = transparent. The PNG images
    (size, bytes) follow it, for the window icon at the desktop's sizes."""
    xor = colour_bits(canvas, PALETTE_16, 4)
    mask_rows = reversed([[1 if (x, y) in transparent else 0 for x in range(canvas.width)]
                          for y in range(canvas.height)])
    mask = b"".join(pack_indices(row, 1) for row in mask_rows)
    image = (info_header(canvas.width, 2 * canvas.height, 4, 16, len(xor) + len(mask)) +
             palette_bytes(PALETTE_16) + xor + mask)
    count = 1 + len(pngs)
    directory = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    entries = struct.pack("<BBBBHHII", canvas.width, canvas.height, 16, 0, 1, 4, len(image), offset)
    images = image
    offset += len(image)
    for size, data in pngs:
        side = size if size < 256 else 0   # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return directory + entries + images


def name_table(entries):
    out = bytearray()
    for name, rtype, rid in entries:
        encoded = name.upper().encode("ascii") + b"\0"
        out += struct.pack("<HHH", 6 + len(encoded), rtype, rid) + encoded
    return bytes(out + struct.pack("<H", 0))


# ---------------------------------------------------------------------------
# The icon: the button's key, twice the size, on a transparent ground.

def icon_picture():
    size = 32
    key = {(2 * x + dx, 2 * y + dy) for x, y in KEY for dx in (0, 1) for dy in (0, 1)}
    outline = edge_of(key)
    shadow = {(x + 2, y + 2) for x, y in key | outline}
    x0, y0 = 1, 8
    canvas = Canvas(size, size, BLACK)
    opaque = set()
    for layer, colour in ((shadow, DARK_GREY), (outline, BLACK), (key, YELLOW)):
        for x, y in layer:
            canvas.set(x0 + x, y0 + y, colour)
            opaque.add((x0 + x, y0 + y))
    transparent = {(x, y) for x in range(size) for y in range(size)} - opaque
    return canvas, transparent


# ---------------------------------------------------------------------------
# The desktop icons: RGBA images in PNG files, and an SVG.

def png_file(width, height, rgba_rows):
    """An 8-bit RGBA PNG; rgba_rows holds one bytes object per row."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixel_icon(size):
    """The key as pixels: the icon resource itself at 32, the button's key
    (with a one-pixel shadow) at 16. Rows of RGBA bytes."""
    if size == 32:
        canvas, transparent = icon_picture()
    else:
        outline = edge_of(KEY)
        shadow = {(x + 1, y + 1) for x, y in KEY | outline}
        canvas, opaque = Canvas(size, size, BLACK), set()
        for layer, colour in ((shadow, DARK_GREY), (outline, BLACK), (KEY, YELLOW)):
            for x, y in layer:
                canvas.set(1 + x, 4 + y, colour)
                opaque.add((1 + x, 4 + y))
        transparent = {(x, y) for x in range(size) for y in range(size)} - opaque
    return [bytes(c for x in range(size) for c in canvas.pixels[y][x] + ((0,) if (x, y) in transparent else (255,)))
            for y in range(size)]


# The key of the icon resource as geometry, in the resource's 32 x 32 pixel
# space: the bow (a ring, thicker on the left), the collar joining it to the
# shaft, the shaft and its two teeth.
BOW = (7.4, 15.0, 6.4)          # centre x, centre y, radius
BOW_HOLE = (8.0, 15.0, 3.0)
KEY_BOXES = [                   # left, top, right, bottom
    (11.0, 12.0, 29.0, 16.0),   # shaft
    (11.0, 16.0, 15.0, 20.0),   # collar
    (19.0, 16.0, 23.0, 20.0),   # teeth
    (25.0, 16.0, 29.0, 20.0),
]
CORNER = 0.6                    # rounding of the boxes' corners
OUTLINE = 1.0                   # the black edge around the key
SHADOW_OFFSET = 2.0             # the drop shadow, down and to the right
SHADOW_ALPHA = 0.6
GROOVE = (15.0, 27.5, 14.0, 0.8)   # the blade's groove: from x, to x, at y, width
FACE_TOP = (255, 255, 140)      # the key's face, shaded from top to bottom
FACE_BOTTOM = (230, 185, 0)
GROOVE_COLOUR = (170, 125, 0)


def box_distance(px, py, box):
    """Signed distance from a point to a box with rounded corners."""
    left, top, right, bottom = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - CORNER, (bottom - top) / 2 - CORNER
    dx, dy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return outside + min(max(dx, dy), 0.0) - CORNER


def key_distance(px, py):
    """Signed distance from a point to the key: negative inside."""
    bx, by, br = BOW
    hx, hy, hr = BOW_HOLE
    ring = max(math.hypot(px - bx, py - by) - br, hr - math.hypot(px - hx, py - hy))
    return min([ring] + [box_distance(px, py, b) for b in KEY_BOXES])


def coverage(distance, pixel):
    """How much of a pixel an edge at this signed distance covers."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def over(dst, colour, alpha):
    """Paints colour with alpha over dst (premultiplied r, g, b, a)."""
    r, g, b, a = dst
    k = 1.0 - alpha
    return (colour[0] * alpha + r * k, colour[1] * alpha + g * k, colour[2] * alpha + b * k, alpha + a * k)


def face_colour(y):
    t = min(max((y - 8.0) / 14.0, 0.0), 1.0)
    return tuple(top + (bottom - top) * t for top, bottom in zip(FACE_TOP, FACE_BOTTOM))


def smooth_pixel(x, y, scale):
    """The RGBA of one pixel of the smooth icon, its centre at (x, y) in the
    32-pixel space; scale is that space's size of one pixel."""
    d = key_distance(x, y)
    shadow = key_distance(x - SHADOW_OFFSET, y - SHADOW_OFFSET)
    gx0, gx1, gy, gw = GROOVE
    groove = max(abs(y - gy) - gw / 2, gx0 - x, x - gx1)
    p = (0.0, 0.0, 0.0, 0.0)
    p = over(p, DARK_GREY, SHADOW_ALPHA * coverage(shadow - OUTLINE, scale))
    p = over(p, BLACK, coverage(d - OUTLINE, scale))
    face = coverage(d, scale)
    p = over(p, face_colour(y), face)
    p = over(p, GROOVE_COLOUR, face * coverage(groove, scale))
    r, g, b, a = p
    if a <= 0.0:
        return (0, 0, 0, 0)
    return tuple(int(round(v)) for v in (r / a, g / a, b / a)) + (int(round(a * 255)),)


def smooth_icon(size):
    scale = 32.0 / size
    return [bytes(c for x in range(size) for c in smooth_pixel((x + 0.5) * scale, (y + 0.5) * scale, scale))
            for y in range(size)]


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def svg_icon():
    """The smooth icon's geometry as SVG: each layer strokes the key's parts
    (the outline) and then fills them."""
    bx, by, br = BOW
    hx, hy, hr = BOW_HOLE

    def circle(cx, cy, r):
        return "M%g %gA%g %g 0 1 0 %g %gA%g %g 0 1 0 %g %gZ" % (cx - r, cy, r, r, cx + r, cy, r, r, cx - r, cy)

    def parts(attributes):
        out = ['  <path fill-rule="evenodd" d="%s%s"%s/>' % (circle(bx, by, br), circle(hx, hy, hr), attributes)]
        for left, top, right, bottom in KEY_BOXES:
            out.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g"%s/>'
                       % (left, top, right - left, bottom - top, CORNER, attributes))
        return out

    grey, black = hex_colour(DARK_GREY), hex_colour(BLACK)
    stroke = ' stroke-width="%g" stroke-linejoin="round"' % (2 * OUTLINE)
    gx0, gx1, gy, gw = GROOVE
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
             ' <title>Kelvora LITE</title>',
             ' <defs>',
             '  <linearGradient id="face" gradientUnits="userSpaceOnUse" x1="0" y1="8" x2="0" y2="22">',
             '   <stop offset="0" stop-color="%s"/>' % hex_colour(FACE_TOP),
             '   <stop offset="1" stop-color="%s"/>' % hex_colour(FACE_BOTTOM),
             '  </linearGradient>',
             ' </defs>',
             ' <g opacity="%g" transform="translate(%g %g)">' % (SHADOW_ALPHA, SHADOW_OFFSET, SHADOW_OFFSET)]
    lines += parts(' fill="%s" stroke="%s"%s' % (grey, grey, stroke))
    lines += [' </g>', ' <g>']
    lines += parts(' fill="none" stroke="%s"%s' % (black, stroke))
    lines += parts(' fill="url(#face)"')
    lines += ['  <path d="M%g %gH%g" stroke="%s" stroke-width="%g"/>' % (gx0, gy, gx1, hex_colour(GROOVE_COLOUR), gw),
              ' </g>', '</svg>', '']
    return "\n".join(lines).encode("ascii")


ICON_SIZES = [16, 32, 48, 64, 128, 256]


def desktop_pngs():
    """(size, PNG file) of every desktop icon in pixels."""
    return [(size, png_file(size, size, pixel_icon(size) if size <= 32 else smooth_icon(size)))
            for size in ICON_SIZES]


def desktop_icons(pngs):
    """(file name, contents) of every desktop icon."""
    out = [("icons/%dx%d/kelvora-lite.png" % (size, size), data) for size, data in pngs]
    out.append(("icons/kelvora-lite.svg", svg_icon()))
    return out


# ---------------------------------------------------------------------------

# Resource name, picture, state, bits per pixel, bitmap id.
PICTURES = [
    ("chg", "chg", "normal", 4, 1),
    ("chg1", "chg", "pressed", 4, 2),
    ("chg2", "chg", "focused", 4, 3),
    ("don", "don", "normal", 8, 4),
    ("don1", "don", "pressed", 8, 5),
    ("don2", "don", "focused", 8, 6),
    ("hlp", "hlp", "normal", 4, 7),
    ("hlp1", "hlp", "pressed", 4, 8),
]

RT_BITMAP = 2


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        here = sys.argv[2]
    elif len(sys.argv) != 1:
        sys.exit("usage: generate.py [--out DIR]")

    def write(name, data):
        path = os.path.join(here, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    for name, kind, state, bit_count, _ in PICTURES:
        palette = PALETTE_16 if bit_count == 4 else palette_256()
        write(name + ".bmp", bmp_file(button_picture(kind, state), palette, bit_count))
    pngs = desktop_pngs()
    write("kelvora.ico", ico_file(*icon_picture(), pngs))
    write("names.tbl", name_table([(name, RT_BITMAP, rid) for name, _, _, _, rid in PICTURES]))
    for name, data in desktop_icons(pngs):
        write(name, data)


if __name__ == "__main__":
    main()
