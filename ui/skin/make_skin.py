#!/usr/bin/env python3
"""Draws the installer skin's images (Python standard library only).

Shapes are described by signed distance functions in layout units (pixels of
a 96-DPI display) and drawn with one-pixel anti-aliasing at a scale: each
image is drawn twice from the same description, at 1x (name.png) and at 2x
(name@2x.png, for displays at 150% and more). PNGs are written with zlib after
per-row PNG filtering. The animation strip setup.webp (and setup@2x.webp) is
drawn as a PNG and converted with cwebp (Debian package "webp"), lossless.

Run from anywhere: python3 ui/skin/make_skin.py  (writes next to this file).
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

RED = (0xFF, 0x4B, 0x4B)
RED_HOT = (0xFF, 0x64, 0x64)
RED_PUSHED = (0xE0, 0x3A, 0x3A)
RED_DISABLED = (0xFF, 0xB8, 0xB8)
RED_LIGHT = (0xFF, 0x6E, 0x6E)
RED_DARK = (0xF0, 0x38, 0x38)


def hexrgb(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


SCALES = (1, 2)


def scaled_name(name, scale):
    """lumoralogo.png at scale 2 is lumoralogo@2x.png."""
    if scale == 1:
        return name
    stem, ext = os.path.splitext(name)
    return "%s@%dx%s" % (stem, scale, ext)


class Canvas:
    """Straight-alpha RGBA float canvas of width x height layout units, drawn
    at `scale` pixels per unit: shapes and boxes are given in units."""

    def __init__(self, width, height, background=None, scale=1):
        self.scale = scale
        width *= scale
        height *= scale
        self.width = width
        self.height = height
        n = width * height
        if background is None:
            self.r = [0.0] * n
            self.g = [0.0] * n
            self.b = [0.0] * n
            self.a = [0.0] * n
        else:
            self.r = [float(background[0])] * n
            self.g = [float(background[1])] * n
            self.b = [float(background[2])] * n
            self.a = [1.0] * n

    def blend(self, i, color, alpha):
        if alpha <= 0.0:
            return
        da = self.a[i]
        oa = alpha + da * (1.0 - alpha)
        if oa <= 0.0:
            return
        k = da * (1.0 - alpha)
        self.r[i] = (color[0] * alpha + self.r[i] * k) / oa
        self.g[i] = (color[1] * alpha + self.g[i] * k) / oa
        self.b[i] = (color[2] * alpha + self.b[i] * k) / oa
        self.a[i] = oa

    def fill(self, sdf, color, bbox, opacity=1.0):
        """Fills the shape; color is an (r, g, b) tuple or a function of (x, y)
        in units. Coverage is one pixel wide at any scale."""
        k = self.scale
        x0, y0, x1, y1 = (v * k for v in bbox)
        x0 = max(0, int(math.floor(x0)) - 1)
        y0 = max(0, int(math.floor(y0)) - 1)
        x1 = min(self.width, int(math.ceil(x1)) + 1)
        y1 = min(self.height, int(math.ceil(y1)) + 1)
        dynamic = callable(color)
        for y in range(y0, y1):
            py = (y + 0.5) / k
            row = y * self.width
            for x in range(x0, x1):
                px = (x + 0.5) / k
                coverage = 0.5 - sdf(px, py) * k
                if coverage <= 0.0:
                    continue
                if coverage > 1.0:
                    coverage = 1.0
                self.blend(row + x, color(px, py) if dynamic else color, coverage * opacity)

    def rgba_rows(self):
        rows = []
        for y in range(self.height):
            line = bytearray()
            row = y * self.width
            for x in range(self.width):
                i = row + x
                # Fully transparent pixels carry no colour: all zero compresses best.
                if clamp8(self.a[i] * 255.0) == 0:
                    line += b"\0\0\0\0"
                    continue
                line += bytes((clamp8(self.r[i]), clamp8(self.g[i]), clamp8(self.b[i]), clamp8(self.a[i] * 255.0)))
            rows.append(bytes(line))
        return rows

    def png_bytes(self):
        idat = smallest_idat(self.rgba_rows(), 4)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) +
                chunk(b"IEND", b""))

    def save(self, name):
        with open(os.path.join(HERE, scaled_name(name, self.scale)), "wb") as f:
            f.write(self.png_bytes())


def filter_line(kind, line, previous, bpp):
    n = len(line)
    left = [line[i - bpp] if i >= bpp else 0 for i in range(n)]
    upleft = [previous[i - bpp] if i >= bpp else 0 for i in range(n)]
    if kind == 0:
        return line
    if kind == 1:
        return bytes((line[i] - left[i]) & 0xFF for i in range(n))
    if kind == 2:
        return bytes((line[i] - previous[i]) & 0xFF for i in range(n))
    if kind == 3:
        return bytes((line[i] - ((left[i] + previous[i]) >> 1)) & 0xFF for i in range(n))
    return bytes((line[i] - paeth(left[i], previous[i], upleft[i])) & 0xFF for i in range(n))


def filtered_rows(rows, bpp, choose):
    """PNG scanlines, each prefixed with its filter type; choose(candidates)
    picks one (type, data) pair per row."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for line in rows:
        kind, data = choose([(k, filter_line(k, line, previous, bpp)) for k in range(5)])
        out.append(kind)
        out += data
        previous = line
    return bytes(out)


def smallest_idat(rows, bpp):
    """The smallest compressed image data among one filter type for every row
    and the per-row choice by least sum of absolute differences."""
    def fixed(kind):
        return lambda candidates: candidates[kind]

    def adaptive(candidates):
        return min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1]))

    choices = [fixed(k) for k in range(5)] + [adaptive]
    return min((zlib.compress(filtered_rows(rows, bpp, choose), 9) for choose in choices), key=len)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def clamp8(v):
    v = int(round(v))
    return 0 if v < 0 else (255 if v > 255 else v)


# --- signed distance functions ------------------------------------------------

def round_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hw, hh = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def sdf(px, py):
        qx = abs(px - cx) - hw
        qy = abs(py - cy) - hh
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return sdf


def circle(cx, cy, radius):
    return lambda px, py: math.hypot(px - cx, py - cy) - radius


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def sdf(px, py):
        t = ((px - ax) * dx + (py - ay) * dy) / length2
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - width / 2.0
    return sdf


def polyline(points, width):
    parts = [segment(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], width)
             for i in range(len(points) - 1)]
    return lambda px, py: min(p(px, py) for p in parts)


def arc(cx, cy, radius, start_deg, sweep_deg, width):
    """A stroked arc with round ends; angles clockwise from 3 o'clock (y down)."""
    start = math.radians(start_deg)
    sweep = math.radians(sweep_deg)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, start + sweep)]

    def sdf(px, py):
        angle = math.atan2(py - cy, px - cx)
        rel = (angle - start) % (2 * math.pi)
        if rel <= sweep:
            return abs(math.hypot(px - cx, py - cy) - radius) - width / 2.0
        return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - width / 2.0
    return sdf


def ring(cx, cy, radius, width):
    return lambda px, py: abs(math.hypot(px - cx, py - cy) - radius) - width / 2.0


def polygon(points):
    """A filled polygon (even-odd inside test, exact edge distance)."""
    edges = [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]

    def sdf(px, py):
        inside = False
        best = 1e9
        for (ax, ay), (bx, by) in edges:
            dx, dy = bx - ax, by - ay
            t = ((px - ax) * dx + (py - ay) * dy) / ((dx * dx + dy * dy) or 1e-9)
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
            best = min(best, math.hypot(px - (ax + t * dx), py - (ay + t * dy)))
            if (ay > py) != (by > py) and px < ax + (py - ay) * dx / (dy or 1e-9):
                inside = not inside
        return -best if inside else best
    return sdf


def union(*shapes):
    return lambda px, py: min(s(px, py) for s in shapes)


def subtract(shape, hole):
    return lambda px, py: max(shape(px, py), -hole(px, py))


def vertical_gradient(top_color, bottom_color, y0, y1):
    def color(px, py):
        t = (py - y0) / float(y1 - y0)
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return tuple(top_color[k] + (bottom_color[k] - top_color[k]) * t for k in range(3))
    return color


# --- the images ---------------------------------------------------------------

def camera_glyph(c, x0, y0, size, color=(255, 255, 255)):
    """A video camera: a rounded body and a lens wedge, inside a size×size box."""
    s = size / 20.0
    body = round_rect(x0 + 3.5 * s, y0 + 6 * s, x0 + 13 * s, y0 + 14 * s, 1.6 * s)
    wedge = polygon([(x0 + 12.5 * s, y0 + 9.0 * s), (x0 + 17 * s, y0 + 6.6 * s), (x0 + 17 * s, y0 + 13.4 * s),
                     (x0 + 12.5 * s, y0 + 11.0 * s)])
    c.fill(union(body, wedge), color, (x0, y0, x0 + size, y0 + size))


def app_icon(c, x0, y0, size):
    radius = size * 0.24
    c.fill(round_rect(x0, y0, x0 + size, y0 + size, radius), vertical_gradient(RED_LIGHT, RED_DARK, y0, y0 + size),
           (x0, y0, x0 + size, y0 + size))
    camera_glyph(c, x0, y0, size)


def make_lumoralogo(scale):
    c = Canvas(20, 20, scale=scale)
    app_icon(c, 0, 0, 20)
    c.save("lumoralogo.png")


def wordmark_strokes(x, base, xh, w):
    """Stroke shapes for "Lumora" starting at x; returns (shapes, end x)."""
    shapes = []
    cap = xh * 1.4
    gap = w * 1.6
    # L
    shapes.append(polyline([(x, base - cap), (x, base), (x + xh * 0.62, base)], w))
    x += xh * 0.62 + gap
    # u
    r = xh * 0.36
    shapes.append(segment(x, base - xh, x, base - r, w))
    shapes.append(arc(x + r, base - r, r, 0, 180, w))
    shapes.append(segment(x + 2 * r, base - xh, x + 2 * r, base, w))
    x += 2 * r + gap
    # m
    r = xh * 0.28
    shapes.append(segment(x, base - xh, x, base, w))
    shapes.append(arc(x + r, base - xh + r, r, 180, 180, w))
    shapes.append(segment(x + 2 * r, base - xh + r, x + 2 * r, base, w))
    shapes.append(arc(x + 3 * r, base - xh + r, r, 180, 180, w))
    shapes.append(segment(x + 4 * r, base - xh + r, x + 4 * r, base, w))
    x += 4 * r + gap
    # o
    r = xh / 2.0
    shapes.append(ring(x + r, base - r, r - w / 2.0 + 0.3, w))
    x += 2 * r + gap
    # r
    r = xh * 0.38
    shapes.append(segment(x, base - xh, x, base, w))
    shapes.append(arc(x + r, base - xh + r, r, 180, 85, w))
    x += r * 1.1 + gap * 0.7
    # a
    r = xh / 2.0
    shapes.append(ring(x + r, base - r, r - w / 2.0 + 0.3, w))
    shapes.append(segment(x + 2 * r - w / 2.0 + 0.3, base - xh, x + 2 * r - w / 2.0 + 0.3, base, w))
    x += 2 * r
    return shapes, x


def make_installlog(scale):
    c = Canvas(142, 60, scale=scale)
    app_icon(c, 2, 12, 36)
    xh, w = 15.0, 3.0
    shapes, end = wordmark_strokes(0, 0, xh, w)
    width = end
    x0 = 46 + (142 - 46 - 2 - width) / 2.0
    shapes, _ = wordmark_strokes(x0, 41.5, xh, w)
    c.fill(union(*shapes), (0x33, 0x33, 0x33), (x0 - 3, 14, 142, 46))
    c.save("installlog.png")


def make_checkbtn(scale):
    c = Canvas(36, 18, scale=scale)
    # Unselected: a white box with a grey frame.
    c.fill(round_rect(2, 2, 16, 16, 2.5), (0xC4, 0xC4, 0xC4), (0, 0, 18, 18))
    c.fill(round_rect(3, 3, 15, 15, 1.8), (0xFF, 0xFF, 0xFF), (0, 0, 18, 18))
    # Selected: a red box with a white tick.
    c.fill(round_rect(20, 2, 34, 16, 2.5), RED, (18, 0, 36, 18))
    c.fill(polyline([(23.3, 9.2), (26.2, 12.0), (30.8, 6.4)], 1.9), (0xFF, 0xFF, 0xFF), (18, 0, 36, 18))
    c.save("checkbtn.png")


def make_closebtn(scale):
    c = Canvas(54, 18, scale=scale)
    for i, (color, disc) in enumerate([((0xB4, 0xB4, 0xB4), None), ((0xFF, 0xFF, 0xFF), RED),
                                       ((0xFF, 0xFF, 0xFF), RED_PUSHED)]):
        x0 = i * 18
        if disc:
            c.fill(circle(x0 + 9, 9, 8.5), disc, (x0, 0, x0 + 18, 18))
        cross = union(segment(x0 + 5.5, 5.5, x0 + 12.5, 12.5, 1.6), segment(x0 + 12.5, 5.5, x0 + 5.5, 12.5, 1.6))
        c.fill(cross, color, (x0, 0, x0 + 18, 18))
    c.save("closebtn.png")


def make_normaltwobtn(scale):
    """Four 160×50 states stacked: normal, hot, pushed, disabled."""
    c = Canvas(160, 200, scale=scale)
    states = [(RED_LIGHT, RED), (RED_HOT, (0xFF, 0x55, 0x55)), (RED_PUSHED, (0xD6, 0x34, 0x34)),
              (RED_DISABLED, RED_DISABLED)]
    for i, (top, bottom) in enumerate(states):
        y0 = i * 50
        c.fill(round_rect(0, y0, 160, y0 + 50, 4), vertical_gradient(top, bottom, y0, y0 + 50), (0, y0, 160, y0 + 50))
    c.save("normaltwobtn.png")


def make_edit(scale):
    c = Canvas(264, 30, scale=scale)
    c.fill(round_rect(0, 0, 264, 30, 3), (0xDD, 0xDD, 0xDD), (0, 0, 264, 30))
    c.fill(round_rect(1, 1, 263, 29, 2.2), (0xFF, 0xFF, 0xFF), (0, 0, 264, 30))
    c.save("edit.png")


def make_scroll_images(scale):
    track = Canvas(10, 40, scale=scale)
    track.fill(round_rect(2, 0, 8, 40, 3), (0xF3, 0xF3, 0xF3), (0, 0, 10, 40))
    track.save("scrollbk.png")
    thumb = Canvas(10, 40, scale=scale)
    thumb.fill(round_rect(2, 0, 8, 40, 3), (0xCF, 0xCF, 0xCF), (0, 0, 10, 40))
    thumb.save("scrollthum.png")
    up = Canvas(10, 10, scale=scale)
    up.fill(polyline([(2.5, 6.5), (5, 4), (7.5, 6.5)], 1.4), (0xA8, 0xA8, 0xA8), (0, 0, 10, 10))
    up.save("scrolltop.png")
    down = Canvas(10, 10, scale=scale)
    down.fill(polyline([(2.5, 3.5), (5, 6), (7.5, 3.5)], 1.4), (0xA8, 0xA8, 0xA8), (0, 0, 10, 10))
    down.save("scrollbottom.png")


def draw_frame(c, index, top):
    """One 580×220 frame of the install animation at row `top` of the strip."""
    cx, cy = 290.0, top + 106.0
    # A soft halo and light specks drifting around it.
    c.fill(circle(cx, cy, 88), (0xFF, 0xF4, 0xF4), (cx - 90, cy - 90, cx + 90, cy + 90))
    for k in range(8):
        angle = math.radians(k * 45 + index * 9)
        distance = 100 + 6 * math.sin(k * 1.7 + index * 0.9)
        x = cx + distance * math.cos(angle)
        y = cy + distance * 0.78 * math.sin(angle)
        radius = 3.0 + (k % 3)
        shade = (0xFF, 0xD2, 0xD2) if k % 2 else (0xFF, 0xE4, 0xE4)
        c.fill(circle(x, y, radius), shade, (x - 8, y - 8, x + 8, y + 8))
    # The track and the part of it done in this frame.
    c.fill(ring(cx, cy, 70, 5), (0xFF, 0xE0, 0xE0), (cx - 75, cy - 75, cx + 75, cy + 75))
    sweep = 72.0 * (index + 1) - (1.0 if index == 4 else 0.0)
    c.fill(arc(cx, cy, 70, -90, sweep, 5), RED, (cx - 75, cy - 75, cx + 75, cy + 75))
    head = math.radians(-90 + sweep)
    hx, hy = cx + 70 * math.cos(head), cy + 70 * math.sin(head)
    c.fill(circle(hx, hy, 6.5), RED, (hx - 8, hy - 8, hx + 8, hy + 8))
    c.fill(circle(hx, hy, 3), (0xFF, 0xFF, 0xFF), (hx - 4, hy - 4, hx + 4, hy + 4))
    # The badge with the download sign.
    c.fill(circle(cx, cy, 50), vertical_gradient(RED_LIGHT, RED_DARK, cy - 50, cy + 50), (cx - 51, cy - 51, cx + 51, cy + 51))
    bob = [0, 2, 4, 2, 0][index]
    sign = union(segment(cx, cy - 24 + bob, cx, cy + 4 + bob, 6),
                 polyline([(cx - 12, cy - 8 + bob), (cx, cy + 5 + bob), (cx + 12, cy - 8 + bob)], 6),
                 polyline([(cx - 19, cy + 8), (cx - 19, cy + 19), (cx + 19, cy + 19), (cx + 19, cy + 8)], 5))
    c.fill(sign, (0xFF, 0xFF, 0xFF), (cx - 26, cy - 30, cx + 26, cy + 26))
    # Five steps under the badge; the current one is long and red.
    for k in range(5):
        x = cx - 40 + k * 20
        y = top + 200.0
        if k == index:
            c.fill(round_rect(x - 8, y - 3, x + 8, y + 3, 3), RED, (x - 9, y - 4, x + 9, y + 4))
        else:
            c.fill(circle(x, y, 3), (0xFF, 0xCC, 0xCC), (x - 4, y - 4, x + 4, y + 4))


def make_setup_strip(scale):
    c = Canvas(580, 1100, background=(0xFF, 0xFF, 0xFF), scale=scale)
    for index in range(5):
        draw_frame(c, index, index * 220)
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "setup.png")
        with open(png, "wb") as f:
            f.write(c.png_bytes())
        out = os.path.join(HERE, scaled_name("setup.webp", scale))
        # Lossless: the flat shapes on white pack smaller than lossy at a good
        # quality (1x: 10 KB against 27 KB at -q 92), with no artefacts.
        subprocess.run(["cwebp", "-quiet", "-lossless", "-z", "9", png, "-o", out], check=True)


def main():
    for scale in SCALES:
        make_lumoralogo(scale)
        make_installlog(scale)
        make_checkbtn(scale)
        make_closebtn(scale)
        make_normaltwobtn(scale)
        make_edit(scale)
        make_scroll_images(scale)
        if "--no-strip" not in sys.argv:
            make_setup_strip(scale)


if __name__ == "__main__":
    main()
