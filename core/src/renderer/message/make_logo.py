#!/usr/bin/env python3
"""Writes logo.svg and logo.png (512 x 512 RGBA): the product's logo.

The logo is the loading indicator's three rings at rest, cut out of the loader
template (core/src/renderer/svg/loading/loader_template.svg) so that the two can
never drift apart. Needs rsvg-convert (Debian package librsvg2-bin) for the PNG.
"""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "svg", "loading", "loader_template.svg")

# The rings' centre is (650, 650) in the template and the outer ring reaches 202
# units out; a square of 460 units leaves a small margin round it.
HALF = 230


def main():
    with open(TEMPLATE, encoding="utf-8") as f:
        text = f.read()
    start = text.index("<g ")
    end = text.rindex("</svg>")
    body = text[start:end].replace("{MIDDLE}", "0").replace("{OUTER}", "0")
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" '
           'viewBox="%d %d %d %d">\n%s</svg>\n' % (650 - HALF, 650 - HALF, 2 * HALF, 2 * HALF, body))
    svg_path = os.path.join(HERE, "logo.svg")
    with open(svg_path, "w", encoding="utf-8", newline="\n") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-w", "512", "-h", "512", "-o",
                    os.path.join(HERE, "logo.png"), svg_path], check=True)


if __name__ == "__main__":
    main()
