"""Turns a line of text into SVG path data with the outlines of a TrueType font.

The pictures the program carries draw their lettering as paths, so that they look
the same on every machine whatever fonts it has. Only the standard library is
used: the font's cmap (format 4), hmtx, loca, glyf and legacy kern tables are read
directly. Composite glyphs are followed; hinting is ignored.
"""

import struct

DEJAVU = "/usr/share/fonts/truetype/dejavu/"


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        num_tables = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack_from(">H", self.data, head + 18)[0]
        self.long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        self.num_glyphs = struct.unpack_from(">H", self.data, self.tables["maxp"][0] + 4)[0]
        hhea = self.tables["hhea"][0]
        self.ascent, self.descent = struct.unpack_from(">hh", self.data, hhea + 4)
        self.num_metrics = struct.unpack_from(">H", self.data, hhea + 34)[0]
        self._read_cmap()
        self._read_kern()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        self.cmap = {}
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            if (platform, encoding) != (3, 1):
                continue
            sub = base + offset
            if struct.unpack_from(">H", self.data, sub)[0] != 4:
                continue
            segments = struct.unpack_from(">H", self.data, sub + 6)[0] // 2
            ends = sub + 14
            starts = ends + 2 * segments + 2
            deltas = starts + 2 * segments
            ranges = deltas + 2 * segments
            for s in range(segments):
                end = struct.unpack_from(">H", self.data, ends + 2 * s)[0]
                start = struct.unpack_from(">H", self.data, starts + 2 * s)[0]
                delta = struct.unpack_from(">h", self.data, deltas + 2 * s)[0]
                range_offset = struct.unpack_from(">H", self.data, ranges + 2 * s)[0]
                for code in range(start, min(end, 0xFFFE) + 1):
                    if range_offset == 0:
                        glyph = (code + delta) & 0xFFFF
                    else:
                        where = ranges + 2 * s + range_offset + 2 * (code - start)
                        glyph = struct.unpack_from(">H", self.data, where)[0]
                        if glyph:
                            glyph = (glyph + delta) & 0xFFFF
                    self.cmap[code] = glyph

    def _read_kern(self):
        self.kern = {}
        if "kern" not in self.tables:
            return
        base = self.tables["kern"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        sub = base + 4
        for _ in range(count):
            length, coverage = struct.unpack_from(">HH", self.data, sub + 2)
            if coverage >> 8 == 0 and coverage & 1:
                pairs = struct.unpack_from(">H", self.data, sub + 6)[0]
                for p in range(pairs):
                    left, right, value = struct.unpack_from(">HHh", self.data, sub + 14 + 6 * p)
                    self.kern[(left, right)] = value
            sub += length

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        index = min(glyph, self.num_metrics - 1)
        return struct.unpack_from(">H", self.data, hmtx + 4 * index)[0]

    def _glyph_range(self, glyph):
        loca = self.tables["loca"][0]
        if self.long_loca:
            a, b = struct.unpack_from(">II", self.data, loca + 4 * glyph)
        else:
            a, b = (2 * v for v in struct.unpack_from(">HH", self.data, loca + 2 * glyph))
        return self.tables["glyf"][0] + a, b - a

    def contours(self, glyph, matrix=(1, 0, 0, 1, 0, 0)):
        """The glyph's contours as lists of (x, y, on_curve) in font units."""
        offset, length = self._glyph_range(glyph)
        if length == 0:
            return []
        count = struct.unpack_from(">h", self.data, offset)[0]
        if count < 0:
            return self._composite(offset + 10, matrix)
        ends = struct.unpack_from(">%dH" % count, self.data, offset + 10)
        points = ends[-1] + 1 if count else 0
        at = offset + 10 + 2 * count
        instructions = struct.unpack_from(">H", self.data, at)[0]
        at += 2 + instructions
        flags = []
        while len(flags) < points:
            flag = self.data[at]
            at += 1
            flags.append(flag)
            if flag & 8:
                repeat = self.data[at]
                at += 1
                flags.extend([flag] * repeat)
        coords = []
        for short_bit, same_bit in ((2, 16), (4, 32)):
            values, value = [], 0
            for flag in flags:
                if flag & short_bit:
                    delta = self.data[at]
                    at += 1
                    value += delta if flag & same_bit else -delta
                elif not flag & same_bit:
                    value += struct.unpack_from(">h", self.data, at)[0]
                    at += 2
                values.append(value)
            coords.append(values)
        a, b, c, d, e, f = matrix
        result, first = [], 0
        for end in ends:
            contour = []
            for i in range(first, end + 1):
                x, y = coords[0][i], coords[1][i]
                contour.append((a * x + c * y + e, b * x + d * y + f, bool(flags[i] & 1)))
            result.append(contour)
            first = end + 1
        return result

    def _composite(self, at, matrix):
        result = []
        while True:
            flags, glyph = struct.unpack_from(">HH", self.data, at)
            at += 4
            if flags & 1:
                dx, dy = struct.unpack_from(">hh", self.data, at)
                at += 4
            else:
                dx, dy = struct.unpack_from(">bb", self.data, at)
                at += 2
            a, b, c, d = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = d = struct.unpack_from(">h", self.data, at)[0] / 16384
                at += 2
            elif flags & 0x40:
                a, d = (v / 16384 for v in struct.unpack_from(">hh", self.data, at))
                at += 4
            elif flags & 0x80:
                a, b, c, d = (v / 16384 for v in struct.unpack_from(">hhhh", self.data, at))
                at += 8
            ma, mb, mc, md, me, mf = matrix
            inner = (ma * a + mc * b, mb * a + md * b, ma * c + mc * d, mb * c + md * d,
                     ma * dx + mc * dy + me, mb * dx + md * dy + mf)
            result.extend(self.contours(glyph, inner))
            if not flags & 0x20:
                return result


def _fmt(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _contour_path(contour, scale, x0, y0):
    def pt(p):
        return (x0 + p[0] * scale, y0 - p[1] * scale)

    points = list(contour)
    if not points:
        return ""
    # Start on an on-curve point; a contour of only off-curve points starts
    # between its first two.
    start = next((i for i, p in enumerate(points) if p[2]), None)
    if start is None:
        a, b = points[0], points[1]
        points.insert(0, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True))
        start = 0
    points = points[start:] + points[:start]
    x, y = pt(points[0])
    out = ["M%s %s" % (_fmt(x), _fmt(y))]
    pending = None
    for p in points[1:] + [points[0]]:
        if p[2]:
            x, y = pt(p)
            if pending is None:
                out.append("L%s %s" % (_fmt(x), _fmt(y)))
            else:
                cx, cy = pt(pending)
                out.append("Q%s %s %s %s" % (_fmt(cx), _fmt(cy), _fmt(x), _fmt(y)))
            pending = None
        else:
            if pending is not None:
                mid = ((pending[0] + p[0]) / 2, (pending[1] + p[1]) / 2)
                cx, cy = pt(pending)
                mx, my = pt(mid)
                out.append("Q%s %s %s %s" % (_fmt(cx), _fmt(cy), _fmt(mx), _fmt(my)))
            pending = p
    out.append("Z")
    return "".join(out)


def text_width(font, text, size, spacing=0.0):
    scale = size / font.units_per_em
    width, previous = 0.0, None
    for ch in text:
        glyph = font.cmap.get(ord(ch), 0)
        if previous is not None:
            width += font.kern.get((previous, glyph), 0) * scale + spacing
        width += font.advance(glyph) * scale
        previous = glyph
    return width


def text_path(font, text, size, x, y, anchor="start", spacing=0.0):
    """Path data of `text` set at `size` with its baseline at y; anchor start, middle or end."""
    width = text_width(font, text, size, spacing)
    if anchor == "middle":
        x -= width / 2
    elif anchor == "end":
        x -= width
    scale = size / font.units_per_em
    parts, previous = [], None
    for ch in text:
        glyph = font.cmap.get(ord(ch), 0)
        if previous is not None:
            x += font.kern.get((previous, glyph), 0) * scale + spacing
        for contour in font.contours(glyph):
            parts.append(_contour_path(contour, scale, x, y))
        x += font.advance(glyph) * scale
        previous = glyph
    return "".join(parts)
