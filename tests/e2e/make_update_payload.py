"""Makes "version 2" of an installer's payload, for the update tests.

    make_update_payload.py <client.7z> <site.7z> <work folder> <client v2.7z> <site v2.7z>

Version 2 is version 1 (the two archives given, unpacked with 7z) with every
client file changed (a tail added: executables still run) and files added,
some that sort late in the archive and 1,500 small ones; in the site package the gift
lists change and one image is added. One client file of version 1 is left
out (res/sound/sound_24.wav): an update takes it away, so it installs exactly
version 2's tree. The output is the same on every run.
"""
import os
import shutil
import subprocess
import sys

client_archive, site_archive, work, client_out, site_out = sys.argv[1:6]


def unpack(archive, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run(["7z", "x", "-bd", "-bso0", "-bsp0", "-o" + folder, archive], check=True)


def pack(folder, archive):
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["7z", "a", "-t7z", "-m0=lzma2", "-mf=BCJ", "-ms=on", "-bd", "-bso0", "-bsp0",
                    os.path.abspath(archive), "*"], cwd=folder, check=True)


def append(path, tail):
    with open(path, "ab") as f:
        f.write(tail)


def put(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


client = os.path.join(work, "client")
site = os.path.join(work, "site")
unpack(client_archive, client)
unpack(site_archive, site)

for folder, _, files in os.walk(client):
    for name in files:
        relative = os.path.relpath(os.path.join(folder, name), client).replace(os.sep, "/")
        append(os.path.join(folder, name), ("\r\n;version 2 of %s\r\n" % relative).encode("utf-8"))
os.remove(os.path.join(client, "res", "sound", "sound_24.wav"))
for relative in ["bin/lumo_v2update.dll", "bin/config/v2.ini", "res/v2/notes.txt", "qipai/v2game/v2game.lua",
                 "res/sound/zz_v2_late.wav", "res/skin/night/zz_v2_late.png"]:
    put(client, relative, ("version 2 adds %s\r\n" % relative).encode("utf-8") * 40)

# Many small files: the unpack lasts long enough for another program started
# during it to act while it runs.
for i in range(1500):
    put(client, "res/v2/bulk/item_%04d.txt" % i, ("version 2 item %d\r\n" % i).encode("utf-8"))

for folder, _, files in os.walk(site):
    for name in files:
        if name == "gift.conf":
            append(os.path.join(folder, name), b"gift_v2=200\r\n")
put(site, "sites/lumo/v2badge.png", b"\x89PNG\r\n\x1a\nversion 2 badge" * 20)

pack(client, client_out)
pack(site, site_out)
