"""Artwork for the demo catalogue: channel logos, posters, covers, backdrops and episode stills.

Drawn row by row into RGB buffers and written as PNG with zlib, so no imaging library is needed.
Text uses a small built-in 5x7 bitmap font; accented Latin letters are drawn without their
accents and other scripts as hollow boxes (the artwork only has to look like artwork).
"""

import struct
import unicodedata
import zlib

# 5x7 glyphs, one string of seven 5-bit rows per character.
_GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001",
    "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "D": "11100 10010 10001 10001 10001 10010 11100",
    "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110",
    "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110",
    "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111",
    "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010",
    "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110",
    "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110",
    "9": "01110 10001 10001 01111 00001 00010 01100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
    ".": "00000 00000 00000 00000 00000 01100 01100",
    ",": "00000 00000 00000 00000 01100 00100 01000",
    ":": "00000 01100 01100 00000 01100 01100 00000",
    ";": "00000 01100 01100 00000 01100 00100 01000",
    "!": "00100 00100 00100 00100 00100 00000 00100",
    "?": "01110 10001 00001 00010 00100 00000 00100",
    "'": "00100 00100 01000 00000 00000 00000 00000",
    '"': "01010 01010 00000 00000 00000 00000 00000",
    "-": "00000 00000 00000 11111 00000 00000 00000",
    "+": "00000 00100 00100 11111 00100 00100 00000",
    "=": "00000 00000 11111 00000 11111 00000 00000",
    "_": "00000 00000 00000 00000 00000 00000 11111",
    "&": "01100 10010 10100 01000 10101 10010 01101",
    "(": "00010 00100 01000 01000 01000 00100 00010",
    ")": "01000 00100 00010 00010 00010 00100 01000",
    "[": "01110 01000 01000 01000 01000 01000 01110",
    "]": "01110 00010 00010 00010 00010 00010 01110",
    "/": "00001 00001 00010 00100 01000 10000 10000",
    "|": "00100 00100 00100 00100 00100 00100 00100",
    "#": "01010 01010 11111 01010 11111 01010 01010",
    "%": "11000 11001 00010 00100 01000 10011 00011",
    "*": "00000 00100 10101 01110 10101 00100 00000",
    "@": "01110 10001 10111 10101 10111 10000 01110",
    "<": "00010 00100 01000 10000 01000 00100 00010",
    ">": "01000 00100 00010 00001 00010 00100 01000",
    "\u25a1": "11111 10001 10001 10001 10001 10001 11111",  # anything we cannot draw
}
_BITMAPS = {ch: [int(row, 2) for row in rows.split()] for ch, rows in _GLYPHS.items()}
_UNKNOWN = "\u25a1"
GLYPH_W, GLYPH_H = 5, 7


def drawable_text(text):
    """Upper-cased text reduced to the glyphs we have; accents dropped, other scripts boxed."""
    out = []
    for ch in unicodedata.normalize("NFKD", text):
        if unicodedata.combining(ch):
            continue
        up = ch.upper()
        if up in _BITMAPS:
            out.append(up)
        elif ch.isspace():
            out.append(" ")
        elif unicodedata.category(ch).startswith(("L", "N", "S")):
            out.append(_UNKNOWN)
    return "".join(out)


def _mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def palette(key):
    """Two pleasant colours derived from an integer key."""
    hues = [(229, 57, 53), (216, 27, 96), (142, 36, 170), (94, 53, 177), (57, 73, 171),
            (30, 136, 229), (3, 155, 229), (0, 172, 193), (0, 137, 123), (67, 160, 71),
            (124, 179, 66), (192, 202, 51), (253, 216, 53), (255, 179, 0), (251, 140, 0),
            (244, 81, 30), (109, 76, 65), (84, 110, 122)]
    a = hues[key % len(hues)]
    b = hues[(key * 7 + 5) % len(hues)]
    return a, _mix(b, (10, 12, 20), 0.55)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.rows = [bytearray(bytes(colour) * width) for _ in range(height)]

    def vertical_gradient(self, top, bottom):
        for y, row in enumerate(self.rows):
            row[:] = bytes(_mix(top, bottom, y / max(1, self.height - 1))) * self.width

    def rect(self, x, y, w, h, colour):
        x0, x1 = max(0, x), min(self.width, x + w)
        if x1 <= x0:
            return
        span = bytes(colour) * (x1 - x0)
        for yy in range(max(0, y), min(self.height, y + h)):
            self.rows[yy][x0 * 3:x1 * 3] = span

    def disc(self, cx, cy, r, colour):
        for yy in range(max(0, cy - r), min(self.height, cy + r + 1)):
            dy = yy - cy
            half = int((r * r - dy * dy) ** 0.5)
            x0, x1 = max(0, cx - half), min(self.width, cx + half + 1)
            if x1 > x0:
                self.rows[yy][x0 * 3:x1 * 3] = bytes(colour) * (x1 - x0)

    def text(self, x, y, text, scale, colour):
        block = bytes(colour) * scale
        for ch in text:
            bitmap = _BITMAPS.get(ch, _BITMAPS[_UNKNOWN])
            for gy, bits in enumerate(bitmap):
                if not bits:
                    continue
                for gx in range(GLYPH_W):
                    if bits & (1 << (GLYPH_W - 1 - gx)):
                        px = x + gx * scale
                        if px < 0 or px + scale > self.width:
                            continue
                        for sy in range(scale):
                            py = y + gy * scale + sy
                            if 0 <= py < self.height:
                                self.rows[py][px * 3:(px + scale) * 3] = block
            x += (GLYPH_W + 1) * scale

    def centred_lines(self, lines, top, scale, colour, shadow=None):
        line_h = (GLYPH_H + 3) * scale
        for i, line in enumerate(lines):
            w = text_width(line, scale)
            x = max(0, (self.width - w) // 2)
            if shadow:
                self.text(x + max(1, scale // 2), top + i * line_h + max(1, scale // 2), line, scale, shadow)
            self.text(x, top + i * line_h, line, scale, colour)

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def text_width(text, scale):
    return max(0, len(text) * (GLYPH_W + 1) * scale - scale)


def wrap(text, scale, width, max_lines):
    """Greedy word wrap; the last line is cut with an ellipsis when the text does not fit."""
    per_line = max(1, (width + scale) // ((GLYPH_W + 1) * scale))
    words = drawable_text(text).split()
    lines, current = [], ""
    for word in words:
        while len(word) > per_line:
            if current:
                lines.append(current)
                current = ""
            lines.append(word[:per_line])
            word = word[per_line:]
        candidate = f"{current} {word}".strip()
        if len(candidate) <= per_line:
            current = candidate
        else:
            lines.append(current)
            current = word
    if current:
        lines.append(current)
    if len(lines) > max_lines:
        lines = lines[:max_lines]
        last = lines[-1][:max(0, per_line - 2)].rstrip()
        lines[-1] = last + ".."
    return lines


def channel_logo(name, number, key):
    """A square logo: a coloured disc with the channel's initials (or number) and its name."""
    size = 200
    top, bottom = palette(key)
    c = Canvas(size, size, (24, 26, 34))
    c.disc(size // 2, 84, 66, top)
    c.disc(size // 2, 84, 50, bottom)
    words = [w for w in drawable_text(name).split() if w[0].isalnum() and w[0] != _UNKNOWN]
    initials = "".join(w[0] for w in words[:2]) or str(number)[-3:]
    scale = 8 if len(initials) <= 2 else 5
    c.centred_lines([initials], 84 - (GLYPH_H * scale) // 2, scale, (255, 255, 255), shadow=(0, 0, 0))
    c.centred_lines(wrap(name, 2, size - 16, 2), 160, 2, (230, 232, 240))
    return c.png()


def poster(title, label, year, key, width=240, height=360):
    """Portrait artwork for a movie or a series."""
    top, bottom = palette(key)
    c = Canvas(width, height)
    c.vertical_gradient(top, bottom)
    c.disc(width * 3 // 4, height // 3, width // 3, _mix(top, (255, 255, 255), 0.25))
    c.rect(0, 0, width, 28, (12, 12, 18))
    c.centred_lines([drawable_text(label)], 7, 2, (255, 200, 60))
    lines = wrap(title, 3, width - 20, 5)
    top_line = max(40, (height - len(lines) * (GLYPH_H + 3) * 3) // 2 - 10)
    c.centred_lines(lines, top_line, 3, (255, 255, 255), shadow=(0, 0, 0))
    if year:
        c.centred_lines([str(year)], height - 40, 3, (240, 240, 240))
    return c.png()


def backdrop(title, index, key, width=640, height=360):
    """Wide artwork behind the details of a movie or a series."""
    top, bottom = palette(key + index * 3)
    c = Canvas(width, height)
    c.vertical_gradient(bottom, top)
    for i in range(4):
        c.disc(80 + i * 170, height - 40 - (i % 2) * 60, 70 + i * 10, _mix(top, (0, 0, 0), 0.2 + 0.15 * i))
    c.centred_lines(wrap(title, 5, width - 60, 2), 60, 5, (255, 255, 255), shadow=(0, 0, 0))
    c.centred_lines([f"BACKDROP {index + 1}"], height - 30, 2, (255, 255, 255))
    return c.png()


def episode_still(series_title, season, episode, key, width=320, height=180):
    top, bottom = palette(key + season * 5 + episode)
    c = Canvas(width, height)
    c.vertical_gradient(top, bottom)
    c.centred_lines([f"S{season:02d}E{episode:02d}"], 40, 6, (255, 255, 255), shadow=(0, 0, 0))
    c.centred_lines(wrap(series_title, 2, width - 20, 2), 120, 2, (240, 240, 240))
    return c.png()
