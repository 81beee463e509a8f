#!/usr/bin/env python3
"""How much sharper a window drawn at 192 DPI is than the same window drawn
at 96 DPI and enlarged twice, the way a system stretches the bitmap of a
program that is not DPI aware (bilinear filtering).

Measure: gradient energy, the root mean square of the differences between
neighbouring pixels (across and down) of the grey image, over a region. A
blurred edge spreads one step over several pixels: its differences are
smaller and, squared, add up to less than one sharp step, so the measure
falls with blur (unlike the plain sum of differences, which a monotonic blur
keeps). Both images are compared over the same device-pixel region.

  sharpness.py shot96.png shot192.png name:x,y,w,h [name:x,y,w,h ...]

Regions are in layout units (96-DPI pixels). Prints one line per region:
"<name> native <e192> stretched <e96x2> ratio <r>". ImageMagick's convert
decodes, enlarges and greys; the arithmetic is Python's standard library.
"""
import math
import subprocess
import sys


def grey_region(png, crop, resize=None):
    """Width, height and bytes (8-bit grey) of a region of a PNG."""
    command = ["convert", png]
    if resize:
        command += ["-filter", "Triangle", "-resize", resize]
    command += ["-crop", crop, "+repage", "-colorspace", "Gray", "-depth", "8", "pgm:-"]
    data = subprocess.run(command, check=True, capture_output=True).stdout
    # Binary PGM: "P5" width height maxval, each followed by white space.
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def gradient_energy(width, height, pixels):
    total = 0
    count = 0
    for y in range(height - 1):
        row = y * width
        for x in range(width - 1):
            here = pixels[row + x]
            dx = pixels[row + x + 1] - here
            dy = pixels[row + width + x] - here
            total += dx * dx + dy * dy
            count += 1
    return math.sqrt(total / count) if count else 0.0


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    shot96, shot192 = argv[1], argv[2]
    for region in argv[3:]:
        name, box = region.split(":")
        x, y, w, h = (int(v) for v in box.split(","))
        crop = "%dx%d+%d+%d" % (2 * w, 2 * h, 2 * x, 2 * y)
        native = gradient_energy(*grey_region(shot192, crop))
        stretched = gradient_energy(*grey_region(shot96, crop, resize="200%"))
        ratio = native / stretched if stretched else float("inf")
        print("%s native %.2f stretched %.2f ratio %.2f" % (name, native, stretched, ratio))


if __name__ == "__main__":
    main(sys.argv)
