#!/usr/bin/python3
"""Writes the large benchmark series of zorv-load: the ch2 head resampled
to 0.5 mm on a grid of 301 x 370 x 316 voxels centred on it, as one axial
MR series of 316 files (16 bits allocated, 12 stored, explicit VR little
endian; Slice Location and Instance Number ascending along the normal).
With --enhanced FILE it also writes the same voxels as one enhanced MR
file, each frame placed by its own functional groups, as a scanner stores
a volume in one file; --dims and --spacing give another grid (the spacing
along x, y and z).

Run with Debian's interpreter (python3-nibabel, python3-pydicom,
python3-numpy):

    /usr/bin/python3 bench/zorv-load-series.py OUTDIR [--enhanced FILE]
        [--dims X Y Z] [--spacing X Y Z]
"""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
import make_ch2_series as ch2  # noqa: E402

from pydicom.dataset import Dataset  # noqa: E402
from pydicom.sequence import Sequence  # noqa: E402

ENHANCED_MR_STORAGE = "1.2.840.10008.5.1.4.1.1.4.1"


def position_of(corner, z):
    return [float("%.6f" % v) + 0.0 for v in (corner[0], corner[1], z)]


def item(**elements):
    ds = Dataset()
    for name, value in elements.items():
        setattr(ds, name, value)
    return ds


def write_enhanced(path, corner, spacing, size, frames):
    """The slices (their pixel bytes) as the frames of one enhanced MR
    file of size (columns, rows) each."""
    slices = len(frames)
    cols, rows = size
    ds = ch2.base_dataset(ch2.UID_ROOT + ".2.101", "large axial, one file")
    ds.SOPClassUID = ENHANCED_MR_STORAGE
    ds.SOPInstanceUID = ch2.UID_ROOT + ".3.101.1"
    ds.ImageType = ["ORIGINAL", "PRIMARY", "VOLUME", "NONE"]
    del ds.PixelSpacing
    del ds.SliceThickness
    ds.InstanceNumber = 1
    ds.NumberOfFrames = slices
    ds.Rows, ds.Columns = rows, cols
    measures = item(PixelSpacing=[spacing[1], spacing[0]], SliceThickness=spacing[2],
                    SpacingBetweenSlices=spacing[2])
    orientation = item(ImageOrientationPatient=[1.0, 0.0, 0.0, 0.0, 1.0, 0.0])
    ds.SharedFunctionalGroupsSequence = Sequence(
        [item(PixelMeasuresSequence=Sequence([measures]), PlaneOrientationSequence=Sequence([orientation]))])
    ds.PerFrameFunctionalGroupsSequence = Sequence([
        item(PlanePositionSequence=Sequence([item(ImagePositionPatient=position_of(corner, corner[2] + spacing[2] * s))]))
        for s in range(slices)])
    ds.PixelData = b"".join(frames)
    ch2.save(ds, ENHANCED_MR_STORAGE, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--enhanced")
    parser.add_argument("--dims", type=int, nargs=3, default=[301, 370, 316])
    parser.add_argument("--spacing", type=float, nargs=3, default=[0.5, 0.5, 0.5])
    args = parser.parse_args()
    outdir, enhanced, spacing = args.outdir, args.enhanced, np.array(args.spacing)
    os.makedirs(outdir, exist_ok=True)
    head = ch2.lps_head()
    centre = ch2.ORIGIN + (np.array(head.shape) - 1.0) / 2
    corner = centre - (np.array(args.dims) - 1.0) / 2 * spacing
    cols, rows, slices = args.dims
    x = corner[0] + spacing[0] * np.arange(cols)
    y = corner[1] + spacing[1] * np.arange(rows)
    series_uid = ch2.UID_ROOT + ".2.100"
    frames = []
    for s in range(slices):
        z = corner[2] + spacing[2] * s
        points = np.stack(np.broadcast_arrays(x[None, :], y[:, None], np.full((rows, cols), z)), axis=-1)
        pixels = ch2.sample_linear(head, points)
        ds = ch2.base_dataset(series_uid, "large axial")
        ds.SOPInstanceUID = "%s.3.100.%d" % (ch2.UID_ROOT, s + 1)
        ds.ImagePositionPatient = position_of(corner, z)
        ds.ImageOrientationPatient = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
        ds.PixelSpacing = [spacing[1], spacing[0]]
        ds.SliceThickness = spacing[2]
        ds.SliceLocation = float("%.6f" % z) + 0.0
        ds.InstanceNumber = s + 1
        ds.Rows, ds.Columns = rows, cols
        ds.PixelData = pixels.astype("<u2").tobytes()
        ch2.save(ds, ch2.MR_STORAGE, os.path.join(outdir, "IM%04d.dcm" % (s + 1)))
        if enhanced:
            frames.append(ds.PixelData)
    if enhanced:
        write_enhanced(enhanced, corner, spacing, (cols, rows), frames)


if __name__ == "__main__":
    main()
