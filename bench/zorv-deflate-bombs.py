#!/usr/bin/python3
"""Writes deflated DICOM files into OUTDIR: a sound MR slice of 256 x 256
voxels (sound.dcm), and bombs of a few MB whose data sets inflate to 1 or
2 GiB, by a private value of zeros before the Pixel Data (private-1g.dcm,
private-2g.dcm) or by a Data Set Trailing Padding after it (padding-1g.dcm).

    /usr/bin/python3 bench/zorv-deflate-bombs.py OUTDIR
"""

import struct
import sys
import zlib
from pathlib import Path

DEFLATED = b"1.2.840.10008.1.2.1.99\0"
MR_STORAGE = b"1.2.840.10008.5.1.4.1.1.4\0"
LONG_VRS = (b"OB", b"OW", b"UN", b"SQ", b"UT")
MIB = 1 << 20


def element(group, number, vr, value):
    if len(value) % 2:
        value += b"\0" if vr == b"UI" else b" "
    if vr in LONG_VRS:
        return struct.pack("<HH2sHI", group, number, vr, 0, len(value)) + value
    return struct.pack("<HH2sH", group, number, vr, len(value)) + value


def meta():
    body = (element(0x0002, 0x0001, b"OB", b"\0\1") + element(0x0002, 0x0002, b"UI", MR_STORAGE) +
            element(0x0002, 0x0003, b"UI", b"1.2.3.4.5.6.7\0") + element(0x0002, 0x0010, b"UI", DEFLATED))
    return b"\0" * 128 + b"DICM" + element(0x0002, 0x0000, b"UL", struct.pack("<I", len(body))) + body


def header_elements():
    us = lambda n: struct.pack("<H", n)
    return [element(0x0008, 0x0016, b"UI", MR_STORAGE), element(0x0008, 0x0018, b"UI", b"1.2.3.4.5.6.7\0"),
            element(0x0008, 0x0060, b"CS", b"MR"), element(0x0020, 0x000D, b"UI", b"1.2.3.4\0"),
            element(0x0020, 0x000E, b"UI", b"1.2.3.4.5\0"), element(0x0020, 0x0032, b"DS", b"0\\0\\0"),
            element(0x0020, 0x0037, b"DS", b"1\\0\\0\\0\\1\\0"), element(0x0028, 0x0002, b"US", us(1)),
            element(0x0028, 0x0004, b"CS", b"MONOCHROME2"), element(0x0028, 0x0010, b"US", us(256)),
            element(0x0028, 0x0011, b"US", us(256)), element(0x0028, 0x0030, b"DS", b"1\\1"),
            element(0x0028, 0x0100, b"US", us(16)), element(0x0028, 0x0101, b"US", us(16)),
            element(0x0028, 0x0102, b"US", us(15)), element(0x0028, 0x0103, b"US", us(0))]


def pixel_data():
    voxels = b"".join(struct.pack("<H", (x * 7 + y * 3) % 4096) for y in range(256) for x in range(256))
    return element(0x7FE0, 0x0010, b"OW", voxels)


def zeros_element_header(group, number, length):
    return struct.pack("<HH2sHI", group, number, b"OB", 0, length)


def write(path, pieces):
    """pieces: bytes, or a count of zero bytes to stream."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    zeros = bytes(MIB)
    with open(path, "wb") as out:
        out.write(meta())
        for piece in pieces:
            if isinstance(piece, int):
                for _ in range(piece // MIB):
                    out.write(packer.compress(zeros))
            else:
                out.write(packer.compress(piece))
        out.write(packer.flush())


def main():
    outdir = Path(sys.argv[1])
    outdir.mkdir(parents=True, exist_ok=True)
    head = b"".join(header_elements())
    gib = 1 << 30
    write(outdir / "sound.dcm", [head, pixel_data()])
    for name, size in (("private-1g.dcm", gib), ("private-2g.dcm", 2 * gib - 2 * MIB)):
        write(outdir / name, [head, zeros_element_header(0x0029, 0x1010, size), size, pixel_data()])
    write(outdir / "padding-1g.dcm", [head, pixel_data(), zeros_element_header(0xFFFC, 0xFFFC, gib), gib])


if __name__ == "__main__":
    main()
