"""Stages a release engineer's payload tree with the uninstaller in it.

    add_uninstaller.py client|site <UnInstall.exe> <tree> <stage>

The tree is copied to <stage> (the engineer's files stay as they are); then
the places the installer's shortcuts and uninstall entries name get the
built UnInstall.exe when the tree has none there: bin/UnInstall.exe of a
client tree, <folder>/UnInstall.exe of each site folder (a top-level folder
holding app.xml) of a site package. Each addition is announced; a tree that
brings its own uninstaller there is packed as it is, with a warning.
"""
import os
import shutil
import sys

kind, uninstaller, tree, stage = sys.argv[1:5]
if kind not in ("client", "site"):
    sys.exit("add_uninstaller.py: the kind is client or site, not %r" % kind)

shutil.rmtree(stage, ignore_errors=True)
# The payload holds no links; a link would be packed as what it points to.
shutil.copytree(tree, stage, symlinks=False)

if kind == "client":
    places = ["bin"]
else:
    places = sorted(n for n in os.listdir(stage) if os.path.isfile(os.path.join(stage, n, "app.xml")))

for place in places:
    target = os.path.join(stage, place, "UnInstall.exe")
    shown = "%s/UnInstall.exe" % place
    if os.path.exists(target):
        print("release: WARNING: the %s tree brings its own %s; it is packed as it is, not the built uninstaller"
              % (kind, shown))
        continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(uninstaller, target)
    print("release: the %s tree had no %s: the built UnInstall.exe was added" % (kind, shown))
