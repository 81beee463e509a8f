#!/usr/bin/env python3
"""Reads a 32-bit Windows executable from Linux (standard library only).

    peinfo.py resources EXE            list the resources: type, name, language, size
    peinfo.py extract EXE TYPE NAME    write one resource's bytes to stdout
    peinfo.py version EXE              the version resource, one "key: value" line each
    peinfo.py header EXE               link time stamp, checksum, signature size
    peinfo.py size EXE [MAP]           size report: the executable without its payload
                                       archives, by section and (with the linker map) by
                                       library and object

Resource types and names are numbers or upper-case strings as the resource
script writes them (INSTALLSOFT 140, RT_VERSION is 16). The payload archives
are every resource of type INSTALLSOFT.
"""
import collections
import os
import re
import struct
import sys

RT_NAMES = {3: "ICON", 14: "GROUP_ICON", 16: "VERSION", 24: "MANIFEST"}
PAYLOAD_TYPE = "INSTALLSOFT"
SIZE_BUDGET = 800 * 1024


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("%s: not an MZ executable" % path)
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s: no PE signature" % path)
        (self.machine, count, self.timestamp, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        if struct.unpack_from("<H", d, opt)[0] != 0x10B:
            raise ValueError("%s: not a PE32 image" % path)
        self.checksum_offset = opt + 64
        self.checksum = struct.unpack_from("<I", d, self.checksum_offset)[0]
        directories = struct.unpack_from("<I", d, opt + 92)[0]
        self.directories = [struct.unpack_from("<II", d, opt + 96 + 8 * i) for i in range(directories)]
        symbols, symbol_count = struct.unpack_from("<II", d, pe + 12)
        strings = symbols + 18 * symbol_count if symbols else 0
        self.sections = []
        table = opt + optional_size
        for i in range(count):
            raw = struct.unpack_from("<8sIIII", d, table + 40 * i)
            name = raw[0].rstrip(b"\0").decode("ascii", "replace")
            if name.startswith("/") and strings:  # long name, kept in the COFF string table
                at = strings + int(name[1:])
                name = d[at:d.index(b"\0", at)].decode("ascii", "replace")
            self.sections.append({"name": name, "vsize": raw[1], "rva": raw[2], "rawsize": raw[3], "offset": raw[4]})

    def offset_of(self, rva):
        for s in self.sections:
            if s["rva"] <= rva < s["rva"] + max(s["vsize"], s["rawsize"]):
                return s["offset"] + rva - s["rva"]
        raise ValueError("RVA 0x%x is in no section" % rva)

    def signature_size(self):
        # The security directory holds a file offset, not an RVA.
        return self.directories[4][1] if len(self.directories) > 4 else 0

    def resources(self):
        """[(type, name, language, size, file offset)], types and names as int or str."""
        if len(self.directories) < 3 or self.directories[2][0] == 0:
            return []
        base = self.offset_of(self.directories[2][0])
        d = self.data

        def label(value):
            if value & 0x80000000:
                at = base + (value & 0x7FFFFFFF)
                length = struct.unpack_from("<H", d, at)[0]
                return d[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return value

        def entries(at):
            named, ids = struct.unpack_from("<HH", d, at + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", d, at + 16 + 8 * i)

        found = []
        for type_id, type_at in entries(base):
            for name_id, name_at in entries(base + (type_at & 0x7FFFFFFF)):
                for lang, data_at in entries(base + (name_at & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", d, base + data_at)
                    found.append((label(type_id), label(name_id), lang, size, self.offset_of(rva)))
        return found

    def resource(self, rtype, name):
        for t, n, _, size, at in self.resources():
            if matches_id(t, rtype) and matches_id(n, name):
                return self.data[at:at + size]
        return None


def matches_id(value, wanted):
    """A resource type or name (int or str) against one given as text: 140, INSTALLSOFT, VERSION."""
    if isinstance(value, int):
        return str(value) == str(wanted) or RT_NAMES.get(value) == str(wanted).upper()
    return value.upper() == str(wanted).upper()


def type_text(value):
    return "%d (%s)" % (value, RT_NAMES[value]) if value in RT_NAMES else str(value)


# ------------------------------------------------------------ version resource
def parse_version(block):
    """(fixed fields dict, {string table key: {name: value}}, translations)."""

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end_key = at + 6
        while block[end_key:end_key + 2] != b"\0\0":
            if end_key + 2 > len(block):
                raise ValueError("version resource: key without an end")
            end_key += 2
        key = block[at + 6:end_key].decode("utf-16-le")
        value_at = (end_key + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        children_at = (value_at + value_size + 3) & ~3
        return key, length, kind, block[value_at:value_at + value_size], children_at, at + length

    def children(start, end):
        at = start
        while at < end:
            item = node(at)
            if item[1] == 0:
                break
            yield item
            at = (item[5] + 3) & ~3

    key, length, _, value, first_child, end = node(0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        raise ValueError("not a VS_VERSION_INFO block")
    fields = struct.unpack_from("<13I", value)
    if fields[0] != 0xFEEF04BD:
        raise ValueError("bad VS_FIXEDFILEINFO signature")
    fixed = {
        "FileVersion": "%d.%d.%d.%d" % (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF),
        "ProductVersion": "%d.%d.%d.%d" % (fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16, fields[5] & 0xFFFF),
        "FileFlags": fields[7] & fields[6], "FileOS": fields[8], "FileType": fields[9],
    }
    tables, translations = {}, []
    for child_key, _, _, _, grand_at, child_end in children(first_child, end):
        if child_key == "StringFileInfo":
            for table_key, _, _, _, strings_at, table_end in children(grand_at, child_end):
                table = tables.setdefault(table_key, {})
                for name, _, _, text, _, _ in children(strings_at, table_end):
                    table[name] = text.decode("utf-16-le").rstrip("\0")
        elif child_key == "VarFileInfo":
            for var_key, _, _, text, _, _ in children(grand_at, child_end):
                if var_key == "Translation":
                    translations += ["%04x%04x" % struct.unpack_from("<HH", text, i) for i in range(0, len(text), 4)]
    return fixed, tables, translations


# ----------------------------------------------------------------- size report
def map_breakdown(map_path):
    """{input (library or object): {output section: bytes}} from a GNU ld map."""
    sizes = collections.defaultdict(collections.Counter)
    section = None
    pending = None
    started = False
    line_re = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            head = re.match(r"^(\.[A-Za-z_.$]+)\s", line) or re.match(r"^(\.[A-Za-z_.$]+)$", line.rstrip("\n"))
            if head:
                section = head.group(1)
                continue
            only_name = re.match(r"^ (\.\S+)\s*$", line)
            if only_name:
                pending = only_name.group(1)
                continue
            m = line_re.match(line)
            if not m or section is None:
                pending = None
                continue
            size, source = int(m.group(3), 16), m.group(4).strip()
            if (m.group(1) or pending) and size and not source.startswith("0x"):
                sizes[input_label(source)][section] += size
            pending = None
    return sizes


def input_label(source):
    archive = re.match(r"(.*?\.a)\((.*)\)$", source)
    if archive:
        return os.path.basename(archive.group(1))
    return os.path.basename(source)


def size_report(exe_path, map_path=None):
    pe = PeFile(exe_path)
    total = len(pe.data)
    payload = [(n, s) for t, n, _, s, _ in pe.resources() if matches_id(t, PAYLOAD_TYPE)]
    payload_bytes = sum(s for _, s in payload)
    own = total - payload_bytes
    out = []
    out.append("size of %s" % os.path.basename(exe_path))
    out.append("  file                     %9d bytes" % total)
    for name, size in payload:
        out.append("  payload archive %-8s %9d bytes" % (name, size))
    out.append("  installer's own size     %9d bytes (%.1f KB; budget %d KB: %s)"
               % (own, own / 1024, SIZE_BUDGET // 1024, "within" if own <= SIZE_BUDGET else "OVER"))
    if pe.signature_size():
        out.append("  of which signature       %9d bytes" % pe.signature_size())
    out.append("sections (bytes in the file; .rsrc without the payload archives)")
    for s in pe.sections:
        raw = s["rawsize"] - (payload_bytes if s["name"] == ".rsrc" else 0)
        out.append("  %-10s %9d  (%d in memory)" % (s["name"], raw, s["vsize"]))
    other = [(t, n, s) for t, n, _, s, _ in pe.resources() if not matches_id(t, PAYLOAD_TYPE)]
    out.append("other resources")
    for t, n, s in other:
        out.append("  %-16s %-8s %9d" % (type_text(t), n, s))
    if map_path:
        sizes = map_breakdown(map_path)
        columns = [".text", ".rdata", ".data", ".eh_frame"]
        out.append("code and data by input (linker map, bytes before file alignment)")
        out.append("  %-28s %8s %8s %8s %8s %9s" % ("input", *[c.lstrip(".") for c in columns], "total"))
        rows = sorted(sizes.items(), key=lambda kv: -sum(kv[1][c] for c in columns))
        for name, by in rows:
            row_total = sum(by[c] for c in columns)
            if row_total:
                out.append("  %-28s %8d %8d %8d %8d %9d" % (name[:28], *[by[c] for c in columns], row_total))
    return "\n".join(out)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    verb, exe = argv[1], argv[2]
    pe = PeFile(exe)
    if verb == "resources":
        for t, n, lang, size, _ in pe.resources():
            print("%-16s %-10s lang %-5d %9d bytes" % (type_text(t), n, lang, size))
    elif verb == "extract" and len(argv) == 5:
        block = pe.resource(argv[3], argv[4])
        if block is None:
            sys.stderr.write("no resource %s %s\n" % (argv[3], argv[4]))
            return 1
        sys.stdout.buffer.write(block)
    elif verb == "version":
        block = pe.resource(16, 1)
        if block is None:
            sys.stderr.write("no version resource\n")
            return 1
        fixed, tables, translations = parse_version(block)
        for key in ("FileVersion", "ProductVersion"):
            print("fixed %s: %s" % (key, fixed[key]))
        print("Translation: %s" % " ".join(translations))
        for table, strings in tables.items():
            for name, value in strings.items():
                print("%s %s: %s" % (table, name, value))
    elif verb == "header":
        print("timestamp: %d" % pe.timestamp)
        print("checksum: 0x%08x" % pe.checksum)
        print("signature bytes: %d" % pe.signature_size())
    elif verb == "size":
        print(size_report(exe, argv[3] if len(argv) > 3 else None))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
