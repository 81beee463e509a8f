"""Writes small 7z archives with the "copy" method (no compression), in any
entry order and with any entry names, for the extraction tests: names that a
packer would refuse (path traversal, drive letters) and folder entries that
come after their files.

    write_copy_7z(path, entries)
    entries: list of (name, bytes) for files and (name, None) for folders,
    in archive order; a third item, when present, is the entry's attribute
    word (else 0x20 for files, 0x10 for folders).

    write_copy_blocks_7z(path, blocks)
    blocks: list of blocks, each a list of (name, bytes) files stored in that
    block, empty ones included (a block may be all empty files, of unpacked
    size 0, which no packer writes).
"""
import struct
import zlib


def _number(value):
    # 7z variable-length number: leading one-bits of the first byte give the
    # count of extra little-endian bytes.
    if value < 0x80:
        return bytes([value])
    if value < 0x4000:
        return bytes([0x80 | (value >> 8), value & 0xFF])
    if value < 0x200000:
        return bytes([0xC0 | (value >> 16), value & 0xFF, (value >> 8) & 0xFF])
    return b"\xFF" + struct.pack("<Q", value)


def _bits(flags):
    out = bytearray((len(flags) + 7) // 8)
    for i, flag in enumerate(flags):
        if flag:
            out[i // 8] |= 0x80 >> (i % 8)
    return bytes(out)


def write_copy_7z(path, entries):
    words = [entry[2] if len(entry) > 2 else (0x10 if entry[1] is None else 0x20) for entry in entries]
    entries = [entry[:2] for entry in entries]
    streams = [data for _, data in entries if data]  # files with bytes
    packed = b"".join(streams)

    header = bytearray(b"\x01")  # Header
    if streams:
        header += b"\x04"  # MainStreamsInfo
        header += b"\x06" + _number(0) + _number(1)  # PackInfo: position, one stream
        header += b"\x09" + _number(len(packed)) + b"\x00"
        header += b"\x07\x0B" + _number(1) + b"\x00"  # UnpackInfo: one folder, not external
        header += _number(1) + b"\x01\x00"  # one coder: id size 1, id 0 (copy)
        header += b"\x0C" + _number(len(packed)) + b"\x00"
        header += b"\x08\x0D" + _number(len(streams))  # SubStreamsInfo
        if len(streams) > 1:
            header += b"\x09" + b"".join(_number(len(s)) for s in streams[:-1])
        header += b"\x0A\x01" + b"".join(struct.pack("<I", zlib.crc32(s)) for s in streams)
        header += b"\x00"  # end of SubStreamsInfo
        header += b"\x00"  # end of MainStreamsInfo

    header += b"\x05" + _number(len(entries))  # FilesInfo
    empty = [not data for _, data in entries]
    if any(empty):
        prop = _bits(empty)
        header += b"\x0E" + _number(len(prop)) + prop
        empty_files = [data is not None for _, data in entries if not data]
        prop = _bits(empty_files)
        header += b"\x0F" + _number(len(prop)) + prop
    names = b"\x00" + b"".join(name.encode("utf-16-le") + b"\x00\x00" for name, _ in entries)
    header += b"\x11" + _number(len(names)) + names
    attributes = b"\x01\x00" + b"".join(struct.pack("<I", word) for word in words)
    header += b"\x15" + _number(len(attributes)) + attributes
    header += b"\x00"  # end of FilesInfo
    header += b"\x00"  # end of Header

    start = struct.pack("<QQI", len(packed), len(header), zlib.crc32(bytes(header)))
    signature = b"7z\xBC\xAF\x27\x1C\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start
    with open(path, "wb") as out:
        out.write(signature + packed + bytes(header))


def write_copy_blocks_7z(path, blocks):
    files = [entry for block in blocks for entry in block]
    header = bytearray(b"\x01\x04")  # Header, MainStreamsInfo
    packed = [b"".join(data for _, data in block) for block in blocks]
    header += b"\x06" + _number(0) + _number(len(blocks))  # PackInfo: a stream per block
    header += b"\x09" + b"".join(_number(len(p)) for p in packed) + b"\x00"
    header += b"\x07\x0B" + _number(len(blocks)) + b"\x00"  # UnpackInfo: not external
    header += b"\x01\x01\x00" * len(blocks)  # each: one coder, copy
    header += b"\x0C" + b"".join(_number(len(p)) for p in packed) + b"\x00"
    header += b"\x08\x0D" + b"".join(_number(len(block)) for block in blocks)  # SubStreamsInfo
    sizes = b"".join(_number(len(data)) for block in blocks for _, data in block[:-1])
    if sizes:
        header += b"\x09" + sizes
    header += b"\x0A\x01" + b"".join(struct.pack("<I", zlib.crc32(data)) for _, data in files)
    header += b"\x00\x00"  # end of SubStreamsInfo, of MainStreamsInfo
    header += b"\x05" + _number(len(files))  # FilesInfo
    names = b"\x00" + b"".join(name.encode("utf-16-le") + b"\x00\x00" for name, _ in files)
    header += b"\x11" + _number(len(names)) + names
    header += b"\x00\x00"  # end of FilesInfo, of Header

    data = b"".join(packed)
    start = struct.pack("<QQI", len(data), len(header), zlib.crc32(bytes(header)))
    signature = b"7z\xBC\xAF\x27\x1C\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start
    with open(path, "wb") as out:
        out.write(signature + data + bytes(header))
