"""Makes a "small release" after an installer's payload, for the patch tests
and the patch benchmark:

    make_small_release.py <client.7z> <site.7z> <work folder> <client out.7z> <site out.7z> [<removed.txt>]

From version 1 (the two archives, unpacked with 7z): every tenth client file
(in sorted order) changed by a small edit (programs and libraries get a tail,
so that they still run; other files a few bytes changed in the middle and a
line inserted), one client file added, one removed (the first sorted file
that is not a program, in a folder that keeps other files), and in the site
package every gift.conf changed. Packed as the build packs payloads. The
output is the same on every run; the removed file's path is printed (and
written to removed.txt when named).
"""
import os
import shutil
import subprocess
import sys

client_archive, site_archive, work, client_out, site_out = sys.argv[1:6]
removed_note = sys.argv[6] if len(sys.argv) > 6 else None


def unpack(archive, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run(["7z", "x", "-bd", "-bso0", "-bsp0", "-o" + folder, archive], check=True)


def pack(folder, archive):
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["7z", "a", "-t7z", "-m0=lzma2", "-mf=BCJ", "-ms=32m", "-mmt=2", "-bd", "-bso0", "-bsp0",
                    os.path.abspath(archive), "*"], cwd=folder, check=True)


def files_of(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def edit(path, relative):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if relative.lower().endswith((".exe", ".dll")) or len(data) < 64:
        data += ("\r\n;small release: %s\r\n" % relative).encode("utf-8")
    else:
        middle = len(data) // 2
        data[middle:middle + 8] = b"EDITED!!"
        data[middle // 2:middle // 2] = b"\r\n;a line of the small release\r\n"
    with open(path, "wb") as f:
        f.write(bytes(data))


client = os.path.join(work, "client")
site = os.path.join(work, "site")
unpack(client_archive, client)
unpack(site_archive, site)

files = files_of(client)
for relative in files[::10]:
    edit(os.path.join(client, *relative.split("/")), relative)

removed = next(r for r in files[1::10]
               if not r.lower().endswith((".exe", ".dll")) and "/" in r and
               sum(1 for o in files if os.path.dirname(o) == os.path.dirname(r)) > 1)
os.remove(os.path.join(client, *removed.split("/")))
added = os.path.join(client, "res", "small_release_added.txt")
os.makedirs(os.path.dirname(added), exist_ok=True)
with open(added, "wb") as f:
    f.write(b"added by the small release\r\n" * 64)

for folder, _, names in os.walk(site):
    for name in names:
        if name == "gift.conf":
            with open(os.path.join(folder, name), "ab") as f:
                f.write(b"gift_small=300\r\n")

for out in (client_out, site_out):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
pack(client, client_out)
pack(site, site_out)
print(removed)
if removed_note:
    with open(removed_note, "w") as f:
        f.write(removed + "\n")
