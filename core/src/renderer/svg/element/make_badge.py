#!/usr/bin/env python3
"""Writes badge.svg and badge.png (804 x 112 RGBA): the product's name under the face.

The renderer draws the badge about 21 pixels high, so the lettering is a heavy
sans that fills most of the height, drawn as paths from DejaVu Sans Bold (no
font is needed to show it). A dark translucent pill keeps it readable on any
background colour, and the ring mark of the logo stands before the name.
Needs rsvg-convert (Debian package librsvg2-bin) for the PNG.
"""

import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "tools"))
import glyph_outlines  # noqa: E402

W, H = 804, 112
NAME = "Quillmere"


def n(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def open_ring(cx, cy, r_in, r_out, start, end):
    def point(r, degrees):
        a = math.radians(degrees)
        return "%s %s" % (n(cx + r * math.cos(a)), n(cy - r * math.sin(a)))
    cap = (r_out - r_in) / 2
    large = 1 if end - start > 180 else 0
    return ("M%sA%s %s 0 %d 0 %sA%s %s 0 0 0 %sA%s %s 0 %d 1 %sA%s %s 0 0 0 %sZ" % (
        point(r_out, start), n(r_out), n(r_out), large, point(r_out, end),
        n(cap), n(cap), point(r_in, end), n(r_in), n(r_in), large, point(r_in, start),
        n(cap), n(cap), point(r_out, start)))


def main():
    font = glyph_outlines.Font(glyph_outlines.DEJAVU + "DejaVuSans-Bold.ttf")
    size, spacing = 80.0, 4.0
    text_w = glyph_outlines.text_width(font, NAME, size, spacing)
    mark = 84.0                       # the ring mark's diameter
    gap = 26.0
    left = (W - (mark + gap + text_w)) / 2
    cy = H / 2
    # Cap height of DejaVu Sans is 0.729 em: centre the capitals on the middle line.
    baseline = cy + 0.729 * size / 2
    name = glyph_outlines.text_path(font, NAME, size, left + mark + gap, baseline, "start", spacing)
    k = mark / 2 / 202                # the logo's outer radius is 202
    mx = left + mark / 2
    rings = [("#1C7592", 173, 202, 120, 390), ("#0F98B7", 130, 159, 90, 360),
             ("#00C0E8", 87, 116, 45, 315)]
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (W, H, W, H),
        '<defs><linearGradient id="letters" x1="0" y1="%s" x2="0" y2="%s" gradientUnits="userSpaceOnUse">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#c9d3dc"/>'
        '</linearGradient></defs>' % (n(baseline - 0.729 * size), n(baseline)),
        '<rect x="1" y="1" width="%d" height="%d" rx="%s" fill="#05080b" fill-opacity="0.5"/>' % (
            W - 2, H - 2, n((H - 2) / 2)),
        '<g id="mark" fill-rule="evenodd">',
    ]
    for colour, r1, r2, a1, a2 in rings:
        parts.append('<path fill="%s" d="%s"/>' % (colour, open_ring(mx, cy, r1 * k, r2 * k, a1, a2)))
    parts += ['</g>',
              '<path id="name" d="%s" fill="url(#letters)"/>' % name,
              '</svg>', '']
    svg_path = os.path.join(HERE, "badge.svg")
    with open(svg_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(parts))
    subprocess.run(["rsvg-convert", "-w", str(W), "-h", str(H), "-o",
                    os.path.join(HERE, "badge.png"), svg_path], check=True)


if __name__ == "__main__":
    main()
