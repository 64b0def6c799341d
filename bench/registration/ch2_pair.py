#!/usr/bin/python3
"""The full-size ch2 registration pair of the benchmark, and its errors.

Run with Debian's interpreter (/usr/bin/python3: numpy, pydicom):

    ch2_pair.py make CH2DIR OUTDIR
        CH2DIR is the prepared ch2 folder (tests/fixtures/make_ch2_series.py:
        lps.raw, lps.txt and the axial series, the reference). Writes
        OUTDIR/floating/IMxxxx.dcm, the head moved by a known rigid motion
        about the middle of the reference grid, sampled on a grid of other
        spacings and fewer slices (200 x 230 x 120 voxels of 0.95 x 0.95 x
        1.55 mm, sharing the reference grid's middle), its grey levels
        remapped through a V-shaped curve inside the head's range (another
        contrast), with Gaussian noise inside the head and the air at 0;
        OUTDIR/floating.raw and .mhd, OUTDIR/reference.mhd (on lps.raw), for
        elastix; OUTDIR/truth.txt, the true forward matrix (floating voxel
        index to reference voxel index), four rows.

    ch2_pair.py zorv OUTDIR LINE
        LINE is zorv-register's last line; prints the mean and largest error
        in millimetres over the floating head voxels.

    ch2_pair.py elastix OUTDIR TRANSFORM
        TRANSFORM is elastix's TransformParameters.0.txt (Euler); the same.

The motion and the contrast are those of the engine's accuracy test
(tests/registration/MovedHead.cpp), there at half resolution.
"""

import os
import re
import sys

import numpy as np
from pydicom.dataset import FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures"))
import make_ch2_series as ch2  # noqa: E402

DEGREES = (4.0, -3.0, 5.0)
SHIFT = np.array([6.0, -4.0, 7.0])
DIMS = (200, 230, 120)
SPACING = np.array([0.95, 0.95, 1.55])
NOISE = 60.0
SEED = 20240611


def rotation():
    """Rz Ry Rx of the motion."""
    out = np.eye(3)
    for axis, degrees in enumerate(DEGREES):
        a = np.radians(degrees)
        turn = np.eye(3)
        i, j = (axis + 1) % 3, (axis + 2) % 3
        turn[i, i], turn[i, j], turn[j, i], turn[j, j] = np.cos(a), -np.sin(a), np.sin(a), np.cos(a)
        out = turn @ out
    return out


def reference_grid(ch2dir):
    with open(os.path.join(ch2dir, "lps.txt")) as f:
        words = dict((line.split()[0], [float(v) for v in line.split()[1:]]) for line in f if line.strip())
    return np.array(words["dims"], dtype=int), np.array(words["spacing"]), np.array(words["origin"])


def geometry(ch2dir):
    """Floating origin, truth matrix and the middle shared by both grids."""
    dims, spacing, origin = reference_grid(ch2dir)
    middle = origin + (dims - 1) / 2.0 * spacing
    floating_origin = middle - SPACING * (np.array(DIMS) - 1) / 2.0
    r = rotation()
    truth = np.eye(4)
    truth[:3, :3] = r @ np.diag(SPACING) / spacing[:, None]
    truth[:3, 3] = (r @ (floating_origin - middle) + middle + SHIFT - origin) / spacing
    return floating_origin, truth


def remap(values):
    return np.minimum(4095.0, 320.0 + 2.2 * np.abs(values - 720.0))


def write_series(volume, origin, outdir):
    os.makedirs(outdir, exist_ok=True)
    series_uid = ch2.UID_ROOT + ".2.101"
    for s in range(volume.shape[2]):
        ds = ch2.base_dataset(series_uid, "moved")
        ds.SOPInstanceUID = "%s.3.101.%d" % (ch2.UID_ROOT, s + 1)
        ds.PixelSpacing = [float(SPACING[1]), float(SPACING[0])]
        ds.SliceThickness = float(SPACING[2])
        position = origin + np.array([0.0, 0.0, s * SPACING[2]])
        ds.ImagePositionPatient = [float("%.6f" % x) for x in position]
        ds.ImageOrientationPatient = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
        ds.SliceLocation = float("%.6f" % position[2])
        ds.Rows, ds.Columns = volume.shape[1], volume.shape[0]
        ds.PixelData = volume[:, :, s].T.astype("<u2").tobytes()
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = ch2.MR_STORAGE
        meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds.file_meta = meta
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        ds.save_as(os.path.join(outdir, "IM%04d.dcm" % (s + 1)), write_like_original=False)


def write_mhd(path, raw, dims, spacing, origin):
    with open(path, "w") as f:
        f.write("ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n")
        f.write("TransformMatrix = 1 0 0 0 1 0 0 0 1\n")
        f.write("Offset = %s\n" % " ".join("%.9g" % v for v in origin))
        f.write("ElementSpacing = %s\n" % " ".join("%.9g" % v for v in spacing))
        f.write("DimSize = %s\n" % " ".join(str(int(v)) for v in dims))
        f.write("ElementType = MET_USHORT\nElementDataFile = %s\n" % raw)


def make(ch2dir, outdir):
    os.makedirs(outdir, exist_ok=True)
    dims, spacing, origin = reference_grid(ch2dir)
    head = np.fromfile(os.path.join(ch2dir, "lps.raw"), dtype="<u2").reshape(dims[::-1]).transpose(2, 1, 0)
    floating_origin, truth = geometry(ch2dir)
    g = np.stack(np.meshgrid(*[np.arange(n) for n in DIMS], indexing="ij"), axis=-1).astype(np.float64)
    reference_index = g @ truth[:3, :3].T + truth[:3, 3]
    values = ch2.sample_linear(head.astype(np.float64), origin + reference_index * spacing).astype(np.float64)
    del g, reference_index
    noisy = remap(values) + np.random.default_rng(SEED).normal(0.0, NOISE, values.shape)
    floating = np.where(values < 128.0, 0, np.clip(np.rint(noisy), 1, 4095)).astype(np.uint16)

    write_series(floating, floating_origin, os.path.join(outdir, "floating"))
    floating.transpose(2, 1, 0).astype("<u2").tofile(os.path.join(outdir, "floating.raw"))
    write_mhd(os.path.join(outdir, "floating.mhd"), "floating.raw", DIMS, SPACING, floating_origin)
    write_mhd(os.path.join(outdir, "reference.mhd"), os.path.abspath(os.path.join(ch2dir, "lps.raw")), dims,
              spacing, origin)
    np.savetxt(os.path.join(outdir, "truth.txt"), truth, fmt="%.12g")


def index_to_point(mhd):
    """Voxel index to physical point of an axis-aligned MetaImage."""
    m = np.eye(4)
    with open(mhd) as f:
        fields = dict(line.strip().split(" = ", 1) for line in f if " = " in line)
    m[:3, :3] = np.diag([float(v) for v in fields["ElementSpacing"].split()])
    m[:3, 3] = [float(v) for v in fields["Offset"].split()]
    return m


def head_error(outdir, forward):
    """Mean and largest distance (mm, reference grid) over the floating head."""
    truth = np.loadtxt(os.path.join(outdir, "truth.txt"))
    floating = np.fromfile(os.path.join(outdir, "floating.raw"), dtype="<u2").reshape(DIMS[::-1])
    z, y, x = np.nonzero(floating)
    g = np.stack([x, y, z, np.ones_like(x)]).astype(np.float64)
    spacing = np.diag(index_to_point(os.path.join(outdir, "reference.mhd")))[:3]
    difference = ((forward - truth) @ g)[:3] * spacing[:, None]
    distance = np.sqrt((difference ** 2).sum(axis=0))
    return distance.mean(), distance.max()


def zorv_forward(line):
    numbers = line.split("fwd")[1].split()
    return np.array([float(v) for v in numbers]).reshape(4, 4)


def elastix_forward(outdir, transform_file):
    """elastix maps reference (fixed) points to floating (moving) points."""
    text = open(transform_file).read()

    def values(key):
        return [float(v) for v in re.search(r"\(%s ([^)]*)\)" % key, text).group(1).split()]

    rx, ry, rz, tx, ty, tz = values("TransformParameters")
    centre = np.array(values("CenterOfRotationPoint"))
    zyx = re.search(r'\(ComputeZYX "true"\)', text) is not None

    def turn(axis, a):
        m = np.eye(3)
        i, j = (axis + 1) % 3, (axis + 2) % 3
        m[i, i], m[i, j], m[j, i], m[j, j] = np.cos(a), -np.sin(a), np.sin(a), np.cos(a)
        return m

    r = turn(2, rz) @ (turn(1, ry) @ turn(0, rx) if zyx else turn(0, rx) @ turn(1, ry))
    fixed_to_moving = np.eye(4)
    fixed_to_moving[:3, :3] = r
    fixed_to_moving[:3, 3] = centre - r @ centre + np.array([tx, ty, tz])

    reference = index_to_point(os.path.join(outdir, "reference.mhd"))
    floating = index_to_point(os.path.join(outdir, "floating.mhd"))
    return np.linalg.inv(reference) @ np.linalg.inv(fixed_to_moving) @ floating


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
        return
    outdir = sys.argv[2]
    forward = zorv_forward(sys.argv[3]) if sys.argv[1] == "zorv" else elastix_forward(outdir, sys.argv[3])
    mean, largest = head_error(outdir, forward)
    print("error mean %.4f mm max %.4f mm" % (mean, largest))


if __name__ == "__main__":
    main()
