#!/usr/bin/env python3
"""Writes loader_template.svg: the loading indicator's three open rings.

The rings are the product's logo drawn on a canvas three times its size, centred
at (650, 650). The middle ring and the outer ring sit in groups whose rotation is
left as the placeholders {MIDDLE} and {OUTER}; the loading indicator writes its
angles there every frame. The central arc never turns.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CX, CY = 202.08, 174.97


def n(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def point(r, degrees):
    """Angles anticlockwise from the 3 o'clock direction, as on paper."""
    a = math.radians(degrees)
    return "%s %s" % (n(CX + r * math.cos(a)), n(CY - r * math.sin(a)))


def open_ring(r_in, r_out, start, end):
    """A ring from angle start to end (anticlockwise), its two ends rounded."""
    cap = (r_out - r_in) / 2
    large = 1 if end - start > 180 else 0
    return ("M%sA%s %s 0 %d 0 %sA%s %s 0 0 0 %sA%s %s 0 %d 1 %sA%s %s 0 0 0 %sZ" % (
        point(r_out, start), n(r_out), n(r_out), large, point(r_out, end),
        n(cap), n(cap), point(r_in, end),
        n(r_in), n(r_in), large, point(r_in, start),
        n(cap), n(cap), point(r_out, start)))


def template():
    pivot = "%s %s" % (n(CX), n(CY))
    return "\n".join([
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1300 1300">',
        "<!-- Loading indicator: the three open rings of the logo, drawn on a canvas",
        "     three times the logo's size with their common centre at (650, 650), which",
        "     is the point (202.08, 174.97) of the translated group below.",
        "     Two placeholders, the words MIDDLE and OUTER in curly braces, stand in",
        "     the rotations below, once each (never here, so that a plain text",
        "     replacement finds them); the program puts numbers in their place before",
        "     every frame:",
        "       MIDDLE  the middle ring's angle in degrees, clockwise on the screen;",
        "       OUTER   the outer ring's angle: the same turn negated, so that the",
        "               outer ring runs the other way round.",
        "     The central arc never turns. Radii: centre 87 to 116, middle 130 to 159,",
        "     outer 173 to 202. At the angle 0 the gaps are: middle ring from 12 to",
        "     3 o'clock, central arc facing right (45 degrees either side of the",
        "     horizontal), outer ring from 30 to 120 degrees measured anticlockwise",
        "     from 3 o'clock. -->",
        '<g transform="translate(447.92 475.03)" fill-rule="evenodd">',
        '<g transform="rotate({MIDDLE} %s)">' % pivot,
        '<path fill="#0F98B7" d="%s"/>' % open_ring(130, 159, 90, 360),
        "</g>",
        '<path fill="#00C0E8" d="%s"/>' % open_ring(87, 116, 45, 315),
        '<g transform="rotate({OUTER} %s)">' % pivot,
        '<path fill="#1C7592" d="%s"/>' % open_ring(173, 202, 120, 390),
        "</g>",
        "</g>",
        "</svg>",
        ""])


if __name__ == "__main__":
    with open(os.path.join(HERE, "loader_template.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(template())
