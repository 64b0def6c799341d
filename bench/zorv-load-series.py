#!/usr/bin/python3
"""Writes the large benchmark series of zorv-load: the ch2 head resampled
to 0.5 mm on a grid of 301 x 370 x 316 voxels centred on it, as one axial
MR series of 316 files (16 bits allocated, 12 stored, explicit VR little
endian; Slice Location and Instance Number ascending along the normal).

Run with Debian's interpreter (python3-nibabel, python3-pydicom,
python3-numpy):

    /usr/bin/python3 bench/zorv-load-series.py OUTDIR
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
import make_ch2_series as ch2  # noqa: E402

from pydicom.dataset import FileMetaDataset  # noqa: E402
from pydicom.uid import ExplicitVRLittleEndian  # noqa: E402

DIMS = (301, 370, 316)
SPACING = 0.5


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    head = ch2.lps_head()
    centre = ch2.ORIGIN + (np.array(head.shape) - 1.0) / 2
    corner = centre - (np.array(DIMS) - 1.0) / 2 * SPACING
    cols, rows, slices = DIMS
    x = corner[0] + SPACING * np.arange(cols)
    y = corner[1] + SPACING * np.arange(rows)
    series_uid = ch2.UID_ROOT + ".2.100"
    for s in range(slices):
        z = corner[2] + SPACING * s
        points = np.stack(np.broadcast_arrays(x[None, :], y[:, None], np.full((rows, cols), z)), axis=-1)
        pixels = ch2.sample_linear(head, points)
        ds = ch2.base_dataset(series_uid, "large axial")
        ds.SOPInstanceUID = "%s.3.100.%d" % (ch2.UID_ROOT, s + 1)
        ds.ImagePositionPatient = [float("%.6f" % v) + 0.0 for v in (corner[0], corner[1], z)]
        ds.ImageOrientationPatient = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
        ds.PixelSpacing = [SPACING, SPACING]
        ds.SliceThickness = SPACING
        ds.SliceLocation = float("%.6f" % z) + 0.0
        ds.InstanceNumber = s + 1
        ds.Rows, ds.Columns = rows, cols
        ds.PixelData = pixels.astype("<u2").tobytes()
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = ch2.MR_STORAGE
        meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds.file_meta = meta
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        ds.save_as(os.path.join(outdir, "IM%04d.dcm" % (s + 1)), write_like_original=False)


if __name__ == "__main__":
    main()
