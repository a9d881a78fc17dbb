#!/usr/bin/env python3
"""Builds the GUI's icon font "Velmora.ttf": private-use glyphs drawn from simple outlines.

Usage: fontgen.py <output .ttf>

Glyphs (em 1000, advance 1000):
  U+E900 factory (a small factory roof)   U+E905 close cross      U+E906 sort up
  U+E907 edit (pencil)                    U+E90E info (i in a ring) U+E913 sort down
  U+E961 star                             U+E970 heart          U+E9C7 more (three dots)
"""

import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def rect(pen, x0, y0, x1, y1):
    polygon(pen, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def circle(pen, cx, cy, r, clockwise=False, steps=24):
    points = []
    for i in range(steps):
        a = 2 * math.pi * i / steps
        points.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    if clockwise:
        points.reverse()
    polygon(pen, points)


def bar(pen, x0, y0, x1, y1, width):
    """A straight bar of the width from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    polygon(pen, [(round(x0 + nx), round(y0 + ny)), (round(x0 - nx), round(y0 - ny)),
                  (round(x1 - nx), round(y1 - ny)), (round(x1 + nx), round(y1 + ny))])


def close_cross(pen):
    bar(pen, 200, 200, 800, 800, 120)
    bar(pen, 200, 800, 800, 200, 120)


def info(pen):
    circle(pen, 500, 500, 420)
    circle(pen, 500, 500, 340, clockwise=True)
    rect(pen, 455, 200, 545, 560)
    circle(pen, 500, 700, 60)


def sort_up(pen):
    polygon(pen, [(200, 300), (800, 300), (500, 750)])


def sort_down(pen):
    polygon(pen, [(200, 700), (500, 250), (800, 700)])


def edit(pen):
    bar(pen, 250, 250, 750, 750, 160)
    polygon(pen, [(150, 150), (300, 190), (190, 300)])


def factory(pen):
    polygon(pen, [(120, 150), (880, 150), (880, 650), (640, 500), (640, 650), (380, 500), (380, 650), (120, 500)])
    rect(pen, 700, 650, 800, 850)


def star(pen):
    points = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        r = 420 if i % 2 == 0 else 170
        points.append((round(500 + r * math.cos(a)), round(480 + r * math.sin(a))))
    polygon(pen, points)


def heart(pen):
    points = []
    for i in range(48):
        t = 2 * math.pi * i / 48
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        points.append((round(500 + x * 24), round(520 + y * 24)))
    points.reverse()
    polygon(pen, points)


def more(pen):
    for cx in (200, 500, 800):
        circle(pen, cx, 500, 90)


GLYPHS = [
    ("uniE900", 0xE900, factory),
    ("uniE905", 0xE905, close_cross),
    ("uniE906", 0xE906, sort_up),
    ("uniE907", 0xE907, edit),
    ("uniE90E", 0xE90E, info),
    ("uniE913", 0xE913, sort_down),
    ("uniE961", 0xE961, star),
    ("uniE970", 0xE970, heart),
    ("uniE9C7", 0xE9C7, more),
]


def empty(pen):
    pass


def build(path):
    names = [".notdef", "space"] + [g[0] for g in GLYPHS]
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space"}
    cmap.update({code: name for name, code, _ in GLYPHS})
    fb.setupCharacterMap(cmap)
    outlines = {}
    for name, draw in [(".notdef", lambda p: rect(p, 100, 0, 900, 800)), ("space", empty)] + [
            (g[0], g[2]) for g in GLYPHS]:
        pen = TTGlyphPen(None)
        draw(pen)
        outlines[name] = pen.glyph()
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics({name: (EM, 0) for name in names})
    fb.setupHorizontalHeader(ascent=900, descent=-100)
    fb.setupNameTable({"familyName": "Velmora", "styleName": "Regular", "uniqueFontIdentifier": "Velmora-Regular",
                         "fullName": "Velmora", "psName": "Velmora-Regular", "version": "Version 1.0"})
    fb.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100)
    fb.setupPost()
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: fontgen.py <output .ttf>\n")
        sys.exit(2)
    build(sys.argv[1])
