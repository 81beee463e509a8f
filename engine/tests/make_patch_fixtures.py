"""Makes the zstd frames the patch tests decode, with Debian's zstd CLI (the
tool scripts/make-patch uses):

    make_patch_fixtures.py <folder>

old.bin      300 KB of seeded pseudo-random bytes (an installed file)
new.bin      old.bin with small edits: bytes changed, inserted and cut
patch.zst    new.bin made with old.bin as prefix (zstd --patch-from)
added.bin    a new text file; added.zst its frame (no prefix)
"""
import os
import random
import subprocess
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)


def write(name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def zstd(source, out, *options):
    # (zstd prints advice on its optimal parser to stderr: shown only on failure)
    done = subprocess.run(["zstd", "-q", "-f", "-19", *options, os.path.join(folder, source), "-o",
                           os.path.join(folder, out)], stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(done.stderr.decode(errors="replace"))


old = random.Random(20).randbytes(300 * 1024)
new = bytearray(old)
new[1000:1004] = b"EDIT"
new[150000:150000] = b"inserted in the middle of the file\r\n" * 3
del new[250000:250100]
new += b"\r\n;a tail\r\n"
write("old.bin", old)
write("new.bin", bytes(new))
write("added.bin", b"an added file\r\n" * 500)
zstd("new.bin", "patch.zst", "--patch-from=" + os.path.join(folder, "old.bin"))
zstd("added.bin", "added.zst")
