#!/usr/bin/python3
"""What nibabel reads of NIfTI files, for the NIfTI tests to compare the
viewer's reading and writing with, and the files of the cases it writes.

    /usr/bin/python3 nifti_truth.py prepare OUTDIR TESTDATA
        writes the cases into OUTDIR (tests/fixtures/prepare.sh): the
        generated ones, copies of the NIfTI files of the packages (the
        mricron-data templates, nibabel's test files) and dcm2niix's
        outputs of ch2 series of TESTDATA, each that opens with its truth
        (as dump writes it) beside it; and OUTDIR/cases.txt, a line a case:
        "open NAME PATH" for a file that opens, "colour NAME PATH" for one
        that opens as colour, "refuse NAME PATH TEXT" for one refused with
        TEXT in its reason, PATH relative to OUTDIR where it lies there.
    /usr/bin/python3 nifti_truth.py dump PATH...
        writes, beside each PATH, PATH.truth (its RAS+ affine as nibabel
        gives it, row by row, and its first volume's shape) and PATH.f64
        (the first volume's true values, float64, i fastest).

Run with Debian's interpreter (python3-nibabel, python3-numpy).
"""

import gzip
import os
import shutil
import subprocess
import sys

import nibabel as nib
import numpy as np

GENERATOR = np.random.default_rng(64)
NIBABEL_DATA = os.path.join(os.path.dirname(nib.__file__), "tests", "data")


def volume(shape, dtype, low, high):
    values = GENERATOR.uniform(low, high, size=shape)
    if np.issubdtype(np.dtype(dtype), np.integer):
        values = np.round(values)
    return values.astype(dtype)


def affine_of(zooms, rotation=np.eye(3), offset=(-10.0, 20.0, -30.0)):
    affine = np.eye(4)
    affine[:3, :3] = rotation @ np.diag(zooms)
    affine[:3, 3] = offset
    return affine


def rotation(degrees, axis):
    a = np.radians(degrees)
    c, s = np.cos(a), np.sin(a)
    i, j = [k for k in range(3) if k != axis]
    r = np.eye(3)
    r[i, i], r[i, j], r[j, i], r[j, j] = c, -s, s, c
    return r


def save(image, path, sform=2, qform=2):
    image.set_sform(image.affine if sform else None, code=sform)
    image.set_qform(image.affine if qform else None, code=qform)
    nib.save(image, path)


def nifti1(data, affine, **header):
    image = nib.Nifti1Image(data, affine)
    for key, value in header.items():
        image.header[key] = value
    return image


TEMPLATES = "/usr/share/mricron/templates"
NIBABEL_FILES = ("anatomical.nii", "functional.nii", "example4d.nii.gz", "example_nifti2.nii.gz", "standard.nii.gz",
                 "reoriented_anat_moved.nii", "resampled_anat_moved.nii")


def cases(out):
    """The generated cases, written into out, as lines of cases.txt."""
    os.makedirs(out, exist_ok=True)
    lines = []

    def opens(name, image, ext=".nii.gz", **xforms):
        path = os.path.join(out, name + ext)
        save(image, path, **xforms)
        lines.append("open %s %s" % (name, path))
        return path

    def refuses(name, path, text):
        lines.append("refuse %s %s %s" % (name, path, text))

    shape = (7, 6, 5)
    zooms = (1.5, 2.0, 2.5)
    for dtype, low, high in [("uint8", 0, 255), ("int8", -128, 127), ("uint16", 0, 65535),
                             ("int16", -32768, 32767), ("int16", -1000, 3000), ("int32", -5, 40000),
                             ("int32", -200000, 300000), ("uint32", 0, 70000), ("float32", -1.5, 7.25),
                             ("float64", -3e-3, 2e-3), ("float32", 0, 200)]:
        data = volume(shape, dtype, low, high)
        if dtype == "float32" and high == 200:
            data = np.round(data)
        opens("%s_%d_%d" % (dtype, low * 1000 if abs(low) < 1 else low, high * 1000 if high < 1 else high),
              nifti1(data, affine_of(zooms)))
    # Scaled values, a slope of 0 meaning none, and a negative slope.
    for name, slope, inter in [("scaled", 0.25, -100.0), ("slope_zero", 0.0, 50.0), ("slope_negative", -2.0, 10.0)]:
        path = os.path.join(out, name + ".nii")
        save(nifti1(volume(shape, "int16", -300, 900), affine_of(zooms)), path, sform=1, qform=1)
        # The header's scale goes on the stored values as they are.
        raw = bytearray(open(path, "rb").read())
        raw[112:120] = np.array([slope, inter], "<f4").tobytes()
        open(path, "wb").write(raw)
        lines.append("open %s %s" % (name, path))
    # Statistics maps keep their NaN outside the brain.
    stats = volume(shape, "float32", -4, 6)
    stats[0, :, :] = np.nan
    opens("stats_nan", nifti1(stats, affine_of(zooms), intent_code=5))
    # Orientations: oblique sform, qform alone, a left-handed qform (LAS,
    # qfac -1), and no transform at all.
    data = volume(shape, "int16", 0, 1000)
    opens("oblique", nifti1(data, affine_of(zooms, rotation(20, 0) @ rotation(-15, 2))))
    opens("qform_only", nifti1(data, affine_of(zooms, rotation(90, 2))), sform=0, qform=1)
    las = affine_of(zooms)
    las[0, :] *= -1
    opens("las_qfac", nifti1(data, las), ext=".nii", sform=0, qform=1)
    opens("sform_over_qform", nifti1(data, affine_of(zooms, rotation(30, 1))), sform=1, qform=0)
    opens("no_xform", nifti1(data, affine_of(zooms)), sform=0, qform=0)
    # 4-D: the first volume, and a vector field's first component.
    opens("four_d", nifti1(volume(shape + (3,), "int16", 0, 500), affine_of(zooms)))
    opens("vector", nifti1(volume(shape + (1, 3), "float32", -1, 1), affine_of(zooms), intent_code=1007))
    # Colour, NIfTI-2, big-endian and a pair.
    rgb = np.zeros(shape, dtype=[("R", "u1"), ("G", "u1"), ("B", "u1")])
    for k, channel in enumerate("RGB"):
        rgb[channel] = volume(shape, "uint8", 0, 255)
    path = opens("rgb24", nifti1(rgb, affine_of(zooms)))
    lines[-1] = "colour rgb24 %s" % path
    opens("nifti2", nib.Nifti2Image(volume(shape, "int16", -50, 50), affine_of(zooms, rotation(10, 1))))
    big = nib.Nifti1Image(volume(shape, ">i2", -400, 400), affine_of(zooms))
    opens("big_endian", big, ext=".nii")
    pair = nib.Nifti1Pair(volume(shape, "int16", 0, 300), affine_of(zooms, rotation(45, 2)))
    path = os.path.join(out, "pair.hdr")
    save(pair, path)
    lines.append("open pair %s" % path)
    lines.append("open pair_by_image %s" % os.path.join(out, "pair.img"))
    # Refusals, each with its reason.
    for name, dtype in [("complex", "complex64"), ("int64", "int64")]:
        path = os.path.join(out, name + ".nii")
        nib.Nifti1Image(np.zeros(shape, dtype), affine_of(zooms), dtype=dtype).to_filename(path)
        refuses(name, path, "which the viewer cannot show")
    sheared = affine_of(zooms)
    sheared[0, 1] = 0.8
    path = os.path.join(out, "shear.nii")
    save(nifti1(data, sheared), path, qform=0)
    refuses("shear", path, "shears the volume")
    path = os.path.join(out, "zero_size.nii")
    image = nifti1(data, affine_of(zooms))
    save(image, path, sform=0, qform=1)
    raw = bytearray(open(path, "rb").read())
    raw[80:84] = np.float32(0).tobytes()  # pixdim[2]
    open(path, "wb").write(raw)
    refuses("zero_size", path, "is zero")
    whole = open(opens("whole", nifti1(volume((40, 40, 40), "int16", 0, 30000), affine_of(zooms))), "rb").read()
    lines.pop()
    path = os.path.join(out, "truncated.nii.gz")
    open(path, "wb").write(whole[: len(whole) // 2])
    refuses("truncated_gz", path, "cannot be read whole")
    raw = gzip.decompress(whole)
    path = os.path.join(out, "short.nii")
    open(path, "wb").write(raw[: len(raw) - 1000])
    refuses("short", path, "shorter than the")
    bomb = bytearray(raw[:352])
    bomb[42:48] = np.array([3000, 3000, 200], "<i2").tobytes()
    path = os.path.join(out, "bomb.nii.gz")
    open(path, "wb").write(gzip.compress(bytes(bomb) + bytes(4 << 20)))
    refuses("bomb_gz", path, "cannot hold the")
    path = os.path.join(out, "bad_magic.nii")
    bad = bytearray(raw)
    bad[344:348] = b"xyz\0"
    open(path, "wb").write(bad)
    refuses("bad_magic", path, "where its magic")
    path = os.path.join(out, "volume.nrrd")
    open(path, "wb").write(b"NRRD0004\ntype: short\ndimension: 3\n\n")
    refuses("nrrd", path, "an NRRD file")
    refuses("cifti", os.path.join(NIBABEL_DATA, "row_major.dconn.nii"), "CIFTI-2")
    refuses("mgh", os.path.join(NIBABEL_DATA, "test.mgz"), "FreeSurfer MGH")
    refuses("analyze", os.path.join(NIBABEL_DATA, "analyze.hdr"), "ANALYZE 7.5")
    return lines


def prepare(out, testdata):
    lines = cases(os.path.join(out, "generated"))
    # The truth of the packages' files goes beside copies of them.
    packaged = os.path.join(out, "packaged")
    os.makedirs(packaged)
    files = [os.path.join(TEMPLATES, name) for name in sorted(os.listdir(TEMPLATES)) if name.endswith(".nii.gz")]
    for path in files + [os.path.join(NIBABEL_DATA, name) for name in NIBABEL_FILES]:
        name = os.path.basename(path)
        shutil.copyfile(path, os.path.join(packaged, name))
        lines.append("open %s %s" % (name, os.path.join(packaged, name)))
    # The converter most users run, on series of the test data.
    for series in ("axial", "oblique"):
        name = "dcm2niix_ch2_" + series
        folder = os.path.join(out, "converted", name)
        os.makedirs(folder)
        subprocess.run(["dcm2niix", "-z", "y", "-b", "n", "-f", name, "-o", folder,
                        os.path.join(testdata, "ch2", series)], check=True, stdout=subprocess.DEVNULL)
        lines.append("open %s %s" % (name, os.path.join(folder, name + ".nii.gz")))
    dump([line.split(" ")[2] for line in lines if not line.startswith("refuse ")])
    with open(os.path.join(out, "cases.txt"), "w") as listing:
        for line in lines:
            kind, name, path, *reason = line.split(" ", 3)
            if path.startswith(out + os.sep):
                path = os.path.relpath(path, out)
            listing.write(" ".join([kind, name, path] + reason) + "\n")


def dump(paths):
    for path in paths:
        image = nib.load(path)
        data = np.asanyarray(image.dataobj)
        if data.dtype.names:
            data = np.stack([data[c] for c in data.dtype.names], axis=-1).astype(np.float64)
            first = data.reshape(data.shape[:3] + (3,))
        else:
            data = image.get_fdata(dtype=np.float64)
            first = data.reshape(data.shape[:3] + (-1,))[..., 0] if data.ndim > 3 else data
            if first.ndim < 3:
                first = first.reshape(first.shape + (1,) * (3 - first.ndim))
        affine = image.affine
        if not image.header["sform_code"] and not image.header["qform_code"]:
            # The format's own rule for a file without transforms (method
            # 1): the voxel sizes alone, where nibabel falls back to
            # ANALYZE's centred, flipped grid.
            affine = np.diag(list(np.abs(image.header["pixdim"][1:4])) + [1.0])
        with open(path + ".truth", "w") as truth:
            for row in affine:
                truth.write("affine %s\n" % " ".join(repr(float(v)) for v in row))
            truth.write("shape %d %d %d\n" % first.shape[:3])
        np.asfortranarray(first).ravel(order="F").astype("<f8").tofile(path + ".f64")


if __name__ == "__main__":
    if sys.argv[1] == "prepare":
        prepare(os.path.abspath(sys.argv[2]), sys.argv[3])
    else:
        dump(sys.argv[2:])
