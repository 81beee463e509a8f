#!/usr/bin/env python3
"""Packs a folder into an archive whose bytes depend only on the folder's
names and contents, so that two builds of the same sources give the same
installer.

    reproducible_pack.py 7z  EPOCH OUT.7z  TREE [--in-place] [7z switches ...]
    reproducible_pack.py zip EPOCH OUT.zip FILE ...

EPOCH (seconds since 1970, usually SOURCE_DATE_EPOCH) becomes the time of
every entry. What else would differ between checkouts and machines is fixed:

- 7z: the tree is staged in a copy (or, with --in-place, normalised where it
  is: use that only for a tree the build made itself) with folders 0755 and
  files 0644, or 0444 for a file its owner cannot write (7z keeps that as
  the read-only attribute), and the top-level names are given in byte order.
  7z chooses LZMA2's block split from the thread count, so the count is fixed
  (-mmt=2) unless the switches name one.
- zip: entries in byte order of their names (the paths are stored without
  folders), DOS attributes only, no extra fields, deflate level 9.
"""
import os
import shutil
import stat
import subprocess
import sys
import time
import zipfile


def normalise(root, epoch):
    # Bottom-up, so that setting a folder's time comes after its contents change.
    for folder, dirs, files in os.walk(root, topdown=False):
        for name in files:
            path = os.path.join(folder, name)
            writable = os.stat(path).st_mode & stat.S_IWUSR
            os.chmod(path, 0o644 if writable else 0o444)
            os.utime(path, (epoch, epoch))
        for name in dirs:
            path = os.path.join(folder, name)
            os.chmod(path, 0o755)
            os.utime(path, (epoch, epoch))
    os.chmod(root, 0o755)
    os.utime(root, (epoch, epoch))


def pack_7z(epoch, output, tree, args):
    in_place = "--in-place" in args
    switches = [a for a in args if a != "--in-place"]
    if not any(s.startswith("-mmt") for s in switches):
        switches.append("-mmt=2")
    if in_place:
        stage = tree
    else:
        stage = output + ".stage"
        shutil.rmtree(stage, ignore_errors=True)
        # The payload holds no links; a link would be packed as what it points to.
        shutil.copytree(tree, stage, symlinks=False)
    normalise(stage, epoch)
    names = sorted(os.listdir(stage), key=lambda n: n.encode("utf-8", "surrogateescape"))
    if not names:
        sys.exit("reproducible_pack: %s is empty" % tree)
    if os.path.exists(output):
        os.remove(output)
    command = ["7z", "a"] + switches + ["-bd", "-bso0", "-bsp0", "--", os.path.abspath(output)] + names
    result = subprocess.run(command, cwd=stage)
    if not in_place:
        shutil.rmtree(stage, ignore_errors=True)
    if result.returncode != 0:
        sys.exit("reproducible_pack: 7z failed with code %d" % result.returncode)


def pack_zip(epoch, output, files):
    # DOS times have two-second steps and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    entries = sorted(files, key=lambda p: os.path.basename(p).encode("utf-8", "surrogateescape"))
    with zipfile.ZipFile(output + ".part", "w") as archive:
        for path in entries:
            info = zipfile.ZipInfo(os.path.basename(path), date_time=stamp)
            info.create_system = 0
            info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(output + ".part", output)


def main(argv):
    if len(argv) < 5 or argv[1] not in ("7z", "zip"):
        sys.stderr.write(__doc__)
        return 2
    kind, epoch, output = argv[1], int(argv[2]), argv[3]
    if kind == "7z":
        pack_7z(epoch, output, argv[4], argv[5:])
    else:
        pack_zip(epoch, output, argv[4:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
