#!/usr/bin/env python3
"""Writes frostvale.svg, the clock face the program carries built in.

    python3 make_frostvale.py                 # writes frostvale.svg beside this script
    python3 make_frostvale.py --preview OUT.svg [--time HH:MM:SS.mmm] [--glass]
            [--field #rrggbb] [--no-snow] [--background #rrggbb]
    python3 make_frostvale.py --screenshots FOLDER    # needs rsvg-convert and pngquant

The preview is a still of the face at one instant, composed the way the renderer
composes it (moving groups turned by their formulas, one ball frame placed on each
ball marker, hidden groups left out, the field tinted), for screenshots; the
program never reads it.

How the drawing is stacked, bottom to top (document order is drawing order):
  field, inscription, hour marks       static, under the snow
  snow_far0..2, snow_near0..2          moving: each turns about (-20000, 0)
  snow_backdrop, rings, bezel, slot    static, covers the snow outside the field
  hour_hand, minute_hand, hub
  second_hand                          the snake, under the teeth of the slot
  slot teeth
  second_hand_cover                    the snake's glowing head, over the teeth
  ball00_at .. ball55_at               markers where the ball frames are drawn
  glass_pane
  ball_0 .. ball_10                    the ball frames (the renderer places them)

Every moving group is rasterised alone on the whole canvas; its ancestors lend it
only their transforms. So nothing here clips the snow: the parts above it cover it
where it must not show, and each snow group is a band of flakes that is hidden
above or below the field when its turn starts again.
"""

import argparse
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import glyph_outlines  # noqa: E402

FIELD_FROM = "#850000"
SECONDS_CENTRE = (0.1, 0.9)   # the snake, its slot and its head turn about this point

R_FIELD = 120.0     # the field's opening; snow shows only inside it
R_SLOT_IN = 128.5   # the toothed slot, about SECONDS_CENTRE
R_SLOT_OUT = 143.5
R_SNAKE = 136.0
R_BALLS = 160.0
R_BALL = 8.0
R_DIAL = 175.0
R_BACKDROP = 173.5

SNOW_BAND = 65.0    # each snow group holds flakes with |y| <= 65 (see the docstring)


# ---------------------------------------------------------------- colours

def _lin(c):
    x = c / 255
    return x / 12.92 if x <= 0.04045 else ((x + 0.055) / 1.055) ** 2.4


def _gam(x):
    x = min(max(x, 0.0), 1.0)
    v = 12.92 * x if x <= 0.0031308 else 1.055 * x ** (1 / 2.4) - 0.055
    return min(255, max(0, int(math.floor(v * 255 + 0.5))))


def hex_rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(rgb):
    return "#%02x%02x%02x" % tuple(rgb)


def to_oklch(h):
    r, g, b = (_lin(c) for c in hex_rgb(h))
    l_ = (0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b) ** (1 / 3)
    m_ = (0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b) ** (1 / 3)
    s_ = (0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b) ** (1 / 3)
    L = 0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_
    A = 1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_
    B = 0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_
    return L, math.hypot(A, B), math.atan2(B, A)


def _oklab_rgb(L, C, H):
    A, B = C * math.cos(H), C * math.sin(H)
    l_ = (L + 0.3963377774 * A + 0.2158037573 * B) ** 3
    m_ = (L - 0.1055613458 * A - 0.0638541728 * B) ** 3
    s_ = (L - 0.0894841775 * A - 1.2914855480 * B) ** 3
    return (4.0767416621 * l_ - 3.3077115913 * m_ + 0.2309699292 * s_,
            -1.2684380046 * l_ + 2.6097574011 * m_ - 0.3413193965 * s_,
            -0.0041960863 * l_ - 0.7034186147 * m_ + 1.7076147010 * s_)


def from_oklch(L, C, H):
    L = min(max(L, 0.0), 1.0)
    C = max(C, 0.0)

    def inside(c):
        return all(-0.000001 <= v <= 1.000001 for v in _oklab_rgb(L, c, H))

    if not inside(C):
        lo, hi = 0.0, C
        for _ in range(24):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if inside(mid) else (lo, mid)
        C = lo
    return rgb_hex(_gam(v) for v in _oklab_rgb(L, C, H))


def shade(base, dl=0.0, chroma=1.0):
    """A colour of the same hue as `base`, lighter or darker, more or less saturated."""
    L, C, H = to_oklch(base)
    return from_oklch(L + dl, C * chroma, H)


def tint(colour, to):
    """The colour the renderer gives a part drawn in `colour` when the field is tinted to `to`."""
    if to.lower() == FIELD_FROM:
        return colour
    Lf, Cf, hf = to_oklch(FIELD_FROM)
    Lt, Ct, ht = to_oklch(to)
    L, C, h = to_oklch(colour)
    k = min(Lt / Lf, 1.0) if Lf > 0 else 1.0
    if Cf < 0.0001:
        C2, h2 = Ct, ht
    else:
        C2, h2 = C * Ct / Cf, math.fmod(h + ht - hf, 2 * math.pi)
    return from_oklch(L * k, C2, h2)


def mix(a, b, t):
    a, b = hex_rgb(a), hex_rgb(b)
    return rgb_hex(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------- numbers and shapes

def n(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def polar(r, deg, centre=(0.0, 0.0)):
    a = math.radians(deg)
    return centre[0] + r * math.sin(a), centre[1] - r * math.cos(a)


def pt(p):
    return "%s %s" % (n(p[0]), n(p[1]))


def circle_path(r, c=(0.0, 0.0)):
    x, y = c
    return "M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (
        n(x - r), n(y), n(r), n(r), n(2 * r), n(r), n(r), n(-2 * r))


def ring_path(r1, r2, c1=(0.0, 0.0), c2=None):
    return circle_path(r2, c1 if c2 is None else c2) + circle_path(r1, c1)


def sector_path(r1, r2, a1, a2, centre=(0.0, 0.0)):
    """A piece of ring between radii r1 < r2 and angles a1 < a2 (degrees clockwise from 12)."""
    large = 1 if a2 - a1 > 180 else 0
    p1, p2 = polar(r2, a1, centre), polar(r2, a2, centre)
    p3, p4 = polar(r1, a2, centre), polar(r1, a1, centre)
    return "M%sA%s %s 0 %d 1 %sL%sA%s %s 0 %d 0 %sZ" % (
        pt(p1), n(r2), n(r2), large, pt(p2), pt(p3), n(r1), n(r1), large, pt(p4))


def poly(points):
    return "M" + "L".join(pt(p) for p in points) + "Z"


class Svg:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def add(self, text):
        self.lines.append("  " * self.depth + text)

    def open(self, text):
        self.add(text)
        self.depth += 1

    def close(self, tag="g"):
        self.depth -= 1
        self.add("</%s>" % tag)

    def text(self):
        return "\n".join(self.lines) + "\n"


def stops(items):
    out = []
    for item in items:
        offset, colour = item[0], item[1]
        opacity = item[2] if len(item) > 2 else 1
        extra = "" if opacity == 1 else ' stop-opacity="%s"' % n(opacity)
        out.append('<stop offset="%s" stop-color="%s"%s/>' % (n(offset), colour, extra))
    return "".join(out)


def linear(gid, x1, y1, x2, y2, items, user=True):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    return '<linearGradient id="%s"%s x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>' % (
        gid, units, n(x1), n(y1), n(x2), n(y2), stops(items))


def radial(gid, cx, cy, r, items, fx=None, fy=None, user=True):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    focus = "" if fx is None else ' fx="%s" fy="%s"' % (n(fx), n(fy))
    return '<radialGradient id="%s"%s cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
        gid, units, n(cx), n(cy), n(r), focus, stops(items))


# ---------------------------------------------------------------- the metadata

SNOW_FAR = "-0.558634 + (($minute * 60 + $second) * 1000 + $millisecond + {}) % 36000 * 0.0000310352"
SNOW_NEAR = "-0.558634 + (($minute * 60 + $second) * 1000 + $millisecond + {}) % 18000 * 0.0000620704"
HOUR = "$hour * 30 + $minute * 0.5"
MINUTE = "$minute * 6 + $second * 0.1"
SECOND = "($second * 10 + $millisecond / 100) * 0.6"
SNOW_GROUPS = [("snow_far%d" % i, SNOW_FAR.format(i * 12000)) for i in range(3)] + \
              [("snow_near%d" % i, SNOW_NEAR.format(i * 6000)) for i in range(3)]


def ball_formula(seconds):
    since = "$second" if seconds == 0 else "(($second - %d + 60) %% 60)" % seconds
    ms = "%s * 1000 + $millisecond" % since
    return "if(%s lt 1000, 10, if(%s lt 3330, 10 - (%s - 1000) / 233, 0))" % (ms, ms, ms)


def metadata(svg):
    svg.open('<metadata id="metadata421">')
    svg.open('<quillmere size="$size">')
    for name, value in (("glass", "true"), ("seconds", "true"), ("backgroundcolor", "#000000"),
                        ("snow", "true"), ("fieldcolor", FIELD_FROM), ("size", "90")):
        svg.add('<option name="%s" value="%s"/>' % (name, value))
    svg.add('<show id="glass_pane" value="$glass"/>')
    svg.add('<tint id="field inscription" from="%s" value="$fieldcolor"/>' % FIELD_FROM)
    svg.add('<show id="second_hand_cover" value="$seconds"/>')
    svg.add('<fill id="snow_backdrop" value="$backgroundcolor"/>')
    svg.add('<show id="%s" value="$snow"/>' % " ".join(g for g, _ in SNOW_GROUPS))
    for gid, formula in SNOW_GROUPS:
        svg.add('<rotate id="%s" value="%s" center-x="-20000" center-y="0"/>' % (gid, formula))
    svg.add('<show id="second_hand" value="$seconds"/>')
    svg.add('<rotate id="hour_hand" value="%s"/>' % HOUR)
    svg.add('<rotate id="minute_hand" value="%s"/>' % MINUTE)
    for gid in ("second_hand", "second_hand_cover"):
        svg.add('<rotate id="%s" value="%s" center-x="%s" center-y="%s"/>' % (
            gid, SECOND, n(SECONDS_CENTRE[0]), n(SECONDS_CENTRE[1])))
    for s in range(0, 60, 5):
        svg.add('<sprite id="ball%02d" value="%s" glyphs="ball" at="ball%02d_at" fade="250"/>' % (
            s, ball_formula(s).replace("<", "&lt;"), s))
    svg.close("quillmere")
    svg.close("metadata")


# ---------------------------------------------------------------- the still (previews only)

class Instant:
    def __init__(self, text="10:09:36.400"):
        hms, _, ms = text.partition(".")
        h, m, s = (int(v) for v in hms.split(":"))
        self.hour, self.minute, self.second = h, m, s
        self.millisecond = int((ms + "000")[:3]) if ms else 0

    def angle(self, gid):
        h, m, s, ms = self.hour, self.minute, self.second, self.millisecond
        if gid.startswith("snow_far"):
            return -0.558634 + ((m * 60 + s) * 1000 + ms + int(gid[-1]) * 12000) % 36000 * 0.0000310352
        if gid.startswith("snow_near"):
            return -0.558634 + ((m * 60 + s) * 1000 + ms + int(gid[-1]) * 6000) % 18000 * 0.0000620704
        return {"hour_hand": h * 30 + m * 0.5, "minute_hand": m * 6 + s * 0.1,
                "second_hand": (s * 10 + ms / 100) * 0.6,
                "second_hand_cover": (s * 10 + ms / 100) * 0.6}[gid]

    def ball(self, seconds):
        since = (self.second - seconds + 60) % 60 * 1000 + self.millisecond
        if since < 1000:
            return 10
        if since < 3330:
            return 10 - (since - 1000) // 233   # integers, as the formula language divides them
        return 0


# ---------------------------------------------------------------- the face

class Face:
    def __init__(self, preview=None):
        self.preview = preview          # None for the face itself
        self.field_to = preview["field"] if preview else FIELD_FROM
        self.svg = Svg()

    def F(self, colour):
        """A colour of the field or the inscription: tinted in previews."""
        return tint(colour, self.field_to)

    def moving(self, gid, centre=(0.0, 0.0)):
        if not self.preview:
            self.svg.open('<g id="%s">' % gid)
        else:
            a = self.preview["instant"].angle(gid)
            self.svg.open('<g id="%s" transform="rotate(%s %s %s)">' % (
                gid, "%.6f" % a, n(centre[0]), n(centre[1])))

    def shown(self, gid):
        if not self.preview:
            return True
        if gid == "glass_pane":
            return self.preview["glass"]
        if gid.startswith("snow_"):
            return self.preview["snow"]
        return True

    # -- definitions shared by the parts

    def defs(self):
        s = self.svg
        F = self.F
        red = FIELD_FROM
        s.open("<defs>")
        # Field: enamel lit from the upper left, with a sunray finish.
        s.add(radial("field_base", -30, -44, 175, [
            (0, F(shade(red, 0.07, 1.08))), (0.4, F(shade(red, 0.02, 1.02))), (0.75, F(red)),
            (1, F(shade(red, -0.09)))]))
        s.add(linear("field_rays", -110, -110, 110, 110, [
            (0, F(shade(red, 0.12, 0.95)), 0.16), (0.5, F(shade(red, 0.06, 1)), 0.03),
            (1, F(shade(red, 0.10, 0.95)), 0.12)]))
        s.add(linear("field_print", 0, -120, 0, 120, [
            (0, F(shade(red, 0.52, 0.25))), (1, F(shade(red, 0.44, 0.3)))]))
        s.add(linear("inscription_fill", 0, 30, 0, 64, [
            (0, F(shade(red, 0.56, 0.16))), (1, F(shade(red, 0.46, 0.28)))]))
        # Steel.
        s.add(linear("steel", -150, -150, 150, 150, [
            (0, "#f4f7fa"), (0.3, "#c9d1d9"), (0.55, "#9aa5b1"), (0.8, "#c4ccd4"), (1, "#6d7884")]))
        s.add(linear("steel_rim", 150, 150, -150, -150, [
            (0, "#f2f5f8"), (0.45, "#9ca7b3"), (1, "#59636e")]))
        s.add(linear("steel_lip", -150, -150, 150, 150, [
            (0, "#4a535c"), (0.5, "#8e99a5"), (1, "#e8edf2")]))
        s.add(linear("steel_chamfer", -120, -120, 120, 120, [
            (0, "#fbfcfd"), (0.35, "#bac3cc"), (0.65, "#7d8894"), (1, "#dfe5eb")]))
        s.add(radial("slot_floor", SECONDS_CENTRE[0], SECONDS_CENTRE[1], R_SLOT_OUT, [
            (R_SLOT_IN / R_SLOT_OUT, "#020304"), ((R_SLOT_IN + 3) / R_SLOT_OUT, "#171c22"),
            ((R_SLOT_OUT - 4) / R_SLOT_OUT, "#13171c"), (1, "#010101")]))
        s.add(radial("field_shadow", 0, 0, R_FIELD, [
            (0.86, "#000000", 0), (0.96, "#000000", 0.28), (1, "#000000", 0.62)]))
        s.add(linear("drift", 0, 100, 0, 121, [
            (0, "#ffffff"), (0.45, "#eef4fa"), (1, "#b7c9dc")]))
        s.add(radial("dial_shadow", 0, 3, 185, [
            (0.9, "#000000", 0.7), (0.95, "#000000", 0.32), (1, "#000000", 0)]))
        s.add(radial("socket", -2, -2, 12, [
            (0, "#05070a"), (0.6, "#0d1116"), (0.85, "#2a323b"), (1, "#56616d")]))
        s.add(linear("hand_light", 0, -110, 0, 14, [(0, "#ffffff"), (1, "#c5ced7")]))
        s.add(linear("hand_dark", 0, -110, 0, 14, [(0, "#a9b4bf"), (1, "#5d6975")]))
        s.add(radial("hub", -1.8, -2.2, 7.5, [
            (0, "#ffffff"), (0.35, "#d7dde3"), (0.8, "#7f8a96"), (1, "#3e4750")]))
        s.add(radial("jewel", -0.5, -0.6, 2.2, [(0, "#ffb3a8"), (0.45, "#e01b12"), (1, "#5c0000")]))
        s.add(linear("tooth", -R_SLOT_OUT, -R_SLOT_OUT, R_SLOT_OUT, R_SLOT_OUT, [
            (0, "#e9eef2"), (0.35, "#aeb8c2"), (0.6, "#7f8a95"), (1, "#c9d1d8")]))
        # The snake: a tube shaded across its width, a head that glows.
        c = SECONDS_CENTRE
        s.add(radial("snake_tube", c[0], c[1], R_SNAKE + 6, [
            ((R_SNAKE - 5) / (R_SNAKE + 6), "#4a0004"), ((R_SNAKE - 2.2) / (R_SNAKE + 6), "#ff5a44"),
            ((R_SNAKE - 0.5) / (R_SNAKE + 6), "#e3140e"), ((R_SNAKE + 3) / (R_SNAKE + 6), "#8e0307"),
            ((R_SNAKE + 5) / (R_SNAKE + 6), "#3a0003"), (1, "#3a0003")]))
        head = polar(R_SNAKE, 0, c)
        tail = polar(R_SNAKE, -112, c)
        s.add(linear("snake_fade", head[0], head[1], tail[0], tail[1], [
            (0, "#000000", 0), (0.55, "#000000", 0.18), (1, "#000000", 0.7)]))
        s.add(radial("head_glow", head[0], head[1], 21, [
            (0, "#ff7a5c", 0.8), (0.3, "#ff3220", 0.42), (0.65, "#ff1808", 0.12), (1, "#ff1000", 0)]))
        s.add(radial("head_bead", head[0] - 1.2, head[1] - 1.5, 6.4, [
            (0, "#fff4ef"), (0.22, "#ff9a84"), (0.55, "#f0200f"), (1, "#6e0004")]))
        # Glass.
        s.add(linear("glass_sheen", -150, -175, 90, 120, [
            (0, "#ffffff", 0.24), (0.4, "#ffffff", 0.06), (0.58, "#ffffff", 0), (0.85, "#dfefff", 0.03),
            (1, "#dfefff", 0.1)]))
        s.add(linear("glass_low", 150, 150, 40, 40, [
            (0, "#e8f4ff", 0.28), (1, "#e8f4ff", 0)]))
        s.add(linear("glass_arc", -120, -160, 30, 20, [
            (0, "#ffffff", 0.5), (1, "#ffffff", 0)]))
        s.add(radial("glass_edge", 0, 0, R_DIAL, [
            (0.955, "#ffffff", 0), (0.985, "#e8f4ff", 0.16), (1, "#ffffff", 0.04)]))
        # Snow.
        s.add(radial("flake_far", 0.5, 0.5, 0.5, [
            (0, "#ffffff", 0.62), (0.35, "#f3f8ff", 0.38), (1, "#e6f0ff", 0)], user=False))
        s.add(radial("flake_near", 0.5, 0.5, 0.5, [
            (0, "#ffffff", 1), (0.45, "#ffffff", 0.8), (1, "#eef6ff", 0)], user=False))
        s.add('<path id="crystal" d="%s" fill="none" stroke="#ffffff" stroke-width="0.2" '
              'stroke-linecap="round" stroke-opacity="0.85"/>' % crystal_path())
        s.add('<filter id="soft" x="-0.1" y="-0.1" width="1.2" height="1.2">'
              '<feGaussianBlur stdDeviation="1.4"/></filter>')
        s.add('<filter id="softer" x="-0.2" y="-0.2" width="1.4" height="1.4">'
              '<feGaussianBlur stdDeviation="0.7"/></filter>')
        self.ball_gradients()
        s.add(seconds_scale())
        s.close("defs")

    # -- layer 0: the field and its lettering

    def field(self):
        s, F, red = self.svg, self.F, FIELD_FROM
        s.open('<g id="field">')
        s.add('<circle r="%s" fill="url(#field_base)"/>' % n(R_FIELD + 1.5))
        rays = []
        count = 240
        for i in range(0, count, 2):
            a1, a2 = i * 360 / count, (i + 1) * 360 / count
            rays.append("M0 0L%sL%sZ" % (pt(polar(R_FIELD + 2, a1)), pt(polar(R_FIELD + 2, a2))))
        s.add('<path d="%s" fill="url(#field_rays)"/>' % "".join(rays))
        # The printed minute track.
        ticks = []
        for i in range(60):
            a = i * 6
            if i % 5 == 0:
                continue
            ticks.append(sector_path(108.5, 114, a - 0.28, a + 0.28))
        s.add('<path d="%s" fill="url(#field_print)" fill-opacity="0.8"/>' % "".join(ticks))
        s.add('<path d="%s" fill="url(#field_print)" fill-opacity="0.6" fill-rule="evenodd"/>' % (
            ring_path(114.6, 115.1) + ring_path(105.2, 105.6)))
        s.add('<circle r="72" fill="none" stroke="%s" stroke-width="0.5" stroke-opacity="0.35"/>' %
              F(shade(red, -0.09)))
        s.close()

    def inscription(self):
        s, F, red = self.svg, self.F, FIELD_FROM
        s.open('<g id="inscription">')
        serif = glyph_outlines.Font(glyph_outlines.DEJAVU + "DejaVuSerifCondensed-Italic.ttf")
        sans = glyph_outlines.Font(glyph_outlines.DEJAVU + "DejaVuSans.ttf")
        name = glyph_outlines.text_path(serif, "Frostvale", 17, 0, 50, "middle", 0.25)
        maker = glyph_outlines.text_path(sans, "QUILLMERE", 5.2, 0, 61.5, "middle", 1.45)
        dark = F(shade(red, -0.17))
        s.add('<path d="%s" fill="%s" fill-opacity="0.75" transform="translate(0.35 0.7)"/>' % (
            name + maker, dark))
        s.add('<path d="%s" fill="url(#inscription_fill)"/>' % name)
        s.add('<path d="%s" fill="url(#inscription_fill)" fill-opacity="0.8"/>' % maker)
        flake = snowflake_emblem(0, -50, 13)
        s.add('<path d="%s" fill="none" stroke="%s" stroke-width="1.3" stroke-opacity="0.75" '
              'stroke-linecap="round" transform="translate(0.35 0.7)"/>' % (flake, dark))
        s.add('<path d="%s" fill="none" stroke="url(#inscription_fill)" stroke-width="1.05" '
              'stroke-linecap="round"/>' % flake)
        s.close()

    def hour_marks(self):
        s = self.svg
        s.open('<g id="hour_marks">')
        shadow, light, dark = [], [], []
        for i in range(12):
            a = i * 30
            widths = [(-1.6, 1.6)] if i else [(-3.9, -0.8), (0.8, 3.9)]
            for w1, w2 in widths:
                r1, r2 = 88.0, 104.0
                quad = [rot((w1, -r2), a), rot((w2, -r2), a), rot((w2, -r1), a), rot((w1, -r1), a)]
                mid1, mid2 = rot(((w1 + w2) / 2, -r2), a), rot(((w1 + w2) / 2, -r1), a)
                shadow.append(poly(quad))
                light.append(poly([quad[0], mid1, mid2, quad[3]]))
                dark.append(poly([mid1, quad[1], quad[2], mid2]))
        s.add('<path d="%s" fill="#000000" fill-opacity="0.55" filter="url(#softer)" '
              'transform="translate(0.5 1)"/>' % "".join(shadow))
        s.add('<path d="%s" fill="url(#hand_light)"/>' % "".join(light))
        s.add('<path d="%s" fill="url(#hand_dark)"/>' % "".join(dark))
        s.close()

    # -- the snow

    def snow(self):
        rng = random.Random(20261216)
        for gid, _ in SNOW_GROUPS:
            self.moving(gid, (-20000, 0))
            if self.shown(gid):
                near = "near" in gid
                for x, y, r in flake_positions(rng, 30 if near else 64, 2.1 if near else 1.35):
                    if near and rng.random() < 0.4:
                        size = 1.9 + rng.random() * 1.3
                        self.svg.add('<circle cx="%s" cy="%s" r="%s" fill="url(#flake_near)" '
                                     'fill-opacity="0.55"/>' % (n(x), n(y), n(size * 0.9)))
                        self.svg.add('<use xlink:href="#crystal" transform="translate(%s %s) '
                                     'rotate(%d) scale(%s)"/>' % (n(x), n(y), rng.randrange(60),
                                                                  n(size)))
                    else:
                        grad = "flake_near" if near else "flake_far"
                        self.svg.add('<circle cx="%s" cy="%s" r="%s" fill="url(#%s)"/>' % (
                            n(x), n(y), n(r), grad))
            self.svg.close()

    # -- the rings above the snow

    def rings(self):
        s = self.svg
        c = SECONDS_CENTRE
        h = R_DIAL + 10
        s.open('<g id="snow_backdrop">')
        s.add('<path d="M%s %sH%sV%sH%sZ%s" fill="%s" fill-rule="evenodd"/>' % (
            n(-h), n(-h), n(h), n(h), n(-h), circle_path(R_BACKDROP),
            self.preview["background"] if self.preview else "#000000"))
        s.close()
        s.open('<g id="dial">')
        s.add('<path d="%s" fill="url(#dial_shadow)" fill-rule="evenodd"/>' % ring_path(R_DIAL - 6, 185))
        # Bezel: a raised outer rim, a brushed band with the ball sockets, a lip into the slot.
        s.add('<path d="%s" fill="url(#steel)" fill-rule="evenodd"/>' % ring_path(R_FIELD - 0.5, R_DIAL))
        s.add(brushed_sheen(147.5, 169.5))
        s.add('<path d="%s" fill="url(#steel_rim)" fill-rule="evenodd"/>' % ring_path(169.5, R_DIAL))
        s.add('<circle r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="0.5"/>' %
              n(R_DIAL - 0.6))
        s.add('<circle r="%s" fill="none" stroke="#2b3138" stroke-opacity="0.7" stroke-width="0.6"/>' %
              n(169.6))
        s.add('<circle r="%s" fill="none" stroke="#1a1e23" stroke-width="0.7"/>' % n(R_DIAL - 0.1))
        dots = []
        for i in range(60):
            if i % 5:
                dots.append(circle_path(0.85, polar(R_BALLS, i * 6)))
        s.add('<path d="%s" fill="#ffffff" fill-opacity="0.55" transform="translate(0.25 0.45)"/>' %
              "".join(dots))
        s.add('<path d="%s" fill="#343b43" fill-opacity="0.75"/>' % "".join(dots))
        for i in range(12):
            p = polar(R_BALLS, i * 30)
            s.add('<circle cx="%s" cy="%s" r="%s" fill="url(#sock%d)"/>' % (n(p[0]), n(p[1]), n(11.6), i))
        # Slot.
        s.add('<path d="%s" fill="url(#steel_lip)" fill-rule="evenodd"/>' %
              ring_path(R_SLOT_OUT - 0.2, R_SLOT_OUT + 3, c))
        s.add('<path d="%s" fill="url(#slot_floor)" fill-rule="evenodd"/>' % ring_path(R_SLOT_IN, R_SLOT_OUT, c))
        # Chamfer from the slot down into the field.
        s.add('<path d="%s" fill="url(#steel_chamfer)" fill-rule="evenodd"/>' %
              ring_path(R_FIELD - 0.5, R_SLOT_IN + 0.2, (0, 0), c))
        s.add('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.6" '
              'stroke-width="0.45"/>' % (n(c[0]), n(c[1]), n(R_SLOT_IN - 0.1)))
        s.add('<circle r="%s" fill="none" stroke="#1b1f24" stroke-width="0.8"/>' % n(R_FIELD - 0.2))
        s.add('<use xlink:href="#seconds_figures" fill="#ffffff" fill-opacity="0.6" '
              'transform="translate(0.2 0.3)"/>')
        s.add('<use xlink:href="#seconds_figures" fill="#3a434d" fill-opacity="0.85"/>')
        s.add(snowdrift())
        s.add('<circle r="%s" fill="url(#field_shadow)"/>' % n(R_FIELD))
        s.close()

    # -- hands

    def hands(self):
        for gid, length, width, tail in (("hour_hand", 70.0, 10.5, 13.0),
                                         ("minute_hand", 109.0, 8.2, 16.0)):
            self.moving(gid)
            s = self.svg
            tip, shoulder = (0, -length), -length * 0.16
            outline = [tip, (width / 2, shoulder), (width * 0.24, tail), (-width * 0.24, tail),
                       (-width / 2, shoulder)]
            s.add('<path d="%s" fill="#000000" fill-opacity="0.6" filter="url(#soft)"/>' % poly(outline))
            s.add('<path d="%s" fill="url(#hand_light)"/>' % poly(
                [tip, (0, tail), (-width * 0.24, tail), (-width / 2, shoulder)]))
            s.add('<path d="%s" fill="url(#hand_dark)"/>' % poly(
                [tip, (width / 2, shoulder), (width * 0.24, tail), (0, tail)]))
            s.add('<path d="%s" fill="none" stroke="#2c333a" stroke-opacity="0.55" stroke-width="0.35" '
                  'stroke-linejoin="round"/>' % poly(outline))
            s.close()
        s = self.svg
        s.open('<g id="hub">')
        s.add('<circle r="7.6" fill="#000000" fill-opacity="0.5" filter="url(#softer)"/>')
        s.add('<circle r="6.4" fill="url(#hub)"/>')
        s.add('<circle r="6.4" fill="none" stroke="#30373e" stroke-width="0.4"/>')
        s.add('<circle r="2.1" fill="url(#jewel)"/>')
        s.close()

    # -- the seconds snake, its slot's teeth and its head

    def snake(self):
        c = SECONDS_CENTRE
        self.moving("second_hand", c)
        s = self.svg
        length, steps = 112.0, 56
        outer, inner, scales = [], [], []
        for i in range(steps + 1):
            a = -length * i / steps
            t = i / steps
            half = 4.6 * (1 - t) + 1.0 * t
            outer.append(polar(R_SNAKE + half, a, c))
            inner.append(polar(R_SNAKE - half, a, c))
        head_cap = polar(R_SNAKE, 2.1, c)
        body = "M%sL%sQ%s %sQ%s %sL%sZ" % (
            pt(outer[-1]), "L".join(pt(p) for p in outer[-2::-1]), pt(polar(R_SNAKE + 4.6, 1.6, c)),
            pt(head_cap), pt(polar(R_SNAKE - 4.6, 1.6, c)), pt(inner[0]),
            "L".join(pt(p) for p in inner[1:]))
        for i in range(2, 54, 2):
            a, t = -length * i / steps, i / steps
            half = 4.6 * (1 - t) + 1.0 * t
            a2 = a - 1.4
            scales.append("M%sQ%s %s" % (pt(polar(R_SNAKE + half * 0.9, a2, c)),
                                         pt(polar(R_SNAKE, a + 0.6, c)),
                                         pt(polar(R_SNAKE - half * 0.9, a2, c))))
        s.add('<path d="%s" fill="#000000" fill-opacity="0.55" filter="url(#softer)" '
              'transform="translate(0.3 0.8)"/>' % body)
        s.add('<path d="%s" fill="url(#snake_tube)"/>' % body)
        s.add('<path d="%s" fill="none" stroke="#3d0003" stroke-opacity="0.45" stroke-width="0.35" '
              'stroke-linecap="round"/>' % "".join(scales))
        s.add('<path d="%s" fill="url(#snake_fade)"/>' % body)
        s.close()

    def teeth(self):
        c = SECONDS_CENTRE
        s = self.svg
        s.open('<g id="slot_teeth">')
        shapes = []
        for i in range(60):
            a = i * 6
            if i % 5 == 0:
                shapes.append(sector_path(R_SLOT_IN - 0.3, R_SLOT_OUT + 0.3, a - 1.25, a + 1.25, c))
            else:
                r1 = R_SLOT_OUT - 6.2
                p = [polar(R_SLOT_OUT + 0.3, a - 1.35, c), polar(R_SLOT_OUT + 0.3, a + 1.35, c),
                     polar(r1, a + 0.55, c), polar(r1 - 0.6, a, c), polar(r1, a - 0.55, c)]
                shapes.append(poly(p))
        d = "".join(shapes)
        s.add('<path d="%s" fill="#000000" fill-opacity="0.75" filter="url(#softer)" '
              'transform="translate(0.45 1.1)"/>' % d)
        s.add('<path d="%s" fill="#ffffff" fill-opacity="0.7" transform="translate(-0.3 -0.4)"/>' % d)
        s.add('<path d="%s" fill="url(#tooth)"/>' % d)
        s.add('<path d="%s" fill="none" stroke="#39414a" stroke-opacity="0.6" stroke-width="0.3"/>' % d)
        s.close()

    def snake_head(self):
        c = SECONDS_CENTRE
        self.moving("second_hand_cover", c)
        s = self.svg
        hx, hy = polar(R_SNAKE, 0, c)
        s.add('<circle cx="%s" cy="%s" r="21" fill="url(#head_glow)"/>' % (n(hx), n(hy)))
        s.add('<ellipse cx="%s" cy="%s" rx="7.2" ry="6" fill="#000000" fill-opacity="0.5" '
              'filter="url(#softer)"/>' % (n(hx + 0.3), n(hy + 0.9)))
        s.add('<ellipse cx="%s" cy="%s" rx="6.9" ry="5.6" fill="url(#head_bead)"/>' % (n(hx), n(hy)))
        s.add('<ellipse cx="%s" cy="%s" rx="2.3" ry="1.3" fill="#ffffff" fill-opacity="0.85" '
              'transform="rotate(-18 %s %s)"/>' % (n(hx - 1.9), n(hy - 2.3), n(hx - 1.9), n(hy - 2.3)))
        s.close()

    # -- balls

    def ball_gradients(self):
        s = self.svg
        for i in range(12):
            p = polar(R_BALLS, i * 30)
            s.add(radial("sock%d" % i, p[0] - 1.5, p[1] - 2, 12.5, [
                (0, "#020304"), (0.62, "#0b0f13"), (0.8, "#3a434c"), (0.9, "#c3ccd5"), (1, "#616c78")]))
        for k in range(11):
            t = k / 10
            x, y = 0, -R_BALLS
            s.add(radial("ball%d_body" % k, x - 2.2, y - 2.6, R_BALL * 1.25, [
                (0, mix("#6b7f93", "#ffffff", t)), (0.3, mix("#2c3b4b", "#c8f6ff", t)),
                (0.7, mix("#101a25", "#2fb9ef", t)), (1, mix("#04070b", "#0a5d96", t))]))
            if k:
                s.add(radial("ball%d_halo" % k, x, y, 21, [
                    (0.36, "#9cecff", 0.95 * t), (0.5, "#49c8f7", 0.45 * t), (0.75, "#2aa6ee", 0.14 * t),
                    (1, "#1a90e0", 0)]))

    def ball_markers(self):
        s = self.svg
        if self.preview:
            instant = self.preview["instant"]
            for i in range(12):
                p = polar(R_BALLS, i * 30)
                s.add('<use xlink:href="#ball_%d" transform="translate(%s %s)"/>' % (
                    instant.ball(i * 5), n(p[0]), n(p[1] + R_BALLS)))
            return
        s.open('<g id="ball_markers">')
        for i in range(12):
            p = polar(R_BALLS, i * 30)
            s.add('<circle id="ball%02d_at" cx="%s" cy="%s" r="%s" fill="#ffffff" fill-opacity="0"/>' % (
                i * 5, n(p[0]), n(p[1]), n(R_BALL)))
        s.close()

    def ball_frames(self):
        s = self.svg
        x, y = 0, -R_BALLS
        s.open("<defs>" if self.preview else '<g id="ball_frames">')
        for k in range(11):
            s.open('<g id="ball_%d">' % k)
            if k:
                s.add('<circle cx="%s" cy="%s" r="21" fill="url(#ball%d_halo)"/>' % (n(x), n(y), k))
            s.add('<circle cx="%s" cy="%s" r="%s" fill="url(#ball%d_body)"/>' % (n(x), n(y), n(R_BALL), k))
            s.add('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#000000" stroke-opacity="0.45" '
                  'stroke-width="0.4"/>' % (n(x), n(y), n(R_BALL - 0.2)))
            s.add('<ellipse cx="%s" cy="%s" rx="2.7" ry="1.7" fill="#ffffff" fill-opacity="%s" '
                  'transform="rotate(-35 %s %s)"/>' % (n(x - 2.7), n(y - 3.3), n(0.55 + 0.35 * k / 10),
                                                        n(x - 2.7), n(y - 3.3)))
            s.close()
        s.close("defs" if self.preview else "g")

    # -- glass

    def glass(self):
        s = self.svg
        s.open('<g id="glass_pane">')
        if self.shown("glass_pane"):
            s.add('<circle r="%s" fill="url(#glass_sheen)"/>' % n(R_DIAL - 0.5))
            arc = "M%sA%s %s 0 0 1 %sA%s %s 0 0 0 %sZ" % (
                pt(polar(166, -78)), n(166), n(166), pt(polar(166, 8)), n(190), n(190), pt(polar(166, -78)))
            s.add('<path d="%s" fill="url(#glass_arc)"/>' % arc)
            s.add('<path d="%s" fill="#ffffff" fill-opacity="0.22" filter="url(#softer)"/>' %
                  sector_path(150, 168, 122, 148))
            low = "M%sA%s %s 0 0 1 %sA%s %s 0 0 0 %sZ" % (
                pt(polar(168, 112)), n(168), n(168), pt(polar(168, 168)), n(200), n(200), pt(polar(168, 112)))
            s.add('<path d="%s" fill="url(#glass_low)"/>' % low)
            s.add('<circle r="%s" fill="url(#glass_edge)"/>' % n(R_DIAL - 0.5))
        s.close()

    def build(self):
        s = self.svg
        s.add('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
              'width="370" height="370" viewBox="-185 -185 370 370">')
        s.depth = 1
        if not self.preview:
            metadata(s)
        self.defs()
        note = s.add if not self.preview else (lambda text: None)
        note("<!-- Under the snow: the field and its lettering (tinted to the dial colour). -->")
        self.field()
        self.inscription()
        self.hour_marks()
        note("<!-- Falling snow: each group turns a little about (-20000, 0), so it falls. -->")
        self.snow()
        note("<!-- Over the snow: the background outside the dial, the rings and the bezel. -->")
        self.rings()
        note("<!-- The hour and minute hands, drawn at 12 o'clock, and the hub over them. -->")
        self.hands()
        note("<!-- The seconds snake, the teeth of its slot, its head above them. -->")
        self.snake()
        self.teeth()
        self.snake_head()
        note("<!-- Where the ball frames are drawn, then the glass over all. -->")
        self.ball_markers()
        self.glass()
        note("<!-- The ball frames, dark (0) to lit (10), placed on the markers by the program. -->")
        self.ball_frames()
        s.depth = 0
        s.add("</svg>")
        return s.text()


# ---------------------------------------------------------------- helpers of the parts

def rot(p, deg):
    a = math.radians(deg)
    return (p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a))


def crystal_path():
    """A six-armed ice crystal of radius 1, drawn as strokes."""
    parts = []
    for i in range(6):
        a = i * 60
        parts.append("M0 0L%s" % pt(polar(1, a)))
        for at, size in ((0.5, 0.3), (0.75, 0.2)):
            base = polar(at, a)
            parts.append("M%sL%sM%sL%s" % (pt(polar(size, a - 45, base)), pt(base),
                                           pt(polar(size, a + 45, base)), pt(base)))
    return "".join(parts)


def snowflake_emblem(cx, cy, r):
    parts = []
    for i in range(6):
        a = i * 60
        tip = polar(r, a, (cx, cy))
        parts.append("M%sL%s" % (pt(polar(r * 0.18, a, (cx, cy))), pt(tip)))
        for at, size in ((0.42, 0.3), (0.7, 0.22)):
            base = polar(r * at, a, (cx, cy))
            parts.append("M%sL%sL%s" % (pt(polar(r * size, a - 50, base)), pt(base),
                                        pt(polar(r * size, a + 50, base))))
    hexagon = [polar(r * 0.18, i * 60 + 30, (cx, cy)) for i in range(6)]
    parts.append(poly(hexagon))
    return "".join(parts)


def seconds_scale():
    """The seconds engraved on the chamfer beside the slot, turned to read from outside."""
    font = glyph_outlines.Font(glyph_outlines.DEJAVU + "DejaVuSansCondensed-Bold.ttf")
    size, radius = 5.0, (R_FIELD + R_SLOT_IN) / 2
    glyphs = []
    for second in range(5, 61, 5):
        a = second * 6
        upright = 90 < a < 270
        # Cap height 0.729 em: the figures are centred on the ring.
        d = glyph_outlines.text_path(font, str(second), size, 0, 0.729 * size / 2, "middle", 0.1)
        turn = a + 180 if upright else a
        x, y = polar(radius, a)
        glyphs.append('<path transform="translate(%s %s) rotate(%s)" d="%s"/>' % (n(x), n(y), n(turn), d))
    return '<g id="seconds_figures">%s</g>' % "".join(glyphs)


def snowdrift():
    """Snow that has settled at the foot of the field, over the falling flakes."""
    def crest(x):
        return (113 - 10 * math.exp(-(x / 42) ** 2) - 3.2 * math.exp(-((x - 46) / 15) ** 2)
                - 2.6 * math.exp(-((x + 52) / 13) ** 2) - 0.8 * math.sin(x / 5.5))

    top, bottom = [], []
    for i in range(-100, 101, 2):
        x = float(i)
        edge = math.sqrt(max(R_FIELD ** 2 - x * x, 0))
        if crest(x) < edge:
            top.append((x, crest(x)))
            bottom.append((x, edge + 1))
    shape = poly(top + bottom[::-1])
    line = "M" + "L".join(pt((x, y + 0.5)) for x, y in top)
    sparkles = "".join(circle_path(0.3 + 0.2 * (i % 3), (x + 1.3, y + 2.5 + (i * 7) % 5))
                       for i, (x, y) in enumerate(top[2:-2:2]))
    return ('<path d="%s" fill="url(#drift)" filter="url(#softer)"/>'
            '<path d="%s" fill="none" stroke="#ffffff" stroke-width="1.1" stroke-opacity="0.8" '
            'stroke-linecap="round" filter="url(#softer)"/>'
            '<path d="%s" fill="#ffffff" fill-opacity="0.9"/>' % (shape, line, sparkles))


def brushed_sheen(r1, r2):
    """Light caught by a turned steel band: brightest towards the upper left and lower right."""
    out = []
    steps = 90
    for i in range(steps):
        a1, a2 = i * 360 / steps, (i + 1) * 360 / steps
        mid = math.radians((a1 + a2) / 2 + 45)
        strength = abs(math.cos(mid)) ** 3
        if strength < 0.04:
            continue
        out.append('<path d="%s" fill="#ffffff" fill-opacity="%s"/>' % (
            sector_path(r1, r2, a1 - 0.05, a2 + 0.05), n(0.32 * strength)))
    return "".join(out)


def flake_positions(rng, count, radius):
    """Flakes spread evenly over the band |y| <= SNOW_BAND across the field's width."""
    cols = 8
    rows = max(1, count // cols)
    cells = [(c, r) for c in range(cols) for r in range(rows)]
    rng.shuffle(cells)
    out = []
    width = 2 * (R_FIELD + 4)
    for c, r in cells[:count]:
        x = -width / 2 + (c + rng.random()) * width / cols
        y = -SNOW_BAND + (r + rng.random()) * 2 * SNOW_BAND / rows
        y = max(-SNOW_BAND, min(SNOW_BAND, y))
        out.append((x, y, radius * (0.65 + 0.7 * rng.random())))
    return out


def ball_sheet():
    """The eleven ball frames side by side in their sockets, numbered below."""
    face = Face({"instant": Instant(), "glass": False, "field": FIELD_FROM, "snow": False,
                 "background": "#000000"})
    face.svg.depth = 1
    face.defs()
    face.ball_frames()
    s = face.svg
    sans = glyph_outlines.Font(glyph_outlines.DEJAVU + "DejaVuSans.ttf")
    pitch, width, height = 34, 34 * 11 + 10, 58
    s.add('<rect x="0" y="0" width="%d" height="%d" rx="6" fill="url(#steel)"/>' % (width, height))
    for k in range(11):
        x = 5 + pitch * k + pitch / 2
        s.add('<circle cx="0" cy="%s" r="11.6" fill="url(#sock0)" transform="translate(%s %s)"/>' % (
            n(-R_BALLS), n(x), n(R_BALLS + 22)))
        s.add('<use xlink:href="#ball_%d" transform="translate(%s %s)"/>' % (k, n(x), n(R_BALLS + 22)))
        s.add('<path d="%s" fill="#2b3138"/>' % glyph_outlines.text_path(sans, str(k), 8, x, 50, "middle"))
    s.depth = 0
    head = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">' % (width, height, width, height))
    return head + "\n" + s.text() + "</svg>\n", width, height


def screenshots(folder):
    """Docs pictures: the face at 1080 x 1080 in its looks, and a sheet of the ball frames."""
    import subprocess
    import tempfile
    os.makedirs(folder, exist_ok=True)
    looks = [("frostvale-red-glass", FIELD_FROM, True), ("frostvale-red", FIELD_FROM, False),
             ("frostvale-blue-glass", "#1f4e8c", True), ("frostvale-blue", "#1f4e8c", False)]
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for name, field, glass in looks:
            face = Face({"instant": Instant("10:09:36.400"), "glass": glass, "field": field,
                         "snow": True, "background": "#000000"})
            jobs.append((name, face.build(), 1080, 1080))
        sheet, w, h = ball_sheet()
        jobs.append(("frostvale-ball-frames", sheet, w * 3, h * 3))
        for name, text, w, h in jobs:
            svg_path = os.path.join(tmp, name + ".svg")
            with open(svg_path, "w", encoding="utf-8") as f:
                f.write(text)
            png = os.path.join(folder, name + ".png")
            subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-b", "#000000", "-o", png, svg_path],
                           check=True)
            # Fewer colours keep the pictures small; the face survives it well.
            subprocess.run(["pngquant", "--force", "--skip-if-larger", "--quality", "70-95",
                            "--output", png, png], check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--preview", metavar="OUT")
    parser.add_argument("--time", default="10:09:36.400")
    parser.add_argument("--glass", action="store_true")
    parser.add_argument("--field", default=FIELD_FROM)
    parser.add_argument("--no-snow", action="store_true")
    parser.add_argument("--background", default="#000000")
    parser.add_argument("--screenshots", metavar="FOLDER")
    args = parser.parse_args()
    if args.screenshots:
        screenshots(args.screenshots)
        return
    if args.preview:
        face = Face({"instant": Instant(args.time), "glass": args.glass, "field": args.field,
                     "snow": not args.no_snow, "background": args.background})
        out = args.preview
    else:
        face = Face()
        out = os.path.join(HERE, "frostvale.svg")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(face.build())


if __name__ == "__main__":
    main()
