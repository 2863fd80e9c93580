#!/usr/bin/env python3
"""Reference for rotated frames: reads lines "x y w h angle minw minh pw ph"
and prints "valid maxheight" for each, computed independently of the
driver's code from the corner formulas of a frame rotated about its origin
(lengths in 1/1200 inch, angles in ten-thousandths of a degree)."""
import math
import sys


def trunc(value):
    return int(math.trunc(value))


def rotation(angle):
    r = angle / 10000.0 * math.pi / 180.0
    return math.cos(r), math.sin(r)


def plain_valid(x, y, w, h, angle):
    return x >= 0 and y >= 0 and w > 0 and h > 0 and -3600000 <= angle <= 3600000


def valid(x, y, w, h, angle, minw, minh, pw, ph):
    if not plain_valid(x, y, w, h, angle) or w < minw or h < minh:
        return 0
    c, s = rotation(angle)
    xs = [x, x + trunc(c * w), x + trunc(-h * s), x + trunc(c * w - h * s)]
    ys = [y, y + trunc(s * w), y + trunc(c * h), y + trunc(s * w + c * h)]
    return int(all(0 <= v <= pw for v in xs) and all(0 <= v <= ph for v in ys))


def max_height(x, y, w, h, angle):
    if angle == 0:
        return h
    if not plain_valid(x, y, w, h, angle):
        return 0
    c, s = rotation(angle)
    return max(y, y + trunc(s * w), y + trunc(c * h), y + trunc(c * h + s * w)) - y


for line in sys.stdin:
    numbers = [int(token) for token in line.split()]
    if len(numbers) != 9:
        continue
    print(valid(*numbers), max_height(*numbers[:5]))
