"""Generates the benchmark's two trees: a client of about 120 MB in some 4000
entries and a site package of about 20 MB in some 1000 entries, mixing
compressible text, x86 code and incompressible data, so that they pack to
about 50 MB and 10 MB.

    make_bench_payload.py <client out> <site out> <x86 file>...

The x86 files (executables, static libraries) are cut into library-sized
pieces. The output is the same on every run for the same inputs.
"""
import os
import random
import shutil
import sys

client_out, site_out = sys.argv[1:3]
x86_sources = sys.argv[3:]
rng = random.Random(4242)
words = ("lumora room chat video gift host anchor fans level score login server audio frame "
         "render packet buffer queue stream codec peer relay token user nick avatar badge").split()


def put(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text(size):
    lines = []
    total = 0
    while total < size:
        line = "%06d %s %s=%d %s\r\n" % (rng.randrange(10 ** 6), rng.choice(words), rng.choice(words),
                                        rng.randrange(100000), " ".join(rng.choices(words, k=rng.randrange(3, 9))))
        lines.append(line)
        total += len(line)
    return "".join(lines).encode()


def x86_pieces(total):
    code = b"".join(open(p, "rb").read() for p in x86_sources)
    position = 0
    while total > 0:
        size = min(rng.randrange(20000, 200000), total)
        if position + size > len(code):
            position = 0
        yield code[position:position + size]
        position += size
        total -= size


def build(root, text_files, text_bytes, random_files, random_bytes, x86_bytes, prefix):
    shutil.rmtree(root, ignore_errors=True)
    for i in range(text_files):
        put(root, "%s/data/t%02d/%s_%04d.txt" % (prefix, i % 40, rng.choice(words), i),
            text(text_bytes // text_files))
    for i in range(random_files):
        put(root, "%s/media/m%02d/clip_%04d.dat" % (prefix, i % 20, i),
            rng.randbytes(random_bytes // random_files))
    for i, piece in enumerate(x86_pieces(x86_bytes)):
        put(root, "%s/bin/lib%02d/module_%04d.dll" % (prefix, i % 10, i), piece)
    os.makedirs(os.path.join(root, prefix, "empty"), exist_ok=True)


build(client_out, 2600, 50 << 20, 700, 34 << 20, 30 << 20, "client")
build(site_out, 800, 10 << 20, 150, 6 << 20, 2 << 20, "sites")
