"""Builds the archives the extraction tests unpack, into the folder given as
the first argument. Real archives come from 7z (solid, LZMA2 + BCJ, as the
payload is packed); archives with names or orders a packer would not produce
come from write_copy_7z.
"""
import os
import random
import shutil
import subprocess
import sys

from write_copy_7z import write_copy_7z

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

# traversal1..N.7z: one harmless entry, then one that would leave the folder.
bad_names = ["../evil.txt", "sub/../../evil.txt", "..\\evil.txt", ".../evil.txt", "/evil.txt",
             "\\evil.txt", "C:\\evil.txt", "C:evil.txt", "sub/.. /evil.txt", "sub/COM1.txt"]
for i, name in enumerate(bad_names, 1):
    write_copy_7z(os.path.join(out, "traversal%d.7z" % i), [("ok.txt", b"ok"), (name, b"evil")])
