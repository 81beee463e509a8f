"""Spoils the patch resource of a patch installer, for the refusal tests:

    spoil_patch.py IN.exe OUT.exe damaged|version|new-sha

damaged   one byte of the patch data flipped (its SHA-256 no longer matches)
version   format version 2, resealed (checksum recomputed)
new-sha   the new SHA-256 of the last patched file changed, resealed: the
          patch reads, checks and rebuilds the files before it, and then the
          rebuilt file does not match
Prints the path of the spoiled entry for new-sha.
"""
import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import peinfo  # noqa: E402

source, target, how = sys.argv[1:4]
pe = peinfo.PeFile(source)
at, size = next((a, s) for t, n, _, s, a in pe.resources() if peinfo.matches_id(t, "INSTALLSOFT") and n == 145)
data = bytearray(pe.data)
patch = memoryview(data)[at:at + size]


def reseal():
    patch[32:64] = hashlib.sha256(bytes(patch[64:])).digest()


if how == "damaged":
    patch[size - 10] ^= 0x01  # in the last frame
elif how == "version":
    struct.pack_into("<I", patch, 8, 2)
    reseal()
elif how == "new-sha":
    count, manifest_size = struct.unpack_from("<IQ", patch, 12)
    p = 64
    for _ in range(2):
        p += 2 + struct.unpack_from("<H", patch, p)[0]
    fixed = 1 + 1 + 2 + 4 + 8 + 32 + 8 + 32 + 8
    last = None
    for _ in range(count):
        operation, _, length = struct.unpack_from("<BBH", patch, p)
        if operation == 1:
            last = (p, length)
        p += fixed + length
    if last is None:
        sys.exit("no patched file")
    p, length = last
    patch[p + 1 + 1 + 2 + 4 + 8 + 32 + 8] ^= 0xFF
    print(bytes(patch[p + fixed:p + fixed + length]).decode("utf-8"))
    reseal()
else:
    sys.exit("unknown spoiling: " + how)
with open(target, "wb") as f:
    f.write(data)
