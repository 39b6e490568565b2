#!/usr/bin/env python3
"""Writes face_like.svg: a clock-face-like drawing of about 150 KB for the
rasterising benchmark (gradients, filters, text and 130 groups named part_0 to
part_129). Run it again only to change the drawing; the output is committed."""
import math
import random

random.seed(7)
out = []
w = out.append
w('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
  'width="370" height="370" viewBox="-185 -185 370 370">')
w('<defs>')
for i in range(24):
    a, b = random.randrange(0x1000000), random.randrange(0x1000000)
    if i % 2:
        w(f'<radialGradient id="grad{i}" cx="0.4" cy="0.35" r="0.7">'
          f'<stop offset="0" stop-color="#{a:06x}"/><stop offset="0.6" stop-color="#{b:06x}" stop-opacity="0.8"/>'
          f'<stop offset="1" stop-color="#000000"/></radialGradient>')
    else:
        w(f'<linearGradient id="grad{i}" x1="0" y1="0" x2="1" y2="1">'
          f'<stop offset="0" stop-color="#{a:06x}"/><stop offset="1" stop-color="#{b:06x}"/></linearGradient>')
w('<filter id="shadow" x="-0.3" y="-0.3" width="1.6" height="1.6">'
  '<feGaussianBlur in="SourceAlpha" stdDeviation="2.5"/><feOffset dx="2" dy="3" result="s"/>'
  '<feMerge><feMergeNode in="s"/><feMergeNode in="SourceGraphic"/></feMerge></filter>')
w('<filter id="soft"><feGaussianBlur stdDeviation="1.2"/></filter>')
w('<clipPath id="dial"><circle r="170"/></clipPath>')
w('</defs>')


def wobbly_path(radius, points, amplitude):
    parts = []
    for k in range(points + 1):
        t = 2 * math.pi * k / points
        r = radius + amplitude * math.sin(7 * t) + random.uniform(-amplitude, amplitude) * 0.3
        parts.append(f'{"M" if k == 0 else "L"}{r * math.cos(t):.3f} {r * math.sin(t):.3f}')
    return ' '.join(parts) + 'Z'


w('<g id="background"><rect x="-185" y="-185" width="370" height="370" fill="#101018"/>'
  '<circle r="180" fill="url(#grad1)"/></g>')
w('<g id="dial_ring" clip-path="url(#dial)" opacity="0.95">')
w(f'<path d="{wobbly_path(168, 900, 2.0)}" fill="url(#grad2)" stroke="#202020" stroke-width="0.6"/>')
w(f'<path d="{wobbly_path(150, 900, 1.5)}" fill="url(#grad3)"/>')
w('</g>')

part = 0
# Sixty ticks.
for i in range(60):
    angle = i * 6
    length = 14 if i % 5 == 0 else 7
    w(f'<g id="part_{part}" transform="rotate({angle})">'
      f'<rect x="-1" y="{-160}" width="2" height="{length}" fill="url(#grad{i % 24})" stroke="#000" stroke-width="0.3"/>'
      f'<path d="{wobbly_path(1.2, 40, 0.2)}" transform="translate(0 -140)" fill="#ddd"/></g>')
    part += 1
# Twelve numerals.
for i in range(12):
    t = math.radians(i * 30 - 60)
    x, y = 122 * math.cos(t), 122 * math.sin(t)
    w(f'<g id="part_{part}"><text x="{x:.2f}" y="{y + 7:.2f}" font-family="DejaVu Sans" font-size="20" '
      f'text-anchor="middle" fill="url(#grad{(i * 5) % 24})" stroke="#000" stroke-width="0.4">{i + 1}</text></g>')
    part += 1
# Twelve lit balls.
for i in range(12):
    t = math.radians(i * 30)
    x, y = 95 * math.cos(t), 95 * math.sin(t)
    w(f'<g id="part_{part}" filter="url(#shadow)"><circle cx="{x:.2f}" cy="{y:.2f}" r="7" fill="url(#grad{(2 * i + 1) % 24})"/>'
      f'<circle cx="{x - 2:.2f}" cy="{y - 2:.2f}" r="2" fill="#fff" opacity="0.7"/></g>')
    part += 1
# Ornaments to fill the rest.
while part < 127:
    r = random.uniform(20, 80)
    t = random.uniform(0, 2 * math.pi)
    w(f'<g id="part_{part}" transform="translate({r * math.cos(t):.2f} {r * math.sin(t):.2f}) rotate({random.randrange(360)})">'
      f'<path d="{wobbly_path(random.uniform(4, 9), 120, 0.8)}" fill="url(#grad{part % 24})" opacity="0.85"/></g>')
    part += 1
# Hands and an inscription.
w(f'<g id="part_{part}" filter="url(#shadow)"><path d="M-4 20 L-2 -95 L0 -100 L2 -95 L4 20 Z" fill="url(#grad4)"/></g>')
part += 1
w(f'<g id="part_{part}" filter="url(#shadow)"><path d="M-3 24 L-1.5 -140 L0 -146 L1.5 -140 L3 24 Z" fill="url(#grad6)"/></g>')
part += 1
w(f'<g id="part_{part}"><text y="50" font-family="DejaVu Serif" font-size="11" text-anchor="middle" '
  f'fill="#e0d0a0">Quillmere <tspan font-style="italic">Frost</tspan></text>'
  f'<circle r="5" fill="url(#grad9)" filter="url(#soft)"/></g>')
part += 1
w('</svg>')

with open('face_like.svg', 'w') as f:
    f.write('\n'.join(out) + '\n')
print(part, 'groups,', sum(len(s) + 1 for s in out), 'bytes')
