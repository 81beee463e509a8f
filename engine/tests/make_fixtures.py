"""Builds the archives the extraction tests unpack, into the folder given as
the first argument. Real archives come from 7z (solid, LZMA2 + BCJ, as the
payload is packed); archives with names or orders a packer would not produce
come from write_copy_7z.
"""
import os
import random
import shutil
import struct
import subprocess
import sys

from write_copy_7z import write_copy_7z, write_copy_blocks_7z

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
stage = os.path.join(out, "stage")
shutil.rmtree(stage, ignore_errors=True)


def put(relative, data):
    path = os.path.join(stage, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def pack(archive, *extra):
    target = os.path.join(out, archive)
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["7z", "a", "-t7z", "-m0=lzma2", "-mf=BCJ", "-ms=on", "-bd", "-bso0", "-bsp0", *extra,
                    target, "."], cwd=stage, check=True)


# plain.7z: folders, a CJK name, an empty file, an empty folder, a read-only file.
rng = random.Random(7)
put("bin/readme.txt", b"lumora fixture\r\n")
put("bin/core.dll", bytes(rng.getrandbits(8) for _ in range(40000)))
put("res/\u56fe\u7247/\u6807\u5fd7.png", b"\x89PNG fixture")
put("empty.txt", b"")
os.makedirs(os.path.join(stage, "emptydir"))
os.chmod(put("locked.txt", b"read only\r\n"), 0o444)
pack("plain.7z")
shutil.rmtree(stage)

# damaged.7z: a flipped byte in the middle of the packed data.
put("text.txt", b"".join(b"line %d of the damaged fixture\r\n" % i for i in range(3000)))
pack("damaged.7z", "-mhc=off")
shutil.rmtree(stage)
with open(os.path.join(out, "damaged.7z"), "r+b") as f:
    data = bytearray(f.read())
    next_header_offset = int.from_bytes(data[12:20], "little")
    position = 32 + next_header_offset // 3
    data[position] ^= 0x55
    f.seek(0)
    f.write(data)

# multiblock.7z: several solid blocks (three files each), x86-like code, text
# and random bytes, empty files, empty folders and Chinese names.
# multibad_first/middle/last.7z: the same with one byte flipped in the packed
# data of its first, a middle and its last block.
def x86_like(size):
    out = bytearray()
    while len(out) < size:
        out += bytes(rng.choice(b"\x8b\x55\x89\xe5\x83\xc4\x90\x50\x5d\xc3") for _ in range(rng.randrange(2, 12)))
        out += (b"\xe8" if rng.random() < 0.7 else b"\xe9") + struct.pack("<i", rng.randrange(-60000, 60000))
    return bytes(out[:size])


def read_number(data, i):
    # 7z variable-length number (see write_copy_7z).
    first = data[i]
    i += 1
    value = 0
    mask = 0x80
    for n in range(8):
        if not first & mask:
            return value | (first & (mask - 1)) << (8 * n), i
        value |= data[i] << (8 * n)
        i += 1
        mask >>= 1
    return value, i


def packed_blocks(data):
    """(offset, size) of each block's packed stream, from a plain header."""
    header = 32 + int.from_bytes(data[12:20], "little")
    assert data[header:header + 3] == b"\x01\x04\x06", "needs a plain (-mhc=off) header"
    position, i = read_number(data, header + 3)
    count, i = read_number(data, i)
    assert data[i] == 0x09
    i += 1
    blocks = []
    offset = 32 + position
    for _ in range(count):
        size, i = read_number(data, i)
        blocks.append((offset, size))
        offset += size
    return blocks


rng = random.Random(11)
for i in range(6):
    put("bin/module_%d.dll" % i, x86_like(rng.randrange(20000, 70000)))
for i in range(5):
    put("\u6570\u636e/\u6587\u672c_%d.txt" % i,
        b"".join(b"%d lumora line %d\r\n" % (i, n) for n in range(rng.randrange(500, 3000))))
for i in range(4):
    put("media/clip_%d.dat" % i, rng.randbytes(rng.randrange(10000, 40000)))
put("\u7a7a.txt", b"")
put("bin/\u63d2\u4ef6/empty.dll", b"")
for folder in ("\u6570\u636e/\u7a7a\u6587\u4ef6\u5939", "empty"):
    os.makedirs(os.path.join(stage, folder))
pack("multiblock.7z", "-ms=3f", "-mhc=off")
shutil.rmtree(stage)
with open(os.path.join(out, "multiblock.7z"), "rb") as f:
    multiblock = f.read()
blocks = packed_blocks(multiblock)
assert len(blocks) >= 4, blocks
for name, block in (("first", 0), ("middle", len(blocks) // 2), ("last", len(blocks) - 1)):
    offset, size = blocks[block]
    damaged = bytearray(multiblock)
    damaged[offset + size // 2] ^= 0x55
    with open(os.path.join(out, "multibad_%s.7z" % name), "wb") as f:
        f.write(damaged)

# notseven.7z: text, not an archive.
with open(os.path.join(out, "notseven.7z"), "wb") as f:
    f.write(b"This is not a 7z archive.\r\n" * 20)

# data.7z: the "install/data" prefix, with and without case.
write_copy_7z(os.path.join(out, "data.7z"), [
    ("install/data", None),
    ("install/data/res", None),
    ("install/data/res/x.png", b"x.png"),
    ("install/data\\bin\\a.dll", b"a.dll"),
    ("pkg/install/data/deep.txt", b"deep"),
    ("INSTALL/DATA/upper.txt", b"upper"),
    ("plain.txt", b"plain"),
])

# folderafter.7z: folder entries after their files.
write_copy_7z(os.path.join(out, "folderafter.7z"), [
    ("a/b/c.txt", b"c"),
    ("a/b/d.txt", b"d"),
    ("a/b/empty.txt", b""),  # after the block's last file: in no block at all
    ("a/b", None),
    ("a", None),
])

# attributes.7z: files whose attribute words are the Windows ones.
write_copy_7z(os.path.join(out, "attributes.7z"), [
    ("archive.txt", b"a", 0x20),
    ("readonly.txt", b"r", 0x21),
    ("hidden.txt", b"h", 0x22),
    ("normal.txt", b"n", 0x80),
    ("notindexed.txt", b"i", 0x2020),
])

# traversal1..N.7z: one harmless entry, then one that would leave the folder.
bad_names = ["../evil.txt", "sub/../../evil.txt", "..\\evil.txt", ".../evil.txt", "/evil.txt",
             "\\evil.txt", "C:\\evil.txt", "C:evil.txt", "sub/.. /evil.txt", "sub/COM1.txt"]
for i, name in enumerate(bad_names, 1):
    write_copy_7z(os.path.join(out, "traversal%d.7z" % i), [("ok.txt", b"ok"), (name, b"evil")])

# zeroblock.7z: a block of unpacked size 0 that lists two empty files, between
# two blocks with bytes.
write_copy_blocks_7z(os.path.join(out, "zeroblock.7z"), [
    [("data/first.txt", b"first block\r\n" * 40)],
    [("empty/a.txt", b""), ("empty/b.txt", b"")],
    [("data/second.txt", b"second block\r\n" * 60), ("data/third.txt", b"third\r\n")],
])

# chain_*.7z: one block each, packed with the coder chains the decoder hands
# whole to the SDK (its payload chain, LZMA2 + BCJ, it decodes in pieces).
rng = random.Random(13)
put("code.bin", x86_like(12000))
put("text.txt", b"".join(b"%d lumora chain line %d\r\n" % (rng.randrange(10 ** 9), n) for n in range(600)))
for name, methods in (("copy", ["-m0=Copy"]), ("delta", ["-m0=LZMA", "-mf=Delta:4"]),
                      ("arm64", ["-m0=LZMA2", "-mf=ARM64"]), ("bcj2", ["-mf=BCJ2"])):
    target = os.path.join(out, "chain_%s.7z" % name)
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["7z", "a", "-t7z", "-ms=on", "-bd", "-bso0", "-bsp0", *methods, target, "."], cwd=stage, check=True)
shutil.rmtree(stage)
