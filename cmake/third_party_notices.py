#!/usr/bin/env python3
"""Writes the third-party notices of the installer from the sources it is
compiled from (nothing here is retyped licence text):

    third_party_notices.py OUT PRODUCT_VERSION LZMA_C_DIR LZMA_FILES WEBP_DIR STB_IMAGE_H ZSTD_DIR

- LZMA SDK: the "LZMA SDK" section of the 7zip package's DOC/readme.txt, and
  the statement at the head of each compiled C file (LZMA_FILES: a
  ;-separated list of paths), which is what places that file in the public
  domain rather than under the package's LGPL default. A compiled file
  without such a statement stops the build.
- libwebp: COPYING and PATENTS, whole.
- stb_image: the licence block at the end of the header.
- libzstd: LICENSE, whole (the decompressor is compiled in).

The output is UTF-8 with CRLF line ends (it is read on Windows).
"""
import os
import re
import sys


def read(path):
    with open(path, encoding="utf-8", errors="strict") as f:
        return f.read().replace("\r\n", "\n")


def fail(message):
    sys.exit("third_party_notices: " + message)


def lzma_section(c_dir, files):
    readme_path = os.path.join(os.path.dirname(c_dir), "DOC", "readme.txt")
    readme = read(readme_path)
    found = re.search(r"^LZMA SDK\n-+\n(.*?)\n\n\n", readme, re.S | re.M)
    if not found:
        fail("no LZMA SDK section in " + readme_path)
    lines = [found.group(1).strip(), "", "Compiled in, each with the statement at the head of its source file:", ""]
    for path in sorted(files, key=os.path.basename):
        head = read(path).split("*/", 1)[0].lstrip("/* ").strip()
        if "public domain" not in head.lower():
            fail("%s does not state that it is in the public domain" % path)
        lines.append("  " + " ".join(head.split()))
    return "\n".join(lines)


def stb_section(header):
    text = read(header)
    version = re.match(r"/\*\s*(stb_image - v[0-9.]+)", text)
    start = text.rfind("This software is available under 2 licenses")
    if start < 0 or not version:
        fail("no licence block in " + header)
    end = text.find("*/", start)
    block = text[start:end].rstrip().rstrip("-").rstrip()
    return version.group(1), block


def main(argv):
    if len(argv) != 8:
        sys.stderr.write(__doc__)
        return 2
    out, product_version, c_dir, lzma_files, webp_dir, stb_header, zstd_dir = argv[1:]
    package = os.path.basename(os.path.dirname(os.path.abspath(c_dir)))
    stb_version, stb_block = stb_section(stb_header)
    sections = [
        ("LZMA SDK (7z decoder), from the Debian source package %s" % package,
         lzma_section(c_dir, [f for f in lzma_files.split(";") if f])),
        ("libwebp (WebP decoder), %s: COPYING" % os.path.basename(webp_dir), read(os.path.join(webp_dir, "COPYING"))),
        ("libwebp (WebP decoder), %s: PATENTS" % os.path.basename(webp_dir), read(os.path.join(webp_dir, "PATENTS"))),
        ("stb_image (PNG decoder), %s, from %s" % (stb_version, stb_header), stb_block),
        ("libzstd (Zstandard decoder, for patch updates), %s: LICENSE" % os.path.basename(zstd_dir),
         read(os.path.join(zstd_dir, "LICENSE"))),
    ]
    title = "Third-party notices of Lumora Setup %s" % product_version
    parts = [title, "=" * len(title), "",
             "Lumora Setup contains the following third-party code. Each notice is given",
             "as it appears in the source the program is built from.", ""]
    for number, (heading, body) in enumerate(sections, 1):
        heading = "%d. %s" % (number, heading)
        parts += ["", heading, "-" * len(heading), "", body.strip("\n"), ""]
    text = "\n".join(parts).rstrip("\n") + "\n"
    with open(out + ".part", "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)
    os.replace(out + ".part", out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
