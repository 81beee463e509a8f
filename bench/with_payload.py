"""Writes a copy of an installer that carries other payload archives, without
a build (the resource writer of scripts/make-patch), for the patch benchmark:

    with_payload.py INSTALLER.exe CLIENT.7z SITE.7z OUT.exe
"""
import importlib.machinery
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
scripts = os.path.join(here, "..", "scripts")
sys.path.insert(0, scripts)
make_patch = importlib.machinery.SourceFileLoader("make_patch", os.path.join(scripts, "make-patch")).load_module()

installer, client, site, out = sys.argv[1:5]
pe = make_patch.peinfo.PeFile(installer)
with open(client, "rb") as f:
    client_bytes = f.read()
with open(site, "rb") as f:
    site_bytes = f.read()
make_patch.write_installer(pe, {make_patch.CLIENT: client_bytes, make_patch.SITE: site_bytes}, out)
