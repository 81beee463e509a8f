"""Builds the demo payload trees from our own sources.

    make_demo_payload.py <recorder.exe> <client source> <site source> <client out> <site out> [<UnInstall.exe>]

The committed source folders are copied in first; the rest is generated:
every executable is a copy of our recorder program (but the uninstaller,
bin/UnInstall.exe and each site folder's UnInstall.exe, when it is given), library-like files are
x86 code of that program with a unique tail, images and data are seeded
pseudo-random bytes, and each site folder gets its app.xml (UTF-8, CRLF,
Chinese display names; the "abcd" site's file has no byte-order mark).
The output is the same on every run.
"""
import os
import random
import shutil
import sys

recorder_path, client_source, site_source, client_out, site_out = sys.argv[1:6]
with open(recorder_path, "rb") as f:
    recorder = f.read()
uninstaller = recorder
if len(sys.argv) > 6:
    with open(sys.argv[6], "rb") as f:
        uninstaller = f.read()
rng = random.Random(20261212)


def fresh(folder, source):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(source, folder)


def put(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def noise(size):
    return bytes(rng.getrandbits(8) for _ in range(size))


def library(name, size):
    # Our own x86 code followed by a tail that makes each file distinct.
    tail = ("%s build 2.7.9.8\0" % name).encode() + noise(size)
    return recorder + tail


def text(lines):
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


# ---------------------------------------------------------------- client tree
fresh(client_out, client_source)
for exe in ["Lumora.exe", "vevara.exe", "deVidiRezizo.exe", "LumoraUpdate.exe", "CrashReport.exe"]:
    put(client_out, "bin/" + exe, recorder)
put(client_out, "bin/UnInstall.exe", uninstaller)
for i, name in enumerate(["core", "net", "media", "video", "audio", "chat", "room", "gift", "ui", "skin",
                          "log", "crypt", "codec_h264", "codec_aac", "render", "capture", "beauty", "filter",
                          "p2p", "relay", "im", "pay", "webview", "lua", "zip", "json", "png", "jpeg", "freetype",
                          "sqlite"]):
    put(client_out, "bin/lumo_%s.dll" % name, library(name, 2000 + 700 * i))
for name in ["client.ini", "servers.ini", "language.ini"]:
    put(client_out, "bin/config/" + name,
        text(["[%s]" % name[:-4]] + ["key%d=value %d" % (i, rng.randrange(10000)) for i in range(40)]))
put(client_out, "bin/\u8bf4\u660e.txt", text(["Lumora \u89c6\u9891\u804a\u5929\u5ba2\u6237\u7aef", "\u7248\u672c 2.7.9.8"]))

for skin in ["default", "blue", "night"]:
    for i in range(40):
        put(client_out, "res/skin/%s/img_%03d.png" % (skin, i), b"\x89PNG\r\n\x1a\n" + noise(300 + 37 * i))
    put(client_out, "res/skin/%s/layout.xml" % skin,
        text(['<?xml version="1.0" encoding="utf-8"?>', "<skin name=\"%s\">" % skin] +
             ['  <image id="%d" file="img_%03d.png"/>' % (i, i) for i in range(40)] + ["</skin>"]))
for i in range(25):
    put(client_out, "res/sound/sound_%02d.wav" % i, b"RIFF" + noise(800 + 50 * i))
for lang in ["zh-hans", "zh-hant", "en"]:
    put(client_out, "res/lang/%s/strings.txt" % lang, text(["str%d=%s %d" % (i, lang, i) for i in range(200)]))
os.makedirs(os.path.join(client_out, "res", "cache"), exist_ok=True)  # an empty folder

for game in ["ddz", "mahjong", "xiangqi", "weiqi", "niuniu", "texas"]:
    put(client_out, "qipai/%s/%s.exe" % (game, game), recorder)
    for i in range(12):
        put(client_out, "qipai/%s/script/%s_%02d.lua" % (game, game, i),
            text(["-- %s rule %d" % (game, i)] + ["local v%d = %d" % (j, rng.randrange(1000)) for j in range(30)]))
    for i in range(6):
        put(client_out, "qipai/%s/img/card_%02d.png" % (game, i), b"\x89PNG\r\n\x1a\n" + noise(500))

# ------------------------------------------------------------------ site tree
fresh(site_out, site_source)
put(site_out, "bin/Lumora.exe", recorder)

# folder, code, display name, extra keys, byte-order mark
sites = [
    ("lumora", "lumo", "Lumora\u89c6\u9891", {"sortmode": "1"}, True),
    ("qenv52", "qenv", "\u5947\u9047\u76f4\u64ad", {"oem": "1", "chatname": "vevara.exe"}, True),
    ("abcd", "abcd", "\u661f\u5149\u4e50\u56ed", {"loginaddr": "10.0.8.1:8080;10.0.8.2:8080;"}, False),
    ("mifa", "mifa", "\u871c\u53d1\u4ea4\u53cb", {"sortmode": "3", "oem": "1"}, True),
]
for folder, code, name, extra, bom in sites:
    items = [("id", code), ("plat", "pc"), ("name", name), ("domain", "%s.lumora.example" % code),
             ("appname", "%s Live" % code.capitalize()), ("asname", "%sAS" % code),
             ("guid", "{%08X-%04X-%04X-%04X-%012X}" % (rng.getrandbits(32), rng.getrandbits(16),
                                                     rng.getrandbits(16), rng.getrandbits(16),
                                                     rng.getrandbits(48))),
             ("locale", "hans"), ("skin", "SkinBlue")] + sorted(extra.items())
    xml = ['<?xml version="1.0" encoding="utf-8"?>', "<site>"]
    xml += ['\t<item name="%s" val="%s"/>' % item for item in items]
    xml += ["</site>"]
    put(site_out, "%s/app.xml" % folder, (b"\xef\xbb\xbf" if bom else b"") + text(xml))
    put(site_out, "%s/%s.exe" % (folder, folder), recorder)
    put(site_out, "%s/UnInstall.exe" % folder, uninstaller)

    put(site_out, "sites/%s/app.ico" % code, b"\0\0\1\0" + noise(1200))
    put(site_out, "sites/%s/sitename.png" % code, b"\x89PNG\r\n\x1a\n" + noise(900))
    if code != "mifa":
        put(site_out, "sites/%s/gift.conf" % code, text(["gift%d=%d" % (i, 10 * i) for i in range(30)]))
    if code in ("qenv", "lumo"):
        for i in range(8):
            put(site_out, "sites/%s/Head/head_%02d.png" % (code, i), b"\x89PNG\r\n\x1a\n" + noise(400))
    put(site_out, "renew/sites/%s/gift.conf" % code, text(["renew%d=%d" % (i, i) for i in range(20)]))
    if code != "abcd":
        put(site_out, "renew/sites/%s/idb_login_bkgnd.png" % code, b"\x89PNG\r\n\x1a\n" + noise(2500))
