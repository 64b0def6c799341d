#!/usr/bin/python3
"""The full-size registration pairs of the benchmark, made from ch2, and their errors.

Run with Debian's interpreter (/usr/bin/python3: numpy, pydicom):

    ch2_pair.py make CH2DIR OUTDIR [PAIR]
        CH2DIR is the prepared ch2 folder (tests/fixtures/make_ch2_series.py:
        lps.raw, lps.txt and the axial series, the reference). PAIR names one
        of PAIRS below ("ch2" when left out). Writes OUTDIR/floating/IMxxxx.dcm,
        the head moved by a known rigid motion about the middle of the
        reference grid and sampled on the pair's grid (sharing the reference
        grid's middle), its grey levels remapped inside the head's range,
        with Gaussian noise inside the head and the air at 0;
        OUTDIR/floating.raw and .mhd, OUTDIR/reference.mhd (on lps.raw), for
        elastix; OUTDIR/truth.txt, the true forward matrix (floating voxel
        index to reference voxel index), four rows.

    ch2_pair.py prepare CH2DIR OUTDIR [PAIR]
        The same, unless OUTDIR holds the pair as this script makes it from
        this CH2DIR (its stamp: this script and the ch2 folder's stamp).

    ch2_pair.py zorv OUTDIR LINE
        LINE is zorv-register's last line; prints the mean and largest error
        in millimetres over the floating head voxels.

    ch2_pair.py elastix OUTDIR TRANSFORM
        TRANSFORM is elastix's TransformParameters.0.txt (Euler); the same.

    ch2_pair.py names
        The pairs, one a line.

The motion and the contrast of "ch2" are those of the engine's accuracy test
(tests/registration/MovedHead.cpp), there at half resolution.
"""

import hashlib
import json
import os
import re
import shutil
import sys

import numpy as np
from pydicom.dataset import FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures"))
import make_ch2_series as ch2  # noqa: E402


def v_curve(values):
    """Another contrast: dark and bright tissue both come out bright."""
    return np.minimum(4095.0, 320.0 + 2.2 * np.abs(values - 720.0))


def inverted(values):
    """The bright tissue dark and the dark bright, as from T1 to T2."""
    return np.clip(3800.0 - 1.6 * values, 0.0, 4095.0)


# degrees: the motion's turns about x, y and z; shift: its translation (mm);
# dims and spacing: the floating grid; tilt: turns (degrees, about x then y)
# of the floating grid's axes against the patient's (an oblique acquisition);
# slab: the slice thickness (mm) averaged into each floating voxel, 0 for a
# point sample.
PAIRS = {
    "ch2": dict(degrees=(4.0, -3.0, 5.0), shift=(6.0, -4.0, 7.0), dims=(200, 230, 120),
                spacing=(0.95, 0.95, 1.55), remap="v_curve", noise=60.0, tilt=(0.0, 0.0), slab=0.0),
    "large-motion": dict(degrees=(20.0, -12.0, 18.0), shift=(20.0, -15.0, 12.0), dims=(200, 230, 120),
                         spacing=(0.95, 0.95, 1.55), remap="v_curve", noise=60.0, tilt=(0.0, 0.0), slab=0.0),
    "thick-slices": dict(degrees=(3.0, 4.0, -6.0), shift=(-5.0, 6.0, 4.0), dims=(192, 224, 36),
                         spacing=(1.0, 1.0, 5.0), remap="v_curve", noise=60.0, tilt=(0.0, 0.0), slab=5.0),
    "inverted": dict(degrees=(-5.0, 3.0, 4.0), shift=(4.0, 5.0, -6.0), dims=(200, 230, 120),
                     spacing=(0.95, 0.95, 1.55), remap="inverted", noise=80.0, tilt=(0.0, 0.0), slab=0.0),
    "oblique": dict(degrees=(4.0, 5.0, -3.0), shift=(-6.0, 4.0, 5.0), dims=(200, 230, 120),
                    spacing=(0.95, 0.95, 1.55), remap="v_curve", noise=60.0, tilt=(18.0, -10.0), slab=0.0),
}
SEED = 20240611


def turn(axis, degrees):
    a = np.radians(degrees)
    out = np.eye(3)
    i, j = (axis + 1) % 3, (axis + 2) % 3
    out[i, i], out[i, j], out[j, i], out[j, j] = np.cos(a), -np.sin(a), np.sin(a), np.cos(a)
    return out


def rotation(degrees):
    """Rz Ry Rx of the motion."""
    out = np.eye(3)
    for axis, angle in enumerate(degrees):
        out = turn(axis, angle) @ out
    return out


def axes(pair):
    """Columns: the floating grid's x, y and slice axes in patient space."""
    return turn(1, pair["tilt"][1]) @ turn(0, pair["tilt"][0])


def reference_grid(ch2dir):
    with open(os.path.join(ch2dir, "lps.txt")) as f:
        words = dict((line.split()[0], [float(v) for v in line.split()[1:]]) for line in f if line.strip())
    return np.array(words["dims"], dtype=int), np.array(words["spacing"]), np.array(words["origin"])


def geometry(ch2dir, pair):
    """Floating origin and the truth matrix; both grids share their middle."""
    dims, spacing, origin = reference_grid(ch2dir)
    middle = origin + (dims - 1) / 2.0 * spacing
    grid = axes(pair) @ np.diag(pair["spacing"])
    floating_origin = middle - grid @ ((np.array(pair["dims"]) - 1) / 2.0)
    r = rotation(pair["degrees"])
    truth = np.eye(4)
    truth[:3, :3] = r @ grid / spacing[:, None]
    truth[:3, 3] = (r @ (floating_origin - middle) + middle + np.array(pair["shift"]) - origin) / spacing
    return floating_origin, truth


def write_series(volume, origin, pair, outdir):
    os.makedirs(outdir, exist_ok=True)
    series_uid = ch2.UID_ROOT + ".2.101"
    directions = axes(pair)
    spacing = pair["spacing"]
    for s in range(volume.shape[2]):
        ds = ch2.base_dataset(series_uid, "moved")
        ds.SOPInstanceUID = "%s.3.101.%d" % (ch2.UID_ROOT, s + 1)
        ds.PixelSpacing = [float(spacing[1]), float(spacing[0])]
        ds.SliceThickness = float(pair["slab"] or spacing[2])
        position = origin + directions[:, 2] * (s * spacing[2])
        ds.ImagePositionPatient = [float("%.6f" % x) for x in position]
        ds.ImageOrientationPatient = [float("%.9f" % x) for x in np.concatenate([directions[:, 0], directions[:, 1]])]
        ds.SliceLocation = float("%.6f" % (position @ directions[:, 2]))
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


def write_mhd(path, raw, dims, spacing, origin, directions=np.eye(3)):
    """MetaImage header; TransformMatrix lists each axis's direction in turn."""
    with open(path, "w") as f:
        f.write("ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n")
        f.write("TransformMatrix = %s\n" % " ".join("%.9g" % v for v in directions.T.ravel()))
        f.write("Offset = %s\n" % " ".join("%.9g" % v for v in origin))
        f.write("ElementSpacing = %s\n" % " ".join("%.9g" % v for v in spacing))
        f.write("DimSize = %s\n" % " ".join(str(int(v)) for v in dims))
        f.write("ElementType = MET_USHORT\nElementDataFile = %s\n" % raw)


def sample_floating(head, ch2dir, pair, truth):
    """The moved head at every floating voxel, averaged over the slab."""
    dims, spacing, origin = reference_grid(ch2dir)
    g = np.stack(np.meshgrid(*[np.arange(n) for n in pair["dims"]], indexing="ij"), axis=-1).astype(np.float64)
    steps = max(1, int(round(pair["slab"])))
    offsets = (np.arange(steps) - (steps - 1) / 2.0) / pair["spacing"][2] if pair["slab"] else np.zeros(1)
    total = np.zeros(g.shape[:-1])
    for offset in offsets:
        reference_index = (g + np.array([0.0, 0.0, offset])) @ truth[:3, :3].T + truth[:3, 3]
        total += ch2.sample_linear(head, origin + reference_index * spacing)
    return total / len(offsets) if len(offsets) > 1 else total


def make(ch2dir, outdir, name):
    pair = PAIRS[name]
    os.makedirs(outdir, exist_ok=True)
    dims, spacing, origin = reference_grid(ch2dir)
    head = np.fromfile(os.path.join(ch2dir, "lps.raw"), dtype="<u2").reshape(dims[::-1]).transpose(2, 1, 0)
    floating_origin, truth = geometry(ch2dir, pair)
    values = sample_floating(head.astype(np.float64), ch2dir, pair, truth)
    remap = globals()[pair["remap"]]
    noisy = remap(values) + np.random.default_rng(SEED).normal(0.0, pair["noise"], values.shape)
    floating = np.where(values < 128.0, 0, np.clip(np.rint(noisy), 1, 4095)).astype(np.uint16)

    write_series(floating, floating_origin, pair, os.path.join(outdir, "floating"))
    floating.transpose(2, 1, 0).astype("<u2").tofile(os.path.join(outdir, "floating.raw"))
    write_mhd(os.path.join(outdir, "floating.mhd"), "floating.raw", pair["dims"], pair["spacing"], floating_origin,
              axes(pair))
    write_mhd(os.path.join(outdir, "reference.mhd"), os.path.abspath(os.path.join(ch2dir, "lps.raw")), dims,
              spacing, origin)
    np.savetxt(os.path.join(outdir, "truth.txt"), truth, fmt="%.12g")
    with open(os.path.join(outdir, "pair.json"), "w") as f:
        json.dump(dict(pair, name=name), f, sort_keys=True)


def prepare(ch2dir, outdir, name):
    with open(os.path.abspath(__file__), "rb") as script, open(os.path.join(ch2dir, "stamp"), "rb") as data:
        stamp = hashlib.sha256(script.read() + data.read()).hexdigest()
    stamp_file = os.path.join(outdir, "stamp")
    if os.path.isfile(stamp_file):
        with open(stamp_file) as f:
            if f.read().strip() == stamp:
                return
    shutil.rmtree(outdir, ignore_errors=True)
    make(ch2dir, outdir, name)
    with open(stamp_file, "w") as f:
        f.write(stamp + "\n")


def mhd_fields(mhd):
    with open(mhd) as f:
        return dict(line.strip().split(" = ", 1) for line in f if " = " in line)


def index_to_point(mhd):
    """Voxel index to physical point of a MetaImage."""
    fields = mhd_fields(mhd)
    m = np.eye(4)
    directions = np.array([float(v) for v in fields["TransformMatrix"].split()]).reshape(3, 3).T
    m[:3, :3] = directions @ np.diag([float(v) for v in fields["ElementSpacing"].split()])
    m[:3, 3] = [float(v) for v in fields["Offset"].split()]
    return m


def head_error(outdir, forward):
    """Mean and largest distance (mm, reference grid) over the floating head."""
    truth = np.loadtxt(os.path.join(outdir, "truth.txt"))
    dims = [int(v) for v in mhd_fields(os.path.join(outdir, "floating.mhd"))["DimSize"].split()]
    floating = np.fromfile(os.path.join(outdir, "floating.raw"), dtype="<u2").reshape(dims[::-1])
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

    rx, ry, rz = np.degrees([rx, ry, rz])
    r = turn(2, rz) @ (turn(1, ry) @ turn(0, rx) if zyx else turn(0, rx) @ turn(1, ry))
    fixed_to_moving = np.eye(4)
    fixed_to_moving[:3, :3] = r
    fixed_to_moving[:3, 3] = centre - r @ centre + np.array([tx, ty, tz])

    reference = index_to_point(os.path.join(outdir, "reference.mhd"))
    floating = index_to_point(os.path.join(outdir, "floating.mhd"))
    return np.linalg.inv(reference) @ np.linalg.inv(fixed_to_moving) @ floating


def main():
    if sys.argv[1] in ("make", "prepare"):
        build = make if sys.argv[1] == "make" else prepare
        build(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "ch2")
        return
    if sys.argv[1] == "names":
        print("\n".join(PAIRS))
        return
    outdir = sys.argv[2]
    forward = zorv_forward(sys.argv[3]) if sys.argv[1] == "zorv" else elastix_forward(outdir, sys.argv[3])
    mean, largest = head_error(outdir, forward)
    print("error mean %.4f mm max %.4f mm" % (mean, largest))


if __name__ == "__main__":
    main()
